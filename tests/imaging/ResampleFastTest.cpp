// The fast resampler gives the reference path's bytes: every instruction set this processor runs,
// one thread and several, all seven filters, shrinking, enlarging and equal sizes, odd sizes that
// leave partial blocks and partial vectors, and sources of other pixel formats.
#include "imaging/ResampleKernels.h"
#include "imaging/resample.h"

#include "image/Exception.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Every byte of every row, padding included: a fast path must not write past a row's pixels.
std::vector<uint8_t> AllBytes(const Bitmap& b)
{
    std::vector<uint8_t> bytes;
    for (int y = 0; y < b.Height(); ++y)
        bytes.insert(bytes.end(), b.ScanLine(y), b.ScanLine(y) + b.RowStride());
    return bytes;
}

// Random pixels of the format (and a random palette for palette formats), padding bytes 0 as in
// any bitmap the platform makes.
Bitmap RandomBitmap(PixelFormat format, int width, int height, uint32_t seed)
{
    Bitmap b;
    b.SetPixelFormat(format);
    b.SetSize(width, height);
    std::mt19937 rng(seed);
    std::vector<RGBQuad> palette = b.Palette();
    for (RGBQuad& q : palette)
        q = RGBQuad{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), 0};
    if (!palette.empty())
        b.SetPalette(palette);
    const size_t rowBytes = (static_cast<size_t>(width) * b.BitsPerPixel() + 7) / 8;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (size_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(rng());
    }
    return b;
}

Bitmap Reference(const Bitmap& source, int width, int height, const FilterEntry& filter)
{
    Bitmap s = source;
    Bitmap d;
    d.SetSize(width, height);
    ResampleBitmapReference(s, d, filter.Kernel, filter.Support);
    return d;
}

Bitmap Fast(const Bitmap& source, int width, int height, const FilterEntry& filter, ResampleOptions options)
{
    Bitmap s = source;
    Bitmap d;
    d.SetSize(width, height);
    ResampleContext context(options);
    ResampleBitmap(s, d, filter.Kernel, filter.Support, context);
    EXPECT_EQ(s.GetPixelFormat(), PixelFormat::pf24bit);
    EXPECT_EQ(d.GetPixelFormat(), PixelFormat::pf24bit);
    return d;
}

class ResampleFastPath : public ::testing::TestWithParam<ResampleIsa> {
protected:
    void SetUp() override
    {
        if (!ResampleIsaSupported(GetParam()))
            GTEST_SKIP() << ResampleIsaName(GetParam()) << " is not available on this processor";
    }
};

}  // namespace

// Sizes chosen for the blocks of the fast paths: 16-row blocks with a partial last block (17, 33
// rows), rows whose bytes are not a multiple of 16 (3 * 7, 3 * 29), destination rows that end in a
// partial 64- and 16-byte vector, a 1-pixel side (scale from n_out / n_in), strong shrinks where the
// window is wider than the source, and mixed shrink/enlarge.
TEST_P(ResampleFastPath, SameBytesAsTheReferenceForEveryFilterAndSize)
{
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {
        {37, 33, 23, 17},   // shrink both ways
        {29, 17, 61, 45},   // enlarge both ways
        {23, 19, 23, 19},   // equal
        {41, 9, 13, 35},    // shrink across, enlarge down
        {7, 50, 26, 3},     // enlarge across, shrink down
        {1, 21, 5, 1},      // 1-pixel source column and destination row
        {50, 1, 1, 7},
        {64, 20, 2, 2},     // windows wider than the source
    };
    uint32_t seed = 1;
    for (const auto& z : sizes) {
        const Bitmap source = RandomBitmap(PixelFormat::pf24bit, z.sw, z.sh, seed++);
        for (const FilterEntry& filter : FilterTable) {
            const std::vector<uint8_t> expected = AllBytes(Reference(source, z.dw, z.dh, filter));
            for (int threads : {1, 3}) {
                SCOPED_TRACE(std::string(filter.Name) + " " + std::to_string(z.sw) + "x" + std::to_string(z.sh) +
                             " -> " + std::to_string(z.dw) + "x" + std::to_string(z.dh) + ", " +
                             std::to_string(threads) + " threads");
                EXPECT_EQ(AllBytes(Fast(source, z.dw, z.dh, filter, {GetParam(), threads})), expected);
            }
        }
    }
}

// The sums near the clamping limits and exact halves: a Lanczos3 enlargement of hard black and
// white edges overshoots on both sides; Triangle doubling makes halves.
TEST_P(ResampleFastPath, ClampsAndHalvesAsTheReference)
{
    Bitmap source = MakeBitmap24(19, 18, [](int x, int y) {
        const uint8_t v = ((x / 3 + y / 2) % 2) ? 255 : 0;
        return RGBQuad{v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(x % 2 ? 1 : 254), 0};
    });
    for (const char* name : {"Lanczos3", "Triangle", "Mitchell"}) {
        const FilterEntry* filter = nullptr;
        for (const FilterEntry& f : FilterTable)
            if (std::string(f.Name) == name)
                filter = &f;
        ASSERT_NE(filter, nullptr);
        SCOPED_TRACE(name);
        EXPECT_EQ(AllBytes(Fast(source, 37, 35, *filter, {GetParam(), 2})),
                  AllBytes(Reference(source, 37, 35, *filter)));
    }
}

