#!/bin/sh
# The test command's closing lines: scripts/test-all.sh, copied into a scratch
# tree, runs with stand-ins for cmake, ctest and the fuzzers on the search
# path, which pass or fail as each case asks and write what the real ones
# write (ctest's junit file and LastTest.log). Every run must end with the
# line "tests: N passed, N failed, N skipped" with the true counts, and one
# that failed must say before it what failed and where to look.
# Arguments: SOURCE_DIR
set -eu
source=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zentrocalc-test-script-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

mkdir -p "$scratch/tree/scripts" "$scratch/tree/fuzz/corpus/session" "$scratch/bin"
cp "$source/scripts/test-all.sh" "$source/scripts/skipped-tests.sh" "$scratch/tree/scripts/"
: >"$scratch/tree/fuzz/corpus/session/seed"
targets=$(sed -n 's/^fuzz_targets=(\(.*\))$/\1/p' "$source/scripts/test-all.sh")
[ -n "$targets" ] || fail "the test command lists no fuzz targets"
target_count=$(echo "$targets" | wc -w)

# cmake: a build of the preset named in FAIL_BUILD fails; the fuzz build
# makes the fuzzers, each of which fails when named in FAIL_FUZZ.
cat >"$scratch/bin/cmake" <<EOF
#!/bin/sh
[ "\$1" = --build ] || exit 0
[ "\$3" = "\${FAIL_BUILD:-}" ] && { echo "error: the build broke"; exit 1; }
if [ "\$3" = fuzz ]; then
    mkdir -p build/fuzz/fuzz
    for name in $targets; do
        printf '#!/bin/sh\n[ "%s" = "\${FAIL_FUZZ:-}" ] && exit 1\necho stat::number_of_executed_units: 5\n' \
            "\$name" >"build/fuzz/fuzz/fuzz_\$name"
        chmod +x "build/fuzz/fuzz/fuzz_\$name"
    done
    printf '#!/bin/sh\nexit 0\n' >build/fuzz/fuzz/session_fuzzer
    chmod +x build/fuzz/fuzz/session_fuzzer
fi
exit 0
EOF
# ctest: three tests in each build, one of which skips; the test named in
# FAIL_TEST fails in the build named in FAIL_PRESET.
cat >"$scratch/bin/ctest" <<'EOF'
#!/bin/sh
preset= junit=
while [ $# -gt 0 ]; do
    case $1 in
        --preset) preset=$2; shift ;;
        --output-junit) junit=$2; shift ;;
    esac
    shift
done
dir=build/$preset
mkdir -p "$dir/Testing/Temporary"
failures=0 bad=run
if [ "$preset" = "${FAIL_PRESET:-}" ]; then
    failures=1 bad=fail
fi
cat >"$dir/Testing/Temporary/LastTest.log" <<LOG
1/3 Testing: unit.Adds
1/3 Test: unit.Adds
2/3 Testing: unit.Divides
2/3 Test: unit.Divides
3/3 Testing: package.debian
3/3 Test: package.debian
skipped: dpkg-deb is missing
LOG
cat >"$dir/$junit" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)"
	tests="3"
	failures="$failures"
	disabled="0"
	skipped="1"
	hostname=""
	>
	<testcase name="unit.Adds" classname="unit.Adds" time="0.1" status="run">
	</testcase>
	<testcase name="unit.Divides" classname="unit.Divides" time="0.1" status="$bad">
	</testcase>
	<testcase name="package.debian" classname="package.debian" time="0.1" status="notrun">
	</testcase>
</testsuite>
XML
[ "$failures" = 0 ]
EOF
# The fuzz stage asks for clang++ before it builds.
printf '#!/bin/sh\n' >"$scratch/bin/clang++"
chmod +x "$scratch/bin/cmake" "$scratch/bin/ctest" "$scratch/bin/clang++"

# Runs the test command with the settings given; its output in $out, its
# status in $status.
run() {
    status=0
    out=$(cd "$scratch/tree" && rm -rf build &&
        env PATH="$scratch/bin:$PATH" ZENTROCALC_FUZZ_SECONDS=1 "$@" bash scripts/test-all.sh 2>&1) ||
        status=$?
}
last_line() {
    echo "$out" | tail -n 1
}
expect_last() {
    [ "$(last_line)" = "$1" ] || fail "$2: the last line is '$(last_line)', not '$1'; the output: $out"
}
expect_line() {
    echo "$out" | grep -qxF -- "$1" || fail "$2: no line '$1' in: $out"
}

run ZENTROCALC_FUZZ=0
[ "$status" = 0 ] || fail "a passing run without fuzzing ended with status $status: $out"
expect_last "tests: 4 passed, 0 failed, 2 skipped" "a passing run without fuzzing"

run ZENTROCALC_FUZZ=1
[ "$status" = 0 ] || fail "a passing run ended with status $status: $out"
expect_last "tests: $((4 + target_count + 2)) passed, 0 failed, 2 skipped" "a passing run"

run ZENTROCALC_FUZZ=1 FAIL_PRESET=dev
[ "$status" != 0 ] || fail "a run with a failed test ended with status 0"
expect_last "tests: 3 passed, 1 failed, 2 skipped" "a failed test"
expect_line "FAILED in the dev build: 1 of 3 tests:" "a failed test"
expect_line "  unit.Divides" "a failed test"
expect_line "  each test's output: build/dev/Testing/Temporary/LastTest.log" "a failed test"
expect_line "  to run one again: ctest --preset dev -R '^unit.Divides\$'" "a failed test"
# The skipped tests are listed at the end too, after the failure.
echo "$out" | tail -n 3 | grep -qxF "  package.debian: dpkg-deb is missing" ||
    fail "a failed test: the skipped test is not listed before the last line: $out"

run ZENTROCALC_FUZZ=1 FAIL_BUILD=ci
[ "$status" != 0 ] || fail "a run with a failed build ended with status 0"
expect_last "tests: 0 passed, 1 failed, 0 skipped" "a failed build"
expect_line "FAILED: the build step of the ci build; its messages are above" "a failed build"

first_target=${targets%% *}
run ZENTROCALC_FUZZ=1 FAIL_FUZZ="$first_target"
[ "$status" != 0 ] || fail "a run with a fuzz finding ended with status 0"
expect_last "tests: $((4 + target_count - 1)) passed, 1 failed, 2 skipped" "a fuzz finding"
expect_line "FAILED: fuzz_$first_target" "a fuzz finding"
expect_line "  the input it found: build/fuzz/fuzz-findings/$first_target-*" "a fuzz finding"
echo "the test command's closing lines are right when it passes and when it fails"
