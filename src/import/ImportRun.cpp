// An import from start to end, on the job's own thread: the score file is opened, its pages
// counted and measured from their headers (no page is decoded before every page is known to fit
// the page limits, the memory budget and the disk), then decoding threads make the pages into the
// hidden folder, as many at a time as the memory budget allows. The first page that fails stops
// the others; a cancel stops them all.
#include "import/ImportJob.h"

#include "core/WorkFolders.h"
#include "image/Exception.h"
#include "image/FileReplace.h"
#include "import/PageCache.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <malloc.h>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

std::string PageFileName(const std::string& name, int index)
{
    return name + (index == 0 ? std::string() : std::to_string(index)) + ".BMP";
}

std::string WithSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// A page this large leaves its memory to the process when it is done: each decoding thread's
// allocator would otherwise keep what its largest page took, and the threads together would hold
// far more than the budget.
constexpr uint64_t kGiveBackAfterBytes = uint64_t(16) << 20;

bool FreeSpace(const std::string& folder, const ImportOptions& options, DiskSpace& space)
{
    return options.diskSpace ? options.diskSpace(folder, space) : QueryDiskSpace(folder, space);
}

// Memory the decoding threads share: a page is decoded once its share is free.
class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t total) : free_(total) {}

    // Waits until bytes are free and takes them; raises ImportCancelled when stopped meanwhile.
    void Take(uint64_t bytes, const CancelToken& stop)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (free_ < bytes) {
            if (stop.Cancelled())
                throw ImportCancelled{};
            freed_.wait_for(lock, std::chrono::milliseconds(20));
        }
        free_ -= bytes;
    }
    void Give(uint64_t bytes)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_ += bytes;
        freed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    uint64_t free_;
};

// A page's share of the budget, for as long as the page is being made.
class BudgetShare {
public:
    BudgetShare(MemoryBudget& budget, uint64_t bytes, const CancelToken& stop) : budget_(budget), bytes_(bytes)
    {
        budget_.Take(bytes_, stop);
    }
    ~BudgetShare() { budget_.Give(bytes_); }
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

private:
    MemoryBudget& budget_;
    uint64_t bytes_;
};

// Refuses the pages when the destination's disk cannot hold what they will likely take with the
// reserve left free.
void CheckDiskForAll(const std::vector<PagePlan>& plans, const std::string& folder, const ImportOptions& options)
{
    DiskSpace space;
    if (!FreeSpace(folder, options, space))
        return;   // no such folder: making the hidden folder fails and says so
    uint64_t estimate = 0;
    for (const PagePlan& plan : plans)
        estimate += PageFileBytes(plan.width, plan.height, plan.likelyBits);
    if (estimate + DiskReserve(space.total) > space.available)
        throw PageFailure{ImportFailure::DiskFull, 0};
}

// Decodes, converts and writes the pages on several threads.
class PageWriter {
public:
    PageWriter(ImportJob& job, const ScoreFile& score, const std::vector<PagePlan>& plans, std::string staging,
               std::vector<std::string> names, CacheEntryWriter* cache)
        : job_(job), options_(job.request.options), score_(score), plans_(plans), staging_(std::move(staging)),
          names_(std::move(names)), cache_(cache), budget_(options_.memoryBudget), fileMode_(DefaultFileMode())
    {
    }

    // Raises the first page's failure, or ImportCancelled.
    void Run()
    {
        const int cores = options_.threads > 0 ? options_.threads : int(std::thread::hardware_concurrency());
        const int threads = std::max(1, std::min(cores, int(plans_.size())));
        std::vector<std::thread> workers;
        workers.reserve(size_t(threads));   // no thread left unjoined by a failing growth
        try {
            for (int t = 0; t < threads; ++t)
                workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started do the work.
            if (workers.empty())
                throw;
        }
        for (std::thread& worker : workers)
            worker.join();
        if (failure_)
            throw *failure_;
        if (job_.stop.Cancelled())
            throw ImportCancelled{};
    }

private:
    void Work()
    {
        int index = -1;
        try {
            const std::unique_ptr<PageSource> source = OpenPages(score_, options_, job_.stop);
            while (!job_.stop.Cancelled() && (index = job_.queue.Take()) >= 0)
                Write(*source, index);
        } catch (const PageFailure& failure) {
            Fail(failure);
        } catch (const ImportCancelled&) {
        } catch (const std::bad_alloc&) {
            Fail({ImportFailure::OverMemoryBudget, index + 1});
        } catch (const EInvalidGraphic&) {   // the bitmap's own page limits
            Fail({ImportFailure::PageTooLarge, index + 1});
        } catch (const std::exception&) {   // whatever else a page raises fails the page, not the program
            Fail({ImportFailure::Damaged, index + 1});
        }
    }

