"""The platforms the suite builds, runs and approves on, as platforms.txt at the top of
the tree describes them: each a Debian release (its name and suite) and the packages the
suite and its tests need there. Also which of them this machine is, from its
/etc/os-release.

    description = load()                      # platforms.txt; PlatformError when it is bad
    platform = description.find("debian-13")  # PlatformError naming the known platforms
    description.host()                        # this machine's Platform, or None
"""
import os
import re
import shlex
from dataclasses import dataclass
from typing import Dict, Optional, Tuple

from .. import catalog

DESCRIPTION = os.path.join(catalog.ROOT, "platforms.txt")
OS_RELEASE = "/etc/os-release"
MAX_DESCRIPTION = 64 * 1024  # bytes

_NAME = re.compile(r"[a-z0-9][a-z0-9.-]*")
_SUITE = re.compile(r"[a-z][a-z0-9-]*")
_PACKAGE = re.compile(r"[a-z0-9][a-z0-9+.-]+")
_URL = re.compile(r"https?://[A-Za-z0-9._~:/?&=%+-]+")
_CONTROL = re.compile(r"[\x00-\x1f\x7f]")

# Another archive than this machine's apt sources, for every command that makes roots:
# a root then takes SUITE and SUITE-updates from the first, SUITE-security from the second
# when it is set (`./probes platform NAME --archive URL --security-archive URL` sets them).
ARCHIVE_VARIABLE = "PROBES_ARCHIVE"
SECURITY_VARIABLE = "PROBES_SECURITY_ARCHIVE"


class PlatformError(ValueError):
    """A bad description, or a platform it does not name: refused before anything runs."""


def _shown(text, limit=200):
    """A text from outside for a one-line message: control characters escaped, bounded."""
    text = _CONTROL.sub(lambda match: "\\x%02x" % ord(match.group()), text)
    return text if len(text) <= limit else text[:limit] + "..."


@dataclass(frozen=True)
class Platform:
    name: str   # ID-VERSION_ID of the release's /etc/os-release, e.g. "debian-13"
    suite: str  # its suite in Debian's archive, e.g. "trixie"


@dataclass(frozen=True)
class Description:
    platforms: Tuple[Platform, ...]
    # Every package line's packages, in order: {keyword: ((platform name or None, package), ...)}
    # with None for a line that holds on every platform.
    lists: Dict[str, Tuple[Tuple[Optional[str], str], ...]]
    tested: Tuple[str, ...] = ()  # the test-platforms, in order
    path: str = DESCRIPTION

    def names(self):
        return [platform.name for platform in self.platforms]

    def find(self, name):
        for platform in self.platforms:
            if platform.name == name:
                return platform
        raise PlatformError(f"unknown platform '{_shown(name)}' (known: {', '.join(self.names())})")

    def host(self, os_release=OS_RELEASE):
        """This machine's platform, or None when it is none of them."""
        name = host_name(os_release)
        return next((platform for platform in self.platforms if platform.name == name), None)

    def here(self, os_release=OS_RELEASE):
        """The platform whose packages this machine takes: its own, or the first one
        described when it is none of them."""
        return self.host(os_release) or self.platforms[0]

    def listed(self, keyword, platform):
        """The packages of one keyword's lines on the platform, in order, each once."""
        return tuple(dict.fromkeys(package for only, package in self.lists.get(keyword, ())
                                   if only in (None, platform.name)))

    def packages(self, platform):
        """What the suite needs on the platform to build and run: its packages and fonts."""
        return tuple(dict.fromkeys(self.listed("packages", platform) + self.listed("fonts", platform)
                                   + self.listed("desktop-fonts", platform)))

    def test_packages(self, platform):
        return self.listed("test-packages", platform)

    def fonts(self, platform):
        """The packages of the suite's own fonts on the platform."""
        return self.listed("fonts", platform)

    def root_packages(self, platform):
        """What a root of the platform holds: every package the suite and its tests
        need there, sorted (not the root-tools, which make roots)."""
        return tuple(sorted(set(self.packages(platform)) | set(self.test_packages(platform))))

    def test_platforms(self):
        return [self.find(name) for name in self.tested]


PACKAGE_KEYWORDS = ("packages", "test-packages", "fonts", "desktop-fonts", "root-tools")


