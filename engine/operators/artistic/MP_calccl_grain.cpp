/*
 * Adds three kinds of grain to a 16-bit RGB picture: hashed noise that is then blurred, noise
 * summed over growing picture sizes, and textured cells drawn into seven interleaved maps. An
 * entry function takes the engine lock, prepares geometry, fills the curve tables, builds its
 * noise in the scratch buffer and then runs the main pass. That pass looks up a weight by pixel
 * luminance and blends towards the clamped sum of source and noise, through small noise functors
 * that hide how the noise is stored. The stages communicate through the global TaskParamsV block,
 * the shared tables and the random streams, so the order of the calls matters and the lock must be
 * held throughout.
 */
#include "engine/operators/artistic/MP_calccl_artistic.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A map value that adds no grain: every byte 0x7F, so a map is filled with memset.
constexpr int kNeutral = 32639;
// The number of maps, of random streams and of parts in the map stage, and also the stride between
// neighbouring pixels in the interleaved buffer. These uses must agree.
constexpr int kAnalogMaps = 7;

// Rows of the three operators.
constexpr int kAddCurveRow = 2, kAddLayerRow = 3, kAddGeometryRow = 4;
constexpr int kFractalCurveRow = 3, kFractalLayerRow = 4, kFractalGeometryRow = 5;
constexpr int kAnalogCurveRow = 4, kAnalogColourRow = 5, kAnalogLayerRow = 6, kAnalogGeometryRow = 7;

// The analogue grain's cells are drawn column by column from tables of this
// many entries; a cell spans at most floor(2L) + 2 columns, so the cell size
// is held to 31 (a preview scaling factor up to 1 gives at most 11).
constexpr int kCellColumns = 64;
constexpr float kLargestCell = 31.0f;

// Luminance of the grain weight: (int(lumr 16383) R + ...) >> 14, low 16 bits.
struct SLumWeights
{
    // The fields are 64 bits wide because a weight of 16383 times a level of 65535 is already
    // about 1.07e9, and three such products can pass the int range.
    int64_t r, g, b;
};

SLumWeights lumWeights(const MP_Params *p)
{
    return SLumWeights{MP_TruncToInt(p->lumr * 16383.0f), MP_TruncToInt(p->lumg * 16383.0f),
                       MP_TruncToInt(p->lumb * 16383.0f)};
}

// With weights that sum to at most 16383 the result stays below 65536. The mask keeps it a valid
// index into the 65536-entry weight tables for other weights too.
inline int grainLuminance(const SLumWeights &w, const uint16_t *s)
{
    return static_cast<int>(((w.r * s[0] + w.g * s[1] + w.b * s[2]) >> 14) & 0xFFFF);
}

// Keeps a level with noise added inside 0..65535, so the later cast to uint16_t cannot wrap a
// bright pixel to black.
inline int clampLevel(int v) { return v < 0 ? 0 : (v > 65535 ? 65535 : v); }

// Noise sources of the main tasks, by pixel index.
// The noise is held shifted left while it is blurred (MP_AddGrainNoiseShift);
// the division truncates towards zero as the blur's means do.
struct SAddNoise
{
    const int16_t *noise;
    int shift;
    void operator()(size_t i, int n[3]) const
    {
        // A right shift alone rounds down, so negative values first get (1 << shift) - 1 added.
        // With shift 3, -9 becomes -2 and then -1, as -9 / 8 does; the bare shift would give -2
        // and pull the grain towards dark.
        const int v = noise[i];
        n[0] = n[1] = n[2] = (v + ((v >> 31) & ((1 << shift) - 1))) >> shift;
    }
};

struct SFractalNoise
{
    const uint16_t *map;
    // Centres the map on zero: an untouched value of 32639 gives no change, and the result ranges
    // from -32639 to 32896.
    void operator()(size_t i, int n[3]) const { n[0] = n[1] = n[2] = static_cast<int>(map[i]) - kNeutral; }
};

