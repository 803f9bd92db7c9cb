// Feeds arbitrary bytes to the score import as the viewer runs it: the bytes become a score file
// (named .pdf, .tif, .png or .jpg by what they start with), ImportScore makes its pages with the
// memory budget on, and the pages are committed and loaded back as the viewer loads them. Whatever
// the bytes, the import ends with pages or a failure of a named kind, leaves nothing of its own
// behind, and every page it makes is a valid BMP page.
#include "image/Bitmap.h"
#include "image/Exception.h"
#include "import/ScoreImport.h"

#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Small enough that a bomb meets the budget long before the fuzzer's memory limit.
constexpr uint64_t kBudget = uint64_t(128) << 20;

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// One folder per fuzzing process, holding the score file and the folder the pages go to.
const std::string& Folder()
{
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/folivant-fuzz-import-XXXXXX";
        Check(::mkdtemp(&pattern[0]) != nullptr, "cannot make the folder");
        Check(::mkdir((pattern + "/pages").c_str(), 0700) == 0, "cannot make the pages' folder");
        return pattern + "/";
    }();
    return folder;
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// The name the bytes are opened as: a PDF reader takes a header anywhere in the first kilobyte.
const char* Extension(const uint8_t* data, size_t size)
{
    const size_t head = size < 1024 ? size : 1024;
    for (size_t i = 0; i + 4 <= head; ++i)
        if (std::memcmp(data + i, "%PDF", 4) == 0)
            return "pdf";
    if (size >= 4 && (std::memcmp(data, "II*", 3) == 0 || std::memcmp(data, "MM\0*", 4) == 0))
        return "tif";
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8)
        return "jpg";
    return "png";
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ApplyImportProcessSettings(kBudget);
    // The readers' complaints about the bytes would only slow the fuzzer down.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string score = Folder() + "Score." + Extension(data, size);
    const std::string pages = Folder() + "pages/";
    FILE* file = std::fopen(score.c_str(), "wb");
    Check(file != nullptr, "cannot open the score file");
    Check(std::fwrite(data, 1, size, file) == size, "cannot write the score file");
    Check(std::fclose(file) == 0, "cannot close the score file");

    ImportOptions options;
    options.dpi = 24;
    options.threads = 1;
    options.memoryBudget = kBudget;
    ImportResult result = ImportScore(score, pages, "SCORE", options);
    switch (result.status) {
    case ImportResult::Imported:
        Check(result.pages && !result.pages->PageNames().empty(), "imported without pages");
        Check(result.pages->Commit(), "cannot commit the pages");
        for (const std::string& name : result.pages->PageNames()) {
            Bitmap page;
            try {
                page.LoadFromFile(pages + name);
            } catch (const Exception&) {
                Check(false, "an imported page does not load");
            }
            const PixelFormat f = page.GetPixelFormat();
            Check(f == PixelFormat::pf1bit || f == PixelFormat::pf8bit || f == PixelFormat::pf24bit,
                  "an imported page of another depth");
            ::unlink((pages + name).c_str());
        }
        break;
    case ImportResult::Failed:
        Check(result.error.kind != ImportFailure::None && !result.message.empty(), "a failure of no kind");
        Check(!result.pages, "a failure with pages");
        break;
    case ImportResult::Cancelled:
        Check(false, "cancelled without a cancel");
    }
    result.pages.reset();
    Check(Names(pages).empty(), "the import left something behind");
    ::unlink(score.c_str());
    return 0;
}
