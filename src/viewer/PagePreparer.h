#pragma once
// Pages made ready before they are asked for: worker threads load a page file, turn it and
// resample it into an overlay of a slot's size, exactly as a page turn does on the window's
// thread, and keep the results in a bounded cache. A page turn that finds its page ready only
// swaps the bitmaps in.
//
// A result is used only while its file is the file it was made from: it is keyed by the path and
// by what the file system says of the file (device, inode, size, modification time), so a page
// saved over is read afresh. Nothing is written anywhere.
//
// The memory bound covers the pages kept and what the workers keep from one page to the next (the
// storage of their quarter turns), and whatever else its owner says it holds for pages (HoldOutside).
#include "core/Files.h"
#include "image/Bitmap.h"
#include "image/PageRenderer.h"
#include "imaging/ImgFlip.h"
#include "imaging/resample.h"
#include "viewer/Layout.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What one slot shows of one page file.
struct PageRecipe {
    std::string path;        // as the viewer builds it (matched without regard to letter case)
    int turns = 0;           // quarter turns counter-clockwise applied after loading: 0, 1 or 3
    bool scaled = false;     // auto-scale on: an overlay is made and the page left at 24 bits
    int overlayWidth = 0;    // the overlay bitmap's size, when scaled
    int overlayHeight = 0;
    bool keepRatio = false;  // the overlay keeps the page's proportions ("비율 유지")
    bool inverted = false;   // night mode: the page's colours inverted after the turn, the
                             // overlay made black before the page is resampled into it
    // When scaled, the document the page was imported from draws the overlay's page itself
    // (page documentPage of it); the page file is resampled only when it cannot.
    std::shared_ptr<PageRenderer> renderer = nullptr;
    int documentPage = -1;
    Rect crop{};             // margin crop: the part of the page as loaded that is kept (before
                             // the turn); empty: the whole page

    // The same page bitmap, whatever the overlay's size.
    bool SamePage(const PageRecipe& o) const
    {
        return path == o.path && turns == o.turns && scaled == o.scaled && inverted == o.inverted && crop == o.crop;
    }
    bool operator==(const PageRecipe& o) const
    {
        return SamePage(o) && overlayWidth == o.overlayWidth && overlayHeight == o.overlayHeight &&
            keepRatio == o.keepRatio && renderer == o.renderer && documentPage == o.documentPage;
    }
};

// The stamp of the page file a path names (found without regard to letter case, through names when
// given); false when there is no such regular file.
bool StampPageFile(const std::string& path, FileStamp& stamp, FolderNameCache* names = nullptr);

// The bitmaps a page turn leaves in a slot: the page image's (loaded, turned, and at 24 bits when
// scaled) and the overlay's (when scaled).
struct PreparedPage {
    PageRecipe recipe;
    Bitmap page;
    Bitmap overlay;
    PageRenderRequest part;   // the part of the document's page the page shows (DocumentPart)
};

// A page file as loaded and cut to its margin crop (PageCropBox of the score's box; empty: not
// cut), and the part of the document's page documentPage that it shows. Errors propagate.
Bitmap LoadCutPage(const std::string& path, const Rect& scoreBox, int documentPage, PageRenderRequest& part,
                   FolderNameCache* names = nullptr);

// Makes a page by the recipe, as a page key does: load, crop, turn, invert in night mode, resample into
// an overlay bitmap sized height first, then width (or have the document draw the overlay's page,
// when the recipe names one). Errors propagate.
void MakePreparedPage(const PageRecipe& recipe, PreparedPage& made, ResampleContext& resample, TurnScratch& turn,
                      FolderNameCache* names = nullptr);

class PagePreparer {
public:
    // memoryBudget: bytes kept at most; threads: workers (at least 1). The resampler's context and
    // the folder names are the owner's and outlive the preparer.
    PagePreparer(size_t memoryBudget, int threads, ResampleContext& resample, FolderNameCache* names = nullptr);
    ~PagePreparer();   // stops the workers; a page being made is finished first
    PagePreparer(const PagePreparer&) = delete;
    PagePreparer& operator=(const PagePreparer&) = delete;

    // What to have ready, most wanted first. Pages not wanted stay until room is needed.
    void Want(const std::vector<PageRecipe>& recipes);
    // Forgets every prepared page and what was wanted.
    void Drop();

    // A ready page for the recipe whose file is unchanged since it was made: the exact recipe, or
    // another overlay size of the same page when there is no exact one (the caller checks the
    // overlay's size). A page being made right now is waited for, since it is nearer done than one
    // begun afresh; one not begun is left to the caller, who makes it at once.
    bool Take(const PageRecipe& recipe, PreparedPage& out);
    // A bitmap no longer shown: freed off the window's thread, once there are pages to make again
    // (while the window is idle).
    void Recycle(Bitmap&& bitmap);

    // Bytes the owner keeps for pages besides (the storage of its own quarter turns), counted
    // against the bound.
    void HoldOutside(size_t bytes);

    // Nothing wanted is left to make (made, failed, or no room for it).
    bool Idle() const;
    void WaitIdle() const;
    // Bytes counted against the bound: pages kept, the workers' scratch storage, HoldOutside.
    size_t MemoryUsed() const;
    // How many times Take has given a page.
    size_t Served() const;

private:
    struct Entry {
        PreparedPage made;
        FileStamp stamp;
        size_t bytes = 0;
        uint64_t lastUse = 0;
    };
    enum class State { Waiting, Making, Done };
    struct Wanted {
        PageRecipe recipe;
        State state = State::Waiting;
    };

    void Work(size_t worker);
    size_t HeldUnlocked() const;   // everything counted besides the pages
    // Under the lock: a ready entry for the recipe with the given stamp.
    Entry* Find(const PageRecipe& recipe, const FileStamp& stamp, bool anySize);
    bool IsWanted(const PageRecipe& recipe) const;
    // Makes room for `bytes` by dropping unwanted entries, oldest use first; false when not enough.
    bool MakeRoom(size_t bytes);

    const size_t budget_;
    ResampleContext& resample_;
    FolderNameCache* names_;
    std::vector<size_t> scratchBytes_;   // by worker
    size_t outside_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::list<Entry> entries_;
    std::vector<Wanted> wanted_;
    std::vector<Bitmap> recycled_;
    size_t used_ = 0;
    uint64_t clock_ = 0;
    size_t served_ = 0;
    uint64_t epoch_ = 0;   // bumped by Drop: work begun before it is not kept
    int making_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};
