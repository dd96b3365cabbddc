// In which vertical order the docking manager stacks the editor's four left-hand
// panels (Net Navigator, Schematic Hierarchy, Properties, Selection Filter) when
// they are opened and closed in various orders, and whether a panel that is closed
// and opened again comes back to its place. Nine scenarios, each in its own frame.
#include "kit/probe_kit.h"

#include <wx/aui/aui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

using kit::yielding::pump;

// Pairs the manager's pane name with its window, so a report can look up the pane's dock fields by
// name and read where the window really sits.
struct Pane {
    const char* name;
    wxWindow* window;
};

using Steps = std::vector<std::pair<const char*, bool>>;

// The colours only tell the panels apart on screen; nothing reads them back.
static wxPanel* makePanel(wxWindow* parent, const wxColour& colour)
{
    wxPanel* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL | wxNO_BORDER, wxPanelNameStr);
    panel->SetBackgroundColour(colour);
    return panel;
}

// Every panel is a child of the frame and every left panel starts hidden in layer 3; the caller
// owns the returned manager and must hand it to tearDown.
static wxAuiManager* build(wxFrame* frame, std::vector<Pane>& panes)
{
    wxAuiManager* manager = new wxAuiManager(frame, wxAUI_MGR_DEFAULT);

    wxPanel* netNavigator = makePanel(frame, wxColour(120, 80, 80, 255));
    wxPanel* hierarchy = makePanel(frame, wxColour(80, 120, 80, 255));
    wxPanel* properties = makePanel(frame, wxColour(80, 80, 120, 255));
    wxPanel* selectionFilter = makePanel(frame, wxColour(120, 120, 80, 255));
    wxPanel* drawFrame = makePanel(frame, wxColour(30, 30, 30, 255));

    // The add order (Hierarchy, Properties, filter, NetNavigator) differs from the Position order
    // (0 NetNavigator, 1, 2, 4), so the output shows which of the two decides the stacking.
    manager->AddPane(hierarchy, wxAuiPaneInfo().Name("Hierarchy").Caption("Schematic Hierarchy")
                                    .Left().Layer(3).Position(1)
                                    .MinSize(120, 60).BestSize(200, 200).Show(false));
    manager->AddPane(properties, wxAuiPaneInfo().Name("Properties").Caption("Properties")
                                     .Left().Layer(3).Position(2)
                                     .MinSize(240, 60).BestSize(300, 200).Show(false));
    // Position 3 stays free: the editor puts the filter at 4.
    manager->AddPane(selectionFilter, wxAuiPaneInfo().Name("SelectionFilter").Caption("Selection Filter")
                                          .Left().Layer(3).Position(4)
                                          .MinSize(180, -1).BestSize(180, -1).Show(false));
    manager->AddPane(netNavigator, wxAuiPaneInfo().Name("NetNavigator").Caption("Net Navigator")
                                       .Left().Layer(3).Position(0)
                                       .MinSize(120, 60).BestSize(200, 200).Show(false));
    // The centre pane takes whatever space the left column leaves.
    manager->AddPane(drawFrame, wxAuiPaneInfo().Name("DrawFrame").CenterPane());

    // The filter takes only the height it needs; set on the manager's own copy.
    manager->GetPane("SelectionFilter").dock_proportion = 0;

    // This order is the row order of every report, not the drawn order.
    panes = {{"NetNavigator", netNavigator},
             {"Hierarchy", hierarchy},
             {"Properties", properties},
             {"SelectionFilter", selectionFilter}};
    return manager;
}

// The filter panel is open whenever one of the other three is.
static void updateSelectionFilter(wxAuiManager& manager)
{
    const bool anyShown = manager.GetPane("Hierarchy").IsShown() ||
                          manager.GetPane("NetNavigator").IsShown() ||
                          manager.GetPane("Properties").IsShown();
    // Show only sets the flag; it takes effect at the next Update, which each caller runs
    // afterwards.
    manager.GetPane("SelectionFilter").Show(anyShown);
}

// Forces a pane to a size for one update, then lets it be resized again.
static void setAuiPaneSize(wxAuiManager& manager, wxAuiPaneInfo& pane, int width, int height)
{
    // Saved first, because MinSize on the next line overwrites it.
    const wxSize oldMinSize = pane.min_size;
    // Fixed stops the pane from being resized, so this Update lays it out at exactly the forced
    // minimum, e.g. 200 px wide with -1 leaving the height free.
    pane.MinSize(width, height).Fixed();
    manager.Update();
    // The second Update lays the pane out again as resizable while the forced minimum still holds.
    pane.Resizable(true);
    manager.Update();
    // Put the old minimum back for later layouts, without laying out now.
    pane.MinSize(oldMinSize);
}

