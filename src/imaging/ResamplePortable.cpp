// The resampler's kernels for any processor: on x86-64 with the instructions every such processor
// has (SSE2), elsewhere plain loops over 16 lanes.
#include "imaging/ResampleLanes.h"

#include <cmath>

namespace resample_kernels {
namespace {

#if defined(__SSE2__)

// x86-64: four 4-float registers per vector, with what every x86-64 processor has.
#if !defined(__FMA__)
// fma(x, w, s) for byte values x, rounded once, without a fused instruction (the library's fma is
// then a slow emulation). The sum is formed in double instead: x * w is exact there (8 + 24
// bits), the addition's rounding error is recovered exactly (two-sum), and a rounding to odd in
// the last of the 53 bits keeps the final rounding to float from being a second, different
// rounding (53 is at least 2 * 24 + 2).
inline __m128d OddSum(__m128d a, __m128d p)
{
    const __m128d t = _mm_add_pd(a, p);
    const __m128d pPart = _mm_sub_pd(t, a);
    const __m128d aPart = _mm_sub_pd(t, pPart);
    const __m128d error = _mm_add_pd(_mm_sub_pd(a, aPart), _mm_sub_pd(p, pPart));
    const __m128d zero = _mm_setzero_pd();
    const __m128i one = _mm_set1_epi64x(1);
    const __m128i bits = _mm_castpd_si128(t);
    // Inexact with an even last bit: step to the odd neighbour on the side of the exact sum, +1
    // away from zero, -1 toward it.
    const __m128i inexact = _mm_castpd_si128(_mm_cmpneq_pd(error, zero));
    const __m128i even = _mm_sub_epi64(_mm_and_si128(bits, one), one);
    const __m128i towardZero = _mm_castpd_si128(_mm_xor_pd(_mm_cmpgt_pd(error, zero), _mm_cmpgt_pd(t, zero)));
    const __m128i step = _mm_or_si128(towardZero, one);
    return _mm_castsi128_pd(_mm_add_epi64(bits, _mm_and_si128(_mm_and_si128(inexact, even), step)));
}
#endif

inline __m128 Fma4(__m128 x, __m128 w, __m128 s)
{
#if defined(__FMA__)
    return _mm_fmadd_ps(x, w, s);
#else
    const __m128 xHigh = _mm_movehl_ps(x, x), wHigh = _mm_movehl_ps(w, w), sHigh = _mm_movehl_ps(s, s);
    const __m128d low = OddSum(_mm_cvtps_pd(s), _mm_mul_pd(_mm_cvtps_pd(x), _mm_cvtps_pd(w)));
    const __m128d high = OddSum(_mm_cvtps_pd(sHigh), _mm_mul_pd(_mm_cvtps_pd(xHigh), _mm_cvtps_pd(wHigh)));
    return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
#endif
}

struct PortableLanes {
    struct Vec {
        __m128 q[4];
    };
    static constexpr int kBlock = 16;
    static constexpr int kGroup = 2;

