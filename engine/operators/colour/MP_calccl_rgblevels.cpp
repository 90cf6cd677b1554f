// Per-channel levels: weighed RGB (a black point per channel from its
// histogram), the RGB transform (black point, gamma and white point per
// channel) and the automatic RGB transform (points measured, gamma searched
// by halving steps).
#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/operators/MP_calccl_colourrun.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kUnit = 1.5259022e-05f; // 1 / 65535 as the formulas write it
constexpr int kLevels = 65536;

// The transform's output level of every input level, per channel: the power
// is taken once per level in the table stage, not once per pixel.
alignas(64) uint16_t rgbLevels[3 * kLevels]; // red, green and blue one after the other

// The channel histograms are counted in parts over disjoint rows, each into
// histograms of its own, and summed afterwards (weighed RGB) or read part by
// part (the automatic transform): the counts do not depend on the thread
// count.
constexpr int kCountParts = 16;
constexpr size_t kChannelLevels = 3 * static_cast<size_t>(kLevels);

// Red, green and blue counts of every pixel and, when sampled, of every
// second pixel of every second row (from the first), one after the other.
// A sampled part counts each pixel once, the sample's apart from the rest's:
// the sums add them for the counts of all.
//
// A part counts in 8 bits, a quarter of the memory of full counts, so that
// its histograms stay in a core's own cache: on a preview the parts' memory,
// cleared, filled and summed, cost more than the picture. A count that wraps
// to 0 notes its position as a carry of 256. Each histogram of a part holds
// at most partPixels counts, so it carries at most partPixels / 256 times:
// carryCapacity() positions always suffice.
using SPartCount = uint8_t;
constexpr uint32_t kCarry = 256;

// Each histogram of a part is also summed in blocks of kBlockLevels levels
// (carries included) when the counting asks for it: a level reaching a count
// is then found from the blocks and the one block it lies in, with no sum of
// the parts' whole histograms. The part then also notes the levels of each
// channel it counted (sample or rest, carries included) one bit each: the
// table stage reads these bits, an eighth of the counts, and no carries.
constexpr int kBlockLevels = 256;
constexpr size_t kPresenceWords = kChannelLevels / 64;

struct SChannelCount
{
    const uint16_t *picture = nullptr;
    unsigned width = 0;
    size_t step = 0;
    bool sampled = false;
    bool blocks = false; // also sum each part's histograms in blocks (sampled counts only)
    size_t partPixels = 0; // of the largest part
    unsigned char *parts = nullptr; // partBytes() each: counts, carry count, carries, block sums
    int partCount = 0;
    uint32_t *counts = nullptr; // the sums of an unsampled count
    size_t histograms() const { return (sampled ? 2 : 1) * kChannelLevels; }
    size_t carryCapacity() const { return (sampled ? 6 : 3) * (partPixels / kCarry + 1); }
    size_t blockCount() const { return blocks ? histograms() / kBlockLevels : 0; }
    size_t presenceWords() const { return blocks ? kPresenceWords : 0; }
    size_t partBytes() const
    {
        const size_t bytes = presenceWords() * sizeof(uint64_t) + histograms() * sizeof(SPartCount) +
                             (carryCapacity() + 1 + blockCount()) * sizeof(uint32_t);
        return (bytes + 63) / 64 * 64;
    }
    // Red, green and blue present levels, 65,536 bits apart (first in the
    // part, so that they keep the alignment of 8-byte words).
    uint64_t *partPresence(int part) const
    {
        return reinterpret_cast<uint64_t *>(parts + static_cast<size_t>(part) * partBytes());
    }
    SPartCount *partCounts(int part) const
    {
        return reinterpret_cast<SPartCount *>(parts + static_cast<size_t>(part) * partBytes() +
                                              presenceWords() * sizeof(uint64_t));
    }
    // The number of carries, followed by their positions.
    uint32_t *partCarries(int part) const
    {
        return reinterpret_cast<uint32_t *>(partCounts(part) + histograms());
    }
    uint32_t *partBlocks(int part) const { return partCarries(part) + 1 + carryCapacity(); }
};

