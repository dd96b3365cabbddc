// Inside the toolkit's wxSlider with value labels on GTK 3: the widget tree under
// it, its GtkScale's properties and CSS sub-nodes, and a line of pixels across
// the scale rendered off screen. First a vertical inverted slider, then a
// horizontal one.
#include "kit/probe_kit.h"

#include <cstdio>
#include <cstdlib>

using kit::channel;

// Any value other than the four sides prints as "?".
static const char* posName(GtkPositionType position)
{
    switch (position) {
    case GTK_POS_LEFT: return "LEFT";
    case GTK_POS_RIGHT: return "RIGHT";
    case GTK_POS_TOP: return "TOP";
    case GTK_POS_BOTTOM: return "BOTTOM";
    }
    return "?";
}

static GtkPositionType valuePos(GtkWidget* scale)
{
    // LEFT is only an initial value; g_object_get overwrites it with the scale's own "value-pos"
    // property.
    GtkPositionType position = GTK_POS_LEFT;
    g_object_get(scale, "value-pos", &position, NULL);
    return position;
}

// Prints one line per widget, indented two spaces for each level of depth, then recurses into a
// container's children in order. The orientation tag appears only for orientable widgets, and text
// appears only for labels.
static void dumpTree(GtkWidget* widget, int depth)
{
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    const char* orientation = "";
    if (GTK_IS_ORIENTABLE(widget))
        orientation = gtk_orientable_get_orientation(GTK_ORIENTABLE(widget)) == GTK_ORIENTATION_VERTICAL
                          ? "[vert]" : "[horz]";
    const char* text = GTK_IS_LABEL(widget) ? gtk_label_get_text(GTK_LABEL(widget)) : "";
    printf("%*s%-16s x=%-5d y=%-5d w=%-4d h=%-4d %-7s %s\n", 2 * depth, "", G_OBJECT_TYPE_NAME(widget),
           allocation.x, allocation.y, allocation.width, allocation.height, orientation, text);
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child; child = child->next)
            dumpTree(GTK_WIDGET(child->data), depth + 1);
        g_list_free(children);
    }
}

// The handle itself when it is a scale, otherwise its last direct child that is one.
static GtkWidget* scaleOf(wxSlider* slider)
{
    GtkWidget* handle = slider->GetHandle();
    if (GTK_IS_SCALE(handle))
        return handle;
    // Every direct child is checked, so if several are scales the last one is returned; the result
    // is nullptr when the handle is neither a scale nor a container holding one.
    GtkWidget* scale = nullptr;
    if (GTK_IS_CONTAINER(handle)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(handle));
        for (GList* child = children; child; child = child->next)
            if (GTK_IS_SCALE(child->data))
                scale = GTK_WIDGET(child->data);
        g_list_free(children);
    }
    return scale;
}

// CSS values of a sub-node ("trough", "slider", ...) as the theme styles it
// under this very widget.
static void dumpNode(GtkWidget* widget, const char* name)
{
    // The widget's own path is copied before it is changed. An untyped element is then appended
    // and given the CSS name (index -1 is that last element), so the theme styles it as a sub-node
    // of this widget.
    GtkWidgetPath* path = gtk_widget_path_copy(gtk_widget_get_path(widget));
    gtk_widget_path_append_type(path, G_TYPE_NONE);
    gtk_widget_path_iter_set_object_name(path, -1, name);
    GtkStyleContext* context = gtk_style_context_new();
    gtk_style_context_set_path(context, path);
    // With the widget's context as its parent, the new context takes inherited values from the
    // real widget rather than from defaults.
    gtk_style_context_set_parent(context, gtk_widget_get_style_context(widget));

    int minWidth = 0, minHeight = 0;
    gtk_style_context_get(context, GTK_STATE_FLAG_NORMAL, "min-width", &minWidth, "min-height",
                          &minHeight, NULL);
    GdkRGBA background;
    // The background-colour getter is deprecated in GTK 3, so the call is wrapped to silence the
    // warning.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_style_context_get_background_color(context, GTK_STATE_FLAG_NORMAL, &background);
    G_GNUC_END_IGNORE_DEPRECATIONS
    GtkBorder margin;
    gtk_style_context_get_margin(context, GTK_STATE_FLAG_NORMAL, &margin);
    printf("  node %-10s min-width=%-3d min-height=%-3d  bg #%02x%02x%02x a=%.2f  margin l%d r%d t%d b%d\n",
           name, minWidth, minHeight, channel(background.red), channel(background.green),
           channel(background.blue), background.alpha, margin.left, margin.right, margin.top,
           margin.bottom);

    // Both the context and the path copy were created here, so both are released here.
    g_object_unref(context);
    gtk_widget_path_unref(path);
}

