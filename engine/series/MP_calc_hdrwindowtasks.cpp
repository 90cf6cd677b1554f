// The window tasks and 4-neighbour tasks of the range-weighted windowed
// weight-map operators. They read the planes and tables their entry's
// earlier stages wrote and write their rows of the map.
//
// A window task takes, for every pixel, the weighted mean of one term over
// the clipped window (every step-th row and column) and multiplies it by the
// operator's centre factor; the 4-neighbour tasks do the same over the pixel's
// four neighbours, clamped at the border. Where the terms of equal
// neighbours do not vanish (lumrgb, lumentropy) the mean is accumulated as
// the centre's term plus the weighted mean of the differences to it, so that
// a neighbourhood of equal terms gives exactly that term whatever the number
// of neighbours and their weights.

#include "engine/series/MP_calc_hdr.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_tables.h"

#include <cstddef>
#include <cstdlib>

using namespace hdrwindow;

namespace {

struct STaskFrame
{
    const MP_Params *p;
    const STaskParamsV *block;
    int width;
    int height;

    explicit STaskFrame(const TaskFuncParams &params)
        : p(static_cast<const MP_Params *>(params.aux)), block(static_cast<const STaskParamsV *>(params.block)),
          width(block->width), height(block->height)
    {
    }

    ptrdiff_t Index(int x, int y) const { return static_cast<ptrdiff_t>(y) * width + x; }
    uint16_t *MapRow(int y) const { return block->destination + static_cast<size_t>(y) * static_cast<size_t>(width); }

    // Calls visit(pixel index, spatial factor) for every visited pixel of the
    // clipped window of (x, y).
    template <typename Visit>
    void ForEachInWindow(int x, int y, Visit &&visit) const
    {
        const int s = block->step;
        MP_HDRForEachWindowRow(p, x, y, width, height, block->radius, s, [&](int dy, int dxFirst, int dxLast) {
            const float *spatial = &localexp[MP_MAX_KERNEL_HEIGHT + dy][MP_MAX_KERNEL_HEIGHT];
            const ptrdiff_t row = Index(x, y + dy);
            for (int dx = dxFirst; dx <= dxLast; dx += s)
                visit(row + dx, spatial[dx]);
        });
    }

    // The four neighbours of (x, y), up, left, right, down, clamped to the
    // picture: at the border the pixel itself (or its own row) stands in.
    void Neighbours(int x, int y, ptrdiff_t n[4]) const
    {
        const ptrdiff_t row = Index(0, y);
        n[0] = Index(x, y > 0 ? y - 1 : 0);
        n[1] = row + (x > 0 ? x - 1 : 0);
        n[2] = row + (x < width - 1 ? x + 1 : width - 1);
        n[3] = Index(x, y < height - 1 ? y + 1 : height - 1);
    }

    // The spatial factors of the centre and of a direct neighbour, filled by
    // the entry for radius 1.
    float CentreFactor() const { return localexp[MP_MAX_KERNEL_HEIGHT][MP_MAX_KERNEL_HEIGHT]; }
    float NeighbourFactor() const { return localexp[MP_MAX_KERNEL_HEIGHT][MP_MAX_KERNEL_HEIGHT + 1]; }
};

// Σwt / Σw, and 0 for a window without weight (or a NaN sum).
inline float WeightedMean(float sumWT, float sumW) { return sumW > 0.0f ? sumWT / sumW : 0.0f; }

// The range weights R by difference: R(d) at range[d] for d = a - b.
inline const float *RangeTable() { return MP_temp4_table + 65536; }
inline const float *SignedTable(const float *table) { return table + 65536; }

// lumrgb's term of a channel spread against the centre's reciprocal
// luminance: (4 ratio / 65535)^bp from MP_temp_table.
inline float SpreadTerm(int32_t spread, float reciprocal)
{
    return MP_temp_table[MP_TruncToIndex(static_cast<float>(spread) * reciprocal, MP_TABLE_SIZE)];
}

// loglinear's term of a difference of logarithms: the powered square from
// the power table, the index clamped (differences of one or more give 1).
inline float LogTerm(const float *power, float logDifference)
{
    return power[MP_TruncToIndex(MP_fabs(logDifference) * static_cast<float>(kPowerTableSize - 1), kPowerTableSize)];
}

// lumentropy's term of neighbour level ln against the centre level l0: the
// powered sum of its entropy term and the tenth root of the difference.
inline float EntropyTerm(int l0, int ln)
{
    const float sum = MP_temp2_table[ln] + SignedTable(MP_temp_table)[l0 - ln];
    return MP_temp3_table[MP_TruncToIndex(sum * 32767.5f, MP_TABLE_SIZE)];
}

} // namespace

// ---------------------------------------------------------------------------
// linear: the mean of the powered difference of the exposure-adjusted
// luminance, every neighbour counting 1.

