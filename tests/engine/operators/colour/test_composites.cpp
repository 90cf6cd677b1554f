// Composite tone operators: dynamic luminance, tone calibration, black and
// white correction, the season look and the luminance flattening, against
// their steps run by hand and their anchors; a failing step or buffer leaves
// the destination and the progress values as they were.
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_bw.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/kernelthreads.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/operators/sharpen/MP_calccl_softdetail.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/support/enginestart.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace testsupport;

using Entry = int (*)(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *);

class Composites : public COperatorTest
{
protected:
    // Runs an entry directly (the dispatcher skips neutral settings).
    CPicture direct(Entry entry, const CPicture &src, MP_Params &p, int expected = 0)
    {
        CPicture dst(src.width, src.height, 7);
        EXPECT_EQ(entry(static_cast<unsigned>(src.width), static_cast<unsigned>(src.height), src.data(),
                        dst.data(), 6, 6, &p),
                  expected);
        return dst;
    }
};

void setCurveRow(MP_Params &p, int row, const double (&x)[6], const double (&y)[6])
{
    for (int k = 0; k < 6; ++k) {
        p.p[row][2 * k] = static_cast<float>(x[k]);
        p.p[row][2 * k + 1] = static_cast<float>(y[k]);
    }
}

// Brightness 0.5 gives the diagonal curve: the result is the black and
// white point of the second step alone (up to the curve's outer knots).
TEST_F(Composites, DynamicLuminanceNeutralIsWeighedBWAlone)
{
    const CPicture src = PhotoLikePicture(40, 30);
    SetOperatorDefaults(&m_params, 2);
    m_params.p[0][0] = 0.5f;
    m_params.p[1][0] = 0.8f;
    const CPicture composite = direct(MP_calcPixelDynamicLuminance, src, m_params);
    MP_Params bw;
    SetOperatorDefaults(&bw, 1);
    bw.p[0][0] = 0.0f;
    const CPicture alone = direct(MP_calcPixelWeighedBW, src, bw);
    // The diagonal's outer knots lie at -0.01 and 1.01 (the engine's curve
    // convention), so the first step bends the ends by up to a percent.
    EXPECT_LE(MaxDifference(composite, alone), 656);
    // Its two steps run by hand give the same bits.
    MP_Params curve;
    SetOperatorDefaults(&curve, 1);
    setCurveRow(curve, 0, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0});
    CPicture byHand = direct(MP_calcPixelGradationLagrange, src, curve);
    EXPECT_EQ(MP_calcPixelWeighedBW(40, 30, byHand.data(), byHand.data(), 6, 6, &bw), 0);
    EXPECT_TRUE(composite == byHand);
    // The curve's heights as typed from the table of points.
    struct SCase
    {
        float brightness, compression;
        float y[4];
    };
    const SCase cases[] = {
        {0.5f, 1.0f, {0.2f, 0.4f, 0.6f, 0.8f}},
        {1.0f, 0.5f, {0.2f + 0.08f + 0.16f, 0.4f + 0.04f + 0.21f, 0.6f - 0.04f + 0.19f, 0.8f - 0.08f + 0.14f}},
        {0.0f, 0.0f, {0.2f - 0.15f, 0.4f - 0.24f, 0.6f - 0.26f, 0.8f - 0.19f}},
    };
    for (const SCase &c : cases) {
        float y[4];
        MP_calcDynamicLuminanceCurve(c.brightness, c.compression, y);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(y[i], c.y[i], 1e-6f) << c.brightness << " " << i;
    }
}

// All eight sliders within 0.5 +- 0.00045: no step runs and the source
// itself is mixed in.
TEST_F(Composites, BWcorrectionNeutralGivesSource)
{
    const CPicture src = PhotoLikePicture(33, 17);
    for (const float v : {0.5f, 0.50045f, 0.49955f}) {
        SetOperatorDefaults(&m_params, 8);
        for (int k = 0; k < 8; ++k)
            m_params.p[k][0] = v;
        EXPECT_TRUE(direct(MP_calcPixelBWcorrection, src, m_params) == src) << v;
        m_params.p[8][1] = 40.0f; // blended with itself
        EXPECT_LE(MaxDifference(direct(MP_calcPixelBWcorrection, src, m_params), src), 1) << v;
    }
}