// Renders the widget off screen and counts the trough/highlight and thumb pixels
// on one line across the slider (a row for a vertical one, a column otherwise).
static void dumpPainted(GtkWidget* widget, int width, int height, bool vertical)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // The widget is drawn at the surface's origin, so pixel positions are in the widget's own
    // coordinates, not the window's.
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // A vertical slider is crossed by a row sampled at height / 2, which is width pixels long. A
    // horizontal one is crossed by a column sampled at width / 2, which is height pixels long.
    const int length = vertical ? width : height;
    int troughCount = 0, troughFrom = -1, thumbCount = 0, thumbFrom = -1;
    // A surface without area has no line to read.
    if (data && width > 0 && height > 0) {
        for (int i = 0; i < length; ++i) {
            const int x = vertical ? i : width / 2;
            const int y = vertical ? height / 2 : i;
            const unsigned char* pixel = data + y * stride + x * 4;  // blue, green, red, alpha
            const int blue = pixel[0], green = pixel[1], red = pixel[2];
            // Each test is a tolerance box around one colour on every channel. A pixel is counted
            // as trough/highlight first, and as thumb only when it matches neither of those.
            const bool trough = abs(red - 75) <= 11 && abs(green - 75) <= 11 && abs(blue - 75) <= 11;
            const bool highlight = abs(red - 233) <= 19 && abs(green - 84) <= 23 && abs(blue - 32) <= 23;
            const bool thumb = red > 240 && green > 240 && blue > 240;
            // The counts total every matching pixel on the line, not only contiguous ones; the
            // "from" value is the index of the first match.
            if (trough || highlight) {
                if (troughFrom < 0)
                    troughFrom = i;
                ++troughCount;
            } else if (thumb) {
                if (thumbFrom < 0)
                    thumbFrom = i;
                ++thumbCount;
            }
        }
    }
    // Each "from" stays -1 when nothing matched or the surface had no area to read.
    printf("  painted %-10s trough/highlight run = %d px (from %d)   thumb run = %d px (from %d)\n",
           vertical ? "[vertical]" : "[horizontal]", troughCount, troughFrom, thumbCount, thumbFrom);
    cairo_surface_destroy(surface);
}

