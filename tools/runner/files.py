"""Reading a data file whole, never more of it than a bound: the runner's files
(matrix files, desktops.txt, results files, a port's file, the kit's record) are
small, and a huge or endless one must be refused, not read into memory.

read_bounded() raises ReadError, whose `kind` says what was wrong, so that each
caller can tell it in its own words."""
import os

MISSING = "missing"
NOT_A_FILE = "not a file"
UNREADABLE = "unreadable"
TOO_LARGE = "too large"
NOT_TEXT = "not text"


class ReadError(Exception):
    """A file read_bounded() refused: `kind` is one of the kinds above and `reason`
    the system's words for it (a decoding error's, for NOT_TEXT)."""

    def __init__(self, kind, reason):
        super().__init__(reason)
        self.kind = kind
        self.reason = reason


def read_bounded(path, limit, encoding=None, regular_only=True):
    """The bytes of the file at `path` (its text, given an encoding); ReadError when it
    is missing, unreadable, longer than `limit` bytes or not text in that encoding, or
    (with `regular_only`) no regular file. At most limit + 1 bytes are read, so a
    device or a pipe let in without `regular_only` is refused at the bound too."""
    # Checked before opening: opening a FIFO waits for a writer.
    if regular_only and os.path.exists(path) and not os.path.isfile(path):
        raise ReadError(NOT_A_FILE, "not a regular file")
    try:
        with open(path, "rb") as file:
            data = file.read(limit + 1)
    except FileNotFoundError as error:
        raise ReadError(MISSING, error.strerror or str(error)) from None
    except IsADirectoryError as error:
        raise ReadError(NOT_A_FILE, error.strerror or str(error)) from None
    except OSError as error:
        raise ReadError(UNREADABLE, error.strerror or str(error)) from None
    if len(data) > limit:
        raise ReadError(TOO_LARGE, f"larger than {limit} bytes")
    if encoding is None:
        return data
    try:
        return data.decode(encoding)
    except UnicodeDecodeError as error:
        raise ReadError(NOT_TEXT, str(error)) from None
