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

# copy_tree FOLDER: the tree without its build folders and results.
copy_tree() {
    mkdir -p "$1" && tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=./results -cf - . | tar -C "$1" -xf -
}
tree=$work/tree
copy_tree "$tree"
export PROBES_BUILD_DIR=$work/build
# The compiler cache is the test's own, as on this machine outside a root.
export XDG_CACHE_HOME=$work/cache
unset PROBES_COMPILER_CACHE
# Where `probes build` keeps this machine's compiler cache: the folder the runner names.
compiler_cache=$(PYTHONPATH="$root/tools" python3 -c 'import sys
from runner.roots import platforms, sandbox
description = platforms.load(sys.argv[1])
print(sandbox.compiler_cache(description.here()))' "$tree/platforms.txt")
# launcher BUILD_FOLDER: the compiler launcher it was configured with.
launcher() {
    sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$1/CMakeCache.txt"
}
# cache_count NAME: ccache's count NAME in the test's compiler cache.
cache_count() {
    CCACHE_DIR=$compiler_cache ccache --print-stats | awk -v name="$1" '$1 == name { print $2 }'
}
cache_hits() {
    echo $(( $(cache_count direct_cache_hit) + $(cache_count preprocessed_cache_hit) ))
}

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

# The compiler cache. With ccache, every compile goes through it, into this machine's
# cache in the user's cache folder (XDG_CACHE_HOME), and a clone at another path (as CI
# makes each time) takes what an earlier one compiled: no compile misses there.
if command -v ccache >/dev/null; then
    check "the build was configured with ccache as its launcher" eval '[[ "$(launcher "$work/build")" == *";$(command -v ccache)" ]]'
    check "the launcher names this machine's cache" eval '[[ ";$(launcher "$work/build");" == *";CCACHE_DIR=$compiler_cache;"* ]]'
    check "the compiles went into that cache" test "$(cache_count cache_miss)" -gt 0
    copy_tree "$work/another/path/tree"
    env -u PROBES_BUILD_DIR "$tree/probes" build plot_file_sort_check >"$work/first-clone.log" 2>&1
    check "a clone's build with the cache exits 0" test $? = 0
    misses=$(cache_count cache_miss) hits=$(cache_hits)
    env -u PROBES_BUILD_DIR "$work/another/path/tree/probes" build plot_file_sort_check >"$work/second-clone.log" 2>&1
    check "a clone at another path builds" test $? = 0
    check "a clone at another path misses nothing" test "$(cache_count cache_miss)" = "$misses"
    check "a clone at another path hits the cache" test "$(cache_hits)" -gt "$hits"

    # In a root, the sandbox names the cache (a place of its own there): a folder
    # configured for another cache is configured again.
    ln -s "$work/cache" "$work/cache-seen-elsewhere"
    inside=$work/cache-seen-elsewhere${compiler_cache#"$work/cache"}
    PROBES_COMPILER_CACHE=$inside "$tree/probes" build plot_file_sort_check >"$work/named.log" 2>&1
    check "a build with a named compiler cache exits 0" test $? = 0
    check "the build folder was configured again" grep -q "^probes: configuring" "$work/named.log"
    check "the launcher names the named cache" eval '[[ ";$(launcher "$work/build");" == *";CCACHE_DIR=$inside;"* ]]'

    # ccache gone (a machine without it): the folder configured with it is configured
    # again without it and builds; its old launcher would fail every compile. Its PATH
    # is this one's commands less ccache.
    commands=$work/commands
    mkdir "$commands"
    IFS=: read -ra folders <<<"$PATH"
    for folder in "${folders[@]}"; do
        for command in "$folder"/*; do
            name=${command##*/}
            [ -e "$command" ] || continue
            [ "$name" = ccache ] || [ -e "$commands/$name" ] || ln -s "$command" "$commands/$name"
        done
    done
    results=$(( $(cache_count cache_miss) + $(cache_hits) ))
    touch "$tree/oracles/plot_file_sort_check.cpp"
    PATH=$commands "$tree/probes" build plot_file_sort_check >"$work/without.log" 2>&1
    check "without ccache the build exits 0" test $? = 0
    check "without ccache the folder has no launcher" test -z "$(launcher "$work/build")"
    check "without ccache no compile went through the cache" \
        test $(( $(cache_count cache_miss) + $(cache_hits) )) = "$results"
else
    check "ccache is installed (./probes setup installs it)" false
fi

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
