// Pictures of the measured windows, as the X server painted them, and the boxes
// of their widgets, as the toolkit allocated them.
//
// With PROBE_KIT_PICTURES=<prefix> in the environment, every wait for a settled
// desktop ends by reading each shown top-level window back from the root window,
// frame included where a window manager drew one, and by taking the boxes of the
// window's widgets at the same moment. On XWayland the root window holds no
// pixels (the compositor makes the screen of each window's own), so there each
// window is read from itself: the toolkit's pixels, nothing the compositor draws
// around or over it. The last picture of each window is kept
// with its boxes and written as <prefix>.<n>.png and <prefix>.<n>.widgets.json
// when the program ends, n counting the windows in the order they were first
// shown, from 1. A window is read again only when it may look otherwise than in
// its picture (see takePictures()). Nothing is printed: a program's output and
// exit status are the same with or without pictures.
#include "kit/kit_internal.h"
#include "kit/placement.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

// What is kept of one window: the pixels of its last picture, if one could be
// read, where on the screen they were read, whether anything was drawn there
// since, and the boxes of its widgets at the last wait.
struct KeptPicture {
    bool taken = false;
    kit::Picture picture;
    GdkRectangle device{};  // device pixels: of the screen, or of the window read from itself
    bool drawnOver = false; // something was drawn in `device` since it was read
    kit::WindowBoxes boxes;
};

// The kept pictures, by picture number - 1. Never freed: they must outlive
// everything else until the program's last exit handler has run.
std::vector<KeptPicture>& pictures()
{
    static auto* kept = new std::vector<KeptPicture>;
    return *kept;
}

// Each top-level window carries the order it was first shown in and, once
// pictured, its number.
const char* const MAPPED_KEY = "probe-kit-mapped";
const char* const NUMBER_KEY = "probe-kit-picture";
// What pictures took, said on standard error with PROBE_KIT_DEBUG_PICTURES=1.
gint64 g_takingUs = 0;
unsigned g_takings = 0;
unsigned long g_reads = 0;        // windows read back
unsigned long g_sharedReads = 0;  // of them, through shared memory
unsigned long g_unchanged = 0;    // windows whose pixels were not read again
gint64 g_boxesUs = 0;             // of g_takingUs, taking the boxes

bool debuggingPictures()
{
    static const bool on = kit::envSet("PROBE_KIT_DEBUG_PICTURES");
    return on;
}

gboolean onMap(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    GtkWidget* widget = GTK_WIDGET(g_value_get_object(&params[0]));
    // Menus, tool tips and other pop-ups are not windows a program shows.
    if (!GTK_IS_WINDOW(widget) || gtk_window_get_window_type(GTK_WINDOW(widget)) != GTK_WINDOW_TOPLEVEL ||
        g_object_get_data(G_OBJECT(widget), MAPPED_KEY))
        return TRUE;
    unsigned& shown = kit::account().windowsShown;
    g_object_set_data(G_OBJECT(widget), MAPPED_KEY, GUINT_TO_POINTER(++shown));
    return TRUE;
}

// Numbers are given from the map order, so a window shown before the wait that
// first sees it still comes before one shown later.
unsigned mappedOrder(wxWindow* tlw)
{
    const unsigned order = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(tlw->GetHandle()), MAPPED_KEY));
    return order ? order : G_MAXUINT;
}

// Where the window's frame (or, with no window manager, the window itself)
// lies on the screen, clipped to it, in device pixels; empty when nothing of
// it is on the screen. Asked of the server, not of GDK: GDK gives a scaled
// window's frame rounded to logical pixels, and where the frame starts on an
// odd device pixel (mutter places 2x windows so) the picture would gain a
// row or column of whatever lies beside the window.
GdkRectangle screenArea(GdkWindow* window)
{
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const int scale = gdk_window_get_scale_factor(window);
    const GdkPoint origin = kit::rootOrigin(window);
    GdkRectangle frame{origin.x, origin.y, gdk_window_get_width(window) * scale,
                       gdk_window_get_height(window) * scale};
    long extents[4];
    if (kit::frameExtents(window, extents)) {
        frame.x -= extents[0];
        frame.y -= extents[2];
        frame.width += extents[0] + extents[1];
        frame.height += extents[2] + extents[3];
    }
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    GdkRectangle area;
    area.x = std::max(frame.x, 0);
    area.y = std::max(frame.y, 0);
    area.width = std::max(std::min(frame.x + frame.width, screenWidth) - area.x, 0);
    area.height = std::max(std::min(frame.y + frame.height, screenHeight) - area.y, 0);
    return area;
}

