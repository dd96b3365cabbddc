"""Commands run in a root with bwrap (run_inside): the root's files read-only at /, the
tree and the folders a command writes at their own paths, a fresh environment, no
network. And the signals of a root's make and of a command in a root: SIGINT, SIGTERM
and SIGHUP are passed on to the command inside, and stop a make (Interrupted)."""
import json
import os
import select
import signal
import subprocess
import time

from .. import catalog
from .host import Unavailable, sandbox_problem

# How long a stopped mmdebstrap, or a stopped command in a root, may take to clean up
# after itself before its whole process group or sandbox is killed.
STOP_GRACE = 10  # seconds
PATH_INSIDE = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
# Passed into a root when set here: the terminal, the user's names and time zone, and
# what the programs read (a documents folder, the user's data folder).
PASSED = ("TERM", "USER", "LOGNAME", "TZ", "NERIX_DOCUMENTS_HOME", "XDG_DATA_HOME")
# Made fresh by bwrap in every sandbox, never taken from the root: (kind, path, source).
MADE_INSIDE = (("dev", "/dev", None), ("proc", "/proc", None), ("tmpfs", "/tmp", None),
               ("tmpfs", "/run", None))
SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
# Where a root's builds find this machine's compiler cache of the root's platform, named
# to them by PROBES_COMPILER_CACHE (outside HOME, which stays empty).
COMPILER_CACHE_INSIDE = "/var/cache/nerix-probes/ccache"


class Interrupted(Exception):
    """SIGINT, SIGTERM or SIGHUP arrived; `during` says what it stopped."""

    def __init__(self, number, during=""):
        super().__init__(number)
        self.number = number
        self.during = during


class _Signals:
    """SIGINT, SIGTERM and SIGHUP for the time of a `with`: `received` keeps the first,
    `react(number)` is called for each. The previous handlers come back afterwards."""

    def __init__(self, react):
        self.react = react
        self.received = None
        self.count = 0
        self.previous = {}

    def __enter__(self):
        for number in SIGNALS:
            self.previous[number] = signal.signal(number, self._handle)
        return self

    def __exit__(self, *exception):
        for number, handler in self.previous.items():
            signal.signal(number, handler)

    def _handle(self, number, frame):
        if self.received is None:
            self.received = number
        self.count += 1
        self.react(number)


class _Raising:
    """A reaction that stops the work in hand, except while it is cleaning up."""

    def __init__(self):
        self.quiet = False

    def __call__(self, number):
        if not self.quiet:
            raise Interrupted(number)


def user_cache(env=None):
    """The suite's folder in the user's cache folder, which holds the roots and the
    compiler caches: nerix-probes in XDG_CACHE_HOME, else in ~/.cache (a relative
    XDG_CACHE_HOME counts as unset)."""
    env = os.environ if env is None else env
    base = env.get("XDG_CACHE_HOME") or ""
    if not os.path.isabs(base):
        base = os.path.join(env.get("HOME") or os.path.expanduser("~"), ".cache")
    return os.path.join(base, "nerix-probes")


def compiler_cache(platform, env=None):
    """This machine's compiler cache of a platform's builds (`probes build` keeps this
    machine's own platform's there too)."""
    return os.path.join(user_cache(env), "ccache", platform.name)


def build_folder(tree, platform):
    """The build folder of a platform's builds of `tree`: build-NAME at its top."""
    return os.path.join(tree, f"build-{platform.name}")


