"""The runner under the faults a user meets, with stand-in programs in a copy of
the tree (a catalogue and an output-check table of their own), on real private
displays. Every case checks the exit status, the verdicts in run.json, and that
no process the run started (Xvfb, openbox, a program) and no temporary file is
left.

    python3 test_runner.py [unittest options]   (needs no build: the stand-ins are its own;
                                                  the build's launcher is used if built)
"""
import json
import os
import random
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import unittest.mock
import uuid

from probetest import BUILD, PROBES, ROOT, main
from runner.roots import platforms
from runner.running.execute import launcher_of

LAUNCHER = launcher_of(BUILD)

# SUBSYSTEM PROGRAM KIND LIBRARIES [ARGUMENTS]
CATALOG = """\
oracles  fine          oracle  -
oracles  segfault      oracle  -
oracles  shot_down     oracle  -
oracles  sleeper       oracle  -
oracles  misprint      oracle  -
oracles  wrong_status  oracle  -
oracles  no_display    oracle  -
oracles  clock         oracle  -
oracles  big           oracle  -
oracles  garbage       oracle  -
desktop  shown         probe   -
desktop  hang          probe   -
desktop  server_once   probe   -   server once
desktop  manager_once  probe   -   manager once
desktop  server_always probe   -   server always
desktop  related       probe   -
desktop  related_anywhere probe -
oracles  related_oracle oracle -
oracles  noted         oracle  -
oracles  flood         oracle  -
oracles  endless       oracle  -
desktop  stall_once    probe   -   manager once
desktop  stall_always  probe   -   manager always
desktop  unsettled_once probe  -   once
desktop  unsettled_always probe -  always
desktop  picture_lost  probe   -
desktop  no_record     probe   -
"""

TABLE = """\
from .table import DefaultDesktop, F, Note, Row, R, Toolkit
NEVER = DefaultDesktop("a relation of the default desktop", lambda report: False)
NOWHERE = Toolkit("a relation of any desktop", lambda report: False)
SHOWN = R(r"shown on :\\d+")
ROWS = {
    "fine": Row(0, ["value 1"], gui=False),
    "segfault": Row(0, ["value 1"], gui=False),
    "shot_down": Row(0, ["value 1"], gui=False),
    "sleeper": Row(0, ["value 1"], gui=False),
    "misprint": Row(0, ["value 1"], gui=False),
    "wrong_status": Row(0, ["value 1"], gui=False),
    "no_display": Row(255, ["value 1"], gui=False),
    "clock": Row(0, [R(r"\\d+")], gui=False),
    "big": Row(0, [R("a+")], gui=False),
    "garbage": Row(0, ["value 1"], gui=False),
    "shown": Row(0, [SHOWN]),
    "hang": Row(0, ["value 1"]),
    "server_once": Row(0, [SHOWN]),
    "manager_once": Row(0, [SHOWN]),
    "server_always": Row(0, [SHOWN]),
    "related": Row(0, [SHOWN], [NEVER]),
    "related_anywhere": Row(0, [SHOWN], [NOWHERE]),
    "related_oracle": Row(0, ["value 1"], [NEVER], gui=False),
    "noted": Row(0, [F("value %d", name="value")], gui=False,
                 notes=[Note("what the value is", lambda report: f"the value is {report.value}"),
                        Note("a silent note", lambda report: "")]),
    "flood": Row(0, [R("a+")], gui=False),
    "endless": Row(0, [R("y+")], gui=False),
    "stall_once": Row(0, [SHOWN]),
    "stall_always": Row(0, [SHOWN]),
    "unsettled_once": Row(0, [SHOWN]),
    "unsettled_always": Row(0, [SHOWN]),
    "picture_lost": Row(0, [SHOWN]),
    "no_record": Row(0, [SHOWN]),
}
"""

# A GUI stand-in leaves a picture where the kit would, and at its end the kit's
# record of its run: `record [UNPROVEN [FIRST_UNSETTLED [PICTURE_ERROR]]]`.
PICTURE = """\
[ -z "$PROBE_KIT_PICTURES" ] || echo picture >"$PROBE_KIT_PICTURES.1.png"
record() {
    [ -n "$PROBE_KIT_RECORD" ] || return 0
    pictures='[]' asked=false
    if [ -n "$PROBE_KIT_PICTURES" ]; then
        name=$(basename "$PROBE_KIT_PICTURES") asked=true written=true
        [ -z "$3" ] || written=false
        pictures="[{\\"file\\": \\"$name.1.png\\", \\"widgets\\": \\"$name.1.widgets.json\\", \\"written\\": $written, \\"error\\": \\"$3\\"}]"
    fi
    printf '{"program": "stand-in", "ending": "exit", "toolkit_started": true, "waits": 1, "bounded": %s, "unproven": %s, "first_unsettled": "%s", "ended_in_wait": false, "wait_ms": 1, "windows_shown": 1, "pictures_asked": %s, "pictures": %s}' "${1:-0}" "${1:-0}" "$2" "$asked" "$pictures" >"$PROBE_KIT_RECORD"
}
"""

KILLER = PICTURE + """\
# Kills its display's X server or window manager ($1) the first time it runs
# ($2 once), or every time ($2 always).
mark="$STANDIN_DIR/$(basename "$0").killed"
if [ "$2" = always ] || [ ! -e "$mark" ]; then
    : >"$mark"
    which=$1
    set -- $PRIVATE_DISPLAY_PIDS
    if [ "$which" = server ]; then kill "$1"; else kill "$2"; fi
    sleep 1
fi
echo "shown on $DISPLAY"
record
"""

