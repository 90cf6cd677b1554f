// Lens glow and lens flare: light elements drawn around a light source and
// along the line through the picture's centre. Fault exposure and light
// border: an effect texture, turned, stretched and recoloured, lightens the
// picture once sharp and once blurred.

#include "engine/operators/geometry/MP_calccl_lightfx.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_transform.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_hsv.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// --- Lens glow and lens flare ---------------------------------------------------

constexpr int kLensLayerRow = 7;
// Region shapes of the glow and the flare, one row after their layer settings. runLens prepares
// this row and hands its number to the blend task.
constexpr int kLensGeometryRow = 8;

// Both elements sit on the light source itself (t = 0) and reach twice the base radius. The first
// takes the full ray pattern, the second none, so the rays stand out over an even, steeper core.
const SLensElement kGlowElements[] = {
    {0.0f, 2.0f, {1.0f, 1.0f, 1.0f}, 1.0f, 2},
    {0.0f, 2.0f, {1.0f, 1.0f, 1.0f}, 0.0f, 5},
};

// Ordered along the line from the light source through the picture's centre. Negative t lies on
// the far side of the source, t = 1 is the picture's centre, and larger values lie beyond it. The
// contributions are added up, so overlapping elements brighten each other.
const SLensElement kFlareElements[] = {
    {-0.72f, 0.11f, {0.12f, 0.12f, 0.26f}, 0.5f, 3}, {-0.55f, 0.04f, {0.12f, 0.28f, 0.16f}, 0.2f, 2},
    {-0.30f, 0.15f, {0.16f, 0.15f, 0.10f}, 0.2f, 1}, {0.0f, 2.0f, {0.8f, 0.8f, 0.8f}, 1.0f, 2},
    {0.0f, 2.0f, {0.8f, 0.8f, 0.8f}, 0.0f, 5},       {0.0f, 0.43f, {0.08f, 0.04f, 0.04f}, 0.3f, 4},
    {0.55f, 0.10f, {0.10f, 0.10f, 0.26f}, 0.5f, 3},  {0.60f, 0.20f, {0.12f, 0.12f, 0.26f}, 0.5f, 3},
    {0.65f, 0.13f, {0.15f, 0.20f, 0.25f}, 0.5f, 3},  {0.90f, 0.11f, {0.18f, 0.17f, 0.12f}, 0.5f, 3},
    {1.05f, 0.01f, {0.10f, 0.30f, 0.10f}, 0.2f, 2},  {1.20f, 0.02f, {0.10f, 0.20f, 0.10f}, 0.2f, 2},
    {1.38f, 0.12f, {0.18f, 0.17f, 0.12f}, 0.5f, 3},  {1.53f, 0.17f, {0.18f, 0.17f, 0.12f}, 0.5f, 3},
    {1.58f, 0.08f, {0.18f, 0.17f, 0.12f}, 0.5f, 3},  {1.82f, 0.09f, {0.08f, 0.14f, 0.06f}, 0.5f, 3},
    {1.85f, 0.04f, {0.06f, 0.08f, 0.16f}, 0.2f, 2},  {2.30f, 0.28f, {0.19f, 0.17f, 0.04f}, 0.5f, 3},
    {2.70f, 0.50f, {0.10f, 0.10f, 0.10f}, 0.3f, 4},  {3.30f, 0.90f, {0.09f, 0.05f, 0.03f}, 0.3f, 4},
};

// The task's arrays are sized by the flare count for both operators, so the glow table must not
// grow longer than the flare table.
constexpr int kGlowCount = static_cast<int>(std::size(kGlowElements));
constexpr int kFlareCount = static_cast<int>(std::size(kFlareElements));

// The values of one run, read by the render tasks (one operator at a time).
struct SLensRun
{
    int width = 0;
    int height = 0;
    const uint16_t *source = nullptr; // the copy of the source
    uint16_t *destination = nullptr;
    // Steps count 16-bit values, not bytes: a pixel of 6 bytes has a step of 3, one of 8 bytes a
    // step of 4.
    size_t sourceStep = 3;
    size_t destinationStep = 3;
    float intensity = 0.0f;
    float size = 0.0f;
    float shape = 0.5f; // the raw shape slider
    float rays = 3.0f;  // q
    float depth = 0.0f; // a
    float position[2] = {0.5f, 0.5f};
    float colour[3] = {1.0f, 1.0f, 1.0f};
};
// Filled by runLens under the engine lock before the main pass starts. The tasks read it directly
// and must not change it, since several may run over different rows.
SLensRun s_lens;

// An element as a task derives it for the run.
struct SLensPlaced
{
    float xc, yc, r;
    float colour[3];
    float power;    // r^e
    float inverse;  // 1 / r^e, 1 when r^e is not above 0
    float inner;    // lens flare: (0.85 r)^e for profile 4, else 0
    int x0, x1;     // lens flare: trunc(xc - r), trunc(xc + r)
    float rays;
    int profile;
};