static void showPane(wxAuiManager& manager, const char* name, bool show)
{
    // A reference to the manager's own entry: a copy would change nothing that Update reads.
    wxAuiPaneInfo& pane = manager.GetPane(name);
    pane.Show(show);
    // Run after the flag changes, so hiding the last of the other three panels hides the filter in
    // the same Update.
    updateSelectionFilter(manager);
    // Only a pane being shown is forced to 200 px; hiding needs just one Update.
    if (show)
        setAuiPaneSize(manager, pane, 200, -1);
    else
        manager.Update();
    // Run after every step, so the report that follows reads positions after this layout.
    pump();
}

// Where a pane goes among panes at the same height.
static int tieRank(const char* name)
{
    // Breaks ties between panes at the same y; a name not in the list ranks 4, after all four. Two
    // panes at y = 0 sort Hierarchy (0) before NetNavigator (3).
    static const char* const ORDER[] = {"Hierarchy", "Properties", "SelectionFilter", "NetNavigator"};
    for (int rank = 0; rank < 4; ++rank)
        if (strcmp(ORDER[rank], name) == 0)
            return rank;
    return 4;
}

static void report(wxAuiManager& manager, const std::vector<Pane>& panes, const char* label)
{
    printf("-- %s --\n", label);
    // Only shown panes are collected; a hidden pane has no drawn position to compare.
    std::vector<std::pair<int, const char*>> shown;
    for (const Pane& each : panes) {
        const wxAuiPaneInfo& info = manager.GetPane(each.name);
        const bool isShown = info.IsShown();
        printf("    %-16s %-7s dock_pos=%d layer=%d row=%d  y=", each.name, isShown ? "SHOWN" : "hidden",
               info.dock_pos, info.dock_layer, info.dock_row);
        if (isShown) {
            // A child's position is relative to the frame's client area, so panes stacked in the
            // left column differ in y.
            const int y = each.window->GetPosition().y;
            printf("%d\n", y);
            shown.emplace_back(y, each.name);
        } else {
            puts("-");
        }
    }
    // Ascending y decides the order; tieRank decides only when two y values are equal.
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return tieRank(a.second) < tieRank(b.second);
    });
    printf("  drawn top-to-bottom:");
    // The first name gets no comma, giving " Hierarchy, Properties".
    for (size_t i = 0; i < shown.size(); ++i)
        printf("%s %s", i == 0 ? "" : ",", shown[i].second);
    // With no pane shown the line ends in " (nothing)".
    printf("%s\n\n", shown.empty() ? " (nothing)" : "");
}

static void runSteps(wxAuiManager& manager, const std::vector<Pane>& panes, const Steps& steps)
{
    for (const auto& [name, show] : steps) {
        showPane(manager, name, show);
        const wxString label = wxString::Format("%s %s", show ? "Show" : "Hide", name);
        // utf8_str returns a temporary buffer that lives until the end of this statement, which
        // covers the whole report call.
        report(manager, panes, label.utf8_str());
    }
}

static void tearDown(wxAuiManager* manager, wxFrame* frame)
{
    // Order matters: UnInit while the frame exists, then free the manager, then destroy the frame.
    manager->UnInit();
    delete manager;
    frame->Destroy();
    // A frame's Destroy is carried out later, on idle, so this pump gives it the chance to finish
    // before the next scenario builds a new frame.
    pump();
}

