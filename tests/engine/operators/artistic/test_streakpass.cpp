// The streak glows' tiled deposit pass: a window sums every deposit exactly
// (inside it, outside it, beyond its 32-bit cells), the tiles cover every
// seed once, and the streak lanes give the same pictures as the streaks
// traced one at a time, with odd sizes, regions and lanes ending at borders.
#include "bench/artisticpresets.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/operators/artistic/MP_calccl_marks.h"
#include "engine/operators/artistic/MP_calccl_streaklanes.h"
#include "engine/operators/artistic/MP_calccl_streakpass.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace testsupport;

struct SDeposit
{
    int x, y;
    int64_t v[3];
};

TEST(StreakWindow, EveryDepositIsSummedExactly)
{
    CEngineStateGuard guard;
    MP_UI_SetIdealThreadCount(2);
    SStreakTiles tiles;
    tiles.width = 40;
    tiles.height = 30;
    tiles.tile_rows = tiles.tile_columns = 8;
    tiles.left = tiles.right = tiles.up = tiles.down = 4;
    std::vector<int64_t> sums(40 * 30 * 3, 0);
    tiles.sums = sums.data();
    ASSERT_TRUE(tiles.Allocate());
    EXPECT_EQ(tiles.WindowWidth(), 16);
    EXPECT_EQ(tiles.WindowHeight(), 16);
    const int64_t big = std::numeric_limits<int32_t>::max() - 5;
    const std::vector<SDeposit> deposits = {
        {10, 10, {1, 2, 3}},
        {10, 10, {big, -big, 7}},             // still fits
        {10, 10, {big, -big, 7}},             // overflows the cell both ways
        {11, 12, {int64_t{1} << 40, -(int64_t{1} << 41), 0}}, // beyond 32 bits
        {4, 4, {5, 6, 7}},                    // the window's first cell
        {3, 4, {8, 9, 10}},                   // just outside it
        {39, 29, {11, 12, 13}},               // far outside
        {19, 19, {-1, -1, -1}},               // the window's last cell
    };
    std::vector<int64_t> expected(sums.size(), 0);
    for (int task = 0; task < 2; ++task) {
        CStreakWindow<3> window(tiles, task);
        window.Open(8, 8, 16, 16);
        for (const SDeposit &d : deposits) {
            window.Add(d.x, d.y, d.v);
            for (int c = 0; c < 3; ++c)
                expected[(static_cast<size_t>(d.y) * 40 + d.x) * 3 + c] += d.v[c];
        }
        window.Close();
    }
    EXPECT_EQ(sums, expected);
    // Closing leaves a clear window for the next tile.
    const int32_t *cells = tiles.Window(0);
    for (size_t i = 0; i < tiles.WindowValues(); ++i)
        ASSERT_EQ(cells[i], 0) << i;
}

TEST(StreakWindow, TilesCoverEverySeedOnceAtTheirStride)
{
    CEngineStateGuard guard;
    for (const int stride : {1, 2}) {
        for (const int threads : {1, 3}) {
            MP_UI_SetIdealThreadCount(threads);
            SStreakTiles tiles;
            tiles.width = 37;
            tiles.height = 29;
            tiles.stride = stride;
            tiles.tile_rows = 6;
            tiles.tile_columns = 10;
            std::vector<int64_t> sums(37 * 29, 0);
            tiles.sums = sums.data();
            ASSERT_TRUE(tiles.Allocate());
            TaskFuncParams params{};
            params.SetRange(0, 29);
            for (int task = 0; task < tiles.tasks; ++task) {
                params.SetPart(task, tiles.tasks);
                MP_ForStreakSeeds<1>(params, tiles, [](int x, int y, CStreakWindow<1> &window) {
                    const int64_t one = 1;
                    window.Add(x, y, &one);
                });
            }
            for (int y = 0; y < 29; ++y)
                for (int x = 0; x < 37; ++x)
                    ASSERT_EQ(sums[static_cast<size_t>(y) * 37 + x], x % stride == 0 && y % stride == 0 ? 1 : 0)
                        << x << "," << y << " stride " << stride << ", " << threads << " threads";
        }
    }
}

// The glows' tiles: 128 x 128 seeds where each block of the pass (about
// an eighth of the tile rows) still gives every task four tiles, 64 x 64
// otherwise; tiles set by hand are kept.
TEST(StreakWindow, LargeTilesOnlyWhereEveryTaskGetsFourTilesABlock)
{
    CEngineStateGuard guard;
    struct SCase
    {
        int width, height, tasks, side;
    };
    const SCase cases[] = {
        {4000, 6000, 8, 128},  // 24 MP, upright: 32 tiles across, 6 tile rows a block
        {6000, 4000, 15, 128}, // 47 across, 4 tile rows a block: 188 tiles
        {6000, 4000, 48, 64},  // 188 tiles for 48 tasks: fewer than four each
        {1224, 816, 15, 64},   // the preview: 10 tiles a block
        {1224, 816, 2, 128},   // 10 tiles for 2 tasks
        {1224, 816, 3, 64},    // 10 tiles for 3 tasks: fewer than four each
        {1, 1, 1, 64},
        {128, 128, 1, 64},     // one tile
        {512, 128, 1, 128},    // four tiles, one task
    };
    for (const SCase &c : cases)
        EXPECT_EQ(SStreakTiles::TileSide(c.width, c.height, c.tasks), c.side) << c.width << " x " << c.height << ", "
                                                                            << c.tasks << " tasks";
    // The preview's frame with the tiles given (0: chosen), allocated.
    const auto preview = [](SStreakTiles &tiles, int rows, int columns) {
        tiles.width = 1224;
        tiles.height = 816;
        tiles.channels = 1;
        tiles.tile_rows = rows;
        tiles.tile_columns = columns;
        return tiles.Allocate();
    };
    for (const int threads : {1, 15}) {
        MP_UI_SetIdealThreadCount(threads);
        SStreakTiles chosen, kept;
        ASSERT_TRUE(preview(chosen, 0, 0));
        EXPECT_EQ(chosen.tile_rows, threads == 1 ? 128 : 64);
        EXPECT_EQ(chosen.tile_columns, chosen.tile_rows);
        ASSERT_TRUE(preview(kept, 6, 10));
        EXPECT_EQ(kept.tile_rows, 6);
        EXPECT_EQ(kept.tile_columns, 10);
    }
}

