// The pages the next keys show, made ahead while the player reads.
//
// After every command, and whenever the window is idle, the pages that Page Down, Page Up and the
// Segno and Coda jumps would show are handed to the preparer, for the mode shown, the auto-scale
// state and the slots' sizes as they are. A page key then finds its page loaded, turned and
// resampled, and only swaps the bitmaps in; every other step (headers, visibility, beeps) runs as
// it always does.
//
// The pre-concert check makes every page of the score through the same steps, one at a time.
#include "viewer/ViewerCore.h"

#include "viewer/PageCrop.h"
#include "viewer/PageFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// What a page key makes of the page of index k, read from path, in a slot now: turns, auto-scale,
// the overlay's size, and whether the score's document draws it.
PageRecipe RecipeFor(const ViewerCore& v, Slot slot, int k, const std::string& path, int turns)
{
    PageRecipe recipe;
    recipe.path = path;
    recipe.turns = turns;
    recipe.scaled = v.autoScaleOn_;
    recipe.inverted = v.settings_.nightMode;
    recipe.crop = v.Crop();
    if (recipe.scaled) {
        const Rect area = v.DevicePageArea(slot);
        recipe.overlayWidth = area.width;
        recipe.overlayHeight = area.height;
        recipe.keepRatio = v.settings_.keepProportions;
        if (v.DocumentDraws()) {
            recipe.renderer = v.renderer_;
            recipe.documentPage = k;
        }
    }
    return recipe;
}

// Quarter turns a page key gives the page it shows in the right slot: none outside the turned
// modes, and none to pages the resizing tool saved already turned.
int RightSlotTurns(const ViewerCore& v) { return v.workChanged_ ? 0 : ModeTurns(v.mode_); }

}  // namespace

Rect ViewerCore::Crop() const
{
    return settings_.marginCrop && !cropFor_.empty() && cropFor_ == workBase_ ? cropBox_ : Rect{};
}

void ViewerCore::EnsureCropBox()
{
    // Keyed by the pages' names in the work folder, known before page 1 of a new score is shown.
    if (!settings_.marginCrop || !scoreLoaded_ || workBase_.empty() || cropFor_ == workBase_)
        return;
    // One box for the whole score, so its pages keep one size: the union of the content of up to
    // eight pages spread over the score, each read once (a long score, or one whose pages are still
    // being made, is not read whole while the musician waits). A page whose ink reaches beyond it
    // is cut to its own content too (PageCropBox). A page that cannot be read, or is not made yet,
    // adds nothing.
    constexpr int kSampled = 8;
    const int count = std::max(1, pageCount_);
    const int sampled = std::min(count, kSampled);
    Rect box;
    int width = 0, height = 0;
    for (int i = 0; i < sampled; ++i) {
        const int k = sampled == 1 ? 0 : static_cast<int>(static_cast<int64_t>(i) * (count - 1) / (sampled - 1));
        if (incoming_ && IncomingIndex(PagePath(k)) >= 0 && !incoming_->Ready(k))
            continue;
        try {
            // Named from the work copies' base: known before page 1 of a new score is shown.
            const Bitmap page = LoadPageFile(k == 0 ? workBase_ + ".BMP" : NumberedPagePath(workBase_, k), &names_);
            box = UnionBox(box, FindContentBox(page));
            width = std::max(width, page.Width());
            height = std::max(height, page.Height());
        } catch (...) {
        }
    }
    cropBox_ = WithMargin(box, width, height);
    cropFor_ = workBase_;
}

bool ViewerCore::TakePrepared(Slot slot, int k, const std::string& path, int turns, PreparedPage& ready)
{
    if (!preparer_ || !preparer_->Take(RecipeFor(*this, slot, k, path, turns), ready))
        return false;
    // The bitmap leaving the slot goes to the preparer, which frees it while the window is idle:
    // memory given back now would make this key wait.
    SetPage(slot, std::move(ready.page));
    return true;
}