void appendWord(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void appendChunk(std::string& out, const char* type, const char* data, size_t size)
{
    appendWord(out, size);
    const size_t start = out.size();
    out.append(type, 4);
    out.append(data, size);
    appendWord(out, crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), out.size() - start));
}

// The PNG file of `picture`: 8-bit RGB, every row unfiltered, so that a reader
// with nothing but an inflater (the report's) takes it in at once.
std::string encodePng(const kit::Picture& picture)
{
    // The rows and their packed form are kept from one picture to the next:
    // buffers of that size, mapped afresh for each picture, cost more in first
    // touches of their pages than the packing itself.
    static auto* rows = new std::string;
    static auto* packed = new std::string;
    const int width = picture.width;
    const int height = picture.height;
    rows->resize((size_t(width) * 3 + 1) * height);
    char* out = &(*rows)[0];
    const uint32_t* pixel = picture.pixels.data();
    for (int y = 0; y < height; ++y) {
        *out++ = 0;  // filter type None
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = *pixel++;
            *out++ = static_cast<char>(rgb >> 16);
            *out++ = static_cast<char>(rgb >> 8);
            *out++ = static_cast<char>(rgb);
        }
    }
    uLongf packedSize = compressBound(rows->size());
    packed->resize(packedSize);
    compress2(reinterpret_cast<Bytef*>(&(*packed)[0]), &packedSize,
              reinterpret_cast<const Bytef*>(rows->data()), rows->size(), 1);

    std::string header;
    appendWord(header, width);
    appendWord(header, height);
    header += {8, 2, 0, 0, 0};  // 8 bits a channel, RGB
    std::string file("\x89PNG\r\n\x1a\n", 8);
    appendChunk(file, "IHDR", header.data(), header.size());
    appendChunk(file, "IDAT", packed->data(), packedSize);
    appendChunk(file, "IEND", "", 0);
    return file;
}

// Whether windows are read from themselves rather than from the root window:
// asked once, the display being the same for the program's life.
bool readsOwnPixels()
{
    static const bool own = kit::compositorPlacesWindows();
    return own;
}

// The folder-less name of `path`.
std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace kit {

const char* picturePrefix()
{
    static const char* prefix = [] {
        const char* value = getenv("PROBE_KIT_PICTURES");
        return value && *value ? value : nullptr;
    }();
    return prefix;
}

void watchWindowsShown()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, onMap, nullptr, nullptr);
}

