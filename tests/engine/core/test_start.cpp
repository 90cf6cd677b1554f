/*
 * Checks what starting the engine sets up and what releasing it frees: lookup tables, default
 * settings, the texture path, two built-in pictures and the buffers. The fixture saves the table
 * of start services, and after each test puts it back and runs one more start and release, so that
 * replaced services and changed settings do not reach the next test. Services are called during
 * the start and the release, so a test has to replace them before it calls MP_UI_Init. The fake
 * ones write to a shared log, from which the order of calls is read.
 */
#include "engine/core/MP_calc.h"
#include "engine/operators/artistic/MP_calccl_artistic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Shared by the fake services. SetUp empties it, and a test that looks at start and release
// separately must empty it in between.
std::vector<std::string> s_calls;

void fakeAlign(int quality) { s_calls.push_back("align " + std::to_string(quality)); }
void fakeStencil() { s_calls.push_back("stencil"); }
void fakeBrush() { s_calls.push_back("brush"); }
void fakeMask() { s_calls.push_back("mask"); }

// Red grows to the right, blue downwards: enough to see where each lands.
void fakePostoRGB(float *r, float *g, float *b, float x, float y)
{
    *r = x;
    *g = 0.5f;
    *b = y;
}

class EngineStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_threads = MP_UI_GetIdealThreadCount();
        m_saved = MP_EngineStartServices();
        s_calls.clear();
    }
    void TearDown() override
    {
        // The services go back first, because the start on the next line calls them: with the
        // fakes still in place it would build the colour circle from their colours.
        MP_EngineStartServices() = m_saved;
        MP_UI_Init("", m_threads);
        MP_UI_Release();
    }

private:
    int m_threads = 1;
    SEngineStartServices m_saved;
};

TEST_F(EngineStart, BuildsTheLookupTables)
{
    MP_UI_Init("textures", 3);
    EXPECT_EQ(MP_UI_GetIdealThreadCount(), 3);
    // log2(1 + i / 65535): the first entry, which would be 0, is kept off it.
    struct SLog2Case
    {
        int index;
        float expected;
    };
    // Entry 1 is about 0.000022, so the 0.001 kept at entry 0 is larger than its neighbour and the
    // table does not rise from the very first index.
    const SLog2Case log2Cases[] = {
        {0, 0.001f},
        {1, static_cast<float>(std::log2(1.0 + 1.0 / 65535.0))},
        {32768, static_cast<float>(std::log2(1.0 + 32768.0 / 65535.0))},
        {51000, static_cast<float>(std::log2(1.0 + 51000.0 / 65535.0))},
        {65535, 1.0f},
    };
    for (const SLog2Case &entry : log2Cases)
        EXPECT_EQ(MP_log2_table[entry.index], entry.expected) << "entry " << entry.index;
    EXPECT_FLOAT_EQ(MP_exp_table[0], 1.0f);
    EXPECT_NEAR(MP_exp_table[65535], std::exp(-1.0f), 1e-6f);
    EXPECT_FLOAT_EQ(MP_sqrt_table[16384], std::sqrt(16384.0f / 65535.0f));
    EXPECT_NEAR(MP_qurt_table[65535], 1.0f, 1e-6f);
    // The index is the value plus 65536, so negative values can be looked up too. Results are
    // limited to -32767 to 32767, symmetric around 0: index 32768 stands for -32768 and gives
    // -32767.
    EXPECT_EQ(MP_brtemp_table[0], -32767);
    EXPECT_EQ(MP_brtemp_table[65536 - 32768], -32767);
    EXPECT_EQ(MP_brtemp_table[65536 - 5], -5);
    EXPECT_EQ(MP_brtemp_table[65536 + 12345], 12345);
    EXPECT_EQ(MP_brtemp_table[131071], 32767);
    EXPECT_STREQ(MP_texturePath, "textures");
}

TEST_F(EngineStart, SetsTheDefaults)
{
    // Set away from the defaults first, so that the checks below fail if the start leaves any of
    // these three alone.
    MP_UI_SetKernelSampleRate(0.1f);
    MP_UI_SetLuminanzConv(3);
    MP_UI_SetIsCalculatingCancelRequest(1);
    MP_UI_Init("", 2);
    float r = 0, g = 0, b = 0;
    MP_UI_GetLuminanzConvRGB(&r, &g, &b);
    EXPECT_FLOAT_EQ(r, 0.3333f);
    EXPECT_FLOAT_EQ(g, 0.3334f);
    EXPECT_FLOAT_EQ(b, 0.3333f);
    EXPECT_FLOAT_EQ(MP_UI_GetKernelSampleRate(), 0.65f);
    EXPECT_EQ(MP_UI_GetIsCalculatingCancelRequest(), 0);
    EXPECT_EQ(MP_UI_GetHighlightColor(), 0xFFFFFF);
    EXPECT_NE(MP_GetKernelEntry(MP_FindKernelIndex("MP_calcPixelWeighedBW")), nullptr);
}

