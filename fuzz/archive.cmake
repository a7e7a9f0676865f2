# SPDX-License-Identifier: Apache-2.0
# NufxLib behind PackrillArchive: every archive file the program opens is outside bytes.
quillane_fuzzer(archive SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_archive.cpp" LIBS quillane_archive)
# The same with the header CRCs put right first, so that mutated header fields reach NufxLib.
quillane_fuzzer(archive_crc SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_archive.cpp" LIBS quillane_archive)
target_compile_definitions(fuzz_archive_crc PRIVATE QUILLANE_FUZZ_FIX_CRCS)
