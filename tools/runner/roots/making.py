"""Roots: a platform's root file system made from its archive with mmdebstrap, checked
against the description and the archive (stale_reason), and reused while it serves.

    with prepare(description, platform) as root:       # made, or the one made before
        status = run_inside(root, ["./probes", "build"])

Roots are kept in the user's cache folder (XDG_CACHE_HOME, else ~/.cache), in
nerix-probes/platforms/:
    NAME/root/           a finished root file system (renamed into place once whole)
    NAME/made.txt        what it was made from: platform, its sources, packages, date
    NAME/files.txt       the size and time of every file dpkg installed in it, once whole
    NAME.lock            held shared while a root is used, exclusively while it is made
    .making-NAME-PID/    a root being made: removed when making fails or is stopped, and
                         by the next make when its maker was killed outright
mmdebstrap works in a folder of its own in the system's temporary folder, removed the
same way; tether.py ends a make with the process that started it.
"""
import fcntl
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import threading
import time
from collections import deque

from ..running import leftovers
from ..data import results as result_files
from .description import _read_small, _shown
from .host import Unavailable, missing_here, sandbox_problem
from .archives import Archive, archive_for, archive_named
from .installed import damage, record_files
from .sandbox import PATH_INSIDE, SIGNALS, STOP_GRACE, Interrupted, _Raising, _Signals, user_cache

PLATFORMS = "platforms"
RECORD = "made.txt"
# How often a make that prints nothing new says what it is doing.
PROGRESS_EVERY = 20  # seconds
TETHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tether.py")


class MakeFailed(RuntimeError):
    """A root could not be made; nothing of it was kept."""


def cache_folder(env=None):
    """Where roots are kept: nerix-probes/platforms in XDG_CACHE_HOME, else in ~/.cache
    (a relative XDG_CACHE_HOME counts as unset)."""
    return os.path.join(user_cache(env), PLATFORMS)


# How roots are made, in made.txt: a root made otherwise before is made again.
# 2: fontconfig's caches made for the root as unpacked (before, it found them all stale).
MAKER = 2


def record_text(description, platform, archive, made=None):
    """made.txt: what a root of the platform is made from (and when, once made)."""
    lines = [f"platform {platform.name}", f"suite {platform.suite}", f"maker {MAKER}"]
    lines += [f"source {source}" for source in archive.sources]
    lines.append("packages " + " ".join(description.root_packages(platform)))
    if made:
        lines.append(f"made {made}")
    return "\n".join(lines) + "\n"


def _read_record(text):
    fields = {}
    for line in text.splitlines():
        key, _, value = line.partition(" ")
        fields.setdefault(key, []).append(value)
    return fields


def stale_reason(folder, description, platform, archive=None):
    """Why the root kept in `folder` cannot serve the platform as described, from
    `archive` (an Archive; its sources are not compared when None), as a phrase after
    "the NAME root"; None when it can."""
    if not os.path.isdir(folder):
        return "is not made yet"
    text = _read_small(os.path.join(folder, RECORD))
    if text is None:
        return "has no record of what it was made from"
    if not os.path.isdir(os.path.join(folder, "root", "usr")):
        return "is incomplete"
    have = _read_record(text)
    want = _read_record(record_text(description, platform, archive or Archive(())))
    if have.get("maker") != want["maker"]:
        return ("was made by an older runner (fontconfig found its caches stale and scanned "
                "every font again in every sandbox)")
    for key in ("platform", "suite", "source") if archive else ("platform", "suite"):
        if have.get(key) != want[key]:
            return "was made from other archives ({})".format(
                "; ".join(_shown(value) for value in have.get(key, ["none"])))
    had = set(" ".join(have.get("packages", [])).split())
    needed = set(want["packages"][0].split())
    if had != needed:
        changes = []
        if needed - had:
            changes.append("now also " + ", ".join(sorted(needed - had)))
        if had - needed:
            changes.append("no longer " + ", ".join(_shown(name) for name in sorted(had - needed)))
        return "was made with other packages ({})".format("; ".join(changes))
    return damage(folder)


class Root:
    """A platform's root file system, made and current, with a shared lock that keeps
    other runs from making it afresh while it is in use (until close())."""

    def __init__(self, platform, folder, lock):
        self.platform = platform
        self.folder = folder
        self.lock = lock

    @property
    def files(self):
        return os.path.join(self.folder, "root")

    def close(self):
        if self.lock is not None:
            os.close(self.lock)  # releases the lock
            self.lock = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