STALLER = PICTURE + """\
# Stops its display's window manager (SIGSTOP, as a debugger or a frozen desktop
# would) the first time it runs ($2 once), or every time ($2 always).
mark="$STANDIN_DIR/$(basename "$0").stalled"
if [ "$2" = always ] || [ ! -e "$mark" ]; then
    : >"$mark"
    set -- $PRIVATE_DISPLAY_PIDS
    kill -STOP "$2"
fi
echo "shown on $DISPLAY"
record
"""

UNSETTLED = PICTURE + """\
# A wait that ended by its safety bound, the first time it runs ($1 once), or every time.
mark="$STANDIN_DIR/$(basename "$0").unsettled"
echo "shown on $DISPLAY"
if [ "$1" = always ] || [ ! -e "$mark" ]; then
    : >"$mark"
    record 1 "no answer from the window manager"
else
    record
fi
"""

PROGRAMS = {
    "oracles/fine": 'echo "value 1"',
    "oracles/segfault": 'echo "value 1"; kill -SEGV $$',
    "oracles/shot_down": 'echo "value 1"; kill -KILL $$',
    "oracles/sleeper": 'echo "value 1"; exec sleep 30',
    "oracles/misprint": 'echo "value x"',
    "oracles/wrong_status": 'echo "value 1"; exit 3',
    "oracles/no_display": 'echo "cannot open display: :4711" >&2; exit 255',
    "oracles/clock": "date +%s%N",
    "oracles/big": "head -c 300000 /dev/zero | tr '\\0' a; echo",
    "desktop/related": PICTURE + 'echo "shown on $DISPLAY"; record',
    "desktop/related_anywhere": PICTURE + 'echo "shown on $DISPLAY"; record',
    "oracles/related_oracle": 'echo "value 1"',
    "oracles/noted": 'echo "value 7"',
    "tools/desktop_info": 'echo "display: $DISPLAY"; echo "window manager: stand-in"',
    "desktop/shown": PICTURE + 'sleep 0.5; echo "shown on $DISPLAY"; record',
    "desktop/unsettled_once": UNSETTLED,
    "desktop/unsettled_always": UNSETTLED,
    "desktop/picture_lost": PICTURE + 'echo "shown on $DISPLAY"; record 0 "" "No space left on device"',
    "desktop/no_record": 'echo "shown on $DISPLAY"',
    "desktop/hang": PICTURE + ': >"$STANDIN_DIR/hang.started"; exec sleep 300',
    "desktop/server_once": KILLER,
    "desktop/manager_once": KILLER,
    "desktop/server_always": KILLER,
    "desktop/stall_once": STALLER,
    "desktop/stall_always": STALLER,
    "oracles/flood": "head -c 40000000 /dev/zero | tr '\\0' a; echo",
    "oracles/endless": "yes | tr -d '\\n'",
}


class FakeTree(unittest.TestCase):
    """A copy of the front command and the runner with stand-in programs."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="runner-test.")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        # A clone where users put clones: blanks and letters beyond ASCII in its path.
        self.tree = os.path.join(self.work, "d\u00edr with space", "nerix \u00fc")
        os.makedirs(self.tree)
        shutil.copy(PROBES, self.tree)
        shutil.copy(os.path.join(ROOT, "platforms.txt"), self.tree)
        shutil.copytree(os.path.join(ROOT, "tools"), os.path.join(self.tree, "tools"),
                        ignore=shutil.ignore_patterns("__pycache__"))
        # The stand-ins' table: the real one's pieces, rows of their own.
        self.checks = os.path.join(self.tree, "tools", "runner", "checks")
        for name in os.listdir(self.checks):
            if name.endswith(".py") and name != "table.py":
                os.unlink(os.path.join(self.checks, name))
        self.write(os.path.join(self.checks, "__init__.py"), TABLE)
        self.write(os.path.join(self.tree, "catalog.txt"), CATALOG)
        self.build = os.path.join(self.tree, "build")
        for name, body in PROGRAMS.items():
            path = os.path.join(self.build, name)
            self.write(path, "#!/bin/sh\n" + body + "\n")
            os.chmod(path, 0o755)
        # Executable, but no program the system can start.
        self.write(os.path.join(self.build, "oracles", "garbage"), "\x7fELF, but not quite\n")
        os.chmod(os.path.join(self.build, "oracles", "garbage"), 0o755)
        # The programs start as in a real build's runs, through its launcher, where it is
        # built (without, through the runner's fallback).
        if LAUNCHER:
            shutil.copy(LAUNCHER, os.path.join(self.build, "tools", "launcher"))
        self.temporary = os.path.join(self.work, "tmp")
        self.standin = os.path.join(self.work, "standin")
        os.makedirs(self.temporary)
        os.makedirs(self.standin)
        # Every process the run starts inherits this: the leftover check finds them by it.
        self.tag = uuid.uuid4().hex
        self.addCleanup(self.kill_leftovers)

    @staticmethod
    def read(path):
        with open(path) as file:
            return file.read()

    @staticmethod
    def write(path, text):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as file:
            file.write(text)

    def env(self, display=None, path=None):
        env = dict(os.environ, PROBES_BUILD_DIR=self.build, TMPDIR=self.temporary,
                   STANDIN_DIR=self.standin, PROBES_TEST_TAG=self.tag)
        env.pop("DISPLAY", None)
        if display:
            env["DISPLAY"] = display
        if path:
            env["PATH"] = path + os.pathsep + env["PATH"]
        return env

    def start(self, *arguments, display=None, path=None, command="run", cwd=None, unset=(), build=False):
        """`probes COMMAND [--no-build] ARGUMENTS` in the copy (--no-build unless `build`)."""
        env = self.env(display, path)
        for name in unset:
            env.pop(name, None)
        return subprocess.Popen([os.path.join(self.tree, "probes"), command] + ([] if build else ["--no-build"])
                                + list(arguments),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, env=env, cwd=cwd,
                                start_new_session=True)

    def probes(self, *arguments, **where):
        process = self.start(*arguments, **where)
        log, _ = process.communicate(timeout=120)
        return process.returncode, log

    def wait_for_hang(self, process):
        """Waits until the hanging stand-in runs (under `process`)."""
        started = os.path.join(self.standin, "hang.started")
        deadline = time.monotonic() + 30
        while not os.path.exists(started) and time.monotonic() < deadline and process.poll() is None:
            time.sleep(0.05)
        self.assertTrue(os.path.exists(started), "the hanging program never started")
        os.unlink(started)

    def leftovers(self):
        """Processes that carry this test's tag."""
        found = []
        marker = f"PROBES_TEST_TAG={self.tag}".encode()
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/environ", "rb") as file:
                    if marker in file.read().split(b"\0"):
                        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                            words = cmdline.read().split(b"\0")
                        found.append(f"{pid}: " + b" ".join(words).decode(errors="replace"))
            except OSError:
                continue
        return found

    def kill_leftovers(self):
        for line in self.leftovers():
            try:
                os.kill(int(line.split(":")[0]), signal.SIGKILL)
            except OSError:
                pass

    def assert_clean(self, out):
        """Nothing the run started still runs; no temporary file stays."""
        deadline = time.monotonic() + 1
        while self.leftovers() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.leftovers(), [])
        self.assertEqual(os.listdir(self.temporary), [])
        if os.path.isdir(out):
            hidden = [name for _, _, names in os.walk(out) for name in names if name.startswith(".")]
            self.assertEqual(hidden, [])

    def verdicts(self, out):
        with open(os.path.join(out, "run.json")) as file:
            record = json.load(file)
        return {entry["name"]: entry["reason"] or "ok" for entry in record["programs"]}


