# ASan/UBSan for the whole tree, NufxLib included, so its faults show up too.
if(QUILLANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
