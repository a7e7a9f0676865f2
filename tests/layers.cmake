# SPDX-License-Identifier: Apache-2.0
# The layer rules, checked by building. Each case is a file that includes a header its layer
# must not see; it is compiled with exactly the include path of the layer's own sources, and its
# test passes only when the compiler stops at that include. A second file per case includes
# a header the layer may see and must build, which shows the path used is the layer's real one.
#   layer target | header the layer must not see | header it may see (the lowest it links)
set(quillane_layer_cases
  "quillane_base|platform/FileAttributes.h|base/Error.h"
  "quillane_reader|platform/FileAttributes.h|base/Error.h"
  "quillane_reader|core/tree/NUTreeObject.h|reader/ByteView.h"
  "quillane_platform|core/tree/NUTreeObject.h|base/Error.h"
  "quillane_core|archive/PackrillArchive.h|platform/FileAttributes.h"
  "quillane_core|QString|core/tree/NUTreeObject.h"
  "quillane_archive|document/PackrillDocument.h|reader/ByteView.h"
  "quillane_document|app/AppDelegate.h|archive/PackrillArchive.h"
  "quillane_document|QWidget|QString"
  "quillane_plugin_common|archive/PackrillArchive.h|core/tree/NUTreeObject.h"
  "quillane_plugin_common|document/PackrillDocument.h|reader/ByteView.h")

set(probe_dir "${CMAKE_CURRENT_BINARY_DIR}/layer-probes")
foreach(case IN LISTS quillane_layer_cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 layer)
  list(GET fields 1 forbidden)
  list(GET fields 2 allowed)
  string(MAKE_C_IDENTIFIER "${layer}_sees_${forbidden}" name)
  foreach(kind forbidden allowed)
    set(header "${${kind}}")
    if(header MATCHES "/")
      set(line "#include \"${header}\"")
    else()
      set(line "#include <${header}>")
    endif()
    file(CONFIGURE OUTPUT "${probe_dir}/${name}_${kind}.cpp" CONTENT
      "// SPDX-License-Identifier: Apache-2.0\n${line}\nint quillane_layer_probe_${kind}() { return 0; }\n")
    add_library(${name}_${kind} OBJECT EXCLUDE_FROM_ALL "${probe_dir}/${name}_${kind}.cpp")
    # The layer's own include path and definitions (a header-only layer's are those it
    # gives), without building or linking the layer.
    get_target_property(type ${layer} TYPE)
    set(prefix "")
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(prefix "INTERFACE_")
    endif()
    target_include_directories(${name}_${kind} PRIVATE $<TARGET_PROPERTY:${layer},${prefix}INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name}_${kind} PRIVATE $<TARGET_PROPERTY:${layer},${prefix}COMPILE_DEFINITIONS>)
  endforeach()
  add_test(NAME layers.${name}
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DCONFIG=$<CONFIG>
      -DPROBE=${name} -DLAYER=${layer} -DHEADER=${forbidden}
      -P "${CMAKE_CURRENT_SOURCE_DIR}/layers/BuildMustStopAtInclude.cmake")
  # One build at a time in the shared build tree.
  set_tests_properties(layers.${name} PROPERTIES LABELS layers RESOURCE_LOCK build_tree)
endforeach()
