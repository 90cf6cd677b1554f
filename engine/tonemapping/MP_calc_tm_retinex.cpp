/*
 * Computes a multi-scale Retinex picture and blends it over the source. The source becomes float
 * planes, which a recursive Gaussian smooths along rows and then columns for each scale, while the
 * logarithms of the smoothed planes add up in a sum buffer. Colour restoration compares those sums
 * with each pixel's own logarithm, and normalisation turns the result into 16-bit values for the
 * final blend. The stages share the global TaskParamsV block, the sigma table and three lookup
 * tables, so the entries hold the engine lock throughout. The tables must be filled before the
 * multi-scale step runs, and the block is rebuilt for the blend after it.
 */
#include "engine/tonemapping/MP_calc_tm_retinex.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_calccl_shapewalk.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Rows of the parameter table p that hold the region shapes, the brightness curve, and the layer
// method with its opacity.
constexpr int kGeometryRow = 7;
constexpr int kCurveRow = 5;
constexpr int kLayerRow = 6;

// Sigmas of the running call.
float RetinexScales[MP_RX_MAX_SCALES];

// ---- Recursive Gaussian ----------------------------------------------------
// One forward and one backward third-order recursion per line. The forward
// values are kept in the work array; the backward pass needs only its last
// three values and writes each output sample as soon as it has it. Several
// lines run side by side in the lanes of MP_v8f vectors: every lane performs
// exactly the single-precision operations of the one-line code, so a line
// comes out with the same bits whichever group it was smoothed in.
//
// The filter runs on the difference of each sample from the line's first
// sample, which is added back to the output. The filter's gain at zero
// frequency is 1, so this changes nothing in exact arithmetic; in single
// precision it keeps a flat line exactly flat (its differences are all 0),
// where the plain recursion drifts by a few units of the last place along the
// line, and the logarithms of the sum stage would turn that drift into
// visible steps in flat areas.

template <typename T>
struct SRecursion
{
    // Gain of the input sample. The division by b0 is already contained in it, so only the
    // feedback terms need invB0.
    float B;
    float b1;
    float b2;
    float b3;
    float invB0;

    explicit SRecursion(const MP_RXCoefs &c) : B(c.B), b1(c.b1), b2(c.b2), b3(c.b3), invB0(1.0f / c.b0) {}

    // w1 is the newest of the three previous results and w3 the oldest. The one formula serves
    // both float and MP_v8f, which is what keeps the single-line and the grouped code in step; a
    // change made for only one of them would show as seams between lines.
    T step(T x, T w1, T w2, T w3) const { return B * x + (b1 * w1 + b2 * w2 + b3 * w3) * invB0; }
};

// V vectors of eight lines each, whose first lines lie lineStep apart and
// whose samples lie sampleStep apart; work holds (n + 3) V vectors.
template <int V, bool Contiguous>
inline void smoothLineGroup(const float *in, float *out, MP_v8f *work, int n, size_t sampleStep, size_t lineStep,
                            const MP_RXCoefs &coefs)
{
    const SRecursion<MP_v8f> r(coefs);
    // Fetches sample i of the eight lines of vector v. With Contiguous the lines are neighbours in
    // memory and one unaligned load is enough; otherwise each lane is gathered from its own line.
    auto load = [&](int i, int v) {
        const float *s = in + static_cast<size_t>(i) * sampleStep + static_cast<size_t>(v * MP_V8) * lineStep;
        if constexpr (Contiguous) {
            return MP_LoadLanes(s, MP_v8f{});
        } else {
            MP_v8f x;
            for (int l = 0; l < MP_V8; ++l)
                x[l] = s[static_cast<size_t>(l) * lineStep];
            return x;
        }
    };
    auto store = [&](int i, int v, MP_v8f x) {
        float *d = out + static_cast<size_t>(i) * sampleStep + static_cast<size_t>(v * MP_V8) * lineStep;
        if constexpr (Contiguous) {
            std::memcpy(d, &x, sizeof x);
        } else {
            for (int l = 0; l < MP_V8; ++l)
                d[static_cast<size_t>(l) * lineStep] = x[l];
        }
    };

    // The first samples are saved before anything is stored, and the forward pass has read the
    // whole line before the backward pass writes, so the output may overwrite the input.
    MP_v8f base[V];
    for (int v = 0; v < V; ++v) {
        base[v] = load(0, v);
        // Three zero vectors stand for the samples before the line. As the filter works on
        // differences from the first sample, this is the same as extending the line to the left
        // with that sample.
        work[v] = work[V + v] = work[2 * V + v] = MP_v8f{};
    }
    for (int i = 0; i < n; ++i) {
        MP_v8f *w = work + static_cast<size_t>(i) * V;
        // Sample i is kept at place i + 3 of the work array, so its three predecessors sit at
        // places i + 2, i + 1 and i. For i = 0 these are the three zero vectors.
        for (int v = 0; v < V; ++v)
            w[3 * V + v] = r.step(load(i, v) - base[v], w[2 * V + v], w[V + v], w[v]);
    }
    MP_v8f v1[V], v2[V], v3[V];
    // The backward pass starts as if the forward result stayed at its last value beyond the end of
    // the line. Starting from zero instead would pull the last samples towards the line's first
    // value.
    for (int v = 0; v < V; ++v)
        v1[v] = v2[v] = v3[v] = work[static_cast<size_t>(n + 2) * V + v];
    for (int i = n - 1; i >= 0; --i) {
        const MP_v8f *w = work + static_cast<size_t>(i + 3) * V;
        for (int v = 0; v < V; ++v) {
            const MP_v8f y = r.step(w[v], v1[v], v2[v], v3[v]);
            // The history has to move from oldest to newest; in the opposite order the new value
            // would spread into all three.
            v3[v] = v2[v];
            v2[v] = v1[v];
            v1[v] = y;
            store(i, v, y + base[v]);
        }
    }
}

