// The range-weighted windowed weight-map operators: their table passes,
// plane passes and entries. The window and 4-neighbour tasks are in
// MP_calc_hdrwindowtasks.cpp.

#include "engine/series/MP_calc_hdr.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskstages.h"

#include <cstdlib>

using namespace hdrwindow;

namespace {

// The value x = i / 65535 of a table index.
inline float IndexValue(int i) { return static_cast<float>(i) / 65535.0f; }

// A signed-difference table holds f(k) at 65536 + k (the difference k) and at
// 65535 - k (the difference -k - 1), so a difference a - b of two 16-bit
// values indexes it at 65536 + a - b.
inline void SetSigned(float *table, int k, float value)
{
    // For k in 0..65535 the two writes land in separate halves, 65536..131071 and 0..65535, so no
    // two k share a cell and tasks with separate index ranges never write the same entry. The
    // table needs 131072 entries. A difference of 3 reads entry 65539, which is f(3); a difference
    // of -3 reads entry 65533, which is f(2).
    table[65536 + k] = value;
    table[65535 - k] = value;
}
inline void SetSigned(int *table, int k, int value)
{
    table[65536 + k] = value;
    table[65535 - k] = value;
}

// The range weight R of a luminance difference k: 1 / (k / 65535 + 0.001),
// 1000 for equal luminances, about 1 for the largest difference.
inline float RangeWeight(int k) { return 1.0f / (IndexValue(k) + 0.001f); }

// The day-night table: (1 - |dn - x|) wg c.
inline void SetDayNight(const STaskParamsV *block, int i, float c)
{
    // The factor peaks at weight_gain * c where the index value equals day_night and falls
    // linearly on both sides: with day_night 0.5, index 0 gets half the peak. c is the operator's
    // own constant scale, folded in here so that it costs nothing per pixel.
    MP_temp5_table[i] = (1.0f - MP_fabs(block->day_night - IndexValue(i))) * block->weight_gain * c;
}

// The exposure-adjusted level trunc(x^g 65535), held to 0..65535 (a damaged
// exponent gives infinity or NaN here).
inline int ExposedLevel(int i, float g) { return MP_TruncToIndex(MP_pow(IndexValue(i), g) * 65535.0f, 65536); }

// Walks the pixels of the task's rows: f(pixel index, source pixel).
template <typename F>
inline void ForEachPixel(const TaskFuncParams &params, F &&f)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    // The source is walked by its own row start and step, while the index handed to f counts
    // pixels without gaps (y * width + x). Planes are therefore packed whatever the source layout
    // is.
    const size_t step = block->SourceStep();
    const size_t width = static_cast<size_t>(block->width);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        // Widened before the multiplication, because y * width can exceed the range of int on a
        // large picture.
        const size_t row = static_cast<size_t>(y) * width;
        for (size_t x = 0; x < width; ++x, s += step)
            f(row + x, s);
    }
}

// The view is const, so a pass cannot change the block, but the plane and table pointers in it
// still lead to writable memory. That is how the plane passes store their results.
inline const STaskParamsV *BlockOf(const TaskFuncParams &params)
{
    return static_cast<const STaskParamsV *>(params.block);
}

inline const MP_Params *RecordOf(const TaskFuncParams &params) { return static_cast<const MP_Params *>(params.aux); }

// Fills localexp with the spatial factor exp(-trunc((dx^2 + dy^2) / radius^2)
// / 65535) for the rows -radius..radius and, in each, the columns the window
// reaches there (at least -1..1, the offsets of the 4-neighbour tasks). Runs
// on the entry's thread between two stages, so no task writes the table.
void FillSpatialFactors(const MP_Params *p, int radius)
{
    // The lower bound keeps the division by r2 away from zero, the upper bound keeps the row index
    // of localexp inside the table.
    radius = MP_iclamp(radius, 1, MP_MAX_KERNEL_HEIGHT);
    const float r2 = static_cast<float>(radius) * static_cast<float>(radius);
    for (int dy = -radius; dy <= radius; ++dy) {
        // lx gives the half width of the window in each row, indexed from the centre row. The
        // floor of 1 covers rows whose stored half width is 0, since the 4-neighbour tasks read
        // the offsets -1 and 1 as well.
        const int half = MP_imax(MP_iclamp(p->lx[MP_MAX_KERNEL_HEIGHT + dy], 0, MP_MAX_KERNEL_HEIGHT), 1);
        // The pointer is set to the centre column, so the negative dx below are valid indexes.
        float *row = &localexp[MP_MAX_KERNEL_HEIGHT + dy][MP_MAX_KERNEL_HEIGHT];
        for (int dx = -half; dx <= half; ++dx) {
            // The quotient is cut to a whole table index, so offsets strictly inside the radius
            // share entry 0. With radius 5, offset (3, 3) gives 18 / 25 = 0.72 and entry 0, and
            // offset (3, 4) gives 25 / 25 = 1 and entry 1.
            const float q = static_cast<float>(dx * dx + dy * dy) / r2;
            row[dx] = MP_exp_table[MP_TruncToIndex(q, MP_TABLE_SIZE)];
        }
    }
}

