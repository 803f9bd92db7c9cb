// PDF scores: Poppler renders each page at the resolution the screen asks for (PdfPageDpi), or at
// the one the caller gives, never past the page limits.
#include "import/PageSources.h"

#include "image/Bitmap.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <poppler-qt6.h>

namespace {

class PdfSource : public PageSource {
public:
    PdfSource(const std::string& file, const ImportOptions& options) : options_(options)
    {
        document_ = Poppler::Document::load(QString::fromStdString(file));
        if (!document_)
            throw ImportError(kImportDamagedMessage);
        if (document_->isLocked())
            throw ImportError(kImportLockedMessage);
        document_->setPaperColor(Qt::white);
        document_->setRenderHint(Poppler::Document::Antialiasing);
        document_->setRenderHint(Poppler::Document::TextAntialiasing);
    }

    int Count() const override { return document_->numPages(); }

    QImage Page(int index) override
    {
        std::unique_ptr<Poppler::Page> page = document_->page(index);
        if (!page)
            throw ImportError(kImportDamagedMessage);
        const QSizeF points = page->pageSizeF();
        if (!(points.width() > 0 && points.height() > 0))
            throw ImportError(kImportDamagedMessage);
        double dpi = options_.dpi > 0 ? options_.dpi
                                      : PdfPageDpi(points.width(), points.height(), options_.screen);
        // A page too large for the chosen resolution is rendered smaller rather than refused.
        const double longest = std::max(points.width(), points.height()) / 72.0;
        dpi = std::min(dpi, (Bitmap::kMaxSide - 1) / longest);
        const double area = points.width() * points.height() / (72.0 * 72.0);
        dpi = std::min(dpi, std::sqrt(double(Bitmap::kMaxBytes) / 4.0 / area));
        QImage image = page->renderToImage(dpi, dpi);
        if (image.isNull())
            throw ImportError(kImportDamagedMessage);
        return image;
    }

private:
    ImportOptions options_;
    std::unique_ptr<Poppler::Document> document_;
};

}   // namespace

int PdfPageCount(const std::string& file, const ImportOptions& options)
{
    // Poppler's reports of damage it repairs would only go to the terminal.
    Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
    return PdfSource(file, options).Count();
}

std::unique_ptr<PageSource> OpenPdfPages(const std::string& file, const ImportOptions& options)
{
    return std::make_unique<PdfSource>(file, options);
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