// One-line form for the lines left over after the vector groups. It needs n + 3 floats of work
// space and at least one sample, because in[0] is read before the loop.
void smoothLine(const float *in, float *out, float *work, int n, size_t step, const MP_RXCoefs &coefs)
{
    const SRecursion<float> r(coefs);
    const float base = in[0];
    work[0] = work[1] = work[2] = 0.0f;
    for (int i = 0; i < n; ++i)
        work[i + 3] = r.step(in[static_cast<size_t>(i) * step] - base, work[i + 2], work[i + 1], work[i]);
    float v1 = work[n + 2], v2 = v1, v3 = v1;
    for (int i = n - 1; i >= 0; --i) {
        const float y = r.step(work[i + 3], v1, v2, v3);
        v3 = v2;
        v2 = v1;
        v1 = y;
        out[static_cast<size_t>(i) * step] = y + base;
    }
}

// Floats of one slot's work array: enough for the widest group of either
// direction (32 columns side by side, or 8 rows).
constexpr int kColumnVectors = 4;
constexpr int kRowVectors = 1;
// A column is height samples long and a row width samples long, each with three places of history
// in front. For 1000 x 600 pixels the columns need 603 * 32 = 19296 floats and the rows 1003 * 8 =
// 8024, so 19296 is taken.
size_t lineCapacity(int width, int height)
{
    const size_t columns = (static_cast<size_t>(height) + 3) * kColumnVectors * MP_V8;
    const size_t rows = (static_cast<size_t>(width) + 3) * kRowVectors * MP_V8;
    return std::max(columns, rows);
}

// Chunk [first, end) of the stage's lines.
MP_HOT_TASK void gaussTask(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    // The chunk index selects the work array, so two chunks running at the same time must not
    // share an index. The clamp keeps the slot within the number of parts.
    const int slot = std::max(0, std::min(params.PartIndex(), params.PartCount() - 1));
    // The slot's array starts on a vector boundary (the capacity is a multiple
    // of eight floats and the base is aligned by the entry).
    auto *work = reinterpret_cast<MP_v8f *>(block->rxlines + static_cast<size_t>(slot) * block->rxlinecapacity);
    const MP_RXCoefs &coefs = *reinterpret_cast<const MP_RXCoefs *>(block->rxcoefs);
    const int n = block->rxlinelength;
    const size_t sampleStep = static_cast<size_t>(block->rxstride);
    const size_t lineStep = static_cast<size_t>(block->rxlinestep);
    int line = params.First();
    const int end = params.End();
    auto at = [&](const float *plane, int l) { return plane + static_cast<size_t>(l) * lineStep; };
    auto atOut = [&](float *plane, int l) { return plane + static_cast<size_t>(l) * lineStep; };
    // A line step of 1 marks neighbouring lines, as in the column pass. 75 columns are done as two
    // groups of 32, one group of 8 and 3 single lines. The row pass of a picture one pixel wide
    // also comes here, rightly, since its rows are adjacent too.
    if (lineStep == 1) {
        for (; line + kColumnVectors * MP_V8 <= end; line += kColumnVectors * MP_V8)
            smoothLineGroup<kColumnVectors, true>(at(block->rxin, line), atOut(block->rxout, line), work, n,
                                                  sampleStep, lineStep, coefs);
        for (; line + MP_V8 <= end; line += MP_V8)
            smoothLineGroup<1, true>(at(block->rxin, line), atOut(block->rxout, line), work, n, sampleStep,
                                     lineStep, coefs);
    } else {
        for (; line + kRowVectors * MP_V8 <= end; line += kRowVectors * MP_V8)
            smoothLineGroup<kRowVectors, false>(at(block->rxin, line), atOut(block->rxout, line), work, n,
                                                sampleStep, lineStep, coefs);
    }
    // The remaining lines, fewer than eight, reuse the slot's vector array as plain floats; n + 3
    // of them fit easily.
    for (; line < end; ++line)
        smoothLine(at(block->rxin, line), atOut(block->rxout, line), reinterpret_cast<float *>(work), n,
                   sampleStep, coefs);
}

// ---- Stages -----------------------------------------------------------------

int slotCount() { return std::clamp(MP_UI_GetIdealThreadCount(), 1, MP_RX_MAX_SLOTS); }

// Every multi-scale stage: N lines, pixels or values in T chunks, the chunk's
// index being its line-buffer slot.
void runChunks(MP_TaskFunction task, TaskFuncParams params, int count)
{
    // slotCount() also sizes the line buffers in SMultiscaleBuffers::get, which ties the number of
    // chunks to the number of work arrays.
    MP_RunPartStage(task, params, count, slotCount());
}

// Describes one direction to the smoothing task. For rows, samples lie 1 apart and lines width
// apart; for columns the two steps change places. The tasks reach these fields through the pointer
// in params, so the block may be changed again only once the stage has finished.
void gaussPass(TaskFuncParams params, STaskParamsV &block, const float *in, float *out, int width, int height,
               bool rows)
{
    block.rxin = in;
    block.rxout = out;
    block.rxlinelength = rows ? width : height;
    block.rxstride = rows ? 1 : width;
    block.rxlinestep = rows ? width : 1;
    runChunks(MP_RX_task_gausssmooth, params, rows ? height : width);
}

