#!/usr/bin/env bash
# Builds and runs every test, in three builds made from the presets of
# CMakePresets.json (each in build/PRESET):
#   ci    the optimised program: every unit, transcript and bad-input test on
#         the test build's quick program (pauses skipped), the "release" cases
#         on zentrocalc itself with its real pauses, and the Debian package;
#   dev   the same tests with AddressSanitizer and UndefinedBehaviorSanitizer;
#   fuzz  clang, libFuzzer and the sanitizers, with the program's pauses
#         skipped: every fuzz target for a bounded time, then the session
#         fuzzer, which replays every test input and then runs a bounded number
#         of random whole-program sessions. Any finding fails the run.
# The bounds are settable for long campaigns:
#   ZENTROCALC_FUZZ=0                  skip the fuzz stage
#   ZENTROCALC_FUZZ_SECONDS            seconds per fuzz target (default 60)
#   ZENTROCALC_FUZZ_SESSIONS           whole-program sessions (default 2000)
#   ZENTROCALC_FUZZ_SEED               seed of the sessions (default: the clock)
#   ZENTROCALC_FUZZ_SESSION_TIMEOUT    seconds one session may take (default 20)
#   ZENTROCALC_FUZZ_JOBS               how many run at once (default: nproc)
# After each ctest run, scripts/skipped-tests.sh lists the skipped tests with
# their reasons. Inputs found go to build/fuzz/fuzz-findings/ and
# build/fuzz/session-findings/; the corpora grown by the targets stay in
# build/fuzz/fuzz-corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Most test time is spent waiting on child processes, so ctest runs more at
# once than there are cores.
test_jobs=$((jobs < 4 ? 8 : 2 * jobs))

for preset in ci dev; do
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$test_jobs"
    bash scripts/skipped-tests.sh "build/$preset"
done

# The fuzz stage: the third build.
if [ "${ZENTROCALC_FUZZ:-1}" = 0 ]; then
    echo "fuzz stage skipped (ZENTROCALC_FUZZ=0)"
    exit 0
fi
if ! command -v clang++ >/dev/null 2>&1; then
    echo "the fuzz stage needs clang++ (or set ZENTROCALC_FUZZ=0)" >&2
    exit 1
fi
fuzz_seconds=${ZENTROCALC_FUZZ_SECONDS:-60}
fuzz_sessions=${ZENTROCALC_FUZZ_SESSIONS:-2000}
fuzz_jobs=${ZENTROCALC_FUZZ_JOBS:-$jobs}
stage_start=$SECONDS
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
echo "fuzz build: $((SECONDS - stage_start)) s"

run_fuzz_target() {
    local name=$1
    local corpus=build/fuzz/fuzz-corpus/$name
    mkdir -p "$corpus" build/fuzz/fuzz-findings build/fuzz/fuzz-logs
    local status=0
    # The first corpus folder receives what the run learns; the seeds in the
    # source tree are only read.
    "build/fuzz/fuzz/fuzz_$name" -max_total_time="$fuzz_seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/fuzz-findings/$name-" "$corpus" "fuzz/corpus/$name" \
        >"build/fuzz/fuzz-logs/$name.log" 2>&1 || status=$?
    echo "$status" >"build/fuzz/fuzz-logs/$name.status"
}

fuzz_targets=(expression molar_mass covalent_bond one_or_word charts bases cipher line_editor held_reads)
stage_start=$SECONDS
waves=$(((${#fuzz_targets[@]} + fuzz_jobs - 1) / fuzz_jobs))
echo "fuzz targets: ${#fuzz_targets[@]} for ${fuzz_seconds} s each, $fuzz_jobs at a time;" \
    "nothing is printed until they end, in about $((waves * fuzz_seconds)) s"
for name in "${fuzz_targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$fuzz_jobs" ]; do
        wait -n || true
    done
    run_fuzz_target "$name" &
done
wait
fuzz_failed=0
for name in "${fuzz_targets[@]}"; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/fuzz-logs/$name.log")
    if [ "$(cat "build/fuzz/fuzz-logs/$name.status")" != 0 ]; then
        fuzz_failed=1
        echo "fuzz_$name FAILED; its log ends:"
        tail -n 40 "build/fuzz/fuzz-logs/$name.log"
    else
        echo "fuzz_$name: ${runs:-?} executions in ${fuzz_seconds} s"
    fi
done
echo "fuzz targets: $((SECONDS - stage_start)) s"
[ "$fuzz_failed" = 0 ]

stage_start=$SECONDS
session_args=(--sessions "$fuzz_sessions" --jobs "$fuzz_jobs" --findings build/fuzz/session-findings
    --timeout "${ZENTROCALC_FUZZ_SESSION_TIMEOUT:-20}")
if [ -n "${ZENTROCALC_FUZZ_SEED:-}" ]; then
    session_args+=(--seed "$ZENTROCALC_FUZZ_SEED")
fi
build/fuzz/fuzz/session_fuzzer --replay fuzz/corpus/session/* --findings build/fuzz/session-findings \
    --jobs "$fuzz_jobs"
build/fuzz/fuzz/session_fuzzer "${session_args[@]}"
echo "session fuzzer: $((SECONDS - stage_start)) s"
