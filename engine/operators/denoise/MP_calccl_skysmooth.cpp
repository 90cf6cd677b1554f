// Sky and colour smoothing: one computation under two kernel names. Each
// pixel becomes a mix of itself and the kernel- and range-weighted mean of its
// window; the pixel keeps the larger share the more the window's luminances
// differ from its own, and the mix is applied only as far as the direction of
// the window's mean colour agrees with the target colour.
#include "engine/operators/denoise/MP_calccl_skysmooth.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/denoise/MP_calccl_recover.h"
#include "engine/operators/denoise/MP_calccl_smooth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Reciprocal of 65535, which turns a 16-bit level into 0..1.
constexpr float kC = 1.5259022e-05f;
// Range weight 1 / (|d| / 65535 + kRangeEpsilon).
constexpr float kRangeEpsilon = 0.05f;
constexpr int kLayerRow = 3;
// Used twice in runSmooth, for frame.Begin and for block.geometry_row; both must name the same
// row.
constexpr int kGeometryRow = 4;

// The range weight of a luminance difference of |d| levels, the value the
// table holds; the lanes compute it with the same operations, which is
// cheaper than a gathered read.
template <typename T>
inline T rangeWeight(T d)
{
    // d is an absolute difference, so the divisor is at least 0.05: equal luminances weigh 20, a
    // difference of 65535 weighs about 0.95. Written without casts so that float and the
    // eight-lane vector share one formula.
    return 1.0f / (d * kC + kRangeEpsilon);
}

// Running sums of one window. Nothing is divided here; smoothed() divides by w, so w must be above
// zero before the sums reach it.
struct SSums
{
    float w = 0.0f; // sum of the weights
    float x = 0.0f; // sum of weight x centre share
    float r = 0.0f; // weighted channel sums, 16-bit units
    float g = 0.0f;
    float b = 0.0f;
};

// Sums of the window of (x, y), sample by sample in window order. False when
// the window holds no sample or no weight.
inline bool windowSums(const STaskParamsV *block, const MP_Params *p, bool panorama, int x, int y, SSums &s)
{
    const size_t w = static_cast<size_t>(block->width);
    const size_t srcStep = block->SourceStep();
    const uint16_t *lum = block->luminance;
    const int centre = lum[static_cast<size_t>(y) * w + x];
    // Moving the table pointer back by the centre lets a plain luminance v index the signed
    // difference: range[v] is entry MP_TABLE_SIZE + v - centre. For centre 1000 and v 900 that is
    // 100 entries below the middle, which is why the tables are filled on both sides.
    const float *range = MP_temp4_table + MP_TABLE_SIZE - centre;
    const float *share = MP_temp_table + MP_TABLE_SIZE - centre;
    SSums t;
    const int count = MP_ForEachWindowSample(
        p, x, y, block->width, block->height, block->radius, block->step, panorama, [&](int dx, int dy, int column) {
            // The kernel is looked up by the offset dx, the sample by the column the walker hands
            // over. Computing x + dx here instead would ignore the panorama mode given to the
            // walker.
            const size_t at = static_cast<size_t>(y + dy) * w + static_cast<size_t>(column);
            const int v = lum[at];
            const float o = localexp[dy + MP_KERNEL_REACH][dx + MP_KERNEL_REACH] * range[v];
            const uint16_t *q = block->source + at * srcStep;
            t.w += o;
            // The centre share is weighted like the colours, so x / w is the mean share over the
            // window.
            t.x += o * share[v];
            t.r += static_cast<float>(q[0]) * o;
            t.g += static_cast<float>(q[1]) * o;
            t.b += static_cast<float>(q[2]) * o;
        });
    s = t;
    // Both tests guard the division by w in smoothed().
    return count > 0 && t.w > 0.0f;
}

