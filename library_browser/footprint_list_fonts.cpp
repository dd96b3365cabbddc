// The text metrics behind the footprint list and the docked "Footprint
// Libraries" pane: four virtual lists in monospaced and GUI fonts above a status
// text, then a wxAUI pane whose caption size, borders, font, colours and text
// edge are printed.
#include "kit/probe_kit.h"

#include <wx/aui/aui.h>
#include <wx/listctrl.h>

#include <algorithm>
#include <cstdio>

// A virtual report list that makes up its own footprint lines.
class ProbeList : public wxListView {
public:
    // The flags give a virtual report list with no header and no border. It has one column, whose
    // width of -1 is wx's autosize value.
    explicit ProbeList(wxWindow* parent)
        : wxListView(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxBORDER_NONE | wxHSCROLL | wxVSCROLL,
                     wxDefaultValidator, wxListCtrlNameStr)
    {
        // A report list needs at least one column before it shows any rows.
        InsertColumn(0, "", wxLIST_FORMAT_LEFT, -1);
    }

protected:
    // The virtual list calls this for each row it shows. The column index is ignored because there
    // is only one column. %3d pads the row number to three characters, so row 7 begins with two
    // spaces before the 7.
    wxString OnGetItemText(long item, long) const override
    {
        return wxString::Format("%3d  D%ld - 1N4007 : Diode_THT:D_DO-41", int(item), item);
    }
};

static wxFont monospaced(int pointSize)
{
    // The teletype family with an empty face name lets the toolkit choose its default monospaced
    // face at the given point size.
    return wxFont(pointSize, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                  "", wxFONTENCODING_DEFAULT);
}

// Lets the toolkit run: `passes` yields, each followed by a 1 ms sleep.
static void yieldAndSleep(int passes)
{
    for (int pass = 0; pass < passes; ++pass) {
        wxYield();
        wxMilliSleep(1);
    }
    // The passes can run out before the window manager has mapped and sized the
    // frame on a busy machine.
    kit::waitUntilSettled();
}

// The font is set on a client DC for the window, so the measurement uses that font and not the
// window's own font. Ten digits give an average digit width: 80 px prints 8.000/char. The height
// of "pdI" covers both the ascenders and the descender.
static void dumpFont(const char* label, const wxFont& font, wxWindow* window)
{
    wxClientDC dc(window);
    dc.SetFont(font);
    wxCoord w10 = 0, h10 = 0, wp = 0, hp = 0;
    dc.GetTextExtent("0123456789", &w10, &h10);
    dc.GetTextExtent("pdI", &wp, &hp);
    printf("%-26s face=%-22s pt=%d px=%d  charW(10 digits)=%d -> %.3f/char  extentH=%d  pdI.y=%d\n",
           label, (const char*)font.GetFaceName().utf8_str(), font.GetPointSize(),
           font.GetPixelSize().y, w10, w10 / 10.0, h10, hp);
}

// The caption the dock art draws for `pane` with `text`, on a black bitmap.
static wxImage caption(wxAuiDockArt* art, wxWindow* window, const wxString& text,
                       wxAuiPaneInfo& pane)
{
    wxBitmap bitmap(300, 40);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    // The caption rect is as tall as the art's caption size, which can be taller than the 40-pixel
    // bitmap. The scan below allows for that.
    const wxRect rect(0, 0, 300, art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE));
    // pane is taken by non-const reference because DrawCaption takes it that way.
    art->DrawCaption(dc, window, text, rect, pane);
    dc.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
}

class App : public wxApp {
public:
    bool OnInit() override
    {
        wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "footprint list fonts", wxDefaultPosition,
                                     wxSize(900, 600), wxDEFAULT_FRAME_STYLE);
        // Monospaced at the GUI font's point size, so this list differs from the plain list only
        // in face.
        const wxFont monoUI =
            monospaced(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize());

        // The four lists differ only in font: monospaced at the GUI size, the default font,
        // monospaced 7 pt and monospaced 16 pt. Each has 40 rows, so row rects up to index 5
        // exist.
        ProbeList* monoList = new ProbeList(frame);
        monoList->SetFont(monoUI);
        monoList->SetItemCount(40);
        ProbeList* plainList = new ProbeList(frame);
        plainList->SetItemCount(40);
        ProbeList* mono7List = new ProbeList(frame);
        mono7List->SetFont(monospaced(7));
        mono7List->SetItemCount(40);
        ProbeList* mono16List = new ProbeList(frame);
        mono16List->SetFont(monospaced(16));
        mono16List->SetItemCount(40);
        wxStaticText* status = new wxStaticText(frame, wxID_ANY,
                                                "No Filtering: 15447 matching footprints");

        wxBoxSizer* lists = new wxBoxSizer(wxHORIZONTAL);
        // With proportion 1 each, the four lists share the row's width equally.
        for (ProbeList* list : {monoList, plainList, mono7List, mono16List})
            lists->Add(list, 1, wxEXPAND, 0);
        wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
        column->Add(lists, 1, wxEXPAND, 0);
        // The status text has proportion 0, so it keeps its best height below the lists.
        column->Add(status, 0, wxEXPAND, 0);
        frame->SetSizer(column);

        frame->Show(true);
        // Row rects and font extents are read only after this wait, once the frame has its real
        // size.
        yieldAndSleep(400);

        const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        printf("wxSYS_DEFAULT_GUI_FONT       face=%s  pointSize=%d  pixelSize=%d\n",
               (const char*)gui.GetFaceName().utf8_str(), gui.GetPointSize(), gui.GetPixelSize().y);
        printf("content scale factor         %.3f\n", frame->GetContentScaleFactor());
        putchar('\n');