// The start of every entry: the block filled for the call (pictures, derived
// rows, radius and step, no planes yet) and the task description of its
// stages.
TaskFuncParams BeginCall(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                         unsigned dstItemSize, MP_Params *p, float powerScale, const MP_HDRWindow &window)
{
    // One global block serves all entries, so a call must hold the engine lock from here until its
    // last stage has ended.
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    MP_SetHDRRows(block, p, powerScale);
    block.radius = window.radius;
    block.step = window.step;
    // Cleared so that no pointer of an earlier call survives. An entry must therefore set its
    // planes after this function returns; the tasks still see them, because the task description
    // refers to the block and does not hold a copy of it.
    block.lum_plane = nullptr;
    block.pair_plane = nullptr;
    block.power_table = nullptr;
    return MP_MakeTaskParams(&block, p);
}

// The window stage: the window task for a radius above 1, else the
// 4-neighbour task.
void RunWindowStage(const TaskFuncParams &params, unsigned height, const MP_HDRWindow &window,
                    MP_TaskFunction windowTask, MP_TaskFunction neighbourTask)
{
    MP_RunBlockStage(window.UsesWindow() ? windowTask : neighbourTask, params, static_cast<int>(height),
                     /*reportProgress=*/false);
}

inline size_t PixelCount(unsigned width, unsigned height)
{
    // Both factors are widened first. In 32-bit arithmetic 65536 x 65536 would wrap to 0 and the
    // entries would take the picture for an empty one.
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

} // namespace

// ---------------------------------------------------------------------------
// Table passes

void MP_TaskPre1_calcPixelHDRlinear(TaskFuncParams params)
{
    const STaskParamsV *block = BlockOf(params);
    const float bp = block->bilateral_power;
    for (int i = params.First(); i < params.End(); ++i) {
        // The powered difference is kept as an integer on the 16-bit scale. With bilateral_power
        // 2, k = 32768 gives 0.500008^2 * 65535 = 16384.25, stored as 16384.
        SetSigned(MP_itemp_table, i, MP_TruncToInt(MP_pow(IndexValue(i), bp) * 65535.0f));
        const int a = ExposedLevel(i, block->exposure_gamma);
        MP_itemp2_table[i] = a;
        // The day-night factor is taken at the exposure-adjusted level, not at the plain index as
        // SetDayNight does. It is therefore indexed by the raw luminance that lum_plane holds for
        // this operator.
        MP_temp2_table[i] = (1.0f - MP_fabs(block->day_night - static_cast<float>(a) / 65535.0f)) * block->weight_gain;
    }
}

void MP_TaskPre1_calcPixelHDRlumrgb(TaskFuncParams params)
{
    const STaskParamsV *block = BlockOf(params);
    for (int i = params.First(); i < params.End(); ++i) {
        // The base runs 0..4, not 0..1: entry 16384 is about 1, and with a positive exponent the
        // entries above it exceed 1.
        MP_temp_table[i] = MP_pow(4.0f * IndexValue(i), block->bilateral_power);
        SetSigned(MP_temp4_table, i, RangeWeight(i));
        SetDayNight(block, i, 1.0f);
    }
}

void MP_TaskPre1_calcPixelHDRloglinear(TaskFuncParams params)
{
    const STaskParamsV *block = BlockOf(params);
    for (int i = params.First(); i < params.End(); ++i) {
        // The adjusted luminance stays a float here, without the rounding to a level that
        // ExposedLevel does. The plane pass copies it and its logarithm into the pixel pairs.
        const float a = MP_pow(IndexValue(i), block->exposure_gamma);
        MP_temp2_table[i] = a;
        // Floored at one level: black has no finite logarithm (a NaN from a
        // damaged exponent takes the floor as well).
        MP_temp3_table[i] = MP_log2(MP_max(a, kLogFloor));
    }
}