struct SPartCounter
{
    SPartCount *base;
    uint32_t *carries;
    uint32_t carried = 0;
    void count(SPartCount *h, int level)
    {
        if (++h[level] == 0)
            carries[carried++] = static_cast<uint32_t>(&h[level] - base);
    }
    void pixel(SPartCount *h, const uint16_t *v)
    {
        count(h, v[0]);
        count(h + kLevels, v[1]);
        count(h + 2 * kLevels, v[2]);
    }
};

// The sums of a block's rest and sample counts, and its present levels (rest
// or sample count not 0) one bit each, level i of the block at bit i % 64 of
// word i / 64. Reads each count once: on a preview, two passes cost a
// quarter of the counting.
void summarizeBlock(const SPartCount *rest, const SPartCount *sample, uint32_t &restSum, uint32_t &sampleSum,
                    uint64_t *presence)
{
    static_assert(kBlockLevels % 64 == 0);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i restSums = zero;
    __m128i sampleSums = zero;
    for (int w = 0; w < kBlockLevels / 64; ++w) {
        uint64_t bits = 0;
        for (int k = 0; k < 4; ++k) {
            const int i = 64 * w + 16 * k;
            const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rest + i));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sample + i));
            restSums = _mm_add_epi64(restSums, _mm_sad_epu8(r, zero));
            sampleSums = _mm_add_epi64(sampleSums, _mm_sad_epu8(v, zero));
            const int empty = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(r, v), zero));
            bits |= static_cast<uint64_t>(~empty & 0xFFFF) << (16 * k);
        }
        presence[w] = bits;
    }
    restSum = static_cast<uint32_t>(_mm_cvtsi128_si32(restSums) + _mm_cvtsi128_si32(_mm_srli_si128(restSums, 8)));
    sampleSum =
        static_cast<uint32_t>(_mm_cvtsi128_si32(sampleSums) + _mm_cvtsi128_si32(_mm_srli_si128(sampleSums, 8)));
#else
    restSum = 0;
    sampleSum = 0;
    for (int w = 0; w < kBlockLevels / 64; ++w) {
        uint64_t bits = 0;
        for (int i = 0; i < 64; ++i) {
            const int level = 64 * w + i;
            restSum += rest[level];
            sampleSum += sample[level];
            if ((rest[level] | sample[level]) != 0)
                bits |= uint64_t{1} << i;
        }
        presence[w] = bits;
    }
#endif
}

void countPartTask(TaskFuncParams params)
{
    const auto &job = *static_cast<const SChannelCount *>(params.block);
    SPartCount *rest = job.partCounts(params.PartIndex());
    std::memset(rest, 0, sizeof(SPartCount) * job.histograms());
    SPartCount *sample = rest + kChannelLevels;
    SPartCounter counter{rest, job.partCarries(params.PartIndex()) + 1};
    const size_t step = job.step;
    const unsigned width = job.width;
    const bool sampled = job.sampled;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *v = job.picture + static_cast<size_t>(y) * width * step;
        unsigned x = 0;
        if (sampled && y % 2 == 0) {
            for (; x + 1 < width; x += 2, v += 2 * step) {
                counter.pixel(sample, v);
                counter.pixel(rest, v + step);
            }
            if (x < width) { // the last pixel of an odd row is the sample's
                counter.pixel(sample, v);
                ++x;
                v += step;
            }
        }
        for (; x < width; ++x, v += step)
            counter.pixel(rest, v);
    }
    counter.carries[-1] = counter.carried;
    if (!job.blocks)
        return;
    // Blocks are counted for sampled counts only: sample and rest of a
    // block are read together.
    uint32_t *blocks = job.partBlocks(params.PartIndex());
    uint64_t *presence = job.partPresence(params.PartIndex());
    for (size_t b = 0; b < kChannelLevels / kBlockLevels; ++b)
        summarizeBlock(rest + b * kBlockLevels, sample + b * kBlockLevels, blocks[b],
                       blocks[kChannelLevels / kBlockLevels + b], presence + b * (kBlockLevels / 64));
    for (uint32_t j = 0; j < counter.carried; ++j) {
        const uint32_t position = counter.carries[j];
        blocks[position / kBlockLevels] += kCarry;
        const uint32_t level = position % kChannelLevels; // a sample's carry marks its channel's level
        presence[level / 64] |= uint64_t{1} << (level % 64);
    }
}

