"""The command line: the documented limits of `probes run`'s options are accepted
and one beyond is refused, the usage follows the table of desktop options, each of
run's switches does what it says (with the runner test's stand-in programs in a
copy of the tree), and `probes list` describes every program and ends quietly on a
closed pipe.

    python3 test_cli.py [unittest options]   (needs no build)
"""
import contextlib
import io
import json
import os
import subprocess
import unittest

from probetest import PROBES, main
from test_runner import FakeTree

from runner import catalog, cli
from runner.running import options, run


class Limits(unittest.TestCase):
    def test_the_documented_maximums_are_accepted_and_no_more(self):
        cases = [
            # option, the largest value, the setting
            ("--jobs", run.MAX_JOBS, "jobs"),
            ("--repeat", run.MAX_REPEAT, "repeat"),
            ("--timeout", run.MAX_TIMEOUT, "timeout"),
        ]
        self.assertEqual((run.MAX_JOBS, run.MAX_REPEAT, run.MAX_TIMEOUT),
                         (4 * run.CORES, 1000, 3600))
        for option, largest, field in cases:
            with self.subTest(option):
                self.assertEqual(getattr(cli.parse_run([option, str(largest)]), field), largest)
                self.assertEqual(getattr(cli.parse_run([option, "1"]), field), 1)
                for refused in (str(largest + 1), "0", "-1", "1.5", "\u0661", " 2"):
                    with self.assertRaises(run.Usage):
                        cli.parse_run([option, refused])
                self.assertIn(str(largest), cli.USAGE)

    def test_every_desktop_option_is_in_the_usage_and_taken_by_run(self):
        for option in options.OPTIONS:
            with self.subTest(option.flag):
                self.assertIn(option.flag, cli.USAGE)
                settings = cli.parse_run([option.flag, option.default])
                self.assertEqual(settings.pairs, [(option.flag, option.default)])


class Switches(FakeTree):
    """--overwrite, --no-build, --no-pictures and --headless, each with and without."""

    def test_overwrite(self):
        out = os.path.join(self.work, "out")
        self.assertEqual(self.probes("fine", "--out", out)[0], 0)
        status, log = self.probes("wrong_status", "--out", out)
        self.assertEqual(status, 2, log)
        self.assertIn("already holds results; add --overwrite", log)
        self.assertEqual(self.verdicts(out), {"fine": "ok"})
        status, log = self.probes("wrong_status", "--out", out, "--overwrite")
        self.assertEqual(status, 1, log)
        self.assertEqual(self.verdicts(out), {"wrong_status": "exit status 3, expected 0"})
        self.assertFalse(os.path.exists(os.path.join(out, "fine.txt")))
        self.assert_clean(out)

    def test_no_build(self):
        # A build that fails, and says with what it was asked.
        tools = os.path.join(self.work, "bin")
        self.write(os.path.join(tools, "cmake"), '#!/bin/sh\necho "$*" >>"$STANDIN_DIR/cmake.log"\nexit 1\n')
        # Every package installed, as `dpkg-query -W -f='${Package} ${Status}\n' NAME...`
        # says it: set-up then installs nothing.
        self.write(os.path.join(tools, "dpkg-query"),
                   '#!/bin/sh\nshift 2\nfor name; do echo "$name install ok installed"; done\n')
        for name in ("cmake", "dpkg-query"):
            os.chmod(os.path.join(tools, name), 0o755)
        asked = os.path.join(self.standin, "cmake.log")
        built = os.path.join(self.work, "built")
        status, log = self.probes("fine", "--out", built, path=tools, build=True)
        self.assertEqual(status, 1, log)
        self.assertIn("the build failed; nothing was run", log)
        self.assertNotIn("installing", log)
        self.assertFalse(os.path.exists(os.path.join(built, "fine.txt")))
        self.assertTrue(os.path.exists(asked), log)
        os.unlink(asked)
        status, log = self.probes("fine", "--out", os.path.join(self.work, "not-built"), path=tools)
        self.assertEqual(status, 0, log)
        self.assertFalse(os.path.exists(asked), "--no-build built")
        self.assert_clean(built)

    def test_no_pictures(self):
        for switches, pictured in (([], ["shown.1.png"]), (["--no-pictures"], [])):
            with self.subTest(switches=switches):
                out = os.path.join(self.work, "pictures" if pictured else "none")
                status, log = self.probes("shown", "--out", out, *switches)
                self.assertEqual(status, 0, log)
                self.assertEqual([name for name in os.listdir(out) if name.endswith(".png")], pictured)
                with open(os.path.join(out, "values.json")) as file:
                    self.assertEqual(json.load(file)["errors"], [])
                self.assert_clean(out)

    def test_headless(self):
        # DISPLAY names a display nobody serves: only --headless runs, on a private one.
        elsewhere = ":4711"
        out = os.path.join(self.work, "headless")
        status, log = self.probes("shown", "--out", out, display=elsewhere)
        self.assertEqual(status, 1, log)
        self.assertIn(f"cannot open the display {elsewhere}", log)
        self.assertFalse(os.path.exists(os.path.join(out, "shown.txt")))
        status, log = self.probes("shown", "--jobs", "2", "--out", out, display=elsewhere)
        self.assertEqual(status, 2, log)
        self.assertIn("add --headless", log)
        status, log = self.probes("shown", "--headless", "--jobs", "2", "--out", out, display=elsewhere)
        self.assertEqual(status, 0, log)
        self.assertEqual(self.verdicts(out), {"shown": "ok"})
        desktop = self.read(os.path.join(out, "desktop.txt")).splitlines()
        self.assertEqual(desktop[:2], ["display: private", "window manager: stand-in"])
        self.assertNotIn(elsewhere, self.read(os.path.join(out, "shown.txt")))
        self.assert_clean(out)


