// TIFF files read with libtiff: every image of a file of several images is a page. The reader
// reads through the import's FileView rules (cancel stops it, nothing blocks), keeps libtiff's
// errors to itself and fails the image on any of them, and allocates no more than the memory
// budget in one piece. Black-and-white and 8-bit grey images, as scanners make them, are read a
// row at a time into images of their own depth; every other kind through libtiff's RGBA reader.
#include "import/PageSources.h"

#include <QTransform>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <tiffio.h>
#include <unistd.h>

struct TiffReader::Handle {
    std::shared_ptr<OpenFile> file;
    const CancelToken* cancel = nullptr;
    uint64_t position = 0;
    bool failed = false;   // libtiff reported an error
    TIFF* tiff = nullptr;
};

namespace {

using Handle = TiffReader::Handle;

tmsize_t ReadProc(thandle_t h, void* data, tmsize_t size)
{
    auto* handle = static_cast<Handle*>(h);
    if (handle->cancel->Cancelled() || size < 0)
        return -1;
    for (;;) {
        const ssize_t n = ::pread(handle->file->Descriptor(), data, size_t(size), off_t(handle->position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            handle->position += uint64_t(n);
        return n;
    }
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    auto* handle = static_cast<Handle*>(h);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = handle->position;
    else if (whence == SEEK_END)
        base = handle->file->Size();
    handle->position = base + offset;
    return handle->position;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<Handle*>(h)->file->Size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char*, va_list)
{
    static_cast<Handle*>(user)->failed = true;
    return 1;   // handled: nothing is printed
}

// Warnings are about tags libtiff does not know or mends: the image itself is still whole.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// How an image is read.
enum class Layout { Bilevel, Grey, Rgba };

struct ImageTags {
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, compression = COMPRESSION_NONE;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    bool tiled = false;
    Layout layout = Layout::Rgba;
};

ImageTags ReadTags(TIFF* tiff)
{
    ImageTags t;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &t.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &t.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &t.orientation);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &t.photometric))
        t.photometric = t.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    t.tiled = TIFFIsTiled(tiff) != 0;
    const bool grey = t.samples == 1 && (t.photometric == PHOTOMETRIC_MINISWHITE || t.photometric == PHOTOMETRIC_MINISBLACK);
    if (grey && !t.tiled && t.bits == 1)
        t.layout = Layout::Bilevel;
    else if (grey && !t.tiled && t.bits == 8)
        t.layout = Layout::Grey;
    if (t.orientation < ORIENTATION_TOPLEFT || t.orientation > ORIENTATION_LEFTBOT)
        t.orientation = ORIENTATION_TOPLEFT;
    return t;
}

// Turns an image read as it is stored into the way it is seen, by the orientation tag.
QImage Orient(QImage image, uint16_t orientation)
{
    switch (orientation) {
    case ORIENTATION_TOPRIGHT: return image.mirrored(true, false);
    case ORIENTATION_BOTRIGHT: return image.mirrored(true, true);
    case ORIENTATION_BOTLEFT: return image.mirrored(false, true);
    default: break;
    }
    if (orientation == ORIENTATION_TOPLEFT)
        return image;
    // The quarter turns work on 8-bit rows.
    if (image.format() == QImage::Format_Mono)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    switch (orientation) {
    case ORIENTATION_LEFTTOP: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case ORIENTATION_RIGHTTOP: return image.transformed(QTransform().rotate(90));
    case ORIENTATION_RIGHTBOT: return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    default: return image.transformed(QTransform().rotate(270));
    }
}

// libtiff's RGBA reader mirrors an image whose rows are its columns (orientations 5 to 8) as it
// does the image of orientation 1 to 4 whose mirror it is, and leaves the swap of rows and columns
// undone: that swap, along the one diagonal or the other, finishes the turn.
QImage FinishTurn(const QImage& image, uint16_t orientation)
{
    if (orientation < ORIENTATION_LEFTTOP)
        return image;
    const bool transpose = orientation == ORIENTATION_LEFTTOP || orientation == ORIENTATION_RIGHTBOT;
    return image.transformed(QTransform().rotate(90)).mirrored(transpose, !transpose);
}

