# SPDX-License-Identifier: Apache-2.0
# The viewers' parsers of outside bytes: Applesoft programs, machine code, FTD files.
# They are built from the viewer sources alone, so a fuzz run does not wait on the rest of core.
set(quillane_viewer_dir "${PROJECT_SOURCE_DIR}/src/core/viewers")
set(quillane_filetype_dir "${PROJECT_SOURCE_DIR}/src/core/filetypes")
set(quillane_viewer_libs quillane_resources nlohmann_json::nlohmann_json)

quillane_fuzzer(applesoft SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_applesoft.cpp" LIBS ${quillane_viewer_libs})
target_sources(fuzz_applesoft PRIVATE "${quillane_viewer_dir}/AppleSoft.cpp")

quillane_fuzzer(disasm SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_disasm.cpp" LIBS ${quillane_viewer_libs})
target_sources(fuzz_disasm PRIVATE "${quillane_viewer_dir}/Disasm6502.cpp")

quillane_fuzzer(hexdump SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_hexdump.cpp" LIBS ${quillane_viewer_libs})
target_sources(fuzz_hexdump PRIVATE "${quillane_viewer_dir}/Disasm6502.cpp")

quillane_fuzzer(ftd SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ftd.cpp" LIBS ${quillane_viewer_libs})
target_sources(fuzz_ftd PRIVATE "${quillane_filetype_dir}/AppleFileType.cpp" "${quillane_filetype_dir}/IndexRecord.cpp")

foreach(target fuzz_applesoft fuzz_disasm fuzz_hexdump fuzz_ftd)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src")
endforeach()