// The median of every third pixel of every third row, in double precision,
// and the luminance highlight curve around it: the composite equals the
// gradation step run by hand with that curve.
TEST_F(Composites, BWcorrectionMatchesMedianAndCurves)
{
    const CPicture src = PhotoLikePicture(32, 24);
    SetOperatorDefaults(&m_params, 8);
    for (int k = 0; k < 8; ++k)
        m_params.p[k][0] = 0.5f;
    m_params.p[0][0] = 0.8f; // luminance highlights only
    std::vector<int> histogram(16384, 0);
    int counted = 0;
    const int64_t wr = static_cast<int>(16383.0f * m_params.lumr), wg = static_cast<int>(16383.0f * m_params.lumg),
                  wb = static_cast<int>(16383.0f * m_params.lumb);
    for (int y = 0; y < src.height; y += 3)
        for (int x = 0; x < src.width; x += 3, ++counted)
            ++histogram[(wr * src.at(x, y, 0) + wg * src.at(x, y, 1) + wb * src.at(x, y, 2)) >> 16];
    int j = 0;
    for (int sum = 0; j < 16384; ++j) {
        sum += histogram[j];
        if (sum >= counted / 2)
            break;
    }
    const double M = 2.0 * (j / 16384.0 - 0.5);
    const double A = 1.1 * (2.0 * 0.8 - 1.0);
    const double x[6] = {0.0, 0.2 + 0.05 * M, 0.5 + 0.12 * M, 0.65 + 0.09 * M, 0.8 + 0.04 * M, 1.0};
    const double yv[6] = {0.0, x[1] + 0.02 * A, x[2] + 0.05 * A, x[3] + 0.1 * A, x[4] + 0.15 * A, 1.0};
    MP_Params step;
    SetOperatorDefaults(&step, 1);
    setCurveRow(step, 0, x, yv);
    const CPicture byHand = direct(MP_calcPixelGradationLagrange, src, step);
    EXPECT_TRUE(direct(MP_calcPixelBWcorrection, src, m_params) == byHand);

    // A red shadow slider moves the green and blue shadow curves the other
    // way, each by half its amount; red keeps the diagonal points.
    m_params.p[0][0] = 0.5f;
    m_params.p[5][0] = 0.3f;
    const double sS1 = 1.1 * (1.0 - 2.0 * 0.3f);
    const double sx[6] = {0.0, 0.2 - 0.04 * M, 0.35 - 0.09 * M, 0.5 - 0.12 * M, 0.8 - 0.05 * M, 1.0};
    auto shadow = [&](double a, double (&y)[6]) {
        const double k[6] = {0.0, 0.15, 0.1, 0.05, 0.02, 0.0};
        for (int i = 0; i < 6; ++i)
            y[i] = sx[i] + k[i] * a;
    };
    MP_Params colour;
    SetOperatorDefaults(&colour, 3);
    double red[6], other[6];
    shadow(0.0, red);
    shadow(0.5 * sS1, other);
    setCurveRow(colour, 0, sx, red);
    setCurveRow(colour, 1, sx, other);
    setCurveRow(colour, 2, sx, other);
    // The points formed in double here and in single precision there.
    EXPECT_LE(MaxDifference(direct(MP_calcPixelBWcorrection, src, m_params),
                            direct(MP_calcPixelColorGradation, src, colour)),
              1);
}

TEST_F(Composites, ToneCalibrateCurves)
{
    struct SCase
    {
        float v, q;
        float y2; // height of the inner point x2 = 0.9 q
    };
    const float k = (0.4f * 0.5f + 0.1f) * 0.5f;
    const SCase cases[] = {
        {0.75f, 0.5f, 0.45f + 0.5f * 0.5f * 1.0f * (1.0f - 0.45f)},     // q exactly 0.5: W = 1
        {0.75f, 0.49f, 0.441f + 0.5f * 0.5f * 0.49f * (1.0f - 0.441f)}, // beside it: W = q
        {0.25f, 0.49f, 0.441f * (1.0f - 0.5f * 0.5f * 0.51f)},          // lowering: W = 1 - q
        {0.5f, 0.3f, 0.27f},                                             // s = 0: the diagonal
    };
    for (const SCase &c : cases) {
        float x[6], y[6];
        MP_calcToneCalibrateCurve(c.v, c.q, k, x, y);
        EXPECT_NEAR(x[2], 0.9f * c.q, 1e-6f);
        EXPECT_NEAR(y[2], c.y2, 1e-6f) << c.v << " " << c.q;
        EXPECT_EQ(y[0], 0.0f);
        EXPECT_EQ(y[5], 1.0f);
    }
}

