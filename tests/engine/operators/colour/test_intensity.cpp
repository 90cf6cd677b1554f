// Colour intensity and colour vibrance, and the run frame of the colour
// operators they use (main pass, progress interval, composite frame).
#include "engine/operators/colour/MP_calccl_colour.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

using namespace testsupport;

const char *const kIntensity = "MP_calcPixelColorIntensity";
const char *const kVibrance = "MP_calcPixelColorVibrance";

void setWeightCurve(MP_Params *p, float y)
{
    for (int i = 0; i < 6; ++i) {
        p->p[1][2 * i] = 0.2f * static_cast<float>(i);
        p->p[1][2 * i + 1] = y;
    }
}

void setup(MP_Params *p, float slider, float curve)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = slider;
    setWeightCurve(p, curve);
}

// Double-precision model of both operators with the weight curve at 1.
struct SOracle
{
    double exponent;
    double slider;
    bool vibrance;

    double curve(double x) const
    {
        const double i = std::floor(65535.0 * x);
        return std::pow(std::log(1.0 + i / 65535.0), exponent) / std::pow(std::log(2.0), exponent);
    }

    void operator()(const uint16_t in[3], double out[3]) const
    {
        double x[3], t[3];
        for (int c = 0; c < 3; ++c) {
            x[c] = in[c] / 65535.0 * 0.999 + 0.001;
            t[c] = curve(x[c]);
        }
        const double sumT = t[0] + t[1] + t[2];
        const double a = sumT > 0.0 ? (x[0] + x[1] + x[2]) / sumT : 1.0;
        double e[3];
        for (int c = 0; c < 3; ++c)
            e[c] = std::min(1.0, a * t[c]); // J = 1
        double weight = 1.0;
        if (vibrance) {
            const double m = std::max({x[0], x[1], x[2]});
            double d = m - std::min({x[0], x[1], x[2]});
            if (d <= 0.0)
                d = 0.001;
            const double q = d / m;
            double h = x[0] == m ? (x[1] - x[2]) / d : (x[1] == m ? (x[2] - x[0]) / d + 2.0 : (x[0] - x[1]) / d + 4.0);
            h *= 60.0;
            if (h < 0.0)
                h += 360.0;
            const double dist = h >= 30.0 ? std::fabs(210.0 - h) / 180.0 : (150.0 + h) / 180.0;
            weight = slider >= 0.5 ? 1.0 - 0.5 * (std::sqrt(dist) + q) : 1.0 - (0.6 * q * q + 0.4 * slider);
        }
        for (int c = 0; c < 3; ++c)
            out[c] = 65535.0 * (x[c] * (1.0 - weight) + weight * e[c]);
    }
};

// Six hues around the wheel, half saturated, with greys and extremes.
CPicture halfSaturatedWheel()
{
    static const uint16_t colours[][3] = {
        {60000, 30000, 30000}, {60000, 60000, 30000}, {30000, 60000, 30000}, {30000, 60000, 60000},
        {30000, 30000, 60000}, {60000, 30000, 60000}, {65535, 32767, 0},     {0, 32767, 65535},
        {0, 0, 0},             {65535, 65535, 65535}, {32768, 32768, 32768}, {1000, 200, 50},
    };
    constexpr int n = sizeof(colours) / sizeof(colours[0]);
    CPicture picture(n, 2);
    picture.fill([&](int x, int, int c) { return colours[x][c]; });
    return picture;
}

class ColourIntensity : public COperatorTest
{
};