void MP_Task_calcPixelHDRlinear(TaskFuncParams params)
{
    const STaskFrame f(params);
    const uint16_t *lum = f.block->lum_plane;
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = f.MapRow(y);
        for (int x = 0; x < f.width; ++x) {
            const int centre = lum[f.Index(x, y)];
            const int *difference = MP_itemp_table + 65536 - MP_itemp2_table[centre];
            int64_t sum = 0;
            int count = 0;
            f.ForEachInWindow(x, y, [&](ptrdiff_t n, float) {
                sum += difference[MP_itemp2_table[lum[n]]];
                ++count;
            });
            const float sumT = static_cast<float>(sum) / 65535.0f;
            out[x] = MP_HDRWeight(WeightedMean(MP_temp2_table[centre] * sumT, static_cast<float>(count)));
        }
    }
}

void MP_Task_calcPixelHDRlinear_size1(TaskFuncParams params)
{
    const STaskFrame f(params);
    const uint16_t *lum = f.block->lum_plane;
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = f.MapRow(y);
        for (int x = 0; x < f.width; ++x) {
            const int centre = lum[f.Index(x, y)];
            const int *difference = MP_itemp_table + 65536 - MP_itemp2_table[centre];
            ptrdiff_t n[4];
            f.Neighbours(x, y, n);
            int64_t sum = 0;
            for (const ptrdiff_t i : n)
                sum += difference[MP_itemp2_table[lum[i]]];
            out[x] = MP_HDRWeight(static_cast<float>(sum) * (1.0f / 16383.0f) * MP_temp2_table[centre]);
        }
    }
}

// ---------------------------------------------------------------------------
// lumrgb: the weighted mean of the powered ratio of a neighbour's channel
// spread to the centre's luminance.

void MP_Task_calcPixelHDRlumrgb(TaskFuncParams params)
{
    const STaskFrame f(params);
    const STaskParamsV *block = f.block;
    const auto *pair = static_cast<const int32_t *>(block->pair_plane);
    const size_t step = block->SourceStep();
    const float lr = f.p->lumr;
    const float lg = f.p->lumg;
    const float lb = f.p->lumb;
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = f.MapRow(y);
        const uint16_t *px = block->SourceRow(y);
        for (int x = 0; x < f.width; ++x, px += step) {
            const float l0 = (px[0] * lr + px[1] * lg + px[2] * lb) / 65535.0f;
            const int h = MP_TruncToIndex(l0 * 65535.0f, MP_TABLE_SIZE);
            const float reciprocal = 1.0f / (l0 + 0.001f);
            const float *range = RangeTable() + h;
            const float t0 = SpreadTerm(pair[2 * f.Index(x, y) + 1], reciprocal);
            float sumW = 0.0f;
            float sumWT = 0.0f;
            f.ForEachInWindow(x, y, [&](ptrdiff_t n, float spatial) {
                const float w = spatial * range[-pair[2 * n]];
                sumW += w;
                sumWT += w * (SpreadTerm(pair[2 * n + 1], reciprocal) - t0);
            });
            const float v = sumW > 0.0f ? (1.0f - MP_fabs(block->day_night - l0)) * block->weight_gain
                                              * (t0 + sumWT / sumW)
                                        : 0.0f;
            out[x] = MP_HDRWeight(v);
        }
    }
}

void MP_Task_calcPixelHDRlumrgb_size1(TaskFuncParams params)
{
    const STaskFrame f(params);
    const auto *pair = static_cast<const int32_t *>(f.block->pair_plane);
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = f.MapRow(y);
        for (int x = 0; x < f.width; ++x) {
            const ptrdiff_t c = f.Index(x, y);
            const int l0 = pair[2 * c];
            const float *range = RangeTable() + l0;
            const float reciprocal = range[0]; // 1 / (l0 / 65535 + 0.001)
            const float t0 = SpreadTerm(pair[2 * c + 1], reciprocal);
            ptrdiff_t n[4];
            f.Neighbours(x, y, n);
            float sumR = 0.0f;
            float sumRT = 0.0f;
            for (const ptrdiff_t i : n) {
                const float r = range[-pair[2 * i]];
                sumR += r;
                sumRT += r * (SpreadTerm(pair[2 * i + 1], reciprocal) - t0);
            }
            const float v = sumR > 0.0f ? MP_temp5_table[l0] * (t0 + sumRT / sumR) : 0.0f;
            out[x] = MP_HDRWeight(v);
        }
    }
}

// ---------------------------------------------------------------------------
// loglinear: the weighted mean of the powered squared difference of the
// base-2 logarithms of the exposure-adjusted luminance. A neighbour's range
// weight follows the difference of the logarithms (LogRangeWeight), the same
// in the window and in the 4-neighbour task.

