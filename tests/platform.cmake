quillane_gtest(platform LIBS quillane_platform)
