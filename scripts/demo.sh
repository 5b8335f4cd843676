#!/usr/bin/env bash
# Runs the demonstration program against the freshly built libraries.
#   scripts/demo.sh BUILD_DIR [FILE]
set -eu
build=${1:?build folder}
shift
here=$(cd "$(dirname "$0")/.." && pwd)
export LD_LIBRARY_PATH="$(cd "$build" && pwd)/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
exec regina "$here/examples/demo.rexx" "${1:-$here/examples/sample.txt}"
