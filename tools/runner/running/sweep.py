"""`probes sweep`: the suite on many desktops, then every relation of the output-check
table that failed anywhere, by desktop, with what it rests on.

The desktops are a matrix file (sweep.txt at the root by default, read as `probes run
--matrix` reads one, so a line may name any desktop option). They run as a matrix run
of every program, without pictures; then every relation and note of each program's
row is evaluated on its output, whatever it rests on: one that guards and fails there
has failed the program's verdict too; a relation of the default desktop only that fails
elsewhere and a note with something to say fail nothing and are listed all the same,
so that what each relation rests on is shown by the desktops themselves.
"""
import os
import sys

from .. import catalog
from . import matrix
from ..data import results
from ..checks import ROWS
from ..checks.table import DEFAULT_DESKTOP, NOTE, PROMISE, TOOLKIT, every_relation
from .run import MAX_JOBS, MAX_TIMEOUT, Settings, main as run_main

DESKTOPS = os.path.join(catalog.ROOT, "sweep.txt")

USAGE = """usage: ./probes sweep [--desktops FILE] [--only NAME,...] [--platform NAME]
                     [--out DIR] [--jobs N] [--timeout SECONDS] [--no-build] [PROGRAM...]
  run the programs (all when none is named) on every desktop of FILE (a matrix file;
  default sweep.txt), then list every relation that failed on any of them, by desktop
  --only NAME,...     only these desktops of the file
  --platform NAME     every desktop on that platform (in its root)"""

SHOWN = {PROMISE: "the program's own logic", TOOLKIT: "a toolkit property",
         DEFAULT_DESKTOP: "default desktop only", NOTE: "note"}


class Usage(ValueError):
    pass


def parse(arguments):
    settings = Settings(headless=True, pictures=False, matrix=DESKTOPS)
    only = None
    words = list(arguments)
    while words:
        word = words.pop(0)
        if word == "--no-build":
            settings.no_build = True
            continue
        if not word.startswith("-"):
            settings.names.append(word)
            continue
        if word not in ("--desktops", "--only", "--platform", "--out", "--jobs", "--timeout"):
            raise Usage(f"unknown option '{word}'")
        if not words:
            raise Usage(f"{word} needs a value")
        value = words.pop(0)
        if word == "--desktops":
            settings.matrix = value
        elif word == "--only":
            only = [name for name in value.split(",") if name]
            if not only:
                raise Usage("--only names no desktop")
        elif word == "--platform":
            settings.pairs.append(("--platform", value))
        elif word == "--out":
            settings.out = value
        else:
            limit = MAX_JOBS if word == "--jobs" else MAX_TIMEOUT
            if not value.isdigit() or not 1 <= int(value) <= limit:
                raise Usage(f"{word} takes a whole number from 1 to {limit}, not '{value}'")
            setattr(settings, word[2:], int(value))
    try:
        desktops = matrix.read(settings.matrix, settings.pairs)
    except matrix.MatrixError as error:
        raise Usage(str(error))
    if only is not None:
        unknown = [name for name in only if name not in dict(desktops)]
        if unknown:
            raise Usage(f"{settings.matrix} has no desktop named '{unknown[0]}'")
        desktops = [(name, options) for name, options in desktops if name in only]
    settings.desktops = [name for name, _ in desktops]
    return settings, desktops


def failed_relations(folder, options, names=None):
    """[(program, rests_on, description, why)] of one desktop's results folder: every
    relation or note of a row that did not hold there (or, for a note, had something
    to say), and every output that does not hold its row's lines (rests_on None)."""
    found = []
    record = results.read_run(folder)
    for entry in record.entries:
        row = ROWS.get(entry.name)
        path = results.inside(folder, entry.name + ".txt")
        if row is None or (names and entry.name not in names) or not os.path.isfile(path):
            continue
        if not options.window_manager:
            row = row.without_window_manager()
        error, judged = every_relation(row, results.read_output(path))
        if error:
            found.append((entry.name, None, "its lines", error))
        for relation, failure in judged:
            if failure:
                found.append((entry.name, relation.rests_on, relation.description, failure))
    return found


def describe(options):
    return options.describe() or "the default private desktop"


def report(out, desktops, names, say=print):
    """Says what failed on each desktop, then each relation with the desktops it failed
    on; returns the number of failures of relations that guard where they failed."""
    anywhere = {}
    guarding = 0
    for name, options in desktops:
        folder = os.path.join(out, name)
        try:
            found = failed_relations(folder, options, names)
        except results.FolderError as error:
            say(f"{name} ({describe(options)}): not read ({error})")
            guarding += 1
            continue
        default = options.is_default_desktop()
        programs = catalog.by_name()
        if not found:
            say(f"{name} ({describe(options)}): every relation holds")
            continue
        say(f"{name} ({describe(options)}):")
        for program, rests_on, description, why in found:
            # A command-line program prints the same on every desktop.
            here = default or (program in programs and not programs[program].gui)
            guards = rests_on in (PROMISE, TOOLKIT) or (rests_on == DEFAULT_DESKTOP and here) \
                or rests_on is None
            guarding += guards
            kind = SHOWN.get(rests_on, "output")
            shown = why if rests_on == NOTE or rests_on is None else description
            say(f"  {program}: {'FAILED' if guards else 'fails nothing'} [{kind}] {shown}")
            anywhere.setdefault((program, kind, description), []).append(name)
    if anywhere:
        say("relations that failed, and notes that spoke, anywhere:")
        for (program, kind, description), where in anywhere.items():
            say(f"  {program} [{kind}] {description}: {', '.join(where)}")
    else:
        say("relations that failed, and notes that spoke, anywhere: none")
    return guarding


def command(arguments):
    if arguments[:1] in (["-h"], ["--help"]):
        print(USAGE)
        return 0
    try:
        settings, desktops = parse(arguments)
    except Usage as error:
        print(f"probes sweep: {error}\n{USAGE}", file=sys.stderr)
        return 2
    if settings.out is None:
        try:
            settings.out = results.default_folder(catalog.ROOT)
        except results.ResultsError as error:
            print(f"probes sweep: {error}", file=sys.stderr)
            return 1
    print(f"sweep: {len(desktops)} desktops of {settings.matrix}, results in {settings.out}")
    sys.stdout.flush()
    status = run_main(settings)
    if status not in (0, 1):
        return status
    guarding = report(settings.out, desktops, settings.names)
    if status or guarding:
        print("sweep: failures above; every verdict in each desktop's summary.txt")
        return 1
    print(f"sweep: every program ok on all {len(desktops)} desktops")
    return 0

