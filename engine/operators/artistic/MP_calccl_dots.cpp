// Pointillism, dissolve and halftone: looks that move or stamp pixels.
#include "engine/operators/artistic/MP_calccl_marks.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Dissolve's offsets: 0 twice, so that it is twice as likely as any other.
constexpr int kDissolveOffsets[8] = {-3, -2, -1, 0, 0, 1, 2, 3};
// Tied to the factor 0.0625 = 1 / 16 in runDissolveBands; the two have to change together.
constexpr int kDissolveBands = 16;
// A fixed seed lets the same settings give the same pattern again.
constexpr int kDissolveSeed = 0x12345678;

// The working pictures of a two-picture pass loop: pass 0 reads the source
// and writes B, then odd passes read B and write A, even passes A into B.
struct SPassPictures
{
    MP_Buffer16 a, b;
    bool Get(size_t pixels)
    {
        a = MP_Malloc16(pixels * 3);
        b = MP_Malloc16(pixels * 3);
        return a && b;
    }
    // Must agree with the input chosen in the pass loops: what pass k writes here is what pass k +
    // 1 reads.
    uint16_t *Output(int pass) { return pass % 2 == 0 ? b.get() : a.get(); }
    // Equals Output(passes - 1): one pass ends in B, two passes end in A. It expects at least one
    // pass.
    uint16_t *Last(int passes) { return passes % 2 == 1 ? b.get() : a.get(); }
};

// The last step of the pass looks: the layer composite of the effect picture
// over the source, or a copy of it when the blend is neutral.
void finishEffect(MP_TaskFunction blend, STaskParamsV &block, MP_Params *p, int layerRow, uint16_t *effect,
                  unsigned dstItemSize, bool reportProgress)
{
    const int h = block.height;
    // The effect picture has three tightly packed channels whatever the layout of source and
    // destination. The composite still needs the untouched source, so callers must not write the
    // destination before this step.
    if (MP_IsFullBlend(p, layerRow)) {
        block.working = effect;
        MP_SetLayerFields(block, p, layerRow);
        TaskFuncParams params = MP_MakeTaskParams(&block, p);
        // The row after the layer row is the one the callers gave to MP_calcPrepareGeometry.
        params.SetExtraInt(layerRow + 1);
        MP_RunBlockStage(blend, params, h, reportProgress);
        // The block is shared and outlives the effect picture, whose buffer belongs to the caller,
        // so the pointer is taken out again.
        block.working = nullptr;
    } else {
        uint16_t *dst = block.destination;
        const size_t pixels = static_cast<size_t>(block.width) * h;
        if (dstItemSize == 6) {
            MP_RunCopyStage(dst, effect, pixels * 6);
        } else {
            // With wider items only the first three channels are written: at 8 bytes the step is 4
            // and the fourth value of the destination pixel stays as it was.
            const size_t step = dstItemSize / 2;
            for (size_t i = 0; i < pixels; ++i)
                std::memcpy(dst + i * step, effect + i * 3, 6);
        }
    }
}

} // namespace

// --- Pointillism --------------------------------------------------------------------

void MP_TaskPreSat_calcPixelPointilize(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int wr = MP_TruncToInt(16384.0f * p->lumr);
    const int wg = MP_TruncToInt(16384.0f * p->lumg);
    const int wb = MP_TruncToInt(16384.0f * p->lumb);
    const size_t step = block->SourceStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *k = block->marks->key + static_cast<size_t>(y) * block->width;
        for (int x = 0; x < block->width; ++x, s += step) {
            // The shift is one more than the 14 bits of the weights, so luminance fills only half
            // the range and leaves the other half to the saturation term.
            const int64_t lum = (static_cast<int64_t>(s[0]) * wr + static_cast<int64_t>(s[1]) * wg
                                 + static_cast<int64_t>(s[2]) * wb)
                              >> 15;
            // Strong colours thus beat plain brightness. Pure red with a weight of 0.3 gets 9829 +
            // 32767 = 42596, while white has no spread and reaches at most 32767 when the weights
            // add up to 1.
            const int spread = (std::max({s[0], s[1], s[2]}) - std::min({s[0], s[1], s[2]})) >> 1;
            k[x] = static_cast<uint16_t>(std::clamp<int64_t>(lum + spread, 0, 65535));
        }
    }
}

