# SPDX-License-Identifier: Apache-2.0
# The Debian package made from this build tree (debian/rules with QUILLANE_PREBUILT_DIR, so
# nothing is compiled twice), unpacked into a scratch root and checked file by file. Not in the
# sanitizer build, whose programs are not the ones a package ships.
if(NOT QUILLANE_SANITIZE)
  find_program(QUILLANE_DPKG_BUILDPACKAGE dpkg-buildpackage)
  find_program(QUILLANE_DH dh)
  if(QUILLANE_DPKG_BUILDPACKAGE AND QUILLANE_DH)
    add_test(NAME packaging.DebianPackageFromTheBuildTree
      COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/packaging/check-deb" "${PROJECT_SOURCE_DIR}"
              "${PROJECT_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}/packaging")
    set_tests_properties(packaging.DebianPackageFromTheBuildTree PROPERTIES
      LABELS packaging TIMEOUT 600 RUN_SERIAL TRUE)
  else()
    message(STATUS "dpkg-buildpackage or debhelper missing: the package test is not built "
      "(scripts/install-deps --test)")
  endif()
  add_test(NAME packaging.VersionsAgree
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/packaging/check-versions" "${PROJECT_SOURCE_DIR}"
            "${PROJECT_VERSION}")
  set_tests_properties(packaging.VersionsAgree PROPERTIES LABELS packaging)
  add_test(NAME packaging.DesktopFilesValidate
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/packaging/check-desktop-files" "${PROJECT_SOURCE_DIR}")
  set_tests_properties(packaging.DesktopFilesValidate PROPERTIES LABELS packaging
    SKIP_RETURN_CODE 77)
endif()
