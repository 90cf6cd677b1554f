#include "engine/core/MP_calc_blur.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/core/kernelthreads.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <type_traits>

namespace {

// ---------------------------------------------------------------------------
// Working memory
//
// A blur needs a temporary picture as large as its input (144 MB for a 24 MP
// RGB48 picture) plus a row of column accumulators. Touching that much fresh
// memory costs more than the blur itself, so one block is kept between calls
// and only grows. The operator calling a blur may be using the engine's
// scratch buffer, hence a block of our own. The single-threaded blurs are
// called from parallel series jobs as well; a call that finds the kept block
// leased gets a block of its own for that call.

constexpr size_t kCacheLine = 64;

std::mutex s_keptMutex;
void *s_keptBlock = nullptr;
size_t s_keptCapacity = 0;
bool s_keptLeased = false;
bool s_releaseWhenReturned = false;

constexpr size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

std::byte *AlignedStart(void *block)
{
    const auto address = reinterpret_cast<uintptr_t>(block);
    return static_cast<std::byte *>(block) + (AlignUp(address, kCacheLine) - address);
}

class CBlurWorkspace
{
public:
    // Leases at least `bytes` bytes, aligned to a cache line; Data() is null
    // when the memory cannot be had.
    explicit CBlurWorkspace(size_t bytes)
    {
        bytes += kCacheLine;
        {
            std::lock_guard<std::mutex> lock(s_keptMutex);
            if (!s_keptLeased) {
                if (s_keptCapacity < bytes) {
                    // The old contents are never needed, so free before
                    // asking: the two blocks need not exist at once.
                    std::free(s_keptBlock);
                    s_keptBlock = MP_Malloc(bytes);
                    s_keptCapacity = s_keptBlock ? bytes : 0;
                }
                if (s_keptBlock) {
                    s_keptLeased = true;
                    m_leasedKept = true;
                    m_data = AlignedStart(s_keptBlock);
                }
                return;
            }
        }
        m_ownBlock = MP_Malloc(bytes);
        if (m_ownBlock)
            m_data = AlignedStart(m_ownBlock);
    }

    ~CBlurWorkspace()
    {
        if (!m_leasedKept) {
            std::free(m_ownBlock);
            return;
        }
        std::lock_guard<std::mutex> lock(s_keptMutex);
        s_keptLeased = false;
        if (s_releaseWhenReturned) {
            std::free(s_keptBlock);
            s_keptBlock = nullptr;
            s_keptCapacity = 0;
            s_releaseWhenReturned = false;
        }
    }

    CBlurWorkspace(const CBlurWorkspace &) = delete;
    CBlurWorkspace &operator=(const CBlurWorkspace &) = delete;

    std::byte *Data() const { return m_data; }

private:
    std::byte *m_data = nullptr;
    void *m_ownBlock = nullptr;
    bool m_leasedKept = false;
};

// ---------------------------------------------------------------------------
// Element layouts: how many values a pixel has and which of them are blurred.

struct SOneChannel
{
    static constexpr int stride = 1;
    static constexpr int count = 1;
    static constexpr int channel[1] = {0};
};

struct SThreeChannels
{
    static constexpr int stride = 3;
    static constexpr int count = 3;
    static constexpr int channel[3] = {0, 1, 2};
};

struct SRedBlue
{
    static constexpr int stride = 3;
    static constexpr int count = 2;
    static constexpr int channel[2] = {0, 2};
};

// Accumulators are reserved at 8 bytes each, enough for every sum type.
constexpr size_t kAccumulatorBytes = sizeof(int64_t);

template <class Layout, typename T>
size_t PictureBytes(int width, int height)
{
    return static_cast<size_t>(width) * static_cast<size_t>(height) * Layout::stride * sizeof(T);
}

// Every column part gets its own slice of accumulators, starting on a cache
// line of its own so that neighbouring tasks never share one.
template <class Layout>
size_t AccumulatorBytes(int width, int parts)
{
    return static_cast<size_t>(width) * Layout::count * kAccumulatorBytes + kCacheLine * (static_cast<size_t>(parts) + 1);
}

template <class Layout>
std::byte *AccumulatorSlice(std::byte *accumulators, int part, int firstColumn)
{
    return accumulators + AlignUp(static_cast<size_t>(firstColumn) * Layout::count * kAccumulatorBytes, kCacheLine)
         + kCacheLine * static_cast<size_t>(part);
}

// ---------------------------------------------------------------------------
// Means of a window sum.

// From this radius on a window of 2r + 1 values of 65,535 no longer fits in
// 31 bits (nor does the sum of 2r + 2 values a column update passes through).
constexpr int kWideSumRadius = 16383;

// ((65536 / (2r + 1)) * (S >> 8)) >> 8, truncated. A negative sum takes the
// mean of its magnitude with the sign put back: shifting it arithmetically
// would round towards minus infinity, and a flat -1 would come out near -171
// after both directions while a flat +1 comes out at 0. The product stays
// below 2^24 in magnitude for every radius, only S itself needs 64 bits for
// large radii.
// Sums of unsigned values are never negative and skip the sign.
template <typename A, bool NonNegative = false>
struct SFixedMean
{
    using Acc = A;
    A factor;
    A operator()(A sum) const
    {
        if constexpr (NonNegative)
            return (factor * (sum >> 8)) >> 8;
        const A magnitude = sum < 0 ? -sum : sum;
        const A mean = (factor * (magnitude >> 8)) >> 8;
        return sum < 0 ? -mean : mean;
    }
};

struct SRawSum
{
    using Acc = float;
    float operator()(float sum) const { return sum; }
};

struct SScaled
{
    using Acc = float;
    float factor;
    float operator()(float sum) const { return sum * factor; }
};

struct SScaledNonNegative
{
    using Acc = float;
    float factor;
    float operator()(float sum) const { return std::max(0.0f, sum * factor); }
};

// Each policy calls f(rowMean, columnMean) with the arithmetic of a pass of
// radius r.
template <bool NonNegative>
struct SIntegerMeansOf
{
    template <class F>
    static void With(int r, F &&f)
    {
        const int factor = 65536 / (2 * r + 1);
        if (r < kWideSumRadius)
            f(SFixedMean<int32_t, NonNegative>{factor}, SFixedMean<int32_t, NonNegative>{factor});
        else
            f(SFixedMean<int64_t, NonNegative>{factor}, SFixedMean<int64_t, NonNegative>{factor});
    }
};
using SIntegerMeans = SIntegerMeansOf<false>;
using SUnsignedMeans = SIntegerMeansOf<true>; // for unsigned values only

struct SFloat3Means
{
    template <class F>
    static void With(int r, F &&f)
    {
        const float size = static_cast<float>(2 * r + 1);
        f(SRawSum{}, SScaled{1.0f / size / size});
    }
};

struct SFloatMeans
{
    template <class F>
    static void With(int r, F &&f)
    {
        const float factor = 1.0f / static_cast<float>(2 * r + 1);
        f(SScaled{factor}, SScaledNonNegative{factor});
    }
};

// ---------------------------------------------------------------------------
// Horizontal stage: one row, edge pixels repeated.

// The middle of a row with integer sums, pixels [x0, x1) whose windows lie
// inside the row, for layouts whose values are all blurred. The running
// sums are carried value by value, a short serial chain; their means are
// taken afterwards over a whole chunk at once, in vector lanes. Integer sums
// are exact, so this is the arithmetic of the plain loop.
// Four 16-bit values widened to the lanes of one 32-bit vector. Unsigned
// values are interleaved with zeros, which compilers turn into a single
// widening load.
typedef int32_t MP_v4i __attribute__((vector_size(16)));

inline MP_v4i WidenFour(const uint16_t *p)
{
    typedef uint16_t V8 __attribute__((vector_size(16)));
    typedef uint64_t V2 __attribute__((vector_size(16)));
    uint64_t bits;
    std::memcpy(&bits, p, sizeof bits);
    const V8 v = reinterpret_cast<V8>(V2{bits, 0});
    return reinterpret_cast<MP_v4i>(__builtin_shufflevector(v, V8{}, 0, 8, 1, 9, 2, 10, 3, 11));
}

inline MP_v4i WidenFour(const int16_t *p)
{
    typedef int16_t V4 __attribute__((vector_size(8)));
    V4 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, MP_v4i);
}

