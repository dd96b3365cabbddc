// The kit's read-back, widget-walking and draining routines.
#include "kit/kit_internal.h"
#include "tests/kit_shots.h"

#include <gtest/gtest.h>

#include <array>

namespace {

TEST(ShotPixel, NoShotReadsNothing)
{
    dropShot();
    unsigned char rgba[4] = {7, 7, 7, 7};
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {5, 5}, {-1, 0}})
        EXPECT_FALSE(shotPixel(x, y, rgba)) << x << "," << y;
    EXPECT_EQ(rgba[0], 7);
    EXPECT_EQ(rgba[3], 7);
}

TEST(ShotPixel, EdgesOfTheSurface)
{
    useShot(3, 2, std::vector<uint32_t>(6, 0xFF102030));
    struct Case {
        int x, y;
        bool readable;
    };
    for (const Case& c : {Case{0, 0, true}, Case{2, 1, true}, Case{2, 0, true},
                          Case{3, 0, false}, Case{0, 2, false}, Case{-1, 0, false},
                          Case{0, -1, false}, Case{3, 2, false}}) {
        unsigned char rgba[4] = {1, 2, 3, 4};
        EXPECT_EQ(shotPixel(c.x, c.y, rgba), c.readable) << c.x << "," << c.y;
        if (!c.readable)
            EXPECT_EQ((std::array<unsigned char, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}),
                      (std::array<unsigned char, 4>{1, 2, 3, 4}));
    }
    dropShot();
}

TEST(ShotPixel, ChannelsComeOutRedGreenBlueAlpha)
{
    useShot(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80402010});
    struct Case {
        int x, y;
        std::array<unsigned char, 4> rgba;
    };
    for (const Case& c : {Case{0, 0, {255, 0, 0, 255}}, Case{1, 0, {0, 255, 0, 255}},
                          Case{0, 1, {0, 0, 255, 255}}, Case{1, 1, {0x40, 0x20, 0x10, 0x80}}}) {
        unsigned char rgba[4];
        ASSERT_TRUE(shotPixel(c.x, c.y, rgba));
        EXPECT_EQ((std::array<unsigned char, 4>{rgba[0], rgba[1], rgba[2], rgba[3]}), c.rgba)
            << c.x << "," << c.y;
    }
    dropShot();
}

TEST(ShotPixel, ScaledShotIsReadInLogicalPixels)
{
    // 2 x 2 logical pixels at scale 2: each is a block of 2 x 2 device pixels,
    // and the block's top-left one is what the logical pixel reads.
    const uint32_t T = 0xFFEEEEEE;  // the rest of each block
    useScaledShot(2, 2, 2,
                  {0xFF110000, T, 0xFF220000, T,
                   T,          T, T,          T,
                   0xFF330000, T, 0xFF440000, T,
                   T,          T, T,          T});
    struct Case {
        int x, y;
        bool readable;
        unsigned char red;
    };
    for (const Case& c : {Case{0, 0, true, 0x11}, Case{1, 0, true, 0x22}, Case{0, 1, true, 0x33},
                          Case{1, 1, true, 0x44}, Case{2, 0, false, 0}, Case{0, 2, false, 0},
                          Case{3, 3, false, 0}}) {
        unsigned char rgba[4] = {0, 0, 0, 0};
        EXPECT_EQ(shotPixel(c.x, c.y, rgba), c.readable) << c.x << "," << c.y;
        if (c.readable)
            EXPECT_EQ(rgba[0], c.red) << c.x << "," << c.y;
    }
    dropShot();
}

TEST(Collect, WidgetThatIsNoContainer)
{
    GtkWidget* label = gtk_label_new("x");
    g_object_ref_sink(label);
    std::vector<GtkWidget*> out;
    collect(label, out);
    EXPECT_EQ(out, std::vector<GtkWidget*>{label});
    g_object_unref(label);
}

