// Hatching: the batches of strokes, the fixed four bands (one thread and
// eight give the same picture), the caller's source left as it was, the last
// row never drawn.
#include "engine/core/MP_calc_settings.h"
#include "engine/operators/artistic/MP_calccl_marks.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

TEST(Hatching, StrokeCountAndBatches)
{
    EXPECT_EQ(MP_HatchingStrokeCount(300, 100, 0.0f), 1000); // (w + h) x 2.5
    EXPECT_EQ(MP_HatchingStrokeCount(300, 100, kNaN), 1000);
    EXPECT_EQ(MP_HatchingStrokeCount(300, 100, 1.0f), 100000);
    struct Case
    {
        int strokes;
        std::vector<std::pair<int, int>> batches;
    };
    const Case cases[] = {
        {0, {}},
        {1, {{0, 0}}},                                 // one batch, empty: strokes 0..N - 2
        {1000, {{0, 999}}},
        {65536, {{0, 65535}}},
        {65537, {{0, 65536}, {65536, 65536}}},         // the second batch is empty
        {140000, {{0, 65536}, {65536, 131072}, {131072, 139999}}},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<int, int>> batches;
        int first = 0, end = 0;
        for (int b = 0; MP_HatchingBatch(c.strokes, b, &first, &end); ++b)
            batches.emplace_back(first, end);
        EXPECT_EQ(batches, c.batches) << c.strokes;
    }
}

void hatching(MP_Params *p, float count)
{
    OperatorEntry("MP_calcPixelHatching").active(p);
    p->p[0][0] = count;
    p->p[1][0] = 0.6f;
}

TEST(Hatching, SameForEveryThreadCountAndTheSourceStays)
{
    CEngineStateGuard guard;
    const CPicture src = PhotoLikePicture(90, 70);
    MP_Params p;
    hatching(&p, 0.4f);
    CPicture one(src.width, src.height);
    MP_UI_SetIdealThreadCount(1);
    ASSERT_EQ(RunOperator("MP_calcPixelHatching", src, one, p), 0);
    EXPECT_FALSE(one == src);
    for (const int threads : {2, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        const CPicture before = src;
        CPicture many(src.width, src.height);
        ASSERT_EQ(RunOperator("MP_calcPixelHatching", src, many, p), 0);
        EXPECT_TRUE(many == one) << threads << " threads";
        EXPECT_TRUE(src == before) << "the caller's source is not drawn into";
        // In place the result is the same.
        CPicture inPlace = src;
        ASSERT_EQ(RunOperatorInPlace("MP_calcPixelHatching", inPlace, p), 0);
        EXPECT_TRUE(inPlace == one) << threads << " threads, in place";
    }
    // The last row is never drawn.
    for (int x = 0; x < src.width; ++x)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(one.at(x, src.height - 1, c), src.at(x, src.height - 1, c)) << x;
}

// A picture of one row has only its last row, which no stroke draws into,
// however many strokes there are.
TEST(Hatching, ASingleRowIsNeverDrawn)
{
    for (const auto &[w, count] : {std::pair{1, 0.0f}, std::pair{40, 1.0f}}) {
        const CPicture src = PhotoLikePicture(w, 1);
        MP_Params p;
        hatching(&p, count);
        CPicture dst(w, 1);
        ASSERT_EQ(RunOperator("MP_calcPixelHatching", src, dst, p), 0);
        EXPECT_TRUE(dst == src) << w;
    }
}

} // namespace
