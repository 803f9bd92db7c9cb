// Image-file scores: a TIFF file holding several images, or a page set of one image file per page
// (NAME.png, NAME1.png ...); Qt's image readers decode them, refusing pages past the page limits
// before they are decoded.
#include "import/PageSources.h"

#include "core/Files.h"
#include "image/Bitmap.h"

#include <QImageReader>
#include <algorithm>
#include <dirent.h>
#include <tiffio.h>

namespace {

// Image files that can be a page of a page set, page 1's own extension tried first.
const char* const kPageExtensions[] = {"png", "jpg", "jpeg", "tif", "tiff", "bmp"};

// Bytes a page takes as a BMP of the given depth; the same limits as BMP pages read from files.
bool FitsPageLimits(long long width, long long height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || width > Bitmap::kMaxSide || height > Bitmap::kMaxSide)
        return false;
    const unsigned long long stride = (static_cast<unsigned long long>(width) * bitsPerPixel + 31) / 32 * 4;
    return stride * static_cast<unsigned long long>(height) <= Bitmap::kMaxBytes;
}

// Whether libtiff can decode every image of a TIFF file; a file it cannot open at all is left to
// the image reader to report.
bool TiffCompressionSupported(const std::string& file)
{
    TIFFErrorHandler oldError = TIFFSetErrorHandler(nullptr);
    TIFFErrorHandler oldWarning = TIFFSetWarningHandler(nullptr);
    bool supported = true;
    if (TIFF* tiff = TIFFOpen(file.c_str(), "r")) {
        do {
            uint16_t compression = COMPRESSION_NONE;
            TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
            if (!TIFFIsCODECConfigured(compression))
                supported = false;
        } while (supported && TIFFReadDirectory(tiff));
        TIFFClose(tiff);
    }
    TIFFSetErrorHandler(oldError);
    TIFFSetWarningHandler(oldWarning);
    return supported;
}

class ImageSource : public PageSource {
public:
    explicit ImageSource(const std::vector<ImagePage>& pages) : pages_(pages) {}

    int Count() const override { return static_cast<int>(pages_.size()); }

    QImage Page(int index) override
    {
        const ImagePage& page = pages_[size_t(index)];
        QImageReader reader(QString::fromStdString(page.file));
        reader.setAutoTransform(true);
        if (page.image > 0 && !reader.jumpToImage(page.image))
            throw ImportError(kImportDamagedMessage);
        const QSize size = reader.size();
        if (size.isValid() && !FitsPageLimits(size.width(), size.height(), BitsFor(reader.imageFormat())))
            throw ImportError(kImportTooLargeMessage);
        QImage image;
        if (!reader.read(&image) || image.isNull()) {
            std::string stem, extension;
            SplitExtension(ExtractFileName(page.file), stem, extension);
            if (IsTiffExtension(extension) && !TiffCompressionSupported(page.file))
                throw ImportError(kImportUnsupportedMessage);
            throw ImportError(kImportDamagedMessage);
        }
        if (!FitsPageLimits(image.width(), image.height(), BitsFor(image.format())))
            throw ImportError(kImportTooLargeMessage);
        return image;
    }

private:
    // The depth the page will be stored at, as far as the reader tells before decoding.
    static int BitsFor(QImage::Format format)
    {
        switch (format) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
            return 1;
        case QImage::Format_Grayscale8:
        case QImage::Format_Grayscale16:
        case QImage::Format_Indexed8:
            return 8;
        default:
            return 24;
        }
    }

    const std::vector<ImagePage>& pages_;
};

// The pages of a page set: page 1 is the chosen file; page n of 2 or more is NAME + (n-1) with
// one of the page extensions (page 1's first), found without regard to letter case; the set ends
// at the first missing page.
std::vector<ImagePage> PageSetFiles(const std::string& file)
{
    std::vector<ImagePage> pages{{file, 0}};
    std::string stem, extension;
    SplitExtension(ExtractFileName(file), stem, extension);
    const std::string folder = ExtractFilePath(file).empty() ? std::string("./") : ExtractFilePath(file);

    std::vector<std::string> names;   // the regular files of the folder
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    auto find = [&](const std::string& wanted) -> std::string {
        for (const std::string& name : names)
            if (LowerCaseAscii(name) == wanted)
                return folder + name;
        return {};
    };

    std::vector<std::string> extensions{extension};
    for (const char* e : kPageExtensions)
        if (e != extension)
            extensions.push_back(e);
    const std::string lowerStem = LowerCaseAscii(stem);
    for (int n = 1;; ++n) {
        std::string found;
        for (const std::string& e : extensions) {
            found = find(lowerStem + std::to_string(n) + "." + e);
            if (!found.empty())
                break;
        }
        if (found.empty())
            break;
        pages.push_back({found, 0});
    }
    return pages;
}

}   // namespace

std::vector<ImagePage> ImageFilePages(const std::string& file)
{
    std::string stem, extension;
    SplitExtension(ExtractFileName(file), stem, extension);
    QImageReader reader(QString::fromStdString(file));
    const int inFile = IsTiffExtension(extension) ? reader.imageCount() : 1;
    if (inFile <= 1)
        return PageSetFiles(file);
    std::vector<ImagePage> images;
    for (int i = 0; i < inFile; ++i)
        images.push_back({file, i});
    return images;
}

std::unique_ptr<PageSource> OpenImagePages(const std::vector<ImagePage>& pages)
{
    return std::make_unique<ImageSource>(pages);
}
