"""What a root holds, from dpkg's records of its packages: the versions the suite runs
with (used_versions; "/" is this machine), and whether every file dpkg installed in a
root is still as it was installed (damage), which NAME/files.txt keeps quick to tell."""
import os
import stat

from ..data import results as result_files
from .description import _shown

DPKG_STATUS = os.path.join("var", "lib", "dpkg", "status")
DPKG_INFO = os.path.join("var", "lib", "dpkg", "info")
# NAME/files.txt: the size and time of every file dpkg installed in the root, as they
# were when the root was made (or last found whole).
FILES = "files.txt"
MAX_STATUS = 64 << 20  # bytes of dpkg's status file read
SHOWN_DAMAGE = 3  # damaged files named in a message


def _installed(files):
    """{package: its fields} of the packages dpkg installed in the root `files` ("/" for
    this machine), {} when it has no dpkg status."""
    try:
        with open(os.path.join(files, DPKG_STATUS), encoding="utf-8", errors="replace") as file:
            text = file.read(MAX_STATUS)
    except OSError:
        return {}
    installed = {}
    for stanza in text.split("\n\n"):
        fields = {}
        for line in stanza.splitlines():
            key, colon, value = line.partition(":")
            if colon and not line[:1].isspace():
                fields[key] = value.strip()
        if fields.get("Package") and fields.get("Version") and \
                fields.get("Status", "").endswith(" installed"):
            installed[fields["Package"]] = fields
    return installed


def _related(field):
    """The package names of a Depends-like field, every alternative's."""
    names = []
    for part in field.replace("|", ",").split(","):
        name = part.split("(")[0].split("[")[0].strip().split(":")[0]
        if name:
            names.append(name)
    return names


# Sections of the packages that build the suite but play no part in what it measures
# (compilers, tools, headers): their updates move no output.
BUILD_SECTIONS = ("devel", "libdevel")


def used_versions(names, files="/"):
    """{package: version} of the named packages as dpkg installed them in the root
    `files` ("/": this machine) and of every installed package they depend on, however
    deeply (through every installed alternative and provider): what the suite runs with.
    Packages of BUILD_SECTIONS are gone through but left out."""
    installed = _installed(files)
    providers = {}
    for name, fields in installed.items():
        for provided in _related(fields.get("Provides", "")):
            providers.setdefault(provided, []).append(name)
    found, waiting = set(), list(names)
    while waiting:
        name = waiting.pop()
        for package in ([name] if name in installed else []) + providers.get(name, []):
            if package not in found:
                found.add(package)
                fields = installed[package]
                waiting += _related(fields.get("Depends", "")) + _related(fields.get("Pre-Depends", ""))
    return {package: installed[package]["Version"] for package in sorted(found)
            if installed[package].get("Section", "").rsplit("/", 1)[-1] not in BUILD_SECTIONS}


def _packaged_files(files):
    """[(path in the root, package, md5 sum dpkg recorded)] of every installed file that
    dpkg keeps a sum of; None when the root has no dpkg records."""
    info = os.path.join(files, DPKG_INFO)
    try:
        names = sorted(name for name in os.listdir(info) if name.endswith(".md5sums"))
    except OSError:
        return None
    listed = []
    for name in names:
        package = name[:-len(".md5sums")].split(":")[0]
        try:
            with open(os.path.join(info, name), encoding="utf-8", errors="surrogateescape") as file:
                lines = file.read().splitlines()
        except OSError:
            continue
        for line in lines:
            digest, _, path = line.partition("  ")
            if len(digest) == 32 and path and ".." not in path.split("/"):
                listed.append((path.lstrip("/"), package, digest))
    return listed


def _seen(path, info):
    return f"{info.st_size} {info.st_mtime_ns} {path}"


def _md5(path):
    import hashlib
    digest = hashlib.md5()
    with open(path, "rb") as file:
        for block in iter(lambda: file.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def record_files(folder):
    """Writes NAME/files.txt for the root in `folder` as it is now (just made)."""
    files = os.path.join(folder, "root")
    lines = []
    for path, _, _ in _packaged_files(files) or ():
        try:
            info = os.lstat(os.path.join(files, path))
        except OSError:
            continue
        lines.append(_seen(path, info))
    result_files.write_whole(os.path.join(folder, FILES), "\n".join(lines) + "\n")


def damage(folder):
    """Why the root in `folder` is damaged (a phrase), or None when every file dpkg
    installed in it is there as dpkg installed it. A file with the size and time
    files.txt gives it counts as whole; any other (every file, when there is no
    files.txt) is whole when its md5 sum is the one dpkg recorded, and then takes its
    place in files.txt."""
    files = os.path.join(folder, "root")
    listed = _packaged_files(files)
    if not listed:
        return "has no record of its packages (dpkg's)"
    seen = set((_read_small_lines(os.path.join(folder, FILES))))
    damaged, summed = [], False
    lines = []
    for path, package, digest in listed:
        where = os.path.join(files, path)
        try:
            info = os.lstat(where)
        except OSError:
            damaged.append(f"{path} of {package} is missing")
            continue
        line = _seen(path, info)
        if line not in seen:
            summed = True
            try:
                whole = stat.S_ISREG(info.st_mode) and _md5(where) == digest
            except OSError:
                whole = False
            if not whole:
                damaged.append(f"{path} of {package} is not what dpkg installed")
                continue
        lines.append(line)
    if damaged:
        more = f" and {len(damaged) - SHOWN_DAMAGE} more" if len(damaged) > SHOWN_DAMAGE else ""
        return "is damaged: " + "; ".join(_shown(line) for line in damaged[:SHOWN_DAMAGE]) + more
    if summed:
        try:
            result_files.write_whole(os.path.join(folder, FILES), "\n".join(lines) + "\n")
        except result_files.ResultsError:
            pass  # checked again next time
    return None


def _read_small_lines(path):
    try:
        with open(path, encoding="utf-8", errors="surrogateescape") as file:
            return file.read(MAX_STATUS).splitlines()
    except OSError:
        return []
