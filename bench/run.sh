#!/usr/bin/env bash
# Builds and runs the benchmarks against the libraries in BUILD_DIR/lib.
#   bench/run.sh BUILD_DIR
# Prints the peak resident sizes, the throughput table against zlib, the
# cost of one call from REXX (calls.rexx) and the file readers' paths against igzip -dc and the zlib-only build;
# the whole output also goes to BUILD_DIR/bench/report.txt.  The lines that
# begin with "|" are the rows of docs/performance.md's table of targets.
# BENCH_QUICK=1 runs smaller sizes and fewer repetitions; BENCH_ONLY=
# kvtDeflateString limits the table to one function; BENCH_WALL=1 times by
# the wall clock instead of the processor time of the work; BENCH_ZLIB_ONLY
# names the lib/ folder of a build with -DREXXGZ_FAST_ENGINES=OFF (default
# build-zlib/lib beside BUILD_DIR, when there); BENCH_TMPDIR names the
# folder for the temporary files (default TMPDIR, else /tmp).
set -eu
build=${1:?usage: bench/run.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)

cmake --build "$build" --target rexxgz_bench -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
out="$build/bench"
mkdir -p "$out"
work=$(mktemp -d "${BENCH_TMPDIR:-${TMPDIR:-/tmp}}/rexxgz-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

bench="$build/bin/rexxgz_bench"
lib="$build/lib"
args=(--kovalt "$lib/libkovalt.so" --tamwick "$lib/libtamwick.so" --work "$work")
scale=1
[ "${BENCH_QUICK:-0}" != 0 ] && { args+=(--quick); scale=0.25; }
table=()
[ "${BENCH_WALL:-0}" != 0 ] && table+=(--wall)
zlib_only=${BENCH_ZLIB_ONLY:-$(dirname "$build")/build-zlib/lib}
paths=()
[ -f "$zlib_only/libkovalt.so" ] && paths+=(--zlib-only "$(cd "$zlib_only" && pwd)")

run() {
    echo "rexxgz benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -m)"
    echo "zlib $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' /usr/include/zlib.h), $(regina -v 2>&1 | head -1);" \
         "load average $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "MB/s = 10^6 uncompressed bytes per second; ratio = zlib's time / ours (medians, same run);"
    echo "us/call+ = time per call above zlib's for 4 KiB data."
    echo
    if [ -z "${BENCH_ONLY:-}" ]; then
        echo "== Peak resident size of one process compressing and decompressing one file"
        "$bench" --memory "${args[@]}"
        echo
    fi
    echo "== Throughput against plain zlib doing the same work"
    "$bench" "${args[@]}" "${table[@]}" ${BENCH_ONLY:+--only "$BENCH_ONLY"}
    if [ -z "${BENCH_ONLY:-}" ]; then
        echo
        echo "== From REXX under regina: microseconds per call, with glibc's malloc as it is"
        echo "   and with its heap trimming off (GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456)"
        (cd "$work" && LD_LIBRARY_PATH="$lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
            regina "$here/calls.rexx" /usr/share/common-licenses/GPL-3 "$work" "$scale")
        echo
        echo "== The file readers as processes: ratios of times, ours over igzip -dc's or the"
        echo "   zlib-only build's (wall clock, medians, in turns)"
        "$bench" --paths "${args[@]}" "${paths[@]}"
    fi
}
run 2>&1 | tee "$out/report.txt"
exit "${PIPESTATUS[0]}"
