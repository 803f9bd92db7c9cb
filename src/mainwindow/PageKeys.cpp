// The page-turn keys and the warning beep.
//
// A key reads PageIndex, the check marks and the page files afresh every time. A page made ready
// beforehand (Preparing.cpp) is used only while its file is unchanged, and gives the same bitmaps.
// Building an overlay lets a queued key (the second Page Up of a jump) run nested inside this
// handler, so every path is built from PageIndex at the moment it is needed, never from a copy
// taken earlier in the same run.
#include "mainwindow/MainUnit.h"

#include "core/Files.h"

#include <string>

namespace {

bool AutoScaleOn(const TForm1& f) { return f.mnuScale->Checked(); }

void EnableIfDisabled(Image* image)
{
    if (!image->Enabled())
        image->SetEnabled(true);
}

// Shows the page of index k in a slot: the label first, so that a page that fails to load still
// leaves its number on show; then the page and the slot's overlay step. For k >= 1 the caller has
// just found PageFile to exist.
void Present(TForm1& f, const PageSlot& slot, int k, int turns = 0)
{
    f.PresentPage(slot, k, k == 0 ? f.FirstPageFile : f.PageFile,
                  Presentation(LabelAt::BeforeLoad).Turn(turns).MayTakePrepared());
}

// Builds the path of index k into PageFile and tells whether that page exists.
bool Probe(TForm1& f, int k)
{
    f.PageFile = f.PagePath(k);
    return f.PageExists(f.PageFile);
}

bool IsJumpKey(uint16_t key)
{
    return key == VK_LEFT || key == VK_DOWN || key == VK_RIGHT || key == VK_UP;
}

void Jump(TForm1& f, uint16_t key)
{
    if (key == VK_LEFT || key == VK_DOWN)
        f.DalsenJump();
    else if (key == VK_RIGHT || key == VK_UP)
        f.CodaJump();
}

// True when the key is Page Up on page 1: it only beeps, and the handler ends there.
bool FirstPageGuard(TForm1& f, uint16_t key)
{
    if (f.PageIndex == 0 && key == VK_PRIOR) {
        f.WarningBeep();
        return true;
    }
    return false;
}

// The right slot of the two-page view when the page after the left one is missing.
void ClearRightSlot(TForm1& f)
{
    f.Image2->Hide();
    f.Panel7->SetCaption("");
}

void ShowImage2IfHiddenAndUnscaled(TForm1& f)
{
    if (!f.Image2->Visible() && !AutoScaleOn(f))
        f.Image2->Show();
}

// Two pages: a window over pages PageIndex + 1 and PageIndex + 2 that slides by one page.
void TwoPageKey(TForm1& f, uint16_t key)
{
    const PageSlot left = f.LeftSlot(), right = f.RightSlot();
    EnableIfDisabled(f.Image1);
    EnableIfDisabled(f.Image2);
    if (IsJumpKey(key)) {
        // A jump shows nothing itself: the Page Up presses it queues do, and a refused jump
        // leaves the view as it was.
        Jump(f, key);
        return;
    }
    // With auto-scale on the overlays show the pages. Otherwise the left slot always holds a
    // page, while the right image is shown only where a right-hand page is presented below: an
    // empty right slot would show whatever page its image held before.
    const bool scaled = AutoScaleOn(f);
    f.Image1->SetVisible(!scaled);
    if (scaled)
        f.Image2->Hide();

    switch (key) {
    case VK_NEXT:
        ++f.PageIndex;
        if (Probe(f, f.PageIndex)) {
            Present(f, left, f.PageIndex);
            if (Probe(f, f.PageIndex + 1)) {
                ShowImage2IfHiddenAndUnscaled(f);
                Present(f, right, f.PageIndex + 1);
            } else {
                // The overlay stays in existence, out of sight, until its slot is rebuilt.
                if (AutoScaleOn(f) && f.ScaledR == 1 && f.ScaleImageR)
                    f.ScaleImageR->Hide();
                ClearRightSlot(f);
            }
        } else {
            f.WarningBeep();
            f.Image2->Hide();
            --f.PageIndex;
            f.Panel3->SetCaption("End Page");
        }
        break;
    case VK_PRIOR:
        --f.PageIndex;
        if (f.PageIndex == 0) {
            Present(f, left, 0);
            if (Probe(f, 1)) {
                ShowImage2IfHiddenAndUnscaled(f);
                Present(f, right, 1);
            }
        } else if (Probe(f, f.PageIndex)) {
            Present(f, left, f.PageIndex);
            if (Probe(f, f.PageIndex + 1)) {
                ShowImage2IfHiddenAndUnscaled(f);
                Present(f, right, f.PageIndex + 1);
            } else {
                ClearRightSlot(f);
            }
        }
        // A gap in the numbering: nothing shown changes, and the index stays one lower so the
        // next Page Up goes on from there.
        break;
    case VK_HOME:
        f.PageIndex = 0;
        Present(f, left, 0);
        if (Probe(f, 1)) {
            f.Image2->Show();
            Present(f, right, 1);
        } else {
            f.Image2->Hide();
        }
        break;
    default:
        break;
    }
}

// One page in a slot: the left mode, or the right and centre modes.
void SinglePageKey(TForm1& f, uint16_t key, const PageSlot& slot)
{
    EnableIfDisabled(slot.image);
    switch (key) {
    case VK_NEXT:
        ++f.PageIndex;
        if (Probe(f, f.PageIndex)) {
            Present(f, slot, f.PageIndex);
        } else {
            f.WarningBeep();
            --f.PageIndex;
            slot.label->SetCaption("End Page");
        }
        break;
    case VK_PRIOR:
        --f.PageIndex;
        if (f.PageIndex == 0)
            Present(f, slot, 0);
        else if (Probe(f, f.PageIndex))
            Present(f, slot, f.PageIndex);
        break;
    case VK_HOME:
        f.PageIndex = 0;
        Present(f, slot, 0);
        break;
    default:
        Jump(f, key);
        break;
    }
}

// Shows the page of index k turned. Pages the resizing tool saved are already turned, so they
// are shown as loaded while WorkChanged is 1.
void PresentTurned(TForm1& f, int k)
{
    Present(f, f.RightSlot(), k, f.WorkChanged == 0 ? ModeTurns(f.CheckedMode()) : 0);
}

// Modes "4" and "5": one turned page in the right slot.
void RotatedKey(TForm1& f, uint16_t key)
{
    EnableIfDisabled(f.Image2);
    if (AutoScaleOn(f))
        f.Image2->Hide();
    switch (key) {
    case VK_NEXT:
        ++f.PageIndex;
        if (Probe(f, f.PageIndex)) {
            PresentTurned(f, f.PageIndex);
        } else {
            f.WarningBeep();
            --f.PageIndex;
            f.Panel7->SetCaption("End Page");
        }
        break;
    case VK_PRIOR:
        --f.PageIndex;
        if (f.PageIndex == 0)
            PresentTurned(f, 0);
        else if (Probe(f, f.PageIndex))
            PresentTurned(f, f.PageIndex);
        break;
    case VK_HOME:
        f.PageIndex = 0;
        PresentTurned(f, 0);
        break;
    default:
        Jump(f, key);
        break;
    }
}

bool IsPageKey(uint16_t key)
{
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        return true;
    default:
        return false;
    }
}

}   // namespace

