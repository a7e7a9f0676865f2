# SPDX-License-Identifier: Apache-2.0
# The one version number of every program and package: project(... VERSION ...) in the top-level
# CMakeLists.txt, written into <build>/generated/QuillaneVersion.h. Programs link
# quillane_version and include "QuillaneVersion.h".
configure_file("${CMAKE_CURRENT_LIST_DIR}/QuillaneVersion.h.in"
  "${PROJECT_BINARY_DIR}/generated/QuillaneVersion.h" @ONLY)
add_library(quillane_version INTERFACE)
target_include_directories(quillane_version INTERFACE "${PROJECT_BINARY_DIR}/generated")
