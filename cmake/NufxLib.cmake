# SPDX-License-Identifier: Apache-2.0
# Provides the target quillane::nufxlib: NufxLib 3.1.0 with our option-list patch.
#
# An installed NufxLib is used only when its NuFileDetails already carries option lists
# (optionSize/optionList); stock 3.1 does not, so normally the library is built here from
# Debian's source package, fetched once into third_party/ by scripts/fetch-nufxlib, or from
# the patched tree that QUILLANE_NUFXLIB_SOURCE_DIR names (release tarballs, offline builds).
# See docs/formats/nufxlib.md.
if(TARGET quillane::nufxlib)
  return()
endif()

include(CheckCSourceCompiles)
include(CheckFunctionExists)
include(CheckIncludeFile)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)

set(QUILLANE_THIRD_PARTY_DIR "${PROJECT_SOURCE_DIR}/third_party" CACHE PATH
    "Where fetched dependency sources are kept (shared by all build folders)")
option(QUILLANE_USE_SYSTEM_NUFXLIB "Use an installed NufxLib when it carries option lists" ON)

# --- an installed NufxLib that already knows option lists ---------------------------------
if(QUILLANE_USE_SYSTEM_NUFXLIB)
  find_path(NUFXLIB_SYSTEM_INCLUDE_DIR NufxLib.h)
  find_library(NUFXLIB_SYSTEM_LIBRARY nufx)
  if(NUFXLIB_SYSTEM_INCLUDE_DIR AND NUFXLIB_SYSTEM_LIBRARY)
    set(CMAKE_REQUIRED_INCLUDES "${NUFXLIB_SYSTEM_INCLUDE_DIR}")
    check_c_source_compiles([[
      #include <NufxLib.h>
      int main(void) { NuFileDetails d; d.optionSize = 0; d.optionList = 0; return d.optionSize; }
    ]] NUFXLIB_SYSTEM_HAS_OPTION_LISTS)
    unset(CMAKE_REQUIRED_INCLUDES)
    if(NUFXLIB_SYSTEM_HAS_OPTION_LISTS)
      message(STATUS "NufxLib: using the installed ${NUFXLIB_SYSTEM_LIBRARY} (has option lists)")
      add_library(quillane_nufxlib UNKNOWN IMPORTED)
      set_target_properties(quillane_nufxlib PROPERTIES
        IMPORTED_LOCATION "${NUFXLIB_SYSTEM_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${NUFXLIB_SYSTEM_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;BZip2::BZip2")
      add_library(quillane::nufxlib ALIAS quillane_nufxlib)
      return()
    endif()
  endif()
endif()

# --- the patched sources: given, or fetched (once) from Debian's nulib2 3.1.0-5 -----------
file(GLOB _nufx_patches "${PROJECT_SOURCE_DIR}/patches/nufxlib-*.patch")
list(SORT _nufx_patches)
set(_nufx_patch_text "")
foreach(_p IN LISTS _nufx_patches)
  file(READ "${_p}" _t)
  string(APPEND _nufx_patch_text "${_t}")
endforeach()
string(SHA256 _nufx_patch_id "${_nufx_patch_text}")

set(QUILLANE_NUFXLIB_SOURCE_DIR "" CACHE PATH
    "An unpacked, already patched NufxLib source tree (nulib2-3.1.0 or its nufxlib folder); empty: fetch it")
if(QUILLANE_NUFXLIB_SOURCE_DIR)
  # A release tarball or a distribution's build: nothing is fetched.
  get_filename_component(_nufx_given "${QUILLANE_NUFXLIB_SOURCE_DIR}" ABSOLUTE
    BASE_DIR "${PROJECT_SOURCE_DIR}")
  if(EXISTS "${_nufx_given}/nufxlib/NufxLib.h")
    set(_nufx_root "${_nufx_given}")
    set(_nufx_src "${_nufx_given}/nufxlib")
  elseif(EXISTS "${_nufx_given}/NufxLib.h")
    get_filename_component(_nufx_root "${_nufx_given}" DIRECTORY)
    set(_nufx_src "${_nufx_given}")
  else()
    message(FATAL_ERROR "NufxLib: QUILLANE_NUFXLIB_SOURCE_DIR=${QUILLANE_NUFXLIB_SOURCE_DIR} holds no NufxLib.h")
  endif()
  # Our patches must be in: the stamp scripts/fetch-nufxlib leaves, or at least the option lists.
  if(EXISTS "${_nufx_root}/.quillane-patched")
    file(STRINGS "${_nufx_root}/.quillane-patched" _nufx_stamp_id LIMIT_COUNT 1)
    if(NOT _nufx_stamp_id STREQUAL _nufx_patch_id)
      message(FATAL_ERROR "NufxLib: ${_nufx_root} was patched with other patches than patches/ holds; "
        "make it again with scripts/fetch-nufxlib")
    endif()
  else()
    file(STRINGS "${_nufx_src}/NufxLib.h" _nufx_option_lines REGEX "optionList")
    if(NOT _nufx_option_lines)
      message(FATAL_ERROR "NufxLib: ${_nufx_src} lacks our patches (patches/nufxlib-*.patch)")
    endif()
  endif()
