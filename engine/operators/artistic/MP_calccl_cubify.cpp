// Cubify: a staggered pattern of shaded cubes, each the mean colour of the
// picture under it, blended in by a brightness curve.
#include "engine/operators/artistic/MP_calccl_structure.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_colourpass.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBandRows = 64; // rows of the cube texture per cube size
constexpr int kCubeTextureSide = 512;

// Draws the cube of the cell whose top-left corner is (left, top), 2t pixels
// a side, into the cube picture: the cell's texels of band o - 1 that are
// not 0 take the mean colour of the source under them, mixed with the source
// by the detail d and shaded by the texel (43,690 neutral).
void drawCube(const MP_TextureView &cubes, int o, int t, float detail, int left, int top, int w, int h,
              const uint16_t *src, size_t srcStep, uint16_t *cube)
{
    const int x0 = std::max(0, left), x1 = std::min(w, left + 2 * t);
    const int y0 = std::max(0, top), y1 = std::min(h, top + 2 * t);
    if (x0 >= x1 || y0 >= y1)
        return;
    const uint16_t *texels = cubes.Texels16();
    const auto texel = [&](int x, int y) {
        return texels + (static_cast<size_t>(y - top + kBandRows * (o - 1)) * cubes.width + (x - left)) * 3;
    };
    int64_t sum[3] = {0, 0, 0};
    int64_t count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            if (texel(x, y)[0] == 0)
                continue;
            const uint16_t *s = src + (static_cast<size_t>(y) * w + x) * srcStep;
            for (int c = 0; c < 3; ++c)
                sum[c] += s[c];
            ++count;
        }
    if (count == 0)
        return;
    float mean[3];
    for (int c = 0; c < 3; ++c)
        mean[c] = static_cast<float>(sum[c] / count);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint16_t *q = texel(x, y);
            if (q[0] == 0)
                continue;
            const uint16_t *s = src + (static_cast<size_t>(y) * w + x) * srcStep;
            uint16_t *d = cube + (static_cast<size_t>(y) * w + x) * 3;
            for (int c = 0; c < 3; ++c)
                d[c] = MP_StoreLevel((s[c] * detail + (1.0f - detail) * mean[c]) * q[c] * 1.5f / 65535.0f);
        }
}

} // namespace

MP_STRUCTURE_ENTRY(MP_calcPixelCubify)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // Cells reach 50 columns and band 7's cube ends below row 448 + 50.
    const MP_TextureView cubes = MP_GetTextureView(3, 6, kCubeTextureSide, kCubeTextureSide);
    const size_t bytes = static_cast<size_t>(width) * height * 6;
    auto *cube = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!cubes || !cube)
        return -1;
    if (MP_calcPrepareGeometry(w, h, 5, p) != 0)
        return -1;
    SStructureValues v;
    v.layer = cube;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.structure = &v;
    MP_SetLayerFields(block, p, 4);
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(MP_TaskPre1_calcPixelCubify, params);
    std::memset(cube, 0, bytes);

    const int o = MP_TruncToInt(7.0f * MP_SliderFraction(p->p[0][0]) + 1.0f);
    const float detail = MP_SliderFraction(p->p[1][0]);
    const int t = MP_TruncToInt(8.0f * MP_SliderFraction(p->p[2][0]) + 0.05f) + 1 + 2 * o;
    const size_t srcStep = srcItemSize / 2;
    for (int r = 0;; ++r) {
        const int top = -3 * t + r * (2 * t - o);
        if (top >= h + t)
            break;
        for (int k = 0; 2 * t * (k - 2) < w; ++k)
            drawCube(cubes, o, t, detail, -3 * t + 2 * t * k + (r % 2 == 1 ? t : 0), top, w, h, src, srcStep, cube);
    }
    MP_RunColourMainPass(MP_IsFullBlend(p, 4) ? MP_Task_calcPixelCubify : MP_Task_calcPixelCubifyReduced, params, h,
                         8);
    block.structure = nullptr;
    return 0;
}
