// The page keys, the Segno and Coda jumps, and the two boxes that hold the jumps' pages.
//
// Page Down, Page Up and Home move PageIndex by one or back to 0 and present the pages of the new
// index in the mode's slots; a key reads the page files afresh every time (a page made ahead is
// used only while its file is unchanged, and gives the same bitmaps). A jump sets PageIndex to its
// page number and then takes two Page Up steps, exactly as two Page Up presses would, so the view
// ends on the page before the target with the target beside it in the two-page mode.
#include "viewer/ViewerCore.h"

#include "core/Conversions.h"
#include "viewer/PageFiles.h"

namespace {

enum class Step { Next, Previous, First };

class PageTurn {
public:
    explicit PageTurn(ViewerCore& v) : v_(v) {}

    // One page key as the mode shown handles it.
    void Key(PageAction action)
    {
        // Page Up on page 1 only beeps, in every mode.
        if (v_.pageIndex_ == 0 && action == PageAction::PreviousPage) {
            v_.WarningBeep();
            return;
        }
        switch (v_.mode_) {
        case DisplayMode::TwoPages:
            TwoPages(action);
            break;
        case DisplayMode::Left:
            SinglePage(action, Slot::Left);
            break;
        case DisplayMode::Right:
        case DisplayMode::Centre:
            SinglePage(action, Slot::Right);
            break;
        case DisplayMode::TurnedCCW:
        case DisplayMode::TurnedCW:
            // With auto-scale on the overlay shows the page.
            if (v_.autoScaleOn_)
                v_.SetImageShown(Slot::Right, false);
            SinglePage(action, Slot::Right);
            break;
        }
    }

private:
    // Shows the page of index k in a slot: the header first, so that a page that fails to load
    // still leaves its number on show; then the page and the slot's overlay step. For k >= 1 the
    // caller has just found pageFile_ to exist.
    void Present(Slot slot, int k)
    {
        Presentation how;
        how.label = LabelAt::BeforeLoad;
        how.mayTakePrepared = true;
        // Pages the resizing tool saved are turned already: shown as loaded while it says so.
        if (slot == Slot::Right && !v_.workChanged_)
            how.turns = ModeTurns(v_.mode_);
        v_.PresentPage(slot, k, k == 0 ? v_.firstPageFile_ : v_.pageFile_, how);
    }

    // Builds the path of index k into pageFile_ and tells whether that page exists.
    bool Probe(int k)
    {
        v_.pageFile_ = v_.PagePath(k);
        return v_.PageExists(v_.pageFile_);
    }

    bool Jump(PageAction action)
    {
        if (action != PageAction::SegnoJump && action != PageAction::CodaJump)
            return false;
        JumpTo(action == PageAction::SegnoJump ? JumpMark::Segno : JumpMark::Coda);
        return true;
    }

    void JumpTo(JumpMark mark)
    {
        // A box holding no integer reports the conversion error and the jump changes nothing.
        const int n = StrToInt(v_.jumpText_[static_cast<size_t>(mark)]);
        v_.jumpTarget_ = n;
        // The target's own file: the dialog accepted that page, and the two steps end up showing it.
        const std::string target = n == 1 ? v_.firstPageFile_ : n < 1 ? std::string() : v_.PagePath(n - 1);
        v_.pageFile_ = target;
        if (!v_.PageExists(target)) {
            v_.WarningBeep();
            v_.Message(MessageKind::JumpPageMissing);
            return;
        }
        v_.pageIndex_ = n;
        // Two steps, each as a Page Up press of its own: an error in the first (a page that fails
        // to load) is reported and the second still runs.
        for (int step = 0; step < 2; ++step) {
            try {
                Key(PageAction::PreviousPage);
            } catch (const std::exception& e) {
                v_.ReportError(e.what());
            }
        }
    }

    void ShowRightImageIfUnscaled()
    {
        if (!v_.SlotOf(Slot::Right).imageShown && !v_.autoScaleOn_)
            v_.SetImageShown(Slot::Right, true);
    }

    // The right slot of the two-page view when the page after the left one is missing.
    void ClearRightSlot()
    {
        v_.SetImageShown(Slot::Right, false);
        v_.SetHeader(Slot::Right, "");
    }

