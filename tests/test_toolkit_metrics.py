"""Runs of the toolkit metrics probes that the output-check table does not make:
save_dialog_defaults with "NERIX_DOCUMENTS_HOME" set to an existing folder, to
  an existing folder without the template levels, to a missing folder, and unset:
  the variable only moves the base of the templates path, and only a folder that
  really exists is reported as existing and opened by the chooser.

    python3 test_toolkit_metrics.py [unittest options]   (the build: PROBES_BUILD_DIR, else build/)
"""
import os
import tempfile
import unittest

from probetest import main, run

from runner.checks import ROWS
from runner.checks.table import match_lines
from runner.checks.toolkit_metrics import TEMPLATE_LEVELS

ROW = ROWS["save_dialog_defaults"]


def field(text, prefix):
    """What follows `prefix` on the line of `text` that starts with it."""
    for line in text.splitlines():
        if line.startswith(prefix):
            return line[len(prefix):]
    raise AssertionError(f"no line starts with {prefix!r} in:\n{text}")


def quoted(text, prefix):
    """The text between the quotes after `prefix`."""
    value = field(text, prefix)
    return value[value.index("'") + 1:value.rindex("'")]



class DocumentsHome(unittest.TestCase):
    def setUp(self):
        work = tempfile.TemporaryDirectory(prefix="documents-home.")
        self.addCleanup(work.cleanup)
        self.work = work.name

    def cases(self):
        """(base folder or None for the variable unset, whether the templates folder
        exists) for the row's variants, which the approved outputs hold too."""
        found = [(None, False)]
        for variant in ROW.variants:
            below, made = variant.folders["NERIX_DOCUMENTS_HOME"]
            base = os.path.join(self.work, below)
            if made is not None:
                os.makedirs(os.path.join(base, made))
            found.append((base, made == "/".join(TEMPLATE_LEVELS)))
        return found

    def test_the_variable_moves_the_base_and_only_an_existing_folder_counts(self):
        cases = self.cases()
        self.assertEqual(sorted(exists for _, exists in cases), [False, False, False, True])
        for base, exists in cases:
            with self.subTest(base=base):
                env = dict(os.environ)
                env.pop("NERIX_DOCUMENTS_HOME", None)
                if base is not None:
                    env["NERIX_DOCUMENTS_HOME"] = base
                status, text = run("save_dialog_defaults", env=env)
                self.assertEqual(status, ROW.status)
                self.assertEqual(match_lines(ROW, text), [])

                chosen = base is not None
                if not chosen:
                    base = field(text, "  g_get_user_data_dir()  : ")
                path = os.path.join(base, *TEMPLATE_LEVELS) + "/"
                self.assertEqual(field(text, "PATHS::GetUserTemplatesPath() = "), path)
                self.assertEqual(field(text, "  exists on this machine: "),
                                 "yes" if exists else "NO")
                self.assertEqual(quoted(text, "  GetDirectory() = "), path)
                folder = quoted(text, "  current folder = ")
                if exists:
                    self.assertEqual(folder, path.rstrip("/"))
                else:
                    # A chooser cannot open a missing folder: it shows a parent of it.
                    self.assertTrue(path.startswith(folder.rstrip("/") + "/"), folder)
                    if chosen:  # the private display's data folder is gone by now
                        self.assertTrue(os.path.isdir(folder), folder)


if __name__ == "__main__":
    main()