class ProgramFaults(FakeTree):
    def test_every_fault_gets_its_verdict(self):
        os.unlink(os.path.join(self.build, "oracles", "fine"))
        cases = [
            # program, options, the reason it must be given
            ("fine", [], "not built ("),
            ("segfault", [], "crashed (SIGSEGV)"),
            ("shot_down", [], "killed (SIGKILL)"),
            ("sleeper", ["--timeout", "1"], "timed out after 1 s"),
            ("misprint", [], "output does not match its format: line 1 'value x'"),
            ("wrong_status", [], "exit status 3, expected 0"),
            ("no_display", [], "could not start: cannot open display: :4711"),
            ("garbage", [], "could not start: Exec format error"),
            ("clock", ["--repeat", "2"], "output changed in run 2"),
            ("flood", [], "printed more than the runner keeps; stopped"),
            ("endless", [], "printed more than the runner keeps; stopped"),
        ]
        for program, options, reason in cases:
            with self.subTest(program=program):
                out = os.path.join(self.work, program)
                status, log = self.probes(program, "--out", out, *options)
                self.assertEqual(status, 1, log)
                self.assertTrue(self.verdicts(out)[program].startswith(reason), self.verdicts(out))
                self.assertIn(f"  {program}: {reason}", log)  # repeated under the summary
                self.assertRegex(log, rf"(?m)^probes: \[1/1\] {program} .* failed: ")
                self.assert_clean(out)

    def test_all_ok_exits_0_and_results_are_whole(self):
        out = os.path.join(self.work, "ok")
        status, log = self.probes("shown", "fine", "--out", out)
        self.assertEqual(status, 0, log)
        self.assertEqual(self.verdicts(out), {"fine": "ok", "shown": "ok"})
        self.assertEqual(sorted(os.listdir(out)), ["desktop.txt", "fine.txt", "run.json",
                                                   "shown.1.png", "shown.txt", "summary.txt",
                                                   "values.csv", "values.json"])
        with open(os.path.join(out, "values.json")) as file:
            self.assertEqual(json.load(file)["errors"], [])
        self.assertTrue(log.rstrip().endswith(f"results in {out}"), log)
        # desktop_info's lines, with the frame the display's window manager draws.
        self.assertRegex(self.read(os.path.join(out, "desktop.txt")),
                         r"\Adisplay: private\nwindow manager: stand-in\n"
                         r"window frame: left \d+, right \d+, top \d+, bottom \d+ \(device pixels\)\n\Z")
        self.assert_clean(out)
        bare = os.path.join(self.work, "bare")
        status, log = self.probes("shown", "--out", bare, "--no-pictures")
        self.assertEqual(status, 0, log)
        self.assertNotIn("shown.1.png", os.listdir(bare))

    def test_relations_are_checked_where_the_table_holds(self):
        never = "output does not match its format: relation does not hold: a relation of the default desktop"
        nowhere = "output does not match its format: relation does not hold: a relation of any desktop"
        cases = [
            # desktop options, verdict of the GUI program whose relation holds on the
            # default desktop only
            ([], never),
            (["--fonts", "system"], never),
            (["--scale", "2"], "ok"),
            (["--theme", "Adwaita:dark"], "ok"),
        ]
        for options, verdict in cases:
            with self.subTest(options=options):
                out = os.path.join(self.work, "related" + "".join(options))
                status, log = self.probes("related", "related_anywhere", "related_oracle",
                                          "--out", out, *options)
                self.assertEqual(status, 1, log)
                # A relation of any desktop is checked on every desktop; a command-line
                # program prints the same on every desktop.
                self.assertEqual(self.verdicts(out), {"related": verdict, "related_anywhere": nowhere,
                                                      "related_oracle": never})
                self.assert_clean(out)

    def test_nothing_built_fails_with_not_built(self):
        shutil.rmtree(self.build)
        out = os.path.join(self.work, "none")
        status, log = self.probes("fine", "shown", "--out", out)
        self.assertEqual(status, 1, log)
        self.assertEqual(set(self.verdicts(out)), {"fine", "shown"})
        for reason in self.verdicts(out).values():
            self.assertTrue(reason.startswith("not built"), reason)
        self.assert_clean(out)

    def test_a_display_that_does_not_open_runs_nothing(self):
        # Built or not: the display is checked before anything else is looked at.
        for built in (True, False):
            with self.subTest(built=built):
                if not built:
                    shutil.rmtree(self.build)
                out = os.path.join(self.work, f"nodisplay-{built}")
                status, log = self.probes("shown", "--out", out, display=":4711")
                self.assertEqual(status, 1, log)
                self.assertIn("cannot open the display :4711", log)
                self.assertFalse(os.path.exists(out))
                self.assert_clean(out)

    def test_parallel_by_default_on_private_displays(self):
        if (os.cpu_count() or 1) < 2:
            self.skipTest("one core: one private display")
        out = os.path.join(self.work, "parallel")
        self.write(os.path.join(self.build, "desktop", "shown_too"),
                   "#!/bin/sh\n" + PROGRAMS["desktop/shown"] + "\n")
        os.chmod(os.path.join(self.build, "desktop", "shown_too"), 0o755)
        with open(os.path.join(self.tree, "catalog.txt"), "a") as file:
            file.write("desktop shown_too probe -\n")
        with open(os.path.join(self.checks, "__init__.py"), "a") as file:
            file.write("ROWS['shown_too'] = ROWS['shown']\n")
        status, log = self.probes("shown", "shown_too", "--out", out)
        self.assertEqual(status, 0, log)
        displays = {self.read(os.path.join(out, name + ".txt")) for name in ("shown", "shown_too")}
        self.assertEqual(len(displays), 2, displays)
        self.assert_clean(out)

    def test_the_desktop_is_described_once_on_many_displays(self):
        # A slow description, so that every other display is up while it runs.
        self.write(os.path.join(self.build, "tools", "desktop_info"),
                   '#!/bin/sh\necho described >>"$STANDIN_DIR/descriptions"; sleep 1\n'
                   + PROGRAMS["tools/desktop_info"] + "\n")
        names = ["shown", "shown_too", "shown_three"]
        with open(os.path.join(self.tree, "catalog.txt"), "a") as file, \
                open(os.path.join(self.checks, "__init__.py"), "a") as rows:
            for name in names[1:]:
                self.write(os.path.join(self.build, "desktop", name), "#!/bin/sh\n" + PROGRAMS["desktop/shown"] + "\n")
                os.chmod(os.path.join(self.build, "desktop", name), 0o755)
                file.write(f"desktop {name} probe -\n")
                rows.write(f"ROWS['{name}'] = ROWS['shown']\n")
        out = os.path.join(self.work, "three")
        status, log = self.probes(*names, "--jobs", "3", "--out", out)
        self.assertEqual(status, 0, log)
        self.assertEqual(self.read(os.path.join(self.standin, "descriptions")), "described\n")
        self.assertIn("window manager: stand-in", self.read(os.path.join(out, "desktop.txt")))
        self.assert_clean(out)

    def test_the_timeline_shows_where_the_time_went(self):
        out = os.path.join(self.work, "timed")
        timeline = os.path.join(self.work, "timeline")
        with unittest.mock.patch.dict(os.environ, {"PROBES_TIMELINE": timeline}):
            status, log = self.probes("shown", "fine", "--out", out)
        self.assertEqual(status, 0, log)
        phases = {}
        for line in self.read(timeline).splitlines():
            start, end, where, what = line.split(" ", 3)
            self.assertLessEqual(float(start), float(end), line)
            phases[what] = (float(start), float(end), where)
        for what in ("imports", "display start", "description", "program shown", "values shown",
                     "program fine", "values fine", "display close", "run record", "values"):
            self.assertIn(what, phases)
        # The desktop is described on the first display up, before its first program; the
        # command-line program runs beside the display's worker.
        self.assertEqual(phases["description"][2], phases["program shown"][2])
        self.assertLessEqual(phases["description"][1], phases["program shown"][0])
        self.assertNotEqual(phases["program fine"][2], phases["program shown"][2])
        self.assertEqual(phases["values"][2], "run")
        self.assert_clean(out)

