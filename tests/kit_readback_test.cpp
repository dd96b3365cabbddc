// The kit's routines that read the shot (row and column run scans, the
// brightest pixel of a rectangle, and what a window paints at a point) on shots
// whose pixels the test chooses, including the cases where nothing can be read;
// and snapshot() on a real window.
#include "kit/probe_kit.h"
#include "tests/kit_shots.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using kit::brightestIn;
using kit::rendered;
using kit::scanColumn;
using kit::scanRow;
using kit::widgetOrigin;

// Colours as cairo stores them: 0xAARRGGBB.
constexpr uint32_t A = 0xFFAAAAAA;
constexpr uint32_t B = 0xFFBBBBBB;
constexpr uint32_t C = 0xFFCCCCCC;
constexpr uint32_t D = 0xFFDDDDDD;
constexpr uint32_t BLACK = 0xFF000000;

using Runs = std::vector<std::pair<int, uint32_t>>;  // length, colour

// A one-row shot painted with the given runs, left to right.
void useRowShot(const Runs& runs)
{
    int width = 0;
    for (const auto& run : runs)
        width += run.first;
    useShot(width, 1, BLACK);
    int x = 0;
    for (const auto& [length, colour] : runs)
        for (int i = 0; i < length; ++i)
            setPixel(x++, 0, colour);
}

// A one-column shot painted with the given runs, top to bottom.
void useColumnShot(const Runs& runs)
{
    int height = 0;
    for (const auto& run : runs)
        height += run.first;
    useShot(1, height, BLACK);
    int y = 0;
    for (const auto& [length, colour] : runs)
        for (int i = 0; i < length; ++i)
            setPixel(0, y++, colour);
}

template <typename Print>
std::string printed(Print print)
{
    testing::internal::CaptureStdout();
    print();
    return testing::internal::GetCapturedStdout();
}

TEST(ScanRow, RunRules)
{
    struct Case {
        const char* what;
        Runs row;
        int y, x0, x1;
        const char* expected;
    };
    const Runs thirteenRuns = {{4, A}, {4, B}, {4, A}, {4, B}, {4, A}, {4, B}, {4, A},
                               {4, B}, {4, A}, {4, B}, {4, A}, {4, B}, {4, C}};
    const Runs twelveRuns(thirteenRuns.begin(), thirteenRuns.end() - 1);
    const Case cases[] = {
        {"short runs inside are dropped, the last is printed whatever its length",
         {{5, A}, {3, B}, {6, C}, {3, D}}, 0, 0, 16,
         "  y=0    0-4:#aaaaaa  8-13:#cccccc  14-16:#dddddd\n"},
        {"a short first run is dropped too", {{1, B}, {5, A}}, 0, 0, 5, "  y=0    1-5:#aaaaaa\n"},
        {"a run of exactly 4 is kept", {{4, A}, {4, B}}, 0, 0, 7, "  y=0    0-3:#aaaaaa  4-7:#bbbbbb\n"},
        {"no more than 12 runs, even the last one",
         thirteenRuns, 0, 0, 51,
         "  y=0    0-3:#aaaaaa  4-7:#bbbbbb  8-11:#aaaaaa  12-15:#bbbbbb  16-19:#aaaaaa  "
         "20-23:#bbbbbb  24-27:#aaaaaa  28-31:#bbbbbb  32-35:#aaaaaa  36-39:#bbbbbb  "
         "40-43:#aaaaaa  44-47:#bbbbbb  \n"},
        {"the twelfth run may be the last",
         twelveRuns, 0, 0, 47,
         "  y=0    0-3:#aaaaaa  4-7:#bbbbbb  8-11:#aaaaaa  12-15:#bbbbbb  16-19:#aaaaaa  "
         "20-23:#bbbbbb  24-27:#aaaaaa  28-31:#bbbbbb  32-35:#aaaaaa  36-39:#bbbbbb  "
         "40-43:#aaaaaa  44-47:#bbbbbb\n"},
        {"the walk stops at the edge of the shot but the last run ends at x1",
         {{8, A}}, 0, 0, 19, "  y=0    0-19:#aaaaaa\n"},
        {"a row below the shot is one black run", {{8, A}}, 5, 0, 7, "  y=5    0-7:#000000\n"},
        {"equal colour, other alpha: another run",
         {{4, static_cast<uint32_t>(0xFF102030)}, {4, static_cast<uint32_t>(0x80102030)}}, 0, 0, 7,
         "  y=0    0-3:#102030  4-7:#102030\n"},
        {"a y of four digits fills its column", {{4, A}}, 1234, 0, 3, "  y=1234 0-3:#000000\n"},
    };
    for (const Case& c : cases) {
        useRowShot(c.row);
        EXPECT_EQ(printed([&] { scanRow(c.y, c.x0, c.x1); }), c.expected) << c.what;
    }
    dropShot();
}