// Eight windows side by side, one lane per pixel. The zero start matters: walk() reads the lanes
// even when the window has no rows, and a zero weight then marks them as having no mean.
struct SLaneSums
{
    MP_v8f w{}, x{}, r{}, g{}, b{};
};

// The same sums for the eight interior pixels x..x+7 of row y, read from the
// planar copy of the source behind the luminance (MP_SmoothPlane), so that
// the eight lanes of each channel are eight consecutive values. Gather: the
// centre shares are read with the processor's gather instruction.
template <bool Gather>
inline void windowSumsLanes(const STaskParamsV *block, const MP_Params *p, const MP_WindowRows &rows, int x, int y,
                            SLaneSums &s)
{
    const size_t w = static_cast<size_t>(block->width);
    const uint16_t *lum = block->luminance;
    const uint16_t *red = MP_SmoothPlane(block, 1);
    const uint16_t *green = MP_SmoothPlane(block, 2);
    const uint16_t *blue = MP_SmoothPlane(block, 3);
    const MP_v8i centre = MP_LoadU16Lanes(lum + static_cast<size_t>(y) * w + x);
    const int step = block->step;
    // Middle of the two-sided table, so the signed difference d indexes it directly, negative
    // values included.
    const float *shareTable = MP_temp_table + MP_TABLE_SIZE;
    SLaneSums t;
    for (int dy = rows.first; dy <= rows.last; dy += step) {
        const int h = MP_KernelHalfWidth(p, dy);
        const size_t rowStart = static_cast<size_t>(y + dy) * w + static_cast<size_t>(x);
        const uint16_t *lumRow = lum + rowStart;
        const uint16_t *redRow = red + rowStart;
        const uint16_t *greenRow = green + rowStart;
        const uint16_t *blueRow = blue + rowStart;
        const float *kernel = localexp[dy + MP_KERNEL_REACH] + MP_KERNEL_REACH;
        for (int dx = -h; dx <= h; dx += step) {
            // Sample minus centre, the same sign as in windowSums, so both paths read the same
            // share entries.
            const MP_v8i d = MP_LoadU16Lanes(lumRow + dx) - centre;
            // Only the range weight is cheap enough to compute per lane; the share is a power and
            // comes from its table in the next step.
            const MP_v8f o = kernel[dx] * rangeWeight(__builtin_convertvector(d < 0 ? -d : d, MP_v8f));
            const MP_v8f share = MP_GatherTable<Gather>(shareTable, d);
            t.w += o;
            t.x += o * share;
            t.r += __builtin_convertvector(MP_LoadU16Lanes(redRow + dx), MP_v8f) * o;
            t.g += __builtin_convertvector(MP_LoadU16Lanes(greenRow + dx), MP_v8f) * o;
            t.b += __builtin_convertvector(MP_LoadU16Lanes(blueRow + dx), MP_v8f) * o;
        }
    }
    s = t;
}

// Two roundings of the same map from colour distance to table index. Distance 0 gives 65535 in
// both and 0.3 gives 58981 in both; the products differ by about 0.22 per unit of distance, so now
// and then the index is one step apart.
enum class EToneIndex
{
    Approximate, // trunc((1 - 0.33333 diff) * 65535)
    Third,       // trunc((3 - diff) * 21845)
};