class DisplayFaults(FakeTree):
    def test_a_dead_display_is_restarted_once(self):
        cases = [
            # program, exit status, verdict, what the worker says
            ("server_once", 0, "ok", "the X server exited while server_once ran; running it again"),
            ("manager_once", 0, "ok", "the window manager exited while manager_once ran; running it again"),
            ("server_always", 1, "display lost", "the X server exited while server_always ran; giving up"),
        ]
        for program, expected, verdict, message in cases:
            with self.subTest(program=program):
                out = os.path.join(self.work, program)
                status, log = self.probes(program, "fine", "--out", out)
                self.assertEqual(status, expected, log)
                self.assertTrue(self.verdicts(out)[program].startswith(verdict), self.verdicts(out))
                self.assertEqual(self.verdicts(out)["fine"], "ok")
                self.assertIn(message, log)
                if verdict == "ok":
                    self.assertRegex(self.read(os.path.join(out, program + ".txt")), r"^shown on :\d+\n$")
                else:  # nothing of a dead display is kept
                    self.assertFalse(os.path.exists(os.path.join(out, program + ".txt")))
                    self.assertFalse(os.path.exists(os.path.join(out, program + ".1.png")))
                self.assert_clean(out)


    def test_a_display_that_dies_while_it_describes_the_desktop(self):
        cases = [
            # the description's display dies: once or always; desktop.txt; what the worker says
            ("once", "display: private\nwindow manager: stand-in\n", "describing it on a fresh display"),
            ("always", "display: private\n", "it stays undescribed"),
        ]
        info = os.path.join(self.build, "tools", "desktop_info")
        for when, described, message in cases:
            with self.subTest(when=when):
                self.write(info, '#!/bin/sh\nmark="$STANDIN_DIR/desktop_info.killed"\n'
                           f'if [ {when} = always ] || [ ! -e "$mark" ]; then\n'
                           '    : >"$mark"; set -- $PRIVATE_DISPLAY_PIDS; kill "$1"; sleep 1\nfi\n'
                           'echo "display: $DISPLAY"; echo "window manager: stand-in"\n')
                os.chmod(info, 0o755)
                out = os.path.join(self.work, when)
                status, log = self.probes("shown", "--out", out)
                self.assertEqual(status, 0, log)
                self.assertEqual(self.verdicts(out), {"shown": "ok"})
                self.assertIn(message, log)
                self.assertEqual(self.read(os.path.join(out, "desktop.txt")).split("window frame")[0], described)
                self.assert_clean(out)

    def test_a_stalled_window_manager_is_never_ok(self):
        cases = [
            # program, exit status, verdict, what the worker says
            ("stall_once", 0, "ok", "the window manager is stopped while stall_once ran; running it again"),
            ("stall_always", 1, "desktop did not settle (the window manager is stopped)",
             "the window manager is stopped while stall_always ran; giving up"),
        ]
        for program, expected, verdict, message in cases:
            with self.subTest(program=program):
                out = os.path.join(self.work, program)
                status, log = self.probes(program, "fine", "--out", out)
                self.assertEqual(status, expected, log)
                self.assertEqual(self.verdicts(out)[program], verdict)
                self.assertEqual(self.verdicts(out)["fine"], "ok")
                self.assertIn(message, log)
                self.assert_clean(out)

    def test_a_wait_that_ends_without_proof_is_never_ok(self):
        cases = [
            # program, exit status, verdict
            ("unsettled_once", 0, "ok"),
            ("unsettled_always", 1, "desktop did not settle (measurement unproven: 1 of 1 wait for a "
                                    "settled desktop ended by the safety bound (first: no answer from "
                                    "the window manager))"),
            ("no_record", 1, "the probe kit left no sound record of the run"),
        ]
        for program, expected, verdict in cases:
            with self.subTest(program=program):
                out = os.path.join(self.work, program)
                status, log = self.probes(program, "--out", out)
                self.assertEqual(status, expected, log)
                self.assertTrue(self.verdicts(out)[program].startswith(verdict), self.verdicts(out))
                self.assert_clean(out)

    def test_a_picture_that_cannot_be_written_ends_the_run(self):
        out = os.path.join(self.work, "lost")
        status, log = self.probes("picture_lost", "fine", "--jobs", "1", "--out", out)
        self.assertEqual(status, 1, log)
        self.assertIn("cannot write the picture picture_lost.1.png: No space left on device; the run ends",
                      log)
        self.assertEqual(self.verdicts(out)["picture_lost"],
                         "cannot write the picture picture_lost.1.png: No space left on device")
        self.assertNotIn("picture_lost.txt", os.listdir(out))
        self.assert_clean(out)

    def test_a_display_that_does_not_start(self):
        broken = os.path.join(self.work, "broken")
        self.write(os.path.join(broken, "Xvfb"), "#!/bin/sh\necho 'no screens found' >&2\nexit 1\n")
        os.chmod(os.path.join(broken, "Xvfb"), 0o755)
        out = os.path.join(self.work, "broken-out")
        status, log = self.probes("shown", "fine", "--out", out, path=broken)
        self.assertEqual(status, 1, log)
        self.assertEqual(self.verdicts(out), {
            "fine": "ok", "shown": "display lost (no private display: Xvfb did not start: no screens found)"})
        self.assert_clean(out)


