// Reading painted pixels back from the X server, and walking GTK widget trees.
#include "kit/probe_kit.h"

#include <cstdio>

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
    if (g_shot)
        cairo_surface_destroy(g_shot);
    g_shot = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(g_shot);
    gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    g_object_unref(pixbuf);
    cairo_surface_flush(g_shot);
    printf("  (toplevel read back from the server, %dx%d)\n", width, height);
}

bool shotPixel(int x, int y, unsigned char* rgba)
{
    if (!g_shot)
        return false;
    const int width = cairo_image_surface_get_width(g_shot);
    const int height = cairo_image_surface_get_height(g_shot);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    const unsigned char* pixel = cairo_image_surface_get_data(g_shot) +
                                 y * cairo_image_surface_get_stride(g_shot) + x * 4;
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