// Sums the parts of an unsampled count over the task's range of levels, in
// every channel, and adds the parts' carries at these levels.
void sumPartsTask(TaskFuncParams params)
{
    const auto &job = *static_cast<const SChannelCount *>(params.block);
    const size_t first = static_cast<size_t>(params.First());
    const size_t end = static_cast<size_t>(params.End());
    const SPartCount *parts[kCountParts];
    for (int k = 0; k < job.partCount; ++k)
        parts[k] = job.partCounts(k);
    for (size_t offset = 0; offset < kChannelLevels; offset += kLevels)
        for (size_t i = offset + first; i < offset + end; ++i) {
            uint32_t sum = 0;
            for (int k = 0; k < job.partCount; ++k)
                sum += parts[k][i];
            job.counts[i] = sum;
        }
    for (int k = 0; k < job.partCount; ++k) {
        const uint32_t *carries = job.partCarries(k);
        for (uint32_t j = 1; j <= carries[0]; ++j) {
            const size_t position = carries[j];
            const size_t level = position % kLevels;
            if (level >= first && level < end)
                job.counts[position] += kCarry;
        }
    }
}

// The parts of a count of the picture's channels (3 x 65,536 levels each,
// twice that when sampled: the sample's follow); parts is left to the caller.
SChannelCount channelCountJob(const uint16_t *picture, unsigned width, unsigned height, size_t pixelStep,
                              bool sampled, bool blocks)
{
    SChannelCount job;
    job.picture = picture;
    job.width = width;
    job.step = pixelStep;
    job.sampled = sampled;
    job.blocks = sampled && blocks;
    job.partCount = std::min(std::max(MP_UI_GetIdealThreadCount(), 1), kCountParts);
    const int h = static_cast<int>(height);
    for (int part = 0, first = 0; part < job.partCount; ++part) {
        const int end = MP_StageTaskEnd(part + 1, h, job.partCount);
        job.partPixels = std::max(job.partPixels, static_cast<size_t>(std::max(end - first, 0)) * width);
        first = end;
    }
    return job;
}

void countParts(const SChannelCount &job, unsigned height)
{
    TaskFuncParams params{};
    params.block = const_cast<SChannelCount *>(&job);
    MP_RunPartStage(countPartTask, params, static_cast<int>(height), job.partCount);
}

// Counts the channels of the picture into counts (3 x 65,536 entries). False
// when the parts' memory is refused (then nothing is counted); leaves counts
// unset when a cancel request dropped tasks, callers then stop.
bool countChannels(const uint16_t *picture, unsigned width, unsigned height, size_t pixelStep, uint32_t *counts)
{
    SChannelCount job = channelCountJob(picture, width, height, pixelStep, false, false);
    job.counts = counts;
    // Kept between runs: on a preview, fresh pages for the parts cost as much
    // as counting.
    const CKeptWorkingMemory parts(static_cast<size_t>(job.partCount) * job.partBytes());
    if (!parts.Data())
        return false;
    job.parts = static_cast<unsigned char *>(parts.Data());
    countParts(job, height);
    TaskFuncParams params{};
    params.block = &job;
    MP_RunTableStage(sumPartsTask, params);
    return true;
}

