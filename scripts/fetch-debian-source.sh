#!/usr/bin/env bash
# fetch-debian-source.sh SOURCE VERSION: Debian's source package SOURCE at
# exactly VERSION, downloaded by apt (which checks it against the archive's
# signed index) and unpacked by dpkg-source with Debian's own patches, into
# $REXXGZ_SOURCES/SOURCE-VERSION, where
#   REXXGZ_SOURCES defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/rexx-gzip/sources
# (the build finds it there; cmake -DREXXGZ_SOURCES=... for another place).
# Done once: a folder already unpacked is left as it is.  Prints the folder.
#
# apt runs with a private configuration of its own under REXXGZ_SOURCES: one
# deb-src entry for the Debian archive that the machine's apt sources already
# use, and lists and caches of its own, so the system's apt sources and
# state are neither read for the download nor changed.  Needs no root.
set -euo pipefail

[ $# -eq 2 ] || { echo "usage: $0 SOURCE VERSION" >&2; exit 2; }
source=$1
version=$2
cache=${REXXGZ_SOURCES:-${XDG_CACHE_HOME:-$HOME/.cache}/rexx-gzip/sources}
upstream=${version#*:}
upstream=${upstream%-*}
unpacked=$cache/$source-$version
if [ -f "$unpacked/.unpacked" ]; then
    echo "$unpacked"
    exit 0
fi

# The archive and release of the machine's first plain Debian entry (not
# -updates or -security), as apt itself reads its sources (one-line and
# deb822 files alike); deb.debian.org and the system's codename otherwise.
site=$(apt-get indextargets --no-release-info --format '$(TARGET_OF) $(REPO_URI) $(RELEASE)' 2>/dev/null |
       awk '$1 == "deb" && $3 !~ /-/ && $2 ~ /debian\/?$/ { print $2, $3; exit }')
if [ -z "$site" ]; then
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { echo "fetch-debian-source: no Debian release found in apt's sources" >&2; exit 1; }
    site="http://deb.debian.org/debian $codename"
fi
read -r uri release <<<"$site"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -r "$keyring" ] || { echo "fetch-debian-source: $keyring is missing (debian-archive-keyring)" >&2; exit 1; }

apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$cache/download"
echo "deb-src [signed-by=$keyring] $uri $release main" >"$apt_dir/sources.list"
apt=(apt-get -q -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
     -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
# As root apt would hand the download to its _apt user, who cannot write
# in root's cache folder, and say so; it then downloads as root anyway.
[ "$(id -u)" -eq 0 ] && apt+=(-o APT::Sandbox::User=root)

echo "fetch-debian-source: $source $version from $uri $release" >&2
"${apt[@]}" update >&2
(cd "$cache/download" && "${apt[@]}" source --download-only "$source=$version" >&2)

# dpkg-source checks the files against the .dsc and unpacks into a fresh
# folder, which then takes the final name in one step.  It warns that it
# cannot check the maintainer's signature of the .dsc (that needs the large
# debian-keyring package): apt has checked every file against the
# archive's signed index already.
rm -rf "$unpacked.new"
dpkg-source --no-copy -x "$cache/download/${source}_${version#*:}.dsc" "$unpacked.new" >&2
touch "$unpacked.new/.unpacked"
rm -rf "$unpacked"
mv "$unpacked.new" "$unpacked"
echo "fetch-debian-source: unpacked $source $upstream into $unpacked" >&2
echo "$unpacked"