template <int S, typename T, class Mean>
void RowMeanMiddle(const T *__restrict in, T *__restrict out, int x0, int x1, int r, typename Mean::Acc *sum,
                   const Mean &mean)
{
    using Acc = typename Mean::Acc;
    constexpr int kChunk = 96 * S;
    // Three 32-bit sums of a pixel travel as the lanes of one vector (the
    // fourth lane is spare), so a pixel costs a vector add on the carried
    // chain where it cost two scalar steps per value.
    constexpr bool kLanes = S == 3 && std::is_same_v<Acc, int32_t>;
    alignas(32) Acc window[kChunk + 1];
    const int end = x1 * S;
    for (int c0 = x0 * S; c0 < end; c0 += kChunk) {
        const int n = std::min(kChunk, end - c0);
        const T *entering = in + c0 + r * S;
        const T *leaving = in + c0 - r * S;
        int i = 0;
        if constexpr (kLanes) {
            using V = MP_v4i;
            // Four values are read per pixel: the middle's last pixel takes
            // the row's last one as entering, whose fourth value lies past
            // the row, so it is left to the scalar steps below.
            const int lanesEnd = c0 + n == end ? n - S : n;
            V carried = {sum[0], sum[1], sum[2], 0};
            for (; i < lanesEnd; i += S) {
                const V ev = WidenFour(entering + i);
                const V w = carried + ev;
                std::memcpy(window + i, &w, sizeof w);
                carried += ev - WidenFour(leaving + i);
            }
            for (int k = 0; k < S; ++k)
                sum[k] = carried[k];
        }
        for (; i < n; i += S) {
            for (int k = 0; k < S; ++k) {
                const Acc w = sum[k] + static_cast<Acc>(entering[i + k]);
                window[i + k] = w;
                sum[k] = w - static_cast<Acc>(leaving[i + k]);
            }
        }
        T *o = out + c0;
        for (int i = 0; i < n; ++i)
            o[i] = static_cast<T>(mean(window[i]));
    }
}

template <class Layout, typename T, class Mean>
void RowMean(const T *__restrict in, T *__restrict out, int width, int r, const Mean &mean)
{
    using Acc = typename Mean::Acc;
    constexpr int S = Layout::stride;
    Acc sum[Layout::count];
    for (int k = 0; k < Layout::count; ++k) {
        const int c = Layout::channel[k];
        Acc s = static_cast<Acc>(r) * static_cast<Acc>(in[c]);
        for (int i = 0; i < r; ++i)
            s += static_cast<Acc>(in[i * S + c]);
        sum[k] = s;
    }
    const auto step = [&](int x, int add, int sub) {
        for (int k = 0; k < Layout::count; ++k) {
            const int c = Layout::channel[k];
            const Acc entering = static_cast<Acc>(in[add * S + c]);
            out[x * S + c] = static_cast<T>(mean(sum[k] + entering));
            sum[k] += entering - static_cast<Acc>(in[sub * S + c]);
        }
    };
    if (2 * r < width) {
        // Clamping only happens near the ends; the middle runs without it.
        for (int x = 0; x < r; ++x)
            step(x, x + r, 0);
        if constexpr (std::is_integral_v<Acc> && Layout::count == Layout::stride) {
            RowMeanMiddle<Layout::stride>(in, out, r, width - r, r, sum, mean);
        } else {
            for (int x = r; x < width - r; ++x)
                step(x, x + r, x - r);
        }
        for (int x = width - r; x < width; ++x)
            step(x, width - 1, x - r);
    } else {
        for (int x = 0; x < width; ++x)
            step(x, std::min(x + r, width - 1), std::max(x - r, 0));
    }
}

