// Film grain: the amplitudes and colour factors of the three grain operators,
// the added grain's position hash, repeatability, held sliders and the
// analogue grain's texture slots.
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/artistic/MP_calccl_artistic.h"
#include "tests/support/operatorkit.h"
#include "tools/texturemaker.h"

#include <gtest/gtest.h>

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

} // namespace