class Interruptions(FakeTree):
    def test_a_signal_stops_everything_and_keeps_what_was_measured(self):
        cases = [
            # signal, to the whole process group, exit status
            (signal.SIGINT, False, 130),
            (signal.SIGTERM, False, 143),
            (signal.SIGTERM, True, 143),
            (signal.SIGHUP, False, 129),
        ]
        for number, group, expected in cases:
            with self.subTest(signal=number.name, group=group):
                out = os.path.join(self.work, f"{number.name}-{group}")
                started = os.path.join(self.standin, "hang.started")
                if os.path.exists(started):
                    os.unlink(started)
                process = self.start("fine", "hang", "--jobs", "2", "--out", out)
                deadline = time.monotonic() + 30
                while not os.path.exists(started) and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertTrue(os.path.exists(started), "the hanging program never started")
                time.sleep(0.2)
                sent = time.monotonic()
                (os.killpg if group else os.kill)(process.pid, number)
                log, _ = process.communicate(timeout=30)
                self.assertLess(time.monotonic() - sent, 2.0)
                self.assertEqual(process.returncode, expected, log)
                self.assertEqual(self.verdicts(out), {"fine": "ok", "hang": "interrupted"})
                self.assertNotIn("hang.1.png", os.listdir(out))
                self.assertIn("hang", self.read(os.path.join(out, "summary.txt")))
                self.assertIn(f"partial results in {out}", log.splitlines()[-1])
                self.assert_clean(out)


    def test_a_signal_while_displays_start_ends_the_run(self):
        # dpkg answering the font look-up as on a loaded machine: slowly. Each call
        # leaves a line, which also shows the look-up is made once per run.
        slow = os.path.join(self.work, "slow")
        calls = os.path.join(self.standin, "dpkg-query.calls")
        self.write(os.path.join(slow, "dpkg-query"),
                   '#!/bin/sh\necho "$*" >>"$STANDIN_DIR/dpkg-query.calls"\nsleep 0.4\n'
                   'exec /usr/bin/dpkg-query "$@"\n')
        os.chmod(os.path.join(slow, "dpkg-query"), 0o755)
        with open(os.path.join(self.checks, "__init__.py"), "a") as file:
            file.write("ROWS['shown_too'] = ROWS['shown']\n")
        shutil.copy(os.path.join(self.build, "desktop", "shown"), os.path.join(self.build, "desktop", "shown_too"))
        self.write(os.path.join(self.tree, "catalog.txt"), CATALOG + "desktop  shown_too  probe  -\n")
        arguments = ["fine", "shown", "shown_too", "--jobs", "2"]
        status, log = self.probes(*arguments, "--out", os.path.join(self.work, "whole"), path=slow)
        self.assertEqual(status, 0, log)
        # Two displays (the first up describes the desktop), one look-up of each kind.
        self.assertEqual(len(self.read(calls).splitlines()), 2, self.read(calls))
        arguments.append("hang")  # the run lasts until the signal
        rounds = int(os.environ.get("PROBES_TEST_INTERRUPTS", "6"))
        randomly = random.Random(os.environ.get("PROBES_TEST_SEED"))
        for round in range(rounds):
            moment = randomly.uniform(0, 3)
            with self.subTest(round=round, moment=f"{moment:.2f} s"):
                out = os.path.join(self.work, f"interrupted-{round}")
                process = self.start(*arguments, "--out", out, path=slow)
                time.sleep(moment)
                sent = time.monotonic()
                os.killpg(process.pid, signal.SIGTERM)
                log, _ = process.communicate(timeout=30)
                self.assertLess(time.monotonic() - sent, 2.0, log)
                # Before Python runs the runner the signal itself ends it, which a shell
                # reports as the same status.
                self.assertIn(process.returncode, (128 + signal.SIGTERM, -signal.SIGTERM), log)
                if process.returncode > 0:
                    self.assertIn("probes: interrupted by SIGTERM", log)
                self.assertNotIn("missing", log)
                self.assertNotIn("display lost", log)
                if os.path.exists(os.path.join(out, "run.json")):
                    self.assertLessEqual(set(self.verdicts(out).values()), {"ok", "interrupted"})
                self.assert_clean(out)

    def test_sigkill_leaves_nothing_running_and_the_next_run_sweeps(self):
        out = os.path.join(self.work, "killed")
        process = self.start("hang", "--out", out)
        self.wait_for_hang(process)
        process.kill()  # the runner alone, as the kernel or a user would
        process.communicate(timeout=30)
        deadline = time.monotonic() + 5
        while self.leftovers() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.leftovers(), [])  # X server, window manager, the program
        self.assertTrue(os.listdir(self.temporary))  # its display's folder, for now
        status, log = self.probes("fine", "--out", os.path.join(self.work, "after"))
        self.assertEqual(status, 0, log)
        self.assert_clean(out)

    def test_approve_interrupted_ends_without_a_trace(self):
        process = self.start("hang", command="approve")
        self.wait_for_hang(process)
        process.send_signal(signal.SIGINT)
        log, _ = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 130, log)
        self.assertIn("interrupted by SIGINT", log)
        self.assertNotIn("Traceback", log)
        self.assertFalse(os.path.exists(os.path.join(self.tree, "tests", "approved")))
        self.assert_clean(self.work)