int WrapIndex(int64_t index, int size)
{
    const int64_t m = index % size;
    return static_cast<int>(m < 0 ? m + size : m);
}

// One row of a picture that wraps around (one value per pixel).
template <typename T, class Mean>
void RowMeanWrapped(const T *__restrict in, T *__restrict out, int width, int r, const Mean &mean)
{
    using Acc = typename Mean::Acc;
    Acc sum = 0;
    int column = WrapIndex(-static_cast<int64_t>(r), width);
    for (int i = 0; i < 2 * r; ++i) {
        sum += static_cast<Acc>(in[column]);
        if (++column == width)
            column = 0;
    }
    int entering = WrapIndex(r, width);
    int leaving = WrapIndex(-static_cast<int64_t>(r), width);
    for (int x = 0; x < width; ++x) {
        sum += static_cast<Acc>(in[entering]);
        out[x] = static_cast<T>(mean(sum));
        sum -= static_cast<Acc>(in[leaving]);
        if (++entering == width)
            entering = 0;
        if (++leaving == width)
            leaving = 0;
    }
}

// ---------------------------------------------------------------------------
// Vertical stage: columns [x0, x1) over all rows, one accumulator per value,
// so the inner loops run over contiguous values of a row.

template <typename T, class Mean>
void StoreAndAdvance(T *__restrict out, typename Mean::Acc *__restrict acc, const T *__restrict entering,
                     const T *__restrict leaving, int n, const Mean &mean)
{
    using Acc = typename Mean::Acc;
    for (int i = 0; i < n; ++i) {
        out[i] = static_cast<T>(mean(acc[i]));
        acc[i] += static_cast<Acc>(entering[i]) - static_cast<Acc>(leaving[i]);
    }
}

template <typename T, class Mean>
void Store(T *__restrict out, const typename Mean::Acc *__restrict acc, int n, const Mean &mean)
{
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<T>(mean(acc[i]));
}

template <typename T, typename Acc>
void AddRow(Acc *__restrict acc, const T *__restrict row, int n)
{
    for (int i = 0; i < n; ++i)
        acc[i] += static_cast<Acc>(row[i]);
}

// Contiguous values [first, first + n) of every row: the layouts whose
// channels are all blurred.
template <typename T, class Mean>
void ColumnMeansContiguous(const T *temp, T *target, size_t rowValues, int height, int r, size_t first, int n,
                           typename Mean::Acc *acc, const Mean &mean)
{
    using Acc = typename Mean::Acc;
    const auto row = [&](int y) { return temp + static_cast<size_t>(y) * rowValues + first; };
    const int last = height - 1;

    const T *top = row(0);
    for (int i = 0; i < n; ++i)
        acc[i] = static_cast<Acc>(r) * static_cast<Acc>(top[i]) + static_cast<Acc>(top[i]);
    for (int y = 1; y <= std::min(r, last); ++y)
        AddRow(acc, row(y), n);
    if (r > last) {
        // Rows beyond the last one repeat it.
        const Acc repeats = static_cast<Acc>(r - last);
        const T *bottom = row(last);
        for (int i = 0; i < n; ++i)
            acc[i] += repeats * static_cast<Acc>(bottom[i]);
    }

    for (int y = 0; y < last; ++y)
        StoreAndAdvance(target + static_cast<size_t>(y) * rowValues + first, acc, row(std::min(y + r + 1, last)),
                        row(std::max(y - r, 0)), n, mean);
    Store(target + static_cast<size_t>(last) * rowValues + first, acc, n, mean);
}

// Red and blue of pixels [x0, x1): two accumulators per pixel.
template <class Layout, typename T, class Mean>
void ColumnMeansSelected(const T *temp, T *target, size_t rowValues, int height, int r, int x0, int x1,
                         typename Mean::Acc *acc, const Mean &mean)
{
    using Acc = typename Mean::Acc;
    constexpr int S = Layout::stride;
    constexpr int C = Layout::count;
    const auto row = [&](int y) { return temp + static_cast<size_t>(y) * rowValues; };
    const int last = height - 1;
    const int pixels = x1 - x0;

    const auto forValues = [&](auto &&f) {
        for (int p = 0; p < pixels; ++p)
            for (int k = 0; k < C; ++k)
                f(p * C + k, (x0 + p) * S + Layout::channel[k]);
    };

    const T *top = row(0);
    forValues([&](int i, int v) { acc[i] = static_cast<Acc>(r) * static_cast<Acc>(top[v]) + static_cast<Acc>(top[v]); });
    for (int y = 1; y <= std::min(r, last); ++y) {
        const T *rowY = row(y);
        forValues([&](int i, int v) { acc[i] += static_cast<Acc>(rowY[v]); });
    }
    if (r > last) {
        const Acc repeats = static_cast<Acc>(r - last);
        const T *bottom = row(last);
        forValues([&](int i, int v) { acc[i] += repeats * static_cast<Acc>(bottom[v]); });
    }

    for (int y = 0; y <= last; ++y) {
        T *out = target + static_cast<size_t>(y) * rowValues;
        const T *entering = row(std::min(y + r + 1, last));
        const T *leaving = row(std::max(y - r, 0));
        forValues([&](int i, int v) {
            out[v] = static_cast<T>(mean(acc[i]));
            acc[i] += static_cast<Acc>(entering[v]) - static_cast<Acc>(leaving[v]);
        });
    }
}

template <class Layout, typename T, class Mean>
void ColumnMeans(const T *temp, T *target, int width, int height, int r, int x0, int x1, typename Mean::Acc *acc,
                 const Mean &mean)
{
    if (x1 <= x0)
        return;
    const size_t rowValues = static_cast<size_t>(width) * Layout::stride;
    if constexpr (Layout::count == Layout::stride)
        ColumnMeansContiguous(temp, target, rowValues, height, r, static_cast<size_t>(x0) * Layout::stride,
                              (x1 - x0) * Layout::stride, acc, mean);
    else
        ColumnMeansSelected<Layout>(temp, target, rowValues, height, r, x0, x1, acc, mean);
}

