# SPDX-License-Identifier: Apache-2.0
# The warnings every target of ours compiles with: the layers, the programs, the plug-ins, the
# tests, the benchmarks and the fuzz targets alike. Included after NufxLib, whose sources keep
# their own flags. QUILLANE_WERROR (CI turns it on) makes every warning an error; it stays off
# for users, whose newer compilers may warn about things ours do not.
option(QUILLANE_WERROR "Treat compiler warnings as errors (CI turns it on)" OFF)
add_compile_options(-Wall -Wextra -Wpedantic)
if(QUILLANE_WERROR)
  add_compile_options(-Werror)
endif()
