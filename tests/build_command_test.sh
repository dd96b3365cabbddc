#!/usr/bin/env bash
# `probes build`: only the named programs, quietly, and a failing build shows its errors.
#   build_command_test.sh SOURCE_DIR
# Builds an oracle (no toolkit) in a copy of the tree, into a build folder of its own.
set -u
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
    local description=$1
    shift
    if "$@"; then echo "ok   $description"; else echo "FAIL $description"; failures=$((failures + 1)); fi
}

tree=$work/tree
mkdir "$tree"
tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=./results -cf - . | tar -C "$tree" -xf -
export PROBES_BUILD_DIR=$work/build

# A name that is no program is refused before anything is configured.
"$tree/probes" build no_such_program >"$work/unknown.log" 2>&1
check "unknown name fails with status 2" test $? = 2
check "unknown name is named" grep -q "no program named 'no_such_program'" "$work/unknown.log"
check "unknown name configures nothing" test ! -e "$work/build"

# One program: it and what the runner needs beside it, nothing else, and a quiet console.
"$tree/probes" build plot_file_sort_check >"$work/one.log" 2>&1
check "building one program exits 0" test $? = 0
check "the program is built" test -x "$work/build/oracles/plot_file_sort_check"
check "the desktop description is built" test -x "$work/build/tools/desktop_info"
check "the launcher is built" test -x "$work/build/tools/launcher"
check "other programs are not built" test ! -e "$work/build/oracles/plot_file_slot_order"
check "test programs are not built" test ! -e "$work/build/tests/kit_test"
check "the console shows no build chatter" eval '! grep -Eq "Built target|Building CXX|^\[" "$work/one.log"'
check "the console says what was built" grep -q "^probes: built 1 program(s), tools/desktop_info and tools/launcher" "$work/one.log"
check "the console stays short" test "$(wc -l <"$work/one.log")" -le 14

# `probes run` from a fresh build folder builds just what it runs (never the test
# programs), and its console carries no build chatter.
PROBES_BUILD_DIR=$work/build-run env -u DISPLAY "$tree/probes" run plot_file_sort_check \
    --out "$work/results" >"$work/run.log" 2>&1
check "a run of one program exits 0" test $? = 0
check "the run built its program" test -x "$work/build-run/oracles/plot_file_sort_check"
check "the run built the launcher" test -x "$work/build-run/tools/launcher"
check "the run built no other program" test ! -e "$work/build-run/oracles/plot_file_slot_order"
check "the run built no test program" test ! -e "$work/build-run/tests/kit_test"
check "the run's console shows no build chatter" eval '! grep -Eq "Built target|Building CXX|^\[[0-9]+/[0-9]+\] " "$work/run.log"'
check "the run's console has its build line" grep -q "^probes: built 1 program(s), tools/desktop_info and tools/launcher" "$work/run.log"

# A compile error: the compiler's message on the console and a failed status.
echo 'int broken_on_purpose = "not a number";' >>"$tree/oracles/plot_file_sort_check.cpp"
"$tree/probes" build plot_file_sort_check >"$work/broken.log" 2>&1
check "a failing build exits non-zero" test $? != 0
check "the compiler's error is shown" grep -q "plot_file_sort_check.cpp:[0-9]*:[0-9]*: error:" "$work/broken.log"
check "the compiler's error shows the line" grep -q "broken_on_purpose" "$work/broken.log"
check "the failure is said" grep -q "^probes: the build failed" "$work/broken.log"

echo "$failures failed"
[ "$failures" = 0 ]
