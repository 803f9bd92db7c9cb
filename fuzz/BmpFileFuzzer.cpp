// Feeds arbitrary bytes to the viewer's page load: they are written to a file and loaded with
// Bitmap::LoadFromFile (headers read first, uncompressed rows read straight into the bitmap, the
// storage of the previous page reused). The result must be exactly what decoding the same bytes
// in memory gives: the same bitmap, or the same refusal.
#include "image/Bitmap.h"
#include "image/BmpCodec.h"
#include "image/Exception.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// One file per fuzzing process, rewritten for every input.
const std::string& PagePath()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/folivant-fuzz-page-XXXXXX";
        const int fd = ::mkstemp(&pattern[0]);
        Check(fd >= 0, "cannot make the page file");
        ::close(fd);
        std::atexit([] { ::unlink(PagePath().c_str()); });
        return pattern;
    }();
    return path;
}

void WritePage(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(PagePath().c_str(), "wb");
    Check(file != nullptr, "cannot open the page file");
    Check(std::fwrite(data, 1, size, file) == size, "cannot write the page file");
    Check(std::fclose(file) == 0, "cannot close the page file");
}

enum class Outcome { Decoded, NotValid, CannotOpen };

template <typename Load>
Outcome Run(Load load, Bitmap& bitmap)
{
    try {
        load(bitmap);
        return Outcome::Decoded;
    } catch (const EInvalidGraphic&) {
        return Outcome::NotValid;
    } catch (const EFOpenError&) {
        return Outcome::CannotOpen;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WritePage(data, size);

    // The same Bitmap object across inputs, as an image control keeps one: its storage is
    // handed on to the next load.
    static Bitmap fromFile;
    Bitmap fromMemory;
    const Outcome fileOutcome = Run([](Bitmap& b) { b.LoadFromFile(PagePath()); }, fromFile);
    const Outcome memoryOutcome =
        Run([data, size](Bitmap& b) { b = BmpCodec::Decode(data, size); }, fromMemory);
    Check(fileOutcome != Outcome::CannotOpen, "a readable page file could not be opened");
    Check(fileOutcome == memoryOutcome, "the file load and the memory decode disagree on validity");
    if (fileOutcome != Outcome::Decoded)
        return 0;

    Check(fromFile.Width() == fromMemory.Width() && fromFile.Height() == fromMemory.Height(), "size");
    Check(fromFile.GetPixelFormat() == fromMemory.GetPixelFormat(), "pixel format");
    Check(fromFile.Palette() == fromMemory.Palette(), "palette");
    Check(fromFile.CustomBitCount() == fromMemory.CustomBitCount(), "custom bit count");
    Check(fromFile.SaveToMemory() == fromMemory.SaveToMemory(), "pixels");
    return 0;
}
