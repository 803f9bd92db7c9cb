#include "imaging/resample.h"

#include "image/Exception.h"

#include <cmath>
#include <cstring>
#include <limits>

const char* const kSourceTooSmallMessage = "Source bitmap too small";

// ---------------------------------------------------------------------------------------------
// Exact kernel arithmetic.
//
// A kernel's weight is the exact value of its formula at the float argument, rounded once. Typing
// the polynomials in float or double gives a different float for rare arguments near their zeros
// (cancellation, then a second rounding), and those weights are part of the bytes a resize
// produces. A float t is M * 2^-s with M < 2^24, so D * p(t) * 2^(3s) is an integer of at most
// 3 * 149 + 9 bits: it is built exactly in a small fixed-width integer, divided by D and rounded.
// ---------------------------------------------------------------------------------------------
namespace {

using u128 = unsigned __int128;

struct Wide {   // unsigned, little-endian 64-bit limbs
    static constexpr int kLimbs = 8;
    uint64_t limb[kLimbs] = {};
};

// a += v * 2^shift
void AddShifted(Wide& a, u128 v, int shift)
{
    const int index = shift / 64;
    const int bit = shift % 64;
    const uint64_t v0 = static_cast<uint64_t>(v);
    const uint64_t v1 = static_cast<uint64_t>(v >> 64);
    const uint64_t part[3] = {v0 << bit, bit ? (v1 << bit) | (v0 >> (64 - bit)) : v1,
                              bit ? v1 >> (64 - bit) : 0};
    uint64_t carry = 0;
    for (int k = index; k < Wide::kLimbs; ++k) {
        const uint64_t add = k - index < 3 ? part[k - index] : 0;
        const u128 sum = static_cast<u128>(a.limb[k]) + add + carry;
        a.limb[k] = static_cast<uint64_t>(sum);
        carry = static_cast<uint64_t>(sum >> 64);
        if (k - index >= 2 && carry == 0)
            break;
    }
}

int Compare(const Wide& a, const Wide& b)
{
    for (int k = Wide::kLimbs - 1; k >= 0; --k)
        if (a.limb[k] != b.limb[k])
            return a.limb[k] < b.limb[k] ? -1 : 1;
    return 0;
}

// a -= b, for a >= b
void Subtract(Wide& a, const Wide& b)
{
    uint64_t borrow = 0;
    for (int k = 0; k < Wide::kLimbs; ++k) {
        const uint64_t x = a.limb[k];
        const uint64_t y = b.limb[k];
        a.limb[k] = x - y - borrow;
        borrow = (x < y || (x == y && borrow)) ? 1 : 0;
    }
}

int BitLength(const Wide& a)
{
    for (int k = Wide::kLimbs - 1; k >= 0; --k)
        if (a.limb[k])
            return 64 * k + (64 - __builtin_clzll(a.limb[k]));
    return 0;
}

void ShiftLeft(Wide& a, int n)
{
    const int words = n / 64;
    const int bit = n % 64;
    for (int k = Wide::kLimbs - 1; k >= 0; --k) {
        const int from = k - words;
        uint64_t v = from >= 0 ? a.limb[from] << bit : 0;
        if (bit && from - 1 >= 0)
            v |= a.limb[from - 1] >> (64 - bit);
        a.limb[k] = v;
    }
}

// a /= d; returns the remainder
uint64_t DivideSmall(Wide& a, uint64_t d)
{
    u128 rest = 0;
    for (int k = Wide::kLimbs - 1; k >= 0; --k) {
        const u128 cur = (rest << 64) | a.limb[k];
        a.limb[k] = static_cast<uint64_t>(cur / d);
        rest = cur % d;
    }
    return static_cast<uint64_t>(rest);
}

bool Bit(const Wide& a, int pos) { return (a.limb[pos / 64] >> (pos % 64)) & 1u; }

bool AnyBitBelow(const Wide& a, int pos)
{
    for (int k = 0; k < pos / 64; ++k)
        if (a.limb[k])
            return true;
    const int bit = pos % 64;
    return bit && (a.limb[pos / 64] & ((uint64_t(1) << bit) - 1));
}

// value = a * 2^exponent, with `inexact` telling that a is already short of the true value;
// rounded to 53 bits by round-to-odd, which a later rounding to float (24 bits) turns into the
// correctly rounded float.
double RoundToOddDouble(const Wide& a, bool inexact, int exponent)
{
    const int length = BitLength(a);
    const int drop = length > 53 ? length - 53 : 0;
    uint64_t top = 0;
    for (int pos = length - 1; pos >= drop; --pos)
        top = (top << 1) | (Bit(a, pos) ? 1u : 0u);
    if (inexact || AnyBitBelow(a, drop))
        top |= 1u;
    return std::ldexp(static_cast<double>(top), exponent + drop);
}

}  // namespace

