// The focus-stacking weight operators: pictures whose weights are known, a
// straightforward double-precision reference of every pixel, the pyramid as
// the mean of its three level maps, and refused memory.
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/series/MP_calc_focusstack.h"
#include "engine/series/MP_calc_hdr.h"
#include "tests/support/operatorkit.h"
#include "tests/support/testpicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using testsupport::CPicture;

const char *const kAllKernels[] = {
    "MP_calcPixelHDRfocusstacklin",        "MP_calcPixelHDRfocusstacklum",
    "MP_calcPixelHDRfocusstackrgb",        "MP_calcPixelHDRfocusstackvar",
    "MP_calcPixelHDRfocusstackmse",        "MP_calcPixelHDRfocusstackmce",
    "MP_calcPixelHDRfocusstackpyramidmse", "MP_calcPixelHDRfocusstackpyramidmce",
};

// The weights of a map: the first width x height values of the picture.
std::vector<uint16_t> WeightsOf(const CPicture &map)
{
    return std::vector<uint16_t>(map.pixels.begin(), map.pixels.begin() + static_cast<ptrdiff_t>(map.width) * map.height);
}

// Blocks of side `block` alternating black and white.
CPicture BlockChecker(int w, int h, int block)
{
    CPicture picture(w, h);
    picture.fill([block](int x, int y, int) { return static_cast<uint16_t>(((x / block + y / block) & 1) ? 65535 : 0); });
    return picture;
}

class FocusStackTest : public testsupport::COperatorTest
{
protected:
    // Window slider, gain slider, threshold slider.
    void settings(float window, float gain, float threshold)
    {
        testsupport::SetOperatorDefaults(&m_params, -1);
        m_params.p[0][0] = window;
        m_params.p[2][0] = gain;
        m_params.p[3][0] = threshold;
    }

    std::vector<uint16_t> weights(const char *kernel, const CPicture &src)
    {
        CPicture dst(src.width, src.height);
        EXPECT_EQ(testsupport::RunOperator(kernel, src, dst, m_params), 0) << kernel;
        return WeightsOf(dst);
    }
};

// ---------------------------------------------------------------------------
// Pictures and settings whose weight is the same at every pixel.

struct SUniformCase
{
    const char *name;
    CPicture (*picture)();
    float window;
    float gain;
    float threshold;
    uint16_t expected;
};

const SUniformCase kUniformCases[] = {
    // No detail: s = 0, v = -threshold (0 with the threshold at 0).
    {"flat picture", [] { return testsupport::FlatPicture(23, 11, 30000, 20000, 10000); }, 0.2f, 1.0f, 0.5f, 1},
    {"flat picture, no threshold", [] { return testsupport::FlatPicture(9, 6, 65535, 65535, 65535); }, 0.2f, 1.0f,
     0.0f, 1},
    // Gain 0: v = -threshold whatever the detail.
    {"no gain", [] { return testsupport::PhotoLikePicture(33, 17); }, 0.2f, 0.0f, 0.0f, 1},
    // Every window holds black and white at every level; gain (2 x 5)^3 =
    // 1000 lifts the smallest such measure above 1.
    {"strong contrast", [] { return BlockChecker(32, 16, 4); }, 1.0f, 5.0f, 0.0f, 65535},
    // A gain or threshold that is not a number gives v = NaN: weight 1.
    {"gain NaN", [] { return testsupport::PhotoLikePicture(17, 9); }, 0.2f, std::numeric_limits<float>::quiet_NaN(),
     0.2f, 1},
    {"threshold NaN", [] { return BlockChecker(16, 8, 2); }, 0.2f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 1},
};

