# The Windows configuration, cross-compiled with a toolchain file of
# cmake/toolchains: kovalt.dll and tamwick.dll, each a single file with
# zlib linked in.  WINDOWS_TESTS adds the tests that run under wine.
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

include(cmake/Package.cmake)
# The packages' own test folders belong to the Linux build.
set(BUILD_TESTING OFF)
add_subdirectory(common)
add_subdirectory(kovalt)
add_subdirectory(tamwick)

if(WINDOWS_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