void MP_Task_calcPixelPointilize(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = *block->marks;
    const int w = block->width, h = block->height;
    const int g = m.weight;
    const size_t is = m.input_step;
    // The pixel itself comes first and the comparison below is strict, so on equal keys it keeps
    // its own colour, and among equal neighbours the earlier one in this list wins.
    constexpr int kOrder[9][2] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *d = m.output + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x, d += 3) {
            const uint16_t *own = m.input + (static_cast<size_t>(y) * w + x) * is;
            // Border pixels lack a full ring of neighbours; copying them unchanged keeps the reads
            // below inside the picture.
            if (y == 0 || y == h - 1 || x == 0 || x == w - 1) {
                d[0] = own[0], d[1] = own[1], d[2] = own[2];
                continue;
            }
            int best = 0;
            uint16_t bestKey = m.key[static_cast<size_t>(y) * w + x];
            for (int i = 1; i < 9; ++i) {
                const uint16_t k = m.key[static_cast<size_t>(y + kOrder[i][1]) * w + x + kOrder[i][0]];
                if (k > bestKey)
                    bestKey = k, best = i;
            }
            // The key plane stays the same in all passes while the colours move. With weight 0 a
            // pixel therefore ends up with the colour found by following the highest key for as
            // many steps as there are passes, so patches grow around the key's peaks.
            const uint16_t *win =
                m.input + (static_cast<size_t>(y + kOrder[best][1]) * w + x + kOrder[best][0]) * is;
            // The weight is the share of the pixel's own colour in 256ths: with g = 128, own 1000
            // and winner 3000 the result is 2000.
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint16_t>((g * own[c] + (256 - g) * win[c]) >> 8);
        }
    }
}

void MP_Taskblend_calcPixelPointilize(TaskFuncParams params) { MP_TaskLayerComposite(params); }

MP_MARK_ENTRY(MP_calcPixelPointilize)
{
    CEngineLocker lock;
    constexpr int kLayerRow = 2;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    const float psf = MP_SliderFraction(p->previewscalingfactor);
    // One to 50 passes. A patch grows in two dimensions, hence the squared preview scale: at the
    // full slider a scale of 0.5 gives 1 + 12.25, truncated to 13.
    const int passes = MP_TruncToInt(1.0f + 49.0f * MP_SliderFraction(p->p[0][0]) * psf * psf);
    SMarkValues m;
    // The own share ends at 250 of 256, so the winner always keeps a small part and the passes
    // still have an effect at the top of the slider.
    m.weight = MP_TruncToInt(256.0f * 0.98f * std::pow(MP_SliderFraction(p->p[1][0]), 0.9f));
    MP_Buffer16 key = MP_Malloc16(pixels);
    SPassPictures pictures;
    if (!key || !pictures.Get(pixels))
        return -1;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    m.key = key.get();
    block.marks = &m;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    // The key must be complete before it is blurred, and blurred before the first pass reads it.
    MP_RunRowStage(MP_TaskPreSat_calcPixelPointilize, params, h);
    // An unsmoothed key would give other dots: a refused blur buffer fails the run.
    if (MP_MT_BlurUnsignedShortBufferKernelSize(2, 2, w, h, key.get(), key.get(), 2, 2) < 0) {
        // The block would otherwise keep a pointer to the local m after the return.
        block.marks = nullptr;
        return -1;
    }
    for (int k = 0; k < passes; ++k) {
        // Pass 0 reads the caller's picture with its own item step, later passes the packed
        // working pictures with step 3. A pass must have ended before the next starts, since its
        // output becomes the input.
        m.input = k == 0 ? src : (k % 2 == 1 ? pictures.b.get() : pictures.a.get());
        m.input_step = k == 0 ? srcItemSize / 2 : 3;
        m.output = pictures.Output(k);
        MP_RunRowStage(MP_Task_calcPixelPointilize, params, h);
        if (k % 8 == 0)
            C_AddMessage(_category, _progressstart + static_cast<float>(k + 1) * 0.9f / passes * _progressdelta);
    }
    block.marks = nullptr;
    if (MP_calcPrepareGeometry(w, h, kLayerRow + 1, p) != 0)
        return -1;
    // The destination has not been written up to here, so a cancelled run leaves it as it was.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    finishEffect(MP_Taskblend_calcPixelPointilize, block, p, kLayerRow, pictures.Last(passes), dstItemSize, false);
    C_AddMessage(_category, _progressstart + _progressdelta);
    return 0;
}

