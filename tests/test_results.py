"""Results folders: what --overwrite may remove, names that become paths, reading a
folder whole or refusing it (and any data file within a bound), and the lock of a
folder in use.

    python3 test_results.py [unittest options]   (needs no build)
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from probetest import ROOT, main

from runner import files
from runner.data import results

PROGRAMS = {"fine", "shown"}


def write(path, text="x\n"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="results-test.")
        self.addCleanup(shutil.rmtree, self.work)

    def run_folder(self, folder, names=("fine",)):
        """A run's folder as the runner writes it."""
        os.makedirs(folder, exist_ok=True)
        write(os.path.join(folder, results.DESKTOP), "display: private\n")
        for name in names:
            write(os.path.join(folder, name + ".txt"), "value 1\n")
        results.write_run(folder, results.RunRecord("now", "private",
                                                    [results.Entry(name, reason="") for name in names]))
        return folder

    def files(self):
        return sorted(os.path.relpath(os.path.join(where, name), self.work)
                      for where, _, names in os.walk(self.work) for name in names)


class Overwrite(Scratch):
    def test_only_what_a_run_wrote_is_replaced(self):
        cases = [
            # what else the folder holds (relative paths), the first one named
            ([], None),
            (["fine.1.png", "fine.1.widgets.json", "fine.stderr", "values.json", "report.html",
              "constants.csv", "report-diff/B/fine.1.png", ".run.json.partial", "fine.2.png.partial"], None),
            (["notes.txt"], "notes.txt"),
            (["mydata/keep.txt"], "mydata"),
            ([".bashrc"], ".bashrc"),
            (["fine.0.png"], "fine.0.png"),
            (["report-diff/B/notes"], "notes"),
        ]
        for extra, named in cases:
            with self.subTest(extra=extra):
                out = os.path.join(self.work, "out")
                shutil.rmtree(out, ignore_errors=True)
                self.run_folder(out)
                for name in extra:
                    write(os.path.join(out, name))
                refused = results.refusal(out, True, PROGRAMS)
                if named is None:
                    self.assertIsNone(refused)
                    results.prepare(out, True, PROGRAMS)
                    self.assertEqual(os.listdir(out), [])
                else:
                    self.assertIn(named, refused)
                    before = self.files()
                    with self.assertRaises(results.ResultsError):
                        results.prepare(out, True, PROGRAMS)
                    self.assertEqual(self.files(), before)

    def test_a_matrix_root_replaces_its_listed_desktops_only(self):
        out = os.path.join(self.work, "matrix")
        for name in ("default", "dark"):
            self.run_folder(os.path.join(out, name))
        results.write_matrix(out, ["default", "dark"])
        self.assertIsNone(results.refusal(out, True, PROGRAMS))
        write(os.path.join(out, "unlisted", "fine.txt"))
        self.assertIn("unlisted", results.refusal(out, True, PROGRAMS))
        shutil.rmtree(os.path.join(out, "unlisted"))
        write(os.path.join(out, "dark", "keep.txt"))
        self.assertIn("keep.txt", results.refusal(out, True, PROGRAMS))
        os.unlink(os.path.join(out, "dark", "keep.txt"))
        results.prepare(out, True, PROGRAMS)
        self.assertEqual(os.listdir(out), [])

    def test_folders_that_are_not_results_or_cannot_be_written(self):
        home = os.path.join(self.work, "home")
        write(os.path.join(home, "desktop.txt"))
        write(os.path.join(home, ".profile"))
        dangling = os.path.join(self.work, "dangling")
        os.symlink(os.path.join(self.work, "nowhere"), dangling)
        plain = os.path.join(self.work, "file")
        write(plain)
        cases = [
            # folder, overwrite, words of the refusal
            (home, True, ".profile, which no run wrote"),
            (self.run_folder(os.path.join(self.work, "kept")), False, "add --overwrite"),
            (dangling, True, "symbolic link that leads nowhere"),
            (plain, True, "is not a folder"),
            (os.path.join(plain, "below"), True, "cannot be made"),
        ]
        for folder, overwrite, words in cases:
            with self.subTest(folder=folder):
                self.assertIn(words, results.refusal(folder, overwrite, PROGRAMS) or "")
        self.assertIsNone(results.refusal(os.path.join(self.work, "new", "deeper"), False, PROGRAMS))


