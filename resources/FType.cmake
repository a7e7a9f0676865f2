# SPDX-License-Identifier: Apache-2.0
# File type descriptions: FType.txt compiled at build time into an Apple IIGS FTD file.
add_executable(quillane-ftype-compiler "${CMAKE_CURRENT_SOURCE_DIR}/FTypeCompiler.cpp")
set(quillane_ftype_file "${CMAKE_CURRENT_BINARY_DIR}/FType.ftd")
add_custom_command(
  OUTPUT "${quillane_ftype_file}"
  COMMAND quillane-ftype-compiler "${CMAKE_CURRENT_SOURCE_DIR}/FType.txt" "${quillane_ftype_file}"
  DEPENDS quillane-ftype-compiler "${CMAKE_CURRENT_SOURCE_DIR}/FType.txt"
  COMMENT "Compiling the file type descriptions"
  VERBATIM)
list(APPEND QUILLANE_RESOURCE_NAMES FType)
list(APPEND QUILLANE_RESOURCE_FILES "${quillane_ftype_file}")
