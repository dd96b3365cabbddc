"""What the commands that read results folders (compare, constants, report) share:
how they refuse bad arguments and which exit status each kind of error ends with."""
import sys

from ..reporting import pictures
from . import results


class Usage(Exception):
    """Bad arguments: said in one line, nothing read or written (exit status 2)."""


def guarded(name, main, argv):
    """main(argv), its errors said in one line under `probes NAME:` with their exit
    status: 2 for bad arguments or folders, 1 when the results cannot be written."""
    try:
        return main(argv)
    except Usage as usage:
        print(usage, file=sys.stderr)
        return 2
    except (results.FolderError, pictures.PictureError) as error:
        print(f"probes {name}: {error}", file=sys.stderr)
        return 2
    except results.ResultsError as error:
        print(f"probes {name}: {error}", file=sys.stderr)
        return 1