// The first level of channel c at which the cumulative count of the parts
// (of the sample alone, or of all pixels) reaches target; 65535 when none
// does. The parts must have been counted sampled and in blocks. Only the
// block the level lies in is summed level by level.
int partLevelReaching(const SChannelCount &job, int c, bool sampleOnly, int64_t target)
{
    if (target <= 0)
        return 0;
    const size_t blocksPerHistogram = kLevels / kBlockLevels;
    const size_t sampleHistogram = static_cast<size_t>(3 + c);
    const size_t restHistogram = static_cast<size_t>(c);
    int64_t sum = 0;
    for (size_t b = 0; b < blocksPerHistogram; ++b) {
        int64_t block = 0;
        for (int k = 0; k < job.partCount; ++k) {
            const uint32_t *blocks = job.partBlocks(k);
            block += blocks[sampleHistogram * blocksPerHistogram + b];
            if (!sampleOnly)
                block += blocks[restHistogram * blocksPerHistogram + b];
        }
        if (sum + block < target) {
            sum += block;
            continue;
        }
        // The level lies in this block: its counts, carries included.
        uint32_t counts[kBlockLevels] = {};
        const size_t first = b * kBlockLevels;
        for (int k = 0; k < job.partCount; ++k) {
            const SPartCount *h = job.partCounts(k);
            for (int i = 0; i < kBlockLevels; ++i) {
                counts[i] += h[sampleHistogram * kLevels + first + i];
                if (!sampleOnly)
                    counts[i] += h[restHistogram * kLevels + first + i];
            }
            const uint32_t *carries = job.partCarries(k);
            for (uint32_t j = 1; j <= carries[0]; ++j) {
                const size_t histogram = carries[j] / kLevels;
                const size_t level = carries[j] % kLevels;
                if (level >= first && level < first + kBlockLevels &&
                    (histogram == sampleHistogram || (!sampleOnly && histogram == restHistogram)))
                    counts[level - first] += kCarry;
            }
        }
        for (int i = 0; i < kBlockLevels; ++i) {
            sum += counts[i];
            if (sum >= target)
                return static_cast<int>(first) + i;
        }
        break; // not reached: the block's levels sum to its block count
    }
    return kLevels - 1;
}

bool cancelled() { return MP_UI_GetIsCalculatingCancelRequest() != 0; }

// MP_RGBTransformLevel with its black level 0.975 b and span w - 0.975 b
// given: the table stage forms them once per channel, not once per level.
inline uint16_t transformLevel(int v, float black, float span, float e)
{
    float x = (static_cast<float>(v) * kUnit - black) / span;
    x = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; // NaN counts as 0
    return MP_StoreLevel(65535.0f * MP_pow(x, e));
}

// The integer part of f x n in 64 bits: a float product would lose the
// count's last digits on large pictures.
inline int64_t shareOf(double f, int64_t n) { return static_cast<int64_t>(f * static_cast<double>(n)); }

void postProgress(float share) { C_AddMessage(_category, _progressstart + share * _progressdelta); }

// Exponent of a gamma slider g (0.5 gives 1, 0 gives 1.99, 1 gives 0.01).
float transformExponent(float g)
{
    const float x = 2.0f * (1.0f - MP_SliderFraction(g)) - 1.0f;
    return 1.0f + MP_sign(x) * MP_pow(MP_fabs(x), 1.5f) * 0.99f;
}

// While the automatic transform runs its last step on its source: the parts
// of the source's count. That step's pass reads the tables at the levels the
// source holds only, so only these are formed: on a preview the powers of the
// others cost a sixth of the run. Each task finds the levels present in its
// range from the parts themselves, so that the parts need no summing stage.
// Null otherwise; set and read under the engine lock.
const SChannelCount *s_sourceParts = nullptr;

// The present levels crowd where the picture's tones lie: tasks over ranges
// of levels would take very unequal shares of the powers. So a task's range
// is one of positions, runs of kRunLevels levels dealt out in the order of
// their bit-reversed numbers: the runs of any range of positions lie evenly
// over all levels.
constexpr int kRunLevels = 64; // one word of a part's present levels
constexpr int kRunBits = 10;
static_assert(kRunLevels << kRunBits == kLevels);

int spreadRun(int run)
{
    int spread = 0;
    for (int bit = 0; bit < kRunBits; ++bit)
        spread |= ((run >> bit) & 1) << (kRunBits - 1 - bit);
    return spread;
}

