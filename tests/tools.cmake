# End-to-end tests that run the built programs (quillane-tool, the plug-in hosts) as users do.
quillane_gtest(tools LIBS nlohmann_json::nlohmann_json quillane_core quillane_archive DEPENDS quillane-tool)
