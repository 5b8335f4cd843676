#!/usr/bin/env bash
# Installs the Debian packages that are missing, as root directly, otherwise
# through sudo; for build, test, bench, package and lint on amd64 it then
# fetches ISA-L's Debian source package once, for the build to make its
# inflate of (scripts/fetch-debian-source.sh, into the user's cache folder).
#   install-deps.sh build   what building the libraries and running them under
#                           regina need (make demo)
#   install-deps.sh test    that and the tools of the test suite (make check);
#                           the default
#   install-deps.sh bench   that and the command the benchmark sets beside the
#                           file readers (make bench): igzip, on amd64
#   install-deps.sh package what build needs and the tools that make the .deb
#                           (make package)
#   install-deps.sh lint    that and lintian (make check-package)
#   install-deps.sh oorexx  what building ooRexx from its source needs
#                           (make check-oorexx OOREXX_SRC=...)
#   install-deps.sh i386    what test needs and the i386 cross build (make
#                           check-i386); adds the i386 architecture to dpkg first
#   install-deps.sh windows what the Windows DLLs and their tests under wine
#                           need (make windows, make check-windows); adds the
#                           i386 architecture to dpkg first, for wine32; then
#                           fetches libdeflate's and ISA-L's source packages
set -eu

build=(cmake g++ make zlib1g-dev regina-rexx libregina3-dev libdeflate-dev)
# On amd64 the build makes ISA-L's inflate from Debian's source package,
# which apt fetches (below) and dpkg-source unpacks; nasm assembles it, patch
# applies our changes (cmake/Isal.cmake).
amd64=false
[ "$(dpkg --print-architecture)" = amd64 ] && amd64=true
$amd64 && build+=(nasm dpkg-dev patch xz-utils debian-archive-keyring)
bench=()
$amd64 && bench+=(isal)
package=(dpkg-dev)
test=(libgtest-dev python3 gzip clang libclang-rt-14-dev valgrind dpkg-dev file)
# With the libraries that the unpacked i386 regina and python load.
i386=(g++-i686-linux-gnu patchelf zlib1g-dev:i386 libdeflate-dev:i386 libgtest-dev:i386 libstdc++6:i386
      libc6-dbg:i386 libtinfo6:i386 libffi8:i386 libexpat1:i386)
# With what cross-building Regina for Windows needs (patch, and Linux regina
# to run its resource script), Linux builds of the packages to compare
# against, python3-pefile to read the DLLs' version resource, and what
# fetching, unpacking and building the engines' Debian source packages needs.
windows=(cmake make g++ zlib1g-dev g++-mingw-w64-x86-64 g++-mingw-w64-i686 libz-mingw-w64-dev
         regina-rexx libregina3-dev libgtest-dev binutils wine wine64 wine32:i386 python3
         python3-pefile gzip patch nasm dpkg-dev xz-utils debian-archive-keyring)

mode=${1:-test}
case "$mode" in
    build) packages=("${build[@]}") ;;
    test)  packages=("${build[@]}" "${test[@]}") ;;
    bench) packages=("${build[@]}" "${test[@]}" "${bench[@]}") ;;
    package) packages=("${build[@]}" "${package[@]}") ;;
    lint)  packages=("${build[@]}" "${package[@]}" lintian) ;;
    oorexx) packages=(cmake g++ make libncurses-dev) ;;
    i386)  packages=("${build[@]}" "${test[@]}" "${i386[@]}") ;;
    windows) packages=("${windows[@]}") ;;
    *) echo "usage: $0 [build|test|bench|package|lint|oorexx|i386|windows]" >&2; exit 2 ;;
esac

# The source packages the build makes libraries of: fetched once, as the
# user who runs this (no root needed), into their cache folder.  The Windows
# DLLs link both engines in: libdeflate for both architectures, ISA-L for
# x86_64.
fetch_sources() {
    case "$mode" in
        build|test|bench|package|lint)
            if $amd64; then
                "$(dirname "$0")/fetch-debian-source.sh" libisal 2.30.0-5 >/dev/null
            fi ;;
        windows)
            "$(dirname "$0")/fetch-debian-source.sh" libdeflate 1.14-1 >/dev/null
            "$(dirname "$0")/fetch-debian-source.sh" libisal 2.30.0-5 >/dev/null ;;
    esac
}

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    fetch_sources
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "install-deps: these Debian packages are missing: ${missing[*]}" >&2
    echo "install-deps: run as root, or with sudo rights:" >&2
    case "${1:-}" in
        i386|windows) echo "    dpkg --add-architecture i386" >&2 ;;
    esac
    echo "    apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
case "${1:-}" in
    i386|windows)
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
            echo "install-deps: adding the i386 architecture to dpkg"
            "${as_root[@]}" dpkg --add-architecture i386
        fi ;;
esac
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fetch_sources
