quillane_gtest(core LIBS quillane_core)
