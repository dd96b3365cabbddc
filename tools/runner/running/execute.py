"""Running one program: in a process group of its own, with the time limit, the
runner's stop request and its display watched all the while."""
import os
import selectors
import signal
import subprocess
import time

from .. import catalog
from .leftovers import die_with_us
from ..data.results import MAX_OUTPUT_BYTES
from .verdicts import Run

# Output kept of one program, per stream: far above what any program prints.
OUTPUT_CAP = MAX_OUTPUT_BYTES
POLL_SECONDS = 0.05
# How long pipes are drained after the program ended, should something it
# started hold them open.
DRAIN_SECONDS = 1.0


# The build's launcher (tools/launcher.c): it arms what die_with_us arms, then becomes
# the program, so that Python starts it by its cheap path, with no code of ours between
# fork and exec (that makes Python copy the whole interpreter: about 30 ms of processor
# time a start). A build folder made before it falls back to die_with_us.
LAUNCHER = os.path.join("tools", "launcher")
# Whatever catalog.build_folder() has.
BUILT = object()


def launcher_of(build):
    """The launcher built in the folder `build`, or None."""
    path = os.path.join(build, LAUNCHER)
    return path if os.access(path, os.X_OK) and os.path.isfile(path) else None


class DisplayDied(RuntimeError):
    """The display a program ran on died while it ran: its output measures nothing."""


class Unsettled(DisplayDied):
    """The display lives but did not do what the program asked of it (its window
    manager or server stopped answering, or a wait of the program could not end on
    proof): the program's numbers are unproven."""


class Stopped(RuntimeError):
    """The runner was asked to stop while the program ran."""


def kill_group(process):
    """Kills the program and everything in its process group."""
    for kill in (lambda: os.killpg(process.pid, signal.SIGKILL), process.kill):
        try:
            kill()
        except (ProcessLookupError, PermissionError):
            pass


def execute(argv, env, timeout, stop, display=None, launcher=BUILT):
    """Runs `argv` to its end and returns a Run. Raises Stopped when `stop` is set,
    DisplayDied when `display` (a PrivateDisplay) dies meanwhile. `launcher` is the
    launcher's path, None for none, BUILT for the build folder's if it has one."""
    started = time.monotonic()
    if launcher is BUILT:
        launcher = launcher_of(catalog.build_folder())
    # Without a slash Python would search PATH for the program, which the launcher never does.
    if launcher is None or "/" not in argv[0]:
        return _execute(argv, env, timeout, stop, display, started, None)
    pipe = _ReportPipe()
    try:
        return _execute([launcher, str(os.getpid()), str(pipe.write_end), *argv], env, timeout, stop,
                        display, started, pipe)
    finally:
        pipe.close()


class _ReportPipe:
    """The pipe on which the launcher says why a program did not start: nothing (its
    end, at the program's exec) when it started."""

    def __init__(self):
        self.read_end, self.write_end = os.pipe()

    def report(self):
        """What the launcher wrote, once it exec'd or exited (the write end is ours
        no more)."""
        self._close("write_end")
        report = b""
        while chunk := os.read(self.read_end, 4096):
            report += chunk
        return report

    def _close(self, end):
        fd = getattr(self, end)
        if fd is not None:
            setattr(self, end, None)
            os.close(fd)

    def close(self):
        self._close("write_end")
        self._close("read_end")


def _not_started(why, program):
    """A Run of a program the system would not start."""
    return Run(None, None, b"", b"", 0.0, not_started=f"{why} ({program})")


def _launch_failure(report):
    """Why the launcher could not start the program, by its report ("STEP ERRNO"), in
    the words Python would have used; "" when it started."""
    if not report:
        return ""
    step, _, number = report.decode("ascii", "replace").strip().partition(" ")
    if not number.isdigit():
        return f"the launcher's report is garbled: {report[:80]!r}"
    why = os.strerror(int(number))
    return why if step == "exec" else f"{why} (the launcher's {step})"


def _execute(argv, env, timeout, stop, display, started, launched):
    """execute(), with `argv` the launcher's when `launched` is (its _ReportPipe; the
    program is argv[3:])."""
    try:
        # Dies with the runner, which may be killed without a word (SIGKILL): armed by
        # the launcher, or by die_with_us between fork and exec.
        arming = dict(pass_fds=(launched.write_end,)) if launched else dict(preexec_fn=die_with_us)
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=env, start_new_session=True, **arming)
    except OSError as error:
        return _not_started(error.strerror, argv[0])
    failed = ""
    buffers = {process.stdout: bytearray(), process.stderr: bytearray()}
    selector = selectors.DefaultSelector()
    for stream in buffers:
        selector.register(stream, selectors.EVENT_READ)
    timed_out = too_much = False
    ended_at = None
    try:
        failed = _launch_failure(launched.report()) if launched else ""
        while not failed and (selector.get_map() or process.poll() is None):
            for key, _ in selector.select(POLL_SECONDS):
                data = os.read(key.fileobj.fileno(), 65536)
                if not data:
                    selector.unregister(key.fileobj)
                    continue
                buffer = buffers[key.fileobj]
                if len(buffer) <= OUTPUT_CAP:
                    buffer += data
                too_much = too_much or len(buffer) > OUTPUT_CAP
            now = time.monotonic()
            if process.poll() is not None:
                if not selector.get_map():
                    break
                # Something it started holds its output open: that group lives on.
                ended_at = ended_at or now
                if now - ended_at > DRAIN_SECONDS:
                    break
                continue
            if stop.is_set():
                raise Stopped()
            if display is not None and display.died():
                raise DisplayDied(display.died())
            if too_much:
                break
            if now - started > timeout:
                timed_out = True
                break
    finally:
        # Not after a clean end: the group may be gone, its number someone else's.
        if process.poll() is None or selector.get_map():
            kill_group(process)
        process.wait()
        selector.close()
        process.stdout.close()
        process.stderr.close()
    if failed:
        return _not_started(failed, argv[3])
    seconds = time.monotonic() - started
    if display is not None and display.died():
        raise DisplayDied(display.died())
    status = process.returncode
    stdout = bytes(buffers[process.stdout][:OUTPUT_CAP])
    stderr = bytes(buffers[process.stderr][:OUTPUT_CAP])
    if timed_out or too_much:
        return Run(None, None, stdout, stderr, seconds, timed_out=timed_out, too_much=too_much)
    if status < 0:
        return Run(None, -status, stdout, stderr, seconds)
    return Run(status, None, stdout, stderr, seconds)