TEST(Collect, TreeInPreOrder)
{
    // box { inner { a, b }, c }
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* inner = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* a = gtk_label_new("a");
    GtkWidget* b = gtk_label_new("b");
    GtkWidget* c = gtk_label_new("c");
    g_object_ref_sink(box);
    gtk_container_add(GTK_CONTAINER(inner), a);
    gtk_container_add(GTK_CONTAINER(inner), b);
    gtk_container_add(GTK_CONTAINER(box), inner);
    gtk_container_add(GTK_CONTAINER(box), c);
    std::vector<GtkWidget*> out;
    collect(box, out);
    EXPECT_EQ(out, (std::vector<GtkWidget*>{box, inner, a, b, c}));
    g_object_unref(box);
}

TEST(Collect, AppendsToWhatIsThere)
{
    GtkWidget* label = gtk_label_new("x");
    g_object_ref_sink(label);
    std::vector<GtkWidget*> out{nullptr};
    collect(label, out);
    EXPECT_EQ(out, (std::vector<GtkWidget*>{nullptr, label}));
    g_object_unref(label);
}

TEST(DrainingPump, ReturnsWithAnEmptyQueue)
{
    while (gtk_events_pending())
        gtk_main_iteration();
    kit::draining::pump();  // would hang here if a pass blocked waiting for an event
    EXPECT_FALSE(gtk_events_pending());
}

TEST(DrainingPump, RunsWhatIsPending)
{
    int calls = 0;
    g_idle_add(
        [](gpointer data) -> gboolean {
            ++*static_cast<int*>(data);
            return G_SOURCE_REMOVE;
        },
        &calls);
    kit::draining::pump();
    EXPECT_EQ(calls, 1);
}

// kit::waitUntilSettled() returns false only when its bound ran out, so true here means
// the settled state was proven, not waited out.
class WaitUntilSettled : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "kit test");
        frame->SetClientSize(300, 200);
        frame->Show();
    }
    void TearDown() override
    {
        frame->Destroy();
        kit::waitUntilSettled();
    }
    GtkAllocation allocation() const
    {
        GtkAllocation allocation;
        gtk_widget_get_allocation(frame->GetHandle(), &allocation);
        return allocation;
    }
    wxFrame* frame = nullptr;
};

TEST_F(WaitUntilSettled, ShownWindowEndsMappedAndLaidOut)
{
    ASSERT_TRUE(kit::waitUntilSettled());
    EXPECT_TRUE(gdk_window_is_viewable(gtk_widget_get_window(frame->GetHandle())));
    EXPECT_EQ(frame->GetClientSize(), wxSize(300, 200));
}

TEST_F(WaitUntilSettled, SizeChangeIsAppliedBeforeItReturns)
{
    ASSERT_TRUE(kit::waitUntilSettled());
    // Nothing runs between the request and the wait: the layout and the window
    // manager's answer must both happen inside it.
    frame->SetClientSize(420, 260);
    ASSERT_TRUE(kit::waitUntilSettled());
    EXPECT_EQ(frame->GetClientSize(), wxSize(420, 260));
    EXPECT_EQ(allocation().width, frame->GetClientSize().x);
    EXPECT_EQ(allocation().height, frame->GetClientSize().y);
}

TEST_F(WaitUntilSettled, RedrawAskedRightAfterAFrameIsDrawnBeforeItReturns)
{
    ASSERT_TRUE(kit::waitUntilSettled());
    int draws = 0;
    const gulong handler = g_signal_connect(frame->GetHandle(), "draw",
                                            G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer count) {
                                                ++*static_cast<int*>(count);
                                                return FALSE;
                                            }),
                                            &draws);
    // Each redraw is asked for within the frame clock's refresh interval after
    // the frame that ended the previous wait, so its frame is due only later.
    for (int round = 1; round <= 3; ++round) {
        frame->Refresh();
        ASSERT_TRUE(kit::waitUntilSettled());
        EXPECT_EQ(draws, round);
    }
    g_signal_handler_disconnect(frame->GetHandle(), handler);
}