void rgbLevelTables(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    float black[3];
    float span[3];
    for (int c = 0; c < 3; ++c) {
        black[c] = 0.975f * block->rgb_black[c];
        span[c] = block->rgb_white[c] - black[c];
    }
    const auto rgbLevel = [&](int c, int i) {
        rgbLevels[c * kLevels + i] = transformLevel(i, black[c], span[c], block->rgb_exponent[c]);
    };
    const SChannelCount *parts = s_sourceParts;
    if (!parts) {
        for (int c = 0; c < 3; ++c)
            for (int i = params.First(); i < params.End(); ++i)
                rgbLevel(c, i);
        return;
    }
    for (int q = params.First(); q < params.End();) {
        const int offset = q % kRunLevels;
        const int n = std::min(kRunLevels - offset, params.End() - q);
        const int run = spreadRun(q / kRunLevels);
        const uint64_t range = (n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1)) << offset;
        for (int c = 0; c < 3; ++c) {
            const size_t word = static_cast<size_t>(c) * (kLevels / 64) + static_cast<size_t>(run);
            uint64_t present = 0;
            for (int k = 0; k < parts->partCount; ++k)
                present |= parts->partPresence(k)[word];
            for (present &= range; present != 0; present &= present - 1)
                rgbLevel(c, run * kRunLevels + std::countr_zero(present));
        }
        q += n;
    }
}

constexpr int kWeighedLayerRow = 3;
constexpr int kWeighedGeometryRow = 4;
constexpr int kTransformLayerRow = 9;
constexpr int kTransformGeometryRow = 10;
constexpr int kAutoLayerRow = 2;
constexpr int kAutoGeometryRow = 3;

} // namespace

// --- Weighed RGB ---

namespace {

// 1 / 65535 as the formulas write it is MP_LoadPixel's scale.
static_assert(kUnit == MP_INV65535);

// A channel's stretch depends on that channel alone: the stretch pass goes
// through three level tables, each entry the stored stretch of its level
// (below 0 held at 0, above 1 at 65535).
uint16_t weighedLevels[3 * kLevels];

void weighedLevelTables(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    for (int c = 0; c < 3; ++c)
        for (int i = params.First(); i < params.End(); ++i) {
            const float v = (static_cast<float>(i) * kUnit - block->level_black[c]) * block->level_stretch[c];
            weighedLevels[c * kLevels + i] = MP_ColourStoreChannel(v);
        }
}

} // namespace

MP_HOT_TASK void MP_TaskPre_calcPixelWeighedRGB(TaskFuncParams params)
{
    // The composite's result target is the stage's destination (SetPictures).
    mp_colour_point::levelRows<true>(params);
}

int MP_calcPixelWeighedRGB(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    CColourComposite frame(width, height, src, dst, srcItemSize, dstItemSize, p, 1);
    if (!frame.Ready())
        return -1;
    if (width == 0 || height == 0)
        return 0;
    MP_Buffer<uint32_t> counts = MP_MallocArray<uint32_t>(kChannelLevels);
    if (!counts)
        return -1;
    // One pass over the source for the three histograms.
    if (!countChannels(src, width, height, srcItemSize / sizeof(uint16_t), counts.get()))
        return -1;
    if (cancelled())
        return 0;
    const int64_t n = static_cast<int64_t>(width) * height;
    STaskParamsV &block = TaskParamsV;
    for (int c = 0; c < 3; ++c) {
        const float strength = MP_SliderFraction(p->p[c][0]);
        const float fc = 0.0001f + 0.25f * MP_pow(strength, 1.5f);
        const uint32_t *h = counts.get() + static_cast<size_t>(c) * kLevels;
        // The largest level at or below which at most the share fc of the
        // pixels lies; none when more than that are black.
        const int64_t allowed = shareOf(fc, n);
        int64_t sum = 0;
        int level = -1;
        for (int i = 0; i < kLevels; ++i) {
            sum += h[i];
            if (sum > allowed)
                break;
            level = i;
        }
        const float l = level < 0 ? 0.0f : static_cast<float>(level) / 65535.0f;
        block.level_black[c] = l;
        block.level_stretch[c] = 1.0f - l > 0.0f ? 1.0f / (1.0f - l) : 1.0f;
    }
    // The channels are independent: one pass stretches all three.
    uint16_t *target = frame.ResultTarget(p, kWeighedLayerRow, kWeighedGeometryRow);
    block.SetPictures(width, height, src, target, srcItemSize, dstItemSize);
    block.working = target;
    block.level_table = weighedLevels;
    MP_RunTableStage(weighedLevelTables, MP_MakeTaskParams(&block, p));
    MP_RunRowStage(MP_TaskPre_calcPixelWeighedRGB, MP_MakeTaskParams(&block, p), static_cast<int>(height));
    postProgress(0.5f);
    const int result = frame.Finish(p, kWeighedLayerRow, kWeighedGeometryRow);
    postProgress(1.0f);
    return result == MP_RESULT_CANCELLED ? 0 : result;
}

