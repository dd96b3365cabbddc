// Pictures of the measured windows, as the X server painted them.
//
// With PROBE_KIT_PICTURES=<prefix> in the environment, every wait for a settled
// desktop ends by reading each shown top-level window back from the root window,
// frame included where a window manager drew one. The last picture of each window
// is kept and written as <prefix>.<n>.png when the program ends, n counting the
// windows in the order they were first shown, from 1. Nothing is printed: a
// program's output and exit status are the same with or without pictures.
#include "kit/kit_internal.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

const char* picturePrefix()
{
    static const char* prefix = [] {
        const char* value = getenv("PROBE_KIT_PICTURES");
        return value && *value ? value : nullptr;
    }();
    return prefix;
}

// The last picture of each window, by picture number - 1. Never freed: it must
// outlive everything else until the program's last exit handler has run.
std::vector<GdkPixbuf*>& pictures()
{
    static auto* kept = new std::vector<GdkPixbuf*>;
    return *kept;
}

// Each toplevel carries the order it was mapped in and, once pictured, its number.
const char* const MAPPED_KEY = "probe-kit-mapped";
const char* const NUMBER_KEY = "probe-kit-picture";
unsigned g_mapCount = 0;
bool g_written = false;
// Time spent on pictures, said on standard error with PROBE_KIT_DEBUG_PICTURES.
gint64 g_takingUs = 0;
unsigned g_takings = 0;

bool debugging()
{
    static const bool on = getenv("PROBE_KIT_DEBUG_PICTURES") != nullptr;
    return on;
}

gboolean onMap(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    GtkWidget* widget = GTK_WIDGET(g_value_get_object(&params[0]));
    if (gtk_widget_is_toplevel(widget) && !g_object_get_data(G_OBJECT(widget), MAPPED_KEY))
        g_object_set_data(G_OBJECT(widget), MAPPED_KEY, GUINT_TO_POINTER(++g_mapCount));
    return TRUE;
}

// Numbers are given from the map order, so a window shown before the wait that
// first sees it still comes before one shown later.
unsigned mappedOrder(GtkWidget* widget)
{
    const unsigned order = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), MAPPED_KEY));
    return order ? order : G_MAXUINT;
}

// The window's frame (or, with no window manager, the window itself) read back
// from the root window, clipped to the screen; nullptr when nothing is visible.
GdkPixbuf* readBack(GdkWindow* window)
{
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    GdkWindow* root = gdk_screen_get_root_window(gdk_window_get_screen(window));
    const int left = std::max(frame.x, 0);
    const int top = std::max(frame.y, 0);
    const int right = std::min(frame.x + frame.width, gdk_window_get_width(root));
    const int bottom = std::min(frame.y + frame.height, gdk_window_get_height(root));
    if (right <= left || bottom <= top)
        return nullptr;
    return gdk_pixbuf_get_from_window(root, left, top, right - left, bottom - top);
}

void appendWord(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void appendChunk(std::string& out, const char* type, const std::string& data)
{
    appendWord(out, data.size());
    const size_t start = out.size();
    out.append(type, 4);
    out.append(data);
    appendWord(out, crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), out.size() - start));
}

// The PNG file of `pixbuf`: 8-bit RGB or RGBA, every row unfiltered, so that a
// reader with nothing but an inflater (the report's) takes it in at once.
std::string encodePng(GdkPixbuf* pixbuf)
{
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const auto* pixels = reinterpret_cast<const char*>(gdk_pixbuf_read_pixels(pixbuf));
    std::string rows;
    rows.reserve(static_cast<size_t>(width * channels + 1) * height);
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);  // filter type None
        rows.append(pixels + static_cast<size_t>(y) * stride, static_cast<size_t>(width) * channels);
    }
    uLongf packedSize = compressBound(rows.size());
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
              reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 1);
    packed.resize(packedSize);

    std::string header;
    appendWord(header, width);
    appendWord(header, height);
    header += {8, static_cast<char>(channels == 4 ? 6 : 2), 0, 0, 0};
    std::string file("\x89PNG\r\n\x1a\n", 8);
    appendChunk(file, "IHDR", header);
    appendChunk(file, "IDAT", packed);
    appendChunk(file, "IEND", "");
    return file;
}

void writePicture(const char* prefix, size_t index, GdkPixbuf* pixbuf)
{
    const std::string path = std::string(prefix) + "." + std::to_string(index + 1) + ".png";
    const std::string partial = path + ".partial";
    const std::string png = encodePng(pixbuf);
    // Written aside and renamed, so a picture is there whole or not at all.
    FILE* file = fopen(partial.c_str(), "wb");
    bool written = file && fwrite(png.data(), 1, png.size(), file) == png.size();
    if (file)
        written = fclose(file) == 0 && written;
    if (!written || rename(partial.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "probe kit: cannot write %s\n", path.c_str());
        remove(partial.c_str());
    }
}

void writeAtExit()
{
    kit::writePictures();
}

class PicturesModule : public wxModule {
public:
    bool OnInit() override
    {
        if (picturePrefix())
            g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, onMap, nullptr,
                                       nullptr);
        return true;
    }
    void OnExit() override {}

private:
    wxDECLARE_DYNAMIC_CLASS(PicturesModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(PicturesModule, wxModule);

}  // namespace

namespace kit {

void takePictures()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!picturePrefix() || !display || !GDK_IS_X11_DISPLAY(display))
        return;
    const gint64 start = g_get_monotonic_time();
    static bool registered = false;
    if (!registered) {
        registered = true;
        atexit(writeAtExit);
    }
    std::vector<GtkWidget*> shown;
    for (wxWindowList::compatibility_iterator node = wxTopLevelWindows.GetFirst(); node;
         node = node->GetNext()) {
        wxWindow* tlw = node->GetData();
        GtkWidget* widget = tlw->GetHandle();
        GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
        if (tlw->IsShown() && !tlw->IsBeingDeleted() && window && gdk_window_is_viewable(window))
            shown.push_back(widget);
    }
    std::stable_sort(shown.begin(), shown.end(), [](GtkWidget* a, GtkWidget* b) {
        return mappedOrder(a) < mappedOrder(b);
    });
    for (GtkWidget* widget : shown) {
        GdkPixbuf* pixbuf = readBack(gtk_widget_get_window(widget));
        if (!pixbuf)
            continue;
        auto number = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), NUMBER_KEY));
        if (!number) {
            pictures().push_back(nullptr);
            number = pictures().size();
            g_object_set_data(G_OBJECT(widget), NUMBER_KEY, GUINT_TO_POINTER(number));
        }
        GdkPixbuf*& kept = pictures()[number - 1];
        if (kept)
            g_object_unref(kept);
        kept = pixbuf;
    }
    g_takingUs += g_get_monotonic_time() - start;
    ++g_takings;
}

void writePictures()
{
    const char* prefix = picturePrefix();
    if (!prefix || g_written)
        return;
    g_written = true;
    const gint64 start = g_get_monotonic_time();
    for (size_t index = 0; index < pictures().size(); ++index)
        writePicture(prefix, index, pictures()[index]);
    if (debugging())
        fprintf(stderr, "probe kit: %u waits pictured in %lld ms, %zu pictures written in %lld ms\n",
                g_takings, (long long)g_takingUs / 1000, pictures().size(),
                (long long)(g_get_monotonic_time() - start) / 1000);
}

PicturesAfterWait::~PicturesAfterWait()
{
    takePictures();
}

}  // namespace kit
