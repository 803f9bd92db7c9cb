// PDF scores: Poppler reads the document through a FileView and renders each page at the
// resolution the screen asks for (PdfPageDpi), or at the one the caller gives, never with a side
// past kMaxRenderedSide and never needing more memory than the budget: a page is rendered smaller
// rather than refused. A cancel stops the render between the page's drawing operations.
#include "import/PageSources.h"

#include "image/Bitmap.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <poppler-qt6.h>

namespace {

// A render takes Poppler's own bitmap and the image made of it, four bytes a pixel each.
constexpr uint64_t kRenderBytesPerPixel = 8;

bool ShouldAbortRender(const QVariant& closure)
{
    return static_cast<const CancelToken*>(closure.value<void*>())->Cancelled();
}

// Pixels of a side of points rendered at dpi, with room for Poppler's rounding.
int RenderedPixels(double points, double dpi) { return int(std::ceil(points * dpi / 72.0)) + 1; }

class PdfSource : public PageSource {
public:
    PdfSource(const ScoreFile& score, const ImportOptions& options, const CancelToken& cancel)
        : options_(options), cancel_(cancel), view_(score.file, cancel)
    {
        document_ = Poppler::Document::load(&view_);
        if (cancel_.Cancelled())
            throw ImportCancelled{};
        if (!document_)
            throw PageFailure{ImportFailure::Damaged, 0};
        if (document_->isLocked())
            throw PageFailure{ImportFailure::Locked, 0};
        document_->setPaperColor(Qt::white);
        document_->setRenderHint(Poppler::Document::Antialiasing);
        document_->setRenderHint(Poppler::Document::TextAntialiasing);
    }

    int Count() const override { return document_->numPages(); }

    PagePlan Plan(int index) override
    {
        if (cancel_.Cancelled())
            throw ImportCancelled{};
        const std::unique_ptr<Poppler::Page> page = document_->page(index);
        if (!page)
            throw PageFailure{ImportFailure::Damaged, index + 1};
        const QSizeF points = page->pageSizeF();
        if (!(points.width() > 0 && points.height() > 0) || !std::isfinite(points.width() * points.height()))
            throw PageFailure{ImportFailure::Damaged, index + 1};
        double dpi = options_.dpi > 0 ? options_.dpi : PdfPageDpi(points.width(), points.height(), options_.screen);
        const double longest = std::max(points.width(), points.height());
        dpi = std::min(dpi, (std::min(kMaxRenderedSide, Bitmap::kMaxSide) - 2) * 72.0 / longest);
        PagePlan plan;
        plan.likelyBits = 8;   // drawn with anti-aliasing, black and white comes out grey
        for (int attempt = 0;; ++attempt) {
            plan.dpi = dpi;
            plan.width = RenderedPixels(points.width(), dpi);
            plan.height = RenderedPixels(points.height(), dpi);
            plan.decodeBytes = uint64_t(plan.width) * uint64_t(plan.height) * kRenderBytesPerPixel +
                               ConversionBytes(plan.width, plan.height, plan.bits);
            if (plan.decodeBytes <= options_.memoryBudget || attempt == 8)
                break;
            dpi *= 0.98 * std::sqrt(double(options_.memoryBudget) / double(plan.decodeBytes));
        }
        if (plan.decodeBytes > options_.memoryBudget || plan.width < 2 || plan.height < 2)
            throw PageFailure{ImportFailure::OverMemoryBudget, index + 1};
        return plan;
    }

    QImage Decode(int index, const PagePlan& plan) override
    {
        const std::unique_ptr<Poppler::Page> page = document_->page(index);
        if (!page)
            throw PageFailure{ImportFailure::Damaged, index + 1};
        QImage image = page->renderToImage(plan.dpi, plan.dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr,
                                           nullptr, ShouldAbortRender,
                                           QVariant::fromValue(const_cast<void*>(static_cast<const void*>(&cancel_))));
        if (cancel_.Cancelled())
            throw ImportCancelled{};
        if (image.isNull() || image.width() > plan.width || image.height() > plan.height)
            throw PageFailure{ImportFailure::Damaged, index + 1};
        return image;
    }

private:
    ImportOptions options_;
    const CancelToken& cancel_;
    FileView view_;   // outlives the document, which reads through it
    std::unique_ptr<Poppler::Document> document_;
};

void DiscardPopplerReport(const QString&, const QVariant&) {}

}   // namespace

std::unique_ptr<PageSource> OpenPdfPages(const ScoreFile& score, const ImportOptions& options, const CancelToken& cancel)
{
    return std::make_unique<PdfSource>(score, options, cancel);
}

ScreenSize PrimaryScreenSize()
{
    ScreenSize size;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->geometry();
            if (area.width() > 0 && area.height() > 0) {
                size.width = area.width();
                size.height = area.height();
                size.pixelRatio = screen->devicePixelRatio();
            }
        }
    return size;
}

double PdfPageDpi(double widthPoints, double heightPoints, const ScreenSize& screen)
{
    // A slot's page area is its panel less the one-pixel border, the header strip and the blank
    // strips: 32 pixels each way.
    constexpr double kFrame = 32;
    const double w = screen.width, h = screen.height;
    struct Slot {
        double width, height;
        bool turned;
    };
    const Slot pageAreas[] = {
        {w * 0.5 - kFrame, h - kFrame, false},    // two pages
        {w * 0.56 - kFrame, h - kFrame, false},   // one page left, right or centred
        {w - kFrame, h - kFrame, true},           // one page turned either way: it lies on its side
    };
    const double pageWidth = widthPoints / 72.0, pageHeight = heightPoints / 72.0;
    double dpi = 1;
    for (const Slot& s : pageAreas) {
        const double across = s.turned ? s.height : s.width;
        const double down = s.turned ? s.width : s.height;
        dpi = std::max({dpi, across / pageWidth, down / pageHeight});
    }
    return std::min(kMaxPdfDpi, std::ceil(dpi * std::max(1.0, screen.pixelRatio)));
}

int ImageReaderAllocationLimitMB(uint64_t memoryBudget)
{
    return int(std::clamp<uint64_t>(memoryBudget >> 20, 1, 1 << 20));
}

void ApplyImportProcessSettings(uint64_t memoryBudget)
{
    QImageReader::setAllocationLimit(ImageReaderAllocationLimitMB(memoryBudget));
    Poppler::setDebugErrorFunction(DiscardPopplerReport, QVariant());
}
