# SPDX-License-Identifier: Apache-2.0
# The disk image readers: ProDOS and DOS 3.3 volumes, and the image probe. Built from the
# reader sources alone.
set(quillane_diskimage_dir "${PROJECT_SOURCE_DIR}/src/core/diskimage")
file(GLOB quillane_diskimage_sources "${quillane_diskimage_dir}/*.cpp")
foreach(name prodos dos33)
  quillane_fuzzer(${name} SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_${name}.cpp")
  target_sources(fuzz_${name} PRIVATE ${quillane_diskimage_sources})
  target_include_directories(fuzz_${name} PRIVATE "${PROJECT_SOURCE_DIR}/src")
endforeach()

quillane_fuzzer(lzw SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_lzw.cpp")
target_sources(fuzz_lzw PRIVATE "${PROJECT_SOURCE_DIR}/src/reader/ThreadExpander.cpp")
target_include_directories(fuzz_lzw PRIVATE "${PROJECT_SOURCE_DIR}/src")
