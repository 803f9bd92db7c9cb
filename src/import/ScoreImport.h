#pragma once
// Scores kept in other files than BMP pages: a PDF file (every page is a score page), a TIFF file
// holding several images (every image is a page), or one image file per page named the way BMP
// pages are (NAME.png, NAME1.png, NAME2.png ...). Importing converts such a score into BMP page
// files NAME.BMP, NAME1.BMP ... so that everything reading pages reads them as it reads copied
// ones. Poppler decodes PDF, Qt's image readers decode the rest.
//
// Pages keep what they are: a page of pure black and white becomes a 1-bit BMP, a grey page an
// 8-bit one with a grey palette, a colour page a 24-bit one.
#include "image/Bitmap.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QImage;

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
// The primary screen when the program has a window system, else the default above.
ScreenSize PrimaryScreenSize();

// Highest resolution a PDF page is rendered at.
constexpr double kMaxPdfDpi = 300.0;
// The resolution a PDF page of the given size (in points) is rendered at for a screen: the least
// at which the page, shown unscaled, is at least as large as the page area of every display
// mode's slot on that screen in device pixels (the turned modes with the page on its side), and
// at most kMaxPdfDpi.
double PdfPageDpi(double widthPoints, double heightPoints, const ScreenSize& screen);

// A decoded page as it is stored: 1-bit, 8-bit grey or 24-bit, transparent parts on white.
Bitmap PageBitmap(const QImage& image);

struct ImportOptions {
    ScreenSize screen;
    double dpi = 0;     // > 0: every PDF page at this resolution instead of the screen's choice
    int threads = 0;    // 0: one per core
};

// Called on the importing thread while pages are made, with the pages done and their total;
// returning false cancels the import.
using ImportProgress = std::function<bool(int done, int total)>;

// Pages made by an import, waiting in a hidden folder of their own inside the destination folder.
// Commit moves them into the destination; whatever is not committed goes with the object.
class StagedScore {
public:
    StagedScore(std::string stagingFolder, std::string destination, std::vector<std::string> names);
    ~StagedScore();
    StagedScore(const StagedScore&) = delete;
    StagedScore& operator=(const StagedScore&) = delete;

    // Renames every page into the destination folder, replacing files of the same names, and
    // removes the hidden folder. On failure the pages already moved are removed again and false
    // is returned.
    bool Commit();
    const std::vector<std::string>& PageNames() const { return names_; }

private:
    std::string staging_, destination_;
    std::vector<std::string> names_;
};

struct ImportResult {
    enum Status { Imported, Cancelled, Failed };
    Status status = Failed;
    std::string message;                    // for Failed: what is wrong, in the program's language
    std::unique_ptr<StagedScore> pages;     // for Imported
};

// Converts the score in file into BMP pages named name.BMP, name1.BMP ... for folder, every core
// decoding pages. Nothing is written outside a fresh hidden folder in folder until the result's
// pages are committed; a cancelled or failed import leaves folder as it was.
ImportResult ImportScore(const std::string& file, const std::string& folder, const std::string& name,
                         const ImportOptions& options, const ImportProgress& progress = {});

// The program's texts for what can go wrong.
extern const char* const kImportDamagedMessage;
extern const char* const kImportLockedMessage;
extern const char* const kImportNoPagesMessage;
extern const char* const kImportTooLargeMessage;
extern const char* const kImportUnsupportedMessage;
extern const char* const kImportWriteFailedMessage;