std::vector<PageRecipe> ViewerCore::NextPieceRecipes(int piece) const
{
    std::vector<PageRecipe> recipes;
    // A BMP piece named by its page 1 is read where it lies, page by page as its opening will
    // show them. Other pieces open as they always do: a folder is looked into only when it opens,
    // an import makes its pages then, and the margin crop's box is found from the work copies.
    if (piece < 0 || piece >= static_cast<int>(programme_.size()) || settings_.marginCrop)
        return recipes;
    const std::string& score = programme_[static_cast<size_t>(piece)].path;
    if (score.size() <= 4 || LowerCaseAscii(score.substr(score.size() - 4)) != ".bmp" ||
        (options_.importer && options_.importer->Imports(score)))
        return recipes;
    const auto add = [&](Slot slot, int k, int turns) {
        PageRecipe recipe = RecipeFor(*this, slot, k, k == 0 ? score : NumberedPagePath(CutLastFour(score), k), turns);
        // The piece on show may be drawn by its document; this one is a BMP score.
        recipe.renderer = nullptr;
        recipe.documentPage = -1;
        recipes.push_back(std::move(recipe));
    };
    // As the opening presents them: page 1 in the mode's slot, turned as the mode turns; page 2
    // beside it in two pages.
    add(ShowsLeftSlot(mode_) ? Slot::Left : Slot::Right, 0, ModeTurns(mode_));
    if (mode_ == DisplayMode::TwoPages)
        add(Slot::Right, 1, 0);
    return recipes;
}

void ViewerCore::TakeNextPiece(int piece)
{
    ahead_.clear();
    if (!preparer_)
        return;
    const std::vector<PageRecipe> recipes = NextPieceRecipes(piece);
    for (size_t k = 0; k < recipes.size(); ++k) {
        AheadPage ahead;
        ahead.index = static_cast<int>(k);
        // Stamped before the take, which finds the page only if its file is still the one it was
        // made from.
        if (StampPageFile(recipes[k].path, ahead.stamp, &names_) && preparer_->Take(recipes[k], ahead.page))
            ahead_.push_back(std::move(ahead));
    }
}

bool ViewerCore::TakeNextPiecePage(Slot slot, int k, int turns, PreparedPage& ready)
{
    const auto found = std::find_if(ahead_.begin(), ahead_.end(), [k](const AheadPage& a) { return a.index == k; });
    if (found == ahead_.end())
        return false;
    // Used only as this slot would make it now, from a score file unchanged since it was made, and
    // only once its work copy is there: the copy was made from that very file.
    const PageRecipe& made = found->page.recipe;
    FileStamp source, copy;
    if (!(made == RecipeFor(*this, slot, k, made.path, turns) && StampPageFile(made.path, source, &names_) &&
          source == found->stamp && StampPageFile(loading_, copy, &names_) && copy.size == source.size))
        return false;
    ready = std::move(found->page);
    ahead_.erase(found);
    SetPage(slot, std::move(ready.page));
    return true;
}