// Depends only on the run, the table and e, so every task arrives at the same placement however
// the rows are divided.
void placeElements(const SLensRun &run, const SLensElement *table, int count, float e, SLensPlaced *out)
{
    const float w = static_cast<float>(run.width);
    const float h = static_cast<float>(run.height);
    const float cx = run.position[0] * w;
    const float cy = run.position[1] * h;
    // The small addition keeps the length above 0 for a black light colour, which then becomes a
    // neutral 0.577 in each channel. Only the hue and saturation of the colour count; its
    // brightness is removed by the division.
    const float cr = run.colour[0] + 0.001f;
    const float cg = run.colour[1] + 0.001f;
    const float cb = run.colour[2] + 0.001f;
    const float length = std::sqrt(cr * cr + cg * cg + cb * cb);
    const float unit[3] = {cr / length, cg / length, cb / length};
    for (int k = 0; k < count; ++k) {
        const SLensElement &el = table[k];
        SLensPlaced &o = out[k];
        // With the light at x = 200 in a picture 1000 wide, t = 0 gives 200, t = 1 gives 500 and t
        // = 2 gives 800, the mirrored position.
        o.xc = cx + (w * 0.5f - cx) * el.t;
        o.yc = cy + (h * 0.5f - cy) * el.t;
        // Half the shorter side is the base radius: at size 1 in a 1500 x 1000 picture, f = 0.11
        // gives a radius of 55 pixels.
        o.r = run.size * (std::min(w, h) * 0.5f) * el.f;
        for (int c = 0; c < 3; ++c)
            o.colour[c] = run.intensity * unit[c] * el.colour[c];
        // The pixel test compares sums of powers with r^e and so needs no root. A radius of 0
        // gives a power of 0, which no distance is below, so the element draws nothing.
        o.power = std::pow(o.r, e);
        o.inverse = o.power > 0.0f ? 1.0f / o.power : 1.0f;
        // The inner part of a ring carries no light. For e = 2 without rays, 0.85 r means u =
        // 0.85, where profile 4 is still 0, so leaving it out saves work without a visible step.
        o.inner = el.profile == 4 ? std::pow(0.85f * o.r, e) : 0.0f;
        o.x0 = MP_TruncToInt(o.xc - o.r);
        o.x1 = MP_TruncToInt(o.xc + o.r);
        o.rays = el.rays;
        o.profile = el.profile;
    }
}

// Adds the light of the elements to each source pixel and writes it to the destination. Pixels are
// read from the copy that runLens made, so the destination may be the caller's source buffer.
template <bool Flare>
void lensRows(TaskFuncParams params)
{
    const SLensRun &run = s_lens;
    const SLensElement *table = Flare ? kFlareElements : kGlowElements;
    const int count = Flare ? kFlareCount : kGlowCount;
    // The exponent sets the outline: shape 0.5 gives e = 2, a circle; shape 0 gives 0.4, a star
    // with hollow sides; shape 1 gives 3.6, nearly a square with round corners.
    const float e = 4.0f * (0.5f + 0.8f * (run.shape - 0.5f));
    SLensPlaced placed[kFlareCount];
    placeElements(run, table, count, e, placed);
    const int y0 = params.First();
    const int y1 = params.End();
    int chosen[kFlareCount];
    int chosenCount = 0;
    // The glow chooses its elements once for the whole range of rows. An element that touches only
    // some of the rows is kept, and the distance test per pixel sorts out the rest.
    if constexpr (!Flare) {
        for (int k = 0; k < count; ++k) {
            const SLensPlaced &el = placed[k];
            if (el.yc + el.r < static_cast<float>(y0) || el.yc - el.r >= static_cast<float>(y1))
                continue;
            chosen[chosenCount++] = k;
        }
    }
    for (int y = y0; y < y1; ++y) {
        const float fy = static_cast<float>(y);
        if constexpr (Flare) {
            // The flare has many small elements, so it chooses anew in every row and the inner
            // loop only visits those that reach it.
            chosenCount = 0;
            for (int k = 0; k < count; ++k)
                if (placed[k].yc - placed[k].r <= fy && fy <= placed[k].yc + placed[k].r)
                    chosen[chosenCount++] = k;
        }
        const uint16_t *s = run.source + static_cast<size_t>(y) * static_cast<size_t>(run.width) * run.sourceStep;
        uint16_t *d =
            run.destination + static_cast<size_t>(y) * static_cast<size_t>(run.width) * run.destinationStep;
        for (int x = 0; x < run.width; ++x, s += run.sourceStep, d += run.destinationStep) {
            MP_RGBf c = MP_LoadPixel(s);
            const float fx = static_cast<float>(x);
            for (int i = 0; i < chosenCount; ++i) {
                const SLensPlaced &el = placed[chosen[i]];
                // A cheap integer test before the two powers, which would otherwise be computed
                // for each chosen element at every pixel of the row.
                if (Flare && (x < el.x0 || x > el.x1))
                    continue;
                const float dx = el.xc - fx;
                const float dy = el.yc - fy;
                const float dist = std::pow(std::fabs(dx), e) + std::pow(std::fabs(dy), e);
                // Written as a negated comparison so that a NaN distance is skipped too, instead
                // of adding NaN to the pixel.
                if (!(dist < el.power))
                    continue;
                if (Flare && !(dist > el.inner))
                    continue;
                // The second factor falls from 1 in the middle to 0 at the outline. The first
                // varies with the angle: an element with rays = 0 gets a constant 1, one with rays
                // = 0.5 at full depth swings between 0.5 and 1. The pattern has run.rays periods
                // around the circle.
                const float v = ((run.depth * std::sin(run.rays * std::atan2(dy, dx)) * 0.5f + 0.5f) * el.rays
                                 + (1.0f - el.rays))
                              * (1.0f - std::sqrt(dist * el.inverse));
                const float g = MP_LensProfileWeight(el.profile, v);
                c.r += g * el.colour[0];
                c.g += g * el.colour[1];
                c.b += g * el.colour[2];
            }
            MP_StorePixel(d, c);
        }
    }
}