        // Each font is measured on its own list, and the status font on the status text, so each
        // DC belongs to the window that uses the font.
        dumpFont("GetMonospacedUIFont()", monoUI, monoList);
        dumpFont("list default (GUI) font", plainList->GetFont(), plainList);
        dumpFont("mono 7pt", mono7List->GetFont(), mono7List);
        dumpFont("mono 16pt", mono16List->GetFont(), mono16List);
        dumpFont("status wxStaticText font", status->GetFont(), status);
        putchar('\n');

        wxRect label, bounds;
        monoList->GetItemRect(0, label, wxLIST_RECT_LABEL);
        monoList->GetItemRect(0, bounds, wxLIST_RECT_BOUNDS);
        // The text inset is the label rect's x minus the bounds rect's x for row 0.
        printf("list label rect x=%d (bounds x=%d) -> text inset %d\n", label.x, bounds.x,
               label.x - bounds.x);

        // Prints the step from row 0 to row 1 and the average step over rows 0 to 5, which shows a
        // fractional pitch: y values 0 and 92 give 18.40. ok is 1 only if all three rects were
        // obtained. A rect that fails stays at its default 0,0,0,0.
        auto rowPitch = [](const char* name, wxListView* list) {
            wxRect item0, item1, item5;
            const bool got0 = list->GetItemRect(0, item0, wxLIST_RECT_BOUNDS);
            const bool got1 = list->GetItemRect(1, item1, wxLIST_RECT_BOUNDS);
            const bool got5 = list->GetItemRect(5, item5, wxLIST_RECT_BOUNDS);
            printf("%-24s itemRect0=(%d,%d %dx%d)  ok=%d  pitch(1-0)=%d  pitch(5-0)/5=%.2f  "
                   "charHeight=%d\n",
                   name, item0.x, item0.y, item0.width, item0.height, got0 && got1 && got5 ? 1 : 0,
                   item1.y - item0.y, (item5.y - item0.y) / 5.0, list->GetCharHeight());
        };
        rowPitch("mono list", monoList);
        rowPitch("plain list", plainList);
        rowPitch("mono 7pt list", mono7List);
        rowPitch("mono 16pt list", mono16List);

        // The best height is what the sizer asked for, and the size is what the label actually
        // got.
        printf("\nstatus label best height     %d  (text height %d)\n", status->GetBestSize().y,
               status->GetSize().y);

        wxFrame* auiFrame = new wxFrame(nullptr, wxID_ANY, "aui probe", wxDefaultPosition,
                                        wxSize(900, 400), wxDEFAULT_FRAME_STYLE);
        // The manager is created without a frame and then attached. It must be UnInit before its
        // frame is destroyed, which is the order used at the end.
        wxAuiManager manager(nullptr, wxAUI_MGR_DEFAULT);
        manager.SetManagedWindow(auiFrame);
        // The pane has no gripper and no close button, so its caption holds only the caption text.
        wxAuiPaneInfo pane = wxAuiPaneInfo()
                                 .Gripper(false)
                                 .CloseButton(false)
                                 .PaneBorder(true)
                                 .CaptionVisible(true)
                                 .Name("Libraries")
                                 .Left()
                                 .Caption("Footprint Libraries");
        wxPanel* libraries = new wxPanel(auiFrame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                         wxTAB_TRAVERSAL | wxBORDER_NONE);
        manager.AddPane(libraries, pane);
        // Update lays the added pane out in the frame. Until it runs, the pane is not placed.
        manager.Update();
        auiFrame->Show(true);
        yieldAndSleep(200);

        wxAuiDockArt* art = manager.GetArtProvider();
        const wxFont captionFont = art->GetFont(wxAUI_DOCKART_CAPTION_FONT);
        printf("\naui caption size            %d\n", art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE));
        printf("aui pane border size        %d\n", art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE));
        printf("aui sash size               %d\n", art->GetMetric(wxAUI_DOCKART_SASH_SIZE));
        dumpFont("aui caption font", captionFont, auiFrame);
        // The inactive colours are read because no pane has been made active.
        const wxColour background = art->GetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR);
        const wxColour text = art->GetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR);
        printf("aui caption colour          #%02x%02x%02x   text #%02x%02x%02x\n", background.Red(),
               background.Green(), background.Blue(), text.Red(), text.Green(), text.Blue());

        // Where the caption text starts: the first column in which the caption
        // with its text differs from the same caption without.
        const wxImage withText = caption(art, auiFrame, "Footprint Libraries", pane);
        // The two captions are drawn with the same pane and rect and differ only in text, so every
        // differing pixel belongs to the text.
        const wxImage withoutText = caption(art, auiFrame, "", pane);
        // Rows beyond the 40-pixel bitmap do not exist, however tall the caption.
        const int rows = std::min(art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE), withText.GetHeight());
        int edge = -1;
        // Columns are scanned left to right, and the scan stops at the first column that has any
        // differing pixel in the caption rows. edge stays -1 if the text changes no pixel.
        for (int x = 0; x < withText.GetWidth() && edge < 0; ++x) {
            for (int y = 0; y < rows; ++y) {
                if (withText.GetRed(x, y) != withoutText.GetRed(x, y) ||
                    withText.GetGreen(x, y) != withoutText.GetGreen(x, y) ||
                    withText.GetBlue(x, y) != withoutText.GetBlue(x, y)) {
                    edge = x;
                    break;
                }
            }
        }
        printf("aui caption text left edge    %d\n", edge);

        // UnInit detaches the manager before the frame it manages is destroyed.
        manager.UnInit();
        auiFrame->Destroy();
        frame->Destroy();
        return false;
    }
};

PROBE_TOOLKIT_ENTRY(App)