// Reads seven neighbouring map values per pixel and scales their sum by a separate weight for each
// channel, which is how the grain gets its colour.
struct SAnalogNoise
{
    const uint16_t *maps;
    const int *weights;
    void operator()(size_t i, int n[3]) const
    {
        const uint16_t *m = maps + i * kAnalogMaps;
        // Starting at minus seven neutral values (-228473) makes the sum zero for a pixel that no
        // cell has touched.
        int64_t sum = -static_cast<int64_t>(kAnalogMaps) * kNeutral;
        for (int k = 0; k < kAnalogMaps; ++k)
            sum += m[k];
        // The weights are in units of 1/16384, so 16384 passes the sum on unchanged. The product
        // needs 64 bits, as 228473 * 16384 is about 3.7e9.
        for (int c = 0; c < 3; ++c)
            n[c] = static_cast<int>((static_cast<int64_t>(weights[c]) * sum) >> 14);
    }
};

// The integer main pass for frames without full blending: it looks at neither shapes, layer method
// nor opacity. The noise functor is a template argument, so the call in the inner loop can be
// inlined.
template <typename Noise>
void reducedRows(TaskFuncParams params, const Noise &noise)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SLumWeights lum = lumWeights(p);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        // The noise is indexed over the whole frame and not from the start of the task's range, so
        // the index is computed anew for each row.
        size_t i = static_cast<size_t>(y) * static_cast<size_t>(block->width);
        for (int x = 0; x < block->width; ++x, ++i, s += srcStep, d += dstStep) {
            // The weight comes from the source luminance before grain, in units of 1/16384, so the
            // curve decides which tones receive grain.
            const int w = MP_itemp_table[grainLuminance(lum, s)];
            int n[3];
            noise(i, n);
            const int c0 = s[0], c1 = s[1], c2 = s[2];
            // The noisy level is clamped before the blend, not after. With w = 8192, a level of
            // 40000 and noise of 2000, the result is (8192 * 42000 + 8192 * 40000) >> 14 = 41000.
            // For w within 0..16384 the sum stays below 2^30 and fits an int.
            d[0] = static_cast<uint16_t>((w * clampLevel(c0 + n[0]) + (16384 - w) * c0) >> 14);
            d[1] = static_cast<uint16_t>((w * clampLevel(c1 + n[1]) + (16384 - w) * c1) >> 14);
            d[2] = static_cast<uint16_t>((w * clampLevel(c2 + n[2]) + (16384 - w) * c2) >> 14);
        }
    }
}

// The float counterpart of reducedRows for frames that need shapes, a layer method or opacity.
// Both clamp the noisy level in integers first, so the grain itself is the same before the layer
// is applied.
template <typename Noise>
void fullRows(TaskFuncParams params, const Noise &noise)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SLumWeights lum = lumWeights(p);
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        size_t i = static_cast<size_t>(y) * static_cast<size_t>(block->width);
        for (int x = 0; x < block->width; ++x, ++i, s += srcStep, d += dstStep) {
            float o;
            // A pixel for which this returns false gets nothing further from this loop. Otherwise
            // o carries the shape's value on to MP_FinishPixel. The loop header still advances i,
            // s and d, so the noise stays aligned with the picture.
            if (!MP_Shapes::InsideShapes(p, block, x, y, s, d, o))
                continue;
            // The float table is used here and its integer copy in reducedRows; curveTables fills
            // both from the same curve.
            const float k = MP_temp_table[grainLuminance(lum, s)];
            int n[3];
            noise(i, n);
            const MP_RGBf f = MP_LoadPixel(s);
            const float g0 = static_cast<float>(clampLevel(s[0] + n[0])) * MP_INV65535;
            const float g1 = static_cast<float>(clampLevel(s[1] + n[1])) * MP_INV65535;
            const float g2 = static_cast<float>(clampLevel(s[2] + n[2])) * MP_INV65535;
            const MP_RGBf e{f.r * (1.0f - k) + g0 * k, f.g * (1.0f - k) + g1 * k, f.b * (1.0f - k) + g2 * k};
            MP_FinishPixel(s, e, block->layer_method, block->opacity, o, d);
        }
    }
}

