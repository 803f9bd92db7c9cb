// The pages the next keys show, made ready while the player reads.
//
// Whenever the window goes idle, the pages that Page Down, Page Up and the Segno and Coda jumps
// would show are handed to the preparer, for the checked mode, the auto-scale state and the slots'
// sizes as they are. A page key then finds its page loaded, turned and resampled, and only swaps
// the bitmaps in: every step around it (labels, visibility, beeps, the overlay control made anew,
// the pending messages let through after each overlay) runs as it always does, in the same order.
//
// FOLIVANT_PREPARE=0 turns preparing off. The settings file's PreparedPagesMB (in the program's
// section) bounds the memory the prepared pages take, 256 MB unless it says otherwise.
#include "mainwindow/MainUnit.h"

#include "dialogs/Coda.h"
#include "core/IniFile.h"
#include "viewer/PagePreparer.h"

#include <cstdlib>
#include <string>

namespace {

constexpr long kDefaultPreparedMegabytes = 256;

bool PreparingWanted()
{
    const char* setting = std::getenv("FOLIVANT_PREPARE");
    return !(setting && std::string(setting) == "0");
}

// A jump's page number as its box holds it, or 0 when the box holds no page number.
int JumpPage(const Edit* box)
{
    if (!box)
        return 0;
    const std::string& text = box->Text();
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    return (!text.empty() && *end == '\0' && n >= 1 && n <= 1000000) ? static_cast<int>(n) : 0;
}

// Quarter turns a page key gives the page it shows in the right slot: none outside the rotated
// modes, and none to pages the resizing tool saved already turned.
int RightSlotTurns(const TForm1& f)
{
    return f.WorkChanged == 0 ? ModeTurns(f.CheckedMode()) : 0;
}

}  // namespace

void TForm1::StartPreparing()
{
    if (!PreparingWanted())
        return;
    const std::string setting = IniFile(SettingsFile()).ReadString(kSettingsSection, "PreparedPagesMB", "");
    char* end = nullptr;
    long megabytes = std::strtol(setting.c_str(), &end, 10);
    if (setting.empty() || *end != '\0' || megabytes < 1)
        megabytes = kDefaultPreparedMegabytes;
    if (megabytes > (1L << 20))
        megabytes = 1L << 20;
    preparer_ = std::make_unique<PagePreparer>(static_cast<size_t>(megabytes) << 20);
    Application->SetOnIdle([this] {
        try {
            PrepareNeighbours();
        } catch (...) {
            // Preparing is only ever a head start: a page key makes whatever is not ready.
        }
    });
}

PageRecipe TForm1::RecipeFor(bool leftSlot, const std::string& path, int turns) const
{
    PageRecipe recipe;
    recipe.path = path;
    recipe.turns = turns;
    recipe.scaled = mnuScale->Checked();
    if (recipe.scaled) {
        // A new overlay is client-aligned in its slot, so it covers what the slot's edges leave.
        // Its bitmap is made in the screen's own pixels.
        const Panel* slot = leftSlot ? Panel1 : Panel2;
        int left = 0, top = 0, width = 0, height = 0;
        slot->ClientAlignedRect(left, top, width, height);
        recipe.overlayWidth = slot->DevicePixels(width);
        recipe.overlayHeight = slot->DevicePixels(height);
        recipe.keepRatio = mnuKeepRatio->Checked();
    }
    return recipe;
}

bool TForm1::TakePrepared(const PageSlot& slot, const std::string& path, int turns, PreparedPage& ready)
{
    if (!preparer_ || !preparer_->Take(RecipeFor(slot.left, path, turns), ready))
        return false;
    // The bitmaps leaving the slot are swapped out and handed to the preparer, which frees them
    // while the window is idle: memory given back or touched afresh now would make this key
    // wait. The overlay step discards the emptied overlay as it would the full one.
    Bitmap shown;
    shown.Swap(slot.image->Picture()->Bitmap());
    preparer_->Recycle(std::move(shown));
    Image* overlayShown = slot.left ? ScaleImageL : ScaleImageR;
    if (ready.recipe.scaled && (slot.left ? ScaledL : ScaledR) == 1 && overlayShown) {
        shown.Swap(overlayShown->Picture()->Bitmap());
        preparer_->Recycle(std::move(shown));
    }
    slot.image->Picture()->Bitmap() = std::move(ready.page);
    slot.image->Picture()->Changed();
    return true;
}

void TForm1::DropPrepared()
{
    if (preparer_)
        preparer_->Drop();
    preparedFor_.clear();
    wanted_.clear();
}

void TForm1::PrepareNeighbours()
{
    if (!preparer_ || ScoreLoaded == 0)
        return;
    const bool twoPages = mnuDualPage->Checked();
    const bool leftOnly = mnuDispLeft->Checked();
    const int turns = RightSlotTurns(*this);

    // Pages kept for another view (mode, turn, auto-scale, slot sizes, score) are of no more use.
    const PageRecipe probeL = RecipeFor(true, std::string(), 0), probeR = RecipeFor(false, std::string(), turns);
    const std::string view = std::to_string(twoPages) + std::to_string(leftOnly) + std::to_string(turns) +
        std::to_string(WorkChanged) +
        std::to_string(probeL.scaled) + " " + std::to_string(probeL.overlayWidth) + "x" +
        std::to_string(probeL.overlayHeight) + " " + std::to_string(probeR.overlayWidth) + "x" +
        std::to_string(probeR.overlayHeight) + " " + FirstPageFile + "|" + PageBase;
    if (view != preparedFor_) {
        preparer_->Drop();
        preparedFor_ = view;
        wanted_.clear();
    }

    std::vector<PageRecipe> recipes;
    const auto add = [&](bool leftSlot, int k) {
        if (k >= 0)
            recipes.push_back(RecipeFor(leftSlot, PagePath(k), leftSlot ? 0 : turns));
    };
    const int p = PageIndex;
    const int jumps[2] = {JumpPage(Form3 ? Form3->Edit1 : nullptr), JumpPage(Form3 ? Form3->Edit2 : nullptr)};
    if (twoPages) {
        // The view slides by one page: Page Down shows p+1 and p+2, Page Up p-1 and p.
        add(true, p + 1);
        add(false, p + 2);
        if (p >= 1) {
            add(true, p - 1);
            add(false, p);
        }
        // A jump to page n ends on pages n-1 and n, after a first press that shows page n on the
        // left (and n+1 on the right, when no overlay lets the second press in first).
        for (int n : jumps)
            if (n >= 1) {
                add(true, n - 2);
                add(false, n - 1);
            }
        for (int n : jumps)
            if (n >= 1) {
                add(true, n - 1);
                add(false, n);
            }
    } else {
        const bool leftSlot = leftOnly;
        add(leftSlot, p + 1);
        add(leftSlot, p - 1);
        for (int n : jumps)
            if (n >= 1)
                add(leftSlot, n - 2);
        for (int n : jumps)
            if (n >= 1)
                add(leftSlot, n - 1);
    }
    if (recipes == wanted_)
        return;
    wanted_ = recipes;
    preparer_->Want(recipes);
}
