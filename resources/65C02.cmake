# SPDX-License-Identifier: Apache-2.0
# 65C02 opcode table: length, addressing mode and mnemonic of each of the 256 opcode bytes.
list(APPEND QUILLANE_RESOURCE_NAMES 65C02)
list(APPEND QUILLANE_RESOURCE_FILES "${CMAKE_CURRENT_SOURCE_DIR}/65C02.json")