TEST(ScanRow, NothingReadWithoutAShot)
{
    dropShot();
    EXPECT_EQ(printed([] { scanRow(20, 0, 897); }), "  y=20   0-897:#000000\n");
}

TEST(ScanColumn, EveryRunAndAnOpenLastOne)
{
    struct Case {
        const char* what;
        Runs column;
        int y0, y1;
        const char* expected;
    };
    const Case cases[] = {
        {"runs of one pixel are printed", {{1, A}, {2, B}, {1, C}, {3, D}}, 0, 6,
         "    y 0-0  #aaaaaa\n    y 1-2  #bbbbbb\n    y 3-3  #cccccc\n    y 4-..  #dddddd\n"},
        {"the scan stops at the bottom of the shot", {{2, A}, {2, B}}, 1, 59,
         "    y 1-1  #aaaaaa\n    y 2-..  #bbbbbb\n"},
        {"it ends at y1 with the run still open", {{2, A}, {6, B}}, 0, 3,
         "    y 0-1  #aaaaaa\n    y 2-..  #bbbbbb\n"},
        {"a start above the shot reads nothing", {{4, A}}, -2, 39, "    y -1-..  #000000\n"},
    };
    for (const Case& c : cases) {
        useColumnShot(c.column);
        EXPECT_EQ(printed([&] { scanColumn(0, c.y0, c.y1); }), c.expected) << c.what;
    }
    dropShot();
    EXPECT_EQ(printed([] { scanColumn(200, 39, 98); }), "    y -1-..  #000000\n");
}

TEST(BrightestIn, FirstMaximumInRowMajorOrder)
{
    useShot(6, 4, BLACK);
    setPixel(3, 1, 0xFFFF0000);  // score 255, first in row-major order
    setPixel(1, 2, 0xFF0000FF);  // score 255, earlier column but later row
    setPixel(5, 1, 0xFF00FF00);  // score 255, same row, later column
    EXPECT_EQ(printed([] { brightestIn("tie", 0, 0, 6, 4); }),
              "  tie                            #ff0000\n");
    // Only the readable part of a rectangle that leaves the shot counts.
    EXPECT_EQ(printed([] { brightestIn("edge", 4, 2, 10, 10); }),
              "  edge                           #000000\n");
    setPixel(5, 3, 0xFF102030);
    EXPECT_EQ(printed([] { brightestIn("edge", 4, 2, 10, 10); }),
              "  edge                           #102030\n");
    EXPECT_EQ(printed([] { brightestIn("outside", 40, 40, 16, 16); }),
              "  outside                        #000000\n");
    dropShot();
    EXPECT_EQ(printed([] { brightestIn("edit-find-symbolic", 14, 14, 16, 16); }),
              "  edit-find-symbolic             #000000\n");
}

TEST(Channel, RoundsHalfUp)
{
    struct Case {
        double value;
        int expected;
    };
    for (const Case& c : {Case{0.0, 0}, Case{1.0, 255}, Case{0.5, 128}, Case{127.49 / 255, 127},
                          Case{127.5 / 255, 128}, Case{0.2, 51}})
        EXPECT_EQ(kit::channel(c.value), c.expected) << c.value;
}

TEST(Html, HashAndUpperCaseDigits)
{
    EXPECT_EQ(kit::html(wxColour(0x12, 0xab, 0xff)), "#12ABFF");
    EXPECT_EQ(kit::html(wxColour(0, 0, 0)), "#000000");
}

