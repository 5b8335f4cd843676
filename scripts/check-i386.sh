#!/usr/bin/env bash
# make check-i386: the whole test suite in a 32-bit x86 build, build-i386/.
#
# The libraries, the test programs and the fuzz targets are built with
# Debian's i686 cross compiler against the i386 packages of the multiarch
# folders (cmake/toolchains/i686-linux-gnu.cmake), and every test runs them
# under a 32-bit host: the i386 regina for the REXX tests, an i386 python for
# the tests that load the libraries through ctypes, valgrind's x86 tools.
# Debian's i386 regina and python interpreters cannot be installed beside the
# machine's own (regina-rexx and python3.X-minimal are not co-installable),
# so they are downloaded with `apt-get download` and unpacked with
# `dpkg-deb -x` into build/i386-host/, once for each version.  regina gets
# the search path of its own library written into it; python takes its
# standard library from the i386 packages installed beside the machine's.
#
# Adding the i386 architecture to dpkg needs root (or sudo), once.
# Exits non-zero when the build or any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${I386_BUILD:-build-i386}
host=build/i386-host
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

scripts/install-deps.sh

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    as_root=(false)
fi
need_root() {
    if [ "${as_root[*]}" = false ]; then
        echo "check-i386: $1 needs root: run as root, or with sudo rights:" >&2
        echo "    $2" >&2
        exit 1
    fi
}
export DEBIAN_FRONTEND=noninteractive

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    need_root "adding the i386 architecture" "dpkg --add-architecture i386 && apt-get update"
    echo "check-i386: adding the i386 architecture to dpkg"
    "${as_root[@]}" dpkg --add-architecture i386
    "${as_root[@]}" apt-get update -q
fi

# The interpreter's version is the machine's own python3's.
python=$(readlink /usr/bin/python3)
packages=(g++-i686-linux-gnu patchelf zlib1g-dev:i386 libgtest-dev:i386 libstdc++6:i386
          libtinfo6:i386 libexpat1:i386 "lib$python-stdlib:i386" libc6-dbg:i386)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    need_root "installing ${missing[*]}" "apt-get update && apt-get install -y ${missing[*]}"
    echo "check-i386: installing ${missing[*]}"
    "${as_root[@]}" apt-get update -q
    "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The interpreter must be of the very version of its installed library; when
# the archive has moved on from that version, the library moves with it.
debs_wanted() {
    debs=(regina-rexx:i386 libregina3:i386
          "$python-minimal:i386=$(dpkg-query -W -f='${Version}' "lib$python-minimal:i386")")
}
debs_wanted
if [ "$(cat "$host/versions" 2>/dev/null)" != "${debs[*]}" ]; then
    rm -rf "$host"
    mkdir -p "$host/debs" "$host/root"
    if ! (cd "$host/debs" && apt-get download -q "${debs[@]}"); then
        need_root "upgrading lib$python-stdlib:i386" "apt-get install lib$python-stdlib:i386"
        "${as_root[@]}" apt-get update -q
        "${as_root[@]}" apt-get install -y -q --no-install-recommends "lib$python-stdlib:i386"
        debs_wanted
        (cd "$host/debs" && apt-get download -q "${debs[@]}")
    fi
    echo "check-i386: unpacking ${debs[*]} into $host"
    for deb in "$host"/debs/*.deb; do
        dpkg-deb -x "$deb" "$host/root"
    done
    patchelf --set-rpath '$ORIGIN/../lib/i386-linux-gnu' "$host/root/usr/bin/regina"
    ln -s "/usr/lib/$python" "$host/root/usr/lib/$python"
    echo "${debs[*]}" > "$host/versions"
fi
root=$(cd "$host/root" && pwd)

cmake -S . -B "$build" -DBUILD_TESTING=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-linux-gnu.cmake \
      -DREGINA_PROGRAM="$root/usr/bin/regina" \
      -DREGINA_LIBRARY="$root/usr/lib/i386-linux-gnu/libregina.so.3" \
      -DPython3_EXECUTABLE="$root/usr/bin/$python"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