// All columns of a picture that wraps around (one value per pixel).
template <typename T, class Mean>
void ColumnMeansWrapped(const T *temp, T *target, int width, int height, int r, typename Mean::Acc *acc,
                        const Mean &mean)
{
    using Acc = typename Mean::Acc;
    const auto row = [&](int y) { return temp + static_cast<size_t>(y) * width; };

    // The first window holds rows -r .. r of the torus: every row `laps`
    // times, then `rest` consecutive rows from row -r on. A radius larger than
    // the height costs no more than one sweep over the picture.
    const int64_t window = 2 * static_cast<int64_t>(r) + 1;
    const int64_t laps = window / height;
    const int rest = static_cast<int>(window % height);
    std::fill(acc, acc + width, Acc(0));
    if (laps > 0) {
        for (int y = 0; y < height; ++y)
            AddRow(acc, row(y), width);
        for (int i = 0; i < width; ++i)
            acc[i] *= static_cast<Acc>(laps);
    }
    int y0 = WrapIndex(-static_cast<int64_t>(r), height);
    for (int j = 0; j < rest; ++j) {
        AddRow(acc, row(y0), width);
        if (++y0 == height)
            y0 = 0;
    }

    int entering = WrapIndex(static_cast<int64_t>(r) + 1, height);
    int leaving = WrapIndex(-static_cast<int64_t>(r), height);
    for (int y = 0; y < height; ++y) {
        StoreAndAdvance(target + static_cast<size_t>(y) * width, acc, row(entering), row(leaving), width, mean);
        if (++entering == height)
            entering = 0;
        if (++leaving == height)
            leaving = 0;
    }
}

// ---------------------------------------------------------------------------
// Radii of the passes.

class CPassPlan
{
public:
    // `passes` passes of `radius` each.
    static CPassPlan Repeated(int radius, int passes)
    {
        CPassPlan plan;
        plan.m_passes = radius > 0 ? std::max(passes, 0) : 0;
        plan.m_share = radius;
        return plan;
    }

    // radius / passes for every pass.
    static CPassPlan Divided(int radius, int passes)
    {
        return passes > 0 ? Repeated(radius / passes, passes) : Repeated(0, 0);
    }

    // The radius spread over the passes: each takes min(rest, share) of the
    // rest and the rest shrinks by `step` (the share taken, or `share`).
    static CPassPlan Spread(int radius, int passes, int64_t share, bool stepByShare)
    {
        CPassPlan plan;
        plan.m_passes = radius > 0 && share > 0 ? std::max(passes, 0) : 0;
        plan.m_share = share;
        plan.m_rest = radius;
        plan.m_spread = true;
        plan.m_stepByShare = stepByShare;
        return plan;
    }

    // Radius of the next pass before the cut to the width (0 or less: the
    // pass is skipped); false when no pass is left.
    bool Next(int &radius)
    {
        if (m_done >= m_passes)
            return false;
        ++m_done;
        if (!m_spread) {
            radius = static_cast<int>(m_share);
            return true;
        }
        const int64_t taken = std::min(m_rest, m_share);
        m_rest -= m_stepByShare ? m_share : taken;
        radius = static_cast<int>(taken);
        if (m_rest <= 0)
            m_passes = m_done; // every later share would be 0 or less
        return true;
    }

    // Whether any pass will run on a picture of this width.
    bool AnyPass(int width) const
    {
        if (width <= 1)
            return false; // every radius is cut to 0
        CPassPlan copy = *this;
        int radius = 0;
        while (copy.Next(radius))
            if (radius > 0)
                return true;
        return false;
    }

private:
    int m_passes = 0;
    int m_done = 0;
    int64_t m_share = 0;
    int64_t m_rest = 0;
    bool m_spread = false;
    bool m_stepByShare = false;
};

// Radius of a pass after the cut; 0 when the pass is skipped.
int PassRadius(int radius, int width)
{
    return radius > 0 ? std::min(radius, width - 1) : 0;
}

// ---------------------------------------------------------------------------
// Threaded members: a row stage into the temporary picture, a part stage over
// column ranges into the target. The task block is file-local: an operator
// calling a blur keeps its own block intact.

struct SBlurTaskBlock
{
    int width = 0;
    int height = 0;
    int radius = 0;
    const void *source = nullptr;
    void *target = nullptr;
    std::byte *accumulators = nullptr;
};

SBlurTaskBlock s_blurBlock;

template <class Layout, typename T, class Means>
void HorizontalTask(TaskFuncParams params)
{
    const SBlurTaskBlock &block = *static_cast<const SBlurTaskBlock *>(params.block);
    const T *source = static_cast<const T *>(block.source);
    T *target = static_cast<T *>(block.target);
    const size_t rowValues = static_cast<size_t>(block.width) * Layout::stride;
    Means::With(block.radius, [&](const auto &rowMean, const auto &) {
        for (int y = params.First(); y < params.End(); ++y)
            RowMean<Layout>(source + y * rowValues, target + y * rowValues, block.width, block.radius, rowMean);
    });
}

template <class Layout, typename T, class Means>
void VerticalTask(TaskFuncParams params)
{
    const SBlurTaskBlock &block = *static_cast<const SBlurTaskBlock *>(params.block);
    const T *source = static_cast<const T *>(block.source);
    T *target = static_cast<T *>(block.target);
    Means::With(block.radius, [&](const auto &, const auto &columnMean) {
        using Acc = typename std::decay_t<decltype(columnMean)>::Acc;
        auto *acc = reinterpret_cast<Acc *>(
            AccumulatorSlice<Layout>(block.accumulators, params.PartIndex(), params.First()));
        ColumnMeans<Layout>(source, target, block.width, block.height, block.radius, params.First(), params.End(), acc,
                            columnMean);
    });
}