    static Vec Zero() { return {{_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()}}; }
    static Vec Broadcast(float w)
    {
        const __m128 v = _mm_set1_ps(w);
        return {{v, v, v, v}};
    }
    static Vec Load(const float* p)
    {
        return {{_mm_load_ps(p), _mm_load_ps(p + 4), _mm_load_ps(p + 8), _mm_load_ps(p + 12)}};
    }
    static Vec Fma(const Vec& x, const Vec& w, const Vec& a)
    {
        return {{Fma4(x.q[0], w.q[0], a.q[0]), Fma4(x.q[1], w.q[1], a.q[1]), Fma4(x.q[2], w.q[2], a.q[2]),
                 Fma4(x.q[3], w.q[3], a.q[3])}};
    }
    static Vec Floats(__m128i bytes)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
        return {{_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)),
                 _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)), _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero))}};
    }
    static Vec FromBytes(const uint8_t* p) { return Floats(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
    static __m128i Rounded(__m128 s)
    {
        // Clamp, then convert in the current rounding mode (halves to even).
        return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(s, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
    }
    static void ToBytes(const Vec& a, uint8_t* p)
    {
        const __m128i low = _mm_packs_epi32(Rounded(a.q[0]), Rounded(a.q[1]));
        const __m128i high = _mm_packs_epi32(Rounded(a.q[2]), Rounded(a.q[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(low, high));
    }
    static void TransposeToFloats(const uint8_t* const rows[kLanes], ptrdiff_t at, float* out)
    {
        __m128i m[16];
        for (int l = 0; l < kLanes; ++l)
            m[l] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[l] + at));
        Transpose16x16(m);
        for (int j = 0; j < 16; ++j) {
            const Vec v = Floats(m[j]);
            for (int k = 0; k < 4; ++k)
                _mm_store_ps(out + 16 * j + 4 * k, v.q[k]);
        }
    }
    static void TransposeToRows(const uint8_t* in, uint8_t* const rows[kLanes], ptrdiff_t at, int n)
    {
        __m128i m[16];
        for (int j = 0; j < 16; ++j)
            m[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(in + 16 * j));
        Transpose16x16(m);
        for (int l = 0; l < n; ++l)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[l] + at), m[l]);
    }
};

float OneFma(float x, float w, float s) { return _mm_cvtss_f32(Fma4(_mm_set1_ps(x), _mm_set1_ps(w), _mm_set1_ps(s))); }

#else

// Other processors: plain loops over the lanes, which compilers vectorise where the processor
// has a fused multiply-add (std::fma is then one instruction).
struct PortableLanes {
    struct Vec {
        float v[kLanes];
    };
    static constexpr int kBlock = 16;
    static constexpr int kGroup = 2;

    static Vec Zero() { return Broadcast(0.0f); }
    static Vec Broadcast(float w)
    {
        Vec r;
        for (int l = 0; l < kLanes; ++l)
            r.v[l] = w;
        return r;
    }
    static Vec Load(const float* p)
    {
        Vec r;
        std::memcpy(r.v, p, sizeof r.v);
        return r;
    }
    static Vec Fma(const Vec& x, const Vec& w, const Vec& a)
    {
        Vec r;
        for (int l = 0; l < kLanes; ++l)
            r.v[l] = std::fma(x.v[l], w.v[l], a.v[l]);
        return r;
    }
    static Vec FromBytes(const uint8_t* p)
    {
        Vec r;
        for (int l = 0; l < kLanes; ++l)
            r.v[l] = static_cast<float>(p[l]);
        return r;
    }
    static void ToBytes(const Vec& a, uint8_t* p)
    {
        for (int l = 0; l < kLanes; ++l) {
            float s = a.v[l];
            s = s > 255.0f ? 255.0f : s;
            s = s < 0.0f ? 0.0f : s;
            p[l] = static_cast<uint8_t>(std::nearbyint(s));   // halves to even
        }
    }
    static void TransposeToFloats(const uint8_t* const rows[kLanes], ptrdiff_t at, float* out)
    {
        for (int l = 0; l < kLanes; ++l)
            for (int j = 0; j < 16; ++j)
                out[16 * j + l] = static_cast<float>(rows[l][at + j]);
    }
    static void TransposeToRows(const uint8_t* in, uint8_t* const rows[kLanes], ptrdiff_t at, int n)
    {
        for (int l = 0; l < n; ++l)
            for (int j = 0; j < 16; ++j)
                rows[l][at + j] = in[16 * j + l];
    }
};

float OneFma(float x, float w, float s) { return std::fma(x, w, s); }

#endif

}  // namespace

float PortableByteFma(float x, float w, float s) { return OneFma(x, w, s); }

void RowsPortable(const RowsJob& job) { Rows<PortableLanes>(job); }
void ColumnsPortable(const ColumnsJob& job) { Columns<PortableLanes>(job); }

}  // namespace resample_kernels
