"""The fonts a private desktop's programs see: only the suite's own ("suite", the
default: the same on every machine) or all the machine's ("system").

The suite's fonts are those of a few Debian packages (platforms.txt's `fonts` lines for
this machine's platform) and, on a desktop whose font is none of theirs, that font's
files from the packages of platforms.txt's `desktop-fonts` lines, shown through a fontconfig
configuration of their own: their files, fontconfig's stock Debian rules (so that
"Sans", "Serif" and "Monospace" resolve as on a normal system), a cache of its
own, no user font folders and no local settings. Which files and rules those are is
asked of dpkg once per process (every display of a run shares the answer), in a way a
stop request or a signal ends at once.
"""
import os
import shutil
import signal
import subprocess
import threading
import time
from xml.sax.saxutils import escape as xml_escape

from ..roots import platforms

CHOICES = ("suite", "system")
GENERIC_FAMILIES = ("Sans", "Serif", "Monospace")


# Fontconfig's own rules as the platform enables them: rendering, and the aliases that
# make "Sans", "Serif" and "Monospace" resolve as on a normal system. Debian's
# fontconfig-config ships most of them enabled; these two it enables as configured,
# here as it does by default (a machine's own configuration changes no number).
CONFIGURED_RULES = ("10-hinting-slight", "70-no-bitmaps")
# The user's and the machine's local settings stay out.
LOCAL_RULES = ("50-user", "51-local")
ENABLED_RULES = "/etc/fonts/conf.d/"


# How long dpkg may take to list a package's files.
QUERY_SECONDS = 60
POLL_SECONDS = 0.05


class FontsError(RuntimeError):
    """The fonts a desktop needs are missing."""


class FontsStopped(FontsError):
    """The look-up was stopped (a stop request, or its command killed by a signal):
    it says nothing about the fonts."""


def _listed(argv, stop=None):
    """The lines `argv` prints on standard output; None when the command is missing.
    Ends the command and raises FontsStopped when `stop` (a threading.Event) is set
    meanwhile or the command was killed by a signal (the run's interrupt, sent to
    its whole process group, reaches it first)."""
    try:
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL)
    except FileNotFoundError:
        return None
    deadline = time.monotonic() + QUERY_SECONDS
    with process:
        while True:
            try:
                output, _ = process.communicate(timeout=POLL_SECONDS)
                break
            except subprocess.TimeoutExpired:
                if stop is not None and stop.is_set():
                    process.kill()
                    process.wait()
                    raise FontsStopped(f"stopped while {argv[0]} listed the fonts")
                if time.monotonic() > deadline:
                    process.kill()
                    process.wait()
                    raise FontsError(f"{argv[0]} did not answer within {QUERY_SECONDS} s")
    if process.returncode < 0:
        raise FontsStopped(f"{argv[0]} was killed by {signal.Signals(-process.returncode).name}")
    return output.decode("utf-8", "replace").splitlines()


class _Found:
    """What dpkg said, kept for the process: (font files and their rules, stock rules)."""
    lock = threading.Lock()
    suite = None
    desktop = {}  # a desktop font family's face files


def suite_font_packages():
    """The Debian packages of the suite's fonts on this machine's platform, as
    platforms.txt names them (installed by `probes setup`)."""
    try:
        description = platforms.load()
    except platforms.PlatformError as error:
        raise FontsError(f"the suite's fonts are unknown: {error}")
    return description.fonts(description.here())


def family_file(path, family):
    """Whether a font file is one of the family's faces by its name, as font
    packages name them: "NotoSans-Bold.ttf" for "Noto Sans", not "NotoSansArabic-Bold.ttf"."""
    stem = os.path.basename(path).rpartition(".")[0]
    for mark in "-[_":
        stem = stem.partition(mark)[0]
    return stem.casefold() == family.replace(" ", "").casefold()


def desktop_font_files(family, stop=None):
    """The face files of a desktop's own font family (desktop-fonts lines), asked of
    dpkg the first time only (per family); `stop` as for suite_files."""
    with _Found.lock:
        if family not in _Found.desktop:
            try:
                description = platforms.load()
            except platforms.PlatformError as error:
                raise FontsError(f"the desktops' fonts are unknown: {error}")
            packages = description.listed("desktop-fonts", description.here())
            listed = _listed(["dpkg-query", "-L"] + list(packages), stop) if packages else []
            _Found.desktop[family] = sorted(
                line for line in listed or []
                if line.endswith((".ttf", ".otf")) and family_file(line, family) and os.path.isfile(line))
        return _Found.desktop[family]


