// The shared stage scheme: kernel derivation, kernel rows, main pass, window.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calccl_colmap.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_taskstages.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/MP_calccl_stages.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace testsupport;

MP_Params windowRecord(float slider, int loopstep)
{
    MP_Params p;
    SetOperatorDefaults(&p, 2);
    p.p[0][0] = slider;
    p.loopstep = loopstep;
    p.unit_kernel_multiplier = 1.0f;
    p.cpu_loopstep_mulitplier = 17.5f;
    return p;
}

TEST(StageScheme, OutputConversionLosesOneLevelForExactly512Values)
{
    int lower = 0;
    for (int v = 0; v < 65536; ++v) {
        const int back = MP_StoreChannel(static_cast<float>(v) * 1.5259022e-05f);
        ASSERT_TRUE(back == v || back == v - 1) << v;
        lower += v - back;
    }
    EXPECT_EQ(lower, 512);
}

TEST(StageScheme, WindowKernelFromTheRadiusSlider)
{
    struct Case { float slider; int loopstep; int radius; int step; float norm; };
    const Case cases[] = {
        {0.0f, 1, 1, 1, 32767.5f},                       // slider 0: radius 1
        {0.002f, 3, 1, 3, 32767.5f},                     // r0 = 1 below the step
        {0.1f, 1, 48, 3, 65535.0f / (48.0f * 96.0f)},    // r0 = 50, step 1 + 50 / 17, cut to 48
        {1.0f, 1, 480, 30, 65535.0f / (480.0f * 960.0f)},  // r0 = 500, step 1 + 500 / 17
    };
    for (const Case &c : cases) {
        MP_Params p = windowRecord(c.slider, c.loopstep);
        const MP_WindowKernel k = MP_calcWindowKernel(&p);
        EXPECT_EQ(k.step, c.step) << c.slider;
        EXPECT_EQ(k.radius, c.radius) << c.slider;
        EXPECT_FLOAT_EQ(k.norm, c.norm) << c.slider;
    }
    // A doubled kernel unit would reach 1000: the radius stays inside the table.
    MP_Params p = windowRecord(1.0f, 1);
    p.unit_kernel_multiplier = 2.0f;
    EXPECT_LE(MP_calcWindowKernel(&p).radius, MP_KERNEL_REACH);
}

TEST(StageScheme, WindowKernelHoldsTheSliderToZeroToOne)
{
    // Radius and step at preview scale 0.1, where a slider beyond 1 would
    // still fit the table and only the slider's hold keeps it at slider 1.
    struct Case { float held; float given; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{1.0f, 10.0f}, {1.0f, 1.0e30f}, {0.0f, -2.0f}, {0.0f, nan}};
    for (const MP_KernelRule rule : {MP_KernelRule{}, MP_KernelRule{50.0f, 1.0f, 1}, MP_KernelRule{50.0f, 3.0f, 4}}) {
        for (const Case &c : cases) {
            MP_Params held = windowRecord(c.held, 1);
            MP_Params given = windowRecord(c.given, 1);
            held.previewscalingfactor = given.previewscalingfactor = 0.1f;
            const MP_WindowKernel a = MP_calcWindowKernel(&held, rule);
            const MP_WindowKernel b = MP_calcWindowKernel(&given, rule);
            EXPECT_EQ(b.radius, a.radius) << rule.scale << " " << c.given;
            EXPECT_EQ(b.step, a.step) << rule.scale << " " << c.given;
            EXPECT_EQ(b.norm, a.norm) << rule.scale << " " << c.given;
        }
    }
}

