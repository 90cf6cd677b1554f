#pragma once
// Denoise: sky and colour smoothing, noise recovery.
//
// Sky and colour smoothing replace each pixel by a bilateral mean of its
// window mixed with itself, as far as the direction of the window's mean
// colour matches a target colour. Noise recovery (MP_calccl_recover.h) pulls
// the processed picture back toward the unprocessed one where the processed
// picture still shows local luminance activity.

#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/MP_calccl_stages.h"

#include <cstdint>

// Binds the entries of the group to the dispatch table.
void MP_RegisterSkySmoothOperators();

int MP_calcPixelSkySmooth(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p);
int MP_calcPixelColorSmooth(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p);

// Stage tasks. Pre3: kernel rows; Pre1: tables over 0..65536 (centre share
// (|d|/65535)^exponent and range weight 1 / (|d|/65535 + 0.05), both
// two-sided, and the colour-tone response (i/65535)^24); Pre2: luminance of
// the source. The main tasks read the block's source, luminance and target
// colour (colr, colg, colb) and write the block's destination.
void MP_TaskPre3_calcPixelSkySmooth(TaskFuncParams params);
void MP_TaskPre1_calcPixelSkySmooth(TaskFuncParams params);
void MP_TaskPre2_calcPixelSkySmooth(TaskFuncParams params);
void MP_Task_calcPixelSkySmooth(TaskFuncParams params);
void MP_Task_calcPixelSkySmoothReduced_split(TaskFuncParams params);
void MP_TaskPre3_calcPixelColorSmooth(TaskFuncParams params);
void MP_TaskPre1_calcPixelColorSmooth(TaskFuncParams params);
void MP_TaskPre2_calcPixelColorSmooth(TaskFuncParams params);
void MP_Task_calcPixelColorSmooth(TaskFuncParams params);
void MP_Task_calcPixelColorSmoothReduced_split(TaskFuncParams params);

// Walks rows first..end-1 of a windowed main task through the three column
// segments of the split scheme. Every pixel is first shown to need(x, y),
// which either finishes it on its own (returning false) or asks for its
// window. A pixel of the outer segments is handed to single(x, y); groups of
// eight interior pixels, whose windows never leave the picture, go to
// lanes(x, y, rows, needs) at once, so the window sums can be taken lane by
// lane in the order single() takes them.
template <typename Need, typename Single, typename Lanes>
void MP_WalkWindowRows(const MP_Params *p, const STaskParamsV *block, int first, int end, bool panorama, Need &&need,
                       Single &&single, Lanes &&lanes)
{
    constexpr int kLanes = 8;
    const MP_SplitSegments seg = MP_calcSplitSegments(p, block->width, block->radius);
    for (int y = first; y < end; ++y) {
        const MP_WindowRows rows = MP_calcWindowRows(y, block->height, block->radius, block->step, panorama);
        int x = 0;
        for (; x < seg.left; ++x)
            if (need(x, y))
                single(x, y);
        for (; x + kLanes <= seg.rightStart; x += kLanes) {
            bool needs[kLanes];
            bool any = false;
            for (int j = 0; j < kLanes; ++j) {
                needs[j] = need(x + j, y);
                any = any || needs[j];
            }
            if (any)
                lanes(x, y, rows, needs);
        }
        for (; x < block->width; ++x)
            if (need(x, y))
                single(x, y);
    }
}
