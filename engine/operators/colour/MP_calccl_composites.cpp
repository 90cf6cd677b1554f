// Composite tone operators: dynamic luminance, tone calibration, black and
// white correction, the season look and the luminance flattening. Each runs
// other operators as steps on the working copy of a CColourComposite and
// blends the copy over the source at the end; a failed step or a cancel
// leaves the destination as it was.

#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/operators/colour/MP_calccl_steprows.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_bw.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/artistic/MP_calccl_artistic.h"
#include "engine/operators/sharpen/MP_calccl_softdetail.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using namespace mp_steprows;

constexpr float kUnit = 1.5259022e-05f;

// Maps a fraction of the operator's work onto its share of the progress span: 0 reports
// _progressstart, 1 reports _progressstart + _progressdelta.
void postProgress(float fraction) { C_AddMessage(_category, _progressstart + fraction * _progressdelta); }

// --- Tone calibration ---

// Draws the four curves (red, green, blue, luminance) as plus-shaped marks
// of a grey ramp into the working copy. A picture narrower or lower than 3
// pixels has no room for the marks and gets none.
void drawCurves(const float *tables, uint16_t *picture, int width, int height, size_t step)
{
    if (width < 3 || height < 3)
        return;
    const size_t w = static_cast<size_t>(width);
    // Channels 0 to 2 touch a single item, so the red, green and blue curves can cross and mix
    // their colours; channel 3 writes all three and shows as grey. Items after the third are left
    // alone.
    auto put = [&](int x, int y, int channel, uint16_t level) {
        uint16_t *p = picture + (static_cast<size_t>(y) * w + static_cast<size_t>(x)) * step;
        if (channel < 3) {
            p[channel] = level;
        } else {
            p[0] = level;
            p[1] = level;
            p[2] = level;
        }
    };
    // Walks the table entries, not the columns: a picture 1000 wide gets about 65 entries per
    // column, which helps to close the gaps on steep stretches. Where marks overlap, the later one
    // wins.
    for (int i = 0; i < 65536; ++i) {
        const float fi = static_cast<float>(i) * (1.0f / 65536.0f);
        int X = MP_TruncToInt(static_cast<float>(width) * fi);
        // Held one pixel inside the border because put also writes X - 1 and X + 1; at width 3
        // this leaves column 1 alone.
        X = X < 1 ? 1 : (X >= width - 1 ? width - 2 : X);
        // The ramp runs from mid grey, 32767 at entry 0, to almost white at the last entry.
        const uint16_t G = static_cast<uint16_t>(MP_TruncToInt((fi * 0.5f + 0.5f) * 65535.0f));
        for (int curve = 0; curve < 4; ++curve) {
            const float t = tables[static_cast<size_t>(curve) * 65536 + static_cast<size_t>(i)];
            // Row 0 is the top, so larger values lie higher: with height 100, t = 0.5 gives 99 -
            // 50 = 49, while t = 1 gives -1 and is held to row 1 so that the mark's upper arm
            // stays inside.
            int Y = (height - 1) - MP_TruncToInt(static_cast<float>(height) * t);
            Y = Y <= 0 ? 1 : (Y >= height - 1 ? height - 2 : Y);
            put(X, Y, curve, G);
            put(X, Y - 1, curve, G);
            put(X - 1, Y, curve, G);
            put(X + 1, Y, curve, G);
            put(X, Y + 1, curve, G);
        }
    }
}

// --- Black and white correction ---