// Drawing is on from p[5][0] = 0.5; a 2 x 2 picture has no room for the
// marks and gets none (nothing is written outside it).
TEST_F(Composites, ToneCalibrateDrawing)
{
    auto settings = [&](float draw) {
        SetOperatorDefaults(&m_params, 7);
        for (int c = 0; c < 5; ++c)
            m_params.p[c][0] = 0.6f;
        m_params.p[5][0] = draw;
        m_params.p[6][2] = 0.5f;
        m_params.p[6][3] = 0.5f;
        m_params.p[6][4] = 0.5f;
    };
    const CPicture big = FlatPicture(64, 48, 1000, 1000, 1000);
    settings(0.4999f);
    const CPicture plain = direct(MP_calcPixelToneCalibrate, big, m_params);
    settings(0.5f);
    const CPicture drawn = direct(MP_calcPixelToneCalibrate, big, m_params);
    EXPECT_FALSE(plain == drawn);
    // The luminance curve's marks are grey from mid grey at the left.
    EXPECT_GE(*std::max_element(drawn.pixels.begin(), drawn.pixels.end()), 32767);
    for (const auto &[w, h] : {std::pair{2, 2}, {1, 5}, {5, 2}}) {
        const CPicture tiny = FlatPicture(w, h, 1000, 1000, 1000);
        settings(0.4999f);
        const CPicture a = direct(MP_calcPixelToneCalibrate, tiny, m_params);
        settings(1.0f);
        EXPECT_TRUE(direct(MP_calcPixelToneCalibrate, tiny, m_params) == a) << w << "x" << h;
    }
}

TEST_F(Composites, YeartimeSeasons)
{
    float at0[MP_YEARTIME_VALUES], at1[MP_YEARTIME_VALUES], v[MP_YEARTIME_VALUES];
    MP_calcYeartimeValues(0.0f, at0);
    MP_calcYeartimeValues(1.0f, at1);
    for (int i = 0; i < MP_YEARTIME_VALUES; ++i) {
        EXPECT_EQ(at0[i], MP_YeartimeSeasons[i][0]);
        EXPECT_NEAR(at1[i], MP_YeartimeSeasons[i][0], 0.0003f); // column 4 repeats column 0
    }
    // Typed from the season table: P2 and S of each column.
    const float p2[5] = {0.3f, 0.8f, 0.62f, 0.8f, 0.3f};
    const float s[5] = {0.1f, 0.45f, 0.5f, 0.25f, 0.1f};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(MP_YeartimeSeasons[2][c], p2[c]);
        EXPECT_EQ(MP_YeartimeSeasons[9][c], s[c]);
    }
    // Sliders outside 0..1 (a preset's) are held to it.
    MP_calcYeartimeValues(1.7f, v);
    for (int i = 0; i < MP_YEARTIME_VALUES; ++i)
        EXPECT_EQ(v[i], at1[i]);
    MP_calcYeartimeValues(-3.0f, v);
    for (int i = 0; i < MP_YEARTIME_VALUES; ++i)
        EXPECT_EQ(v[i], at0[i]);

    const CPicture src = PhotoLikePicture(32, 24);
    SetOperatorDefaults(&m_params, 1);
    m_params.p[0][0] = 0.0f;
    const CPicture first = direct(MP_calcPixelYeartime, src, m_params);
    SetOperatorDefaults(&m_params, 1);
    m_params.p[0][0] = 1.0f;
    EXPECT_LE(MaxDifference(direct(MP_calcPixelYeartime, src, m_params), first), 8);
    EXPECT_FALSE(first == src);
}

