"""What the tests share: where the tests, the front command and the build are,
each program's executable as the catalogue places it, and a run on a private
display. Importing it also lets a test import the runner package (tools/runner),
the output-check table (runner.checks) among it.

The build folder is PROBES_BUILD_DIR, else build/ beside the tests (as for the
front command); CTest sets the variable for every test that needs the build.
"""
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BUILD = os.path.abspath(os.environ.get("PROBES_BUILD_DIR") or os.path.join(ROOT, "build"))
PROBES = os.path.join(ROOT, "probes")
PRIVATE_DISPLAY = os.path.join(ROOT, "tools", "private-display")
DESKTOP_INFO = os.path.join(BUILD, "tools", "desktop_info")

# The tests import the product: the runner package in tools/.
if os.path.join(ROOT, "tools") not in sys.path:
    sys.path.insert(0, os.path.join(ROOT, "tools"))

from runner import catalog  # noqa: E402

PROGRAMS = catalog.by_name()


def executable(name):
    """The built program `name`, where the catalogue puts it in the build folder."""
    return PROGRAMS[name].executable(BUILD)


def run(name, *display_options, env=None, before=(), timeout=300):
    """Runs one program on a private display of its own; returns (status, standard
    output as text). `display_options` go to the private display, `before` are words
    run on the display ahead of the program (an `env VAR=...` the display would
    otherwise clear), `env` is the environment of the whole run."""
    # The timeout only stops a program that would never end by itself.
    done = subprocess.run([PRIVATE_DISPLAY, *display_options, "--", *before, executable(name)],
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=timeout,
                          env=env)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def approved_folders(test):
    """[(platform, desktop, folder)] of every approved folder in the tree; the test
    fails when there is none, so that a check over all of them cannot pass on nothing."""
    from runner.running import approved_outputs
    found = approved_outputs.every_folder()
    if not found:
        test.fail(f"no approved outputs in {approved_outputs.APPROVED}")
    return found


def main():
    """unittest's own command line: [unittest options] [tests]."""
    unittest.main(module="__main__")