def _within(path, folder):
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def mount_words(files, mounts):
    """bwrap's words that show the root's `files` read-only at / and the mounts over
    them: [(kind, path, source)], kind "tmpfs", "ro" or "rw", paths absolute and real.
    A folder of the root that holds a mount point is made afresh and its entries shown
    one by one, so that nothing is made inside the read-only root."""
    mounts = list(MADE_INSIDE) + list(mounts)
    points = [path for _, path, _ in mounts]
    words = []

    def show(folder):
        for entry in sorted(os.listdir(files.rstrip("/") + folder or "/")):
            path = folder + "/" + entry
            host = files.rstrip("/") + path
            if path in points:
                continue  # the mount makes it
            holding = [point for point in points if _within(point, path)]
            if not holding:
                if os.path.islink(host):
                    words.extend(["--symlink", os.readlink(host), path])
                else:
                    words.extend(["--ro-bind", host, path])
            elif os.path.isdir(host) and not os.path.islink(host):
                words.extend(["--dir", path])
                show(path)
            else:
                raise Unavailable(f"cannot show {holding[0]} inside the root: "
                                  f"{path} is no folder there")
    show("")
    # Outer mounts first, so that inner ones land on them.
    for kind, path, source in sorted(mounts, key=lambda mount: mount[1].count("/")):
        if kind in ("dev", "proc", "tmpfs"):
            words.extend([f"--{kind}", path])
        else:
            words.extend(["--ro-bind" if kind == "ro" else "--bind", source, path])
    return words


def sandbox_command(root, command, tree=catalog.ROOT, results=None, writable=(), cwd=None,
                    env=None, info_fd=None, extra_env=None, compiler_cache=None):
    """bwrap's command line for run_inside, and the folders it needs made first.
    `compiler_cache`, a folder here, is shown writable at COMPILER_CACHE_INSIDE."""
    env = os.environ if env is None else env
    tree = os.path.realpath(tree)
    build = build_folder(tree, root.platform)
    results = os.path.realpath(results or os.path.join(tree, "results"))
    home = env.get("HOME") or "/"
    home = os.path.realpath(home) if os.path.isabs(home) else "/"
    writable = [os.path.realpath(folder) for folder in writable]
    mounts = {}
    if home != "/" and home not in (point for _, point, _ in MADE_INSIDE):
        mounts[home] = ("tmpfs", home, None)
    mounts[tree] = ("ro", tree, tree)
    for folder in [build, results] + writable:
        mounts[folder] = ("rw", folder, folder)  # a writable folder wins over the same one read-only
    if compiler_cache is not None:
        mounts[COMPILER_CACHE_INSIDE] = ("rw", COMPILER_CACHE_INSIDE, os.path.realpath(compiler_cache))
    where = os.path.realpath(cwd or os.getcwd())
    if not _within(where, tree):
        where = tree
    inside = {"PATH": PATH_INSIDE, "HOME": home, "LANG": "C.UTF-8", "PROBES_BUILD_DIR": build,
              "PROBES_PLATFORM": root.platform.name, "PYTHONDONTWRITEBYTECODE": "1"}
    if compiler_cache is not None:
        inside["PROBES_COMPILER_CACHE"] = COMPILER_CACHE_INSIDE
    inside.update({name: env[name] for name in PASSED if name in env})
    inside.update(extra_env or {})
    words = ["bwrap", "--die-with-parent", "--new-session", "--unshare-all"]
    if info_fd is not None:
        words += ["--info-fd", str(info_fd)]
    words += mount_words(os.path.realpath(root.files), mounts.values())
    words.append("--clearenv")
    for name, value in inside.items():
        words += ["--setenv", name, value]
    words += ["--chdir", where, "--", *command]
    return words, [build, results] + writable