// A window's pixels are read again only when they may differ from its picture:
// the X server saw something drawn in its area of the screen since the last
// read (by the toolkit, a child X window, the window manager or any other
// program), or the area moved. Its boxes are taken at every wait: a widget can
// move, or a label change, without a pixel changing.
void takePictures()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!picturePrefix() || !display || !GDK_IS_X11_DISPLAY(display))
        return;
    const gint64 start = g_get_monotonic_time();
    std::vector<wxWindow*> shown;
    for (wxWindow* tlw : shownToplevels()) {
        GtkWidget* widget = tlw->GetHandle();
        GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
        if (window && gdk_window_is_viewable(window))
            shown.push_back(tlw);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](wxWindow* a, wxWindow* b) { return mappedOrder(a) < mappedOrder(b); });
    // Taken before any window is read: what is drawn after this counts at the
    // next wait, so a read never misses a change. The root's record says
    // nothing of windows whose pixels are their own: those are read every time.
    const bool own = readsOwnPixels();
    static ScreenChanges changes;
    if (!own)
        changes.take(display);
    // Every kept picture learns of the drawing over it, whether or not its
    // window is shown now: a window hidden and shown again may not repaint all.
    for (KeptPicture& kept : pictures())
        if (!own && kept.taken && changes.touches(kept.device))
            kept.drawnOver = true;
    for (wxWindow* tlw : shown) {
        GtkWidget* widget = tlw->GetHandle();
        // A window seen shown has its picture, or says why it has none.
        auto number = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), NUMBER_KEY));
        if (!number) {
            pictures().emplace_back();
            number = pictures().size();
            g_object_set_data(G_OBJECT(widget), NUMBER_KEY, GUINT_TO_POINTER(number));
        }
        KeptPicture& kept = pictures()[number - 1];
        GdkWindow* window = gtk_widget_get_window(widget);
        const int scale = gdk_window_get_scale_factor(window);
        GdkWindow* source = window;
        GdkRectangle device;
        if (own) {
            device = {0, 0, gdk_window_get_width(window) * scale, gdk_window_get_height(window) * scale};
        } else {
            device = screenArea(window);
            source = gdk_screen_get_root_window(gdk_window_get_screen(window));
        }
        if (!own && kept.taken && !kept.drawnOver && gdk_rectangle_equal(&device, &kept.device)) {
            ++g_unchanged;
        } else {
            // A window that cannot be read keeps the picture and boxes it has.
            const ScreenRead read = readScreen(display, source, device, kept.picture);
            if (read == ScreenRead::Failed)
                continue;
            ++g_reads;
            if (read == ScreenRead::Shared)
                ++g_sharedReads;
            kept.taken = true;
            kept.device = device;
            kept.drawnOver = false;
        }
        const gint64 boxesStart = g_get_monotonic_time();
        kept.boxes = own ? ownBoxesOf(tlw) : boxesOf(tlw, device.x, device.y);
        g_boxesUs += g_get_monotonic_time() - boxesStart;
    }
    g_takingUs += g_get_monotonic_time() - start;
    ++g_takings;
}

std::vector<PictureOutcome> writePictures()
{
    std::vector<PictureOutcome> outcomes;
    const char* prefix = picturePrefix();
    if (!prefix)
        return outcomes;
    const gint64 start = g_get_monotonic_time();
    for (size_t index = 0; index < pictures().size(); ++index) {
        const KeptPicture& kept = pictures()[index];
        const std::string path = std::string(prefix) + "." + std::to_string(index + 1);
        const std::string png = path + ".png";
        const std::string widgets = path + ".widgets.json";
        PictureOutcome outcome;
        outcome.file = baseName(png);
        outcome.widgets = baseName(widgets);
        std::string failed;  // the file that could not be written
        std::string error;
        if (!kept.taken)
            outcome.error = "could not read the window back from the server";
        else if (!writeWhole(png, encodePng(kept.picture), error))
            failed = png;
        else if (!writeWhole(widgets, widgetsJson(kept.boxes, outcome.file, kept.picture.width, kept.picture.height),
                             error))
            failed = widgets;
        else
            outcome.written = true;
        if (!failed.empty())
            outcome.error = baseName(failed) + ": " + error;
        if (!outcome.written)
            fprintf(stderr, "probe kit: cannot write %s: %s\n", failed.empty() ? png.c_str() : failed.c_str(),
                    failed.empty() ? outcome.error.c_str() : error.c_str());
        outcomes.push_back(outcome);
    }
    if (debuggingPictures())
        fprintf(stderr,
                "probe kit: %u waits pictured in %lld ms (%lu windows read back, %lu through shared memory, "
                "%lu unchanged; boxes %lld ms), %zu pictures written in %lld ms\n",
                g_takings, (long long)g_takingUs / 1000, g_reads, g_sharedReads, g_unchanged,
                (long long)g_boxesUs / 1000,
                pictures().size(),
                (long long)(g_get_monotonic_time() - start) / 1000);
    return outcomes;
}

}  // namespace kit
