#!/bin/sh
# The Debian package: CPack makes it from the build tree, twice, and the two
# must be the same bytes; dpkg-deb shows its control fields and contents,
# dpkg -x unpacks it into a scratch root (the system's own package database
# is never touched), and the program runs from there: its version, a short
# session, its exit status on a full device, and its hardening. Then
# `cmake --install --strip` of the same build into a scratch prefix, as the
# README installs without a package, and scripts/uninstall.sh, which takes it
# away.
# Arguments: BUILD_DIR CPACK CMAKE VERSION DEBIAN_VERSION SOURCE_DIR FORTIFIED
# Exits 77 (skipped, saying why) where the Debian tools are missing.
set -eu
build=$1 cpack=$2 cmake=$3 version=$4 debian_version=$5 source=$6 fortified=$7
here=$(dirname "$0")

for tool in dpkg-deb dpkg dpkg-shlibdeps file gzip readelf; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is missing (packages dpkg-dev, file, binutils)"
        exit 77
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zentrocalc-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# The package as the README makes it, with no date given: the build takes
# the changelog's.
make_package() {
    env -u SOURCE_DATE_EPOCH "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$1" \
        >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; fail "cpack did not make the package"; }
}
make_package "$scratch/out"
set -- "$scratch"/out/*.deb
[ "$#" = 1 ] && [ -f "$1" ] || fail "expected one .deb, found: $*"
deb=$1

# Reproducible: a second package of the same build, made in a later second
# than the first, is the same bytes; every file in it carries the date of the
# changelog's top entry.
first_second=$(date +%s)
while [ "$(date +%s)" = "$first_second" ]; do
    sleep 0.1
done
make_package "$scratch/again"
cmp "$deb" "$scratch/again/${deb##*/}" || fail "two packages of the same build differ"
changelog_date=$(sed -n 's/^ -- .*>  //p' "$source/packaging/changelog.Debian" | head -n 1)
expected_date=$(date -u -d "$changelog_date" '+%Y-%m-%d %H:%M')
dpkg-deb -c "$deb" | grep -vF " $expected_date ./" &&
    fail "the files above do not carry the changelog's date, $expected_date"
case $deb in
    */zentrocalc_"$debian_version"_*.deb) ;;
    *) fail "the file name $deb does not carry the version $debian_version" ;;
esac

# The control fields.
dpkg-deb -I "$deb" >"$scratch/info"
cat "$scratch/info"
field() {
    sed -n "s/^ $1: //p" "$scratch/info"
}
[ "$(field Package)" = zentrocalc ] || fail "package name"
[ "$(field Version)" = "$debian_version" ] || fail "version is not $debian_version"
[ "$(field Section)" = math ] || fail "section is not math"
field Maintainer | grep -q '<.*@.*>' || fail "no maintainer address"
# Computed by dpkg-shlibdeps: at least the C library, with a version.
field Depends | grep -q 'libc6 (>= ' || fail "dependencies were not computed"
# The Debian form of the description: a short English synopsis on the
# Description line, then the long description, each line after a blank,
# paragraphs apart by " .", none longer than 80 columns.
[ "$(field Description)" = "menu-driven multi-tool calculator for the text terminal" ] ||
    fail "the synopsis is not the short English line"
dpkg-deb -f "$deb" Description >"$scratch/description"
sed -n '2,$p' "$scratch/description" >"$scratch/long"
[ -s "$scratch/long" ] || fail "no long description"
grep -qv '^ ' "$scratch/long" && fail "a line of the long description does not start with a blank"
grep -qx ' \.' "$scratch/long" || fail "the long description has one paragraph only"
grep -q 'Zentrocalc is an interactive, menu-driven calculator' "$scratch/long" ||
    fail "the long description does not say what the program is"
awk 'length > 80 { bad = 1 } END { exit bad }' "$scratch/description" ||
    fail "a description line is longer than 80 columns"

# The files, where Debian puts them.
dpkg-deb -c "$deb" >"$scratch/contents"
cat "$scratch/contents"
for path in usr/bin/zentrocalc usr/share/man/man1/zentrocalc.1.gz \
    usr/share/doc/zentrocalc/copyright usr/share/doc/zentrocalc/changelog.Debian.gz \
    usr/share/zentrocalc/pages/feedback.txt usr/share/zentrocalc/pages/privacy.txt \
    usr/share/zentrocalc/pages/terms-and-conditions.txt \
    usr/share/zentrocalc/pages/program-information.txt; do
    grep -q " \./$path\$" "$scratch/contents" || fail "no /$path"
done

