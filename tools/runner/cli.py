"""The command line of ./probes beyond set-up and build: its usage, the options of
`probes run`, and which module does each command's work.

    python3 -m runner COMMAND [ARGUMENTS...]   (tools/ on PYTHONPATH)
"""
import os
import re
import sys

from . import catalog
from .running import options as desktop_options
from .running.run import CORES, DEFAULT_TIMEOUT, MAX_JOBS, MAX_REPEAT, MAX_TIMEOUT, Settings, Usage

USAGE = """usage: ./probes COMMAND [OPTIONS]

  run [NAME...] [OPTIONS]   build if needed, then run the named programs (all when none
            is named), each checked against its row in the output-check table;
            DIR/NAME.txt holds its standard output, DIR/desktop.txt describes the
            desktop, DIR/summary.txt and DIR/run.json give every program's verdict.
            Measures the desktop in DISPLAY, or private ones when DISPLAY is unset.
      --out DIR           results folder (default results/<date>-<time>)
      --overwrite         let --out name a folder of results, whose results are replaced
      --repeat N          run each program N times (at most {max_repeat}); fail those
                          whose output changed
      --timeout SECONDS   time limit of one program run ({timeout}, at most {max_timeout})
      --no-build          run what is built, without set-up or build
      --no-pictures       no pictures of the GUI programs' windows (DIR/NAME.N.png)
      --headless          measure private displays even when DISPLAY is set; then also
                          the private desktop's options:
{desktop_options}
      --matrix FILE       one run per desktop listed in FILE, a line each: a name and
                          desktop options, e.g.  dark --theme Adwaita:dark --scale 2
                          (a desktop on another platform runs in its root, made first)
      --jobs N            N private displays at once (default: one per core, {cores};
                          at most {max_jobs})
  compare A B [--tolerance N] [--differences-only]   compare two results folders (or two
            matrix runs, or two desktops of one); numbers in pixels that differ by at
            most N count as the same
  compare RESULTS PORT.json|PORT.csv [--tolerance N] [--differences-only]   check a
            port's own numbers, any subset of the keys of RESULTS/values.json, against
            RESULTS, or against every desktop of a matrix run (a port's file may name
            its desktop, or hold a column per desktop); --differences-only leaves out
            what matches
  constants RESULTS... [--out DIR] [--mixed-commits]   constants.json, constants.csv and
            constants.h: the values the same on every desktop given, and what the
            others follow; desktops measured by different commits of the suite are
            refused unless --mixed-commits accepts them (marked)
  join DIR [NAME...] [--mixed-commits]   make DIR, a folder of runs made apart (a CI
            matrix's jobs), a matrix run's root: DIR/matrix.txt names them (all, by
            name, when none is named); runs of different commits of the suite are
            refused unless --mixed-commits accepts them
  report DIR [DIR2] [--port FILE] [--mixed-commits]   write DIR/report.html: desktop, programs,
            outputs and pictures; with DIR2 or a matrix run, pictures side by side, differences,
            values across desktops; with --port, a port's own values (as compare reads them)
            beside the run's
  approve [--no-build] [--platform NAME] [NAME...]   run the named programs (all when none
            is named) on the fixed private desktops and re-approve the outputs that ran ok
            and alike 3 times: this machine's platform's, or in its root another's
  test [--platform NAME]   set up, build, and run the whole test suite on private
            displays (here, or in the root of another platform)
  sweep [--desktops FILE] [--only NAME,...] [--platform NAME] [--out DIR] [--jobs N]
        [--no-build] [NAME...]   run the programs on every desktop of FILE (sweep.txt)
            and list every relation of the table that failed on any, by desktop
  setup     install the Debian packages the suite needs (as root)
  build [NAME...]   configure and build into build/: the named programs (and
            tools/desktop_info, tools/launcher), or everything, tests included, when
            none is named
  list [--desktops]   name every program with its subsystem and what it measures; or
            every named desktop (desktops.txt) with its options
  platform [NAME [--refresh-platform] [--results DIR] [-- COMMAND...]]   list the platforms,
            or make (or reuse) the root file system of one and run a command in it""".format(
    max_repeat=MAX_REPEAT, timeout=DEFAULT_TIMEOUT, max_timeout=MAX_TIMEOUT, cores=CORES,
    max_jobs=MAX_JOBS,
    desktop_options="\n".join(desktop_options.usage_lines(indent="      ", width=22)))

_COUNT = re.compile(r"[0-9]{1,20}")
HELP_WORDS = ("-h", "--help")


def command_help(name):
    """The lines of USAGE about one command (its usage and options), or None."""
    found, taking = [], False
    for line in USAGE.splitlines()[1:]:
        if line.startswith("  ") and not line.startswith("   "):
            taking = line.split()[0] == name
        if taking:
            found.append(line)
    if not found:
        return None
    return "\n".join(["usage: ./probes " + found[0].strip()] + found[1:])