// --- RGB transform ---

uint16_t MP_RGBTransformLevel(int v, float b, float w, float e)
{
    const float black = 0.975f * b;
    return transformLevel(v, black, w - black, e);
}

MP_HOT_TASK void MP_Task_calcPixelRGBTransform_reduced(TaskFuncParams params)
{
    // block.level_table holds the three tables (transformLevels).
    mp_colour_point::levelRows<true>(params);
}

namespace {

// The level tables of the transform whose points and gammas p's rows hold.
// The black and white points and the exponents of the transform whose points
// and gammas p's rows hold.
void transformPoints(const MP_Params *p, float *black, float *white, float *exponent)
{
    for (int c = 0; c < 3; ++c) {
        const float w = 0.999f * MP_SliderFraction(p->p[3 * c + 2][0]) + 0.001f;
        const float b = 0.999f * MP_SliderFraction(p->p[3 * c][0]);
        white[c] = w;
        black[c] = w < b ? w - 0.001f : b;
        exponent[c] = transformExponent(p->p[3 * c + 1][0]);
    }
}

TaskFuncParams transformLevels(STaskParamsV &block, MP_Params *p)
{
    transformPoints(p, block.rgb_black, block.rgb_white, block.rgb_exponent);
    block.level_table = rgbLevels;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(rgbLevelTables, params);
    return params;
}

} // namespace

int MP_calcPixelRGBTransform(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    // The scratch picture is kept between runs, so that a slider move costs
    // no fresh memory; it is asked for also when the pass writes straight
    // into the destination, so that a run either has all it may need or
    // fails before writing.
    auto *working = static_cast<uint16_t *>(MP_UpdateBuffer(static_cast<size_t>(width) * height * dstItemSize));
    if (!working) {
        postProgress(1.0f);
        return -1;
    }
    const int h = static_cast<int>(height);
    if (MP_calcPrepareGeometry(static_cast<int>(width), h, kTransformGeometryRow, p) != 0) {
        postProgress(1.0f);
        return -1;
    }
    STaskParamsV &block = TaskParamsV;
    const bool blend = MP_IsFullBlend(p, kTransformLayerRow);
    block.SetPictures(width, height, src, blend ? working : dst, srcItemSize, dstItemSize);
    TaskFuncParams params = transformLevels(block, p);
    const bool completed = MP_RunColourMainPass(MP_Task_calcPixelRGBTransform_reduced, params, h,
                                                MP_ColourProgressEvery("MP_calcPixelRGBTransform"));
    if (blend && completed) {
        block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
        block.working = working;
        MP_SetLayerFields(block, p, kTransformLayerRow);
        params = MP_MakeTaskParams(&block, p);
        params.SetExtraInt(kTransformGeometryRow);
        MP_RunBlockStage(MP_TaskFinalBlend_calcPixelColour, params, h, false);
    }
    postProgress(1.0f);
    return 0;
}

// --- Automatic RGB transform ---

int MP_AutoRGBTransformSteps(float depth) { return MP_TruncToInt(6.0f * MP_SliderFraction(depth)) + 5; }

