"""Named desktops (desktops.txt): a name and the desktop options that make it, as a
distribution ships that desktop. `--desktop NAME` stands for the options of its line.

The file is data: a line holds a name and desktop options with their values, and any
other word is an error naming the file, the line and the word.
"""
import os
import shlex

from .. import catalog, files

PATH = os.path.join(catalog.ROOT, "desktops.txt")
MAX_BYTES = 64 * 1024


class DesktopsError(ValueError):
    """desktops.txt cannot be read, or does not name the desktop asked for."""


class Desktops:
    def __init__(self, entries, path):
        self.entries = entries  # [(name, [(flag, value)])] in the file's order
        self.path = path

    def names(self):
        return [name for name, _ in self.entries]

    def find(self, name):
        """The (flag, value) pairs of a named desktop."""
        for known, pairs in self.entries:
            if known == name:
                return list(pairs)
        raise DesktopsError(f"no desktop named '{name}' in {os.path.basename(self.path)} "
                            f"(known: {', '.join(self.names())})")


def parse(text, path, flags):
    """Desktops of a file's text; `flags` are the desktop options a line may give."""
    entries, errors = [], []
    for number, line in enumerate(text.splitlines(), start=1):
        where = f"{path}:{number}"
        try:
            words = shlex.split(line, comments=True)
        except ValueError as error:
            errors.append(f"{where}: cannot read the line ({error})")
            continue
        if not words:
            continue
        name, rest, pairs = words[0], words[1:], []
        if not name.replace("-", "").replace("_", "").isalnum() or not name.isascii() or name[0] == "-":
            errors.append(f"{where}: '{name}' is no desktop name (letters, digits, - and _)")
            continue
        if name in [known for known, _ in entries]:
            errors.append(f"{where}: desktop '{name}' is named twice")
            continue
        while rest:
            word = rest.pop(0)
            if word not in flags:
                errors.append(f"{where}: '{word}' is not a desktop option ({', '.join(flags)} with a value)")
                break
            if not rest:
                errors.append(f"{where}: {word} needs a value")
                break
            pairs.append((word, rest.pop(0)))
        else:
            entries.append((name, pairs))
    if errors:
        raise DesktopsError("\n".join(errors))
    return Desktops(entries, path)


def load(path=PATH):
    from . import options  # the options table names this module's --desktop
    try:
        text = files.read_bounded(path, MAX_BYTES, "utf-8", regular_only=False)
    except files.ReadError as error:
        if error.kind == files.TOO_LARGE:
            raise DesktopsError(f"{path} is larger than {MAX_BYTES // 1024} KiB") from None
        raise DesktopsError(f"cannot read {path}: {error.reason}") from None
    return parse(text, path, tuple(options.BY_FLAG))
