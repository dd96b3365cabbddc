"""The approved outputs' machinery on a scratch approved folder (an oracle's cases, so
that it runs fast), and the private display's fixed fonts.

    python3 test_approved.py [unittest options]   (the build: PROBES_BUILD_DIR, else build/)
"""
import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from probetest import DESKTOP_INFO, PRIVATE_DISPLAY, PROGRAMS, main

import check_approved
from runner.running import approve, approved_outputs, cases
from runner.data import compare, values

PROGRAM = "stripline_reference_table"
DESKTOP = approved_outputs.DESKTOPS[0]


def quietly(function, *args):
    """Calls function(*args); returns (its result, what it printed)."""
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        result = function(*args)
    return result, printed.getvalue()


def files_of(folder):
    """{name: (bytes, modification time)} of every file in `folder`."""
    out = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        with open(path, "rb") as file:
            out[name] = (file.read(), os.stat(path).st_mtime_ns)
    return out


class ScratchApproved(unittest.TestCase):
    """Approves the oracle into a scratch folder, then edits what was approved as a
    wrong change would and checks what the test and `probes approve` make of it."""

    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="test-approved.")
        self.addCleanup(work.cleanup)
        self.saved = approved_outputs.APPROVED
        approved_outputs.APPROVED = work.name
        self.addCleanup(setattr, approved_outputs, "APPROVED", self.saved)
        self.program = PROGRAMS[PROGRAM]
        self.cases = approved_outputs.cases_on(DESKTOP, [self.program])
        self.folder = approved_outputs.folder_of(DESKTOP)
        ok, printed = quietly(approve.approve_desktop, DESKTOP, self.cases, False)
        self.assertTrue(ok, printed)
        self.output = os.path.join(self.folder, PROGRAM + ".txt")

    def edit(self, path, old, new):
        with open(path, encoding="utf-8") as file:
            text = file.read()
        self.assertIn(old, text)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text.replace(old, new, 1))

    def test_unchanged_output_passes_and_approving_again_writes_nothing(self):
        self.assertEqual(check_approved.check(PROGRAM, DESKTOP), [])
        before = files_of(self.folder)
        ok, printed = quietly(approve.approve_desktop, DESKTOP, self.cases, False)
        self.assertTrue(ok)
        self.assertIn(f"same      {PROGRAM}", printed)
        self.assertEqual(files_of(self.folder), before)

    def test_a_moved_platform_fails_as_such_when_an_output_moved_with_it(self):
        """Other package versions than approved: not a wrong number but a platform that
        moved, with what moved and which outputs moved with it; with every output as
        approved it passes, the moved packages said in a note."""
        now = approved_outputs.versions_now()
        library = next(name for name in now if name.startswith("libgtk-3-0"))
        versions = os.path.join(approved_outputs.platform_folder(), approved_outputs.VERSIONS)
        # libgone1: a package platforms.txt no longer brings in.
        moved = dict(now, **{library: "3.0-1", "libgone1": "1.0"})
        cases = [
            # approved versions, whether the output was changed, the failures' lines,
            # what a passing check notes
            (now, False, [], ""),
            (moved, False, [], f"  {library}: 3.0-1 -> {now[library]}\n  no output changed with it"),
            (moved, True, [f"  {library}: 3.0-1 -> {now[library]}",
                           f"outputs that changed with it: {PROGRAM}"], None),
        ]
        for approved, edited, expected, note in cases:
            with self.subTest(moved=approved is moved, edited=edited):
                with open(versions, "w", encoding="utf-8") as file:
                    file.write(approved_outputs.versions_text(approved))
                if edited:
                    self.edit(self.output, ", 0.0016, ", ", 0.0017, ")
                printed = io.StringIO()
                with contextlib.redirect_stdout(printed):
                    failures = check_approved.check(PROGRAM, DESKTOP)
                if not expected:
                    self.assertEqual(failures, [])
                    if note:
                        self.assertIn("note: the platform moved since the outputs were approved: "
                                      "1 package(s) differ", printed.getvalue())
                        self.assertIn(note, printed.getvalue())
                        self.assertNotIn("libgone1", printed.getvalue())
                    else:
                        self.assertNotIn("moved", printed.getvalue())
                    continue
                self.assertTrue(failures[0].startswith("the platform moved since the outputs were "
                                                       "approved: 1 package(s) differ"), failures[0])
                self.assertNotIn("libgone1", "\n".join(failures))  # gone with platforms.txt, not moved
                for line in expected:
                    self.assertIn(line, failures)
                self.assertIn("This is no wrong number", failures[-1])

    def test_a_changed_number_fails_naming_the_case_and_the_number(self):
        # The approved value 0.0016 (plane spacing) stands where 0.0017 was approved.
        self.edit(self.output, ", 0.0016, ", ", 0.0017, ")
        failures = check_approved.check(PROGRAM, DESKTOP)
        self.assertTrue(failures)
        self.assertIn(f"{PROGRAM}: output differs from the approved one in 1 line(s)", failures[0])
        self.assertIn("0.0017 -> 0.0016 (-0.0001)", "\n".join(failures))

    def test_an_exit_status_other_than_approved_fails(self):
        self.edit(os.path.join(self.folder, "run.json"), '"status": 0', '"status": 7')
        self.assertIn(f"{PROGRAM}: exit status 0, approved 7",
                      check_approved.check(PROGRAM, DESKTOP))

    def test_the_approved_folder_is_a_results_folder(self):
        compared, printed = quietly(compare.command, [self.folder, self.folder])
        self.assertEqual(compared, 0, printed)
        self.assertIn("all 1 identical", printed)

    def test_another_desktop_fails_saying_so_and_what_to_do(self):
        record = os.path.join(self.folder, "desktop.txt")
        with open(record, encoding="utf-8") as file:
            gtk = next(line for line in file.read().splitlines() if line.startswith("GTK: "))
        self.edit(record, gtk, "GTK: 3.0.0")
        failures = check_approved.check(PROGRAM, DESKTOP)
        text = "\n".join(failures)
        self.assertIn("desktop differs from the one the outputs were approved on", text)
        self.assertIn(f"GTK: 3.0.0 -> {gtk[len('GTK: '):]}", text)
        self.assertIn("./probes approve", text)

    def test_a_missing_approved_output_fails(self):
        os.remove(self.output)
        failures = check_approved.check(PROGRAM, DESKTOP)
        self.assertEqual(len(failures), 1)
        self.assertIn(f"no approved output for {PROGRAM}", failures[0])

    def test_approve_replaces_a_changed_output_of_a_case_that_ran_ok(self):
        with open(self.output, "rb") as file:
            fresh = file.read()
        self.edit(self.output, ", 0.0016, ", ", 0.0017, ")
        ok, printed = quietly(approve.approve_desktop, DESKTOP, self.cases, False)
        self.assertTrue(ok, printed)
        self.assertIn("0.0017 -> 0.0016 (-0.0001)", printed)
        with open(self.output, "rb") as file:
            self.assertEqual(file.read(), fresh)

    def test_approve_keeps_the_output_of_a_case_that_did_not_run_ok(self):
        self.edit(self.output, ", 0.0016, ", ", 0.0017, ")
        before = files_of(self.folder)
        wrong = [cases.Case(case.name, case.program, case.arguments, status=3)
                 for case in self.cases]
        ok, printed = quietly(approve.approve_desktop, DESKTOP, wrong, False)
        self.assertFalse(ok)
        self.assertIn(f"NOT OK    {PROGRAM}: exit status 0, expected 3", printed)
        self.assertEqual(files_of(self.folder), before)

    def test_naming_programs_starts_no_scale_2_outputs_where_there_are_none(self):
        scaled = approved_outputs.folder_of(approved_outputs.BY_NAME["scale2"])
        status, printed = quietly(approve.main, ["--no-build", PROGRAM])
        self.assertEqual(status, 0, printed)
        self.assertIn(f"same      {PROGRAM}", printed)
        self.assertIn("== scale2 desktop: no approved outputs yet", printed)
        self.assertFalse(os.path.exists(scaled))

    def test_on_another_desktop_naming_programs_approves_nothing(self):
        self.edit(os.path.join(self.folder, "desktop.txt"), "screen: ", "screen: 1")
        self.edit(self.output, ", 0.0016, ", ", 0.0017, ")
        before = files_of(self.folder)
        ok, printed = quietly(approve.approve_desktop, DESKTOP, self.cases, False)
        self.assertFalse(ok)
        self.assertIn("nothing approved here", printed)
        self.assertEqual(files_of(self.folder), before)