// M in -1..1: twice the distance of the median luminance of every third
// pixel of every third row from the middle; 0 when nothing was counted.
float medianLuminance(const uint16_t *src, unsigned width, unsigned height, size_t step, const MP_Params *p,
                      uint32_t *histogram)
{
    constexpr int kBins = 16384;
    std::fill(histogram, histogram + kBins, 0u);
    // Fixed-point weights scaled so that a shift by 16 turns a 16-bit pixel into a bin. With
    // weights that sum to 1, white gives at most 65535 x 16383 >> 16 = 16382, inside the 16384
    // bins.
    const int64_t wr = MP_TruncToInt(16383.0f * p->lumr);
    const int64_t wg = MP_TruncToInt(16383.0f * p->lumg);
    const int64_t wb = MP_TruncToInt(16383.0f * p->lumb);
    int64_t counted = 0;
    for (unsigned y = 0; y < height; y += 3) {
        const uint16_t *row = src + static_cast<size_t>(y) * width * step;
        for (unsigned x = 0; x < width; x += 3) {
            const uint16_t *s = row + static_cast<size_t>(x) * step;
            const int64_t bin = (wr * s[0] + wg * s[1] + wb * s[2]) >> 16;
            // Weights that are negative or sum to more than 1 would leave the histogram, so the
            // bin is held to its ends.
            ++histogram[bin < 0 ? 0 : (bin >= kBins ? kBins - 1 : bin)];
            ++counted;
        }
    }
    const int64_t half = counted / 2;
    int64_t sum = 0;
    for (int j = 0; j < kBins; ++j) {
        sum += histogram[j];
        if (sum >= half)
            return 2.0f * (static_cast<float>(j) / 16384.0f - 0.5f);
    }
    return 0.0f;
}

// Writes a six-point curve whose offsets grow towards the bright end, with 0 and 1 fixed. For A =
// 1 and M = 0 the inner points are 0.2 to 0.22, 0.5 to 0.55, 0.65 to 0.75 and 0.8 to 0.95. A
// positive M, a bright picture, moves the points to the right; they stay in ascending order over M
// in -1..1.
void highlightCurve(MP_Params &r, int row, float A, float M)
{
    const float x1 = 0.2f + 0.05f * M, x2 = 0.5f + 0.12f * M, x3 = 0.65f + 0.09f * M, x4 = 0.8f + 0.04f * M;
    setCurve(r, row, {0.0f, x1, x2, x3, x4, 1.0f},
             {0.0f, x1 + 0.02f * A, x2 + 0.05f * A, x3 + 0.1f * A, x4 + 0.15f * A, 1.0f});
}

// The counterpart for dark tones: the largest offset, 0.15 A, sits at the first inner point and
// they shrink towards the bright end. For A = 1 and M = 0, 0.2 goes to 0.35 but 0.8 just to 0.82.
// Here a positive M moves the points to the left.
void shadowCurve(MP_Params &r, int row, float A, float M)
{
    const float x1 = 0.2f - 0.04f * M, x2 = 0.35f - 0.09f * M, x3 = 0.5f - 0.12f * M, x4 = 0.8f - 0.05f * M;
    setCurve(r, row, {0.0f, x1, x2, x3, x4, 1.0f},
             {0.0f, x1 + 0.15f * A, x2 + 0.1f * A, x3 + 0.05f * A, x4 + 0.02f * A, 1.0f});
}

// A slider in the middle gives an amount of 0; the margin absorbs rounding, so that such a slider
// does not start a whole step for an invisible change.
bool amountSet(float a) { return std::fabs(a) > 0.001f; }

// The source converted into the working copy's layout, for a composite whose
// steps all stayed idle: the image mixed in is then the source itself.
void copySourceInto(const uint16_t *src, uint16_t *working, unsigned width, unsigned height, size_t srcStep,
                    size_t dstStep)
{
    const size_t pixels = static_cast<size_t>(width) * height;
    // With equal layouts the block copy also carries any items after the third; the loop below
    // converts between layouts and writes just the three colour items.
    if (srcStep == dstStep) {
        std::memcpy(working, src, pixels * srcStep * sizeof(uint16_t));
        return;
    }
    for (size_t i = 0; i < pixels; ++i, src += srcStep, working += dstStep) {
        working[0] = src[0];
        working[1] = src[1];
        working[2] = src[2];
    }
}

} // namespace

// --- Season table ---

const float MP_YeartimeSeasons[MP_YEARTIME_VALUES][5] = {
    {0.25f, 0.5f, 0.5f, 0.95f, 0.25f},   // P0
    {0.28f, 0.55f, 0.57f, 0.92f, 0.28f}, // P1
    {0.3f, 0.8f, 0.62f, 0.8f, 0.3f},     // P2
    {0.4f, 0.85f, 0.58f, 0.65f, 0.4f},   // P3
    {0.5f, 0.55f, 0.5f, 0.43f, 0.5f},    // P4
    {0.5f, 0.5f, 0.5f, 0.42f, 0.5f},     // P5
    {0.46f, 0.5f, 0.5f, 0.47f, 0.46f},   // P6
    {0.4f, 0.5f, 0.5f, 0.5f, 0.4f},      // P7
    {0.28f, 0.4f, 0.5f, 0.39f, 0.28f},   // T: colour temperature
    {0.1f, 0.45f, 0.5f, 0.25f, 0.1f},    // S: lights of light and shadow
};

