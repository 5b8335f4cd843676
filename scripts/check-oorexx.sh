#!/usr/bin/env bash
# check-oorexx.sh: runs the REXX-level tests (label "rexx") under ooRexx,
# and checks the packages' ooRexx package entry against its API headers.
#
# With OOREXX_SRC naming ooRexx's source archive (oorexx-5.3.0-src.tar.gz,
# from the ooRexx project's download page), ooRexx is built from it
# into build/oorexx once and used from there; otherwise the first `rexx` on
# PATH that is ooRexx's is used.  The packages and tests are configured in
# build-oorexx with REXX_HOST=oorexx.
#   OOREXX_SRC=path/to/oorexx-5.3.0-src.tar.gz   JOBS=4
set -eu
src=${OOREXX_SRC:-}
if [ -n "$src" ]; then
    [ -f "$src" ] || { echo "check-oorexx: OOREXX_SRC=$src: no such file" >&2; exit 1; }
    src=$(cd "$(dirname "$src")" && pwd)/$(basename "$src")
fi
cd "$(dirname "$0")/.."
here=$(pwd)
jobs=${JOBS:-4}

is_oorexx() {
    "$1" -v 2>/dev/null | grep -q 'Open Object Rexx'
}

# Builds ooRexx from the archive $1 into build/oorexx, unless a build is
# already there; prints the path of its rexx.
build_oorexx() {
    local archive=$1 dest=$here/build/oorexx
    if [ ! -f "$dest/built" ]; then
        scripts/install-deps.sh oorexx >&2
        rm -rf "$dest"
        mkdir -p "$dest/src"
        echo "check-oorexx: building ooRexx from $archive into $dest" >&2
        tar -xzf "$archive" -C "$dest/src" --strip-components=1
        # ooRexx's own output, its compiler's warnings with it, goes to the
        # logs, which are shown only when a step fails.
        cmake -S "$dest/src" -B "$dest/build" -DCMAKE_BUILD_TYPE=Release >"$dest/configure.log" 2>&1 \
            || { cat "$dest/configure.log" >&2; exit 1; }
        # Making rexx.img runs ooRexx, whose first call starts an rxapi
        # daemon: one of our own, stopped afterwards, so none is left.
        cmake --build "$dest/build" -j "$jobs" --target rxapi >"$dest/build.log" 2>&1 \
            || { tail -40 "$dest/build.log" >&2; exit 1; }
        OOREXX_REXX=$dest/build/bin/rexx scripts/with-rxapi.sh \
            cmake --build "$dest/build" -j "$jobs" >>"$dest/build.log" 2>&1 \
            || { tail -40 "$dest/build.log" >&2; exit 1; }
        touch "$dest/built"
    fi
    echo "$dest/build/bin/rexx"
}

if [ -n "$src" ]; then
    rexx=$(build_oorexx "$src")
else
    rexx=
    while read -r candidate; do
        if is_oorexx "$candidate"; then
            rexx=$candidate
            break
        fi
    done < <(type -ap rexx)
    if [ -z "$rexx" ]; then
        echo "check-oorexx: no ooRexx found: no rexx on PATH is ooRexx's." >&2
        echo "check-oorexx: put ooRexx's bin/ on PATH, or build one from its source with" >&2
        echo "    make check-oorexx OOREXX_SRC=path/to/oorexx-5.3.0-src.tar.gz" >&2
        echo "check-oorexx: the archive is on the ooRexx project's download page," >&2
        echo "    https://sourceforge.net/projects/oorexx/files/oorexx/ (5.3.0)" >&2
        exit 1
    fi
fi
is_oorexx "$rexx" || { echo "check-oorexx: $rexx does not run as ooRexx" >&2; exit 1; }
echo "check-oorexx: $("$rexx" -v | head -1) at $rexx"

# The package entry is checked against the API headers of this ooRexx: its
# source's, or those installed beside its bin/rexx.
api=()
[ -n "$src" ] && api=(-DOOREXX_API_DIR="$here/build/oorexx/src/api")
cmake -S . -B build-oorexx -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREXX_HOST=oorexx -DOOREXX_REXX="$rexx" \
    "${api[@]}"
cmake --build build-oorexx -j "$jobs" --target kovalt tamwick oorexx_package
ctest --test-dir build-oorexx -L rexx --output-on-failure -j "$jobs"