TEST_F(ColourIntensity, ExponentFromSlider)
{
    const struct { float slider; float exponent; } cases[] = {
        {0.0f, 0.0f}, {0.2f, 0.5f}, {0.4999f, 1.24975f}, {0.5f, 1.25f}, {0.75f, 3.75f}, {1.0f, 6.25f},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(MP_calcSaturationExponent(c.slider), c.exponent, 2e-6f) << c.slider;
}

// Exponent 0 flattens the curve to 1: every pixel becomes the grey mean of
// its working colour.
TEST_F(ColourIntensity, ExponentZeroGivesTheGreyMean)
{
    const CPicture src = halfSaturatedWheel();
    setup(&m_params, 0.0f, 1.0f);
    const CPicture dst = run(kIntensity, src);
    for (int x = 0; x < src.width; ++x) {
        double mean = 0.0;
        for (int c = 0; c < 3; ++c)
            mean += (src.at(x, 0, c) / 65535.0 * 0.999 + 0.001) / 3.0;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(dst.at(x, 0, c), std::floor(65535.0 * mean), 1.0) << "pixel " << x << " channel " << c;
    }
}

// The rescaling restores the channel sum, so grey stays grey (its working
// colour) for every strength; black comes back as the working colour 0.001.
TEST_F(ColourIntensity, GreyStaysGreyAtEveryStrength)
{
    const uint16_t greys[] = {0, 1, 1000, 32768, 50000, 65535};
    CPicture src(6, 1);
    src.fill([&](int x, int, int) { return greys[x]; });
    for (const char *kernel : {kIntensity, kVibrance}) {
        for (float slider : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
            setup(&m_params, slider, 1.0f);
            const CPicture dst = run(kernel, src);
            for (int x = 0; x < 6; ++x) {
                const double working = std::floor(65535.0 * (greys[x] / 65535.0 * 0.999 + 0.001));
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(dst.at(x, 0, c), working, 1.0) << kernel << " " << slider << " grey " << greys[x];
            }
            EXPECT_EQ(dst.at(0, 0, 0), 65) << kernel;
        }
    }
}

// A weight curve at 0 mixes nothing in: only the lift to the working colour,
// 0.001 + 0.999 x, remains.
TEST_F(ColourIntensity, ZeroWeightCurveLiftsOnly)
{
    const CPicture src = NoisePicture(17, 5, 11);
    for (const char *kernel : {kIntensity, kVibrance}) {
        setup(&m_params, 0.9f, 0.0f);
        const CPicture dst = run(kernel, src);
        for (size_t i = 0; i < src.pixels.size(); ++i)
            ASSERT_NEAR(dst.pixels[i], std::floor(0.999 * src.pixels[i] + 65.535), 1.0) << kernel << " sample " << i;
    }
}

TEST_F(ColourIntensity, MatchesTheDoublePrecisionModel)
{
    const CPicture src = halfSaturatedWheel();
    for (const char *kernel : {kIntensity, kVibrance}) {
        for (float slider : {0.1f, 0.3f, 0.5f, 0.7f, 1.0f}) {
            setup(&m_params, slider, 1.0f);
            const CPicture dst = run(kernel, src);
            const SOracle oracle{MP_calcSaturationExponent(slider), slider, kernel == kVibrance};
            for (int x = 0; x < src.width; ++x) {
                double expected[3];
                oracle(&src.pixels[static_cast<size_t>(x) * 3], expected);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(dst.at(x, 0, c), expected[c], 2.0)
                        << kernel << " slider " << slider << " pixel " << x << " channel " << c;
            }
        }
    }
}

// Vibrance from the slider's middle on: a hue of 30 degrees (orange, skin)
// gets the weight 0.5 - 0.5 q, a hue of 210 degrees (sky) 1 - 0.5 q; so the
// sky colour moves twice as far (and more) toward the saturated colour.
TEST_F(ColourIntensity, VibranceSparesOrangeAndFavoursSky)
{
    // Hue 30: red largest, green halfway; hue 210: blue largest, green halfway
    // between red and blue. Both at the same saturation q = 0.5.
    CPicture src(2, 1);
    const uint16_t orange[3] = {60000, 45000, 30000};
    const uint16_t sky[3] = {30000, 45000, 60000};
    src.fill([&](int x, int, int c) { return x == 0 ? orange[c] : sky[c]; });
    setup(&m_params, 1.0f, 1.0f);
    const CPicture vibrance = run(kVibrance, src);
    setup(&m_params, 1.0f, 1.0f);
    const CPicture intensity = run(kIntensity, src);
    for (int x = 0; x < 2; ++x) {
        // Working colours and the share of the intensity change vibrance keeps.
        const double xr = src.at(x, 0, 0) / 65535.0 * 0.999 + 0.001;
        const double xb = src.at(x, 0, 2) / 65535.0 * 0.999 + 0.001;
        const double q = std::fabs(xr - xb) / std::max(xr, xb);
        const double weight = x == 0 ? 0.5 - 0.5 * q : 1.0 - 0.5 * q;
        for (int c : {0, 2}) {
            const double lifted = 65535.0 * (src.at(x, 0, c) / 65535.0 * 0.999 + 0.001);
            const double expected = lifted + weight * (intensity.at(x, 0, c) - lifted);
            EXPECT_NEAR(vibrance.at(x, 0, c), expected, 2.0) << (x == 0 ? "orange" : "sky") << " channel " << c;
        }
    }
}

// Below the slider's middle the hue plays no part: the same saturation gives
// the same weight for every hue.
TEST_F(ColourIntensity, VibranceBelowTheMiddleIgnoresHue)
{
    const CPicture src = halfSaturatedWheel();
    setup(&m_params, 0.3f, 1.0f);
    const CPicture dst = run(kVibrance, src);
    setup(&m_params, 0.3f, 1.0f);
    const CPicture full = run(kIntensity, src);
    // Pixels 0..5 share the saturation q; their change ratio must agree.
    std::vector<double> ratios;
    for (int x = 0; x < 6; ++x) {
        const int c = x == 0 || x == 1 || x == 5 ? 0 : 1; // a channel at 60000
        const double lifted = 65535.0 * (src.at(x, 0, c) / 65535.0 * 0.999 + 0.001);
        ratios.push_back((dst.at(x, 0, c) - lifted) / (full.at(x, 0, c) - lifted));
    }
    for (double r : ratios)
        EXPECT_NEAR(r, ratios.front(), 0.01);
}

// Layer 0.9 counts as normal; a normal blend through the full task (a region
// type that covers everything) gives the reduced task's picture.
TEST_F(ColourIntensity, FullTaskAtNeutralBlendEqualsReduced)
{
    const CPicture src = PhotoLikePicture(37, 21);
    for (const char *kernel : {kIntensity, kVibrance}) {
        setup(&m_params, 0.8f, 1.0f);
        const CPicture reduced = run(kernel, src);
        setup(&m_params, 0.8f, 1.0f);
        m_params.p[2][0] = 0.9f;
        EXPECT_TRUE(run(kernel, src) == reduced) << kernel << " layer 0.9";
        setup(&m_params, 0.8f, 1.0f);
        m_params.p[3][0] = 3.0f; // active set of no listed type: weight 1 everywhere
        EXPECT_TRUE(run(kernel, src) == reduced) << kernel << " full task";
        setup(&m_params, 0.8f, 1.0f);
        m_params.p[2][0] = 1.0f; // lighten: a different picture
        EXPECT_FALSE(run(kernel, src) == reduced) << kernel << " layer 1";
    }
}

TEST_F(ColourIntensity, OpacityZeroAndOutsideTheRegionKeepTheSource)
{
    const CPicture src = PhotoLikePicture(40, 24);
    for (const char *kernel : {kIntensity, kVibrance}) {
        setup(&m_params, 1.0f, 1.0f);
        m_params.p[2][1] = 0.0f;
        const CPicture transparent = run(kernel, src);
        setup(&m_params, 1.0f, 1.0f);
        const float ellipse[8] = {1.0f, 0.2f, 0.3f, 0.5f, 0.4995f, 1.0f, 0.25f, 0.5f}; // left half only
        std::copy(std::begin(ellipse), std::end(ellipse), m_params.p[3]);
        const CPicture region = run(kernel, src);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 40; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint16_t reconverted =
                        static_cast<uint16_t>(static_cast<int>(65535.0f * (src.at(x, y, c) * (1.0f / 65535.0f))));
                    ASSERT_EQ(transparent.at(x, y, c), reconverted) << kernel;
                    if (x >= 20) {
                        ASSERT_EQ(region.at(x, y, c), reconverted) << kernel << " " << x << "," << y;
                    }
                }
        EXPECT_NE(region.at(10, 12, 0), transparent.at(10, 12, 0)) << kernel << " changed inside";
    }
}

