"""The desktop options: one table from which the command lines (`probes run`, matrix
lines, tools/private-display), their checks, their usage texts and the display
line of desktop.txt all follow. Adding an option is adding a row to OPTIONS.

A private desktop is the default one (Adwaita, "Sans 10", ..., on this machine's
platform) with the options that differ from it; `DesktopOptions` holds them, checked
before anything runs: GTK falls back silently on names it does not know, which would
measure another desktop than the one asked for. A desktop on another platform than
this machine's runs in that platform's root (runner.roots.platforms), where the names it
looks up (themes, icon themes, fonts) are checked; here only their form is.
"""
import os
import re
import shlex
from dataclasses import dataclass
from typing import Callable, Optional

from . import desktops, fonts, leftovers, wayland, window_managers
from ..reporting import pictures
from ..roots import platforms

BUILT_IN_THEMES = ("Adwaita", "HighContrast", "HighContrastInverse")
SMALLEST_SCREEN = (320, 200)
LARGEST_SCREEN = (8192, 8192)
LARGEST_SCALE = 4
# The X screen is the screen in device pixels (the screen times the scale); Xvfb
# makes it and the report reads pictures of windows on it, up to this size.
LARGEST_DEVICE_SCREEN = (pictures.MAX_SIDE, pictures.MAX_SIDE)
_THEME_NAME = re.compile(r"[A-Za-z0-9._+-]+")
_SCREEN = re.compile(r"([1-9][0-9]{2,4})x([1-9][0-9]{2,4})")
_FONT_SIZE = re.compile(r"[0-9]+(?:\.[0-9]+)?")


class OptionError(ValueError):
    """A desktop option that would not give the desktop asked for."""


@dataclass(frozen=True)
class Option:
    flag: str          # on the command line, e.g. "--theme"
    default: str
    metavar: str       # how the usage names its value
    help: str          # one line of the usage
    check: Callable    # check(value) raises OptionError: the value's form
    # lookup(value) raises OptionError for a name the platform does not have; it runs
    # where the desktop runs (in a platform's root for another platform)
    lookup: Optional[Callable] = None

    @property
    def field(self):
        """The attribute of DesktopOptions: "text_scale" for --text-scale."""
        return self.flag[2:].replace("-", "_")


# ---------------------------------------------------------------------------
# Checks of the single options.

def data_folders(kind):
    """Where GTK looks for themes ("themes") or icon themes ("icons")."""
    home = os.path.expanduser("~")
    data_home = os.environ.get("XDG_DATA_HOME") or os.path.join(home, ".local", "share")
    data_dirs = os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share"
    return [os.path.join(home, "." + kind)] + [os.path.join(folder, kind) for folder in
                                               [data_home] + data_dirs.split(":") if folder]


def theme_parts(theme):
    """("Adwaita", True) for "Adwaita:dark"."""
    if theme.endswith(":dark"):
        return theme[:-len(":dark")], True
    return theme, False


def installed_themes():
    """Every theme GTK 3 would load, as the --theme option names them, in order."""
    found = []
    for name in BUILT_IN_THEMES:
        found += [name, name + ":dark"] if name == "Adwaita" else [name]
    for folder in data_folders("themes"):
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            for css, shown in (("gtk.css", name), ("gtk-dark.css", name + ":dark")):
                if shown not in found and os.path.isfile(os.path.join(folder, name, "gtk-3.0", css)):
                    found.append(shown)
    return found


def _check_theme(theme):
    if not _THEME_NAME.fullmatch(theme_parts(theme)[0]):
        raise OptionError(f"unknown GTK 3 theme '{theme}' (a theme's name is letters, digits, . _ + -)")


def _look_up_theme(theme):
    name, dark = theme_parts(theme)
    # Of the themes built into GTK, Adwaita alone has a dark variant: GTK would load
    # another one's light variant without a word.
    if name in BUILT_IN_THEMES and (name == "Adwaita" or not dark):
        return
    css = "gtk-dark.css" if dark else "gtk.css"
    if any(os.path.isfile(os.path.join(folder, name, "gtk-3.0", css)) for folder in data_folders("themes")):
        return
    raise OptionError(f"unknown GTK 3 theme '{theme}' (installed: {', '.join(installed_themes())})")


def _check_font(font):
    family, _, size = font.rpartition(" ")
    if not family or not _FONT_SIZE.fullmatch(size):
        raise OptionError(f"font '{font}' is not \"FAMILY SIZE\", e.g. \"DejaVu Sans 11\"")


def _check_icons(icons):
    if not _THEME_NAME.fullmatch(icons):
        raise OptionError(f"unknown icon theme '{icons}'")


def _look_up_icons(icons):
    if not any(os.path.isfile(os.path.join(folder, icons, "index.theme")) for folder in data_folders("icons")):
        raise OptionError(f"unknown icon theme '{icons}'")


def _check_scale(scale):
    if scale not in [str(number) for number in range(1, LARGEST_SCALE + 1)]:
        raise OptionError(f"--scale takes a whole number from 1 to {LARGEST_SCALE}, not '{scale}'")


