#!/usr/bin/env bash
# make check-package: lintian on the .deb that make package made.
#   check-package.sh BUILD_DIR
# Fails on any error or warning that the package's own lintian-overrides
# (packaging/lintian-overrides, each override with its reason) do not
# cover, and on an override that no longer matches anything, so that the
# overrides say exactly what is deliberate.
set -eu
build=${1:?build folder}
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh" lint

shopt -s nullglob
debs=("$build"/rexx-gzip_*.deb)
if [ ${#debs[@]} -ne 1 ]; then
    echo "check-package: not one .deb in $build: ${debs[*]:-none}" >&2
    exit 1
fi
deb=${debs[0]}
log=$build/lintian.log
echo "check-package: lintian $deb"
# lintian warns on stderr when run as root; the tags go to stdout.  Every
# level is shown (an unused override shows only so); errors and warnings
# that no override covers fail.
status=0
lintian -L '>=classification' --info --fail-on error,warning "$deb" >"$log" 2>/dev/null || status=$?
grep -v '^[NC]:' "$log" || true
if [ $status -ne 0 ]; then
    echo "check-package: lintian found errors or warnings (exit code $status); $log has the details" >&2
    exit 1
fi
if grep -Eq '^[A-Z]: [^ ]+: (unused-override|mismatched-override)' "$log"; then
    echo "check-package: an override of packaging/lintian-overrides matches nothing" >&2
    exit 1
fi
echo "check-package: no lintian error or warning beyond the explained overrides"