void report(int category, float progress) { C_AddMessage(category, progress); }

// Timing lines of the RGB step, printed only when the kernel output is on.
class CStopwatch
{
public:
    // The switch is read once, so a run prints either its complete set of lines or none.
    CStopwatch() : m_on(MP_UI_GetShowExecuteKernelOutput() != 0), m_last(MP_UI_GetActualTime()) {}
    void line(const char *what)
    {
        if (!m_on)
            return;
        std::printf("%s: %f ms \r\n", what, MP_UI_CalcTimeDifference(m_last));
        // Restarting the clock here makes each line show the time since the previous one, not
        // since the start.
        m_last = MP_UI_GetActualTime();
    }

private:
    bool m_on;
    double m_last;
};

// The buffers of a multi-scale step: the sum buffer (three values per pixel)
// and behind it the two float planes A and B live in the engine's scratch
// buffer, which stays alive between calls: fresh memory costs more to touch
// the first time than a whole scale costs to smooth. The line buffers are the
// step's own.
struct SMultiscaleBuffers
{
    // sum, a and b point into the engine's scratch buffer and are not freed here; only lines
    // belongs to this object. The pointers hold whatever an earlier use left behind until a stage
    // writes them.
    float *sum = nullptr;
    float *a = nullptr;
    float *b = nullptr;
    MP_Buffer<float> lines;
    float *alignedLines = nullptr;
    size_t capacity = 0;

    bool get(int width, int height)
    {
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        // Five floats per pixel: three for the sums and one for each plane. For 600000 pixels that
        // is 12000000 bytes, with plane A starting at float 1800000 and plane B at float 2400000.
        sum = static_cast<float *>(MP_UpdateBuffer(pixels * 5 * sizeof(float)));
        capacity = lineCapacity(width, height);
        // The extra eight floats give room for moving the start to a vector boundary.
        lines = MP_MallocArray<float>(capacity * static_cast<size_t>(slotCount()) + MP_V8);
        if (!sum || !lines)
            return false;
        a = sum + 3 * pixels;
        b = a + pixels;
        const auto base = reinterpret_cast<uintptr_t>(lines.get());
        // Moves the start up to the next multiple of 32 bytes. An address 16 bytes past a boundary
        // needs 16 more, which is 4 floats; one already on a boundary moves by 0. The shift is at
        // most 7 floats, within the spare eight.
        alignedLines = lines.get() + ((32 - base % 32) % 32) / sizeof(float);
        return true;
    }
};

void setScaleStageFields(STaskParamsV &block, SMultiscaleBuffers &buffers, const MP_RXCoefs &coefs)
{
    block.rxlines = buffers.alignedLines;
    block.rxlinecapacity = static_cast<int>(buffers.capacity);
    // Only the address is stored. The caller's structure must outlive the stages, and
    // recalculating it for the next scale reaches the tasks without setting this field again.
    block.rxcoefs = reinterpret_cast<const float *>(&coefs);
}

void setNormalisation(STaskParamsV &block, float spread)
{
    const MP_RXNormalisation n = MP_RX_Normalisation(spread);
    block.rxminimum = n.minimum;
    block.rxrange = n.range;
}

} // namespace

// ---- Scales and coefficients -----------------------------------------------

int MP_RX_ScaleCount(float slider)
{
    // A slider at 0 gives one scale and at 0.5 gives 1 + 2 = 3; the upper limit is the size of the
    // RetinexScales table.
    return std::clamp(MP_TruncToInt(1.0f + 4.0f * slider), 1, MP_RX_MAX_SCALES);
}

// A twentieth of the longer side, kept within 20..250: 1920 pixels give 96, 300 pixels give 20
// instead of 15, and 6000 give 250 instead of 300.
int MP_RX_RGBScaleBase(int width, int height) { return std::clamp(std::max(width, height) / 20, 20, 250); }

// As for RGB, but the longer side is first multiplied by the scale factor: 1920 pixels with a
// factor of 0.25 give 24, with a factor of 2 they give 192.
int MP_RX_LumScaleBase(int width, int height, float scaleFactor)
{
    const float longer = static_cast<float>(std::max(width, height));
    return std::clamp(MP_TruncToInt(longer * scaleFactor / 20.0f), 20, 250);
}

float MP_RX_RGBSpread(float slider) { return 1.0f + 1.5f * slider; }
float MP_RX_LumSpread(float slider) { return 2.25f * slider + 1.25f; }

MP_RXNormalisation MP_RX_Normalisation(float spread)
{
    // The window is centred on 20 and reaches three spreads to either side. Spread 1 gives 17..23
    // and a range of 6, spread 2.5 gives 12.5..27.5 and a range of 15, so a larger spread means a
    // flatter picture.
    const float minimum = 20.0f - 3.0f * spread;
    float range = (20.0f + 3.0f * spread) - minimum;
    // A spread of 0 would leave no range, and the finalize stage divides by it.
    if (range == 0.0f)
        range = 1.0f;
    return MP_RXNormalisation{minimum, range};
}

