// The colour swatch sizes, given in dialog units, in pixels on this desktop:
// once through the toolkit's conversion on a panel, once by hand from the
// panel's character cell.
#include "kit/probe_kit.h"

#include <cstdio>

// Converts the four swatch sizes, given in dialog units, to pixels on this desktop and prints them
// twice so the two columns can be compared. First it prints the panel's font, character cell,
// content scale and DPI. Then each size goes through the panel's ConvertDialogToPixels, and again
// through the arithmetic x = du*charW/4, y = du*charH/8 on the same cell. The frame and panel
// exist only to supply that font and cell; they are never shown.
static const wxSize SWATCH_SIZE_SMALL_DU(8, 6);
static const wxSize SWATCH_SIZE_MEDIUM_DU(24, 10);
static const wxSize SWATCH_SIZE_LARGE_DU(24, 16);
static const wxSize CHECKERBOARD_SIZE_DU(3, 3);

class Probe : public wxApp {
public:
    bool OnInit() override
    {
        struct Swatch {
            const char* label;  // 25 columns, so the arrows line up
            wxSize size;
        };
        const Swatch swatches[] = {
            {"SWATCH_SMALL       (8,6) ", SWATCH_SIZE_SMALL_DU},
            {"SWATCH_MEDIUM     (24,10)", SWATCH_SIZE_MEDIUM_DU},
            {"SWATCH_LARGE      (24,16)", SWATCH_SIZE_LARGE_DU},
            {"CHECKERBOARD       (3,3) ", CHECKERBOARD_SIZE_DU},
        };

        wxFrame* frame = new wxFrame(nullptr, -1, "probe", wxDefaultPosition, wxDefaultSize,
                                     wxDEFAULT_FRAME_STYLE, wxFrameNameStr);
        wxPanel* panel = new wxPanel(frame, -1, wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL | wxNO_BORDER, wxPanelNameStr);

        const wxFont font = panel->GetFont();
        printf("font desc        : %s\n", (const char*)font.GetNativeFontInfoUserDesc().mb_str());
        printf("font point size  : %d\n", font.GetPointSize());
        printf("GetCharWidth()   : %d\n", panel->GetCharWidth());
        printf("GetCharHeight()  : %d\n", panel->GetCharHeight());
        printf("contentScale     : %.3f\n", panel->GetContentScaleFactor());
        const wxSize dpi = panel->GetDPI();
        printf("DPI              : %d x %d\n", dpi.x, dpi.y);

        puts("\nConvertDialogToPixels, as color_swatch:166-172 calls it:");
        for (const Swatch& swatch : swatches) {
            // The conversion is asked of the panel, not the frame, so it rests on the panel's font
            // and the same cell printed above.
            const wxSize pixels = panel->ConvertDialogToPixels(swatch.size);
            printf("  %s -> %d x %d\n", swatch.label, pixels.x, pixels.y);
        }

        // With a 7 x 15 cell, for example, SWATCH_SMALL (8,6) hand-checks to 8*7/4 = 14 by 6*15/8
        // = 90/8 = 11, since integer division drops the remainder.
        const int charWidth = panel->GetCharWidth();
        const int charHeight = panel->GetCharHeight();
        printf("\nhand-check  x = du*charW/4, y = du*charH/8  (charW=%d charH=%d):\n", charWidth,
               charHeight);
        // Multiply first: dividing first would lose the remainder of every cell.
        for (const Swatch& swatch : swatches)
            printf("  %s -> %d x %d\n", swatch.label, swatch.size.x * charWidth / 4,
                   swatch.size.y * charHeight / 8);

        puts("\n[done]");
        fflush(stdout);
        // Returning false from OnInit ends the application without a main loop, so the frame is
        // destroyed here.
        frame->Destroy();
        return false;
    }
};

PROBE_DIRECT_ENTRY_WITH_CLEANUP(Probe)
