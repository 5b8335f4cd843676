#!/usr/bin/env bash
# with-rxapi.sh COMMAND [ARGS...]: runs COMMAND beside an ooRexx rxapi daemon
# of its own, stops that daemon by its process id when COMMAND ends, and
# exits with COMMAND's status.
#
# ooRexx keeps every function registration in rxapi, which each `rexx` finds
# through a socket in $XDG_RUNTIME_DIR (else $TMPDIR, else /tmp) and starts
# there, detached, when none answers.  A fresh folder as XDG_RUNTIME_DIR
# gives COMMAND a daemon that starts with no registrations, that no other
# program shares, and that is started here, so its id is known.
#
# The daemon is the rxapi beside $OOREXX_REXX when that is set, else the one
# on PATH.
set -u

if [ $# -eq 0 ]; then
    echo "usage: with-rxapi.sh COMMAND [ARGS...]" >&2
    exit 2
fi
rxapi=
if [ -n "${OOREXX_REXX:-}" ] && [ -x "$(dirname "$OOREXX_REXX")/rxapi" ]; then
    rxapi=$(dirname "$OOREXX_REXX")/rxapi
elif command -v rxapi >/dev/null 2>&1; then
    rxapi=$(command -v rxapi)
else
    echo "with-rxapi: no rxapi beside \$OOREXX_REXX (${OOREXX_REXX:-unset}) nor on PATH" >&2
    exit 2
fi

# The socket's path must fit a sockaddr_un, and ooRexx takes no folder of 80
# characters or more: a long TMPDIR gives way to /tmp.
base=${TMPDIR:-/tmp}
[ ${#base} -gt 50 ] && base=/tmp
run=$(mktemp -d "$base/rxapi.XXXXXX") || exit 2
export XDG_RUNTIME_DIR=$run

pid=
stop() {
    if [ -n "$pid" ]; then
        kill -TERM "$pid" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        pid=
    fi
    rm -rf -- "$run"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

"$rxapi" >"$run/rxapi.log" 2>&1 </dev/null &
pid=$!
# Ready once its socket is there; COMMAND must not start a detached one.
for _ in $(seq 100); do
    compgen -G "$run/.ooRexx-*.service" >/dev/null && break
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "with-rxapi: $rxapi ended at once:" >&2
        cat "$run/rxapi.log" >&2
        exit 2
    fi
    sleep 0.05
done
if ! compgen -G "$run/.ooRexx-*.service" >/dev/null; then
    echo "with-rxapi: $rxapi made no socket in $run within 5 s" >&2
    exit 2
fi

"$@"
status=$?
exit $status
