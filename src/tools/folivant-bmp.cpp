// folivant-bmp: looks at, resizes and turns BMP pages from the command line, with the same
// resampler and quarter turn the viewer uses, and makes BMP pages of PDF and image scores as the
// viewer does when it opens them.
#include "imaging/ImgFlip.h"
#include "imaging/resample.h"
#include "image/Bitmap.h"
#include "image/Exception.h"
#ifdef FOLIVANT_IMPORT
#include "import/ScoreImport.h"

#include <sys/stat.h>
#endif

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kExitFailure = 1;   // the work could not be done (unreadable page, failed write)
constexpr int kExitUsage = 2;     // the command line is wrong

const char* const kProgram = "folivant-bmp";

void PrintUsage(std::ostream& out)
{
    out << "Usage:\n"
           "  folivant-bmp --help\n"
           "  folivant-bmp --version\n"
           "  folivant-bmp info FILE\n"
           "  folivant-bmp resample FILTER IN OUT WIDTH HEIGHT\n"
           "  folivant-bmp rotate IN OUT N\n"
#ifdef FOLIVANT_IMPORT
           "  folivant-bmp import [--dpi N | --screen WIDTHxHEIGHT] FILE OUTDIR\n"
#endif
           "\n"
           "info      prints the size and pixel format of a BMP file.\n"
           "resample  resizes IN to WIDTH x HEIGHT pixels through FILTER and writes OUT as a 24-bit BMP.\n"
           "          FILTER is one of:";
    for (const FilterEntry& f : FilterTable)
        out << ' ' << f.Name;
    out << " (the viewer uses Mitchell).\n"
           "rotate    turns IN by N quarter turns counter-clockwise (3 is one turn clockwise) and writes\n"
           "          OUT in the pixel format of IN.\n"
#ifdef FOLIVANT_IMPORT
           "import    makes the pages of a score kept as a PDF file, a TIFF file of several images or one\n"
           "          image per page (NAME.png, NAME1.png ...; .jpg, .jpeg, .tif, .tiff too) into BMP pages\n"
           "          NAME.BMP, NAME1.BMP ... in OUTDIR, as the viewer does when it opens FILE. PDF pages are\n"
           "          rendered at N dots per inch, or at what a screen of WIDTHxHEIGHT pixels needs, and by\n"
           "          default at 300 dpi.\n"
#endif
           ;
}

// One line: what is wrong, and where the usage is.
int UsageError(const std::string& message)
{
    std::cerr << kProgram << ": " << message << " (" << kProgram << " --help shows the usage)\n";
    return kExitUsage;
}

// A whole decimal number in [lowest, highest], nothing else around it.
bool ParseCount(const std::string& text, int lowest, int highest, int& value)
{
    if (text.empty() || text.size() > 9)
        return false;
    long long v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        v = v * 10 + (c - '0');
    }
    if (v < lowest || v > highest)
        return false;
    value = static_cast<int>(v);
    return true;
}

const FilterEntry* FindFilter(const std::string& name)
{
    for (const FilterEntry& f : FilterTable)
        if (name == f.Name)
            return &f;
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (const FilterEntry& f : FilterTable)
        if (lower(name) == lower(f.Name))
            return &f;
    return nullptr;
}

std::string FormatName(const Bitmap& b)
{
    switch (b.GetPixelFormat()) {
    case PixelFormat::pfDevice: return "device (" + std::to_string(DeviceColorDepth()) + "-bit)";
    case PixelFormat::pf1bit: return "1-bit";
    case PixelFormat::pf4bit: return "4-bit";
    case PixelFormat::pf8bit: return "8-bit";
    case PixelFormat::pf15bit: return "15-bit";
    case PixelFormat::pf16bit: return "16-bit";
    case PixelFormat::pf24bit: return "24-bit";
    case PixelFormat::pf32bit: return "32-bit";
    case PixelFormat::pfCustom: return "custom (" + std::to_string(b.CustomBitCount()) + "-bit bit fields)";
    }
    return "unknown";
}

// The decoder's message says what is wrong but not with which file.
Bitmap Load(const std::string& path)
{
    Bitmap b;
    try {
        b.LoadFromFile(path);
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic(path + ": " + e.Message());
    }
    return b;
}

int Info(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return UsageError("info takes one FILE");
    const Bitmap b = Load(args[0]);
    std::cout << args[0] << ": " << b.Width() << " x " << b.Height() << " pixels, " << FormatName(b);
    if (!b.Palette().empty())
        std::cout << ", " << b.Palette().size() << " palette entries";
    std::cout << "\n";
    return 0;
}