    void Write(PageSource& source, int index)
    {
        const PagePlan& plan = plans_[size_t(index)];
        Make(source, index, plan);
#ifdef __GLIBC__
        if (plan.decodeBytes >= kGiveBackAfterBytes)
            ::malloc_trim(0);
#endif
        ++job_.done;
        job_.Report();
    }

    void Make(PageSource& source, int index, const PagePlan& plan)
    {
        const BudgetShare share(budget_, plan.decodeBytes, job_.stop);
        Bitmap page = ConvertPage(source.Decode(index, plan), job_.stop);
        const uint64_t bytes = PageFileBytes(page.Width(), page.Height(), page.BitsPerPixel());
        {
            // One page is written at a time: each write sees the space the one before it left.
            std::lock_guard<std::mutex> lock(writeMutex_);
            if (job_.stop.Cancelled())
                throw ImportCancelled{};
            if (!HasRoomFor(bytes))
                throw PageFailure{ImportFailure::DiskFull, index + 1};
            // Pages in the hidden folder can always be made again: they are not flushed one by one.
            const std::vector<uint8_t> file = page.SaveToMemory();
            ReplacementFile out(staging_ + names_[size_t(index)]);
            if (!out.Write(file.data(), file.size()) || !out.Commit(fileMode_, false))
                throw PageFailure{HasRoomFor(bytes) ? ImportFailure::WriteFailed : ImportFailure::DiskFull, index + 1};
            if (!job_.written.Written(index))
                throw PageFailure{ImportFailure::WriteFailed, index + 1};
            ++job_.decoded;
            if (cache_)
                cache_->Add(index, file);
        }
    }

    bool HasRoomFor(uint64_t bytes) const
    {
        DiskSpace space;
        return !FreeSpace(staging_, options_, space) || bytes + DiskReserve(space.total) <= space.available;
    }

    void Fail(const PageFailure& failure)
    {
        {
            std::lock_guard<std::mutex> lock(failureMutex_);
            if (!failure_)
                failure_ = failure;
        }
        job_.stop.Cancel();
    }

    ImportJob& job_;
    const ImportOptions& options_;
    const ScoreFile& score_;
    const std::vector<PagePlan>& plans_;
    const std::string staging_;
    const std::vector<std::string> names_;
    CacheEntryWriter* const cache_;
    MemoryBudget budget_;
    const mode_t fileMode_;
    std::mutex writeMutex_, failureMutex_;
    std::optional<PageFailure> failure_;
};

// A page of the cache that does not match its list.
struct CacheDamaged {};

// Copies the pages of a cache entry into the hidden folder in the order they are wanted; raises
// CacheDamaged at the first page that does not match (the pages copied before it stay made).
void CopyCachedPages(ImportJob& job, const CachedPages& cached, const std::string& staging,
                     const std::vector<std::string>& names)
{
    const mode_t mode = DefaultFileMode();
    for (int index; !job.stop.Cancelled() && (index = job.queue.Take()) >= 0;) {
        const std::optional<std::vector<uint8_t>> bytes = cached.Read(index);
        if (!bytes)
            throw CacheDamaged{};
        DiskSpace space;
        if (FreeSpace(staging, job.request.options, space) && bytes->size() + DiskReserve(space.total) > space.available)
            throw PageFailure{ImportFailure::DiskFull, index + 1};
        ReplacementFile out(staging + names[size_t(index)]);
        if (!out.Write(bytes->data(), bytes->size()) || !out.Commit(mode, false) || !job.written.Written(index))
            throw PageFailure{ImportFailure::WriteFailed, index + 1};
        ++job.done;
        job.Report();
    }
    if (job.stop.Cancelled())
        throw ImportCancelled{};
}

}   // namespace

