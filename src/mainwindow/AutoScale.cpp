// Auto-scale overlays and the resizing command.
//
// An overlay is a second image control laid over a slot's page image, holding the page resampled
// to exactly the control's size. The page images keep the unscaled pages; every overlay is built
// from its slot's page image.
//
// Building an overlay ends by letting pending messages run, so a key press waiting in the input
// queue (the second Page Up of a jump, a repeated page key) runs FormKeyDown inside the caller.
// Nothing here holds on to an overlay across that point: every step reads ScaleImageL/R and
// ScaledL/R as they are when it runs.
#include "mainwindow/MainUnit.h"

#include "dialogs/Resizing.h"
#include "core/Files.h"
#include "viewer/OverlayFit.h"

#include <string>

namespace {

const char* const kReCopyQuestion = "Deleting changed image and re-copy the image.";

bool ScaleOn(const TForm1& form) { return form.mnuScale->Checked(); }
bool KeepRatioOn(const TForm1& form) { return form.mnuKeepRatio->Checked(); }

bool IsReadyFor(const Bitmap* ready, int width, int height)
{
    return ready && ready->Width() == width && ready->Height() == height;
}

void Discard(Image*& overlay, int& scaled)
{
    if (scaled == 1) {
        delete overlay;   // removes it from its panel and its owner
        overlay = nullptr;
    }
    scaled = 0;
}

// Building an overlay: the page image is disabled, a stretched image control is
// made over it with a bitmap of the control's size (height first, then width). The overlay
// pointer and flag are set as soon as the control exists, so an error in a later step leaves a
// discardable overlay behind.
//
// Callers discard the slot's overlay before building, but a key press handled while an earlier
// overlay was being built may have built one since (switching auto-scale on builds the left
// overlay, then the right one without a discard). A new overlay replaces it, so no page is left
// lying over the slot once auto-scale is off.
//
// An overlay bitmap made beforehand (`ready`) from the slot's page at the control's size holds
// exactly what filling would write; it becomes the overlay's bitmap at once, as no message runs
// before the fill would have overwritten a white one.
Image* MakeOverlay(Image* pageImage, Panel* slot, Image*& overlay, int& scaled, const Bitmap* ready)
{
    Discard(overlay, scaled);
    pageImage->SetEnabled(false);
    overlay = new Image(slot);
    scaled = 1;
    overlay->SetAlign(alClient);
    overlay->SetParent(slot);
    // In the screen's own pixels: on a scaled screen the page is resampled at the resolution it
    // is shown at, not enlarged afterwards.
    const int width = overlay->DeviceWidth(), height = overlay->DeviceHeight();
    Bitmap& bitmap = overlay->Picture()->Bitmap();
    if (IsReadyFor(ready, width, height)) {
        bitmap = *ready;
    } else {
        bitmap.SetHeight(height);
        bitmap.SetWidth(width);
    }
    overlay->SetStretch(true);
    return overlay;
}

// Filling an overlay: the page resampled into the overlay (unless it holds a bitmap made
// beforehand), then pending messages. With keepRatio ("비율 유지") the page keeps its proportions,
// centred on the overlay's white (the slot's own background); a bitmap made beforehand was made
// the same way, its recipe says so.
void FillOverlay(Image* pageImage, Image* overlay, const Bitmap* ready, bool keepRatio)
{
    Bitmap& target = overlay->Picture()->Bitmap();
    if (!IsReadyFor(ready, overlay->DeviceWidth(), overlay->DeviceHeight()))
        FillOverlayBitmap(pageImage->Picture()->Bitmap(), target, keepRatio);
    overlay->Picture()->Changed();
    Application->ProcessMessages();
}

}  // namespace

void TForm1::ImgFilteringL(const Bitmap* ready)
{
    Image* overlay = MakeOverlay(Image1, Panel1, ScaleImageL, ScaledL, ready);
    FillOverlay(Image1, overlay, ready, KeepRatioOn(*this));
}

void TForm1::ImgFilteringR(const Bitmap* ready)
{
    Image* overlay = MakeOverlay(Image2, Panel2, ScaleImageR, ScaledR, ready);
    FillOverlay(Image2, overlay, ready, KeepRatioOn(*this));
}

void TForm1::ImageRMake() { MakeOverlay(Image2, Panel2, ScaleImageR, ScaledR, nullptr); }

void TForm1::DiscardOverlayL() { Discard(ScaleImageL, ScaledL); }

void TForm1::DiscardOverlayR() { Discard(ScaleImageR, ScaledR); }

void TForm1::OverlayStepL(const Bitmap* ready)
{
    if (!ScaleOn(*this))
        return;
    DiscardOverlayL();
    ImgFilteringL(ready);
}

void TForm1::OverlayStepR(const Bitmap* ready)
{
    if (!ScaleOn(*this))
        return;
    DiscardOverlayR();
    ImgFilteringR(ready);
}