// --- Dissolve ---------------------------------------------------------------------

void MP_Task_calcPixelDissolve(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = *block->marks;
    const int w = block->width, h = block->height;
    const int g = m.weight;
    const size_t is = m.input_step;
    // The stream's state is a local copy: the band's pattern does not depend
    // on which thread runs it or when.
    uint32_t z = static_cast<uint32_t>(MP_arrayrandomseed[params.PartIndex()]);
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *d = m.output + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x, d += 3) {
            // Two steps of a linear congruential generator per pixel, wrapping at 32 bits; bits 16
            // to 18 pick the offset because the low bits of such a generator repeat quickly. From
            // z = 0 the first step gives 38 after the shift, index 6, so dx = 2, and the second
            // gives 7719, index 7, so dy = 3.
            const uint32_t z1 = z * 214013u + 2531011u;
            const uint32_t z2 = z1 * 214013u + 2531011u;
            z = z2;
            const int dx = kDissolveOffsets[(static_cast<int32_t>(z1) >> 16) & 7];
            const int dy = kDissolveOffsets[(static_cast<int32_t>(z2) >> 16) & 7];
            // Partners beyond the edge are pulled back to the nearest edge pixel.
            const int px = std::clamp(x + dx, 0, w - 1), py = std::clamp(y + dy, 0, h - 1);
            const uint16_t *partner = m.input + (static_cast<size_t>(py) * w + px) * is;
            const uint16_t *own = m.input + (static_cast<size_t>(y) * w + x) * is;
            // Weight 0 takes the partner as it is, the same value the formula would give. At the
            // largest weight, 64, the result is three quarters partner and one quarter own colour.
            for (int c = 0; c < 3; ++c)
                d[c] = g == 0 ? partner[c] : static_cast<uint16_t>((partner[c] * (256 - g) + g * own[c]) >> 8);
        }
    }
}

void MP_Taskblend_calcPixelDissolve(TaskFuncParams params) { MP_TaskLayerComposite(params); }

namespace {

// The 16 band tasks of a dissolve pass, each with its stream index; every
// band has the same rows whatever the number of threads.
void runDissolveBands(MP_TaskFunction task, TaskFuncParams params, int h)
{
    for (int j = 0; j < kDissolveBands; ++j) {
        // The end of a band is computed exactly like the start of the next, so the bands join
        // without gap or overlap. With h = 100 they begin 0-6, 6-12, 12-18. When h is below 16
        // some are empty, as band 0 is for h = 10, and are skipped.
        const int first = static_cast<int>(static_cast<double>(j) * h * 0.0625);
        const int end = std::min(h, static_cast<int>(static_cast<double>(j + 1) * h * 0.0625));
        if (first >= end)
            continue;
        params.SetRange(first, end);
        // The band number also selects the random stream, so it must be the number j and not a
        // count of the bands started.
        params.SetPart(j);
        C_AddTask(task, params);
    }
    // The caller swaps the pictures for the next pass right after this, so all bands have to be
    // finished.
    C_WaitTasks();
}

// Puts the low 15 bits of a into bits 16 to 30 and those of b into bits 0 to 14, which keeps the
// seed from being negative. For a = 1 and b = 2 the result is 65538.
int nextStreamSeed(int a, int b) { return ((a << 16) & 0x7FFFFFFF) | (b & 0x7FFF); }

} // namespace

