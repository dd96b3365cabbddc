"""Matrix files: one desktop a line, a name and desktop options with their values.

    default
    dark      --theme Adwaita:dark
    large     --font "DejaVu Sans 14" --scale 2

`#` starts a comment; quotes group words as in the shell; nothing else is
interpreted. The file is data: any word that is not a desktop option is an error
naming the file, the line and the word, so nothing in it can start a program.
"""
import shlex

from .. import files
from . import options as desktop_options
from .options import DesktopOptions, OptionError
from ..data.results import MAX_DESKTOPS, is_plain_name
from .verdicts import escaped

MAX_BYTES = 64 * 1024


class MatrixError(ValueError):
    """A matrix file that lists no desktops as they must be written."""


def read(path, pairs=()):
    """The desktops of a matrix file as [(name, DesktopOptions)], each checked;
    `pairs` are desktop options given for all of them, before each line's own."""
    try:
        text = files.read_bounded(path, MAX_BYTES, "utf-8")
    except files.ReadError as error:
        raise MatrixError({
            files.NOT_A_FILE: f"the matrix file '{path}' is not a file",
            files.MISSING: f"no matrix file '{path}'",
            files.TOO_LARGE: f"the matrix file '{path}' is larger than {MAX_BYTES // 1024} KiB",
        }.get(error.kind, f"cannot read the matrix file '{path}': {error.reason}")) from None
    desktops, errors = [], []
    for number, line in enumerate(text.splitlines(), start=1):
        try:
            desktop = _line(f"{path}:{number}", line, list(pairs), desktops)
        except MatrixError as error:
            errors.append(str(error))  # every bad line is named, not only the first
            continue
        if desktop:
            desktops.append(desktop)
    if errors:
        raise MatrixError("\n".join(errors))
    if not desktops:
        raise MatrixError(f"{path} lists no desktop")
    if len(desktops) > MAX_DESKTOPS:
        raise MatrixError(f"{path} lists {len(desktops)} desktops; at most {MAX_DESKTOPS}")
    return desktops


def _line(where, line, pairs, desktops):
    """One line as (name, DesktopOptions); None for a blank line or a comment."""
    try:
        words = shlex.split(line, comments=True)
    except ValueError as error:
        raise MatrixError(f"{where}: cannot read '{escaped(line)}' ({error})")
    if not words:
        return None
    name = words[0]
    if not is_plain_name(name):
        raise MatrixError(f"{where}: '{escaped(name)}' is no desktop name (letters, digits, . _ -, "
                          "not starting with - or .)")
    if any(name == other for other, _ in desktops):
        raise MatrixError(f"{where}: desktop '{name}' is listed twice")
    rest = words[1:]
    while rest:
        word = rest.pop(0)
        if word not in desktop_options.FLAGS:
            raise MatrixError(f"{where}: '{escaped(word)}' is not a desktop option "
                              f"({', '.join(desktop_options.FLAGS)} with a value)")
        if not rest:
            raise MatrixError(f"{where}: {word} needs a value")
        pairs.append((word, rest.pop(0)))
    try:
        options = DesktopOptions.from_pairs(pairs)
        options.check()
    except OptionError as error:
        raise MatrixError(f"{where}: {name}: {error}")
    return name, options