// The smoothed colour of a pixel c0 from its window sums; target is the unit
// direction of the target colour.
inline MP_RGBf smoothed(MP_RGBf c0, const SSums &s, const float *target, EToneIndex tone)
{
    // Mean centre share, 0..1: the part the pixel keeps of itself. In a window of equal luminance
    // every share is 0, so K is 0 and the mean replaces the pixel entirely.
    const float K = s.x / s.w;
    // One factor does three jobs: it gives the mean the remaining share 1 - K, divides the channel
    // sums by the weight, and brings 16-bit units to 0..1.
    const float f = (1.0f - K) / s.w / 65535.0f;
    // The offset keeps a black window from being normalised as a zero vector; its direction
    // becomes neutral grey instead.
    float nr = s.r + 0.001f, ng = s.g + 0.001f, nb = s.b + 0.001f;
    MP_normalize(&nr, &ng, &nb);
    const float diff = std::fabs(target[0] - nr) + std::fabs(target[1] - ng) + std::fabs(target[2] - nb);
    const float at = tone == EToneIndex::Third ? (3.0f - diff) * 21845.0f : (1.0f - 0.33333f * diff) * 65535.0f;
    // The table holds a 24th power, so the effect falls off steeply with colour distance: distance
    // 0 gives Q = 1, while 0.3 gives index 58981, about 0.9, and Q of about 0.08.
    const float Q = MP_temp2_table[MP_TruncToIndex(at, MP_TABLE_SIZE)];
    const float P = 1.0f - Q;
    // Q = 0 returns the pixel unchanged, Q = 1 the full mix of K parts pixel and 1 - K parts mean.
    return MP_RGBf{c0.r * P + (c0.r * K + s.r * f) * Q, c0.g * P + (c0.g * K + s.g * f) * Q,
                   c0.b * P + (c0.b * K + s.b * f) * Q};
}

// Writes one pixel from its sums: finish(x, y, has, sums).
template <typename Need, typename Finish>
void walk(TaskFuncParams params, Need &&need, Finish &&finish)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    // Asked once per task, so the inner loops are chosen as a whole and carry no test per sample.
    const bool gather = MP_CanGatherTable();
    auto single = [&](int x, int y) {
        SSums s;
        const bool has = windowSums(block, p, panorama, x, y, s);
        finish(x, y, has, s);
    };
    auto lanes = [&](int x, int y, const MP_WindowRows &rows, const bool *needs) {
        SLaneSums s;
        if (rows.first <= rows.last) {
            if (gather)
                windowSumsLanes<true>(block, p, rows, x, y, s);
            else
                windowSumsLanes<false>(block, p, rows, x, y, s);
        }
        // The sums exist for all eight lanes, but only lanes marked in needs are finished; the
        // others must not be written here.
        for (int j = 0; j < MP_V8; ++j) {
            if (!needs[j])
                continue;
            const SSums one{s.w[j], s.x[j], s.r[j], s.g[j], s.b[j]};
            finish(x + j, y, rows.first <= rows.last && one.w > 0.0f, one);
        }
    };
    // The last argument is the number of bytes one pixel takes over all planes of the luminance
    // buffer, since the lane path reads the colours from there too.
    MP_WalkWindowRows(p, block, params.First(), params.End(), panorama, need, single, lanes,
                      MP_SMOOTH_PLANES * static_cast<int>(sizeof(uint16_t)));
}

// Gets the same offset as the window sums before normalising, so a black target also becomes
// neutral grey, about 0.577 per channel. Only direction counts: a dark and a bright target of one
// hue select nearly the same pixels.
void targetDirection(const STaskParamsV *block, float *t)
{
    t[0] = block->colr + 0.001f;
    t[1] = block->colg + 0.001f;
    t[2] = block->colb + 0.001f;
    MP_normalize(&t[0], &t[1], &t[2]);
}

// Row task for runs that need layer method, opacity or shapes. It uses the Approximate index for
// both operators, while the reduced sky task uses Third, so the two sky paths can differ by one
// table step.
void fullTask(TaskFuncParams params)
{
    auto *p = static_cast<MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    float target[3];
    targetDirection(block, target);
    auto gammaAt = [&](int x, int y) { return MP_Shapes::ShapeWeight(p, block, x, y); };
    auto source = [&](int x, int y) { return block->SourcePixel(x, y); };
    auto dest = [&](int x, int y) { return block->DestinationPixel(x, y); };
    // Gets the destination as well because a pixel outside every shape is settled here and never
    // reaches finish. The gamma is dropped; finish asks for the weight again through gammaAt.
    auto need = [&](int x, int y) {
        float gamma;
        return MP_Shapes::InsideShapes(p, block, x, y, source(x, y), dest(x, y), gamma);
    };
    auto finish = [&](int x, int y, bool has, const SSums &s) {
        const uint16_t *c = source(x, y);
        // A window without samples has no mean: the pixel stays as it is.
        if (!has) {
            MP_WriteSourcePixel(c, dest(x, y));
            return;
        }
        const MP_RGBf c3 = smoothed(MP_LoadPixel(c), s, target, EToneIndex::Approximate);
        MP_FinishPixel(c, c3, block->layer_method, block->opacity, gammaAt(x, y), dest(x, y));
    };
    walk(params, need, finish);
}

