"""Results folders, written whole: every file appears under its name only once
complete (written under a temporary name, then renamed)."""
import json
import os
import re
import shutil
import time

# Files that make a folder a results folder of this runner.
MARKERS = ("summary.txt", "run.json", "matrix.txt", "desktop.txt")
TEMPORARY_SUFFIX = ".partial"


class ResultsError(RuntimeError):
    """The results cannot be written: a folder that refuses files, a full disk."""


def _describe(error, path):
    return f"cannot write {path}: {error.strerror or error}"


def write_whole(path, data):
    """Writes `data` (bytes or str) to `path` under a temporary name first."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    folder, name = os.path.split(path)
    temporary = os.path.join(folder, "." + name + TEMPORARY_SUFFIX)
    try:
        with open(temporary, "wb") as file:
            file.write(data)
        os.replace(temporary, path)
    except OSError as error:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise ResultsError(_describe(error, path)) from error


def write_json(path, value):
    write_whole(path, json.dumps(value, indent=1) + "\n")


def holds_results(folder):
    return any(os.path.exists(os.path.join(folder, marker)) for marker in MARKERS)


def default_folder(root):
    """A new folder results/<date>-<time>, with a suffix when another run took
    that name in the same second; made here, so no two runs share one."""
    base = os.path.join(root, "results", time.strftime("%Y%m%d-%H%M%S"))
    try:
        os.makedirs(os.path.dirname(base), exist_ok=True)
    except OSError as error:
        raise ResultsError(_describe(error, os.path.dirname(base))) from error
    for index in range(1, 1000):
        path = base if index == 1 else f"{base}-{index}"
        try:
            os.mkdir(path)
            return path
        except FileExistsError:
            continue
        except OSError as error:
            raise ResultsError(_describe(error, path)) from error
    raise ResultsError(f"cannot make a new results folder beside {base}")


def refusal(folder, overwrite):
    """Why the runner must not write into `folder`, or None. Only a results
    folder is emptied, and only when asked."""
    if not os.path.exists(folder):
        return None
    if not os.path.isdir(folder):
        return f"--out {folder} is not a folder"
    if not os.listdir(folder):
        return None
    if not holds_results(folder):
        return f"--out {folder} holds files that are not results of probes run; name another folder"
    if not overwrite:
        return f"--out {folder} already holds results; add --overwrite to replace them"
    return None


def prepare(folder, overwrite):
    """Makes `folder` ready and empty (emptying a results folder when `overwrite`),
    and proves that files can be written there."""
    try:
        if overwrite and os.path.isdir(folder):
            for name in os.listdir(folder):
                path = os.path.join(folder, name)
                if os.path.isdir(path) and not os.path.islink(path):
                    shutil.rmtree(path)
                else:
                    os.unlink(path)
        os.makedirs(folder, exist_ok=True)
    except OSError as error:
        raise ResultsError(_describe(error, folder)) from error
    write_whole(os.path.join(folder, ".write-test"), b"\n")
    try:
        os.unlink(os.path.join(folder, ".write-test"))
    except OSError as error:
        raise ResultsError(_describe(error, folder)) from error


def remove_pictures(folder, program):
    """Removes a program's pictures (<program>.<n>.png) of a run that does not count."""
    pattern = re.compile(re.escape(program) + r"\.\d+\.png(\.partial)?")
    for name in os.listdir(folder):
        if pattern.fullmatch(name):
            try:
                os.unlink(os.path.join(folder, name))
            except OSError:
                pass


def remove_temporary(folder):
    """Removes what an interrupted write may have left (the kit's pictures are
    written aside as <name>.partial too)."""
    try:
        names = os.listdir(folder)
    except OSError:
        return
    for name in names:
        if name.endswith(TEMPORARY_SUFFIX) or name == ".write-test":
            try:
                os.unlink(os.path.join(folder, name))
            except OSError:
                pass