def screen_size(text):
    """(width, height) of a checked WIDTHxHEIGHT."""
    width, height = text.split("x")
    return int(width), int(height)


def _check_screen(screen):
    if not _SCREEN.fullmatch(screen):
        raise OptionError(f"--screen takes WIDTHxHEIGHT, e.g. 1920x1080, not '{screen}'")
    width, height = screen_size(screen)
    if not (SMALLEST_SCREEN[0] <= width <= LARGEST_SCREEN[0]
            and SMALLEST_SCREEN[1] <= height <= LARGEST_SCREEN[1]):
        raise OptionError("--screen takes WIDTHxHEIGHT from {}x{} to {}x{}, not '{}'".format(
            *SMALLEST_SCREEN, *LARGEST_SCREEN, screen))


_TEXT_SCALE = re.compile(r"[0-9](?:\.[0-9]{1,3})?")
TEXT_SCALES = (0.5, 3.0)


def _check_text_scale(factor):
    if not _TEXT_SCALE.fullmatch(factor) or not TEXT_SCALES[0] <= float(factor) <= TEXT_SCALES[1] \
            or factor != f"{float(factor):g}":
        raise OptionError("--text-scale takes a factor from {:g} to {:g} written as short as it goes, "
                          "e.g. 1.25, not '{}'".format(*TEXT_SCALES, factor))


def _check_wm(name):
    if name not in window_managers.NAMES:
        raise OptionError(f"--wm takes {'|'.join(window_managers.NAMES)}, not '{name}'")


def _look_up_wm(name):
    manager = window_managers.MANAGERS.get(name)
    missing = manager.missing() if manager else []
    if missing:
        raise OptionError(f"the window manager {name} needs the packages {' '.join(missing)}, which this "
                          f"machine lacks (`./probes setup` installs them where {HOST} has them)")


def _check_fonts(choice):
    if choice not in fonts.CHOICES:
        raise OptionError(f"--fonts takes {' or '.join(fonts.CHOICES)}, not '{choice}'")


def _check_session(session):
    if session not in wayland.SESSIONS:
        raise OptionError(f"--session takes {'|'.join(wayland.SESSIONS)}, not '{session}'")


# This machine's platform (ID-VERSION_ID of its os-release), the default one.
HOST = platforms.host_name() or "unknown"


def _check_platform(name):
    """A platform platforms.txt describes, or this machine's own."""
    if name == HOST:
        return
    try:
        platforms.load().find(name)
    except platforms.PlatformError as error:
        raise OptionError(str(error))


def inside_root():
    """Whether this runs inside a platform's root (runner.roots.sandbox.run_inside): then
    its desktops are another platform's than the machine's the run was started on."""
    return os.environ.get("PROBES_PLATFORM") == HOST


# The options a desktop takes with a value, in the order they are described.
OPTIONS = (
    Option("--platform", HOST, "NAME",
           "a platform of platforms.txt (another runs in its root)", _check_platform),
    Option("--theme", "Adwaita", "NAME[:dark]", "a GTK 3 theme, or its dark variant", _check_theme,
           _look_up_theme),
    Option("--font", "Sans 10", '"FAMILY SIZE"', "the desktop font (gtk-font-name)", _check_font),
    Option("--icons", "Adwaita", "NAME", "the icon theme", _check_icons, _look_up_icons),
    Option("--scale", "1", "N", f"integer window scaling, 1 to {LARGEST_SCALE}", _check_scale),
    Option("--screen", "1920x1080", "WxH",
           "the screen in application pixels, {}x{} to {}x{} (times the scale too)".format(
               *SMALLEST_SCREEN, *LARGEST_SCREEN), _check_screen),
    Option("--fonts", "suite", "suite|system",
           "the fonts programs see: the suite's own (the same on every machine) or all the machine's",
           _check_fonts),
    Option("--wm", "openbox", "NAME", "the window manager: " + ", ".join(window_managers.NAMES), _check_wm,
           _look_up_wm),
    Option("--text-scale", "1", "F",
           "text scaling as desktops give it: the Xft DPI times F, e.g. 1.25", _check_text_scale),
    Option("--session", "x11", "|".join(wayland.SESSIONS),
           "an X server (x11), or a headless Wayland compositor with the programs on its XWayland "
           "(wayland) or on Wayland itself (wayland-native)", _check_session),
)
BY_FLAG = {option.flag: option for option in OPTIONS}
# --desktop NAME stands for the desktop options of a named desktop (desktops.txt).
DESKTOP = "--desktop"
FLAGS = tuple(BY_FLAG) + (DESKTOP,)


def usage_lines(indent="  ", width=24):
    """One line per option, for the usage texts."""
    return [f"{indent}{option.flag + ' ' + option.metavar:<{width}}{option.help} ({option.default})"
            for option in OPTIONS] + [
        f"{indent}{DESKTOP + ' NAME':<{width}}a named desktop of desktops.txt, its options in this place "
        "(`probes list --desktops`)"]


