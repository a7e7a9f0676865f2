# SPDX-License-Identifier: Apache-2.0
quillane_gtest(platform LIBS quillane_platform)
