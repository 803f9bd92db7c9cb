// Importing a score: the file's pages decoded on several threads into a hidden staging folder,
// which the caller commits into the destination or lets go. Reading the pages is PdfPages.cpp's and
// ImagePages.cpp's, converting them PageBitmap.cpp's.
#include "import/ScoreImport.h"

#include "core/Files.h"
#include "image/Exception.h"
#include "import/PageSources.h"

#include <QImageReader>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

const char* const kImportDamagedMessage =
    "악보 파일을 읽을 수 없습니다. 파일이 손상되었거나 잘렸습니다.";
const char* const kImportLockedMessage = "암호로 보호된 PDF 파일은 열 수 없습니다.";
const char* const kImportNoPagesMessage = "PDF 파일에 페이지가 없습니다.";
const char* const kImportTooLargeMessage = "악보의 페이지가 너무 커서 열 수 없습니다.";
const char* const kImportUnsupportedMessage =
    "악보 파일이 이 프로그램이 읽을 수 없는 압축 방식을 씁니다.";
const char* const kImportWriteFailedMessage = "작업 폴더에 악보 페이지를 쓸 수 없습니다.";

// Splits "Name.ext" into "Name" and "ext" (lower-cased); no dot: all name.
void SplitExtension(const std::string& fileName, std::string& stem, std::string& extension)
{
    // The last dot decides, so "a.b.PDF" gives "a.b" and "pdf". A name whose only dot comes first,
    // such as ".pdf", is all stem and has no extension.
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        stem = fileName;
        extension.clear();
        return;
    }
    stem = fileName.substr(0, dot);
    extension = LowerCaseAscii(fileName.substr(dot + 1));
}

bool IsTiffExtension(const std::string& extension) { return extension == "tif" || extension == "tiff"; }

namespace {

// The index counts from 0 and the first page takes no number, so index 2 of SONATA is SONATA2.BMP.
// Work and ImportScore both build names here, which keeps the files written and the names
// StagedScore moves the same.
std::string PageFileName(const std::string& name, int index)
{
    return name + (index == 0 ? std::string() : std::to_string(index)) + ".BMP";
}

// The folder must end in a slash, since names are appended to it directly. Pages that were never
// written just make unlink fail, which is ignored; rmdir removes only an empty folder, so a file
// not in names would keep it.
void RemoveFolder(const std::string& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        ::unlink((folder + name).c_str());
    ::rmdir(folder.c_str());
}

// Decodes pages on several threads into the staging folder; the calling thread reports progress.
class PageWriter {
public:
    PageWriter(int count, std::string staging, std::string name)
        : count_(count), staging_(std::move(staging)), name_(std::move(name))
    {
    }

    // makeSource runs on each decoding thread. Returns Imported, Cancelled or Failed.
    ImportResult::Status Run(int threads, const std::function<std::unique_ptr<PageSource>()>& makeSource,
                             const ImportProgress& progress, std::string& message)
    {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([this, &makeSource] { Work(makeSource); });

        bool cancelled = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                // The count and the end condition are taken under one lock, then progress is
                // called without it, so a slow callback does not hold up the workers. The loop
                // ends only after that call, so the last count is reported too.
                const int done = done_;
                // After a cancel neither of the first two conditions need come true; the count of
                // finished threads is what ends the loop then.
                const bool finished = done == count_ || failed_ || finishedThreads_ == threads;
                lock.unlock();
                if (progress && !cancelled && !progress(done, count_)) {
                    cancelled = true;
                    stop_ = true;
                }
                lock.lock();
                if (finished)
                    break;
                // The timeout has progress asked about every 50 ms even while no page gets done,
                // so a cancel is noticed during a long page. It also bounds the delay when a
                // notification comes while the lock is released.
                changed_.wait_for(lock, std::chrono::milliseconds(50));
            }
        }
        // The workers hold makeSource by reference and write failed_ and error_, so they must have
        // ended before those are read without the lock and before Run returns.
        for (std::thread& worker : workers)
            worker.join();
        // A failure takes precedence over a cancel when both happened.
        if (failed_) {
            message = error_;
            return ImportResult::Failed;
        }
        if (cancelled)
            return ImportResult::Cancelled;
        return ImportResult::Imported;
    }

