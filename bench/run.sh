#!/usr/bin/env bash
# Builds and runs the benchmarks against the libraries in BUILD_DIR/lib:
#   bench/run.sh BUILD_DIR
# The peak resident sizes, the throughput table against zlib, one call from
# REXX (calls.rexx) and the file readers' paths against igzip -dc and the
# zlib-only build; the output also goes to BUILD_DIR/bench/report.txt, and
# its lines that begin with "|" are rows of docs/performance.md's table of
# targets.  BENCH_QUICK=1: smaller sizes and fewer rounds; BENCH_ONLY=
# FUNCTION: that function's throughput alone; BENCH_WALL=1: the table by the
# wall clock; BENCH_ZLIB_ONLY: the lib/ folder of a build with
# -DREXXGZ_FAST_ENGINES=OFF (default build-zlib/lib beside BUILD_DIR);
# BENCH_TMPDIR: the folder of the temporary files (default TMPDIR, /tmp).
set -eu
build=$(cd "${1:?usage: bench/run.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target rexxgz_bench -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
mkdir -p "$build/bench"
work=$(mktemp -d "${BENCH_TMPDIR:-${TMPDIR:-/tmp}}/rexxgz-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

bench="$build/bin/rexxgz_bench"
lib="$build/lib"
args=(--kovalt "$lib/libkovalt.so" --tamwick "$lib/libtamwick.so" --work "$work")
scale=1
[ "${BENCH_QUICK:-0}" != 0 ] && { args+=(--quick); scale=0.25; }
[ "${BENCH_WALL:-0}" != 0 ] && args+=(--wall)
zlib_only=${BENCH_ZLIB_ONLY:-$(dirname "$build")/build-zlib/lib}
paths=()
[ -f "$zlib_only/libkovalt.so" ] && paths+=(--zlib-only "$(cd "$zlib_only" && pwd)")

run() {
    echo "rexxgz benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -m)"
    echo "zlib $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' /usr/include/zlib.h), $(regina -v 2>&1 | head -1);" \
         "load average $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "MB/s = 10^6 uncompressed bytes per second; ratio = zlib's time / ours (medians, same run);"
    echo "us/call+ = time per call above zlib's for 4 KiB data."
    if [ -n "${BENCH_ONLY:-}" ]; then
        "$bench" "${args[@]}" --only "$BENCH_ONLY"
        return
    fi
    echo
    echo "== Peak resident size of one process compressing and decompressing one file"
    "$bench" --memory "${args[@]}"
    echo
    echo "== Throughput against plain zlib doing the same work"
    "$bench" "${args[@]}"
    echo
    echo "== From REXX under regina: microseconds per call, with glibc's malloc as it is"
    echo "   and with its heap trimming off (GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456)"
    (cd "$work" && LD_LIBRARY_PATH="$lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
        regina "$here/calls.rexx" /usr/share/common-licenses/GPL-3 "$work" "$scale")
    echo
    echo "== The file readers as processes: ratios of times, ours over igzip -dc's or the"
    echo "   zlib-only build's (wall clock, medians, in turns)"
    "$bench" --paths "${args[@]}" "${paths[@]}"
}
run 2>&1 | tee "$build/bench/report.txt"
exit "${PIPESTATUS[0]}"
