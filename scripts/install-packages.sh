#!/usr/bin/env bash
# Installs the Debian packages that building needs, and with --tests those
# that running every test needs too; only the missing ones, through sudo
# unless already root. The one list of the project's packages.
set -euo pipefail

packages=(cmake ninja-build g++)
if [ "${1:-}" = --tests ]; then
    packages+=(clang libclang-rt-14-dev googletest libgtest-dev dpkg-dev file strace acl)
elif [ $# -gt 0 ]; then
    echo "usage: $0 [--tests]" >&2
    exit 2
fi

missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" != 0 ]; then
    as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}"
