// Opening a score file: by the rule for pages (regular files only, never blocking on a FIFO or a
// device), within the size a score file may have, told apart by its extension (PDF) and its first
// bytes (TIFF); and the arithmetic of what a page costs in memory and on disk.
#include "import/PageSources.h"

#include "core/Files.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint64_t RowBytes(int width, int bits) { return (uint64_t(width) * uint64_t(bits) + 31) / 32 * 4; }

// Rows PageBitmap converts at a time.
constexpr uint64_t kBandRows = 64;

}   // namespace

void SplitExtension(const std::string& fileName, std::string& stem, std::string& extension)
{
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

uint64_t PageFileBytes(int width, int height, int bits)
{
    const uint64_t palette = bits <= 8 ? uint64_t(4) << bits : 0;
    return 14 + 40 + palette + RowBytes(width, bits) * uint64_t(height);
}

uint64_t ConversionBytes(int width, int height, int bits)
{
    // Two bands of opaque RGB (the band and its copy laid on white), the bitmap, and the file's
    // bytes as the encoder makes them before writing.
    const uint64_t bands = 2 * uint64_t(width) * 4 * kBandRows;
    return bands + RowBytes(width, bits) * uint64_t(height) + PageFileBytes(width, height, bits);
}

bool FitsPageLimits(long long width, long long height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || width > Bitmap::kMaxSide || height > Bitmap::kMaxSide)
        return false;
    return RowBytes(int(width), bitsPerPixel) * static_cast<unsigned long long>(height) <= Bitmap::kMaxBytes;
}

// ---------------------------------------------------------------------------------------------

OpenFile::~OpenFile() { ::close(fd_); }

std::shared_ptr<OpenFile> OpenScorePart(const std::string& path, uint64_t maxBytes, int page)
{
    struct stat st;
    const int fd = OpenRegularFile(path, st);
    if (fd < 0)
        throw PageFailure{errno == ENODEV ? ImportFailure::NotRegularFile : ImportFailure::Unreadable, page};
    auto file = std::make_shared<OpenFile>(fd, uint64_t(st.st_size));
    if (file->Size() > maxBytes)
        throw PageFailure{ImportFailure::FileTooLarge, page};
    if (file->Size() == 0)
        throw PageFailure{ImportFailure::Damaged, page};
    return file;
}

FileView::FileView(std::shared_ptr<OpenFile> file, const CancelToken& cancel)
    : file_(std::move(file)), cancel_(cancel)
{
    // Unbuffered: every read the decoder makes reaches readData as it was asked, so a read past the
    // end is the decoder's own and not a buffer filling ahead.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

qint64 FileView::readData(char* data, qint64 maxSize)
{
    if (cancel_.Cancelled())
        return -1;
    const qint64 at = pos();
    if (maxSize > 0 && at >= size()) {
        readPastEnd_ = true;
        return 0;
    }
    for (;;) {
        const ssize_t n = ::pread(file_->Descriptor(), data, size_t(maxSize), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 ? -1 : qint64(n);
    }
}

// ---------------------------------------------------------------------------------------------

ScoreFile OpenScoreFile(const std::string& path, const ImportOptions& options, const CancelToken& cancel)
{
    ScoreFile score;
    score.path = path;
    score.file = OpenScorePart(path, options.maxFileBytes, 0);
    std::string stem, extension;
    SplitExtension(ExtractFileName(path), stem, extension);
    if (extension == "pdf") {
        score.kind = ScoreFile::Pdf;
        return score;
    }
    // A TIFF file of several images is a score of its own; one of a single image is page 1 of a
    // page set, as every other image file is.
    if (LooksLikeTiff(*score.file)) {
        TiffReader tiff(score.file, options, cancel);
        if (tiff.Count() > 1) {
            score.kind = ScoreFile::Tiff;
            score.places = tiff.Places();
            return score;
        }
    }
    score.kind = ScoreFile::PageSet;
    score.pages = PageSetFiles(path);
    return score;
}

std::unique_ptr<PageSource> OpenPages(const ScoreFile& score, const ImportOptions& options, const CancelToken& cancel)
{
    switch (score.kind) {
    case ScoreFile::Pdf:
        return OpenPdfPages(score, options, cancel);
    case ScoreFile::Tiff:
        return OpenTiffPages(score, options, cancel);
    case ScoreFile::PageSet:
        break;
    }
    return OpenPageSetPages(score, options, cancel);
}
