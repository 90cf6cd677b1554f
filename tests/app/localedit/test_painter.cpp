// The painter on a stand-in window with 600 x 400 pictures: brush settings,
// every edit mode, clip levels, the one-dab recompute, undo and the data
// block it hands to the pipeline.

#include "engine/core/MP_calc_speffects.h"
#include "tests/app/localedit/fakepainterwindow.h"
#include "tests/support/enginestart.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using D = CSePa_MaskDescription;
using P = Helper::CPoint;

TEST(SePaPaintParam, SizesAndClamps)
{
    CSePa_PaintParam p;
    p.m_BrushSizeRange.Set(2, 724);
    EXPECT_EQ(p.GetBrushSize(), 359);
    // The upper end of the brush range is held between 2 and 1024 pixels, however small or large
    // the factor given to Init.
    p.Init(0.001f);
    EXPECT_EQ(p.m_BrushSizeRange.Max(), 2);
    p.Init(2.0f);
    EXPECT_EQ(p.m_BrushSizeRange.Max(), 1024);
    // The relative setters clamp to 0 to 1 when the value is stored, unlike the mask parameters,
    // whose getters do it.
    p.SetBrushSizeRel(1.5f);
    EXPECT_FLOAT_EQ(p.m_fBrushSizeRel, 1.0f);
    p.SetOpacityRel(-0.2f);
    EXPECT_FLOAT_EQ(p.m_fOpacityRel, 0.0f);
    p.EnableRayCast(true);
    p.EnablePickLuminance(true);
    const CSePa_PaintParam::SParam s = p.GetParam();
    EXPECT_EQ(s.eBrushMode, 1);
    EXPECT_EQ(s.ePickMode, 2);
    EXPECT_EQ(s.iBrushSize, 1024);
    EXPECT_FLOAT_EQ(s.fBrushSizeRel, 1.0f);
}

TEST(SePaPainter, MinimumDistanceBetweenDabs)
{
    CFakePainterWindow w;
    struct SCase
    {
        int size, distance;
    };
    // The distance is a quarter of the brush size, rounded down and held between 1 and 5: 7 gives
    // 1, 19 gives 4, and 500 would give 125 but stays at 5. The lower limit matters for size 2,
    // where the quarter rounds to 0.
    for (const SCase c : {SCase{2, 1}, SCase{7, 1}, SCase{8, 2}, SCase{12, 3}, SCase{19, 4}, SCase{20, 5}, SCase{500, 5}}) {
        // Equal ends of the range fix the brush size, whatever the relative size is set to.
        w.m_Param.m_BrushSizeRange.Set(c.size, c.size);
        EXPECT_EQ(w.m_Painter.MinAddDistance(), c.distance) << c.size;
    }
}

class SePaPainterWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        w.Open();
        // A small hard brush at full opacity without edge detection; tests that need softness or
        // less opacity set it themselves.
        w.m_Param.SetBrushSizeRel(0.1f);
        w.m_Param.SetSoftnessRel(0.0f);
        w.m_Param.SetEdgeDetectRel(0.0f);
        w.m_Param.SetOpacityRel(1.0f);
    }
    // The painter works on the selected mask, so a test has to select before it draws. The
    // reference leads straight to the container's buffer and shows later strokes.
    CSePa_MaskBuffer &Select(int slot)
    {
        w.m_Masks.OnSelectMask(StandardMask(slot));
        return w.m_Masks.AccessSelectedMask();
    }
    // One press and release at p in the current mode.
    bool Dab(const P &p)
    {
        // The order matters: the brush is placed first, the block is opened, the dab is committed
        // into it, and closing the block computes the result. The return value is false when no
        // dab was committed, for instance because the position lies outside the picture.
        w.m_Painter.GenerateBrush(p, p);
        w.m_Painter.BeginDrawBlock();
        w.m_Painter.CommitBrush();
        return w.m_Painter.EndDrawBlock();
    }
    std::vector<uint16_t> Result()
    {
        // The result is copied out because the next computation writes into the same buffer. It
        // holds three 16-bit values per pixel, hence the factor 3.
        const Helper::SImageMetric dest = w.m_Painter.GetDestImage();
        return std::vector<uint16_t>(dest.m_pBuffer, dest.m_pBuffer + dest.m_Size.Area() * 3);
    }
    CFakePainterWindow w;
};