// Weights that sum above 1 (custom weights) put the luminance of white past
// the end of the weight table; the index is held to the last entry.
TEST_F(ColourIntensity, LuminanceWeightsAboveOneStayInTheTable)
{
    const CPicture src = FlatPicture(3, 2, 65535, 65535, 65535);
    setup(&m_params, 0.8f, 1.0f);
    m_params.lumr = 0.5f;
    m_params.lumg = 0.5f;
    m_params.lumb = 0.5f;
    const CPicture dst = run(kIntensity, src);
    EXPECT_EQ(MaxDifference(dst, src), 0); // white stays white
}

TEST_F(ColourIntensity, FewerRowsThanThreadsAndAnyThreadCount)
{
    const CPicture src = NoisePicture(9, 3, 4);
    setup(&m_params, 0.8f, 1.0f);
    MP_UI_SetIdealThreadCount(1);
    const CPicture reference = run(kVibrance, src);
    for (int threads : {2, 3, 8, 40}) {
        MP_UI_SetIdealThreadCount(threads);
        setup(&m_params, 0.8f, 1.0f);
        EXPECT_TRUE(run(kVibrance, src) == reference) << threads << " threads";
    }
}

TEST_F(ColourIntensity, CancelBeforeTheRunWritesNothing)
{
    const CPicture src = PhotoLikePicture(16, 8);
    const CPicture before = FlatPicture(16, 8, 1, 2, 3);
    for (const char *kernel : {kIntensity, kVibrance}) {
        CPicture dst = before;
        setup(&m_params, 0.8f, 1.0f);
        MP_UI_SetIsCalculatingCancelRequest(1);
        EXPECT_EQ(MP_UI_executeKernel(kernel, 16, 8, src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f),
                  MP_RESULT_CANCELLED);
        MP_UI_SetIsCalculatingCancelRequest(0);
        EXPECT_TRUE(dst == before) << kernel;
    }
}