TEST_F(FocusStackTest, PicturesWithOneWeightEverywhere)
{
    for (const SUniformCase &c : kUniformCases) {
        const CPicture src = c.picture();
        for (const char *kernel : kAllKernels) {
            settings(c.window, c.gain, c.threshold);
            const std::vector<uint16_t> map = weights(kernel, src);
            const auto wrong = std::find_if(map.begin(), map.end(), [&](uint16_t v) { return v != c.expected; });
            if (wrong != map.end())
                ADD_FAILURE() << c.name << ", " << kernel << ": weight " << *wrong << " at pixel "
                              << (wrong - map.begin()) << ", expected " << c.expected;
        }
    }
}

// ---------------------------------------------------------------------------
// A double-precision reference of the single-level operators, straight from
// their definitions, over the clipped window that the record's row table
// gives (the record as the OpenCL manager completed it for the run).

struct SReference
{
    const CPicture &pic;
    const MP_Params &p;

    int Lum(int x, int y) const
    {
        const int wr = static_cast<int>(p.lumr * 16384.0f);
        const int wg = static_cast<int>(p.lumg * 16384.0f);
        const int wb = static_cast<int>(p.lumb * 16384.0f);
        return (pic.at(x, y, 0) * wr + pic.at(x, y, 1) * wg + pic.at(x, y, 2) * wb) >> 14;
    }
    int Cx(int x) const { return std::clamp(x, 0, pic.width - 1); }
    int Cy(int y) const { return std::clamp(y, 0, pic.height - 1); }

    // The 4 neighbours, held to the picture.
    std::vector<std::pair<int, int>> Four(int x, int y) const
    {
        return {{x, Cy(y - 1)}, {x, Cy(y + 1)}, {Cx(x - 1), y}, {Cx(x + 1), y}};
    }

    double Measure(const std::string &op, int x, int y) const
    {
        if (op == "rgb" || op == "mse") {
            double sum = 0.0;
            for (auto [nx, ny] : Four(x, y))
                for (int c = 0; c < 3; ++c) {
                    const double d = static_cast<double>(pic.at(nx, ny, c)) - pic.at(x, y, c);
                    sum += op == "rgb" ? std::fabs(d) : d * d;
                }
            return op == "rgb" ? static_cast<double>(static_cast<int>(sum) / 12) : sum;
        }
        if (op == "var") {
            std::vector<int> l = {Lum(x, y)};
            for (auto [nx, ny] : Four(x, y))
                l.push_back(Lum(nx, ny));
            int mean = 0;
            for (int v : l)
                mean += v;
            mean /= 5;
            int dev = 0;
            for (int v : l)
                dev += std::abs(v - mean);
            return dev / 5;
        }
        // mce: the 8 neighbours of the held 3 x 3 block.
        const auto s = [&](int px, int py) { return pic.at(px, py, 0) + pic.at(px, py, 1) + pic.at(px, py, 2); };
        double sum = 0.0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (dx == 0 && dy == 0)
                    continue;
                const double t = std::abs(s(Cx(x + dx), Cy(y + dy)) - s(x, y)) / 65535.0 * 0.33333;
                sum += t * t * t;
            }
        return std::sqrt(sum / 12.0);
    }

    // The weight of pixel (x, y) for a window of `radius` rows.
    uint16_t Weight(const std::string &op, int x, int y, int radius, double gain, double threshold) const
    {
        double sum = 0.0;
        int64_t lumSum = 0;
        int64_t n = 0;
        const int lc = Lum(x, y);
        for (int dy = std::max(-radius, -y); dy <= std::min(radius, pic.height - 1 - y); ++dy) {
            const int half = p.lx[500 + dy];
            for (int dx = std::max(-half, -x); dx <= std::min(half, pic.width - 1 - x); ++dx) {
                ++n;
                if (op == "lin")
                    lumSum += Lum(x + dx, y + dy);
                else if (op == "lum")
                    lumSum += std::abs(lc - Lum(x + dx, y + dy));
                else
                    sum += Measure(op, x + dx, y + dy);
            }
        }
        const double brightness =
            (pic.at(x, y, 0) * static_cast<double>(p.lumr) + pic.at(x, y, 1) * static_cast<double>(p.lumg)
             + pic.at(x, y, 2) * static_cast<double>(p.lumb))
            / 65535.0;
        double s = 0.0;
        if (op == "lin")
            s = std::llabs(lc * n - lumSum) / static_cast<double>(n) / 65535.0;
        else if (op == "lum")
            s = lumSum / static_cast<double>(n) / 65535.0;
        else if (op == "rgb")
            s = 1.0 / (brightness + 0.001) * 0.3333 * 12.0 * sum / 65535.0 / (4.0 * n);
        else if (op == "var")
            s = 1.0 / (brightness + 0.001) * sum / 65535.0 / n;
        else if (op == "mse")
            s = std::sqrt(sum) / 65535.0 / n;
        else
            s = sum / n;
        const double v = gain * s - threshold;
        if (v < 0.0)
            return 1;
        if (v > 1.0)
            return 65535;
        return static_cast<uint16_t>(v * 65534.0 + 1.0);
    }
};

