// Film grain: the amplitudes and colour factors of the three grain operators,
// the added grain's position hash, repeatability, held sliders and the
// analogue grain's texture slots.
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/artistic/MP_calccl_artistic.h"
#include "tests/support/operatorkit.h"
#include "tools/texturemaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace testsupport;

class Grain : public COperatorTest
{
protected:
    void TearDown() override
    {
        COperatorTest::TearDown();
        // The kit fills the grain slots again when it next needs them.
        for (int slot = 900; slot <= 917; ++slot)
            MP_UI_FreeTextureData(slot);
    }

    // Runs by kernel name without the kit's texture filling.
    int runBare(const char *kernel, const CPicture &src, CPicture &dst)
    {
        return MP_UI_executeKernel(kernel, static_cast<unsigned>(src.width), static_cast<unsigned>(src.height),
                                   src.data(), dst.data(), 6, 6, &m_params, -1, 0.0f, 1.0f);
    }
};

TEST(GrainAmplitude, AddedGrainGrowsWithTheLongSide)
{
    struct Case
    {
        int width, height;
        float amount;
        int amplitude;
    };
    const Case cases[] = {
        {4000, 1, 1.0f, 32767}, // the full amplitude at 4000 pixels
        {1, 4000, 1.0f, 32767}, {6000, 4000, 1.0f, 32767}, {2000, 10, 1.0f, 16384},
        {4000, 1, 0.0f, 1},     // strength 0 still leaves noise of -1 and 0
        {4000, 1, 10.0f, 32767}, {4000, 1, std::numeric_limits<float>::quiet_NaN(), 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MP_AddGrainAmplitude(c.width, c.height, c.amount), c.amplitude)
            << c.width << "x" << c.height << " " << c.amount;
}

TEST(GrainAmplitude, SmallAddedGrainIsBlurredWithMoreBits)
{
    const std::pair<int, int> cases[] = {{1, 0}, {2, 8}, {164, 7}, {255, 7}, {256, 6}, {16383, 1}, {16384, 0},
                                         {32767, 0}};
    for (const auto &[amplitude, shift] : cases) {
        EXPECT_EQ(MP_AddGrainNoiseShift(amplitude), shift) << amplitude;
        EXPECT_LE(amplitude << shift, 32767);
    }
}

TEST(GrainAmplitude, FractalGrainSharesItOverTheOctaves)
{
    EXPECT_EQ(MP_FractalGrainAmplitude(1.0f, 0), 32767); // below 0.02 octaves: one level, t / 1
    EXPECT_EQ(MP_FractalGrainAmplitude(1.0f, 4), 32767 / 3);
    EXPECT_EQ(MP_FractalGrainAmplitude(0.0f, 0), 1);
}

TEST(GrainAmplitude, AnalogueColourFactorsAreDividedByTheLargest)
{
    struct Case
    {
        float in[3];
        float out[3];
    };
    const Case cases[] = {
        {{0.5f, 0.25f, 0.1f}, {1.0f, 0.5f, 0.2f}},
        {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
        {{0.0f, 0.8f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{2.0f, 1.0f, 0.5f}, {1.0f, 1.0f, 0.5f}}, // held to 0..1 first
    };
    for (const Case &c : cases) {
        MP_Params p;
        MP_ClearParams(&p);
        for (int i = 0; i < 3; ++i)
            p.p[5][2 + i] = c.in[i];
        float factors[3];
        MP_AnalogGrainColourFactors(&p, factors);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(factors[i], c.out[i]) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    }
}

// The noise of pixel (x, y) is a fixed function of its position and the
// engine seed: ((q 2a) >> 15) - a of the hash q.
TEST_F(Grain, AddedNoiseIsTheHashOfThePosition)
{
    const int seed = MP_UI_GetRandomSeed();
    MP_UI_SetRandomSeed(0x5EED1234);
    const int width = 37, height = 5;
    std::vector<int16_t> noise(static_cast<size_t>(width) * height, 99);
    for (const int a : {1, 300, 32767}) {
        STaskParamsV block;
        block.width = width;
        block.height = height;
        block.noise = noise.data();
        block.amplitude = a;
        TaskFuncParams params = MP_MakeTaskParams(&block, &m_params);
        params.SetRange(0, height);
        MP_TaskPre2_calcPixelAddGrain(params);
        for (uint32_t y = 0; y < static_cast<uint32_t>(height); ++y)
            for (uint32_t x = 0; x < static_cast<uint32_t>(width); ++x) {
                const uint32_t u = 7u * y + 236u + x * (y + 17u);
                const uint32_t v = 667927u * y + 12639234u + x * (51379u * y + 565169u);
                const uint32_t h = u * v + 0x5EED1234u * 2134756169u;
                const int q = static_cast<int>((h >> 16) & 0x7FFF);
                const int expected = ((q * 2 * a) >> 15) - a;
                ASSERT_EQ(noise[y * width + x], expected) << x << "," << y << " a " << a;
                ASSERT_GE(expected, -a);
                ASSERT_LT(expected, a);
            }
    }
    MP_UI_SetRandomSeed(seed);
}

TEST_F(Grain, AddedGrainRepeatsForOneSeedAndLeavesItAlone)
{
    // Long enough for the grain's amplitude, which grows with the picture's
    // long side, to stand above the blur's fixed-point step.
    const CPicture src = PhotoLikePicture(400, 8);
    const int seed = MP_UI_GetRandomSeed();
    MP_UI_SetRandomSeed(0x12345678);
    OperatorEntry("MP_calcPixelAddGrain").active(&m_params);
    const CPicture first = run("MP_calcPixelAddGrain", src);
    EXPECT_EQ(MP_UI_GetRandomSeed(), 0x12345678);
    OperatorEntry("MP_calcPixelAddGrain").active(&m_params);
    EXPECT_TRUE(run("MP_calcPixelAddGrain", src) == first);
    MP_UI_SetRandomSeed(0x7654321);
    OperatorEntry("MP_calcPixelAddGrain").active(&m_params);
    EXPECT_FALSE(run("MP_calcPixelAddGrain", src) == first);
    MP_UI_SetRandomSeed(seed);
}

// Strength 0: amplitude 1, noise of -1 and 0 before the blur. The blur's
// means of so small a noise truncate to 0 for either sign, so the picture
// stays as it was.
TEST_F(Grain, AddedGrainAtStrengthZeroLeavesThePicture)
{
    // By kernel name without the pipeline's test that skips a grain of
    // strength 0 altogether.
    const CPicture src = PhotoLikePicture(61, 23);
    OperatorEntry("MP_calcPixelAddGrain").active(&m_params);
    m_params.p[0][0] = 0.0f;
    CPicture dst(61, 23);
    ASSERT_EQ(runBare("MP_calcPixelAddGrain", src, dst), 0);
    EXPECT_TRUE(dst == src);
}

// Small pictures and preset tiles get small amplitudes (164 on 40 x 30 at
// strength 0.5); the blur must keep their grain instead of rounding it away.
TEST_F(Grain, AddedGrainStaysOnSmallPictures)
{
    struct SCase
    {
        int width, height;
        float strength, size;
    };
    for (const SCase c : {SCase{40, 30, 0.5f, 0.5f}, SCase{40, 30, 0.5f, 0.0f}, SCase{96, 64, 0.2f, 1.0f}}) {
        SCOPED_TRACE(c.width);
        const CPicture src = PhotoLikePicture(c.width, c.height);
        OperatorEntry("MP_calcPixelAddGrain").active(&m_params);
        m_params.p[0][0] = c.strength;
        m_params.p[1][0] = c.size;
        CPicture dst(c.width, c.height);
        ASSERT_EQ(runBare("MP_calcPixelAddGrain", src, dst), 0);
        int changed = 0;
        for (size_t i = 0; i < src.pixels.size(); ++i)
            changed += std::abs(int(src.pixels[i]) - int(dst.pixels[i])) > 1;
        EXPECT_GT(changed, int(src.pixels.size() / 4)) << "changed " << changed << " of " << src.pixels.size();
    }
}

// In panorama mode the grain's blur wraps around the side edges: the last
// and the first column are neighbours like any two inner ones, so the grain
// runs on over the seam. Outside panorama mode the two edge columns are as
// unlike as any two far-apart ones.
TEST_F(Grain, PanoramaGrainRunsOnOverTheSeam)
{
    constexpr int w = 400, h = 200;
    const CPicture src = FlatPicture(w, h, 32768, 32768, 32768);
    const int seed = MP_UI_GetRandomSeed();
    MP_UI_SetRandomSeed(0x0BADCAFE);
    // The mean step between the grain of two columns over all rows.
    const auto step = [&](const CPicture &dst, int a, int b) {
        double sum = 0.0;
        for (int y = 0; y < h; ++y)
            sum += std::abs(static_cast<int>(dst.at(a, y, 1)) - static_cast<int>(dst.at(b, y, 1)));
        return sum / h;
    };
    for (const int panorama : {1, 0}) {
        MP_UI_SetPanoramaMode(panorama);
        OperatorEntry("MP_calcPixelAddGrain").active(&m_params);
        m_params.p[1][0] = 1.0f; // grains of about 9 pixels
        const CPicture dst = run("MP_calcPixelAddGrain", src);
        double inner = 0.0;
        for (int x = 100; x < 300; ++x)
            inner += step(dst, x, x + 1) / 200.0;
        ASSERT_GT(inner, 0.0) << "no grain";
        const double seam = step(dst, w - 1, 0);
        if (panorama) {
            EXPECT_LT(seam, 2.0 * inner);
        } else {
            EXPECT_GT(seam, 3.0 * inner);
        }
    }
    MP_UI_SetRandomSeed(seed);
}

// The noisy value is clamped before the mix: white and black stay in range
// (a full weight gives exactly the clamped value, never a wrapped one).
TEST_F(Grain, NoisyValuesAreClampedBeforeTheMix)
{
    for (const uint16_t level : {uint16_t{0}, uint16_t{65535}}) {
        const CPicture src = FlatPicture(50, 20, level, level, level);
        OperatorEntry("MP_calcPixelAddGrain").active(&m_params);
        m_params.p[0][0] = 1.0f;
        const CPicture dst = run("MP_calcPixelAddGrain", src);
        int changed = 0;
        for (size_t i = 0; i < dst.pixels.size(); ++i) {
            const int d = std::abs(static_cast<int>(dst.pixels[i]) - level);
            ASSERT_LE(d, 32767) << "value " << i << " wrapped";
            changed += d > 0;
        }
        EXPECT_GT(changed, 0) << level;
    }
}

// A picture of at most 15 pixels on one side builds no octave: the map stays
// neutral and the reduced task gives every channel back.
TEST_F(Grain, FractalGrainOnNarrowPicturesChangesNothing)
{
    for (const auto &[w, h] : {std::pair{15, 40}, {40, 15}, {1, 1}}) {
        const CPicture src = PhotoLikePicture(w, h);
        OperatorEntry("MP_calcPixelFractalGrain").active(&m_params);
        m_params.p[2][0] = 1.0f;
        EXPECT_TRUE(run("MP_calcPixelFractalGrain", src) == src) << w << "x" << h;
    }
    const CPicture src = PhotoLikePicture(16, 40);
    OperatorEntry("MP_calcPixelFractalGrain").active(&m_params);
    EXPECT_FALSE(run("MP_calcPixelFractalGrain", src) == src) << "16 pixels build the last octave";
}

// Fractal and analogue grain seed their own streams: every run gives the
// same grain, and the pattern slider another one.
TEST_F(Grain, SeededGrainRepeatsAndThePatternSliderChangesIt)
{
    struct Case
    {
        const char *kernel;
        int patternRow;
    };
    for (const Case &c : {Case{"MP_calcPixelFractalGrain", 1}, Case{"MP_calcPixelAnalogGrain", 3}}) {
        const CPicture src = PhotoLikePicture(48, 40);
        OperatorEntry(c.kernel).active(&m_params);
        const CPicture first = run(c.kernel, src);
        MP_UI_SetRandomSeed(4711); // what ran before does not matter
        OperatorEntry(c.kernel).active(&m_params);
        EXPECT_TRUE(run(c.kernel, src) == first) << c.kernel;
        OperatorEntry(c.kernel).active(&m_params);
        m_params.p[c.patternRow][0] = 0.7f;
        EXPECT_FALSE(run(c.kernel, src) == first) << c.kernel;
    }
}

// Sliders that size amplitudes, octaves, cells and warm-up counts are held to
// 0..1: a preset's 10 is 1, and NaN or a negative value is 0.
TEST_F(Grain, SlidersAreHeldToZeroToOne)
{
    struct Case
    {
        const char *kernel;
        int row;
    };
    const Case cases[] = {{"MP_calcPixelAddGrain", 0},     {"MP_calcPixelAddGrain", 1},
                          {"MP_calcPixelFractalGrain", 1}, {"MP_calcPixelFractalGrain", 2},
                          {"MP_calcPixelAnalogGrain", 1},  {"MP_calcPixelAnalogGrain", 2},
                          {"MP_calcPixelAnalogGrain", 3}};
    // By kernel name: the pipeline skips a grain whose amount is 0 before
    // the operator could hold anything.
    ASSERT_TRUE(FillKitTextures("an_grain"));
    const CPicture src = PhotoLikePicture(40, 24);
    for (const Case &c : cases) {
        for (const auto &[held, given] : {std::pair{1.0f, 10.0f}, {0.0f, -2.0f},
                                          {0.0f, std::numeric_limits<float>::quiet_NaN()}}) {
            OperatorEntry(c.kernel).active(&m_params);
            m_params.p[c.row][0] = held;
            CPicture expected(40, 24);
            ASSERT_EQ(runBare(c.kernel, src, expected), 0);
            OperatorEntry(c.kernel).active(&m_params);
            m_params.p[c.row][0] = given;
            CPicture dst(40, 24);
            ASSERT_EQ(runBare(c.kernel, src, dst), 0);
            EXPECT_TRUE(dst == expected) << c.kernel << " p[" << c.row << "][0] = " << given;
        }
    }
}

// No texture file fills slots 900..917: until something does, the analogue
// grain refuses and leaves the destination alone.
TEST_F(Grain, AnalogueGrainWithoutItsTextureReturnsMinusOne)
{
    const CPicture src = PhotoLikePicture(16, 9);
    const CPicture before = FlatPicture(16, 9, 1, 2, 3);
    for (const float form : {0.0f, 0.5f, 1.0f}) {
        OperatorEntry("MP_calcPixelAnalogGrain").active(&m_params);
        m_params.p[0][0] = form;
        CPicture dst = before;
        EXPECT_EQ(runBare("MP_calcPixelAnalogGrain", src, dst), -1) << form;
        EXPECT_TRUE(dst == before);
    }
}

// A slot loaded in another layout (8-bit texels, half the bytes the operator
// would read) counts as missing: -1 and the destination untouched.
TEST_F(Grain, AnalogueGrainRefusesASlotOfTheWrongItemSize)
{
    ASSERT_TRUE(FillKitTextures("an_grain"));
    const int slot = MP_ChooseTextureSlot(900, 17, 0.3f);
    MP_UI_AllocTextureData(slot, 64, 64, 3, 0);
    ASSERT_NE(MP_UI_GetTexturePointer(slot), nullptr);
    std::memset(MP_UI_GetTexturePointer(slot), 0xFF, 64 * 64 * 3);
    const CPicture src = PhotoLikePicture(16, 9);
    const CPicture before = FlatPicture(16, 9, 1, 2, 3);
    CPicture dst = before;
    OperatorEntry("MP_calcPixelAnalogGrain").active(&m_params);
    EXPECT_EQ(runBare("MP_calcPixelAnalogGrain", src, dst), -1);
    EXPECT_TRUE(dst == before);
}

// Grains larger than the picture wrap around all four edges without leaving
// the maps; the result does not depend on the thread count.
TEST_F(Grain, AnalogueGrainCellsLargerThanThePicture)
{
    for (const auto &[w, h] : {std::pair{1, 1}, {5, 3}, {3, 70}}) {
        const CPicture src = FlatPicture(w, h, 30000, 30000, 30000);
        CPicture reference(w, h);
        for (const int threads : {1, 8}) {
            MP_UI_SetIdealThreadCount(threads);
            OperatorEntry("MP_calcPixelAnalogGrain").active(&m_params);
            m_params.p[2][0] = 1.0f;            // the largest cell
            m_params.previewscalingfactor = 50; // beyond any preview: held to the largest cell
            const CPicture dst = run("MP_calcPixelAnalogGrain", src);
            if (threads == 1)
                reference = dst;
            else
                EXPECT_TRUE(dst == reference) << w << "x" << h;
        }
    }
}

// One map of the analogue grain drawn again on a canvas without edges: the
// cells of 2L, their jittered centres and strengths from the map's stream,
// each depositing (texel m) >> 14 over its square. Folded onto the picture
// by a true modulo in both directions, with 16-bit sums, it must be the map
// the task draws: a grain that reaches over an edge goes on at the opposite
// one, and many strong grains on one pixel wrap as 16-bit numbers.
struct SFoldedMap
{
    std::vector<uint16_t> map;  // the folded map, neutral 32639 plus the deposits
    int outside = 0;            // deposits that fell outside the picture
    bool beyond16Bits = false;  // some pixel's sum left 0..65535 before the fold to 16 bits
};

SFoldedMap analogGrainMapOnOpenCanvas(int w, int h, const std::vector<uint16_t> &texture, int tw, int th,
                                      float cellSize, float cellAmplitude, int k, int seed)
{
    float L = cellSize;
    for (int i = 0; i <= k; ++i)
        L = 0.9f * L + 0.1f;
    const float stepX = tw * 0.5f / L, stepY = th * 0.5f / L;
    int state = seed;
    std::vector<int64_t> sums(static_cast<size_t>(w) * h, 32639);
    SFoldedMap folded;
    for (float y0 = -L; y0 < h + L; y0 += 2.0f * L)
        for (float x0 = -L; x0 < w + L; x0 += 2.0f * L) {
            const int d1 = MP_RandomStep(&state) - 16383;
            const int d2 = MP_RandomStep(&state) - 16383;
            const int d3 = MP_RandomStep(&state) - 16383;
            const float cx = x0 + d1 * (L / 16384.0f), cy = y0 + d2 * (L / 16384.0f);
            const int m = static_cast<int>(d3 * (cellAmplitude * 1.5259022e-05f * 32639.0f));
            for (int y = static_cast<int>(cy - L); y <= static_cast<int>(cy + L); ++y)
                for (int x = static_cast<int>(cx - L); x <= static_cast<int>(cx + L); ++x) {
                    const int tx = MP_TruncToIndex(tw * 0.5f + (cx - x) * stepX, tw);
                    const int ty = MP_TruncToIndex(th * 0.5f + (cy - y) * stepY, th);
                    folded.outside += x < 0 || x >= w || y < 0 || y >= h;
                    sums[static_cast<size_t>((y % h + h) % h) * w + (x % w + w) % w] +=
                        (static_cast<int>(texture[static_cast<size_t>(ty) * tw + tx]) * m) >> 14;
                }
        }
    for (const int64_t sum : sums) {
        folded.beyond16Bits = folded.beyond16Bits || sum < 0 || sum > 65535;
        folded.map.push_back(static_cast<uint16_t>(sum & 0xFFFF));
    }
    return folded;
}

TEST_F(Grain, AnalogueGrainsWrapOverTheEdgesAndAs16BitNumbers)
{
    constexpr int tw = 64, th = 64, planes = 7;
    std::vector<uint16_t> texture(static_cast<size_t>(tw) * th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            texture[static_cast<size_t>(y) * tw + x] = static_cast<uint16_t>(20000 + 500 * x + 300 * y);
    struct Case
    {
        int w, h;
        float cellSize, cellAmplitude;
        bool wraps16Bits; // expected: some pixel's sum leaves the 16-bit range
    };
    const Case cases[] = {
        {23, 17, 3.0f, 1.0f / 7.0f, false}, // cells over the edges of a picture larger than they are
        {3, 2, 31.0f, 1.0f / 7.0f, true},   // the largest cells at full strength, many on every pixel
    };
    for (const Case &c : cases) {
        std::vector<uint16_t> maps(static_cast<size_t>(c.w) * c.h * planes, 32639);
        STaskParamsV block;
        block.width = c.w;
        block.height = c.h;
        block.grain_map = maps.data();
        block.texture = texture.data();
        block.texture_width = tw;
        block.texture_height = th;
        block.cell_size = c.cellSize;
        block.cell_amplitude = c.cellAmplitude;
        bool wrapped16 = false;
        for (int k = 0; k < planes; ++k) {
            const int seed = 0x2468ACE + 977 * k;
            MP_UI_SetArrayRandomSeed(k, seed);
            TaskFuncParams params = MP_MakeTaskParams(&block, &m_params);
            params.SetRange(k, k + 1);
            params.SetPart(k, planes);
            MP_Task_calcPixelAnalogGrainNoiseMap(params);
            const SFoldedMap expected =
                analogGrainMapOnOpenCanvas(c.w, c.h, texture, tw, th, c.cellSize, c.cellAmplitude, k, seed);
            EXPECT_GT(expected.outside, 0) << "no grain reaches over an edge";
            wrapped16 = wrapped16 || expected.beyond16Bits;
            for (int i = 0; i < c.w * c.h; ++i)
                ASSERT_EQ(maps[static_cast<size_t>(i) * planes + k], expected.map[static_cast<size_t>(i)])
                    << c.w << "x" << c.h << " map " << k << " pixel " << i % c.w << "," << i / c.w;
        }
        EXPECT_EQ(wrapped16, c.wraps16Bits) << c.w << "x" << c.h;
    }
}

} // namespace
