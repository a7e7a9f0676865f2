# SPDX-License-Identifier: Apache-2.0
quillane_gtest(document LIBS quillane_document quillane_archive quillane_core Qt6::Core)
