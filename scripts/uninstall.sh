#!/usr/bin/env bash
# make uninstall: removes what `make install` put, as its manifest lists it.
#   uninstall.sh MANIFEST [PREFIX]
# MANIFEST holds one installed path a line (CMake's install_manifest.txt, which
# names links as well as files).  DESTDIR, as for the install, is put before
# every path.  Folders that the removal leaves empty go too, up to PREFIX
# (the install prefix, by default CMAKE_INSTALL_PREFIX of the CMakeCache.txt
# beside MANIFEST), which stays: the install made share/doc and the
# multiarch library folder under /usr/local, and nothing else is in them.
# The loader's cache is rebuilt when run as root on the real system.
set -eu
manifest=${1:?manifest}
if [ ! -f "$manifest" ]; then
    echo "uninstall: $manifest not found: nothing was installed from this build folder by make install" >&2
    exit 1
fi
destdir=${DESTDIR:-}
prefix=${2:-$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$(dirname -- "$manifest")/CMakeCache.txt" 2>/dev/null)}
top=$destdir${prefix%/}

folders=()
while IFS= read -r path || [ -n "$path" ]; do
    [ -n "$path" ] || continue
    if [ -e "$destdir$path" ] || [ -L "$destdir$path" ]; then
        echo "uninstall: removing $destdir$path"
        rm -f -- "$destdir$path"
    fi
    folders+=("$(dirname -- "$destdir$path")")
done < "$manifest"

# Deepest first, so that a folder is looked at after the folders inside it;
# then up from each, while the folder is empty and lies under the prefix.
printf '%s\n' "${folders[@]}" | sort -u -r | while IFS= read -r folder; do
    while [ -n "$prefix" ] && [ "${folder#"$top"/}" != "$folder" ] && rmdir -- "$folder" 2>/dev/null; do
        folder=$(dirname -- "$folder")
    done
    [ -n "$prefix" ] || rmdir -- "$folder" 2>/dev/null || true
done

if [ -z "$destdir" ] && [ "$(id -u)" -eq 0 ]; then
    ldconfig
fi
rm -f -- "$manifest"
