// Hatching: short slanted pencil strokes in the picture's own colours.
#include "engine/operators/artistic/MP_calccl_marks.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kLayerRow = 4;
constexpr int kGeometryRow = 5;
// The strokes of a batch are held one per entry in the shared tables, so this is also the largest
// index range used there.
constexpr int kBatch = 65536;
// Mark of a stroke that no task has drawn yet; the task that takes the stroke sets it to 0.
constexpr int kToDraw = 65535;
// The strokes are drawn in this many bands whatever the thread count.
constexpr int kBands = 4;
constexpr int kSeed = 0x12345678;

enum EHatchingValue
{
    // Horizontal shift in pixels per row, from -2 to 2 for a slider fraction within 0..1.
    kSlant = 0,
    kStrokes = 1, // strokes in the current batch
};

// Gives 0 up to 32767/32768, never 1 itself.
float draw15() { return static_cast<float>(MP_rand() & 0x7FFF) * (1.0f / 32768.0f); }

} // namespace

// The count follows width plus height, not the area, and keeps 1 percent at the lowest setting:
// 1000 by 1000 pixels gives 5000 to 500000 strokes.
int MP_HatchingStrokeCount(int width, int height, float slider)
{
    return MP_TruncToInt(static_cast<float>(width + height) * 250.0f * (0.01f + 0.99f * MP_SliderFraction(slider)));
}

// Gives the half-open stroke range of a batch, or false past the last one, leaving the outputs
// untouched. With 100000 strokes, batch 0 is 0..65536 and batch 2 would start at 131072, so it
// ends the loop. The range may be empty.
bool MP_HatchingBatch(int strokes, int batch, int *first, int *end)
{
    // Computed in 64 bits, because the product would overflow an int from batch 32768 on.
    const int64_t i = static_cast<int64_t>(batch) * kBatch;
    if (batch < 0 || i >= strokes)
        return false;
    *first = static_cast<int>(i);
    *end = i + kBatch < strokes ? static_cast<int>(i + kBatch) : std::max(static_cast<int>(i), strokes - 1);
    return true;
}

// Draws the strokes that lie wholly within the task's rows and leaves the rest for a later call
// with a wider range. Strokes are painted in table order into the working picture, so a later one
// can pick up colour left by an earlier one.
void MP_Task_calcPixelHatching(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const SMarkValues &m = *block->marks;
    const int w = block->width, h = block->height;
    const float s = m.values[kSlant];
    const int count = static_cast<int>(m.values[kStrokes]);
    const int first = params.First(), end = params.End();
    uint16_t *picture = m.output;
    for (int t = 0; t < count; ++t) {
        const float x0 = MP_temp_table[t], y0 = MP_temp2_table[t];
        const float o = MP_temp3_table[t], len = MP_temp4_table[t];
        const int k = MP_TruncToInt(y0);
        const float L = 2.0f * len;
        const int e = k + MP_TruncToInt(L);
        // A stroke belongs to at most one band task, and the final task runs
        // alone: only the owner reads and writes its mark.
        if (k < first || e >= end || MP_itemp_table[t] != kToDraw)
            continue;
        // Marked before the visibility test, so a stroke outside the picture also counts as done.
        MP_itemp_table[t] = 0;
        if (k >= h || e < 0)
            continue;
        // The colour is taken from the middle of the stroke, len rows down and shifted by the
        // slant. That point can lie outside the picture, hence the clamp.
        const int cx = std::clamp(MP_TruncToInt(s * len + x0), 0, w - 1);
        const int cy = std::clamp(MP_TruncToInt(len + y0), 0, h - 1);
        uint16_t colour[3];
        // Copied out before drawing, since the stroke paints over the pixel it was sampled from.
        std::memcpy(colour, picture + (static_cast<size_t>(cy) * w + cx) * 3, sizeof(colour));
        const auto mix = [&](int x, int y, int a) {
            uint16_t *d = picture + (static_cast<size_t>(y) * w + x) * 3;
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint16_t>((d[c] * (16383 - a) + colour[c] * a) >> 14);
        };
        float x = x0;
        const int last = std::min(e, h - 1);
        // x advances in the loop header, so rows skipped by the continue below still move the
        // stroke sideways.
        for (int y = k; y < last; ++y, x += s) {
            const float c = static_cast<float>(y - k) / L;
            // The opacity rises to full at 80 percent of the length and then falls quickly to
            // zero: c = 0.4 and c = 0.9 both give 0.5.
            const float T = c < 0.8f ? 1.25f * c : 1.0f - 5.0f * (c - 0.8f);
            const int ix = MP_TruncToInt(x);
            if (ix < 0 || ix >= w || y < 0)
                continue;
            // The left pixel gets the share of the stroke that covers it: at x = 10.25 with o =
            // 0.4 and T = 1 this is 0.75 * 0.4 = 0.3.
            const float D = (1.0f - (x - static_cast<float>(ix))) * o * T;
            mix(ix, y, MP_TruncToInt(16383.0f * D));
            if (ix + 1 < w)
                mix(ix + 1, y, MP_TruncToInt(16383.0f * (1.0f - D) * o * T));
        }
    }
}

