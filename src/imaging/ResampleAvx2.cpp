// The resampler's kernels for processors with AVX2 and FMA: each 16-lane vector is two 8-float
// registers. Compiled with -mavx2 -mfma; called only after the processor has been checked.
#include "imaging/ResampleLanes.h"

#include <immintrin.h>

namespace resample_kernels {
namespace {

struct Avx2Lanes {
    struct Vec {
        __m256 lo, hi;
    };
    static constexpr int kBlock = 32;
    static constexpr int kGroup = 2;

    static Vec Zero() { return {_mm256_setzero_ps(), _mm256_setzero_ps()}; }
    static Vec Broadcast(float w) { return {_mm256_set1_ps(w), _mm256_set1_ps(w)}; }
    static Vec Load(const float* p) { return {_mm256_load_ps(p), _mm256_load_ps(p + 8)}; }
    static Vec Fma(const Vec& x, const Vec& w, const Vec& a)
    {
        return {_mm256_fmadd_ps(x.lo, w.lo, a.lo), _mm256_fmadd_ps(x.hi, w.hi, a.hi)};
    }
    static __m256 Eight(__m128i bytes) { return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)); }
    static Vec FromBytes(const uint8_t* p)
    {
        return {Eight(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                Eight(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8)))};
    }
    static __m256i Rounded(__m256 s)
    {
        // Clamp, then convert in the current rounding mode (halves to even).
        s = _mm256_min_ps(_mm256_max_ps(s, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
        return _mm256_cvtps_epi32(s);
    }
    static void ToBytes(const Vec& a, uint8_t* p)
    {
        // Packing works within 128-bit halves: 32 -> 16 bits gives lo 0-3, hi 0-3, lo 4-7, hi 4-7,
        // reordered before the last pack to 8 bits.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(Rounded(a.lo), Rounded(a.hi)), 0xD8);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
    }
    static void Transpose(__m256i m[16])
    {
        Transpose16(m, [](__m256i a, __m256i b, bool hi) {
            return hi ? _mm256_unpackhi_epi8(a, b) : _mm256_unpacklo_epi8(a, b);
        });
    }
    static void TransposeToFloats(const uint8_t* const rows[kLanes], ptrdiff_t at, float* out)
    {
        __m256i m[16];
        for (int l = 0; l < kLanes; ++l)
            m[l] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[l] + at));
        Transpose(m);
        for (int j = 0; j < 16; ++j) {
            const __m128i low = _mm256_castsi256_si128(m[j]);          // column at + j
            const __m128i high = _mm256_extracti128_si256(m[j], 1);    // column at + 16 + j
            _mm256_store_ps(out + 16 * j, Eight(low));
            _mm256_store_ps(out + 16 * j + 8, Eight(_mm_srli_si128(low, 8)));
            _mm256_store_ps(out + 16 * (16 + j), Eight(high));
            _mm256_store_ps(out + 16 * (16 + j) + 8, Eight(_mm_srli_si128(high, 8)));
        }
    }
    static void TransposeToRows(const uint8_t* in, uint8_t* const rows[kLanes], ptrdiff_t at, int n)
    {
        __m256i m[16];
        for (int j = 0; j < 16; ++j)
            m[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(in + 32 * j));
        Transpose(m);
        for (int l = 0; l < n; ++l)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows[l] + at), m[l]);
    }
};

}  // namespace

void RowsAvx2(const RowsJob& job) { Rows<Avx2Lanes>(job); }
void ColumnsAvx2(const ColumnsJob& job) { Columns<Avx2Lanes>(job); }

}  // namespace resample_kernels