void MP_TaskPre3_calcPixelHDRloglinear(TaskFuncParams params)
{
    const STaskParamsV *block = BlockOf(params);
    // The entry's own allocation, which must be in the block before this stage starts.
    float *table = block->power_table;
    const float bp = block->bilateral_power;
    // With an exponent of practically 1 the power would return q2 itself, so the pow call is saved
    // for all 524288 entries.
    const bool square = MP_fabs(1.0f - bp) <= 0.001f;
    for (int j = params.First(); j < params.End(); ++j) {
        // Every j is below 2^24 and so exact as a float. The last entry has q = 1 exactly; the
        // middle one, j = 262144, has q of about 0.5 and stores 0.25 for exponent 1 or 0.0625 for
        // exponent 2.
        const float q = static_cast<float>(j) / static_cast<float>(kPowerTableSize - 1);
        const float q2 = q * q;
        table[j] = square ? q2 : MP_pow(q2, bp);
    }
}

void MP_TaskPre1_calcPixelHDRquadriclinear(TaskFuncParams params)
{
    const STaskParamsV *block = BlockOf(params);
    // Raising the fourth power of a difference to bilateral_power equals one power with the
    // product of the exponents, so a single pow call per entry does both.
    const float power = 4.0f * block->bilateral_power;
    for (int i = params.First(); i < params.End(); ++i) {
        const float range = RangeWeight(i);
        SetSigned(MP_temp4_table, i, range);
        // The term is stored already multiplied by its range weight, beside the range weight alone
        // in MP_temp4_table. A weighted mean needs both sums, and this saves a multiplication per
        // neighbour. For a positive exponent, k = 0 stores 0 here but 1000 there: an equal
        // neighbour adds weight and no contrast.
        SetSigned(MP_temp_table, i, MP_pow(IndexValue(i), power) * range);
        SetDayNight(block, i, 150.0f);
        // Indexed by plain luminance, unlike the signed use of MP_itemp_table in the linear
        // operator. The tables are shared between operators, so each call has to refill the ones
        // it reads.
        MP_itemp_table[i] = ExposedLevel(i, block->exposure_gamma);
    }
}

void MP_TaskPre1_calcPixelHDRsatlig(TaskFuncParams params)
{
    const STaskParamsV *block = BlockOf(params);
    for (int i = params.First(); i < params.End(); ++i) {
        // One signed table of powered differences, to be indexed by any difference of two 16-bit
        // values; the channel maximum and the ratio in the pair plane both have that range.
        SetSigned(MP_temp_table, i, MP_pow(IndexValue(i), block->bilateral_power));
        SetSigned(MP_temp4_table, i, RangeWeight(i));
        SetDayNight(block, i, 10.0f);
    }
}

void MP_TaskPre1_calcPixelHDRlumentropy(TaskFuncParams params)
{
    const STaskParamsV *block = BlockOf(params);
    for (int i = params.First(); i < params.End(); ++i) {
        const float x = IndexValue(i);
        // The tenth root lifts small differences strongly: k = 1 already gives about 0.33, and k =
        // 65535 gives 1.
        SetSigned(MP_temp_table, i, MP_pow(x, 0.1f));
        // The argument of the logarithm runs from 0.001 to about 1, so black gives a finite
        // logarithm and a term of 0. White gives about 0 too, and x = 0.5 gives about 0.499.
        MP_temp2_table[i] = -x * MP_log2(0.999f * x + 0.001f);
        // The base runs 0..2, so entry 32768 is about 1.
        MP_temp3_table[i] = MP_pow(2.0f * x, block->bilateral_power);
        SetSigned(MP_temp4_table, i, RangeWeight(i));
        SetDayNight(block, i, 1.0f);
        MP_itemp_table[i] = ExposedLevel(i, block->exposure_gamma);
    }
}

// ---------------------------------------------------------------------------
// Plane passes