// Fills the weight tables for one task's range. The integer table is derived from the float one,
// so the curve has to be evaluated first; a curve value of 0.5 becomes 8192.
void curveTables(TaskFuncParams params, int row)
{
    MP_TaskCurveTable(params, MP_temp_table, row);
    // The tables are indexed by 16-bit luminance, so the range is cut to 0..65535 before the
    // integer copy is written.
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), 65536);
    for (int i = first; i < end; ++i)
        MP_itemp_table[i] = static_cast<int>(MP_temp_table[i] * 16384.0f);
}

// Streams 0..count-1 from the engine seed 0x12345678 (after `discard` draws):
// two draws each as the stream's start, then `warmups` times the stream's
// state replaced by two of its own draws, so that the pattern slider picks
// another grain.
void seedGrainStreams(int count, int discard, int warmups)
{
    MP_UI_SetRandomSeed(0x12345678);
    for (int i = 0; i < discard; ++i)
        MP_rand();
    for (int j = 0; j < count; ++j) {
        // The two draws stand in separate statements because their order is part of the result;
        // within one expression the compiler could choose either order.
        const int r1 = MP_rand();
        const int r2 = MP_rand();
        // Two 15-bit halves give at most (32767 << 16) + 32767 = 2147450879, which still fits a
        // signed int.
        MP_UI_SetArrayRandomSeed(j, ((r1 & 32767) << 16) + (r2 & 32767));
        for (int i = 0; i < warmups; ++i) {
            const int q1 = MP_ArrayRand(j);
            const int q2 = MP_ArrayRand(j);
            // Both draws are taken before the state is replaced, since each MP_ArrayRand call
            // works on the stream that is overwritten here.
            MP_arrayrandomseed[j] = ((q1 & 32767) << 16) + (q2 & 32767);
        }
    }
}

// The main pass of a grain operator, reduced or full by the frame's rule.
void runMainPass(const char *kernel, MP_TaskFunction reduced, MP_TaskFunction full, TaskFuncParams params,
                 MP_Params *p, int layerRow, int height)
{
    // The layer fields go into the shared block before the tasks start, because the full pass
    // reads the layer method and opacity from there.
    MP_SetLayerFields(TaskParamsV, p, layerRow);
    MP_RunColourMainPass(MP_IsFullBlend(p, layerRow) ? full : reduced, params, height,
                         MP_ColourProgressEvery(kernel));
}

} // namespace

// Scales the three colour sliders so that the largest becomes 1: fractions 0.2, 0.4 and 0.1 give
// 0.5, 1 and 0.25. Only their ratio matters, so the overall strength stays with the amount slider.
// With all three at zero the division is avoided and the grain is grey.
void MP_AnalogGrainColourFactors(const MP_Params *p, float factors[3])
{
    float largest = 0.0f;
    for (int c = 0; c < 3; ++c) {
        factors[c] = MP_SliderFraction(p->p[kAnalogColourRow][2 + c]);
        largest = std::max(largest, factors[c]);
    }
    for (int c = 0; c < 3; ++c)
        factors[c] = largest > 0.0f ? factors[c] / largest : 1.0f;
}

// The amplitude grows with the long side of the picture relative to 4000 pixels. At 2000 pixels
// and half the slider it is 1 + 0.5 * 32766 * 0.5, cut to 8192. The cap of 32767 keeps the noise
// within int16_t and the products of the noise stage within 32 bits.
int MP_AddGrainAmplitude(int width, int height, float amount)
{
    const float longSide = static_cast<float>(std::max(width, height));
    return std::min(MP_TruncToInt(1.0f + MP_SliderFraction(amount) * 32766.0f * longSide / 4000.0f), 32767);
}

