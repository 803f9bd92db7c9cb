// Kernel values are part of the bytes a resize produces, so each polynomial kernel must give the
// exact value of its formula at its float argument, rounded once. The reference here evaluates
// the formulas as rationals in 128-bit integers, independently of the kernels' own arithmetic.
#include "imaging/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

int BitLength(u128 v)
{
    int n = 0;
    while (v) {
        v >>= 1;
        ++n;
    }
    return n;
}

u128 Abs(i128 v) { return v < 0 ? static_cast<u128>(-v) : static_cast<u128>(v); }

// A rational N / (D * 2^E), D > 0.
struct Exact {
    i128 N;
    i128 D;
    int E;
};

// Sign of (v - Q * 2^e).
int CompareWithDyadic(const Exact& v, i128 Q, int e)
{
    const int shift = v.E + e;
    i128 left = v.N;
    i128 right = Q * v.D;
    if (shift >= 0) {
        EXPECT_LE(BitLength(Abs(right)) + shift, 125) << "reference out of range";
        right = right * (static_cast<i128>(1) << shift);
    } else {
        EXPECT_LE(BitLength(Abs(left)) - shift, 125) << "reference out of range";
        left = left * (static_cast<i128>(1) << -shift);
    }
    return left < right ? -1 : left > right ? 1 : 0;
}

// f = F * 2^e with F an integer of at most 24 bits.
void Decompose(float f, i128& F, int& e)
{
    int exponent = 0;
    const float m = std::frexp(f, &exponent);
    F = static_cast<i128>(std::ldexp(m, 24));
    e = exponent - 24;
}

// Sign of (v - (a + b) / 2).
int CompareWithMidpoint(const Exact& v, float a, float b)
{
    i128 A, B;
    int ea, eb;
    Decompose(a, A, ea);
    Decompose(b, B, eb);
    const int e = std::min(ea, eb);
    return CompareWithDyadic(v, A * (static_cast<i128>(1) << (ea - e)) + B * (static_cast<i128>(1) << (eb - e)),
                             e - 1);
}

// Whether f is v rounded to the nearest float, halves to the even one.
bool IsCorrectlyRounded(float f, const Exact& v)
{
    const float below = std::nextafter(f, -std::numeric_limits<float>::infinity());
    const float above = std::nextafter(f, std::numeric_limits<float>::infinity());
    i128 F;
    int e;
    Decompose(f, F, e);
    const bool even = (F & 1) == 0;
    const int lo = CompareWithMidpoint(v, below, f);
    const int hi = CompareWithMidpoint(v, f, above);
    return (lo > 0 || (lo == 0 && even)) && (hi < 0 || (hi == 0 && even));
}

// A cubic with the rational coefficients as the formulas are written: c[k] = num/den of t^k.
struct Rational {
    int64_t num, den;
};
struct Branch {
    const char* name;
    FilterKernel kernel;
    float lo, hi;   // t in [lo, hi)
    Rational c[4];
};

// The branch's value at t >= 2^-8 as an exact rational.
Exact Evaluate(const Branch& b, float t)
{
    int64_t D = 1;
    for (const Rational& r : b.c)
        D = std::lcm(D, r.den);
    i128 M;
    int e;
    Decompose(t, M, e);
    int s = -e;   // t = M * 2^-s
    while (M != 0 && (M & 1) == 0 && s > 0) {
        M >>= 1;
        --s;
    }
    EXPECT_LE(s, 32) << "argument too small for the 128-bit reference";
    i128 N = 0;
    i128 power = 1;
    for (int k = 0; k < 4; ++k) {
        const i128 numerator = static_cast<i128>(b.c[k].num) * (D / b.c[k].den);
        N += numerator * power * (static_cast<i128>(1) << ((3 - k) * s));
        power *= M;
    }
    return Exact{N, D, 3 * s};
}