# Colours a program reads at scale 2 that are no flat fill, so that twice the
# pixels may paint them otherwise: an edge, a glyph or an icon drawn at device
# resolution, or a place the layout at scale 2 moved onto another widget.
NOT_FLAT = {
    "chooser_paint_readback/rendered.LIB_TREE_wxPanel/painted":
        "the rounded corner of the focused search entry's border",
    "chooser_paint_readback/rendered.wxButton_OK/painted": "a stroke of the button's label",
    "chooser_paint_readback/header_open/colour": "the search icon's edge, down the column",
    "chooser_paint_readback/header_runs": "the search icon's strokes, down the column",
    "chooser_paint_readback/rows.20/runs": "the search entry's icons",
    "chooser_paint_readback/rows.660/runs": "the bottom row, which the scale-2 layout moves",
}


def colours_of(folder):
    """{key: colour, or a run's colours in order} of every colour a folder's
    programs printed."""
    found = {}
    for record in values.read_folder(folder):
        for entry in record["lines"]:
            for value in entry["values"]:
                if value["kind"] == "colour":
                    found[value["key"]] = value["value"]
                elif value["kind"] == "runs":
                    found[value["key"]] = [colour for _, _, colour in value["value"] or []]
    return found


class ScaleTwo(unittest.TestCase):
    """Every flat fill a program reads on the default desktop reads the same at
    scale 2 (their approved outputs; the approved_scale2 test holds the programs to
    them): read-back addresses a logical pixel, whatever the device pixels."""

    def test_flat_fills_read_the_same_colour_at_scale_2(self):
        default = approved_outputs.folder_of(approved_outputs.BY_NAME["default"])
        scaled = approved_outputs.folder_of(approved_outputs.BY_NAME["scale2"])
        if not os.path.isdir(scaled):
            self.skipTest(f"no approved outputs at scale 2 for this platform ({scaled})")
        one, two = colours_of(default), colours_of(scaled)
        self.assertGreater(len(one), 100)
        self.assertEqual(sorted(set(one) - set(two)), [])

        def flat(key):
            return not any(key == name or key.startswith(name + "[") for name in NOT_FLAT)
        differ = {key: (one[key], two[key]) for key in one if flat(key) and one[key] != two[key]}
        self.assertEqual(differ, {})
        # The exceptions name colours that exist and do differ.
        for name in NOT_FLAT:
            keys = [key for key in one if not flat(key) and (key == name or key.startswith(name + "["))]
            self.assertTrue(keys, name)
            self.assertTrue(any(one[key] != two[key] for key in keys), name)