TEST(StageScheme, WindowKernelOtherRules)
{
    struct Case { MP_KernelRule rule; float slider; int radius; int step; };
    const MP_KernelRule fifty{50.0f, 1.0f, 1};
    const MP_KernelRule fiftyStep4{50.0f, 1.0f, 4};
    const MP_KernelRule fiftyThirdsStep4{50.0f, 3.0f, 4};
    const Case cases[] = {
        {fifty, 0.0f, 1, 1},              // slider 0: radius 1
        {fifty, 0.1f, 5, 1},              // r0 = 5, step 1, no cut
        {fifty, 1.0f, 50, 1},
        {fiftyStep4, 0.06f, 1, 1},        // r0 = 3: cut to 0, radius 1 with step 1
        {fiftyStep4, 0.1f, 4, 4},         // r0 = 5: cut to 4
        {fiftyStep4, 1.0f, 48, 4},
        {fiftyThirdsStep4, 0.2f, 1, 1},   // 50 x 0.2 / 3 = 3.33: below 4
        {fiftyThirdsStep4, 0.5f, 8, 4},   // 8.33: radius 8
        {fiftyThirdsStep4, 1.0f, 16, 4},  // 16.67: radius 16
    };
    for (const Case &c : cases) {
        // loopstep 3 must not matter to a fixed step
        MP_Params p = windowRecord(c.slider, 3);
        const MP_WindowKernel k = MP_calcWindowKernel(&p, c.rule);
        EXPECT_EQ(k.radius, c.radius) << c.rule.scale << "/" << c.rule.divisor << " " << c.slider;
        EXPECT_EQ(k.step, c.step) << c.rule.scale << "/" << c.rule.divisor << " " << c.slider;
        const float r = static_cast<float>(c.radius);
        EXPECT_FLOAT_EQ(k.norm, c.radius == 1 ? 32767.5f : 65535.0f / (r * (r + r)));
    }
}

// The chromatic-aberration rule: scale 30, no step, weight exp(-1) at the
// radius (norm 65535 / r^2), 65535 for a radius raised to 1.
TEST(StageScheme, WindowKernelWithTheRadiusSquaredNorm)
{
    MP_KernelRule rule{30.0f, 1.0f, 1};
    rule.radiusSquaredNorm = true;
    struct Case { float slider; int radius; float norm; };
    const Case cases[] = {{0.0f, 1, 65535.0f}, {0.02f, 1, 65535.0f}, {0.1f, 3, 65535.0f / 9.0f},
                          {0.5f, 15, 65535.0f / 225.0f}, {1.0f, 30, 65535.0f / 900.0f}};
    for (const Case &c : cases) {
        MP_Params p = windowRecord(c.slider, 3);
        const MP_WindowKernel k = MP_calcWindowKernel(&p, rule);
        EXPECT_EQ(k.radius, c.radius) << c.slider;
        EXPECT_EQ(k.step, 1) << c.slider;
        EXPECT_FLOAT_EQ(k.norm, c.norm) << c.slider;
    }
}

TEST(StageScheme, TwoSidedTableHoldsTheValueOfTheDistance)
{
    std::vector<float> table(MP_DOUBLE_TABLE_SIZE, -1.0f);
    MP_FillTwoSidedTable(table.data(), 0, 65536, [](int j) { return static_cast<float>(j); });
    // The last stage range ends at 65537: nothing is written past the table.
    MP_FillTwoSidedTable(table.data(), 60000, 65537, [](int j) { return static_cast<float>(j); });
    for (int d : {-65535, -1, 0, 1, 65535})
        EXPECT_EQ(table[static_cast<size_t>(65536 + d)], static_cast<float>(std::abs(d))) << d;
}

TEST(StageScheme, FullBlendDecision)
{
    struct Case { float method; float opacity; int geometry; bool full; };
    const Case cases[] = {{0, 100, 0, false}, {0, 99, 0, true}, {1, 100, 0, true}, {0.9f, 100, 0, false},
                          {0, 100, 1, true}};
    for (const Case &c : cases) {
        MP_Params p;
        SetOperatorDefaults(&p, 2);
        p.p[2][0] = c.method;
        p.p[2][1] = c.opacity;
        p.geometry_needed = c.geometry;
        EXPECT_EQ(MP_IsFullBlend(&p, 2), c.full) << c.method << " " << c.opacity << " " << c.geometry;
    }
}

// The weights of kernel rows -r..r over every column a row may visit.
struct SKernelRows
{
    int radius;
    int reach;
    std::vector<float> weights;

    float at(int dx, int dy) const
    {
        return weights[static_cast<size_t>((dy + radius) * (2 * reach + 1) + dx + reach)];
    }
};