// Mitchell:  (7t^3 - 12t^2 + 16/3) / 6  and  (-(7/3)t^3 + 12t^2 - 20t + 32/3) / 6
// B-Spline:  0.5t^3 - t^2 + 2/3  and  (2 - t)^3 / 6 = (8 - 12t + 6t^2 - t^3) / 6
// Bell:      0.75 - t^2  and  0.5 (t - 1.5)^2 = 0.5t^2 - 1.5t + 1.125
// Hermite:   t^2 (2t - 3) + 1
const Branch kBranches[] = {
    {"Hermite", HermiteKernel, 0.0f, 1.0f, {{1, 1}, {0, 1}, {-3, 1}, {2, 1}}},
    {"Bell near", BellKernel, 0.0f, 0.5f, {{3, 4}, {0, 1}, {-1, 1}, {0, 1}}},
    {"Bell far", BellKernel, 0.5f, 1.5f, {{9, 8}, {-3, 2}, {1, 2}, {0, 1}}},
    {"B-Spline near", BSplineKernel, 0.0f, 1.0f, {{2, 3}, {0, 1}, {-1, 1}, {1, 2}}},
    {"B-Spline far", BSplineKernel, 1.0f, 2.0f, {{8, 6}, {-12, 6}, {6, 6}, {-1, 6}}},
    {"Mitchell near", MitchellKernel, 0.0f, 1.0f, {{16, 18}, {0, 1}, {-12, 6}, {7, 6}}},
    {"Mitchell far", MitchellKernel, 1.0f, 2.0f, {{32, 18}, {-20, 6}, {12, 6}, {-7, 18}}},
};

void CheckArgument(const Branch& b, float t)
{
    if (!(t >= b.lo && t < b.hi) || t < 1.0f / 256)
        return;
    const float value = b.kernel(t);
    ASSERT_TRUE(IsCorrectlyRounded(value, Evaluate(b, t)))
        << b.name << " at t = " << t << " (" << std::hexfloat << t << ") gave " << value;
    ASSERT_EQ(b.kernel(-t), value) << b.name << " is not even at " << t;
}

// Floats either side of a point, k ulps away for k up to count.
void CheckAround(const Branch& b, float point, int count)
{
    float up = point, down = point;
    for (int k = 0; k < count; ++k) {
        CheckArgument(b, up);
        CheckArgument(b, down);
        up = std::nextafter(up, 4.0f);
        down = std::nextafter(down, 0.0f);
    }
}

}  // namespace

// The reference's own rounding, on values whose floats are known.
TEST(ResampleKernelReference, RecognisesTheCorrectlyRoundedFloat)
{
    EXPECT_TRUE(IsCorrectlyRounded(0.5f, Exact{1, 2, 0}));
    EXPECT_TRUE(IsCorrectlyRounded(static_cast<float>(1.0 / 3.0), Exact{1, 3, 0}));
    EXPECT_FALSE(IsCorrectlyRounded(std::nextafter(static_cast<float>(1.0 / 3.0), 1.0f), Exact{1, 3, 0}));
    // 1 + 2^-24 lies half-way between 1 and the next float: the even one (1) wins.
    EXPECT_TRUE(IsCorrectlyRounded(1.0f, Exact{(1 << 24) + 1, 1, 24}));
    EXPECT_FALSE(IsCorrectlyRounded(std::nextafter(1.0f, 2.0f), Exact{(1 << 24) + 1, 1, 24}));
}

TEST(ResampleKernels, PolynomialsAreExactNearTheirZerosAndBranchEnds)
{
    const float eightSevenths = static_cast<float>(8.0 / 7.0);   // Mitchell's far branch crosses 0 there
    const struct {
        int branch;
        float point;
    } around[] = {
        {0, 1.0f}, {0, 0.5f},            // Hermite: double zero at 1
        {1, 0.5f}, {1, 0.25f},           // Bell
        {2, 1.5f}, {2, 0.5f}, {2, 1.0f},  // Bell: double zero at 1.5
        {3, 1.0f}, {3, 0.5f},            // B-Spline
        {4, 2.0f}, {4, 1.0f},            // B-Spline: triple zero at 2
        {5, 1.0f}, {5, 0.5f},            // Mitchell near
        {6, eightSevenths}, {6, 2.0f}, {6, 1.0f}, {6, 1.5f},
    };
    for (const auto& a : around)
        CheckAround(kBranches[a.branch], a.point, 3000);
}

TEST(ResampleKernels, PolynomialsAreExactAcrossTheirRange)
{
    std::mt19937 rng(7);
    for (const Branch& b : kBranches) {
        std::uniform_real_distribution<float> uniform(std::max(b.lo, 1.0f / 256), b.hi);
        std::uniform_int_distribution<int> exponent(-8, 0);
        for (int n = 0; n < 4000; ++n) {
            CheckArgument(b, uniform(rng));
            // also short and long mantissas at small exponents
            CheckArgument(b, std::ldexp(uniform(rng), exponent(rng)));
        }
    }
}

