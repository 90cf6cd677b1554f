#include "engine/series/MP_calc_merge.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// What the tasks of the manual-weight table read. The fill may be asked for
// while an operator's values are set up, so it keeps a block of its own.
struct SManualWeightBlock
{
    float c = 0.0f; // twice the strength
};

SManualWeightBlock s_block;

constexpr int kHalfRange = 32768;
constexpr float kInvHalfRange = 1.0f / 32768.0f;
constexpr float kFullWeight = 32767.0f;

int16_t ManualWeightEntry(int index, float c)
{
    const float e = static_cast<float>(index - kHalfRange) * kInvHalfRange;
    float value;
    if (c < 1.0f)
        value = c * MP_sign(e) * MP_pow(MP_fabs(e), 0.5f + 0.5f * c) * kFullWeight;
    else
        value = MP_clamp(c * e, -1.0f, 1.0f) * kFullWeight;
    return static_cast<int16_t>(MP_TruncToInt(value));
}

// The six stops of the heat map's ramp, dark to bright.
constexpr float kRampStops[6][3] = {
    {1.0f, 0.0f, 1.0f}, // magenta
    {0.0f, 0.0f, 1.0f}, // blue
    {0.0f, 1.0f, 1.0f}, // cyan
    {0.0f, 1.0f, 0.0f}, // green
    {1.0f, 1.0f, 0.0f}, // yellow
    {1.0f, 0.0f, 0.0f}, // red
};

} // namespace

void MP_TaskPre_calcPixelMWtable(TaskFuncParams params)
{
    const auto &block = *static_cast<const SManualWeightBlock *>(params.block);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    for (int i = std::max(params.First(), 0); i < end; ++i)
        MP_mwtemp_table[i] = ManualWeightEntry(i, block.c);
}

void MP_Pre_calcPixelMWtable(float strength)
{
    CEngineLocker lock;
    s_block.c = 2.0f * strength;
    MP_RunTableStage(MP_TaskPre_calcPixelMWtable, MP_MakeTaskParams(&s_block, nullptr), MP_TABLE_SIZE);
}

void MP_calcHDRHeatMapRamp(uint16_t ramp[MP_HEATMAP_COLOURS * 3])
{
    for (int i = 0; i < MP_HEATMAP_COLOURS; ++i) {
        const float t = static_cast<float>(i) * (1.0f / 256.0f) * 5.0f;
        const int k = static_cast<int>(std::floor(t));
        const float f = t - static_cast<float>(k);
        for (int c = 0; c < 3; ++c) {
            const float v = (1.0f - f) * kRampStops[k][c] + f * kRampStops[k + 1][c];
            ramp[i * 3 + c] = static_cast<uint16_t>(v * 65535.0f);
        }
    }
}

void MP_UI_calcHDRLuminanceMap(MP_HDR_DATA *data, int firstRow, int endRow)
{
    if (!data || !data->result || data->width <= 0)
        return;
    const int first = std::max(firstRow, 0);
    const int end = std::min(endRow, data->height);
    if (first >= end)
        return;

    uint16_t ramp[MP_HEATMAP_COLOURS * 3];
    MP_calcHDRHeatMapRamp(ramp);

    const size_t rowValues = static_cast<size_t>(data->width) * 3;
    const uint16_t *picture = data->exposure[0];
    for (int y = first; y < end; ++y) {
        uint16_t *d = data->result + static_cast<size_t>(y) * rowValues;
        const uint16_t *s = picture ? picture + static_cast<size_t>(y) * rowValues : nullptr;
        for (size_t v = 0; v < rowValues; v += 3) {
            // The mean of three 16-bit values shifted by 8 is at most 255.
            const int index = s ? ((s[v] + s[v + 1] + s[v + 2]) / 3) >> 8 : 0;
            const uint16_t *colour = ramp + index * 3;
            d[v] = colour[0];
            d[v + 1] = colour[1];
            d[v + 2] = colour[2];
        }
    }
}