void ViewerCore::DropNextPiece()
{
    // Freed off the window's thread, as pages leaving a slot are.
    for (AheadPage& ahead : ahead_) {
        preparer_->Recycle(std::move(ahead.page.page));
        preparer_->Recycle(std::move(ahead.page.overlay));
    }
    ahead_.clear();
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
    EnsureCropBox();
    const bool twoPages = mode_ == DisplayMode::TwoPages;
    const Slot single = mode_ == DisplayMode::Left ? Slot::Left : Slot::Right;
    const int turns = RightSlotTurns(*this);

    // Pages kept for another view (mode, turn, auto-scale, slot sizes, score) are of no more use.
    const PageRecipe probeL = RecipeFor(*this, Slot::Left, 0, std::string(), 0);
    const PageRecipe probeR = RecipeFor(*this, Slot::Right, 0, std::string(), turns);
    const std::string view = DisplayModeCode(mode_) + std::to_string(turns) + std::to_string(workChanged_) +
        std::to_string(probeL.scaled) + std::to_string(probeL.keepRatio) + std::to_string(probeL.inverted) + " " +
        std::to_string(probeL.crop.left) + "," + std::to_string(probeL.crop.top) + "," + std::to_string(probeL.crop.width) +
        "," + std::to_string(probeL.crop.height) + " " + std::to_string(probeL.overlayWidth) +
        "x" + std::to_string(probeL.overlayHeight) + " " + std::to_string(probeR.overlayWidth) + "x" +
        std::to_string(probeR.overlayHeight) + " " + firstPageFile_ + "|" + pageBase_ + "|" +
        std::to_string(reinterpret_cast<uintptr_t>(probeL.renderer.get()));
    if (view != preparedFor_) {
        preparer_->Drop();
        preparedFor_ = view;
        wanted_.clear();
    }

    std::vector<PageRecipe> recipes;
    const auto add = [&](Slot slot, int k) {
        // A page still being made is prepared once it is there.
        if (k >= 0 && !(incoming_ && IncomingIndex(PagePath(k)) >= 0 && !incoming_->Ready(k)))
            recipes.push_back(RecipeFor(*this, slot, k, PagePath(k), slot == Slot::Left ? 0 : turns));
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
    // On the piece's last spread Page Down opens the next piece of the programme: its first spread
    // is made too, after the pages of the piece on show.
    if (piece_ >= 0 && (endShown_ || pageIndex_ + (twoPages ? 2 : 1) >= pageCount_))
        for (PageRecipe& recipe : NextPieceRecipes(piece_ + 1))
            recipes.push_back(std::move(recipe));
    if (recipes == wanted_)
        return;
    wanted_ = recipes;
    preparer_->Want(recipes);
}

void ViewerCore::CheckScorePages(PageCheckReport& report)
{
    EnsureCropBox();
    // The slot a page key shows a page in first, and the turns it gives it there.
    const Slot slot = mode_ == DisplayMode::TwoPages || mode_ == DisplayMode::Left ? Slot::Left : Slot::Right;
    const int turns = slot == Slot::Left ? 0 : RightSlotTurns(*this);
    const std::unique_ptr<ProgressWindow> progress =
        options_.progress ? options_.progress(ProgressJob::CheckingPages, false) : nullptr;
    // Page 1 is always shown, as Home shows it; later pages up to the first gap, as Page Down finds
    // them. Pages of an imported score still being made are checked as each arrives.
    int total = 1;
    if (incoming_)
        total = std::max(1, pageCount_);
    else
        while (PageExists(PagePath(total)))
            ++total;

    report.failedPages.clear();
    // Storage of its own, so the turn the view keeps and the pages made ahead are left alone; one
    // page is held at a time.
    TurnScratch turn;
    for (int k = 0; k < total; ++k) {
        if (progress)
            progress->Step(k, total);
        if (k > 0 && incoming_ && !PageExists(PagePath(k))) {
            total = k;   // the score ends before a page that could not be made
            break;
        }
        PreparedPage made;
        const auto start = std::chrono::steady_clock::now();
        try {
            MakePreparedPage(RecipeFor(*this, slot, k, PagePath(k), turns), made, *resample_, turn, &names_);
        } catch (...) {
            // Whatever stops a page from being made (unreadable, not a bitmap, too large for
            // memory) is what a page key would report on stage.
            report.failedPages.push_back(k + 1);
            continue;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (report.slowestPage == 0 || ms > report.slowestMilliseconds) {
            report.slowestPage = k + 1;
            report.slowestMilliseconds = ms;
            report.slowestPiece = piece_ >= 0 ? programme_[static_cast<size_t>(piece_)].name : std::string();
        }
    }
    if (progress)
        progress->Step(total, total);
    report.pagesChecked = total;
}

void ViewerCore::CheckPages()
{
    PageCheckReport report;
    if (piece_ < 0) {
        CheckScorePages(report);
    } else {
        // Every piece of the programme opened in turn as a key would open it, its pages made; then the
        // piece on show opened again at its page. A piece that does not open is listed so.
        const int current = piece_, index = pageIndex_;
        // The places kept are the musician's: the piece on show keeps its own, no other changes.
        RememberScore();
        checkingProgramme_ = true;
        const size_t said = update_.effects.size();
        for (int j = 0; j < static_cast<int>(programme_.size()); ++j) {
            PageCheckReport::Piece piece;
            piece.name = programme_[static_cast<size_t>(j)].name;
            piece.opened = piece_ == j || OpenPieceFrom(j, 0, Landing::First);
            if (piece.opened) {
                PageCheckReport one = report;
                CheckScorePages(one);
                piece.pagesChecked = one.pagesChecked;
                piece.failedPages = one.failedPages;
                report.slowestPage = one.slowestPage;
                report.slowestMilliseconds = one.slowestMilliseconds;
                report.slowestPiece = one.slowestPiece;
                report.pagesChecked += one.pagesChecked;
            }
            report.pieces.push_back(std::move(piece));
        }
        if (piece_ != current)
            OpenPieceFrom(current, 0, Landing::First);
        checkingProgramme_ = false;
        // The report names the pieces that do not open: no message of their own besides.
        update_.effects.erase(std::remove_if(update_.effects.begin() + static_cast<std::ptrdiff_t>(said),
                                             update_.effects.end(),
                                             [](const Effect& e) {
                                                 return e.kind == Effect::Kind::Message &&
                                                     e.message == MessageKind::PieceFailed;
                                             }),
                              update_.effects.end());
        if (piece_ == current)
            ShowPageAt(index);
    }

    Effect e;
    e.kind = Effect::Kind::Message;
    e.message = MessageKind::PagesChecked;
    e.check = std::move(report);
    update_.effects.push_back(std::move(e));
}
