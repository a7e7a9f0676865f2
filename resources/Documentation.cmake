# SPDX-License-Identifier: Apache-2.0
# The user's help document, opened by Help > Quillane Help in the desktop's default viewer.
list(APPEND QUILLANE_RESOURCE_NAMES Documentation)
list(APPEND QUILLANE_RESOURCE_FILES "${CMAKE_CURRENT_SOURCE_DIR}/Documentation.html")