void MP_RX_retinex_scales_distribution(float *table, int count, int base)
{
    for (int k = 1; k <= count; ++k) {
        // The square places the sigmas more densely at the small end. With three scales and base
        // 96 they are about 7.3, 23.3 and 50; the last is always 2 + base / 2.
        const float f = static_cast<float>(k) / static_cast<float>(count);
        table[k - 1] = 2.0f + f * f * (static_cast<float>(base) * 0.5f);
    }
}

void MP_RX_compute_coefs3(MP_RXCoefs *c, float sigma)
{
    // Written as a negation so that a NaN sigma also gets the fixed coefficients. The sigmas of
    // the distribution lie above 2, so the multi-scale steps use the formulas below.
    if (!(sigma >= 0.5f)) {
        c->b0 = 1.8782136f;
        c->b1 = 0.3200514f;
        c->b2 = -0.020726161f;
        c->b3 = 0.0006382844f;
    } else {
        float q;
        if (sigma >= 2.5f)
            q = 0.98711f * sigma - 0.9633f;
        else
            q = 3.97156f - 4.14554f * static_cast<float>(std::sqrt(1.0 - 0.26891 * static_cast<double>(sigma)));
        const float q2 = q * q;
        const float q3 = q2 * q;
        c->b0 = 1.57825f + 2.44413f * q + 1.4281f * q2 + 0.422205f * q3;
        c->b1 = 2.44413f * q + 2.85619f * q2 + 1.26661f * q3;
        c->b2 = -(1.4281f * q2 + 1.26661f * q3);
        c->b3 = 0.422205f * q3;
    }
    // B makes the gain at zero frequency 1. For large sigmas b1 + b2 + b3 lies
    // within a few millionths of b0, and the difference taken in single
    // precision loses most of B's digits (2.5 % of gain at sigma 127, which
    // the logarithms then turn into a shift of the whole picture); taken in
    // double from the single-precision coefficients the recursion actually
    // uses, B is exact to its last place.
    const double sum = static_cast<double>(c->b1) + static_cast<double>(c->b2) + static_cast<double>(c->b3);
    // In the formula branch b1 + b2 + b3 equals b0 - 1.57825 apart from rounding, so B is close to
    // 1.57825 / b0 and shrinks quickly as sigma grows.
    c->B = static_cast<float>(1.0 - sum / static_cast<double>(c->b0));
}

void MP_RX_gausssmooth(const float *in, float *out, float *work, int n, int step, const MP_RXCoefs *coefs)
{
    // An empty line leaves out and work untouched. Otherwise work must hold n + 3 floats, and step
    // is the distance between samples in floats.
    if (n > 0)
        smoothLine(in, out, work, n, static_cast<size_t>(step), *coefs);
}

void MP_RX_gausssmooth_hor(const float *in, float *out, float *work, int n, const MP_RXCoefs *coefs)
{
    MP_RX_gausssmooth(in, out, work, n, 1, coefs);
}

// ---- Tasks ------------------------------------------------------------------

void MP_TaskPre1_calcPixelRetinex(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    // The stage's range is cut to the table, so a chunk reaching past its end writes nothing
    // there.
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    MP_cubicSplineTableFromRow(first, end, MP_temp2_table, p->p[kCurveRow]);
    // Multiplying the strength in here spares the final blend a factor per pixel: the entry is the
    // finished share of the Retinex picture for that brightness. It exceeds 1 where strength times
    // curve does.
    for (int i = first; i < end; ++i)
        MP_temp2_table[i] *= block->rxstrength;
}

// The logarithms of the colour restoration: ln(I + 1) and ln(128 (I + 1)) of
// every 16-bit value I.
void MP_TaskPre2_calcPixelRetinex(TaskFuncParams params)
{
    const int first = std::max(params.First(), 0);
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    for (int i = first; i < end; ++i) {
        // The added 1 keeps black finite: entry 0 is 0 in the first table and ln 128, about 4.85,
        // in the second.
        const float v = static_cast<float>(i + 1);
        MP_temp3_table[i] = std::log(v);
        MP_temp5_table[i] = std::log(128.0f * v);
    }
}

void MP_RX_task_preparebuffer(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t step = block->SourceStep();
    const uint16_t *src = block->source + block->rxchannel;
    // Maps 0..65535 to 1..about 257, so the later logarithm is never taken of 0 and stays between
    // 0 and about 5.55. The value 32768 becomes 129.
    for (int i = params.First(); i < params.End(); ++i)
        block->rxbuffer[i] = static_cast<float>(src[static_cast<size_t>(i) * step]) / 256.0f + 1.0f;
}

// Fills one plane with luminance in place of a single channel. It runs by rows, since the colour
// map is indexed by x and y. Weights in the map are relative to 32767, so three that add up to
// 32767 keep a grey pixel's value; without a map the fixed weights from the parameters apply.
void MP_RXlum_task_preparebuffer(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const size_t w = static_cast<size_t>(block->width);
    const size_t step = block->SourceStep();
    const uint16_t *map = block->colour_map;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *px = block->SourceRow(y);
        float *out = block->rxbuffer + static_cast<size_t>(y) * w;
        for (size_t x = 0; x < w; ++x, px += step) {
            const float R = px[0], G = px[1], B = px[2];
            float Y;
            if (map) {
                const uint16_t *m = map + 3 * (static_cast<size_t>(y) * w + x);
                Y = (R * static_cast<float>(m[0]) + G * static_cast<float>(m[1]) + B * static_cast<float>(m[2]))
                  * (1.0f / 32767.0f);
            } else {
                Y = R * p->lumr + G * p->lumg + B * p->lumb;
            }
            out[x] = Y / 256.0f + 1.0f;
        }
    }
}

