#include "imaging/resample.h"

#include "image/Exception.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const FilterEntry& Filter(const std::string& name)
{
    for (const FilterEntry& f : FilterTable)
        if (name == f.Name)
            return f;
    throw std::runtime_error("no filter " + name);
}

// A grey line of the given values: a row (1 pixel high) or a column (1 pixel wide).
Bitmap Line(const std::vector<int>& values, bool column)
{
    const int n = static_cast<int>(values.size());
    return MakeBitmap24(column ? 1 : n, column ? n : 1, [&](int x, int y) {
        const uint8_t v = static_cast<uint8_t>(values[static_cast<size_t>(column ? y : x)]);
        return RGBQuad{v, v, v, 0};
    });
}

// The grey values along a line, checking that the three bytes of each pixel agree.
std::vector<int> Values(const Bitmap& b, bool column)
{
    std::vector<int> values;
    const int n = column ? b.Height() : b.Width();
    for (int k = 0; k < n; ++k) {
        const RGBQuad c = b.PixelColor(column ? 0 : k, column ? k : 0);
        EXPECT_TRUE(c.Blue == c.Green && c.Green == c.Red) << "channels differ at " << k;
        values.push_back(c.Blue);
    }
    return values;
}

Bitmap Resampled(Bitmap source, int width, int height, const std::string& filter)
{
    Bitmap destination;
    destination.SetSize(width, height);
    ResampleBitmap(source, destination, Filter(filter).Kernel, Filter(filter).Support);
    return destination;
}

}  // namespace

// Worked examples along one line, through the horizontal pass (a row) and the vertical pass (a
// column) alike.
TEST(ResampleBitmap, WorkedExamplesAlongALine)
{
    const struct {
        const char* filter;
        std::vector<int> in;
        std::vector<int> out;
    } cases[] = {
        // Not an identity, and the edges reflect differently: left of column 0 reads column 1,
        // right of the last column reads the last column itself.
        {"Mitchell", {10, 20, 90}, {11, 23, 86}},
        // The middle sum is exactly 127.5 and goes to the even neighbour.
        {"Triangle", {0, 255}, {0, 128, 255}},
        {"Box", {7, 200, 33, 90}, {7, 200, 33, 90}},
        {"Triangle", {7, 200, 33, 90}, {7, 200, 33, 90}},
        {"Mitchell", {50}, {50, 50, 50, 50}},   // one pixel enlarged: every tap reads it
    };
    for (const auto& c : cases) {
        for (bool column : {false, true}) {
            SCOPED_TRACE(std::string(c.filter) + (column ? " column" : " row"));
            const int n = static_cast<int>(c.out.size());
            const Bitmap out = Resampled(Line(c.in, column), column ? 1 : n, column ? n : 1, c.filter);
            EXPECT_EQ(Values(out, column), c.out);
        }
    }
}

TEST(ResampleBitmap, MitchellListsAtEqualSizeReflectAtBothEdges)
{
    const auto lists = BuildContributors(3, 3, 1.0f, MitchellKernel, 2.0f);
    ASSERT_EQ(lists.size(), 3u);
    const float outer = MitchellKernel(1.0f);
    const float centre = MitchellKernel(0.0f);
    const struct {
        int index;
        std::vector<std::pair<int, float>> taps;
    } expected[] = {
        {0, {{1, outer}, {0, centre}, {1, outer}}},
        {1, {{0, outer}, {1, centre}, {2, outer}}},
        {2, {{1, outer}, {2, centre}, {2, outer}}},
    };
    for (const auto& e : expected) {
        const ContributorList& list = lists[static_cast<size_t>(e.index)];
        ASSERT_EQ(list.Count, static_cast<int>(e.taps.size())) << e.index;
        for (size_t k = 0; k < e.taps.size(); ++k) {
            EXPECT_EQ(list.Items[k].SourceIndex, e.taps[k].first) << e.index << "/" << k;
            EXPECT_EQ(list.Items[k].Weight, e.taps[k].second) << e.index << "/" << k;
        }
    }
}