def asks_for_help(arguments):
    """Whether -h or --help stands among a command's own arguments (before a `--`
    that hands the rest to another command)."""
    own = arguments[:arguments.index("--")] if "--" in arguments else arguments
    return any(word in HELP_WORDS for word in own)


def count(option, text, low, high, what):
    """A whole number written in ASCII digits from `low` to `high`, else Usage."""
    if not _COUNT.fullmatch(text) or not low <= int(text) <= high:
        raise Usage(f"{option} takes {what} from {low} to {high}, not '{text}'")
    return int(text)


def parse_run(argv):
    """The Settings of `probes run ARGUMENTS`."""
    settings = Settings()
    words = list(argv)
    flags = {"--headless": "headless", "--no-build": "no_build", "--overwrite": "overwrite"}
    while words:
        word = words.pop(0)
        if word in flags:
            setattr(settings, flags[word], True)
        elif word == "--no-pictures":
            settings.pictures = False
        elif word in ("--out", "--repeat", "--timeout", "--jobs", "--matrix") + desktop_options.FLAGS:
            if not words:
                raise Usage(f"{word} needs a value")
            value = words.pop(0)
            if word == "--out":
                settings.out = value
            elif word == "--repeat":
                settings.repeat = count(word, value, 1, MAX_REPEAT, "a count")
            elif word == "--timeout":
                settings.timeout = count(word, value, 1, MAX_TIMEOUT, "whole seconds")
            elif word == "--jobs":
                settings.jobs = count(word, value, 1, MAX_JOBS, "a count (4 per core)")
            elif word == "--matrix":
                settings.matrix = value
            else:
                settings.pairs.append((word, value))
        elif word.startswith("-"):
            raise Usage(f"unknown option {word}\n{USAGE}")
        elif word not in settings.names:
            settings.names.append(word)
    return settings


def join(argv):
    """`probes join DIR [NAME...] [--mixed-commits]`."""
    from .data import results
    mixed = "--mixed-commits" in argv
    argv = [word for word in argv if word != "--mixed-commits"]
    if not argv or argv[0].startswith("-") or any(name.startswith("-") for name in argv[1:]):
        print("usage: probes join DIR [NAME...] [--mixed-commits]", file=sys.stderr)
        return 2
    try:
        names = results.join(argv[0], argv[1:], mixed)
    except (results.FolderError, results.ResultsError) as error:
        print(f"probes join: {error}", file=sys.stderr)
        return 2
    print(f"{os.path.join(argv[0], results.MATRIX)}: {', '.join(names)}")
    return 0


def list_programs():
    for program in catalog.load():
        print(f"{program.name:<28} {program.subsystem:<16} {program.description}")
    return 0


def list_desktops():
    """Every named desktop with its options, and what this machine lacks of it."""
    import shlex
    from .running import desktops
    try:
        known = desktops.load()
    except desktops.DesktopsError as error:
        print(f"probes list: {error}", file=sys.stderr)
        return 2
    for name, pairs in known.entries:
        print(f"{name:<10} " + " ".join(shlex.quote(word) for pair in pairs for word in pair))
        try:
            desktop_options.DesktopOptions.from_pairs(pairs).check()
        except desktop_options.OptionError as error:
            print(f"{'':<10} not here: {error}")
    return 0


def main(argv):
    command, arguments = (argv[0], argv[1:]) if argv else ("help", [])
    if command in ("help",) + HELP_WORDS and arguments and command_help(arguments[0]):
        print(command_help(arguments[0]))
        return 0
    if command_help(command) and asks_for_help(arguments):
        print(command_help(command))
        return 0
    if command == "run":
        from .running import run
        try:
            settings = parse_run(arguments)
        except Usage as error:
            print("".join(f"probes: {line}\n" for line in str(error).splitlines()), end="",
                  file=sys.stderr)
            return 2
        return run.main(settings)
    if command == "compare":
        from .data import compare
        return compare.command(arguments)
    if command == "constants":
        from .data import constants
        return constants.command(arguments)
    if command == "join":
        return join(arguments)
    if command == "sweep":
        from .running import sweep
        return sweep.command(arguments)
    if command == "report":
        from .reporting import report
        return report.command(arguments)
    if command == "approve":
        from .running import approve
        return approve.command(arguments)
    if command == "platform":
        from .roots import platforms
        return platforms.main(arguments)
    if command == "list":
        if arguments == ["--desktops"]:
            return list_desktops()
        if arguments:
            print("usage: probes list [--desktops]", file=sys.stderr)
            return 2
        return list_programs()
    if command in ("help", "-h", "--help"):
        print(USAGE)
        return 0
    print(f"probes: unknown command '{command}'\n{USAGE}", file=sys.stderr)
    return 2


def entry(argv):
    """main() with a closed standard output (`probes list | head`) ending quietly."""
    try:
        status = main(argv)
        sys.stdout.flush()
        return status
    except BrokenPipeError:
        # Nothing more can be said on a closed pipe; the interpreter's own flush at
        # exit must not say it either.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