// The flatness map against the 7 x 7 window in double precision, border
// windows counting only their positions inside the picture.
TEST_F(Composites, FlatnessMapMatchesReference)
{
    const CPicture src = PhotoLikePicture(32, 24);
    std::vector<uint16_t> flatness(32 * 24), grey(32 * 24);
    STaskParamsV block;
    block.SetPictures(32, 24, src.data(), nullptr, 6, 6);
    block.flatness_map = flatness.data();
    block.grey_map = grey.data();
    TaskFuncParams params = MP_MakeTaskParams(&block, nullptr);
    params.SetRange(0, 24);
    MP_TaskGrad_calcPixelFlattenLuminance(params);
    auto sum = [&](int x, int y) { return src.at(x, y, 0) + src.at(x, y, 1) + src.at(x, y, 2); };
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            double D = 0.0;
            int n = 0;
            for (int v = y - 3; v <= y + 3; ++v)
                for (int u = x - 3; u <= x + 3; ++u)
                    if (u >= 0 && v >= 0 && u < 32 && v < 24) {
                        D += std::abs(sum(u, v) - sum(x, y));
                        ++n;
                    }
            const double g = std::clamp((std::floor(D / 3.0) / n / 65535.0 - 0.025) / 0.975, 0.0, 1.0);
            const double h = std::min(1.0, 2.0 * std::sqrt(g));
            EXPECT_NEAR(flatness[y * 32 + x], (1.0 - h) * 65535.0, 2.0) << x << "," << y;
            EXPECT_EQ(grey[y * 32 + x], sum(x, y) / 3);
        }
    // A flat picture is flat everywhere, also at its corners.
    const CPicture flat = FlatPicture(9, 8, 5000, 6000, 7000);
    std::vector<uint16_t> f2(72), g2(72);
    block.SetPictures(9, 8, flat.data(), nullptr, 6, 6);
    block.flatness_map = f2.data();
    block.grey_map = g2.data();
    params = MP_MakeTaskParams(&block, nullptr);
    params.SetRange(0, 8);
    MP_TaskGrad_calcPixelFlattenLuminance(params);
    for (const uint16_t v : f2)
        EXPECT_EQ(v, 65535);
}

TEST_F(Composites, FlattenStrengthZeroGivesSource)
{
    const CPicture src = PhotoLikePicture(32, 24);
    SetOperatorDefaults(&m_params, 4);
    m_params.p[1][0] = 0.6f;
    m_params.p[2][0] = 0.2f;
    m_params.p[3][2] = m_params.p[3][3] = m_params.p[3][4] = 0.5f;
    EXPECT_TRUE(direct(MP_calcPixelFlattenLuminance, src, m_params) == src);
    MP_table_calcPixelFlattenLuminance(32767.0f / 65535.0f, 1.0f, 0.1f);
    EXPECT_EQ(MP_itemp_table[32767], 16383);
    EXPECT_EQ(MP_itemp_table[0], 0);
    EXPECT_EQ(MP_itemp_table[65535], 0);
}

// Gamma 0.5 gives the exponent 1, so the power curve passes the prepared
// copy (the intensity and soft-detail steps run by hand) on unchanged. At
// full strength on a flat picture whose grey lies at the target's luminance
// the tolerance weight is 16383 everywhere, and the flatness 65535 comes out
// of the map's box blur (two passes of radius 1, each mean truncated in
// 16-bit fixed point) as 65535 -> 65449 -> 65364 -> 65278 -> 65193: the
// result is the copy with 86/16384 of the source left in.
TEST_F(Composites, FlattenGammaHalfGivesThePreparedCopy)
{
    const CPicture src = FlatPicture(24, 16, 36000, 24000, 12000);
    auto settings = [&](float gamma) {
        SetOperatorDefaults(&m_params, 4);
        m_params.p[0][0] = 1.0f;
        m_params.p[1][0] = 0.6f;
        m_params.p[2][0] = gamma;
        const float grey = 24000.0f / 65535.0f / (m_params.lumr + m_params.lumg + m_params.lumb);
        m_params.p[3][2] = m_params.p[3][3] = m_params.p[3][4] = grey;
    };
    const double flat[6] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    const double knots[6] = {0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
    MP_Params step;
    SetOperatorDefaults(&step, 2);
    step.p[0][0] = 0.0f; // 0.25 (1 - strength)
    setCurveRow(step, 1, knots, flat);
    CPicture copy = direct(MP_calcPixelColorIntensity, src, step);
    SetOperatorDefaults(&step, 3);
    step.p[0][0] = 0.6f;
    setCurveRow(step, 2, knots, flat);
    ASSERT_EQ(MP_calcPixelSoftDetail(24, 16, copy.data(), copy.data(), 6, 6, &step), 0);
    ASSERT_GT(MaxDifference(copy, src), 1000) << "the steps leave the picture: nothing to tell apart";

    settings(0.5f);
    const CPicture result = direct(MP_calcPixelFlattenLuminance, src, m_params);
    const int64_t v = 16383, A = 65193 >> 2;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x)
            for (int c = 0; c < 3; ++c) {
                const int64_t X = src.at(x, y, c), P = copy.at(x, y, c);
                const int64_t mix = ((16384 - v) * X + v * P) >> 14;
                ASSERT_NEAR(result.at(x, y, c), (mix * A + X * (16384 - A)) >> 14, 1) << x << "," << y << " " << c;
            }
    EXPECT_LE(MaxDifference(result, copy), 65);
    // Another gamma bends the copy away from itself.
    settings(0.3f);
    EXPECT_GT(MaxDifference(direct(MP_calcPixelFlattenLuminance, src, m_params), copy), 500);
}