namespace resample_detail {

float ExactCubic(int a0, int a1, int a2, int a3, int d, float t)
{
    // Almost always a double evaluation settles the float: with u = 2^-53, t^2 is exact, each
    // other product and sum adds at most u of the sum of the terms' magnitudes S, and the quotient u
    // of itself, so the double q is within 8 u S / d of the exact value. The bound below is 2^-45
    // S / d (32 times that); when both ends of the interval round to the same float, so does the
    // exact value. Otherwise (a value near a rounding boundary, or tiny next to its terms, as near
    // the kernels' zeros) the exact evaluation decides.
    const double x = static_cast<double>(t);
    const double x2 = x * x;
    const double x3 = x2 * x;
    const double t3 = a3 * x3, t2 = a2 * x2, t1 = a1 * x, t0 = a0;
    const double q = (((t3 + t2) + t1) + t0) / d;
    const double bound =
        (std::fabs(t3) + std::fabs(t2) + std::fabs(t1) + std::fabs(t0)) / d * 0x1p-45;
    const float lo = static_cast<float>(q - bound);
    const float hi = static_cast<float>(q + bound);
    if (lo == hi && lo != 0.0f)
        return lo;
    return ExactCubicWide(a0, a1, a2, a3, d, t);
}

float ExactCubicWide(int a0, int a1, int a2, int a3, int d, float t)
{
    // t = M * 2^-s with M odd (or 0) and s >= 0 (t < 4, so an integral t is at most 3).
    uint64_t M = 0;
    int s = 0;
    if (t != 0.0f) {
        int e = 0;
        const float m = std::frexp(t, &e);
        M = static_cast<uint64_t>(std::ldexp(m, 24));
        s = 24 - e;
        while ((M & 1u) == 0) {
            M >>= 1;
            --s;
        }
        if (s < 0) {
            M <<= -s;
            s = 0;
        }
    }

    // D * p(t) * 2^(3s) = sum of a_k * M^k * 2^((3 - k) s), split by sign.
    const int coefficient[4] = {a0, a1, a2, a3};
    Wide plus, minus;
    u128 power = 1;
    for (int k = 0; k < 4; ++k) {
        const int c = coefficient[k];
        if (c != 0) {
            const u128 term = power * static_cast<u128>(c < 0 ? -c : c);
            AddShifted(c < 0 ? minus : plus, term, (3 - k) * s);
        }
        power *= M;
    }
    bool negative = false;
    if (Compare(plus, minus) < 0) {
        negative = true;
        std::swap(plus, minus);
    }
    Subtract(plus, minus);
    if (BitLength(plus) == 0)
        return 0.0f;

    // Widen before dividing by d so the quotient keeps far more than 53 bits.
    const int widen = 500 - BitLength(plus);
    const int shift = widen > 0 ? widen : 0;
    ShiftLeft(plus, shift);
    const bool inexact = DivideSmall(plus, static_cast<uint64_t>(d)) != 0;
    const double value = RoundToOddDouble(plus, inexact, -shift - 3 * s);
    return static_cast<float>(negative ? -value : value);
}

float RoundedPiTimes(float x)
{
    // pi * x for a 24-bit x never comes within 2^-58 (relative) of a float rounding boundary,
    // since no fraction with a denominator below 2^25 is that close to pi; a 64-bit product is
    // therefore rounded to the same float as the exact one (the tests check every mantissa).
    static_assert(std::numeric_limits<long double>::digits >= 64, "needs an extended long double");
    constexpr long double kPi = 3.141592653589793238462643383279502884L;
    return static_cast<float>(kPi * static_cast<long double>(x));
}

}  // namespace resample_detail

using resample_detail::ExactCubic;

// ---------------------------------------------------------------------------------------------
// Kernels
// ---------------------------------------------------------------------------------------------

float BoxKernel(float x)
{
    // Tested on x itself, so a sample exactly half-way is counted on one side only.
    return (x > -0.5f && x <= 0.5f) ? 1.0f : 0.0f;
}

float TriangleKernel(float x)
{
    const float t = std::fabs(x);
    return t < 1.0f ? 1.0f - t : 0.0f;   // one IEEE subtraction: the exact value rounded once
}

float HermiteKernel(float x)
{
    const float t = std::fabs(x);
    return t < 1.0f ? ExactCubic(1, 0, -3, 2, 1, t) : 0.0f;   // t^2 (2t - 3) + 1
}

float BellKernel(float x)
{
    const float t = std::fabs(x);
    if (t < 0.5f)
        return ExactCubic(3, 0, -4, 0, 4, t);     // 0.75 - t^2
    if (t < 1.5f)
        return ExactCubic(9, -12, 4, 0, 8, t);    // 0.5 (t - 1.5)^2
    return 0.0f;
}

