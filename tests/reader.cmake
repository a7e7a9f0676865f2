quillane_gtest(reader LIBS quillane_reader)