MP_MARK_ENTRY(MP_calcPixelDissolve)
{
    CEngineLocker lock;
    constexpr int kLayerRow = 3;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    const float psf = MP_SliderFraction(p->previewscalingfactor);
    const int passes = MP_TruncToInt(1.0f + 49.0f * MP_SliderFraction(p->p[0][0]) * psf);
    // This slider selects another pattern, not a stronger one: it sets how many times, 0 to 100, a
    // band's stream is reseeded from its own draws before use.
    const int steps = MP_TruncToInt(100.0f * MP_SliderFraction(p->p[1][0]));
    SMarkValues m;
    m.weight = MP_TruncToInt(256.0f * 0.25f * MP_SliderFraction(p->p[2][0]));
    SPassPictures pictures;
    if (!pictures.Get(pixels))
        return -1;
    // Has to come before the first draw of the pass loop, from which the band seeds are derived.
    MP_UI_SetRandomSeed(kDissolveSeed);
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.marks = &m;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    for (int k = 0; k < passes; ++k) {
        for (int j = 0; j < kDissolveBands; ++j) {
            // The two draws stand in separate statements because the evaluation order of function
            // arguments is not fixed; drawn inside the call, a and b could change places between
            // compilers.
            const int a = MP_rand();
            const int b = MP_rand();
            MP_UI_SetArrayRandomSeed(j, nextStreamSeed(a, b));
            for (int i = 0; i < steps; ++i) {
                const int sa = MP_ArrayRand(j);
                const int sb = MP_ArrayRand(j);
                MP_UI_SetArrayRandomSeed(j, nextStreamSeed(sa, sb));
            }
        }
        m.input = k == 0 ? src : (k % 2 == 1 ? pictures.b.get() : pictures.a.get());
        m.input_step = k == 0 ? srcItemSize / 2 : 3;
        m.output = pictures.Output(k);
        // New seeds were set for all 16 streams just before, so the passes do not repeat one
        // pattern of offsets.
        runDissolveBands(MP_Task_calcPixelDissolve, params, h);
        C_AddMessage(_category, _progressstart + static_cast<float>(k + 1) * 0.9f / passes * _progressdelta);
    }
    block.marks = nullptr;
    if (MP_calcPrepareGeometry(w, h, kLayerRow + 1, p) != 0)
        return -1;
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    uint16_t *effect = pictures.Last(passes);
    // The composite runs in the same 16 bands as the passes. The other branch reaches only the
    // copy in finishEffect, which makes the same test.
    if (MP_IsFullBlend(p, kLayerRow)) {
        block.working = effect;
        MP_SetLayerFields(block, p, kLayerRow);
        TaskFuncParams blend = MP_MakeTaskParams(&block, p);
        blend.SetExtraInt(kLayerRow + 1);
        runDissolveBands(MP_Taskblend_calcPixelDissolve, blend, h);
        block.working = nullptr;
    } else {
        finishEffect(MP_Taskblend_calcPixelDissolve, block, p, kLayerRow, effect, dstItemSize, false);
    }
    C_AddMessage(_category, _progressstart + _progressdelta);
    return 0;
}

// --- Halftone ---------------------------------------------------------------------

void MP_TaskLayer_calcPixelHalftone(TaskFuncParams params) { MP_TaskLayerComposite(params); }

