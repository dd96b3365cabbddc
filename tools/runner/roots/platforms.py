"""`./probes platform` (`python3 -m runner.roots.platforms`): the platforms and their
roots listed, a platform's root made, and a command run on a platform: inside its root,
or here when it is this machine's.

The rest of the runner and the tests take the package's names from here, whichever of
its modules holds them:

    description = load()                      # platforms.txt; PlatformError when it is bad
    platform = description.find("debian-13")  # PlatformError naming the known platforms
    with prepare(description, platform) as root:       # made, or the one made before
        status = run_inside(root, ["./probes", "build"])

    run_command("debian-13", ["./probes", "run", "--no-build"])   # all of it, as a command
"""
import os
import signal
import subprocess
import sys

from .. import catalog
# The command's own names, and those the rest of the runner takes from here.
from .description import (ARCHIVE_VARIABLE, SECURITY_VARIABLE, _URL, Platform, PlatformError,
                          host_name, load, parse, _read_small, _shown)
from .host import Unavailable, missing_here, sandbox_problem
from .archives import archive_for, archive_named, machine_sources
from .installed import used_versions
from .sandbox import (COMPILER_CACHE_INSIDE, STOP_GRACE, Interrupted, _Signals, build_folder,
                      run_inside)
from .making import (RECORD, MakeFailed, Root, cache_folder, prepare, _read_record, _say,
                     stale_reason)

USAGE = """usage: ./probes platform                    list the platforms and their roots
       ./probes platform NAME [--refresh-platform] [--archive URL [--security-archive URL]]
                              [--results DIR] [-- COMMAND [ARGS...]]

  Makes NAME's root file system (minutes; kept in the cache folder and reused) from the
  archives of this machine's apt sources, through its apt proxies, then runs COMMAND
  inside it: the tree at its own path, read-only;
  build-NAME/ in it as the build folder (PROBES_BUILD_DIR); DIR (default: the tree's
  results/) writable; no network, private displays only. Without a COMMAND it only
  makes the root and prints where it is. This machine's own platform needs no root:
  COMMAND then runs here.
      --refresh-platform   make the root afresh
      --results DIR        the folder writable inside, at its own path
      --archive URL        make the root from this Debian archive (SUITE, SUITE-updates)
                           in place of this machine's sources (the same as PROBES_ARCHIVE,
                           which every command that makes roots reads); a root made from
                           another archive is made again
      --security-archive URL   and SUITE-security from this one (PROBES_SECURITY_ARCHIVE)

  e.g.  ./probes platform debian-13 -- ./probes build
        ./probes platform debian-13 -- ./probes run --no-build"""


def run_command(name, command, refresh=False, results=None, writable=(), description=None,
                say=_say):
    """`command` run on the platform `name`: here when it is this machine's, else inside
    its root (made or reused; with no command, only made). Returns the exit status: the
    command's; 2 for an unknown platform or a bad description, 1 when the root cannot be
    made or entered, 128+N when signal N stopped it. Every failure is said in one line."""
    try:
        description = description or load()
        platform = description.find(name)
    except PlatformError as error:
        say(str(error))
        return 2
    if description.host() == platform:
        if refresh:
            say(f"{name} is this machine's platform: it has no root to make afresh")
            return 2
        if not command:
            say(f"{name} is this machine's platform: it needs no root")
            return 0
        return _run_here(command, say)
    try:
        with prepare(description, platform, refresh, say=say) as root:
            if not command:
                print(root.files)
                return 0
            return run_in_root(root, command, results=results, writable=writable, say=say)
    except Interrupted as stop:
        say(f"interrupted by {signal.Signals(stop.number).name} {stop.during}".rstrip())
        return 128 + stop.number
    except (Unavailable, MakeFailed) as error:
        say(str(error))
        return 1


def run_in_root(root, command, tree=catalog.ROOT, results=None, writable=(), say=_say):
    """run_inside, saying so when a signal of its own ended the command."""
    interrupts = []
    status = run_inside(root, command, tree, results, writable, notify=interrupts.append)
    _say_signalled(command, status, interrupts, say)
    return status


def _say_signalled(command, status, interrupts, say):
    """A command ended by a signal that was not our interrupt passed on (a crash: SIGBUS
    from a damaged library, SIGSEGV...) is said by the signal's name: bwrap and shells
    give it only as the status 128+N."""
    if interrupts or status <= 128:
        return
    try:
        name = signal.Signals(status - 128).name
    except ValueError:
        return
    say(f"{_shown(command[0])} was killed by {name} (status {status})")


def _run_here(command, say):
    """A command on this machine, with our signals passed on to it."""
    try:
        child = subprocess.Popen(command)
    except OSError as error:
        say(f"cannot run {_shown(command[0])}: {error.strerror}")
        return 127

    def forward(number):
        if child.poll() is None:
            child.send_signal(number)
    with _Signals(forward) as signals:
        status = child.wait()
    if signals.received is not None:
        return 128 + signals.received
    status = 128 - status if status < 0 else status
    _say_signalled(command, status, [], say)
    return status


def listing(description, cache=None):
    """One line a platform: its name, its suite, and this machine or its root."""
    cache = cache or cache_folder()
    host = description.host()
    lines = []
    for platform in description.platforms:
        folder = os.path.join(cache, platform.name)
        if platform == host:
            state = "this machine"
        else:
            reason = stale_reason(folder, description, platform)
            made = _read_record(_read_small(os.path.join(folder, RECORD)) or "").get("made", ["?"])[0]
            state = f"root made {made}" if reason is None else f"root {reason}"
        lines.append(f"{platform.name:<12} {platform.suite:<12} {state}")
    lines.append(f"(roots are kept in {cache})")
    return "\n".join(lines)


def main(argv):
    words = list(argv)
    command = None
    if "--" in words:
        command = words[words.index("--") + 1:]
        words = words[:words.index("--")]
    name, refresh, results, archives = None, False, None, {}
    while words:
        word = words.pop(0)
        if word == "--refresh-platform":
            refresh = True
        elif word == "--results":
            if not words:
                return _usage("--results needs a folder")
            results = os.path.abspath(words.pop(0))
        elif word in ("--archive", "--security-archive"):
            if not words or not _URL.fullmatch(words[0]):
                return _usage(f"{word} needs an http:// or https:// address")
            archives[ARCHIVE_VARIABLE if word == "--archive" else SECURITY_VARIABLE] = words.pop(0)
        elif word in ("-h", "--help", "help"):
            print(USAGE)
            return 0
        elif word.startswith("-"):
            return _usage(f"unknown option {_shown(word)}")
        elif name is None:
            name = word
        else:
            return _usage(f"unexpected word '{_shown(word)}' (the command goes after --)")
    if command == []:
        return _usage("-- needs a command")
    if name is None:
        if refresh or results or archives or command is not None:
            return _usage("name a platform")
        try:
            print(listing(load()))
        except PlatformError as error:
            _say(str(error))
            return 2
        return 0
    if SECURITY_VARIABLE in archives and ARCHIVE_VARIABLE not in archives:
        return _usage("--security-archive goes with --archive")
    if archives:
        # Commands that make roots read them there (a run inside a root makes none).
        os.environ.pop(SECURITY_VARIABLE, None)
        os.environ.update(archives)
    return run_command(name, command, refresh, results)


def _usage(message):
    print(f"probes platform: {message}\n{USAGE}", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