float BSplineKernel(float x)
{
    const float t = std::fabs(x);
    if (t < 1.0f)
        return ExactCubic(4, 0, -6, 3, 6, t);     // 0.5 t^3 - t^2 + 2/3
    if (t < 2.0f)
        return ExactCubic(8, -12, 6, -1, 6, t);   // (2 - t)^3 / 6
    return 0.0f;
}

float MitchellKernel(float x)
{
    const float t = std::fabs(x);
    if (t < 1.0f)
        return ExactCubic(16, 0, -36, 21, 18, t);     // (7t^3 - 12t^2 + 16/3) / 6
    if (t < 2.0f)
        return ExactCubic(32, -60, 36, -7, 18, t);    // (-(7/3)t^3 + 12t^2 - 20t + 32/3) / 6
    return 0.0f;
}

float NormalizedSinc(float x)
{
    if (x == 0.0f)
        return 1.0f;
    const float y = resample_detail::RoundedPiTimes(x);
    // sin in extended precision and one quotient there, then one rounding to float: correct
    // unless the true value lies within a few units of the 64th bit of a float rounding boundary.
    const long double quotient = std::sin(static_cast<long double>(y)) / static_cast<long double>(y);
    return static_cast<float>(quotient);
}

float Lanczos3Kernel(float x)
{
    const float t = std::fabs(x);
    if (t < 3.0f)
        return NormalizedSinc(t) * NormalizedSinc(t / 3.0f);
    return 0.0f;
}

const std::array<FilterEntry, 7> FilterTable = {{
    {"Box", BoxKernel, 0.5f},
    {"Triangle", TriangleKernel, 1.0f},
    {"Hermite", HermiteKernel, 1.0f},
    {"Bell", BellKernel, 1.5f},
    {"B-Spline", BSplineKernel, 2.0f},
    {"Lanczos3", Lanczos3Kernel, 3.0f},
    {"Mitchell", MitchellKernel, 2.0f},
}};

// ---------------------------------------------------------------------------------------------
// Contributor lists
// ---------------------------------------------------------------------------------------------

float ResampleScale(int n_out, int n_in)
{
    if (n_in == 1 || n_out == 1)
        return static_cast<float>(n_out) / static_cast<float>(n_in);
    return static_cast<float>(n_out - 1) / static_cast<float>(n_in - 1);
}

namespace {

// Mirror at the edges (j < 0 reads -j, j >= n_in reads 2 n_in - j - 1). A window wider than the
// source (a source smaller than the kernel's reach, or a strong shrink) can still land outside
// after one mirror; such taps read the nearest edge pixel.
int32_t ReflectIndex(int64_t j, int n_in)
{
    int64_t index = j;
    if (j < 0)
        index = -j;
    else if (j >= n_in)
        index = 2 * static_cast<int64_t>(n_in) - j - 1;
    if (index < 0)
        index = 0;
    if (index > n_in - 1)
        index = n_in - 1;
    return static_cast<int32_t>(index);
}

void Append(ContributorList& list, int64_t j, int n_in, float weight)
{
    if (weight == 0.0f)
        return;
    list.Items[static_cast<size_t>(list.Count)] = Contributor{ReflectIndex(j, n_in), weight};
    ++list.Count;
}

// Room for every j of the window, so rounding at the window's ends can never overflow a list.
void MakeRoom(ContributorList& list, int64_t left, int64_t right)
{
    list.Count = 0;
    list.Items.assign(right >= left ? static_cast<size_t>(right - left + 1) : 0, Contributor{0, 0.0f});
}

}  // namespace

// The window ends are floor and ceiling of centre -/+ half-width taken in double (exact for the
// sizes and supports a page meets); a kernel argument is the exact offset rounded once to float.
// Expects n_in >= 1, scale > 0 (as ResampleScale gives for n_out >= 1) and a finite support such as
// the filter table's. An n_out below 1 has no lists, and nothing is divided.
std::vector<ContributorList> BuildContributors(int n_out, int n_in, float scale, FilterKernel kernel,
                                               float support)
{
    if (n_out < 1)
        return {};
    std::vector<ContributorList> lists(static_cast<size_t>(n_out));
    if (scale < 1.0f) {
        // Shrinking: the kernel is stretched by 1/scale and its weights scaled down by as much.
        const float w = support / scale;
        const float f = 1.0f / scale;
        for (int i = 0; i < n_out; ++i) {
            ContributorList& list = lists[static_cast<size_t>(i)];
            const float centre = static_cast<float>(i) / scale;
            const int64_t left = static_cast<int64_t>(std::floor(static_cast<double>(centre) - w));
            const int64_t right = static_cast<int64_t>(std::ceil(static_cast<double>(centre) + w));
            MakeRoom(list, left, right);
            for (int64_t j = left; j <= right; ++j) {
                // (centre - j) is exact in long double; the quotient there is close enough to its
                // exact value never to round to a different float.
                const long double offset = static_cast<long double>(centre) - static_cast<long double>(j);
                const float argument = static_cast<float>(offset / static_cast<long double>(f));
                const float weight = kernel(argument) / f;
                Append(list, j, n_in, weight);
            }
        }
    } else {
        for (int i = 0; i < n_out; ++i) {
            ContributorList& list = lists[static_cast<size_t>(i)];
            const float centre = static_cast<float>(i) / scale;
            const int64_t left = static_cast<int64_t>(std::floor(static_cast<double>(centre) - support));
            const int64_t right = static_cast<int64_t>(std::ceil(static_cast<double>(centre) + support));
            MakeRoom(list, left, right);
            for (int64_t j = left; j <= right; ++j) {
                const float argument = static_cast<float>(static_cast<double>(centre) - static_cast<double>(j));
                Append(list, j, n_in, kernel(argument));
            }
        }
    }
    return lists;
}