int MP_AddGrainNoiseShift(int amplitude)
{
    // The blur's means drop the low eight bits of their sums: grain of a
    // small amplitude (small pictures, preset tiles) would vanish in them.
    // Up to eight bits more keep it; amplitude 1 (strength 0) is no grain.
    if (amplitude <= 1)
        return 0;
    // Finds the largest shift up to 8 that keeps the shifted amplitude within int16_t. Amplitude
    // 100 gets 8 (25600), 1000 gets 5 (32000), and 20000 gets 0.
    int shift = 0;
    while (shift < 8 && (amplitude << (shift + 1)) <= 32767)
        ++shift;
    return shift;
}

// Splits the strength over the levels that will be added on top of each other, dividing by the
// square root of the octaves plus one. The full slider with 4 octaves gives about 32767 / 3 =
// 10922; with 0 octaves the divisor is 1 and the single level keeps it all.
int MP_FractalGrainAmplitude(float amount, int octaves)
{
    const float strongest = std::min(
        static_cast<float>(static_cast<int>(MP_pow(MP_SliderFraction(amount), 0.75f) * 32766.0f + 1.0f)), 32767.0f);
    return static_cast<int>(strongest / (MP_sqrt(static_cast<float>(octaves)) + 1.0f));
}

void MP_TaskPre1_calcPixelAddGrain(TaskFuncParams params) { curveTables(params, kAddCurveRow); }
void MP_TaskPre1_calcPixelFractalGrain(TaskFuncParams params) { curveTables(params, kFractalCurveRow); }
void MP_TaskPre1_calcPixelAnalogGrain(TaskFuncParams params) { curveTables(params, kAnalogCurveRow); }

// Each value is a hash of x, y and MP_randomseed alone, with no state carried between pixels. The
// rows can therefore be divided among tasks in any way and the picture comes out the same.
void MP_TaskPre2_calcPixelAddGrain(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const uint32_t a = static_cast<uint32_t>(block->amplitude);
    const int shift = block->noise_shift;
    const uint32_t seedTerm = static_cast<uint32_t>(MP_randomseed) * 2134756169u;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint32_t uy = static_cast<uint32_t>(y);
        // u and v step by their per-column increments; in wrapping 32-bit
        // arithmetic that equals the closed forms 7y + 236 + x (y + 17) and
        // 667927y + 12639234 + x (51379y + 565169).
        uint32_t u = 7u * uy + 236u;
        uint32_t v = 667927u * uy + 12639234u;
        const uint32_t du = uy + 17u;
        const uint32_t dv = 51379u * uy + 565169u;
        int16_t *n = block->noise + static_cast<size_t>(y) * static_cast<size_t>(block->width);
        for (int x = 0; x < block->width; ++x, u += du, v += dv) {
            const uint32_t h = u * v + seedTerm;
            // Takes 15 bits from the upper half of the hash, giving 0..32767.
            const uint32_t q = (h >> 16) & 0x7FFFu;
            // Maps q to -a..a-1 and then shifts it up for the blur. With a = 100, q = 0 gives -100
            // and q = 32767 gives 199 - 100 = 99. The product q * 2 * a stays below 2^32 because a
            // is at most 32767.
            n[x] = static_cast<int16_t>((static_cast<int>((q * 2u * a) >> 15) - static_cast<int>(a)) * (1 << shift));
        }
    }
}

// Fills one part of a level with noise from the stream that belongs to the part's index. Which
// rows use which stream depends on how the level is divided into parts, so another part count
// would change the grain.
void MP_TaskPre2_calcPixelFractalGrain(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int t = block->amplitude;
    // A copy of the stream: every level draws the same sequence.
    uint32_t s = static_cast<uint32_t>(MP_arrayrandomseed[params.PartIndex()]);
    // A level is stored packed with level_width as its row length, not the picture width, so a
    // part's rows form one continuous run.
    int16_t *n = block->noise + static_cast<size_t>(params.First()) * static_cast<size_t>(block->level_width);
    const size_t count = static_cast<size_t>(params.End() - params.First()) * static_cast<size_t>(block->level_width);
    for (size_t i = 0; i < count; ++i) {
        s = s * 214013u + 2531011u;
        // Maps the 15-bit draw to -t..t-1: with t = 1000 the largest draw gives 1999 - 1000 = 999.
        n[i] = static_cast<int16_t>(((static_cast<int>((s >> 16) & 0x7FFFu) * t) >> 14) - t);
    }
}