TEST_F(EngineStart, KeepsAtMostTheBufferOfATexturePath)
{
    const std::string longPath(5000, 'p');
    MP_UI_Init(longPath.c_str(), 1);
    // One place of the buffer is kept for the terminating zero.
    EXPECT_EQ(std::string(MP_texturePath), longPath.substr(0, MP_TEXTUREPATH_SIZE - 1));
    // A null path counts as an empty one and must also clear the long path of the call before.
    MP_UI_Init(nullptr, 1);
    EXPECT_STREQ(MP_texturePath, "");
}

TEST_F(EngineStart, CallsTheServicesOfOtherPartsInOrder)
{
    // This is a reference to the engine's own table, so the assignments take effect at the next
    // start.
    SEngineStartServices &services = MP_EngineStartServices();
    services.SetAlignQualityValues = fakeAlign;
    services.StencilSetupTables = fakeStencil;
    services.PostoRGB = fakePostoRGB;
    services.ReleaseBrushBuffer = fakeBrush;
    services.ReleaseCreateMaskBuffer = fakeMask;
    MP_UI_Init("", 1);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"align 1", "stencil"}));
    // Pixel (row 40, column 20) of the colour circle comes from x = 0.25, y = 0.5.
    const uint16_t *pixel = MP_pic_colorcicle + (40 * MP_COLORCIRCLE_SIZE + 20) * 3;
    // The cast cuts off the fraction: 16383.75 becomes 16383, and 32767.5 in the other two
    // channels becomes 32767.
    EXPECT_EQ(pixel[0], static_cast<uint16_t>(65535.0f * 0.25f));
    EXPECT_EQ(pixel[1], static_cast<uint16_t>(65535.0f * 0.5f));
    EXPECT_EQ(pixel[2], static_cast<uint16_t>(65535.0f * 0.5f));
    s_calls.clear();
    MP_UI_Release();
    EXPECT_EQ(s_calls, (std::vector<std::string>{"brush", "mask"}));
}

TEST_F(EngineStart, ReleaseFreesWhatTheEngineHoldsAndCanRepeat)
{
    // The second round shows that a start after a release works and that everything can be taken
    // and freed again.
    for (int round = 0; round < 2; ++round) {
        MP_UI_Init("", 2);
        ASSERT_NE(MP_UpdateBuffer(1 << 20), nullptr);
        MP_UI_AllocTextureData(5, 16, 16, 3, 1);
        ASSERT_NE(MP_UI_GetTexturePointer(5), nullptr);
        MP_Params record;
        MP_ClearParams(&record);
        record.p[1][0] = 1.0f;
        record.p[1][1] = 0.2f;
        record.p[1][2] = 0.2f;
        ASSERT_EQ(MP_calcPrepareGeometry(64, 64, 1, &record), 0);

        MP_UI_Release();
        EXPECT_EQ(MP_buffer, nullptr);
        EXPECT_EQ(MP_buffer_size, 0u);
        EXPECT_EQ(MP_UI_GetTexturePointer(5), nullptr);
        EXPECT_EQ(MP_geo_lineaddsize, 0);
    }
}

// The position picker's Mandelbrot picture is rendered at start by the
// Mandelbrot operator: 256 steps, ramp offset 0.5, the view centred at
// (-0.65, 0), in a light cyan at full opacity.
TEST_F(EngineStart, RendersThePickersMandelbrotPicture)
{
    constexpr int side = MP_MANDELBROT_SIZE;
    static_assert(side == 250);
    // A known filler marks values the start did not write; the check for lit pixels further down
    // leaves it out.
    std::fill(std::begin(MP_pic_mandelbrot), std::end(MP_pic_mandelbrot), uint16_t{12345});
    MP_UI_Init("", 2);

    MP_Params record;
    MP_ClearParams(&record);
    // These entries must stay equal to the ones the start uses, since the two pictures are
    // compared value by value.
    record.p[0][0] = 0.0241f;
    record.p[2][0] = 0.25f;
    record.p[3][0] = 0.5f;
    record.p[3][1] = 0.5f;
    record.p[4][2] = 0.5f;
    record.p[4][3] = 0.7f;
    record.p[4][4] = 0.7f;
    record.p[5][0] = 0.0f;
    record.p[5][1] = 100.0f;
    std::vector<uint16_t> expected(static_cast<size_t>(side) * side * 3);
    ASSERT_EQ(MP_calcPixelMandelbrot(side, side, expected.data(), expected.data(), 6, 6, &record), 0);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), std::begin(MP_pic_mandelbrot)));

    // The centre, c = -0.65, lies inside the set; the corners escape.
    const uint16_t *centre = MP_pic_mandelbrot + (static_cast<size_t>(side / 2) * side + side / 2) * 3;
    // The pixel is column 125 of row 125. Points inside the set stay black, so all three channels
    // must be 0.
    EXPECT_EQ(centre[0] + centre[1] + centre[2], 0);
    EXPECT_TRUE(std::any_of(std::begin(MP_pic_mandelbrot), std::end(MP_pic_mandelbrot),
                            [](uint16_t v) { return v > 0 && v != 12345; }));
    EXPECT_GT(MP_pic_mandelbrot[1], 0);
}

} // namespace
