# A 32-bit x86 build on a Debian machine of another architecture: Debian's
# i686 cross compiler, and the i386 libraries of the multiarch folder
# /usr/lib/i386-linux-gnu (zlib1g-dev:i386, libgtest-dev:i386).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# The .deb is an i386 package.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