class Listing(unittest.TestCase):
    def test_every_program_with_what_it_measures(self):
        done = subprocess.run([PROBES, "list"], capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        programs = catalog.load()
        self.assertEqual(len(lines), len(programs))
        for line, program in zip(lines, programs):
            self.assertEqual(line.split()[:2], [program.name, program.subsystem])
            self.assertTrue(program.description and line.endswith(program.description), line)

    def test_the_longest_programs_start_first(self):
        programs = [program for program in catalog.load() if program.gui]
        ordered = [program.name for program in run.longest_first(programs)]
        # A renamed or removed program would silently fall back to catalogue order.
        self.assertEqual(ordered[:len(run.LONGEST_FIRST)], list(run.LONGEST_FIRST))
        rest = [program.name for program in programs if program.name not in run.LONGEST_FIRST]
        self.assertEqual(ordered[len(run.LONGEST_FIRST):], rest)

    def test_a_closed_pipe_ends_quietly(self):
        # The reader is gone before anything is written, as `| head` is soon after.
        done = subprocess.run(f"'{PROBES}' list | true", shell=True, capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.stderr, "")


class Help(unittest.TestCase):
    """--help on every command says its usage and does nothing else."""

    COMMANDS = ("run", "compare", "constants", "join", "report", "approve", "platform", "list", "test", "setup",
                "build")

    def test_every_command_says_its_usage(self):
        for command in self.COMMANDS:
            for word in cli.HELP_WORDS:
                with self.subTest(command=command, word=word):
                    out = io.StringIO()
                    with contextlib.redirect_stdout(out):
                        self.assertEqual(cli.main([command, word]), 0)
                    self.assertTrue(out.getvalue().startswith(f"usage: ./probes {command}"), out.getvalue())
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            self.assertEqual(cli.main(["compare", "results/A", "--help"]), 0)
        self.assertIn("--differences-only", out.getvalue())
        # What follows `--` belongs to the command run in a platform's root.
        self.assertFalse(cli.asks_for_help(["debian-13", "--", "ls", "--help"]))

    def test_the_commands_done_by_probes_itself(self):
        # setup, build and test are not the runner's: --help must not set up, build or test.
        for command in ("setup", "test"):
            with self.subTest(command):
                done = subprocess.run([PROBES, command, "--help"], capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(done.stdout.startswith(f"usage: ./probes {command}"), done.stdout)


if __name__ == "__main__":
    main()
