"""Starting a program through the build's launcher (tools/launcher) against the
runner's fallback (a preexec_fn): the same verdicts, the same process as the program
sees it, and the program gone with the runner however the runner ends.

    python3 test_launcher.py [unittest options]   (needs the build's tools/launcher)
"""
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from probetest import BUILD, ROOT, main
from runner.running.execute import execute, launcher_of

LAUNCHER = launcher_of(BUILD)
WAYS = {"launcher": LAUNCHER, "preexec_fn": None}

# What a program sees of its process, as JSON on its standard output.
INTROSPECT = """\
import ctypes, json, os, sys
prctl = ctypes.CDLL(None, use_errno=True).prctl
signal = ctypes.c_int(-1)
prctl(2, ctypes.byref(signal), 0, 0, 0)  # PR_GET_PDEATHSIG
# The listing's own descriptor is closed by the time it is looked at.
fds = sorted(int(fd) for fd in os.listdir("/proc/self/fd") if os.path.exists(f"/proc/self/fd/{fd}"))
with open("/proc/self/status") as file:
    status = dict(line.rstrip("\\n").split(":\\t", 1) for line in file if ":\\t" in line)
json.dump({"argv": sys.argv, "env": dict(os.environ), "fds": fds, "pid": os.getpid(),
           "ppid": os.getppid(), "pgid": os.getpgid(0), "sid": os.getsid(0),
           "pdeathsig": signal.value, "cwd": os.getcwd(),
           "masks": [status[name] for name in ("SigBlk", "SigIgn")]}, sys.stdout)
"""

# A runner-like parent: starts the program through execute() (from a worker thread, as
# a run does, or the main one) and waits for it; the test kills it with SIGKILL.
PARENT = """\
import os, sys, threading
sys.path.insert(0, os.path.join(sys.argv[1], "tools"))
from runner.running.execute import execute
launcher, threaded, program = sys.argv[2] or None, sys.argv[3] == "thread", sys.argv[4:]
work = lambda: execute(program, dict(os.environ), 300, threading.Event(), launcher=launcher)
if threaded:
    worker = threading.Thread(target=work)
    worker.start()
    worker.join()
else:
    work()
"""


def write_program(folder, name, text, mode=0o755):
    path = os.path.join(folder, name)
    with open(path, "w") as file:
        file.write(text)
    os.chmod(path, mode)
    return path


