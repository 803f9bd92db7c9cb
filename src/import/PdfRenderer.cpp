// PDF pages drawn for the screen at exactly the pixels shown. Every drawing runs on a thread of its
// own, so a page that draws for hours holds up no caller longer than the time limit: the drawing is
// asked to stop (Poppler looks between its drawing operations) and left to end on its own, holding
// only what it shares with the renderer. Its page is then never drawn again, and while drawings
// are left running no new one begins, so a hostile file cannot pile up threads or memory.
#include "import/ImportJob.h"
#include "import/PageSources.h"

#include "core/Files.h"

#include <poppler-qt6.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Poppler's bitmap and the image made of it, four bytes a pixel each, and the page made of that.
constexpr uint64_t kDrawBytesPerPixel = 11;
// Drawings at once: the threads preparing pages and the window's own turn, with room to spare.
constexpr int kMaxDrawings = 4;
// How long past the time limit a caller waits for a drawing that has been told to stop.
constexpr std::chrono::milliseconds kStopGrace{50};

bool IdentifyFile(const std::string& path, FileStamp& identity)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    identity = StampOf(st);
    return true;
}

// An opened document, used by one drawing at a time.
struct Document {
    CancelToken never;   // its reads are not cancelled: a drawing is stopped between operations
    std::shared_ptr<OpenFile> file;
    std::unique_ptr<FileView> view;   // outlives the document, which reads through it
    std::unique_ptr<Poppler::Document> pdf;
};

// One drawing, shared by its caller and its thread.
struct Drawing {
    PageRenderRequest request;
    Clock::time_point deadline;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    QImage image;
};

bool ShouldStop(const QVariant& closure)
{
    const auto* d = static_cast<const Drawing*>(closure.value<void*>());
    return d->stop.load() || Clock::now() > d->deadline;
}

// What the renderer and its drawings share: a drawing left running keeps it.
struct Shared {
    std::string path;
    FileStamp identity;
    PdfRenderLimits limits;
    std::mutex mutex;
    std::vector<std::unique_ptr<Document>> idle;
    std::set<int> refused;   // pages that failed or took too long
    int running = 0;

    // A document of the file as identified, not used by any other drawing; null when the file
    // changed or cannot be read as a PDF.
    std::unique_ptr<Document> TakeDocument()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!idle.empty()) {
                std::unique_ptr<Document> d = std::move(idle.back());
                idle.pop_back();
                return d;
            }
        }
        auto d = std::make_unique<Document>();
        struct stat st {};
        const int fd = OpenRegularFile(path, st);
        if (fd < 0)
            return nullptr;
        d->file = std::make_shared<OpenFile>(fd, uint64_t(st.st_size));
        if (StampOf(st) != identity)
            return nullptr;
        d->view = std::make_unique<FileView>(d->file, d->never);
        d->pdf = Poppler::Document::load(d->view.get());
        if (!d->pdf || d->pdf->isLocked())
            return nullptr;
        d->pdf->setPaperColor(Qt::white);
        d->pdf->setRenderHint(Poppler::Document::Antialiasing);
        d->pdf->setRenderHint(Poppler::Document::TextAntialiasing);
        return d;
    }

    QImage Draw(Drawing& drawing)
    {
        std::unique_ptr<Document> doc = TakeDocument();
        if (!doc)
            return {};
        QImage image;
        const PageRenderRequest& r = drawing.request;
        if (r.page < doc->pdf->numPages())
            if (const std::unique_ptr<Poppler::Page> page = doc->pdf->page(r.page)) {
                const QSizeF points = page->pageSizeF();
                const double spanX = points.width() * (r.right - r.left);
                const double spanY = points.height() * (r.bottom - r.top);
                if (spanX > 0 && spanY > 0 && std::isfinite(spanX * spanY)) {
                    const double xres = r.width * 72.0 / spanX, yres = r.height * 72.0 / spanY;
                    const int x = int(std::lround(r.left * points.width() * xres / 72.0));
                    const int y = int(std::lround(r.top * points.height() * yres / 72.0));
                    image = page->renderToImage(xres, yres, x, y, r.width, r.height, Poppler::Page::Rotate0, nullptr,
                                                nullptr, ShouldStop, QVariant::fromValue(static_cast<void*>(&drawing)));
                }
            }
        std::lock_guard<std::mutex> lock(mutex);
        idle.push_back(std::move(doc));
        return image;
    }

    void Refuse(int page)
    {
        std::lock_guard<std::mutex> lock(mutex);
        refused.insert(page);
    }
};