// Copies the source, lights the copy into the destination, and blends the result with the copy if
// the layer settings or region shapes ask for it. Glow and flare share all of this and differ in
// the element table, the intensity and the number of rays.
int runLens(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
            unsigned dstItemSize, MP_Params *p, bool flare)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t bytes = static_cast<size_t>(width) * height * srcItemSize;
    auto *copy = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    // Both conditions are settled before the first write, so a return of -1 leaves the destination
    // unchanged.
    if (!copy || MP_calcPrepareGeometry(w, h, kLensGeometryRow, p) != 0)
        return -1;
    const bool blend = MP_IsFullBlend(p, kLensLayerRow);
    // The copy serves twice: it lets the main pass write over the source buffer, and it keeps the
    // unlit picture for the blend.
    MP_RunCopyStage(copy, src, bytes);

    SLensRun &run = s_lens;
    // Starts from the defaults, so nothing of the previous run stays behind.
    run = SLensRun{};
    run.width = w;
    run.height = h;
    run.source = copy;
    run.destination = dst;
    run.sourceStep = srcItemSize / sizeof(uint16_t);
    run.destinationStep = dstItemSize / sizeof(uint16_t);
    const float p0 = MP_SliderFraction(p->p[0][0]);
    run.intensity = flare ? 2.0f * p0 : p0;
    run.size = 2.0f * MP_SliderFraction(p->p[1][0]);
    run.shape = MP_SliderFraction(p->p[2][0]);
    const float p3 = MP_SliderFraction(p->p[3][0]);
    // The flare uses whole numbers of rays so that the sine pattern closes where the angle jumps
    // from pi to -pi. The 0.01 lifts the product over the next whole number at the top: a fraction
    // of 1 gives trunc(47.47) = 47 and 50 rays, a fraction of 0 gives 3. The glow varies the value
    // continuously, 26.5 at one half.
    run.rays = flare ? 3.0f + static_cast<float>(MP_TruncToInt(47.0f * (p3 + 0.01f))) : 3.0f + 47.0f * p3;
    run.depth = MP_SliderFraction(p->p[4][0]);
    run.position[0] = p->p[5][0];
    run.position[1] = p->p[5][1];
    // The colour starts at the third value of its row, so the index is shifted by 2.
    for (int c = 0; c < 3; ++c)
        run.colour[c] = MP_SliderFraction(p->p[6][2 + c]);

    const TaskFuncParams params = MP_MakeTaskParams(&run, p);
    MP_RunMainPass(flare ? MP_Task_calcPixelLensFlare : MP_Task_calcPixelLensGlow, params, h, 1);
    if (MP_UI_GetIsCalculatingCancelRequest())
        return MP_RESULT_CANCELLED;
    if (blend) {
        STaskParamsV &block = TaskParamsV;
        block = STaskParamsV{};
        block.SetPictures(width, height, copy, dst, srcItemSize, dstItemSize);
        // The lit picture is already in the destination, so the composite takes it from there as
        // the working picture and the copy as the picture underneath.
        block.working = dst;
        MP_SetLayerFields(block, p, kLensLayerRow);
        TaskFuncParams blendParams = MP_MakeTaskParams(&block, p);
        // The composite task learns the row of the region shapes through this extra value.
        blendParams.SetExtraInt(kLensGeometryRow);
        MP_RunBlockStage(flare ? MP_Task_blendPixelLensFlare : MP_Task_blendPixelLensGlow, blendParams, h, false);
        if (MP_UI_GetIsCalculatingCancelRequest())
            return MP_RESULT_CANCELLED;
    }
    return 0;
}

// --- Fault exposure and light border --------------------------------------------

constexpr int kTextureLayerRow = 8;
constexpr int kTextureGeometryRow = 9;
// Parameter row of the curve that turns a pixel's luminance into the strength of the effect there.
constexpr int kTextureCurveRow = 7;

