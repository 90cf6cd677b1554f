#include "engine/core/MP_calc_tablememo.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A table of one setting: entry i is i x setting.
struct SScaled
{
    float setting;
    int *computed;
    void operator()(float *table, int first, int end) const
    {
        ++*computed;
        for (int i = first; i < end; ++i)
            table[i] = static_cast<float>(i) * setting;
    }
};

TEST(TableMemo, KeptTablesAreCopiedAndOnlyNewSettingsAreComputed)
{
    CTableMemo memo(2);
    std::vector<float> to(MP_TABLE_SIZE, -1.0f);
    int computed = 0;
    const float a = 0.5f, b = 2.0f, c = 3.0f;
    memo.Copy(&a, 1, to.data(), 0, 100, SScaled{a, &computed});
    memo.Copy(&a, 1, to.data(), 100, MP_TABLE_SIZE, SScaled{a, &computed});
    EXPECT_EQ(computed, 1);
    for (int i = 0; i < MP_TABLE_SIZE; i += 997)
        ASSERT_EQ(to[i], static_cast<float>(i) * a) << i;
    EXPECT_EQ(to[MP_TABLE_SIZE - 1], static_cast<float>(MP_TABLE_SIZE - 1) * a);

    // Two slots: b joins a, c replaces the older one (a).
    memo.Copy(&b, 1, to.data(), 0, 10, SScaled{b, &computed});
    memo.Copy(&a, 1, to.data(), 0, 10, SScaled{a, &computed});
    EXPECT_EQ(computed, 2);
    memo.Copy(&c, 1, to.data(), 0, 10, SScaled{c, &computed});
    memo.Copy(&a, 1, to.data(), 0, 10, SScaled{a, &computed});
    EXPECT_EQ(computed, 4);
    EXPECT_EQ(to[7], 7.0f * a);

    memo.Clear();
    memo.Copy(&a, 1, to.data(), 0, 10, SScaled{a, &computed});
    EXPECT_EQ(computed, 5);
}

TEST(TableMemo, KeysCompareBitForBitAndRangesStayOnTheTable)
{
    CTableMemo memo(4);
    std::vector<float> to(MP_TABLE_SIZE + 8, -1.0f);
    int computed = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    memo.Copy(&nan, 1, to.data(), 0, 4, SScaled{nan, &computed});
    memo.Copy(&nan, 1, to.data(), 0, 4, SScaled{nan, &computed});
    EXPECT_EQ(computed, 1); // the same NaN is the same setting
    const float zero = 0.0f, minusZero = -0.0f;
    memo.Copy(&zero, 1, to.data(), 0, 4, SScaled{zero, &computed});
    memo.Copy(&minusZero, 1, to.data(), 0, 4, SScaled{minusZero, &computed});
    EXPECT_EQ(computed, 3); // -0 is not +0
    // Keys of different lengths differ even where they share values.
    const float pair[] = {zero, zero};
    memo.Copy(pair, 2, to.data(), 0, 4, SScaled{zero, &computed});
    EXPECT_EQ(computed, 4);

    // A range reaching past either end is held to the table.
    const float one = 1.0f;
    memo.Copy(&one, 1, to.data(), MP_TABLE_SIZE - 2, MP_TABLE_SIZE + 8, SScaled{one, &computed});
    EXPECT_EQ(to[MP_TABLE_SIZE - 1], static_cast<float>(MP_TABLE_SIZE - 1));
    EXPECT_EQ(to[MP_TABLE_SIZE], -1.0f);
    std::vector<float> shifted(MP_TABLE_SIZE + 8, -1.0f);
    memo.Copy(&one, 1, shifted.data() + 4, -4, 2, SScaled{one, &computed});
    EXPECT_EQ(shifted[3], -1.0f);
    EXPECT_EQ(shifted[4], 0.0f);
    EXPECT_EQ(shifted[5], 1.0f);
    EXPECT_EQ(shifted[6], -1.0f);
    EXPECT_EQ(computed, 5);
}

// The kept curves are the curves: a table asked for in pieces, between other
// curves and after as many others as push it out, has every entry of the
// curve computed on its own (MP_cubicSpline, clamped).
TEST(TableMemo, KeptToneCurvesEqualTheCurveAtEveryEntry)
{
    const float curves[][10] = {{0.2f, 0.4f, 0.6f, 0.8f, 0.0f, 0.3f, 0.45f, 0.6f, 0.85f, 1.0f},
                                {0.1f, 0.3f, 0.7f, 0.9f, 1.0f, 0.2f, 0.9f, 0.1f, 0.5f, 0.0f},
                                {0.25f, 0.5f, 0.75f, 0.8f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.2f}};
    std::vector<float> table(MP_TABLE_SIZE);
    for (int round = 0; round < 12; ++round) {
        const float *k = curves[round % 3];
        const int pieces[] = {0, 1, 7, 30000, MP_TABLE_SIZE};
        for (int p = 0; p + 1 < 5; ++p)
            MP_cubicSplineTable(pieces[p], pieces[p + 1], table.data(), 0.0f, k[0], k[1], k[2], k[3], 1.0f, k[4], k[5],
                                k[6], k[7], k[8], k[9]);
        if (round % 4 == 3) {
            // Ten other curves: more than are kept.
            for (int other = 0; other < 10; ++other) {
                std::vector<float> scratch(MP_TABLE_SIZE);
                const float y = 0.05f * static_cast<float>(other);
                MP_cubicSplineTable(0, MP_TABLE_SIZE, scratch.data(), 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, y, 0.5f,
                                    0.5f, 0.5f, 0.5f, 1.0f);
            }
        }
        for (int i = 0; i < MP_TABLE_SIZE; i += 61) {
            const float x = static_cast<float>(i) * (1.0f / 65535.0f);
            ASSERT_EQ(table[i], MP_cubicSpline(1, x, 0.0f, k[0], k[1], k[2], k[3], 1.0f, k[4], k[5], k[6], k[7], k[8],
                                               k[9]))
                << "round " << round << ", entry " << i;
        }
    }
}

} // namespace
