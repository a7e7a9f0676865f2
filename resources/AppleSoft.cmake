# SPDX-License-Identifier: Apache-2.0
# Applesoft keyword of each token byte, keyed by the byte's decimal value ("128" to "234").
list(APPEND QUILLANE_RESOURCE_NAMES AppleSoft)
list(APPEND QUILLANE_RESOURCE_FILES "${CMAKE_CURRENT_SOURCE_DIR}/AppleSoft.json")
