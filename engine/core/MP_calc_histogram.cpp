#include "engine/core/MP_calc_histogram.h"

#include "engine/core/MP_calc_draw.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kBackground = 0xFF202020u;
constexpr uint32_t kGridColour = 0xFF606060u;
constexpr int kSamplesPerSide = 150;    // about 150 x 150 samples whatever the picture size
constexpr int kSmoothScale = 64;        // the box filter also scales the counts by 64
constexpr int kIntegerBinLimit = 16383; // wider histograms bin in floating point
constexpr int kPercentileBins = 16384;  // 14-bit luminance

enum EChannel { Red, Green, Blue, Luminance, ChannelCount };

// The target of the histogram: w x n pixels, rows `pitch` pixels apart.
struct SCanvas
{
    uint32_t *pixels;
    int pitch;
    int w;
    int n;

    uint32_t &at(int x, int y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(pitch) + static_cast<size_t>(x)];
    }
};

// Positions of one direction of the grid: the first line and every step-th
// after it (rows go up from the bottom, columns go right from 0). A step of 0
// (a side under 5 pixels) leaves only the first line. Without the full grid
// only the lines on the picture's border are kept.
template <typename Visit>
void GridLines(int size, bool fromEnd, bool full, Visit visit)
{
    const int step = size / 5;
    const int first = fromEnd ? size - 1 : 0;
    const int last = fromEnd ? 0 : size - 1; // the opposite border
    for (int k = 0;; ++k) {
        const int64_t position = fromEnd ? static_cast<int64_t>(first) - static_cast<int64_t>(k) * step
                                         : static_cast<int64_t>(k) * step;
        if (position < 0 || position >= size)
            break;
        const int p = static_cast<int>(position);
        if (full || p == first || p == last)
            visit(p);
        if (step == 0)
            break;
    }
}

// The dotted grid of fifths: every second pixel of each line.
void DrawGrid(const SCanvas &c, bool full)
{
    GridLines(c.n, true, full, [&](int row) {
        for (int x = 0; x < c.w; x += 2)
            c.at(x, row) = kGridColour;
    });
    GridLines(c.w, false, full, [&](int column) {
        for (int y = 0; y < c.n; y += 2)
            c.at(column, y) = kGridColour;
    });
}

inline int32_t Saturated(int64_t v)
{
    return static_cast<int32_t>(std::min<int64_t>(v, std::numeric_limits<int32_t>::max()));
}

// Box filter of radius r over the w bins of h (indexes held to 0..w - 1),
// scaled by 64; scratch holds w values.
void Smooth(int32_t *h, int32_t *scratch, int w, int r)
{
    std::memcpy(scratch, h, static_cast<size_t>(w) * sizeof(int32_t));
    const auto bin = [&](int64_t i) { return static_cast<int64_t>(scratch[std::clamp<int64_t>(i, 0, w - 1)]); };
    int64_t sum = 0;
    for (int64_t k = -r; k <= r; ++k)
        sum += bin(k);
    const int64_t width = 2 * static_cast<int64_t>(r) + 1;
    for (int i = 0; i < w; ++i) {
        h[i] = Saturated(kSmoothScale * sum / width);
        sum += bin(static_cast<int64_t>(i) + r + 1) - bin(static_cast<int64_t>(i) - r);
    }
}

void Accumulate(int32_t *h, int w)
{
    int64_t sum = 0;
    for (int i = 0; i < w; ++i) {
        sum += h[i];
        h[i] = Saturated(sum);
    }
}

// Rows from the bottom that count c covers at scale E in a picture of n rows,
// minus `lift`: int(c / E * n - lift), held to 0..2n + 2 (a spike far above
// the picture is drawn the same as one that ends just above it).
inline int Reach(int32_t c, float E, int n, float lift)
{
    const int v = MP_TruncToInt(static_cast<float>(c) / E * static_cast<float>(n) - lift);
    return std::clamp(v, 0, 2 * n + 2);
}

