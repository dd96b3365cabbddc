// The boxes of a pictured window's widgets: where the toolkit put each one, in
// the picture's own coordinates, so a picture can be read widget by widget.
#include "kit/kit_internal.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Labels are for finding a widget, not for keeping its text: the first
// characters are enough.
constexpr size_t LABEL_LIMIT = 200;

using WxWindows = std::unordered_map<GtkWidget*, wxWindow*>;

void mapWxWindows(wxWindow* window, WxWindows& out)
{
    if (GtkWidget* widget = window->GetHandle())
        out.emplace(widget, window);
    for (wxWindow* child : window->GetChildren())
        mapWxWindows(child, out);
}

std::string utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

// The space from `window` to the next shown item of its sizer, along the
// sizer's direction: in a box sizer the next window or sizer (the spacers
// between them are part of the space), in a grid the next cell of its row.
// Both places are in the coordinates of the window the sizer lays out.
bool gapToNext(wxWindow* window, int& gap, char& axis)
{
    wxSizer* sizer = window->GetContainingSizer();
    if (!sizer)
        return false;
    std::vector<const wxSizerItem*> items;
    for (auto node = sizer->GetChildren().GetFirst(); node; node = node->GetNext())
        items.push_back(node->GetData());
    size_t index = 0;
    while (index < items.size() && items[index]->GetWindow() != window)
        ++index;
    if (index == items.size())
        return false;
    bool horizontal = true;
    size_t last = items.size();
    if (auto* box = dynamic_cast<wxBoxSizer*>(sizer)) {
        horizontal = box->GetOrientation() == wxHORIZONTAL;
    } else if (auto* grid = dynamic_cast<wxGridSizer*>(sizer)) {
        const int columns = grid->GetEffectiveColsCount();
        if (columns <= 0 || (index + 1) % size_t(columns) == 0)
            return false;  // the last cell of its row
        last = index + 2;
    } else {
        return false;
    }
    for (size_t next = index + 1; next < std::min(last, items.size()); ++next) {
        const wxSizerItem* item = items[next];
        if (item->IsSpacer() || !item->IsShown())
            continue;
        const wxRect mine = window->GetRect();
        const wxRect theirs = item->IsWindow()
                                  ? item->GetWindow()->GetRect()
                                  : wxRect(item->GetSizer()->GetPosition(), item->GetSizer()->GetSize());
        gap = horizontal ? theirs.x - (mine.x + mine.width) : theirs.y - (mine.y + mine.height);
        axis = horizontal ? 'x' : 'y';
        return true;
    }
    return false;
}

struct Walk {
    GtkWidget* top;
    int scale;
    int originX, originY;  // the toplevel's allocation in the picture, device pixels
    WxWindows wxWindows;
    std::vector<kit::WidgetBox> boxes;
};

void walk(GtkWidget* widget, int parent, int depth, Walk& walk_)
{
    // An unmapped widget (a hidden one, a notebook's other pages) is not in the
    // picture, nor is anything inside it.
    int x = 0;
    int y = 0;
    if (!gtk_widget_get_mapped(widget) ||
        !gtk_widget_translate_coordinates(widget, walk_.top, 0, 0, &x, &y))
        return;
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    kit::WidgetBox box;
    box.parent = parent;
    box.depth = depth;
    box.type = G_OBJECT_TYPE_NAME(widget);
    const auto found = walk_.wxWindows.find(widget);
    if (found != walk_.wxWindows.end()) {
        wxWindow* window = found->second;
        box.wxClass = utf8(window->GetClassInfo()->GetClassName());
        box.wxLabel = utf8(window->GetLabel().Left(LABEL_LIMIT));
        box.wxName = utf8(window->GetName());
        if (!gapToNext(window, box.gap, box.gapAxis))
            box.gapAxis = 0;
    }
    box.deviceX = walk_.originX + x * walk_.scale;
    box.deviceY = walk_.originY + y * walk_.scale;
    box.width = allocation.width;
    box.height = allocation.height;
    const int index = int(walk_.boxes.size());
    walk_.boxes.push_back(box);
    if (!GTK_IS_CONTAINER(widget))
        return;
    std::vector<GtkWidget*> children;
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer out) { static_cast<std::vector<GtkWidget*>*>(out)->push_back(child); },
        &children);
    for (GtkWidget* child : children)
        walk(child, index, depth + 1, walk_);
}

}  // namespace

