#!/usr/bin/env bash
# Removes what `cmake --install` put in place, as the manifest that it wrote
# into the build folder lists it, and then the program's own folders once
# they are empty: each folder named zentrocalc that a file was in or under
# (share/doc/zentrocalc, share/zentrocalc and its pages), with the folders
# between. The shared folders that the files went into (bin, share/man/man1)
# stay, even where they are left empty: other programs install there too.
# Usage: scripts/uninstall.sh [MANIFEST] (default build/release/install_manifest.txt);
# through sudo where the install needed it.
set -euo pipefail
manifest=${1:-build/release/install_manifest.txt}
if [ ! -f "$manifest" ]; then
    echo "$0: $manifest is missing: nothing was installed from that build" >&2
    exit 1
fi
files=()
# The manifest's last line has no newline.
while IFS= read -r file || [ -n "$file" ]; do
    [ -n "$file" ] && files+=("$file")
done <"$manifest"
[ "${#files[@]}" -gt 0 ] || exit 0
# The folder that holds every file: the install's prefix, or below it.
common=$(dirname -- "${files[0]}")
for file in "${files[@]}"; do
    while [ -n "$common" ] && [ "${file#"$common"/}" = "$file" ]; do
        common=$(dirname -- "$common")
        [ "$common" != / ] || common=""
    done
done
own_folders=()
for file in "${files[@]}"; do
    rm -f -- "$file"
    folder=$(dirname -- "$file")
    inside=${folder#"$common"}
    # What follows the last folder named zentrocalc below the common one.
    below=${inside##*/zentrocalc}
    if [ "$below" = "$inside" ] || { [ -n "$below" ] && [ "${below#/}" = "$below" ]; }; then
        continue
    fi
    own=$common${inside%"$below"}
    while :; do
        own_folders+=("$folder")
        [ "$folder" != "$own" ] || break
        folder=$(dirname -- "$folder")
    done
done
# The deepest first, so that a folder is empty once its own folders are gone.
if [ "${#own_folders[@]}" -gt 0 ]; then
    while IFS= read -r folder; do
        if [ -d "$folder" ]; then
            rmdir --ignore-fail-on-non-empty -- "$folder"
        fi
    done < <(printf '%s\n' "${own_folders[@]}" | awk '{ print length($0) "\t" $0 }' |
        sort -rn -u | cut -f 2-)
fi
echo "removed the files listed in $manifest"
