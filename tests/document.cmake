quillane_gtest(document LIBS quillane_document quillane_archive quillane_core Qt6::Core)
