// Paintbrush: passes of textured brush dabs, each in the mean colour of the
// picture under it, from large dabs to small ones.
#include "engine/operators/artistic/MP_calccl_marks.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"
#include "engine/operators/artistic/MP_calccl_drawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int kLayerRow = 7;
constexpr int kGeometryRow = 8;
constexpr int kBrushSlot = 440;
constexpr int kBrushSide = 64;
// The task masks its table index with 0xFFFF, so this size and that mask must change together.
constexpr int kOffsets = 65536;
constexpr int kSeed = 0x12345678;

enum EBrushValue
{
    kMix = 0,
};

} // namespace

// Paints one band of rows for one pass. Each task walks the whole grid of dabs in the same order
// and finds the same positions and mean colours, as these come from data the tasks share; only the
// writing is cut to the band. The mean must therefore be taken over all rows of a dab, or seams
// would show between bands.
void MP_Task_calcPixelPaintbrush(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = *block->marks;
    const int w = block->width, h = block->height;
    const int B = m.scatter;
    const int first = params.First(), end = params.End();
    const int mix = MP_TruncToInt(16384.0f * m.values[kMix]);
    const size_t ss = block->SourceStep();
    // This task's index arrays, allocated by the entry for the pass.
    int *rows = m.indices + static_cast<size_t>(params.PartIndex()) * 4 * B;
    int *columns = rows + 2 * B;
    // Stretches the brush over the dab. With B = 100 the factor is 0.32, and the last pixel, 199,
    // gives 63.68 and so texel 63, the last of its row.
    const float ry = static_cast<float>(kBrushSide) / static_cast<float>(2 * B);
    const float rx = ry;
    for (int t = -B;; t += 2 * B) {
        for (int v = -B;; v += 2 * B) {
            // Derives the table entries from the cell's position, so every task picks the same
            // ones. The masks below turn a negative k into a valid index, and ~k gives the
            // vertical shift a different entry from the horizontal one.
            const int k = MP_TruncToInt(static_cast<float>(v) * 0.1415926f * 17.0f
                                        + static_cast<float>(t) * 0.71281826f * 31.0f);
            const int top = t + m.offsets[(~k) & 0xFFFF] - B;
            const int left = v + m.offsets[k & 0xFFFF] - B;
            const int y0 = std::max(0, top), y1 = std::min(h, top + 2 * B);
            const int x0 = std::max(0, left), x1 = std::min(w, left + 2 * B);
            if (y1 > first && y0 < end && x0 < x1 && y0 < y1) {
                for (int y = y0; y < y1; ++y)
                    rows[y - y0] = MP_TruncToInt(static_cast<float>(y - top) * ry) * kBrushSide;
                for (int x = x0; x < x1; ++x)
                    columns[x - x0] = MP_TruncToInt(static_cast<float>(x - left) * rx);
                const auto weight = [&](int y, int x) { return m.brush[(rows[y - y0] + columns[x - x0]) * 3 + 1] >> 8; };
                int n = 0;
                int sum[3] = {0, 0, 0};
                for (int y = y0; y < y1; ++y) {
                    const uint16_t *s = block->source + (static_cast<size_t>(y) * w + x0) * ss;
                    for (int x = x0; x < x1; ++x, s += ss)
                        if (weight(y, x) > 3) {
                            ++n;
                            // Dividing by 8 first leaves room in the int: a white dab of 384 by
                            // 384 pixels sums to 147456 * 8191 = 1207812096, where full values
                            // would overflow. The mean then moves in steps of 8.
                            for (int c = 0; c < 3; ++c)
                                sum[c] += s[c] / 8;
                        }
                }
                if (n > 0) {
                    int mean[3];
                    for (int c = 0; c < 3; ++c)
                        mean[c] = sum[c] / n * 8;
                    for (int y = std::max(y0, first); y < std::min(y1, end); ++y) {
                        uint16_t *d = m.output + (static_cast<size_t>(y) * w + x0) * 3;
                        for (int x = x0; x < x1; ++x, d += 3) {
                            const int J = weight(y, x);
                            if (J <= 3)
                                continue;
                            // With mix 8192, mean 40000, canvas 20000 and J 128 the inner blend
                            // gives 30000 and the result is 25000. d holds what earlier dabs left,
                            // so their order matters.
                            for (int c = 0; c < 3; ++c)
                                d[c] = static_cast<uint16_t>(
                                    (J * ((mix * mean[c] + (16384 - mix) * d[c]) >> 14) + (256 - J) * d[c]) >> 8);
                        }
                    }
                }
            }
            // Grid points run past the edge because the offsets can move a dab up to 2 * B to the
            // left of its point. For w = 100 and B = 20 they are -20, 20, 60 and 100.
            if (v + 2 * B >= w + B)
                break;
        }
        if (t + 2 * B >= h + B)
            break;
    }
}

void MP_TaskLayer_calcPixelPaintbrush(TaskFuncParams params) { MP_TaskLayerComposite(params); }

