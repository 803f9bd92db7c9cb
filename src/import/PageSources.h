#pragma once
// What the import reads pages from, inside the import library: the score file opened once
// (OpenScoreFile), and a source of its pages for each thread that decodes them (neither Poppler's
// documents nor libtiff's or Qt's readers are shared between threads). Every read goes through a
// FileView, which stops answering once the import is cancelled, so a decoder waiting for bytes
// gives up at once.
#include "import/ScoreImport.h"

#include <QIODevice>
#include <QImage>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

// Set once the import is to stop; every loop of the import and the decoders' reads look at it.
class CancelToken {
public:
    void Cancel() { cancelled_.store(true); }
    bool Cancelled() const { return cancelled_.load(); }

private:
    std::atomic<bool> cancelled_{false};
};

// Raised where a page or the file cannot be made into pages.
struct PageFailure {
    ImportFailure kind;
    int page = 0;   // 1 = the first; 0: the file as a whole
};
// Raised where a cancel stops the work.
struct ImportCancelled {};

// An open regular file, shared by the threads that read it (reads take no shared position).
class OpenFile {
public:
    OpenFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Descriptor() const { return fd_; }
    uint64_t Size() const { return size_; }

private:
    int fd_;
    uint64_t size_;
};
// Opens path by the rule for pages (OpenRegularFile) within maxBytes; raises PageFailure for page.
std::shared_ptr<OpenFile> OpenScorePart(const std::string& path, uint64_t maxBytes, int page);

// A read-only, unbuffered view of an open file for a decoder. Reads fail once the token is
// cancelled. It remembers whether the decoder asked for bytes past the end: a file shorter than
// its contents say (a cut-short JPEG, which the reader would otherwise finish in grey).
class FileView : public QIODevice {
public:
    FileView(std::shared_ptr<OpenFile> file, const CancelToken& cancel);
    bool isSequential() const override { return false; }
    qint64 size() const override { return qint64(file_->Size()); }
    bool ReadPastEnd() const { return readPastEnd_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<OpenFile> file_;
    const CancelToken& cancel_;
    bool readPastEnd_ = false;
};

// What is known of a page before it is decoded.
struct PagePlan {
    int width = 0, height = 0;   // pixels of the page
    int bits = 24;               // the most bits per pixel the page is stored at: 1, 8 or 24
    int likelyBits = 24;         // what it is most likely stored at, for the disk's estimate
    uint64_t decodeBytes = 0;    // memory decoding and converting it take at the most
    double dpi = 0;              // for a PDF page: the resolution it is rendered at
};
// Bytes a page of this size takes as a BMP file of that depth (headers and palette included).
uint64_t PageFileBytes(int width, int height, int bits);
// Memory a page of this size takes to convert and store once it is decoded (PageBitmap's bands,
// the bitmap and its encoded file), on top of the decoded image.
uint64_t ConversionBytes(int width, int height, int bits);
// Whether a page fits the page limits of BMP pages read from files.
bool FitsPageLimits(long long width, long long height, int bitsPerPixel);

// The pages of a score, for one thread.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int Count() const = 0;
    // Raise PageFailure or ImportCancelled.
    virtual PagePlan Plan(int index) = 0;
    virtual QImage Decode(int index, const PagePlan& plan) = 0;
};

// A score file opened and told apart: a PDF file, a TIFF file of several images, or the files of
// a page set (page 1 being the file chosen).
struct ScoreFile {
    enum Kind { Pdf, Tiff, PageSet };
    Kind kind = PageSet;
    std::string path;
    std::shared_ptr<OpenFile> file;     // the score file, open (a page set's page 1)
    std::vector<std::string> pages;     // a page set's files, page 1 first
    std::vector<uint64_t> places;       // a TIFF file's images: where each starts
};
// Raises PageFailure or ImportCancelled.
ScoreFile OpenScoreFile(const std::string& path, const ImportOptions& options, const CancelToken& cancel);
// A source of the score's pages for the calling thread; raises as Plan does.
std::unique_ptr<PageSource> OpenPages(const ScoreFile& score, const ImportOptions& options,
                                      const CancelToken& cancel);

// The readers behind OpenPages.
std::unique_ptr<PageSource> OpenPdfPages(const ScoreFile& score, const ImportOptions& options,
                                         const CancelToken& cancel);
std::unique_ptr<PageSource> OpenTiffPages(const ScoreFile& score, const ImportOptions& options,
                                          const CancelToken& cancel);
std::unique_ptr<PageSource> OpenPageSetPages(const ScoreFile& score, const ImportOptions& options,
                                             const CancelToken& cancel);
// Whether the bytes at the start of a file are a TIFF file's.
bool LooksLikeTiff(const OpenFile& file);
// The files of the page set that starts with file: page n of 2 or more is NAME + (n-1) with one
// of the page extensions (page 1's first), found without regard to letter case; the set ends at
// the first missing page.
std::vector<std::string> PageSetFiles(const std::string& file);

// The images of a TIFF file, read with libtiff through a FileView: counted by one walk along the
// file's chain of images (which also finds the place of each), each then read where it is, so a
// file of many images is read in time that grows with their number alone. libtiff's errors are
// this reader's own (never printed), and any of them fails the image. page0 is the page number of
// the first image (a page set's page).
class TiffReader {
public:
    TiffReader(std::shared_ptr<OpenFile> file, const ImportOptions& options, const CancelToken& cancel, int page0 = 1);
    ~TiffReader();
    TiffReader(const TiffReader&) = delete;
    TiffReader& operator=(const TiffReader&) = delete;

    // Walks the chain of images; raises PageFailure naming the first image that cannot be read.
    int Count();
    // Pass on the places found by another reader's Count, so this one need not walk the chain.
    void SetPlaces(std::vector<uint64_t> places) { places_ = std::move(places); }
    const std::vector<uint64_t>& Places() const { return places_; }
    PagePlan Plan(int index);
    QImage Decode(int index, const PagePlan& plan);

    struct Handle;

private:
    void Select(int index);
    [[noreturn]] void Fail(ImportFailure kind, int index);

    std::unique_ptr<Handle> handle_;
    std::vector<uint64_t> places_;
    const CancelToken& cancel_;
    int page0_;
};

// PageBitmap, stopping when the token is cancelled (raises ImportCancelled).
Bitmap ConvertPage(const QImage& image, const CancelToken& cancel);

// Splits "Name.ext" into "Name" and "ext" (lower-cased); no dot: all name.
void SplitExtension(const std::string& fileName, std::string& stem, std::string& extension);
bool IsTiffExtension(const std::string& extension);