// Counts the sampled pixels of the picture into the four bin arrays.
void CountSamples(const uint16_t *picture, int width, int height, int w, int32_t *const *bins)
{
    float lr = 0.0f;
    float lg = 0.0f;
    float lb = 0.0f;
    MP_UI_GetLuminanzConvRGB(&lr, &lg, &lb);
    const int rowStep = std::max(4, height / kSamplesPerSide);
    const int columnStep = std::max(4, width / kSamplesPerSide);
    const auto held = [w](int64_t bin) { return static_cast<size_t>(std::clamp<int64_t>(bin, 0, w - 1)); };

    if (w > kIntegerBinLimit) {
        const float fw = static_cast<float>(w);
        const auto toBin = [&](float v) { return held(MP_TruncToInt(v * fw)); };
        for (int y = 0; y < height; y += rowStep) {
            const uint16_t *row = picture + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
            for (int x = 0; x < width; x += columnStep) {
                const uint16_t *p = row + static_cast<size_t>(x) * 3;
                const float r = static_cast<float>(p[0]) / 65536.0f;
                const float g = static_cast<float>(p[1]) / 65536.0f;
                const float b = static_cast<float>(p[2]) / 65536.0f;
                ++bins[Red][toBin(r)];
                ++bins[Green][toBin(g)];
                ++bins[Blue][toBin(b)];
                ++bins[Luminance][toBin(r * lr + g * lg + b * lb)];
            }
        }
        return;
    }
    const int64_t wr = MP_TruncToInt(lr * 256.0f);
    const int64_t wg = MP_TruncToInt(lg * 256.0f);
    const int64_t wb = MP_TruncToInt(lb * 256.0f);
    const int64_t w64 = w;
    for (int y = 0; y < height; y += rowStep) {
        const uint16_t *row = picture + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
        for (int x = 0; x < width; x += columnStep) {
            const uint16_t *p = row + static_cast<size_t>(x) * 3;
            ++bins[Red][held((w64 * p[0]) >> 16)];
            ++bins[Green][held((w64 * p[1]) >> 16)];
            ++bins[Blue][held((w64 * p[2]) >> 16)];
            const int64_t L = (wg * p[1] + wr * p[0] + wb * p[2]) >> 8;
            ++bins[Luminance][held((w64 * L) >> 16)];
        }
    }
}

} // namespace

