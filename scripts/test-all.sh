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
# their reasons, whether the run passed or not. Inputs found go to
# build/fuzz/fuzz-findings/ and build/fuzz/session-findings/; the corpora
# grown by the targets stay in build/fuzz/fuzz-corpus/.
#
# The run stops at the first stage that fails. Whatever happens, it ends with
# what failed and where to look (the log, how to run one test again, the
# findings), then one line "tests: N passed, N failed, N skipped", which
# counts every ctest test of the two builds, each fuzz target and the session
# fuzzer's two runs; a build that fails counts as one failure.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Most test time is spent waiting on child processes, so ctest runs more at
# once than there are cores.
test_jobs=$((jobs < 4 ? 8 : 2 * jobs))

passed=0
failed=0
skipped=0
# What failed and where to look, printed again at the very end.
failures=()

closing_lines() {
    local status=$?
    if [ "${#failures[@]}" -gt 0 ]; then
        echo
        printf '%s\n' "${failures[@]}"
    elif [ "$status" != 0 ]; then
        # Stopped by something else than a failed build or test.
        echo
        echo "FAILED: the test command stopped with status $status; its messages are above"
        failed=$((failed + 1))
    fi
    echo "tests: $passed passed, $failed failed, $skipped skipped"
}
trap closing_lines EXIT

# A junit file's count of one attribute of its test suite.
junit_count() {
    sed -n "s/^[[:space:]]*$1=\"\\([0-9]*\\)\".*/\\1/p" "$2" | head -n 1
}

# One build; a failure is recorded and ends the run.
build() {
    local preset=$1 start=$SECONDS
    cmake --preset "$preset" || build_failed "$preset" configure
    cmake --build --preset "$preset" -j "$jobs" || build_failed "$preset" build
    echo "$preset build: $((SECONDS - start)) s"
}

build_failed() {
    failed=$((failed + 1))
    failures+=("FAILED: the $2 step of the $1 build; its messages are above")
    exit 1
}

# One ctest run, counted from the junit file ctest writes into the build.
run_tests() {
    local preset=$1 start=$SECONDS status=0
    local junit=build/$preset/Testing/junit.xml
    rm -f "$junit"
    ctest --preset "$preset" -j "$test_jobs" --output-junit Testing/junit.xml || status=$?
    echo "$preset tests: $((SECONDS - start)) s"
    bash scripts/skipped-tests.sh "build/$preset"
    if [ ! -f "$junit" ]; then
        failed=$((failed + 1))
        failures+=("FAILED: ctest of the $preset build ran no test (status $status); its messages are above")
        exit 1
    fi
    local total failures_here skipped_here
    total=$(junit_count tests "$junit")
    failures_here=$(junit_count failures "$junit")
    skipped_here=$(junit_count skipped "$junit")
    passed=$((passed + total - failures_here - skipped_here))
    failed=$((failed + failures_here))
    skipped=$((skipped + skipped_here))
    if [ "$status" = 0 ] && [ "$failures_here" = 0 ]; then
        return 0
    fi
    local names
    names=$(sed -n 's/^[[:space:]]*<testcase name="\([^"]*\)".* status="fail".*/\1/p' "$junit")
    local first=${names%%$'\n'*}
    failures+=("FAILED in the $preset build: $failures_here of $total tests:")
    while IFS= read -r name; do
        [ -n "$name" ] && failures+=("  $name")
    done <<<"$names"
    failures+=("  each test's output: build/$preset/Testing/Temporary/LastTest.log")
    if [ -n "$first" ]; then
        failures+=("  to run one again: ctest --preset $preset -R '^$first\$'")
    fi
    failures+=("  to run the failed ones again: ctest --preset $preset --rerun-failed")
    local skipped_list
    skipped_list=$(bash scripts/skipped-tests.sh "build/$preset")
    if [ -n "$skipped_list" ]; then
        while IFS= read -r line; do
            failures+=("$line")
        done <<<"$skipped_list"
    fi
    [ "$failures_here" != 0 ] || failed=$((failed + 1))
    exit 1
}

for preset in ci dev; do
    build "$preset"
    run_tests "$preset"
done

# The fuzz stage: the third build.
if [ "${ZENTROCALC_FUZZ:-1}" = 0 ]; then
    echo "fuzz stage skipped (ZENTROCALC_FUZZ=0)"
    exit 0
fi
if ! command -v clang++ >/dev/null 2>&1; then
    failures+=("FAILED: the fuzz stage needs clang++ (or set ZENTROCALC_FUZZ=0)")
    failed=$((failed + 1))
    exit 1
fi
fuzz_seconds=${ZENTROCALC_FUZZ_SECONDS:-60}
fuzz_sessions=${ZENTROCALC_FUZZ_SESSIONS:-2000}
fuzz_jobs=${ZENTROCALC_FUZZ_JOBS:-$jobs}
build fuzz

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
for name in "${fuzz_targets[@]}"; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/fuzz-logs/$name.log")
    if [ "$(cat "build/fuzz/fuzz-logs/$name.status")" != 0 ]; then
        failed=$((failed + 1))
        failures+=("FAILED: fuzz_$name" "  its log: build/fuzz/fuzz-logs/$name.log"
            "  the input it found: build/fuzz/fuzz-findings/$name-*"
            "  to run that input again: build/fuzz/fuzz/fuzz_$name FILE")
        echo "fuzz_$name FAILED; its log ends:"
        tail -n 40 "build/fuzz/fuzz-logs/$name.log"
    else
        passed=$((passed + 1))
        echo "fuzz_$name: ${runs:-?} executions in ${fuzz_seconds} s"
    fi
done
echo "fuzz targets: $((SECONDS - stage_start)) s"
[ "${#failures[@]}" = 0 ] || exit 1

stage_start=$SECONDS
session_failed() {
    failed=$((failed + 1))
    failures+=("FAILED: the session fuzzer's $1; its messages are above"
        "  the inputs it found: build/fuzz/session-findings/"
        "  to run one again: build/fuzz/fuzz/session_fuzzer --replay FILE")
    exit 1
}
build/fuzz/fuzz/session_fuzzer --replay fuzz/corpus/session/* --findings build/fuzz/session-findings \
    --jobs "$fuzz_jobs" || session_failed "replay of the test inputs"
passed=$((passed + 1))
session_args=(--sessions "$fuzz_sessions" --jobs "$fuzz_jobs" --findings build/fuzz/session-findings
    --timeout "${ZENTROCALC_FUZZ_SESSION_TIMEOUT:-20}")
if [ -n "${ZENTROCALC_FUZZ_SEED:-}" ]; then
    session_args+=(--seed "$ZENTROCALC_FUZZ_SEED")
fi
build/fuzz/fuzz/session_fuzzer "${session_args[@]}" || session_failed "random sessions"
passed=$((passed + 1))
echo "session fuzzer: $((SECONDS - stage_start)) s"
