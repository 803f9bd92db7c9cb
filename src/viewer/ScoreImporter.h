#pragma once
// What the viewer needs to open a score that is not a set of BMP pages (a PDF, a TIFF of several
// images, a set of image pages): something that makes its BMP pages in a staging place inside the
// work folder, which the viewer then commits where the copy of a BMP score would have put its
// copies. The window provides it over the import library; tests provide a fake.
//
// Also the progress windows of the viewer's long jobs (copying a score, importing one): core's
// ProgressWindow, made by a factory the window gives.
#include "core/Progress.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Pages made and waiting to be committed. Whatever is not committed goes with the object.
class StagedPages {
public:
    virtual ~StagedPages() = default;
    // Moves every page into the work folder, replacing files of the same names. False, with the
    // pages already moved removed again, when that fails.
    virtual bool Commit() = 0;
};

// What went wrong with an import, for the window to say in its own words.
enum class OpenFailure {
    Unsupported,   // not a kind of file the program reads
    Damaged,       // the file (or one of its pages) cannot be decoded
    Locked,        // a PDF that needs a password
    NoPages,       // the file holds no page
    TooLarge,      // a page larger than a page may be
    FileTooLarge,  // the file larger than any score file may be
    OutOfMemory,   // decoding a page alone needs more memory than an import may take
    WriteFailed,   // the pages could not be written to the work folder
    NotAFile,      // not a regular file (a FIFO, a device, a folder)
    NoSpace,       // the work folder's file system cannot hold the pages
    Unreadable,    // the file (or a page file) is missing or may not be read
};

// The pages of an opened score still being made after its first pages were committed: they
// arrive in the work folder one by one, each under its final name. Whatever is still to come is
// given up with the object.
class IncomingPages {
public:
    virtual ~IncomingPages() = default;
    // The score's page count.
    virtual int Total() const = 0;
    // Page index (0 = the first) is in the work folder.
    virtual bool Ready(int index) const = 0;
    // Asks for page index ahead of the others and waits until it is in the work folder, without
    // taking the musician's input; false when it will not come (the import failed, or was
    // cancelled: the window is closing).
    virtual bool Await(int index) = 0;
    // The page the musician is at: the rest are made nearest to it first.
    virtual void Near(int index) = 0;
    // Every page is there, or the import has ended without them.
    virtual bool Ended() const = 0;
    // A failure of a later page, told once: the page it is about (1 = the first) and its file.
    virtual bool TakeFailure(OpenFailure& failure, std::string& file, int& page) = 0;
};

struct ImportOutcome {
    enum class Status { Imported, Cancelled, Failed };
    Status status = Status::Failed;
    OpenFailure failure = OpenFailure::Damaged;   // for Failed
    std::string file;                                 // the file the failure is about
    int page = 0;                                     // for Failed: the page it is about, 0: none
    std::unique_ptr<StagedPages> pages;               // for Imported
    // For Imported: the pages still being made once pages has been committed; none when every
    // page is in pages.
    std::unique_ptr<IncomingPages> incoming;
};

enum class ProgressJob { CopyingScore, ImportingScore, CheckingPages };
// Makes the progress window of a job that starts now: it appears within half a second unless the
// job has ended by then, with a cancel button when the job can be cancelled, and goes with the
// object.
using ProgressFactory = std::function<std::unique_ptr<ProgressWindow>(ProgressJob job, bool cancellable)>;

class ScoreImporter {
public:
    virtual ~ScoreImporter() = default;
    // Whether a file is opened by importing it (.pdf, .png, .jpg, .jpeg, .tif, .tiff, any case).
    virtual bool Imports(const std::string& file) const = 0;
    // The name the imported pages take: the file name upper-cased without its extension
    // ("Sonata.tiff" gives "SONATA"); pages are name.BMP, name1.BMP ...
    virtual std::string PageName(const std::string& file) const = 0;
    // Makes the pages of file for workFolder (a path with a trailing '/'), writing nothing outside
    // a fresh staging folder inside it. progress, when given, is stepped as pages are made; a
    // false answer cancels (only when cancellable). With early, the outcome may come once the
    // first pages are made, the rest following in its incoming pages after they are committed.
    virtual ImportOutcome Import(const std::string& file, const std::string& workFolder, const std::string& name,
                                 ProgressWindow* progress, bool cancellable, bool early = false) = 0;
};
