# The fast inflate engines beside zlib:
#   libdeflate (whole buffers): the string readers; REXXGZ_HAVE_LIBDEFLATE,
#     where Debian's library is found; the Windows DLLs build it here from
#     its fetched source (cmake/Libdeflate.cmake) and link it in
#   ISA-L (streaming, x86_64 only): the file readers; REXXGZ_HAVE_ISAL,
#     built here from its fetched source (cmake/Isal.cmake)
# -DREXXGZ_FAST_ENGINES=OFF builds on zlib alone.
option(REXXGZ_FAST_ENGINES "Use libdeflate and ISA-L where they are found" ON)

# Where scripts/fetch-debian-source.sh puts the engines' source packages.
# As the script takes it: an empty variable is unset.
if(NOT "$ENV{REXXGZ_SOURCES}" STREQUAL "")
  set(default_sources $ENV{REXXGZ_SOURCES})
elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(default_sources $ENV{XDG_CACHE_HOME}/rexx-gzip/sources)
else()
  set(default_sources $ENV{HOME}/.cache/rexx-gzip/sources)
endif()
set(REXXGZ_SOURCES ${default_sources} CACHE PATH
    "Where scripts/fetch-debian-source.sh put the Debian source packages")

set(REXXGZ_ENGINES "zlib")
if(REXXGZ_FAST_ENGINES AND WIN32)
  include(cmake/Libdeflate.cmake)
elseif(REXXGZ_FAST_ENGINES)
  find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h)
  find_library(LIBDEFLATE_LIBRARY NAMES deflate)
  if(LIBDEFLATE_INCLUDE_DIR AND LIBDEFLATE_LIBRARY)
    add_library(rexxgz_libdeflate INTERFACE)
    target_include_directories(rexxgz_libdeflate INTERFACE ${LIBDEFLATE_INCLUDE_DIR})
    target_link_libraries(rexxgz_libdeflate INTERFACE ${LIBDEFLATE_LIBRARY})
    target_compile_definitions(rexxgz_libdeflate INTERFACE REXXGZ_HAVE_LIBDEFLATE)
    list(APPEND REXXGZ_ENGINES "libdeflate")
  endif()
endif()
if(REXXGZ_FAST_ENGINES AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  include(cmake/Isal.cmake)
  if(TARGET rexxgz_isal)
    list(APPEND REXXGZ_ENGINES "ISA-L")
  elseif(WIN32)
    # The DLLs are shipped as built: never without the engine they promise.
    message(FATAL_ERROR "the x86_64 DLLs need ISA-L: scripts/install-deps.sh windows fetches it")
  endif()
endif()
message(STATUS "inflate engines: ${REXXGZ_ENGINES}")
# The same as one word, for the tests that check what the libraries link.
string(JOIN "," REXXGZ_ENGINE_LIST ${REXXGZ_ENGINES})

# rexxgz_engines: what a target links to get every engine found.
add_library(rexxgz_engines INTERFACE)
if(TARGET rexxgz_libdeflate)
  target_link_libraries(rexxgz_engines INTERFACE rexxgz_libdeflate)
endif()
if(TARGET rexxgz_isal)
  target_link_libraries(rexxgz_engines INTERFACE rexxgz_isal)
endif()