TEST(ResampleKernels, SamplePointsAndSupports)
{
    EXPECT_TRUE(IsCorrectlyRounded(MitchellKernel(0.0f), Exact{8, 9, 0}));
    EXPECT_TRUE(IsCorrectlyRounded(MitchellKernel(1.0f), Exact{1, 18, 0}));
    EXPECT_TRUE(IsCorrectlyRounded(BSplineKernel(0.0f), Exact{2, 3, 0}));
    EXPECT_TRUE(IsCorrectlyRounded(BSplineKernel(1.0f), Exact{1, 6, 0}));
    EXPECT_EQ(BellKernel(0.5f), 0.5f);
    EXPECT_EQ(HermiteKernel(0.0f), 1.0f);
    EXPECT_EQ(HermiteKernel(0.5f), 0.5f);
    EXPECT_EQ(TriangleKernel(0.25f), 0.75f);
    EXPECT_EQ(TriangleKernel(-0.25f), 0.75f);
    // Box is tested on x itself: the half-way sample counts on the positive side only.
    EXPECT_EQ(BoxKernel(0.5f), 1.0f);
    EXPECT_EQ(BoxKernel(-0.5f), 0.0f);
    EXPECT_EQ(BoxKernel(std::nextafter(-0.5f, 0.0f)), 1.0f);
    EXPECT_EQ(BoxKernel(std::nextafter(0.5f, 1.0f)), 0.0f);
    // Arguments far below 2^-8 (even subnormal) leave the constant term's rounding alone.
    for (float tiny : {1e-30f, std::numeric_limits<float>::denorm_min(), 3e-20f}) {
        EXPECT_EQ(MitchellKernel(tiny), MitchellKernel(0.0f)) << tiny;
        EXPECT_EQ(BSplineKernel(tiny), BSplineKernel(0.0f)) << tiny;
        EXPECT_EQ(HermiteKernel(tiny), 1.0f) << tiny;
        EXPECT_EQ(BellKernel(tiny), 0.75f) << tiny;
    }
    // Each kernel is 0 at and beyond its support.
    for (const FilterEntry& f : FilterTable) {
        for (float x : {f.Support, f.Support + 0.25f, 10.0f}) {
            if (f.Kernel != BoxKernel || x != 0.5f) {   // Box's own half-way sample is inside
                EXPECT_EQ(f.Kernel(x), 0.0f) << f.Name << " at " << x;
            }
            EXPECT_EQ(f.Kernel(-x), 0.0f) << f.Name << " at " << -x;
        }
    }
}

TEST(ResampleKernels, TableOrderNamesAndSupports)
{
    const struct {
        const char* name;
        FilterKernel kernel;
        float support;
    } expected[] = {
        {"Box", BoxKernel, 0.5f},           {"Triangle", TriangleKernel, 1.0f}, {"Hermite", HermiteKernel, 1.0f},
        {"Bell", BellKernel, 1.5f},         {"B-Spline", BSplineKernel, 2.0f},  {"Lanczos3", Lanczos3Kernel, 3.0f},
        {"Mitchell", MitchellKernel, 2.0f},
    };
    ASSERT_EQ(FilterTable.size(), 7u);
    for (size_t i = 0; i < FilterTable.size(); ++i) {
        EXPECT_STREQ(FilterTable[i].Name, expected[i].name);
        EXPECT_EQ(FilterTable[i].Kernel, expected[i].kernel) << i;
        EXPECT_EQ(FilterTable[i].Support, expected[i].support) << i;
    }
    EXPECT_STREQ(FilterTable[kMitchellFilterIndex].Name, "Mitchell");
}