MP_HOT_TASK void MP_hor_BlurUnsignedShortBufferKernelSize(TaskFuncParams params)
{
    HorizontalTask<SOneChannel, uint16_t, SIntegerMeans>(params);
}

MP_HOT_TASK void MP_vert_BlurUnsignedShortBufferKernelSize(TaskFuncParams params)
{
    VerticalTask<SOneChannel, uint16_t, SIntegerMeans>(params);
}

MP_HOT_TASK void MP_hor_BlurSignedShortBufferKernelSize(TaskFuncParams params)
{
    HorizontalTask<SOneChannel, int16_t, SIntegerMeans>(params);
}

MP_HOT_TASK void MP_vert_BlurSignedShortBufferKernelSize(TaskFuncParams params)
{
    VerticalTask<SOneChannel, int16_t, SIntegerMeans>(params);
}

MP_HOT_TASK void MP_hor_BlurUnsignedShort3BufferKernelSize(TaskFuncParams params)
{
    HorizontalTask<SThreeChannels, uint16_t, SIntegerMeans>(params);
}

MP_HOT_TASK void MP_vert_BlurUnsignedShort3BufferKernelSize(TaskFuncParams params)
{
    VerticalTask<SThreeChannels, uint16_t, SIntegerMeans>(params);
}

MP_HOT_TASK void MP_hor_BlurUnsignedShort3RBBufferKernelSize(TaskFuncParams params)
{
    HorizontalTask<SRedBlue, uint16_t, SIntegerMeans>(params);
}

MP_HOT_TASK void MP_vert_BlurUnsignedShort3RBBufferKernelSize(TaskFuncParams params)
{
    VerticalTask<SRedBlue, uint16_t, SIntegerMeans>(params);
}

void MP_hor_BlurFloat3BufferKernelSize(TaskFuncParams params)
{
    HorizontalTask<SThreeChannels, float, SFloat3Means>(params);
}

void MP_vert_BlurFloat3BufferKernelSize(TaskFuncParams params)
{
    VerticalTask<SThreeChannels, float, SFloat3Means>(params);
}

// ---------------------------------------------------------------------------
// Compounding passes over row ranges. The vertical mean of a pass can be
// taken over a range of rows when its window sums are started at the range's
// first row; the row it gives is then at hand for the horizontal mean of the
// next pass, so a pass costs one stage instead of two and the intermediate
// rows never leave the cache. Integer sums are exact, so where a window
// starts does not change a value: the result is that of the stages above.
//
// Pictures alternate between the temporary one and the target: the vertical
// mean of pass k reads what pass k - 1 wrote, every task reaching into its
// neighbours' rows, so pass k writes the other picture. The first pass writes
// the one that lets the last vertical mean read the temporary picture and
// write the target. Each part has its accumulators and a row of its own.

struct SRowsBlurBlock
{
    int width = 0;
    int height = 0;
    int radius = 0;      // of the vertical mean (0: the stage has none)
    int nextRadius = 0;  // of the horizontal mean after it (0: none)
    const void *source = nullptr; // what the vertical mean reads, or the horizontal mean without one
    void *target = nullptr;       // where the vertical mean writes when no horizontal mean follows
    void *next = nullptr;         // where the horizontal mean writes
    const MP_BlurRowSink *sink = nullptr; // takes the last stage's rows instead of the target
    std::byte *partMemory = nullptr;
    size_t partBytes = 0;
    size_t accumulatorBytes = 0;
};

SRowsBlurBlock s_rowsBlock;

template <class Layout, typename T>
size_t RowsAccumulatorBytes(int width)
{
    return AlignUp(static_cast<size_t>(width) * Layout::count * kAccumulatorBytes, kCacheLine);
}

template <class Layout, typename T>
size_t RowsPartBytes(int width)
{
    return RowsAccumulatorBytes<Layout, T>(width)
         + AlignUp(static_cast<size_t>(width) * Layout::stride * sizeof(T), kCacheLine);
}

// The vertical means of rows [y0, y1) of `in` (contiguous values of every
// row), handing each row to emit(y, row) once it is stored by out(y).
template <typename T, class Mean, class Out, class Emit>
void ColumnMeansRows(const T *in, size_t rowValues, int height, int r, int y0, int y1, typename Mean::Acc *acc,
                     const Mean &mean, Out &&out, Emit &&emit)
{
    using Acc = typename Mean::Acc;
    const auto row = [&](int y) { return in + static_cast<size_t>(y) * rowValues; };
    const int n = static_cast<int>(rowValues);
    const int last = height - 1;

    // The window of row y0: rows y0 - r .. y0 + r, those outside repeating
    // the first or the last row.
    const int lo = y0 - r;
    const int hi = y0 + r;
    const Acc below = static_cast<Acc>(lo < 0 ? -lo : 0);
    const Acc above = static_cast<Acc>(hi > last ? hi - last : 0);
    const T *top = row(0);
    const T *bottom = row(last);
    for (int i = 0; i < n; ++i)
        acc[i] = below * static_cast<Acc>(top[i]) + above * static_cast<Acc>(bottom[i]);
    for (int y = std::max(lo, 0); y <= std::min(hi, last); ++y)
        AddRow(acc, row(y), n);

    for (int y = y0; y < y1; ++y) {
        T *o = out(y);
        if (y + 1 < y1)
            StoreAndAdvance(o, acc, row(std::min(y + r + 1, last)), row(std::max(y - r, 0)), n, mean);
        else
            Store(o, acc, n, mean);
        emit(y, o);
    }
}