// Runs the kernel-row stage for radius r with the usual norm 65535 / (2 r^2)
// and half widths from a larger caller kernel, as the dispatcher's callers
// hand them in. Entries the stage leaves out keep -1.
SKernelRows fillKernelRows(int r, int threads)
{
    MP_Params p = windowRecord(0.0f, 1);
    MP_setKernelSuperquadricTable(r + 2, &p);
    STaskParamsV block;
    block.radius = r;
    block.norm = 65535.0f / (static_cast<float>(r) * (2.0f * static_cast<float>(r)));
    SKernelRows rows{r, std::max(r, static_cast<int>(p.lx_max)), {}};
    for (int dy = -r; dy <= r; ++dy)
        std::fill_n(&localexp[dy + 500][500 - rows.reach], 2 * rows.reach + 1, -1.0f);
    MP_UI_SetIdealThreadCount(threads);
    MP_RunKernelRowStage(MP_MakeTaskParams(&block, &p), r);
    for (int dy = -r; dy <= r; ++dy)
        rows.weights.insert(rows.weights.end(), &localexp[dy + 500][500 - rows.reach],
                            &localexp[dy + 500][500 + rows.reach + 1]);
    return rows;
}

// The weight of offset (dx, dy) is e^(-i / 65535) with i = trunc((dx^2 + dy^2)
// 65535 / (2 r^2)), at most 65535: the Gaussian of deviation r sampled at
// 65,536 levels. Here i is taken in whole numbers and the exponential in
// double, apart from the engine's exp table; adjacent levels differ by at
// least 5.6e-6, far above the table's float rounding.
TEST(StageScheme, KernelRowsAreTheSampledGaussianAtEveryThreadCount)
{
    COperatorStateGuard guard;
    MP_UI_Init("", MP_UI_GetIdealThreadCount()); // the engine start builds the exp table
    // Radii whose products land on the same level in single precision as in
    // whole numbers (not every radius does: see the pinned weights below).
    for (const int r : {1, 3, 7}) {
        const SKernelRows one = fillKernelRows(r, 1);
        const SKernelRows eight = fillKernelRows(r, 8);
        ASSERT_EQ(one.weights, eight.weights) << "r " << r;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -one.reach; dx <= one.reach; ++dx) {
                const int64_t level = std::min<int64_t>((dx * dx + dy * dy) * int64_t{65535} / (2 * r * r), 65535);
                ASSERT_NEAR(one.at(dx, dy), std::exp(-static_cast<double>(level) / 65535.0), 2e-7)
                    << "r " << r << " at " << dx << "," << dy;
            }
    }
}

TEST(StageScheme, KernelRowWeightsAtHandWorkedOffsets)
{
    COperatorStateGuard guard;
    MP_UI_Init("", MP_UI_GetIdealThreadCount());
    struct Case { int r; int dx; int dy; double weight; };
    const Case cases[] = {
        {1, 0, 0, 1.0},
        {1, 1, 0, 0.6065353},  // level 32767 (32767.5 truncated): e^(-0.5) a hair high
        {1, 1, 1, 0.3678794},  // level 65535: e^-1
        {1, 3, 1, 0.3678794},  // beyond the table: held at its last level
        {3, 2, 1, 0.7574671},  // level trunc(18204.17)
        {7, 7, 0, 0.6065353},  // level 32767
        {7, 7, 7, 0.3678794},  // 98 x 668.7245 rounds up to 65535 in float
        {5, 5, 5, 0.3678851},  // 50 x 1310.7 stays below 65535 in float: level 65534
    };
    for (const Case &c : cases) {
        const SKernelRows rows = fillKernelRows(c.r, 3);
        EXPECT_NEAR(rows.at(c.dx, c.dy), c.weight, 2e-7) << "r " << c.r << " at " << c.dx << "," << c.dy;
        EXPECT_EQ(rows.at(c.dx, c.dy), rows.at(-c.dx, -c.dy)) << "r " << c.r << " at " << c.dx << "," << c.dy;
    }
}

std::vector<float> g_messages;
void record(int, float progress) { g_messages.push_back(progress); }

std::vector<std::atomic<int>> g_rowHits(4096);
void countRows(TaskFuncParams params)
{
    for (int y = params.First(); y < params.End(); ++y)
        g_rowHits[static_cast<size_t>(y)].fetch_add(1);
}