def _say(message):
    print(f"probes platform: {message}", file=sys.stderr, flush=True)


def _lock(descriptor, kind, say, waiting):
    try:
        fcntl.flock(descriptor, kind | fcntl.LOCK_NB)
    except BlockingIOError:
        say(waiting)
        fcntl.flock(descriptor, kind)


def prepare(description, platform, refresh=False, cache=None, say=_say):
    """The platform's root, made now (when there is none, it is stale, or `refresh`)
    or the one made before; a Root to close, holding a shared lock on it.

    Raises Unavailable when this machine cannot make or enter roots, MakeFailed when
    making failed, Interrupted on SIGINT, SIGTERM or SIGHUP; nothing half-made stays."""
    cache = cache or cache_folder()
    folder = os.path.join(cache, platform.name)
    name = platform.name
    with _Signals(_Raising()):
        try:
            os.makedirs(cache, exist_ok=True)
            lock = os.open(os.path.join(cache, name + ".lock"),
                           os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o644)
        except OSError as error:
            raise MakeFailed(f"cannot use the cache folder {cache}: {error.strerror or error}")
        try:
            _lock(lock, fcntl.LOCK_SH, say, f"waiting while another run makes the {name} root")
            # A root is kept whatever archive it came from, unless one is named now: the
            # versions it holds are checked against the approved outputs' anyway.
            archive = archive_for(platform) if archive_named() else None
            reason = "is made afresh, as asked" if refresh else stale_reason(folder, description, platform,
                                                                            archive)
            if reason is None:
                return Root(platform, folder, lock)
            archive = archive or archive_for(platform)
            problems = missing_here(making=True)
            problem = sandbox_problem() if not problems else None
            if problems or problem:
                raise Unavailable(f"cannot make the {name} root here: " + "; ".join(problems or [problem]))
            _lock(lock, fcntl.LOCK_EX, say, f"waiting for other runs to finish with the {name} root")
            if not refresh:
                # Another run may have made it while this one waited.
                reason = stale_reason(folder, description, platform,
                                      archive if archive_named() else None)
                if reason is None:
                    fcntl.flock(lock, fcntl.LOCK_SH)
                    return Root(platform, folder, lock)
            say(f"the {name} root {reason}: making it from {archive.origin}: "
                f"{', '.join(archive.addresses())} ({platform.suite}) in {cache}; this takes minutes")
            _remove_leftovers(cache, name, say)
            _make(description, platform, archive, cache, say)
            fcntl.flock(lock, fcntl.LOCK_SH)
            return Root(platform, folder, lock)
        except BaseException:
            os.close(lock)
            raise


def _leftover(entry, name):
    return re.fullmatch(r"\.(making|old)-" + re.escape(name) + r"-[0-9]+", entry) is not None


def _remove_leftovers(cache, name, say):
    """What makes of this platform that were killed outright left behind (only a run
    that holds the exclusive lock calls this, so no make is under way)."""
    for entry in sorted(os.listdir(cache)):
        if _leftover(entry, name):
            path = os.path.join(cache, entry)
            temporary = _read_small(os.path.join(path, "tmpdir"))
            if temporary and os.path.basename(temporary).startswith("nerix-probes-"):
                _remove(temporary)
            _remove(path)
            say(f"removed what an interrupted make left: {path}")


def _remove(path):
    """Removes a folder tree; what mmdebstrap made as an ordinary user may belong to
    subordinate ids, removed from inside a namespace of them."""
    if path is None or not os.path.lexists(path):
        return
    shutil.rmtree(path, ignore_errors=True)
    if os.path.lexists(path) and os.geteuid() != 0 and shutil.which("mmdebstrap"):
        subprocess.run(["mmdebstrap", "--unshare-helper", "rm", "-rf", path],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600)


def _elapsed(started):
    seconds = int(time.monotonic() - started)
    return f"{seconds // 60}:{seconds % 60:02d}"


