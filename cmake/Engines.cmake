# The fast inflate engines beside zlib, each taken when its library is found:
#   libdeflate (whole buffers): the string readers; REXXGZ_HAVE_LIBDEFLATE
#   ISA-L (streaming, x86_64 only): the file readers; REXXGZ_HAVE_ISAL
# -DREXXGZ_FAST_ENGINES=OFF builds on zlib alone.  The Windows DLLs build
# libdeflate from its source (cmake/Libdeflate.cmake) and link it in.
option(REXXGZ_FAST_ENGINES "Use libdeflate and ISA-L where they are found" ON)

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
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    find_path(ISAL_INCLUDE_DIR isa-l/igzip_lib.h)
    find_library(ISAL_LIBRARY NAMES isal)
    if(ISAL_INCLUDE_DIR AND ISAL_LIBRARY)
      add_library(rexxgz_isal INTERFACE)
      target_include_directories(rexxgz_isal INTERFACE ${ISAL_INCLUDE_DIR})
      target_link_libraries(rexxgz_isal INTERFACE ${ISAL_LIBRARY})
      target_compile_definitions(rexxgz_isal INTERFACE REXXGZ_HAVE_ISAL)
      list(APPEND REXXGZ_ENGINES "ISA-L")
    endif()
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
