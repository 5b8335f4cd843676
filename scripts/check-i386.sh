#!/usr/bin/env bash
# make check-i386: the whole test suite in a 32-bit x86 build, build-i386/.
#
# The libraries, the test programs and the fuzz targets are built with
# Debian's i686 cross compiler against the i386 packages of the multiarch
# folders (cmake/toolchains/i686-linux-gnu.cmake), and every test runs them
# under a 32-bit host: the i386 regina for the REXX tests, an i386 python for
# the tests that load the libraries through ctypes, valgrind's x86 tools.
# Debian's i386 regina and python cannot be installed beside the machine's
# own (regina-rexx and python3.X-minimal are not co-installable), so they are
# downloaded with `apt-get download` and unpacked with `dpkg-deb -x` into
# build/i386-host/, anew only when apt offers other versions.  regina gets
# the search path of its own library written into it; python finds its
# standard library, unpacked beside it, from where it lies.
#
# Adding the i386 architecture to dpkg needs root (or sudo), once.
# Exits non-zero when the build or any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${I386_BUILD:-build-i386}
host=build/i386-host
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

scripts/install-deps.sh i386

# The machine's own python3 names the version to take.
python=$(readlink /usr/bin/python3)
debs=()
for p in regina-rexx libregina3 "$python-minimal" "lib$python-minimal" "lib$python-stdlib"; do
    debs+=("$p:i386=$(apt-cache policy "$p:i386" | awk '/Candidate:/ { print $2 }')")
done
if [ "$(cat "$host/versions" 2>/dev/null)" != "${debs[*]}" ]; then
    echo "check-i386: unpacking ${debs[*]} into $host"
    rm -rf "$host"
    mkdir -p "$host/debs" "$host/root"
    (cd "$host/debs" && apt-get download -q "${debs[@]}")
    for deb in "$host"/debs/*.deb; do
        dpkg-deb -x "$deb" "$host/root"
    done
    patchelf --set-rpath '$ORIGIN/../lib/i386-linux-gnu' "$host/root/usr/bin/regina"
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