// Adds the current level to the running map and clamps, so levels that pile up saturate at 0 or
// 65535. It must run after the level's noise is complete, and both buffers must have the same
// packed level size.
void MP_Task_calcPixelFractalGrainAddToMap(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t first = static_cast<size_t>(params.First()) * static_cast<size_t>(block->level_width);
    const size_t end = static_cast<size_t>(params.End()) * static_cast<size_t>(block->level_width);
    for (size_t i = first; i < end; ++i)
        block->grain_map[i] = static_cast<uint16_t>(clampLevel(block->grain_map[i] + block->noise[i]));
}

// Draws one whole map per part: a grid of jittered, textured cells, each brightening or darkening
// the pixels below it. The part index chooses both the random stream and the slot within each
// pixel, so the parts share the buffer but write to different elements.
void MP_Task_calcPixelAnalogGrainNoiseMap(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int k = params.PartIndex();
    // The part count serves as the number of interleaved values per pixel, so this stage has to
    // run with exactly as many parts as there are maps.
    const int planes = params.PartCount();
    const int width = block->width;
    const int height = block->height;
    const int tw = block->texture_width;
    const int th = block->texture_height;
    // Later maps have finer grain, tending to one pixel.
    float L = block->cell_size;
    // Each step moves L a tenth of the way towards 1. A cell size of 11 gives 10 for the first
    // map, 9.1 for the second and so on; a size of 1 stays 1.
    for (int i = 0; i <= k; ++i)
        L = 0.9f * L + 0.1f;
    const float halfW = static_cast<float>(tw) * 0.5f;
    const float halfH = static_cast<float>(th) * 0.5f;
    // Texels per pixel, chosen so that the distance 2L across a cell covers the full texture
    // width.
    const float stepX = halfW / L;
    const float stepY = halfH / L;
    // Turns a centred draw into an offset in pixels: a deviation of 16384 moves the centre by L,
    // half the grid spacing.
    const float jitter = L * (1.0f / 16384.0f);
    // The factor 1.5259022e-05 is 1/65535, so this is the cell amplitude times about 0.498. With
    // an amplitude of 1/7, a d3 of 16383 gives m = 1165, and a full texel then adds 4659, about a
    // seventh of the neutral value.
    const float amplitude = block->cell_amplitude * 1.5259022e-05f * 32639.0f;
    int state = MP_arrayrandomseed[k];
    int mapColumn[kCellColumns];
    int texColumn[kCellColumns];
    const size_t rowValues = static_cast<size_t>(width) * static_cast<size_t>(planes);
    // Cells are spaced 2L apart, starting one half cell outside the picture and ending beyond it,
    // so jittered cells can still cover the borders.
    for (float y0 = -L; y0 < static_cast<float>(height) + L; y0 += 2.0f * L) {
        for (float x0 = -L; x0 < static_cast<float>(width) + L; x0 += 2.0f * L) {
            // Three draws per cell in fixed order: horizontal offset, vertical offset, strength.
            // Skipping a cell or reordering the draws would change all cells after it.
            const int d1 = MP_RandomStep(&state) - 16383;
            const int d2 = MP_RandomStep(&state) - 16383;
            const int d3 = MP_RandomStep(&state) - 16383;
            const float cx = x0 + static_cast<float>(d1) * jitter;
            const float cy = y0 + static_cast<float>(d2) * jitter;
            const int m = static_cast<int>(static_cast<float>(d3) * amplitude);
            const int xa = static_cast<int>(cx - L);
            const int columns = std::min(static_cast<int>(cx + L) - xa + 1, kCellColumns);
            // The map and texture columns are the same for every row of a cell, so they are worked
            // out once here, and the inner loop is left with lookups.
            for (int j = 0; j < columns; ++j) {
                const int x = xa + j;
                // Grains that reach over an edge reappear at the opposite one.
                mapColumn[j] = MP_WrapColumn(x, width) * planes + k;
                // At x = cx - L the position equals tw, one past the last texel, so the conversion
                // is given the texture width as its limit.
                texColumn[j] = MP_TruncToIndex(halfW + (cx - static_cast<float>(x)) * stepX, tw);
            }
            const int ya = static_cast<int>(cy - L);
            const int yb = static_cast<int>(cy + L);
            for (int y = ya; y <= yb; ++y) {
                const uint16_t *texRow =
                    block->texture
                    + static_cast<size_t>(MP_TruncToIndex(halfH + (cy - static_cast<float>(y)) * stepY, th))
                          * static_cast<size_t>(tw);
                uint16_t *mapRow = block->grain_map + static_cast<size_t>(MP_WrapColumn(y, height)) * rowValues;
                for (int j = 0; j < columns; ++j) {
                    // m carries the sign of the cell, so the texture is subtracted where m is
                    // negative. The shift undoes the 14-bit scale of the centred draw.
                    const int add = (static_cast<int>(texRow[texColumn[j]]) * m) >> 14;
                    mapRow[mapColumn[j]] = static_cast<uint16_t>(mapRow[mapColumn[j]] + add);
                }
            }
        }
    }
}

