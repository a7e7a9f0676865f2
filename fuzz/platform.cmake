# SPDX-License-Identifier: Apache-2.0
# The attribute layer's parser of outside bytes: AppleDouble companions left by other tools.
quillane_fuzzer(appledouble SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_appledouble.cpp" LIBS quillane_platform)
