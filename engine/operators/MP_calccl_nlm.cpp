#include "engine/operators/MP_calccl_nlm.h"

#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"

#include <algorithm>
#include <cmath>
#include <limits>

float *MP_NlmFloatCopyBuffer(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const size_t planes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    auto *buffer = static_cast<float *>(MP_UpdateBuffer((planes + 2 * MP_NLM_COPY_MARGIN) * sizeof(float)));
    if (!buffer)
        return nullptr;
    std::fill(buffer, buffer + MP_NLM_COPY_MARGIN, 0.0f);
    std::fill(buffer + MP_NLM_COPY_MARGIN + planes, buffer + planes + 2 * MP_NLM_COPY_MARGIN, 0.0f);
    return buffer + MP_NLM_COPY_MARGIN;
}

void MP_FillNlmWeightTable(int first, int end, float filterWidth)
{
    constexpr float kC = 1.52590219e-05f; // 1 / 65535
    first = std::max(first, 0);
    end = std::min(end, MP_TABLE_SIZE);
    const float inv = 1.0f / (filterWidth * filterWidth);
    for (int j = first; j < end; ++j) {
        const float fj = static_cast<float>(j);
        const float w = std::exp(-((fj * kC) * fj * kC) * inv);
        // Weights below the smallest normal float are stored as 0: next to
        // the pixel's own weight of 1 they change no result, but subnormal
        // operands make every multiplication with them many times slower
        // (small filter widths, as in the preview, have thousands of them).
        MP_temp_table[j] = w < std::numeric_limits<float>::min() ? 0.0f : w;
    }
}

void MP_TaskPreFloatCopy_calcPixelNlm(TaskFuncParams params)
{
    constexpr float kC = 1.52590219e-05f; // 1 / 65535
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t srcStep = block->SourceStep();
    const int w = block->width;
    const int h = block->height;
    const size_t plane = static_cast<size_t>(w) * static_cast<size_t>(h);
    float *red = block->float_copy;
    float *green = red + plane;
    float *blue = green + plane;
    float *lum = blue + plane;
    const int yBegin = std::max(params.First(), 0);
    const int yEnd = std::min(params.End(), h);
    // The planes are stored column by column: a strip of columns at a time,
    // so that the rows of the range fill whole cache lines of each column.
    constexpr int kStrip = 32;
    for (int x0 = 0; x0 < w; x0 += kStrip) {
        const int x1 = std::min(w, x0 + kStrip);
        for (int y = yBegin; y < yEnd; ++y) {
            const uint16_t *s = block->SourceRow(y) + static_cast<size_t>(x0) * srcStep;
            for (int x = x0; x < x1; ++x, s += srcStep) {
                const float r = static_cast<float>(s[0]) * kC;
                const float g = static_cast<float>(s[1]) * kC;
                const float b = static_cast<float>(s[2]) * kC;
                const size_t at = static_cast<size_t>(x) * static_cast<size_t>(h) + y;
                red[at] = r;
                green[at] = g;
                blue[at] = b;
                lum[at] = (p->lumr * r + p->lumg * g) + p->lumb * b;
            }
        }
    }
}
