#pragma once
// Scores kept in other files than BMP pages: a PDF file (every page is a score page), a TIFF file
// holding several images (every image is a page), or one image file per page named the way BMP
// pages are (NAME.png, NAME1.png, NAME2.png ...). Importing converts such a score into BMP page
// files NAME.BMP, NAME1.BMP ... so that everything reading pages reads them as it reads copied
// ones. Poppler renders PDF pages, libtiff reads TIFF files, Qt's image readers the rest.
//
// Pages keep what they are: a page of pure black and white becomes a 1-bit BMP, a grey page an
// 8-bit one with a grey palette, a colour page a 24-bit one.
//
// No file can hurt the caller: only regular files are read (a link to one is followed; a FIFO or
// device is refused without blocking), the whole import runs on threads of its own and can be
// cancelled at any moment, decoding stays within a memory budget, pages are written only when the
// disk can hold them with room to spare, and a page that cannot be read fails the import, naming
// the page: a score is imported whole or not at all.
#include "image/Bitmap.h"
#include "image/PageRenderer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;
class TemporaryFolder;
struct DiskSpace;

// Whether a file is opened by importing it: .pdf, .png, .jpg, .jpeg, .tif and .tiff, in any
// letter case. BMP scores are copied as they are.
bool IsImportableScore(const std::string& path);
// The name an imported score's pages take: the file name, upper-cased (ASCII), without its
// extension ("Sonata.tiff" gives "SONATA").
std::string ImportedScoreName(const std::string& path);

// The screen pages are shown on: its size in device-independent pixels and its pixel ratio.
struct ScreenSize {
    int width = 1920;
    int height = 1080;
    double pixelRatio = 1.0;
};
// The primary screen when the program has a window system, else the default above. Asks the
// window system: call it on the thread that runs the windows.
ScreenSize PrimaryScreenSize();

// Highest resolution a PDF page is rendered at.
constexpr double kMaxPdfDpi = 300.0;
// The resolution a PDF page of the given size (in points) is rendered at for a screen: the least
// at which the page, shown unscaled, is at least as large as the page area of every display
// mode's slot on that screen in device pixels (the turned modes with the page on its side), and
// at most kMaxPdfDpi.
double PdfPageDpi(double widthPoints, double heightPoints, const ScreenSize& screen);
// The longest side a rendered PDF page may have, whatever its resolution and its size: more than
// the longest slot of any display mode on a screen of 7680 x 4320 device pixels (the turned
// modes on an 8K screen), so a page of huge nominal size never makes a huge page.
constexpr int kMaxRenderedSide = 8192;

// Limits of a PDF page drawn for the screen: memory for one drawing (Poppler's bitmap and the
// image made of it), and the time it may take before the page is given up.
struct PdfRenderLimits {
    uint64_t memoryBudget = uint64_t(256) << 20;
    std::chrono::milliseconds timeLimit{1000};
};
// The pages of a PDF score file drawn afresh at any size, by its page numbers (as imported: page 1
// is the first page file). The file is identified now (device, inode, size, modification time),
// and every drawing checks that it is still that file. Each drawing runs on a thread of its own
// with a document of its own (or one a finished drawing left), so callers on several threads never
// share one; one that outlasts the time limit is told to stop and left to end on its own, and its
// page is not drawn again. Null when path is no regular file or does not end in .pdf (any case).
std::shared_ptr<PageRenderer> OpenPdfRenderer(const std::string& path, const PdfRenderLimits& limits = {});

// A decoded page as it is stored: 1-bit, 8-bit grey or 24-bit, transparent parts on white.
Bitmap PageBitmap(const QImage& image);

// Memory all decoding threads of one import may take together, unless told otherwise.
constexpr uint64_t kDefaultImportMemoryBudget = uint64_t(512) << 20;
// The largest score file read: a larger one is refused unread.
constexpr uint64_t kMaxScoreFileBytes = uint64_t(1) << 30;