// The first group of fields places the texture over the picture and holds for the whole run. Of
// the second group, runTexturePass rewrites strength, source, destination, method and opacity
// before each pass.
struct STextureRun
{
    int width = 0;
    int height = 0;
    size_t step = 3; // values per pixel of source, work buffer and destination
    // Resampling.
    int textureWidth = 0;
    int textureHeight = 0;
    // Where the whole texture would lie in picture pixels; it may begin below 0 and end beyond the
    // picture, so loops over it clamp to the picture.
    int bounds[4] = {0, 0, 0, 0}; // x0, x1, y0, y1
    const uint16_t *texture = nullptr; // the widened, turned texture
    uint16_t *layer = nullptr;         // the texture over the picture, 16-bit RGB
    // Passes.
    float gamma = 1.0f;
    float strength = 0.0f;
    float hueShift = 0.0f;        // degrees
    float saturationShift = 0.0f; // sigma
    const uint16_t *source = nullptr;
    uint16_t *destination = nullptr;
    int layerMethod = 0;
    float opacity = 1.0f;
};
// Shared by the stages of a run, which follow one another under the engine lock. The tasks of one
// stage only read it.
STextureRun s_texture;

// Fills both lookup tables for one range of entries: the curve in MP_temp2_table and the power
// x^gamma in MP_temp_table. The range is limited to the table, whatever the division into tasks
// yields.
void textureTableRange(TaskFuncParams params)
{
    MP_TaskCurveTable(params, MP_temp2_table, kTextureCurveRow);
    const float g = s_texture.gamma;
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    for (int i = std::max(params.First(), 0); i < end; ++i)
        MP_temp_table[i] = std::pow(static_cast<float>(i) / 65535.0f, g);
}

// The texture's sample of picture column x in a row whose texture row is ty.
inline void sampleTexture(const STextureRun &run, int x, float ty, uint16_t *out)
{
    // With bounds -250 to 1250 and a texture 800 wide, picture column 500 falls on (750 / 1500) x
    // 800 = 400. The two bounds must differ; runTexture checks this before it resamples.
    const float tx = static_cast<float>(x - run.bounds[0]) / static_cast<float>(run.bounds[1] - run.bounds[0])
                   * static_cast<float>(run.textureWidth);
    MP_tex2D16intBilinearToUShort(run.textureWidth, run.textureHeight, run.texture, &out[0], &out[1], &out[2], tx,
                                  ty);
}

inline float textureRow(const STextureRun &run, int y)
{
    return static_cast<float>(y - run.bounds[2]) / static_cast<float>(run.bounds[3] - run.bounds[2])
         * static_cast<float>(run.textureHeight);
}

// Rows of the fault exposure's resampling: every column the texture covers
// is sampled in a row whose texture row lies inside the texture.
void resampleRows(TaskFuncParams params)
{
    const STextureRun &run = s_texture;
    // Clamping both ends to the picture keeps writes inside the row; if the texture lay wholly
    // outside, both would be equal and the loop empty.
    const int xFirst = std::clamp(run.bounds[0], 0, run.width);
    const int xEnd = std::clamp(run.bounds[1], 0, run.width);
    for (int y = params.First(); y < params.End(); ++y) {
        const float ty = textureRow(run, y);
        // Rows at or beyond the texture's edge are left out and keep the black that runTexture put
        // into the layer.
        if (!(ty > 0.0f && ty < static_cast<float>(run.textureHeight - 1)))
            continue;
        uint16_t *l = run.layer + static_cast<size_t>(y) * static_cast<size_t>(run.width) * 3;
        for (int x = xFirst; x < xEnd; ++x)
            sampleTexture(run, x, ty, l + static_cast<size_t>(x) * 3);
    }
}

// The light border samples only columns whose texture column lies inside
// the texture, on the calling thread.
void resampleLightBorder(const STextureRun &run)
{
    const int yFirst = std::clamp(run.bounds[2], 0, run.height);
    const int yEnd = std::clamp(run.bounds[3], 0, run.height);
    const int xFirst = std::clamp(run.bounds[0], 0, run.width);
    const int xEnd = std::clamp(run.bounds[1], 0, run.width);
    for (int y = yFirst; y < yEnd; ++y) {
        const float ty = textureRow(run, y);
        if (!(ty > 0.0f && ty < static_cast<float>(run.textureHeight - 1)))
            continue;
        uint16_t *l = run.layer + static_cast<size_t>(y) * static_cast<size_t>(run.width) * 3;
        for (int x = xFirst; x < xEnd; ++x) {
            const float tx = static_cast<float>(x - run.bounds[0]) / static_cast<float>(run.bounds[1] - run.bounds[0])
                           * static_cast<float>(run.textureWidth);
            // The extra column test leaves a black margin at the left and right edges, where the
            // fault exposure would sample anyway.
            if (tx > 0.0f && tx < static_cast<float>(run.textureWidth - 1))
                sampleTexture(run, x, ty, l + static_cast<size_t>(x) * 3);
        }
    }
}