class Reading(Scratch):
    def test_a_folder_is_read_whole_or_refused_naming_the_file(self):
        good = self.run_folder(os.path.join(self.work, "good"), ["fine", "shown"])
        record = results.read_run(good)
        self.assertEqual([entry.name for entry in record.entries], ["fine", "shown"])
        # A program's notes come back as written, beside its verdict.
        noted = os.path.join(self.work, "noted")
        os.makedirs(noted)
        results.write_run(noted, results.RunRecord("now", "private", [
            results.Entry("fine", reason="", notes=["differs by 6 px"]), results.Entry("shown", reason="")]))
        self.assertEqual([entry.notes for entry in results.read_run(noted).entries], [["differs by 6 px"], []])
        self.assertEqual(results.outputs(good, record), {name: os.path.join(good, name + ".txt")
                                                         for name in ("fine", "shown")})

        def edit(change):
            def apply(folder):
                path = os.path.join(folder, results.RUN)
                with open(path, encoding="utf-8") as file:
                    document = json.load(file)
                change(document)
                write(path, json.dumps(document))
            return apply

        def replace(name, text):
            return lambda folder: write(os.path.join(folder, name), text)
        cases = [
            # damage, words of the error
            (lambda folder: os.unlink(os.path.join(folder, results.RUN)), "run.json is missing"),
            (lambda folder: os.unlink(os.path.join(folder, results.SUMMARY)), "summary.txt is missing"),
            (replace(results.RUN, '{"programs": [{"na'), "run.json is damaged"),
            (replace(results.RUN, "[]"), "no list of programs"),
            (edit(lambda document: document["programs"][0].update(name="../fine")), "without a plain name"),
            (edit(lambda document: document["programs"][0].update(verdict="ok", reason="crashed")),
             "verdict"),
            (edit(lambda document: document["programs"][0].update(status="0")), "'status' is not a number"),
            (edit(lambda document: document["programs"][0].update(notes="six px")), "notes are not texts"),
            (edit(lambda document: document["programs"][0].update(notes=[6])), "notes are not texts"),
            (replace(results.RUN, "x" * (results.MAX_RECORD_BYTES + 1)), "larger than any results file"),
        ]
        for number, (damage, words) in enumerate(cases):
            with self.subTest(words):
                folder = self.run_folder(os.path.join(self.work, f"case{number}"))
                damage(folder)
                with self.assertRaises(results.FolderError) as raised:
                    results.read_run(folder)
                self.assertIn(words, str(raised.exception))

    def test_names_become_paths_only_inside_the_folder(self):
        folder = self.run_folder(os.path.join(self.work, "run"))
        outside = os.path.join(self.work, "secret.txt")
        write(outside)
        os.symlink(outside, os.path.join(folder, "fine.1.png"))
        os.symlink("fine.txt", os.path.join(folder, "fine.2.png"))  # inside: allowed
        for name in ("..", ".", "a/b", "-x", ".hidden", "fine.1.png"):
            with self.subTest(name):
                with self.assertRaises(results.FolderError):
                    results.inside(folder, name)
        self.assertEqual(results.inside(folder, "fine.2.png"), os.path.join(folder, "fine.2.png"))

    def test_matrix_desktops_are_plain_names_of_folders_inside(self):
        root = os.path.join(self.work, "matrix")
        self.run_folder(os.path.join(root, "one"))
        cases = [
            # matrix.txt, words of the error (None: read)
            ("one\n", None),
            ("one\n..\n", "'..' is no desktop name"),
            ("../one\n", "is no desktop name"),
            ("one\ntwo\n", "names 'two', which is no folder"),
            ("# nothing\n", "names no desktop"),
        ]
        for text, words in cases:
            with self.subTest(text=text):
                write(os.path.join(root, results.MATRIX), text)
                if words is None:
                    self.assertEqual(results.desktops(root), [("one", os.path.join(root, "one"))])
                    continue
                with self.assertRaises(results.FolderError) as raised:
                    results.desktops(root)
                self.assertIn(words, str(raised.exception))


