// The probe kit's internals, shared by its own source files (and its tests).
// Probes include kit/probe_kit.h only.
#pragma once

#include "kit/probe_kit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Whether the environment switch `name` is on: set, not empty and not "0".
bool envSet(const char* name);

// The shown top-level windows, in the toolkit's order, those being deleted left
// out: what a wait waits for and what pictures are taken of.
std::vector<wxWindow*> shownToplevels();

// The frame extents (_NET_FRAME_EXTENTS: left, right, top, bottom, device pixels)
// the window manager put on the top-level `window`; false when it put none.
bool frameExtents(GdkWindow* window, long extents[4]);

// Where the top-level `window`'s own top-left corner (its frame left out) lies in
// the root window, in device pixels. Asked of the server: GDK gives a scaled
// window's origin rounded to logical pixels, and a window manager may place it
// on an odd device pixel.
GdkPoint rootOrigin(GdkWindow* window);

// ---------------------------------------------------------------------------
// The run's account: what the kit learns while the program runs, told when it
// ends (every ending passes through endRun()).

// How a wait ended: on proof (settled, or a size the window manager refused),
// or without it.
enum class WaitEnding { Settled, Refused, Bound, NoDisplay, Skipped };

struct RunAccount {
    bool toolkitStarted = false;
    unsigned long waits = 0;
    unsigned long bounded = 0;   // ended by the safety bound
    unsigned long unproven = 0;  // ended without proof: bound, no display, skipped
    std::string firstUnsettled;  // why the first wait without proof ended so
    bool inWait = false;         // a wait is running (the program may end inside it)
    gint64 waitUs = 0;
    unsigned long pumps = 0;     // pump() and settle() calls
    gint64 sleepUs = 0;          // sleeps the settling forms prescribe
    unsigned windowsShown = 0;   // top-level windows mapped, each counted once
};

// The one account of this run. Never freed: the end of the run is told from
// the program's last exit handler.
RunAccount& account();

// Called as main() starts: arranges for endRun() at every ending through exit().
void beginRun(int argc, char** argv);

// The end of the run, once, whichever ending comes first: writes the pictures
// and their widget boxes, then the run record (PROBE_KIT_RECORD), then prints
// the wait statistics (PROBE_KIT_STATS). `ending` names it in the record.
void endRun(const char* ending);

// Writes `bytes` to `path` whole or not at all: under a temporary name, then
// renamed. On failure says why in `error` and leaves no file behind.
bool writeWhole(const std::string& path, const std::string& bytes, std::string& error);

// `text` as a JSON string, quotes included.
std::string jsonString(const std::string& text);

// ---------------------------------------------------------------------------
// Pictures (only with PROBE_KIT_PICTURES=<prefix> in the environment).

// Counts a top-level window as shown (once) and remembers the order windows
// were first shown in; installed as the toolkit starts.
void watchWindowsShown();

// One widget of a window as the toolkit allocated it. Its size is in logical
// pixels (the toolkit's); its place is in device pixels (the picture's) from the
// picture's top-left corner, since a window manager's frame need not be a whole
// number of logical pixels wide.
struct WidgetBox {
    int parent = -1;  // index of the parent's box; -1 for the window itself
    int depth = 0;    // 0 for the window itself
    std::string type; // GTK type name
    // Of the wx window whose widget it is; empty when there is none.
    std::string wxClass, wxLabel, wxName;
    int deviceX = 0, deviceY = 0;
    int width = 0, height = 0;
    // The space to the next shown item of the wx window's sizer (a window or a
    // sizer; spacers count as space), along the sizer's direction ('x' or 'y'),
    // in logical pixels; gapAxis is 0 when it has no such neighbour.
    int gap = 0;
    char gapAxis = 0;
};

// The boxes of a window's mapped widgets, internal ones included, in
// depth-first pre-order from the window itself, and where the window's own
// area (its frame left out) lies in its picture.
struct WindowBoxes {
    int scale = 1;  // device pixels per logical pixel
    int clientDeviceX = 0, clientDeviceY = 0;  // device pixels from the picture's corner
    int clientWidth = 0, clientHeight = 0;     // logical pixels
    std::vector<WidgetBox> widgets;
};

// The boxes of `tlw`'s widgets, for a picture whose top-left corner lies at
// (left, top) of the root window, in device pixels.
WindowBoxes boxesOf(wxWindow* tlw, int left, int top);
// The same for a picture of the window alone (read from the window itself):
// its own corner is the picture's.
WindowBoxes ownBoxesOf(wxWindow* tlw);

// The widgets file of the picture `picture` (its file name), width x height
// device pixels: every place and size in logical pixels, a place a fraction
// where the frame is not a whole number of them.
std::string widgetsJson(const WindowBoxes& boxes, const std::string& picture, int width, int height);

// Pixels read back from the screen, device pixels row by row, each a word
// 0x00RRGGBB (the top byte is whatever the server keeps there).
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// How the screen was read: not at all (the picture untouched), through memory
// shared with the X server, or through the connection itself.
enum class ScreenRead { Failed, Shared, Connection };

// Reads the rectangle `area` of the X window `source` (the root window, or a
// top-level window where the root holds no pixels), in device pixels and inside
// it, into `picture`. Through memory shared with the X server where it
// offers that: a read through the connection takes tens of milliseconds for a
// dialog.
ScreenRead readScreen(GdkDisplay* display, GdkWindow* source, const GdkRectangle& area, Picture& picture);

// Where the screen's pixels changed, as the X server tracks every drawing on
// it (the toolkit's, a child X window's, the window manager's frames, other
// programs'), between one call of take() and the next.
class ScreenChanges {
public:
    // Takes what was drawn since the last call: from then on touches() answers
    // for it. Everything counts as changed at the first call, and always where
    // the server cannot track changes.
    void take(GdkDisplay* display);
    // Whether anything was drawn inside `area` (device pixels).
    bool touches(const GdkRectangle& area) const;

private:
    bool everything_ = true;
    std::vector<GdkRectangle> changed_;
};

// Keeps a picture of every shown top-level window as the X server painted it,
// frame included, with the boxes of its widgets as the toolkit allocated them,
// replacing the window's previous ones. The last thing every wait does. A
// window whose area of the screen nothing was drawn in since its last picture,
// and which did not move, keeps its pixels: reading them again would give the
// same. Its boxes are always taken anew. On XWayland, whose root window holds
// no pixels, each window is read from itself, frame left out, at every wait.
void takePictures();

// What became of one picture at the end of the run.
struct PictureOutcome {
    std::string file;     // <prefix>.<n>.png, without its folder
    std::string widgets;  // <prefix>.<n>.widgets.json, without its folder
    bool written = false; // both files are there, whole
    std::string error;    // why not
};

// Writes the kept pictures as <prefix>.<n>.png and their boxes beside them as
// <prefix>.<n>.widgets.json, n in the order the windows were first shown.
std::vector<PictureOutcome> writePictures();

// The prefix pictures are written with, or nullptr when none are asked for.
const char* picturePrefix();

}  // namespace kit