// The tiles of frames much wider or taller than a window, narrower than a
// tile, or of one pixel, on one task and on three: deposits inside the
// window, left and right of it, above and below, values beyond 32 bits and
// cells that overflow, each summed once; the windows are clear afterwards.
TEST(StreakWindow, TilesOfFramesOfEveryShapeSumEveryDepositOnce)
{
    CEngineStateGuard guard;
    struct SShape
    {
        int width, height, tile, left, right, up, down;
    };
    const SShape shapes[] = {
        {203, 37, 8, 9, 3, 2, 4},   // windows of 20 columns, 26 tiles a tile row
        {1000, 9, 5, 40, 1, 1, 1},  // one row of tiles
        {13, 11, 4, 2, 2, 1, 1},    // tiles narrower than the others at the right and bottom
        {1, 1, 8, 4, 4, 4, 4},      // one pixel
        {530, 300, 128, 64, 64, 64, 64}, // the large tiles, part tiles at the right and bottom
        {300, 260, 0, 0, 0, 0, 0},  // the tiles and margins the glows take (0: kept)
    };
    const int64_t big = std::numeric_limits<int32_t>::max() - 3;
    for (const SShape &shape : shapes)
    for (const int threads : {1, 3}) {
        MP_UI_SetIdealThreadCount(threads);
        SStreakTiles tiles;
        tiles.width = shape.width;
        tiles.height = shape.height;
        if (shape.tile > 0) {
            tiles.tile_rows = tiles.tile_columns = shape.tile;
            tiles.left = shape.left;
            tiles.right = shape.right;
            tiles.up = shape.up;
            tiles.down = shape.down;
        }
        const size_t cells = static_cast<size_t>(shape.width) * shape.height;
        std::vector<int64_t> sums(cells * 3, 0), expected(sums.size(), 0);
        tiles.sums = sums.data();
        ASSERT_TRUE(tiles.Allocate());
        EXPECT_LE(tiles.WindowWidth(), shape.width);
        // Each seed's deposits: along a path to the left (past the left
        // margin), a step right, rows up and down, some large.
        const auto deposits = [&](int x, int y, auto add) {
            for (int k = 0; k < 24; ++k) {
                const int dx = -2 * k + (k % 3 == 0 ? 3 : 0), dy = (k % 5) - 2 + (k % 7 == 0 ? 2 * (k % 2) - 1 : 0) * 6;
                const int px = std::clamp(x + dx, 0, shape.width - 1), py = std::clamp(y + dy, 0, shape.height - 1);
                const int64_t v[3] = {k % 4 == 0 ? big : k + 1, k % 9 == 0 ? int64_t{1} << 35 : -(k + 2 * x),
                                      k % 6 == 1 ? -big : 3 * y + 1};
                add(px, py, v);
            }
        };
        TaskFuncParams params{};
        params.SetRange(0, shape.height);
        for (int task = 0; task < tiles.tasks; ++task) {
            params.SetPart(task, tiles.tasks);
            MP_ForStreakSeeds<3>(params, tiles, [&](int x, int y, CStreakWindow<3> &window) {
                deposits(x, y, [&](int px, int py, const int64_t *v) { window.Add(px, py, v); });
            });
        }
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x)
                deposits(x, y, [&](int px, int py, const int64_t *v) {
                    for (int c = 0; c < 3; ++c)
                        expected[(static_cast<size_t>(py) * shape.width + px) * 3 + c] += v[c];
                });
        EXPECT_EQ(sums, expected) << shape.width << " x " << shape.height << ", " << threads << " threads";
        for (int task = 0; task < tiles.tasks; ++task) {
            const int32_t *window = tiles.Window(task);
            ASSERT_EQ(std::count(window, window + tiles.WindowValues(), 0), static_cast<std::ptrdiff_t>(tiles.WindowValues()))
                << shape.width << " x " << shape.height << ", task " << task;
        }
    }
}