private:
    // Body of one decoding thread. It makes a page source of its own and turns import errors into
    // a call of Fail, since an exception leaving a thread's function would end the program.
    void Work(const std::function<std::unique_ptr<PageSource>()>& makeSource)
    {
        try {
            std::unique_ptr<PageSource> source = makeSource();
            for (;;) {
                // The atomic increment gives each index to one thread only. With 3 pages and 2
                // threads, 0, 1 and 2 are handed out, and 3 and 4 end the two loops. stop_ is
                // looked at only here, so a page already begun is completed.
                const int index = next_++;
                if (index >= count_ || stop_)
                    break;
                Bitmap page = PageBitmap(source->Page(index));
                // Only saving is inside this inner try, so an Exception from decoding is not
                // reported as a write failure.
                try {
                    page.SaveToFile(staging_ + PageFileName(name_, index));
                } catch (const Exception&) {
                    throw ImportError(kImportWriteFailedMessage);
                }
                std::lock_guard<std::mutex> lock(mutex_);
                // Counted after the file is saved, so done_ is the number of pages written, in
                // whatever order they were finished.
                ++done_;
                changed_.notify_all();
            }
        } catch (const ImportError& e) {
            Fail(e.what());
        } catch (const EInvalidGraphic&) {
            Fail(kImportTooLargeMessage);
        } catch (const std::bad_alloc&) {
            Fail(kImportTooLargeMessage);
        }
        // Reached after a handled failure as well, so Run's count of finished threads still comes
        // out.
        std::lock_guard<std::mutex> lock(mutex_);
        ++finishedThreads_;
        changed_.notify_all();
    }

    void Fail(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first failure's message is kept; later ones from other threads are dropped.
        if (!failed_)
            error_ = message;
        failed_ = true;
        stop_ = true;
        changed_.notify_all();
    }

    const int count_;
    const std::string staging_, name_;
    std::atomic<int> next_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    // This and the fields below are guarded by mutex_ while workers run; next_ and stop_ are
    // atomic because they are used outside it.
    int done_ = 0;
    int finishedThreads_ = 0;
    bool failed_ = false;
    std::string error_;
};

}   // namespace

// ---------------------------------------------------------------------------------------------

bool IsImportableScore(const std::string& path)
{
    std::string stem, extension;
    SplitExtension(ExtractFileName(path), stem, extension);
    return extension == "pdf" || extension == "png" || extension == "jpg" || extension == "jpeg" ||
           IsTiffExtension(extension);
}

std::string ImportedScoreName(const std::string& path)
{
    std::string stem, extension;
    SplitExtension(ExtractFileName(path), stem, extension);
    return UpperCaseAscii(stem);
}

// ---------------------------------------------------------------------------------------------

StagedScore::StagedScore(std::string stagingFolder, std::string destination, std::vector<std::string> names)
    : staging_(std::move(stagingFolder)), destination_(std::move(destination)), names_(std::move(names))
{
}

// After a successful Commit the pages and the folder are gone from here, and the removals have
// nothing left to do.
StagedScore::~StagedScore() { RemoveFolder(staging_, names_); }

bool StagedScore::Commit()
{
    // If the third rename fails, the first two pages are unlinked from the destination, while the
    // rest stay in the staging folder for the destructor.
    for (size_t i = 0; i < names_.size(); ++i) {
        if (::rename((staging_ + names_[i]).c_str(), (destination_ + names_[i]).c_str()) != 0) {
            for (size_t j = 0; j < i; ++j)
                ::unlink((destination_ + names_[j]).c_str());
            return false;
        }
    }
    ::rmdir(staging_.c_str());
    return true;
}

ImportResult ImportScore(const std::string& file, const std::string& folder, const std::string& name,
                         const ImportOptions& options, const ImportProgress& progress)
{
    ImportResult result;
    // An empty folder stays empty, which makes the paths relative to the current directory.
    const std::string destination = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::string extension, stem;
    SplitExtension(ExtractFileName(file), stem, extension);

    // What the pages are, read once here; each decoding thread opens the file again.
    int count = 0;
    std::vector<ImagePage> images;
    const bool pdf = extension == "pdf";
    try {
        if (::access(file.c_str(), R_OK) != 0)
            throw ImportError(kImportDamagedMessage);
        if (pdf) {
            count = PdfPageCount(file, options);
            if (count <= 0)
                throw ImportError(kImportNoPagesMessage);
        } else {
            images = ImageFilePages(file);
            count = static_cast<int>(images.size());
        }
    } catch (const ImportError& e) {
        result.message = e.what();
        return result;
    }

    // mkdtemp overwrites the six X's in place and needs them at the end, so the slash is added
    // afterwards. Lying inside the destination, the folder lets Commit move pages by rename.
    std::string staging = destination + ".folivant-import-XXXXXX";
    if (!::mkdtemp(staging.data())) {
        result.message = kImportWriteFailedMessage;
        return result;
    }
    staging += '/';
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(PageFileName(name, i));
    // Made before any page is written, so a cancelled or failed import removes its folder when
    // this goes out of scope.
    auto staged = std::make_unique<StagedScore>(staging, destination, names);

    // Image readers allocate what the page limits allow; the limits are checked before decoding.
    QImageReader::setAllocationLimit(2048);
    const int cores = options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency());
    // No more threads than pages: 8 cores and 3 pages give 3. hardware_concurrency may return 0,
    // which becomes 1.
    const int threads = std::max(1, std::min(cores, count));
    PageWriter writer(count, staging, name);
    auto makeSource = [&]() -> std::unique_ptr<PageSource> {
        return pdf ? OpenPdfPages(file, options) : OpenImagePages(images);
    };
    result.status = writer.Run(threads, makeSource, progress, result.message);
    if (result.status == ImportResult::Imported)
        result.pages = std::move(staged);
    return result;
}
