// The fast resampler: the same contributor lists and the same arithmetic per pixel as the
// reference path, run over many pixels at once by the kernels of one instruction set and shared
// among threads.
//
// The destination's rows are split among the threads in bands. A thread makes the work rows its
// band reads (source rows resampled to the new width, 16 at a time) into a small ring of rows
// and makes each output row as soon as the rows it reads are there, so the work rows are used
// while they are still in the cache and no work bitmap of the whole page is ever allocated. The
// work rows hold bytes, as the work bitmap does; bands meeting at a boundary both make the few
// work rows they share.
#include "imaging/Parallel.h"
#include "imaging/ResampleKernels.h"
#include "imaging/resample.h"

#include "image/Exception.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace resample_kernels;
using imaging_parallel::HardwareThreads;
using imaging_parallel::RunParts;
using imaging_parallel::ThreadPool;

namespace {

// ---------------------------------------------------------------------------------------------
// Instruction sets
// ---------------------------------------------------------------------------------------------

bool CpuHasAvx2()
{
#if defined(FOLIVANT_X86_KERNELS)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

bool CpuHasAvx512()
{
#if defined(FOLIVANT_X86_KERNELS)
    __builtin_cpu_init();
    return CpuHasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq");
#else
    return false;
#endif
}

ResampleIsa Supported(ResampleIsa isa)
{
    if (isa == ResampleIsa::Avx512 && !CpuHasAvx512())
        isa = ResampleIsa::Avx2;
    if (isa == ResampleIsa::Avx2 && !CpuHasAvx2())
        isa = ResampleIsa::Portable;
    return isa;
}

struct KernelSet {
    void (*rows)(const RowsJob&);
    void (*columns)(const ColumnsJob&);
};

KernelSet Kernels(ResampleIsa isa)
{
    switch (isa) {
#if defined(FOLIVANT_X86_KERNELS)
    case ResampleIsa::Avx512: return {RowsAvx512, ColumnsAvx512};
    case ResampleIsa::Avx2: return {RowsAvx2, ColumnsAvx2};
#endif
    default: return {RowsPortable, ColumnsPortable};
    }
}

// ---------------------------------------------------------------------------------------------
// Buffers and threads
// ---------------------------------------------------------------------------------------------

// Uninitialised storage on a 64-byte boundary (every byte is written before it is read).
template <class T>
class AlignedBuffer {
public:
    explicit AlignedBuffer(size_t count) : storage_(new unsigned char[count * sizeof(T) + 64])
    {
        const auto address = reinterpret_cast<uintptr_t>(storage_.get());
        data_ = reinterpret_cast<T*>(storage_.get() + ((64 - address % 64) % 64));
    }
    T* data() const { return data_; }

private:
    std::unique_ptr<unsigned char[]> storage_;
    T* data_ = nullptr;
};

// Enough output pixels per thread that starting the thread is worth it.
constexpr long long kPixelsPerThread = 1 << 17;

int ThreadCount(int requested, long long pixels)
{
    if (requested > 0)
        return requested;
    const long long byWork = pixels / kPixelsPerThread;
    const int hardware = HardwareThreads();
    return byWork < 1 ? 1 : (byWork < hardware ? static_cast<int>(byWork) : hardware);
}

// ---------------------------------------------------------------------------------------------
// Contributor lists, flattened
// ---------------------------------------------------------------------------------------------

struct FlatTaps {
    std::vector<int32_t> start;
    std::vector<ptrdiff_t> offset;
    std::vector<float> weight;
    // The taps of outputs from first on.
    Taps View(int first = 0) const
    {
        return Taps{start.data() + first, offset.data(), weight.data()};
    }
};

// Offsets are SourceIndex * step, or (SourceIndex mod ring) * step for rows kept in a ring.
FlatTaps Flatten(const std::vector<ContributorList>& lists, ptrdiff_t step, int ring = 0)
{
    FlatTaps flat;
    flat.start.reserve(lists.size() + 1);
    flat.start.push_back(0);
    for (const ContributorList& list : lists) {
        for (int32_t k = 0; k < list.Count; ++k) {
            const Contributor& c = list.Items[static_cast<size_t>(k)];
            if (c.Weight == 0.0f)
                continue;   // the reference skips them too (the lists hold none)
            const int32_t slot = ring > 0 ? c.SourceIndex % ring : c.SourceIndex;
            flat.offset.push_back(static_cast<ptrdiff_t>(slot) * step);
            flat.weight.push_back(c.Weight);
        }
        flat.start.push_back(static_cast<int32_t>(flat.offset.size()));
    }
    return flat;
}

// ---------------------------------------------------------------------------------------------
// Pixel formats
// ---------------------------------------------------------------------------------------------

// The source in 24 bits, as Bitmap::SetPixelFormat converts it, but for the formats pages come in
// (palette indices, 32-bit) through a table or a byte copy per pixel instead of a colour decode and
// encode per pixel, rows shared among the threads. Palette entries past the palette's end decode
// as black, as there. Other formats go through SetPixelFormat itself.
void ConvertSourceTo24(Bitmap& source, int threads, ThreadPool& pool)
{
    const PixelFormat format = source.GetPixelFormat();
    const int bits = source.BitsPerPixel();
    const bool palette = format == PixelFormat::pf1bit || format == PixelFormat::pf4bit || format == PixelFormat::pf8bit;
    const bool quad = (format == PixelFormat::pf32bit || format == PixelFormat::pfDevice) && bits == 32;
    if (format == PixelFormat::pf24bit || source.Empty() || !(palette || quad)) {
        source.SetPixelFormat(PixelFormat::pf24bit);
        return;
    }
    // B, G, R and a spare byte per entry, so a pixel is one 4-byte move.
    uint8_t table[256][4] = {};
    const std::vector<RGBQuad>& entries = source.Palette();
    for (size_t i = 0; i < entries.size() && i < 256; ++i) {
        table[i][0] = entries[i].Blue;
        table[i][1] = entries[i].Green;
        table[i][2] = entries[i].Red;
    }
    Bitmap converted;
    converted.SetSizeForOverwrite(source.Width(), source.Height(), PixelFormat::pf24bit);
    const Bitmap& from = source;
    const uint8_t* inTop = from.ScanLine(0);
    uint8_t* outTop = converted.ScanLine(0);
    const ptrdiff_t inStride = from.RowStride(), outStride = converted.RowStride();
    const int width = source.Width(), height = source.Height();
    const int parts = threads < height ? threads : height;
    RunParts(pool, parts, [&](int p) {
        const int end = static_cast<int>(static_cast<long long>(height) * (p + 1) / parts);
        for (int y = static_cast<int>(static_cast<long long>(height) * p / parts); y < end; ++y) {
            const uint8_t* in = inTop + y * inStride;
            uint8_t* out = outTop + y * outStride;
            // Each pixel but the last is moved as 4 bytes, the fourth overwritten by the next one.
            int x = 0;
            if (quad) {
                for (; x < width - 1; ++x)
                    std::memcpy(out + 3 * x, in + 4 * x, 4);
                std::memcpy(out + 3 * x, in + 4 * x, 3);
                continue;
            }
            if (bits == 8) {
                for (; x < width - 1; ++x)
                    std::memcpy(out + 3 * x, table[in[x]], 4);
            } else if (bits == 4) {
                for (; x < width - 1; ++x)
                    std::memcpy(out + 3 * x, table[x & 1 ? in[x >> 1] & 0x0Fu : in[x >> 1] >> 4], 4);
            } else {
                for (; x < width - 1; ++x)
                    std::memcpy(out + 3 * x, table[(in[x >> 3] >> (7 - (x & 7))) & 1u], 4);
            }
            const unsigned last = bits == 8 ? in[x] : bits == 4 ? (x & 1 ? in[x >> 1] & 0x0Fu : in[x >> 1] >> 4)
                                                                : (in[x >> 3] >> (7 - (x & 7))) & 1u;
            std::memcpy(out + 3 * x, table[last], 3);
        }
    });
    source = std::move(converted);
}

// The destination's pixels are all overwritten, so it is remade at 24 bits rather than converted
// (keeping its storage when that is large enough).
void MakeDestination24(Bitmap& destination)
{
    if (destination.GetPixelFormat() == PixelFormat::pf24bit)
        return;
    destination.SetSizeForOverwrite(destination.Width(), destination.Height(), PixelFormat::pf24bit);
}

// ---------------------------------------------------------------------------------------------
// Plans: what a resize of one size into another needs besides the pixels
// ---------------------------------------------------------------------------------------------

// The flattened lists of both passes, the work rows each output row reads (lowest and highest)
// and the ring that holds enough of them: the widest span plus one block of rows made ahead.
struct Plan {
    FlatTaps horizontal, vertical;
    std::vector<int32_t> lowest, highest;
    int ring = 0;
    ptrdiff_t workStride = 0;
};

Plan MakePlan(int dstWidth, int dstHeight, int srcWidth, int srcHeight, FilterKernel kernel, float support)
{
    Plan plan;
    const float xscale = ResampleScale(dstWidth, srcWidth);
    const float yscale = ResampleScale(dstHeight, srcHeight);
    plan.horizontal = Flatten(BuildContributors(dstWidth, srcWidth, xscale, kernel, support), 3 * kLanes);
    const std::vector<ContributorList> columnLists = BuildContributors(dstHeight, srcHeight, yscale, kernel, support);
    plan.lowest.resize(static_cast<size_t>(dstHeight));
    plan.highest.resize(static_cast<size_t>(dstHeight));
    int span = 1;
    for (int r = 0; r < dstHeight; ++r) {
        const ContributorList& list = columnLists[static_cast<size_t>(r)];
        int32_t lo = srcHeight - 1, hi = 0;
        for (int32_t k = 0; k < list.Count; ++k) {
            const int32_t index = list.Items[static_cast<size_t>(k)].SourceIndex;
            lo = index < lo ? index : lo;
            hi = index > hi ? index : hi;
        }
        if (list.Count == 0)
            lo = hi = 0;
        plan.lowest[static_cast<size_t>(r)] = lo;
        plan.highest[static_cast<size_t>(r)] = hi;
        span = hi - lo + 1 > span ? hi - lo + 1 : span;
    }
    plan.ring = span + kLanes;
    plan.workStride = static_cast<ptrdiff_t>(RoundUp(static_cast<size_t>(3 * dstWidth), 64));
    plan.vertical = Flatten(columnLists, plan.workStride, plan.ring);
    return plan;
}

}  // namespace

// Pages of one size resampled into overlays of one size, page after page: the plan is built once
// and kept, with a few others, for the next call of the same sizes (from any thread).
class ResampleContext::Plans {
public:
    std::shared_ptr<const Plan> For(int dstWidth, int dstHeight, int srcWidth, int srcHeight, FilterKernel kernel,
                                    float support)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = kept_.begin(); it != kept_.end(); ++it)
                if (it->Is(dstWidth, dstHeight, srcWidth, srcHeight, kernel, support)) {
                    Kept found = *it;
                    kept_.erase(it);
                    kept_.push_front(found);
                    return found.plan;
                }
        }
        auto plan =
            std::make_shared<const Plan>(MakePlan(dstWidth, dstHeight, srcWidth, srcHeight, kernel, support));
        std::lock_guard<std::mutex> lock(mutex_);
        kept_.push_front(Kept{dstWidth, dstHeight, srcWidth, srcHeight, kernel, support, plan});
        if (kept_.size() > kKeptPlans)
            kept_.pop_back();
        return plan;
    }

    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return kept_.size();
    }