// The glow's sums become floats in place, in tasks over ranges that double
// after the first 2^20 values: every value is the sum over MP_GLOW_UNITS
// rounded once, at either end of each range, for any thread count, and the
// largest is found wherever it lies. The scaling that follows is the plain
// product a value.
TEST(GlowSums, BecomeTheirFloatsInPlaceAcrossEveryRange)
{
    CEngineStateGuard guard;
    constexpr size_t kFirst = size_t{1} << 20;
    const size_t counts[] = {0, 1, 7, kFirst - 1, kFirst, kFirst + 1, 2 * kFirst, 3 * kFirst + 7};
    for (const int threads : {1, 3, 8})
        for (const size_t count : counts)
            for (const bool largestLast : {false, true}) {
                SCOPED_TRACE(testing::Message() << count << " values, " << threads << " threads"
                                                << (largestLast ? ", largest last" : ", largest first"));
                MP_UI_SetIdealThreadCount(threads);
                std::vector<int64_t> sums(count);
                uint64_t state = 0x9e3779b97f4a7c15u + count;
                for (size_t i = 0; i < count; ++i) {
                    state = state * 6364136223846793005u + 1442695040888963407u;
                    sums[i] = static_cast<int64_t>(state >> (14 + (state & 15))); // 2^34 .. 2^50
                }
                if (count > 0)
                    sums[largestLast ? count - 1 : 0] = int64_t{1} << 52;
                std::vector<float> expected(count);
                float largest = 0.0f;
                for (size_t i = 0; i < count; ++i) {
                    expected[i] = static_cast<float>(static_cast<double>(sums[i]) / MP_GLOW_UNITS);
                    largest = std::max(largest, expected[i]);
                }
                EXPECT_EQ(MP_GlowSumsToFloat(sums.data(), count), largest);
                const auto *values = reinterpret_cast<float *>(sums.data());
                size_t wrong = 0;
                for (size_t i = 0; i < count; ++i)
                    wrong += values[i] != expected[i];
                EXPECT_EQ(wrong, 0u);
                auto *scaled = reinterpret_cast<float *>(sums.data());
                MP_ScaleGlow(scaled, count, 0.37f);
                for (size_t i = 0; i < count; ++i)
                    wrong += scaled[i] != expected[i] * 0.37f;
                EXPECT_EQ(wrong, 0u);
            }
}

// Tasks that run at once, each adding to the same rows of the shared sums
// (windows that overlap, deposits outside them, cells that overflow) while
// the others close their windows into those rows: every deposit is summed
// once. The rows' locks keep the additions apart (the ThreadSanitizer build
// sees any that are not).
TEST(StreakWindow, TasksAtOnceOnTheSameRowsLoseNoDeposit)
{
    CEngineStateGuard guard;
    MP_UI_SetIdealThreadCount(6);
    constexpr int w = 90, h = 12;
    SStreakTiles tiles;
    tiles.width = w;
    tiles.height = h;
    tiles.tile_rows = 2;
    tiles.tile_columns = 6;
    tiles.left = tiles.right = 5;
    tiles.up = tiles.down = 1;
    std::vector<int64_t> sums(static_cast<size_t>(w) * h * 3, 0), expected(sums.size(), 0);
    tiles.sums = sums.data();
    ASSERT_TRUE(tiles.Allocate());
    ASSERT_EQ(tiles.tasks, 6);
    const int64_t big = std::numeric_limits<int32_t>::max() - 7;
    const auto deposits = [&](int x, int y, auto add) {
        for (int k = 0; k < 60; ++k) {
            const int px = (x + 7 * k) % w, py = (y + k) % h;
            const int64_t v[3] = {k % 11 == 0 ? big : k + 1, -(x + k), k % 13 == 0 ? int64_t{1} << 36 : y + 2};
            add(px, py, v);
        }
    };
    for (int repeat = 0; repeat < 20; ++repeat) {
        tiles.next.store(0);
        std::vector<std::thread> tasks;
        for (int task = 0; task < tiles.tasks; ++task)
            tasks.emplace_back([&, task] {
                TaskFuncParams params{};
                params.SetRange(0, h);
                params.SetPart(task, tiles.tasks);
                MP_ForStreakSeeds<3>(params, tiles, [&](int x, int y, CStreakWindow<3> &window) {
                    deposits(x, y, [&](int px, int py, const int64_t *v) { window.Add(px, py, v); });
                });
            });
        for (std::thread &t : tasks)
            t.join();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                deposits(x, y, [&](int px, int py, const int64_t *v) {
                    for (int c = 0; c < 3; ++c)
                        expected[(static_cast<size_t>(py) * w + px) * 3 + c] += v[c];
                });
        ASSERT_EQ(sums, expected) << "round " << repeat;
    }
}

// The lanes stand for the one-streak loops: the same bits for the glows
// that use them, on pictures of odd sizes whose streaks end at every border,
// with and without regions.
TEST(StreakLanes, SamePicturesAsOneStreakAtATime)
{
    CEngineStateGuard guard;
    if (!MP_StreakLanesAvailable(64, 64))
        GTEST_SKIP() << "no streak lanes on this processor";
    struct Case
    {
        const char *kernel;
        int w, h;
        bool regions;
    };
    for (const Case c : {Case{"MP_calcPixelKirlian", 83, 61, false}, Case{"MP_calcPixelKirlian", 150, 9, true},
                         Case{"MP_calcPixelFire", 83, 61, false}, Case{"MP_calcPixelFire", 40, 130, true},
                         Case{"MP_calcPixelSmoke", 83, 61, false}}) {
        const CPicture src = PhotoLikePicture(c.w, c.h);
        MP_Params p;
        OperatorEntry(c.kernel).active(&p);
        if (c.regions) { // an ellipse over the left half (the region row follows the layer row)
            const float ellipse[8] = {1.0f, 0.2f, 0.3f, 0.5f, 0.4995f, 1.0f, 0.25f, 0.5f};
            std::copy(std::begin(ellipse), std::end(ellipse), p.p[OperatorEntry(c.kernel).layerRow + 1]);
        }
        for (const int threads : {1, 8}) {
            MP_UI_SetIdealThreadCount(threads);
            CPicture lanes(c.w, c.h), single(c.w, c.h);
            MP_Params first = p, second = p; // a run prepares its record's regions in place
            ASSERT_EQ(RunOperator(c.kernel, src, lanes, first), 0);
            MP_SetStreakLanes(false);
            const int result = RunOperator(c.kernel, src, single, second);
            MP_SetStreakLanes(true);
            ASSERT_EQ(result, 0);
            EXPECT_FALSE(lanes == src) << c.kernel;
            EXPECT_TRUE(lanes == single) << c.kernel << " " << c.w << "x" << c.h << ", " << threads << " threads";
        }
    }
}