uint64_t ImageBytes(uint32_t width, uint32_t height, int depth)
{
    return (uint64_t(width) * uint64_t(depth) + 31) / 32 * 4 * uint64_t(height);
}

}   // namespace

bool LooksLikeTiff(const OpenFile& file)
{
    unsigned char head[4] = {};
    if (::pread(file.Descriptor(), head, 4, 0) != 4)
        return false;
    return (head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
           (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43));
}

TiffReader::TiffReader(std::shared_ptr<OpenFile> file, const ImportOptions& options, const CancelToken& cancel, int page0)
    : handle_(std::make_unique<Handle>()), cancel_(cancel), page0_(page0)
{
    handle_->file = std::move(file);
    handle_->cancel = &cancel;
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, OnError, handle_.get());
    TIFFOpenOptionsSetWarningHandlerExtR(opts, OnWarning, handle_.get());
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(std::min<uint64_t>(options.memoryBudget, INT64_MAX)));
    // "m": libtiff is not to map the file; it reads through ReadProc only.
    handle_->tiff = TIFFClientOpenExt("score", "rm", handle_.get(), ReadProc, WriteProc, SeekProc, CloseProc,
                                      SizeProc, MapProc, UnmapProc, opts);
    TIFFOpenOptionsFree(opts);
    if (!handle_->tiff) {
        if (cancel_.Cancelled())
            throw ImportCancelled{};
        throw PageFailure{ImportFailure::Damaged, page0_};
    }
}

TiffReader::~TiffReader()
{
    if (handle_->tiff)
        TIFFClose(handle_->tiff);
}

void TiffReader::Fail(ImportFailure kind, int index)
{
    if (cancel_.Cancelled())
        throw ImportCancelled{};
    throw PageFailure{kind, page0_ + index};
}

int TiffReader::Count()
{
    TIFF* tiff = handle_->tiff;
    places_.clear();
    do {
        if (handle_->failed || cancel_.Cancelled())
            Fail(ImportFailure::Damaged, int(places_.size()));
        places_.push_back(TIFFCurrentDirOffset(tiff));
    } while (TIFFReadDirectory(tiff));
    // The chain ends where the next image cannot be read: that image is damaged or cut off.
    if (handle_->failed || cancel_.Cancelled())
        Fail(ImportFailure::Damaged, int(places_.size()));
    return int(places_.size());
}

void TiffReader::Select(int index)
{
    if (index < 0 || size_t(index) >= places_.size() || !TIFFSetSubDirectory(handle_->tiff, places_[size_t(index)]) ||
        handle_->failed)
        Fail(ImportFailure::Damaged, index);
}

PagePlan TiffReader::Plan(int index)
{
    Select(index);
    TIFF* tiff = handle_->tiff;
    const ImageTags t = ReadTags(tiff);
    if (!TIFFIsCODECConfigured(t.compression))
        Fail(ImportFailure::Unsupported, index);
    PagePlan plan;
    plan.width = int(std::min<uint32_t>(t.width, INT32_MAX));
    plan.height = int(std::min<uint32_t>(t.height, INT32_MAX));
    const bool turned = t.orientation >= ORIENTATION_LEFTTOP;
    if (turned)
        std::swap(plan.width, plan.height);
    uint64_t decoded = 0;
    switch (t.layout) {
    case Layout::Bilevel:
        plan.bits = plan.likelyBits = 1;
        decoded = ImageBytes(t.width, t.height, 1);
        // Turned a quarter, it goes through 8 bits a pixel twice.
        decoded += turned ? 2 * ImageBytes(t.width, t.height, 8) : t.orientation != ORIENTATION_TOPLEFT ? decoded : 0;
        break;
    case Layout::Grey:
        plan.bits = plan.likelyBits = 8;
        decoded = ImageBytes(t.width, t.height, 8) * (t.orientation != ORIENTATION_TOPLEFT ? 2 : 1);
        break;
    case Layout::Rgba: {
        plan.bits = 24;
        plan.likelyBits = t.samples >= 3 || t.photometric == PHOTOMETRIC_PALETTE ? 24 : 8;
        // The RGBA image, and one strip or tile of each plane decoded at a time.
        const uint64_t piece = t.tiled ? uint64_t(TIFFTileSize64(tiff)) : uint64_t(TIFFStripSize64(tiff));
        decoded = ImageBytes(t.width, t.height, 32) * (turned ? 2 : 1) + piece * std::max<uint16_t>(1, t.samples);
        break;
    }
    }
    if (!FitsPageLimits(t.width, t.height, plan.bits))
        Fail(ImportFailure::PageTooLarge, index);
    plan.decodeBytes = decoded + ConversionBytes(plan.width, plan.height, plan.bits);
    return plan;
}