MP_HOT_TASK void MP_Task_calcPixelAddGrainReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    reducedRows(params, SAddNoise{block->noise, block->noise_shift});
}
MP_HOT_TASK void MP_Task_calcPixelAddGrain(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    fullRows(params, SAddNoise{block->noise, block->noise_shift});
}
MP_HOT_TASK void MP_Task_calcPixelFractalGrainReduced(TaskFuncParams params)
{
    reducedRows(params, SFractalNoise{static_cast<const STaskParamsV *>(params.block)->grain_map});
}
MP_HOT_TASK void MP_Task_calcPixelFractalGrain(TaskFuncParams params)
{
    fullRows(params, SFractalNoise{static_cast<const STaskParamsV *>(params.block)->grain_map});
}
MP_HOT_TASK void MP_Task_calcPixelAnalogGrainReduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    reducedRows(params, SAnalogNoise{block->grain_map, block->grain_weights});
}
MP_HOT_TASK void MP_Task_calcPixelAnalogGrain(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    fullRows(params, SAnalogNoise{block->grain_map, block->grain_weights});
}

int MP_calcPixelAddGrain(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                         unsigned dstItemSize, MP_Params *p)
{
    // The scratch buffer, TaskParamsV and the weight tables are shared by the engine's operators,
    // so the lock is taken before any of them is touched.
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // The noise picture lives in the engine's scratch buffer, which stays
    // between runs: a fresh allocation would be touched page by page.
    const size_t pixels = static_cast<size_t>(width) * height;
    auto *noise = static_cast<int16_t *>(MP_UpdateBuffer(pixels * sizeof(int16_t)));
    if (!noise || MP_calcPrepareGeometry(w, h, kAddGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelAddGrain, params);

    const float longSide = static_cast<float>(std::max(w, h));
    block.noise = noise;
    // The amplitude and its shift must be in the block before the noise stage below, which reads
    // both.
    block.amplitude = MP_AddGrainAmplitude(w, h, p->p[0][0]);
    block.noise_shift = MP_AddGrainNoiseShift(block.amplitude);
    MP_RunBlockStage(MP_TaskPre2_calcPixelAddGrain, params, h, false);

    // The grain size: a blur of the noise picture in place.
    const float radius = std::max(longSide * (MP_SliderFraction(p->p[1][0]) * 0.05f) * 0.48f - 1.0f, 1.0f);
    // Small radii get fewer passes: 1.5 gives one, 2.5 gives two, and 3 or more gives three.
    const int passes = radius >= 3.0f ? 3 : (radius >= 2.0f ? 2 : 1);
    int blurred;
    if (MP_UI_GetPanoramaMode()) {
        // This blur takes its radius and passes from parameter slots, so they are written to a
        // private copy and the caller's sliders stay as they were. Here the radius keeps its
        // fraction; the other branch truncates it.
        const auto blurParams = std::make_unique<MP_Params>(*p);
        blurParams->p[0][0] = radius;
        blurParams->p[1][0] = static_cast<float>(passes);
        blurred = MP_BlurSignedShortBufferNoClip(w, h, noise, noise, 2, 2, blurParams.get());
    } else {
        blurred = MP_MT_BlurSignedShortBufferKernelSize(static_cast<int>(radius), passes, w, h, noise, noise, 2, 2);
    }
    if (blurred != 0)
        return -1;

    // The block is shared with other engine operations and the blur has run in between, so the
    // fields the main pass needs are set again.
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.noise = noise;
    // This has to be the shift the noise was written with, because SAddNoise divides by it to get
    // back to the real amplitude.
    block.noise_shift = MP_AddGrainNoiseShift(block.amplitude);
    runMainPass("MP_calcPixelAddGrain", MP_Task_calcPixelAddGrainReduced, MP_Task_calcPixelAddGrain, params, p,
                kAddLayerRow, h);
    return 0;
}

int MP_calcPixelFractalGrain(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // Eight streams match the eight parts of the level noise stage. The pattern slider sets the
    // warm-ups: half of it gives 500 state replacements per stream.
    seedGrainStreams(8, 17351, MP_TruncToInt(1000.0f * MP_SliderFraction(p->p[1][0])));

    // Level noise, zoom buffer and map side by side in the engine's scratch
    // buffer, which stays between runs.
    const size_t pixels = static_cast<size_t>(width) * height;
    // Three equal areas of one value per pixel. No level is larger than the full picture, so each
    // area can hold any level.
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(3 * pixels * sizeof(uint16_t)));
    if (!scratch || MP_calcPrepareGeometry(w, h, kFractalGeometryRow, p) != 0)
        return -1;
    auto *noise = reinterpret_cast<int16_t *>(scratch);
    uint16_t *zoomed = scratch + pixels;
    uint16_t *map = scratch + 2 * pixels;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelFractalGrain, params);
    std::memset(map, 0x7F, pixels * sizeof(uint16_t));

    // Between 0 and 50 for a slider fraction within 0..1. The loop below runs one level more than
    // this, the last at full size.
    const int octaves = MP_TruncToInt(50.0f * MP_SliderFraction(p->p[2][0]));
    block.amplitude = MP_FractalGrainAmplitude(p->p[0][0], octaves);
    block.noise = noise;
    block.grain_map = map;
    for (int k = 0; k <= octaves; ++k) {
        // The level is the picture divided by m + 1, the next one divided by m. A width of 1000
        // with 3 octaves gives levels of 250, 333, 500 and 1000, and each nw equals the following
        // lw.
        const int m = octaves - k;
        const int lw = w / (m + 1);
        const int lh = h / (m + 1);
        const int nw = w / std::max(1, m);
        const int nh = h / std::max(1, m);
        // Levels of 15 pixels or fewer on a side are skipped. Sizes only grow, so the skipped ones
        // come first, while the map is still uniformly neutral and can be read at any size. If the
        // picture itself is that small, the map stays neutral and no grain is added.
        if (lw <= 15 || lh <= 15 || nw <= 15 || nh <= 15)
            continue;
        block.level_width = lw;
        // level_width must be set first, as both stages use it as their row length. The noise is
        // complete before it is added to the map.
        MP_RunPartStage(MP_TaskPre2_calcPixelFractalGrain, params, lh, 8);
        MP_RunBlockStage(MP_Task_calcPixelFractalGrainAddToMap, params, lh, false);
        if (k < octaves) {
            // Enlarges the grain gathered so far to the next level's size, so early levels end up
            // coarse and late ones fine. The last level is already full size and needs no zoom.
            if (MP_MT_zoomWeightBufferInterpolate(map, zoomed, static_cast<float>(nw),
                                                  static_cast<float>(nh), static_cast<float>(nw),
                                                  static_cast<float>(lw), static_cast<float>(lh), 0.0f, 0.0f,
                                                  static_cast<float>(lw), static_cast<float>(lh))
                != 0)
                return -1;
            // The result is copied back because the next level adds its noise to map, which must
            // then hold nw by nh packed values.
            std::memcpy(map, zoomed, static_cast<size_t>(nw) * nh * sizeof(uint16_t));
        }
    }
    C_AddMessage(_category, _progressstart + _progressdelta);

    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    // After the last level the map has the picture's own size, so the main pass can index it by
    // pixel.
    block.grain_map = map;
    runMainPass("MP_calcPixelFractalGrain", MP_Task_calcPixelFractalGrainReduced, MP_Task_calcPixelFractalGrain,
                params, p, kFractalLayerRow, h);
    return 0;
}

