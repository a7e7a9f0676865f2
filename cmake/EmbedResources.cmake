# SPDX-License-Identifier: Apache-2.0
# quillane_embed_resources(TARGET <lib> NAMES <name>... FILES <path>...)
# Compiles each file into <lib> as a byte array; quillane::resources::find(name) returns it.
# Files may be generated at build time: they are read when the build runs, not at configure.
function(quillane_embed_resources)
  cmake_parse_arguments(ARG "" "TARGET" "NAMES;FILES" ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_embedded.cpp")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_embedded.list")
  set(lines "")
  foreach(name file IN ZIP_LISTS ARG_NAMES ARG_FILES)
    string(APPEND lines "${name}\t${file}\n")
  endforeach()
  file(WRITE "${list_file}" "${lines}")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DOUT=${out} -P "${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake"
    DEPENDS ${ARG_FILES} "${list_file}" "${PROJECT_SOURCE_DIR}/cmake/embed_files.cmake"
    COMMENT "Embedding resources into ${ARG_TARGET}"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE "${out}")
endfunction()