template <class Layout, typename T, class Means>
void RowsTask(TaskFuncParams params)
{
    const SRowsBlurBlock &block = *static_cast<const SRowsBlurBlock *>(params.block);
    if (params.First() >= params.End())
        return;
    const int W = block.width;
    const size_t rowValues = static_cast<size_t>(W) * Layout::stride;
    std::byte *part = block.partMemory + static_cast<size_t>(params.PartIndex()) * block.partBytes;
    T *rowBuffer = reinterpret_cast<T *>(part + block.accumulatorBytes);
    const T *source = static_cast<const T *>(block.source);
    T *next = static_cast<T *>(block.next);

    const auto horizontal = [&](int y, const T *in) {
        Means::With(block.nextRadius, [&](const auto &rowMean, const auto &) {
            RowMean<Layout>(in, next + y * rowValues, W, block.nextRadius, rowMean);
        });
    };

    constexpr bool kSinkRows = std::is_same_v<T, uint16_t>; // what a sink takes
    if (block.radius == 0 && block.nextRadius == 0) {
        // No pass runs: the sink takes the source's rows.
        if constexpr (kSinkRows) {
            for (int y = params.First(); y < params.End(); ++y)
                block.sink->row(block.sink->context, params.PartIndex(), y, source + y * rowValues);
        }
        return;
    }
    if (block.radius == 0) {
        // The first pass: rows of the source; a row read and written in
        // place goes through the part's row first.
        for (int y = params.First(); y < params.End(); ++y) {
            const T *in = source + y * rowValues;
            if (in == next + y * rowValues) {
                std::memcpy(rowBuffer, in, rowValues * sizeof(T));
                in = rowBuffer;
            }
            horizontal(y, in);
        }
        return;
    }
    Means::With(block.radius, [&](const auto &, const auto &columnMean) {
        using Acc = typename std::decay_t<decltype(columnMean)>::Acc;
        auto *acc = reinterpret_cast<Acc *>(part);
        if (block.nextRadius == 0 && block.sink) {
            if constexpr (kSinkRows) {
                const MP_BlurRowSink &sink = *block.sink;
                const int part = params.PartIndex();
                ColumnMeansRows(source, rowValues, block.height, block.radius, params.First(), params.End(), acc,
                                columnMean, [&](int) { return rowBuffer; },
                                [&](int y, const T *row) { sink.row(sink.context, part, y, row); });
            }
        } else if (block.nextRadius == 0) {
            T *target = static_cast<T *>(block.target);
            ColumnMeansRows(source, rowValues, block.height, block.radius, params.First(), params.End(), acc,
                            columnMean, [&](int y) { return target + y * rowValues; }, [](int, const T *) {});
        } else {
            ColumnMeansRows(source, rowValues, block.height, block.radius, params.First(), params.End(), acc,
                            columnMean, [&](int) { return rowBuffer; }, horizontal);
        }
    });
}

// The next radius of the plan that runs on this width; 0 when none is left.
int NextRunningRadius(CPassPlan &plan, int width)
{
    int share = 0;
    while (plan.Next(share)) {
        const int r = PassRadius(share, width);
        if (r > 0)
            return r;
    }
    return 0;
}

// The passes compound: the first reads `source`, every later one the
// result of the one before (source may be the target).
// With a sink the last stage hands its rows over instead of writing the
// target, which is then working memory only.
template <class Layout, typename T, class Means>
int BlurCompoundedRows(CPassPlan plan, int width, int height, const T *source, T *target, MP_TaskFunction task,
                       const MP_BlurRowSink *sink = nullptr)
{
    static_assert(Layout::count == Layout::stride, "rows of contiguous values only");
    if (width <= 0 || height <= 0)
        return 0;
    if (!plan.AnyPass(width)) {
        if (!sink)
            return 0;
        if (!source)
            return -1;
        CEngineLocker lock;
        s_rowsBlock = SRowsBlurBlock{};
        s_rowsBlock.width = width;
        s_rowsBlock.height = height;
        s_rowsBlock.source = source;
        s_rowsBlock.sink = sink;
        MP_RunPartStage(task, MP_MakeTaskParams(&s_rowsBlock, nullptr), height,
                        std::max(1, MP_UI_GetIdealThreadCount()));
        return 0;
    }
    if (!source || !target)
        return -1;

    CEngineLocker lock;
    const int parts = std::max(1, MP_UI_GetIdealThreadCount());
    const size_t pictureBytes = AlignUp(PictureBytes<Layout, T>(width, height), kCacheLine);
    const size_t partBytes = RowsPartBytes<Layout, T>(width);
    CBlurWorkspace workspace(pictureBytes + partBytes * static_cast<size_t>(parts));
    if (!workspace.Data())
        return -1;
    T *temporary = reinterpret_cast<T *>(workspace.Data());

    int passes = 0;
    {
        CPassPlan count = plan;
        while (NextRunningRadius(count, width) > 0)
            ++passes;
    }
    // Pass k (0-based) writes the temporary picture when passes - 1 - k is
    // even, so the last horizontal mean's picture is the temporary one.
    const auto written = [&](int k) { return (passes - 1 - k) % 2 == 0 ? temporary : target; };

    s_rowsBlock = SRowsBlurBlock{};
    s_rowsBlock.width = width;
    s_rowsBlock.height = height;
    s_rowsBlock.partMemory = workspace.Data() + pictureBytes;
    s_rowsBlock.partBytes = partBytes;
    s_rowsBlock.accumulatorBytes = RowsAccumulatorBytes<Layout, T>(width);
    s_rowsBlock.sink = sink;
    const TaskFuncParams params = MP_MakeTaskParams(&s_rowsBlock, nullptr);

    int r = NextRunningRadius(plan, width);
    s_rowsBlock.source = source;
    s_rowsBlock.next = written(0);
    s_rowsBlock.nextRadius = r;
    MP_RunPartStage(task, params, height, parts);
    for (int k = 1; k <= passes; ++k) {
        const int following = k < passes ? NextRunningRadius(plan, width) : 0;
        s_rowsBlock.source = written(k - 1);
        s_rowsBlock.radius = r;
        s_rowsBlock.nextRadius = following;
        s_rowsBlock.target = target;
        s_rowsBlock.next = k < passes ? written(k) : nullptr;
        MP_RunPartStage(task, params, height, parts);
        r = following;
    }
    return 0;
}

