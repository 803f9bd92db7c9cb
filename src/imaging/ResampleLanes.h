#pragma once
// The body of the resampler's kernels, shared by the per-instruction-set source files and only
// included by them. Everything here sits in an unnamed namespace, so each of those files compiles
// its own copy with its own flags and no copy can stand in for another at link time.
//
// Exactness: each lane is one output pixel's channel, and it runs the same sequence as the
// reference path: start at 0, one fused multiply-add per contributor in list order, then clamp and
// round halves to even. Lanes are independent pixels (source rows in the horizontal pass, bytes of
// a row in the vertical pass); the taps of one pixel are never split across lanes.
#include "imaging/ResampleKernels.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace resample_kernels {
namespace {

// A 16 x 16 byte transpose within each 128-bit lane of 16 registers, in four identical rounds:
// each round interleaves register i with register i + 8, which rotates the 8-bit (register, byte)
// index left by one bit, so four rounds swap register and byte. Unpack is any instruction that
// interleaves the low (Hi = false) or high bytes of each 128-bit lane of two registers.
template <class R, class Unpack>
inline void Transpose16(R m[16], Unpack unpack)
{
    for (int round = 0; round < 4; ++round) {
        R t[16];
        for (int i = 0; i < 8; ++i) {
            t[2 * i] = unpack(m[i], m[i + 8], false);
            t[2 * i + 1] = unpack(m[i], m[i + 8], true);
        }
        for (int i = 0; i < 16; ++i)
            m[i] = t[i];
    }
}

#if defined(__SSE2__)
inline void Transpose16x16(__m128i m[16])
{
    Transpose16(m, [](__m128i a, __m128i b, bool hi) { return hi ? _mm_unpackhi_epi8(a, b) : _mm_unpacklo_epi8(a, b); });
}
#endif

// Where the 16 lanes of output byte column m sit in the staging buffer when blocks of B bytes are
// turned back into rows: block by block, and within a block so that one load of B bytes gives the
// same column byte of each 16-byte piece of the block.
template <int B>
inline size_t StagingOffset(int m)
{
    const size_t c = static_cast<size_t>(m);
    return (c / B) * (16 * B) + (c % 16) * B + ((c % B) / 16) * 16;
}

// Lane operations an instruction set provides (S below):
//   Vec                        16 float lanes
//   kBlock                     bytes turned at once: 16, 32 or 64
//   kGroup                     output pixels the horizontal pass sums side by side
//   Zero(), Broadcast(w), Load(aligned floats), Fma(x, w, acc) with one rounding
//   FromBytes(p)               16 bytes to 16 floats
//   ToBytes(v, p)              clamp to 0 .. 255, round halves to even, 16 bytes
//   TransposeToFloats(rows, at, out)  out[16 j + l] = rows[l][at + j], j < kBlock, l < 16
//   TransposeToRows(in, rows, at, n)  rows[l][at + j] = lane l of column at + j, l < n, j < kBlock,
//                                     from a staging block laid out by StagingOffset<kBlock>

// kGroup outputs from i on, side by side while they all have taps left, then each alone: every
// output still takes its own taps in list order.
template <class S>
inline void OutputGroup(const RowsJob& job, int i)
{
    using Vec = typename S::Vec;
    constexpr int G = S::kGroup;
    const int32_t* start = job.taps.start + i;
    int shared = start[1] - start[0];
#pragma GCC unroll 4
    for (int g = 1; g < G; ++g)
        shared = start[g + 1] - start[g] < shared ? start[g + 1] - start[g] : shared;

    Vec acc[G][3];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g)
        acc[g][0] = acc[g][1] = acc[g][2] = S::Zero();
    for (int t = 0; t < shared; ++t) {
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            const int k = start[g] + t;
            const Vec w = S::Broadcast(job.taps.weight[k]);
            const float* p = job.lanes + job.taps.offset[k];
            acc[g][0] = S::Fma(S::Load(p), w, acc[g][0]);
            acc[g][1] = S::Fma(S::Load(p + kLanes), w, acc[g][1]);
            acc[g][2] = S::Fma(S::Load(p + 2 * kLanes), w, acc[g][2]);
        }
    }
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
        for (int k = start[g] + shared; k < start[g + 1]; ++k) {
            const Vec w = S::Broadcast(job.taps.weight[k]);
            const float* p = job.lanes + job.taps.offset[k];
            acc[g][0] = S::Fma(S::Load(p), w, acc[g][0]);
            acc[g][1] = S::Fma(S::Load(p + kLanes), w, acc[g][1]);
            acc[g][2] = S::Fma(S::Load(p + 2 * kLanes), w, acc[g][2]);
        }
        const int m = 3 * (i + g);
        S::ToBytes(acc[g][0], job.staging + StagingOffset<S::kBlock>(m));
        S::ToBytes(acc[g][1], job.staging + StagingOffset<S::kBlock>(m + 1));
        S::ToBytes(acc[g][2], job.staging + StagingOffset<S::kBlock>(m + 2));
    }
}