TEST(StageScheme, MainPassWritesEveryRowOnceAndReportsProgress)
{
    COperatorStateGuard guard;
    MP_SetProgressSink(record);
    _category = 0;
    _progressstart = 0.25f;
    _progressdelta = 0.5f;
    struct Case { int height; int threads; int every; size_t messages; };
    const Case cases[] = {
        {100, 2, 1, 1},     // under 64 n rows: one block, one message
        {7, 40, 1, 1},      // more threads than rows
        {64 * 3 * 9 + 5, 3, 1, 9},
        {64 * 3 * 9 + 5, 3, 8, 2}, // blocks 0 and 8
        {64 * 2 * 17, 2, 4, 5},    // blocks 0, 4, 8, 12, 16
    };
    for (const Case &c : cases) {
        MP_UI_SetIdealThreadCount(c.threads);
        for (auto &hits : g_rowHits)
            hits = 0;
        g_messages.clear();
        std::vector<int> dummy;
        MP_RunMainPass(countRows, MP_MakeTaskParams(&dummy, nullptr), c.height, c.every);
        for (int y = 0; y < c.height; ++y)
            ASSERT_EQ(g_rowHits[static_cast<size_t>(y)].load(), 1) << "row " << y << " of " << c.height;
        ASSERT_EQ(g_messages.size(), c.messages) << c.height;
        if (c.messages == 1 || c.every == 1) {
            EXPECT_FLOAT_EQ(g_messages.back(), 0.75f);
        }
        EXPECT_TRUE(std::is_sorted(g_messages.begin(), g_messages.end()));
    }
}

// The copy and clear stages over 64 KiB pieces: every byte, none past the
// end, a tail shorter than a piece, sizes of one piece and less, and whole
// also when a cancel request drops the tasks.
TEST(StageScheme, CopyAndClearStagesReachEveryByte)
{
    COperatorStateGuard guard;
    constexpr size_t kPiece = size_t{1} << 16;
    for (const size_t bytes : {size_t{0}, size_t{1}, kPiece, 3 * kPiece + 17, 40 * kPiece})
        for (const int threads : {1, 3})
            for (const bool cancel : {false, true}) {
                SCOPED_TRACE(testing::Message() << bytes << " bytes, " << threads << " threads"
                                                << (cancel ? ", cancelled" : ""));
                MP_UI_SetIdealThreadCount(threads);
                std::vector<unsigned char> src(bytes), dst(bytes + 1, 0xa5), cleared(bytes + 1, 0x5a);
                for (size_t i = 0; i < bytes; ++i)
                    src[i] = static_cast<unsigned char>(i * 131 + i / kPiece);
                MP_UI_SetIsCalculatingCancelRequest(cancel ? 1 : 0);
                MP_RunCopyStage(dst.data(), src.data(), bytes);
                MP_RunClearStage(cleared.data(), bytes);
                MP_UI_SetIsCalculatingCancelRequest(0);
                EXPECT_TRUE(std::equal(src.begin(), src.end(), dst.begin()));
                EXPECT_EQ(dst[bytes], 0xa5);
                EXPECT_EQ(std::count(cleared.begin(), cleared.begin() + static_cast<std::ptrdiff_t>(bytes), 0),
                          static_cast<std::ptrdiff_t>(bytes));
                EXPECT_EQ(cleared[bytes], 0x5a);
            }
}

int countSamples(const MP_Params &p, int x, int y, int w, int h, int radius, int step, bool panorama,
                 std::vector<int> *columns = nullptr)
{
    return MP_ForEachWindowSample(&p, x, y, w, h, radius, step, panorama, [&](int, int, int column) {
        EXPECT_GE(column, 0);
        EXPECT_LT(column, w);
        if (columns)
            columns->push_back(column);
    });
}

