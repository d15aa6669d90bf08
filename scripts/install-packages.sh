#!/usr/bin/env bash
# Installs the Debian packages that building and packaging need, and with
# --tests those that running every test needs too; only the missing ones,
# through sudo unless already root. The one list of the project's packages.
# --sudo, given by root, installs sudo as well, for a machine whose ordinary
# users will run these scripts.
set -euo pipefail

# Building the program, its manual page and its Debian package (cpack's DEB
# generator runs dpkg-shlibdeps and dpkg-parsechangelog, from dpkg-dev, and
# file).
packages=(cmake ninja-build g++ dpkg-dev file)
tests=false
for option in "$@"; do
    case $option in
        --tests)
            tests=true
            # readelf (binutils) reads the hardening of the built program;
            # tmux is the terminal the program is tried at by hand, at any
            # size and in any locale.
            packages+=(clang googletest libgtest-dev strace binutils acl tmux)
            ;;
        --sudo) packages+=(sudo) ;;
        *)
            echo "usage: $0 [--tests] [--sudo]" >&2
            exit 2
            ;;
    esac
done

as_root=()
if [ "$(id -u)" != 0 ]; then
    as_root=(sudo)
fi
arguments="$*"
updated=false

install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
    done
    [ "${#missing[@]}" -eq 0 ] && return 0
    if [ "${#as_root[@]}" -gt 0 ] && ! command -v sudo >/dev/null 2>&1; then
        echo "$0: missing ${missing[*]}, and without sudo an ordinary user cannot" \
            "install them: run this once as root (su -c 'bash $0 $arguments')" >&2
        exit 1
    fi
    if [ "$updated" = false ]; then
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
        updated=true
    fi
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y \
        --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"

# The sanitizers' and libFuzzer's runtimes come in a package named after the
# major version of the clang installed above, which differs from release to
# release of Debian.
if [ "$tests" = true ]; then
    clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
    if [ -z "$clang_major" ]; then
        echo "$0: cannot tell the version of clang" >&2
        exit 1
    fi
    install_missing "libclang-rt-$clang_major-dev"
fi