// The settings the glows are timed with (bench/markpresets.h) trace their
// streaks on the lanes, with the pictures of one streak at a time; Kirlian's
// curved streaks, fire's flames and smoke's trails all take them.
TEST(StreakLanes, PresetSettingsTraceOnTheLanes)
{
    CEngineStateGuard guard;
    if (!MP_StreakLanesAvailable(64, 64))
        GTEST_SKIP() << "no streak lanes on this processor";
    struct Case
    {
        const char *preset;
        float scale; // the record's preview scaling factor
    };
    for (const Case c : {Case{"Kirlian-preset", 1.0f}, Case{"Kirlian-preset", 0.25f}, Case{"Fire-preset", 1.0f},
                         Case{"Smoke-preset", 1.0f}}) {
        const auto preset = std::find_if(ArtisticPresets().begin(), ArtisticPresets().end(),
                                         [&](const SArtisticPreset &a) { return std::string(a.name) == c.preset; });
        ASSERT_NE(preset, ArtisticPresets().end()) << c.preset;
        const CPicture src = PhotoLikePicture(97, 71);
        MP_Params p;
        MP_InitOperatorRecord(&p, c.scale);
        preset->settings(p);
        MP_UI_SetIdealThreadCount(3);
        CPicture lanes(src.width, src.height), single(src.width, src.height);
        MP_Params first = p, second = p;
        const int64_t before = MP_StreakLaneTiles();
        ASSERT_EQ(RunOperator(preset->kernel, src, lanes, first), 0);
        const int64_t traced = MP_StreakLaneTiles() - before;
        MP_SetStreakLanes(false);
        const int result = RunOperator(preset->kernel, src, single, second);
        const int64_t tracedOff = MP_StreakLaneTiles() - before - traced;
        MP_SetStreakLanes(true);
        ASSERT_EQ(result, 0);
        EXPECT_GT(traced, 0) << c.preset << " at scale " << c.scale;
        EXPECT_EQ(tracedOff, 0) << c.preset;
        EXPECT_FALSE(lanes == src) << c.preset;
        EXPECT_TRUE(lanes == single) << c.preset << " at scale " << c.scale;
    }
}

// The five glows at the settings they are timed with, on pictures from a
// single pixel and one-pixel-wide strips up to a few hundred pixels, with 1,
// 3 and 8 threads, on the lanes and off them: the checksums were taken
// before the lanes' deposit log, their 32-bit held sums and their loads
// were tuned (fire's, SoftKirlian's and FluidKirlian's once their streaks
// ran in fixed point), and each faster step must give the same bits.
TEST(StreakLanes, PresetPicturesKeepTheirEarlierChecksums)
{
    CEngineStateGuard guard;
    struct SSize
    {
        int width, height;
    };
    constexpr SSize kSizes[] = {{1, 1}, {9, 1}, {1, 9}, {2, 33}, {11, 3}, {67, 45}, {203, 130}};
    struct SPinned
    {
        const char *preset;
        uint64_t checksum[std::size(kSizes)];
    };
    const SPinned pinned[] = {
        {"Kirlian-preset", {16703431574626387754ull, 13626045542259961918ull, 5964136238972943829ull, 6732752892873331743ull,
          3497004404716099510ull, 1900951639705793857ull, 3087128854533452166ull}},
        {"SoftKirlian-preset", {14841631806670552793ull, 6434452908065798593ull, 16634170426472595250ull, 3576461879811128670ull,
          9023041306163827806ull, 1556544209832705863ull, 10711640927594066544ull}},
        {"FluidKirlian-preset", {14841631806670552793ull, 1271626808899789627ull, 7297431237055233612ull, 11143862249012140959ull,
          5407673381072003649ull, 4823126893813037814ull, 9005891130231376815ull}},
        {"Smoke-preset", {14841631806670552793ull, 9465520468852624723ull, 11653916083061773187ull, 3440189983373543316ull,
          15636033788558035666ull, 14235479740635272181ull, 5306450236553279338ull}},
        {"Fire-preset", {14841631806670552793ull, 6437748762875287292ull, 11653916083061773187ull, 3023039175455613103ull,
          12022357456505835941ull, 14792310855101732127ull, 713609496798094743ull}},
    };
    for (const SPinned &c : pinned) {
        const auto preset = std::find_if(ArtisticPresets().begin(), ArtisticPresets().end(),
                                         [&](const SArtisticPreset &a) { return std::string(a.name) == c.preset; });
        ASSERT_NE(preset, ArtisticPresets().end()) << c.preset;
        for (size_t s = 0; s < std::size(kSizes); ++s) {
            const CPicture src = PhotoLikePicture(kSizes[s].width, kSizes[s].height);
            for (const int threads : {1, 3, 8})
                for (const bool onLanes : {true, false}) {
                    SCOPED_TRACE(testing::Message() << c.preset << ", " << kSizes[s].width << " x " << kSizes[s].height
                                                    << ", " << threads << " threads, "
                                                    << (onLanes ? "lanes" : "lanes off"));
                    MP_Params p;
                    MP_InitOperatorRecord(&p, 1.0f);
                    preset->settings(p);
                    MP_UI_SetIdealThreadCount(threads);
                    MP_SetStreakLanes(onLanes);
                    CPicture dst(src.width, src.height);
                    const int result = RunOperator(preset->kernel, src, dst, p);
                    MP_SetStreakLanes(true);
                    ASSERT_EQ(result, 0);
                    EXPECT_EQ(PictureChecksum(dst), c.checksum[s]);
                }
        }
    }
}