void MP_RX_task_gausssmooth(TaskFuncParams params) { gaussTask(params); }

namespace {

// The two overloads let logLanes be written once for a single float and for eight lanes.
inline float toFloatLanes(int32_t v) { return static_cast<float>(v); }
inline MP_v8f toFloatLanes(MP_v8i v) { return __builtin_convertvector(v, MP_v8f); }

// Natural logarithm of positive normal numbers (the smoothed planes lie in
// about 1..257), to within a few units of the last place: the exponent times
// ln 2 plus 2 atanh((m - 1) / (m + 1)) of the mantissa folded into
// [sqrt(1/2), sqrt(2)). The library's logf costs as much as everything else
// of a scale together and runs one value at a time; this form runs eight
// lanes at once and gives every lane the bits of the one-value form.
template <typename T, typename I>
inline T logLanes(T x)
{
    I bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Takes the exponent out of the float's bits, and the next line puts the mantissa into 1..2.
    // For example, 200 is 1.5625 * 128, giving e = 7 and m = 1.5625.
    I e = ((bits >> 23) & 0xFF) - 127;
    const I mantissa = (bits & 0x7FFFFF) | 0x3F800000;
    T m;
    std::memcpy(&m, &mantissa, sizeof m);
    // A bool for one value and a lane mask for vectors; the selections below work with either. In
    // the example 1.5625 is above the limit, so m becomes 0.78125 and e becomes 8, which keeps s
    // small and the short series accurate.
    const auto big = m > 1.41421356f;
    m = big ? m * 0.5f : m;
    e = big ? e + 1 : e;
    const T f = toFloatLanes(e);
    const T s = (m - 1.0f) / (m + 1.0f);
    const T s2 = s * s;
    // The series of atanh(s) / s in powers of s2, with the coefficients 1, 1/3, 1/5, 1/7 and 1/9,
    // evaluated from the highest term down.
    T poly = s2 * (1.0f / 9.0f) + (1.0f / 7.0f);
    poly = poly * s2 + (1.0f / 5.0f);
    poly = poly * s2 + (1.0f / 3.0f);
    poly = poly * s2 + 1.0f;
    // ln 2 is split in two. The larger part has enough zero bits at its end for the product with a
    // small exponent to be exact, and the small remainder joins the minor terms first. For 200
    // this gives 5.5452 - 0.2469 = 5.2983.
    return f * 0.693145752f + (2.0f * s * poly + f * 1.42860677e-06f);
}

template <bool First>
inline void addLog(float *sum, float l)
{
    // The first scale overwrites, so the scratch buffer with its old contents never needs
    // clearing. Running the adding form first would carry those contents into the picture.
    if constexpr (First)
        *sum = l;
    else
        *sum += l;
}

template <bool First>
void sumTask(const TaskFuncParams &params, int channel)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    float *sum = block->rxbuffer + channel;
    const float *a = block->rxin;
    int i = params.First();
    // Eight pixels at a time are read from the plane, but their results go to every third float,
    // as the sum buffer holds three values per pixel. The loop after this one handles the rest
    // with the same arithmetic, so chunk borders leave no trace.
    for (; i + MP_V8 <= params.End(); i += MP_V8) {
        const MP_v8f l = logLanes<MP_v8f, MP_v8i>(MP_LoadLanes(a + i, MP_v8f{}));
        for (int k = 0; k < MP_V8; ++k)
            addLog<First>(sum + 3 * static_cast<size_t>(i + k), l[k]);
    }
    for (; i < params.End(); ++i)
        addLog<First>(sum + 3 * static_cast<size_t>(i), logLanes<float, int32_t>(a[i]));
}

} // namespace

MP_HOT_TASK void MP_RX_task_sumfirst(TaskFuncParams params)
{
    sumTask<true>(params, static_cast<const STaskParamsV *>(params.block)->rxchannel);
}
MP_HOT_TASK void MP_RX_task_sum(TaskFuncParams params)
{
    sumTask<false>(params, static_cast<const STaskParamsV *>(params.block)->rxchannel);
}
// The luminance sums use place 2 of each triple; places 0 and 1 stay unset until the restoration
// stage writes them.
MP_HOT_TASK void MP_RXlum_task_sumfirst(TaskFuncParams params) { sumTask<true>(params, 2); }
MP_HOT_TASK void MP_RXlum_task_sum(TaskFuncParams params) { sumTask<false>(params, 2); }

void MP_RX_task_saturate(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t step = block->SourceStep();
    const float weight = block->rxweight;
    for (int i = params.First(); i < params.End(); ++i) {
        const uint16_t *px = block->source + static_cast<size_t>(i) * step;
        float *sum = block->rxbuffer + 3 * static_cast<size_t>(i);
        // The 3 adds 1 per channel, matching the I + 1 in the tables, and keeps the logarithm of a
        // black pixel finite.
        const float L = std::log(static_cast<float>(px[0] + px[1] + px[2] + 3));
        // The first factor weighs the channel's share of the pixel and turns negative once that
        // share falls below 1/128. The second is the pixel's logarithm less the mean logarithm of
        // its surroundings. A flat grey of 32767 gives about 3.753 * (10.397 - 4.860) = 20.8,
        // close to the window's centre of 20. Both tables must have been filled by
        // MP_TaskPre2_calcPixelRetinex.
        for (int c = 0; c < 3; ++c)
            sum[c] = (MP_temp5_table[px[c]] - L) * (MP_temp3_table[px[c]] - sum[c] * weight);
    }
}