// --- The run frame ---------------------------------------------------------

std::atomic<int> g_tasks{0};
std::vector<std::atomic<int>> g_rowVisits(4096);

void countRows(TaskFuncParams params)
{
    ++g_tasks;
    if (params.End() <= params.First())
        ++g_rowVisits[4095]; // an empty task: counted where no row lies
    for (int y = params.First(); y < params.End(); ++y)
        ++g_rowVisits[static_cast<size_t>(y)];
}

class ColourRunFrame : public COperatorTest
{
};

// Every row is processed exactly once, also the last rows that a
// single-precision end formula loses (385 rows on 1 thread, 3080 on 8), and a
// picture with fewer rows than threads starts no empty task.
TEST_F(ColourRunFrame, MainPassCoversEveryRowOnce)
{
    STaskParamsV block;
    for (int threads : {1, 3, 8}) {
        for (int height : {1, 2, 63, 385, 3080, 4000}) {
            for (auto &v : g_rowVisits)
                v = 0;
            g_tasks = 0;
            MP_UI_SetIdealThreadCount(threads);
            ASSERT_TRUE(MP_RunColourMainPass(countRows, MP_MakeTaskParams(&block, &m_params), height, 0));
            for (int y = 0; y < height; ++y)
                ASSERT_EQ(g_rowVisits[static_cast<size_t>(y)], 1) << threads << " threads, height " << height;
            EXPECT_EQ(g_rowVisits[4095], 0) << "empty task, " << threads << " threads, height " << height;
            if (height < threads) {
                EXPECT_EQ(g_tasks, height);
            }
        }
    }
}