    // Two pages: a window over pages PageIndex + 1 and PageIndex + 2 that slides by one page.
    void TwoPages(PageAction action)
    {
        // A jump shows nothing itself: its steps do, and a refused jump leaves the view as it was.
        if (Jump(action))
            return;
        // With auto-scale on the overlays show the pages. Otherwise the left slot always holds a
        // page, while the right image is shown only where a right-hand page is presented below:
        // an empty right slot would show whatever page its image held before.
        const bool scaled = v_.autoScaleOn_;
        v_.SetImageShown(Slot::Left, !scaled);
        if (scaled)
            v_.SetImageShown(Slot::Right, false);
        int& p = v_.pageIndex_;
        switch (action) {
        case PageAction::NextPage:
            ++p;
            if (Probe(p)) {
                Present(Slot::Left, p);
                if (Probe(p + 1)) {
                    ShowRightImageIfUnscaled();
                    Present(Slot::Right, p + 1);
                } else {
                    // The overlay stays, out of sight, until its slot is built again.
                    SlotState& right = v_.SlotOf(Slot::Right);
                    if (v_.autoScaleOn_ && right.overlay && right.overlayShown) {
                        right.overlayShown = false;
                        ++right.version;
                    }
                    ClearRightSlot();
                }
            } else {
                v_.WarningBeep();
                v_.SetImageShown(Slot::Right, false);
                --p;
                v_.SetHeader(Slot::Left, kEndPageLabel);
            }
            break;
        case PageAction::PreviousPage:
            --p;
            if (p == 0) {
                Present(Slot::Left, 0);
                if (Probe(1)) {
                    ShowRightImageIfUnscaled();
                    Present(Slot::Right, 1);
                }
            } else if (Probe(p)) {
                Present(Slot::Left, p);
                if (Probe(p + 1)) {
                    ShowRightImageIfUnscaled();
                    Present(Slot::Right, p + 1);
                } else {
                    ClearRightSlot();
                }
            }
            // A gap in the numbering: nothing shown changes, and the index stays one lower so the
            // next Page Up goes on from there.
            break;
        case PageAction::FirstPage:
            p = 0;
            Present(Slot::Left, 0);
            if (Probe(1)) {
                v_.SetImageShown(Slot::Right, true);
                Present(Slot::Right, 1);
            } else {
                v_.SetImageShown(Slot::Right, false);
            }
            break;
        default:
            break;
        }
    }

    // One page in a slot: the left mode, the right and centre modes, the turned modes.
    void SinglePage(PageAction action, Slot slot)
    {
        if (Jump(action))
            return;
        int& p = v_.pageIndex_;
        switch (action) {
        case PageAction::NextPage:
            ++p;
            if (Probe(p)) {
                Present(slot, p);
            } else {
                v_.WarningBeep();
                --p;
                v_.SetHeader(slot, kEndPageLabel);
            }
            break;
        case PageAction::PreviousPage:
            --p;
            if (p == 0)
                Present(slot, 0);
            else if (Probe(p))
                Present(slot, p);
            break;
        case PageAction::FirstPage:
            p = 0;
            Present(slot, 0);
            break;
        default:
            break;
        }
    }

    ViewerCore& v_;
};

}  // namespace

void ViewerCore::PageKey(PageAction action) { PageTurn(*this).Key(action); }

void ViewerCore::SetJumpText(JumpMark mark, const std::string& text)
{
    std::string& box = jumpText_[static_cast<size_t>(mark)];
    box = text;
    // A text that is no integer (the empty text of a cleared box included) is reported; the box
    // keeps it, and every jump through it reports the same until it is corrected.
    const int n = StrToInt(text);
    if (n <= 0) {
        Message(mark == JumpMark::Segno ? MessageKind::SegnoBelowOne : MessageKind::CodaBelowOne);
        box = "1";
        return;
    }
    // Page 1 always exists while a score is open.
    if (n > 1 && !PageExists(PagePath(n - 1))) {
        Message(MessageKind::MarkPageMissing);
        box = "1";
    }
}
