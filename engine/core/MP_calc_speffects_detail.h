#pragma once
// What the standard, composite and texture effects of selective painting
// share: the task block of an effect stage and its per-pixel strengths.

#include "engine/core/MP_calc_spdata.h"
#include "engine/core/kernelthreads.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace SPEffects {

struct SBlock
{
    const SSePa_Data *d = nullptr;
    int slot = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const int *colmap = nullptr;
    const int *rowmap = nullptr;
    const uint16_t *mask = nullptr;
    const uint16_t *work = nullptr; // luminance map, blurred copy or texture preparation
    uint16_t *workOut = nullptr;    // the luminance and gradient stages write here
    const uint8_t *relief = nullptr;
    int intensity = 0;              // I = trunc(16384 x intensity), 0..16384
    int margin = 0;
    int textureWidth = 0, textureHeight = 0;
    const uint8_t *texture = nullptr;
};

// I of an intensity held to 0..1: 16,384 x 65,535 still fits an int.
inline int IntensityWord(float intensity)
{
    if (!(intensity > 0.0f))
        return 0;
    return static_cast<int>(16384.0f * std::min(intensity, 1.0f));
}

inline uint16_t MaskAt(const SBlock &b, int x, int y)
{
    return b.mask[static_cast<size_t>(b.rowmap[y]) * static_cast<size_t>(b.d->iMaskWidth) +
                  static_cast<size_t>(b.colmap[x])];
}

inline uint16_t *ResultPixel(const SSePa_Data &d, int x, int y)
{
    return d.pResultImage + (static_cast<size_t>(y) * static_cast<size_t>(d.iImageWidth) + static_cast<size_t>(x)) * 3;
}

// Runs task over rows b.y0..b.y1 as one row stage; a task's rows arrive as
// offsets from y0.
void RunRows(MP_TaskFunction task, SBlock &b);

// Runs a whole-picture task that writes work over the area x0..x1, y0..y1
// widened by margin and held inside the picture.
void RunOnWidenedArea(MP_TaskFunction task, const SSePa_Data *d, uint16_t *work, int x0, int y0, int x1, int y1,
                      int margin);

// Rows first..end of a task, shifted by the block's first row.
inline void TaskRows(const TaskFuncParams &p, const SBlock &b, int *first, int *end)
{
    *first = b.y0 + p.First();
    *end = b.y0 + p.End();
}

inline uint16_t ClampWord(float v)
{
    if (v > 1.0f)
        return 65535;
    if (!(v >= 0.0f))
        return 0;
    return static_cast<uint16_t>(v * 65535.0f);
}

} // namespace SPEffects