// Blends linearly between two neighbouring columns of the season table. Position 0.5 gives t =
// 1.9998, so column 1 with weight 0.0002 and column 2 with 0.9998. The first and last columns are
// equal in each row, so both ends of the slider give practically the same look.
void MP_calcYeartimeValues(float position, float (&values)[MP_YEARTIME_VALUES])
{
    // The slider is held to 0..1 before it picks the columns: a preset's 1.5
    // would otherwise read past the last one.
    const float t = MP_SliderFraction(position) * 4.0f * 0.9999f;
    // The factor 0.9999 keeps t at or below 3.9996, so position 1 still picks column 3 and the
    // read of column i + 1 ends at the last one, 4.
    int i = MP_TruncToInt(t);
    i = i < 0 ? 0 : (i > 3 ? 3 : i);
    const float f = t - static_cast<float>(i);
    for (int v = 0; v < MP_YEARTIME_VALUES; ++v)
        values[v] = (1.0f - f) * MP_YeartimeSeasons[v][i] + f * MP_YeartimeSeasons[v][i + 1];
}

// Gives the curve's heights at 0.2, 0.4, 0.6 and 0.8. d shifts them up or down, while c raises the
// lower two and lowers the upper two, which flattens the middle. Brightness 1 gives 0.36, 0.61,
// 0.79, 0.94 without compression and 0.52, 0.69, 0.71, 0.78 with full compression.
void MP_calcDynamicLuminanceCurve(float brightness, float compression, float (&y)[4])
{
    const float d = 2.0f * (brightness - 0.5f);
    // Compression is scaled by the distance from middle brightness: at 0.5 both terms vanish and
    // the curve is the straight line, whatever the compression slider says.
    const float c = std::fabs(d) * compression;
    if (d >= 0.0f) {
        y[0] = 0.2f + 0.16f * c + 0.16f * d;
        y[1] = 0.4f + 0.08f * c + 0.21f * d;
        y[2] = 0.6f - 0.08f * c + 0.19f * d;
        y[3] = 0.8f - 0.16f * c + 0.14f * d;
    } else {
        y[0] = 0.2f + 0.16f * c + 0.15f * d;
        y[1] = 0.4f + 0.08f * c + 0.24f * d;
        y[2] = 0.6f - 0.08f * c + 0.26f * d;
        y[3] = 0.8f - 0.16f * c + 0.19f * d;
    }
}

// Bends the luminance with a curve from the two sliders, then applies the black and white point to
// the result in the working copy. Rows 2 and 3 of the caller's record serve the final blend; the
// steps get a plain layer so that opacity and shapes are not applied early.
int MP_calcPixelDynamicLuminance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    // Both steps report over the operator's whole span.
    CColourComposite frame(width, height, src, dst, srcItemSize, dstItemSize, p, 0);
    if (!frame.Ready())
        return -1;
    MP_Params &r = frame.StepRecord();
    float y[4];
    MP_calcDynamicLuminanceCurve(MP_SliderFraction(p->p[0][0]), MP_SliderFraction(p->p[1][0]), y);
    setCurve(r, 0, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, {0.0f, y[0], y[1], y[2], y[3], 1.0f});
    plainLayer(r, 1);
    clearRow(r, 2);
    frame.RunStep(MP_calcPixelGradationLagrange, src);
    // The black and white point starts again from the caller's values.
    r = *p;
    // After the copy this slot holds the brightness slider, which must not reach the next step as
    // one of its values.
    r.p[0][0] = 0.0f;
    plainLayer(r, 1);
    clearRow(r, 2);
    frame.RunStep(MP_calcPixelWeighedBW, frame.WorkingCopy());
    return frame.Finish(p, 2, 3);
}