// The texture colour turned by the hue shift and moved by the saturation
// shift; black stays black.
inline MP_RGBf recolour(MP_RGBf t, const STextureRun &run)
{
    // Where no texel was written the layer is black; such pixels need no conversion and add no
    // light.
    if (t.r == 0.0f && t.g == 0.0f && t.b == 0.0f)
        return t;
    MP_HSVVariant variant;
    variant.blackIsZero = false;
    variant.clampValue = false;
    const MP_HSV hsv = MP_AnalyseHSV(t, variant);
    // The lower limit keeps a trace of saturation even for the strongest negative shift.
    const float s = std::clamp(hsv.s + run.saturationShift, 0.001f, 1.0f);
    // The shift lies between -180 and 180 degrees, so for a hue from 0 to 360 a single correction
    // is enough: 300 + 180 = 480 becomes 120.
    float h = hsv.h + run.hueShift;
    if (h < 0.0f)
        h += 360.0f;
    else if (h >= 360.0f)
        h -= 360.0f;
    MP_RGBf shifted = t;
    // The factor is 1 / 60 and turns degrees into the six sectors of the colour circle: 120
    // degrees become 2.
    MP_RebuildHSVSectors(h * 0.016666666f, s, hsv.v, &shifted);
    if (run.saturationShift > 0.0f) {
        // A raised saturation is softened in bright texels: m is the mean of the channels, and
        // that share of the unshifted colour is mixed back in. A mean of 0.8 leaves only a fifth
        // of the shifted colour.
        const float m = (t.r + t.g + t.b) * 0.33333f;
        const float k = 1.0f - m;
        shifted = MP_RGBf{shifted.r * k + t.r * m, shifted.g * k + t.g * m, shifted.b * k + t.b * m};
    }
    return shifted;
}

// Equals s + c kt (1 + P - s), with P = s^gamma from the table. For s = 0.5, kt = 0.4 and c = 1,
// gamma 1 gives 0.9 and gamma 2 gives 0.8, so a higher gamma lightens the middle tones less. With
// c = 0 or a black texel s is unchanged. The result can exceed 1.
inline float lighten(float s, float t, float c, float k)
{
    const float kt = k * t;
    const float P = MP_temp_table[MP_TruncToIndex(s * 65535.0f, MP_TABLE_SIZE)];
    return s * (1.0f - c) + ((1.0f - kt) * s + kt * P + kt) * c;
}

// Used by the sharp and the blurred pass alike; which one it is follows from the strength, the
// source and the state of the layer. The table stage must have run before.
template <bool Full>
void textureRows(TaskFuncParams params)
{
    const STextureRun &run = s_texture;
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const float k = run.strength;
    for (int y = params.First(); y < params.End(); ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(run.width);
        const uint16_t *s = run.source + row * run.step;
        uint16_t *d = run.destination + row * run.step;
        const uint16_t *l = run.layer + row * 3;
        for (int x = 0; x < run.width; ++x, s += run.step, d += run.step, l += 3) {
            float o = 1.0f;
            if constexpr (Full) {
                if (p->geometry_needed != 0) {
                    o = MP_calcGeometryMethodOpacity(x, y, run.width, run.height, kTextureGeometryRow, p);
                    // The negated test also catches a NaN opacity, which then counts as outside
                    // the shapes.
                    if (!(o > 0.0f)) {
                        // The blurred pass works in place on the sharp
                        // pass's result, which then stays as it is.
                        if (s != d)
                            MP_WriteSourcePixel(s, d);
                        // The loop header still advances all three pointers, so source, layer and
                        // destination stay on the same pixel.
                        continue;
                    }
                }
            }
            const MP_RGBf src = MP_LoadPixel(s);
            const MP_RGBf t = recolour(MP_LoadPixel(l), run);
            const float lum = MP_PixelLuminance(p, src);
            // The curve is read at the luminance of the source pixel, not of the texture, so it
            // decides which tones of the picture take up the light.
            const float c = MP_temp2_table[MP_TruncToIndex(65535.0f * lum, MP_TABLE_SIZE)];
            MP_RGBf e{lighten(src.r, t.r, c, k), lighten(src.g, t.g, c, k), lighten(src.b, t.b, c, k)};
            if constexpr (Full) {
                // Lightening may go beyond 1, and the layer method should blend with values in the
                // normal range.
                e = MP_RGBf{std::min(e.r, 1.0f), std::min(e.g, 1.0f), std::min(e.b, 1.0f)};
                MP_FinishPixel(s, e, run.layerMethod, run.opacity, o, d);
            } else {
                MP_StorePixel(d, e);
            }
        }
    }
}

