#!/usr/bin/env bash
# Builds and runs the benchmarks against the libraries in BUILD_DIR/lib.
#   bench/run.sh BUILD_DIR
# Prints the tables and writes them as CSV to BUILD_DIR/bench/: results.csv
# (throughput against zlib), memory.csv (peak resident sizes) and rexx.csv
# (the cost of one call from REXX, with and without glibc's heap trimming,
# and against the gzip command), readers.csv (the file readers from REXX
# beside gzip -dc, pigz -dc, igzip -dc and libdeflate-gunzip -c), engines.csv
# (what the fast engines leave behind and the string readers against their
# ceiling) and paths.csv (the file readers as processes on files, /dev/null
# and pipes beside igzip -dc and libdeflate-gunzip -c); the whole output
# also goes to BUILD_DIR/bench/report.txt.  BENCH_QUICK=1 runs smaller sizes and fewer
# repetitions; BENCH_ONLY=kvtDeflateString limits the table to one function;
# BENCH_WALL=1 times by the wall clock instead of the processor time of the
# work; BENCH_TMPDIR names the folder for the temporary files (default
# TMPDIR, else /tmp).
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
rounds=5
reader_sizes="1048576 16777216"
if [ "${BENCH_QUICK:-0}" != 0 ]; then
    args+=(--quick)
    scale=0.25
    rounds=3
    reader_sizes="1048576"
fi
table=()
if [ "${BENCH_WALL:-0}" != 0 ]; then
    table+=(--wall)
fi

run() {
    echo "rexxgz benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(uname -m)"
    echo "zlib $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' /usr/include/zlib.h), $(gzip --version | head -1), $(regina -v 2>&1 | head -1)"
    echo "MB/s = 10^6 uncompressed bytes per second; ratio = ours / zlib (medians, same run);"
    echo "us/call+ = time per call above zlib's for 4 KiB data; load average $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    if [ -z "${BENCH_ONLY:-}" ]; then
        echo "== Peak resident size of one process compressing and decompressing one file"
        "$bench" --memory "${args[@]}" --csv "$out/memory.csv"
        echo
    fi
    echo "== Throughput against plain zlib doing the same work"
    "$bench" "${args[@]}" "${table[@]}" --csv "$out/results.csv" ${BENCH_ONLY:+--only "$BENCH_ONLY"}
    if [ -z "${BENCH_ONLY:-}" ]; then
        echo
        echo "== From REXX under regina: microseconds per call, with glibc's malloc as it is"
        echo "   and with its heap trimming off (GLIBC_TUNABLES=glibc.malloc.trim_threshold=268435456)"
        (cd "$work" && LD_LIBRARY_PATH="$lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
            regina "$here/calls.rexx" /usr/share/common-licenses/GPL-3 "$work" "$out/rexx.csv" "$scale")
        echo
        echo "== The file readers from REXX under regina, file to file, beside the gunzip"
        echo "   commands on the same files (wall clock, least of $rounds)"
        files=()
        for kind in text binary random zeros; do
            for size in $reader_sizes; do
                f="$work/$kind-$size"
                "$bench" --write-data "$f" --data "$kind" --size "$size"
                files+=("$f")
            done
        done
        (cd "$work" && LD_LIBRARY_PATH="$lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
            regina "$here/readers.rexx" "$out/readers.csv" "$rounds" "${files[@]}")
        rm -f "${files[@]}"
        echo
        echo "== The fast engines: ratios of times, ours over the other job's (medians, in turns)"
        "$bench" --engines "${args[@]}" --csv "$out/engines.csv"
        echo
        echo "== The file readers' paths, each reader a process of its own beside the commands"
        echo "   (wall clock, medians, in turns; ratios of times)"
        "$bench" --paths "${args[@]}" --csv "$out/paths.csv"
    fi
    echo
    echo "CSV in $out"
}
run 2>&1 | tee "$out/report.txt"
exit "${PIPESTATUS[0]}"