// Builds a curve that lifts or lowers tones around the reference value q. With v = 1, q = 0.4 and
// k = 0.25, the inner points 0.216, 0.36, 0.46 and 0.676 go to about 0.294, 0.488, 0.568 and
// 0.708.
void MP_calcToneCalibrateCurve(float v, float q, float k, float (&x)[6], float (&y)[6])
{
    const float s = 2.0f * v - 1.0f;
    x[0] = 0.0f;
    x[1] = 0.54f * q;
    x[2] = 0.9f * q;
    x[3] = q + 0.1f * (1.0f - q);
    x[4] = q + 0.46f * (1.0f - q);
    x[5] = 1.0f;
    // Lifting is weighted by q and lowering by 1 - q, so a bright reference reacts more to lifting
    // and a dark one more to lowering.
    float W = s > 0.0f ? q : 1.0f - q;
    if (q == 0.5f || s == 0.0f)
        W = 1.0f;
    const float outer = k * s * W;
    const float inner = 0.5f * s * W;
    y[0] = 0.0f;
    y[5] = 1.0f;
    for (int i = 1; i <= 4; ++i) {
        const float A = (i == 1 || i == 4) ? outer : inner;
        // Lifting covers the fraction A of the way to 1, lowering takes the fraction off the value
        // itself. With the caller's k of at most 0.25, A stays within -0.5..0.5 and the result
        // within 0..1.
        y[i] = s >= 0.0f ? x[i] + A * (1.0f - x[i]) : x[i] * (1.0f + A);
    }
}

// Applies one curve per colour channel, then a luminance curve around the mean of the three
// references, and can draw the four curves into the picture before the final blend.
int MP_calcPixelToneCalibrate(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                              unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    CColourComposite frame(width, height, src, dst, srcItemSize, dstItemSize, p, 0);
    // Needed just for drawing the curves, but reserved up front so that a lack of memory shows
    // before any step has run.
    MP_Buffer<float> tables = MP_MallocArray<float>(4 * static_cast<size_t>(MP_TABLE_SIZE));
    if (!frame.Ready() || !tables) {
        postProgress(1.0f);
        return -1;
    }
    // A reference of 0 would put the first three curve points on one spot, and 1 the last three;
    // the limits keep the points apart.
    auto reference = [](float v) { return v < 0.01f ? 0.01f : (v > 0.99f ? 0.99f : v); };
    const float q[4] = {reference(p->p[6][2]), reference(p->p[6][3]), reference(p->p[6][4]), 0.0f};
    const float qLum = (q[0] + q[1] + q[2]) / 3.0f;
    // Runs from 0.05 to 0.25 over the slider, so the outer points move at most half as far as the
    // inner ones, whose factor is 0.5.
    const float k = (0.4f * MP_SliderFraction(p->p[4][0]) + 0.1f) * 0.5f;
    float x[4][6];
    float y[4][6];
    for (int c = 0; c < 3; ++c)
        MP_calcToneCalibrateCurve(MP_SliderFraction(p->p[c][0]), q[c], k, x[c], y[c]);
    MP_calcToneCalibrateCurve(MP_SliderFraction(p->p[3][0]), qLum, k, x[3], y[3]);

    MP_Params &r = frame.StepRecord();
    clearRows(r, 0, 10);
    for (int c = 0; c < 3; ++c)
        setCurve(r, c, x[c], y[c]);
    plainLayer(r, 3);
    frame.RunStep(MP_calcPixelColorGradation, src);
    // The luminance step takes its layer from row 1, where the green curve still stands, so the
    // colour curves are wiped first.
    clearRows(r, 0, 10);
    setCurve(r, 0, x[3], y[3]);
    plainLayer(r, 1);
    frame.RunStep(MP_calcPixelGradationLagrange, frame.WorkingCopy());

    // Drawn after both steps, so that the curves do not bend their own marks, and skipped once the
    // run has stopped.
    if (MP_SliderFraction(p->p[5][0]) >= 0.5f && frame.Running() && width > 0 && height > 0) {
        for (int c = 0; c < 4; ++c) {
            // The spline reads its six points as x, y pairs in a row.
            float row[12];
            for (int i = 0; i < 6; ++i) {
                row[2 * i] = x[c][i];
                row[2 * i + 1] = y[c][i];
            }
            // drawCurves looks for curve c at c x 65536, so MP_TABLE_SIZE has to match that
            // spacing.
            MP_cubicSplineTableFromRow(0, MP_TABLE_SIZE, tables.get() + static_cast<size_t>(c) * MP_TABLE_SIZE, row);
        }
        drawCurves(tables.get(), frame.WorkingCopy(), static_cast<int>(width), static_cast<int>(height),
                   dstItemSize / sizeof(uint16_t));
    }
    postProgress(0.9f);
    const int result = frame.Finish(p, 7, 8);
    postProgress(1.0f);
    return result;
}

