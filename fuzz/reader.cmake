# SPDX-License-Identifier: Apache-2.0
# The plug-ins' archive reader (both variants) and the preview's rows made from what it reads.
quillane_fuzzer(reader SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_reader.cpp" LIBS quillane_plugin_common)
quillane_fuzzer(reader_tree SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_reader_tree.cpp" LIBS quillane_preview_code)
