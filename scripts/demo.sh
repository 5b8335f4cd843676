#!/usr/bin/env bash
# make demo: installs what building and running need, builds the two
# libraries alone, and runs the demonstration program against them.
#   scripts/demo.sh BUILD_DIR [FILE]
# What the set-up steps print goes to BUILD_DIR/demo.log; when one fails,
# the log's last lines are shown.
set -u
build=${1:?build folder}
file=${2:-}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build"
build=$(cd "$build" && pwd)
log=$build/demo.log
: > "$log"

# step WHAT COMMAND...: runs COMMAND with its output in the log.
step() {
    echo "demo: $1"
    shift
    if ! "$@" >> "$log" 2>&1; then
        echo "demo: that failed; the last lines of $log:"
        tail -n 30 "$log"
        exit 1
    fi
}

step "installing what is missing of cmake, g++, make, zlib, libdeflate, Regina, nasm and ISA-L's source" \
    "$here/scripts/install-deps.sh" build
# A build folder that make check has set up keeps its tests.
configure=(cmake -S "$here" -B "$build")
[ -f "$build/CMakeCache.txt" ] || configure+=(-DBUILD_TESTING=OFF)
step "configuring (log: $log)" "${configure[@]}"
step "building kovalt and tamwick" cmake --build "$build" --target kovalt tamwick -j "${JOBS:-4}"
echo

export LD_LIBRARY_PATH="$build/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec regina "$here/examples/demo.rexx" "${file:-$here/examples/sample.txt}"