MP_HOT_TASK void MP_rows_BlurUnsignedShortBufferKernelSize(TaskFuncParams params)
{
    RowsTask<SOneChannel, uint16_t, SUnsignedMeans>(params);
}

MP_HOT_TASK void MP_rows_BlurSignedShortBufferKernelSize(TaskFuncParams params)
{
    RowsTask<SOneChannel, int16_t, SIntegerMeans>(params);
}

MP_HOT_TASK void MP_rows_BlurUnsignedShort3BufferKernelSize(TaskFuncParams params)
{
    RowsTask<SThreeChannels, uint16_t, SUnsignedMeans>(params);
}

template <class Layout, typename T>
int BlurThreaded(CPassPlan plan, int width, int height, const T *source, T *target, MP_TaskFunction horizontal,
                 MP_TaskFunction vertical)
{
    if (width <= 0 || height <= 0 || !plan.AnyPass(width))
        return 0;
    if (!source || !target)
        return -1;

    // One operation on the task engine at a time; this also guards the task
    // block.
    CEngineLocker lock;
    const int parts = std::max(1, MP_UI_GetIdealThreadCount());

    // Everything is had before the first stage, so a failure changes nothing.
    const size_t pictureBytes = AlignUp(PictureBytes<Layout, T>(width, height), kCacheLine);
    CBlurWorkspace workspace(pictureBytes + AccumulatorBytes<Layout>(width, parts));
    if (!workspace.Data())
        return -1;
    T *temporary = reinterpret_cast<T *>(workspace.Data());
    std::byte *accumulators = workspace.Data() + pictureBytes;

    int share = 0;
    while (plan.Next(share)) {
        const int r = PassRadius(share, width);
        if (r == 0)
            continue;
        s_blurBlock = SBlurTaskBlock{width, height, r, source, temporary, accumulators};
        const TaskFuncParams params = MP_MakeTaskParams(&s_blurBlock, nullptr);
        MP_RunRowStage(horizontal, params, height);
        s_blurBlock.source = temporary;
        s_blurBlock.target = target;
        MP_RunPartStage(vertical, params, width, parts);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Single-threaded members.

template <class Layout, typename T, class Means>
int BlurInCallingThread(CPassPlan plan, int width, int height, const T *source, T *target)
{
    if (width <= 0 || height <= 0 || !plan.AnyPass(width))
        return 0;
    if (!source || !target)
        return -1;

    const size_t pictureBytes = AlignUp(PictureBytes<Layout, T>(width, height), kCacheLine);
    CBlurWorkspace workspace(pictureBytes + AccumulatorBytes<Layout>(width, 1));
    if (!workspace.Data())
        return -1;
    T *temporary = reinterpret_cast<T *>(workspace.Data());
    std::byte *accumulators = workspace.Data() + pictureBytes;
    const size_t rowValues = static_cast<size_t>(width) * Layout::stride;

    int share = 0;
    while (plan.Next(share)) {
        const int r = PassRadius(share, width);
        if (r == 0)
            continue;
        Means::With(r, [&](const auto &rowMean, const auto &columnMean) {
            using Acc = typename std::decay_t<decltype(columnMean)>::Acc;
            for (int y = 0; y < height; ++y)
                RowMean<Layout>(source + y * rowValues, temporary + y * rowValues, width, r, rowMean);
            ColumnMeans<Layout>(temporary, target, width, height, r, 0, width,
                                reinterpret_cast<Acc *>(accumulators), columnMean);
        });
    }
    return 0;
}

template <typename T>
int BlurWrappedInCallingThread(CPassPlan plan, int width, int height, const T *source, T *target)
{
    if (width <= 0 || height <= 0 || !plan.AnyPass(width))
        return 0;
    if (!source || !target)
        return -1;

    const size_t pictureBytes = AlignUp(PictureBytes<SOneChannel, T>(width, height), kCacheLine);
    CBlurWorkspace workspace(pictureBytes + AccumulatorBytes<SOneChannel>(width, 1));
    if (!workspace.Data())
        return -1;
    T *temporary = reinterpret_cast<T *>(workspace.Data());
    std::byte *accumulators = workspace.Data() + pictureBytes;
    const size_t rowValues = static_cast<size_t>(width);

    int share = 0;
    while (plan.Next(share)) {
        const int r = PassRadius(share, width);
        if (r == 0)
            continue;
        SIntegerMeans::With(r, [&](const auto &rowMean, const auto &columnMean) {
            using Acc = typename std::decay_t<decltype(columnMean)>::Acc;
            for (int y = 0; y < height; ++y)
                RowMeanWrapped(source + y * rowValues, temporary + y * rowValues, width, r, rowMean);
            ColumnMeansWrapped(temporary, target, width, height, r, reinterpret_cast<Acc *>(accumulators),
                               columnMean);
        });
    }
    return 0;
}

// p[1][0] passes of radius p[0][0] / p[1][0], the quotient in single precision.
CPassPlan RecordPlan(const MP_Params &params)
{
    const float quotient = params.p[0][0] / params.p[1][0];
    return CPassPlan::Repeated(MP_TruncToInt(quotient), MP_TruncToInt(params.p[1][0]));
}

} // namespace

int MP_MT_BlurUnsignedShortBufferKernelSize(int radius, int passes, int width, int height, const uint16_t *source,
                                            uint16_t *target, int /*srcItemSize*/, int /*dstItemSize*/)
{
    const int64_t share = passes > 0 && radius > 0 ? (static_cast<int64_t>(radius) + passes - 1) / passes : 0;
    const CPassPlan plan = CPassPlan::Spread(radius, passes, share, false);
    if (source == target)
        return BlurCompoundedRows<SOneChannel, uint16_t, SIntegerMeans>(plan, width, height, source, target,
                                                                        MP_rows_BlurUnsignedShortBufferKernelSize);
    return BlurThreaded<SOneChannel>(plan, width, height, source, target, MP_hor_BlurUnsignedShortBufferKernelSize,
                                     MP_vert_BlurUnsignedShortBufferKernelSize);
}

int MP_MT_BlurSignedShortBufferKernelSize(int radius, int passes, int width, int height, const int16_t *source,
                                          int16_t *target, int /*srcItemSize*/, int /*dstItemSize*/)
{
    const CPassPlan plan = CPassPlan::Divided(radius, passes);
    if (source == target)
        return BlurCompoundedRows<SOneChannel, int16_t, SIntegerMeans>(plan, width, height, source, target,
                                                                       MP_rows_BlurSignedShortBufferKernelSize);
    return BlurThreaded<SOneChannel>(plan, width, height, source, target, MP_hor_BlurSignedShortBufferKernelSize,
                                     MP_vert_BlurSignedShortBufferKernelSize);
}

int MP_MT_BlurUnsignedShort3BufferKernelSize(int radius, int passes, int width, int height, const uint16_t *source,
                                             uint16_t *target, int /*srcItemSize*/, int /*dstItemSize*/)
{
    if (width <= 0 || height <= 0)
        return -99;
    const CPassPlan plan = CPassPlan::Divided(radius, passes);
    if (source == target)
        return BlurCompoundedRows<SThreeChannels, uint16_t, SIntegerMeans>(
            plan, width, height, source, target, MP_rows_BlurUnsignedShort3BufferKernelSize);
    return BlurThreaded<SThreeChannels>(plan, width, height, source, target, MP_hor_BlurUnsignedShort3BufferKernelSize,
                                        MP_vert_BlurUnsignedShort3BufferKernelSize);
}

int MP_MT_BlurUnsignedShort3BufferKernelSizeFrom(int radius, int passes, int width, int height,
                                                 const uint16_t *source, uint16_t *target)
{
    if (width <= 0 || height <= 0)
        return -99;
    const CPassPlan plan = CPassPlan::Divided(radius, passes);
    if (!plan.AnyPass(width)) {
        if (!source || !target)
            return -1;
        if (source != target)
            std::memcpy(target, source, PictureBytes<SThreeChannels, uint16_t>(width, height));
        return 0;
    }
    return BlurCompoundedRows<SThreeChannels, uint16_t, SIntegerMeans>(plan, width, height, source, target,
                                                                       MP_rows_BlurUnsignedShort3BufferKernelSize);
}

int MP_MT_BlurUnsignedShort3BufferKernelSizeRows(int radius, int passes, int width, int height,
                                                 const uint16_t *source, uint16_t *scratch,
                                                 const MP_BlurRowSink &sink)
{
    if (width <= 0 || height <= 0)
        return -99;
    if (!sink.row)
        return -1;
    return BlurCompoundedRows<SThreeChannels, uint16_t, SIntegerMeans>(CPassPlan::Divided(radius, passes), width,
                                                                       height, source, scratch,
                                                                       MP_rows_BlurUnsignedShort3BufferKernelSize,
                                                                       &sink);
}

int MP_MT_BlurUnsignedShort3RBBufferKernelSize(int radius, int passes, int width, int height,
                                               const uint16_t *source, uint16_t *target, int /*srcItemSize*/,
                                               int /*dstItemSize*/)
{
    return BlurThreaded<SRedBlue>(CPassPlan::Divided(radius, passes), width, height, source, target,
                                  MP_hor_BlurUnsignedShort3RBBufferKernelSize,
                                  MP_vert_BlurUnsignedShort3RBBufferKernelSize);
}

int MP_MT_BlurFloat3BufferKernelSize(int radius, int passes, int width, int height, const float *source,
                                     float *target, int /*srcItemSize*/, int /*dstItemSize*/)
{
    return BlurThreaded<SThreeChannels>(CPassPlan::Divided(radius, passes), width, height, source, target,
                                        MP_hor_BlurFloat3BufferKernelSize, MP_vert_BlurFloat3BufferKernelSize);
}

int MP_BlurFloatBufferKernelSize(int radius, int passes, int width, int height, const float *source, float *target,
                                 int /*srcItemSize*/, int /*dstItemSize*/)
{
    return BlurInCallingThread<SOneChannel, float, SFloatMeans>(CPassPlan::Divided(radius, passes), width, height,
                                                                source, target);
}

int MP_BlurSignedShortBuffer(int width, int height, const int16_t *source, int16_t *target, int /*srcItemSize*/,
                             int /*dstItemSize*/, const MP_Params *params)
{
    if (!params)
        return -1;
    return BlurInCallingThread<SOneChannel, int16_t, SIntegerMeans>(RecordPlan(*params), width, height, source,
                                                                    target);
}

int MP_BlurSignedShortBufferNoClip(int width, int height, const int16_t *source, int16_t *target,
                                   int /*srcItemSize*/, int /*dstItemSize*/, const MP_Params *params)
{
    if (!params)
        return -1;
    return BlurWrappedInCallingThread(RecordPlan(*params), width, height, source, target);
}

int MP_BlurUnsignedShortBufferNoClip(int width, int height, const uint16_t *source, uint16_t *target,
                                     int /*srcItemSize*/, int /*dstItemSize*/, const MP_Params *params)
{
    if (!params)
        return -1;
    const int radius = MP_TruncToInt(params->p[0][0]);
    const int passes = MP_TruncToInt(params->p[1][0]);
    const int64_t share = passes > 0 ? (static_cast<int64_t>(radius) + 1) / passes : 0;
    return BlurWrappedInCallingThread(CPassPlan::Spread(radius, passes, share, true), width, height, source, target);
}

void MP_ReleaseBlurBuffers()
{
    std::lock_guard<std::mutex> lock(s_keptMutex);
    if (s_keptLeased) {
        s_releaseWhenReturned = true;
        return;
    }
    std::free(s_keptBlock);
    s_keptBlock = nullptr;
    s_keptCapacity = 0;
}