// A streak's deposit at (ix, iy), its colour times its weight, then the
// weight's decay and the colour's step.
void addStep(CStreakWindow<3> &window, int ix, int iy, SStreakStart &s, float &wt, float delta)
{
    const int64_t v[3] = {MP_GlowUnits(s.colour[0] * wt), MP_GlowUnits(s.colour[1] * wt),
                          MP_GlowUnits(s.colour[2] * wt)};
    window.Add(ix, iy, v);
    wt *= delta;
    for (int c = 0; c < 3; ++c)
        s.colour[c] += s.step[c];
}

// A flame in fixed point: positions and velocities in 2^-15 pixels, the
// deposit at the position's pixel, then the bend less 32767 added to the
// velocity and the velocity to the position, x first; a negative position
// or one past the frame ends the flame.
void traceFixedOneByOne(const SStreakFlow &flow, CStreakWindow<3> &window, SStreakStart &s)
{
    int px = MP_FixedValue(s.px), py = MP_FixedValue(s.py), vx = MP_FixedValue(s.vx), vy = MP_FixedValue(s.vy);
    float wt = flow.a0;
    for (int i = 0; i < s.N; ++i) {
        const int ix = px / 32768, iy = py / 32768;
        addStep(window, ix, iy, s, wt, flow.delta);
        if (i + 1 == s.N)
            return;
        const uint32_t bend = flow.bends[static_cast<size_t>(iy) * flow.width + ix];
        vx += static_cast<int>(bend >> 16) - 32767;
        px += vx;
        if (px < 0 || px / 32768 >= flow.width)
            return;
        vy += static_cast<int>(bend & 0xffff) - 32767;
        py += vy;
        if (py < 0 || py / 32768 >= flow.height)
            return;
    }
}

// A start in floats made a fixed-point flame's, as fire starts them: at its
// pixel's corner, in 2^-15 pixels (so flames of the first row and column
// start at 0), the velocity in 2^-15 pixels a step.
void makeFixed(SStreakStart &s)
{
    s.px = MP_FixedLane(static_cast<int>(s.px) * 32768);
    s.py = MP_FixedLane(static_cast<int>(s.py) * 32768);
    s.vx = MP_FixedLane(static_cast<int>(s.vx * 32767.0f));
    s.vy = MP_FixedLane(static_cast<int>(s.vy * 32767.0f));
}

// Gradient data made the bends of fixed-point flames: 32767 plus the
// value's distance from 32767 divided by divisor.
std::vector<uint32_t> fixedBends(const std::vector<uint32_t> &bends, int divisor)
{
    std::vector<uint32_t> fixed(bends.size());
    const auto bend = [&](uint32_t g) { return static_cast<uint32_t>(32767 + (static_cast<int>(g) - 32767) / divisor); };
    for (size_t i = 0; i < bends.size(); ++i)
        fixed[i] = bend(bends[i] & 0xffff) | bend(bends[i] >> 16) << 16;
    return fixed;
}

// The curved streak rule one streak at a time, the acceleration from the
// flow's table or its gradient data (fixed: fire's fixed-point rule), for
// the lanes to be held against.
template <typename Start>
void traceOneByOne(const SStreakFlow &flow, CStreakWindow<3> &window, int x0, int y0, int x1, int y1, Start start)
{
    const int w = flow.width, h = flow.height;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            SStreakStart s;
            if (!start(x, y, s))
                continue;
            if (flow.fixed) {
                traceFixedOneByOne(flow, window, s);
                continue;
            }
            float px = s.px, py = s.py, vx = s.vx, vy = s.vy, wt = flow.a0;
            for (int i = 0; i < s.N; ++i) {
                const int ix = static_cast<int>(px), iy = static_cast<int>(py);
                addStep(window, ix, iy, s, wt, flow.delta);
                if (i + 1 == s.N)
                    break;
                const size_t cell = static_cast<size_t>(iy) * w + ix;
                float ax, ay;
                if (flow.table) {
                    ax = flow.table[cell * 2];
                    ay = flow.table[cell * 2 + 1];
                } else {
                    const int g0 = static_cast<int>(flow.bends[cell] & 0xffff), g2 = static_cast<int>(flow.bends[cell] >> 16);
                    ax = (g2 - 32767) * flow.gain / 65535.0f;
                    ay = (g0 - 32767) * flow.gain / 65535.0f;
                }
                vx += ax;
                px += vx;
                if (!(px > -1.0f) || static_cast<int>(px) > w - 1)
                    break;
                vy += ay;
                py += vy;
                if (!(py > -1.0f) || static_cast<int>(py) > h - 1)
                    break;
            }
        }
}