else()
  set(_nufx_root "${QUILLANE_THIRD_PARTY_DIR}/nulib2-3.1.0")
  set(_nufx_src "${_nufx_root}/nufxlib")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${_nufx_patches} "${PROJECT_SOURCE_DIR}/scripts/fetch-nufxlib")

  set(_nufx_stamp_id "")
  if(EXISTS "${_nufx_root}/.quillane-patched")
    file(STRINGS "${_nufx_root}/.quillane-patched" _nufx_stamp_id LIMIT_COUNT 1)
  endif()
  if(NOT _nufx_stamp_id STREQUAL _nufx_patch_id OR NOT EXISTS "${_nufx_src}/NufxLib.h")
    message(STATUS "NufxLib: fetching Debian's nulib2 3.1.0-5 into ${QUILLANE_THIRD_PARTY_DIR}")
    execute_process(
      COMMAND "${PROJECT_SOURCE_DIR}/scripts/fetch-nufxlib" "${QUILLANE_THIRD_PARTY_DIR}"
      RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0 OR NOT EXISTS "${_nufx_src}/NufxLib.h")
      message(FATAL_ERROR "NufxLib: scripts/fetch-nufxlib failed (${_rc})")
    endif()
  endif()
endif()

# --- config.h, as NufxLib's configure would write it for this machine ----------------------
set(_nufx_config "/* Written by cmake/NufxLib.cmake from NufxLib's config.h.in. */\n")
foreach(_h fcntl.h malloc.h stdlib.h sys/stat.h sys/time.h sys/types.h sys/utime.h unistd.h utime.h)
  string(TOUPPER "HAVE_${_h}" _var)
  string(REGEX REPLACE "[/.]" "_" _var "${_var}")
  check_include_file("${_h}" NUFX_${_var})
  if(NUFX_${_var})
    string(APPEND _nufx_config "#define ${_var} 1\n")
  endif()
endforeach()
foreach(_f fdopen ftruncate localtime_r memmove mkdir mkstemp mktime snprintf strcasecmp
           strncasecmp strerror strtoul timelocal vsnprintf)
  string(TOUPPER "HAVE_${_f}" _var)
  check_function_exists("${_f}" NUFX_${_var})
  if(NUFX_${_var})
    string(APPEND _nufx_config "#define ${_var} 1\n")
  endif()
endforeach()
string(APPEND _nufx_config [[
#define STDC_HEADERS 1
#define SPRINTF_RETURNS_INT 1
#define SNPRINTF_DECLARED 1
#define VSNPRINTF_DECLARED 1
#define ENABLE_SQ 1
#define ENABLE_LZW 1
#define ENABLE_LZC 1
#define ENABLE_DEFLATE 1
#define ENABLE_BZIP2 1
]])
set(_nufx_gen "${CMAKE_BINARY_DIR}/nufxlib")
file(CONFIGURE OUTPUT "${_nufx_gen}/config.h" CONTENT "${_nufx_config}" @ONLY)

set(_nufx_sources Archive ArchiveIO Bzip2 Charset Compress Crc16 Debug Deferred Deflate Entry
    Expand FileIO Funnel Lzc Lzw MiscStuff MiscUtils Record SourceSink Squeeze Thread Value Version)
list(TRANSFORM _nufx_sources PREPEND "${_nufx_src}/")
list(TRANSFORM _nufx_sources APPEND ".c")

add_library(quillane_nufxlib STATIC ${_nufx_sources})
target_include_directories(quillane_nufxlib SYSTEM PUBLIC "${_nufx_src}")
target_include_directories(quillane_nufxlib PRIVATE "${_nufx_gen}")
# NufxLib's asserts guard invariants that a damaged archive can break (e.g. in the LZW/2
# expander), and an assert ends the program. They stay off in every build type, as in a
# release build; the sanitizer build still sees every real memory fault.
# NufxLib reads and writes headers a byte at a time through getc/putc, whose lock per call was
# a tenth of the time of reading a large archive's headers. Each archive has its own stream and
# is used by one thread at a time, so the unlocked forms are safe.
# Several threads each flush an archive of their own when a save is written in parts, and the
# flush stamps the master header with the local time: localtime's one shared result would be
# overwritten by another thread's between the call and the copy, so the reentrant form is used.
target_compile_definitions(quillane_nufxlib PRIVATE HAVE_CONFIG_H NDEBUG USE_REENTRANT_CALLS
  OPTFLAGSTR="quillane" getc=getc_unlocked putc=putc_unlocked)
target_compile_options(quillane_nufxlib PRIVATE -w)
set_target_properties(quillane_nufxlib PROPERTIES C_STANDARD 99 C_EXTENSIONS ON)
target_link_libraries(quillane_nufxlib PUBLIC ZLIB::ZLIB BZip2::BZip2)
add_library(quillane::nufxlib ALIAS quillane_nufxlib)
message(STATUS "NufxLib: building 3.1.0 from ${_nufx_src} with our patches")
