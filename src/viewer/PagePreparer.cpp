#include "viewer/PagePreparer.h"

#include "core/Files.h"
#include "imaging/ImgFlip.h"
#include "imaging/ImgInvert.h"
#include "viewer/OverlayFit.h"
#include "viewer/PageCrop.h"
#include "viewer/PageFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

bool StampPageFile(const std::string& path, FileStamp& stamp, FolderNameCache* names)
{
    struct stat st {};
    if (path.empty() || ::stat((names ? ResolvePath(path, *names) : ResolvePath(path)).c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return false;
    stamp = StampOf(st);
    return true;
}

Bitmap LoadCutPage(const std::string& path, const Rect& scoreBox, int documentPage, PageRenderRequest& part,
                   FolderNameCache* names)
{
    Bitmap page = LoadPageFile(path, names);
    const Rect crop = PageCropBox(page, scoreBox);
    part = DocumentPart(documentPage, crop, page.Width(), page.Height());
    return crop.width > 0 ? CropPage(page, crop) : page;
}

void MakePreparedPage(const PageRecipe& recipe, PreparedPage& made, ResampleContext& resample, TurnScratch& turn,
                      FolderNameCache* names)
{
    made.recipe = recipe;
    made.page = LoadCutPage(recipe.path, recipe.crop, recipe.documentPage, made.part, names);
    if (recipe.turns != 0)
        ImgRotateTurns(made.page, recipe.turns, turn, resample.Pool());
    if (recipe.inverted)
        InvertColours(made.page);
    made.overlay = Bitmap();
    if (recipe.scaled) {
        MakeOverlayBitmap(made.overlay, recipe.overlayWidth, recipe.overlayHeight, recipe.inverted);
        if (!recipe.renderer ||
            !RenderOverlayBitmap(*recipe.renderer, made.part, recipe.turns, recipe.inverted, made.page,
                                 made.overlay, recipe.keepRatio, turn, resample.Pool()))
            FillOverlayBitmap(made.page, made.overlay, recipe.keepRatio, resample);
    }
}

namespace {

size_t BytesOf(const Bitmap& b) { return static_cast<size_t>(b.RowStride()) * static_cast<size_t>(b.Height()); }

}  // namespace

PagePreparer::PagePreparer(size_t memoryBudget, int threads, ResampleContext& resample, FolderNameCache* names)
    : budget_(memoryBudget), resample_(resample), names_(names), scratchBytes_(static_cast<size_t>(std::max(threads, 1)))
{
    for (size_t i = 0; i < scratchBytes_.size(); ++i)
        workers_.emplace_back([this, i] { Work(i); });
}

PagePreparer::~PagePreparer()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

void PagePreparer::Want(const std::vector<PageRecipe>& recipes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Wanted> next;
    for (const PageRecipe& r : recipes) {
        if (std::any_of(next.begin(), next.end(), [&](const Wanted& w) { return w.recipe == r; }))
            continue;
        // A page being made stays so. Any other is tried again (a page already made is found
        // ready and skipped; one the window made itself, or that failed, is made anew).
        Wanted w{r, State::Waiting};
        for (const Wanted& old : wanted_)
            if (old.recipe == r && old.state == State::Making)
                w.state = State::Making;
        next.push_back(std::move(w));
    }
    wanted_ = std::move(next);
    changed_.notify_all();
}

void PagePreparer::Drop()
{
    std::list<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dropped.swap(entries_);
        used_ = 0;
        wanted_.clear();
        ++epoch_;
        changed_.notify_all();
    }
    // The pages go with `dropped`, here; a page image may still share their storage.
}

PagePreparer::Entry* PagePreparer::Find(const PageRecipe& recipe, const FileStamp& stamp, bool anySize)
{
    for (Entry& e : entries_)
        if (e.stamp == stamp && e.made.recipe == recipe)
            return &e;
    if (anySize)
        for (Entry& e : entries_)
            if (e.stamp == stamp && e.made.recipe.SamePage(recipe))
                return &e;
    return nullptr;
}

bool PagePreparer::IsWanted(const PageRecipe& recipe) const
{
    return std::any_of(wanted_.begin(), wanted_.end(), [&](const Wanted& w) { return w.recipe == recipe; });
}

size_t PagePreparer::HeldUnlocked() const
{
    size_t held = outside_;
    for (size_t b : scratchBytes_)
        held += b;
    return held;
}

void PagePreparer::HoldOutside(size_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    outside_ = bytes;
}

bool PagePreparer::MakeRoom(size_t bytes)
{
    while (used_ + HeldUnlocked() + bytes > budget_) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (!IsWanted(it->made.recipe) && (oldest == entries_.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        if (oldest == entries_.end())
            return false;
        used_ -= oldest->bytes;
        entries_.erase(oldest);
    }
    return true;
}

bool PagePreparer::Take(const PageRecipe& recipe, PreparedPage& out)
{
    FileStamp stamp;
    if (!StampPageFile(recipe.path, stamp, names_))
        return false;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (Entry* e = Find(recipe, stamp, true)) {
            e->lastUse = ++clock_;
            ++served_;
            out = e->made;   // shares the storage: nothing is copied
            return true;
        }
        bool making = false;
        for (Wanted& w : wanted_) {
            if (w.state == State::Making && w.recipe.SamePage(recipe))
                making = true;
            else if (w.state == State::Waiting && w.recipe == recipe)
                w.state = State::Done;   // the caller makes it now; no worker begins it too
        }
        if (!making)
            return false;
        changed_.wait(lock);
    }
}

void PagePreparer::Recycle(Bitmap&& bitmap)
{
    // Not freed at once: the worker frees it when it next has pages to make, while the window is
    // idle. Giving back a page's memory holds the process's memory map, which would stall the key
    // being handled right now at its next page fault.
    std::lock_guard<std::mutex> lock(mutex_);
    recycled_.push_back(std::move(bitmap));
}

bool PagePreparer::Idle() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return making_ == 0 &&
        std::none_of(wanted_.begin(), wanted_.end(), [](const Wanted& w) { return w.state == State::Waiting; });
}