class Approving(FakeTree):
    def test_an_output_that_changes_between_runs_is_not_approved(self):
        status, log = self.probes("clock", "fine", command="approve")
        self.assertEqual(status, 1, log)
        self.assertIn("NOT OK    clock: output changed in run 2", log)
        self.assertIn("new       fine", log)
        approved = os.path.join(self.tree, "tests", "approved", platforms.host_name(), "default")
        self.assertFalse(os.path.exists(os.path.join(approved, "clock.txt")))
        # What the program printed, byte for byte, and its exit status beside it.
        with open(os.path.join(approved, "fine.txt"), "rb") as file:
            self.assertEqual(file.read(), b"value 1\n")
        with open(os.path.join(approved, "run.json")) as file:
            entries = {entry["name"]: entry for entry in json.load(file)["programs"]}
        self.assertEqual((entries["fine"]["status"], entries["fine"]["lines"]), (0, 1))
        self.assert_clean(self.work)


class ResultsFolders(FakeTree):
    def mount(self, *options):
        """A tmpfs of its own (root only), unmounted at the end."""
        point = tempfile.mkdtemp(dir=self.work)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", ",".join(options), "tmpfs", point],
                              capture_output=True, text=True)
        if done.returncode != 0:
            self.skipTest(f"cannot mount a tmpfs here: {done.stderr.strip()}")
        self.addCleanup(subprocess.run, ["umount", "-l", point])
        return point

    def test_a_full_disk_ends_the_run(self):
        out = self.mount("size=64k")
        sent = time.monotonic()
        status, log = self.probes("big", "fine", "--jobs", "1", "--out", out)
        self.assertLess(time.monotonic() - sent, 20)
        self.assertEqual(status, 1, log)
        self.assertIn("No space left on device; the run ends", log)
        self.assertFalse(os.path.exists(os.path.join(out, "big.txt")))
        self.assert_clean(out)

    def test_a_folder_that_refuses_files_runs_nothing(self):
        out = self.mount("ro")
        status, log = self.probes("fine", "--out", out)
        self.assertEqual(status, 2, log)
        self.assertIn(f"--out {out} is a folder we may not write", log)
        self.assertNotIn("fine", log)
        self.assert_clean(out)

    def test_results_are_kept_unless_overwrite(self):
        out = os.path.join(self.work, "kept")
        self.assertEqual(self.probes("fine", "--out", out)[0], 0)
        status, log = self.probes("shown", "--out", out)
        self.assertEqual(status, 2, log)
        self.assertIn("already holds results; add --overwrite", log)
        self.assertEqual(self.verdicts(out), {"fine": "ok"})
        status, log = self.probes("shown", "--out", out, "--overwrite")
        self.assertEqual(status, 0, log)
        self.assertEqual(self.verdicts(out), {"shown": "ok"})
        self.assertFalse(os.path.exists(os.path.join(out, "fine.txt")))
        # A folder of something else is never emptied.
        other = os.path.join(self.work, "other")
        self.write(os.path.join(other, "notes"), "mine\n")
        status, log = self.probes("fine", "--out", other, "--overwrite")
        self.assertEqual(status, 2, log)
        self.assertEqual(os.listdir(other), ["notes"])
        self.assert_clean(out)

    def test_approved_outputs_are_never_overwritten(self):
        status, log = self.probes("fine", command="approve")
        self.assertEqual(status, 0, log)
        approved = os.path.join(self.tree, "tests", "approved", platforms.host_name(), "default")
        before = {name: self.read(os.path.join(approved, name)) for name in os.listdir(approved)}
        for arguments in ([], ["--overwrite"]):
            with self.subTest(arguments=arguments):
                status, log = self.probes("fine", "--out", approved, *arguments)
                self.assertEqual(status, 2, log)
                self.assertIn("holds approved outputs, which only probes approve writes", log)
                self.assertEqual({name: self.read(os.path.join(approved, name))
                                  for name in os.listdir(approved)}, before)

    def test_overwrite_replaces_only_what_a_run_wrote(self):
        out = os.path.join(self.work, "mine")
        self.assertEqual(self.probes("fine", "--out", out)[0], 0)
        self.write(os.path.join(out, "notes.txt"), "mine\n")
        self.write(os.path.join(out, "mydata", "keep.txt"), "mine\n")
        home = os.path.join(self.work, "home")
        self.write(os.path.join(home, "desktop.txt"), "stray\n")
        self.write(os.path.join(home, ".bashrc"), "mine\n")
        for folder, named in ((out, "mydata"), (home, ".bashrc")):
            with self.subTest(folder=folder):
                before = sorted(os.listdir(folder))
                status, log = self.probes("fine", "--out", folder, "--overwrite")
                self.assertEqual(status, 2, log)
                self.assertIn(named, log)
                self.assertEqual(sorted(os.listdir(folder)), before)
        self.assertEqual(self.read(os.path.join(out, "mydata", "keep.txt")), "mine\n")

    def test_a_folder_in_use_is_refused_at_once(self):
        out = os.path.join(self.work, "busy")
        self.assertEqual(self.probes("fine", "--out", out)[0], 0)
        first = self.start("hang", "--out", out, "--overwrite")
        self.wait_for_hang(first)
        status, log = self.probes("fine", "--out", out, "--overwrite")
        self.assertEqual(status, 2, log)
        self.assertIn("in use by another run", log)
        first.send_signal(signal.SIGINT)
        first.communicate(timeout=30)
        self.assertEqual(self.verdicts(out), {"hang": "interrupted"})
        self.assert_clean(out)

    def test_a_run_from_the_root_folder_without_home(self):
        out = os.path.join(self.work, "rootless")
        status, log = self.probes("fine", "shown", "--out", out, cwd="/", unset=("HOME",))
        self.assertEqual(status, 0, log)
        self.assertEqual(self.verdicts(out), {"fine": "ok", "shown": "ok"})
        self.assert_clean(out)

    def test_runs_started_together_get_folders_of_their_own(self):
        runs = [self.start("fine", "clock") for _ in range(3)]
        for process in runs:
            log, _ = process.communicate(timeout=60)
            self.assertEqual(process.returncode, 0, log)
        folders = os.listdir(os.path.join(self.tree, "results"))
        self.assertEqual(len(folders), 3, folders)
        for folder in folders:
            out = os.path.join(self.tree, "results", folder)
            self.assertEqual(self.verdicts(out), {"fine": "ok", "clock": "ok"})
            self.assert_clean(out)