// The first `g_grants` heap requests are granted, every later one refused.
std::atomic<int> g_granted{0};
int g_grants = 1;
bool refuseAfterGrants(size_t) { return g_granted.fetch_add(1) >= g_grants; }

// The composite's own buffers are granted, every later request refused: the
// first step that needs a buffer fails, the composite returns -1, and the
// destination and the progress values stay as they were.
TEST_F(Composites, FailingStepLeavesDestination)
{
    const CPicture src = PhotoLikePicture(32, 24);
    struct SCase
    {
        const char *name;
        Entry entry;
        void (*settings)(MP_Params *);
        int grants; // the composite's own buffers
    };
    const SCase cases[] = {
        {"DynamicLuminance", MP_calcPixelDynamicLuminance, OperatorEntry("MP_calcPixelDynamicLuminance").active, 1},
        {"FlattenLuminance", MP_calcPixelFlattenLuminance, OperatorEntry("MP_calcPixelFlattenLuminance").active, 1},
        {"ToneCalibrate", MP_calcPixelToneCalibrate, OperatorEntry("MP_calcPixelToneCalibrate").active, 1},
        // The working copy and the median's histogram; the colour gradation
        // of the highlights is refused its gain buffer.
        {"BWcorrection", MP_calcPixelBWcorrection, OperatorEntry("MP_calcPixelBWcorrection").active, 2},
        // The palette and the temperature run; light and shadow is refused
        // its colour map.
        {"Yeartime", MP_calcPixelYeartime, OperatorEntry("MP_calcPixelYeartime").active, 1},
    };
    for (const SCase &c : cases) {
        c.settings(&m_params);
        _progressstart = 0.25f;
        _progressdelta = 0.5f;
        MP_ClearBuffer();
        g_granted = 0;
        g_grants = c.grants;
        MP_SetAllocationRefusal(refuseAfterGrants);
        CPicture dst(32, 24, 7);
        const int result = c.entry(32, 24, src.data(), dst.data(), 6, 6, &m_params);
        MP_SetAllocationRefusal(nullptr);
        EXPECT_EQ(result, -1) << c.name;
        EXPECT_GT(g_granted, c.grants) << c.name << ": no step asked for memory";
        EXPECT_TRUE(dst == CPicture(32, 24, 7)) << c.name;
        EXPECT_EQ(_progressstart, 0.25f) << c.name;
        EXPECT_EQ(_progressdelta, 0.5f) << c.name;
    }
}

// Without its working copy a composite writes nothing; tone calibration and
// the black and white correction still report the end of their span, and
// nothing before it.
TEST_F(Composites, RefusedWorkingCopyReportsTheEndOfTheSpan)
{
    const CPicture src = PhotoLikePicture(32, 24);
    const char *const kernels[] = {"MP_calcPixelToneCalibrate", "MP_calcPixelBWcorrection"};
    const Entry entries[] = {MP_calcPixelToneCalibrate, MP_calcPixelBWcorrection};
    const MP_ProgressSink previous = MP_GetProgressSink();
    const int category = _category;
    for (int i = 0; i < 2; ++i) {
        OperatorEntry(kernels[i]).active(&m_params);
        _category = 3;
        _progressstart = 0.25f;
        _progressdelta = 0.5f;
        RecordedProgress().clear();
        MP_SetProgressSink(RecordProgress);
        MP_SetAllocationRefusal([](size_t) { return true; });
        CPicture dst(32, 24, 7);
        const int result = entries[i](32, 24, src.data(), dst.data(), 6, 6, &m_params);
        MP_SetAllocationRefusal(nullptr);
        MP_SetProgressSink(previous);
        _category = category;
        EXPECT_EQ(result, -1) << kernels[i];
        EXPECT_TRUE(dst == CPicture(32, 24, 7)) << kernels[i];
        EXPECT_EQ(RecordedProgress(), std::vector<float>{0.75f}) << kernels[i];
        EXPECT_EQ(_progressstart, 0.25f) << kernels[i];
        EXPECT_EQ(_progressdelta, 0.5f) << kernels[i];
    }
}

