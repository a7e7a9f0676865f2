# SPDX-License-Identifier: Apache-2.0
quillane_gtest(reader LIBS quillane_reader quillane_plugin_common)