def _make(description, platform, archive, cache, say):
    """Makes the root aside (.making-NAME-PID) and renames it into place once whole."""
    name = platform.name
    final = os.path.join(cache, name)
    partial = os.path.join(cache, f".making-{name}-{os.getpid()}")
    started = time.monotonic()
    process = watcher = temporary = old = held = None
    reaction = _Raising()
    done = False
    with _Signals(reaction):
        try:
            os.mkdir(partial, 0o755)
            # mmdebstrap's own work folder: the namespace's root (another user id when an
            # ordinary user makes it) works in it, so it must be open to others.
            temporary = tempfile.mkdtemp(prefix=f"nerix-probes-{name}-")
            os.chmod(temporary, 0o755)
            result_files.write_whole(os.path.join(partial, "tmpdir"), temporary + "\n")
            command = ["mmdebstrap", "--verbose", "--mode=unshare", "--variant=apt", "--format=tar",
                       "--include=" + ",".join(description.root_packages(platform)),
                       *("--aptopt=" + option for option in archive.apt_options),
                       platform.suite, "-", *archive.sources]
            # mmdebstrap works for minutes in a group of its own (so that an interrupt
            # stops all of it); the tether ends that group, and removes what it made,
            # should this process die without a word (SIGKILL).
            lifeline, held = os.pipe()
            try:
                process = subprocess.Popen(
                    [sys.executable, TETHER, str(lifeline), str(STOP_GRACE), "--remove", partial,
                     "--remove", temporary, "--", *command],
                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    start_new_session=True, pass_fds=(lifeline,), env=dict(os.environ, TMPDIR=temporary))
            except BaseException:
                os.close(held)
                held = None
                raise
            finally:
                os.close(lifeline)
            watcher = _Progress(process.stderr, say, started)
            watcher.start()
            unpack_error = None
            try:
                _unpack(process.stdout, os.path.join(partial, "root"), say, started)
            except (tarfile.TarError, EOFError) as error:
                unpack_error = f"mmdebstrap's output is no root file system ({_shown(str(error))})"
            except MakeFailed as error:
                raise MakeFailed(f"cannot make the {name} root: {error}")
            except OSError as error:
                raise MakeFailed(f"cannot make the {name} root: cannot write in {cache}: "
                                 f"{error.strerror or error}")
            status = process.wait()
            watcher.join()
            if status != 0:
                raise MakeFailed(f"cannot make the {name} root: mmdebstrap failed "
                                 f"(status {status}): {watcher.error()}")
            if unpack_error:
                raise MakeFailed(f"cannot make the {name} root: {unpack_error}")
            made = time.strftime("%Y-%m-%d %H:%M:%S")
            _cache_fonts(os.path.join(partial, "root"))
            record_files(partial)
            result_files.write_whole(os.path.join(partial, RECORD),
                                     record_text(description, platform, archive, made))
            os.unlink(os.path.join(partial, "tmpdir"))
            # The root is whole: it takes the place of the one before, out of a signal's reach.
            signal.pthread_sigmask(signal.SIG_BLOCK, SIGNALS)
            try:
                if os.path.lexists(final):
                    old = os.path.join(cache, f".old-{name}-{os.getpid()}")
                    os.rename(final, old)
                os.rename(partial, final)
                done = True
            finally:
                signal.pthread_sigmask(signal.SIG_UNBLOCK, SIGNALS)
            say(f"the {name} root is made ({_elapsed(started)}): {final}")
        except Interrupted as interrupted:
            raise Interrupted(interrupted.number,
                              f"after the {name} root was made (it is kept)" if done else
                              f"while making the {name} root; nothing of it was kept")
        except result_files.ResultsError as error:
            raise MakeFailed(f"cannot make the {name} root: {error}")
        except OSError as error:
            raise MakeFailed(f"cannot make the {name} root: {error.strerror or error}"
                             + (f" ({error.filename})" if error.filename else ""))
        finally:
            reaction.quiet = True  # nothing interrupts the clean-up
            _stop_group(process)
            if held is not None:
                os.close(held)
            if watcher is not None:
                watcher.join(STOP_GRACE)
            for stream in (process.stdout, process.stderr) if process else ():
                stream.close()
            if not done:
                _remove(partial)
            _remove(old)
            _remove(temporary)


def _stop_group(process):
    """Ends a process group we started: asked first, killed when it does not end soon."""
    if process is None:
        return
    for number, grace in ((signal.SIGTERM, STOP_GRACE), (signal.SIGKILL, None)):
        if process.poll() is not None:
            # Its children may still run in its group.
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            return
        try:
            os.killpg(process.pid, number)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            continue