// The texture widened to 16 bits (v x 256) and turned, kept for the next
// run: turning a texture of a million texels costs far more than the passes
// on a preview, and a slider other than the texture and its turn leaves it
// as it is. The key is the slot's texels themselves (their address, size and
// a hash of their bytes) and the turn; a turn that failed is not kept.
struct STurnedTexture
{
    MP_Buffer16 texels;
    size_t capacity = 0; // texels the buffer holds
    const void *source = nullptr;
    int width = 0;
    int height = 0;
    float turn = 0.0f;
    uint64_t hash = 0;
    bool valid = false;
};
// Outlives the runs and holds a single texture, so the next texture or turn replaces it. The
// pointer handed out by turnedTexture stays usable until then.
STurnedTexture s_turned;

// Mixes eight bytes per step for speed and the remaining ones singly: 20 bytes are two words and
// four single bytes. The copy through memcpy avoids reading a word from an unaligned address.
uint64_t hashBytes(const uint8_t *bytes, size_t count)
{
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * 1099511628211ull;
    }
    for (; i < count; ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// The widened, turned texels of the slot's texture; null when their buffer
// cannot be had.
const uint16_t *turnedTexture(const MP_TextureView &texture, float turn)
{
    const size_t texels = static_cast<size_t>(texture.width) * static_cast<size_t>(texture.height);
    const uint8_t *bytes = texture.Texels8();
    // Computed on every call, because a slot may be loaded with other texels at the same address
    // and of the same size.
    const uint64_t hash = hashBytes(bytes, texels * 3);
    STurnedTexture &kept = s_turned;
    if (kept.valid && kept.source == texture.data && kept.width == texture.width && kept.height == texture.height
        && kept.turn == turn && kept.hash == hash)
        return kept.texels.get();
    // Cleared before the buffer is touched. If the allocation or the turn then fails, the old key
    // cannot be taken for the new contents.
    kept.valid = false;
    if (texels > kept.capacity) {
        // The old buffer goes first, so that both need not be held at once, and the capacity is 0
        // in case the allocation fails.
        kept.texels.reset();
        kept.capacity = 0;
        kept.texels = MP_Malloc16(texels * 3);
        if (!kept.texels)
            return nullptr;
        kept.capacity = texels;
    }
    uint16_t *t = kept.texels.get();
    for (size_t i = 0; i < texels * 3; ++i)
        t[i] = static_cast<uint16_t>(bytes[i] << 8);
    // A turn that could not get its own buffer leaves the texture unturned
    // for this run.
    if (MP_UI_RotateBuffer(texture.width, texture.height, t, t, 0, turn, 0.5f, 0.0f, 0.5f, 0.5f) == 0
        && !MP_UI_GetIsCalculatingCancelRequest()) {
        // The key is stored only after a complete turn. After a failed or cancelled one the texels
        // are still returned for this run, but the next run builds them again.
        kept.source = texture.data;
        kept.width = texture.width;
        kept.height = texture.height;
        kept.turn = turn;
        kept.hash = hash;
        kept.valid = true;
    }
    return t;
}

// Sets up s_texture for one pass and runs it over all rows. Strength, method and opacity come from
// the caller, since the sharp pass uses the layer settings and the blurred one does not.
void runTexturePass(MP_Params *p, const float *shapes, bool full, float strength, const uint16_t *source,
                    uint16_t *work, int method, float opacity, bool faultExposure)
{
    // The preparation rewrites this row in place, so the caller's 256 values are put back before
    // each pass.
    std::copy(shapes, shapes + 256, p->p[kTextureGeometryRow]);
    MP_calcPrepareGeometry(s_texture.width, s_texture.height, kTextureGeometryRow, p);
    STextureRun &run = s_texture;
    run.strength = strength;
    run.source = source;
    run.destination = work;
    run.layerMethod = method;
    run.opacity = opacity;
    MP_TaskFunction task = faultExposure
                               ? (full ? MP_Task_calcPixelFaultExposure : MP_Task_calcPixelFaultExposureReduced)
                               : (full ? MP_Task_calcPixelLightBorder : MP_Task_calcPixelLightBorderReduced);
    MP_RunBlockStage(task, MP_MakeTaskParams(&run, p), run.height, false);
}

// The order is fixed: turn the texture, fill the tables, spread the texture over the layer,
// lighten once with the sharp layer, blur the layer, lighten again, copy to the destination. The
// picture is built in a work buffer, and the destination is written only by that last copy.
int runTexture(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
               unsigned dstItemSize, MP_Params *p, bool faultExposure)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    // One step serves source, work buffer and destination, so their pixels must have the same
    // size, and three 16-bit channels need at least 6 bytes.
    if (srcItemSize != dstItemSize || srcItemSize < 6)
        return -1;
    // Both passes prepare the region shapes from the caller's row, which the
    // preparation rewrites; shapes that cannot be prepared stop the run
    // before anything is done.
    float shapes[256];
    std::copy(p->p[kTextureGeometryRow], p->p[kTextureGeometryRow] + 256, shapes);
    if (MP_calcPrepareGeometry(w, h, kTextureGeometryRow, p) != 0)
        return -1;

    // Only 8-bit texels are read: a slot loaded with another format would be
    // read past its end.
    const int base = faultExposure ? MP_FAULT_EXPOSURE_SLOTS : MP_LIGHT_BORDER_SLOTS;
    const MP_TextureView texture = MP_GetTextureView(MP_ChooseTextureSlot(base, 9, p->p[0][0]), 3);
    if (!texture)
        return -1;
    const size_t pixels = static_cast<size_t>(width) * height;
    // The middle of the slider means no turn; the ends give 0.5 and -0.5.
    const float turn = 0.5f - MP_SliderFraction(p->p[2][0]);
    auto *work = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * dstItemSize));
    MP_Buffer16 layer = MP_Malloc16(pixels * 3);
    if (!work || !layer)
        return -1;
    // The turn uses MP_temp_table as its sine table, so it runs before the
    // table pass.
    const uint16_t *t = turnedTexture(texture, turn);
    if (!t)
        return -1;

    STextureRun &run = s_texture;
    run = STextureRun{};
    run.width = w;
    run.height = h;
    run.step = dstItemSize / sizeof(uint16_t);
    run.textureWidth = texture.width;
    run.textureHeight = texture.height;
    run.texture = t;
    // Owned by the local buffer, so the pointer in the shared run is only good until this function
    // returns.
    run.layer = layer.get();
    const float p3 = MP_SliderFraction(p->p[3][0]);
    const float p4 = MP_SliderFraction(p->p[4][0]);
    // Runs from 1.0 to 2.2 with the same slider that sets the strength of the sharp pass.
    run.gamma = 1.0f + 1.2f * p3;
    run.hueShift = 360.0f * (MP_SliderFraction(p->p[5][0]) - 0.5f);
    run.saturationShift = 2.0f * MP_SliderFraction(p->p[6][0]) - 1.0f;
    const TaskFuncParams params = MP_MakeTaskParams(&run, p);
    MP_RunTableStage(faultExposure ? MP_TaskPre1_calcPixelFaultExposure : MP_TaskPre1_calcPixelLightBorder, params);

    // Resampling leaves out what the texture does not cover, and those pixels must be black to add
    // no light.
    std::memset(layer.get(), 0, pixels * 3 * sizeof(uint16_t));
    // Between 1 and 1.5 times the picture. At 1.5 and a width of 1000 the bounds become 500 - 750
    // = -250 and 500 + 750 = 1250, whatever the size of the texture, as its width cancels out.
    const float scale = 1.0f + 0.5f * MP_SliderFraction(p->p[1][0]);
    const float sx = static_cast<float>(w) * scale / static_cast<float>(texture.width);
    const float sy = static_cast<float>(h) * scale / static_cast<float>(texture.height);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    run.bounds[0] = MP_TruncToInt(0.5f * fw - 0.5f * static_cast<float>(texture.width) * sx);
    run.bounds[1] = MP_TruncToInt(0.5f * fw + 0.5f * static_cast<float>(texture.width) * sx);
    run.bounds[2] = MP_TruncToInt(0.5f * fh - 0.5f * static_cast<float>(texture.height) * sy);
    run.bounds[3] = MP_TruncToInt(0.5f * fh + 0.5f * static_cast<float>(texture.height) * sy);
    // The texture covers at least the picture, so both spans are at least
    // one pixel; a damaged size would divide by zero.
    if (run.bounds[1] > run.bounds[0] && run.bounds[3] > run.bounds[2]) {
        if (faultExposure) {
            // Rows the texture does not cover have their texture row outside
            // the texture and are skipped by the task.
            MP_RunRowStage(MP_TaskPre2_calcPixelFaultExposure, params, h);
        } else {
            resampleLightBorder(run);
        }
    }
    C_AddMessage(_category, _progressstart + 0.25f * _progressdelta);

    const bool full = MP_IsFullBlend(p, kTextureLayerRow);
    const int method = MP_TruncToInt(p->p[kTextureLayerRow][0]);
    const float opacity = p->p[kTextureLayerRow][1] * 0.01f;
    // The sharp pass reads the caller's source and writes the work buffer, using the layer method
    // and opacity of the parameters.
    runTexturePass(p, shapes, full, p3, src, work, method, opacity, faultExposure);
    C_AddMessage(_category, _progressstart + 0.5f * _progressdelta);

    // For a 1500 x 1000 picture the radius grows from 0 to 450 pixels with the slider.
    const int radius = MP_TruncToInt(0.45f * p4 * static_cast<float>(std::min(w, h)));
    // Blurs the layer in place, so the sharp pass must be finished by now; the sharp texture is
    // gone afterwards.
    MP_MT_BlurUnsignedShort3BufferKernelSize(radius, 4, w, h, layer.get(), layer.get(), 6, 6);
    C_AddMessage(_category, _progressstart + 0.75f * _progressdelta);

    // Lightens the result of the first pass in place. Method 0 and opacity 1 are used because the
    // layer settings already took effect in the first pass. At slider 0 the strength is 0 and
    // lighten returns its input.
    runTexturePass(p, shapes, full, 3.0f * p4, work, work, 0, 1.0f, faultExposure);
    C_AddMessage(_category, _progressstart + _progressdelta);
    if (MP_UI_GetIsCalculatingCancelRequest())
        return MP_RESULT_CANCELLED;
    MP_RunCopyStage(dst, work, pixels * dstItemSize);
    return 0;
}

} // namespace

