#!/usr/bin/env bash
# Cross-builds Regina 3.9.5 for Windows with mingw-w64, the interpreter the
# Windows tests run the REXX programs under, once per folder:
#
#   build-regina-windows.sh SOURCES DIR [ARCH...]
#
# SOURCES holds regina-3.9.5-src.tar.gz and regina-3.9.5-mingw-cross.diff;
# it is only read.  The source is unpacked and patched into DIR/src, and
# each ARCH (i686, x86_64; both by default) is built in DIR/ARCH, which then
# holds regina.exe and regina.dll.  An ARCH that is built already is kept.
# Nothing of Regina goes into the packages: it is a test fixture.
set -eu
sources=${1:?usage: build-regina-windows.sh SOURCES DIR [ARCH...]}
dir=${2:?usage: build-regina-windows.sh SOURCES DIR [ARCH...]}
shift 2
[ $# -gt 0 ] || set -- i686 x86_64
sources=$(cd "$sources" && pwd)
tarball=$sources/regina-3.9.5-src.tar.gz
diff=$sources/regina-3.9.5-mingw-cross.diff
for f in "$tarball" "$diff"; do
    [ -f "$f" ] || { echo "build-regina-windows: $f is missing" >&2; exit 1; }
done
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
jobs=${JOBS:-4}

src=$dir/src/regina-3.9.5
if [ ! -f "$dir/src/patched" ]; then
    rm -rf "$dir/src"
    mkdir -p "$dir/src"
    tar -xzf "$tarball" -C "$dir/src"
    (cd "$src" && patch -p1 -s <"$diff")
    touch "$dir/src/patched"
fi

for arch in "$@"; do
    case $arch in
        i686) bits=32 ;;
        x86_64) bits=64 ;;
        *) echo "build-regina-windows: unknown architecture $arch" >&2; exit 2 ;;
    esac
    out=$dir/$arch
    [ -f "$out/regina.exe" ] && [ -f "$out/regina.dll" ] && continue
    echo "build-regina-windows: building Regina for $arch in $out"
    rm -rf "$out"
    mkdir -p "$out"
    m=(make -r -f "$src/makefile.win32.mingw" "REGINA_SRCDIR=$src"
       "CC=$arch-w64-mingw32-gcc" "AR=$arch-w64-mingw32-ar" "WINDRES=$arch-w64-mingw32-windres"
       REXX=regina GCI=N "BITS=$bits"
       "LDFLAGS=-mwindows -mthreads -static-libgcc" "LDFLAGS1=-mconsole -mthreads -static-libgcc")
    (
        cd "$out"
        # rexx.a first: regina.dll links it without depending on it; the two
        # resource objects one at a time, since both copy the same icon.
        "${m[@]}" -j"$jobs" rexx.a
        "${m[@]}" reginaw32dll.o reginaw32exe.o
        "${m[@]}" -j"$jobs" regina.dll regina.exe
    ) >"$dir/build-$arch.log" 2>&1 || {
        echo "build-regina-windows: the $arch build failed; see $dir/build-$arch.log" >&2
        tail -20 "$dir/build-$arch.log" >&2
        exit 1
    }
done