def load(path=DESCRIPTION):
    try:
        with open(path, encoding="utf-8") as file:
            text = file.read(MAX_DESCRIPTION + 1)
    except FileNotFoundError:
        raise PlatformError(f"no platform description {path}")
    except (OSError, UnicodeDecodeError) as error:
        raise PlatformError(f"cannot read {path}: {error}")
    if len(text) > MAX_DESCRIPTION:
        raise PlatformError(f"{path} is larger than {MAX_DESCRIPTION} bytes")
    return parse(text, path)


def parse(text, path=DESCRIPTION):
    """The description in `text`: every line a keyword and words, '#' starting a comment;
    a package line whose first word is NAME: holds on that platform only (./probes reads
    the package lines the same way). Errors name the file and line."""
    platforms, tested = [], []
    lists = {keyword: [] for keyword in PACKAGE_KEYWORDS}
    only_lines = []  # (where, platform name) of the lines for one platform
    for number, line in enumerate(text.splitlines(), start=1):
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        where = f"{path}:{number}"
        keyword, rest = words[0], words[1:]
        if keyword == "platform":
            if len(rest) != 2:
                raise PlatformError(f"{where}: a platform line is 'platform NAME SUITE'")
            name, suite = rest
            if not _NAME.fullmatch(name):
                raise PlatformError(f"{where}: '{_shown(name)}' is no platform name "
                                    "(lower-case letters, digits, '.' and '-')")
            if not _SUITE.fullmatch(suite):
                raise PlatformError(f"{where}: '{_shown(suite)}' is no Debian suite")
            if any(platform.name == name for platform in platforms):
                raise PlatformError(f"{where}: platform {name} is described twice")
            platforms.append(Platform(name, suite))
        elif keyword in ("archive", "security"):
            raise PlatformError(f"{where}: '{keyword}' is not described here: roots come from "
                                f"this machine's apt sources, or from {ARCHIVE_VARIABLE}")
        elif keyword in PACKAGE_KEYWORDS:
            only = None
            if rest and rest[0].endswith(":"):
                only = rest.pop(0)[:-1]
                if not _NAME.fullmatch(only):
                    raise PlatformError(f"{where}: '{_shown(only)}' is no platform name")
                only_lines.append((where, only))
            if not rest:
                raise PlatformError(f"{where}: '{keyword}' names no package")
            for package in rest:
                if not _PACKAGE.fullmatch(package):
                    raise PlatformError(f"{where}: '{_shown(package)}' is no Debian package name")
            lists[keyword].extend((only, package) for package in rest)
        elif keyword == "test-platforms":
            if not rest:
                raise PlatformError(f"{where}: 'test-platforms' names no platform")
            only_lines += [(where, name) for name in rest]
            tested += [name for name in rest if name not in tested]
        else:
            raise PlatformError(f"{where}: unknown keyword '{_shown(keyword)}' "
                                f"(platform, {', '.join(PACKAGE_KEYWORDS)}, "
                                "test-platforms)")
    if not platforms:
        raise PlatformError(f"{path} describes no platform")
    names = [platform.name for platform in platforms]
    for where, name in only_lines:
        if name not in names:
            raise PlatformError(f"{where}: no platform {_shown(name)} is described "
                                f"(known: {', '.join(names)})")
    description = Description(tuple(platforms),
                              {keyword: tuple(found) for keyword, found in lists.items()},
                              tuple(tested), path)
    for platform in platforms:
        if not description.listed("packages", platform):
            raise PlatformError(f"{path} lists no packages for {platform.name}")
    return description


def host_name(os_release=OS_RELEASE):
    """ID-VERSION_ID of this machine's os-release ("debian-12"), or None."""
    fields = _os_release(os_release)
    if fields.get("ID") and fields.get("VERSION_ID"):
        return f"{fields['ID']}-{fields['VERSION_ID']}"
    return None


def _os_release(os_release=OS_RELEASE):
    """The fields of an os-release file, {} when it cannot be read."""
    fields = {}
    try:
        with open(os_release, encoding="utf-8", errors="replace") as file:
            lines = file.read(MAX_DESCRIPTION).splitlines()
    except OSError:
        return fields
    for line in lines:
        key, equals, value = line.partition("=")
        if not equals or not key.strip().isidentifier():
            continue
        try:
            words = shlex.split(value)
        except ValueError:
            continue
        fields[key.strip()] = words[0] if words else ""
    return fields


def _read_small(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            return file.read(MAX_DESCRIPTION).strip()
    except OSError:
        return None
