# SPDX-License-Identifier: Apache-2.0
# The salvage of damaged archives: record scanner, re-framing through NufxLib, intact records out.
quillane_fuzzer(salvage SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_salvage.cpp" LIBS quillane_archive quillane_reader)
# The same with the header CRCs put right, so that mutated headers reach the re-framing.
quillane_fuzzer(salvage_crc SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_salvage.cpp" LIBS quillane_archive quillane_reader)
target_compile_definitions(fuzz_salvage_crc PRIVATE QUILLANE_FUZZ_FIX_CRCS)
