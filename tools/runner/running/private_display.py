"""tools/private-display: runs a command on a private display of its own and tears
the display down on every exit path. The exit status is the command's; 2 for bad
options, 3 when the display could not be started.

The command sees DISPLAY, XAUTHORITY and PRIVATE_DISPLAY_PIDS (the server's and
the manager's process ids); in a Wayland session (--session) also XDG_RUNTIME_DIR and
WAYLAND_DISPLAY (and no DISPLAY with GTK on Wayland itself), and the compositor's and
XWayland's process ids. With --platform naming another platform than this
machine's, the display and the command are those of that platform's root (made or
reused): the command must be one the root has, or lie in the tree.
"""
import os
import signal
import subprocess
import sys

from .. import catalog
from . import leftovers
from . import options as desktop_options
from ..roots import platforms
from .display import DisplayFailed, PrivateDisplay, stop_process
from .options import DesktopOptions, OptionError

USAGE = "\n".join(
    ["usage: private-display [--no-wm] [OPTIONS] [--] COMMAND [ARGS...]",
     "       private-display --check [--no-wm] [OPTIONS]   only check the options",
     "  --no-wm                 no window manager"] + desktop_options.usage_lines())


def parse(argv):
    """(window manager, check only, pairs, command) from the command line."""
    window_manager, check_only, pairs = True, False, []
    while argv:
        word = argv[0]
        if word in ("-h", "--help"):
            raise SystemExit(print(USAGE) or 0)
        if word == "--no-wm":
            window_manager = False
        elif word == "--check":
            check_only = True
        elif word in desktop_options.FLAGS:
            if len(argv) < 2:
                raise OptionError(f"{word} needs a value")
            pairs.append((word, argv[1]))
            argv = argv[1:]
        elif word == "--":
            argv = argv[1:]
            break
        elif word.startswith("-"):
            raise OptionError(f"unknown option {word}\n{USAGE}")
        else:
            break
        argv = argv[1:]
    return window_manager, check_only, pairs, argv


def main(argv):
    try:
        window_manager, check_only, pairs, command = parse(list(argv))
        options = DesktopOptions.from_pairs(pairs, window_manager)
        options.check()
    except OptionError as error:
        print(f"private-display: {error}", file=sys.stderr)
        return 2
    if not check_only and not command:
        print(USAGE, file=sys.stderr)
        return 2
    if not options.runs_here():
        # The names the options look up are checked in the root too.
        inside = [os.path.join(catalog.ROOT, "tools", "private-display")] + options.words() + \
            (["--check"] if check_only else ["--"] + command)
        return platforms.run_command(options.platform, inside,
                                     say=lambda message: print(f"private-display: {message}",
                                                               file=sys.stderr, flush=True))
    if check_only:
        return 0

    received = []

    def on_signal(number, frame):
        if not received:
            received.append(number)
            leftovers.interrupt()
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, on_signal)
    display, child = PrivateDisplay(options), None
    try:
        display.start()
        try:
            # Input stays the command's; a signal to us tears everything down at once.
            with leftovers.recorded():
                child = subprocess.Popen(command, env=display.env)
        except OSError as error:
            print(f"private-display: cannot run {command[0]}: {error.strerror}", file=sys.stderr)
            return 127
        return child.wait()
    except KeyboardInterrupt:
        return 128 + (received[0] if received else signal.SIGINT)
    except (DisplayFailed, OSError) as error:
        print(f"private-display: {error}", file=sys.stderr)
        return 3
    finally:
        # Nothing interrupts the teardown.
        for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, signal.SIG_IGN)
        stop_process(child)
        display.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