// Runs up to four curve steps, colour then luminance, first for the highlights and then for the
// shadows, each on the result of the one before. Steps whose sliders rest in the middle are
// skipped.
int MP_calcPixelBWcorrection(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                             unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    CColourComposite frame(width, height, src, dst, srcItemSize, dstItemSize, p, 0);
    // The size must match kBins in medianLuminance, which clears and fills that many counters.
    MP_Buffer<uint32_t> histogram = MP_MallocArray<uint32_t>(16384);
    if (!frame.Ready() || !histogram) {
        postProgress(1.0f);
        return -1;
    }
    const size_t srcStep = srcItemSize / sizeof(uint16_t);
    const size_t dstStep = dstItemSize / sizeof(uint16_t);
    // Measured once on the source, so that the curves of all four steps are placed for the same
    // picture brightness and not for what earlier steps made of it.
    const float M = medianLuminance(src, width, height, srcStep, p, histogram.get());
    // Turns a slider into -1.1..1.1 with 0 at the middle; colour sliders run the other way. A
    // slider at 0.75 gives 0.55 for luminance and -0.55 for colour.
    auto amount = [&](int row, bool colour) {
        const float v = MP_SliderFraction(p->p[row][0]);
        return 1.1f * (colour ? 1.0f - 2.0f * v : 2.0f * v - 1.0f);
    };
    const float tH = amount(0, false), tS = amount(4, false);
    const float sH[3] = {amount(1, true), amount(2, true), amount(3, true)};
    const float sS[3] = {amount(5, true), amount(6, true), amount(7, true)};

    MP_Params &r = frame.StepRecord();
    bool ran = false;
    // Until a step has run, the working copy does not hold the picture, so the first active step
    // reads the source and the later ones continue in place.
    auto input = [&] { return ran ? static_cast<const uint16_t *>(frame.WorkingCopy()) : src; };
    // With the red slider at 1 and the others in the middle, s is -1.1, 0, 0: red keeps its curve
    // at amount 0 while green and blue get -0.55 each.
    auto colourStep = [&](const float (&s)[3], void (*curve)(MP_Params &, int, float, float)) {
        if (!amountSet(s[0]) && !amountSet(s[1]) && !amountSet(s[2]))
            return;
        clearRows(r, 0, 10);
        // A colour slider moves the other two channels the opposite way.
        curve(r, 0, 0.5f * (s[1] + s[2]), M);
        curve(r, 1, 0.5f * (s[0] + s[2]), M);
        curve(r, 2, 0.5f * (s[0] + s[1]), M);
        plainLayer(r, 3);
        frame.RunStep(MP_calcPixelColorGradation, input());
        ran = true;
    };
    auto luminanceStep = [&](float t, void (*curve)(MP_Params &, int, float, float)) {
        if (!amountSet(t))
            return;
        clearRows(r, 0, 10);
        curve(r, 0, t, M);
        plainLayer(r, 1);
        frame.RunStep(MP_calcPixelGradationLagrange, input());
        ran = true;
    };
    colourStep(sH, highlightCurve);
    postProgress(0.3f);
    luminanceStep(tH, highlightCurve);
    postProgress(0.5f);
    colourStep(sS, shadowCurve);
    postProgress(0.8f);
    luminanceStep(tS, shadowCurve);
    postProgress(0.9f);
    if (!ran && width > 0 && height > 0)
        copySourceInto(src, frame.WorkingCopy(), width, height, srcStep, dstStep);
    const int result = frame.Finish(p, 8, 9);
    postProgress(1.0f);
    return result;
}