void TForm1::FormKeyDown(Component*, uint16_t& Key, TShiftState Shift)
{
    // A press runs the page action it is mapped to, as that action's own key. The Page Up presses a
    // jump injects are the program's own and need no lookup.
    const uint16_t key = Shift.Injected ? Key : PedalActionKey(Key, Shift);
    if (!IsPageKey(key))
        return;
    // Each branch tests its check mark when it is reached; exactly one of them acts.
    if (mnuDualPage->Checked()) {
        if (FirstPageGuard(*this, key))
            return;
        TwoPageKey(*this, key);
    }
    if (mnuDispLeft->Checked()) {
        if (FirstPageGuard(*this, key))
            return;
        SinglePageKey(*this, key, LeftSlot());
    }
    if (mnuDispRight->Checked() || mnuDispCenter->Checked()) {
        if (FirstPageGuard(*this, key))
            return;
        SinglePageKey(*this, key, RightSlot());
    }
    if (mnuDispCW->Checked() || mnuDispCCW->Checked()) {
        if (FirstPageGuard(*this, key))
            return;
        RotatedKey(*this, key);
    }
}

void TForm1::WarningBeep()
{
    if (mnuWarn->Checked())
        Application->Beep(MB_OK);
}

void TForm1::mnuWarnClick(Component*)
{
    if (mnuWarn->Checked()) {
        mnuWarn->SetChecked(false);
        MoveAlm = "1";
    } else {
        mnuWarn->SetChecked(true);
        MoveAlm = "0";
    }
}