void MP_RXlum_task_saturate(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const size_t step = block->SourceStep();
    const float weight = block->rxweight;
    for (int i = params.First(); i < params.End(); ++i) {
        const uint16_t *px = block->source + static_cast<size_t>(i) * step;
        float *sum = block->rxbuffer + 3 * static_cast<size_t>(i);
        const float L = std::log(static_cast<float>(px[0] + px[1] + px[2] + 3));
        // Must be read before the loop, which overwrites place 2 with the blue result. The one
        // luminance sum serves the three channels.
        const float lumSum = sum[2] * weight;
        for (int c = 0; c < 3; ++c) {
            // Values 0..7 count as 7: the logarithms of the darkest levels
            // would otherwise swing the restored colour wildly.
            const int I = std::max<int>(px[c], 7);
            sum[c] = (MP_temp5_table[I] - L) * (MP_temp3_table[I] - lumSum);
        }
    }
}

void MP_RX_task_finalize(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const float minimum = block->rxminimum;
    // Stretches the window to 16 bits. With spread 1, a restored value of 20.8 becomes (20.8 - 17)
    // / 6 * 65535, about 41500.
    const float scale = 65535.0f / block->rxrange;
    for (int i = params.First(); i < params.End(); ++i) {
        const float v = (block->rxbuffer[i] - minimum) * scale;
        uint16_t out;
        // The negated test also sends NaN to 0, and the limits come before the cast because
        // converting a float outside the integer range is undefined.
        if (!(v > 0.0f))
            out = 0;
        else if (v > 65535.0f)
            out = 65535;
        else
            out = static_cast<uint16_t>(static_cast<int>(v));
        block->rxresult[i] = out;
    }
}

MP_HOT_TASK void MP_Task_calcPixelRetinex(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const int w = block->width;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *rx = block->rxresult + 3 * static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x, rx += 3) {
            const uint16_t *src = block->SourcePixel(x, y);
            uint16_t *dst = block->DestinationPixel(x, y);
            const float o = MP_Shapes::ShapeWeight(p, block, x, y);
            const MP_RGBf c0 = MP_LoadPixel(src);
            // The share follows the source's brightness, not the Retinex result's. The factor
            // 0.33333 lies just below a third, so white gives index 65534 and stays inside the
            // table.
            const float a = MP_temp2_table[MP_TruncToIndex((c0.r + c0.g + c0.b) * 0.33333f * 65535.0f,
                                                           MP_TABLE_SIZE)];
            const MP_RGBf r = MP_LoadPixel(rx);
            const float k = 1.0f - a;
            const MP_RGBf mixed{c0.r * k + r.r * a, c0.g * k + r.g * a, c0.b * k + r.b * a};
            // The mix so far depends only on brightness; layer method, opacity and the shape
            // weight are applied here against the untouched source pixel.
            MP_FinishPixel(src, mixed, block->layer_method, block->opacity, o, dst);
        }
    }
}

// Chosen when row 6 and the shapes need no full blend. It leaves out shape weights, layer method
// and opacity, and mixes the 16-bit values directly without converting them to 0..1.
MP_HOT_TASK void MP_Task_calcPixelRetinex_Reduced(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *rx = block->rxresult + 3 * static_cast<size_t>(y) * static_cast<size_t>(w);
        const uint16_t *src = block->SourceRow(y);
        uint16_t *dst = block->DestinationRow(y);
        const size_t ss = block->SourceStep();
        const size_t ds = block->DestinationStep();
        for (int x = 0; x < w; ++x, rx += 3, src += ss, dst += ds) {
            const float a = MP_temp2_table[MP_TruncToIndex(
                static_cast<float>(src[0] + src[1] + src[2]) * 0.33333f, MP_TABLE_SIZE)];
            const float k = 1.0f - a;
            // A strength above 1 can push the mix outside the 16-bit range.
            uint16_t out[3];
            for (int c = 0; c < 3; ++c) {
                // With source 10000, Retinex 20000 and a = 0.25 the mix is 12500. With a = 1.5 the
                // source counts -0.5, so 60000 and 65535 give about 68300, which is limited to
                // 65535.
                const float v = static_cast<float>(src[c]) * k + static_cast<float>(rx[c]) * a;
                out[c] = !(v > 0.0f) ? 0 : (v >= 65535.0f ? 65535 : static_cast<uint16_t>(static_cast<int>(v)));
            }
            dst[0] = out[0];
            dst[1] = out[1];
            dst[2] = out[2];
        }
    }
}

// ---- Multi-scale steps ------------------------------------------------------

namespace {

// What both steps share after the sums: colour restoration, normalisation.
void restoreAndFinalize(TaskFuncParams params, STaskParamsV &block, MP_TaskFunction saturate, float spread,
                        int pixels, float start, float delta, int category, CStopwatch *watch)
{
    // Works in place on the sum buffer, which rxbuffer must point to by now; the finalize stage
    // then reads the same floats one by one, hence its count of three per pixel. The sums have
    // used 0.7 of the progress, these two stages bring it to 0.9, and the entry reports the last
    // tenth.
    runChunks(saturate, params, pixels);
    if (watch)
        watch->line("Saturate");
    report(category, start + 0.8f * delta);
    setNormalisation(block, spread);
    if (watch)
        watch->line("Variance");
    runChunks(MP_RX_task_finalize, params, pixels * 3);
    if (watch)
        watch->line("Finalize");
    report(category, start + 0.9f * delta);
}

} // namespace

