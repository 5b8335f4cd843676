# The Windows configuration, cross-compiled with a toolchain file of
# cmake/toolchains: kovalt.dll and tamwick.dll, each a single file with
# zlib and the fast engines (cmake/Engines.cmake) linked in.  WINDOWS_TESTS adds the tests that run under wine.
option(WINDOWS_TESTS "Build the Windows tests (tests/windows), run under wine" OFF)

if(NOT CMAKE_BUILD_TYPE OR CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  # Without debug information: the DLLs are shipped as built.
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

# zlib's static library; libz.dll.a beside it would import zlib1.dll.
find_library(ZLIB_STATIC_LIBRARY NAMES libz.a REQUIRED)
find_path(ZLIB_INCLUDE_DIR zlib.h REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION ${ZLIB_STATIC_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${ZLIB_INCLUDE_DIR})

# rexxsaa.h is the build machine's (libregina3-dev).  It is copied alone
# into the build folder, so that no other header of the build machine is
# seen by the cross compiler.
find_file(REXXSAA_HEADER rexxsaa.h PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
configure_file(${REXXSAA_HEADER} ${CMAKE_BINARY_DIR}/saa/rexxsaa.h COPYONLY)
set(REXXSAA_INCLUDE_DIR ${CMAKE_BINARY_DIR}/saa)

include(cmake/RexxPackage.cmake)
# The packages' own test folders belong to the Linux build.
set(BUILD_TESTING OFF)
add_subdirectory(common)
add_subdirectory(kovalt)
add_subdirectory(tamwick)

# Each DLL carries a version resource: the product, what the DLL is, the
# version of project(VERSION), the copyright line of LICENSE and the licence.
enable_language(RC)
file(STRINGS LICENSE RC_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT RC_COPYRIGHT)
  message(FATAL_ERROR "no copyright line in LICENSE")
endif()
foreach(package kovalt tamwick)
  set(RC_NAME ${package})
  get_target_property(RC_MODULE ${package} REXX_MODULE)
  set(RC_DESCRIPTION "${package}: gzip files and strings for REXX (module ${RC_MODULE})")
  configure_file(cmake/windows/version.rc.in ${CMAKE_BINARY_DIR}/${package}_version.rc @ONLY)
  target_sources(${package} PRIVATE ${CMAKE_BINARY_DIR}/${package}_version.rc)
endforeach()

# make package-windows: one zip of the DLLs, a quick start, the README, the
# licence, the documentation and the examples,
# rexx-gzip-VERSION-windows-ARCH.zip.
install(TARGETS kovalt tamwick RUNTIME DESTINATION .)
install(FILES README.md LICENSE DESTINATION .)
# A Windows user's first steps, at the top of the zip beside the README,
# whose set-up is Linux's; with Windows line ends, for Notepad.
set(QUICKSTART_ARCH ${CMAKE_SYSTEM_PROCESSOR})
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  set(QUICKSTART_BITS 32)
else()
  set(QUICKSTART_BITS 64)
endif()
configure_file(cmake/windows/QUICKSTART.txt.in ${CMAKE_BINARY_DIR}/QUICKSTART.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/QUICKSTART.txt DESTINATION .)
# zlib is linked into the DLLs, so its licence travels with them: the notice
# at the head of the zlib.h they were built with, from "zlib.h --" through
# the authors' addresses.
file(READ ${ZLIB_INCLUDE_DIR}/zlib.h zlib_header)
string(REGEX MATCH "zlib\\.h -- [^\n]*\n[^\n]*\n\n  Copyright[^@]*@[^@]*@[^\n]*" zlib_notice "${zlib_header}")
if(NOT zlib_notice)
  message(FATAL_ERROR "no licence notice at the head of ${ZLIB_INCLUDE_DIR}/zlib.h")
endif()
file(WRITE ${CMAKE_BINARY_DIR}/zlib-LICENSE.txt "${zlib_notice}\n")
install(FILES ${CMAKE_BINARY_DIR}/zlib-LICENSE.txt DESTINATION .)
# So does each fast engine's, from the source it was built from.
if(TARGET rexxgz_libdeflate)
  install(FILES ${LIBDEFLATE_LICENCE} DESTINATION . RENAME libdeflate-LICENSE.txt)
endif()
if(TARGET rexxgz_isal)
  install(FILES ${ISAL_LICENCE} DESTINATION . RENAME isa-l-LICENSE.txt)
endif()
install(DIRECTORY docs/ DESTINATION docs FILES_MATCHING PATTERN "*.md")
install(DIRECTORY examples/ DESTINATION examples
        FILES_MATCHING PATTERN "*.rexx" PATTERN "*.txt" PATTERN "CMakeLists.txt" EXCLUDE)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME rexx-gzip)
set(CPACK_PACKAGE_FILE_NAME rexx-gzip-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(WINDOWS_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