// The settling used here: drain GTK's queue, then give the server a moment.
static void drainAndSleep(int passes)
{
    // Each pass empties GTK's event queue, then sleeps 5 ms, so 200 passes sleep for at least one
    // second in total.
    for (int pass = 0; pass < passes; ++pass) {
        while (gtk_events_pending())
            gtk_main_iteration();
        g_usleep(5000);
    }
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, -1, "slider internals", wxDefaultPosition,
                                     wxSize(400, 420), wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        // It starts at 255, the top of its 0..255 range; it is inverted and shows its value label.
        wxSlider* vertical = new wxSlider(frame, -1, 255, 0, 255, wxDefaultPosition, wxDefaultSize,
                                          wxSL_VERTICAL | wxSL_LEFT | wxSL_INVERSE | wxSL_LABELS,
                                          wxDefaultValidator, wxSliderNameStr);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        // A proportion of 1 in the vertical sizer gives the slider all of the frame's height left
        // over after the 5-pixel top border.
        sizer->Add(vertical, 1, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxRIGHT, 5);
        frame->SetSizer(sizer, true);
        frame->Layout();
        frame->Show(true);

        drainAndSleep(200);
        // The passes are timed, not tied to the window manager: wait for the frame itself.
        kit::waitUntilSettled();

        // The size is read only after settling, so it is the laid-out size rather than the size at
        // construction.
        const wxSize size = vertical->GetSize();
        const wxSize best = vertical->GetBestSize();
        printf("wx reports: slider size %dx%d  best %dx%d\n", size.x, size.y, best.x, best.y);
        puts("\nGTK tree under the wxSlider (x/y are window coords):");
        dumpTree(vertical->GetHandle(), 1);

        GtkWidget* scale = scaleOf(vertical);
        if (scale) {
            printf("\nscale: draw-value=%d value-pos=%s inverted=%d\n",
                   gtk_scale_get_draw_value(GTK_SCALE(scale)), posName(valuePos(scale)),
                   gtk_range_get_inverted(GTK_RANGE(scale)));
            // Both ends are positions of the thumb along the scale, in pixels.
            int sliderStart = 0, sliderEnd = 0;
            gtk_range_get_slider_range(GTK_RANGE(scale), &sliderStart, &sliderEnd);
            printf("slider range within the scale: %d..%d\n", sliderStart, sliderEnd);
            int textX = 0, textY = 0;
            gtk_scale_get_layout_offsets(GTK_SCALE(scale), &textX, &textY);
            int textWidth = 0, textHeight = 0;
            // The layout can be null, for example when the value is not drawn; the text size then
            // stays 0x0.
            if (PangoLayout* layout = gtk_scale_get_layout(GTK_SCALE(scale)))
                pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
            GtkAllocation allocation;
            gtk_widget_get_allocation(scale, &allocation);
            printf("value text at x=%d y=%d size %dx%d, scale allocation x=%d y=%d %dx%d\n", textX,
                   textY, textWidth, textHeight, allocation.x, allocation.y, allocation.width,
                   allocation.height);
            GtkBorder padding;
            gtk_style_context_get_padding(gtk_widget_get_style_context(scale),
                                          GTK_STATE_FLAG_NORMAL, &padding);
            printf("scale padding l%d r%d t%d b%d\n", padding.left, padding.right, padding.top,
                   padding.bottom);
            printf("\n");
            dumpNode(scale, "trough");
            dumpNode(scale, "highlight");
            dumpNode(scale, "slider");
        } else {
            puts("\nno GtkScale found");
        }
        printf("\n");
        // The vertical scale is painted at the wxSlider's size, whereas the horizontal scale below
        // is painted at its own allocation.
        if (scale)
            dumpPainted(scale, size.x, size.y, true);

        // This slider is not added to the sizer, so only the SetSize call below places and sizes
        // it.
        wxSlider* horizontal = new wxSlider(frame, -1, 128, 0, 255, wxDefaultPosition,
                                            wxSize(300, -1), wxSL_HORIZONTAL | wxSL_LABELS,
                                            wxDefaultValidator, wxSliderNameStr);
        // The width is fixed at 300, and the height is whatever the slider reports as its best.
        horizontal->SetSize(300, horizontal->GetBestSize().y);
        drainAndSleep(100);
        kit::waitUntilSettled();

        // The horizontal section prints nothing at all when no scale is found.
        if (GtkWidget* horizontalScale = scaleOf(horizontal)) {
            GtkAllocation allocation;
            gtk_widget_get_allocation(horizontalScale, &allocation);
            printf("  horizontal scale allocation %dx%d\n", allocation.width, allocation.height);
            puts("\n  GTK tree under the HORIZONTAL wxSlider:");
            // Depth 2 indents the tree below the two-space heading printed above.
            dumpTree(horizontal->GetHandle(), 2);
            printf("  horizontal scale: value-pos=%s\n", posName(valuePos(horizontalScale)));
            int textX = 0, textY = 0;
            gtk_scale_get_layout_offsets(GTK_SCALE(horizontalScale), &textX, &textY);
            printf("  horizontal value text at x=%d y=%d\n", textX, textY);
            dumpPainted(horizontalScale, allocation.width, allocation.height, false);
        }

        // stdout is flushed before the frame is destroyed and OnInit returns false, so all the
        // output is written out before the process ends.
        fflush(stdout);
        frame->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(App)