bool MP_MultiscaleRetinex(const uint16_t *src, uint16_t *retinex, int width, int height, int channels,
                          int scaleCount, float spread, float progressStart, float progressDelta, int category)
{
    // The entry already holds this lock, so it has to allow the same thread to take it again.
    CEngineLocker lock;
    CStopwatch watch;
    const int S = std::clamp(scaleCount, 1, MP_RX_MAX_SCALES);
    // The count is an int and is later multiplied by 3, so callers must keep width * height * 3
    // within the int range, as runRetinex does. They must also have filled the logarithm tables.
    const int pixels = width * height;
    SMultiscaleBuffers buffers;
    const bool ok = buffers.get(width, height);
    watch.line("memset");
    if (ok) {
        MP_RX_retinex_scales_distribution(RetinexScales, S, MP_RX_RGBScaleBase(width, height));
        STaskParamsV &block = TaskParamsV;
        // Clears the fields left by the previous stage, including the strength, which has already
        // gone into the table. There is no destination picture here; the stages write to rxresult.
        block = STaskParamsV{};
        block.SetPictures(static_cast<unsigned>(width), static_cast<unsigned>(height), src, nullptr,
                          static_cast<unsigned>(channels * 2), 6);
        block.rxresult = retinex;
        block.rxweight = 1.0f / static_cast<float>(S);
        MP_RXCoefs coefs{};
        setScaleStageFields(block, buffers, coefs);
        const TaskFuncParams params = MP_MakeTaskParams(&block, nullptr);
        float *A = buffers.a;
        float *B = buffers.b;
        int t = 0;
        for (int c = 0; c < 3; ++c) {
            block.rxchannel = c;
            block.rxbuffer = A;
            runChunks(MP_RX_task_preparebuffer, params, pixels);
            // Plane A is not refilled between scales, so each one smooths the result of the one
            // before and the variances add up. With sigmas 7.3 and 23.3 the second sum sees a blur
            // of about 24.5, the root of the two squares' sum.
            for (int k = 0; k < S; ++k, ++t) {
                MP_RX_compute_coefs3(&coefs, RetinexScales[k]);
                gaussPass(params, block, A, B, width, height, true);
                // The second pass writes back to A, which serves as the input of both the
                // logarithm stage and the next scale.
                gaussPass(params, block, B, A, width, height, false);
                block.rxin = A;
                block.rxbuffer = buffers.sum;
                runChunks(k == 0 ? MP_RX_task_sumfirst : MP_RX_task_sum, params, pixels);
                block.rxbuffer = A;
                report(category, progressStart
                                     + static_cast<float>(t + 1) * 0.7f * progressDelta / (3.0f * static_cast<float>(S)));
            }
        }
        watch.line("Smooth&Sum");
        report(category, progressStart + 0.7f * progressDelta);
        // The loop leaves rxbuffer on plane A, while the restoration expects the sums.
        block.rxbuffer = buffers.sum;
        restoreAndFinalize(params, block, MP_RX_task_saturate, spread, pixels, progressStart, progressDelta,
                           category, &watch);
    }
    // Freed by hand before the last timing line, so that line includes the cost of freeing.
    buffers.lines.reset();
    watch.line("FreeMem");
    return ok;
}

bool MP_MultiscaleLumRetinex(const uint16_t *src, uint16_t *retinex, int width, int height, int channels,
                             int scaleCount, float scaleFactor, float spread, float progressStart,
                             float progressDelta, int category, const MP_Params *p, const uint16_t *colourMap)
{
    CEngineLocker lock;
    const int S = std::clamp(scaleCount, 1, MP_RX_MAX_SCALES);
    const int pixels = width * height;
    SMultiscaleBuffers buffers;
    if (!buffers.get(width, height))
        return false;
    MP_RX_retinex_scales_distribution(RetinexScales, S, MP_RX_LumScaleBase(width, height, scaleFactor));
    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    // The Retinex picture is RGB48, hence 6 bytes per pixel, whatever the channel count of the
    // source.
    block.SetPictures(static_cast<unsigned>(width), static_cast<unsigned>(height), src, nullptr,
                      static_cast<unsigned>(channels * 2), 6);
    block.rxresult = retinex;
    block.rxweight = 1.0f / static_cast<float>(S);
    block.colour_map = colourMap;
    MP_RXCoefs coefs{};
    setScaleStageFields(block, buffers, coefs);
    // The cast is needed only because the task parameters carry a pointer to non-const; the stages
    // here just read from p.
    const TaskFuncParams params = MP_MakeTaskParams(&block, const_cast<MP_Params *>(p));
    float *A = buffers.a;
    float *B = buffers.b;
    block.rxbuffer = A;
    // One luminance plane replaces the three channel planes, so it is prepared once and the scales
    // run only once, a third of the smoothing of the RGB step.
    runChunks(MP_RXlum_task_preparebuffer, params, height);
    for (int k = 0; k < S; ++k) {
        MP_RX_compute_coefs3(&coefs, RetinexScales[k]);
        gaussPass(params, block, A, B, width, height, true);
        gaussPass(params, block, B, A, width, height, false);
        block.rxin = A;
        block.rxbuffer = buffers.sum;
        runChunks(k == 0 ? MP_RXlum_task_sumfirst : MP_RXlum_task_sum, params, pixels);
        block.rxbuffer = A;
        report(category, progressStart + static_cast<float>(k + 1) * 0.7f * progressDelta / static_cast<float>(S));
    }
    report(category, progressStart + 0.7f * progressDelta);
    block.rxbuffer = buffers.sum;
    restoreAndFinalize(params, block, MP_RXlum_task_saturate, spread, pixels, progressStart, progressDelta,
                       category, nullptr);
    return true;
}