class MatrixFiles(FakeTree):
    def test_a_line_that_is_not_a_desktop_is_refused(self):
        pwned = os.path.join(self.work, "pwned")
        matrix = os.path.join(self.work, "matrix")
        cases = [
            # the offending line, the word the error names
            (f"x touch {pwned}", "'touch' is not a desktop option"),
            (f"a --screen 800x600 -- touch {pwned}", "'--' is not a desktop option"),
            ("--scale 2", "'--scale' is no desktop name"),
            (f"x `touch {pwned}`", "'`touch' is not a desktop option"),
            (f"b --theme $(touch {pwned})", "pwned)' is not a desktop option"),
            ("e --theme '$(touch x)'", "unknown GTK 3 theme '$(touch x)'"),
            ("c --no-wm", "'--no-wm' is not a desktop option"),
            ("d --scale", "--scale needs a value"),
            (".. --scale 2", "'..' is no desktop name"),
            (". --scale 2", "'.' is no desktop name"),
        ]
        for line, message in cases:
            with self.subTest(line=line):
                self.write(matrix, f"# desktops\nplain\n{line}\n")
                out = os.path.join(self.work, "matrix-out")
                status, log = self.probes("fine", "--matrix", matrix, "--out", out)
                self.assertEqual(status, 2, log)
                self.assertIn(f"{matrix}:3: ", log)
                self.assertIn(message, log)
                self.assertFalse(os.path.exists(pwned))
                self.assertFalse(os.path.exists(out))
                self.assert_clean(out)

    def test_a_failure_on_any_desktop_fails_the_run(self):
        # `related` holds on --scale 2 only: the first desktop fails, the last passes.
        matrix = os.path.join(self.work, "matrix")
        self.write(matrix, "plain\nlarge --scale 2\n")
        out = os.path.join(self.work, "matrix-out")
        status, log = self.probes("related", "--matrix", matrix, "--out", out)
        self.assertEqual(status, 1, log)
        self.assertIn("probes: desktop 1 of 2: plain", log)
        self.assertIn("probes: desktop 2 of 2: large (--scale 2)", log)
        self.assertIn("matrix: 2 desktops, 1 all ok, failures on plain (1 failed)", log)
        self.assertEqual(self.verdicts(os.path.join(out, "large")), {"related": "ok"})
        self.assert_clean(out)

    def test_matrix_files_that_are_no_text_files_are_refused(self):
        huge = os.path.join(self.work, "huge")
        self.write(huge, "plain\n" + "# padding\n" * 10000)
        for path, message in (("/dev/zero", "is not a file"), (huge, "larger than 64 KiB"),
                              (self.work, "is not a file")):
            with self.subTest(path=path):
                status, log = self.probes("fine", "--matrix", path)
                self.assertEqual(status, 2, log)
                self.assertIn(message, log)
                self.assertEqual(len(log.strip().splitlines()), 1, log)

    def test_every_bad_line_is_named(self):
        matrix = os.path.join(self.work, "matrix")
        self.write(matrix, "plain\nx touch it\n--scale 2\ny --screen 800x600 -- touch it\n")
        status, log = self.probes("fine", "--matrix", matrix)
        self.assertEqual(status, 2, log)
        for number, word in ((2, "'touch'"), (3, "'--scale'"), (4, "'--'")):
            self.assertRegex(log, rf"(?m)^probes: {re.escape(matrix)}:{number}: {re.escape(word)}")