void MP_TaskPre2_calcPixelHDRlinear(TaskFuncParams params)
{
    // The plane keeps the raw luminance and reads no table, so this pass may run before or after
    // the table pass of its operator.
    const MP_HDRLumWeights weights = MP_HDRLuminanceWeights(RecordOf(params), 16383.0f);
    uint16_t *lum = BlockOf(params)->lum_plane;
    ForEachPixel(params, [&](size_t i, const uint16_t *px) { lum[i] = static_cast<uint16_t>(weights.Of(px)); });
}

void MP_TaskPre2_calcPixelHDRlumrgb(TaskFuncParams params)
{
    const MP_HDRLumWeights weights = MP_HDRLuminanceWeights(RecordOf(params), 16384.0f);
    auto *pair = static_cast<int32_t *>(BlockOf(params)->pair_plane);
    ForEachPixel(params, [&](size_t i, const uint16_t *px) {
        const int l = weights.Of(px);
        pair[2 * i] = l;
        // The sum of the three distances can reach 3 * 65535 = 196605; the shift brings it to at
        // most 49151, within the 16-bit index range. Channels 1000, 2000, 3000 with luminance 2000
        // give 2000 >> 2 = 500.
        pair[2 * i + 1] = (std::abs(px[0] - l) + std::abs(px[1] - l) + std::abs(px[2] - l)) >> 2;
    });
}

void MP_TaskPre2_calcPixelHDRloglinear(TaskFuncParams params)
{
    const MP_HDRLumWeights weights = MP_HDRLuminanceWeights(RecordOf(params), 16383.0f);
    auto *pair = static_cast<float *>(BlockOf(params)->pair_plane);
    ForEachPixel(params, [&](size_t i, const uint16_t *px) {
        const int l = weights.Of(px);
        // Both lookups need MP_TaskPre1_calcPixelHDRloglinear to have finished. Value and
        // logarithm lie side by side, so a window loop finds them without going back through the
        // luminance.
        pair[2 * i] = MP_temp2_table[l];
        pair[2 * i + 1] = MP_temp3_table[l];
    });
}

void MP_TaskPre2_calcPixelHDRquadriclinear(TaskFuncParams params)
{
    const MP_HDRLumWeights weights = MP_HDRLuminanceWeights(RecordOf(params), 16384.0f);
    uint16_t *lum = BlockOf(params)->lum_plane;
    ForEachPixel(params, [&](size_t i, const uint16_t *px) {
        // The table must be filled before this pass. The cast loses nothing, since ExposedLevel
        // holds its result to 0..65535.
        lum[i] = static_cast<uint16_t>(MP_itemp_table[weights.Of(px)]);
    });
}

void MP_TaskPre2_calcPixelHDRsatlig(TaskFuncParams params)
{
    const MP_HDRLumWeights weights = MP_HDRLuminanceWeights(RecordOf(params), 16384.0f);
    const STaskParamsV *block = BlockOf(params);
    uint16_t *lum = block->lum_plane;
    auto *pair = static_cast<int32_t *>(block->pair_plane);
    ForEachPixel(params, [&](size_t i, const uint16_t *px) {
        lum[i] = static_cast<uint16_t>(weights.Of(px));
        const int hi = px[0] > px[1] ? (px[0] > px[2] ? px[0] : px[2]) : (px[1] > px[2] ? px[1] : px[2]);
        const int lo = px[0] < px[1] ? (px[0] < px[2] ? px[0] : px[2]) : (px[1] < px[2] ? px[1] : px[2]);
        pair[2 * i] = hi;
        // The ratio is smallest over largest channel, so grey gives 65535 and a pixel with one
        // channel at 0 gives 0. Channels with maximum 40000 and minimum 10000 give 0.25 * 65535,
        // cut to 16383. Black is set to 0 to avoid 0 / 0.
        pair[2 * i + 1] =
            hi == 0 ? 0 : MP_TruncToIndex(static_cast<float>(lo) / static_cast<float>(hi) * 65535.0f, MP_TABLE_SIZE);
    });
}

void MP_TaskPre2_calcPixelHDRlumentropy(TaskFuncParams params)
{
    const MP_HDRLumWeights weights = MP_HDRLuminanceWeights(RecordOf(params), 16384.0f);
    uint16_t *lum = BlockOf(params)->lum_plane;
    ForEachPixel(params, [&](size_t i, const uint16_t *px) {
        // Stores the adjusted level, not the raw luminance, so this pass too depends on the table
        // stage before it.
        lum[i] = static_cast<uint16_t>(MP_itemp_table[weights.Of(px)]);
    });
}