// ---- Entries ----------------------------------------------------------------

namespace {

enum class ERetinex { RGB, Luminance };

// Shared body of both entries. Returns 0 after a finished run, a cancelled one, or empty or null
// arguments, and -1 when the picture is too large, memory is short or a step fails. The
// destination is written only by the final blend, so it stays as it was in the other cases;
// failures still report the full progress.
int runRetinex(ERetinex kind, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
               unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    // Copied to locals under the lock, so the messages of this run keep using the values it
    // started with.
    const int category = _category;
    const float start = _progressstart;
    const float delta = _progressdelta;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0 || !src || !dst || !p)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The stages count pixels (and values) in int.
    auto fail = [&] {
        C_AddMessage(category, start + delta);
        return -1;
    };
    // The largest count allowed is 715827882 pixels; the check comes before the buffers are
    // requested and before any int product is formed.
    if (pixels * 3 > static_cast<size_t>(INT32_MAX))
        return fail();

    MP_Buffer16 retinex = MP_Malloc16(pixels * 3);
    MP_Buffer16 colourMap;
    if (kind == ERetinex::Luminance)
        colourMap = MP_Malloc16(pixels * 3);
    if (!retinex || (kind == ERetinex::Luminance && !colourMap))
        return fail();

    const uint16_t *map = nullptr;
    // The map is used only when its mode is on and its calculation returns 0. In other cases map
    // stays null and the luminance stage uses the fixed weights, so a failed map does not end the
    // run.
    if (kind == ERetinex::Luminance && MP_IsColourMapMode(MP_UI_GetAdaptiveLumPerPixelMode())
        && MP_calcTMcalcColmap(src, colourMap.get(), w, h, static_cast<int>(srcItemSize),
                               static_cast<int>(dstItemSize), 0.25f)
               == 0)
        map = colourMap.get();

    // Brightness weights and the logarithm tables of the colour restoration.
    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    // The power lifts weak luminance strengths, 0.5 becoming about 0.57. Negative values are
    // raised to 0 first, since a fractional power of them would be NaN.
    block.rxstrength = kind == ERetinex::RGB ? p->p[1][0] : std::pow(std::max(p->p[1][0], 0.0f), 0.8f);
    MP_RunTableStage(MP_TaskPre1_calcPixelRetinex, MP_MakeTaskParams(&block, p));
    MP_RunTableStage(MP_TaskPre2_calcPixelRetinex, MP_MakeTaskParams(&block, p));

    const int channels = static_cast<int>(srcItemSize / sizeof(uint16_t));
    bool ok;
    if (kind == ERetinex::RGB) {
        ok = MP_MultiscaleRetinex(src, retinex.get(), w, h, channels, MP_RX_ScaleCount(p->p[0][0]),
                                  MP_RX_RGBSpread(p->p[2][0]), start, delta, category);
    } else {
        // Scale factor from 0.25 at slider 0 to 2 at slider 1, with 0.25 giving about 0.47. The
        // number of scales stays at two; here the slider changes their size only.
        const float f = 1.75f * std::pow(std::max(p->p[0][0], 0.0f), 1.5f) + 0.25f;
        ok = MP_MultiscaleLumRetinex(src, retinex.get(), w, h, channels, 2, f, MP_RX_LumSpread(p->p[2][0]), start,
                                     delta, category, p, map);
    }
    // The geometry is prepared only after a successful Retinex step, and before the blend that
    // asks for shape weights.
    if (!ok || MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return fail();
    // A cancelled run left the Retinex picture unfinished.
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        return 0;

    // The block still carries pointers to the line buffers and coefficients of the multi-scale
    // step, which ended with it, so it is cleared and set up again for the blend.
    block = STaskParamsV{};
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.rxresult = retinex.get();
    MP_SetLayerFields(block, p, kLayerRow);
    const bool full = MP_IsFullBlend(p, kLayerRow);
    MP_RunBlockStage(full ? MP_Task_calcPixelRetinex : MP_Task_calcPixelRetinex_Reduced, MP_MakeTaskParams(&block, p),
                     h, false);
    C_AddMessage(category, start + delta);
    return 0;
}

} // namespace

int MP_calcPixelRetinex(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                        unsigned dstItemSize, MP_Params *p)
{
    return runRetinex(ERetinex::RGB, width, height, src, dst, srcItemSize, dstItemSize, p);
}

int MP_calcPixelLumRetinex(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runRetinex(ERetinex::Luminance, width, height, src, dst, srcItemSize, dstItemSize, p);
}

// Makes the two entries known to the engine under their names, so renaming a function must not
// change the string that callers look up.
void MP_RegisterRetinexOperators()
{
    MP_RegisterKernel("MP_calcPixelRetinex", MP_calcPixelRetinex);
    MP_RegisterKernel("MP_calcPixelLumRetinex", MP_calcPixelLumRetinex);
}