void MP_TaskLayer_calcPixelHatching(TaskFuncParams params) { MP_TaskLayerComposite(params); }

MP_MARK_ENTRY(MP_calcPixelHatching)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // The copies below move pixels * 6 bytes at once, which needs packed pixels of three 16-bit
    // channels in both pictures.
    if (srcItemSize != 6 || dstItemSize != 6)
        return -1;
    const size_t pixels = static_cast<size_t>(width) * height;
    // The strokes are drawn into a copy: the caller's source stays as it was.
    MP_Buffer16 working = MP_Malloc16(pixels * 3);
    if (!working)
        return -1;
    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    std::memcpy(working.get(), src, pixels * 6);
    MP_UI_SetRandomSeed(kSeed);
    const int N = MP_HatchingStrokeCount(w, h, p->p[0][0]);
    const float lengthFactor = 0.01f + 0.99f * MP_SliderFraction(p->p[1][0]);
    const float strength = 0.4f * MP_SliderFraction(p->p[3][0]);
    const float reach = std::sqrt(MP_SliderFraction(p->previewscalingfactor)) * std::pow(static_cast<float>(h), 0.6f)
                      * lengthFactor;

    SMarkValues m;
    m.output = working.get();
    m.values[kSlant] = (MP_SliderFraction(p->p[2][0]) - 0.5f) * 4.0f;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.marks = &m;
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    int first = 0, end = 0;
    for (int b = 0; MP_HatchingBatch(N, b, &first, &end); ++b) {
        const int count = end - first;
        const float t = static_cast<float>(count + 1);
        // Each stroke draws position, strength and length in this order from one generator, so a
        // changed order changes the picture.
        for (int j = 0; j < count; ++j) {
            MP_temp_table[j] = (draw15() * 1.2f - 0.1f) * static_cast<float>(w);
            // The start row is not random but rises evenly with j from -0.2h towards 1.2h.
            // Starting above the picture lets strokes run into the top edge.
            MP_temp2_table[j] = (static_cast<float>(j) / t * 1.4f - 0.2f) * static_cast<float>(h);
            MP_temp3_table[j] = draw15() * strength;
            // This is half the stroke's height in rows, between half of reach and reach. The
            // minimum of 1 also keeps the division by the full length well defined.
            MP_temp4_table[j] = std::max(1.0f, reach * (draw15() * 0.5f + 0.5f));
            MP_itemp_table[j] = kToDraw;
        }
        m.values[kStrokes] = static_cast<float>(count);
        for (int k = 0; k < kBands; ++k) {
            // Neighbouring bands share their boundary without overlap: a height of 10 gives 0..2,
            // 2..5, 5..7 and 7..10.
            params.SetRange(std::max(0, k * h / kBands), std::min(h, (k + 1) * h / kBands));
            C_AddTask(MP_Task_calcPixelHatching, params);
        }
        // Strokes across a band edge read and write pixels of both bands, so the band tasks must
        // be finished first.
        C_WaitTasks();
        // The strokes that cross a band edge, alone and in stroke order.
        params.SetRange(-h, 2 * h);
        C_AddTask(MP_Task_calcPixelHatching, params);
        C_WaitTasks();
        C_AddMessage(_category, _progressstart + static_cast<float>(first) / static_cast<float>(N) * _progressdelta);
    }
    // The marks live on this function's stack, so the shared block must not keep pointing to them.
    block.marks = nullptr;
    // Strokes have gone only into the working copy so far, so a cancelled run leaves the
    // destination as it was.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    // The compositing stage reads the strokes through block.working. Without full blending the
    // working copy already is the result and is copied as it stands.
    if (MP_IsFullBlend(p, kLayerRow)) {
        block.working = working.get();
        MP_SetLayerFields(block, p, kLayerRow);
        params.SetExtraInt(kGeometryRow);
        MP_RunBlockStage(MP_TaskLayer_calcPixelHatching, params, h, true);
        // The working buffer is released on return, so its pointer is cleared first.
        block.working = nullptr;
    } else {
        MP_RunCopyStage(dst, working.get(), pixels * 6);
    }
    return 0;
}