int MP_calcPixelAnalogGrain(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    // The texture is looked up before the size check, so an unavailable texture returns -1 even
    // for an empty picture.
    const MP_TextureView texture = MP_GetTextureView(MP_ChooseTextureSlot(900, 17, p->p[0][0]), 6);
    if (!texture)
        return -1;
    if (w <= 0 || h <= 0)
        return 0;
    // The square root lifts low settings: a slider fraction of 0.25 gives an amount of 0.5.
    const float amount = MP_sqrt(MP_SliderFraction(p->p[1][0]));
    float factors[3];
    MP_AnalogGrainColourFactors(p, factors);

    const size_t pixels = static_cast<size_t>(width) * height;
    auto *maps = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * kAnalogMaps * sizeof(uint16_t)));
    const size_t texels = static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height);
    // Holds a single-channel copy of the texture. It has to live until the map stage is done,
    // which reads it through block.texture.
    MP_Buffer16 green = MP_Malloc16(texels);
    if (!maps || !green || MP_calcPrepareGeometry(w, h, kAnalogGeometryRow, p) != 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelAnalogGrain, params);
    const uint16_t *texel = texture.Texels16();
    // The texels have three interleaved channels; the middle one is packed tightly, so the map
    // stage can index by row and column alone.
    for (size_t i = 0; i < texels; ++i)
        green.get()[i] = texel[3 * i + 1];

    // The strength also feeds the warm-up count, so changing it changes the pattern as well as the
    // contrast. An amount of 0.5 and half the pattern slider give 126 + 500 = 626 warm-ups.
    seedGrainStreams(kAnalogMaps, 0,
                     static_cast<int>(253.0f * amount) + MP_TruncToInt(1000.0f * MP_SliderFraction(p->p[3][0])));
    std::memset(maps, 0x7F, pixels * kAnalogMaps * sizeof(uint16_t));
    block.grain_map = maps;
    block.texture = green.get();
    block.texture_width = texture.width;
    block.texture_height = texture.height;
    const float size = MP_SliderFraction(p->p[2][0]);
    // The size grows with the power 1.5 of the slider and with the preview scale. At scale 1, a
    // quarter of the slider gives 0.125 * 10 + 1 = 2.25, and the full slider gives 11.
    float cell = MP_pow(size, 1.5f) * 10.0f * p->previewscalingfactor + 1.0f;
    block.cell_size = cell > 1.0f ? std::min(cell, kLargestCell) : 1.0f; // NaN: 1
    // The pass sums seven maps, so each one gets a seventh of the amount.
    block.cell_amplitude = amount / 7.0f;
    // One part per map; the task also takes the part count as its interleaving stride.
    MP_RunPartStage(MP_Task_calcPixelAnalogGrainNoiseMap, params, kAnalogMaps, kAnalogMaps);

    for (int c = 0; c < 3; ++c)
        block.grain_weights[c] = static_cast<int>(factors[c] * 16384.0f);
    runMainPass("MP_calcPixelAnalogGrain", MP_Task_calcPixelAnalogGrainReduced, MP_Task_calcPixelAnalogGrain,
                params, p, kAnalogLayerRow, h);
    return 0;
}