// One drawing mode with the mask value it starts from, the opacity, the direction in which the
// mask must move, and the limit.
struct SModeCase
{
    CSePa_Painter::EMode mode;
    uint16_t before;
    float opacity;
    bool raises;
    uint16_t bound; // the value the centre never passes
};

TEST_F(SePaPainterWindow, EveryDrawModeMovesTheMaskTheRightWay)
{
    // The plain modes are bounded by the ends of the 16-bit range. For the clip modes the opacity
    // sets the level at which painting stops, and 0.5 of 65535 is about 32768 from either side.
    const SModeCase cases[] = {
        {CSePa_Painter::eAdd, 0, 0.6f, true, 65535},
        {CSePa_Painter::eAddClip, 0, 0.5f, true, 32768},
        {CSePa_Painter::eSubtract, 65535, 0.6f, false, 0},
        {CSePa_Painter::eSubtractClip, 65535, 0.5f, false, 32768},
    };
    for (const SModeCase &c : cases) {
        CSePa_MaskBuffer &mask = Select(1);
        // The cases share one mask, so it is refilled before each of them; otherwise the previous
        // mode's dabs would be the starting value.
        std::fill(mask.Data(), mask.Data() + mask.Capacity(), c.before);
        w.m_Param.SetOpacityRel(c.opacity);
        w.m_Painter.SetActive(c.mode);
        // Twelve dabs on one spot let the clip modes settle at their level. Each dab is a block of
        // its own, so the minimum distance within a stroke does not reject the repeats.
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(Dab(P(150, 200)));
        const uint16_t centre = *mask.Pixel(150, 200);
        EXPECT_EQ(centre > c.before, c.raises) << c.mode;
        EXPECT_EQ(c.raises ? centre <= c.bound : centre >= c.bound, true) << c.mode << " " << centre;
        if (c.mode == CSePa_Painter::eAddClip || c.mode == CSePa_Painter::eSubtractClip) {
            EXPECT_NEAR(centre, 32768, 200) << c.mode;
        }
        EXPECT_EQ(*mask.Pixel(450, 200), c.before); // beyond the brush
    }
}

TEST_F(SePaPainterWindow, SmoothingFillAndPick)
{
    CSePa_MaskBuffer &mask = Select(2);
    // A checkerboard of 3 x 3 pixel blocks. At (150, 201) the block numbers are 50 and 67, their
    // sum is odd, and the pixel starts at 60000; smoothing has to pull it towards its neighbours
    // at 0.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            *mask.Pixel(x, y) = static_cast<uint16_t>((x / 3 + y / 3) % 2 ? 60000 : 0);
    const uint16_t rough = *mask.Pixel(150, 201);
    w.m_Painter.SetActive(CSePa_Painter::eSmooth);
    ASSERT_TRUE(Dab(P(150, 200)));
    EXPECT_NE(*mask.Pixel(150, 201), rough);
    EXPECT_GT(*mask.Pixel(150, 201), 5000);
    EXPECT_LT(*mask.Pixel(150, 201), 55000);

    CSePa_MaskBuffer &fill = Select(3);
    w.m_Painter.SetActive(CSePa_Painter::eFill);
    w.m_Param.SetOpacityRel(0.5f);
    w.m_Painter.BeginFillBlock();
    ::testing::internal::CaptureStdout();
    // A position outside the picture prints a message and fills nothing, but the block stays open
    // and the valid Fill after it still counts.
    w.m_Painter.Fill(P(-1, 10));
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("CSePa_Painter::Fill() -> Position isn't within image."),
              std::string::npos);
    w.m_Painter.Fill(P(10, 10));
    EXPECT_TRUE(w.m_Painter.EndFillBlock());
    // The fill started at (10, 10) and has to reach the far corner, so the position does not limit
    // the filled area.
    EXPECT_EQ(*fill.Pixel(599, 399), 32768 - 192);
    EXPECT_TRUE(fill.IsOccupied());

    CSePa_MaskBuffer &pick = Select(4);
    w.m_Painter.SetActive(CSePa_Painter::ePick);
    w.m_Param.SetToleranceRel(0.05f);
    // Hovering needs no open block, as it writes to the overlay and leaves the mask alone. The
    // real pick further down is enclosed in a block.
    w.m_Painter.Pick(P(100, 100), true); // hover: into the overlay
    EXPECT_GT(w.m_Masks.AccessOverlayMask().Data()[100 * 600 + 100], 0);
    w.m_Painter.Pick(P(700, 100), true);  // hover outside clears it
    EXPECT_EQ(w.m_Masks.AccessOverlayMask().Data()[100 * 600 + 100], 0);
    w.m_Painter.BeginPickBlock();
    w.m_Painter.Pick(P(100, 100), false);
    EXPECT_TRUE(w.m_Painter.EndPickBlock());
    EXPECT_GT(*pick.Pixel(100, 100), 60000);
    // At column 300 the source jumps by 34000, about half of the 16-bit range, which is far beyond
    // the tolerance of 0.05.
    EXPECT_EQ(*pick.Pixel(500, 100), 0); // the other side of the edge
}

