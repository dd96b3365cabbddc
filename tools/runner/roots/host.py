"""What this machine must allow to make roots and to run commands in them: the programs
(bwrap; mmdebstrap and newuidmap to make roots), user namespaces for an ordinary user,
subordinate ids for mmdebstrap, and a sandbox bwrap really makes. Each lack is told as
a phrase that says how to mend it; Unavailable carries them."""
import os
import shutil
import subprocess

from .description import _read_small, _shown

PROC_SYS = "/proc/sys"
ETC = "/etc"
# An ordinary user's mmdebstrap maps this many subordinate ids into its namespace.
SUBORDINATE_IDS = 65536


class Unavailable(RuntimeError):
    """This machine lacks what making a root, or running in one, needs."""


def namespace_problems(proc_sys=PROC_SYS):
    """Why an ordinary user may not make user namespaces here, a phrase each."""
    settings = [
        ("kernel/unprivileged_userns_clone", "0", "kernel.unprivileged_userns_clone is 0",
         "sysctl -w kernel.unprivileged_userns_clone=1"),
        ("user/max_user_namespaces", "0", "user.max_user_namespaces is 0",
         "sysctl -w user.max_user_namespaces=10000"),
        ("kernel/apparmor_restrict_unprivileged_userns", "1",
         "AppArmor restricts them (kernel.apparmor_restrict_unprivileged_userns is 1)",
         "sysctl -w kernel.apparmor_restrict_unprivileged_userns=0"),
    ]
    problems = []
    for setting, refusing, reason, remedy in settings:
        if _read_small(os.path.join(proc_sys, setting)) == refusing:
            problems.append(f"user namespaces are not allowed for ordinary users: {reason} "
                            f"(as root: {remedy})")
    return problems


def subordinate_problems(user, uid, etc=ETC):
    """What /etc/subuid and /etc/subgid lack for `user` to make a root with mmdebstrap."""
    problems = []
    for file, kind in (("subuid", "user"), ("subgid", "group")):
        path = os.path.join(etc, file)
        found = False
        for line in (_read_small(path) or "").splitlines():
            fields = line.strip().split(":")
            if len(fields) == 3 and fields[0] in (user, str(uid)) and fields[2].isdigit() \
                    and int(fields[2]) >= SUBORDINATE_IDS:
                found = True
        if not found:
            problems.append(f"{path} gives {user} no range of {SUBORDINATE_IDS} subordinate "
                            f"{kind} ids")
    if problems:
        problems[-1] += (f" (as root: usermod --add-subuids 100000-165535 "
                         f"--add-subgids 100000-165535 {user})")
    return problems


def missing_here(making, euid=None, user=None, which=shutil.which, proc_sys=PROC_SYS, etc=ETC):
    """What this machine lacks to make roots (`making`) or to run commands in them, a
    phrase each; [] when nothing. Root needs no namespaces of its own making."""
    euid = os.geteuid() if euid is None else euid
    user = user or _user_name(euid)
    programs = [("bwrap", "bubblewrap")]
    if making:
        programs.append(("mmdebstrap", "mmdebstrap"))
        if euid != 0:
            programs += [("newuidmap", "uidmap"), ("newgidmap", "uidmap")]
    missing = sorted({package for program, package in programs if not which(program)})
    problems = []
    if missing:
        problems.append("missing programs; install them with: apt-get install " + " ".join(missing))
    if euid != 0:
        problems += namespace_problems(proc_sys)
        if making:
            problems += subordinate_problems(user, euid, etc)
    return problems


def sandbox_problem():
    """Why bwrap cannot make a sandbox here (tried), or None."""
    try:
        # Mounting /proc and /dev as the sandbox does: inside another sandbox (a root's
        # own tests) bwrap starts but cannot mount a new /proc.
        done = subprocess.run(["bwrap", "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc",
                               "--unshare-all", "--die-with-parent", "--", "true"],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    except FileNotFoundError:
        return "bwrap is missing; install it with: apt-get install bubblewrap"
    except subprocess.TimeoutExpired:
        return "bwrap did not start a sandbox within a minute"
    if done.returncode == 0:
        return None
    lines = done.stderr.decode("utf-8", "replace").strip().splitlines()
    reasons = namespace_problems() if os.geteuid() != 0 else []
    return "; ".join([f"bwrap cannot make a sandbox here ({_shown(lines[0]) if lines else 'status %d' % done.returncode})"]
                     + reasons)


def _user_name(uid):
    try:
        import pwd
        return pwd.getpwuid(uid).pw_name
    except (ImportError, KeyError):
        return os.environ.get("USER") or str(uid)
