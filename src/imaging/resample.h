#pragma once
// Filtered resampling of one bitmap into another of any size: every source row is resampled to the
// new width into a work bitmap, then every work column to the new height into the destination.
// This file is the reference path; any faster path must give the same bytes, so the contributor
// lists and the per-pixel step are exposed for reuse.
#include "image/Bitmap.h"
#include "imaging/Parallel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A filter: weight at a signed distance x in source pixels (already scaled by the caller).
using FilterKernel = float (*)(float x);

struct FilterEntry {
    const char* Name;
    FilterKernel Kernel;
    float Support;   // radius of the kernel's non-zero part
};

// Kernel values are the exact value of the formula at the float argument, rounded once to float.
// The polynomial kernels are computed exactly; Lanczos3 goes through sin(), so its values are
// correctly rounded as far as the C library's sinl is (a few units in the 64th bit).
float BoxKernel(float x);
float TriangleKernel(float x);
float HermiteKernel(float x);
float BellKernel(float x);
float BSplineKernel(float x);
float Lanczos3Kernel(float x);
float MitchellKernel(float x);
// 1 at 0; otherwise sin(y) / y with y = pi * x rounded to float.
float NormalizedSinc(float x);

// Box, Triangle, Hermite, Bell, B-Spline, Lanczos3, Mitchell, in this order (the program uses
// index 6, Mitchell with support 2).
extern const std::array<FilterEntry, 7> FilterTable;
constexpr int kMitchellFilterIndex = 6;

struct Contributor {
    int32_t SourceIndex;   // inside 0 .. n_in - 1, after the edge reflection
    float Weight;          // never exactly 0
};

// Items holds the room of the list (one entry per source index its window can reach); Count of
// them are in use.
struct ContributorList {
    int32_t Count = 0;
    std::vector<Contributor> Items;
};

// The scale of one pass: n_out / n_in when n_in is 1, otherwise (n_out - 1) / (n_in - 1), so the
// outer pixel centres of source and output meet. An output of 1 pixel from a larger source (which
// would give a scale of 0) uses n_out / n_in too: its one pixel is the filtered source around
// source pixel 0, with the kernel stretched over the whole source.
float ResampleScale(int n_out, int n_in);

// The contributor list of every output index of one pass (n_out lists; none when n_out < 1).
std::vector<ContributorList> BuildContributors(int n_out, int n_in, float scale, FilterKernel kernel,
                                               float support);

// One output pixel (3 bytes) from the pixels at base + SourceIndex * step, weighted by the list.
void ResamplePixel(const uint8_t* base, ptrdiff_t step, const ContributorList& list, uint8_t* out);

// The two passes over 24-bit bitmaps, with the lists already built: rows of source into work
// (work has source's height and the output width), then columns of work into destination.
void ResampleRows(const Bitmap& source, Bitmap& work, const std::vector<ContributorList>& lists);
void ResampleColumns(const Bitmap& work, Bitmap& destination, const std::vector<ContributorList>& lists);

// How a resize runs. Every way gives the same bytes as the reference path (one pixel at a time,
// one thread, in the order the passes are described above); the fast paths compute many
// independent pixels at once with the inner loops of one instruction set, and share a call among
// threads while the call itself stays synchronous.
enum class ResampleIsa { Reference, Portable, Avx2, Avx512 };

struct ResampleOptions {
    ResampleIsa Isa = ResampleIsa::Portable;
    int Threads = 0;   // 0: up to the processor's hardware threads, fewer for small images
};

// Whether this processor and build can run the set (Reference and Portable always can).
bool ResampleIsaSupported(ResampleIsa isa);
// The best set this processor runs.
ResampleIsa BestResampleIsa();
// "reference", "portable", "avx2", "avx512".
const char* ResampleIsaName(ResampleIsa isa);
// The best set and Threads 0.
ResampleOptions DefaultResampleOptions();
// The default options with what the texts ask for: a set's name (see ResampleIsaName) and a thread
// count from 1 to 256. A null, empty or unknown text leaves its option at the default. The
// program's entry and the tools pass FOLIVANT_ISA and FOLIVANT_THREADS here; the library itself
// reads no environment.
ResampleOptions ParseResampleOptions(const char* isaName, const char* threads);

// What resizes share from one call to the next, owned by whoever makes them (the program, a page
// preparer, a benchmark): the options, the threads a call is shared among, and the plans of the
// last few sizes (contributor lists and their layout), so page after page of one size into
// overlays of one size builds its plan once. Calls from several threads at once may share one.
class ResampleContext {
public:
    explicit ResampleContext(const ResampleOptions& options = DefaultResampleOptions());
    ~ResampleContext();
    ResampleContext(const ResampleContext&) = delete;
    ResampleContext& operator=(const ResampleContext&) = delete;

    const ResampleOptions& Options() const { return options_; }
    imaging_parallel::ThreadPool& Pool() { return pool_; }
    // Plans kept for the next calls (at most a few).
    size_t PlansKept() const;

    class Plans;   // what the fast path keeps (opaque)

private:
    friend void ResampleBitmap(Bitmap& source, Bitmap& destination, FilterKernel kernel, float support,
                               ResampleContext& context);
    ResampleOptions options_;
    imaging_parallel::ThreadPool pool_;
    std::unique_ptr<Plans> plans_;
};

// Resizes source into destination, which keeps its size and has every pixel overwritten. The
// source is converted to 24 bits per pixel in place, the destination is set to 24 bits. A source
// less than 1 pixel wide or high raises Exception "Source bitmap too small" before either bitmap
// is touched. Runs the way the context's options say; a set the processor lacks falls back to the
// best one it has.
void ResampleBitmap(Bitmap& source, Bitmap& destination, FilterKernel kernel, float support,
                    ResampleContext& context);
// The same with a context of its own for this one call (default options, plan and threads made
// afresh).
void ResampleBitmap(Bitmap& source, Bitmap& destination, FilterKernel kernel, float support);
// The straightforward path: ResampleRows, then ResampleColumns through a work bitmap.
void ResampleBitmapReference(Bitmap& source, Bitmap& destination, FilterKernel kernel, float support);

extern const char* const kSourceTooSmallMessage;   // "Source bitmap too small"

namespace resample_detail {
// (a0 + a1 t + a2 t^2 + a3 t^3) / d for t >= 0, exactly, rounded once to float (|a_k| < 2^7,
// 0 < d < 2^7, t < 4).
float ExactCubic(int a0, int a1, int a2, int a3, int d, float t);
// The same through wide integers only (what ExactCubic falls back to near rounding boundaries).
float ExactCubicWide(int a0, int a1, int a2, int a3, int d, float t);
// pi * x rounded once to float.
float RoundedPiTimes(float x);
}  // namespace resample_detail