TEST_F(SePaPainterWindow, OneDabAreaEqualsAFullRecompute)
{
    w.m_Param.SetSoftnessRel(1.0f);
    w.m_Param.SetBrushSizeRel(0.08f);
    Select(1);
    // The mask is switched on beforehand. Drawing on an inactive mask would recompute the whole
    // picture, and there would be no partial result to compare.
    w.m_Masks.GetSelectedMaskParam().bActive = true;
    w.m_Painter.SetActive(CSePa_Painter::eAdd);
    // The pointer moves on after the dab; the recompute follows the dab.
    w.m_Painter.GenerateBrush(P(120, 150), P(120, 150));
    w.m_Painter.BeginDrawBlock();
    w.m_Painter.CommitBrush();
    // The mask picture renewed around the dab covers its soft edge too.
    const QImage partialPicture = w.m_Masks.GetSelectedMaskImage().copy();
    w.m_Masks.RefreshSelectedMaskImage();
    EXPECT_EQ(partialPicture, w.m_Masks.GetSelectedMaskImage());
    // The step of 3 and 1 pixels is about 3.2 pixels long. The brush has moved on, yet the area
    // computed at the end must still lie around the committed dab at (120, 150).
    w.m_Painter.GenerateBrush(P(123, 151), P(123, 151));
    w.m_Painter.CommitBrush(); // closer than the minimum distance: not committed
    EXPECT_EQ(w.m_Painter.CommittedDabs(), 1u);
    ASSERT_TRUE(w.m_Painter.EndDrawBlock());
    const std::vector<uint16_t> partial = Result();
    // A default brush marks no area, so the whole picture is computed. The partial result had to
    // be copied before this call, which overwrites it.
    w.m_Painter.CalcResult(SSePa_Brush());
    EXPECT_EQ(partial, Result());
}

