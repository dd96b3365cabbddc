"""Runs a long command (a root's make) so that it ends with the process that started it,
however that ends: SIGKILL included, and with every process the command started.

    python3 tether.py LIFELINE GRACE [--remove PATH]... -- COMMAND [ARGS...]

The starter keeps the write end of a pipe whose read end is the descriptor LIFELINE:
when the starter dies, the kernel closes it, the tether reads end-of-file, stops the
command's process group (SIGTERM, then SIGKILL GRACE seconds later) and every process
left under it, and removes the PATHs (what the command was making). The tether leads
the process group it shares with the command, so that the starter stops both as one.
Its exit status is the command's (128+N when signal N ended it).

The command's standard output and error are the tether's; the tether lets go of them
once the command runs, so that their reader sees their end when the command's comes.
Standard library only: it runs as a script, not as part of the runner package.
"""
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def _become_subreaper():
    """Orphans of the command become our children, so that none escapes the end."""
    try:
        libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
        libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    except (OSError, AttributeError, TypeError):
        pass


def _left(me):
    """Processes of our group, and every descendant of ours in or out of it (orphans we
    inherited included), but us."""
    group = os.getpgid(0)
    table = {}  # pid: (parent, process group)
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as file:
                fields = file.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if fields[0] != "Z":
            table[int(entry)] = (int(fields[1]), int(fields[2]))
    found = {pid for pid, (_, process_group) in table.items() if process_group == group}
    for pid in table:
        ancestor, seen = pid, 0
        while ancestor in table and seen < 64:
            ancestor, seen = table[ancestor][0], seen + 1
            if ancestor == me:
                found.add(pid)
                break
    found.discard(me)
    return sorted(found)


def _reap():
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass


def _end_everything(child, grace):
    """SIGTERM to what we started, SIGKILL to what still runs after `grace` seconds."""
    me = os.getpid()
    for number, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 5)):
        for pid in _left(me):
            try:
                os.kill(pid, number)
            except (ProcessLookupError, PermissionError):
                pass
        deadline = time.monotonic() + wait
        while time.monotonic() < deadline:
            if child.poll() is None:
                time.sleep(0.1)
            _reap()
            if child.poll() is not None and not _left(me):
                return


def _remove(path):
    shutil.rmtree(path, ignore_errors=True)
    if os.path.lexists(path) and os.geteuid() != 0 and shutil.which("mmdebstrap"):
        # What an ordinary user's namespace made may belong to its subordinate ids.
        subprocess.run(["mmdebstrap", "--unshare-helper", "rm", "-rf", path],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600)


def main(argv):
    if len(argv) < 4 or "--" not in argv:
        print("usage: tether.py LIFELINE GRACE [--remove PATH]... -- COMMAND [ARGS...]",
              file=sys.stderr)
        return 2
    split = argv.index("--")
    lifeline, grace, options, command = int(argv[0]), float(argv[1]), argv[2:split], argv[split + 1:]
    removed = [options[index + 1] for index, word in enumerate(options[:-1]) if word == "--remove"]
    stopped = []
    # The starter signals our whole group; the command takes those signals itself
    # (handlers, unlike ignored signals, do not pass through exec).
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda number, frame: stopped.append(number))
    _become_subreaper()
    try:
        child = subprocess.Popen(command)
    except OSError as error:
        print(f"E: cannot run {command[0]}: {error.strerror}", file=sys.stderr)
        return 127
    # Our copies of the command's output would keep its reader waiting after it ends.
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, 1)
    os.dup2(null, 2)
    os.close(null)
    orphaned = False
    while child.poll() is None:
        try:
            ready, _, _ = select.select([lifeline], [], [], 0.5)
            if ready and os.read(lifeline, 1) == b"":
                orphaned = True
                break
        except InterruptedError:
            pass
    if orphaned:
        _end_everything(child, grace)
        for path in removed:
            _remove(path)
    else:
        # Whatever the command left running in our group ends with it.
        _end_everything(child, 0)
    status = child.wait()
    return 128 - status if status < 0 else status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
