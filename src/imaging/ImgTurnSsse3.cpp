// The quarter turn in square blocks of pixels moved through SSE registers: a block's old rows are
// loaded, transposed as whole pixels, and stored as its new rows. Compiled with -mssse3 (3-byte
// pixels are widened to 4 bytes and back with a byte shuffle).
#include "imaging/ImgTurn.h"

#include <cstring>

#include <tmmintrin.h>

namespace img_turn {
namespace {

// An N x N transpose of elements of 16 / N bytes in log2(N) identical rounds: each round
// interleaves register i with register i + N / 2, which rotates the (register, element) index
// left by one bit; after log2(N) rounds register and element have swapped.
template <int N, class Unpack>
inline void Transpose(__m128i m[N], Unpack unpack)
{
    for (int half = N / 2; half >= 1; half /= 2) {
        __m128i t[N];
        for (int i = 0; i < N / 2; ++i) {
            t[2 * i] = unpack(m[i], m[i + N / 2], false);
            t[2 * i + 1] = unpack(m[i], m[i + N / 2], true);
        }
        for (int i = 0; i < N; ++i)
            m[i] = t[i];
    }
}

template <int B>
struct Block;

template <>
struct Block<1> {
    static constexpr int N = 16;
    static __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, __m128i v, bool) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void Transpose(__m128i m[N])
    {
        img_turn::Transpose<N>(m, [](__m128i a, __m128i b, bool hi) { return hi ? _mm_unpackhi_epi8(a, b) : _mm_unpacklo_epi8(a, b); });
    }
};

template <>
struct Block<2> {
    static constexpr int N = 8;
    static __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, __m128i v, bool) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void Transpose(__m128i m[N])
    {
        img_turn::Transpose<N>(m, [](__m128i a, __m128i b, bool hi) { return hi ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b); });
    }
};

template <>
struct Block<4> {
    static constexpr int N = 4;
    static __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, __m128i v, bool) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static void Transpose(__m128i m[N])
    {
        img_turn::Transpose<N>(m, [](__m128i a, __m128i b, bool hi) { return hi ? _mm_unpackhi_epi32(a, b) : _mm_unpacklo_epi32(a, b); });
    }
};

// Four 3-byte pixels: loaded as 16 bytes (the last 4 not used), widened to one pixel per 32-bit
// element, turned as 4-byte pixels, narrowed back and stored as exactly 12 bytes.
template <>
struct Block<3> {
    static constexpr int N = 4;
    static __m128i Load(const uint8_t* p)
    {
        const __m128i widen = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), widen);
    }
    static void Store(uint8_t* p, __m128i v, bool wide)
    {
        const __m128i narrow = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m128i packed = _mm_shuffle_epi8(v, narrow);
        if (wide) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
            return;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
        const int last = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
        std::memcpy(p + 8, &last, 4);
    }
    static void Transpose(__m128i m[N]) { Block<4>::Transpose(m); }
};

// A prefetch the compiler keeps: GCC deletes a loop whose only effect is __builtin_prefetch.
inline void Prefetch(const uint8_t* p) { asm volatile("prefetcht0 %0" : : "m"(*p)); }

// Asks for the old pixels of the tile of new columns x0 .. x1 - 1 and new rows y0 .. y1 - 1: a few
// lines of each of its old rows, which the hardware would otherwise fetch one miss at a time.
template <int B>
inline void PrefetchTile(const Turn& t, int x0, int x1, int y0, int y1)
{
    const int firstColumn = t.clockwise ? y0 : t.W - y1;
    const ptrdiff_t begin = static_cast<ptrdiff_t>(firstColumn) * B;
    const ptrdiff_t end = static_cast<ptrdiff_t>(firstColumn + (y1 - y0)) * B;
    for (int x = x0; x < x1; ++x) {
        const uint8_t* row = t.src + (t.clockwise ? t.H - 1 - x : x) * t.srcStride;
        for (ptrdiff_t at = begin; at < end; at += 64)
            Prefetch(row + at);
        Prefetch(row + end - 1);
    }
}

// One block: new pixels x0 .. x0 + N - 1 of new rows y0 .. y0 + N - 1. Its old rows are loaded,
// transposed as whole pixels, and register j stored as the new row of old column firstColumn + j.
template <int B>
inline void TurnBlock(const Turn& t, int x0, int y0, int wideLimit)
{
    constexpr int N = Block<B>::N;
    const int firstColumn = t.clockwise ? y0 : t.W - y0 - N;
    __m128i m[N];
    for (int k = 0; k < N; ++k) {
        const int oldRow = t.clockwise ? t.H - 1 - (x0 + k) : x0 + k;
        m[k] = Block<B>::Load(t.src + oldRow * t.srcStride + static_cast<ptrdiff_t>(firstColumn) * B);
    }
    Block<B>::Transpose(m);
    // 3-byte rows may be stored 16 bytes at a time when the 4 bytes past the block belong to pixels
    // of the same new row that this thread stores later (the blocks of a row go left to right).
    const bool wide = x0 + N + 2 <= wideLimit;
    for (int j = 0; j < N; ++j) {
        const int newRow = t.clockwise ? y0 + j : y0 + N - 1 - j;
        Block<B>::Store(t.dst + newRow * t.dstStride + static_cast<ptrdiff_t>(x0) * B, m[j], wide);
    }
}

// Tiles of 16 new columns (16 old rows) by 64 new rows keep the rows a tile touches few enough for
// the cache and the address translation buffers; the next tile's old pixels are asked for ahead.
template <int B>
void TurnBlocks(const Turn& t, int xBegin, int xEnd, int yBegin, int yEnd, int wideLimit)
{
    constexpr int N = Block<B>::N;
    constexpr int kTileX = 16;
    constexpr int kTileY = 64;
    for (int tx = xBegin; tx < xEnd; tx += kTileX) {
        const int txEnd = tx + kTileX < xEnd ? tx + kTileX : xEnd;
        for (int ty = yBegin; ty < yEnd; ty += kTileY) {
            const int tyEnd = ty + kTileY < yEnd ? ty + kTileY : yEnd;
            if (tyEnd < yEnd)
                PrefetchTile<B>(t, tx, txEnd, tyEnd, tyEnd + kTileY < yEnd ? tyEnd + kTileY : yEnd);
            for (int y0 = ty; y0 < tyEnd; y0 += N)
                for (int x0 = tx; x0 < txEnd; x0 += N)
                    TurnBlock<B>(t, x0, y0, wideLimit);
        }
    }
}

}  // namespace

bool CpuHasSsse3()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

void TurnBlocksSsse3(const Turn& t, int bytesPerPixel, int xBegin, int xEnd, int yBegin, int yEnd, int wideLimit)
{
    switch (bytesPerPixel) {
    case 1: TurnBlocks<1>(t, xBegin, xEnd, yBegin, yEnd, wideLimit); break;
    case 2: TurnBlocks<2>(t, xBegin, xEnd, yBegin, yEnd, wideLimit); break;
    case 3: TurnBlocks<3>(t, xBegin, xEnd, yBegin, yEnd, wideLimit); break;
    default: TurnBlocks<4>(t, xBegin, xEnd, yBegin, yEnd, wideLimit); break;
    }
}

}  // namespace img_turn
