# SPDX-License-Identifier: Apache-2.0
# ASan/UBSan for the whole tree, NufxLib included, so its faults show up too.
if(QUILLANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUILLANE_TSAN)
  # ThreadSanitizer for our code and NufxLib; Qt and glibc are not instrumented, see
  # tests/tsan.supp for what that leaves and why it is suppressed.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(QUILLANE_FUZZ)
  # Libraries get coverage instrumentation so the fuzzers can steer; only targets link libFuzzer.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      "-fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/fuzz/ubsan-ignore.txt")
  add_link_options(-fsanitize=address,undefined)
endif()
