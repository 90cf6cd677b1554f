// The stencil records and the stencil slot with its two circles, against a
// small view of fixed geometry: defaults, the size sliders' fractions,
// clamping on landscape and upright pictures, moves, collisions, dragging
// and copying.

#include "app/localedit/Stencil.h"
#include "app/localedit/StencilCopyStage.h"
#include "app/localedit/StencilRawData.h"
#include "tests/app/localedit/fakestencilview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TEST(StencilData, DefaultsAndSliderFractions)
{
    // A record made without arguments is already usable: both circles sit in the middle of the
    // picture, opacity is full and the source search is on.
    const SStencilData d;
    EXPECT_TRUE(d.bFindBestMatch);
    EXPECT_FLOAT_EQ(d.fRadiusRel, 0.025f);
    EXPECT_FLOAT_EQ(d.fOpacity, 1.0f);
    EXPECT_EQ(d.dDstX, 0.5);
    EXPECT_EQ(d.dSrcY, 0.5);
    EXPECT_FLOAT_EQ(SStencilData::fRADIUS_REL_SPAN, 0.041f);
    struct SCase
    {
        float radius, percent;
    };
    // The fraction is (radius - 0.009) / 0.041, held to 0..1. The default 0.025 gives 0.016 /
    // 0.041 = 16/41, while 0.2 lies above the range and ends at 1, and 0.0 lies below it and ends
    // at 0.
    for (const SCase c : {SCase{0.025f, 16.0f / 41.0f}, SCase{0.2f, 1.0f}, SCase{0.009f, 0.0f}, SCase{0.0f, 0.0f},
                          SCase{0.05f, 1.0f}})
        EXPECT_NEAR(SStencilData::RadiusRelToPercent(c.radius), c.percent, 1e-5f) << c.radius;
    // The way back is 0.009 + fraction * 0.041, so 0.5 gives 0.0295. Fractions outside 0..1 end at
    // the smallest or the largest radius.
    for (const SCase c : {SCase{0.009f, -1.0f}, SCase{0.05f, 2.0f}, SCase{0.0295f, 0.5f}})
        EXPECT_NEAR(SStencilData::PercentToRadiusRel(c.percent), c.radius, 1e-6f) << c.percent;
    // NaN compares false with everything, so a careless clamp would pass it through; it has to end
    // at the smallest radius.
    EXPECT_FLOAT_EQ(SStencilData::PercentToRadiusRel(std::numeric_limits<float>::quiet_NaN()), 0.009f);

    const SStencilRawData raw;
    EXPECT_EQ(raw.uiCount, 0u);
    EXPECT_EQ(raw.afRadiusRel[199], 0.0f);
}

TEST(StencilPosition, HitsThePictureInsideItsHalfOpenRange)
{
    struct SCase
    {
        double x, y;
        bool hits;
    };
    // Position 1.0 is outside because 1.0 times the width is the column after the last one. NaN
    // has to count as a miss too.
    for (const SCase c : {SCase{1.0, 0.5, false}, SCase{0.0, 0.999, true}, SCase{-0.0001, 0.5, false},
                          SCase{0.5, 1.0, false}, SCase{std::nan(""), 0.5, false}}) {
        CImagePosRel p;
        p = QPointF(c.x, c.y);
        EXPECT_EQ(p.IsHittingImage(), c.hits) << c.x << ", " << c.y;
    }
}

TEST(StencilSlot, UpdateHoldsTheCirclesOnThePicture)
{
    struct SCase
    {
        int w, h;
        double srcLowX, srcLowY;
    };
    // Radius 0.05 of the shorter side: 150 px on 4000 x 3000.
    for (const SCase c : {SCase{4000, 3000, 0.0375, 0.05}, SCase{3000, 4000, 0.05, 0.0375}}) {
        CFakeStencilView view(c.w, c.h);
        CStencil stencil(&view);
        SStencilData d;
        d.fRadiusRel = 0.3f;
        d.dDstX = 1.5;
        d.dDstY = -2.0;
        d.dSrcX = 0.0;
        d.dSrcY = 1.0;
        stencil.SetData(d);
        stencil.Update();
        const SStencilData &u = stencil.GetData();
        EXPECT_FLOAT_EQ(u.fRadiusRel, 0.05f);
        // The last column is the upper limit, 3999 / 4000 on the landscape picture, so that the
        // centre still hits a pixel.
        EXPECT_FLOAT_EQ(float(u.dDstX), float(c.w - 1) / float(c.w));
        EXPECT_EQ(u.dDstY, 0.0);
        EXPECT_NEAR(u.dSrcX, c.srcLowX, 1e-6) << c.w;
        EXPECT_NEAR(u.dSrcY, 1.0 - c.srcLowY, 1e-6) << c.w;
    }
}

TEST(StencilSlot, WithoutAPictureUpdateLeavesStoredStencilsAlone)
{
    CFakeStencilView view(0, 0);
    CStencil stencil(&view);
    SStencilData d;
    d.dDstX = 0.999;
    d.fRadiusRel = 0.04f;
    // With a size of 0 x 0 there is nothing to measure limits or pixel steps against, so both
    // Update and Move must leave the record as it was stored.
    stencil.SetData(d);
    stencil.Update();
    EXPECT_EQ(stencil.GetData().dDstX, 0.999);
    stencil.Move(QPoint(5, 5));
    EXPECT_EQ(stencil.GetData().dDstX, 0.999);
}

