// The page keys, the Segno and Coda jumps, and the two boxes that hold the jumps' pages.
//
// Page Down, Page Up and Home move PageIndex by one or back to 0 and present the pages of the new
// index in the mode's slots; a key reads the page files afresh every time (a page made ahead is
// used only while its file is unchanged, and gives the same bitmaps). A jump sets PageIndex to its
// page number and then takes Page Up steps, exactly as Page Up presses would: two in the two-page
// mode, which ends on the page before the target with the target on the right, one in the
// single-page and turned modes, which end on the target itself. A box the musician has not set
// since the score was opened jumps nowhere: the first press says so, later ones only beep.
#include "viewer/ViewerCore.h"

#include "core/Conversions.h"
#include "viewer/PageFiles.h"

#include <algorithm>
#include <cstring>

namespace {

enum class Step { Next, Previous, First };

// The header of a half-turned view: "Page #2-3 / 5" (the lower page's number first).
std::string HalfLabel(int lowerPage, int total)
{
    std::string label = "Page #" + std::to_string(lowerPage) + "-" + std::to_string(lowerPage + 1);
    if (total > 0)
        label += " / " + std::to_string(total);
    return label;
}

// The top half of upper over the bottom half of lower, at 24 bits: each centred on paper of the
// larger of their sizes (white, black at night), as each would be drawn alone, with a red line
// three pixels high across the middle.
Bitmap JoinHalves(Bitmap upper, Bitmap lower, bool night)
{
    for (Bitmap* b : {&upper, &lower})
        if (b->GetPixelFormat() != PixelFormat::pf24bit)
            b->SetPixelFormat(PixelFormat::pf24bit);
    const int w = std::max(upper.Width(), lower.Width()), h = std::max(upper.Height(), lower.Height());
    Bitmap joined;
    joined.SetSizeForOverwrite(w, h, PixelFormat::pf24bit);
    const int middle = h / 2;
    const size_t rowBytes = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = joined.ScanLine(y);
        if (y >= middle - 1 && y <= middle + 1) {
            for (size_t x = 0; x < rowBytes; x += 3) {
                row[x] = 0;
                row[x + 1] = 0;
                row[x + 2] = 220;
            }
            continue;
        }
        std::memset(row, night ? 0 : 255, rowBytes);
        const Bitmap& from = y < middle ? upper : lower;
        const int sy = y - (h - from.Height()) / 2;
        if (sy >= 0 && sy < from.Height())
            std::memcpy(row + static_cast<size_t>((w - from.Width()) / 2) * 3, from.ScanLine(sy),
                        static_cast<size_t>(from.Width()) * 3);
    }
    return joined;
}

// Page Up steps a jump takes from its target: the two-page view keeps the target on the right, a
// single page shows the target itself.
int JumpSteps(DisplayMode mode) { return mode == DisplayMode::TwoPages ? 2 : 1; }

class PageTurn {
public:
    // wholePages: every step turns a whole page, half-page turns or not (the steps of a jump, of
    // going to a page).
    explicit PageTurn(ViewerCore& v, bool wholePages = false) : v_(v), wholePages_(wholePages) {}

