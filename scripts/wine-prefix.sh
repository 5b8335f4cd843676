#!/usr/bin/env bash
# Makes the wine prefix DIR for the Windows tests, once: a 64-bit prefix,
# which runs 32-bit programs too (wine32).  Quiet and non-interactive: no
# display, no offer to install Mono or Gecko, no wine messages.
set -eu
prefix=${1:?usage: wine-prefix.sh DIR}
[ -f "$prefix/system.reg" ] && exit 0
mkdir -p "$prefix"
export WINEPREFIX=$(cd "$prefix" && pwd) WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
echo "wine-prefix: making $WINEPREFIX"
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w
[ -f "$WINEPREFIX/system.reg" ] || { echo "wine-prefix: wineboot made no prefix in $WINEPREFIX" >&2; exit 1; }
