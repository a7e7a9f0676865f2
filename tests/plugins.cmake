# SPDX-License-Identifier: Apache-2.0
# The plug-ins: their code called directly (quillane_plugins_tests) and, as the desktop's
# services use them, loaded with dlopen through the plug-in object layer and through the host
# programs (quillane_plugin_hosts_tests).
file(GLOB_RECURSE plugin_unit_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/plugins/unit/*.cpp")
file(GLOB_RECURSE plugin_host_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/plugins/hosted/*.cpp")

if(TARGET quillane-preview AND TARGET quillane-importer AND plugin_unit_sources)
  add_executable(quillane_plugins_tests ${plugin_unit_sources})
  target_link_libraries(quillane_plugins_tests PRIVATE quillane_test_support quillane_preview_code
    quillane_thumbnail_code quillane_importer_code GTest::gtest_main GTest::gmock)
  target_compile_definitions(quillane_plugins_tests PRIVATE
    QUILLANE_PREVIEW_RESOURCES_DIR="${QUILLANE_PREVIEW_RESOURCES_DIR}"
    QUILLANE_PLUGIN_BUILD_DIR="${QUILLANE_PLUGIN_BUILD_DIR}"
    QUILLANE_MIME_PACKAGE="${PROJECT_SOURCE_DIR}/desktop/quillane-nufx.xml")
  add_dependencies(quillane_plugins_tests quillane-preview quillane-importer)
  gtest_discover_tests(quillane_plugins_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS plugins)
endif()

find_package(PNG)
if(TARGET quillane-preview AND TARGET quillane-importer AND plugin_host_sources AND PNG_FOUND)
  add_executable(quillane_plugin_hosts_tests ${plugin_host_sources})
  target_link_libraries(quillane_plugin_hosts_tests PRIVATE quillane_test_support quillane_platform
    nlohmann_json::nlohmann_json PNG::PNG GTest::gtest_main ${CMAKE_DL_LIBS})
  # Exported so that the loaded plug-ins count their objects in this program's registry.
  set_target_properties(quillane_plugin_hosts_tests PROPERTIES ENABLE_EXPORTS ON)
  target_compile_definitions(quillane_plugin_hosts_tests PRIVATE
    QUILLANE_PLUGIN_BUILD_DIR="${QUILLANE_PLUGIN_BUILD_DIR}"
    QUILLANE_HOST_BUILD_DIR="${QUILLANE_HOST_BUILD_DIR}")
  add_dependencies(quillane_plugin_hosts_tests quillane-preview quillane-importer quillane-thumbnailer
    quillane-quicklook quillane-mdimport)
  gtest_discover_tests(quillane_plugin_hosts_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS plugins)
endif()