int MP_UI_calcHistogram(const uint16_t *picture, uint32_t *target, int pitch, int width, int height, int w, int n,
                        int luminance, int red, int green, int blue, int cumulative, int fullGrid)
{
    if (!target)
        return -2;
    if (w <= 0 || n <= 0 || pitch < w)
        return picture ? 0 : -2;

    const SCanvas canvas{target, pitch, w, n};
    for (int y = 0; y < n; ++y)
        std::fill_n(&canvas.at(0, y), w, kBackground);
    const bool full = fullGrid == 1;
    DrawGrid(canvas, full);
    if (!picture)
        return -2;

    // Four bin arrays of w + 1 counts and a scratch array of the same size.
    const size_t binCount = static_cast<size_t>(w) + 1;
    auto *storage = static_cast<int32_t *>(MP_Malloc(binCount * (ChannelCount + 1) * sizeof(int32_t)));
    if (!storage)
        return -1;
    std::memset(storage, 0, binCount * (ChannelCount + 1) * sizeof(int32_t));
    int32_t *bins[ChannelCount];
    for (int c = 0; c < ChannelCount; ++c)
        bins[c] = storage + binCount * static_cast<size_t>(c);
    int32_t *scratch = storage + binCount * ChannelCount;

    if (width > 0 && height > 0)
        CountSamples(picture, width, height, w, bins);

    const int radius = w < 50 ? 0 : std::max(1, w / kSamplesPerSide);
    for (int32_t *h : bins) {
        if (radius > 0)
            Smooth(h, scratch, w, radius);
        if (cumulative)
            Accumulate(h, w);
    }

    const bool enabled[ChannelCount] = {red != 0, green != 0, blue != 0, luminance != 0};

    // Scale from the inner bins only: the outer ones collect the clipped pixels.
    int32_t E = 1;
    const int firstInner = radius + 1;
    const int lastInner = std::max(w - radius - 2, firstInner);
    for (int c = 0; c < ChannelCount; ++c) {
        if (!enabled[c])
            continue;
        for (int i = firstInner; i <= lastInner; ++i)
            E = std::max(E, bins[c][i]);
    }
    const float scale = static_cast<float>(E);

    // Areas: the colour areas mixed additively over the background, the
    // luminance area in grey from black at the left to white at the right.
    for (int j = 0; j < w; ++j) {
        int top[ChannelCount];
        int highest = n;
        for (int c = 0; c < ChannelCount; ++c) {
            top[c] = enabled[c] ? n - std::min(Reach(bins[c][j], scale, n, 0.0f), n) : n;
            if (enabled[c])
                highest = std::min(highest, top[c]);
        }
        const uint32_t v = static_cast<uint32_t>(static_cast<float>(j) / static_cast<float>(w) * 255.0f);
        const int lumTop = top[Luminance];
        for (int y = highest; y < lumTop; ++y) {
            uint32_t &p = canvas.at(j, y);
            uint32_t rgb[3] = {(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu};
            for (int c = Red; c <= Blue; ++c)
                if (y >= top[c])
                    rgb[c] = std::min(rgb[c] + v, 255u);
            p = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
        }
        const uint32_t grey = 0xFF000000u | (v << 16) | (v << 8) | v;
        for (int y = lumTop; y < n; ++y)
            canvas.at(j, y) = grey;
    }

    // Curves, later ones over earlier ones.
    static const int kCurveColours[ChannelCount][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    const float fn = static_cast<float>(n);
    for (int c = 0; c < ChannelCount; ++c) {
        if (!enabled[c])
            continue;
        const int *colour = kCurveColours[c];
        for (int j = 0; j + 1 < w; ++j) {
            const float ya = fn - static_cast<float>(Reach(bins[c][j], scale, n, 0.9f));
            const float yb = fn - static_cast<float>(Reach(bins[c][j + 1], scale, n, 0.9f));
            MP_lineToArgbPitchBuffer(target, pitch, w, n, colour[0], colour[1], static_cast<float>(j), ya,
                                     static_cast<float>(j + 1), yb, colour[2]);
        }
    }

    DrawGrid(canvas, full);
    std::free(storage);
    return 0;
}

namespace {

struct SPercentileJob
{
    const uint16_t *picture;
    int width;
    int64_t wr, wg, wb;
    uint32_t *bins;     // part 0's
    uint32_t *partBins; // kPercentileBins for each further part
};

void countPercentileRows(const SPercentileJob &job, uint32_t *bins, int first, int end)
{
    const size_t rowValues = static_cast<size_t>(job.width) * 3;
    const uint16_t *p = job.picture + static_cast<size_t>(first) * rowValues;
    const uint16_t *const stop = job.picture + static_cast<size_t>(end) * rowValues;
    for (; p < stop; p += 3) {
        const int64_t bin = (job.wg * p[1] + job.wr * p[0] + job.wb * p[2]) >> 16;
        ++bins[std::clamp<int64_t>(bin, 0, kPercentileBins - 1)];
    }
}

void percentileCountTask(TaskFuncParams params)
{
    const auto *job = static_cast<const SPercentileJob *>(params.block);
    const int part = params.PartIndex();
    uint32_t *bins = part == 0 ? job->bins : job->partBins + static_cast<size_t>(part - 1) * kPercentileBins;
    countPercentileRows(*job, bins, params.First(), params.End());
}

} // namespace

int MP_UI_CalcHistogramPercentil(const uint16_t *picture, int width, int height, float *level1, float *level2,
                                 float *level3, float f1, float f2, float f3)
{
    if (!picture)
        return -2;
    float *const outputs[3] = {level1, level2, level3};
    const float fractions[3] = {f1, f2, f3};
    float levels[3] = {0.0f, 0.0f, 0.0f};

    if (width > 0 && height > 0) {
        uint32_t bins[kPercentileBins] = {};
        float lr = 0.0f;
        float lg = 0.0f;
        float lb = 0.0f;
        MP_UI_GetLuminanzConvRGB(&lr, &lg, &lb);
        const int64_t wr = MP_TruncToInt(lr * 16384.0f);
        const int64_t wg = MP_TruncToInt(lg * 16384.0f);
        const int64_t wb = MP_TruncToInt(lb * 16384.0f);
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        SPercentileJob job{picture, width, wr, wg, wb, bins, nullptr};
        // Each part counts its rows into bins of its own; the sums are the
        // same integers whatever the split.
        const int parts = std::min(MP_UI_GetIdealThreadCount(), height);
        MP_Buffer<uint32_t> partBins =
            parts > 1 ? MP_MallocArray<uint32_t>(static_cast<size_t>(parts - 1) * kPercentileBins) : nullptr;
        if (partBins) {
            job.partBins = partBins.get();
            std::memset(job.partBins, 0, static_cast<size_t>(parts - 1) * kPercentileBins * sizeof(uint32_t));
            MP_RunPartStage(percentileCountTask, MP_MakeTaskParams(&job, nullptr), height, parts);
            for (int part = 0; part + 1 < parts; ++part) {
                const uint32_t *counted = job.partBins + static_cast<size_t>(part) * kPercentileBins;
                for (int i = 0; i < kPercentileBins; ++i)
                    bins[i] += counted[i];
            }
        } else {
            countPercentileRows(job, bins, 0, height);
        }

        // Targets int(N * f); a fraction that is not a number is never reached.
        const int64_t N = static_cast<int64_t>(count);
        int64_t targets[3];
        bool open[3];
        for (int k = 0; k < 3; ++k) {
            const float f = fractions[k];
            open[k] = f == f;
            const float t = static_cast<float>(N) * MP_clamp(f, -1.0f, 2.0f);
            targets[k] = open[k] ? static_cast<int64_t>(t) : 0;
        }
        int64_t running = 0;
        for (int i = 0; i < kPercentileBins; ++i) {
            running += bins[i];
            if (i == 0)
                continue; // a level of 0 stays open until the next bin
            for (int k = 0; k < 3; ++k) {
                if (open[k] && running >= targets[k]) {
                    levels[k] = static_cast<float>(i) / static_cast<float>(kPercentileBins);
                    open[k] = false;
                }
            }
        }
    }
    for (int k = 0; k < 3; ++k)
        if (outputs[k])
            *outputs[k] = levels[k];
    return 0;
}