// Accelerations from a table ((-500 .. 500) / divisor per value) and from
// gradient data whose g0 and g2 run over the whole 16-bit range.
void fillAccelerations(std::vector<float> &table, std::vector<uint32_t> &bends, float divisor)
{
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(static_cast<int>((i * 2654435761u) % 1001) - 500) / divisor;
    for (size_t i = 0; i < bends.size(); ++i)
        bends[i] = static_cast<uint32_t>((3 * i * 40503u) % 65536) | static_cast<uint32_t>(((3 * i + 2) * 40503u) % 65536) << 16;
}

// Every tile of the frame on every task of tiles, its streaks on the lanes
// or one at a time.
template <typename Start>
void traceTiles(const SStreakFlow &flow, SStreakTiles &tiles, bool onLanes, Start start)
{
    TaskFuncParams params{};
    params.SetRange(0, tiles.height);
    for (int task = 0; task < tiles.tasks; ++task) {
        params.SetPart(task, tiles.tasks);
        MP_ForStreakTiles<3>(params, tiles, [&](CStreakWindow<3> &window, int x0, int y0, int x1, int y1) {
            if (onLanes)
                MP_TraceStreakLanes<false>(flow, window, x0, y0, x1, y1, 1, start);
            else
                traceOneByOne(flow, window, x0, y0, x1, y1, start);
        });
    }
}

#if MP_STREAK_LANES
// Curved streaks on the lanes against the one-streak rule, on a table whose
// every cell pushes differently: short streaks (1 to 5 steps) fast enough to
// cross a cell almost every step, so lanes end in a cell they have just
// entered and take a seed that starts in that very cell; a lane keeps a
// cell's acceleration only while it stays there.
TEST(StreakLanes, ShortFastStreaksReadEachCellsAcceleration)
{
    CEngineStateGuard guard;
    if (!MP_StreakLanesAvailable(64, 64))
        GTEST_SKIP() << "no streak lanes on this processor";
    constexpr int w = 40, h = 30;
    std::vector<float> table(static_cast<size_t>(w) * h * 2);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<float>(static_cast<int>((i * 2654435761u) % 1001) - 500) / 1250.0f; // -0.4 .. 0.4
    SStreakFlow flow;
    flow.width = w;
    flow.height = h;
    flow.a0 = 0.5f;
    flow.delta = 0.9f;
    flow.table = table.data();
    const auto start = [](int x, int y, SStreakStart &s) {
        if ((x * 5 + y * 3) % 11 == 0)
            return false; // a seed without streak
        s.N = 1 + (x * 7 + y * 3) % 5;
        s.px = static_cast<float>(x);
        s.py = static_cast<float>(y);
        s.vx = 0.55f + 0.15f * static_cast<float>((x + 2 * y) % 4);
        s.vy = 0.3f * static_cast<float>((x * y) % 3 - 1);
        for (int c = 0; c < 3; ++c) {
            s.colour[c] = 0.1f + 0.2f * static_cast<float>((x + y + c) % 5);
            s.step[c] = 0.01f * static_cast<float>(c + 1);
        }
        return true;
    };
    struct Tile
    {
        int x0, y0, x1, y1;
    };
    for (const Tile t : {Tile{0, 0, w, h}, Tile{5, 3, 33, 29}, Tile{39, 0, 40, 30}}) {
        std::vector<int64_t> lanes(static_cast<size_t>(w) * h * 3, 0), single(lanes.size(), 0);
        for (const bool onLanes : {true, false}) {
            SStreakTiles tiles;
            tiles.width = w;
            tiles.height = h;
            tiles.sums = onLanes ? lanes.data() : single.data();
            ASSERT_TRUE(tiles.Allocate());
            CStreakWindow<3> window(tiles, 0);
            window.Open(t.x0, t.y0, t.x1, t.y1);
            if (onLanes) {
                MP_TraceStreakLanes<false>(flow, window, t.x0, t.y0, t.x1, t.y1, 1, start);
            } else {
                traceOneByOne(flow, window, t.x0, t.y0, t.x1, t.y1, start);
            }
            window.Close();
        }
        EXPECT_NE(lanes, std::vector<int64_t>(lanes.size(), 0));
        EXPECT_EQ(lanes, single) << "tile " << t.x0 << "," << t.y0 << " .. " << t.x1 << "," << t.y1;
    }
}

