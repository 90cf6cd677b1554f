#include "engine/core/MP_calc_reciprocal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The check compares every value, also those of a last, partial group of
// eight: one inexact divisor anywhere makes the whole set fail. The inexact
// divisor is the largest significand below 2 (two Newton steps round its
// reciprocal the other way on AVX2 processors).
TEST(ReciprocalLanes, TheCheckFindsEveryInexactDivisor)
{
    if (!MP_CanUseReciprocalLanes())
        GTEST_SKIP() << "no AVX2 with FMA";
    const float inexact = FromBits(0x3fffffffu);
    ASSERT_FALSE(MP_ReciprocalLanesExact(&inexact, 1));

    std::vector<float> values;
    for (const float v : {1.0f, 2.0f, 0.5f, 3.0f, 0.01f, 65535.0f, 1.0e-30f, 3.0e30f, 7.0f, 0.3f, 1.5f, 100.0f,
                          0.0100000007f})
        values.push_back(v);
    ASSERT_TRUE(MP_ReciprocalLanesExact(values.data(), values.size()));
    for (const size_t at : {size_t{0}, size_t{7}, size_t{8}, size_t{12}}) {
        std::vector<float> withMiss = values;
        withMiss[at] = inexact;
        EXPECT_FALSE(MP_ReciprocalLanesExact(withMiss.data(), withMiss.size())) << "at " << at;
    }
    EXPECT_TRUE(MP_ReciprocalLanesExact(values.data(), 0));
}

TEST(ReciprocalLanes, ForbiddenLanesAreNotOffered)
{
    const bool before = MP_CanUseReciprocalLanes();
    MP_SetReciprocalLanes(false);
    EXPECT_FALSE(MP_CanUseReciprocalLanes());
    MP_SetReciprocalLanes(true);
    EXPECT_EQ(MP_CanUseReciprocalLanes(), before);
}

} // namespace
