// The shared stage scheme: kernel derivation, kernel rows, main pass, window.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/operators/MP_calccl_stages.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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

TEST(StageScheme, KernelRowsAreFilledAlikeAtEveryThreadCount)
{
    COperatorStateGuard guard;
    std::vector<float> saved(MP_exp_table, MP_exp_table + MP_TABLE_SIZE);
    for (int i = 0; i < MP_TABLE_SIZE; ++i)
        MP_exp_table[i] = 1.0f - static_cast<float>(i) / 65536.0f; // distinct values
    for (const int r : {1, 7}) {
        MP_Params p = windowRecord(0.0f, 1);
        MP_setKernelSuperquadricTable(r + 2, &p); // half widths beyond the radius
        STaskParamsV block;
        block.radius = r;
        block.norm = 65535.0f / (static_cast<float>(r) * (2.0f * static_cast<float>(r)));
        const int reach = std::max(r, static_cast<int>(p.lx_max));
        for (const int threads : {1, 8}) {
            MP_UI_SetIdealThreadCount(threads);
            for (int dy = -r; dy <= r; ++dy)
                std::fill_n(&localexp[dy + 500][500 - reach], 2 * reach + 1, -1.0f);
            MP_RunKernelRowStage(MP_MakeTaskParams(&block, &p), r);
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int index = static_cast<int>(static_cast<float>(dx * dx + dy * dy) * block.norm);
                    ASSERT_EQ(localexp[dy + 500][dx + 500], MP_exp_table[std::min(index, 65535)])
                        << "r " << r << " threads " << threads << " at " << dx << "," << dy;
                }
        }
    }
    std::copy(saved.begin(), saved.end(), MP_exp_table);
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

TEST(StageScheme, HalfWidthsStayInsideTheWeightTable)
{
    MP_Params p = windowRecord(1.0f, 1);
    MP_setKernelSuperquadricTable(500, &p); // even width 500 is raised to 501
    for (int dy = -500; dy <= 500; ++dy)
        ASSERT_LE(MP_KernelHalfWidth(&p, dy), MP_KERNEL_REACH);
}

} // namespace
