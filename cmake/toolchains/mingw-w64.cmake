# Shared part of the mingw-w64 toolchain files: MINGW_TRIPLET names the
# target (x86_64-w64-mingw32 or i686-w64-mingw32).  Debian's compilers of
# the posix thread model are used, whose C++ library has std::thread and
# std::mutex (GoogleTest needs them); the DLLs link the compiler's run time
# statically and import nothing of it.  Only the target's own tree is
# searched for libraries and headers (zlib from libz-mingw-w64-dev), never
# the build machine's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