TEST_F(WaitUntilSettled, WindowLargerThanTheScreenEndsFittedByTheWindowManager)
{
    // The window manager fits a window larger than the screen into the screen
    // as it maps it; the wait must end on its answer, not on the bound.
    wxFrame* large = new wxFrame(nullptr, wxID_ANY, "larger than the screen", wxDefaultPosition,
                                 wxSize(4000, 3000));
    large->Show();
    EXPECT_TRUE(kit::waitUntilSettled());
    GdkWindow* window = gtk_widget_get_window(large->GetHandle());
    EXPECT_TRUE(gdk_window_is_viewable(window));
    EXPECT_LT(gdk_window_get_width(window), 4000);
    large->Destroy();
}

// The boxes the kit keeps with a picture are the toolkit's allocations, placed
// in the picture by the window's own position in it.
TEST_F(WaitUntilSettled, WidgetBoxesAreTheAllocationsInThePicture)
{
    // Two children, so the frame does not stretch either over its client area.
    new wxPanel(frame, wxID_ANY, wxPoint(10, 10), wxSize(20, 20));
    wxButton* button = new wxButton(frame, wxID_ANY, "Press", wxPoint(150, 100), wxSize(120, 40));
    ASSERT_TRUE(kit::waitUntilSettled());

    // A picture whose top-left corner lies at (7, 5) of the screen.
    const kit::WindowBoxes boxes = kit::boxesOf(frame, 7, 5);
    GdkWindow* window = gtk_widget_get_window(frame->GetHandle());
    int rootX = 0;
    int rootY = 0;
    gdk_window_get_origin(window, &rootX, &rootY);
    const int scale = gdk_window_get_scale_factor(window);
    ASSERT_EQ(boxes.scale, scale);
    EXPECT_EQ(boxes.clientDeviceX, (rootX - 7) * scale);
    EXPECT_EQ(boxes.clientDeviceY, (rootY - 5) * scale);
    EXPECT_EQ(boxes.clientWidth, 300);
    EXPECT_EQ(boxes.clientHeight, 200);

    ASSERT_FALSE(boxes.widgets.empty());
    const kit::WidgetBox& top = boxes.widgets[0];
    EXPECT_EQ(top.parent, -1);
    EXPECT_EQ(top.depth, 0);
    EXPECT_EQ(top.type, "GtkWindow");
    EXPECT_EQ(top.wxClass, "wxFrame");
    EXPECT_EQ(top.wxLabel, "kit test");
    EXPECT_EQ((wxRect(top.deviceX, top.deviceY, top.width, top.height)),
              wxRect(boxes.clientDeviceX, boxes.clientDeviceY, 300, 200));

    std::vector<int> buttons;
    for (size_t i = 0; i < boxes.widgets.size(); ++i)
        if (boxes.widgets[i].wxClass == "wxButton")
            buttons.push_back(int(i));
    ASSERT_EQ(buttons.size(), 1u);
    const int index = buttons[0];
    const kit::WidgetBox& box = boxes.widgets[index];
    EXPECT_EQ(box.type, "GtkButton");
    EXPECT_EQ(box.wxLabel, "Press");
    EXPECT_EQ(box.wxName, "button");
    const wxPoint client = frame->GetClientAreaOrigin();
    EXPECT_EQ((wxRect(box.deviceX, box.deviceY, box.width, box.height)),
              wxRect(boxes.clientDeviceX + (client.x + 150) * scale,
                     boxes.clientDeviceY + (client.y + 100) * scale, 120, 40));

    // Nesting: each box's parent comes before it, one level up, back to the window.
    for (int i = index; i > 0; i = boxes.widgets[i].parent) {
        const int parent = boxes.widgets[i].parent;
        ASSERT_GE(parent, 0);
        ASSERT_LT(parent, i);
        EXPECT_EQ(boxes.widgets[parent].depth + 1, boxes.widgets[i].depth);
    }
    // The button's label is a box of its own, inside the button's.
    bool labelInside = false;
    for (const kit::WidgetBox& each : boxes.widgets)
        if (each.parent == index && each.type == "GtkLabel")
            labelInside = wxRect(box.deviceX, box.deviceY, box.width * scale, box.height * scale)
                              .Contains(wxRect(each.deviceX, each.deviceY, each.width * scale,
                                               each.height * scale));
    EXPECT_TRUE(labelInside);

    // A hidden widget is not in the picture, so it has no box.
    button->Hide();
    ASSERT_TRUE(kit::waitUntilSettled());
    for (const kit::WidgetBox& each : kit::boxesOf(frame, 7, 5).widgets)
        EXPECT_NE(each.wxClass, "wxButton");
}