// Turns one slider into ten season values and feeds them to three steps in turn: eight to the
// colour palette, one to the colour temperature and one to light and shadow.
int MP_calcPixelYeartime(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                         unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    CColourComposite frame(width, height, src, dst, srcItemSize, dstItemSize, p, 0);
    if (!frame.Ready())
        return -1;
    float v[MP_YEARTIME_VALUES];
    MP_calcYeartimeValues(p->p[0][0], v);
    // The steps act inside the composite's region shapes already; the final
    // blend applies them once more.
    float geometry[256];
    // Exactly 256 values go out of a row here and back into one in setGeometry, so this length
    // must equal that of a parameter row.
    std::copy(std::begin(p->p[2]), std::end(p->p[2]), geometry);
    MP_Params &r = frame.StepRecord();
    auto setGeometry = [&](int row) { std::copy(std::begin(geometry), std::end(geometry), r.p[row]); };

    // Each palette value is the first entry of its own row; the layer and shape rows follow at 8
    // and 9.
    for (int k = 0; k < 8; ++k)
        r.p[k][0] = v[k];
    plainLayer(r, 8);
    setGeometry(9);
    frame.RunStep(MP_calcPixelColorPalette, src);

    r.p[0][0] = v[8];
    setFlatCurve(r, 1);
    plainLayer(r, 2);
    setGeometry(3);
    frame.RunStep(MP_calcPixelColorTemperature, frame.WorkingCopy());

    // Only row 2 follows the season; the other three values are the same for each slider position.
    r.p[0][0] = 1.0f;
    r.p[1][0] = 0.0f;
    r.p[2][0] = v[9];
    r.p[3][0] = 0.5f;
    plainLayer(r, 4);
    setGeometry(5);
    frame.RunStep(MP_calcPixelLightShadow, frame.WorkingCopy());
    return frame.Finish(p, 1, 2);
}

// --- Luminance flattening ---

void MP_TaskGrad_calcPixelFlattenLuminance(TaskFuncParams params)
{
    // Measures how much each pixel differs from its 7 x 7 surroundings and stores the opposite as
    // flatness, with a grey value beside it. It reads rows of neighbouring blocks but writes just
    // its own rows of the two maps, so blocks do not depend on each other.
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const int h = block->height;
    const size_t step = block->SourceStep();
    auto sumAt = [&](int x, int y) {
        const uint16_t *s = block->source + (static_cast<size_t>(y) * static_cast<size_t>(w) + x) * step;
        return static_cast<int>(s[0]) + s[1] + s[2];
    };
    uint16_t *flatness = block->flatness_map;
    uint16_t *grey = block->grey_map;
    for (int y = params.First(); y < params.End(); ++y) {
        // The window is cut at the picture's edges, and n below counts what is left: 49 pixels
        // inside, 16 in the corner of a larger picture.
        const int y0 = y - 3 < 0 ? 0 : y - 3;
        const int y1 = y + 3 > h - 1 ? h - 1 : y + 3;
        for (int x = 0; x < w; ++x) {
            const int x0 = x - 3 < 0 ? 0 : x - 3;
            const int x1 = x + 3 > w - 1 ? w - 1 : x + 3;
            const int S = sumAt(x, y);
            int64_t D = 0;
            for (int v = y0; v <= y1; ++v)
                for (int u = x0; u <= x1; ++u)
                    D += std::abs(sumAt(u, v) - S);
            const int n = (y1 - y0 + 1) * (x1 - x0 + 1);
            float g = static_cast<float>(D / 3) / static_cast<float>(n) / 65535.0f;
            // A mean difference up to 0.025 counts as fully flat, so faint noise does not lower
            // the flatness; the rest is stretched back to 0..1.
            g = (g - 0.025f) / 0.975f;
            g = g < 0.0f ? 0.0f : (g > 1.0f ? 1.0f : g);
            // The root makes weak structure count strongly, and full roughness is reached at g =
            // 0.25. A mean difference of 0.064 gives g = 0.04, rough = 0.4 and a flatness of 0.6.
            float rough = 2.0f * std::sqrt(g);
            rough = rough > 1.0f ? 1.0f : rough;
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(w) + x;
            flatness[at] = static_cast<uint16_t>(MP_TruncToInt((1.0f - rough) * 65535.0f));
            grey[at] = static_cast<uint16_t>(S / 3);
        }
    }
}

