#!/usr/bin/env bash
# make fuzz [FUZZ_SECONDS=N]: builds the libFuzzer targets in build-fuzz/,
# replays each target's committed seeds in fuzz/corpus/<target> once, then
# runs every target for N seconds (default 60) at once, each over those
# seeds plus the inputs it found before in build-fuzz/fuzz-corpus/<target>.
# Both start from the seed FUZZ_SEED (default 1), which a long run may vary.
# Inputs that crash land in build-fuzz/fuzz-artifacts/; add them to
# fuzz/corpus/<target> once fixed so that make check tries them again.
# Exits non-zero when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzzers -j "$(nproc 2>/dev/null || echo 2)"

targets=()
for src in fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    [ -x "$build/fuzz/$name" ] && targets+=("$name")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no fuzz targets were built" >&2; exit 1; }

seed=${FUZZ_SEED:-1}
limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256 -seed="$seed")

mkdir -p "$build/fuzz-artifacts"
for name in "${targets[@]}"; do
    if ! "$build/fuzz/$name" -runs=0 "${limits[@]}" -artifact_prefix="$build/fuzz-artifacts/$name-" \
        "fuzz/corpus/$name" >"$build/fuzz-artifacts/$name.replay.log" 2>&1; then
        echo "fuzz: $name FAILED on its committed corpus, see $build/fuzz-artifacts/$name.replay.log" >&2
        exit 1
    fi
done
echo "fuzz: every committed corpus replays clean (seed $seed)"

pids=()
for name in "${targets[@]}"; do
    mkdir -p "$build/fuzz-corpus/$name"
    "$build/fuzz/$name" -max_total_time="$seconds" "${limits[@]}" -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-artifacts/$name-" \
        "$build/fuzz-corpus/$name" "fuzz/corpus/$name" >"$build/fuzz-artifacts/$name.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    name=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz-artifacts/$name.log")
        echo "fuzz: $name ran clean for ${seconds}s (${runs:-?} runs)"
    else
        failed=1
        echo "fuzz: $name FAILED, see $build/fuzz-artifacts/$name.log" >&2
        grep -m3 -E 'ERROR|fuzz check failed|Test unit written' "$build/fuzz-artifacts/$name.log" >&2 || true
    fi
done
exit $failed
