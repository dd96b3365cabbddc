// Reading painted pixels back from the X server, reading the shot, and walking
// GTK widget trees.
#include "kit/probe_kit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

GtkWidget* g_top = nullptr;
cairo_surface_t* g_shot = nullptr;

void snapshot(wxWindow* window)
{
    g_top = gtk_widget_get_toplevel(window->GetHandle());
    GtkAllocation allocation;
    gtk_widget_get_allocation(g_top, &allocation);
    const int width = allocation.width;
    const int height = allocation.height;

    GdkWindow* gdkWindow = gtk_widget_get_window(g_top);
    GdkPixbuf* pixbuf = gdkWindow && width > 0 && height > 0
                            ? gdk_pixbuf_get_from_window(gdkWindow, 0, 0, width, height)
                            : nullptr;
    if (!pixbuf) {
        // The image read back before, if any, stays the current one.
        puts("  (could not read the window back from the server)");
        return;
    }
    // On a scaled desktop the server holds the window at device resolution and
    // GDK hands it back so: the shot keeps every device pixel, and its device
    // scale says how many of them make a logical one. Coordinates stay logical.
    const int scale = std::max(1, gdk_pixbuf_get_width(pixbuf) / width);
    if (g_shot)
        cairo_surface_destroy(g_shot);
    g_shot = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
    cairo_t* cr = cairo_create(g_shot);
    gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    g_object_unref(pixbuf);
    cairo_surface_flush(g_shot);
    cairo_surface_set_device_scale(g_shot, scale, scale);
    printf("  (toplevel read back from the server, %dx%d)\n", width, height);
}

namespace {

// Device pixels to a logical one in the current shot (its device scale).
int shotScale()
{
    double scaleX = 1;
    double scaleY = 1;
    cairo_surface_get_device_scale(g_shot, &scaleX, &scaleY);
    return std::max(1, int(scaleX + 0.5));
}

}  // namespace

bool shotPixel(int x, int y, unsigned char* rgba)
{
    if (!g_shot)
        return false;
    const int scale = shotScale();
    const int width = cairo_image_surface_get_width(g_shot) / scale;
    const int height = cairo_image_surface_get_height(g_shot) / scale;
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    // A logical pixel is a scale x scale block of the shot: its top-left one
    // stands for it (a flat fill paints the whole block alike).
    const unsigned char* pixel = cairo_image_surface_get_data(g_shot) +
                                 size_t(y) * scale * cairo_image_surface_get_stride(g_shot) +
                                 size_t(x) * scale * 4;
    // ARGB32 is a native-endian 32-bit word: on little-endian hosts B, G, R, A.
    rgba[0] = pixel[2];
    rgba[1] = pixel[1];
    rgba[2] = pixel[0];
    rgba[3] = pixel[3];
    return true;
}

void collect(GtkWidget* widget, std::vector<GtkWidget*>& out)
{
    out.push_back(widget);
    if (!GTK_IS_CONTAINER(widget))
        return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child; child = child->next)
        collect(GTK_WIDGET(child->data), out);
    g_list_free(children);
}

namespace kit {

// Origin of `widget` in the coordinates of the last shot; (0, 0) when GTK cannot
// translate it.
wxPoint widgetOrigin(GtkWidget* widget)
{
    int x = 0;
    int y = 0;
    if (!gtk_widget_translate_coordinates(widget, g_top, 0, 0, &x, &y))
        return wxPoint(0, 0);
    return wxPoint(x, y);
}

// The pixel `window` paints at (x, y) of its allocation, a negative offset
// meaning the middle, next to the background the toolkit says it has.
void rendered(const char* label, wxWindow* window, int x, int y)
{
    GtkWidget* widget = window->GetHandle();
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    const wxPoint origin = widgetOrigin(widget);
    if (x < 0)
        x = allocation.width / 2;
    if (y < 0)
        y = allocation.height / 2;
    unsigned char rgba[4] = {0, 0, 0, 0};
    const bool read = shotPixel(origin.x + x, origin.y + y, rgba);
    const wxColour background = window->GetBackgroundColour();
    const wxString claimed = background.IsOk() ? background.GetAsString(wxC2S_HTML_SYNTAX)
                                               : wxString("(unset)");
    printf("  %-26s at %4d,%4d %4dx%-4d  painted #%02x%02x%02x a=%02x%s   GetBackgroundColour %s\n",
           label, origin.x, origin.y, allocation.width, allocation.height, rgba[0], rgba[1],
           rgba[2], rgba[3], read ? "" : " (OFF)", (const char*)claimed.utf8_str());
}

// Runs of equal pixels along row y. Runs shorter than 4 pixels are left out
// and at most 12 runs are printed; the last run always reaches x1.
void scanRow(int y, int x0, int x1)
{
    printf("  y=%-4d ", y);
    unsigned char run[4] = {0, 0, 0, 0};
    int start = x0;
    int printed = 0;
    bool open = false;
    for (int x = x0; x <= x1; ++x) {
        unsigned char pixel[4];
        if (!shotPixel(x, y, pixel))
            break;
        if (open && memcmp(pixel, run, 4) == 0)
            continue;
        if (open && x - start >= 4 && printed < 12) {
            printf("%d-%d:#%02x%02x%02x  ", start, x - 1, run[0], run[1], run[2]);
            ++printed;
        }
        memcpy(run, pixel, 4);
        start = x;
        open = true;
    }
    if (printed < 12)
        printf("%d-%d:#%02x%02x%02x", start, x1, run[0], run[1], run[2]);
    putchar('\n');
}

// Every run of equal pixels down column x from y0 to y1, however short; the
// last one is left open.
void scanColumn(int x, int y0, int y1)
{
    unsigned char run[4] = {0, 0, 0, 0};
    int start = -1;
    bool open = false;
    for (int y = y0; y <= y1; ++y) {
        unsigned char pixel[4];
        if (!shotPixel(x, y, pixel))
            break;
        if (open && memcmp(pixel, run, 4) == 0)
            continue;
        if (open)
            printf("    y %d-%d  #%02x%02x%02x\n", start, y - 1, run[0], run[1], run[2]);
        memcpy(run, pixel, 4);
        start = y;
        open = true;
    }
    printf("    y %d-..  #%02x%02x%02x\n", start, run[0], run[1], run[2]);
}

// The brightest pixel of a rectangle; the first one in row-major order wins a tie.
void brightestIn(const char* label, int x, int y, int w, int h)
{
    int best = -1;
    unsigned char colour[3] = {0, 0, 0};
    for (int row = y; row < y + h; ++row) {
        for (int col = x; col < x + w; ++col) {
            unsigned char pixel[4];
            if (!shotPixel(col, row, pixel))
                continue;
            const int score = pixel[0] + pixel[1] + pixel[2];
            if (score > best) {
                best = score;
                memcpy(colour, pixel, 3);
            }
        }
    }
    printf("  %-30s #%02x%02x%02x\n", label, colour[0], colour[1], colour[2]);
}

int channel(double value)
{
    return int(value * 255 + 0.5);
}

wxString html(const wxColour& colour)
{
    return colour.GetAsString(wxC2S_HTML_SYNTAX);
}

}  // namespace kit
