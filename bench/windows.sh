#!/usr/bin/env bash
# The Windows DLLs under wine against the Linux build, in one run: one call
# of kvtInflateFile and of kvtInflateString on the same gzip files, from
# per_call.rexx under Regina for Windows and under Regina for Linux.
#
#   bench/windows.sh BUILD_DIR REGINA_WINDOWS_DIR WINE_PREFIX
#
# BUILD_DIR holds the Linux build and windows-x86_64 and windows-i686;
# REGINA_WINDOWS_DIR holds ARCH/regina.exe and ARCH/regina.dll.  The systems
# run in turns, BENCH_ROUNDS times (default 5), and the least time counts.
# Regina for Windows reads its clock in whole seconds, so each program is
# timed from outside, with its calls and without.  Writes
# BUILD_DIR/bench/windows.csv.
set -eu
usage="usage: bench/windows.sh BUILD_DIR REGINA_WINDOWS_DIR WINE_PREFIX"
build=$(cd "${1:?$usage}" && pwd)
regina_windows=$(cd "${2:?$usage}" && pwd)
export WINEPREFIX=$(cd "${3:?$usage}" && pwd) WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
here=$(cd "$(dirname "$0")" && pwd)
rounds=${BENCH_ROUNDS:-5}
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

# The throughput table's text (the licences, then the copyright files, in
# name order, at most 16 MiB, repeated) of 64 KiB, 1 MiB and 64 MiB, gzip
# -6; enough calls (1 GiB of data, at most 4096) that they take seconds,
# beside which the start of a process under wine (0.2 to 0.5 s) is small.
export LC_ALL=C
for f in /usr/share/common-licenses/* /usr/share/doc/*; do
    [ "${f#/usr/share/doc/}" = "$f" ] || f=$f/copyright
    [ ! -f "$f" ] || cat "$f"
done | head -c 16777216 >"$work/unit"
files=()
for size in 65536 1048576 67108864; do
    while cat "$work/unit"; do :; done 2>/dev/null | head -c "$size" | gzip -6 >"$work/text-$size.gz"
    calls=$(( 1073741824 / size ))
    files+=("text-$size.gz:$size:$(( calls < 4096 ? calls : 4096 ))")
done

# The wall-clock seconds of per_call.rexx under one system.
run_once() {
    local system=$1 t0
    shift
    # The prefix's session, kept between the runs (wine-prefix.sh).
    [ "$system" = linux ] || "$here/../scripts/wine-prefix.sh" "$WINEPREFIX"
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
                for n in "$calls" 0; do
                    echo "$system $file $function $n $(run_once "$system" "$function" "$file" "$size" "$n")"
                done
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
