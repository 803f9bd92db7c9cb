// Display modes, the window's resize rule and the rotation step.
//
// Every mode command follows one frame: back to page 1, layout and check marks, visibility; then,
// only with a score open, the re-copy after the resizing tool, page 1 with the overlays and its
// header label, and the mode code. The steps run in exactly this order because a failed page load ends
// the command half-way, and what the player then sees depends on which steps already ran.
#include "mainwindow/MainUnit.h"

#include "imaging/ImgFlip.h"
#include "core/Files.h"

#include <string>

namespace {

// The common tail of every mode command: false when no score is open (the command ends with the layout
// alone); otherwise puts fresh copies in place of pages the resizing tool overwrote.
bool ReadyToLoad(TForm1& f)
{
    if (f.ScoreLoaded == 0)
        return false;
    if (f.WorkChanged == 1) {
        f.FileDelete();
        f.FileCopy();
        f.WorkChanged = 0;
    }
    return true;
}

bool AutoScaleOn(const TForm1& f) { return f.mnuScale->Checked(); }

// Visibility is set in this order in every command: Image1, Image2, Panel1, Panel2.
void SetVisibility(TForm1& f, bool image1, bool image2, bool panel1, bool panel2)
{
    f.Image1->SetVisible(image1);
    f.Image2->SetVisible(image2);
    f.Panel1->SetVisible(panel1);
    f.Panel2->SetVisible(panel2);
}

// The centred mode's geometry: from one hundredth of the client width, the top edge left alone.
void PlaceCentred(TForm1& f)
{
    const int w = f.ClientWidth();
    f.Panel2->SetLeft(CentreModeSize(w, 22));
    f.Panel2->SetWidth(CentreModeSize(w, 56));
    f.Panel2->SetHeight(f.ClientHeight());
}

// Page 1 alone in a slot, after the mode's layout: with auto-scale on only its overlay remains.
// The label comes last, over whatever a key let in by the overlay step showed.
void PresentFirstPage(TForm1& f, const PageSlot& slot, int turns = 0)
{
    f.PresentPage(slot, f.PageIndex, f.FirstPageFile,
                  Presentation(LabelAt::AfterOverlay).Turn(turns).WithOverlay(Presentation::Overlay::SlotAlone));
}

// The rotated modes share one command.
void RotatedModeClick(TForm1& f, DisplayModeKind mode)
{
    f.PageIndex = 0;
    f.CheckModeItem(f.ModeItem(mode));
    f.Panel2->SetAlign(alClient);
    SetVisibility(f, false, true, false, true);
    if (!ReadyToLoad(f))
        return;
    // No WorkChanged test: the re-copy above has just restored unturned pages.
    PresentFirstPage(f, f.RightSlot(), ModeTurns(mode));
    f.DisplayMode = DisplayModeCode(mode);
}

}   // namespace

void TForm1::mnuDualPageClick(Component*)
{
    PageIndex = 0;
    // The client width is read once; an odd width gives two halves that overlap or leave a gap
    // of one pixel; the slots keep exactly the halves the width gives.
    const int w = ClientWidth();
    Panel1->SetAlign(alLeft);
    Panel2->SetAlign(alRight);
    Panel1->SetWidth(ProportionalSize(w, 50));
    Panel2->SetWidth(ProportionalSize(w, 50));
    CheckModeItem(mnuDualPage);
    SetVisibility(*this, true, true, true, true);
    if (!ReadyToLoad(*this))
        return;

    // The left page's overlay is made last, once the right slot is settled.
    PresentPage(LeftSlot(), PageIndex, FirstPageFile,
                Presentation(LabelAt::BeforeOverlay).WithOverlay(Presentation::Overlay::None));
    PageFile = PagePath(PageIndex + 1);
    if (PageExists(PageFile)) {
        PresentPage(RightSlot(), PageIndex + 1, PageFile, Presentation(LabelAt::BeforeOverlay));
    } else {
        Panel7->SetCaption("");
        // A score without a second page always sounds, whatever the warning option says.
        Application->Beep(MB_OK);
        DiscardOverlayR();
        Image2->Hide();
        if (AutoScaleOn(*this))
            ImageRMake();
    }
    OverlayStepL();
    DisplayMode = DisplayModeCode(DisplayModeKind::TwoPages);
}

void TForm1::mnuDispLeftClick(Component*)
{
    PageIndex = 0;
    Panel1->SetWidth(ProportionalSize(ClientWidth(), 56));
    CheckModeItem(mnuDispLeft);
    SetVisibility(*this, true, false, true, false);
    if (!ReadyToLoad(*this))
        return;

    PresentFirstPage(*this, LeftSlot());
    DisplayMode = DisplayModeCode(DisplayModeKind::Left);
}

void TForm1::mnuDispRightClick(Component*)
{
    PageIndex = 0;
    const int w = ClientWidth();
    Panel2->SetAlign(alRight);
    Panel2->SetWidth(ProportionalSize(w, 56));
    CheckModeItem(mnuDispRight);
    SetVisibility(*this, false, true, false, true);
    if (!ReadyToLoad(*this))
        return;

    PresentFirstPage(*this, RightSlot());
    DisplayMode = DisplayModeCode(DisplayModeKind::Right);
}

void TForm1::mnuDispCenterClick(Component*)
{
    PageIndex = 0;
    CheckModeItem(mnuDispCenter);
    Panel2->SetAlign(alNone);
    PlaceCentred(*this);
    SetVisibility(*this, false, true, false, true);
    if (!ReadyToLoad(*this))
        return;

    PresentFirstPage(*this, RightSlot());
    DisplayMode = DisplayModeCode(DisplayModeKind::Centre);
}

void TForm1::mnuDispCWClick(Component*) { RotatedModeClick(*this, DisplayModeKind::TurnedCCW); }

void TForm1::mnuDispCCWClick(Component*) { RotatedModeClick(*this, DisplayModeKind::TurnedCW); }

void TForm1::FormResize(Component*)
{
    // Overlays are not rebuilt here: they are client-aligned in their panels and stretch along.
    const int w = ClientWidth();
    if (mnuDualPage->Checked()) {
        Panel1->SetWidth(ProportionalSize(w, 50));
        Panel2->SetWidth(ProportionalSize(w, 50));
    }
    if (mnuDispLeft->Checked())
        Panel1->SetWidth(ProportionalSize(w, 56));
    if (mnuDispRight->Checked())
        Panel2->SetWidth(ProportionalSize(w, 56));
    if (mnuDispCenter->Checked())
        PlaceCentred(*this);
    // The rotated modes fill the client area through Panel2's alignment.
}

void TForm1::RotationStep(int turns)
{
    // Turned through the scratch bitmap so that a failed turn leaves Image2 holding the page as
    // loaded, unturned.
    if (!RotateBmp)
        RotateBmp = std::make_unique<Bitmap>();
    RotateBmp->Assign(Image2->Picture()->Bitmap());
    ImgRotateTurns(*RotateBmp, turns);
    Image2->Picture()->Bitmap().Assign(*RotateBmp);
    Image2->Picture()->Changed();
}