// Lanczos3 overshoots next to a step; those sums are stored clamped. A plain double evaluation of
// the same sums says where the clamping must show.
TEST(ResampleBitmap, Lanczos3OvershootIsClamped)
{
    const std::vector<int> in = {0, 0, 0, 255, 255, 255};
    const Bitmap out = Resampled(Line(in, false), 12, 1, "Lanczos3");
    const std::vector<int> values = Values(out, false);
    ASSERT_EQ(values.size(), 12u);

    auto lanczos = [](double t) {
        t = std::fabs(t);
        if (t == 0)
            return 1.0;
        if (t >= 3)
            return 0.0;
        return std::sin(M_PI * t) / (M_PI * t) * std::sin(M_PI * t / 3) / (M_PI * t / 3);
    };
    const double scale = 11.0 / 5.0;
    double lowest = 0, highest = 0;
    for (int i = 0; i < 12; ++i) {
        const double centre = i / scale;
        double sum = 0;
        for (int j = static_cast<int>(std::floor(centre - 3)); j <= static_cast<int>(std::ceil(centre + 3)); ++j) {
            const int index = j < 0 ? -j : j >= 6 ? 2 * 6 - j - 1 : j;
            sum += in[static_cast<size_t>(index)] * lanczos(centre - j);
        }
        lowest = std::min(lowest, sum);
        highest = std::max(highest, sum);
        if (sum < -0.5)
            EXPECT_EQ(values[static_cast<size_t>(i)], 0) << i << " sum " << sum;
        else if (sum > 255.5)
            EXPECT_EQ(values[static_cast<size_t>(i)], 255) << i << " sum " << sum;
        else
            EXPECT_NEAR(values[static_cast<size_t>(i)], sum, 1.0) << i;
    }
    EXPECT_LT(lowest, -20.0);
    EXPECT_GT(highest, 275.0);
}

TEST(ResampleBitmap, BoxAndTriangleAtEqualSizeCopyTheImage)
{
    const struct {
        int w, h;
    } sizes[] = {{2, 2}, {5, 3}, {3, 7}, {16, 9}, {31, 2}};
    for (const char* filter : {"Box", "Triangle"}) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(std::string(filter) + " " + std::to_string(s.w) + "x" + std::to_string(s.h));
            const Bitmap source = MakePatternBitmap(s.w, s.h, static_cast<uint32_t>(s.w * 100 + s.h));
            EXPECT_EQ(PixelBytes(Resampled(source, s.w, s.h, filter)), PixelBytes(source));
        }
    }
}

// Every byte of a pixel goes through the same sums: turning the channels of the source round
// turns those of the result the same way.
TEST(ResampleBitmap, ChannelsAreFilteredAlike)
{
    const Bitmap source = MakePatternBitmap(13, 9, 5);
    const Bitmap turned = MakeBitmap24(13, 9, [&](int x, int y) {
        const RGBQuad c = source.PixelColor(x, y);
        return RGBQuad{c.Green, c.Red, c.Blue, 0};
    });
    const Bitmap a = Resampled(source, 20, 6, "Mitchell");
    const Bitmap b = Resampled(turned, 20, 6, "Mitchell");
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x) {
            const RGBQuad ca = a.PixelColor(x, y);
            EXPECT_EQ(b.PixelColor(x, y), (RGBQuad{ca.Green, ca.Red, ca.Blue, 0})) << x << "," << y;
        }
}

// Only row 0 and the tap below it (which reflects onto row 0) carry weight.
TEST(ResampleBitmap, OnePixelHighSourceGivesEqualRows)
{
    const Bitmap source = MakePatternBitmap(6, 1, 9);
    const Bitmap row = Resampled(source, 11, 1, "Triangle");
    const Bitmap out = Resampled(source, 11, 5, "Triangle");
    const std::vector<uint8_t> expected = PixelBytes(row);
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(std::vector<uint8_t>(out.ScanLine(y), out.ScanLine(y) + 33), expected) << y;
}

TEST(ResampleBitmap, SourceTooSmallLeavesBothBitmapsAlone)
{
    for (const auto& size : {std::pair<int, int>{0, 5}, {5, 0}, {0, 0}}) {
        Bitmap source;
        source.SetPixelFormat(PixelFormat::pf8bit);
        source.SetSize(size.first, size.second);
        Bitmap destination = MakePatternBitmap(4, 3, 2);
        destination.SetPixelFormat(PixelFormat::pf32bit);
        const std::vector<uint8_t> before = PixelBytes(destination);
        try {
            ResampleBitmap(source, destination, MitchellKernel, 2.0f);
            FAIL() << "no exception for " << size.first << "x" << size.second;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Source bitmap too small");
        }
        EXPECT_EQ(source.GetPixelFormat(), PixelFormat::pf8bit);
        EXPECT_EQ(source.Width(), size.first);
        EXPECT_EQ(source.Height(), size.second);
        EXPECT_EQ(destination.GetPixelFormat(), PixelFormat::pf32bit);
        EXPECT_EQ(destination.Width(), 4);
        EXPECT_EQ(destination.Height(), 3);
        EXPECT_EQ(PixelBytes(destination), before);
    }
}