class BoundedReading(Scratch):
    """The reader every data file of the runner goes through (matrix files, desktops.txt,
    results files, a port's file, the kit's record): each caller words its refusals
    from the kind of what was wrong."""

    def test_a_file_is_read_whole_up_to_its_bound_or_refused(self):
        limit = 16

        def made(name, data):
            path = os.path.join(self.work, name)
            with open(path, "wb") as file:
                file.write(data)
            return path
        fifo = os.path.join(self.work, "fifo")
        os.mkfifo(fifo)  # opening it would wait for a writer
        text, any_kind = {"encoding": "utf-8"}, {"regular_only": False}
        cases = [
            # path, options, what comes back, or None and the kind refused
            (made("full", b"x" * limit), {}, b"x" * limit, None),
            (made("empty", b""), {}, b"", None),
            (made("text", "\u00e9t\u00e9\n".encode()), text, "\u00e9t\u00e9\n", None),
            (made("over", b"x" * (limit + 1)), {}, None, files.TOO_LARGE),
            (made("latin", b"\xe9t\xe9\n"), text, None, files.NOT_TEXT),
            (os.path.join(self.work, "none"), {}, None, files.MISSING),
            (self.work, {}, None, files.NOT_A_FILE),
            (self.work, any_kind, None, files.NOT_A_FILE),
            (fifo, {}, None, files.NOT_A_FILE),
            ("/dev/zero", {}, None, files.NOT_A_FILE),
            # Let in, a device is still read no further than the bound.
            ("/dev/zero", any_kind, None, files.TOO_LARGE),
            ("/dev/null", any_kind, b"", None),
        ]
        for path, options, content, kind in cases:
            with self.subTest(path=os.path.basename(path), **options):
                if kind is None:
                    self.assertEqual(files.read_bounded(path, limit, **options), content)
                    continue
                with self.assertRaises(files.ReadError) as raised:
                    files.read_bounded(path, limit, **options)
                self.assertEqual(raised.exception.kind, kind)
        # A folder opened is told in the system's words, which callers pass on.
        with self.assertRaises(files.ReadError) as raised:
            files.read_bounded(self.work, limit, regular_only=False)
        self.assertEqual(raised.exception.reason, "Is a directory")


class Joining(Scratch):
    """Runs made apart (a CI matrix's jobs, one folder each) joined into one matrix root."""

    def test_runs_become_a_matrix_in_the_order_named(self):
        root = os.path.join(self.work, "joined")
        for name in ("debian-12-default", "debian-13-dark", "debian-13-default"):
            self.run_folder(os.path.join(root, name))
        write(os.path.join(root, "notes", "readme.txt"))  # not a run: left out
        self.assertEqual(results.join(root), ["debian-12-default", "debian-13-dark", "debian-13-default"])
        self.assertEqual(results.join(root, ["debian-13-default", "debian-12-default"]),
                         ["debian-13-default", "debian-12-default"])
        self.assertEqual([name for name, _ in results.desktops(root)], ["debian-13-default", "debian-12-default"])

    def test_what_is_no_run_is_refused_and_nothing_written(self):
        root = os.path.join(self.work, "joined")
        self.run_folder(os.path.join(root, "a"))
        write(os.path.join(root, "damaged", "run.json"), "{")
        write(os.path.join(root, "damaged", "summary.txt"))
        os.symlink(self.run_folder(os.path.join(self.work, "elsewhere")), os.path.join(root, "link"))
        cases = [(["a", "../a"], "'../a' is no desktop name"),
                 (["a", "notes"], "no results folder of a run"),
                 (["a", "link"], "leads out of"),
                 (["a", "damaged"], "run.json is damaged"),
                 (["a", "a"], "named twice")]
        for names, words in cases:
            with self.subTest(names=names), self.assertRaises(results.FolderError) as caught:
                results.join(root, names)
            self.assertIn(words, str(caught.exception))
        self.assertFalse(os.path.exists(os.path.join(root, results.MATRIX)))
        with self.assertRaises(results.FolderError):
            results.join(os.path.join(root, "a"))  # a run itself