bool SaneRequest(const PageRenderRequest& r, uint64_t memoryBudget)
{
    if (r.page < 0 || r.width < 1 || r.height < 1 || r.width > kMaxRenderedSide || r.height > kMaxRenderedSide)
        return false;
    if (!(r.left >= 0 && r.top >= 0 && r.right <= 1 && r.bottom <= 1 && r.left < r.right && r.top < r.bottom))
        return false;
    return uint64_t(r.width) * uint64_t(r.height) * kDrawBytesPerPixel <= memoryBudget;
}

class PdfRenderer : public PageRenderer {
public:
    explicit PdfRenderer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

    bool Render(const PageRenderRequest& request, Bitmap& out) override
    {
        Shared& s = *shared_;
        if (!SaneRequest(request, s.limits.memoryBudget))
            return false;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (s.refused.count(request.page) || s.running >= kMaxDrawings)
                return false;
            ++s.running;
        }
        FileStamp now;
        if (!IdentifyFile(s.path, now) || now != s.identity) {
            Ended();
            return false;
        }
        auto drawing = std::make_shared<Drawing>();
        drawing->request = request;
        drawing->deadline = Clock::now() + s.limits.timeLimit;
        try {
            StartImportThread([shared = shared_, drawing] {
                QImage image = shared->Draw(*drawing);
                {
                    std::lock_guard<std::mutex> lock(drawing->mutex);
                    drawing->image = std::move(image);
                    drawing->done = true;
                }
                drawing->ended.notify_all();
                std::lock_guard<std::mutex> lock(shared->mutex);
                --shared->running;
            });
        } catch (const std::system_error&) {
            Ended();
            return false;
        }

        QImage image;
        {
            std::unique_lock<std::mutex> lock(drawing->mutex);
            const bool done =
                drawing->ended.wait_until(lock, drawing->deadline + kStopGrace, [&] { return drawing->done; });
            // A drawing stopped at its time limit may have left part of the page undrawn.
            if (!done || Clock::now() > drawing->deadline) {
                drawing->stop = true;
                lock.unlock();
                s.Refuse(request.page);
                return false;
            }
            image = std::move(drawing->image);
        }
        if (image.isNull() || image.width() != request.width || image.height() != request.height) {
            s.Refuse(request.page);
            return false;
        }
        // Drawn from the file as identified only if it did not change meanwhile.
        if (!IdentifyFile(s.path, now) || now != s.identity)
            return false;
        image = image.convertToFormat(QImage::Format_BGR888);
        if (image.isNull())
            return false;
        Bitmap page;
        page.SetSizeForOverwrite(request.width, request.height, PixelFormat::pf24bit);
        for (int y = 0; y < request.height; ++y)
            std::memcpy(page.ScanLine(y), image.constScanLine(y), size_t(request.width) * 3);
        out = std::move(page);
        return true;
    }

private:
    void Ended()
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        --shared_->running;
    }

    std::shared_ptr<Shared> shared_;
};

bool EndsInPdf(const std::string& path)
{
    std::string stem, extension;
    SplitExtension(path, stem, extension);
    return extension == "pdf";
}

}   // namespace

std::shared_ptr<PageRenderer> OpenPdfRenderer(const std::string& path, const PdfRenderLimits& limits)
{
    auto shared = std::make_shared<Shared>();
    if (!EndsInPdf(path) || !IdentifyFile(path, shared->identity))
        return nullptr;
    shared->path = path;
    shared->limits = limits;
    return std::make_shared<PdfRenderer>(std::move(shared));
}