// Sources of other formats are converted in place as the reference converts them, and a
// destination of any format comes back 24-bit with the same bytes.
TEST_P(ResampleFastPath, OtherPixelFormatsGiveTheSameBytes)
{
    const FilterEntry& mitchell = FilterTable[kMitchellFilterIndex];
    const PixelFormat formats[] = {PixelFormat::pf1bit, PixelFormat::pf4bit, PixelFormat::pf8bit, PixelFormat::pf15bit,
                                   PixelFormat::pf16bit, PixelFormat::pf32bit, PixelFormat::pfDevice};
    uint32_t seed = 100;
    for (PixelFormat format : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        const Bitmap original = RandomBitmap(format, 21, 18, seed++);
        Bitmap referenceSource = original, fastSource = original;
        Bitmap referenceDestination = RandomBitmap(format, 15, 26, seed++);
        Bitmap fastDestination = referenceDestination;
        ResampleBitmapReference(referenceSource, referenceDestination, mitchell.Kernel, mitchell.Support);
        ResampleContext context({GetParam(), 2});
        ResampleBitmap(fastSource, fastDestination, mitchell.Kernel, mitchell.Support, context);
        EXPECT_EQ(AllBytes(fastSource), AllBytes(referenceSource));
        EXPECT_EQ(fastDestination.GetPixelFormat(), PixelFormat::pf24bit);
        EXPECT_EQ(fastDestination.Width(), 15);
        EXPECT_EQ(fastDestination.Height(), 26);
        EXPECT_EQ(AllBytes(fastDestination), AllBytes(referenceDestination));
    }
}

INSTANTIATE_TEST_SUITE_P(Isa, ResampleFastPath,
                         ::testing::Values(ResampleIsa::Portable, ResampleIsa::Avx2, ResampleIsa::Avx512),
                         [](const ::testing::TestParamInfo<ResampleIsa>& test) {
                             return std::string(ResampleIsaName(test.param));
                         });

TEST(ResampleFast, TooSmallSourceAndEmptyDestinations)
{
    for (ResampleIsa isa : {ResampleIsa::Portable, BestResampleIsa()}) {
        ResampleContext context({isa, 2});
        Bitmap source;
        source.SetPixelFormat(PixelFormat::pf8bit);
        source.SetSize(0, 5);
        Bitmap destination;
        destination.SetSize(4, 4);
        EXPECT_THROW(ResampleBitmap(source, destination, MitchellKernel, 2.0f, context), Exception);
        EXPECT_EQ(source.GetPixelFormat(), PixelFormat::pf8bit);
        EXPECT_EQ(destination.GetPixelFormat(), PixelFormat::pfDevice);

        // Nothing to compute, but the formats are set as for any other size.
        Bitmap page = MakePatternBitmap(9, 7);
        Bitmap empty;
        empty.SetSize(0, 3);
        ResampleBitmap(page, empty, MitchellKernel, 2.0f, context);
        EXPECT_EQ(empty.GetPixelFormat(), PixelFormat::pf24bit);
        EXPECT_TRUE(empty.Empty());
    }
}

TEST(ResampleFast, ForcedInstructionSetsFallBackToWhatTheProcessorRuns)
{
    EXPECT_TRUE(ResampleIsaSupported(ResampleIsa::Reference));
    EXPECT_TRUE(ResampleIsaSupported(ResampleIsa::Portable));
    EXPECT_TRUE(ResampleIsaSupported(BestResampleIsa()));
    if (ResampleIsaSupported(ResampleIsa::Avx512)) {
        EXPECT_TRUE(ResampleIsaSupported(ResampleIsa::Avx2));
    }
    // A set the processor lacks still gives the reference's bytes, through the best one it has.
    const Bitmap source = MakePatternBitmap(13, 11, 7);
    const FilterEntry& mitchell = FilterTable[kMitchellFilterIndex];
    EXPECT_EQ(AllBytes(Fast(source, 8, 20, mitchell, {ResampleIsa::Avx512, 0})),
              AllBytes(Reference(source, 8, 20, mitchell)));
}