TEST_F(SePaPainterWindow, InactiveMaskStrokeRecomputesTheWholePictureAndUndoRestores)
{
    CSePa_MaskBuffer &mask = Select(1);
    EXPECT_FALSE(w.m_Masks.GetSelectedMaskParam().bActive);
    w.m_Painter.SetActive(CSePa_Painter::eAdd);
    ::testing::internal::CaptureStdout();
    // Opening the block switches the mask on. Its effect was absent from the previous result
    // everywhere, so computing just the brush area would leave the rest of the picture out of
    // date.
    ASSERT_TRUE(Dab(P(300, 100)));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("CSePa_Painter::BeginDrawBlock() -> Mask needs to be anabled."), std::string::npos);
    EXPECT_NE(out.find("Brush area only: No"), std::string::npos);
    EXPECT_TRUE(w.m_Masks.GetSelectedMaskParam().bActive);
    EXPECT_GT(*mask.Pixel(300, 100), 0);
    // The whole picture is the engine's result over the source.
    SSePa_Data data = w.m_Painter.Data();
    std::vector<uint16_t> expected(w.m_Source);
    data.pResultImage = expected.data();
    data.iBrushPosX = data.iBrushPosY = -1;
    ASSERT_EQ(MP_UI_CalcSPEffects(&data), MP_SUCCESS);
    EXPECT_EQ(Result(), expected);
    // The undo copy was taken when the block was opened, before the dab, so the pixel returns to
    // 0.
    ASSERT_TRUE(w.m_Masks.CopyUndoToSelectedMask());
    EXPECT_EQ(*mask.Pixel(300, 100), 0);
}

TEST_F(SePaPainterWindow, NothingHappensOutsideTheRules)
{
    Select(1);
    w.m_Painter.SetActive(CSePa_Painter::eAdd);
    // A position outside the picture leaves the brush invalid. The block may still be opened and
    // CommitBrush called, but no dab is added.
    w.m_Painter.GenerateBrush(P(-3, 5), P(-3, 5));
    EXPECT_FALSE(w.m_Painter.GetBrush().IsValid());
    w.m_Painter.BeginDrawBlock();
    w.m_Painter.CommitBrush();
    EXPECT_FALSE(w.m_Painter.EndDrawBlock()); // no dab: nothing computed
    w.m_Painter.SetActive(CSePa_Painter::eFill);
    EXPECT_FALSE(w.m_Painter.GetBrush().IsValid());
    EXPECT_FALSE(w.m_Painter.EndDrawBlock());
    EXPECT_FALSE(w.m_Painter.EndFillBlock()); // no block open
}

TEST_F(SePaPainterWindow, RotationsGiveBackEveryBit)
{
    CSePa_MaskBuffer &mask = Select(9);
    w.m_Painter.SetActive(CSePa_Painter::eAdd);
    ASSERT_TRUE(Dab(P(77, 55)));
    const std::vector<uint16_t> painted(mask.Data(), mask.Data() + mask.Capacity());
    // Four right turns make a full circle, with the size going between 600 x 400 and 400 x 600;
    // the left and right pair then checks that the two directions cancel out.
    for (int i = 0; i < 4; ++i)
        w.m_Masks.tRotateRight();
    w.m_Masks.tRotateLeft();
    w.m_Masks.tRotateRight();
    // The mask is looked up again after the turns instead of relying on the reference taken before
    // them.
    CSePa_MaskBuffer &back = w.m_Masks.AccessMask(StandardMask(9));
    EXPECT_TRUE(std::equal(painted.begin(), painted.end(), back.Data()));
}

TEST_F(SePaPainterWindow, ExternalDataCarriesMasksWithoutPictures)
{
    Select(2);
    w.m_Painter.SetActive(CSePa_Painter::eAdd);
    ASSERT_TRUE(Dab(P(10, 10)));
    // After Exit the data block describes the masks without the window's pictures: the picture
    // pointers are null and the picture width is 0, while the mask size and the mask pointers stay
    // filled.
    w.m_Painter.Exit();
    const SSePa_Data &d = w.m_Painter.Data();
    EXPECT_EQ(d.pSourceImage, nullptr);
    EXPECT_EQ(d.pHDRImage, nullptr);
    EXPECT_EQ(d.iImageWidth, 0);
    EXPECT_EQ(d.iMaskWidth, 600);
    EXPECT_NE(d.apStandardMask[2], nullptr);
    EXPECT_EQ(d.apStandardMask[5], nullptr); // not enabled
    EXPECT_EQ(d.aiStandardActive[2], 1);
    EXPECT_EQ(d.apCompositeMask[0], nullptr);
    // -1 stands for no texture chosen, as in the default mask parameters; 0 would be a valid
    // index.
    EXPECT_EQ(d.aiTextureIdx[0], -1);
}

} // namespace
