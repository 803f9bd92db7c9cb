// The image resizing tool.
//
// One page per button press: the page is loaded from its work copy, turned as the display mode
// requires, resampled to the result view's size and saved over the same work copy. The pages are
// those of the work folder only: the tool never writes anywhere else, whatever the page paths say.
// Completing the run leaves the resized pages marked (workChanged_) until the next re-copy;
// cancelling puts fresh copies in place.
#include "viewer/ViewerCore.h"

#include "core/Files.h"
#include "image/Exception.h"
#include "imaging/ImgFlip.h"
#include "imaging/resample.h"
#include "viewer/PageFiles.h"

#include <algorithm>

namespace {

// The result view's frame is the page area plus 30 each way; a raised bevel of 1 and the four
// 15-pixel strips leave an image area 32 smaller.
constexpr int kResultFrameExtra = 30, kResultFrameInset = 32;

}  // namespace

void ViewerCore::StartResizing()
{
    const bool leftSlotMode = ShowsLeftSlot(mode_);
    // The tool always starts with auto-scale off.
    if (autoScaleOn_) {
        if (leftSlotMode)
            DiscardOverlay(Slot::Left);
        if (ShowsRightSlot(mode_))
            DiscardOverlay(Slot::Right);
    }
    autoScaleOn_ = false;
    autoScaleEnabled_ = false;
    SetImageShown(Slot::Left, true);
    SetImageShown(Slot::Right, true);
    resizingEnabled_ = false;
    tool_.nextEnabled = false;
    // Every resized page comes out 2 pixels smaller each way than the page area, whatever its own
    // proportions.
    const SlotLayout layout = Layout();
    const Rect area = PageArea(leftSlotMode ? layout.left : layout.right);
    tool_.resultFrameWidth = area.width + kResultFrameExtra;
    tool_.resultFrameHeight = area.height + kResultFrameExtra;
    ToolChanged();

    // Pages resized by an earlier run are replaced by fresh copies before a new run.
    if (workChanged_) {
        awaitingReCopy_ = true;
        Ask(Effect::Kind::AskReCopy);
        return;
    }
    tool_.startEnabled = true;
    tool_.open = true;
}

void ViewerCore::AnswerReCopy(bool ok)
{
    if (!awaitingReCopy_)
        return;
    awaitingReCopy_ = false;
    // Declined: the tool stays closed, auto-scale and the command stay off until a re-copy.
    if (!ok)
        return;
    FileDelete();
    FileCopy();
    workChanged_ = false;
    tool_.startEnabled = true;
    tool_.open = true;
    ToolChanged();
}

namespace {

// A page of the tool: from the work folder only, turned for the mode shown.
Bitmap LoadToolPage(ViewerCore& v, const std::string& path)
{
    if (!v.InWorkFolder(path))
        throw EFOpenError(CannotOpenFileMessage(path));
    Bitmap page = LoadPageFile(path, &v.names_);
    if (const int turns = ModeTurns(v.mode_))
        ImgRotateTurns(page, turns, v.turnScratch_, v.resample_->Pool());
    return page;
}

// The page in the source view resized into the result view and saved over its work copy as a
// 24-bit bitmap, in the letter case the file has on disk (waltz.bmp for WALTZ.BMP).
void ResizeAndSave(ViewerCore& v)
{
    const int width = DevicePixels(std::max(0, v.tool_.resultFrameWidth - kResultFrameInset), v.pixelRatio_);
    const int height = DevicePixels(std::max(0, v.tool_.resultFrameHeight - kResultFrameInset), v.pixelRatio_);
    Bitmap result;
    result.SetHeight(height);
    result.SetWidth(width);
    const FilterEntry& mitchell = FilterTable[kMitchellFilterIndex];
    ResampleBitmap(v.tool_.source, result, mitchell.Kernel, mitchell.Support, *v.resample_);
    v.tool_.result = result;
    v.tool_.resultShown = true;
    ++v.tool_.version;
    if (result.GetPixelFormat() != PixelFormat::pf24bit)
        result.SetPixelFormat(PixelFormat::pf24bit);
    result.SaveToFile(ResolvePath(v.resizePageFile_, v.names_));
}

}  // namespace

void ViewerCore::ResizingBegin()
{
    if (!tool_.open || !tool_.startEnabled)
        return;
    toolRunning_ = true;
    tool_.startEnabled = false;
    tool_.sourceShown = true;
    ToolChanged();
    tool_.source = LoadToolPage(*this, firstPageFile_);
    resizePageFile_ = firstPageFile_;
    resizeBase_ = CutLastFour(resizePageFile_);
    resizeCount_ = 0;
    ResizeAndSave(*this);
    tool_.nextEnabled = true;
}

void ViewerCore::ResizingNext()
{
    if (!tool_.open || !tool_.nextEnabled)
        return;
    tool_.nextEnabled = false;
    tool_.resultShown = false;
    tool_.result = Bitmap();
    ToolChanged();
    resizePageFile_ = NumberedPagePath(resizeBase_, resizeCount_ + 1);
    if (PageExists(resizePageFile_)) {
        tool_.source = LoadToolPage(*this, resizePageFile_);
        ResizeAndSave(*this);
    } else {
        // Past the last page: the run is complete.
        tool_.sourceShown = false;
        Beep();
        workChanged_ = true;
        toolCancelled_ = false;
        CloseTool();
    }
    ++resizeCount_;
    tool_.nextEnabled = true;
}

void ViewerCore::ResizingCancel()
{
    if (!tool_.open)
        return;
    toolCancelled_ = true;
    tool_.resultShown = false;
    tool_.result = Bitmap();
    tool_.sourceShown = false;
    ToolChanged();
    CloseTool();
}

void ViewerCore::CloseTool()
{
    tool_.open = false;
    toolRunning_ = false;
    ToolChanged();

    // Page 1 in the main window, auto-scale off. A cancelled run's pages are copied afresh and
    // turned like any page; a completed run saved its pages already turned.
    pageIndex_ = 0;
    halfShown_ = false;
    if (toolCancelled_) {
        FileDelete();
        FileCopy();
    }
    Presentation plain;
    plain.label = LabelAt::BeforeOverlay;
    plain.overlay = OverlayStep::None;
    switch (mode_) {
    case DisplayMode::TwoPages:
        PresentPage(Slot::Left, pageIndex_, firstPageFile_, plain);
        pageBase_ = CutLastFour(firstPageFile_);
        pageFile_ = PagePath(pageIndex_ + 1);
        if (PageExists(pageFile_)) {
            SetImageShown(Slot::Right, true);
            PresentPage(Slot::Right, pageIndex_ + 1, pageFile_, plain);
        } else {
            SetImageShown(Slot::Right, false);
        }
        break;
    case DisplayMode::Left:
        PresentPage(Slot::Left, pageIndex_, firstPageFile_, plain);
        break;
    case DisplayMode::Right:
    case DisplayMode::Centre:
        PresentPage(Slot::Right, pageIndex_, firstPageFile_, plain);
        break;
    case DisplayMode::TurnedCCW:
    case DisplayMode::TurnedCW: {
        Presentation turned;
        turned.label = LabelAt::BeforeTurn;
        turned.overlay = OverlayStep::None;
        turned.turns = toolCancelled_ ? ModeTurns(mode_) : 0;
        PresentPage(Slot::Right, pageIndex_, firstPageFile_, turned);
        break;
    }
    }
}
