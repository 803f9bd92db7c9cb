// folivant-bmp: looks at, resizes and turns BMP pages from the command line, with the same
// resampler and quarter turn the viewer uses, and makes BMP pages of PDF and image scores as the
// viewer does when it opens them.
//
// SIGTERM, SIGINT and SIGHUP end the tool at any moment without leaving its temporary files: the
// work runs on a thread of its own while the main thread waits for the signals, removes what the
// work has begun to write, and ends the process. What a kill leaves (a fresh file of a write, an
// import's hidden folder) carries the tool's mark, and the next run on the same folder removes it.
#include "core/Files.h"
#include "imaging/ImgFlip.h"
#include "imaging/resample.h"
#include "image/Bitmap.h"
#include "image/Exception.h"
#ifdef FOLIVANT_IMPORT
#include "import/ScoreImport.h"
#endif

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <iostream>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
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
           "  folivant-bmp import [--dpi N | --screen WIDTHxHEIGHT] [--memory MB] FILE OUTDIR\n"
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
           "          default at 300 dpi. Decoding takes at most MB megabytes of memory (512 by default).\n"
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

// The signals that end the tool. main blocks them before any thread starts, so every thread
// inherits the block and only WaitForEndSignal ever takes one.
sigset_t EndSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

// An end signal that came within the time, else 0.
int WaitForEndSignal(int milliseconds)
{
    const sigset_t set = EndSignals();
    struct timespec wait {};
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = long(milliseconds % 1000) * 1000000L;
    const int signal = ::sigtimedwait(&set, nullptr, &wait);
    return signal > 0 ? signal : 0;
}

// Ends the process at once: no static destructor runs, since a thread of the work may still be
// inside a library whose state they would tear down.
[[noreturn]] void EndBySignal(int signal)
{
    std::cerr << kProgram << ": interrupted\n";
    std::cerr.flush();
    ::_exit(128 + signal);
}

// Runs work on a thread of its own, while this thread waits for an end signal; one that comes
// removes the fresh files this process has begun in outFolder and ends the process. What killed
// runs left in outFolder is removed first.
int RunUntilSignalled(const std::function<int()>& work, const std::string& outFolder)
{
    RemoveAbandonedTemporaries(outFolder);
    std::atomic<bool> done{false};
    int result = kExitFailure;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            result = work();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    });
    while (!done)
        if (const int signal = WaitForEndSignal(20)) {
            RemoveOwnTemporaries(outFolder);
            EndBySignal(signal);
        }
    worker.join();
    if (error)
        std::rethrow_exception(error);
    return result;
}

// The folder a file is written in, as the file's name gives it.
std::string FolderOf(const std::string& path)
{
    const std::string folder = ExtractFilePath(path);
    return folder.empty() ? std::string("./") : folder;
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

    return RunUntilSignalled([&] {
        Bitmap source = Load(args[1]);
        Bitmap destination;
        destination.SetHeight(height);
        destination.SetWidth(width);
        ResampleContext context(OptionsFromEnvironment());
        ResampleBitmap(source, destination, filter->Kernel, filter->Support, context);
        destination.SaveToFile(args[2]);
        return 0;
    }, FolderOf(args[2]));
}

int Rotate(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return UsageError("rotate takes IN OUT N");
    int turns = 0;
    if (!ParseCount(args[2], 0, 999999999, turns))
        return UsageError("N must be a whole number of quarter turns, 0 or more");
    return RunUntilSignalled([&] {
        Bitmap b = Load(args[0]);
        ImgRotateTurns(b, turns);   // four turns give the page back unchanged
        b.SaveToFile(args[1]);
        return 0;
    }, FolderOf(args[1]));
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
        } else if (args[i] == "--memory" && i + 1 < args.size()) {
            int megabytes = 0;
            if (!ParseCount(args[++i], 16, 1 << 20, megabytes))
                return UsageError("--memory takes a whole number of megabytes from 16 to 1048576");
            options.memoryBudget = uint64_t(megabytes) << 20;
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
    RemoveAbandonedTemporaries(files[1]);
    ApplyImportProcessSettings(options.memoryBudget);

    const std::unique_ptr<ImportTask> task =
        ImportTask::Start({files[0], files[1], ImportedScoreName(files[0]), options});
    while (!task->Wait(std::chrono::milliseconds(10)))
        if (const int signal = WaitForEndSignal(10)) {
            // The task removes its hidden folder as it stops, or as it gives up a decoder that
            // does not stop.
            task->Cancel();
            task->Wait(ImportTask::kCancelGrace * 2);
            EndBySignal(signal);
        }
    ImportResult result = task->TakeResult();
    int status = 0;
    if (result.status != ImportResult::Imported || !result.pages->Commit()) {
        const std::string& file = result.error.file.empty() ? files[0] : result.error.file;
        std::cerr << kProgram << ": " << file << ": "
                  << (result.message.empty() ? kImportWriteFailedMessage : result.message) << "\n";
        status = kExitFailure;
    } else {
        for (const std::string& name : result.pages->PageNames())
            std::cout << name << "\n";
    }
    result.pages.reset();
    std::cout.flush();
    if (!WaitForImportThreads(std::chrono::seconds(1)))
        ::_exit(status);
    return status;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    const sigset_t endSignals = EndSignals();
    ::pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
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