// rendered() reads a real window's geometry, so these run on a shown frame.
class Rendered : public testing::Test {
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "rendered", wxDefaultPosition, wxSize(200, 150));
        // Two children, so the frame does not stretch either over its client area.
        panel = new wxPanel(frame, wxID_ANY, wxPoint(30, 20), wxSize(40, 10));
        new wxPanel(frame, wxID_ANY, wxPoint(100, 100), wxSize(10, 10));
        frame->Show(true);
        kit::waitUntilSettled();
        g_top = gtk_widget_get_toplevel(frame->GetHandle());
    }

    void TearDown() override
    {
        dropShot();
        frame->Destroy();
        kit::waitUntilSettled();
    }

    // The line up to the claimed background colour, which depends on the theme.
    static std::string painted(const std::string& line)
    {
        return line.substr(0, line.find("   GetBackgroundColour "));
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

TEST_F(Rendered, MiddleOfTheAllocation)
{
    useShot(200, 150, A);
    setPixel(30 + 40 / 2, 20 + 10 / 2, 0xFF123456);
    const std::string line = printed([&] { rendered("panel", panel, -1, -1); });
    EXPECT_EQ(painted(line), "  panel                      at   30,  20   40x10    painted #123456 a=ff");
    EXPECT_NE(line.find("   GetBackgroundColour #"), std::string::npos) << line;
}

TEST_F(Rendered, GivenOffsetsEvenOutsideTheWindow)
{
    useShot(200, 150, A);
    setPixel(30 + 50, 20 + 2, 0xFF654321);
    EXPECT_EQ(painted(printed([&] { rendered("panel", panel, 50, 2); })),
              "  panel                      at   30,  20   40x10    painted #654321 a=ff");
}

TEST_F(Rendered, PointOutsideTheShotIsOff)
{
    useShot(60, 40, A);
    EXPECT_EQ(painted(printed([&] { rendered("panel", panel, 40, 40); })),
              "  panel                      at   30,  20   40x10    painted #000000 a=00 (OFF)");
}

TEST_F(Rendered, NoShotIsOff)
{
    dropShot();
    EXPECT_EQ(painted(printed([&] { rendered("panel", panel, -1, -1); })),
              "  panel                      at   30,  20   40x10    painted #000000 a=00 (OFF)");
}

TEST_F(Rendered, WidgetOriginInTheToplevel)
{
    EXPECT_EQ(widgetOrigin(panel->GetHandle()), wxPoint(30, 20));
    EXPECT_EQ(widgetOrigin(frame->GetHandle()), wxPoint(0, 0));
    // A widget of another toplevel has no place in this one's shot.
    wxFrame* other = new wxFrame(nullptr, wxID_ANY, "other", wxDefaultPosition, wxSize(50, 50));
    wxPanel* inOther = new wxPanel(other, wxID_ANY, wxPoint(5, 5), wxSize(10, 10));
    EXPECT_EQ(widgetOrigin(inOther->GetHandle()), wxPoint(0, 0));
    other->Destroy();
}

// The kit's snapshot(), on the same shown frame: a new image releases the one it
// replaces; a read-back that fails leaves the current image as it was.
TEST_F(Rendered, SnapshotReleasesTheImageItReplaces)
{
    useShot(10, 10, A);
    cairo_surface_t* old = cairo_surface_reference(g_shot);
    EXPECT_EQ(printed([&] { snapshot(frame); }).rfind("  (toplevel read back from the server, ", 0), 0u);
    EXPECT_NE(g_shot, old);
    EXPECT_EQ(cairo_surface_get_reference_count(old), 1u);  // only the test's own reference
    cairo_surface_destroy(old);
}

// What the frame paints comes back at the logical coordinates of its widgets,
// whatever the desktop's scale (the test runs at scale 1 and at scale 2): a
// shot read in the wrong pixels would show the frame's own background.
TEST_F(Rendered, SnapshotReadsPaintedColoursWhereTheWidgetsAre)
{
    const wxColour near(0x47, 0x8f, 0xe7);
    const wxColour far(0xd0, 0x20, 0x40);
    panel->SetBackgroundColour(near);
    wxWindow* corner = frame->GetChildren().back();
    corner->SetBackgroundColour(far);
    panel->Refresh();
    corner->Refresh();
    kit::waitUntilSettled();
    printed([&] { snapshot(frame); });
    struct Case {
        wxWindow* window;
        wxColour colour;
    };
    for (const Case& c : {Case{panel, near}, Case{corner, far}}) {
        const wxPoint origin = widgetOrigin(c.window->GetHandle());
        const wxSize size = c.window->GetSize();
        for (const wxPoint& at : {wxPoint(origin.x + size.x / 2, origin.y + size.y / 2), origin,
                                  wxPoint(origin.x + size.x - 1, origin.y + size.y - 1)}) {
            unsigned char rgba[4] = {0, 0, 0, 0};
            ASSERT_TRUE(shotPixel(at.x, at.y, rgba)) << at.x << "," << at.y;
            EXPECT_EQ(wxColour(rgba[0], rgba[1], rgba[2]), c.colour)
                << "at " << at.x << "," << at.y << " read "
                << wxColour(rgba[0], rgba[1], rgba[2]).GetAsString(wxC2S_HTML_SYNTAX);
        }
    }
    // The shot is as large as the toplevel, in logical pixels.
    GtkAllocation top;
    gtk_widget_get_allocation(g_top, &top);
    unsigned char rgba[4];
    EXPECT_TRUE(shotPixel(top.width - 1, top.height - 1, rgba));
    EXPECT_FALSE(shotPixel(top.width, top.height - 1, rgba));
    EXPECT_FALSE(shotPixel(top.width - 1, top.height, rgba));
}

TEST_F(Rendered, FailedReadBackKeepsTheCurrentImage)
{
    // A frame never shown has no window on the server to read back.
    wxFrame* hidden = new wxFrame(nullptr, wxID_ANY, "hidden", wxDefaultPosition, wxSize(50, 50));
    useShot(10, 10, A);
    cairo_surface_t* current = g_shot;
    EXPECT_EQ(printed([&] { snapshot(hidden); }), "  (could not read the window back from the server)\n");
    EXPECT_EQ(g_shot, current);
    EXPECT_EQ(cairo_surface_get_reference_count(current), 1u);
    hidden->Destroy();
}

}  // namespace