void PagePreparer::WaitIdle() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] {
        return making_ == 0 &&
            std::none_of(wanted_.begin(), wanted_.end(), [](const Wanted& w) { return w.state == State::Waiting; });
    });
}

size_t PagePreparer::MemoryUsed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return used_ + HeldUnlocked();
}

size_t PagePreparer::Served() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return served_;
}

void PagePreparer::Work(size_t worker)
{
    // Kept from one page to the next: a turned page takes this storage and leaves its own.
    TurnScratch turn;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_)
            return;
        auto next = std::find_if(wanted_.begin(), wanted_.end(), [](const Wanted& w) { return w.state == State::Waiting; });
        if (next == wanted_.end()) {
            changed_.wait(lock);
            continue;
        }
        if (!recycled_.empty()) {
            std::vector<Bitmap> freed;
            freed.swap(recycled_);
            lock.unlock();
            freed.clear();
            lock.lock();
            continue;
        }
        next->state = State::Making;
        const PageRecipe recipe = next->recipe;
        const uint64_t epoch = epoch_;
        ++making_;
        lock.unlock();

        // The file is stamped before and after: a page saved over while it was read is not kept.
        PreparedPage made;
        FileStamp before, after;
        bool ok = false;
        bool ready = false;
        if (StampPageFile(recipe.path, before, names_)) {
            lock.lock();
            ready = Find(recipe, before, false) != nullptr;
            lock.unlock();
            if (!ready) {
                try {
                    MakePreparedPage(recipe, made, resample_, turn, names_);
                    ok = StampPageFile(recipe.path, after, names_) && after == before;
                } catch (...) {
                    // The window's own page turn meets the same error and reports it.
                }
            }
        }

        const size_t scratch = turn.Bytes();
        lock.lock();
        scratchBytes_[worker] = scratch;
        --making_;
        for (Wanted& w : wanted_)
            if (w.recipe == recipe && w.state == State::Making)
                w.state = State::Done;
        if (ok && epoch == epoch_) {
            const size_t bytes = BytesOf(made.page) + BytesOf(made.overlay);
            // An entry of the same recipe is of an older file.
            entries_.remove_if([&](const Entry& e) {
                if (!(e.made.recipe == recipe))
                    return false;
                used_ -= e.bytes;
                return true;
            });
            if (MakeRoom(bytes)) {
                entries_.push_back(Entry{std::move(made), before, bytes, ++clock_});
                used_ += bytes;
            } else {
                // Less wanted pages would not fit either.
                for (Wanted& w : wanted_)
                    if (w.state == State::Waiting)
                        w.state = State::Done;
            }
        }
        changed_.notify_all();
        // A page not kept is freed without the lock held (a kept one has been moved out).
        lock.unlock();
        made = PreparedPage();
        lock.lock();
    }
}
