# SPDX-License-Identifier: Apache-2.0
quillane_gtest(core LIBS quillane_core)
