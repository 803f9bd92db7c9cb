// Page sets: one image file per page (NAME.png, NAME1.png ...). PNG, JPEG and BMP pages are read
// by Qt's image readers through a FileView, TIFF pages by the TIFF reader; the reader is chosen by
// the file's first bytes, whatever its name says. A page's size and depth are read from its header
// before anything is decoded, so a page past the page limits or the memory budget is refused
// without being decoded.
#include "import/PageSources.h"

#include "core/Files.h"

#include <QImageReader>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <map>
#include <unistd.h>

namespace {

// Image files that can be a page of a page set, page 1's own extension tried first.
const char* const kPageExtensions[] = {"png", "jpg", "jpeg", "tif", "tiff", "bmp"};

// The Qt reader for a file's first bytes; empty when none of ours reads it.
QByteArray QtFormatOf(const OpenFile& file)
{
    unsigned char head[4] = {};
    if (::pread(file.Descriptor(), head, sizeof head, 0) != static_cast<ssize_t>(sizeof head))
        return {};
    if (std::memcmp(head, "\x89PNG", 4) == 0)
        return "png";
    if (head[0] == 0xff && head[1] == 0xd8 && head[2] == 0xff)
        return "jpeg";
    if (head[0] == 'B' && head[1] == 'M')
        return "bmp";
    return {};
}

int DepthOf(QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    return format == QImage::Format_Invalid || depth <= 0 ? 64 : depth;
}

// A page read by one of Qt's image readers, with the settings every read of it uses.
class QtPage {
public:
    QtPage(std::shared_ptr<OpenFile> file, QByteArray format, const CancelToken& cancel)
        : view_(std::move(file), cancel), reader_(&view_, format), format_(format)
    {
        reader_.setAutoTransform(true);
        reader_.setDecideFormatFromContent(false);
    }

    PagePlan Plan(int page)
    {
        const QSize size = reader_.size();
        if (!size.isValid() || size.isEmpty())
            throw PageFailure{ImportFailure::Damaged, page};
        const QImage::Format format = reader_.imageFormat();
        const bool turned = reader_.transformation() & QImageIOHandler::TransformationRotate90;
        PagePlan plan;
        plan.width = turned ? size.height() : size.width();
        plan.height = turned ? size.width() : size.height();
        switch (format) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            plan.bits = plan.likelyBits = 1;
            break;
        case QImage::Format_Grayscale8:
        case QImage::Format_Grayscale16:
            plan.bits = plan.likelyBits = 8;
            break;
        case QImage::Format_Indexed8:
            plan.likelyBits = 8;   // most palettes of scans are grey
            break;
        default:
            break;
        }
        if (!FitsPageLimits(size.width(), size.height(), plan.bits))
            throw PageFailure{ImportFailure::PageTooLarge, page};
        const uint64_t image = (uint64_t(size.width()) * uint64_t(DepthOf(format)) + 31) / 32 * 4 * uint64_t(size.height());
        uint64_t decoded = image;
        // A JPEG decoder may keep the whole image's coefficients, two bytes a sample.
        if (format_ == "jpeg")
            decoded += uint64_t(size.width()) * uint64_t(size.height()) * (plan.bits == 8 ? 2 : 6);
        if (reader_.transformation() != QImageIOHandler::TransformationNone)
            decoded += image;
        plan.decodeBytes = decoded + ConversionBytes(plan.width, plan.height, plan.bits);
        // Qt refuses on its own an image past its allocation limit; that is a page too large
        // for the memory allowed, whatever the limit is set to.
        const int limitMB = QImageReader::allocationLimit();
        if (limitMB > 0 && image > (uint64_t(limitMB) << 20))
            throw PageFailure{ImportFailure::OverMemoryBudget, page};
        return plan;
    }

    QImage Decode(int page, const PagePlan& plan, const CancelToken& cancel)
    {
        QImage image;
        const bool read = reader_.read(&image);
        if (cancel.Cancelled())
            throw ImportCancelled{};
        // A decoder that wanted bytes past the end read a file cut short, whatever it made of it.
        if (!read || image.isNull() || view_.ReadPastEnd())
            throw PageFailure{ImportFailure::Damaged, page};
        if (image.width() != plan.width || image.height() != plan.height)
            throw PageFailure{ImportFailure::Damaged, page};
        return image;
    }

private:
    FileView view_;
    QImageReader reader_;
    QByteArray format_;
};

class PageSetSource : public PageSource {
public:
    PageSetSource(const ScoreFile& score, const ImportOptions& options, const CancelToken& cancel)
        : pages_(score.pages), options_(options), cancel_(cancel)
    {
    }

    int Count() const override { return int(pages_.size()); }

    PagePlan Plan(int index) override
    {
        const std::shared_ptr<OpenFile> file = Open(index);
        if (LooksLikeTiff(*file))
            return Tiff(file, index)->Plan(0);
        return Qt(file, index).Plan(index + 1);
    }

    QImage Decode(int index, const PagePlan& plan) override
    {
        const std::shared_ptr<OpenFile> file = Open(index);
        if (LooksLikeTiff(*file))
            return Tiff(file, index)->Decode(0, plan);
        return Qt(file, index).Decode(index + 1, plan, cancel_);
    }

private:
    std::shared_ptr<OpenFile> Open(int index)
    {
        if (cancel_.Cancelled())
            throw ImportCancelled{};
        return OpenScorePart(pages_[size_t(index)], options_.maxFileBytes, index + 1);
    }

    std::unique_ptr<TiffReader> Tiff(const std::shared_ptr<OpenFile>& file, int index)
    {
        auto reader = std::make_unique<TiffReader>(file, options_, cancel_, index + 1);
        reader->Count();
        return reader;
    }

    QtPage Qt(const std::shared_ptr<OpenFile>& file, int index)
    {
        const QByteArray format = QtFormatOf(*file);
        if (format.isEmpty())
            throw PageFailure{ImportFailure::Damaged, index + 1};
        return QtPage(file, format, cancel_);
    }

    const std::vector<std::string>& pages_;
    ImportOptions options_;
    const CancelToken& cancel_;
};

}   // namespace

std::vector<std::string> PageSetFiles(const std::string& file)
{
    std::vector<std::string> pages{file};
    std::string stem, extension;
    SplitExtension(ExtractFileName(file), stem, extension);
    const std::string folder = ExtractFilePath(file).empty() ? std::string("./") : ExtractFilePath(file);

    // The folder's names by their lower-cased form, the first in byte order for each: one read of
    // the folder, then one look-up per page.
    std::map<std::string, std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            auto slot = names.emplace(LowerCaseAscii(name), name);
            if (!slot.second && name < slot.first->second)
                slot.first->second = name;
        }
        ::closedir(dir);
    }
    std::vector<std::string> extensions{extension};
    for (const char* e : kPageExtensions)
        if (e != extension)
            extensions.push_back(e);
    const std::string lowerStem = LowerCaseAscii(stem);
    for (int n = 1;; ++n) {
        std::string found;
        for (const std::string& e : extensions) {
            auto it = names.find(lowerStem + std::to_string(n) + "." + e);
            if (it != names.end()) {
                found = folder + it->second;
                break;
            }
        }
        if (found.empty())
            break;
        pages.push_back(found);
    }
    return pages;
}

std::unique_ptr<PageSource> OpenPageSetPages(const ScoreFile& score, const ImportOptions& options,
                                             const CancelToken& cancel)
{
    return std::make_unique<PageSetSource>(score, options, cancel);
}