// Heavy deposits on the lanes against the one-streak rule, in windows with
// small margins: streaks that stay in one cell for many steps (held sums
// beyond 32 bits), many streaks through the same cells (window cells beyond
// 32 bits), streaks that leave the window, and enough deposits to fill the
// deposit log many times over; the acceleration from a table (Kirlian) and
// from the gradient data (fire); resting flames whose every deposit is
// logged, thousands of them to each cell, whose cells pass 32 bits.
TEST(StreakLanes, HeavyDepositsAreSummedWholeInAndOutsideTheWindow)
{
    CEngineStateGuard guard;
    if (!MP_StreakLanesAvailable(64, 64))
        GTEST_SKIP() << "no streak lanes on this processor";
    constexpr int w = 37, h = 29;
    const size_t pixels = static_cast<size_t>(w) * h;
    std::vector<float> still(pixels * 2, 0.0f), table(pixels * 2);
    std::vector<uint32_t> bends(pixels), flat(pixels, 32767u | 32767u << 16);
    fillAccelerations(table, bends, 20000.0f);
    struct SCase
    {
        const char *name;
        const float *table;
        const uint32_t *bends;
        float vx, vy;
        int N;
        float a0; // 30: 30 2^24 units a deposit, a few in one cell pass 32 bits
        bool fixed = false;
    };
    const std::vector<uint32_t> fixedFire = fixedBends(bends, 64);
    const SCase cases[] = {
        {"resting streaks", still.data(), nullptr, 0.0f, 0.0f, 40, 30.0f},
        {"slow curved streaks", table.data(), nullptr, 0.05f, -0.03f, 300, 30.0f},
        {"fire's streaks", nullptr, bends.data(), -0.8f, 0.1f, 200, 30.0f},
        {"resting flames", nullptr, flat.data(), 0.0f, 0.0f, 12000, 0.05f},
        {"fire's fixed-point flames", nullptr, fixedFire.data(), -0.8f, 0.1f, 200, 30.0f, true},
        {"resting fixed-point flames", nullptr, flat.data(), 0.0f, 0.0f, 12000, 0.05f, true},
    };
    for (const SCase &c : cases) {
        SStreakFlow flow;
        flow.width = w;
        flow.height = h;
        flow.a0 = c.a0;
        flow.delta = 1.0f;
        flow.table = c.table;
        flow.bends = c.bends;
        flow.gain = 0.3f;
        flow.fixed = c.fixed;
        const auto start = [&](int x, int y, SStreakStart &s) {
            if ((x + 2 * y) % 7 == 0)
                return false;
            s.N = c.N - (x * 3 + y) % 9;
            s.px = static_cast<float>(x) + 0.5f;
            s.py = static_cast<float>(y) + 0.5f;
            s.vx = c.vx;
            s.vy = c.vy * static_cast<float>((x + y) % 3 - 1);
            for (int ch = 0; ch < 3; ++ch) {
                s.colour[ch] = 1.0f - 0.1f * static_cast<float>(ch);
                s.step[ch] = 0.0f;
            }
            if (c.fixed)
                makeFixed(s);
            return true;
        };
        std::vector<int64_t> lanes(pixels * 3, 0), single(lanes.size(), 0);
        for (const bool onLanes : {true, false}) {
            SStreakTiles tiles;
            tiles.width = w;
            tiles.height = h;
            tiles.left = tiles.right = tiles.up = tiles.down = 3;
            tiles.sums = onLanes ? lanes.data() : single.data();
            ASSERT_TRUE(tiles.Allocate());
            CStreakWindow<3> window(tiles, 0);
            window.Open(10, 8, 30, 20);
            if (onLanes)
                MP_TraceStreakLanes<false>(flow, window, 10, 8, 30, 20, 1, start);
            else
                traceOneByOne(flow, window, 10, 8, 30, 20, start);
            window.Close();
        }
        EXPECT_GT(*std::max_element(single.begin(), single.end()), int64_t{1} << 33) << c.name;
        EXPECT_EQ(lanes, single) << c.name;
    }
}
// The lanes through the tiles of a frame much wider than the windows (small
// margins, so most deposits leave the window), on one task and on three,
// against the one-streak rule; flames from the gradient data (every deposit
// logged) and curved streaks from a table (held sums).
TEST(StreakLanes, TilesAcrossAWideFrameGiveTheOneStreakSums)
{
    CEngineStateGuard guard;
    if (!MP_StreakLanesAvailable(64, 64))
        GTEST_SKIP() << "no streak lanes on this processor";
    constexpr int w = 300, h = 21;
    const size_t pixels = static_cast<size_t>(w) * h;
    std::vector<float> table(pixels * 2);
    std::vector<uint32_t> bends(pixels);
    fillAccelerations(table, bends, 10000.0f);
    const std::vector<uint32_t> fixed = fixedBends(bends, 300);
    bool makeStartsFixed = false;
    const auto start = [&](int x, int y, SStreakStart &s) {
        if ((x + 3 * y) % 5 == 0)
            return false;
        s.N = 20 + (x * 7 + y) % 60;
        s.px = static_cast<float>(x) + 0.25f;
        s.py = static_cast<float>(y) + 0.5f;
        s.vx = -0.8f - 0.1f * static_cast<float>(x % 4);
        s.vy = 0.2f * static_cast<float>((x + y) % 3 - 1);
        for (int c = 0; c < 3; ++c) {
            s.colour[c] = 0.9f - 0.2f * static_cast<float>(c);
            s.step[c] = -0.001f * static_cast<float>(c + 1);
        }
        if (makeStartsFixed)
            makeFixed(s);
        return true;
    };
    enum EFlow
    {
        kGradient,
        kTable,
        kFixed
    };
    const char *const flowNames[] = {"gradient data", "table", "fixed point"};
    for (const EFlow from : {kGradient, kTable, kFixed})
    for (const int threads : {1, 3}) {
        MP_UI_SetIdealThreadCount(threads);
        SStreakFlow flow;
        flow.width = w;
        flow.height = h;
        flow.a0 = 0.7f;
        flow.delta = 0.995f;
        flow.table = from == kTable ? table.data() : nullptr;
        flow.bends = from == kFixed ? fixed.data() : bends.data();
        flow.gain = 0.2f;
        flow.fixed = from == kFixed;
        makeStartsFixed = flow.fixed;
        std::vector<int64_t> lanes(pixels * 3, 0), single(lanes.size(), 0);
        for (const bool onLanes : {true, false}) {
            SStreakTiles tiles;
            tiles.width = w;
            tiles.height = h;
            tiles.tile_rows = tiles.tile_columns = 8;
            tiles.left = 6;
            tiles.right = 2;
            tiles.up = tiles.down = 2;
            tiles.sums = onLanes ? lanes.data() : single.data();
            ASSERT_TRUE(tiles.Allocate());
            ASSERT_EQ(tiles.WindowWidth(), 16);
            traceTiles(flow, tiles, onLanes, start);
        }
        EXPECT_NE(lanes, std::vector<int64_t>(lanes.size(), 0));
        EXPECT_EQ(lanes, single) << flowNames[from] << ", " << threads << " threads";
    }
}