// Fills the shared integer table with a weight that peaks at the target luminance and drops to 0
// at distance width, which must be above 0. With strength 1 and width 0.1, a value 0.075 away
// gives sqrt(0.25) = 0.5, stored as 8191.
void MP_table_calcPixelFlattenLuminance(float target, float strength, float width)
{
    for (int i = 0; i < MP_TABLE_SIZE; ++i) {
        float d = std::fabs(target - static_cast<float>(i) / 65535.0f);
        // Capping the distance keeps the root's argument from going negative for values outside
        // the width.
        d = d > width ? width : d;
        float s = std::sqrt(1.0f - d / width);
        s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
        MP_itemp_table[i] = MP_TruncToInt(16383.0f * strength * s);
    }
}

int MP_calcPixelFlattenLuminance(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                 unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    CColourComposite frame(width, height, src, dst, srcItemSize, dstItemSize, p, 2);
    // At least one item is requested, so that an empty picture is not mistaken for a lack of
    // memory.
    MP_Buffer16 flatness = MP_Malloc16(pixels > 0 ? pixels : 1);
    MP_Buffer16 grey = MP_Malloc16(pixels > 0 ? pixels : 1);
    if (!frame.Ready() || !flatness || !grey)
        return -1;
    const float strength = MP_SliderFraction(p->p[0][0]);
    const float detail = MP_SliderFraction(p->p[1][0]);
    const float gamma = MP_SliderFraction(p->p[2][0]);

    MP_Params &r = frame.StepRecord();
    // Runs against the strength slider: 0.25 at strength 0, down to 0 at full strength.
    r.p[0][0] = 0.25f * (1.0f - strength);
    setFlatCurve(r, 1);
    plainLayer(r, 2);
    clearRow(r, 3);
    frame.RunStep(MP_calcPixelColorIntensity, src);
    r.p[0][0] = detail;
    r.p[1][0] = 0.0f;
    setFlatCurve(r, 2);
    plainLayer(r, 3);
    clearRow(r, 4);
    frame.RunStep(MP_calcPixelSoftDetail, frame.WorkingCopy());

    if (frame.Running() && pixels > 0) {
        const int w = static_cast<int>(width);
        const int h = static_cast<int>(height);
        STaskParamsV &block = TaskParamsV;
        // The steps share this run block, so it is emptied before this operator's own values go
        // in; the pictures and maps must be set after that.
        block = STaskParamsV{};
        // The maps are measured on the untouched source, while the output goes to the working copy
        // that the two steps have prepared.
        block.SetPictures(width, height, src, frame.WorkingCopy(), srcItemSize, dstItemSize);
        block.working = frame.WorkingCopy();
        block.flatness_map = flatness.get();
        block.grey_map = grey.get();
        // Falls from 1.95 at gamma 0 to 0.05 at gamma 1; the added 0.05 keeps the exponent above
        // 0.
        block.flatten_exponent = (1.0f - gamma) * 1.9f + 0.05f;
        const TaskFuncParams params = MP_MakeTaskParams(&block, p);
        // Fills both maps for the whole picture first, because the blur after it mixes flatness
        // values across the borders of the row blocks.
        MP_RunBlockStage(MP_TaskGrad_calcPixelFlattenLuminance, params, h, false);
        // Without its working memory the blur leaves the map unsmoothed: the
        // run fails rather than give a different picture.
        if (MP_MT_BlurUnsignedShortBufferKernelSize(2, 2, w, h, flatness.get(), flatness.get(), 2, 2) != 0)
            return -1;
        // The target is the luminance of the colour in row 3, weighted with the record's own
        // luminance factors.
        const float target = p->lumr * MP_SliderFraction(p->p[3][2]) + p->lumg * MP_SliderFraction(p->p[3][3])
            + p->lumb * MP_SliderFraction(p->p[3][4]);
        // The width lies between 0.1 and 0.25, so the table's division by it holds even with the
        // detail slider at 0. The table is filled before the second stage starts.
        MP_table_calcPixelFlattenLuminance(target, strength, 0.15f * detail + 0.1f);
        MP_RunBlockStage(MP_Task2_calcPixelFlattenLuminance, params, h, false);
    }
    return frame.Finish(p, 4, 5);
}
