// The resampler's kernels for processors with AVX-512: one 16-float register per vector. Compiled
// with -mavx512f and friends; called only after the processor has been checked.
#include "imaging/ResampleLanes.h"

#include <immintrin.h>

// GCC 12's AVX-512 intrinsics start from deliberately undefined registers, which its own
// uninitialised-use analysis then reports once they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace resample_kernels {
namespace {

struct Avx512Lanes {
    using Vec = __m512;
    static constexpr int kBlock = 64;
    static constexpr int kGroup = 4;

    static Vec Zero() { return _mm512_setzero_ps(); }
    static Vec Broadcast(float w) { return _mm512_set1_ps(w); }
    static Vec Load(const float* p) { return _mm512_load_ps(p); }
    static Vec Fma(Vec x, Vec w, Vec a) { return _mm512_fmadd_ps(x, w, a); }
    static Vec Floats(__m128i bytes) { return _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(bytes)); }
    static Vec FromBytes(const uint8_t* p) { return Floats(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
    static void ToBytes(Vec s, uint8_t* p)
    {
        // Clamp, then convert in the current rounding mode (halves to even).
        s = _mm512_min_ps(_mm512_max_ps(s, _mm512_setzero_ps()), _mm512_set1_ps(255.0f));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_maskz_cvtepi32_epi8(0xFFFF, _mm512_cvtps_epi32(s)));
    }
    static void Transpose(__m512i m[16])
    {
        Transpose16(m, [](__m512i a, __m512i b, bool hi) {
            return hi ? _mm512_unpackhi_epi8(a, b) : _mm512_unpacklo_epi8(a, b);
        });
    }
    static void TransposeToFloats(const uint8_t* const rows[kLanes], ptrdiff_t at, float* out)
    {
        __m512i m[16];
        for (int l = 0; l < kLanes; ++l)
            m[l] = _mm512_loadu_si512(rows[l] + at);
        Transpose(m);
        // Lane q of register j holds column at + 16 q + j.
        for (int j = 0; j < 16; ++j) {
            _mm512_store_ps(out + 16 * j, Floats(_mm512_castsi512_si128(m[j])));
            _mm512_store_ps(out + 16 * (16 + j), Floats(_mm512_extracti32x4_epi32(m[j], 1)));
            _mm512_store_ps(out + 16 * (32 + j), Floats(_mm512_extracti32x4_epi32(m[j], 2)));
            _mm512_store_ps(out + 16 * (48 + j), Floats(_mm512_extracti32x4_epi32(m[j], 3)));
        }
    }
    static void TransposeToRows(const uint8_t* in, uint8_t* const rows[kLanes], ptrdiff_t at, int n)
    {
        __m512i m[16];
        for (int j = 0; j < 16; ++j)
            m[j] = _mm512_load_si512(in + 64 * j);
        Transpose(m);
        for (int l = 0; l < n; ++l)
            _mm512_storeu_si512(rows[l] + at, m[l]);
    }
};

}  // namespace

void RowsAvx512(const RowsJob& job) { Rows<Avx512Lanes>(job); }
void ColumnsAvx512(const ColumnsJob& job) { Columns<Avx512Lanes>(job); }

}  // namespace resample_kernels