// The source comes back converted to 24 bits; a copy at equal size through Box is that conversion.
TEST(ResampleBitmap, SourceIsConvertedTo24Bits)
{
    for (PixelFormat format : {PixelFormat::pf8bit, PixelFormat::pf32bit, PixelFormat::pf1bit, PixelFormat::pf16bit}) {
        SCOPED_TRACE(static_cast<int>(format));
        Bitmap source = MakePatternBitmap(7, 5, 4);
        source.SetPixelFormat(format);
        Bitmap expected = source;
        expected.SetPixelFormat(PixelFormat::pf24bit);
        Bitmap destination;
        destination.SetPixelFormat(PixelFormat::pf8bit);
        destination.SetSize(7, 5);
        ResampleBitmap(source, destination, BoxKernel, 0.5f);
        EXPECT_EQ(source.GetPixelFormat(), PixelFormat::pf24bit);
        EXPECT_EQ(destination.GetPixelFormat(), PixelFormat::pf24bit);
        EXPECT_EQ(PixelBytes(source), PixelBytes(expected));
        EXPECT_EQ(PixelBytes(destination), PixelBytes(expected));
    }
}

// Tiny sources and destinations of 0 or 1 pixels: no division by zero, no read outside the
// source (the sanitizers watch), the destination keeps its size, and a flat grey stays grey
// because the stretched kernels still sum to about 1.
TEST(ResampleBitmap, TinySourcesAndDestinationsStayInside)
{
    const int sourceSides[] = {1, 2, 3};
    const int destinationSides[] = {0, 1, 2, 5};
    for (const FilterEntry& filter : FilterTable) {
        for (int sw : sourceSides)
            for (int sh : sourceSides)
                for (int dw : destinationSides)
                    for (int dh : destinationSides) {
                        SCOPED_TRACE(std::string(filter.Name) + " " + std::to_string(sw) + "x" + std::to_string(sh) +
                                     " -> " + std::to_string(dw) + "x" + std::to_string(dh));
                        Bitmap source = MakeBitmap24(sw, sh, [](int, int) { return RGBQuad{77, 150, 201, 0}; });
                        Bitmap destination;
                        destination.SetSize(dw, dh);
                        ResampleBitmap(source, destination, filter.Kernel, filter.Support);
                        ASSERT_EQ(destination.Width(), dw);
                        ASSERT_EQ(destination.Height(), dh);
                        EXPECT_EQ(destination.GetPixelFormat(), PixelFormat::pf24bit);
                        for (int y = 0; y < dh; ++y)
                            for (int x = 0; x < dw; ++x) {
                                const RGBQuad c = destination.PixelColor(x, y);
                                ASSERT_NEAR(c.Blue, 77, 2) << x << "," << y;
                                ASSERT_NEAR(c.Green, 150, 2) << x << "," << y;
                                ASSERT_NEAR(c.Red, 201, 3) << x << "," << y;
                            }
                    }
    }
}

// Every list stays within its room and every index inside the source, for shrinks, enlargements,
// sources smaller than the kernel's reach and single-pixel outputs.
TEST(ResampleBitmap, ContributorListsStayInsideTheSource)
{
    for (const FilterEntry& filter : FilterTable)
        for (int n_in = 1; n_in <= 9; ++n_in)
            for (int n_out = 0; n_out <= 14; ++n_out) {
                const auto lists = BuildContributors(n_out, n_in, ResampleScale(n_out, n_in), filter.Kernel,
                                                     filter.Support);
                ASSERT_EQ(lists.size(), static_cast<size_t>(n_out));
                for (const ContributorList& list : lists) {
                    ASSERT_LE(static_cast<size_t>(list.Count), list.Items.size());
                    ASSERT_GT(list.Count, 0) << filter.Name << " " << n_in << " -> " << n_out;
                    for (int k = 0; k < list.Count; ++k) {
                        ASSERT_GE(list.Items[static_cast<size_t>(k)].SourceIndex, 0);
                        ASSERT_LT(list.Items[static_cast<size_t>(k)].SourceIndex, n_in);
                        ASSERT_NE(list.Items[static_cast<size_t>(k)].Weight, 0.0f);
                    }
                }
            }
}

TEST(ResampleBitmap, ScalesJoinTheOuterPixelCentres)
{
    EXPECT_EQ(ResampleScale(3, 3), 1.0f);
    EXPECT_EQ(ResampleScale(12, 6), 11.0f / 5.0f);
    EXPECT_EQ(ResampleScale(5, 1), 5.0f);                 // a 1-pixel source: n_out / n_in
    EXPECT_EQ(ResampleScale(1, 8), 1.0f / 8.0f);          // a 1-pixel output: n_out / n_in
    EXPECT_EQ(ResampleScale(957, 2480), 956.0f / 2479.0f);
}