    // One page key as the mode shown handles it.
    void Key(PageAction action)
    {
        // Page Up on page 1 only beeps, in every mode (half a turn past it goes back to it).
        if (v_.pageIndex_ == 0 && action == PageAction::PreviousPage && !v_.halfShown_) {
            v_.WarningBeep();
            return;
        }
        const bool halfShown = v_.halfShown_;
        v_.halfShown_ = false;
        if (!wholePages_ && v_.HalfTurning() &&
            (action == PageAction::NextPage || action == PageAction::PreviousPage)) {
            HalfTurn(action, v_.mode_ == DisplayMode::Left ? Slot::Left : Slot::Right, halfShown);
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
        const size_t m = static_cast<size_t>(mark);
        if (!v_.jumpSet_[m]) {
            if (v_.jumpUnsetTold_[m]) {
                v_.WarningBeep();
            } else {
                v_.jumpUnsetTold_[m] = true;
                v_.Message(mark == JumpMark::Segno ? MessageKind::SegnoNotSet : MessageKind::CodaNotSet);
            }
            return;
        }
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
        // Each step as a Page Up press of its own: an error in the first (a page that fails to
        // load) is reported and the second still runs.
        for (int step = 0; step < JumpSteps(v_.mode_); ++step) {
            try {
                PageTurn(v_, true).Key(PageAction::PreviousPage);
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

    // The right slot of the two-page view when the page after the left one is missing. An overlay
    // stays, out of sight, until its slot is built again.
    void ClearRightSlot()
    {
        SlotState& right = v_.SlotOf(Slot::Right);
        if (v_.autoScaleOn_ && right.overlay && right.overlayShown) {
            right.overlayShown = false;
            ++right.version;
        }
        v_.SetImageShown(Slot::Right, false);
        v_.SetHeader(Slot::Right, "");
    }

    // Page p + 1 on the left and the page after it on the right, or an empty right slot.
    void PresentSpread(int p)
    {
        Present(Slot::Left, p);
        if (Probe(p + 1)) {
            ShowRightImageIfUnscaled();
            Present(Slot::Right, p + 1);
        } else {
            ClearRightSlot();
        }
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
                PresentSpread(p);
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
                PresentSpread(p);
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

    // Half-page turns in an upright single-page mode. Page Down from a whole page p shows the top
    // half of page p + 1 over the bottom half of p; the next Page Down shows p + 1 whole. Page Up
    // takes the same steps back. Both pages are presented as any page is (made ahead, turned,
    // scaled, inverted) and the two halves are then put together.
    void HalfTurn(PageAction action, Slot slot, bool halfShown)
    {
        int& p = v_.pageIndex_;
        if (halfShown) {
            // Either way the view becomes one whole page: p + 1 forward, p back.
            const int k = action == PageAction::NextPage ? p + 1 : p;
            if (k > 0 && !Probe(k)) {
                // The halves stay on show.
                v_.halfShown_ = true;
                v_.WarningBeep();
                v_.SetHeader(slot, kEndPageLabel);
                return;
            }
            p = k;
            Present(slot, k);
            return;
        }
        if (action == PageAction::NextPage) {
            if (!Probe(p + 1)) {
                v_.WarningBeep();
                v_.SetHeader(slot, kEndPageLabel);
                return;
            }
            const SlotState lower = v_.SlotOf(slot);
            Present(slot, p + 1);
            Join(slot, v_.SlotOf(slot), lower);
        } else {
            // Page 1 has been dealt with: p >= 1 here.
            if (p - 1 > 0 && !Probe(p - 1))
                return;   // a gap in the numbering: nothing changes, as with whole pages
            const SlotState upper = v_.SlotOf(slot);
            --p;
            Present(slot, p);
            Join(slot, upper, v_.SlotOf(slot));
        }
        v_.halfShown_ = true;
        v_.SetHeader(slot, HalfLabel(p + 1, v_.pageCount_));
    }

    // The slot shows the top half of upper's bitmaps over the bottom half of lower's.
    void Join(Slot slot, const SlotState& upperState, const SlotState& lowerState)
    {
        const Bitmap upper = upperState.page, lower = lowerState.page;
        const Bitmap upperOverlay = upperState.overlayBitmap, lowerOverlay = lowerState.overlayBitmap;
        const bool night = v_.settings_.nightMode;
        v_.SetPage(slot, JoinHalves(upper, lower, night));
        SlotState& s = v_.SlotOf(slot);
        if (s.overlay && !upperOverlay.Empty() && !lowerOverlay.Empty()) {
            s.overlayBitmap = JoinHalves(upperOverlay, lowerOverlay, night);
            ++s.version;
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
    const bool wholePages_;
};

}  // namespace

void ViewerCore::PageKey(PageAction action)
{
    if (ProgrammeTurn(action))
        return;
    const int before = pageIndex_;
    const bool half = halfShown_;
    endShown_ = false;
    PageTurn(*this).Key(action);
    // Page Down that found no page after the last: "End Page" is on show.
    endShown_ = action == PageAction::NextPage && pageIndex_ == before && halfShown_ == half;
}

bool ViewerCore::ShowPageAt(int k)
{
    if (k < 0 || !PageExists(PagePath(k)))
        return false;
    halfShown_ = false;
    pageIndex_ = k + 1;
    PageTurn(*this, true).Key(PageAction::PreviousPage);
    return true;
}

void ViewerCore::SetJumpText(JumpMark mark, const std::string& text)
{
    std::string& box = jumpText_[static_cast<size_t>(mark)];
    box = text;
    // Whatever the musician typed counts as set, unless it is refused below.
    jumpSet_[static_cast<size_t>(mark)] = true;
    // A text that is no integer (the empty text of a cleared box included) is reported; the box
    // keeps it, and every jump through it reports the same until it is corrected.
    const int n = StrToInt(text);
    if (n <= 0) {
        Message(mark == JumpMark::Segno ? MessageKind::SegnoBelowOne : MessageKind::CodaBelowOne);
        box = "1";
        jumpSet_[static_cast<size_t>(mark)] = false;
        return;
    }
    // Page 1 always exists while a score is open.
    if (n > 1 && !PageExists(PagePath(n - 1))) {
        Message(MessageKind::MarkPageMissing);
        box = "1";
        jumpSet_[static_cast<size_t>(mark)] = false;
    }
}