def run_inside(root, command, tree=catalog.ROOT, results=None, writable=(), cwd=None, env=None,
               extra_env=None, notify=None, stderr=None):
    """Runs `command` (a list of words) inside the root with bwrap; returns its exit
    status, or 128+N when signal N stopped it.

    Inside: the root's files read-only; `tree` at its own path read-only, with its
    build folder build-NAME (PROBES_BUILD_DIR), `results` (default: the tree's
    results/) and the `writable` folders read-write at their own paths (made when
    missing); /tmp, /run and HOME empty and private; no network, so no display but
    private ones; a fresh environment (PATH, HOME, LANG=C.UTF-8, PROBES_BUILD_DIR,
    PROBES_PLATFORM, and PASSED as set here). It runs in the current folder when that
    lies in the tree, else at the tree's top. `extra_env` sets further variables
    inside; `stderr` (a file) takes the command's standard error. This machine's
    compiler cache of the platform (made when missing) is writable at
    COMPILER_CACHE_INSIDE, named by PROBES_COMPILER_CACHE; when it cannot be made, the
    command runs without it (a build then compiles everything).

    SIGINT, SIGTERM and SIGHUP are passed on to the command's process group (and each
    to `notify(number)`); what still runs STOP_GRACE seconds later, or at a second
    signal, is killed with the whole sandbox. If this process dies, bwrap ends the
    sandbox (--die-with-parent)."""
    problem = sandbox_problem()
    if problem:
        raise Unavailable(problem)
    shared = compiler_cache(root.platform, env)
    try:
        os.makedirs(shared, exist_ok=True)
    except OSError:
        shared = None
    read_end, write_end = os.pipe()
    try:
        words, folders = sandbox_command(root, command, tree, results, writable, cwd, env, write_end,
                                         extra_env, shared)
        for folder in folders:
            os.makedirs(folder, exist_ok=True)
    except OSError as error:
        os.close(read_end)
        os.close(write_end)
        raise Unavailable(f"cannot make {error.filename}: {error.strerror}")
    except Unavailable:
        os.close(read_end)
        os.close(write_end)
        raise
    sandbox = _Sandbox(notify)
    with _Signals(sandbox.forward) as signals:
        try:
            sandbox.process = subprocess.Popen(words, pass_fds=(write_end,), start_new_session=True,
                                               stderr=stderr)
        except OSError as error:
            os.close(read_end)
            raise Unavailable(f"cannot run bwrap: {error.strerror}")
        finally:
            os.close(write_end)
        sandbox.watch(read_end, signals)
    status = sandbox.process.returncode
    if signals.received is not None:
        return 128 + signals.received
    return 128 - status if status < 0 else status


class _Sandbox:
    """A running bwrap: the signals for the command inside go to its process group,
    whose leader is the sandbox's first process (bwrap's own init, which ignores them;
    --new-session keeps bwrap itself out of that group)."""

    def __init__(self, notify=None):
        self.process = None
        self.child = None
        self.signalled = None
        self.notify = notify

    def forward(self, number):
        if self.signalled is None:
            self.signalled = time.monotonic()
        if self.notify is not None:
            self.notify(number)
        if self.child is not None:
            try:
                os.killpg(self.child, number)
            except (ProcessLookupError, PermissionError):
                pass

    def kill(self):
        for group in (self.child, self.process.pid):
            if group is not None:
                try:
                    os.killpg(group, signal.SIGKILL)
                except (ProcessLookupError, PermissionError):
                    pass

    def watch(self, info, signals):
        """Waits for bwrap, reading the sandbox's first process from its info pipe."""
        received = b""
        try:
            while True:
                if info is not None:
                    ready, _, _ = select.select([info], [], [], 0.1)
                    chunk = os.read(info, 4096) if ready else None
                    if chunk == b"":
                        os.close(info)
                        info = None
                        try:
                            self.child = int(json.loads(received.decode())["child-pid"])
                        except (ValueError, KeyError, TypeError):
                            self.child = None
                        if signals.received is not None:
                            self.forward(signals.received)
                    elif chunk:
                        received += chunk
                try:
                    self.process.wait(0 if info is not None else 0.1)
                    return
                except subprocess.TimeoutExpired:
                    pass
                if self.signalled is not None and (
                        signals.count > 1 or (self.child is None and info is None)
                        or time.monotonic() - self.signalled > STOP_GRACE):
                    self.kill()
        finally:
            if info is not None:
                os.close(info)
            if self.process.poll() is None:
                self.kill()
                self.process.wait()
