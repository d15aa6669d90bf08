#!/bin/sh
# The level of _FORTIFY_SOURCE an optimised build compiles with: at least 2,
# and at least the level that the flags given ask for, never lowered to 2.
# Each case only configures a scratch build of the sources (CXXFLAGS fills
# CMAKE_CXX_FLAGS the same way) and reads the compiler's command for
# src/main.cpp from compile_commands.json, where the last level is the one
# the compiler takes.
# Arguments: CMAKE SOURCE_DIR GENERATOR CXX_COMPILER
set -eu
cmake=$1 source=$2 generator=$3 compiler=$4
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zentrocalc-fortify-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# The level that the scratch build, configured again with these flags,
# compiles main.cpp at.
build=$scratch/build
level_with() {
    "$cmake" -S "$source" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
        -DCMAKE_BUILD_TYPE=Release -DZENTROCALC_BUILD_TESTS=OFF -DCMAKE_CXX_FLAGS="$1" \
        >"$scratch/configure.log" 2>&1 ||
        { cat "$scratch/configure.log"; fail "configuring with the flags '$1' failed"; }
    grep '"command".*src/main\.cpp' "$build/compile_commands.json" | head -n 1 |
        grep -o -- '-D_FORTIFY_SOURCE=[0-9]*' | tail -n 1 | sed 's/.*=//'
}

# A level asked for is kept, one below 2 is raised, and the level that
# follows from the flags is worked out again when they change.
for case in "-O2 -D_FORTIFY_SOURCE=3|3" "-D_FORTIFY_SOURCE=1|2" "-D_FORTIFY_SOURCE=2 -D_FORTIFY_SOURCE=3|3"; do
    flags=${case%|*} expected=${case#*|}
    level=$(level_with "$flags")
    # At least: a compiler whose own default is higher keeps its level too.
    [ -n "$level" ] && [ "$level" -ge "$expected" ] ||
        fail "with the flags '$flags' the program is compiled at level '$level', not $expected"
    echo "flags '$flags': _FORTIFY_SOURCE=$level"
done
