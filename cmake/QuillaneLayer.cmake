# SPDX-License-Identifier: Apache-2.0
# Each layer sees only its own headers and those of the layers it links. Includes keep their
# layer prefix ("core/tree/NUTreeObject.h"), so a layer's include root is a folder of its own in
# the build tree that holds one link, <layer> -> src/<layer>. A target that does not link a
# layer has no root through which that layer's headers can be found, and an include of them
# fails to compile (tests/layers checks this).

# quillane_layer_include_root(<target> <PUBLIC|PRIVATE|INTERFACE> <folder under src/>)
function(quillane_layer_include_root target scope folder)
  set(root "${PROJECT_BINARY_DIR}/layers/${folder}")
  if(NOT EXISTS "${root}/${folder}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  target_include_directories(${target} ${scope} "${root}")
endfunction()

# quillane_layer(<target> [SHARED] DIR <dir>)
# A layer's sources are every .cpp under its folder, so adding a file needs no list edit.
function(quillane_layer target)
  cmake_parse_arguments(ARG "SHARED" "DIR" "" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp" "${ARG_DIR}/*.c")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${ARG_DIR}/*.h")
  if(ARG_SHARED)
    add_library(${target} SHARED ${sources} ${headers})
  else()
    add_library(${target} STATIC ${sources} ${headers})
  endif()
  get_filename_component(folder "${ARG_DIR}" NAME)
  quillane_layer_include_root(${target} PUBLIC ${folder})
endfunction()
