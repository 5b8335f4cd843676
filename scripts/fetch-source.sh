#!/usr/bin/env bash
# Fetches the Debian source package of PACKAGE at VERSION (e.g. libdeflate
# 1.14-1) from Debian 12's archive and unpacks it, Debian's own patches
# applied, into DIR/PACKAGE-UPSTREAM (libdeflate-1.14), once:
#
#   fetch-source.sh DIR PACKAGE VERSION
#
# apt fetches it through a configuration of its own in DIR/apt, naming that
# one source entry, so that the system's apt sources and lists stay as they
# are; apt checks the archive's signature on the index and the index's
# checksums on every file, and dpkg-source checks them again as it unpacks.
# Nothing of it goes into the repository: the build reads the unpacked
# folder.
set -eu
dir=${1:?usage: fetch-source.sh DIR PACKAGE VERSION}
package=${2:?usage: fetch-source.sh DIR PACKAGE VERSION}
version=${3:?usage: fetch-source.sh DIR PACKAGE VERSION}
upstream=${version%-*}
upstream=${upstream#*:}
target=$dir/$package-$upstream
[ -f "$target/.fetched-$version" ] && exit 0

download=$dir/download/$package
rm -rf "$download"
mkdir -p "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial" "$download"
dir=$(cd "$dir" && pwd)
download=$dir/download/$package
target=$dir/$package-$upstream
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$dir/apt/sources.list"
apt=(apt-get -q -o "Dir::Etc::SourceList=$dir/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
     -o "Dir::State::Lists=$dir/apt/lists" -o "Dir::Cache=$dir/apt/cache")
# Run as root, apt hands the download to its user _apt, who cannot write
# into a folder of another user's.
[ "$(id -u)" -eq 0 ] && apt+=(-o APT::Sandbox::User=root)
log=$dir/fetch-$package.log
echo "fetch-source: fetching the source of $package $version into $dir"
(
    "${apt[@]}" update
    cd "$download"
    "${apt[@]}" source --download-only "$package=$version"
) >"$log" 2>&1 || { echo "fetch-source: apt-get failed; see $log" >&2; tail -5 "$log" >&2; exit 1; }
# The one .dsc there: its name is the source package's, which may differ
# from the name asked for (the binary package isal is built by libisal).
dsc=("$download"/*.dsc)
[ ${#dsc[@]} -eq 1 ] && [ -f "${dsc[0]}" ] ||
    { echo "fetch-source: not one .dsc in $download" >&2; exit 1; }
rm -rf "$target"
dpkg-source -x "${dsc[0]}" "$target" >>"$log" 2>&1 ||
    { echo "fetch-source: dpkg-source failed; see $log" >&2; tail -5 "$log" >&2; exit 1; }
touch "$target/.fetched-$version"