MP_MARK_ENTRY(MP_calcPixelHalftone)
{
    CEngineLocker lock;
    constexpr int kLayerRow = 3;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    // The dots always go into a working picture: in place, a dot must still
    // read the untouched source under it.
    auto *dots = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * 6));
    if (!dots)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kLayerRow + 1, p) != 0)
        return -1;
    const size_t ss = srcItemSize / 2;
    // The dots start as a copy of the source, so the gaps between them show the picture.
    for (size_t i = 0; i < pixels; ++i)
        std::memcpy(dots + i * 3, src + i * ss, 6);
    const float psf = MP_SliderFraction(p->previewscalingfactor);
    const float d = 48.0f * MP_SliderFraction(p->p[0][0]) * psf + 2.0f;
    // Half the distance between dot centres, 2 to 50 pixels for fractions up to 1. It never gets
    // to 0, which the loops below need in order to advance.
    const int u = MP_TruncToInt(d + 0.05f);
    const float f = MP_SliderFraction(p->p[1][0]);
    // The exponent runs from 1 to 4; higher values shrink the dots of middle tones while black
    // keeps its full size.
    const float growth = (MP_SliderFraction(p->p[2][0]) + 1.0f) * (MP_SliderFraction(p->p[2][0]) + 1.0f);
    // Centres lie 2u apart, and odd rows are shifted by u. The grid starts outside the picture and
    // stops only after the first centre at or beyond the far edge, as a dot can be wider than its
    // cell and reach in from there.
    for (int v = -2 * u, row = 0;; v += 2 * u, ++row) {
        for (int c = row % 2 == 0 ? -u : -2 * u;; c += 2 * u) {
            const int y0 = std::max(v - u, 0), y1 = std::min(v + u, h - 1);
            const int x0 = std::max(c - u, 0), x1 = std::min(c + u, w - 1);
            // A cell wholly outside the picture has no mean, so it gets no dot.
            if (y0 <= y1 && x0 <= x1) {
                int64_t sum = 0;
                for (int y = y0; y <= y1; ++y) {
                    const uint16_t *s = src + (static_cast<size_t>(y) * w + x0) * ss;
                    for (int x = x0; x <= x1; ++x, s += ss)
                        sum += (s[0] + 2 * s[1] + s[2]) >> 2;
                }
                const int64_t M = sum / (static_cast<int64_t>(y1 - y0 + 1) * (x1 - x0 + 1));
                // Darker cells get larger dots. With d = 10 a black cell gives 14.14, the distance
                // from the centre to the corner of a cell with u = 10; mid grey gives about 7.07
                // at exponent 1 and 0.88 at exponent 4. White gives 0.
                const float I = 1.414f * d * std::pow(static_cast<float>(65535 - M) / 65535.0f, growth);
                if (I > psf) {
                    const int r = MP_TruncToInt(I);
                    const int limit = MP_TruncToInt(I * I);
                    // The brightness rises with the squared distance from 1 - f in the centre to 1
                    // at the rim, in 14-bit fixed point. At f = 0 the dot equals the source, at f
                    // = 1 its centre is black. As q stays below I * I, the factor does not pass
                    // 16384.
                    const float k = 16384.0f * f / (I * I);
                    const float base = 16384.0f * (1.0f - f);
                    for (int y = std::max(v - r, 0); y <= std::min(v + r, h - 1); ++y)
                        for (int x = std::max(c - r, 0); x <= std::min(c + r, w - 1); ++x) {
                            const int q = (y - v) * (y - v) + (x - c) * (x - c);
                            if (q >= limit)
                                continue;
                            const int F = MP_TruncToInt(static_cast<float>(q) * k + base);
                            // Where dots overlap, the later one replaces the earlier instead of
                            // darkening it again, because the colour is taken from the source.
                            const uint16_t *s = src + (static_cast<size_t>(y) * w + x) * ss;
                            uint16_t *o = dots + (static_cast<size_t>(y) * w + x) * 3;
                            for (int ch = 0; ch < 3; ++ch)
                                o[ch] = static_cast<uint16_t>((F * s[ch]) >> 14);
                        }
                }
            }
            if (c >= w)
                break;
        }
        if (v % 1024 == 0 && v >= 0)
            C_AddMessage(_category, _progressstart + static_cast<float>(v) / h * _progressdelta);
        if (v >= h)
            break;
    }
    // The dot loop itself does not test for cancelling; this is the last point at which the
    // destination is still untouched.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    finishEffect(MP_TaskLayer_calcPixelHalftone, block, p, kLayerRow, dots, dstItemSize, true);
    return 0;
}

void MP_RegisterMarkOperators()
{
    // The strings repeat the function names, and the compiler does not compare the two, so a
    // renamed or swapped entry would still build.
    MP_RegisterKernel("MP_calcPixelPointilize", MP_calcPixelPointilize);
    MP_RegisterKernel("MP_calcPixelDissolve", MP_calcPixelDissolve);
    MP_RegisterKernel("MP_calcPixelHalftone", MP_calcPixelHalftone);
    MP_RegisterKernel("MP_calcPixelChalkPaint", MP_calcPixelChalkPaint);
    MP_RegisterKernel("MP_calcPixelHatching", MP_calcPixelHatching);
    MP_RegisterKernel("MP_calcPixelPaintbrush", MP_calcPixelPaintbrush);
    MP_RegisterKernel("MP_calcPixelKirlian", MP_calcPixelKirlian);
    MP_RegisterKernel("MP_calcPixelSoftKirlian", MP_calcPixelSoftKirlian);
    MP_RegisterKernel("MP_calcPixelFluidKirlian", MP_calcPixelFluidKirlian);
    MP_RegisterKernel("MP_calcPixelSmoke", MP_calcPixelSmoke);
    MP_RegisterKernel("MP_calcPixelFire", MP_calcPixelFire);
}