// Row task without layer or shapes. Every pixel is needed, and one without a mean is stored from
// its own loaded colour, so no gaps remain in the rows it covers.
void splitTask(TaskFuncParams params, EToneIndex tone)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    float target[3];
    targetDirection(block, target);
    auto need = [](int, int) { return true; };
    auto finish = [&](int x, int y, bool has, const SSums &s) {
        const uint16_t *c = block->SourcePixel(x, y);
        uint16_t *d = block->DestinationPixel(x, y);
        const MP_RGBf c0 = MP_LoadPixel(c);
        MP_StorePixel(d, has ? smoothed(c0, s, target, tone) : c0);
    };
    walk(params, need, finish);
}

// Fills the entries of its own index range only, so parallel parts do not write the same entry.
// The block's exponent must be set before this stage runs.
void fillTables(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    const float e = block->exponent;
    // Share the centre keeps against a sample j levels away: 0 for equal luminance, 1 at 65535.
    // With exponent 2 a difference of half the range gives about 0.25.
    MP_FillTwoSidedTable(MP_temp_table, first, end, [e](int j) { return std::pow(static_cast<float>(j) * kC, e); });
    MP_FillTwoSidedTable(MP_temp4_table, first, end, [](int j) { return rangeWeight(static_cast<float>(j)); });
    for (int j = first; j < end; ++j)
        MP_temp2_table[j] = std::pow(static_cast<float>(j) * kC, 24.0f);
}

// The stage functions of one operator. All fields have one type and are filled by position, so a
// swapped pair would compile and run the wrong stage.
struct SSmoothTasks
{
    MP_TaskFunction kernel;
    MP_TaskFunction tables;
    MP_TaskFunction luminance;
    MP_TaskFunction full;
    MP_TaskFunction split;
};

// Runs the stages in order: kernel rows, tables, luminance with colour planes, then one main pass
// into the scratch picture, which is copied to the destination at the end. An empty picture
// returns 0 without work, and a failed Begin returns -1 before the destination is touched.
int runSmooth(const SSmoothTasks &tasks, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    // Taken before anything else because the kernel and the lookup tables are globals that every
    // run overwrites.
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    MP_WindowedFrame frame;
    if (!frame.Begin(width, height, src, srcItemSize, dstItemSize, p, kGeometryRow,
                     MP_WindowedFrame::EBuffers::LuminanceFirst, {}, MP_SMOOTH_PLANES))
        return -1;
    const MP_WindowKernel &kernel = frame.kernel;
    // Windows read neighbouring source pixels, so results collect here until the main pass is
    // over. Source and destination may therefore be the same picture.
    uint16_t *scratch = frame.scratch;
    STaskParamsV &block = *frame.block;
    // Maps a setting of 0..1 to 0.002..2 and keeps it above zero: pow(0, 0) is 1, which would make
    // equal samples count fully for the centre. At 0.002 a difference of one level already gives a
    // share of about 0.98, so little is smoothed; at 2 small differences hardly count.
    block.exponent = (p->p[1][0] * 0.999f + 0.001f) * 2.0f;
    block.colr = p->p[2][2];
    block.colg = p->p[2][3];
    block.colb = p->p[2][4];
    block.geometry_row = kGeometryRow;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);

    // One row for each offset from -radius to radius: radius 5 gives 11 rows.
    MP_RunRowStage(tasks.kernel, params, 2 * kernel.radius + 1);
    MP_RunTableStage(tasks.tables, params);
    // Must cover the whole picture before the main pass, whose windows reach into rows that belong
    // to other tasks.
    MP_RunRowStage(tasks.luminance, params, h);

    MP_SetLayerFields(block, p, kLayerRow);
    MP_RunMainPass(MP_IsFullBlend(p, kLayerRow) ? tasks.full : tasks.split, params, h, 1);

    // A cancelled pass left rows of the scratch picture unwritten: the
    // destination keeps what it holds.
    if (MP_UI_GetIsCalculatingCancelRequest() == 0)
        std::memcpy(dst, scratch, static_cast<size_t>(dstItemSize) * pixels);
    // A cancelled run also returns 0, so the result does not tell whether the destination was
    // updated.
    return 0;
}

} // namespace