// ---------------------------------------------------------------------------------------------
// Pixels and passes
// ---------------------------------------------------------------------------------------------

namespace {

uint8_t ToByte(float sum)
{
    if (sum > 255.0f)
        return 255;
    if (sum < 0.0f)
        return 0;
    return static_cast<uint8_t>(std::nearbyint(sum));   // default rounding: halves to even
}

}  // namespace

void ResamplePixel(const uint8_t* base, ptrdiff_t step, const ContributorList& list, uint8_t* out)
{
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int32_t k = 0; k < list.Count; ++k) {
        const Contributor& c = list.Items[static_cast<size_t>(k)];
        if (c.Weight == 0.0f)
            continue;
        const uint8_t* pixel = base + static_cast<ptrdiff_t>(c.SourceIndex) * step;
        // One rounding per addition: the product byte * weight is exact inside the fused step.
        for (int b = 0; b < 3; ++b)
            sum[b] = std::fma(static_cast<float>(pixel[b]), c.Weight, sum[b]);
    }
    for (int b = 0; b < 3; ++b)
        out[b] = ToByte(sum[b]);
}

void ResampleRows(const Bitmap& source, Bitmap& work, const std::vector<ContributorList>& lists)
{
    const int width = work.Width();
    if (width < 1)
        return;
    for (int k = 0; k < source.Height(); ++k) {
        const uint8_t* in = source.ScanLine(k);
        uint8_t* out = work.ScanLine(k);
        for (int i = 0; i < width; ++i)
            ResamplePixel(in, 3, lists[static_cast<size_t>(i)], out + 3 * static_cast<ptrdiff_t>(i));
    }
}

void ResampleColumns(const Bitmap& work, Bitmap& destination, const std::vector<ContributorList>& lists)
{
    const int width = destination.Width();
    const int height = destination.Height();
    if (width < 1 || height < 1)
        return;
    // Rows are reached by their strides, not fetched one per pixel.
    const uint8_t* in0 = work.ScanLine(0);
    const ptrdiff_t inStride = work.RowStride();
    uint8_t* out0 = destination.ScanLine(0);
    const ptrdiff_t outStride = destination.RowStride();
    for (int k = 0; k < width; ++k) {
        const uint8_t* column = in0 + 3 * static_cast<ptrdiff_t>(k);
        for (int i = 0; i < height; ++i)
            ResamplePixel(column, inStride, lists[static_cast<size_t>(i)],
                          out0 + static_cast<ptrdiff_t>(i) * outStride + 3 * static_cast<ptrdiff_t>(k));
    }
}

void ResampleBitmapReference(Bitmap& source, Bitmap& destination, FilterKernel kernel, float support)
{
    const int dstWidth = destination.Width();
    const int dstHeight = destination.Height();
    const int srcWidth = source.Width();
    const int srcHeight = source.Height();
    if (srcWidth < 1 || srcHeight < 1)
        throw Exception(kSourceTooSmallMessage);

    // A destination 0 pixels wide or high leaves its pass with nothing to do; the formats are
    // still set as for any other size.
    Bitmap work;   // released on every path
    const float xscale = ResampleScale(dstWidth, srcWidth);
    const float yscale = ResampleScale(dstHeight, srcHeight);

    // Every pixel of the work bitmap and of the destination is written below.
    source.SetPixelFormat(PixelFormat::pf24bit);
    destination.SetSizeForOverwrite(dstWidth, dstHeight, PixelFormat::pf24bit);
    work.SetSizeForOverwrite(dstWidth, srcHeight, PixelFormat::pf24bit);

    {
        const std::vector<ContributorList> lists = BuildContributors(dstWidth, srcWidth, xscale, kernel, support);
        ResampleRows(source, work, lists);
    }
    {
        const std::vector<ContributorList> lists = BuildContributors(dstHeight, srcHeight, yscale, kernel, support);
        ResampleColumns(work, destination, lists);
    }
}