// --- Lens glow and lens flare ---------------------------------------------------

const SLensElement *MP_LensGlowElements(int *count)
{
    *count = kGlowCount;
    return kGlowElements;
}

const SLensElement *MP_LensFlareElements(int *count)
{
    *count = kFlareCount;
    return kFlareElements;
}

// Turns v, which is 1 in the middle of an element and 0 at its outline, into a brightness. The
// rays lower v as well, so they act as if the pixel lay further out.
float MP_LensProfileWeight(int profile, float v)
{
    const float u = 1.0f - v;
    switch (profile) {
    case 1:
        // Rises slowly to the rim and drops quickly there: u = 0.45 gives 0.5, u = 0.9 gives 1 and
        // u = 1 gives 0.
        return u < 0.9f ? u / 0.9f : 1.0f - 10.0f * (u - 0.9f);
    case 2:
        return v * v;
    case 3: {
        // The same rim shape on 1 - v^(3/4), which stays lower than u inside, so the middle is
        // darker and the peak lies closer to the outline, at v of about 0.046.
        const float z = 1.0f - std::sqrt(std::sqrt(v * v * v));
        return z < 0.9f ? z / 0.9f : 1.0f - 10.0f * (z - 0.9f);
    }
    case 4:
        // A thin ring: nothing up to u = 0.9, full light at 0.95 and nothing again at 1; u = 0.925
        // gives 0.5.
        if (u < 0.9f)
            return 0.0f;
        return u < 0.95f ? 20.0f * (u - 0.9f) : 1.0f - 20.0f * (u - 0.95f);
    case 5: {
        // Falls off faster than profile 2: v = 0.5 gives 0.0625 here and 0.25 there.
        const float v2 = v * v;
        return v2 * v2;
    }
    default:
        // An unknown profile adds no light.
        return 0.0f;
    }
}

