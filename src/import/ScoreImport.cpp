#include "import/ScoreImport.h"

#include "image/Exception.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <poppler-qt6.h>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <stdexcept>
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

namespace {

// A page that cannot be made; its message is one of the texts above.
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

std::string FileNamePart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Splits "Name.ext" into "Name" and "ext" (lower-cased); no dot: all name.
void SplitExtension(const std::string& fileName, std::string& stem, std::string& extension)
{
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        stem = fileName;
        extension.clear();
        return;
    }
    stem = fileName.substr(0, dot);
    extension = LowerAscii(fileName.substr(dot + 1));
}

// Image files that can be a page of a page set, page 1's own extension tried first.
const char* const kPageExtensions[] = {"png", "jpg", "jpeg", "tif", "tiff", "bmp"};

bool IsTiffExtension(const std::string& extension) { return extension == "tif" || extension == "tiff"; }

// Bytes a page takes as a BMP of the given depth; the same limits as BMP pages read from files.
bool FitsPageLimits(long long width, long long height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || width > Bitmap::kMaxSide || height > Bitmap::kMaxSide)
        return false;
    const unsigned long long stride = (static_cast<unsigned long long>(width) * bitsPerPixel + 31) / 32 * 4;
    return stride * static_cast<unsigned long long>(height) <= Bitmap::kMaxBytes;
}

// ---------------------------------------------------------------------------------------------
// Page sources. Each decoding thread opens its own, since neither Poppler's documents nor image
// readers are to be shared between threads.

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual QImage Page(int index) = 0;   // raises ImportError
};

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

    int Count() const { return document_->numPages(); }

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

// One image of an image file: the page files of a page set, or the images of one TIFF file.
struct ImagePage {
    std::string file;
    int image = 0;
};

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
            SplitExtension(FileNamePart(page.file), stem, extension);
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
    SplitExtension(FileNamePart(file), stem, extension);
    const std::string folder = FolderPart(file);

    std::vector<std::string> names;   // the regular files of the folder
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    auto find = [&](const std::string& wanted) -> std::string {
        for (const std::string& name : names)
            if (LowerAscii(name) == wanted)
                return folder + name;
        return {};
    };

    std::vector<std::string> extensions{extension};
    for (const char* e : kPageExtensions)
        if (e != extension)
            extensions.push_back(e);
    const std::string lowerStem = LowerAscii(stem);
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

std::string PageFileName(const std::string& name, int index)
{
    return name + (index == 0 ? std::string() : std::to_string(index)) + ".BMP";
}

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
                const int done = done_;
                const bool finished = done == count_ || failed_ || finishedThreads_ == threads;
                lock.unlock();
                if (progress && !cancelled && !progress(done, count_)) {
                    cancelled = true;
                    stop_ = true;
                }
                lock.lock();
                if (finished)
                    break;
                changed_.wait_for(lock, std::chrono::milliseconds(50));
            }
        }
        for (std::thread& worker : workers)
            worker.join();
        if (failed_) {
            message = error_;
            return ImportResult::Failed;
        }
        if (cancelled)
            return ImportResult::Cancelled;
        return ImportResult::Imported;
    }

