#!/usr/bin/env bash
# Builds and runs every test twice: in the optimised build, and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZENTROCALC_BUILD_TESTS=ON
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

sanitize_compiler=()
if command -v clang++ >/dev/null 2>&1; then
    sanitize_compiler=(-DCMAKE_CXX_COMPILER=clang++)
fi
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZENTROCALC_SANITIZE=ON \
    -DZENTROCALC_BUILD_TESTS=ON "${sanitize_compiler[@]}"
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-sanitize -j "$jobs" --output-on-failure
