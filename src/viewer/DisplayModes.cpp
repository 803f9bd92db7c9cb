// The six display-mode commands, auto-scale (and the remembered one) and keep-proportions.
//
// Every mode command follows one frame: back to page 1, the new mode and its page images; then,
// only with a score open, the re-copy after the resizing tool, page 1 with the overlays and its
// header, and the mode kept for the settings file. A page 1 that fails to load ends the command
// there: the new mode stays on show, the old header and the old saved mode stay.
#include "viewer/ViewerCore.h"

#include "viewer/PageFiles.h"

void ViewerCore::SetMode(DisplayMode mode)
{
    pageIndex_ = 0;
    halfShown_ = false;
    mode_ = mode;
    SetImageShown(Slot::Left, ShowsLeftSlot(mode));
    SetImageShown(Slot::Right, ShowsRightSlot(mode));
    if (!scoreLoaded_)
        return;
    if (workChanged_) {
        // Fresh copies in place of pages the resizing tool overwrote.
        FileDelete();
        FileCopy();
        workChanged_ = false;
    }

    if (mode != DisplayMode::TwoPages) {
        // Page 1 alone in the mode's slot; with auto-scale on only its overlay remains. No test of
        // workChanged_ for the turn: the re-copy has just restored unturned pages.
        Presentation how;
        how.label = LabelAt::AfterOverlay;
        how.turns = ModeTurns(mode);
        how.overlay = OverlayStep::SlotAlone;
        PresentPage(ShowsLeftSlot(mode) ? Slot::Left : Slot::Right, pageIndex_, firstPageFile_, how);
        settings_.displayMode = mode;
        return;
    }

    // The left page's overlay is made last, once the right slot is settled.
    Presentation left;
    left.label = LabelAt::BeforeOverlay;
    left.overlay = OverlayStep::None;
    PresentPage(Slot::Left, pageIndex_, firstPageFile_, left);
    pageFile_ = PagePath(pageIndex_ + 1);
    if (PageExists(pageFile_)) {
        Presentation right;
        right.label = LabelAt::BeforeOverlay;
        PresentPage(Slot::Right, pageIndex_ + 1, pageFile_, right);
    } else {
        SetHeader(Slot::Right, "");
        // A score without a second page always sounds, whatever the warning option says.
        Beep();
        DiscardOverlay(Slot::Right);
        SetImageShown(Slot::Right, false);
        if (autoScaleOn_)
            BuildEmptyOverlay(Slot::Right);
    }
    OverlayStep(Slot::Left);
    settings_.displayMode = mode;
}

void ViewerCore::ToggleAutoScale()
{
    if (!autoScaleEnabled_)
        return;
    if (autoScaleOn_) {
        autoScaleOn_ = false;
        SetImageShown(Slot::Left, true);
        // In the two-page view a right slot without a page (a one-page score, or the last page
        // standing alone on the left) stays empty: its image still holds an earlier page.
        const bool rightSlotEmpty = !hasSecondPage_ || SlotOf(Slot::Right).header.empty();
        SetImageShown(Slot::Right, !(mode_ == DisplayMode::TwoPages && rightSlotEmpty));
        DiscardOverlay(Slot::Left);
        DiscardOverlay(Slot::Right);
        return;
    }

    autoScaleOn_ = true;
    SetImageShown(Slot::Left, false);
    SetImageShown(Slot::Right, false);
    if (mode_ == DisplayMode::TwoPages) {
        BuildOverlay(Slot::Left);
        pageFile_ = PagePath(pageIndex_ + 1);
        if (PageExists(pageFile_))
            BuildOverlay(Slot::Right);
        else
            BuildEmptyOverlay(Slot::Right);
        // On the last spread of a longer score the right slot has no page: its overlay stays out
        // of sight, as its page image does.
        SlotState& right = SlotOf(Slot::Right);
        if (hasSecondPage_ && right.header.empty() && right.overlay) {
            right.overlayShown = false;
            ++right.version;
        }
    } else if (mode_ == DisplayMode::Left) {
        BuildOverlay(Slot::Left);
    } else {
        BuildOverlay(Slot::Right);
    }
}

void ViewerCore::ToggleNightMode()
{
    settings_.nightMode = !settings_.nightMode;
    settings_.nightModeKept = true;
    if (scoreLoaded_)
        ShowPageAt(pageIndex_);
}

void ViewerCore::ToggleMarginCrop()
{
    settings_.marginCrop = !settings_.marginCrop;
    settings_.marginCropKept = true;
    if (scoreLoaded_)
        ShowPageAt(pageIndex_);
}

void ViewerCore::ToggleHalfPageTurns()
{
    settings_.halfPageTurns = !settings_.halfPageTurns;
    settings_.halfPageTurnsKept = true;
    if (scoreLoaded_ && halfShown_)
        ShowPageAt(pageIndex_);
}

bool ViewerCore::HalfTurning() const
{
    return settings_.halfPageTurns &&
        (mode_ == DisplayMode::Left || mode_ == DisplayMode::Right || mode_ == DisplayMode::Centre);
}

void ViewerCore::ToggleKeepProportions()
{
    settings_.keepProportions = !settings_.keepProportions;
    settings_.keepProportionsKept = true;
    // The pages on show are drawn again the new way: auto-scale switched off and on rebuilds every
    // overlay of the view as it stood.
    if (autoScaleOn_) {
        ToggleAutoScale();
        ToggleAutoScale();
    }
}

void ViewerCore::FitIfRemembered(bool wanted)
{
    if (!wanted || !scoreLoaded_ || !autoScaleEnabled_ || autoScaleOn_)
        return;
    ToggleAutoScale();
    fitCall_ = calls_;
}