def expand(pairs):
    """The (flag, value) pairs with each --desktop NAME replaced by its options."""
    expanded = []
    for flag, value in pairs:
        if flag == DESKTOP:
            try:
                expanded += desktops.load().find(value)
            except desktops.DesktopsError as error:
                raise OptionError(str(error))
        else:
            expanded.append((flag, value))
    return expanded


class DesktopOptions:
    """A private desktop: a value for every option (the default where none was
    given). Compared and hashed by value."""

    def __init__(self, window_manager=True, **values):
        unknown = set(values) - {option.field for option in OPTIONS}
        if unknown:
            raise OptionError(f"unknown option --{sorted(unknown)[0]}")
        if not window_manager:
            if values.get("wm", window_managers.NONE) != window_managers.NONE:
                raise OptionError(f"--no-wm and --wm {values['wm']} ask for two desktops")
            values["wm"] = window_managers.NONE
        self._values = tuple((option.field,
                              values.get(option.field, option.default))
                             for option in OPTIONS)

    @staticmethod
    def from_pairs(pairs, window_manager=True):
        """Options from (flag, value) pairs such as ("--theme", "Adwaita:dark") and
        ("--desktop", "gnome"); later pairs win."""
        values = {}
        for flag, value in expand(pairs):
            if flag not in BY_FLAG:
                raise OptionError(f"unknown option {flag}")
            values[BY_FLAG[flag].field] = value
        return DesktopOptions(window_manager=window_manager, **values)

    def __getattr__(self, name):
        for field, value in self.__dict__.get("_values", ()):
            if field == name:
                return value
        raise AttributeError(name)

    @property
    def window_manager(self):
        """Whether a window manager runs."""
        return self.wm != window_managers.NONE

    def xft_dpi(self):
        """The Xft DPI the text scale gives: 96 times it, as desktops round it."""
        return round(96 * float(self.text_scale))

    def _key(self):
        return self._values

    def __eq__(self, other):
        return isinstance(other, DesktopOptions) and self._key() == other._key()

    def __hash__(self):
        return hash(self._key())

    def __repr__(self):
        return f"DesktopOptions({self.describe() or 'default'})"

    def words(self, platform=True):
        """The options that differ from the default desktop, as command-line words; the
        platform too inside a platform's root (without `platform`, never)."""
        words = []
        for option in OPTIONS:
            value = getattr(self, option.field)
            if option.flag == "--platform":
                if platform and (value != option.default or inside_root()):
                    words += [option.flag, value]
            elif value != option.default:
                words += [option.flag, value]
        return words

    def runs_here(self):
        """Whether the desktop is on this machine's platform (else in its root)."""
        return self.platform == HOST

    def is_default_desktop(self):
        """Whether this is the default private desktop, whichever fonts it shows and
        on whichever platform."""
        return self.words(platform=False) in ([], ["--fonts", "system"])

    def describe(self, platform=True):
        return " ".join(shlex.quote(word) for word in self.words(platform))

    def screen_size(self):
        """The screen in application pixels: what the programs lay out on."""
        return screen_size(self.screen)

    def device_screen_size(self):
        """The X server's screen in device pixels: the screen times the scale, so
        that a scale enlarges the desktop instead of squeezing it."""
        width, height = self.screen_size()
        return width * int(self.scale), height * int(self.scale)

    def device_screen(self):
        return "{}x{}".format(*self.device_screen_size())

    def theme_parts(self):
        return theme_parts(self.theme)

    def check(self):
        """Raises OptionError unless GTK would give exactly this desktop; on another
        platform than this machine's, unless their forms are right (its root checks
        the names they look up)."""
        for option in OPTIONS:
            option.check(getattr(self, option.field))
        try:
            wayland.check(self)
        except ValueError as error:
            raise OptionError(str(error))
        width, height = self.device_screen_size()
        if width > LARGEST_DEVICE_SCREEN[0] or height > LARGEST_DEVICE_SCREEN[1]:
            raise OptionError("--screen {} at --scale {} needs a {}x{} X screen, larger than {}x{}: "
                              "give a smaller --screen or --scale".format(
                                  self.screen, self.scale, width, height, *LARGEST_DEVICE_SCREEN))
        if not self.runs_here():
            return
        for option in OPTIONS:
            if option.lookup:
                option.lookup(getattr(self, option.field))
        family = self.font.rpartition(" ")[0]
        if family not in fonts.GENERIC_FAMILIES:
            # The font is looked up among the fonts this desktop sees.
            with leftovers.Folder("fonts") as home:
                try:
                    known = fonts.families(fonts.environment(self.fonts, home, family))
                except fonts.FontsError as error:
                    raise OptionError(str(error))
                if family.casefold() not in known:
                    raise OptionError(f"unknown font family '{family}' among the {self.fonts} fonts "
                                      f"(see: tools/private-display --fonts {self.fonts} -- "
                                      "fc-list : family)")