void PageQueue::Reset(int count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    taken_.assign(size_t(std::max(count, 0)), 0);
    wanted_ = -1;
    focus_ = std::min(focus_, std::max(count - 1, 0));
}

int PageQueue::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int count = int(taken_.size());
    int page = -1;
    if (wanted_ >= 0 && !taken_[size_t(wanted_)])
        page = wanted_;
    for (int d = 0; page < 0 && d < count; ++d) {
        if (focus_ + d < count && !taken_[size_t(focus_ + d)])
            page = focus_ + d;
        else if (focus_ - d >= 0 && !taken_[size_t(focus_ - d)])
            page = focus_ - d;
    }
    if (page >= 0)
        taken_[size_t(page)] = 1;
    return page;
}

void PageQueue::Skip(int index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= 0 && size_t(index) < taken_.size())
        taken_[size_t(index)] = 1;
}

void PageQueue::Want(int index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || (!taken_.empty() && index >= int(taken_.size())))
        return;
    wanted_ = taken_.empty() ? -1 : index;
    focus_ = index;
}

void WrittenPages::Start(std::string staging, std::string destination, std::vector<std::string> names)
{
    std::lock_guard<std::mutex> lock(mutex_);
    staging_ = std::move(staging);
    destination_ = std::move(destination);
    ready_.assign(names.size(), 0);
    names_ = std::move(names);
}

bool WrittenPages::Written(int index)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string& name = names_[size_t(index)];
    if (committed_ && ::rename((staging_ + name).c_str(), (destination_ + name).c_str()) != 0)
        return false;
    ready_[size_t(index)] = 1;
    changed_.notify_all();
    return true;
}

bool WrittenPages::Commit()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (committed_)
        return true;
    std::vector<size_t> moved;
    for (size_t i = 0; i < ready_.size(); ++i) {
        if (!ready_[i])
            continue;
        if (::rename((staging_ + names_[i]).c_str(), (destination_ + names_[i]).c_str()) != 0) {
            for (size_t j : moved)
                ::unlink((destination_ + names_[j]).c_str());
            return false;
        }
        moved.push_back(i);
    }
    committed_ = true;
    return true;
}

bool WrittenPages::Committed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return committed_;
}

bool WrittenPages::Ready(int index) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return index >= 0 && size_t(index) < ready_.size() && ready_[size_t(index)];
}

bool WrittenPages::WaitFor(int index, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&] {
        return ended_ || (index >= 0 && size_t(index) < ready_.size() && ready_[size_t(index)]);
    });
    return index >= 0 && size_t(index) < ready_.size() && ready_[size_t(index)];
}