TEST(StageScheme, WindowSamplesClipWrapAndMayBeEmpty)
{
    MP_Params p = windowRecord(0.0f, 3);
    MP_setKernelSuperquadricTable(1, &p);
    // Radius forced to 1 with step 3: the first row and column have no sample.
    EXPECT_EQ(countSamples(p, 0, 0, 8, 6, 1, 3, false), 0);
    EXPECT_EQ(countSamples(p, 3, 0, 8, 6, 1, 3, false), 0);
    EXPECT_GT(countSamples(p, 3, 3, 8, 6, 1, 3, false), 0);
    // One-row and one-column pictures with step 1 sample only themselves
    // in the interior direction.
    MP_setKernelSuperquadricTable(4, &p);
    EXPECT_EQ(countSamples(p, 0, 0, 1, 1, 4, 1, false), 1);
    // Panorama: half widths wider than the picture wrap by a true modulo.
    MP_setKernelSuperquadricTable(9, &p);
    std::vector<int> columns;
    const int n = countSamples(p, 0, 0, 3, 20, 9, 1, true, &columns);
    EXPECT_GT(n, 0);
    EXPECT_EQ(static_cast<int>(columns.size()), n);
    EXPECT_EQ(MP_WrapColumn(-7, 3), 2);
    EXPECT_EQ(MP_WrapColumn(10, 3), 1);
}

// Both luminance stages (the stage scheme's, which keeps the low 16 bits,
// and the mask stages', which clamps) on every width around the eight
// pixels taken at once, for packed and four-channel pixels, with weights
// whose sums fit 32 bits and weights that do not (large, negative): every
// value is its integer formula.
TEST(StageScheme, LuminanceStagesGiveTheIntegerFormulaOnEveryWidth)
{
    struct Weights
    {
        float r, g, b;
    };
    const Weights weights[] = {{0.299f, 0.587f, 0.114f}, {1.0f, 1.0f, 1.0f}, {2.0f, 1.5f, 0.75f}, {-0.2f, 0.7f, 0.5f}};
    MP_UI_SetAdaptiveLumPerPixelMode(0);
    uint32_t state = 5u;
    int checked = 0;
    for (const Weights &wt : weights) {
        MP_Params p{};
        p.lumr = wt.r;
        p.lumg = wt.g;
        p.lumb = wt.b;
        const int64_t wr = static_cast<int>(16384.0f * wt.r);
        const int64_t wg = static_cast<int>(16384.0f * wt.g);
        const int64_t wb = static_cast<int>(16384.0f * wt.b);
        for (const int channels : {3, 4}) {
            for (int w = 1; w <= 19; ++w) {
                constexpr int h = 2;
                std::vector<uint16_t> source(static_cast<size_t>(w) * h * channels);
                for (uint16_t &v : source) {
                    state = state * 1664525u + 1013904223u;
                    v = static_cast<uint16_t>((state >> 9) % 5 == 0 ? 65535 : state >> 16);
                }
                std::vector<uint16_t> plain(static_cast<size_t>(w) * h), clamped(plain.size());
                STaskParamsV block;
                block.SetPictures(w, h, source.data(), nullptr, 2 * channels, 2 * channels);
                block.luminance = plain.data();
                MP_RunRowStage(MP_TaskPreLum_calcPixelStages, MP_MakeTaskParams(&block, &p), h);
                block.luminance = clamped.data();
                MP_RunRowStage(MP_TaskPreLumPic_calcPixelMask, MP_MakeTaskParams(&block, &p), h);
                for (size_t i = 0; i < plain.size(); ++i, ++checked) {
                    const uint16_t *px = source.data() + i * channels;
                    const int64_t v = (wr * px[0] + wg * px[1] + wb * px[2]) >> 14;
                    ASSERT_EQ(plain[i], static_cast<uint16_t>(v)) << "width " << w << " at " << i;
                    ASSERT_EQ(clamped[i], std::clamp<int64_t>(v, 0, 65535)) << "width " << w << " at " << i;
                }
            }
        }
    }
    EXPECT_EQ(checked, 4 * 2 * 2 * (19 * 20 / 2));
}

TEST(StageScheme, HalfWidthsStayInsideTheWeightTable)
{
    MP_Params p = windowRecord(1.0f, 1);
    MP_setKernelSuperquadricTable(500, &p); // even width 500 is raised to 501
    for (int dy = -500; dy <= 500; ++dy)
        ASSERT_LE(MP_KernelHalfWidth(&p, dy), MP_KERNEL_REACH);
}

} // namespace
