"""Where roots come from: the archives of this machine's apt sources (its own release's
suites renamed to the platform's), or an archive named in PROBES_ARCHIVE (and
PROBES_SECURITY_ARCHIVE); through this machine's apt proxies either way."""
import os
import re
import subprocess
from dataclasses import dataclass
from typing import Tuple

from .description import (ARCHIVE_VARIABLE, _CONTROL, OS_RELEASE, SECURITY_VARIABLE, _SUITE,
                          _URL, _os_release, _shown)
from .host import Unavailable

# The index targets of this machine's apt sources, whatever their format: one line each.
_INDEX_TARGETS = ["apt-get", "indextargets", "--format",
                  "$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)", "Identifier: Packages"]
# How apt here reaches an archive, passed on to the root's apt: its proxies.
_PROXY = re.compile(r'(Acquire::(?:https?|ftp)::Proxy(?:-Auto-Detect)?(?:::[^ "]+)?) "(.*)";')
APT_TIMEOUT = 60  # seconds


@dataclass(frozen=True)
class Archive:
    sources: Tuple[str, ...]  # one-line sources: "deb URL SUITE COMPONENT..."
    apt_options: Tuple[str, ...] = ()  # for mmdebstrap's --aptopt
    origin: str = ""  # where they come from, for messages

    def addresses(self):
        return list(dict.fromkeys(source.split()[1] for source in self.sources))


def archive_named(env=None):
    return bool((os.environ if env is None else env).get(ARCHIVE_VARIABLE, "").strip())


def archive_for(platform, env=None, os_release=OS_RELEASE):
    """Where a root of the platform comes from: ARCHIVE_VARIABLE's archive when set, else
    this machine's apt sources with the suites of its own release renamed to the
    platform's; this machine's apt proxies either way. Unavailable when neither serves."""
    env = os.environ if env is None else env
    options = _apt_proxies()
    named = env.get(ARCHIVE_VARIABLE, "").strip()
    if named:
        security = env.get(SECURITY_VARIABLE, "").strip()
        for variable, address in ((ARCHIVE_VARIABLE, named), (SECURITY_VARIABLE, security)):
            if address and not _URL.fullmatch(address):
                raise Unavailable(f"{variable} is no http:// or https:// address: '{_shown(address)}'")
        named, security = named.rstrip("/"), security.rstrip("/")
        sources = [f"deb {named} {platform.suite} main", f"deb {named} {platform.suite}-updates main"]
        if security:
            sources.append(f"deb {security} {platform.suite}-security main")
        return Archive(tuple(sources), options, f"{ARCHIVE_VARIABLE} ({named})")
    elif env.get(SECURITY_VARIABLE, "").strip():
        raise Unavailable(f"{SECURITY_VARIABLE} is set without {ARCHIVE_VARIABLE}")
    fields = _os_release(os_release)
    codename = fields.get("VERSION_CODENAME", "")
    if fields.get("ID") != "debian" or not _SUITE.fullmatch(codename):
        raise Unavailable(f"this machine's apt sources are no Debian release's "
                          f"({_shown(fields.get('PRETTY_NAME') or fields.get('ID') or 'unknown')}): "
                          f"name a Debian archive with --archive URL or {ARCHIVE_VARIABLE}")
    listed = _apt(_INDEX_TARGETS, "list this machine's apt sources")
    sources = machine_sources(listed, codename, platform.suite)
    if not sources:
        raise Unavailable(f"this machine's apt sources name no suite of its release ({codename}): "
                          f"name a Debian archive with --archive URL or {ARCHIVE_VARIABLE}")
    return Archive(sources, options, "this machine's apt sources")


def machine_sources(targets, codename, suite):
    """The one-line sources of a root of `suite`, from `apt-get indextargets` lines
    ("deb URL RELEASE COMPONENT"): every binary source of this machine's release
    (`codename`, with any -updates, -security... after it), renamed to `suite`, in order;
    sources of other releases, and those naming a release otherwise ("stable"), are
    left out."""
    release = re.compile(re.escape(codename) + r"(-[a-z0-9-]+)?")
    found = {}  # (url, suite): components
    for line in targets.splitlines():
        words = line.split()
        if len(words) != 4 or words[0] != "deb" or not _URL.fullmatch(words[1]):
            continue
        matched = release.fullmatch(words[2])
        if matched is None or not _SUITE.fullmatch(words[3].replace("/", "-")):
            continue
        key = (words[1].rstrip("/"), suite + (matched.group(1) or ""))
        components = found.setdefault(key, [])
        if words[3] not in components:
            components.append(words[3])
    return tuple(f"deb {url} {renamed} {' '.join(components)}"
                 for (url, renamed), components in found.items())


def _apt_proxies():
    """This machine's apt proxy settings, as options for the root's apt."""
    dumped = _apt(["apt-config", "dump"], "read this machine's apt configuration")
    options = []
    for line in dumped.splitlines():
        matched = _PROXY.fullmatch(line.strip())
        if matched and not _CONTROL.search(line):
            options.append(f'{matched.group(1)} "{matched.group(2)}"')
    return tuple(options)


def _apt(command, doing):
    try:
        done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=APT_TIMEOUT)
    except FileNotFoundError:
        raise Unavailable(f"cannot {doing}: {command[0]} is missing; name a Debian archive "
                          f"with --archive URL or {ARCHIVE_VARIABLE}")
    except subprocess.TimeoutExpired:
        raise Unavailable(f"cannot {doing}: {command[0]} did not answer within {APT_TIMEOUT} s")
    if done.returncode != 0:
        said = done.stderr.decode("utf-8", "replace").strip().splitlines()
        raise Unavailable(f"cannot {doing}: {command[0]} failed"
                          + (f" ({_shown(said[-1])})" if said else f" (status {done.returncode})"))
    return done.stdout.decode("utf-8", "replace")
