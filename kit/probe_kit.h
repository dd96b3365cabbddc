// The probe kit: what every GUI probe shares.
//
// The settling and read-back routines and variables probes call by their plain
// names are global: settle(), snapshot(), shotPixel(), collect(), g_top, g_shot;
// pump() comes in two forms, and a probe names the one it uses
// (`using kit::draining::pump;`). Everything else of the kit is in namespace kit:
//
//  - entry forms: PROBE_TOOLKIT_ENTRY, PROBE_DIRECT_ENTRY_WITH_CLEANUP,
//    PROBE_DIRECT_ENTRY (macros), and the hard-exit ending kit::hardExit()
//  - kit::waitUntilSettled(), for probes that settle with loops of their own
//  - routines that read the shot and colours: kit::scanRow(), kit::channel() ...
//
// The kit also reports on a run without the probe doing anything, through the
// environment (nothing on standard output; output and exit status stay the same):
//  - PROBE_KIT_PICTURES=<prefix>: <prefix>.<n>.png of every shown top-level window
//    as it was at the end of its last wait for a settled desktop, and beside it
//    <prefix>.<n>.widgets.json, the boxes of its widgets at that moment;
//  - PROBE_KIT_RECORD=<path>: a JSON record of the run (its waits, whether each
//    ended on proof, the windows shown, what became of every picture);
//  - PROBE_KIT_STATS=1, PROBE_KIT_DEBUG_SETTLE=1, PROBE_KIT_DEBUG_PICTURES=1:
//    the waits' statistics, how each wait ended, what pictures took (standard error).
#pragma once

#include <wx/wx.h>

#include <cairo.h>
#include <gtk/gtk.h>

#include <vector>

// ---------------------------------------------------------------------------
// Entry forms. Each macro registers the application class the way the toolkit's
// own application macros do and defines main().

namespace kit {
// Form 1: return wxEntry(argc, argv).
int toolkitEntry(int argc, char** argv);
// Forms 2 and 3: wxEntryStart, CallOnInit on the application object, then
// wxEntryCleanup when cleanUp is true; always 0 once the toolkit started.
// When the toolkit cannot start, OnInit() is never called and the status is 255.
int directEntry(int argc, char** argv, bool cleanUp);

// Hard-exit ending: flush standard output and leave without any clean-up.
[[noreturn]] void hardExit();
}  // namespace kit

#define PROBE_TOOLKIT_ENTRY(appClass)                                          \
    wxIMPLEMENT_APP_NO_MAIN(appClass);                                         \
    int main(int argc, char** argv) { return kit::toolkitEntry(argc, argv); }

#define PROBE_DIRECT_ENTRY_WITH_CLEANUP(appClass)                              \
    wxIMPLEMENT_APP_NO_MAIN(appClass);                                         \
    int main(int argc, char** argv) { return kit::directEntry(argc, argv, true); }

#define PROBE_DIRECT_ENTRY(appClass)                                           \
    wxIMPLEMENT_APP_NO_MAIN(appClass);                                         \
    int main(int argc, char** argv) { return kit::directEntry(argc, argv, false); }

// ---------------------------------------------------------------------------
// Settling.

namespace kit {
namespace yielding {
// 20 passes of Yield(true) on the application and a 5 ms sleep, then the bounded
// wait for a settled desktop.
void pump();
}  // namespace yielding

namespace draining {
// 400 passes of running GTK iterations until none is pending, then the bounded
// wait for a settled desktop.
void pump();
}  // namespace draining

// Wait until every shown top-level window is mapped, framed and configured by the
// window manager to the size it was given (or that size was refused), drawn since
// its last size change, and nothing (layout, style, font, redraw) is pending:
// proven by a frame of each toplevel's frame clock, under a compositing window
// manager that reports frames (mutter) its report that it showed each one, and a
// round trip through the window manager (the X server alone without one) in which
// nothing moved. Runs GTK iterations while it waits. Returns true when that state
// was proven, false when it was not: the safety bound (ten seconds, never reached
// on a working desktop; a loaded machine's compositor takes a few) ran out, or there is no X11 display. A wait that ends without
// proof leaves the run's measurement unproven in the run record.
// Safe to call from a CallAfter handler, a modal loop, or after a lone wxYield().
bool waitUntilSettled();
}  // namespace kit

// 50 passes of wxYield() and window->Layout(). The bounded wait runs after the
// first and the last yield, so the final Layout() sees the settled window.
void settle(wxWindow* window);

// As above, and each pass drops the cached best size of every window in
// `windows` (in order) before the Layout().
void settle(wxWindow* window, const std::vector<wxWindow*>& windows);

// ---------------------------------------------------------------------------
// Display read-back and widget walking.

// GTK toplevel of the window last passed to snapshot(); origin of the shot.
extern GtkWidget* g_top;
// The last image read back (CAIRO_FORMAT_ARGB32), or nullptr. It keeps the
// window's device pixels; its device scale (cairo_surface_get_device_scale) is
// the desktop's scale, device pixels to a logical one.
extern cairo_surface_t* g_shot;

// Reads the whole toplevel of `window` back from the X server into g_shot,
// releasing the image it replaces, and prints one line saying how that went. A
// failed read-back leaves the current image in place.
void snapshot(wxWindow* window);

// One pixel of g_shot at (x, y) in g_top's coordinates (logical pixels: the
// top-left device pixel of that logical one), as red, green, blue, alpha. False
// (rgba untouched) when there is no shot or the point is outside it.
bool shotPixel(int x, int y, unsigned char* rgba);

// `widget` and every descendant its containers list, in depth-first pre-order.
void collect(GtkWidget* widget, std::vector<GtkWidget*>& out);

namespace kit {
// Reading the shot and the theme's colours. Those that print use C printf, so
// they serve probes of that print family.

// Origin of `widget` in g_top's coordinates, those of the shot; (0, 0) when GTK
// cannot translate it.
wxPoint widgetOrigin(GtkWidget* widget);

// The pixel `window` paints at (x, y) of its allocation, a negative offset
// meaning the middle, next to the background the toolkit says it has.
void rendered(const char* label, wxWindow* window, int x, int y);

// Runs of equal pixels along row y. Runs shorter than 4 pixels are left out
// and at most 12 runs are printed; the last run always reaches x1.
void scanRow(int y, int x0, int x1);

// Every run of equal pixels down column x from y0 to y1, however short; the
// last one is left open.
void scanColumn(int x, int y0, int y1);

// The brightest pixel of a rectangle; the first one in row-major order wins a tie.
void brightestIn(const char* label, int x, int y, int w, int h);

// A colour channel from 0.0-1.0 to 0-255, rounded.
int channel(double value);

// "#RRGGBB", as the toolkit writes a colour in HTML syntax.
wxString html(const wxColour& colour);
}  // namespace kit