// pi * x must be rounded once from the exact product. Scaling by powers of two does not change
// the rounding, so every mantissa of [1, 2) covers all normal arguments.
TEST(ResampleKernels, PiTimesXIsCorrectlyRoundedForEveryMantissa)
{
    // floor(pi * 2^126)
    const u128 kPi126 = (static_cast<u128>(0xC90FDAA22168C234ull) << 64) | 0xC4C6628B80DC1CD1ull;
    for (uint32_t M = 1u << 23; M < (1u << 24); ++M) {
        // P = kPi126 * M = H * 2^64 + L; pi * x = (P + d) * 2^-149 with 0 <= d < M < 2^24.
        const u128 lowProduct = static_cast<u128>(static_cast<uint64_t>(kPi126)) * M;
        const u128 H = static_cast<u128>(static_cast<uint64_t>(kPi126 >> 64)) * M + (lowProduct >> 64);
        const uint64_t L = static_cast<uint64_t>(lowProduct);
        // Floats in [2, 4) have a last place of 2^-22 (2^127 units of P), in [4, 8) of 2^-21 (2^128).
        const bool fourOrMore = (H >> 87) != 0;
        u128 quotient, rest, half;
        if (fourOrMore) {
            quotient = H >> 64;
            rest = (H << 64) | L;   // P mod 2^128
            half = static_cast<u128>(1) << 127;
        } else {
            quotient = H >> 63;
            rest = ((H & ((static_cast<u128>(1) << 63) - 1)) << 64) | L;   // P mod 2^127
            half = static_cast<u128>(1) << 126;
        }
        ASSERT_FALSE(rest < half && half - rest <= (static_cast<u128>(1) << 24))
            << "too close to a rounding boundary to decide at mantissa " << M;
        const uint64_t rounded = static_cast<uint64_t>(quotient) + (rest >= half ? 1 : 0);
        const float expected = std::ldexp(static_cast<float>(rounded), fourOrMore ? -21 : -22);
        const float x = std::ldexp(static_cast<float>(M), -23);
        ASSERT_EQ(resample_detail::RoundedPiTimes(x), expected) << "x = " << std::hexfloat << x;
    }
}

TEST(ResampleKernels, SincAndLanczos3FollowTheirFormulas)
{
    EXPECT_EQ(NormalizedSinc(0.0f), 1.0f);
    EXPECT_EQ(Lanczos3Kernel(0.0f), 1.0f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> uniform(-3.0f, 3.0f);
    for (int n = 0; n < 2000; ++n) {
        const float x = uniform(rng);
        const double y = resample_detail::RoundedPiTimes(std::fabs(x));
        const double sinc = y == 0 ? 1.0 : std::sin(y) / y;
        EXPECT_NEAR(NormalizedSinc(x), sinc, 1e-7 * std::max(1.0, std::fabs(sinc))) << x;
        const double t = std::fabs(static_cast<double>(x));
        const double reference = t == 0 ? 1.0
                                        : std::sin(M_PI * t) / (M_PI * t) * std::sin(M_PI * t / 3) / (M_PI * t / 3);
        EXPECT_NEAR(Lanczos3Kernel(x), reference, 2e-6) << x;
        EXPECT_EQ(Lanczos3Kernel(-x), Lanczos3Kernel(x)) << x;
    }
    // pi rounded to float is a little above pi, so the zeros of the lobes are tiny non-zero weights.
    EXPECT_NE(Lanczos3Kernel(1.0f), 0.0f);
    EXPECT_LT(std::fabs(Lanczos3Kernel(1.0f)), 1e-6f);
}

// The kernels' quick double evaluation either settles a value or hands it to the wide one; the two
// agree bit for bit on every polynomial of the table, across the range and next to the points where
// a value is tiny beside its terms.
TEST(ResampleKernels, QuickEvaluationAgreesWithTheWideOne)
{
    const struct {
        int a0, a1, a2, a3, d;
    } cubics[] = {
        {1, 0, -3, 2, 1},   {3, 0, -4, 0, 4},      {9, -12, 4, 0, 8},    {4, 0, -6, 3, 6},
        {8, -12, 6, -1, 6}, {16, 0, -36, 21, 18}, {32, -60, 36, -7, 18},
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> uniform(0.0f, 4.0f);
    std::uniform_int_distribution<int> exponent(-30, 0);
    const float points[] = {0.5f, 1.0f, 1.5f, 2.0f, static_cast<float>(8.0 / 7.0)};
    for (const auto& c : cubics) {
        auto check = [&](float t) {
            const float quick = resample_detail::ExactCubic(c.a0, c.a1, c.a2, c.a3, c.d, t);
            const float wide = resample_detail::ExactCubicWide(c.a0, c.a1, c.a2, c.a3, c.d, t);
            ASSERT_EQ(std::memcmp(&quick, &wide, sizeof quick), 0) << std::hexfloat << t << " " << c.a0 << "/" << c.d;
        };
        for (int n = 0; n < 20000; ++n) {
            check(uniform(rng));
            check(std::ldexp(uniform(rng), exponent(rng)));
        }
        for (float p : points) {
            float up = p, down = p;
            for (int k = 0; k < 2000; ++k) {
                check(up);
                check(down);
                up = std::nextafter(up, 4.0f);
                down = std::nextafter(down, 0.0f);
            }
        }
    }
}