struct SReferenceCase
{
    const char *op;
    float thresholdBase;
    float exponent;
};

const SReferenceCase kReferenceCases[] = {
    {"lin", 0.13f, 0.0f},  {"lum", 0.29f, 0.01f},  {"rgb", 0.32f, 0.05f},
    {"var", 0.2f, 0.05f},  {"mse", 0.05f, 0.45f},  {"mce", 0.006f, 0.11f},
};

// The operators work in float, the reference in double: the last step of
// the weight may round either way.
constexpr int kReferenceTolerance = 1;

// The whole map against the reference: the clipped window and its count N
// (the corner (0, 0) covers only the quadrant inside the picture), the
// measures, the threshold with its resolution rule, at a 3 x 3 window
// (p[0][0] = 0) and at a wider one.
TEST_F(FocusStackTest, EveryPixelMatchesTheReference)
{
    const CPicture src = testsupport::PhotoLikePicture(31, 23);
    for (const SReferenceCase &c : kReferenceCases) {
        for (const float window : {0.0f, 0.15f}) {
            const std::string kernel = std::string("MP_calcPixelHDRfocusstack") + c.op;
            settings(window, 0.6f, 0.1f);
            const std::vector<uint16_t> map = weights(kernel.c_str(), src);
            const SReference ref{src, m_params};
            const int radius = MP_calcHDRWindow(&m_params).radius;
            if (window == 0.0f) {
                // Radius 1 with half-width 1 in the rows -1, 0, 1: the 3 x 3 block.
                ASSERT_EQ(radius, 1);
                ASSERT_EQ(m_params.lx[499], 1);
                ASSERT_EQ(m_params.lx[500], 1);
                ASSERT_EQ(m_params.lx[501], 1);
            } else {
                ASSERT_GT(radius, 1) << "the wider window must reach beyond the 3 x 3 block";
            }
            const double gain = std::pow(2.0 * 0.6, 3.0);
            const double threshold = CalcThresholdByResolution(31, 23, 0.1f * c.thresholdBase, c.exponent, window);
            for (int y = 0; y < src.height; ++y)
                for (int x = 0; x < src.width; ++x) {
                    const int expected = ref.Weight(c.op, x, y, radius, gain, threshold);
                    ASSERT_NEAR(map[static_cast<size_t>(y) * src.width + x], expected, kReferenceTolerance)
                        << kernel << " window " << window << " at (" << x << ", " << y << ")";
                }
        }
    }
}

// One pixel by hand: mse at (0, 0) with the 3 x 3 window, which the corner
// cuts to the 2 x 2 quadrant (N = 4).
TEST_F(FocusStackTest, CornerPixelOfMseByHand)
{
    CPicture src(5, 4, 1000);
    src.at(1, 0, 0) = 1000 + 6000; // a red step right of the corner
    settings(0.0f, 0.5f, 0.0f);    // gain 1, no threshold
    const std::vector<uint16_t> map = weights("MP_calcPixelHDRfocusstackmse", src);
    // E(0,0) = e (its right neighbour; up and left are the pixel itself),
    // E(1,0) = 3e (left, right and down differ from the red pixel; up is
    // itself), E(0,1) = 0, E(1,1) = e (up), with e = 6000^2.
    const double e = 6000.0 * 6000.0;
    const double s = std::sqrt(5.0 * e) / 65535.0 / 4.0;
    EXPECT_NEAR(map[0], static_cast<int>(s * 65534.0 + 1.0), 1); // float sums against double
}

