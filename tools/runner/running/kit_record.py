"""The probe kit's record of one GUI program's run.

With PROBE_KIT_RECORD=<path> in its environment, a GUI program writes at its end
(whichever ending it takes: an early return, an idle exit, a deferred measurement
or a hard exit) a small JSON object, whole or not at all:

    {"program": "tree_row_pitch", "ending": "exit" | "hard exit",
     "toolkit_started": true,
     "waits": 3,               the kit's waits for a settled desktop
     "bounded": 0,             of those, ended by the safety bound
     "unproven": 0,            of those, ended without proof (the bound, no X11
                               display, waits skipped for a benchmark)
     "first_unsettled": "",    why the first of those ended so
     "ended_in_wait": false,   the program ended inside a wait
     "wait_ms": 41.7,
     "windows_shown": 1,       top-level windows it showed; 0: it measured hidden
     "pictures_asked": true,   PROBE_KIT_PICTURES was set
     "pictures": [{"file": "tree_row_pitch.1.png",
                   "widgets": "tree_row_pitch.1.widgets.json",
                   "written": true, "error": ""}]}

read() takes a record in, problem() says whether it leaves the run's measurement
unproven or its pictures missing, hidden() whether the program showed no window.
"""
import json

from .. import files

RECORD = "PROBE_KIT_RECORD"
# A record is a few hundred bytes; anything near this is not one.
MAX_BYTES = 1 << 20
MAX_PICTURES = 1000

_FIELDS = {
    "program": str, "ending": str, "toolkit_started": bool, "waits": int, "bounded": int,
    "unproven": int, "first_unsettled": str, "ended_in_wait": bool, "wait_ms": (int, float),
    "windows_shown": int, "pictures_asked": bool, "pictures": list,
}
_PICTURE_FIELDS = {"file": str, "widgets": str, "written": bool, "error": str}


def _type_error(where, name, value, kind):
    if kind is int or kind == (int, float):
        if isinstance(value, bool) or not isinstance(value, kind) or value < 0:
            return f"{where}{name} is not a count"
    elif not isinstance(value, kind):
        return f"{where}{name} is not a {'string' if kind is str else 'list' if kind is list else 'true or false'}"
    return ""


def _checked(record):
    """"" or what is wrong with the decoded record."""
    if not isinstance(record, dict):
        return "not a JSON object"
    for name, kind in _FIELDS.items():
        if name not in record:
            return f"no {name}"
        wrong = _type_error("", name, record[name], kind)
        if wrong:
            return wrong
    if record["bounded"] > record["unproven"] or record["unproven"] > record["waits"]:
        return "its wait counts do not add up"
    if len(record["pictures"]) > MAX_PICTURES:
        return f"more than {MAX_PICTURES} pictures"
    for number, picture in enumerate(record["pictures"], 1):
        if not isinstance(picture, dict):
            return f"picture {number} is not a JSON object"
        for name, kind in _PICTURE_FIELDS.items():
            if name not in picture:
                return f"picture {number} has no {name}"
            wrong = _type_error(f"picture {number}: ", name, picture[name], kind)
            if wrong:
                return wrong
        for name in ("file", "widgets"):
            if "/" in picture[name] or picture[name] in ("", ".", ".."):
                return f"picture {number}: {name} is not a file name"
    return ""


def read(path):
    """(record, "") or (None, a one-line error naming the file)."""
    try:
        data = files.read_bounded(path, MAX_BYTES, regular_only=False)
    except files.ReadError as error:
        return None, {
            files.MISSING: f"{path}: the probe kit wrote no record",
            files.TOO_LARGE: f"{path}: damaged probe kit record: larger than {MAX_BYTES} bytes",
        }.get(error.kind, f"{path}: cannot read the probe kit's record: {error.reason}")
    try:
        record = json.loads(data.decode("utf-8"))
    except (UnicodeDecodeError, ValueError) as error:
        first_line = str(error).splitlines()[0] if str(error) else type(error).__name__
        return None, f"{path}: damaged probe kit record: {first_line}"
    wrong = _checked(record)
    if wrong:
        return None, f"{path}: damaged probe kit record: {wrong}"
    return record, ""


def _waits(count):
    return f"{count} wait" if count == 1 else f"{count} waits"


def problem(record):
    """"" when the record proves the run's measurement and has every picture the
    kit was asked for; else why not, in one line."""
    reasons = []
    if not record["toolkit_started"]:
        reasons.append("the toolkit did not start")
    if record["unproven"]:
        how = ("ended by the safety bound" if record["bounded"] == record["unproven"]
               else "ended without proof")
        reasons.append(f"measurement unproven: {record['unproven']} of {_waits(record['waits'])} "
                       f"for a settled desktop {how} (first: {record['first_unsettled'] or 'no reason'})")
    if record["ended_in_wait"]:
        reasons.append("measurement unproven: the program ended inside a wait for a settled desktop")
    missing = [picture for picture in record["pictures"] if not picture["written"]]
    if missing:
        first = missing[0]
        more = f" (and {len(missing) - 1} more)" if len(missing) > 1 else ""
        reasons.append(f"pictures missing: {first['file']}: {first['error'] or 'not written'}{more}")
    return "; ".join(reasons)


def hidden(record):
    """Whether the program showed no top-level window: it measured hidden ones only."""
    return record["toolkit_started"] and record["windows_shown"] == 0


def run_problem(path):
    """problem() of the record at `path`, or why there is no sound record there."""
    record, error = read(path)
    return error if record is None else problem(record)

