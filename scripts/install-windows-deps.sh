#!/usr/bin/env bash
# Installs what the Windows build and its tests need: the mingw-w64 cross
# compilers and zlib for both architectures, wine for 64-bit and 32-bit
# programs (wine32 comes from the i386 architecture, added here when
# missing), zip, and the Linux-side readers.  Installs only what is missing:
# as root directly, otherwise through sudo.
set -eu

packages=(cmake make g++-mingw-w64-x86-64 g++-mingw-w64-i686 libz-mingw-w64-dev
          libregina3-dev libgtest-dev binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
          wine wine64 wine32:i386 zip unzip python3 gzip)

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    as_root=(false)
fi

need_i386=
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "${as_root[0]:-}" = false ]; then
    echo "install-windows-deps: these Debian packages are missing: ${missing[*]}" >&2
    echo "install-windows-deps: run as root, or with sudo rights:" >&2
    [ -n "$need_i386" ] && echo "    dpkg --add-architecture i386" >&2
    echo "    apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
fi
echo "install-windows-deps: installing ${missing[*]}"
[ -n "$need_i386" ] && "${as_root[@]}" dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