void TForm1::mnuScaleClick(Component*)
{
    if (mnuScale->Checked()) {
        mnuScale->SetChecked(false);
        Image1->Show();
        // In the two-page view a right slot without a page (a one-page score, or the last page
        // standing alone on the left) stays empty: its image still holds an earlier page.
        const bool rightSlotEmpty = HasSecondPage == 0 || Panel7->Caption().empty();
        Image2->SetVisible(!(Mode() == DisplayModeKind::TwoPages && rightSlotEmpty));
        DiscardOverlayL();
        DiscardOverlayR();
        return;
    }

    mnuScale->SetChecked(true);
    Image1->Hide();
    Image2->Hide();
    const DisplayModeKind mode = Mode();
    if (mode == DisplayModeKind::TwoPages) {
        ImgFilteringL();
        PageFile = PagePath(PageIndex + 1);
        if (PageExists(PageFile))
            ImgFilteringR();
        else
            ImageRMake();
        // On the last spread of a longer score the right slot has no page: its overlay stays
        // out of sight, as Image2 does.
        if (HasSecondPage == 1 && Panel7->Caption().empty() && ScaledR == 1)
            ScaleImageR->Hide();
    } else if (mode == DisplayModeKind::Left) {
        ImgFilteringL();
    } else if (ShowsRightSlot(mode)) {
        ImgFilteringR();
    }
}

void TForm1::mnuKeepRatioClick(Component*)
{
    const bool on = !mnuKeepRatio->Checked();
    mnuKeepRatio->SetChecked(on);
    KeepRatio = on ? "1" : "0";
    keepRatioKept_ = true;
    // The pages on show are drawn again the new way: auto-scale switched off and on rebuilds
    // every overlay of the view as it stood.
    if (ScaleOn(*this)) {
        mnuScaleClick(mnuScale);
        mnuScaleClick(mnuScale);
    }
}

void TForm1::mnuImgResizingClick(Component*)
{
    const bool leftSlotMode = ShowsLeftSlot(Mode());
    const bool rightSlotMode = ShowsRightSlot(Mode());

    // 1. The tool always starts with auto-scale off. The overlays may already be gone while the
    //    item is still checked (a cancelled open dialog discards them), so only existing ones go.
    if (ScaleOn(*this)) {
        if (leftSlotMode)
            DiscardOverlayL();
        if (rightSlotMode)
            DiscardOverlayR();
    }
    // 2-5.
    mnuScale->SetChecked(false);
    mnuScale->SetEnabled(false);
    Image1->Show();
    Image2->Show();
    mnuImgResizing->SetEnabled(false);
    Form4->NextButton->SetEnabled(false);

    // 6. The result view's image area is Panel2 less its bevel and strips (32 pixels each way), so
    //    every resized page comes out 2 pixels smaller than the page image each way.
    if (leftSlotMode) {
        Form4->Panel1->Show();
        Form4->Panel2->Show();
        Form4->Panel2->SetWidth(Image1->Width() + 30);
        Form4->Panel2->SetHeight(Image1->Height() + 30);
    } else if (rightSlotMode) {
        Form4->Panel2->Show();
        Form4->Panel2->SetWidth(Image2->Width() + 30);
        Form4->Panel2->SetHeight(Image2->Height() + 30);
    }

    // 7. Pages resized by an earlier run are replaced by fresh copies before a new run.
    if (WorkChanged == 1) {
        if (Application->MessageBox(kReCopyQuestion, "", MB_OKCANCEL) != IDOK)
            return;
        FileDelete();
        FileCopy();
        WorkChanged = 0;
    }

    // 8.
    Form4->RSImgSel->SetEnabled(true);
    Form4->Show();
}

void TForm1::ResizingToolClosed(bool cancelled)
{
    PageIndex = 0;
    RotateBmp = std::make_unique<Bitmap>();
    if (cancelled) {
        FileDelete();
        FileCopy();
    }

    // Page 1 in the main window, with auto-scale off. Completed runs saved their pages already
    // turned; restored copies are turned once they carry their label.
    const Presentation plain = Presentation(LabelAt::BeforeOverlay).WithOverlay(Presentation::Overlay::None);
    if (mnuDualPage->Checked()) {
        PresentPage(LeftSlot(), PageIndex, FirstPageFile, plain);
        PageBase = CutLastFour(FirstPageFile);
        PageFile = PagePath(PageIndex + 1);
        if (PageExists(PageFile)) {
            Image2->Show();
            PresentPage(RightSlot(), PageIndex + 1, PageFile, plain);
        } else {
            Image2->Hide();
        }
    } else if (mnuDispLeft->Checked()) {
        PresentPage(LeftSlot(), PageIndex, FirstPageFile, plain);
    } else if (mnuDispRight->Checked() || mnuDispCenter->Checked()) {
        PresentPage(RightSlot(), PageIndex, FirstPageFile, plain);
    } else if (mnuDispCW->Checked() || mnuDispCCW->Checked()) {
        const int turns = cancelled ? ModeTurns(CheckedMode()) : 0;
        PresentPage(RightSlot(), PageIndex, FirstPageFile,
                    Presentation(LabelAt::BeforeTurn).Turn(turns).WithOverlay(Presentation::Overlay::None));
    }
}