// In lin a horizontal luminance ramp gives s = 0 wherever the window is whole
// in its columns (its mean is the centre) and s > 0 in the edge columns,
// where the window is cut on one side.
TEST_F(FocusStackTest, LinearRampIsFlatInsideAndRisesAtTheSides)
{
    CPicture src(40, 9);
    src.fill([](int x, int, int) { return static_cast<uint16_t>(1000 * x); });
    settings(0.1f, 0.5f, 0.0f);
    m_params.lumr = 1.0f; // L = R exactly, so the step is the same in every column
    m_params.lumg = 0.0f;
    m_params.lumb = 0.0f;
    const std::vector<uint16_t> map = weights("MP_calcPixelHDRfocusstacklin", src);
    const int reach = m_params.lx_max;
    ASSERT_GT(reach, 1);
    ASSERT_LT(2 * reach + 1, src.width);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            const uint16_t v = map[static_cast<size_t>(y) * src.width + x];
            if (x >= reach && x + reach <= src.width - 1) {
                EXPECT_EQ(v, 1) << "(" << x << ", " << y << ")";
            }
            if (x == 0 || x == src.width - 1) {
                EXPECT_GT(v, 1) << "(" << x << ", " << y << ")";
            }
        }
}

// ---------------------------------------------------------------------------
// Pyramids: the integer mean of the three full-size level maps, each computed
// here with the exported tasks on the picture reduced to max(1, scale x side).

struct SPyramidCase
{
    const char *kernel;
    MP_TaskFunction pre;
    MP_TaskFunction main;
    float thresholdBase;
    float exponent;
};

const SPyramidCase kPyramidCases[] = {
    {"MP_calcPixelHDRfocusstackpyramidmse", MP_TaskPre2_calcPixelHDRfocusstackmse,
     MP_Task_calcPixelHDRfocusstackmse, 0.08f, 0.45f},
    {"MP_calcPixelHDRfocusstackpyramidmce", MP_TaskPre2_calcPixelHDRfocusstackmce,
     MP_Task_calcPixelHDRfocusstackmce, 0.007f, 0.11f},
};

// The level map of a w x h picture with the record of the full-size run.
std::vector<uint16_t> LevelMap(const SPyramidCase &c, const uint16_t *picture, int w, int h, MP_Params &p,
                               float threshold)
{
    std::vector<float> planes(static_cast<size_t>(w) * h * 2);
    std::vector<uint16_t> map(static_cast<size_t>(w) * h, 0);
    STaskParamsV block;
    block.width = w;
    block.height = h;
    block.source = picture;
    block.destination = map.data();
    block.measure_plane = planes.data();
    block.sum4_plane = planes.data() + static_cast<size_t>(w) * h;
    block.radius = MP_calcHDRWindow(&p).radius;
    block.weight_gain = std::pow(2.0f * p.p[2][0], 3.0f);
    block.threshold = threshold;
    TaskFuncParams params = MP_MakeTaskParams(&block, &p);
    params.SetRange(0, h);
    c.pre(params);
    c.main(params);
    return map;
}