// The default size limit of the page cache, and the bounds a setting is clamped to.
constexpr uint64_t kDefaultPageCacheBytes = uint64_t(1024) << 20;
constexpr uint64_t kMinPageCacheBytes = uint64_t(64) << 20;
constexpr uint64_t kMaxPageCacheBytes = uint64_t(64) << 30;

struct ImportOptions {
    ScreenSize screen;
    double dpi = 0;     // > 0: every PDF page at this resolution instead of the screen's choice
    int threads = 0;    // decoding threads; 0: one per core
    // Memory the decoding threads may take together: it decides how many pages are decoded at
    // once, and a page whose decoding alone needs more is refused (a PDF page is rendered smaller
    // instead).
    uint64_t memoryBudget = kDefaultImportMemoryBudget;
    uint64_t maxFileBytes = kMaxScoreFileBytes;
    // The free space of the destination's file system; empty: the file system's own answer
    // (QueryDiskSpace). Tests give a disk of their own size here.
    std::function<bool(const std::string& folder, DiskSpace& space)> diskSpace;
    // Where pages are kept between runs (PageCache.h); empty: nowhere. A PDF or TIFF found there
    // is not converted again.
    std::string cacheFolder;
    uint64_t cacheMaxBytes = kDefaultPageCacheBytes;
};

// What can go wrong, as a kind; the window says it in words of its own (ImportFailureText gives
// the program's present texts).
enum class ImportFailure {
    None,
    Unreadable,         // the file (or a page file) is missing or may not be read
    NotRegularFile,     // a FIFO, a device, a folder or a link to one
    FileTooLarge,       // larger than any score file may be (ImportOptions::maxFileBytes)
    Damaged,            // damaged or cut short: the file, or the page named
    Locked,             // a PDF protected by a password
    NoPages,            // a PDF or TIFF without a page
    Unsupported,        // compressed in a way the readers do not know
    PageTooLarge,       // the page named is larger than a page may be (Bitmap's page limits)
    OverMemoryBudget,   // decoding the page named alone needs more memory than the budget
    DiskFull,           // the destination's disk cannot hold the pages (the one named) with room to spare
    WriteFailed,        // a page could not be written into the destination
};
struct ImportError {
    ImportFailure kind = ImportFailure::None;
    int page = 0;        // the page (1 = the first) it concerns; 0: the score file as a whole
    std::string file;    // the file it concerns: the score file, or the page's own file in a page set
};

// The program's present message for a failure, in its language; the texts of the kinds that
// existed before are kept word for word.
std::string ImportFailureText(const ImportError& error);
extern const char* const kImportDamagedMessage;
extern const char* const kImportLockedMessage;
extern const char* const kImportNoPagesMessage;
extern const char* const kImportTooLargeMessage;
extern const char* const kImportUnsupportedMessage;
extern const char* const kImportWriteFailedMessage;

// Pages made by an import, waiting in a hidden folder of their own inside the destination folder.
// Commit moves them into the destination; whatever is not committed goes with the object.
class StagedScore {
public:
    StagedScore(std::shared_ptr<TemporaryFolder> staging, std::string destination,
                std::vector<std::string> names);
    ~StagedScore();
    StagedScore(const StagedScore&) = delete;
    StagedScore& operator=(const StagedScore&) = delete;

    // Renames every page into the destination folder, replacing files of the same names, and
    // removes the hidden folder. On failure the pages already moved are removed again and false
    // is returned.
    bool Commit();
    const std::vector<std::string>& PageNames() const { return names_; }

private:
    std::shared_ptr<TemporaryFolder> staging_;
    std::string destination_;
    std::vector<std::string> names_;
};

struct ImportResult {
    enum Status { Imported, Cancelled, Failed };
    Status status = Failed;
    ImportError error;                      // for Failed
    std::string message;                    // for Failed: ImportFailureText(error)
    std::unique_ptr<StagedScore> pages;     // for Imported
    int pagesDecoded = 0;                   // pages converted from the score file (not the cache)
};