static wxFrame* makeFrame()
{
    // One fixed size for every scenario keeps the printed y values comparable between them.
    return new wxFrame(nullptr, wxID_ANY, "probe", wxDefaultPosition, wxSize(900, 600),
                       wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        // The scenarios run one after another inside OnInit, each in its own frame that is torn
        // down before the next one starts.
        scenario("Hierarchy first, then Properties",
                 {{"Hierarchy", true}, {"Properties", true}});
        scenario("Properties first, then Hierarchy",
                 {{"Properties", true}, {"Hierarchy", true}});
        scenario("both, then hide Hierarchy, then show it again",
                 {{"Hierarchy", true}, {"Properties", true}, {"Hierarchy", false}, {"Hierarchy", true}});
        scenario("Properties first, then Hierarchy, then re-open Properties",
                 {{"Properties", true}, {"Hierarchy", true}, {"Properties", false}, {"Properties", true}});
        restored("all four shown in ONE Update (a restored frame)");
        fromStartup("startup, close both, then Properties, then Hierarchy",
                    {{"Hierarchy", false}, {"Properties", false}, {"Properties", true}, {"Hierarchy", true}});
        fromStartup("startup, close both, then Hierarchy, then Properties",
                    {{"Hierarchy", false}, {"Properties", false}, {"Hierarchy", true}, {"Properties", true}});
        fromStartup("startup, close Properties first, then Properties, then Hierarchy",
                    {{"Properties", false}, {"Hierarchy", false}, {"Properties", true}, {"Hierarchy", true}});
        // The arguments are 1, 0, 2: Properties moves to position 0 ahead of Hierarchy, and
        // NetNavigator keeps position 0 from build, so two panes share it.
        fromPerspective("restored perspective (Properties pos=0), then the same sequence", 1, 0, 2,
                        {{"Hierarchy", false}, {"Properties", false}, {"Properties", true}, {"Hierarchy", true}});
        // Returning false ends the program once the scenarios have run; the main loop never
        // starts.
        return false;
    }

private:
    // All four panels start hidden; the steps open and close them one by one.
    void scenario(const char* title, const Steps& steps)
    {
        printf("== scenario: %s ==\n", title);
        wxFrame* frame = makeFrame();
        std::vector<Pane> panes;
        wxAuiManager* manager = build(frame, panes);

        // Laid out once before showing, so the first report shows every left panel hidden.
        manager->Update();
        frame->Show(true);
        pump();
        report(*manager, panes, "after AddPane + Update (both hidden)");
        runSteps(*manager, panes, steps);

        tearDown(manager, frame);
    }

    // A saved frame coming back: all four panels open in one update.
    void restored(const char* title)
    {
        printf("== scenario: %s ==\n", title);
        wxFrame* frame = makeFrame();
        std::vector<Pane> panes;
        wxAuiManager* manager = build(frame, panes);

        // The filter is shown here directly along with the others, and one Update lays out all
        // four together.
        for (const Pane& each : panes)
            manager->GetPane(each.name).Show(true);
        manager->Update();
        frame->Show(true);
        pump();
        report(*manager, panes, "one Update with all four already shown");

        tearDown(manager, frame);
    }

    // The editor's start-up state: hierarchy and properties opened in one update.
    void fromStartup(const char* title, const Steps& steps)
    {
        printf("== scenario: %s ==\n", title);
        wxFrame* frame = makeFrame();
        std::vector<Pane> panes;
        wxAuiManager* manager = build(frame, panes);

        // Both flags and the filter are set before the single Update, so the first layout already
        // has three panes open.
        manager->GetPane("Hierarchy").Show(true);
        manager->GetPane("Properties").Show(true);
        updateSelectionFilter(*manager);
        manager->Update();
        frame->Show(true);
        pump();
        report(*manager, panes, "startup: hierarchy + properties shown in ONE Update");
        runSteps(*manager, panes, steps);

        tearDown(manager, frame);
    }

    // A restored layout whose saved positions differ from the ones built in.
    void fromPerspective(const char* title, int hierarchyPos, int propertiesPos, int selectionFilterPos,
                         const Steps& steps)
    {
        printf("== scenario: %s ==\n", title);
        wxFrame* frame = makeFrame();
        std::vector<Pane> panes;
        wxAuiManager* manager = build(frame, panes);

        // Overrides the positions from build (Hierarchy 1, Properties 2, filter 4) before the
        // first Update uses them.
        manager->GetPane("Hierarchy").Position(hierarchyPos);
        manager->GetPane("Properties").Position(propertiesPos);
        manager->GetPane("SelectionFilter").Position(selectionFilterPos);
        manager->GetPane("Hierarchy").Show(true);
        manager->GetPane("Properties").Show(true);
        updateSelectionFilter(*manager);
        manager->Update();
        frame->Show(true);
        pump();
        report(*manager, panes, "restored perspective, hierarchy + properties shown");
        runSteps(*manager, panes, steps);

        tearDown(manager, frame);
    }
};

PROBE_DIRECT_ENTRY_WITH_CLEANUP(App)
