"""The window managers a private display can run, one class each: what it runs, the
settings it reads (written into the display's private folder before it starts) and
the session pieces it needs (a private session bus, a settings daemon).

Each manager reads its settings from the display's own folders only: the private
XDG_CONFIG_HOME (GSettings through its key-file back end, KDE's config files,
xfconf's channel files), a home, data and runtime folder of its own, and a session
bus of its own whose daemon activates nothing (every piece is started here, watched
and stopped with the display). The user's settings and buses are never read.

    manager = MANAGERS["mutter"]
    setup = manager.setup(Setting(options, folder, env))   # files written
    setup.helpers   [Helper]                  started first, in order
    setup.command, setup.env                  the manager itself
"""
import os
import shutil
from dataclasses import dataclass, field
from xml.sax.saxutils import quoteattr

NONE = "none"


@dataclass
class Setting:
    """What a manager's set-up is given: the desktop's options, the display's private
    folder and the environment the display's programs get."""
    options: object
    home: str
    env: dict

    @property
    def config(self):
        return os.path.join(self.home, "config")

    @property
    def scale(self):
        return int(self.options.scale)

    @property
    def text_scale(self):
        return float(self.options.text_scale)

    def font_parts(self):
        """("Cantarell", "11") of the desktop font."""
        family, _, size = self.options.font.rpartition(" ")
        return family, size

    def write(self, relative, text):
        path = os.path.join(self.config, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
        return path


@dataclass
class Helper:
    what: str                        # named when it dies: "the session bus"
    command: list
    # How it proves itself ready: "bus-name:NAME" (owns NAME on the session bus) or
    # "selection:NAME" (owns the X selection NAME)
    ready: str


@dataclass
class Setup:
    command: list
    env: dict
    helpers: list = field(default_factory=list)


def keyfile(groups):
    """GSettings' key-file back end's file: {"org/gnome/mutter": {"key": "value"}}
    with values in GVariant text."""
    lines = []
    for group, keys in groups.items():
        lines.append(f"[{group}]")
        lines += [f"{key}={value}" for key, value in keys.items()]
        lines.append("")
    return "\n".join(lines)


def gvariant_string(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


def xsettings(setting):
    """The X settings a desktop's settings daemon gives its programs (GNOME's, MATE's
    and Xfce's own daemons, Plasma's xsettingsd) where they bear on a measurement:
    the window scale, and the Xft DPI times the text scale, the scale included, with
    the DPI without the scale beside it for programs whose scale is fixed."""
    unscaled = round(96 * setting.text_scale) * 1024
    path = os.path.join(setting.home, "xsettings")
    with open(path, "w", encoding="utf-8") as file:
        file.write(f"Gdk/WindowScalingFactor {setting.scale}\n"
                   f"Gdk/UnscaledDPI {unscaled}\n"
                   f"Xft/DPI {unscaled * setting.scale}\n")
    return Helper("the settings daemon (xsettingsd)", ["xsettingsd", "-c", path], "selection:_XSETTINGS_S0")


class Manager:
    name = ""
    program = ""        # the executable
    package = ""        # the Debian package that has it
    session_bus = True  # needs a private session bus
    # Its desktop's settings daemon gives programs their scale (Gdk/WindowScalingFactor)
    scale_by_settings = True
    # (executable, package) of other pieces it needs: a session bus, and the X
    # settings its desktop's settings daemon gives
    extra = (("dbus-daemon", "dbus-daemon"), ("dbus-send", "dbus-bin"), ("xsettingsd", "xsettingsd"))

    def missing(self):
        """The Debian packages of this manager's pieces that this machine lacks."""
        needed = [(self.program, self.package)] + list(self.extra)
        found = [package for program, package in needed
                 if not (shutil.which(program) if "/" not in program else os.access(program, os.X_OK))]
        return list(dict.fromkeys(found))

    def setup(self, setting):
        raise NotImplementedError

    def base_env(self, setting):
        """The programs' environment with a home, data, state and runtime folder of
        the display's own: managers write state there (KDE, GNOME)."""
        env = dict(setting.env)
        for name, folder in (("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_STATE_HOME", "state"),
                             ("XDG_RUNTIME_DIR", "runtime")):
            path = os.path.join(setting.home, folder)
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[name] = path
        env.update(GSETTINGS_BACKEND="keyfile", XDG_CURRENT_DESKTOP=self.desktop_name,
                   XDG_SESSION_TYPE="x11")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        return env

    desktop_name = ""


class Openbox(Manager):
    name, program, package, session_bus, extra = "openbox", "openbox", "openbox", False, ()
    scale_by_settings = False

    def setup(self, setting):
        os.makedirs(os.path.join(setting.config, "openbox"), exist_ok=True)
        return Setup(["openbox", "--sm-disable"], setting.env)


class Mutter(Manager):
    """GNOME's manager. Its frames' scale is GNOME's scaling-factor, its title font
    follows the text scaling factor as GNOME's settings daemon applies it."""
    name, program, package, desktop_name = "mutter", "mutter", "mutter", "GNOME"

    def setup(self, setting):
        family, size = setting.font_parts()
        theme, _ = setting.options.theme_parts()
        setting.write("glib-2.0/settings/keyfile", keyfile({
            "org/gnome/desktop/interface": {
                "scaling-factor": f"uint32 {setting.scale}",
                "text-scaling-factor": repr(setting.text_scale),
                "gtk-theme": gvariant_string(theme),
                "font-name": gvariant_string(setting.options.font),
                "enable-animations": "false"},
            "org/gnome/desktop/wm/preferences": {
                "titlebar-font": gvariant_string(f"{family} Bold {size}")},
            "org/gnome/mutter": {"experimental-features": "@as []"}}))
        return Setup(["mutter", "--x11", "--replace", "--sm-disable"], self.base_env(setting),
                     [xsettings(setting)])


class KWin(Manager):
    """KDE Plasma's manager with its Breeze decoration. On X11 it scales with the font
    DPI Plasma gives it (the scale times the text scale: 192 at 200 %), which sizes
    the decoration."""
    name, program, package, desktop_name = "kwin", "kwin_x11", "kwin-x11", "KDE"
    # Its Breeze decoration plugin: Plasma 5's, Plasma 6's.
    DECORATIONS = ("/usr/lib/x86_64-linux-gnu/qt5/plugins/org.kde.kdecoration2/breezedecoration.so",
                   "/usr/lib/x86_64-linux-gnu/qt6/plugins/org.kde.kdecoration3/org.kde.breeze.so")

    def missing(self):
        found = super().missing()
        if not any(os.path.isfile(path) for path in self.DECORATIONS):
            found.append("kwin-style-breeze")
        return found

    def setup(self, setting):
        family, size = setting.font_parts()
        qt_font = f"{family},{size},-1,5,50,0,0,0,0,0"
        setting.write("kdeglobals", "[General]\n"
                      f"font={qt_font}\n"
                      "[KScreen]\n"
                      f"ScaleFactor={setting.scale}\n"
                      "[WM]\n"
                      f"activeFont={family},{size},-1,5,75,0,0,0,0,0\n")
        dpi = round(96 * setting.text_scale) * setting.scale
        setting.write("kcmfonts", "[General]\n" + (f"forceFontDPI={dpi}\n" if dpi != 96 else ""))
        # Compositing would need OpenGL, which a virtual screen draws in software:
        # slow, and nothing a probe measures.
        setting.write("kwinrc", "[org.kde.kdecoration2]\n"
                      "library=org.kde.breeze\n"
                      "theme=Breeze\n"
                      "[Compositing]\n"
                      "Enabled=false\n"
                      "[Windows]\n"
                      "Placement=Centered\n")
        env = self.base_env(setting)
        env.update(KDE_FULL_SESSION="true", KDE_SESSION_VERSION="5", QT_QPA_PLATFORM="xcb",
                   QT_FONT_DPI=str(dpi))
        return Setup(["kwin_x11", "--replace"], env, [xsettings(setting)])


XFCONFD = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"


class Xfwm4(Manager):
    """Xfce's manager, its settings in xfconf (a daemon on the session bus). At a
    scale of 2 and above Xfce's settings offer the manager's HiDPI theme."""
    name, program, package, desktop_name = "xfwm4", "xfwm4", "xfwm4", "XFCE"
    extra = Manager.extra + ((XFCONFD, "xfconf"),)

    def theme(self, setting):
        """The manager's theme: the GTK theme's own where it has one (Greybird
        does), else xfwm4's; its HiDPI variant at a scale of 2 and above."""
        gtk_theme, _ = setting.options.theme_parts()
        name = gtk_theme if any(os.path.isdir(os.path.join(folder, gtk_theme, "xfwm4"))
                                for folder in theme_folders()) else "Default"
        if setting.scale >= 2:
            for variant in (name + "-xhdpi", "Default-xhdpi"):
                if any(os.path.isdir(os.path.join(folder, variant, "xfwm4")) for folder in theme_folders()):
                    return variant
        return name

    def setup(self, setting):
        family, size = setting.font_parts()
        properties = (("theme", "string", self.theme(setting)),
                      ("title_font", "string", f"{family} Bold {size}"),
                      ("use_compositing", "bool", "false"),
                      ("placement_ratio", "int", "100"))
        setting.write("xfce4/xfconf/xfce-perchannel-xml/xfwm4.xml",
                      '<?xml version="1.0" encoding="UTF-8"?>\n'
                      '<channel name="xfwm4" version="1.0">\n'
                      '  <property name="general" type="empty">\n'
                      + "".join(f'    <property name={quoteattr(name)} type="{kind}" value={quoteattr(value)}/>\n'
                                for name, kind, value in properties)
                      + "  </property>\n</channel>\n")
        env = self.base_env(setting)
        return Setup(["xfwm4", "--replace", "--sm-client-disable", "--compositor=off"], env,
                     [xsettings(setting),
                      Helper("the settings store (xfconfd)", [XFCONFD], "bus-name:org.xfce.Xfconf")])


class Marco(Manager):
    """MATE's manager; its settings are GSettings of MATE's schemas."""
    name, program, package, desktop_name = "marco", "marco", "marco", "MATE"

    def setup(self, setting):
        family, size = setting.font_parts()
        theme, _ = setting.options.theme_parts()
        setting.write("glib-2.0/settings/keyfile", keyfile({
            "org/mate/desktop/interface": {
                "window-scaling-factor": str(setting.scale),
                "gtk-theme": gvariant_string(theme),
                "font-name": gvariant_string(setting.options.font)},
            "org/mate/marco/general": {
                "theme": gvariant_string(marco_theme(theme)),
                "titlebar-font": gvariant_string(f"{family} Bold {size}"),
                "compositing-manager": "false"}}))
        # Its scale is MATE's setting and its settings daemon's, as on MATE: GDK_SCALE
        # would scale its frames a second time.
        env = self.base_env(setting)
        env.pop("GDK_SCALE", None)
        return Setup(["marco", "--replace", "--sm-disable", "--no-composite"], env,
                     [xsettings(setting)])


def theme_folders():
    return [os.path.expanduser("~/.themes"), "/usr/local/share/themes", "/usr/share/themes"]


def marco_theme(gtk_theme):
    """The GTK theme's own marco theme where it has one (MATE's themes do)."""
    if any(os.path.isdir(os.path.join(folder, gtk_theme, "metacity-1")) for folder in theme_folders()):
        return gtk_theme
    return "Menta"


MANAGERS = {manager.name: manager for manager in (Openbox(), Mutter(), KWin(), Xfwm4(), Marco())}
NAMES = tuple(MANAGERS) + (NONE,)


def session_bus_config(home):
    """A session bus daemon's configuration: listening in the display's folder, every
    client of the display allowed, and no service folder, so that it activates
    nothing (every piece of the desktop is started and stopped by the display)."""
    path = os.path.join(home, "session-bus.conf")
    socket = os.path.join(home, "runtime", "bus")
    os.makedirs(os.path.dirname(socket), mode=0o700, exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
                   ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                   "<busconfig>\n  <type>session</type>\n"
                   f"  <listen>unix:path={socket}</listen>\n"
                   "  <auth>EXTERNAL</auth>\n"
                   '  <policy context="default">\n'
                   '    <allow send_destination="*" eavesdrop="true"/>\n'
                   '    <allow eavesdrop="true"/>\n'
                   '    <allow own="*"/>\n'
                   "  </policy>\n</busconfig>\n")
    return path
