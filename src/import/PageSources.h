#pragma once
// What the import reads pages from, inside the import library: a source of page images (a PDF
// document, or image files), opened once per decoding thread since neither Poppler's documents nor
// image readers are to be shared between threads; and the score file names the import goes by.
#include "import/ScoreImport.h"

#include <QImage>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A page that cannot be made; its message is one of the import's texts (ScoreImport.h).
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int Count() const = 0;
    virtual QImage Page(int index) = 0;   // raises ImportError
};

// The pages of a PDF document, counted on the importing thread before any page is decoded (this
// also silences Poppler's reports of damage it repairs, for the decoding threads that follow);
// raises ImportError when the document is damaged or locked.
int PdfPageCount(const std::string& file, const ImportOptions& options);
// Opens a PDF document for one decoding thread; raises ImportError as PdfPageCount does.
std::unique_ptr<PageSource> OpenPdfPages(const std::string& file, const ImportOptions& options);

// One image of an image file: the page files of a page set, or the images of one TIFF file.
struct ImagePage {
    std::string file;
    int image = 0;
};
// The pages of an image file: every image of a TIFF file that holds several, else the page set
// that starts with the file.
std::vector<ImagePage> ImageFilePages(const std::string& file);
// Reads the given pages; the list must outlive the source.
std::unique_ptr<PageSource> OpenImagePages(const std::vector<ImagePage>& pages);

// Splits "Name.ext" into "Name" and "ext" (lower-cased); no dot: all name.
void SplitExtension(const std::string& fileName, std::string& stem, std::string& extension);
bool IsTiffExtension(const std::string& extension);
