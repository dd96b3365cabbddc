"""A round trip through a display's window manager (or its X server alone, when no
manager runs): an unmapped window of ours is resized, and the answer is its
ConfigureNotify. A window manager redirects the configure requests of the root
window's children and must carry them out in order, so an answer proves it
handled everything asked of it before.

    python3 -m runner.running.xping [SECONDS]   (on the display in DISPLAY and XAUTHORITY)
    python3 -m runner.running.xping --owner SELECTION   exit status 0 when a client owns it

Exit status 0 when the answer came within SECONDS (default 5), 1 when it did not,
2 when the display cannot be opened. Run as a process of its own: the X library
reads DISPLAY and XAUTHORITY from the environment, and a server or a manager that
stopped answering must never hang the runner.
"""
import ctypes
import ctypes.util
import select
import sys
import time

CONFIGURE_NOTIFY = 22
STRUCTURE_NOTIFY_MASK = 1 << 17
_WIDTH_OFFSET = 56  # of XConfigureEvent.width on LP64 systems
WIDTH = 7


def _library():
    try:
        x11 = ctypes.CDLL("libX11.so.6")
    except OSError:  # find_library asks ldconfig: slow, so only where the usual name fails
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    for name, result, arguments in (
            ("XOpenDisplay", ctypes.c_void_p, [ctypes.c_char_p]),
            ("XDefaultRootWindow", ctypes.c_ulong, [ctypes.c_void_p]),
            ("XCreateSimpleWindow", ctypes.c_ulong,
             [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]),
            ("XSelectInput", ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]),
            ("XResizeWindow", ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]),
            ("XFlush", ctypes.c_int, [ctypes.c_void_p]),
            ("XPending", ctypes.c_int, [ctypes.c_void_p]),
            ("XNextEvent", ctypes.c_int, [ctypes.c_void_p, ctypes.c_void_p]),
            ("XConnectionNumber", ctypes.c_int, [ctypes.c_void_p]),
            ("XInternAtom", ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]),
            ("XGetSelectionOwner", ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_ulong]),
            ("XCloseDisplay", ctypes.c_int, [ctypes.c_void_p])):
        function = getattr(x11, name)
        function.restype, function.argtypes = result, arguments
    return x11


def ping(seconds):
    """0 when the window manager (or the server) answered in time, 1 when not, 2
    when the display does not open."""
    x11 = _library()
    display = x11.XOpenDisplay(None)
    if not display:
        return 2
    window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0)
    x11.XSelectInput(display, window, STRUCTURE_NOTIFY_MASK)
    x11.XResizeWindow(display, window, WIDTH, 1)
    x11.XFlush(display)
    event = (ctypes.c_long * 24)()
    deadline = time.monotonic() + seconds
    connection = x11.XConnectionNumber(display)
    while True:
        while x11.XPending(display):
            x11.XNextEvent(display, event)
            kind = ctypes.c_int.from_buffer(event, 0).value
            width = ctypes.c_int.from_buffer(event, _WIDTH_OFFSET).value
            if kind == CONFIGURE_NOTIFY and width == WIDTH:
                x11.XCloseDisplay(display)
                return 0
        left = deadline - time.monotonic()
        if left <= 0:
            return 1  # the process ends: closing a connection to a stopped server could hang
        select.select([connection], [], [], left)


def owned(selection):
    """0 when a client owns the selection (a settings daemon its _XSETTINGS_S0), 1
    when none does, 2 when the display does not open."""
    x11 = _library()
    display = x11.XOpenDisplay(None)
    if not display:
        return 2
    owner = x11.XGetSelectionOwner(display, x11.XInternAtom(display, selection.encode(), 0))
    x11.XCloseDisplay(display)
    return 0 if owner else 1


if __name__ == "__main__":
    if sys.argv[1:2] == ["--owner"] and len(sys.argv) == 3:
        sys.exit(owned(sys.argv[2]))
    sys.exit(ping(float(sys.argv[1]) if len(sys.argv) > 1 else 5.0))
