#!/usr/bin/env bash
# make check-asan / make check-tsan: the test suite in a sanitizer build.
#
#   check-sanitized.sh address   build-asan/: AddressSanitizer and UBSan over
#       every test of the suite.  Our own test programs (the GoogleTest
#       programs in the build's bin folder) run with leak checking.  The tests
#       that regina runs get the runtime through LD_PRELOAD (cmake/Testing.cmake)
#       since regina is not instrumented, and they run without leak checking:
#       the preload reaches every program regina or python starts (gzip,
#       mktemp, ...), whose exit-time leaks are not ours and would fail the
#       run.  Leaks at the REXX level are checked by the valgrind test of the
#       plain build, which looks only at stacks through our libraries.  The
#       fuzz targets (ASan already) and valgrind (which cannot run beside
#       ASan) are not part of the sanitizer builds.
#   check-sanitized.sh thread    build-tsan/: ThreadSanitizer over our own
#       test programs, the 16-thread test among them.  The tests that regina
#       or python run are single-threaded, and their hosts are not
#       instrumented, so they are left out.
#
# Exits non-zero when the build or any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-}
case "$kind" in
    address) build=${SANITIZE_BUILD:-build-asan} ;;
    thread)  build=${SANITIZE_BUILD:-build-tsan} ;;
    *) echo "usage: $0 address|thread" >&2; exit 2 ;;
esac
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S . -B "$build" -DSANITIZE="$kind" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"

# Our own programs: the tests that CTest starts from the build's bin folder.
own=$(ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, os, sys
bin_dir = os.path.realpath(sys.argv[1])
names = [t["name"] for t in json.load(sys.stdin)["tests"]
         if os.path.dirname(os.path.realpath((t.get("command") or [""])[0])) == bin_dir]
print("^(" + "|".join(names) + ")$" if names else "")
' "$build/bin")
[ -n "$own" ] || { echo "check-sanitized: no test programs found in $build/bin" >&2; exit 1; }

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
asan=halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
status=0
if [ "$kind" = address ]; then
    ASAN_OPTIONS=$asan:detect_leaks=1 \
        ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "$own" || status=1
    ASAN_OPTIONS=$asan:detect_leaks=0 \
        ctest --test-dir "$build" --output-on-failure -j "$jobs" -E "$own" || status=1
else
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "$own" || status=1
fi
exit $status