QImage TiffReader::Decode(int index, const PagePlan& plan)
{
    Select(index);
    TIFF* tiff = handle_->tiff;
    const ImageTags t = ReadTags(tiff);
    QImage image;
    if (t.layout == Layout::Rgba) {
        char why[1024] = {};
        if (!TIFFRGBAImageOK(tiff, why))
            Fail(ImportFailure::Unsupported, index);
        image = QImage(int(t.width), int(t.height), QImage::Format_RGBA8888);
        if (image.isNull())
            Fail(ImportFailure::OverMemoryBudget, index);
        // libtiff's RGBA words hold R, G, B, A from the lowest byte up: QImage's RGBA8888 on this
        // byte order. The rows are contiguous (4 bytes a pixel need no padding).
        if (!TIFFReadRGBAImageOriented(tiff, t.width, t.height, reinterpret_cast<uint32_t*>(image.bits()),
                                       ORIENTATION_TOPLEFT, 1))
            Fail(ImportFailure::Damaged, index);
        image = FinishTurn(image, t.orientation);
    } else {
        const bool bilevel = t.layout == Layout::Bilevel;
        image = QImage(int(t.width), int(t.height), bilevel ? QImage::Format_Mono : QImage::Format_Grayscale8);
        if (image.isNull())
            Fail(ImportFailure::OverMemoryBudget, index);
        for (uint32_t row = 0; row < t.height; ++row) {
            if (row % 64 == 0 && cancel_.Cancelled())
                throw ImportCancelled{};
            if (TIFFReadScanline(tiff, image.scanLine(int(row)), row, 0) < 0)
                Fail(ImportFailure::Damaged, index);
        }
        const bool whiteIsZero = t.photometric == PHOTOMETRIC_MINISWHITE;
        if (bilevel)
            image.setColorTable(whiteIsZero ? QVector<QRgb>{0xffffffffu, 0xff000000u}
                                            : QVector<QRgb>{0xff000000u, 0xffffffffu});
        else if (whiteIsZero)
            image.invertPixels();
        image = Orient(std::move(image), t.orientation);
    }
    if (handle_->failed || cancel_.Cancelled() || image.width() != plan.width || image.height() != plan.height)
        Fail(ImportFailure::Damaged, index);
    return image;
}

std::unique_ptr<PageSource> OpenTiffPages(const ScoreFile& score, const ImportOptions& options, const CancelToken& cancel)
{
    class Source : public PageSource {
    public:
        Source(const ScoreFile& s, const ImportOptions& o, const CancelToken& c) : reader_(s.file, o, c)
        {
            reader_.SetPlaces(s.places);
        }
        int Count() const override { return int(reader_.Places().size()); }
        PagePlan Plan(int index) override { return reader_.Plan(index); }
        QImage Decode(int index, const PagePlan& plan) override { return reader_.Decode(index, plan); }

    private:
        TiffReader reader_;
    };
    return std::make_unique<Source>(score, options, cancel);
}