def gone(pid):
    """Whether process `pid` has ended (a zombie not yet reaped counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as file:
            return file.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except FileNotFoundError:
        return True


def kill_if_alive(pid):
    """Kills `pid` unless it ended; it may end between the look and the kill."""
    try:
        if not gone(pid):
            os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class Launcher(unittest.TestCase):
    def setUp(self):
        self.assertIsNotNone(LAUNCHER, f"no launcher built in {BUILD}")
        self.folder = tempfile.mkdtemp(prefix="launcher-test.")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.folder])
        self.marker = os.path.join(self.folder, "ran")

    def both(self, argv, env=None, timeout=30):
        """The Run of `argv` each way: {way: Run}."""
        env = dict(os.environ) if env is None else env
        return {way: execute(argv, env, timeout, threading.Event(), launcher=path)
                for way, path in WAYS.items()}

    def test_a_program_that_cannot_start_gets_the_same_verdict_and_never_runs(self):
        touch = f"#!/bin/sh\n: >'{self.marker}'\n"
        cases = [
            # name, file text (None: no file), mode, the system's error
            ("missing file", None, 0o755, "No such file or directory"),
            ("not executable", touch, 0o644, "Permission denied"),
            # A shell would run it as a script; the runner never does.
            ("text of no known format", f": >'{self.marker}'\n", 0o755, "Exec format error"),
            ("no program but a binary's first bytes", "\x7fELF, but not quite\n", 0o755, "Exec format error"),
            ("its interpreter missing", f"#!{self.folder}/no-such-shell\n: >'{self.marker}'\n", 0o755,
             "No such file or directory"),
            ("a folder", "folder", 0o755, "Permission denied"),
        ]
        for name, text, mode, error in cases:
            with self.subTest(name):
                path = os.path.join(self.folder, name.replace(" ", "_"))
                if text == "folder":
                    os.mkdir(path)
                elif text is not None:
                    write_program(self.folder, os.path.basename(path), text, mode)
                runs = self.both([path, "an argument"])
                for way, run in runs.items():
                    self.assertEqual(run.not_started, f"{error} ({path})", way)
                    self.assertEqual((run.status, run.signal, run.stdout, run.stderr), (None, None, b"", b""), way)
                self.assertFalse(os.path.exists(self.marker), "a file that cannot start ran")

    def test_every_way_a_program_ends_gives_the_same_run(self):
        cases = [
            # name, argv, status, signal, standard output
            ("exit 0 with output", ["/bin/sh", "-c", "printf 'a\\nb'; echo err >&2"], 0, None, b"a\nb"),
            # The launcher's own status when it cannot start a program: from the program,
            # still the program's.
            ("exit 127 of its own", ["/bin/sh", "-c", "exit 127"], 127, None, b""),
            ("exit 127 after a word", ["/bin/sh", "-c", "echo 'exec 2' >&2; exit 127"], 127, None, b""),
            ("killed", ["/bin/sh", "-c", "echo before; kill -KILL $$"], None, signal.SIGKILL, b"before\n"),
            ("crashed", ["/bin/sh", "-c", "kill -SEGV $$"], None, signal.SIGSEGV, b""),
            # No slash: found on PATH as before (the launcher is not used for it).
            ("a name found on PATH", ["sh", "-c", "exit 3"], 3, None, b""),
        ]
        for name, argv, status, number, stdout in cases:
            with self.subTest(name):
                runs = self.both(argv)
                for way, run in runs.items():
                    self.assertEqual((run.status, run.signal, run.stdout, run.not_started),
                                     (status, number, stdout, ""), way)
                self.assertEqual(runs["launcher"].stderr, runs["preexec_fn"].stderr)
        with self.subTest("timed out"):
            runs = self.both(["/bin/sh", "-c", "exec sleep 30"], timeout=0.3)
            self.assertEqual([run.timed_out for run in runs.values()], [True, True])

    def test_the_program_sees_the_same_process(self):
        program = write_program(self.folder, "introspect", f"#!{sys.executable}\n{INTROSPECT}")
        argv = [program, "", " spaced  out ", "\u00fc\u00f1\u00ee", "-c", "$HOME", "*"]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "EMPTY": "", "VALUE": "a=b c",
               "LANG": "C.UTF-8", "SPACED": " x "}
        seen = {}
        for way, run in self.both(argv, env).items():
            self.assertEqual((run.status, run.not_started), (0, ""), (way, run.stderr))
            seen[way] = json.loads(run.stdout)
        for way, process in seen.items():
            with self.subTest(way):
                self.assertEqual(process["argv"], argv)
                self.assertEqual(process["env"], env)
                self.assertEqual(process["fds"], [0, 1, 2])  # the report pipe closed at exec
                self.assertEqual((process["sid"], process["pgid"]), (process["pid"], process["pid"]))
                self.assertEqual(process["ppid"], os.getpid())
                self.assertEqual(process["pdeathsig"], signal.SIGKILL)
        for key in ("argv", "env", "fds", "cwd", "pdeathsig", "masks"):
            self.assertEqual(seen["launcher"][key], seen["preexec_fn"][key], key)

    def test_the_program_dies_with_a_killed_runner(self):
        cases = [
            # name, the launcher (None: the fallback), started from a worker thread
            ("launcher, worker thread", LAUNCHER, True),
            ("launcher, main thread", LAUNCHER, False),
            ("fallback, worker thread", None, True),
        ]
        for name, launcher, threaded in cases:
            with self.subTest(name):
                pid_file = os.path.join(self.folder, name.replace(" ", "_").replace(",", ""))
                program = write_program(self.folder, "sleeper", f"#!/bin/sh\necho $$ >'{pid_file}.new'\n"
                                        f"mv '{pid_file}.new' '{pid_file}'\nexec sleep 300\n")
                parent = subprocess.Popen([sys.executable, "-c", PARENT, ROOT, launcher or "",
                                           "thread" if threaded else "main", program],
                                          stdin=subprocess.DEVNULL, start_new_session=True)
                self.addCleanup(lambda parent=parent: parent.kill() or parent.wait())
                deadline = time.monotonic() + 30
                while not os.path.exists(pid_file) and time.monotonic() < deadline and parent.poll() is None:
                    time.sleep(0.02)
                self.assertTrue(os.path.exists(pid_file), f"the program never started (runner: {parent.poll()})")
                with open(pid_file) as file:
                    pid = int(file.read())
                self.addCleanup(kill_if_alive, pid)
                self.assertFalse(gone(pid), "the program ended before its runner was killed")
                parent.kill()
                parent.wait()
                deadline = time.monotonic() + 10
                while not gone(pid) and time.monotonic() < deadline:
                    time.sleep(0.02)
                self.assertTrue(gone(pid), "the program outlived its runner")

    def test_a_launcher_whose_parent_is_not_the_runner_runs_nothing(self):
        program = write_program(self.folder, "toucher", f"#!/bin/sh\n: >'{self.marker}'\n")
        read_end, write_end = os.pipe()
        try:
            # As if the runner had died before the signal was armed: another parent.
            done = subprocess.run([LAUNCHER, str(os.getppid()), str(write_end), program],
                                  pass_fds=(write_end,), stdin=subprocess.DEVNULL, timeout=30)
            os.close(write_end)
            write_end = None
            self.assertEqual(os.read(read_end, 100), b"")
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        self.assertEqual(done.returncode, 125)
        self.assertFalse(os.path.exists(self.marker))

    def test_a_launcher_called_wrongly_runs_nothing(self):
        program = write_program(self.folder, "toucher", f"#!/bin/sh\n: >'{self.marker}'\n")
        parent = str(os.getpid())
        cases = [
            # name, arguments after the launcher (the runner's own pid is the parent)
            ("no program", [parent, "{fd}"]),
            ("a parent that is no number", ["12x", "{fd}", program]),
            ("no parent at all", ["0", "{fd}", program]),
            ("a standard stream for the report", [parent, "1", program]),
            ("a report descriptor that is not open", [parent, "987", program]),
        ]
        for name, arguments in cases:
            with self.subTest(name):
                read_end, write_end = os.pipe()
                try:
                    done = subprocess.run([LAUNCHER] + [word.format(fd=write_end) for word in arguments],
                                          pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                          capture_output=True, timeout=30)
                finally:
                    os.close(read_end)
                    os.close(write_end)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(b"usage: launcher", done.stderr)
                self.assertFalse(os.path.exists(self.marker))

    def test_a_build_folder_without_a_launcher_has_none(self):
        cases = [("nothing there", None), ("not executable", 0o644), ("a folder", "folder")]
        for name, mode in cases:
            with self.subTest(name):
                build = tempfile.mkdtemp(dir=self.folder)
                os.makedirs(os.path.join(build, "tools"))
                path = os.path.join(build, "tools", "launcher")
                if mode == "folder":
                    os.mkdir(path)
                elif mode is not None:
                    write_program(os.path.dirname(path), "launcher", "#!/bin/sh\n", mode)
                self.assertIsNone(launcher_of(build))


if __name__ == "__main__":
    main()