private:
    struct Kept {
        int dstWidth, dstHeight, srcWidth, srcHeight;
        FilterKernel kernel;
        float support;
        std::shared_ptr<const Plan> plan;
        bool Is(int dw, int dh, int sw, int sh, FilterKernel k, float s) const
        {
            return dstWidth == dw && dstHeight == dh && srcWidth == sw && srcHeight == sh && kernel == k &&
                std::memcmp(&support, &s, sizeof s) == 0;
        }
    };
    static constexpr size_t kKeptPlans = 8;
    mutable std::mutex mutex_;
    std::deque<Kept> kept_;   // most recently used first
};

namespace {

// ---------------------------------------------------------------------------------------------
// The two passes
// ---------------------------------------------------------------------------------------------

void ResampleFast(Bitmap& source, Bitmap& destination, FilterKernel kernel, float support, ResampleIsa isa,
                  int requestedThreads, ThreadPool& pool, ResampleContext::Plans& plans)
{
    const int dstWidth = destination.Width();
    const int dstHeight = destination.Height();
    const int srcWidth = source.Width();
    const int srcHeight = source.Height();
    if (srcWidth < 1 || srcHeight < 1)
        throw Exception(kSourceTooSmallMessage);

    const long long pixels = static_cast<long long>(srcHeight) * dstWidth + static_cast<long long>(dstWidth) * dstHeight;
    const int threads = ThreadCount(requestedThreads, pixels);
    ConvertSourceTo24(source, threads, pool);
    MakeDestination24(destination);
    if (dstWidth < 1 || dstHeight < 1)
        return;

    const KernelSet kernels = Kernels(isa);
    const int sourceBytes = 3 * srcWidth;
    const int outputBytes = 3 * dstWidth;
    const std::shared_ptr<const Plan> plan = plans.For(dstWidth, dstHeight, srcWidth, srcHeight, kernel, support);
    const FlatTaps& horizontal = plan->horizontal;
    const FlatTaps& vertical = plan->vertical;
    const std::vector<int32_t>& lowest = plan->lowest;
    const std::vector<int32_t>& highest = plan->highest;
    const int ring = plan->ring;
    const ptrdiff_t workStride = plan->workStride;

    // Each part's own buffers, made before any thread starts.
    const int parts = threads < dstHeight ? threads : dstHeight;
    std::vector<AlignedBuffer<uint8_t>> rings;
    std::vector<AlignedBuffer<float>> lanes;
    std::vector<AlignedBuffer<uint8_t>> staging;
    for (int p = 0; p < parts; ++p) {
        rings.emplace_back(static_cast<size_t>(ring) * static_cast<size_t>(workStride));
        lanes.emplace_back(RowsLaneFloats(sourceBytes));
        staging.emplace_back(RowsStagingBytes(dstWidth));
        std::memset(staging.back().data(), 0, RowsStagingBytes(dstWidth));
    }
    const uint8_t* sourceTop = static_cast<const Bitmap&>(source).ScanLine(0);
    const ptrdiff_t sourceStride = source.RowStride();
    uint8_t* destinationTop = destination.ScanLine(0);
    const ptrdiff_t destinationStride = destination.RowStride();

    RunParts(pool, parts, [&](int p) {
        RowsJob rows;
        rows.source = sourceTop;
        rows.sourceStride = sourceStride;
        rows.sourceBytes = sourceBytes;
        rows.taps = horizontal.View();
        rows.outputs = dstWidth;
        rows.work = rings[static_cast<size_t>(p)].data();
        rows.workStride = workStride;
        rows.workRing = ring;
        rows.lanes = lanes[static_cast<size_t>(p)].data();
        rows.staging = staging[static_cast<size_t>(p)].data();

        ColumnsJob columns;
        columns.work = rows.work;
        columns.workStride = workStride;
        columns.destinationStride = destinationStride;
        columns.byteBegin = 0;
        columns.byteEnd = outputBytes;

        // Work rows made so far and still in the ring: made .. madeEnd - 1.
        int made = 0, madeEnd = 0;
        const int end = static_cast<int>(static_cast<long long>(dstHeight) * (p + 1) / parts);
        int r = static_cast<int>(static_cast<long long>(dstHeight) * p / parts);
        while (r < end) {
            const int lo = lowest[static_cast<size_t>(r)], hi = highest[static_cast<size_t>(r)];
            if (lo < made || lo > madeEnd) {
                made = lo;   // start afresh (the first row of a band, or a list that goes back)
                madeEnd = lo;
            }
            while (madeEnd <= hi) {
                rows.rowBegin = madeEnd;
                rows.rowEnd = madeEnd + kLanes < srcHeight ? madeEnd + kLanes : srcHeight;
                kernels.rows(rows);
                madeEnd = rows.rowEnd;
                made = madeEnd - made > ring ? madeEnd - ring : made;
            }
            // This row and the following ones whose work rows are all in the ring.
            int last = r + 1;
            while (last < end && lowest[static_cast<size_t>(last)] >= made && highest[static_cast<size_t>(last)] < madeEnd)
                ++last;
            columns.taps = vertical.View(r);
            columns.outputs = last - r;
            columns.destination = destinationTop + r * destinationStride;
            kernels.columns(columns);
            r = last;
        }
    });
}

ResampleIsa IsaFromName(const char* name, ResampleIsa otherwise)
{
    const std::string s = name ? name : "";
    for (ResampleIsa isa : {ResampleIsa::Reference, ResampleIsa::Portable, ResampleIsa::Avx2, ResampleIsa::Avx512})
        if (s == ResampleIsaName(isa))
            return isa;
    return otherwise;
}

int ThreadsFromText(const char* text)
{
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return (*end == '\0' && n > 0 && n <= 256) ? static_cast<int>(n) : 0;
}

}  // namespace