def _unpack(stream, root, say, started):
    """Writes the root file system that mmdebstrap streams as a tar archive into `root`.
    Device files are left out (bwrap gives every sandbox its own /dev), programs lose
    their set-id bits, and folders stay writable by their owner so that the root can be
    removed again; a path that would land outside the root ends the make. Folders keep
    their times, set once their entries are in (fontconfig's caches in the root hold only
    for font folders with the times they were made with: with any other, every program
    scans every font again)."""
    os.mkdir(root, 0o755)
    top = os.path.realpath(root)
    options = {"filter": "fully_trusted"} if hasattr(tarfile, "fully_trusted_filter") else {}
    unpacked, shown = 0, None
    folders = []  # (path, time) of every folder
    with tarfile.open(fileobj=stream, mode="r|") as archive:
        for member in archive:
            shown = shown or time.monotonic()  # the archive comes once the root is ready
            if member.ischr() or member.isblk() or member.isfifo():
                continue
            _check_member(member, top)
            member.mode &= 0o1777
            if member.isdir():
                member.mode |= 0o700
                folders.append((os.path.join(top, member.name), member.mtime))
            archive.extract(member, top, numeric_owner=True, **options)
            unpacked += member.size
            if time.monotonic() - shown >= PROGRESS_EVERY:
                shown = time.monotonic()
                say(f"[{_elapsed(started)}] unpacking the root: {unpacked >> 20} MB")
    for path, when in reversed(folders):  # the deepest first
        os.utime(path, (when, when), follow_symlinks=False)
    say(f"[{_elapsed(started)}] unpacked the root: {unpacked >> 20} MB")


def _cache_fonts(files):
    """Makes fontconfig's caches in the root anew. Those it came with name the times its
    font folders had before mmdebstrap streamed it (the stream clamps every time), so
    fontconfig found them all stale and every sandbox scanned every font again."""
    if not os.path.exists(os.path.join(files, "usr", "bin", "fc-cache")):
        return
    try:
        done = subprocess.run(["bwrap", "--bind", files, "/", "--dev", "/dev", "--proc", "/proc",
                               "--tmpfs", "/tmp", "--unshare-all", "--die-with-parent", "--clearenv",
                               "--setenv", "PATH", PATH_INSIDE, "--", "fc-cache", "--system-only", "--force"],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=600,
                              preexec_fn=leftovers.die_with_us)
    except (OSError, subprocess.TimeoutExpired) as error:
        raise MakeFailed(f"cannot make fontconfig's caches in the root: {error}")
    if done.returncode != 0:
        said = done.stderr.decode("utf-8", "replace").strip().splitlines()
        raise MakeFailed("cannot make fontconfig's caches in the root: "
                         + (_shown(said[-1]) if said else f"status {done.returncode}"))


def _check_member(member, top):
    names = [member.name] + ([member.linkname] if member.islnk() else [])
    for name in names:
        parts = name.split("/")
        inside = os.path.realpath(os.path.join(top, os.path.dirname(name.rstrip("/"))))
        if name.startswith("/") or ".." in parts or not (inside + "/").startswith(top + "/"):
            raise MakeFailed(f"mmdebstrap's output holds a path outside the root: '{_shown(name)}'")


class _Progress(threading.Thread):
    """Shows how a make goes: mmdebstrap's stage lines as they come (each once), and
    every PROGRESS_EVERY seconds the last thing it did; keeps its last lines for the
    error."""

    def __init__(self, stream, say, started):
        super().__init__(daemon=True)
        self.stream = stream
        self.say = say
        self.started = started
        self.last = deque(maxlen=200)

    def run(self):
        latest = shown = None
        stages = set()
        ticked = time.monotonic()
        pending = b""
        descriptor = self.stream.fileno()
        while True:
            try:
                ready, _, _ = select.select([descriptor], [], [], 1)
                chunk = os.read(descriptor, 65536) if ready else None
            except (OSError, ValueError):
                break
            if chunk == b"":
                break
            if chunk:
                *lines, pending = (pending + chunk).split(b"\n")
                for raw in lines:
                    line = raw.decode("utf-8", "replace").strip()
                    if not line:
                        continue
                    self.last.append(line)
                    if line[:3] in ("I: ", "W: ", "E: "):
                        if line not in stages:
                            stages.add(line)
                            self.say(f"[{_elapsed(self.started)}] {_shown(line, 160)}")
                    else:
                        latest = line
            if time.monotonic() - ticked >= PROGRESS_EVERY:
                ticked = time.monotonic()
                if latest and latest != shown:
                    self.say(f"[{_elapsed(self.started)}] {_shown(latest, 120)}")
                    shown = latest

    def error(self):
        """mmdebstrap's reason, one line: its first error that is not the closing one."""
        errors = [line[3:] for line in self.last if line.startswith("E: ")]
        errors = [line for line in errors if "mmdebstrap failed" not in line] or errors
        if errors:
            return _shown(errors[0])
        return _shown(self.last[-1]) if self.last else "it said nothing"