template <class S>
inline void OutputOne(const RowsJob& job, int i)
{
    using Vec = typename S::Vec;
    Vec a0 = S::Zero(), a1 = S::Zero(), a2 = S::Zero();
    for (int k = job.taps.start[i]; k < job.taps.start[i + 1]; ++k) {
        const Vec w = S::Broadcast(job.taps.weight[k]);
        const float* p = job.lanes + job.taps.offset[k];
        a0 = S::Fma(S::Load(p), w, a0);
        a1 = S::Fma(S::Load(p + kLanes), w, a1);
        a2 = S::Fma(S::Load(p + 2 * kLanes), w, a2);
    }
    S::ToBytes(a0, job.staging + StagingOffset<S::kBlock>(3 * i));
    S::ToBytes(a1, job.staging + StagingOffset<S::kBlock>(3 * i + 1));
    S::ToBytes(a2, job.staging + StagingOffset<S::kBlock>(3 * i + 2));
}

// Horizontal pass, kLanes source rows at a time: the block is turned into one float vector per
// source byte (the lanes being the rows), every output pixel is then three vectors of sums, and
// the bytes are turned back into rows of the work buffer.
template <class S>
void Rows(const RowsJob& job)
{
    constexpr int B = S::kBlock;
    const int fullBlocks = job.sourceBytes / B;
    const int restBytes = job.sourceBytes % B;
    const int outBlocks = (3 * job.outputs + B - 1) / B;
    for (int k0 = job.rowBegin; k0 < job.rowEnd; k0 += kLanes) {
        const int n = job.rowEnd - k0 < kLanes ? job.rowEnd - k0 : kLanes;
        const uint8_t* rows[kLanes];
        uint8_t* workRows[kLanes];
        for (int l = 0; l < kLanes; ++l) {
            // Lanes past the last row repeat it; their results are not stored.
            const ptrdiff_t k = k0 + (l < n ? l : n - 1);
            rows[l] = job.source + k * job.sourceStride;
            workRows[l] = job.work + (k % job.workRing) * job.workStride;
        }
        for (int c = 0; c < fullBlocks; ++c) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(B) * c;
            if (at % 64 == 0) {
                // Sixteen rows read side by side are more streams than the hardware's prefetcher
                // follows well: ask for each row's line eight lines ahead.
                for (int l = 0; l < kLanes; ++l)
                    __builtin_prefetch(rows[l] + at + 512);
            }
            S::TransposeToFloats(rows, at, job.lanes + static_cast<size_t>(B) * kLanes * c);
        }
        if (restBytes) {
            // The last bytes of a row may end the bitmap: read them through a copy.
            alignas(64) uint8_t tail[kLanes][B] = {};
            const uint8_t* tailRows[kLanes];
            for (int l = 0; l < kLanes; ++l) {
                std::memcpy(tail[l], rows[l] + static_cast<ptrdiff_t>(B) * fullBlocks, static_cast<size_t>(restBytes));
                tailRows[l] = tail[l];
            }
            S::TransposeToFloats(tailRows, 0, job.lanes + static_cast<size_t>(B) * kLanes * fullBlocks);
        }

        int i = 0;
        for (; i + S::kGroup <= job.outputs; i += S::kGroup)
            OutputGroup<S>(job, i);
        for (; i < job.outputs; ++i)
            OutputOne<S>(job, i);

        for (int c = 0; c < outBlocks; ++c)
            S::TransposeToRows(job.staging + static_cast<size_t>(B) * kLanes * c, workRows,
                               static_cast<ptrdiff_t>(B) * c, n);
    }
}

// Vertical pass: every byte of a destination row is a lane, 64 at a time; the contributors are
// work rows, shared by the whole row.
template <class S>
void Columns(const ColumnsJob& job)
{
    using Vec = typename S::Vec;
    for (int r = 0; r < job.outputs; ++r) {
        const int begin = job.taps.start[r];
        const int end = job.taps.start[r + 1];
        uint8_t* out = job.destination + r * job.destinationStride;
        int c = job.byteBegin;
        for (; c + 64 <= job.byteEnd; c += 64) {
            Vec a0 = S::Zero(), a1 = S::Zero(), a2 = S::Zero(), a3 = S::Zero();
            for (int t = begin; t < end; ++t) {
                const Vec w = S::Broadcast(job.taps.weight[t]);
                const uint8_t* p = job.work + job.taps.offset[t] + c;
                a0 = S::Fma(S::FromBytes(p), w, a0);
                a1 = S::Fma(S::FromBytes(p + 16), w, a1);
                a2 = S::Fma(S::FromBytes(p + 32), w, a2);
                a3 = S::Fma(S::FromBytes(p + 48), w, a3);
            }
            S::ToBytes(a0, out + c);
            S::ToBytes(a1, out + c + 16);
            S::ToBytes(a2, out + c + 32);
            S::ToBytes(a3, out + c + 48);
        }
        for (; c < job.byteEnd; c += 16) {
            // Work rows are padded to 64 bytes; the destination row is not.
            Vec a = S::Zero();
            for (int t = begin; t < end; ++t)
                a = S::Fma(S::FromBytes(job.work + job.taps.offset[t] + c), S::Broadcast(job.taps.weight[t]), a);
            if (c + 16 <= job.byteEnd) {
                S::ToBytes(a, out + c);
            } else {
                alignas(16) uint8_t bytes[16];
                S::ToBytes(a, bytes);
                std::memcpy(out + c, bytes, static_cast<size_t>(job.byteEnd - c));
            }
        }
    }
}

}  // namespace
}  // namespace resample_kernels