int MP_calcPixelAutoRGBTransform(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int steps = MP_AutoRGBTransformSteps(p->p[1][0]);
    CColourComposite frame(width, height, src, dst, srcItemSize, dstItemSize, p, steps);
    if (!frame.Ready())
        return -1;
    if (width == 0 || height == 0)
        return 0;
    // Counts of the source and of its sample (every second pixel of every
    // second row), in one pass; the search reads them from the parts.
    SChannelCount counted = channelCountJob(src, width, height, srcItemSize / sizeof(uint16_t), true, true);
    const CKeptWorkingMemory parts(static_cast<size_t>(counted.partCount) * counted.partBytes());
    if (!parts.Data())
        return -1;
    counted.parts = static_cast<unsigned char *>(parts.Data());
    countParts(counted, height);
    if (cancelled())
        return 0;
    const int64_t n = static_cast<int64_t>(width) * height;
    const int64_t samples = static_cast<int64_t>((height + 1) / 2) * ((width + 1) / 2);
    float black[3];
    float white[3];
    for (int c = 0; c < 3; ++c) {
        black[c] = static_cast<float>(partLevelReaching(counted, c, false, shareOf(0.0025, n))) * kUnit;
        white[c] = static_cast<float>(partLevelReaching(counted, c, false, shareOf(0.99999, n))) * kUnit;
    }
    const int target = MP_TruncToInt(65536.0f * MP_SliderFraction(p->p[0][0]));
    // A step's picture is every source level through the step's level table
    // (the reduced transform: plain layer, no shapes), and that table never
    // falls as the level rises (each operation of MP_RGBTransformLevel keeps
    // the order, the power at a fixed positive exponent too). So the median
    // of a step's sample, the first level its counts reach half the sample
    // at, is the table's entry at the source sample's median: no level below
    // that one maps above the entry, none from it on below. The search thus
    // needs neither a pass over the picture nor the step's whole table.
    const int64_t half = shareOf(0.5, samples);
    int sampleMedian[3];
    for (int c = 0; c < 3; ++c)
        sampleMedian[c] = partLevelReaching(counted, c, true, half);
    float gamma[3] = {0.5f, 0.5f, 0.5f};
    float delta[3] = {0.25f, 0.25f, 0.25f};
    MP_Params &step = frame.StepRecord();
    for (int k = 0; k < steps; ++k) {
        for (int c = 0; c < 3; ++c) {
            step.p[3 * c][0] = black[c];
            step.p[3 * c + 1][0] = gamma[c];
            step.p[3 * c + 2][0] = white[c];
        }
        step.p[kTransformLayerRow][0] = 0.0f;
        step.p[kTransformLayerRow][1] = 100.0f;
        std::memset(step.p[kTransformGeometryRow], 0, sizeof step.p[kTransformGeometryRow]);
        if (k == steps - 1) {
            // Only the last step's picture is the result. A failed step ends
            // the run: Finish then leaves dst as it was rather than blending
            // a working copy that no step wrote.
            s_sourceParts = &counted;
            frame.RunLastStep(MP_calcPixelRGBTransform, src, p, kAutoLayerRow, kAutoGeometryRow);
            s_sourceParts = nullptr;
            break;
        }
        if (cancelled())
            break;
        float stepBlack[3];
        float stepWhite[3];
        float stepExponent[3];
        transformPoints(&step, stepBlack, stepWhite, stepExponent);
        for (int c = 0; c < 3; ++c) {
            // With no count to reach, the first level reaches it.
            const int median =
                half > 0 ? MP_RGBTransformLevel(sampleMedian[c], stepBlack[c], stepWhite[c], stepExponent[c]) : 0;
            gamma[c] += target < median ? -delta[c] : delta[c];
            delta[c] *= 0.5f;
        }
        // The step's share of the progress span ends as a transform run's.
        postProgress(1.0f);
        frame.SkipStep();
    }
    const int result = frame.Finish(p, kAutoLayerRow, kAutoGeometryRow);
    return result == MP_RESULT_CANCELLED ? 0 : result;
}
