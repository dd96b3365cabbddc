#!/usr/bin/env bash
# The front command and the private display, end to end.
#   probes_command_test.sh SOURCE_DIR BUILD_DIR
set -u
root=$1
export PROBES_BUILD_DIR=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
    local description=$1
    shift
    if "$@"; then echo "ok   $description"; else echo "FAIL $description"; failures=$((failures + 1)); fi
}
alive() { local pid; for pid in "$@"; do kill -0 "$pid" 2>/dev/null && return 0; done; return 1; }
# Gone: two process ids given (the X server's and the window manager's), neither alive.
gone() { [ $# = 2 ] && ! alive "$@"; }

# An unknown name is refused before anything runs.
"$root/probes" run --no-build toplevel_size_trace no_such_probe --out "$work/unknown" >"$work/unknown.log" 2>&1
check "unknown name fails with status 2" test $? = 2
check "unknown name is named" grep -q "no program named 'no_such_probe'" "$work/unknown.log"
check "unknown name lists the valid names" grep -q "toplevel_size_trace *toolkit_metrics" "$work/unknown.log"
check "unknown name runs nothing" test ! -e "$work/unknown"

# A real run on a private display writes the results folder and its summary.
env -u DISPLAY "$root/probes" run --no-build toplevel_size_trace --out "$work/real" >"$work/real.log" 2>&1
check "run exits 0" test $? = 0
check "run writes the probe's output" test "$(wc -l <"$work/real/toplevel_size_trace.txt")" = 6
check "summary names the probe with status 255, 6 lines and its verdict" \
    grep -Eq '^toplevel_size_trace +255 +6 +[0-9.]+  ok$' "$work/real/summary.txt"
check "summary says the display was private" grep -q 'display: private$' "$work/real/summary.txt"
check "the desktop is described" grep -qx 'window manager: Openbox' "$work/real/desktop.txt"

# Set-up asks dpkg once for every package and names exactly those not installed: one
# removed with its files kept, one dpkg does not know.
stub=$work/stub
mkdir -p "$stub"
cat >"$stub/dpkg-query" <<EOF
#!/bin/sh
echo called >>"$work/dpkg-query.calls"
shift 2  # -W -f=FORMAT
for package in "\$@"; do
    case \$package in
        cmake) echo "cmake deinstall ok config-files" ;;
        openbox) echo "dpkg-query: no packages found matching openbox" >&2 ;;
        *) echo "\$package install ok installed" ;;
    esac
done
EOF
printf '#!/bin/sh\necho 1000\n' >"$stub/id"  # not root: set-up prints the install line
chmod +x "$stub/dpkg-query" "$stub/id"
PATH=$stub:$PATH "$root/probes" setup >"$work/setup.log" 2>&1
check "set-up with packages missing fails" test $? != 0
check "set-up names exactly the missing packages" \
    grep -qxF "  sudo apt-get install -y --no-install-recommends cmake openbox" "$work/setup.log"
check "set-up asks dpkg once" test "$(wc -l <"$work/dpkg-query.calls")" = 1

# --repeat over the same display reports a stable probe as stable.
env -u DISPLAY "$root/probes" run --no-build --headless --repeat 3 toplevel_size_trace \
    --out "$work/repeat" >"$work/repeat.log" 2>&1
check "repeat of a stable probe exits 0" test $? = 0
check "repeat says all stable" grep -q "all stable over 3 runs" "$work/repeat.log"

# Stand-in programs in a copy of the tree, with their rows in an output-check
# table of their own: one that overruns, one that changes.
fake=$work/tree
mkdir -p "$fake/oracles" "$fake/build/oracles"
cp -r "$root/probes" "$root/tools" "$fake/"
find "$fake/tools/runner/checks" -name '*.py' ! -name table.py -delete
cat >"$fake/tools/runner/checks/__init__.py" <<'EOF'
from .table import Row, R
ROWS = {"sleeper": Row(0, ["started"], gui=False), "clock": Row(0, [R(r"\d+")], gui=False)}
EOF
printf 'oracles sleeper oracle -\noracles clock oracle -\n' >"$fake/catalog.txt"
printf '#!/bin/sh\necho started\nexec sleep 30\n' >"$fake/build/oracles/sleeper"
printf '#!/bin/sh\ndate +%%s%%N\n' >"$fake/build/oracles/clock"
chmod +x "$fake/build/oracles/sleeper" "$fake/build/oracles/clock"
PROBES_BUILD_DIR=$fake/build DISPLAY=stand-in:0 "$fake/probes" run --no-build --timeout 1 \
    sleeper --out "$work/slow" >"$work/slow.log" 2>&1
check "an overrun fails the run" test $? != 0
check "an overrun is reported as timed out" \
    grep -Eq '^sleeper +- +1 +[0-9.]+  failed: timed out after 1 s$' "$work/slow/summary.txt"
PROBES_BUILD_DIR=$fake/build DISPLAY=stand-in:0 "$fake/probes" run --no-build --repeat 2 \
    clock --out "$work/clock" >"$work/clock.log" 2>&1
check "a changing output fails a repeat" test $? != 0
check "a changing output is listed" grep -q "clock changed in run 2" "$work/clock.log"

# The private display: its own, and gone afterwards, also when stopped by a signal.
inside=$(DISPLAY=outer:7 "$root/tools/private-display" -- sh -c 'echo "$DISPLAY $PRIVATE_DISPLAY_PIDS"')
read -r display pids <<<"$inside"
check "private display is not the caller's" test -n "$display" -a "$display" != outer:7
check "private display leaves nothing running" eval 'gone $pids'
"$root/tools/private-display" -- sh -c 'echo "$PRIVATE_DISPLAY_PIDS" >"$0"; exec sleep 60' "$work/pids" &
wrapper=$!
for _ in $(seq 1 500); do [ -s "$work/pids" ] && break; sleep 0.02; done
kill -TERM "$wrapper"
wait "$wrapper"
check "a stopped private display leaves nothing running" eval 'gone $(cat "$work/pids")'
"$root/tools/private-display" --no-wm -- sh -c 'echo "$PRIVATE_DISPLAY_PIDS"' >"$work/nowm"
check "--no-wm starts the server alone" test "$(wc -w <"$work/nowm")" = 1

echo "$failures failed"
[ "$failures" = 0 ]