// Streaks of 1 to 700 steps (so lanes end at every step and take the next
// seeds), seeds without streak among them, in tiles of 16 x 16 seeds on one
// task and three, and in a 40 x 32 tile in a window of an 8 x 8 tiling,
// against the one-streak rule; flames from the gradient data (every deposit
// logged) and curved streaks from a table (held sums).
TEST(StreakLanes, StreaksOfManyLengthsGiveTheOneStreakSums)
{
    CEngineStateGuard guard;
    if (!MP_StreakLanesAvailable(64, 64))
        GTEST_SKIP() << "no streak lanes on this processor";
    constexpr int w = 96, h = 64;
    const size_t pixels = static_cast<size_t>(w) * h;
    std::vector<float> table(pixels * 2);
    std::vector<uint32_t> bends(pixels);
    fillAccelerations(table, bends, 500000.0f);
    const std::vector<uint32_t> fixed = fixedBends(bends, 8000);
    bool makeStartsFixed = false;
    const auto start = [&](int x, int y, SStreakStart &s) {
        if ((x + y) % 9 == 0)
            return false;
        s.N = 1 + (x * 131 + y * 71) % 700;
        s.px = static_cast<float>(x) + 0.5f;
        s.py = static_cast<float>(y) + 0.5f;
        s.vx = 0.05f * static_cast<float>((x + 3 * y) % 5 - 2);
        s.vy = 0.04f * static_cast<float>((2 * x + y) % 5 - 2);
        for (int c = 0; c < 3; ++c) {
            s.colour[c] = 0.3f + 0.2f * static_cast<float>((x + y + c) % 4);
            s.step[c] = -0.0002f * static_cast<float>(c + 1);
        }
        if (makeStartsFixed)
            makeFixed(s);
        return true;
    };
    enum EFlow
    {
        kGradient,
        kTable,
        kFixed
    };
    const char *const flowNames[] = {"gradient data", "table", "fixed point"};
    for (const EFlow from : {kGradient, kTable, kFixed}) {
        SStreakFlow flow;
        flow.width = w;
        flow.height = h;
        flow.a0 = 0.5f;
        flow.delta = 0.999f;
        flow.table = from == kTable ? table.data() : nullptr;
        flow.bends = from == kFixed ? fixed.data() : bends.data();
        flow.gain = 0.002f;
        flow.fixed = from == kFixed;
        makeStartsFixed = flow.fixed;
        const std::string name = flowNames[from];
        for (const int threads : {1, 3}) {
            MP_UI_SetIdealThreadCount(threads);
            std::vector<int64_t> lanes(pixels * 3, 0), single(lanes.size(), 0);
            for (const bool onLanes : {true, false}) {
                SStreakTiles tiles;
                tiles.width = w;
                tiles.height = h;
                tiles.tile_rows = tiles.tile_columns = 16;
                tiles.left = tiles.right = tiles.up = tiles.down = 8;
                tiles.sums = onLanes ? lanes.data() : single.data();
                ASSERT_TRUE(tiles.Allocate());
                traceTiles(flow, tiles, onLanes, start);
            }
            EXPECT_NE(lanes, std::vector<int64_t>(lanes.size(), 0));
            EXPECT_EQ(lanes, single) << name << ", " << threads << " threads";
        }
        // A 40 x 32 tile in a window of an 8 x 8 tiling.
        std::vector<int64_t> lanes(pixels * 3, 0), single(lanes.size(), 0);
        for (const bool onLanes : {true, false}) {
            MP_UI_SetIdealThreadCount(1);
            SStreakTiles tiles;
            tiles.width = w;
            tiles.height = h;
            tiles.tile_rows = tiles.tile_columns = 8;
            tiles.sums = onLanes ? lanes.data() : single.data();
            ASSERT_TRUE(tiles.Allocate());
            CStreakWindow<3> window(tiles, 0);
            window.Open(30, 20, 70, 52);
            if (onLanes)
                MP_TraceStreakLanes<false>(flow, window, 30, 20, 70, 52, 1, start);
            else
                traceOneByOne(flow, window, 30, 20, 70, 52, start);
            window.Close();
        }
        EXPECT_NE(lanes, std::vector<int64_t>(lanes.size(), 0));
        EXPECT_EQ(lanes, single) << name << ", a tile larger than the tiling's";
    }
}
#endif

} // namespace