MP_MARK_ENTRY(MP_calcPixelPaintbrush)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const MP_TextureView brush =
        MP_GetTextureView(MP_ChooseTextureSlot(kBrushSlot, 31, p->p[0][0]), 6, kBrushSide, kBrushSide);
    if (!brush)
        return -1;
    if (w <= 0 || h <= 0)
        return 0;
    if (srcItemSize != 6 || dstItemSize != 6)
        return -1;
    const size_t pixels = static_cast<size_t>(width) * height;
    MP_Buffer16 canvas = MP_Malloc16(pixels * 3);
    MP_Buffer<int> offsets = MP_MallocArray<int>(kOffsets);
    if (!canvas || !offsets)
        return -1;
    // Copied before the geometry is prepared in p, as the relief at the end starts from the
    // caller's own geometry row.
    const MP_Params kept = *p;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    std::memcpy(canvas.get(), src, pixels * 6);

    // The fixed seed makes equal settings give equal dabs. The slider in row 4 then walks along a
    // chain of seeds, each drawn from the one before.
    MP_UI_SetRandomSeed(kSeed);
    const int reseeds = MP_TruncToInt(1000.0f * MP_SliderFraction(p->p[4][0]));
    for (int i = 0; i < reseeds; ++i) {
        const int a = MP_rand();
        const int b = MP_rand();
        MP_UI_SetRandomSeed((a & 0x7FFF) * 65536 + (b & 0x7FFF));
    }
    const int passes = MP_TruncToInt(95.0f * MP_SliderFraction(p->p[1][0]) + 5.0f);
    const float S = MP_SliderFraction(p->p[2][0]) * MP_SliderFraction(p->previewscalingfactor)
                  * static_cast<float>(brush.width) * 3.0f;
    const int n = std::max(1, MP_UI_GetIdealThreadCount());

    SMarkValues m;
    m.brush = brush.Texels16();
    m.offsets = offsets.get();
    m.output = canvas.get();
    m.values[kMix] = MP_SliderFraction(p->p[3][0]);
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.marks = &m;
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    for (int v = 1; v <= passes; ++v) {
        // Shrinks the dabs evenly: with 5 passes the factors on S are 1, 0.84, 0.68, 0.52 and
        // 0.36. B is held at 1 or more because the task steps by 2 * B and divides by it.
        int B = MP_TruncToInt((1.0f - 0.8f * static_cast<float>(v - 1) / static_cast<float>(passes)) * S);
        int K = 2 * B;
        if (B < 1)
            B = 1, K = 2;
        for (int i = 0; i < kOffsets; ++i)
            offsets.get()[i] = MP_rand() % K - B;
        // Every task's texel indices, allocated once for the pass.
        MP_Buffer<int> indices = MP_MallocArray<int>(static_cast<size_t>(n) * 4 * B);
        if (!indices) {
            block.marks = nullptr;
            return -1;
        }
        m.scatter = B;
        m.indices = indices.get();
        for (int k = 1; k <= n; ++k) {
            // The bands meet without gap or overlap: h = 10 and n = 4 give 0-2, 2-5, 5-7 and 7-10,
            // ends excluded. With more tasks than rows, some bands are empty and skipped.
            const int first = static_cast<int>(static_cast<int64_t>(k - 1) * h / n);
            const int end = std::min(h, static_cast<int>(static_cast<int64_t>(k) * h / n));
            if (first >= end)
                continue;
            params.SetRange(first, end);
            params.SetPart(k - 1);
            C_AddTask(MP_Task_calcPixelPaintbrush, params);
        }
        // The next pass refills offsets, frees these indices and paints over the same canvas, so
        // every task of this pass must be done first.
        C_WaitTasks();
        if ((v - 1) % 4 == 0)
            C_AddMessage(_category, _progressstart + static_cast<float>(v) / passes * _progressdelta * 0.9f);
    }
    // m lives on this function's stack while the block is shared, so the pointer is taken back
    // before returning.
    block.marks = nullptr;
    // Up to here only canvas has been painted, so a cancelled run leaves dst as it was.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    if (MP_IsFullBlend(p, kLayerRow)) {
        block.working = canvas.get();
        MP_SetLayerFields(block, p, kLayerRow);
        params.SetPart(0);
        params.SetExtraInt(kGeometryRow);
        MP_RunBlockStage(MP_TaskLayer_calcPixelPaintbrush, params, h, false);
        block.working = nullptr;
    } else {
        MP_RunCopyStage(dst, canvas.get(), pixels * 6);
    }
    const float wax = MP_SliderFraction(p->p[5][0]);
    if (wax > 0.01f) {
        MP_Params relief = kept;
        relief.p[0][0] = 0.1f;
        relief.p[1][0] = 0.5f;
        relief.p[2][0] = kept.p[6][0];
        relief.p[2][1] = kept.p[6][1];
        relief.p[3][0] = 0.0f;
        relief.p[3][1] = 100.0f * wax;
        std::memcpy(relief.p[4], kept.p[kGeometryRow], sizeof relief.p[4]);
        MP_calcPixelWaxPaint(width, height, dst, dst, dstItemSize, dstItemSize, &relief);
    }
    return 0;
}
