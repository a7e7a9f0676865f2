# NufxLib behind PackrillArchive: every archive file the program opens is outside bytes.
quillane_fuzzer(archive SOURCE "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_archive.cpp" LIBS quillane_archive)
