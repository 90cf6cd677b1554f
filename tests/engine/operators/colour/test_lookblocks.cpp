// Look building blocks: the flattening blend and the autumn hue map.
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_taskparams.h"
#include "engine/operators/MP_calccl_hsv.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace testsupport;

using RGB = std::array<uint16_t, 3>;

RGB autumn(RGB in, float a, float ds, float dv)
{
    RGB out{};
    MP_TaskMap_calcPixelStyleIndianSummer(1, 1, in.data(), out.data(), a, ds, dv);
    return out;
}

float hueOf(RGB c)
{
    return MP_AnalyseHSV(MP_LoadPixel(c.data())).h;
}

TEST(AutumnHueMap, Anchors)
{
    struct SCase
    {
        RGB in;
        float a, ds, dv;
        float hue; // expected hue of the result (degrees)
        bool unchanged; // the pixel is copied exactly
    };
    const SCase cases[] = {
        {{0, 65535, 0}, 1.0f, 0.0f, 0.0f, 120.0f, false}, // bright green: sqrt(1 - v) = 0, no turn
        {{0, 32767, 0}, 1.0f, 0.0f, 0.0f, 35.15f, false}, // green at v 0.5: 120 - 120 sqrt(0.5)
        {{0, 0, 65535}, 1.0f, 0.3f, 0.3f, 240.0f, true},  // blue is no autumn colour
        {{30000, 31000, 29500}, 1.0f, 0.3f, 0.3f, 0.0f, true}, // near-neutral grey
        {{0, 0, 0}, 1.0f, 0.3f, 0.3f, 0.0f, true},        // black
        {{52000, 30000, 4000}, 0.0f, 0.0f, 0.0f, 32.5f, false}, // orange: outside 50..130, round trip only
    };
    for (const SCase &c : cases) {
        const RGB out = autumn(c.in, c.a, c.ds, c.dv);
        if (c.unchanged) {
            EXPECT_EQ(out, c.in);
            continue;
        }
        EXPECT_NEAR(hueOf(out), c.hue, 0.2f) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    }
    // Without turn, value or saturation change a pixel only goes through
    // HSV and back.
    const RGB yellow{40000, 45000, 5000};
    const RGB same = autumn(yellow, 0.0f, 0.0f, 0.0f);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(same[c], yellow[c], 1);
    // Value and saturation move only the pixels in the hue range.
    const RGB lifted = autumn({20000, 40000, 10000}, 0.0f, 0.0f, 0.2f);
    EXPECT_NEAR(MP_AnalyseHSV(MP_LoadPixel(lifted.data())).v, 40000.0f / 65535.0f + 0.2f, 1e-4f);
}

// The flattening blend on a 4 x 2 picture: per pixel the power mix by the
// weight table at its grey level, laid over the source by its flatness.
class FlattenBlend : public COperatorTest
{
protected:
    CPicture blend(const CPicture &src, CPicture working, std::vector<uint16_t> flatness,
                   std::vector<uint16_t> grey, float exponent)
    {
        STaskParamsV block;
        block.SetPictures(static_cast<unsigned>(src.width), static_cast<unsigned>(src.height), src.data(),
                          working.data(), 6, 6);
        block.working = working.data();
        block.flatten_exponent = exponent;
        block.flatness_map = flatness.data();
        block.grey_map = grey.data();
        TaskFuncParams params = MP_MakeTaskParams(&block, nullptr);
        params.SetRange(0, src.height);
        MP_Task2_calcPixelFlattenLuminance(params);
        return working;
    }
};

TEST_F(FlattenBlend, MatchesItsFormula)
{
    const CPicture src = NoisePicture(4, 2, 5);
    const CPicture working = NoisePicture(4, 2, 9);
    std::vector<uint16_t> grey(8), flatness(8);
    for (int i = 0; i < 8; ++i) {
        grey[i] = static_cast<uint16_t>((src.pixels[3 * i] + src.pixels[3 * i + 1] + src.pixels[3 * i + 2]) / 3);
        flatness[i] = static_cast<uint16_t>(i * 9362);
    }
    for (int i = 0; i < 65536; ++i)
        MP_itemp_table[i] = (i * 16383) / 65535;
    struct SCase
    {
        const char *name;
        std::vector<uint16_t> flatness;
        int weight; // -1: the ramp above
        float exponent;
    };
    const SCase cases[] = {
        {"no flat region", std::vector<uint16_t>(8, 0), -1, 0.7f}, // source everywhere
        {"strength 0", flatness, 0, 0.7f},                           // source everywhere
        {"ramps", flatness, -1, 0.7f},
        {"gamma 1", std::vector<uint16_t>(8, 65535), 16383, 1.0f}, // almost the copy
    };
    for (const SCase &c : cases) {
        if (c.weight >= 0)
            std::fill(MP_itemp_table, MP_itemp_table + 65536, c.weight);
        else
            for (int i = 0; i < 65536; ++i)
                MP_itemp_table[i] = (i * 16383) / 65535;
        const CPicture out = blend(src, working, c.flatness, grey, c.exponent);
        for (int i = 0; i < 8; ++i)
            for (int ch = 0; ch < 3; ++ch) {
                const int64_t X = src.pixels[3 * i + ch];
                const int64_t P = static_cast<int64_t>(
                    65535.0 * std::pow(working.pixels[3 * i + ch] / 65535.0, static_cast<double>(c.exponent)));
                const int64_t v = MP_itemp_table[grey[i]];
                const int64_t mix = ((16384 - v) * X + v * P) >> 14;
                const int64_t A = c.flatness[i] >> 2;
                const int64_t expected = (mix * A + X * (16384 - A)) >> 14;
                EXPECT_NEAR(out.pixels[3 * i + ch], expected, 1) << c.name << " pixel " << i;
                if (c.weight == 0 || c.flatness[i] == 0) {
                    EXPECT_EQ(out.pixels[3 * i + ch], X) << c.name;
                }
            }
    }
}

} // namespace