void MP_Task_calcPixelHDRloglinear(TaskFuncParams params)
{
    const STaskFrame f(params);
    const STaskParamsV *block = f.block;
    const auto *pair = static_cast<const float *>(block->pair_plane);
    const float *power = block->power_table;
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = f.MapRow(y);
        for (int x = 0; x < f.width; ++x) {
            const ptrdiff_t c = f.Index(x, y);
            const float a0 = pair[2 * c];
            const float log0 = pair[2 * c + 1];
            float sumW = 0.0f;
            float sumWT = 0.0f;
            f.ForEachInWindow(x, y, [&](ptrdiff_t n, float spatial) {
                const float d = pair[2 * n + 1] - log0;
                const float w = spatial * LogRangeWeight(d);
                sumW += w;
                sumWT += w * LogTerm(power, d);
            });
            const float factor = (1.0f - MP_fabs(block->day_night - a0)) * block->weight_gain * 150.0f;
            const float v = WeightedMean(factor * sumWT, sumW);
            out[x] = RootWeight(MP_sqrt(MP_sqrt(UnitValue(v))));
        }
    }
}

void MP_Task_calcPixelHDRloglinear_size1(TaskFuncParams params)
{
    const STaskFrame f(params);
    const STaskParamsV *block = f.block;
    const auto *pair = static_cast<const float *>(block->pair_plane);
    const float *power = block->power_table;
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = f.MapRow(y);
        for (int x = 0; x < f.width; ++x) {
            const ptrdiff_t c = f.Index(x, y);
            const float a0 = pair[2 * c];
            const float log0 = pair[2 * c + 1];
            ptrdiff_t n[4];
            f.Neighbours(x, y, n);
            float sumW = 0.0f;
            float sumWP = 0.0f;
            for (const ptrdiff_t i : n) {
                const float d = pair[2 * i + 1] - log0;
                const float w = LogRangeWeight(d);
                sumW += w;
                sumWP += w * LogTerm(power, d);
            }
            const float factor = (1.0f - MP_fabs(block->day_night - a0)) * 150.0f * block->weight_gain;
            const float v = WeightedMean(factor * sumWP, sumW);
            out[x] = RootWeight(MP_sqrt(MP_sqrt(UnitValue(v))));
        }
    }
}

// ---------------------------------------------------------------------------
// quadriclinear: the weighted mean of the powered fourth power of the
// adjusted-luminance difference; MP_temp_table holds weight times term.

void MP_Task_calcPixelHDRquadriclinear(TaskFuncParams params)
{
    const STaskFrame f(params);
    const uint16_t *lum = f.block->lum_plane;
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = f.MapRow(y);
        for (int x = 0; x < f.width; ++x) {
            const int l0 = lum[f.Index(x, y)];
            const float *range = RangeTable() + l0;
            const float *weighted = SignedTable(MP_temp_table) + l0;
            float sumW = 0.0f;
            float sumWT = 0.0f;
            f.ForEachInWindow(x, y, [&](ptrdiff_t n, float spatial) {
                const int ln = lum[n];
                sumW += spatial * range[-ln];
                sumWT += spatial * weighted[-ln];
            });
            const float v = WeightedMean(MP_temp5_table[l0] * sumWT, sumW);
            out[x] = RootWeight(MP_sqrt(MP_sqrt(MP_sqrt(UnitValue(v)))));
        }
    }
}

void MP_Task_calcPixelHDRquadriclinear_size1(TaskFuncParams params)
{
    const STaskFrame f(params);
    const uint16_t *lum = f.block->lum_plane;
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = f.MapRow(y);
        for (int x = 0; x < f.width; ++x) {
            const int l0 = lum[f.Index(x, y)];
            const float *range = RangeTable() + l0;
            const float *weighted = SignedTable(MP_temp_table) + l0;
            ptrdiff_t n[4];
            f.Neighbours(x, y, n);
            float sumR = 0.0f;
            float sumT = 0.0f;
            for (const ptrdiff_t i : n) {
                sumR += range[-lum[i]];
                sumT += weighted[-lum[i]];
            }
            const float v = WeightedMean(MP_temp5_table[l0] * sumT, sumR);
            out[x] = RootWeight(MP_sqrt(MP_sqrt(MP_sqrt(UnitValue(v)))));
        }
    }
}

// ---------------------------------------------------------------------------
// satlig: the weighted mean of the powered differences of the brightest
// channel and of the min/max ratio.