class NotesAndSweeps(FakeTree):
    def test_a_note_is_kept_beside_an_ok_verdict(self):
        out = os.path.join(self.work, "noted")
        status, log = self.probes("noted", "fine", "--out", out)
        self.assertEqual(status, 0, log)
        self.assertIn("note: noted: the value is 7", log)
        self.assertEqual(self.verdicts(out), {"noted": "ok", "fine": "ok"})
        with open(os.path.join(out, "run.json")) as file:
            programs = {entry["name"]: entry for entry in json.load(file)["programs"]}
        self.assertEqual(programs["noted"]["notes"], ["the value is 7"])  # the silent one says nothing
        self.assertNotIn("notes", programs["fine"])
        self.assertRegex(self.read(os.path.join(out, "summary.txt")),
                         r"(?m)^noted .* ok \(note: the value is 7\)$")

    def test_a_sweep_lists_every_failed_relation_by_desktop(self):
        desktops = os.path.join(self.work, "desktops")
        self.write(desktops, "plain\nlarge --scale 2\nunused --scale 3\n")
        out = os.path.join(self.work, "sweep")
        status, log = self.probes("related", "related_anywhere", "noted", "--desktops", desktops,
                                  "--only", "plain,large", "--out", out, command="sweep")
        self.assertEqual(status, 1, log)
        self.assertEqual(self.read(os.path.join(out, "matrix.txt")), "plain\nlarge\n")
        plain, large = log.split("\nplain (")[1].split("\nlarge (")
        # What guards fails the desktop; a relation of the default desktop elsewhere and a
        # note fail nothing and are listed all the same.
        self.assertIn("related: FAILED [default desktop only] a relation of the default desktop", plain)
        self.assertIn("related: fails nothing [default desktop only] a relation of the default desktop",
                      large)
        for desktop in (plain, large):
            self.assertIn("related_anywhere: FAILED [a toolkit property] a relation of any desktop", desktop)
            self.assertIn("noted: fails nothing [note] the value is 7", desktop)
        self.assertIn("related [default desktop only] a relation of the default desktop: plain, large", log)
        self.assert_clean(out)

    def test_a_sweep_where_everything_holds_passes(self):
        desktops = os.path.join(self.work, "desktops")
        self.write(desktops, "plain\nlarge --scale 2\n")
        out = os.path.join(self.work, "sweep")
        status, log = self.probes("fine", "related_oracle", "--desktops", desktops, "--out", out,
                                  command="sweep")
        # A command-line program prints the same on every desktop: what holds on the
        # default desktop guards on all of them.
        self.assertEqual(status, 1, log)
        self.assertEqual(log.count("related_oracle: FAILED [default desktop only]"), 2, log)
        status, log = self.probes("fine", "--desktops", desktops, "--out", os.path.join(self.work, "ok"),
                                  command="sweep")
        self.assertEqual(status, 0, log)
        self.assertIn("relations that failed, and notes that spoke, anywhere: none", log)
        self.assertIn("sweep: every program ok on all 2 desktops", log)

    def test_a_sweep_refuses_bad_arguments_before_anything_runs(self):
        desktops = os.path.join(self.work, "desktops")
        self.write(desktops, "plain\n")
        for arguments, message in ((["--only", "nowhere"], "no desktop named 'nowhere'"),
                                   (["--jobs", "0"], "--jobs takes a whole number"),
                                   (["--colour", "red"], "unknown option '--colour'")):
            with self.subTest(arguments=arguments):
                out = os.path.join(self.work, "refused")
                status, log = self.probes("fine", "--desktops", desktops, "--out", out, *arguments,
                                          command="sweep")
                self.assertEqual(status, 2, log)
                self.assertIn(message, log)
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    main()