class SuiteCommit(Scratch):
    """Each run says which commit of the suite measured it; runs of different commits
    are not joined as desktops unless that is asked for."""

    def test_a_run_records_the_suites_commit(self):
        folder = self.run_folder(os.path.join(self.work, "run"))
        with open(os.path.join(folder, results.RUN), encoding="utf-8") as file:
            suite = json.load(file).get("suite")
        if shutil.which("git") is None:
            # Without git (a platform's root has none) a run records no commit.
            self.assertIsNone((suite or {}).get("commit"))
            return
        head = subprocess.run(["git", "-C", ROOT, "rev-parse", "HEAD"], capture_output=True, text=True)
        if head.returncode != 0:
            self.skipTest("the suite is not a git checkout here")
        self.assertEqual(suite["commit"], head.stdout.strip())
        self.assertIn(suite["local_changes"], (True, False))
        self.assertEqual(results.read_run(folder).suite, suite)
        # Only the suite's own checkout answers: not a folder inside it, nor one in no repository.
        for elsewhere in (os.path.join(ROOT, "tests"), self.work):
            self.assertEqual(results.suite_origin(elsewhere), {"commit": None, "local_changes": None})

    def test_different_commits_are_refused_or_marked(self):
        root = os.path.join(self.work, "joined")
        commits = {"default": ("a" * 40, False), "dark": ("b" * 40, False), "same": ("a" * 40, False),
                   "dirty": ("a" * 40, True), "old": None}
        for name, suite in commits.items():
            folder = self.run_folder(os.path.join(root, name))
            record = results.read_run(folder)
            record.suite = None if suite is None else {"commit": suite[0], "local_changes": suite[1]}
            with open(os.path.join(folder, results.RUN), "w", encoding="utf-8") as file:
                json.dump(record.document(), file)
        cases = [
            # desktops, refused, words of the refusal
            (["default", "same"], False, None),
            (["default", "old"], False, None),  # a run that recorded no commit is not held against
            (["default", "dark"], True, "default aaaaaaaaaaaa, dark bbbbbbbbbbbb"),
            (["default", "dirty"], False, None),  # the same commit: local changes are said, not refused
            (["dark", "dirty"], True, "dark bbbbbbbbbbbb, dirty aaaaaaaaaaaa with local changes"),
        ]
        for names, refused, words in cases:
            with self.subTest(names=names):
                if os.path.exists(os.path.join(root, results.MATRIX)):
                    os.remove(os.path.join(root, results.MATRIX))
                if refused:
                    with self.assertRaises(results.FolderError) as caught:
                        results.join(root, names)
                    self.assertIn(words, str(caught.exception))
                    self.assertIn("--mixed-commits", str(caught.exception))
                    self.assertFalse(os.path.exists(os.path.join(root, results.MATRIX)))
                    self.assertEqual(results.join(root, names, mixed=True), names)
                else:
                    self.assertEqual(results.join(root, names), names)
        with open(os.path.join(root, "default", results.RUN), "w", encoding="utf-8") as file:
            json.dump({"programs": [], "suite": {"commit": "not hex", "local_changes": False}}, file)
        with self.assertRaises(results.FolderError) as caught:
            results.read_run(os.path.join(root, "default"))
        self.assertIn("damaged (suite", str(caught.exception))


class Locking(Scratch):
    def test_a_folder_in_use_is_refused_until_its_holder_ends(self):
        folder = os.path.join(self.work, "busy")
        os.makedirs(folder)
        holder = subprocess.Popen(
            [sys.executable, "-c", "import sys, time; sys.path.insert(0, sys.argv[1]);"
             "from runner.data import results\nwith results.Lock(sys.argv[2]):\n print('held', flush=True); time.sleep(60)",
             os.path.join(ROOT, "tools"), folder], stdout=subprocess.PIPE, text=True)
        self.addCleanup(holder.stdout.close)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline().strip(), "held")
        with self.assertRaises(results.FolderError) as raised:
            with results.Lock(folder):
                pass
        self.assertIn("in use by another run", str(raised.exception))
        holder.kill()  # however it ends, the lock goes with it
        holder.wait()
        with results.Lock(folder):
            pass
        self.assertEqual(os.listdir(folder), [])


if __name__ == "__main__":
    main()