void MP_Task_calcPixelHDRsatlig(TaskFuncParams params)
{
    const STaskFrame f(params);
    const uint16_t *lum = f.block->lum_plane;
    const auto *pair = static_cast<const int32_t *>(f.block->pair_plane);
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = f.MapRow(y);
        for (int x = 0; x < f.width; ++x) {
            const ptrdiff_t c = f.Index(x, y);
            const int l0 = lum[c];
            const float *range = RangeTable() + l0;
            const float *brightest = SignedTable(MP_temp_table) - pair[2 * c];
            const float *saturation = SignedTable(MP_temp_table) - pair[2 * c + 1];
            float sumW = 0.0f;
            float sumWT = 0.0f;
            f.ForEachInWindow(x, y, [&](ptrdiff_t n, float spatial) {
                const float w = spatial * range[-lum[n]];
                sumW += w;
                sumWT += w * (brightest[pair[2 * n]] + saturation[pair[2 * n + 1]]);
            });
            const float v = WeightedMean(MP_temp5_table[l0] * sumWT, sumW);
            out[x] = RootWeight(MP_sqrt(UnitValue(v)));
        }
    }
}

void MP_Task_calcPixelHDRsatlig_size1(TaskFuncParams params)
{
    const STaskFrame f(params);
    const uint16_t *lum = f.block->lum_plane;
    const auto *pair = static_cast<const int32_t *>(f.block->pair_plane);
    const float s0 = f.CentreFactor();
    const float s1 = f.NeighbourFactor();
    const float r0 = RangeTable()[0];
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = f.MapRow(y);
        for (int x = 0; x < f.width; ++x) {
            const ptrdiff_t c = f.Index(x, y);
            const int l0 = lum[c];
            const float *range = RangeTable() + l0;
            const float *brightest = SignedTable(MP_temp_table) - pair[2 * c];
            const float *saturation = SignedTable(MP_temp_table) - pair[2 * c + 1];
            ptrdiff_t n[4];
            f.Neighbours(x, y, n);
            float sumR = 0.0f;
            float sumRT = 0.0f;
            for (const ptrdiff_t i : n) {
                const float r = range[-lum[i]];
                sumR += r;
                sumRT += r * (brightest[pair[2 * i]] + saturation[pair[2 * i + 1]]);
            }
            const float v = WeightedMean(MP_temp5_table[l0] * s1 * sumRT, s1 * sumR + s0 * r0);
            out[x] = RootWeight(MP_sqrt(UnitValue(v)));
        }
    }
}

// ---------------------------------------------------------------------------
// lumentropy: the weighted mean of the powered sum of a neighbour's entropy
// term and the tenth root of its difference to the centre.

void MP_Task_calcPixelHDRlumentropy(TaskFuncParams params)
{
    const STaskFrame f(params);
    const STaskParamsV *block = f.block;
    const uint16_t *lum = block->lum_plane;
    // The day-night level as a 16-bit value; differences to it are taken in
    // 64 bits, since a damaged day-night value saturates the level.
    const int64_t d0 = MP_TruncToInt(65535.0f * block->day_night);
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = f.MapRow(y);
        for (int x = 0; x < f.width; ++x) {
            const int l0 = lum[f.Index(x, y)];
            const float *range = RangeTable() + l0;
            const float t0 = EntropyTerm(l0, l0);
            float sumW = 0.0f;
            float sumWT = 0.0f;
            f.ForEachInWindow(x, y, [&](ptrdiff_t n, float spatial) {
                const int ln = lum[n];
                const float w = spatial * range[-ln];
                sumW += w;
                sumWT += w * (EntropyTerm(l0, ln) - t0);
            });
            const float distance = static_cast<float>(std::llabs(d0 - l0));
            const float factor = (1.0f - distance / 65535.0f) * block->weight_gain;
            const float v = sumW > 0.0f ? factor * (t0 + sumWT / sumW) : 0.0f;
            out[x] = MP_HDRWeight(v);
        }
    }
}

void MP_Task_calcPixelHDRlumentropy_size1(TaskFuncParams params)
{
    const STaskFrame f(params);
    const uint16_t *lum = f.block->lum_plane;
    const float s0 = f.CentreFactor();
    const float s1 = f.NeighbourFactor();
    const float r0 = RangeTable()[0];
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = f.MapRow(y);
        for (int x = 0; x < f.width; ++x) {
            const int l0 = lum[f.Index(x, y)];
            const float *range = RangeTable() + l0;
            const float t0 = EntropyTerm(l0, l0);
            ptrdiff_t n[4];
            f.Neighbours(x, y, n);
            float sumR = 0.0f;
            float sumRT = 0.0f;
            for (const ptrdiff_t i : n) {
                const float r = range[-lum[i]];
                sumR += r;
                sumRT += r * (EntropyTerm(l0, lum[i]) - t0);
            }
            // The centre's own share s0 R(0) T0 is the shift t0 itself, so it
            // adds nothing to the sum of differences.
            const float total = s1 * sumR + s0 * r0;
            const float v = total > 0.0f ? MP_temp5_table[l0] * (t0 + s1 * sumRT / total) : 0.0f;
            out[x] = MP_HDRWeight(v);
        }
    }
}