TEST(StencilSlot, MoveShiftsOnlyTheDestinationByPictureColumns)
{
    CFakeStencilView view(4000, 3000);
    CStencil stencil(&view);
    stencil.SetData(SStencilData());
    stencil.Move(QPoint(1, 0));
    // One column of 4000 is 0.00025 of the width.
    EXPECT_DOUBLE_EQ(stencil.GetData().dDstX, 0.50025);
    EXPECT_EQ(stencil.GetData().dDstY, 0.5);
    EXPECT_EQ(stencil.GetData().dSrcX, 0.5);
}

TEST(StencilSlot, TouchingCirclesCollide)
{
    CFakeStencilView view(1000, 1000); // radius 0.02 = 20 px
    struct SCase
    {
        double otherDstX;
        bool collides;
    };
    // At 0.54 the centres are 40 px apart, exactly the sum of both radii, and touching counts as a
    // collision; 0.5401 makes it 40.1 px. The source of b stays at its default 0.5, 0.5, right on
    // the circles of a, so the false case also shows that it does not count.
    for (const SCase c : {SCase{0.54, true}, SCase{0.5401, false}, SCase{0.5, true}}) {
        CStencil a(&view), b(&view);
        SStencilData da, db;
        da.fRadiusRel = db.fRadiusRel = 0.02f;
        da.dSrcX = 0.5;
        da.dSrcY = 0.5;
        db.dDstX = c.otherDstX;
        db.dDstY = 0.5;
        a.SetData(da);
        b.SetData(db);
        EXPECT_EQ(a.DetectCollision(b), c.collides) << c.otherDstX;
    }
    // A slot that never received a record is not valid and collides with nothing.
    CStencil valid(&view), invalid(&view);
    valid.SetData(SStencilData());
    EXPECT_FALSE(valid.DetectCollision(invalid));
}

TEST(StencilSlot, DraggingTheSourcePlacesItByHand)
{
    CFakeStencilView view(1000, 800);
    CStencil stencil(&view);
    SStencilData d;
    d.dSrcX = 0.2;
    d.dSrcY = 0.2;
    stencil.SetData(d);
    // Point at the source (shown because the stencil is selected), press, drag.
    stencil.Select(true);
    CImagePosRel at;
    at = QPointF(0.2, 0.2);
    stencil.ClrMouseOver();
    // The point 200, 160 is 0.2 of 1000 and 0.2 of 800, the same place as the relative position.
    // Element 2 is the source circle.
    stencil.OnMouseMove(QPoint(200, 160), at, false);
    EXPECT_EQ(stencil.MouseOverElement(), 2);
    // Deselected again, so that the selection found after the press can only come from the press.
    stencil.Select(false);
    stencil.OnMousePress(at, true);
    EXPECT_TRUE(stencil.IsSelected());
    CImagePosRel to;
    to = QPointF(0.3, 0.25);
    stencil.OnMouseMove(QPoint(300, 200), to, true);
    EXPECT_NEAR(stencil.GetData().dSrcX, 0.3, 1e-12);
    EXPECT_NEAR(stencil.GetData().dSrcY, 0.25, 1e-12);
    // Placing the source by hand switches its search off; a search would replace the position just
    // chosen.
    EXPECT_FALSE(stencil.GetData().bFindBestMatch);
    EXPECT_EQ(stencil.GetData().dDstX, 0.5) << "the destination stays";

    CStencil copy(&view);
    // The copy takes over the record and becomes valid, but the selection stays with the original.
    copy.CopyData(stencil);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_FALSE(copy.IsSelected());
    EXPECT_EQ(copy.GetData().dSrcX, stencil.GetData().dSrcX);
}

TEST(StencilCopyStage, AppliesTheRecordAndHoldsItsCount)
{
    std::vector<unsigned short> picture(40 * 30 * 3, 1000);
    for (int c = 0; c < 3; ++c)
        picture[(5 * 40 + 5) * 3 + c] = 50000;
    SStencilRawData raw;
    raw.uiCount = 0xFFFFFFFFu; // damaged: held to the 200 entries
    raw.afDstX[0] = 30.0f / 40.0f;
    raw.afDstY[0] = 20.0f / 30.0f;
    raw.afSrcX[0] = 5.0f / 40.0f;
    raw.afSrcY[0] = 5.0f / 30.0f;
    // The radius is 0.1 of the shorter side, 3 px, and the centres at 5, 5 and 30, 20 are about 29
    // px apart, so the two circles do not overlap.
    raw.afRadiusRel[0] = 0.1f;
    // Source and target are the same buffer: the copy works in place.
    StencilCopyStage::Apply(&raw, QSize(40, 30), picture.data(), picture.data());
    EXPECT_EQ(picture[(20 * 40 + 30) * 3], 50000) << "the centre pixel is the source's";
    // A missing record and a picture without columns must both return without touching the buffer.
    StencilCopyStage::Apply(nullptr, QSize(40, 30), picture.data(), picture.data());
    StencilCopyStage::Apply(&raw, QSize(0, 30), picture.data(), picture.data());
}

} // namespace