// The resampler's options from FOLIVANT_ISA and FOLIVANT_THREADS, as the viewer takes them.
ResampleOptions OptionsFromEnvironment()
{
    return ParseResampleOptions(std::getenv("FOLIVANT_ISA"), std::getenv("FOLIVANT_THREADS"));
}

int Resample(const std::vector<std::string>& args)
{
    if (args.size() != 5)
        return UsageError("resample takes FILTER IN OUT WIDTH HEIGHT");
    const FilterEntry* filter = FindFilter(args[0]);
    if (!filter) {
        std::string names;
        for (const FilterEntry& f : FilterTable)
            names += std::string(names.empty() ? "" : ", ") + f.Name;
        return UsageError("unknown filter '" + args[0] + "' (filters: " + names + ")");
    }
    int width = 0, height = 0;
    if (!ParseCount(args[3], 1, Bitmap::kMaxSide, width) || !ParseCount(args[4], 1, Bitmap::kMaxSide, height))
        return UsageError("WIDTH and HEIGHT must be whole numbers from 1 to " + std::to_string(Bitmap::kMaxSide));
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t(3);
    if (rowBytes * static_cast<uint64_t>(height) > Bitmap::kMaxBytes)
        return UsageError("WIDTH x HEIGHT is larger than a page may be");

    Bitmap source = Load(args[1]);
    Bitmap destination;
    destination.SetHeight(height);
    destination.SetWidth(width);
    ResampleContext context(OptionsFromEnvironment());
    ResampleBitmap(source, destination, filter->Kernel, filter->Support, context);
    destination.SaveToFile(args[2]);
    return 0;
}

int Rotate(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return UsageError("rotate takes IN OUT N");
    int turns = 0;
    if (!ParseCount(args[2], 0, 999999999, turns))
        return UsageError("N must be a whole number of quarter turns, 0 or more");
    Bitmap b = Load(args[0]);
    ImgRotateTurns(b, turns);   // four turns give the page back unchanged
    b.SaveToFile(args[1]);
    return 0;
}

#ifdef FOLIVANT_IMPORT
int Import(const std::vector<std::string>& args)
{
    ImportOptions options;
    options.dpi = kMaxPdfDpi;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--dpi" && i + 1 < args.size()) {
            int dpi = 0;
            if (!ParseCount(args[++i], 1, 1200, dpi))
                return UsageError("--dpi takes a whole number from 1 to 1200");
            options.dpi = dpi;
        } else if (args[i] == "--screen" && i + 1 < args.size()) {
            const std::string size = args[++i];
            const size_t x = size.find('x');
            int width = 0, height = 0;
            if (x == std::string::npos || !ParseCount(size.substr(0, x), 1, 100000, width) ||
                !ParseCount(size.substr(x + 1), 1, 100000, height))
                return UsageError("--screen takes WIDTHxHEIGHT in pixels");
            options.screen = ScreenSize{width, height, 1.0};
            options.dpi = 0;
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2)
        return UsageError("import takes FILE OUTDIR");
    if (!IsImportableScore(files[0]))
        return UsageError("FILE must be a .pdf, .png, .jpg, .jpeg, .tif or .tiff file");
    struct stat st;
    if (::stat(files[1].c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::cerr << kProgram << ": " << files[1] << ": not a folder\n";
        return kExitFailure;
    }
    ImportResult result = ImportScore(files[0], files[1], ImportedScoreName(files[0]), options);
    if (result.status != ImportResult::Imported || !result.pages->Commit()) {
        std::cerr << kProgram << ": " << files[0] << ": "
                  << (result.message.empty() ? kImportWriteFailedMessage : result.message) << "\n";
        return kExitFailure;
    }
    for (const std::string& name : result.pages->PageNames())
        std::cout << name << "\n";
    return 0;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return UsageError("no command given");
    const std::string command = args[0];
    args.erase(args.begin());
    try {
        if (command == "--help" || command == "-h" || command == "help") {
            PrintUsage(std::cout);
            return 0;
        }
        if (command == "--version") {
            std::cout << kProgram << " (Folivant) " << FOLIVANT_VERSION << "\n";
            return 0;
        }
        if (command == "info")
            return Info(args);
        if (command == "resample")
            return Resample(args);
        if (command == "rotate")
            return Rotate(args);
#ifdef FOLIVANT_IMPORT
        if (command == "import")
            return Import(args);
#endif
        return UsageError((command.rfind('-', 0) == 0 ? "unknown option '" : "unknown command '") + command + "'");
    } catch (const Exception& e) {
        std::cerr << kProgram << ": " << e.Message() << "\n";
    } catch (const std::bad_alloc&) {
        std::cerr << kProgram << ": out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << kProgram << ": " << e.what() << "\n";
    }
    return kExitFailure;
}