bool ResampleIsaSupported(ResampleIsa isa) { return Supported(isa) == isa; }

ResampleIsa BestResampleIsa() { return Supported(ResampleIsa::Avx512); }

const char* ResampleIsaName(ResampleIsa isa)
{
    switch (isa) {
    case ResampleIsa::Reference: return "reference";
    case ResampleIsa::Portable: return "portable";
    case ResampleIsa::Avx2: return "avx2";
    case ResampleIsa::Avx512: return "avx512";
    }
    return "portable";
}

ResampleOptions DefaultResampleOptions()
{
    ResampleOptions o;
    o.Isa = BestResampleIsa();
    o.Threads = 0;
    return o;
}

ResampleOptions ParseResampleOptions(const char* isaName, const char* threads)
{
    ResampleOptions o = DefaultResampleOptions();
    o.Isa = Supported(IsaFromName(isaName, o.Isa));
    o.Threads = ThreadsFromText(threads);
    return o;
}

ResampleContext::ResampleContext(const ResampleOptions& options) : options_(options), plans_(std::make_unique<Plans>())
{
}

ResampleContext::~ResampleContext() = default;

size_t ResampleContext::PlansKept() const { return plans_->Count(); }

void ResampleBitmap(Bitmap& source, Bitmap& destination, FilterKernel kernel, float support, ResampleContext& context)
{
    const ResampleIsa isa = Supported(context.options_.Isa);
    if (isa == ResampleIsa::Reference)
        ResampleBitmapReference(source, destination, kernel, support);
    else
        ResampleFast(source, destination, kernel, support, isa, context.options_.Threads, context.pool_,
                     *context.plans_);
}

void ResampleBitmap(Bitmap& source, Bitmap& destination, FilterKernel kernel, float support)
{
    ResampleContext context;
    ResampleBitmap(source, destination, kernel, support, context);
}
