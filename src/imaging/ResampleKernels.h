#pragma once
// The inner loops of the fast resampler, one set per instruction set. Each set is compiled in its
// own source file with its own instruction-set flags, so this header holds plain data and function
// declarations only: nothing declared here may be instantiated under one set's flags and then be
// picked by the linker for code that runs on a processor without that set.
#include <cstddef>
#include <cstdint>

namespace resample_kernels {

// Source rows resampled together by the horizontal pass, one per lane of a float vector.
constexpr int kLanes = 16;

// One pass's contributor lists, flattened: output i is made from taps start[i] .. start[i + 1] - 1,
// in list order.
struct Taps {
    const int32_t* start;
    // Where a tap's source is. Horizontal pass: SourceIndex * 3 * kLanes, in floats of the lane
    // buffer. Vertical pass: SourceIndex * the work stride, in bytes.
    const ptrdiff_t* offset;
    const float* weight;
};

// The horizontal pass over source rows rowBegin .. rowEnd - 1 (24-bit rows) into their rows of the
// work buffer, a ring of rows.
struct RowsJob {
    const uint8_t* source;
    ptrdiff_t sourceStride;
    int sourceBytes;         // 3 * source width
    int rowBegin, rowEnd;
    Taps taps;
    int outputs;             // destination width
    uint8_t* work;           // row k of the work buffer at work + (k mod workRing) * workStride
    ptrdiff_t workStride;    // at least outputs * 3 rounded up to 64
    int workRing;            // rows the work buffer holds
    float* lanes;            // RowsLaneFloats(sourceBytes) floats, 64-byte aligned, this job's own
    uint8_t* staging;        // RowsStagingBytes(outputs) bytes, 64-byte aligned, this job's own
};

// The vertical pass: bytes byteBegin .. byteEnd - 1 of every destination row.
struct ColumnsJob {
    const uint8_t* work;
    ptrdiff_t workStride;
    Taps taps;
    int outputs;             // destination height
    uint8_t* destination;
    ptrdiff_t destinationStride;
    int byteBegin, byteEnd;  // byteBegin a multiple of 64; reads of work may reach byteEnd rounded up to 64
};

// Source bytes and output bytes are turned between rows and lanes in blocks of up to 64.
constexpr size_t kBlockBytes = 64;
constexpr size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
constexpr size_t RowsLaneFloats(int sourceBytes) { return RoundUp(static_cast<size_t>(sourceBytes), kBlockBytes) * kLanes; }
constexpr size_t RowsStagingBytes(int outputs) { return RoundUp(3 * static_cast<size_t>(outputs), kBlockBytes) * kLanes; }

// fma(x, w, s) rounded once, for a byte value x, as the portable kernels compute it.
float PortableByteFma(float x, float w, float s);

void RowsPortable(const RowsJob& job);
void ColumnsPortable(const ColumnsJob& job);

#if defined(FOLIVANT_X86_KERNELS)
void RowsAvx2(const RowsJob& job);
void ColumnsAvx2(const ColumnsJob& job);
void RowsAvx512(const RowsJob& job);
void ColumnsAvx512(const ColumnsJob& job);
#endif

}  // namespace resample_kernels
