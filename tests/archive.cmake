# SPDX-License-Identifier: Apache-2.0
quillane_gtest(archive LIBS quillane_archive quillane_core quillane_reader)