TEST_F(FocusStackTest, PyramidIsTheMeanOfItsThreeLevelMaps)
{
    for (const SPyramidCase &c : kPyramidCases) {
        for (const auto &[w, h] : {std::pair{33, 17}, {7, 3}, {1, 1}, {2, 9}}) {
            const CPicture src = testsupport::PhotoLikePicture(w, h);
            settings(0.1f, 0.7f, 0.05f);
            const std::vector<uint16_t> pyramid = weights(c.kernel, src);
            const float threshold = CalcThresholdByResolution(w, h, 0.05f * c.thresholdBase, c.exponent, 0.1f);

            std::vector<int> sum(static_cast<size_t>(w) * h, 0);
            const auto add = [&sum](const std::vector<uint16_t> &map) {
                for (size_t i = 0; i < sum.size(); ++i)
                    sum[i] += map[i];
            };
            add(LevelMap(c, src.data(), w, h, m_params, threshold));
            for (const float scale : {0.5f, 0.25f}) {
                const int wk = std::max(1, static_cast<int>(scale * w));
                const int hk = std::max(1, static_cast<int>(scale * h));
                std::vector<uint16_t> reduced(static_cast<size_t>(wk) * hk * 3);
                ASSERT_EQ(MP_MT_zoomPreviewPicture(src.data(), reduced.data(), wk, hk, wk, w, h, 0, 0, w, h), 0);
                const std::vector<uint16_t> levelMap = LevelMap(c, reduced.data(), wk, hk, m_params, threshold);
                std::vector<uint16_t> enlarged(static_cast<size_t>(w) * h, 0);
                ASSERT_EQ(MP_MT_zoomWeightBufferInterpolate(levelMap.data(), enlarged.data(), w, h, w, wk, hk, 0, 0,
                                                            wk, hk),
                          0);
                add(enlarged);
            }
            for (size_t i = 0; i < sum.size(); ++i) {
                ASSERT_EQ(pyramid[i], sum[i] / 3) << c.kernel << " " << w << "x" << h << " pixel " << i;
                ASSERT_GE(pyramid[i], 1);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Threads and memory.

TEST_F(FocusStackTest, ThreadCountDoesNotChangeTheMap)
{
    const CPicture src = testsupport::PhotoLikePicture(37, 141);
    for (const char *kernel : kAllKernels) {
        std::vector<uint16_t> reference;
        for (const int threads : {1, 3, 40}) {
            MP_UI_SetIdealThreadCount(threads);
            settings(0.3f, 0.6f, 0.2f);
            const std::vector<uint16_t> map = weights(kernel, src);
            if (reference.empty())
                reference = map;
            else
                EXPECT_EQ(map, reference) << kernel << " with " << threads << " threads";
        }
    }
}

struct SRefusalCase
{
    const char *name;
    bool (*refuse)(size_t bytes);
};

// 64 x 32 picture: the scratch planes take 16,384 bytes, the working block
// and the accumulator 8,192 each, the resampler's column table below 1,024.
const SRefusalCase kRefusalCases[] = {
    {"everything", [](size_t) { return true; }},
    {"the accumulator and working block", [](size_t bytes) { return bytes == 8192; }},
    {"the resampler's table", [](size_t bytes) { return bytes < 1024; }},
};

// Refused memory at any step of a pyramid: -1 and the map untouched.
TEST_F(FocusStackTest, RefusedMemoryLeavesThePyramidMapUntouched)
{
    const CPicture src = testsupport::PhotoLikePicture(64, 32);
    for (const SRefusalCase &c : kRefusalCases) {
        for (const char *kernel : {"MP_calcPixelHDRfocusstackpyramidmse", "MP_calcPixelHDRfocusstackpyramidmce"}) {
            MP_ClearBuffer();
            settings(0.1f, 0.6f, 0.2f);
            CPicture dst(64, 32, 4321);
            MP_SetAllocationRefusal(c.refuse);
            const int result = testsupport::RunOperator(kernel, src, dst, m_params);
            MP_SetAllocationRefusal(nullptr);
            EXPECT_EQ(result, -1) << kernel << ", refused " << c.name;
            EXPECT_TRUE(dst == CPicture(64, 32, 4321)) << kernel << ", refused " << c.name;
        }
    }
}

} // namespace