TEST_F(ColourRunFrame, ProgressInterval)
{
    const struct { const char *kernel; int every; } cases[] = {
        {"MP_calcPixelColorIntensity", 8}, {"MP_calcPixelColorVibrance", 8}, {"MP_calcPixelSepia", 8},
        {"MP_calcPixelBlackWhite", 4},     {"MP_calcPixelStructureLight", 4}, {"MP_calcPixelbwpoint", 0},
        {"MP_calcPixelColorSpaceConversion", 0}, {"MP_calcPixelStructureDust", 0}, {"MP_calcPixelNoSuchOne", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MP_ColourProgressEvery(c.kernel), c.every) << c.kernel;
}

// 17 blocks on one thread (1088 rows): progress after blocks 0, 8 and 16.
TEST_F(ColourRunFrame, IntensityReportsEveryEighthBlock)
{
    const CPicture src = RampPicture(4, 64 * 17);
    CPicture dst(4, 64 * 17);
    MP_UI_SetIdealThreadCount(1);
    setup(&m_params, 0.8f, 1.0f);
    const MP_ProgressSink previous = MP_GetProgressSink();
    RecordedProgress().clear();
    MP_SetProgressSink(RecordProgress);
    const int result =
        MP_UI_executeKernel(kIntensity, 4, 64 * 17, src.data(), dst.data(), 6, 6, &m_params, 3, 0.0f, 1.0f);
    MP_SetProgressSink(previous);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(RecordedProgress().size(), 3u);
    EXPECT_NEAR(RecordedProgress()[0], 1.0f / 17.0f, 1e-4f);
    EXPECT_NEAR(RecordedProgress()[1], 9.0f / 17.0f, 1e-4f);
    EXPECT_FLOAT_EQ(RecordedProgress()[2], 1.0f);
}

// Steps of the composite tests: an inversion, and a step that fails.
int invertStep(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned, unsigned, MP_Params *)
{
    for (size_t i = 0; i < static_cast<size_t>(width) * height * 3; ++i)
        dst[i] = static_cast<uint16_t>(65535 - src[i]);
    return 0;
}

int failingStep(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *) { return -1; }

struct SCompositeCase
{
    const char *name;
    MP_KernelEntry second;
    float layer;
    float opacity;
    int expectedResult;
};

// Inversion of the source, then the second step in place on the working
// copy; the record's layer row 0, geometry row 1.
int runComposite(const CPicture &src, CPicture &dst, MP_Params &p, MP_KernelEntry second)
{
    CColourComposite composite(static_cast<unsigned>(src.width), static_cast<unsigned>(src.height), src.data(),
                               dst.data(), 6, 6, &p, 2);
    if (!composite.Ready())
        return -1;
    composite.RunStep(invertStep, composite.Source());
    composite.RunStep(second, composite.WorkingCopy());
    return composite.Finish(&p, 0, 1);
}

TEST_F(ColourRunFrame, CompositeCopiesOrBlendsItsWorkingCopy)
{
    const CPicture src = NoisePicture(13, 70, 9);
    const CPicture before = FlatPicture(13, 70, 1, 2, 3);
    const SCompositeCase cases[] = {
        {"neutral layer row copies", invertStep, 0.0f, 100.0f, 0},
        {"opacity 50 blends", invertStep, 0.0f, 50.0f, 0},
        {"a failing step", failingStep, 0.0f, 100.0f, -1},
    };
    for (const SCompositeCase &c : cases) {
        SetOperatorDefaults(&m_params, 0);
        m_params.p[0][0] = c.layer;
        m_params.p[0][1] = c.opacity;
        CPicture dst = before;
        ASSERT_EQ(runComposite(src, dst, m_params, c.second), c.expectedResult) << c.name;
        if (c.expectedResult != 0) {
            EXPECT_TRUE(dst == before) << c.name;
            continue;
        }
        // Two inversions give the source back; the blend mixes it with itself
        // through the float conversion.
        for (size_t i = 0; i < src.pixels.size(); ++i) {
            const int expected = c.opacity >= 100.0f
                                   ? src.pixels[i]
                                   : static_cast<int>(65535.0f * (src.pixels[i] * (1.0f / 65535.0f)));
            ASSERT_NEAR(dst.pixels[i], expected, c.opacity >= 100.0f ? 0 : 1) << c.name << " sample " << i;
        }
    }
}

TEST_F(ColourRunFrame, CompositeProgressSharesAndRestores)
{
    _progressstart = 0.2f;
    _progressdelta = 0.6f;
    const CPicture src = NoisePicture(4, 4, 1);
    CPicture dst(4, 4);
    SetOperatorDefaults(&m_params, 0);
    {
        CColourComposite composite(4, 4, src.data(), dst.data(), 6, 6, &m_params, 3);
        EXPECT_FLOAT_EQ(_progressdelta, 0.2f);
        composite.RunStep(invertStep, composite.Source());
        EXPECT_FLOAT_EQ(_progressstart, 0.4f);
        composite.RunStep(invertStep, composite.WorkingCopy());
        EXPECT_FLOAT_EQ(_progressstart, 0.6f);
    }
    EXPECT_FLOAT_EQ(_progressstart, 0.2f);
    EXPECT_FLOAT_EQ(_progressdelta, 0.6f);
}

TEST_F(ColourRunFrame, CompositeFailuresAndCancelLeaveTheDestination)
{
    const CPicture src = NoisePicture(8, 6, 2);
    const CPicture before = FlatPicture(8, 6, 1, 2, 3);
    SetOperatorDefaults(&m_params, 0);

    CPicture dst = before;
    MP_SetAllocationRefusal([](size_t) { return true; });
    EXPECT_EQ(runComposite(src, dst, m_params, invertStep), -1) << "working copy refused";
    MP_SetAllocationRefusal(nullptr);
    EXPECT_TRUE(dst == before);

    // Cancel raised during the first step: the later step and the final copy
    // do not run.
    static int calls = 0;
    calls = 0;
    const MP_KernelEntry cancellingStep = [](unsigned w, unsigned h, const uint16_t *s, uint16_t *d, unsigned a,
                                             unsigned b, MP_Params *p) {
        ++calls;
        MP_UI_SetIsCalculatingCancelRequest(1);
        return invertStep(w, h, s, d, a, b, p);
    };
    CColourComposite composite(8, 6, src.data(), dst.data(), 6, 6, &m_params, 2);
    composite.RunStep(cancellingStep, composite.Source());
    composite.RunStep(cancellingStep, composite.WorkingCopy());
    const int result = composite.Finish(&m_params, 0, 1);
    MP_UI_SetIsCalculatingCancelRequest(0);
    EXPECT_EQ(result, MP_RESULT_CANCELLED);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(dst == before);
}

} // namespace