// The space between sizer neighbours, as a port lays it out: along a box
// sizer's direction to its next shown window or sizer (spacers are space, a
// hidden item is skipped), along a grid's row to the next cell.
TEST_F(WaitUntilSettled, WidgetBoxesGiveTheGapToTheNextItemOfTheSizer)
{
    wxPanel* panel = new wxPanel(frame);
    // One size for all, so that a grid's cells are as wide as their buttons.
    auto button = [panel](const char* label) {
        return new wxButton(panel, wxID_ANY, label, wxDefaultPosition, wxSize(90, 30));
    };
    wxButton* first = button("First");
    wxButton* second = button("Second");
    wxButton* hidden = button("Hidden");
    wxButton* third = button("Third");
    wxButton* last = button("Last");
    wxButton* left = button("Left");
    wxButton* right = button("Right");
    wxButton* rowEnd = button("Row end");
    wxButton* nextRow = button("Next row");
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    column->Add(first, 0, wxALL, 5);
    column->Add(second, 0, wxALL, 5);  // 5 + 5 between them
    column->AddSpacer(20);             // a spacer is part of the space
    column->Add(hidden, 0, wxALL, 5);  // hidden: neither it nor its border takes space
    column->Add(third, 0, wxALL, 5);
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(last, 0, wxRIGHT, 6);
    column->Add(row);                  // a sizer is a neighbour too
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 3, 7);
    grid->Add(left);
    grid->Add(right);
    grid->Add(rowEnd);
    grid->Add(nextRow);
    column->Add(grid);
    panel->SetSizer(column);
    hidden->Hide();
    frame->SetSize(400, 400);
    panel->SetSize(frame->GetClientSize());
    panel->Layout();
    ASSERT_TRUE(kit::waitUntilSettled());

    struct Case {
        wxButton* button;
        char axis;  // 0: no gap
        int gap;
    };
    const kit::WindowBoxes boxes = kit::boxesOf(frame, 0, 0);
    for (const Case& c : {Case{first, 'y', 10}, Case{second, 'y', 5 + 20 + 5}, Case{third, 'y', 5},
                          Case{last, 0, 0}, Case{left, 'x', 7}, Case{right, 0, 0}, Case{rowEnd, 'x', 7},
                          Case{nextRow, 0, 0}}) {
        const std::string label(c.button->GetLabel().utf8_str());
        const kit::WidgetBox* found = nullptr;
        for (const kit::WidgetBox& each : boxes.widgets)
            if (each.wxClass == "wxButton" && each.wxLabel == label)
                found = &each;
        ASSERT_NE(found, nullptr) << label;
        EXPECT_EQ(found->gapAxis, c.axis) << label;
        if (c.axis)
            EXPECT_EQ(found->gap, c.gap) << label;
    }
}

TEST(JsonString, EscapesAndKeepsTheTextValid)
{
    struct Case {
        std::string text;
        std::string expected;
    };
    for (const Case& c : {Case{"plain", "\"plain\""}, Case{"a \"b\" \\ c", "\"a \\\"b\\\" \\\\ c\""},
                          Case{"tab\tnew\nline", "\"tab\\u0009new\\u000aline\""},
                          Case{"\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""},
                          // A broken UTF-8 sequence, a surrogate, a lone continuation byte.
                          Case{"a\xC3", "\"a\xEF\xBF\xBD\""},
                          Case{"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
                          Case{"\x80x", "\"\xEF\xBF\xBDx\""}})
        EXPECT_EQ(kit::jsonString(c.text), c.expected) << c.text;
}

TEST_F(WaitUntilSettled, HiddenWindowsAreNotWaitedFor)
{
    frame->Hide();
    EXPECT_TRUE(kit::waitUntilSettled());
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        fprintf(stderr, "kit_test: no display\n");
        return 1;
    }
    // The settling tests need the toolkit's application up, as in a probe.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "kit_test: the toolkit did not start\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
