"""The approved outputs: what every program printed on the fixed private desktops when
its output was last approved, kept in tests/approved/<platform>/<desktop>/ and compared
byte for byte: each platform (platforms.txt; this machine's by default) has its own.

Besides the two fixed desktops (default, and no_wm without a window manager), a named
desktop of desktops.txt has approved outputs where its folder is there
(`probes approve --desktop NAME` makes it).

A desktop's folder is a results folder (so `probes compare` and `probes report`
read it): desktop.txt, the desktop the outputs were made on; summary.txt and
run.json, each case with its exit status and line count; and <case>.txt, the case's
standard output, byte for byte. A case is a program's catalogue run or one of its
row's variants, with the folders its row pins (runner.running.cases).
"""
import json
import os
from dataclasses import dataclass
from typing import Optional, Tuple

from . import cases, desktops, wayland
from .. import catalog
from ..data import compare, results
from ..roots import platforms
from .display import PrivateDisplay
from .execute import execute
from .options import HOST, DesktopOptions
from ..data.results import Entry, RunRecord

APPROVED = os.path.join(catalog.ROOT, "tests", "approved")
TIME_LIMIT = 120  # seconds; only stops a program that would never end by itself
# A record line that names the display, not the desktop.
NOT_RECORDED = ("display",)


@dataclass(frozen=True)
class ApprovedDesktop:
    name: str
    options: DesktopOptions
    # Kept only where a platform has its folder: started by approving every program.
    optional: bool = False
    # The platforms it is approved on (None: every one).
    platforms: Optional[Tuple[str, ...]] = None

    @property
    def default_desktop(self):
        """Whether the relations that hold on the default private desktop only are
        checked: on the default desktop, with or without its window manager."""
        return self.options == DesktopOptions(window_manager=self.options.window_manager)

    def approved_on(self, platform):
        return self.platforms is None or platform in self.platforms

    def display_line(self):
        # The folder names the platform.
        described = self.options.describe(platform=False)
        return "private" + (" " + described if described else "")


DESKTOPS = (ApprovedDesktop("default", DesktopOptions()),
            ApprovedDesktop("no_wm", DesktopOptions(window_manager=False)),
            # Read-back and layout at a device scale: the colours a program reads
            # must be the default desktop's, its places the same logical ones.
            ApprovedDesktop("scale2", DesktopOptions(scale="2"), optional=True),
            ApprovedDesktop("wayland", DesktopOptions(session="wayland"), platforms=("debian-12",)))
BY_NAME = {desktop.name: desktop for desktop in DESKTOPS}


def desktops_of(platform=None):
    """The fixed desktops approved on a platform (by default this machine's)."""
    return [desktop for desktop in DESKTOPS if desktop.approved_on(platform or HOST)]


def named(name):
    """The approved desktop of a named desktop (desktops.txt); ValueError for none."""
    if name in BY_NAME:
        raise ValueError(f"'{name}' is a fixed desktop's name, not a named desktop's")
    return ApprovedDesktop(name, DesktopOptions.from_pairs([("--desktop", name)]))


def by_name(name):
    """A fixed approved desktop, or a named desktop of desktops.txt."""
    return BY_NAME[name] if name in BY_NAME else named(name)


def named_desktops(platform=None):
    """The named desktops that have approved outputs on a platform, in desktops.txt's order."""
    try:
        names = desktops.load().names()
    except desktops.DesktopsError:
        return []
    return [named(name) for name in names if os.path.isdir(os.path.join(platform_folder(platform), name))]


def every_desktop(platform=None):
    return desktops_of(platform) + named_desktops(platform)


def cases_on(desktop, programs):
    """The cases of the programs on one desktop (the command-line programs need no
    display, so they have none on the desktop without a window manager)."""
    return [case for case in cases.every_case(programs, pinned=True)
            if case.program.gui or desktop.options.window_manager]


def platform_folder(platform=None):
    """The approved outputs of a platform (by default this machine's)."""
    return os.path.join(APPROVED, platform or HOST)


def folder_of(desktop, platform=None):
    return os.path.join(platform_folder(platform), desktop.name)


def test_plan(description=None):
    """What `probes test` checks: (whether this machine's platform has approved outputs,
    checked here, and the platforms whose outputs are checked in their roots). Those are
    platforms.txt's test-platforms; on a machine whose platform has none of its own, and
    no test-platform either, the first platform that has them."""
    description = description or platforms.load()
    here = os.path.isdir(platform_folder(HOST))
    roots = [platform.name for platform in description.test_platforms() if platform.name != HOST]
    if not here and not roots:
        roots = [name for name in description.names() if os.path.isdir(platform_folder(name))][:1]
    return here, roots


def every_folder():
    """[(platform, desktop, folder)] of every approved folder in the tree."""
    found = []
    for platform in sorted(os.listdir(APPROVED)) if os.path.isdir(APPROVED) else []:
        for desktop in every_desktop(platform):
            folder = folder_of(desktop, platform)
            if os.path.isdir(folder):
                found.append((platform, desktop, folder))
    return found


# ---------------------------------------------------------------------------------
# The versions the outputs were approved with

# tests/approved/<platform>/packages.txt: "package version" a line, of the packages the
# suite runs with (platforms.txt's packages and fonts and all they depend on), as they
# were when every program's outputs were last approved on the platform.
VERSIONS = "packages.txt"
VERSIONS_HEADER = ("# The Debian packages the suite ran with when these outputs were approved:\n"
                   "# written by `./probes approve` (every program); compared by the tests.\n")