def suite_files(stop=None):
    """(the suite's font files and the rules their packages ship, fontconfig's stock
    rules), asked of dpkg the first time only. Raises FontsError when they are
    missing, FontsStopped when the look-up was stopped (never kept)."""
    with _Found.lock:
        if _Found.suite is None:
            packages = suite_font_packages()
            missing = FontsError("the suite's fonts are missing; install them with: apt-get install "
                                 + " ".join(packages))
            listed = _listed(["dpkg-query", "-L"] + list(packages), stop)
            if listed is None:
                raise missing
            files = sorted({line for line in listed if line.endswith((".ttf", ".otf", ".conf"))
                            and not line.startswith(ENABLED_RULES)})
            faces = [file for file in files if file.endswith((".ttf", ".otf"))]
            if not faces or not all(os.path.isfile(file) for file in faces):
                raise missing
            _Found.suite = (files, stock_rules(stop))
        return _Found.suite


def suite_fonts_conf(home, family=None, stop=None):
    """A fontconfig configuration that shows the programs only the suite's font
    files (their folders may hold other packages' files too), with the rules those
    packages ship and a cache of its own in `home`; and the desktop font `family`'s
    files where the suite has no such family."""
    files, rules = suite_files(stop)
    faces = [file for file in files if file.endswith((".ttf", ".otf"))]
    if family and family not in GENERIC_FAMILIES and not any(family_file(face, family) for face in faces):
        faces += [face for face in desktop_font_files(family, stop) if face not in faces]
    lines = ['<?xml version="1.0"?>', '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">',
             "<fontconfig>"]
    lines += [f"  <dir>{xml_escape(folder)}</dir>" for folder in sorted({os.path.dirname(file) for file in faces})]
    lines += [f"  <cachedir>{xml_escape(os.path.join(home, 'cache', 'fontconfig'))}</cachedir>",
              "  <selectfont>", "    <rejectfont><glob>*</glob></rejectfont>", "    <acceptfont>"]
    lines += [f"      <glob>{xml_escape(file)}</glob>" for file in faces]
    lines += ["    </acceptfont>", "  </selectfont>"]
    lines += [f"  <include>/usr/share/fontconfig/conf.avail/{xml_escape(rule)}.conf</include>"
              for rule in rules]
    lines += [f"  <include>{xml_escape(file)}</include>" for file in files if file.endswith(".conf")]
    lines.append("</fontconfig>")
    return "\n".join(lines) + "\n"


def stock_rules(stop=None):
    """Fontconfig's own rules this platform enables, in the order fontconfig reads them."""
    listed = _listed(["dpkg-query", "-L", "fontconfig-config"], stop) or []
    shipped = [os.path.basename(path)[:-len(".conf")] for path in listed
               if path.startswith(ENABLED_RULES) and path.endswith(".conf")]
    if not shipped:
        raise FontsError("fontconfig's rules are missing; install them with: apt-get install fontconfig")
    return sorted(set(shipped + list(CONFIGURED_RULES)) - set(LOCAL_RULES))


def environment(choice, home, family=None, stop=None):
    """The environment under `home` in which programs see the `choice` fonts (and
    the desktop font `family`'s); writes the suite's configuration there. `stop` as
    for suite_files."""
    env = dict(os.environ, PRIVATE_DISPLAY_FONTS=choice, XDG_CACHE_HOME=os.path.join(home, "cache"))
    for name in ("FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"):
        env.pop(name, None)
    if choice == "suite":
        path = os.path.join(home, "fonts.conf")
        with open(path, "w", encoding="utf-8") as file:
            file.write(suite_fonts_conf(home, family, stop))
        env["FONTCONFIG_FILE"] = path
    return env


def families(env):
    """The font families programs see in `env`, case-folded."""
    if not shutil.which("fc-list"):
        raise FontsError("fc-list is missing; install it with: apt-get install fontconfig")
    listed = subprocess.run(["fc-list", ":", "family"], stdin=subprocess.DEVNULL, env=env,
                            capture_output=True, text=True, errors="replace", timeout=60).stdout
    # fc-list compares family names without regard to case.
    return {name.strip().casefold() for line in listed.splitlines() for name in line.split(",")}
