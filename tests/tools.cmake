# SPDX-License-Identifier: Apache-2.0
# End-to-end tests that run the built programs (quillane-tool, the plug-in hosts) as users do.
set(quillane_tools_programs quillane-tool)
foreach(program IN ITEMS quillane quillane-thumbnailer quillane-quicklook quillane-mdimport)
  if(TARGET ${program})
    list(APPEND quillane_tools_programs ${program})
  endif()
endforeach()
quillane_gtest(tools LIBS nlohmann_json::nlohmann_json quillane_core quillane_archive quillane_document DEPENDS ${quillane_tools_programs})
if(TARGET quillane_tools_tests)
  target_compile_definitions(quillane_tools_tests PRIVATE QUILLANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    QUILLANE_TOOL_FULL="$<TARGET_FILE:quillane-tool-full>")
endif()
