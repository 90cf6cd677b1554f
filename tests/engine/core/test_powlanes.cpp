#include "engine/core/MP_calc_powlanes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

bool SamePower(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

float BaseFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

class PowLanes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!MP_CanUsePowLanes())
            GTEST_SKIP() << "no power lanes on this processor or C library";
    }
};

// Every lane gives std::pow's bits: bases across the whole float range with
// the values that leave the table road (zero, negative, subnormal, infinite,
// NaN) in every lane position, exponents of the detail masks and far beyond,
// and the exponents that are handed to std::pow whole (0, infinite, NaN).
TEST_F(PowLanes, EveryLaneGivesTheLibrarysPower)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float exponents[] = {0.0853527f, 0.8f, 0.001f, 1.0f, 2.0f, 0.5f, -0.7f, 13.0f, 130.0f, -150.0f,
                               1.0e-8f,    0.0f, -0.0f,  inf,  -inf, nan};
    const float specials[] = {0.0f, -0.0f, -1.0f, BaseFromBits(1), FLT_MIN, FLT_MAX, inf, nan, 1.0f, -inf, BaseFromBits(0x007fffff)};
    uint32_t state = 12345u;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    int compared = 0;
    for (const float y : exponents) {
        for (int round = 0; round < 400; ++round) {
            float x[8], lanes[8];
            for (float &v : x)
                v = BaseFromBits((next() % 0x7f000000u) + 0x00800000u); // positive normal
            if (round < 88)
                x[round % 8] = specials[(round / 8) % 11];
            MP_PowLanes(x, y, lanes);
            for (int k = 0; k < 8; ++k, ++compared)
                EXPECT_TRUE(SamePower(lanes[k], std::pow(x[k], y)))
                    << "pow(" << std::hexfloat << x[k] << ", " << y << ") lane " << k << ": " << lanes[k];
        }
    }
    EXPECT_EQ(compared, 16 * 400 * 8);
}

// The bases a detail mask can hand over at its softest setting, every 61st
// float from its floor to 4, for its exponent.
TEST_F(PowLanes, EveryDetailMaskBaseOfTheDefaultSoftness)
{
    const float q = 0.8f - 0.799f * std::sqrt(0.8f);
    const uint32_t first = [] {
        const float b = 2.08e-05f;
        uint32_t bits;
        std::memcpy(&bits, &b, sizeof bits);
        return bits;
    }();
    int misses = 0;
    for (uint32_t bits = first; bits < 0x40800000u; bits += 8 * 61) {
        float x[8], lanes[8];
        for (int k = 0; k < 8; ++k)
            x[k] = BaseFromBits(bits + static_cast<uint32_t>(k));
        MP_PowLanes(x, q, lanes);
        for (int k = 0; k < 8; ++k)
            misses += !SamePower(lanes[k], std::pow(x[k], q));
    }
    EXPECT_EQ(misses, 0);
}

TEST(PowLanesSwitch, ForbiddenLanesAreNotOffered)
{
    const bool before = MP_CanUsePowLanes();
    MP_SetPowLanes(false);
    EXPECT_FALSE(MP_CanUsePowLanes());
    MP_SetPowLanes(true);
    EXPECT_EQ(MP_CanUsePowLanes(), before);
}

} // namespace
