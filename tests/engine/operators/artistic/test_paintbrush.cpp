// Paintbrush: brush texels of weight 3 or less neither count nor paint, a
// mix of 0 leaves the canvas, the split of rows and the thread count change
// nothing, the wax pass starts above 0.01, and refused index arrays fail the
// run with the destination untouched.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/operators/artistic/MP_calccl_marks.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace testsupport;

void brush(MP_Params *p, float mix, float wax)
{
    OperatorEntry("MP_calcPixelPaintbrush").active(p);
    p->p[0][0] = 0.0f; // slot 440
    p->p[3][0] = mix;
    p->p[5][0] = wax;
}

// Slot 440 as a brush of one weight everywhere (the green high byte).
void flatBrush(int weight)
{
    MP_UI_AllocTextureData(440, 64, 64, 6, 0);
    auto *texels = static_cast<uint16_t *>(MP_UI_GetTexturePointer(440));
    ASSERT_NE(texels, nullptr);
    for (int i = 0; i < 64 * 64; ++i) {
        texels[i * 3] = 0;
        texels[i * 3 + 1] = static_cast<uint16_t>(weight << 8 | 0xFF);
        texels[i * 3 + 2] = 0;
    }
}

TEST(Paintbrush, LightTexelsAndMixZeroLeaveTheCanvas)
{
    const CPicture src = PhotoLikePicture(40, 30);
    struct Case
    {
        int weight;
        float mix;
        bool changes;
    };
    for (const Case c : {Case{3, 1.0f, false}, Case{0, 1.0f, false}, Case{255, 0.0f, false}, Case{4, 1.0f, true},
                         Case{255, 1.0f, true}}) {
        flatBrush(c.weight);
        MP_Params p;
        brush(&p, c.mix, 0.0f);
        CPicture dst(src.width, src.height);
        ASSERT_EQ(RunOperator("MP_calcPixelPaintbrush", src, dst, p), 0);
        EXPECT_EQ(dst == src, !c.changes) << "weight " << c.weight << ", mix " << c.mix;
    }
    MP_UI_FreeTextureData(440);
    ASSERT_TRUE(FillKitTextures("2d_pbrush"));
}

TEST(Paintbrush, SameForEveryThreadCountAndWaxAboveOnePercent)
{
    CEngineStateGuard guard;
    ASSERT_TRUE(FillKitTextures("2d_pbrush"));
    const CPicture src = PhotoLikePicture(120, 90);
    MP_Params p;
    brush(&p, 0.8f, 0.0f);
    p.p[1][0] = 0.1f;
    CPicture one(src.width, src.height);
    MP_UI_SetIdealThreadCount(1);
    ASSERT_EQ(RunOperator("MP_calcPixelPaintbrush", src, one, p), 0);
    EXPECT_FALSE(one == src);
    for (const int threads : {3, 8}) {
        MP_UI_SetIdealThreadCount(threads);
        CPicture many(src.width, src.height);
        ASSERT_EQ(RunOperator("MP_calcPixelPaintbrush", src, many, p), 0);
        EXPECT_TRUE(many == one) << threads << " threads";
    }
    struct Wax
    {
        float strength;
        bool relief;
    };
    for (const Wax c : {Wax{0.01f, false}, Wax{0.005f, false}, Wax{0.2f, true}}) {
        p.p[5][0] = c.strength;
        p.p[6][0] = 0.2f;
        p.p[6][1] = 0.7f;
        CPicture dst(src.width, src.height);
        ASSERT_EQ(RunOperator("MP_calcPixelPaintbrush", src, dst, p), 0);
        EXPECT_EQ(dst == one, !c.relief) << c.strength;
    }
}

// The canvas and the offset table are granted, the pass's index arrays not.
int s_brushGranted = 0;
bool refuseAfterTwo(size_t) { return ++s_brushGranted > 2; }

TEST(Paintbrush, RefusedIndexArraysFailTheRun)
{
    ASSERT_TRUE(FillKitTextures("2d_pbrush"));
    const CPicture src = PhotoLikePicture(30, 20);
    MP_Params p;
    brush(&p, 0.8f, 0.0f);
    CPicture dst(src.width, src.height, 4321);
    s_brushGranted = 0;
    MP_SetAllocationRefusal(refuseAfterTwo);
    const int result = MP_UI_executeKernel("MP_calcPixelPaintbrush", src.width, src.height, src.data(), dst.data(),
                                           6, 6, &p, 0, 0.0f, 1.0f);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(s_brushGranted, 3);
    EXPECT_TRUE(dst == CPicture(src.width, src.height, 4321));
}

// A brush slot of 8-bit texels or of another size is no brush.
TEST(Paintbrush, ForeignBrushSlotsAreRefused)
{
    const CPicture src = PhotoLikePicture(16, 12);
    MP_Params p;
    brush(&p, 0.8f, 0.0f);
    for (const auto &[side, item] : {std::pair{64, 3}, std::pair{32, 6}}) {
        MP_UI_AllocTextureData(440, side, side, item, 0);
        CPicture dst(src.width, src.height, 4321);
        EXPECT_EQ(MP_UI_executeKernel("MP_calcPixelPaintbrush", src.width, src.height, src.data(), dst.data(), 6, 6,
                                      &p, 0, 0.0f, 1.0f),
                  -1);
        EXPECT_TRUE(dst == CPicture(src.width, src.height, 4321));
    }
    MP_UI_FreeTextureData(440);
    ASSERT_TRUE(FillKitTextures("2d_pbrush"));
}

} // namespace