// A composite writes its result straight into the destination only where
// Finish would copy the working copy there unchanged: plain layer at full
// opacity, no region shape. A blend method, a lower opacity or a shape keep
// the working copy, and a result written directly is not copied over.
TEST_F(Composites, ResultTargetIsTheDestinationOnlyWhenFinishWouldCopy)
{
    const CPicture src = NoisePicture(4, 4, 1);
    struct SCase
    {
        float method;
        float opacity;
        bool shape;
        bool direct;
    };
    for (const SCase &c : {SCase{0.0f, 100.0f, false, true}, SCase{0.0f, 50.0f, false, false},
                           SCase{3.0f, 100.0f, false, false}, SCase{0.0f, 100.0f, true, false}}) {
        SetOperatorDefaults(&m_params, 2);
        m_params.p[2][0] = c.method;
        m_params.p[2][1] = c.opacity;
        m_params.p[3][0] = c.shape ? 1.0f : 0.0f;
        CPicture dst(4, 4, 7);
        CColourComposite frame(4, 4, src.data(), dst.data(), 6, 6, &m_params, 1);
        const uint16_t *target = frame.ResultTarget(&m_params, 2, 3);
        EXPECT_EQ(target == dst.data(), c.direct) << c.method << " " << c.opacity << " " << c.shape;
        EXPECT_EQ(target == frame.WorkingCopy(), !c.direct) << c.method << " " << c.opacity << " " << c.shape;
        if (c.direct) {
            std::fill(frame.WorkingCopy(), frame.WorkingCopy() + 4 * 4 * 3, uint16_t{9});
            EXPECT_EQ(frame.Finish(&m_params, 2, 3), 0);
            EXPECT_TRUE(dst == CPicture(4, 4, 7));
        }
    }
}

// A composite without shares leaves the span to every step; a step without
// advance keeps the start; both are put back when the composite ends.
TEST_F(Composites, ProgressWithoutSharesAndWithoutAdvance)
{
    _progressstart = 0.2f;
    _progressdelta = 0.6f;
    const CPicture src = NoisePicture(4, 4, 1);
    CPicture dst(4, 4);
    SetOperatorDefaults(&m_params, 2);
    {
        CColourComposite none(4, 4, src.data(), dst.data(), 6, 6, &m_params, 0);
        EXPECT_EQ(_progressdelta, 0.6f);
        none.RunStep(MP_calcPixelGradationLagrange, none.Source());
        EXPECT_EQ(_progressstart, 0.2f);
        EXPECT_EQ(_progressdelta, 0.6f);
    }
    {
        CColourComposite halves(4, 4, src.data(), dst.data(), 6, 6, &m_params, 2);
        EXPECT_FLOAT_EQ(_progressdelta, 0.3f);
        halves.RunStep(MP_calcPixelGradationLagrange, halves.Source(), false);
        EXPECT_FLOAT_EQ(_progressstart, 0.2f);
        halves.RunStep(MP_calcPixelGradationLagrange, halves.WorkingCopy());
        EXPECT_FLOAT_EQ(_progressstart, 0.5f);
    }
    EXPECT_EQ(_progressstart, 0.2f);
    EXPECT_EQ(_progressdelta, 0.6f);

    // The black and white correction reports at 0.3, 0.5, 0.8, 0.9 and the
    // end of its span, also when no step runs.
    SetOperatorDefaults(&m_params, 8);
    for (int k = 0; k < 8; ++k)
        m_params.p[k][0] = 0.5f;
    RecordedProgress().clear();
    const int category = _category;
    _category = 3;
    const MP_ProgressSink previous = MP_GetProgressSink();
    MP_SetProgressSink(RecordProgress);
    EXPECT_EQ(MP_calcPixelBWcorrection(4, 4, src.data(), dst.data(), 6, 6, &m_params), 0);
    MP_SetProgressSink(previous);
    _category = category;
    const std::vector<float> expected = {0.2f + 0.3f * 0.6f, 0.2f + 0.5f * 0.6f, 0.2f + 0.8f * 0.6f,
                                         0.2f + 0.9f * 0.6f, 0.2f + 0.6f};
    ASSERT_EQ(RecordedProgress().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(RecordedProgress()[i], expected[i]) << i;
}

} // namespace
