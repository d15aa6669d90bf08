#!/usr/bin/env bash
# Removes what `cmake --install` put in place, as the manifest that it wrote
# into the build folder lists it, and then the program's own folder
# (share/doc/zentrocalc) once it is empty. The shared folders that the files
# went into (bin, share/man/man1) stay, even where they are left empty: other
# programs install there too.
# Usage: scripts/uninstall.sh [MANIFEST] (default build/release/install_manifest.txt);
# through sudo where the install needed it.
set -euo pipefail
manifest=${1:-build/release/install_manifest.txt}
if [ ! -f "$manifest" ]; then
    echo "$0: $manifest is missing: nothing was installed from that build" >&2
    exit 1
fi
own_folders=()
# The manifest's last line has no newline.
while IFS= read -r file || [ -n "$file" ]; do
    [ -n "$file" ] || continue
    rm -f -- "$file"
    folder=$(dirname -- "$file")
    if [ "${folder##*/}" = zentrocalc ]; then
        own_folders+=("$folder")
    fi
done <"$manifest"
for folder in "${own_folders[@]}"; do
    if [ -d "$folder" ]; then
        rmdir --ignore-fail-on-non-empty -- "$folder"
    fi
done
echo "removed the files listed in $manifest"