def on_display(*command, options=()):
    done = subprocess.run([PRIVATE_DISPLAY, *options, "--", *command], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


class SuiteFonts(unittest.TestCase):
    SUITE = {"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif",
             "Liberation Mono", "Liberation Sans", "Liberation Serif"}

    def test_programs_see_only_the_suite_fonts_and_the_usual_generic_names(self):
        status, out, _ = on_display("fc-list", ":", "family", options=["--no-wm"])
        self.assertEqual(status, 0)
        self.assertEqual({name for line in out.splitlines() for name in line.split(",")},
                         self.SUITE)
        for generic, family in [("Sans", "DejaVu Sans"), ("Serif", "DejaVu Serif"),
                                ("Monospace", "DejaVu Sans Mono"), ("Arial", "Liberation Sans")]:
            with self.subTest(generic=generic):
                status, out, _ = on_display("fc-match", "-f", "%{family[0]}", generic,
                                            options=["--no-wm"])
                self.assertEqual((status, out), (0, family))

    def test_the_record_names_the_fonts(self):
        status, out, _ = on_display(DESKTOP_INFO,
                                    options=["--no-wm"])
        self.assertEqual(status, 0)
        line = next(line for line in out.splitlines() if line.startswith("fonts: "))
        self.assertTrue(line.startswith("fonts: suite, DejaVu Sans "), line)

    def test_the_font_is_checked_against_the_fonts_the_desktop_sees(self):
        cases = [
            # options, status
            (["--font", "Liberation Serif 11"], 0),
            (["--font", "liberation serif 11"], 0),
            (["--font", "Sans 10"], 0),
            (["--font", "Nimbus Sans 10"], 2),  # a system font, not one of the suite's
            (["--fonts", "everything"], 2),
        ]
        for options, expected in cases:
            with self.subTest(options=options):
                done = subprocess.run([PRIVATE_DISPLAY, "--check", *options],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.assertEqual(done.returncode, expected, done.stderr)
        done = subprocess.run([PRIVATE_DISPLAY, "--check", "--font", "Nimbus Sans 10"],
                              stderr=subprocess.PIPE)
        self.assertIn(b"among the suite fonts", done.stderr)


class WaylandDesktop(unittest.TestCase):
    """The Wayland session's approved outputs exist on the platforms it names only:
    elsewhere its check is skipped at once (no root is entered) and approving it is
    refused."""

    def test_checked_only_where_approved(self):
        self.assertEqual([desktop.name for desktop in approved_outputs.desktops_of("debian-12")],
                         ["default", "no_wm", "scale2", "wayland"])
        # scale2 is kept wherever its folder is (started by approving every program).
        self.assertEqual([desktop.name for desktop in approved_outputs.desktops_of("debian-13")],
                         ["default", "no_wm", "scale2"])
        done = subprocess.run([sys.executable, check_approved.__file__, "--all", "--desktop", "wayland",
                               "--platform", "debian-13"], stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=60)
        self.assertEqual((done.returncode, done.stdout.strip()),
                         (check_approved.SKIPPED, "skipped: the wayland desktop is not approved on debian-13"))

    def test_approve_takes_a_fixed_desktop_by_name(self):
        status, printed = quietly(lambda: approve.main(["--no-build", "--desktop", "nope"]))
        self.assertEqual(status, 2)


class WrongNumberOnEachDesktop(unittest.TestCase):
    """The approved outputs of the named desktops and of the Wayland session bite: a
    copy of each desktop's approved folder with the title bar made one pixel taller
    fails the check of that desktop, naming the case and the number. One program
    runs, on a real display of that desktop (its window manager or compositor)."""

    PROGRAM = "toplevel_size_trace"

    def test_a_wrong_approved_number_fails_the_desktops_check(self):
        desktops = [
            # desktop, its approved title bar, the wrong one put in its place
            ("gnome", 37, 38),
            ("kde", 37, 38),
            ("wayland", 0, 1),
        ]
        for name, approved, wrong in desktops:
            with self.subTest(desktop=name):
                desktop = approved_outputs.by_name(name)
                if not os.path.isdir(approved_outputs.folder_of(desktop)):
                    self.skipTest(f"the {name} desktop is not approved on this platform")
                with tempfile.TemporaryDirectory(prefix="test-approved.") as work:
                    copy = os.path.join(work, name)
                    shutil.copytree(approved_outputs.folder_of(desktop), copy)
                    output = os.path.join(copy, self.PROGRAM + ".txt")
                    with open(output, encoding="utf-8") as file:
                        text = file.read()
                    first = text.splitlines()[0]
                    self.assertIn(f"(title bar = {approved})", first)
                    with open(output, "w", encoding="utf-8") as file:
                        file.write(text.replace(f"(title bar = {approved})", f"(title bar = {wrong})", 1))
                    failures = check_approved.check(self.PROGRAM, desktop, copy)
                text = "\n".join(failures)
                self.assertIn(f"{self.PROGRAM}: output differs from the approved one in 1 line(s)", text)
                self.assertIn(f"title bar = {wrong} -> {approved} ({approved - wrong:+d})", text)


if __name__ == "__main__":
    main()
