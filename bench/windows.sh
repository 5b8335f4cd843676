#!/usr/bin/env bash
# The Windows DLLs under wine against the Linux build, in one run: the time
# of one call of kvtInflateFile and of kvtInflateString on the same gzip
# files, from per_call.rexx under Regina for Windows (with the DLLs of each
# architecture beside regina.exe) and under Regina for Linux (with the
# libraries of BUILD_DIR/lib).
#
#   bench/windows.sh BUILD_DIR REGINA_WINDOWS_DIR WINE_PREFIX
#
# BUILD_DIR holds the Linux build (its rexxgz_bench writes the data) and the
# Windows builds in windows-x86_64 and windows-i686; REGINA_WINDOWS_DIR
# holds ARCH/regina.exe and ARCH/regina.dll.  The three systems run in
# turns, BENCH_ROUNDS times (default 5), and each time is the least of
# them.  Regina for Windows reads its clock in whole seconds, so each
# program is timed from outside, once with its calls and once without: the
# difference over the number of calls is the time per call.  The ratio is
# the Windows DLL's time over Linux's: wine's own cost is in it.  Writes
# BUILD_DIR/bench/windows.csv.
set -eu
build=${1:?usage: bench/windows.sh BUILD_DIR REGINA_WINDOWS_DIR WINE_PREFIX}
regina_windows=${2:?usage: bench/windows.sh BUILD_DIR REGINA_WINDOWS_DIR WINE_PREFIX}
prefix=${3:?usage: bench/windows.sh BUILD_DIR REGINA_WINDOWS_DIR WINE_PREFIX}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
regina_windows=$(cd "$regina_windows" && pwd)
export WINEPREFIX=$(cd "$prefix" && pwd) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
rounds=${BENCH_ROUNDS:-5}

cmake --build "$build" --target rexxgz_bench -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
work=$(mktemp -d "${BENCH_TMPDIR:-${TMPDIR:-/tmp}}/rexxgz-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here/per_call.rexx" "$work/"
declare -A emulator=([x86_64]=/usr/lib/wine/wine64 [i686]=/usr/lib/wine/wine)
systems=(linux)
for arch in x86_64 i686; do
    dlls=$build/windows-$arch/bin
    [ -f "$dlls/kovalt.dll" ] || { echo "bench/windows: no $dlls/kovalt.dll" >&2; exit 1; }
    mkdir "$work/$arch"
    cp "$regina_windows/$arch/regina.exe" "$regina_windows/$arch/regina.dll" "$dlls/kovalt.dll" \
       "$dlls/tamwick.dll" "$work/$arch/"
    systems+=("$arch")
done

# Text of 64 KiB, 1 MiB and 64 MiB, gzip -6; enough calls (1 GiB of data,
# at most 4096 calls) that they take some seconds, beside which the start
# of a process under wine (0.2 to 0.5 s) is small.
files=()
for size in 65536 1048576 67108864; do
    "$build/bin/rexxgz_bench" --write-data "$work/text-$size" --data text --size "$size"
    gzip -6 -c "$work/text-$size" >"$work/text-$size.gz"
    rm "$work/text-$size"
    calls=$(( 1073741824 / size ))
    files+=("text-$size.gz:$size:$(( calls < 4096 ? calls : 4096 ))")
done

# The wall-clock seconds of per_call.rexx under one system.
run_once() {
    local system=$1 t0
    shift
    if [ "$system" != linux ]; then
        # The prefix's session, kept between the runs (wine-prefix.sh).
        "$here/../scripts/wine-prefix.sh" "$WINEPREFIX"
    fi
    t0=$EPOCHREALTIME
    if [ "$system" = linux ]; then
        (cd "$work" && LD_LIBRARY_PATH="$build/lib" regina ./per_call.rexx "$@")
    else
        (cd "$work" && "${emulator[$system]}" "$work/$system/regina.exe" per_call.rexx "$@" </dev/null)
    fi
    echo "$t0 $EPOCHREALTIME" | awk '{ printf "%.6f\n", $2 - $1 }'
}

echo "kvtInflateFile (file to new file) and kvtInflateString: microseconds per call,"
echo "(least time of CALLS calls - least time of none) / CALLS over $rounds rounds in turns;"
echo "ratio = the Windows DLL under wine / the Linux build; $(wine --version)"
for round in $(seq "$rounds"); do
    for f in "${files[@]}"; do
        IFS=: read -r file size calls <<<"$f"
        for function in kvtInflateFile kvtInflateString; do
            for system in "${systems[@]}"; do
                echo "$system $file $function $calls $(run_once "$system" "$function" "$file" "$size" "$calls")"
                echo "$system $file $function 0 $(run_once "$system" "$function" "$file" "$size" 0)"
            done
        done
    done
done >"$work/figures"

mkdir -p "$build/bench"
awk -v csv="$build/bench/windows.csv" '
    { key = $1 " " $2 " " $3 " " ($4 > 0)
      if (!(key in best) || $5 < best[key]) best[key] = $5
      if ($4 > 0) calls[$2] = $4
      files[$2]; functions[$3] }
    function per_call(sys, file, f) {
        return (best[sys " " file " " f " 1"] - best[sys " " file " " f " 0"]) / calls[file]
    }
    END {
        print "system,file,function,seconds_per_call,ratio_to_linux" > csv
        printf "%-18s %-20s %10s %10s %10s %7s %7s\n", "function", "file", "linux", "x86_64", "i686", "x86_64", "i686"
        for (file in files) for (f in functions) {
            l = per_call("linux", file, f); a = per_call("x86_64", file, f); b = per_call("i686", file, f)
            printf "%-18s %-20s %10.1f %10.1f %10.1f %7.2f %7.2f\n", f, file, l * 1e6, a * 1e6, b * 1e6, a / l, b / l
            print "linux," file "," f "," l ",1" >> csv
            print "x86_64," file "," f "," a "," a / l >> csv
            print "i686," file "," f "," b "," b / l >> csv
        }
    }' "$work/figures"