def versions_now(description=None):
    """{package: version} the suite runs with here (in a root: the root's)."""
    description = description or platforms.load()
    return platforms.used_versions(description.packages(description.here()))


def versions_text(versions):
    return VERSIONS_HEADER + "".join(f"{name} {version}\n" for name, version in sorted(versions.items()))


def read_versions(platform_folder):
    """{package: version} the platform's outputs were approved with; None when unrecorded."""
    data = read_bytes(os.path.join(platform_folder, VERSIONS))
    if data is None:
        return None
    versions = {}
    for line in data.decode("utf-8", "replace").splitlines():
        words = line.split()
        if len(words) == 2 and not line.startswith("#"):
            versions[words[0]] = words[1]
    return versions


def moved_packages(approved, now):
    """"name: old -> new" for each package of both whose version differs. A package
    that came or went came with a change of platforms.txt, reviewed as such: that is
    no drift of the archive."""
    return [f"{name}: {approved[name]} -> {now[name]}"
            for name in sorted(set(approved) & set(now)) if approved[name] != now[name]]


def where(desktop, display):
    return cases.Where(display, None, display.frames_windows(), desktop.default_desktop)


def describe(desktop, display, stop):
    """desktop.txt of the display, with its display named as approved."""
    done = execute([os.path.join(catalog.build_folder(), "tools", "desktop_info")], display.env,
                   TIME_LIMIT, stop, display)
    if done.status != 0:
        raise RuntimeError("tools/desktop_info could not describe the desktop")
    lines = [line for line in done.stdout.decode("utf-8", "replace").splitlines()
             if not line.startswith("display:")]
    at = min(2, len(lines))  # after the window manager's name
    lines[at:at] = display.described()
    return "\n".join([f"display: {desktop.display_line()}"] + lines) + "\n"


def run_cases(desktop, chosen, runs, stop, progress=None):
    """Runs the cases `runs` times each on a private display of the desktop's kind;
    returns (desktop.txt of it, {case name: cases.Result}). `progress(case)` is
    called as each case starts."""
    found = {}
    with PrivateDisplay(desktop.options, stop) as display:
        record = describe(desktop, display, stop)
        for case in chosen:
            if progress:
                progress(case)
            found[case.name] = cases.run(case, where(desktop, display), runs, TIME_LIMIT, stop)
    return record, found


# ---------------------------------------------------------------------------------
# Reading the approved folder and telling differences

def read_record(text):
    pairs = (line.split(": ", 1) for line in text.splitlines() if ": " in line)
    return {key: value for key, value in pairs if key not in NOT_RECORDED}


def record_differences(approved_text, current_text):
    """Lines naming each desktop setting that differs, approved -> this machine."""
    approved, current = read_record(approved_text), read_record(current_text)
    return [f"{key}: {approved.get(key, '(none)')} -> {current.get(key, '(none)')}"
            for key in list(approved) + [key for key in current if key not in approved]
            if approved.get(key) != current.get(key)]


def read_statuses(folder):
    """{case: exit status} of an approved folder ({} when it has none yet)."""
    if not os.path.isfile(os.path.join(folder, results.RUN)):
        return {}
    return {entry.name: entry.status for entry in results.read_run(folder).entries}


def run_record(desktop, rows):
    """The approved folder's run: rows are (case, subsystem, status, lines) in order."""
    return RunRecord(results.APPROVED, desktop.display_line(),
                     [Entry(name, subsystem, status, lines, None, "") for name, subsystem, status, lines in rows])


def read_bytes(path):
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def write_if_changed(path, data):
    """Writes the file whole unless it holds `data` already; returns whether it changed."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    if read_bytes(path) == data:
        return False
    os.makedirs(os.path.dirname(path), exist_ok=True)
    results.write_whole(path, data)
    return True


def write_run_if_changed(folder, record):
    """summary.txt and run.json of the approved folder; the number of files changed."""
    return (write_if_changed(os.path.join(folder, results.SUMMARY), record.summary())
            + write_if_changed(os.path.join(folder, results.RUN),
                               json.dumps(record.document(), indent=1) + "\n"))


def output_differences(approved, current):
    """`probes compare`'s lines for two outputs: each number that changed with its
    difference, lines that differ otherwise as - and +."""
    def lines(data):
        return data.decode("utf-8", "replace").split("\n")
    return compare.line_differences(lines(approved), lines(current))


def changed_lines(differences):
    """How many lines of the approved output the differences change or remove."""
    return sum(1 for line in differences if line[6:7] != "+")


if __name__ == "__main__":
    # For CMake: "1;debian-13" (this machine's are checked; then the roots' platforms).
    # "gnome;kde": the named desktops whose approved outputs this machine's platform has.
    import sys
    if sys.argv[1:] == ["--named-desktops"]:
        print(";".join(desktop.name for desktop in named_desktops()))
        sys.exit(0)
    if sys.argv[1:] != ["--test-plan"]:
        sys.exit("usage: python3 -m runner.running.approved_outputs --test-plan | --named-desktops")
    checked_here, in_roots = test_plan()
    print(";".join(["1" if checked_here else "0"] + in_roots))