// ---------------------------------------------------------------------------
// Entries. Each gets its working memory first, so a refusal leaves the map
// untouched, then runs its stages in its own order: a plane that reads a
// table follows the table stage, and localexp is filled before the window.

int MP_calcPixelHDRlinear(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const size_t pixels = PixelCount(width, height);
    // An empty picture succeeds before any buffer is asked for, so a zero-sized request cannot be
    // mistaken for a refusal.
    if (pixels == 0)
        return 0;
    const MP_HDRWindow window = MP_calcHDRWindow(p);
    auto *lum = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * sizeof(uint16_t)));
    if (!lum)
        return -1;

    const TaskFuncParams params = BeginCall(width, height, src, dst, srcItemSize, dstItemSize, p, 1.99f, window);
    // Set after BeginCall, which clears the plane pointers, and before the first stage that uses
    // them.
    TaskParamsV.lum_plane = lum;
    MP_RunRowStage(MP_TaskPre2_calcPixelHDRlinear, params, static_cast<int>(height));
    MP_RunTableStage(MP_TaskPre1_calcPixelHDRlinear, params);
    // No FillSpatialFactors call comes before this stage, because linear counts its neighbours
    // without a spatial factor.
    RunWindowStage(params, height, window, MP_Task_calcPixelHDRlinear, MP_Task_calcPixelHDRlinear_size1);
    return 0;
}

int MP_calcPixelHDRlumrgb(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const size_t pixels = PixelCount(width, height);
    if (pixels == 0)
        return 0;
    const MP_HDRWindow window = MP_calcHDRWindow(p);
    void *pair = MP_UpdateBuffer(pixels * 2 * sizeof(int32_t));
    if (!pair)
        return -1;

    const TaskFuncParams params = BeginCall(width, height, src, dst, srcItemSize, dstItemSize, p, 1.99f, window);
    TaskParamsV.pair_plane = pair;
    // The plane pass reads only the source here, so it can precede the table stage; both must be
    // done before the window stage.
    MP_RunRowStage(MP_TaskPre2_calcPixelHDRlumrgb, params, static_cast<int>(height));
    FillSpatialFactors(p, window.radius);
    MP_RunTableStage(MP_TaskPre1_calcPixelHDRlumrgb, params);
    RunWindowStage(params, height, window, MP_Task_calcPixelHDRlumrgb, MP_Task_calcPixelHDRlumrgb_size1);
    return 0;
}

int MP_calcPixelHDRloglinear(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const size_t pixels = PixelCount(width, height);
    if (pixels == 0)
        return 0;
    const MP_HDRWindow window = MP_calcHDRWindow(p);
    void *pair = MP_UpdateBuffer(pixels * 2 * sizeof(float));
    if (!pair)
        return -1;
    // A second block beside the scratch buffer, owned by this entry and released at its end. It is
    // requested before BeginCall, so a failure returns with the shared block and the map
    // unchanged.
    auto *power = static_cast<float *>(MP_Malloc(kPowerTableSize * sizeof(float)));
    if (!power)
        return -1;

    const TaskFuncParams params = BeginCall(width, height, src, dst, srcItemSize, dstItemSize, p, 1.999f, window);
    TaskParamsV.pair_plane = pair;
    TaskParamsV.power_table = power;
    MP_RunTableStage(MP_TaskPre1_calcPixelHDRloglinear, params);
    // This table has its own length, so the count is passed explicitly; the pass divides by the
    // same constant less one.
    MP_RunTableStage(MP_TaskPre3_calcPixelHDRloglinear, params, kPowerTableSize);
    MP_RunRowStage(MP_TaskPre2_calcPixelHDRloglinear, params, static_cast<int>(height));
    FillSpatialFactors(p, window.radius);
    RunWindowStage(params, height, window, MP_Task_calcPixelHDRloglinear, MP_Task_calcPixelHDRloglinear_size1);
    // The pointer is dropped before the memory is freed, so the global block never refers to
    // released memory. This relies on the stages having finished when their run calls return.
    TaskParamsV.power_table = nullptr;
    std::free(power);
    return 0;
}