// How far an import has come.
struct ImportProgress {
    enum Phase { Reading, Writing };
    Phase phase = Reading;   // Reading: the file is opened and its pages counted and measured
    int done = 0;            // pages written
    int total = 0;           // pages of the score; 0 until they are counted
};

struct ImportRequest {
    std::string file;      // the score file
    std::string folder;    // where the pages go
    std::string name;      // the pages' names: name.BMP, name1.BMP ...
    ImportOptions options;
};

// One import running on threads of its own. Nothing is written outside a fresh hidden folder in
// the destination until the result's pages are committed; a cancelled or failed import leaves the
// destination as it was.
//
// A cancel takes effect within a second whatever the decoders are doing: they are asked to stop
// between pages and inside them, and one that does not stop in time (a reader that cannot be
// interrupted) is left to finish on its own thread, its pages dropped and its hidden folder
// removed.
class ImportTask {
public:
    // Both are called on the import's own threads, never on the caller's: a window passes them on
    // to its own thread. progress comes as pages are counted and written; finished comes once,
    // when the result is ready (also when a cancelled import is left to finish on its own).
    struct Callbacks {
        std::function<void(const ImportProgress&)> progress;
        std::function<void()> finished;
    };
    // How long after a cancel the task waits for its threads before it leaves them.
    static constexpr std::chrono::milliseconds kCancelGrace{500};

    // Raises std::system_error when the system gives no thread to run it on.
    static std::unique_ptr<ImportTask> Start(ImportRequest request, Callbacks callbacks = {});
    // Cancels an import still running; returns within kCancelGrace.
    ~ImportTask();
    ImportTask(const ImportTask&) = delete;
    ImportTask& operator=(const ImportTask&) = delete;

    void Cancel();
    bool Finished() const;
    // Waits until the result is ready or the time is up; true when it is ready.
    bool Wait(std::chrono::milliseconds timeout);
    ImportProgress Progress() const;

    // Pages are made page 1 and 2 first, then nearest first around the page last asked for here;
    // a page asked for is the next one started.
    void Want(int index);
    // Page index (0 = the first) is written: in the hidden folder, or in the destination once the
    // pages are committed.
    bool PageReady(int index) const;
    // Waits until page index is ready, the import has ended or the time is up; true when it is ready.
    bool WaitForPage(int index, std::chrono::milliseconds timeout);
    // Moves the pages written so far into the destination, and from now on every page as soon as
    // it is written, so a score can be shown before all its pages are made. The result then has
    // nothing left to commit; a failure or a cancel leaves the pages already moved where they are.
    // False, the pages moved removed again, when moving one fails.
    bool CommitReadyPages();

    // Waits for the result (at most kCancelGrace after a cancel) and hands it over, once.
    ImportResult TakeResult();

    struct State;

private:
    explicit ImportTask(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// Imports on the calling thread's behalf: starts an ImportTask and waits for it, calling progress
// on the calling thread every few hundredths of a second with the pages done and their total (0
// while they are counted); progress returning false cancels the import.
ImportResult ImportScore(const std::string& file, const std::string& folder, const std::string& name,
                         const ImportOptions& options,
                         const std::function<bool(int done, int total)>& progress = {});

// Waits until every thread of the process's imports (those a cancel left to finish too) has
// ended, with what it held and its thread-local state, or the time is up; true when none is
// left. A program ends at once (without running its static destructors) when some still run,
// since they may be inside the decoders' libraries.
bool WaitForImportThreads(std::chrono::milliseconds timeout);

// The process-wide settings the decoders need, which the import never makes itself: Qt's image
// readers may allocate an image as large as the memory budget (Qt refuses larger ones on its
// own), and Poppler's reports about damage it repairs are dropped instead of going to standard
// error. The program's entry calls this once, before the first import.
void ApplyImportProcessSettings(uint64_t memoryBudget = kDefaultImportMemoryBudget);
// Qt's allocation limit, in MiB, that ApplyImportProcessSettings sets for a budget.
int ImageReaderAllocationLimitMB(uint64_t memoryBudget);
