# SPDX-License-Identifier: Apache-2.0
# The windows: one Qt Test program per tests/app/*Test.cpp, run offscreen by CTest. Each gets
# its own settings, log and temporary folders in the build tree, and its own single-instance
# name, so tests never touch the user's Quillane or each other.
if(TARGET quillane_app)
  file(GLOB app_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/app/*Test.cpp")
  file(GLOB app_test_support CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/app/support/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/app/support/*.h")
  foreach(test_source IN LISTS app_tests)
    get_filename_component(name "${test_source}" NAME_WE)
    set(target quillane_app_${name})
    add_executable(${target} "${test_source}" ${app_test_support})
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    # The forms' generated ui_*.h, for tests that reach into a pane's controls.
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}"
      "${PROJECT_BINARY_DIR}/src/app/quillane_app_autogen/include")
    target_link_libraries(${target} PRIVATE quillane_app quillane_test_support Qt6::Test)
    set(home "${CMAKE_CURRENT_BINARY_DIR}/app-home/${name}")
    file(MAKE_DIRECTORY "${home}/config" "${home}/state" "${home}/tmp")
    add_test(NAME app.${name} COMMAND ${target})
    set_tests_properties(app.${name} PROPERTIES LABELS app ENVIRONMENT
      "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${home}/config;XDG_STATE_HOME=${home}/state;TMPDIR=${home}/tmp;QUILLANE_INSTANCE_NAME=quillane-test-${name}")
  endforeach()
  # The translations' test runs as a French user would start the program, and brings the .ts
  # files up to date with the sources (in a scratch copy) the way update_translations does.
  set_property(TEST app.TranslationsTest APPEND PROPERTY ENVIRONMENT_MODIFICATION
    "LANG=set:fr_FR.UTF-8" "LC_ALL=unset:" "LC_MESSAGES=unset:" "LANGUAGE=unset:")
  list(JOIN QUILLANE_LUPDATE_OPTIONS " " lupdate_options)
  target_compile_definitions(quillane_app_TranslationsTest PRIVATE
    QUILLANE_TRANSLATIONS_DIR="${PROJECT_SOURCE_DIR}/translations"
    QUILLANE_APP_SOURCE_DIR="${PROJECT_SOURCE_DIR}/src/app"
    QUILLANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}/src"
    QUILLANE_LUPDATE="$<TARGET_FILE:Qt6::lupdate>"
    QUILLANE_LUPDATE_OPTIONS="${lupdate_options}")
endif()
