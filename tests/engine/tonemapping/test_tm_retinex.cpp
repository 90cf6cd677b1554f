// The Retinex operators: scale rules, the recursive Gaussian, the colour
// restoration, the normalisation window, the brightness-weight mix and the
// double-precision references of whole runs on small pictures.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/tonemapping/MP_calc_tm.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

class Retinex : public COperatorTest
{
protected:
    void SetUp() override { MP_UI_SetAdaptiveLumPerPixelMode(0); }
    void TearDown() override
    {
        MP_UI_SetAdaptiveLumPerPixelMode(m_adaptive);
        COperatorTest::TearDown();
    }

    // Scales (or scale factor), strength, spread; weight curve flat at `curve`.
    void settings(float scales, float strength, float spread, float curve = 1.0f)
    {
        SetOperatorDefaults(&m_params, 6);
        m_params.p[0][0] = scales;
        m_params.p[1][0] = strength;
        m_params.p[2][0] = spread;
        SetCurve(&m_params, 5, curve);
        _category = -1;
        _progressstart = 0.0f;
        _progressdelta = 1.0f;
    }

    int m_adaptive = MP_UI_GetAdaptiveLumPerPixelMode();
};

// ---- Scale rules ---------------------------------------------------------------

TEST(RetinexScales, ScaleCountFromTheFirstSlider)
{
    const struct
    {
        float slider;
        int count;
    } cases[] = {{0.0f, 1}, {0.5f, 3}, {1.0f, 5}, {3.74f, 15}, {3.75f, 16}, {4.0f, 16}, {100.0f, 16}, {-1.0f, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(MP_RX_ScaleCount(c.slider), c.count) << c.slider;
}

TEST(RetinexScales, BaseFromTheLongerSide)
{
    const struct
    {
        int w, h;
        int rgb;
    } cases[] = {{399, 10, 20}, {10, 399, 20}, {300, 200, 20}, {1000, 700, 50}, {4999, 100, 249},
                 {5000, 100, 250}, {100, 5000, 250}, {8000, 6000, 250}};
    for (const auto &c : cases)
        EXPECT_EQ(MP_RX_RGBScaleBase(c.w, c.h), c.rgb) << c.w << "x" << c.h;
    const struct
    {
        int w, h;
        float f;
        int lum;
    } lumCases[] = {{1000, 10, 0.25f, 20}, {4000, 10, 0.25f, 50}, {4000, 10, 2.0f, 250}, {400, 300, 2.0f, 40}};
    for (const auto &c : lumCases)
        EXPECT_EQ(MP_RX_LumScaleBase(c.w, c.h, c.f), c.lum) << c.w << "x" << c.h << " f " << c.f;
}

TEST(RetinexScales, SigmasOfThreeScalesAtTheLargestBase)
{
    float table[MP_RX_MAX_SCALES] = {};
    MP_RX_retinex_scales_distribution(table, 3, 250);
    EXPECT_NEAR(table[0], 15.89f, 0.005f);
    EXPECT_NEAR(table[1], 57.56f, 0.005f);
    EXPECT_FLOAT_EQ(table[2], 127.0f);
}

TEST(RetinexScales, NormalisationWindow)
{
    const struct
    {
        float spread;
        float low, high;
    } cases[] = {{MP_RX_RGBSpread(0.0f), 17.0f, 23.0f},
                 {MP_RX_LumSpread(0.0f), 16.25f, 23.75f},
                 {MP_RX_RGBSpread(1.0f), 12.5f, 27.5f},
                 {MP_RX_LumSpread(1.0f), 9.5f, 30.5f},
                 {0.0f, 20.0f, 21.0f}}; // a range of 0 counts as 1
    for (const auto &c : cases) {
        const MP_RXNormalisation n = MP_RX_Normalisation(c.spread);
        EXPECT_FLOAT_EQ(n.minimum, c.low) << c.spread;
        EXPECT_FLOAT_EQ(n.minimum + n.range, c.high) << c.spread;
    }
}

// ---- Recursive Gaussian --------------------------------------------------------

TEST(RetinexGaussian, CoefficientsKeepTheMean)
{
    for (float sigma : {0.2f, 0.5f, 1.0f, 2.0f, 2.49f, 2.5f, 15.89f, 127.0f}) {
        MP_RXCoefs c{};
        MP_RX_compute_coefs3(&c, sigma);
        EXPECT_NEAR(c.B + (c.b1 + c.b2 + c.b3) / c.b0, 1.0f, 1e-5f) << sigma;
    }
    MP_RXCoefs small{};
    MP_RX_compute_coefs3(&small, 0.3f);
    EXPECT_FLOAT_EQ(small.b0, 1.8782136f);
    EXPECT_FLOAT_EQ(small.b3, 0.0006382844f);
}

// An impulse in a long zero line comes out as the sampled Gaussian of its
// sigma, with a total weight of 1. The third-order filter is an
// approximation whose response is a little wider than the Gaussian (about
// 5 to 10 % in sigma): every sample lies within 5 % of the peak of the
// sampled Gaussian.
TEST(RetinexGaussian, ImpulseResponseIsASampledGaussian)
{
    const int n = 4001;
    for (float sigma : {3.0f, 15.89f, 57.56f, 127.0f}) {
        std::vector<float> in(n, 0.0f), out(n), work(n + 3);
        in[n / 2] = 1.0f;
        MP_RXCoefs c{};
        MP_RX_compute_coefs3(&c, sigma);
        MP_RX_gausssmooth_hor(in.data(), out.data(), work.data(), n, &c);
        const double peak = 1.0 / (std::sqrt(2.0 * M_PI) * sigma);
        double sum = 0.0, worst = 0.0;
        for (int i = 0; i < n; ++i) {
            const double x = i - n / 2;
            const double g = peak * std::exp(-x * x / (2.0 * sigma * sigma));
            worst = std::max(worst, std::fabs(out[i] - g));
            sum += out[i];
        }
        EXPECT_LT(worst, 0.05 * peak) << "sigma " << sigma;
        // Poles this close to 1 cost single precision some of the weight's
        // digits at the largest sigma.
        EXPECT_NEAR(sum, 1.0, sigma > 100.0f ? 1e-2 : 1e-3) << "sigma " << sigma;
    }
}

// A flat line stays exactly flat, at any sigma and length.
TEST(RetinexGaussian, FlatLineStaysExactlyFlat)
{
    for (int n : {1, 2, 3, 17, 1000}) {
        for (float sigma : {2.0f, 12.0f, 127.0f}) {
            std::vector<float> in(static_cast<size_t>(n) * 3, 123.456f), out(in.size()), work(n + 3);
            MP_RXCoefs c{};
            MP_RX_compute_coefs3(&c, sigma);
            MP_RX_gausssmooth(in.data(), out.data(), work.data(), n, 3, &c);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[static_cast<size_t>(i) * 3], 123.456f) << n << " " << sigma;
        }
    }
}

// ---- Double-precision reference ---------------------------------------------------

struct SRefCoefs
{
    double B, b0, b1, b2, b3;
};

SRefCoefs refCoefs(double sigma)
{
    SRefCoefs c{};
    const double q = sigma >= 2.5 ? 0.98711 * sigma - 0.9633 : 3.97156 - 4.14554 * std::sqrt(1.0 - 0.26891 * sigma);
    c.b0 = 1.57825 + 2.44413 * q + 1.4281 * q * q + 0.422205 * q * q * q;
    c.b1 = 2.44413 * q + 2.85619 * q * q + 1.26661 * q * q * q;
    c.b2 = -(1.4281 * q * q + 1.26661 * q * q * q);
    c.b3 = 0.422205 * q * q * q;
    c.B = 1.0 - (c.b1 + c.b2 + c.b3) / c.b0;
    return c;
}

void refLine(std::vector<double> &plane, size_t first, size_t step, int n, const SRefCoefs &c)
{
    std::vector<double> w(n + 3), v(n + 3);
    w[0] = w[1] = w[2] = plane[first];
    for (int i = 0; i < n; ++i)
        w[i + 3] = c.B * plane[first + i * step] + (c.b1 * w[i + 2] + c.b2 * w[i + 1] + c.b3 * w[i]) / c.b0;
    v[n] = v[n + 1] = v[n + 2] = w[n + 2];
    for (int i = n - 1; i >= 0; --i) {
        v[i] = c.B * w[i + 3] + (c.b1 * v[i + 1] + c.b2 * v[i + 2] + c.b3 * v[i + 3]) / c.b0;
        plane[first + i * step] = v[i];
    }
}

// Sum over the scales of ln of the cumulatively smoothed plane.
std::vector<double> refLogSum(std::vector<double> plane, int w, int h, const std::vector<double> &sigmas)
{
    std::vector<double> sum(plane.size(), 0.0);
    for (double sigma : sigmas) {
        const SRefCoefs c = refCoefs(sigma);
        for (int y = 0; y < h; ++y)
            refLine(plane, static_cast<size_t>(y) * w, 1, w, c);
        for (int x = 0; x < w; ++x)
            refLine(plane, x, w, h, c);
        for (size_t i = 0; i < plane.size(); ++i)
            sum[i] += std::log(plane[i]);
    }
    return sum;
}

double refNormalise(double v, double spread)
{
    const double out = (v - (20.0 - 3.0 * spread)) * 65535.0 / (6.0 * spread);
    return std::clamp(std::trunc(out), 0.0, 65535.0);
}

// The reduced task's mix with a weight a: trunc(source (1 - a) + Retinex a).
int refMix(double source, double retinex, double a) { return static_cast<int>(source * (1.0 - a) + retinex * a); }

std::vector<double> refSigmas(int count, int base)
{
    std::vector<double> s;
    for (int k = 1; k <= count; ++k)
        s.push_back(2.0 + (double(k) / count) * (double(k) / count) * base * 0.5);
    return s;
}

TEST_F(Retinex, OneScaleMatchesTheDoubleReference)
{
    const int w = 32, h = 24;
    const CPicture src = PhotoLikePicture(w, h);
    settings(0.0f, 0.7f, 0.5f); // one scale, sigma 2 + 20 / 2 = 12
    CPicture dst(w, h);
    ASSERT_EQ(MP_calcPixelRetinex(w, h, src.data(), dst.data(), 6, 6, &m_params), 0);

    const double spread = 1.0 + 1.5 * 0.5;
    std::vector<double> sums[3];
    for (int c = 0; c < 3; ++c) {
        std::vector<double> plane(static_cast<size_t>(w) * h);
        for (int i = 0; i < w * h; ++i)
            plane[i] = src.pixels[3 * i + c] / 256.0 + 1.0;
        sums[c] = refLogSum(plane, w, h, refSigmas(1, 20));
    }
    const double a = MP_temp2_table[0]; // flat curve at 1 times the strength
    ASSERT_NEAR(a, 0.7, 1e-6);
    int worst = 0;
    for (int i = 0; i < w * h; ++i) {
        const uint16_t *px = &src.pixels[3 * i];
        const double L = std::log(double(px[0]) + px[1] + px[2] + 3.0);
        for (int c = 0; c < 3; ++c) {
            const double I = px[c];
            const double v = (std::log(128.0 * (I + 1.0)) - L) * (std::log(I + 1.0) - sums[c][i]);
            const int expected = refMix(I, refNormalise(v, spread), a);
            worst = std::max(worst, std::abs(expected - int(dst.pixels[3 * i + c])));
        }
    }
    EXPECT_LE(worst, 1);
}

TEST_F(Retinex, LuminanceRetinexMatchesTheDoubleReference)
{
    const int w = 32, h = 24;
    const CPicture src = PhotoLikePicture(w, h);
    settings(0.5f, 0.64f, 0.5f);
    CPicture dst(w, h);
    ASSERT_EQ(MP_calcPixelLumRetinex(w, h, src.data(), dst.data(), 6, 6, &m_params), 0);

    const double spread = 2.25 * 0.5 + 1.25;
    std::vector<double> plane(static_cast<size_t>(w) * h);
    for (int i = 0; i < w * h; ++i) {
        const uint16_t *px = &src.pixels[3 * i];
        const double Y = px[0] * double(m_params.lumr) + px[1] * double(m_params.lumg) + px[2] * double(m_params.lumb);
        plane[i] = Y / 256.0 + 1.0;
    }
    // The base comes out below 20 for so small a picture and is raised to it.
    const std::vector<double> sum = refLogSum(plane, w, h, refSigmas(2, 20));
    const double a = MP_temp2_table[0];
    ASSERT_NEAR(a, std::pow(0.64, 0.8), 1e-6);
    int worst = 0;
    for (int i = 0; i < w * h; ++i) {
        const uint16_t *px = &src.pixels[3 * i];
        const double L = std::log(double(px[0]) + px[1] + px[2] + 3.0);
        for (int c = 0; c < 3; ++c) {
            const double I = std::max(px[c] + 1.0, 8.0);
            const double v = (std::log(128.0 * I) - L) * (std::log(I) - sum[i] / 2.0);
            const int expected = refMix(px[c], refNormalise(v, spread), a);
            worst = std::max(worst, std::abs(expected - int(dst.pixels[3 * i + c])));
        }
    }
    EXPECT_LE(worst, 1);
}

// ---- Mixing, layer and failures ----------------------------------------------------

// No weight (a curve at 0, or strength 0) gives the source back: exactly in
// the reduced task, through the layer method with itself in the full task
// (the output conversion, and the opacity mix of a colour with itself, which
// single precision may leave one level off).
TEST_F(Retinex, NoWeightGivesTheSource)
{
    const CPicture src = PhotoLikePicture(31, 13);
    CPicture converted = src;
    for (size_t i = 0; i < src.pixels.size(); i += 3)
        MP_WriteSourcePixel(&src.pixels[i], &converted.pixels[i]);
    const struct
    {
        const char *kernel;
        float strength;
        float curve;
        float opacity;
    } cases[] = {{"MP_calcPixelRetinex", 0.8f, 0.0f, 100.0f}, {"MP_calcPixelRetinex", 0.0f, 1.0f, 100.0f},
                 {"MP_calcPixelLumRetinex", 0.8f, 0.0f, 100.0f}, {"MP_calcPixelLumRetinex", 0.0f, 1.0f, 100.0f},
                 {"MP_calcPixelRetinex", 0.8f, 0.0f, 40.0f}, {"MP_calcPixelLumRetinex", 0.0f, 1.0f, 40.0f}};
    for (const auto &c : cases) {
        settings(1.0f, c.strength, 0.5f, c.curve);
        m_params.p[6][1] = c.opacity;
        CPicture dst(31, 13);
        ASSERT_EQ(RunOperator(c.kernel, src, dst, m_params), 0);
        if (c.opacity < 100.0f)
            EXPECT_LE(MaxDifference(dst, converted), 1) << c.kernel << " " << c.strength << " " << c.curve;
        else
            EXPECT_TRUE(dst == src) << c.kernel << " " << c.strength << " " << c.curve;
    }
}

// The luminance colour restoration counts the channel values 0..7 as 7.
TEST_F(Retinex, DarkChannelsCountAsSevenInTheLuminanceRestoration)
{
    STaskParamsV block{};
    MP_RunTableStage(MP_TaskPre2_calcPixelRetinex, MP_MakeTaskParams(&block, nullptr));
    const uint16_t pixels[2][3] = {{0, 5, 1000}, {7, 7, 1000}};
    float sums[2][3] = {{0.0f, 0.0f, 9.0f}, {0.0f, 0.0f, 9.0f}};
    for (int k = 0; k < 2; ++k) {
        block = STaskParamsV{};
        block.SetPictures(1, 1, pixels[k], nullptr, 6, 6);
        block.rxbuffer = sums[k];
        block.rxweight = 0.5f;
        TaskFuncParams params = MP_MakeTaskParams(&block, nullptr);
        params.SetRange(0, 1);
        MP_RXlum_task_saturate(params);
    }
    const float L0 = std::log(1008.0f);
    EXPECT_FLOAT_EQ(sums[0][0], (std::log(128.0f * 8.0f) - L0) * (std::log(8.0f) - 4.5f));
    EXPECT_FLOAT_EQ(sums[0][0], sums[0][1]);
    EXPECT_FLOAT_EQ(sums[0][2], (std::log(128.0f * 1001.0f) - L0) * (std::log(1001.0f) - 4.5f));
    // The same channel values with another sum of channels differ only by L.
    const float L1 = std::log(1017.0f);
    EXPECT_FLOAT_EQ(sums[1][0], (std::log(128.0f * 8.0f) - L1) * (std::log(8.0f) - 4.5f));
}

// The RGB step prints its timing lines only when the kernel output is on.
TEST_F(Retinex, TimingLinesFollowTheKernelOutputSwitch)
{
    const CPicture src = PhotoLikePicture(16, 8);
    const int before = MP_UI_GetShowExecuteKernelOutput();
    for (int on : {0, 1}) {
        MP_UI_SetShowExecuteKernelOutput(on);
        settings(0.5f, 0.8f, 0.5f);
        CPicture dst(16, 8);
        testing::internal::CaptureStdout();
        const int result = MP_calcPixelRetinex(16, 8, src.data(), dst.data(), 6, 6, &m_params);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
        for (const char *line : {"memset: ", "Smooth&Sum: ", "Saturate: ", "Variance: ", "Finalize: ", "FreeMem: "})
            EXPECT_EQ(out.find(line) != std::string::npos, on == 1) << line << " output " << on;
    }
    MP_UI_SetShowExecuteKernelOutput(before);
}

// A refused buffer: -1, the destination as it was, progress at the end of
// the call's range.
TEST_F(Retinex, RefusedBufferReportsTheEndAndKeepsTheDestination)
{
    const CPicture src = PhotoLikePicture(16, 8);
    const CPicture before = FlatPicture(16, 8, 1, 2, 3);
    // Each buffer in turn: the Retinex picture (RGB48, also the size of the
    // colour map), and the scratch buffer with the sums and two float planes.
    const size_t refused[] = {16 * 8 * 6, 16 * 8 * 20};
    for (const char *kernel : {"MP_calcPixelRetinex", "MP_calcPixelLumRetinex"}) {
        for (size_t bytes : refused) {
            static size_t s_refused;
            s_refused = bytes;
            settings(0.5f, 0.8f, 0.5f);
            _category = 3;
            _progressstart = 0.2f;
            _progressdelta = 0.5f;
            MP_SetProgressSink(RecordProgress);
            RecordedProgress().clear();
            CPicture dst = before;
            MP_ClearBuffer();
            MP_SetAllocationRefusal([](size_t b) { return b == s_refused; });
            const int result = kernel == std::string("MP_calcPixelRetinex")
                                 ? MP_calcPixelRetinex(16, 8, src.data(), dst.data(), 6, 6, &m_params)
                                 : MP_calcPixelLumRetinex(16, 8, src.data(), dst.data(), 6, 6, &m_params);
            MP_SetAllocationRefusal(nullptr);
            EXPECT_EQ(result, -1) << kernel << " " << bytes;
            EXPECT_TRUE(dst == before) << kernel << " " << bytes;
            ASSERT_FALSE(RecordedProgress().empty()) << kernel << " " << bytes;
            EXPECT_FLOAT_EQ(RecordedProgress().back(), 0.7f) << kernel << " " << bytes;
        }
    }
}

// Rows are written once each at any thread count, also in pictures of
// fewer rows than threads, and the result does not depend on the count.
TEST_F(Retinex, ThreadCountsGiveOneResult)
{
    for (const auto &[w, h] : {std::pair{45, 3}, {9, 70}, {1, 1}}) {
        const CPicture src = NoisePicture(w, h, 11);
        CPicture reference(w, h);
        for (int threads : {1, 5, 33}) {
            MP_UI_SetIdealThreadCount(threads);
            settings(1.0f, 0.9f, 0.2f);
            CPicture dst(w, h);
            ASSERT_EQ(MP_calcPixelRetinex(w, h, src.data(), dst.data(), 6, 6, &m_params), 0);
            if (threads == 1)
                reference = dst;
            EXPECT_TRUE(dst == reference) << w << "x" << h << " threads " << threads;
        }
    }
}

} // namespace