// The digits in the stage names are not the running order: Pre3 (kernel) comes first, then Pre1
// (tables), then Pre2 (luminance and planes).
void MP_TaskPre3_calcPixelSkySmooth(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre1_calcPixelSkySmooth(TaskFuncParams params) { fillTables(params); }
void MP_TaskPre2_calcPixelSkySmooth(TaskFuncParams params) { MP_TaskPreLumPlanes_calcPixelSmooth(params); }
MP_HOT_TASK void MP_Task_calcPixelSkySmooth(TaskFuncParams params) { fullTask(params); }
// The tone index of this reduced task is the only computed difference between the sky and the
// colour operator.
MP_HOT_TASK void MP_Task_calcPixelSkySmoothReduced_split(TaskFuncParams params)
{
    splitTask(params, EToneIndex::Third);
}

void MP_TaskPre3_calcPixelColorSmooth(TaskFuncParams params) { MP_TaskPreKernel_calcPixelStages(params); }
void MP_TaskPre1_calcPixelColorSmooth(TaskFuncParams params) { fillTables(params); }
void MP_TaskPre2_calcPixelColorSmooth(TaskFuncParams params) { MP_TaskPreLumPlanes_calcPixelSmooth(params); }
MP_HOT_TASK void MP_Task_calcPixelColorSmooth(TaskFuncParams params) { fullTask(params); }
MP_HOT_TASK void MP_Task_calcPixelColorSmoothReduced_split(TaskFuncParams params)
{
    splitTask(params, EToneIndex::Approximate);
}

int MP_calcPixelSkySmooth(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p)
{
    const SSmoothTasks tasks{MP_TaskPre3_calcPixelSkySmooth, MP_TaskPre1_calcPixelSkySmooth,
                             MP_TaskPre2_calcPixelSkySmooth, MP_Task_calcPixelSkySmooth,
                             MP_Task_calcPixelSkySmoothReduced_split};
    return runSmooth(tasks, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelColorSmooth(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    const SSmoothTasks tasks{MP_TaskPre3_calcPixelColorSmooth, MP_TaskPre1_calcPixelColorSmooth,
                             MP_TaskPre2_calcPixelColorSmooth, MP_Task_calcPixelColorSmooth,
                             MP_Task_calcPixelColorSmoothReduced_split};
    return runSmooth(tasks, width, height, src, dst, srcItemSize, dstItemSize, p);
}

// Also registers the noise recovery kernel, which is implemented in its own source file.
void MP_RegisterSkySmoothOperators()
{
    MP_RegisterKernel("MP_calcPixelSkySmooth", MP_calcPixelSkySmooth);
    MP_RegisterKernel("MP_calcPixelColorSmooth", MP_calcPixelColorSmooth);
    MP_RegisterKernel("MP_calcPixelDeNoiseRecover", MP_calcPixelDeNoiseRecover);
}