// Without a fused instruction the portable kernels add in double with a rounding to odd. Checked
// bit for bit against the library's fma on random operands of every magnitude, and on sums built
// to land next to a float rounding boundary, where a plain double sum would round twice (the test
// counts that it meets such cases).
TEST(ResampleFast, PortableFusedMultiplyAddRoundsOnce)
{
    std::mt19937 rng(2024);
    auto randomFloat = [&](int lowExponent, int highExponent) {
        const float mantissa = 1.0f + static_cast<float>(rng() & 0x7FFFFF) / 8388608.0f;
        const int e = lowExponent + static_cast<int>(rng() % static_cast<uint32_t>(highExponent - lowExponent + 1));
        const float v = std::ldexp(mantissa, e);
        return (rng() & 1) ? -v : v;
    };
    int doubleRoundingCases = 0;
    for (int i = 0; i < 400000; ++i) {
        const float x = static_cast<float>(rng() % 256);
        float w, s;
        if (i % 2 == 0) {
            w = randomFloat(-40, 1);
            s = i % 4 == 0 ? randomFloat(-40, 9) : 0.0f;
        } else {
            // x * w close to an odd multiple of half a float step of s.
            s = std::fabs(randomFloat(0, 8));
            const float step = std::nextafter(s, 1000.0f) - s;
            const double target = (static_cast<double>(rng() % 8) + 0.5) * step;
            const float xx = x == 0.0f ? 1.0f : x;
            w = static_cast<float>(target / xx);
            const float got = resample_kernels::PortableByteFma(xx, w, s);
            const float want = std::fma(xx, w, s);
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << xx << " " << w << " " << s;
            if (static_cast<float>(static_cast<double>(s) + static_cast<double>(xx) * static_cast<double>(w)) != want)
                ++doubleRoundingCases;
            continue;
        }
        const float got = resample_kernels::PortableByteFma(x, w, s);
        const float want = std::fma(x, w, s);
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << x << " " << w << " " << s;
    }
    EXPECT_GT(doubleRoundingCases, 0);
}

// A context keeps the plans of its own calls, a few at most, and only its own: another context
// has made none. Plans kept from earlier calls (other sizes, another filter on the same sizes)
// give the reference's bytes.
TEST(ResampleContext, KeepsThePlansOfItsOwnCallsApart)
{
    ResampleContext context({BestResampleIsa(), 2}), other({BestResampleIsa(), 2});
    const Bitmap page = MakePatternBitmap(29, 31, 3);
    const FilterEntry& mitchell = FilterTable[kMitchellFilterIndex];
    const FilterEntry& bSpline = FilterTable[4];   // the same support as Mitchell
    const struct {
        int width, height;
        const FilterEntry& filter;
    } calls[] = {{13, 17, mitchell}, {40, 9, mitchell}, {13, 17, bSpline}, {13, 17, mitchell}, {40, 9, mitchell}};
    for (const auto& call : calls) {
        SCOPED_TRACE(std::string(call.filter.Name) + " " + std::to_string(call.width) + "x" +
                     std::to_string(call.height));
        Bitmap source = page, destination;
        destination.SetSize(call.width, call.height);
        ResampleBitmap(source, destination, call.filter.Kernel, call.filter.Support, context);
        EXPECT_EQ(AllBytes(destination), AllBytes(Reference(page, call.width, call.height, call.filter)));
    }
    EXPECT_EQ(context.PlansKept(), 3u);
    EXPECT_EQ(other.PlansKept(), 0u);

    for (int width = 1; width <= 40; ++width) {
        Bitmap source = page, destination;
        destination.SetSize(width, 5);
        ResampleBitmap(source, destination, mitchell.Kernel, mitchell.Support, context);
    }
    EXPECT_LT(context.PlansKept(), 40u);
}

// The options come from the texts the program's entry passes (its environment); the library
// reads no environment of its own.
TEST(ResampleOptions, ComeFromTheTextsGivenNotFromTheEnvironment)
{
    EnvVar isa("FOLIVANT_ISA", "reference"), threads("FOLIVANT_THREADS", "3");
    for (const ResampleOptions& options : {DefaultResampleOptions(), ResampleContext().Options()}) {
        EXPECT_EQ(options.Isa, BestResampleIsa());
        EXPECT_EQ(options.Threads, 0);
    }
    const struct {
        const char* isa;
        const char* threads;
        ResampleIsa expectedIsa;
        int expectedThreads;
    } cases[] = {
        {"reference", "3", ResampleIsa::Reference, 3},
        {"portable", "256", ResampleIsa::Portable, 256},
        {nullptr, nullptr, BestResampleIsa(), 0},
        {"", "", BestResampleIsa(), 0},
        {"Portable", "257", BestResampleIsa(), 0},   // names are lower case; at most 256 threads
        {"sse9", "2x", BestResampleIsa(), 0},
        {"portable", "0", ResampleIsa::Portable, 0},
        {"portable", "-4", ResampleIsa::Portable, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.isa ? c.isa : "(none)") + " / " + (c.threads ? c.threads : "(none)"));
        const ResampleOptions parsed = ParseResampleOptions(c.isa, c.threads);
        EXPECT_EQ(parsed.Isa, c.expectedIsa);
        EXPECT_EQ(parsed.Threads, c.expectedThreads);
    }
}
