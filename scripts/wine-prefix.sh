#!/usr/bin/env bash
# Makes the wine prefix DIR for the Windows tests, once, and starts its
# session if none runs.  The prefix is a 64-bit one, which runs 32-bit
# programs too (wine32); quiet and non-interactive: no display, no offer to
# install Mono or Gecko, no wine messages.
#
# The session is a wineserver kept for 30 s after its last program and
# wine's own system processes, started here with no pipe of the caller's.
# Those that a test program started would inherit its output pipes and
# hold them open, and the test waiting, until the wineserver ends.
set -eu
prefix=${1:?usage: wine-prefix.sh DIR}
mkdir -p "$prefix"
export WINEPREFIX=$(cd "$prefix" && pwd) WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine-prefix: making $WINEPREFIX"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine-prefix: wineboot made no prefix in $WINEPREFIX" >&2; exit 1; }
fi
# wineserver refuses to start (status 2) when one runs for the prefix already.
if wineserver -p30 </dev/null >/dev/null 2>&1; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
