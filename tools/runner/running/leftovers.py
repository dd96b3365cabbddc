"""Nothing the runner starts or makes outlives it, however it ends.

Processes it starts are killed by the kernel when the thread that started them
ends (`die_with_us`, SIGKILL of the runner included); the programs it measures are
armed alike by the build's launcher (execute.py), which spares Python a full fork.
Temporary folders hold a lock their maker keeps while they are in use; a folder whose
lock nobody holds any more (its maker was killed before it could clean up) is removed
by the next one made.
"""
import contextlib
import ctypes
import ctypes.util
import fcntl
import os
import shutil
import signal
import tempfile

PREFIX = "nerix-probes."
_LOCK = ".in-use"


class Folder:
    """A temporary folder of ours, removed by close() or, should we die first, by
    whoever makes the next one."""

    def __init__(self, kind):
        sweep()
        self.path = tempfile.mkdtemp(prefix=f"{PREFIX}{kind}.")
        # Locked before it takes its name: a sweep never finds it unlocked.
        aside = os.path.join(self.path, _LOCK + ".new")
        self._lock = os.open(aside, os.O_WRONLY | os.O_CREAT, 0o600)
        fcntl.flock(self._lock, fcntl.LOCK_EX)
        os.rename(aside, os.path.join(self.path, _LOCK))

    def close(self):
        if self.path is None:
            return
        shutil.rmtree(self.path, ignore_errors=True)
        os.close(self._lock)
        self.path = None

    def __enter__(self):
        return self.path

    def __exit__(self, *exception):
        self.close()


def sweep(folder=None):
    """Removes our temporary folders that nobody uses any more."""
    folder = folder or tempfile.gettempdir()
    try:
        names = [name for name in os.listdir(folder) if name.startswith(PREFIX)]
    except OSError:
        return
    for name in names:
        path = os.path.join(folder, name)
        try:
            if os.path.islink(path) or os.stat(path).st_uid != os.getuid():
                continue
            lock = os.open(os.path.join(path, _LOCK), os.O_RDONLY)
        except OSError:
            continue  # being made or removed just now, or not ours
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            continue  # in use
        else:
            shutil.rmtree(path, ignore_errors=True)
        finally:
            os.close(lock)


def _parent_death_signal():
    try:
        prctl = ctypes.CDLL("libc.so.6", use_errno=True).prctl
    except (OSError, AttributeError):
        try:
            prctl = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True).prctl
        except (OSError, AttributeError, TypeError):
            return None
    prctl.restype = ctypes.c_int
    prctl.argtypes = [ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    set_pdeathsig, kill = 1, int(signal.SIGKILL)  # PR_SET_PDEATHSIG

    def arm():
        # Runs in the child between fork and exec: nothing but the one system call.
        prctl(set_pdeathsig, kill, 0, 0, 0)
    return arm


# For subprocess.Popen(preexec_fn=die_with_us): the child is killed when the thread
# that started it ends, however that ends; None where the system has no such call.
die_with_us = _parent_death_signal()


# A signal handler that ends a program by raising (KeyboardInterrupt) may raise at any
# moment: inside subprocess.Popen, after the child started and before its Popen is
# ours, the child would be known to nobody and outlive its clean-up. Such a handler
# calls interrupt(), which waits for the start in progress (recorded()) to be done.
_recording = 0
_deferred = False


def interrupt():
    """Raises KeyboardInterrupt now, or as the start in progress is recorded."""
    global _deferred
    if _recording:
        _deferred = True
        return
    raise KeyboardInterrupt


@contextlib.contextmanager
def recorded():
    """Around starting a process and keeping its Popen: an interrupt() comes after."""
    global _recording, _deferred
    _recording += 1
    try:
        yield
    finally:
        _recording -= 1
        if not _recording and _deferred:
            _deferred = False
            raise KeyboardInterrupt