int MP_calcPixelHDRquadriclinear(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const size_t pixels = PixelCount(width, height);
    if (pixels == 0)
        return 0;
    const MP_HDRWindow window = MP_calcHDRWindow(p);
    auto *lum = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * sizeof(uint16_t)));
    if (!lum)
        return -1;

    const TaskFuncParams params = BeginCall(width, height, src, dst, srcItemSize, dstItemSize, p, 1.99f, window);
    TaskParamsV.lum_plane = lum;
    MP_RunTableStage(MP_TaskPre1_calcPixelHDRquadriclinear, params);
    // Must follow the table stage: the pass maps each luminance through the levels just written to
    // MP_itemp_table.
    MP_RunRowStage(MP_TaskPre2_calcPixelHDRquadriclinear, params, static_cast<int>(height));
    FillSpatialFactors(p, window.radius);
    RunWindowStage(params, height, window, MP_Task_calcPixelHDRquadriclinear,
                   MP_Task_calcPixelHDRquadriclinear_size1);
    return 0;
}

int MP_calcPixelHDRsatlig(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                          unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const size_t pixels = PixelCount(width, height);
    if (pixels == 0)
        return 0;
    const MP_HDRWindow window = MP_calcHDRWindow(p);
    // This operator keeps two planes, 8 bytes per pixel for the pairs and 2 for the luminance. A
    // 4000 x 3000 picture takes 96,000,000 and 24,000,000 bytes.
    void *pair = MP_UpdateBuffer(pixels * 2 * sizeof(int32_t));
    if (!pair)
        return -1;
    auto *lum = static_cast<uint16_t *>(MP_Malloc(pixels * sizeof(uint16_t)));
    if (!lum)
        return -1;

    const TaskFuncParams params = BeginCall(width, height, src, dst, srcItemSize, dstItemSize, p, 1.99f, window);
    TaskParamsV.pair_plane = pair;
    TaskParamsV.lum_plane = lum;
    MP_RunRowStage(MP_TaskPre2_calcPixelHDRsatlig, params, static_cast<int>(height));
    FillSpatialFactors(p, window.radius);
    MP_RunTableStage(MP_TaskPre1_calcPixelHDRsatlig, params);
    RunWindowStage(params, height, window, MP_Task_calcPixelHDRsatlig, MP_Task_calcPixelHDRsatlig_size1);
    TaskParamsV.lum_plane = nullptr;
    // Only the MP_Malloc plane is freed here; the pair plane came from MP_UpdateBuffer and is not
    // this entry's to release.
    std::free(lum);
    return 0;
}

int MP_calcPixelHDRlumentropy(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const size_t pixels = PixelCount(width, height);
    if (pixels == 0)
        return 0;
    const MP_HDRWindow window = MP_calcHDRWindow(p);
    auto *lum = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * sizeof(uint16_t)));
    if (!lum)
        return -1;

    const TaskFuncParams params = BeginCall(width, height, src, dst, srcItemSize, dstItemSize, p, 1.99f, window);
    TaskParamsV.lum_plane = lum;
    MP_RunTableStage(MP_TaskPre1_calcPixelHDRlumentropy, params);
    // As in quadriclinear, the plane takes its levels from the table stage and cannot be moved
    // ahead of it.
    MP_RunRowStage(MP_TaskPre2_calcPixelHDRlumentropy, params, static_cast<int>(height));
    FillSpatialFactors(p, window.radius);
    RunWindowStage(params, height, window, MP_Task_calcPixelHDRlumentropy, MP_Task_calcPixelHDRlumentropy_size1);
    return 0;
}

void MP_RegisterHDRWindowOperators()
{
    // Each kernel name is a plain string that the compiler does not check against the function
    // beside it, so a renamed entry keeps its old kernel name until the string is changed too.
    MP_RegisterKernel("MP_calcPixelHDRlinear", MP_calcPixelHDRlinear);
    MP_RegisterKernel("MP_calcPixelHDRlumrgb", MP_calcPixelHDRlumrgb);
    MP_RegisterKernel("MP_calcPixelHDRloglinear", MP_calcPixelHDRloglinear);
    MP_RegisterKernel("MP_calcPixelHDRquadriclinear", MP_calcPixelHDRquadriclinear);
    MP_RegisterKernel("MP_calcPixelHDRsatlig", MP_calcPixelHDRsatlig);
    MP_RegisterKernel("MP_calcPixelHDRlumentropy", MP_calcPixelHDRlumentropy);
}
