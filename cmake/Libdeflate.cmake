# libdeflate built here from its source, for the Windows DLLs, where no
# system library can be linked: the same version as Linux's libdeflate-dev
# (Debian's source package libdeflate 1.14-1, unpacked with Debian's own
# patches, by scripts/fetch-debian-source.sh into REXXGZ_SOURCES), reduced to
# what the string readers call: the whole-buffer decompressor and the
# CRC-32, with libdeflate's own CPU dispatch.  Linked statically; the DLLs'
# export lists keep its names inside.  Defines rexxgz_libdeflate as
# Engines.cmake does on Linux.
set(LIBDEFLATE_VERSION 1.14)
set(LIBDEFLATE_SOURCE_DIR ${REXXGZ_SOURCES}/libdeflate-${LIBDEFLATE_VERSION}-1)
if(NOT EXISTS "${LIBDEFLATE_SOURCE_DIR}/.unpacked")
  message(FATAL_ERROR "no libdeflate source in '${LIBDEFLATE_SOURCE_DIR}': "
                      "scripts/install-deps.sh windows fetches it")
endif()
file(STRINGS ${LIBDEFLATE_SOURCE_DIR}/libdeflate.h libdeflate_version
     REGEX "^#define LIBDEFLATE_VERSION_STRING")
if(NOT libdeflate_version MATCHES "\"${LIBDEFLATE_VERSION}\"")
  message(FATAL_ERROR "${LIBDEFLATE_SOURCE_DIR} is not libdeflate ${LIBDEFLATE_VERSION}: ${libdeflate_version}")
endif()

add_library(rexxgz_libdeflate_code STATIC
  ${LIBDEFLATE_SOURCE_DIR}/lib/deflate_decompress.c
  ${LIBDEFLATE_SOURCE_DIR}/lib/crc32.c
  ${LIBDEFLATE_SOURCE_DIR}/lib/utils.c
  ${LIBDEFLATE_SOURCE_DIR}/lib/x86/cpu_features.c)
# libdeflate's own flags (its Makefile's, for mingw) in place of the
# project's: its code keeps its own warnings, and those fail the build too.
set_target_properties(rexxgz_libdeflate_code PROPERTIES
  C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF
  COMPILE_OPTIONS "-O2;-fomit-frame-pointer;-fvisibility=hidden;-Wall;-Wundef;-Wdeclaration-after-statement;-Wimplicit-fallthrough;-Wmissing-prototypes;-Wpedantic;-Wshadow;-Wstrict-prototypes;-Wvla;-Wno-pedantic-ms-format;$<$<BOOL:${REXXGZ_WARNINGS_AS_ERRORS}>:-Werror>"
  COMPILE_DEFINITIONS _ANSI_SOURCE)
target_include_directories(rexxgz_libdeflate_code PRIVATE ${LIBDEFLATE_SOURCE_DIR})

add_library(rexxgz_libdeflate INTERFACE)
target_include_directories(rexxgz_libdeflate INTERFACE ${LIBDEFLATE_SOURCE_DIR})
target_link_libraries(rexxgz_libdeflate INTERFACE rexxgz_libdeflate_code)
target_compile_definitions(rexxgz_libdeflate INTERFACE REXXGZ_HAVE_LIBDEFLATE)
list(APPEND REXXGZ_ENGINES "libdeflate")
# Its licence travels with the DLLs (Windows.cmake installs it).
set(LIBDEFLATE_LICENCE ${LIBDEFLATE_SOURCE_DIR}/COPYING)