namespace kit {

namespace {

// The boxes of `tlw`'s widgets for a picture of which its window's own corner
// lies at (clientDeviceX, clientDeviceY), in device pixels.
WindowBoxes boxesAt(wxWindow* tlw, int scale, int clientDeviceX, int clientDeviceY)
{
    WindowBoxes result;
    GtkWidget* widget = tlw->GetHandle();
    GdkWindow* window = gtk_widget_get_window(widget);
    result.scale = scale;
    result.clientDeviceX = clientDeviceX;
    result.clientDeviceY = clientDeviceY;
    result.clientWidth = gdk_window_get_width(window);
    result.clientHeight = gdk_window_get_height(window);
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    Walk walk_{widget, result.scale, result.clientDeviceX + allocation.x * result.scale,
               result.clientDeviceY + allocation.y * result.scale, {}, {}};
    mapWxWindows(tlw, walk_.wxWindows);
    walk(widget, -1, 0, walk_);
    result.widgets = std::move(walk_.boxes);
    return result;
}

}  // namespace

WindowBoxes boxesOf(wxWindow* tlw, int left, int top)
{
    GdkWindow* window = gtk_widget_get_window(tlw->GetHandle());
    const GdkPoint origin = rootOrigin(window);
    return boxesAt(tlw, gdk_window_get_scale_factor(window), origin.x - left, origin.y - top);
}

WindowBoxes ownBoxesOf(wxWindow* tlw)
{
    return boxesAt(tlw, gdk_window_get_scale_factor(gtk_widget_get_window(tlw->GetHandle())), 0, 0);
}

std::string widgetsJson(const WindowBoxes& boxes, const std::string& picture, int width, int height)
{
    auto number = [](int value) { return std::to_string(value); };
    // Device pixels in logical ones: exact in two decimals for scales 1 to 4.
    auto logical = [&boxes](int device) {
        char text[32];
        snprintf(text, sizeof text, "%.2f", double(device) / boxes.scale);
        std::string value = text;
        value.erase(value.find_last_not_of('0') + 1);
        if (value.back() == '.')
            value.pop_back();
        return value;
    };
    std::string json = "{\n";
    json += "  \"picture\": " + jsonString(picture) + ",\n";
    json += "  \"picture_width\": " + number(width) + ",\n";
    json += "  \"picture_height\": " + number(height) + ",\n";
    json += "  \"scale\": " + number(boxes.scale) + ",\n";
    json += "  \"client\": {\"x\": " + logical(boxes.clientDeviceX) + ", \"y\": " +
            logical(boxes.clientDeviceY) + ", \"width\": " + number(boxes.clientWidth) +
            ", \"height\": " + number(boxes.clientHeight) + "},\n";
    json += "  \"widgets\": [";
    for (size_t i = 0; i < boxes.widgets.size(); ++i) {
        const WidgetBox& box = boxes.widgets[i];
        json += i ? ",\n    " : "\n    ";
        json += "{\"parent\": " + (box.parent < 0 ? std::string("null") : number(box.parent)) +
                ", \"depth\": " + number(box.depth) + ", \"type\": " + jsonString(box.type);
        if (!box.wxClass.empty())
            json += ", \"wx_class\": " + jsonString(box.wxClass);
        if (!box.wxLabel.empty())
            json += ", \"wx_label\": " + jsonString(box.wxLabel);
        if (!box.wxName.empty())
            json += ", \"wx_name\": " + jsonString(box.wxName);
        json += ", \"x\": " + logical(box.deviceX) + ", \"y\": " + logical(box.deviceY) +
                ", \"width\": " + number(box.width) + ", \"height\": " + number(box.height);
        if (box.gapAxis)
            json += ", \"gap\": " + number(box.gap) + ", \"gap_along\": \"" + box.gapAxis + "\"";
        json += "}";
    }
    json += boxes.widgets.empty() ? "]\n" : "\n  ]\n";
    json += "}\n";
    return json;
}

}  // namespace kit
