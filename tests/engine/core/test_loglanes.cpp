/*
 * Compares the batch logarithm MP_LogLanes with std::log element by element, demanding equal bits
 * and not just closeness. The tests share sameLog for this and pass it edge values at every
 * position, a sweep over the float bit patterns, and a call that writes over its own input.
 */
#include "engine/core/MP_log_lanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Same bits as std::log, or both NaN.
::testing::AssertionResult sameLog(float x, float got)
{
    // Bits tell +0 from -0, which == would not. NaN needs its own test because its payload bits
    // may differ.
    const float want = std::log(x);
    if (std::bit_cast<uint32_t>(want) == std::bit_cast<uint32_t>(got) || (std::isnan(want) && std::isnan(got)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "log(" << std::hexfloat << x << ") is " << want << ", lanes gave " << got;
}

TEST(LogLanes, EdgeArgumentsGiveTheLibrarysValueInEveryLaneAndCount)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float edges[] = {
        0.0f, -0.0f, -1.0f, -inf, inf, std::numeric_limits<float>::quiet_NaN(),
        std::numeric_limits<float>::denorm_min(), std::bit_cast<float>(0x007fffffu), // largest subnormal
        std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), 1.0f,
        std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f), 0.5f, 2.0f,
        std::bit_cast<float>(0x3f330000u), std::bit_cast<float>(0x3f32ffffu), // the table's first interval
        0.94999999f, 1.0500001f, 3.0e-5f, 12345.678f};
    // Each edge value in every lane of a group of eight and in the tail, for
    // every count from 1 to 19, between ordinary neighbours.
    for (float edge : edges) {
        for (int n = 1; n <= 19; ++n) {
            for (int at = 0; at < n; ++at) {
                // The filler -7 exposes an element left unwritten: log(0.75) is about -0.288, and
                // no edge value has the logarithm -7. At n = 19 there are two groups of eight and
                // a tail of three.
                std::vector<float> in(static_cast<size_t>(n), 0.75f), out(static_cast<size_t>(n), -7.0f);
                in[static_cast<size_t>(at)] = edge;
                MP_LogLanes(in.data(), out.data(), n);
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE(sameLog(in[static_cast<size_t>(i)], out[static_cast<size_t>(i)]))
                        << "n " << n << ", lane " << i;
            }
        }
    }
}

TEST(LogLanes, EveryRangeOfBitPatternsGivesTheLibrarysValues)
{
    // Every 1,021st bit pattern of all 2^32 (positive, negative, subnormal,
    // infinite and NaN arguments), in blocks of 1,000 plus a tail of 0..7.
    constexpr uint64_t stride = 1021;
    std::vector<float> in, out;
    uint64_t failures = 0;
    // A 64-bit u can reach 2^32 and end the loop, where a 32-bit counter would wrap. The inner
    // loop tests the same bound, so the last block may be shorter.
    for (uint64_t u = 0; u < (uint64_t{1} << 32);) {
        in.clear();
        const int n = 1000 + static_cast<int>((u / stride) % 8);
        for (int i = 0; i < n && u < (uint64_t{1} << 32); ++i, u += stride)
            in.push_back(std::bit_cast<float>(static_cast<uint32_t>(u)));
        out.assign(in.size(), 0.0f);
        MP_LogLanes(in.data(), out.data(), static_cast<int>(in.size()));
        for (size_t i = 0; i < in.size(); ++i) {
            // Every mismatch is counted, but only the first five are printed.
            if (!sameLog(in[i], out[i]) && ++failures <= 5)
                ADD_FAILURE() << sameLog(in[i], out[i]).message();
        }
    }
    EXPECT_EQ(failures, 0u);
}

TEST(LogLanes, ArgumentsMayBeOverwrittenByTheirLogarithms)
{
    std::vector<float> values(37);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0.01f + static_cast<float>(i) * 0.37f;
    const std::vector<float> arguments = values;
    // 37 is four groups of eight plus five. The copy is taken first because this call destroys the
    // arguments.
    MP_LogLanes(values.data(), values.data(), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(sameLog(arguments[i], values[i])) << i;
}

} // namespace