# Unpacked into a scratch root and looked at from there.
dpkg -x "$deb" "$scratch/root"
root=$scratch/root
program=$root/usr/bin/zentrocalc
[ -x "$program" ] || fail "the program is not executable"
gzip -dc "$root/usr/share/man/man1/zentrocalc.1.gz" | cmp -s - "$source/man/zentrocalc.1" ||
    fail "the manual page is not the source's"
grep -Eq "^\.TH ZENTROCALC 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" \"Zentrocalc $version\" " \
    "$source/man/zentrocalc.1" || fail "the manual page's header has no date or not version $version"
for page in feedback privacy terms-and-conditions program-information; do
    cmp -s "$root/usr/share/zentrocalc/pages/$page.txt" "$source/pages/$page.txt" ||
        fail "the page $page.txt is not the source's"
done
# The copyright file in Debian's machine-readable form: its header, one
# paragraph for every file, and as the licence's text the whole of the
# source's COPYRIGHT, each line indented by a space, an empty one as " .".
copyright=$root/usr/share/doc/zentrocalc/copyright
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file does not start with the machine-readable format's line"
grep -qx 'Upstream-Name: zentrocalc' "$copyright" || fail "the copyright file names no upstream"
grep -qx 'Files: \*' "$copyright" || fail "the copyright file has no paragraph for every file"
grep -qx 'Copyright: 2026 Zentrocalc' "$copyright" || fail "the copyright file has no Copyright field"
sed -n '/^License: /,$p' "$copyright" | sed '1d; s/^ \.$//; s/^ //' | cmp -s - "$source/COPYRIGHT" ||
    fail "the licence's text in the copyright file is not the source's COPYRIGHT"
gzip -dc "$root/usr/share/doc/zentrocalc/changelog.Debian.gz" >"$scratch/changelog"
head -n 1 "$scratch/changelog" | grep -q "^zentrocalc ($debian_version) [a-z]*; urgency=" ||
    fail "the changelog's top entry is not version $debian_version"
grep -Eq '^ -- .+ <.+@.+>  [A-Z][a-z]{2}, [0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} ' "$scratch/changelog" ||
    fail "the changelog entry has no signature line"

# The unpacked program runs.
[ "$("$program" --version | head -n 1)" = "zentrocalc $version" ] || fail "--version"
status=0
"$program" --version >/dev/full 2>"$scratch/errors" || status=$?
[ "$status" = 1 ] || fail "--version to a full device ended with status $status, not 1"
[ "$(wc -l <"$scratch/errors")" = 1 ] || fail "--version to a full device said not one line"
mkdir "$scratch/run"
farewell=$(cd "$scratch/run" && printf 'x\n' | "$program" | tail -n 2 | head -n 1)
[ "$farewell" = "Ok,sto uscendo..." ] || fail "a session with x did not end with the farewell"
[ "$(cat "$scratch/run/function_history.txt")" = x ] || fail "the session kept no history"
file "$program" | grep -q ', stripped' || fail "the packaged program is not stripped"
readelf -SW "$program" | grep -q ' \.comment ' && fail "the packaged program keeps its .comment section"
sh "$here/hardening_test.sh" "$program" "$fortified" || fail "the packaged program is not hardened"

# The install without a package: stripped, with the same files.
"$cmake" --install "$build" --prefix "$scratch/prefix" --strip >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log"; fail "cmake --install --strip failed"; }
file "$scratch/prefix/bin/zentrocalc" | grep -q ', stripped' ||
    fail "cmake --install --strip left the program unstripped"
readelf -SW "$scratch/prefix/bin/zentrocalc" | grep -q ' \.comment ' &&
    fail "cmake --install --strip left the .comment section in"
for path in share/man/man1/zentrocalc.1.gz share/doc/zentrocalc/copyright \
    share/doc/zentrocalc/changelog.Debian.gz share/zentrocalc/pages/privacy.txt; do
    [ -f "$scratch/prefix/$path" ] || fail "cmake --install put no $path"
done
# The README's uninstall: every file and the program's own folders go, the
# shared folders stay.
bash "$source/scripts/uninstall.sh" "$build/install_manifest.txt" >"$scratch/uninstall.log" 2>&1 ||
    { cat "$scratch/uninstall.log"; fail "scripts/uninstall.sh failed"; }
left=$(find "$scratch/prefix" ! -type d)
[ -z "$left" ] || fail "the uninstall left: $left"
for folder in share/doc/zentrocalc share/zentrocalc; do
    [ ! -e "$scratch/prefix/$folder" ] || fail "the uninstall left $folder"
done
[ -d "$scratch/prefix/bin" ] && [ -d "$scratch/prefix/share/man/man1" ] ||
    fail "the uninstall removed a shared folder"
echo "package $deb: fields, files, the installed program and its uninstall are right"
