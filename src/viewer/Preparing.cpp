// The pages the next keys show, made ahead while the player reads.
//
// After every command, and whenever the window is idle, the pages that Page Down, Page Up and the
// Segno and Coda jumps would show are handed to the preparer, for the mode shown, the auto-scale
// state and the slots' sizes as they are. A page key then finds its page loaded, turned and
// resampled, and only swaps the bitmaps in; every other step (headers, visibility, beeps) runs as
// it always does.
#include "viewer/ViewerCore.h"

#include "viewer/PageFiles.h"

#include <cstdlib>

namespace {

// What a page key makes of a page file in a slot now: turns, auto-scale, the overlay's size.
PageRecipe RecipeFor(const ViewerCore& v, Slot slot, const std::string& path, int turns)
{
    PageRecipe recipe;
    recipe.path = path;
    recipe.turns = turns;
    recipe.scaled = v.autoScaleOn_;
    recipe.inverted = v.settings_.nightMode;
    if (recipe.scaled) {
        const Rect area = v.DevicePageArea(slot);
        recipe.overlayWidth = area.width;
        recipe.overlayHeight = area.height;
        recipe.keepRatio = v.settings_.keepProportions;
    }
    return recipe;
}

// Quarter turns a page key gives the page it shows in the right slot: none outside the turned
// modes, and none to pages the resizing tool saved already turned.
int RightSlotTurns(const ViewerCore& v) { return v.workChanged_ ? 0 : ModeTurns(v.mode_); }

}  // namespace

bool ViewerCore::TakePrepared(Slot slot, const std::string& path, int turns, PreparedPage& ready)
{
    if (!preparer_ || !preparer_->Take(RecipeFor(*this, slot, path, turns), ready))
        return false;
    // The bitmap leaving the slot goes to the preparer, which frees it while the window is idle:
    // memory given back now would make this key wait.
    SetPage(slot, std::move(ready.page));
    return true;
}

void ViewerCore::DropPrepared()
{
    if (preparer_)
        preparer_->Drop();
    preparedFor_.clear();
    wanted_.clear();
}

void ViewerCore::PrepareNeighbours()
{
    if (!preparer_ || !scoreLoaded_ || shutDown_)
        return;
    const bool twoPages = mode_ == DisplayMode::TwoPages;
    const Slot single = mode_ == DisplayMode::Left ? Slot::Left : Slot::Right;
    const int turns = RightSlotTurns(*this);

    // Pages kept for another view (mode, turn, auto-scale, slot sizes, score) are of no more use.
    const PageRecipe probeL = RecipeFor(*this, Slot::Left, std::string(), 0);
    const PageRecipe probeR = RecipeFor(*this, Slot::Right, std::string(), turns);
    const std::string view = DisplayModeCode(mode_) + std::to_string(turns) + std::to_string(workChanged_) +
        std::to_string(probeL.scaled) + std::to_string(probeL.keepRatio) + std::to_string(probeL.inverted) + " " + std::to_string(probeL.overlayWidth) +
        "x" + std::to_string(probeL.overlayHeight) + " " + std::to_string(probeR.overlayWidth) + "x" +
        std::to_string(probeR.overlayHeight) + " " + firstPageFile_ + "|" + pageBase_;
    if (view != preparedFor_) {
        preparer_->Drop();
        preparedFor_ = view;
        wanted_.clear();
    }

    std::vector<PageRecipe> recipes;
    const auto add = [&](Slot slot, int k) {
        if (k >= 0)
            recipes.push_back(RecipeFor(*this, slot, PagePath(k), slot == Slot::Left ? 0 : turns));
    };
    const int p = pageIndex_;
    const int jumps[2] = {jumpSet_[0] ? JumpPage(jumpText_[0]) : 0, jumpSet_[1] ? JumpPage(jumpText_[1]) : 0};
    if (twoPages) {
        // The view slides by one page: Page Down shows p+1 and p+2, Page Up p-1 and p. A jump to
        // page n ends on pages n-1 and n, after a first step that shows n and n+1.
        add(Slot::Left, p + 1);
        add(Slot::Right, p + 2);
        if (p >= 1) {
            add(Slot::Left, p - 1);
            add(Slot::Right, p);
        }
        for (int n : jumps)
            if (n >= 1) {
                add(Slot::Left, n - 2);
                add(Slot::Right, n - 1);
            }
        for (int n : jumps)
            if (n >= 1) {
                add(Slot::Left, n - 1);
                add(Slot::Right, n);
            }
    } else {
        // A jump to page n shows it after one step. Half a page turned: either key shows a page whole,
        // p + 1 or p.
        add(single, p + 1);
        add(single, halfShown_ ? p : p - 1);
        for (int n : jumps)
            if (n >= 1)
                add(single, n - 1);
    }
    if (recipes == wanted_)
        return;
    wanted_ = recipes;
    preparer_->Want(recipes);
}