private:
    void Work(const std::function<std::unique_ptr<PageSource>()>& makeSource)
    {
        try {
            std::unique_ptr<PageSource> source = makeSource();
            for (;;) {
                const int index = next_++;
                if (index >= count_ || stop_)
                    break;
                Bitmap page = PageBitmap(source->Page(index));
                try {
                    page.SaveToFile(staging_ + PageFileName(name_, index));
                } catch (const Exception&) {
                    throw ImportError(kImportWriteFailedMessage);
                }
                std::lock_guard<std::mutex> lock(mutex_);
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
        std::lock_guard<std::mutex> lock(mutex_);
        ++finishedThreads_;
        changed_.notify_all();
    }

    void Fail(const std::string& message)
    {
        std::lock_guard<std::mutex> lock(mutex_);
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
    int done_ = 0;
    int finishedThreads_ = 0;
    bool failed_ = false;
    std::string error_;
};

// Rows of an RGB32 image are 0xAARRGGBB words.
inline int Red(QRgb p) { return (p >> 16) & 0xff; }
inline int Green(QRgb p) { return (p >> 8) & 0xff; }
inline int Blue(QRgb p) { return p & 0xff; }

// A scan of near-grey paper may carry a little colour noise; below this it counts as grey.
constexpr int kGreyTolerance = 8;

}   // namespace

// ---------------------------------------------------------------------------------------------

bool IsImportableScore(const std::string& path)
{
    std::string stem, extension;
    SplitExtension(FileNamePart(path), stem, extension);
    return extension == "pdf" || extension == "png" || extension == "jpg" || extension == "jpeg" ||
           IsTiffExtension(extension);
}

std::string ImportedScoreName(const std::string& path)
{
    std::string stem, extension;
    SplitExtension(FileNamePart(path), stem, extension);
    for (char& c : stem)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return stem;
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

Bitmap PageBitmap(const QImage& source)
{
    const int width = source.width(), height = source.height();
    Bitmap page;
    if (source.isNull())
        return page;

    // One-bit images stay one bit, with their own two colours.
    if (source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB) {
        const QImage mono = source.convertToFormat(QImage::Format_Mono);
        page.SetSizeForOverwrite(width, height, PixelFormat::pf1bit);
        std::vector<RGBQuad> palette(2);
        for (int i = 0; i < 2; ++i) {
            const QRgb c = i < mono.colorCount() ? mono.color(i) : (i ? 0xffffffffu : 0xff000000u);
            palette[size_t(i)] = RGBQuad{uint8_t(Blue(c)), uint8_t(Green(c)), uint8_t(Red(c)), 0};
        }
        page.SetPalette(palette);
        const int bytes = (width + 7) / 8;
        const uint8_t lastMask = uint8_t(0xff << ((8 - width % 8) % 8));
        for (int y = 0; y < height; ++y) {
            uint8_t* row = page.ScanLine(y);
            std::copy_n(mono.constScanLine(y), bytes, row);
            row[bytes - 1] &= lastMask;
        }
        return page;
    }

    // Everything else is looked at as opaque RGB, transparent parts laid on white paper.
    QImage rgb;
    if (source.hasAlphaChannel()) {
        rgb = QImage(source.size(), QImage::Format_RGB32);
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, source);
    } else {
        rgb = source.convertToFormat(QImage::Format_RGB32);
    }

    bool grey = true, blackAndWhite = true;
    for (int y = 0; y < height && grey; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int r = Red(row[x]), g = Green(row[x]), b = Blue(row[x]);
            if (std::abs(r - g) > kGreyTolerance || std::abs(g - b) > kGreyTolerance ||
                std::abs(r - b) > kGreyTolerance) {
                grey = false;
                break;
            }
            if (blackAndWhite && !((r | g | b) == 0 || (r & g & b) == 255))
                blackAndWhite = false;
        }
    }

    if (grey && blackAndWhite) {
        page.SetSizeForOverwrite(width, height, PixelFormat::pf1bit);
        page.SetPalette({RGBQuad{0, 0, 0, 0}, RGBQuad{255, 255, 255, 0}});
        for (int y = 0; y < height; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            uint8_t* row = page.ScanLine(y);
            std::fill_n(row, (width + 7) / 8, uint8_t(0));
            for (int x = 0; x < width; ++x)
                if (Green(in[x]) == 255)
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    } else if (grey) {
        page.SetSizeForOverwrite(width, height, PixelFormat::pf8bit);
        std::vector<RGBQuad> palette(256);
        for (int i = 0; i < 256; ++i)
            palette[size_t(i)] = RGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        page.SetPalette(palette);
        for (int y = 0; y < height; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            uint8_t* row = page.ScanLine(y);
            for (int x = 0; x < width; ++x)
                row[x] = uint8_t((Red(in[x]) + Green(in[x]) + Blue(in[x]) + 1) / 3);
        }
    } else {
        page.SetSizeForOverwrite(width, height, PixelFormat::pf24bit);
        for (int y = 0; y < height; ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            uint8_t* row = page.ScanLine(y);
            for (int x = 0; x < width; ++x) {
                row[3 * x] = uint8_t(Blue(in[x]));
                row[3 * x + 1] = uint8_t(Green(in[x]));
                row[3 * x + 2] = uint8_t(Red(in[x]));
            }
        }
    }
    return page;
}

// ---------------------------------------------------------------------------------------------

StagedScore::StagedScore(std::string stagingFolder, std::string destination, std::vector<std::string> names)
    : staging_(std::move(stagingFolder)), destination_(std::move(destination)), names_(std::move(names))
{
}

StagedScore::~StagedScore() { RemoveFolder(staging_, names_); }

bool StagedScore::Commit()
{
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
    const std::string destination = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::string extension, stem;
    SplitExtension(FileNamePart(file), stem, extension);

    // Poppler's reports of damage it repairs would only go to the terminal.
    Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());

    // What the pages are, read once here; each decoding thread opens the file again.
    int count = 0;
    std::vector<ImagePage> images;
    const bool pdf = extension == "pdf";
    try {
        if (::access(file.c_str(), R_OK) != 0)
            throw ImportError(kImportDamagedMessage);
        if (pdf) {
            count = PdfSource(file, options).Count();
            if (count <= 0)
                throw ImportError(kImportNoPagesMessage);
        } else {
            QImageReader reader(QString::fromStdString(file));
            const int inFile = IsTiffExtension(extension) ? reader.imageCount() : 1;
            if (inFile > 1)
                for (int i = 0; i < inFile; ++i)
                    images.push_back({file, i});
            else
                images = PageSetFiles(file);
            count = int(images.size());
        }
    } catch (const ImportError& e) {
        result.message = e.what();
        return result;
    }

    std::string staging = destination + ".folivant-import-XXXXXX";
    if (!::mkdtemp(staging.data())) {
        result.message = kImportWriteFailedMessage;
        return result;
    }
    staging += '/';
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(PageFileName(name, i));
    auto staged = std::make_unique<StagedScore>(staging, destination, names);

    // Image readers allocate what the page limits allow; the limits are checked before decoding.
    QImageReader::setAllocationLimit(2048);
    const int cores = options.threads > 0 ? options.threads : int(std::thread::hardware_concurrency());
    const int threads = std::max(1, std::min(cores, count));
    PageWriter writer(count, staging, name);
    auto makeSource = [&]() -> std::unique_ptr<PageSource> {
        if (pdf)
            return std::make_unique<PdfSource>(file, options);
        return std::make_unique<ImageSource>(images);
    };
    result.status = writer.Run(threads, makeSource, progress, result.message);
    if (result.status == ImportResult::Imported)
        result.pages = std::move(staged);
    return result;
}