void WrittenPages::End()
{
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

void ImportJob::SetStaging(std::shared_ptr<TemporaryFolder> folder)
{
    std::lock_guard<std::mutex> lock(stagingMutex_);
    staging_ = std::move(folder);
}

void ImportJob::RemoveStaging()
{
    std::shared_ptr<TemporaryFolder> folder;
    {
        std::lock_guard<std::mutex> lock(stagingMutex_);
        folder = staging_;
    }
    if (folder)
        folder->Remove();
}

ImportResult RunImport(ImportJob& job)
{
    const ImportRequest& request = job.request;
    const ImportOptions& options = request.options;
    const std::string destination = WithSlash(request.folder);
    ImportResult result;
    ScoreFile score;
    try {
        job.Report();
        score = OpenScoreFile(request.file, options, job.stop);
        // Pages kept from an earlier run of the same file are copied, not converted. A PDF or a
        // TIFF only: a page set's other files are not part of the key.
        const std::string key = options.cacheFolder.empty() || score.kind == ScoreFile::PageSet
                                    ? std::string()
                                    : PageCacheKey(request.file, options);
        std::shared_ptr<TemporaryFolder> staging;
        std::vector<std::string> names;
        bool fromCache = false;
        if (std::optional<CachedPages> cached = CachedPages::Find(options.cacheFolder, key)) {
            const int count = cached->Count();
            job.total = count;
            staging = TemporaryFolder::Create(destination);
            if (!staging)
                throw PageFailure{ImportFailure::WriteFailed, 0};
            job.SetStaging(staging);
            for (int i = 0; i < count; ++i)
                names.push_back(PageFileName(request.name, i));
            job.queue.Reset(count);
            job.written.Start(staging->Path(), destination, names);
            job.phase = ImportProgress::Writing;
            job.Report();
            try {
                CopyCachedPages(job, *cached, staging->Path(), names);
                fromCache = true;
            } catch (const CacheDamaged&) {
                // Never shown: the entry goes, and the pages not copied yet are converted.
                CachedPages::Remove(options.cacheFolder, key);
            }
        }
        if (!fromCache) {
            std::vector<PagePlan> plans;
            {
                const std::unique_ptr<PageSource> pages = OpenPages(score, options, job.stop);
                const int count = pages->Count();
                if (count <= 0)
                    throw PageFailure{ImportFailure::NoPages, 0};
                if (staging && count != int(names.size()))
                    throw PageFailure{ImportFailure::Damaged, 0};
                job.total = count;
                job.Report();
                for (int i = 0; i < count; ++i) {
                    plans.push_back(pages->Plan(i));
                    if (plans.back().decodeBytes > options.memoryBudget)
                        throw PageFailure{ImportFailure::OverMemoryBudget, i + 1};
                }
            }
            std::unique_ptr<CacheEntryWriter> cache;
            if (!staging) {
                CheckDiskForAll(plans, destination, options);
                staging = TemporaryFolder::Create(destination);
                if (!staging)
                    throw PageFailure{ImportFailure::WriteFailed, 0};
                job.SetStaging(staging);
                for (int i = 0; i < int(plans.size()); ++i)
                    names.push_back(PageFileName(request.name, i));
                job.queue.Reset(int(plans.size()));
                job.written.Start(staging->Path(), destination, names);
                cache = CacheEntryWriter::Start(options.cacheFolder, key, int(plans.size()), options);
            } else {
                // After a damaged cache entry: the pages copied from it are made already.
                job.queue.Reset(int(plans.size()));
                for (int i = 0; i < int(plans.size()); ++i)
                    if (job.written.Ready(i))
                        job.queue.Skip(i);
            }
            job.phase = ImportProgress::Writing;
            job.Report();
            PageWriter(job, score, plans, staging->Path(), names, cache.get()).Run();
            if (cache)
                cache->Finish(options.cacheMaxBytes);
        }
        result.status = ImportResult::Imported;
        // Pages already committed one by one leave nothing to commit.
        if (job.written.Committed())
            names.clear();
        result.pages = std::make_unique<StagedScore>(staging, destination, names);
        result.pagesDecoded = job.decoded;
    } catch (const PageFailure& failure) {
        result.error.kind = failure.kind;
        result.error.page = failure.page;
        const bool pageFile = score.kind == ScoreFile::PageSet && failure.page >= 1 &&
                              size_t(failure.page) <= score.pages.size();
        result.error.file = pageFile ? score.pages[size_t(failure.page - 1)] : request.file;
    } catch (const ImportCancelled&) {
        result.status = ImportResult::Cancelled;
    } catch (const std::bad_alloc&) {
        result.error = {ImportFailure::OverMemoryBudget, 0, request.file};
    } catch (const std::exception&) {
        result.error = {ImportFailure::Damaged, 0, request.file};
    }
    if (job.cancelled) {
        result = ImportResult();
        result.status = ImportResult::Cancelled;
    } else if (result.status == ImportResult::Failed) {
        result.message = ImportFailureText(result.error);
    }
    job.SetStaging(nullptr);
    return result;
}
