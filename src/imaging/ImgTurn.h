#pragma once
// The blocked quarter turn's inner loops, shared between the plain code of ImgFlip.cpp and the
// SIMD blocks of ImgTurnSsse3.cpp (compiled for SSSE3, called only after the processor has been
// checked). Plain data and declarations only.
#include <cstddef>
#include <cstdint>

namespace img_turn {

// New pixel (x, y) is old pixel (W - 1 - y, x) counter-clockwise, (y, H - 1 - x) clockwise; the new
// bitmap is H wide and W high.
struct Turn {
    const uint8_t* src;
    ptrdiff_t srcStride;
    int W, H;   // of the old bitmap
    uint8_t* dst;
    ptrdiff_t dstStride;
    bool clockwise;
};

// Pixels a side of the square blocks the SIMD turn moves: 16 for 1-byte pixels, 8 for 2-byte,
// 4 for 3- and 4-byte ones.
constexpr int BlockSide(int bytesPerPixel) { return bytesPerPixel == 1 ? 16 : bytesPerPixel == 2 ? 8 : 4; }

#if defined(FOLIVANT_X86_KERNELS)
bool CpuHasSsse3();
// Turns the new pixels with x in [xBegin, xEnd) and y in [yBegin, yEnd), all multiples of the block
// side. For 3-byte pixels every block reads 16 bytes from its first old column, so the rectangle
// must leave out old columns past W - 6; and a block may write up to 4 bytes past its new row
// segment (later overwritten) when those bytes lie before new column wideLimit.
void TurnBlocksSsse3(const Turn& t, int bytesPerPixel, int xBegin, int xEnd, int yBegin, int yEnd, int wideLimit);
#endif

}  // namespace img_turn