void MP_Task_calcPixelLensGlow(TaskFuncParams params) { lensRows<false>(params); }
void MP_Task_calcPixelLensFlare(TaskFuncParams params) { lensRows<true>(params); }
// The blend is the common layer composite; the block and the extra row number set by runLens tell
// it what to mix.
void MP_Task_blendPixelLensGlow(TaskFuncParams params) { MP_TaskLayerComposite(params); }
void MP_Task_blendPixelLensFlare(TaskFuncParams params) { MP_TaskLayerComposite(params); }

int MP_calcPixelLensGlow(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                         unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runLens(width, height, src, dst, srcItemSize, dstItemSize, p, false);
}

int MP_calcPixelLensFlare(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runLens(width, height, src, dst, srcItemSize, dstItemSize, p, true);
}

// --- Fault exposure and light border --------------------------------------------

void MP_TaskPre1_calcPixelFaultExposure(TaskFuncParams params) { textureTableRange(params); }
void MP_TaskPre1_calcPixelLightBorder(TaskFuncParams params) { textureTableRange(params); }
// Only the fault exposure resamples in tasks; the light border does this step on the calling
// thread.
void MP_TaskPre2_calcPixelFaultExposure(TaskFuncParams params) { resampleRows(params); }
void MP_Task_calcPixelFaultExposureReduced(TaskFuncParams params) { textureRows<false>(params); }
void MP_Task_calcPixelFaultExposure(TaskFuncParams params) { textureRows<true>(params); }
void MP_Task_calcPixelLightBorderReduced(TaskFuncParams params) { textureRows<false>(params); }
void MP_Task_calcPixelLightBorder(TaskFuncParams params) { textureRows<true>(params); }

int MP_calcPixelFaultExposure(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runTexture(width, height, src, dst, srcItemSize, dstItemSize, p, true);
}

int MP_calcPixelLightBorder(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runTexture(width, height, src, dst, srcItemSize, dstItemSize, p, false);
}

// Name and function are passed separately, so renaming a function does not change the name it is
// registered under.
void MP_RegisterLightEffectOperators()
{
    MP_RegisterKernel("MP_calcPixelLensGlow", MP_calcPixelLensGlow);
    MP_RegisterKernel("MP_calcPixelLensFlare", MP_calcPixelLensFlare);
    MP_RegisterKernel("MP_calcPixelFaultExposure", MP_calcPixelFaultExposure);
    MP_RegisterKernel("MP_calcPixelLightBorder", MP_calcPixelLightBorder);
    MP_RegisterKernel("MP_calcPixelRegenbogen", MP_calcPixelRegenbogen);
    MP_RegisterKernel("MP_calcPixelFlash", MP_calcPixelFlash);
    MP_RegisterKernel("MP_calcPixelPolarLight", MP_calcPixelPolarLight);
}
