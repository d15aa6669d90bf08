#!/bin/sh
# The Debian package: CPack makes it from the build tree, dpkg-deb shows its
# control fields and contents, dpkg -x unpacks it into a scratch root (the
# system's own package database is never touched), and the program runs
# from there once with --version and once for a short session.
# Arguments: BUILD_DIR CPACK VERSION MAN_PAGE_SOURCE
# Exits 77 (skipped) where the Debian tools are missing.
set -eu
build=$1 cpack=$2 version=$3 man_source=$4

for tool in dpkg-deb dpkg dpkg-shlibdeps file gzip; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is missing (packages dpkg-dev, file)"
        exit 77
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zentrocalc-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack did not make the package"; }
set -- "$scratch"/out/*.deb
[ "$#" = 1 ] && [ -f "$1" ] || fail "expected one .deb, found: $*"
deb=$1

# The control fields.
dpkg-deb -I "$deb" >"$scratch/info"
cat "$scratch/info"
field() {
    sed -n "s/^ $1: //p" "$scratch/info"
}
[ "$(field Package)" = zentrocalc ] || fail "package name"
[ "$(field Version)" = "$version" ] || fail "version is not $version"
[ "$(field Section)" = math ] || fail "section is not math"
field Maintainer | grep -q '<.*@.*>' || fail "no maintainer address"
# Computed by dpkg-shlibdeps: at least the C library, with a version.
field Depends | grep -q 'libc6 (>= ' || fail "dependencies were not computed"
grep -q 'calcolatrice' "$scratch/info" || fail "no Italian description"
grep -q 'calculator' "$scratch/info" || fail "no English description"

# The files, where Debian puts them.
dpkg-deb -c "$deb" >"$scratch/contents"
cat "$scratch/contents"
grep -q ' \./usr/bin/zentrocalc$' "$scratch/contents" || fail "no /usr/bin/zentrocalc"
grep -q ' \./usr/share/man/man1/zentrocalc\.1\.gz$' "$scratch/contents" ||
    fail "no compressed manual page"

# Unpacked into a scratch root and run from there.
dpkg -x "$deb" "$scratch/root"
program=$scratch/root/usr/bin/zentrocalc
[ -x "$program" ] || fail "the program is not executable"
gzip -dc "$scratch/root/usr/share/man/man1/zentrocalc.1.gz" | cmp -s - "$man_source" ||
    fail "the manual page is not the source's"
[ "$("$program" --version | head -n 1)" = "zentrocalc $version" ] || fail "--version"
mkdir "$scratch/run"
farewell=$(cd "$scratch/run" && printf 'x\n' | "$program" | tail -n 2 | head -n 1)
[ "$farewell" = "Ok,sto uscendo..." ] || fail "a session with x did not end with the farewell"
[ "$(cat "$scratch/run/function_history.txt")" = x ] || fail "the session kept no history"
echo "package $deb: fields, files and the installed program are right"
