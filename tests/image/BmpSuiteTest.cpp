// Conformance with the public BMP suite kept beside the repository: good images decode to their
// reference renderings; questionable and bad ones decode or are refused cleanly (run under the
// sanitizers, so a read out of bounds fails too).
#include "image/Bitmap.h"
#include "image/Exception.h"
#include "support/PngReader.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The environment variable of that name when set, else the folder the build was configured with.
const fs::path kSuite = std::getenv("FOLIVANT_BMPSUITE_DIR") ? std::getenv("FOLIVANT_BMPSUITE_DIR")
                                                             : FOLIVANT_BMPSUITE_DIR;

// BMP (relative to the suite) -> reference rendering, from the suite's own table.
std::map<std::string, std::string> References()
{
    std::map<std::string, std::string> refs;
    std::ifstream tsv(kSuite / "reference.tsv");
    std::string line;
    std::getline(tsv, line);   // column titles
    while (std::getline(tsv, line)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos)
            refs[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return refs;
}

std::vector<std::string> BmpFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kSuite / folder))
        if (e.path().extension() == ".bmp")
            names.push_back(folder + "/" + e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Empty when the bitmap shows the reference; else the first difference. Pixels the reference
// leaves transparent are undefined in the BMP and not compared. Channels of other than 8 bits
// (15/16-bit and bit-field layouts) may land one step away from the reference: their widening
// to 8 bits rounds differently from the one the reference was made with.
std::string Difference(const Bitmap& bitmap, const PngImage& ref)
{
    if (bitmap.Width() != ref.width || bitmap.Height() != ref.height) {
        std::ostringstream s;
        s << "size " << bitmap.Width() << "x" << bitmap.Height() << ", reference " << ref.width << "x" << ref.height;
        return s.str();
    }
    const PixelFormat f = bitmap.GetPixelFormat();
    const int tolerance = f == PixelFormat::pf15bit || f == PixelFormat::pf16bit || f == PixelFormat::pfCustom ? 1 : 0;
    for (int y = 0; y < ref.height; ++y)
        for (int x = 0; x < ref.width; ++x) {
            const uint16_t* want = ref.Pixel(x, y);
            if (want[3] == 0)
                continue;
            RGBQuad got = bitmap.PixelColor(x, y);
            int gotRgb[3] = {got.Red, got.Green, got.Blue};
            for (int k = 0; k < 3; ++k) {
                int expected = (want[k] * 255 + 32767) / 65535;
                if (std::abs(gotRgb[k] - expected) > tolerance) {
                    std::ostringstream s;
                    s << "pixel (" << x << "," << y << ") is " << gotRgb[0] << "," << gotRgb[1] << "," << gotRgb[2]
                      << ", reference " << want[0] / 257 << "," << want[1] / 257 << "," << want[2] / 257;
                    return s.str();
                }
            }
        }
    return {};
}

class BmpSuite : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::is_directory(kSuite))
            GTEST_SKIP() << "BMP suite not found at " << kSuite.string();
        refs_ = References();
    }

    // Decodes a suite image; false when it was refused as not valid.
    bool Decode(const std::string& name, Bitmap& bitmap)
    {
        try {
            bitmap.LoadFromFile((kSuite / name).string());
            return true;
        } catch (const EInvalidGraphic& e) {
            EXPECT_STREQ(e.what(), kBitmapNotValidMessage) << name;
            return false;
        }
    }

    bool HasPngReference(const std::string& name) const
    {
        auto it = refs_.find(name);
        return it != refs_.end() && fs::path(it->second).extension() == ".png";
    }

    std::string CompareWithReference(const std::string& name, const Bitmap& bitmap) const
    {
        return Difference(bitmap, ReadPng((kSuite / refs_.at(name)).string()));
    }

    std::map<std::string, std::string> refs_;
};

TEST_F(BmpSuite, GoodImagesDecodeToTheirReferences)
{
    std::vector<std::string> good = BmpFilesIn("g");
    ASSERT_FALSE(good.empty());
    int matched = 0;
    for (const std::string& name : good) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(HasPngReference(name)) << "no reference rendering listed";
        Bitmap bitmap;
        ASSERT_TRUE(Decode(name, bitmap));
        std::string diff = CompareWithReference(name, bitmap);
        EXPECT_EQ(diff, "");
        matched += diff.empty();
    }
    std::cout << "[ bmpsuite ] g: " << matched << " of " << good.size() << " match their references\n";
}

TEST_F(BmpSuite, QuestionableImagesDecodeCorrectlyOrAreRefused)
{
    std::vector<std::string> files = BmpFilesIn("q");
    int decoded = 0, matched = 0, compared = 0;
    std::string refused;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        Bitmap bitmap;
        if (!Decode(name, bitmap)) {
            refused += " " + name;
            continue;
        }
        ++decoded;
        // The pixels of this one only show their reference through its embedded colour
        // profile, and pages are shown without colour management.
        if (HasPngReference(name) && name != "q/rgb24prof2.bmp") {
            ++compared;
            std::string diff = CompareWithReference(name, bitmap);
            EXPECT_EQ(diff, "");
            matched += diff.empty();
        }
    }
    std::cout << "[ bmpsuite ] q: " << files.size() << " images, " << decoded << " decoded (" << matched << " of "
              << compared << " with references match), refused:" << refused << "\n";
}

TEST_F(BmpSuite, BadImagesAreRefusedOrDecodedWithoutHarm)
{
    std::vector<std::string> files = BmpFilesIn("b");
    std::vector<std::string> other = BmpFilesIn("x");
    files.insert(files.end(), other.begin(), other.end());
    // Faults the decoder detects; the rest (densities, size fields it ignores, a palette count it
    // clamps, indices past the palette, odd masks) decode.
    const std::vector<std::string> mustRefuse = {
        "b/badbitcount.bmp", "b/badheadersize.bmp", "b/badplanes.bmp",   "b/badrle.bmp",
        "b/badrle4.bmp",     "b/badrle4bis.bmp",    "b/badrle4ter.bmp",  "b/badrlebis.bmp",
        "b/badrleter.bmp",   "b/badwidth.bmp",      "b/reallybig.bmp",   "b/rletopdown.bmp",
        "b/shortfile.bmp",   "x/ba-bm.bmp"};
    int refusedCount = 0;
    std::string decoded;
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        Bitmap bitmap;
        bool ok = Decode(name, bitmap);
        bool expectRefusal = std::find(mustRefuse.begin(), mustRefuse.end(), name) != mustRefuse.end();
        EXPECT_EQ(ok, !expectRefusal);
        if (ok)
            decoded += " " + name;
        else
            ++refusedCount;
    }
    std::cout << "[ bmpsuite ] b+x: " << files.size() << " images, " << refusedCount << " refused, decoded:" << decoded
              << "\n";
}

}  // namespace
