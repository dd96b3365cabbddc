"""The fonts a private desktop's programs see: only the suite's own ("suite", the
default: the same on every machine) or all the machine's ("system").

The suite's fonts are those of a few Debian packages, shown through a fontconfig
configuration of their own: their files, fontconfig's stock Debian rules (so that
"Sans", "Serif" and "Monospace" resolve as on a normal system), a cache of its
own, no user font folders and no local settings.
"""
import os
import shutil
import subprocess
from xml.sax.saxutils import escape as xml_escape

CHOICES = ("suite", "system")
GENERIC_FAMILIES = ("Sans", "Serif", "Monospace")
# The suite's fonts: those of these Debian packages (installed by `probes setup`).
SUITE_FONT_PACKAGES = ("fonts-dejavu-core", "fonts-liberation2")
# Fontconfig's own rules as Debian 12 enables them: rendering, and the aliases that
# make "Sans", "Serif" and "Monospace" resolve as on a normal system.
STOCK_RULES = ("10-hinting-slight", "10-scale-bitmap-fonts", "10-yes-antialias",
               "11-lcdfilter-default", "20-unhint-small-vera", "30-metric-aliases", "40-nonlatin",
               "45-generic", "45-latin", "48-spacing", "49-sansserif", "60-generic", "60-latin",
               "65-fonts-persian", "65-nonlatin", "69-unifont", "70-no-bitmaps", "80-delicious",
               "90-synthetic")


class FontsError(RuntimeError):
    """The fonts a desktop needs are missing."""


def suite_fonts_conf(home):
    """A fontconfig configuration that shows the programs only the suite's font
    files (their folders may hold other packages' files too), with the rules those
    packages ship and a cache of its own in `home`."""
    missing = FontsError("the suite's fonts are missing; install them with: apt-get install "
                         + " ".join(SUITE_FONT_PACKAGES))
    try:
        listed = subprocess.run(["dpkg-query", "-L"] + list(SUITE_FONT_PACKAGES),
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                errors="replace", timeout=60).stdout.splitlines()
    except FileNotFoundError:
        raise missing
    files = sorted({line for line in listed if line.endswith((".ttf", ".otf", ".conf"))
                    and not line.startswith("/etc/fonts/conf.d/")})
    faces = [file for file in files if file.endswith((".ttf", ".otf"))]
    if not faces or not all(os.path.isfile(file) for file in faces):
        raise missing
    lines = ['<?xml version="1.0"?>', '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">',
             "<fontconfig>"]
    lines += [f"  <dir>{xml_escape(folder)}</dir>" for folder in sorted({os.path.dirname(file) for file in faces})]
    lines += [f"  <cachedir>{xml_escape(os.path.join(home, 'cache', 'fontconfig'))}</cachedir>",
              "  <selectfont>", "    <rejectfont><glob>*</glob></rejectfont>", "    <acceptfont>"]
    lines += [f"      <glob>{xml_escape(file)}</glob>" for file in faces]
    lines += ["    </acceptfont>", "  </selectfont>"]
    lines += [f"  <include>/usr/share/fontconfig/conf.avail/{rule}.conf</include>" for rule in STOCK_RULES]
    lines += [f"  <include>{xml_escape(file)}</include>" for file in files if file.endswith(".conf")]
    lines.append("</fontconfig>")
    return "\n".join(lines) + "\n"


def environment(choice, home):
    """The environment under `home` in which programs see the `choice` fonts;
    writes the suite's configuration there."""
    env = dict(os.environ, PRIVATE_DISPLAY_FONTS=choice, XDG_CACHE_HOME=os.path.join(home, "cache"))
    for name in ("FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"):
        env.pop(name, None)
    if choice == "suite":
        path = os.path.join(home, "fonts.conf")
        with open(path, "w", encoding="utf-8") as file:
            file.write(suite_fonts_conf(home))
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
