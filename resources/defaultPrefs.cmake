# SPDX-License-Identifier: Apache-2.0
list(APPEND QUILLANE_RESOURCE_NAMES defaultPrefs)
list(APPEND QUILLANE_RESOURCE_FILES "${CMAKE_CURRENT_SOURCE_DIR}/defaultPrefs.json")
