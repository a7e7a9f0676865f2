# SPDX-License-Identifier: Apache-2.0
# The picture converters' parsers of outside bytes: PackBytes and Apple Preferred Format.
set(quillane_graphics_dir "${PROJECT_SOURCE_DIR}/src/core/graphics")

quillane_fuzzer(packbytes SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_packbytes.cpp")
target_sources(fuzz_packbytes PRIVATE "${quillane_graphics_dir}/PackBytes.cpp")

quillane_fuzzer(apf SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_apf.cpp")
target_sources(fuzz_apf PRIVATE
  "${quillane_graphics_dir}/ApplePreferredFormat.cpp" "${quillane_graphics_dir}/PackBytes.cpp"
  "${quillane_graphics_dir}/SuperHiResScreen.cpp" "${quillane_graphics_dir}/HiResScreen.cpp"
  "${quillane_graphics_dir}/DoubleHiResScreen.cpp" "${quillane_graphics_dir}/Picture.cpp"
  "${quillane_graphics_dir}/Paintworks.cpp"
  "${PROJECT_SOURCE_DIR}/src/core/viewers/FileBytes.cpp")

foreach(target fuzz_packbytes fuzz_apf)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src")
endforeach()
