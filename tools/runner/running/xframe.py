"""The frame a display's window manager puts around a window: a window of ours is
mapped, and once the manager has shown it (its MapNotify, which follows the manager's
reparenting) and answered a round trip on it, its _NET_FRAME_EXTENTS are read.

    python3 -m runner.running.xframe [SECONDS]   (on the display in DISPLAY and XAUTHORITY)

Prints one desktop.txt line, `window frame: left L, right R, top T, bottom B (device
pixels)`, or `window frame: none` when the manager puts none. Before the window is
mapped, the manager is asked the frame it will put around it (_NET_REQUEST_FRAME_EXTENTS,
as toolkits ask to size a window's first frame); where its answer is another frame
than the one it then draws, a second line says so: `window frame asked before
showing: left L, right R, top T, bottom B (device pixels)`; where a manager that frames
windows gives no answer, the second line is `window frame asked before showing: no
answer`, with `(the window manager does not offer the question)` when it does not list
it in _NET_SUPPORTED (then toolkits do not ask, and size a first window without its
frame). Exit status 0, 1 when the manager did not show the window in time, 2 when the
display cannot be opened.
"""
import ctypes
import select
import sys
import time

from .xping import CONFIGURE_NOTIFY, STRUCTURE_NOTIFY_MASK, _WIDTH_OFFSET, _library

MAP_NOTIFY = 19
WIDTH, HEIGHT = 240, 120
ASKED = "window frame asked before showing"


def _frame_library():
    x11 = _library()
    for name, result, arguments in (
            ("XMapWindow", ctypes.c_int, [ctypes.c_void_p, ctypes.c_ulong]),
            ("XInternAtom", ctypes.c_ulong, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]),
            ("XGetWindowProperty", ctypes.c_int,
             [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
              ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
              ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
              ctypes.POINTER(ctypes.c_void_p)]),
            ("XFree", ctypes.c_int, [ctypes.c_void_p]),
            ("XSendEvent", ctypes.c_int,
             [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p])):
        function = getattr(x11, name)
        function.restype, function.argtypes = result, arguments
    return x11


def _wait(x11, display, deadline, wanted):
    """Waits for the first event `wanted(kind, event)` accepts; whether it came."""
    event = (ctypes.c_long * 24)()
    connection = x11.XConnectionNumber(display)
    while True:
        while x11.XPending(display):
            x11.XNextEvent(display, event)
            if wanted(ctypes.c_int.from_buffer(event, 0).value, event):
                return True
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        select.select([connection], [], [], left)


def extents(x11, display, window):
    """[left, right, top, bottom] of the window's _NET_FRAME_EXTENTS, or None."""
    atom = x11.XInternAtom(display, b"_NET_FRAME_EXTENTS", 0)
    kind, size = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    CARDINAL = 6
    if x11.XGetWindowProperty(display, window, atom, 0, 4, 0, CARDINAL, ctypes.byref(kind),
                              ctypes.byref(size), ctypes.byref(count), ctypes.byref(after),
                              ctypes.byref(data)) != 0 or not data.value:
        return None
    try:
        if size.value != 32 or count.value != 4:
            return None
        return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[:4])
    finally:
        x11.XFree(data)


def _line(label, found):
    return "{}: left {}, right {}, top {}, bottom {} (device pixels)".format(label, *found)


def offered(x11, display, name):
    """Whether the window manager lists the atom `name` in the root's _NET_SUPPORTED."""
    root = x11.XDefaultRootWindow(display)
    wanted = x11.XInternAtom(display, name, 0)
    kind, size = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    ATOM = 4
    # Managers list a few dozen to a few hundred atoms.
    if x11.XGetWindowProperty(display, root, x11.XInternAtom(display, b"_NET_SUPPORTED", 0), 0, 4096, 0,
                              ATOM, ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count),
                              ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
        return False
    try:
        return size.value == 32 and wanted in ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value]
    finally:
        x11.XFree(data)


def asked_line(asked, found, question_offered):
    """The second desktop.txt line, or None: said only where a toolkit that sizes a
    window's first frame from the manager's answer gets another frame than the one
    drawn (`asked` and `found` as extents() gives them)."""
    drawn = found or [0, 0, 0, 0]
    if asked is None:
        if not any(drawn):
            return None
        return f"{ASKED}: no answer" + ("" if question_offered else " (the window manager does not offer the question)")
    return _line(ASKED, asked) if asked != drawn else None


def ask_frame(x11, display, window):
    """Sends the manager a _NET_REQUEST_FRAME_EXTENTS for the unmapped `window`."""
    CLIENT_MESSAGE = 33
    SUBSTRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_REDIRECT_MASK = 1 << 19, 1 << 20
    event = (ctypes.c_long * 24)()
    event[0] = CLIENT_MESSAGE
    event[4] = window  # XClientMessageEvent.window on LP64 systems
    event[5] = x11.XInternAtom(display, b"_NET_REQUEST_FRAME_EXTENTS", 0)  # message_type
    ctypes.c_int.from_buffer(event, 48).value = 32  # format
    x11.XSendEvent(display, x11.XDefaultRootWindow(display), 0,
                   SUBSTRUCTURE_NOTIFY_MASK | SUBSTRUCTURE_REDIRECT_MASK, event)


def resized(x11, display, window, deadline, width):
    """Resizes `window` to `width` and waits for the answer: the manager redirects the
    request, so everything sent before it was handled."""
    x11.XResizeWindow(display, window, width, HEIGHT)
    x11.XFlush(display)
    return _wait(x11, display, deadline, lambda kind, event: kind == CONFIGURE_NOTIFY
                 and ctypes.c_int.from_buffer(event, _WIDTH_OFFSET).value == width)


def main(seconds):
    x11 = _frame_library()
    display = x11.XOpenDisplay(None)
    if not display:
        return 2
    window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, WIDTH, HEIGHT, 0, 0, 0)
    x11.XSelectInput(display, window, STRUCTURE_NOTIFY_MASK)
    deadline = time.monotonic() + seconds
    ask_frame(x11, display, window)
    if not resized(x11, display, window, deadline, WIDTH + 2):
        print("window frame: unknown (the window manager did not answer)")
        return 1
    asked = extents(x11, display, window)
    x11.XMapWindow(display, window)
    x11.XFlush(display)
    if not _wait(x11, display, deadline, lambda kind, event: kind == MAP_NOTIFY):
        print("window frame: unknown (the window manager did not show a window)")
        return 1
    if not resized(x11, display, window, deadline, WIDTH + 1):
        print("window frame: unknown (the window manager did not answer)")
        return 1
    found = extents(x11, display, window)
    if not found or not any(found):
        print("window frame: none")
    else:
        print(_line("window frame", found))
    # Only a manager whose answer is another frame, or none, says more: a toolkit that
    # sized the window's first frame from the answer made its client that much larger
    # or smaller, and one with no answer takes the size it was given for the client.
    line = asked_line(asked, found, offered(x11, display, b"_NET_REQUEST_FRAME_EXTENTS"))
    if line:
        print(line)
    x11.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main(float(sys.argv[1]) if len(sys.argv) > 1 else 5.0))
