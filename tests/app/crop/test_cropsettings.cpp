// The crop settings' defaults and the aspect presets: the rows of the list
// that show its rules, the clamps of the typed values and numbers past the
// list.

#include "app/crop/cropsettings.h"

#include <gtest/gtest.h>

#include <QtCore/QVariant>

TEST(CropData, DefaultsAndResetGiveTheWholePictureWithoutHelpOrCaption)
{
    SCropData data;
    data.m_bCropUsed = true;
    data.m_strSubTitle = QStringLiteral("x");
    data.m_rcCropRel.Set(0.2f, 0.2f, 0.3f, 0.3f);
    data.m_iHelperType = 2;
    data.Reset();
    for (const SCropData &d : {SCropData(), data}) {
        EXPECT_FALSE(d.m_bCropUsed);
        EXPECT_TRUE(d.m_bTextBottom);
        EXPECT_FALSE(d.m_bTextBackground);
        EXPECT_FALSE(d.m_bShowCenter);
        EXPECT_FALSE(d.m_bHelperFlipX);
        EXPECT_FALSE(d.m_bHelperFlipY);
        EXPECT_TRUE(d.m_bHelperSpiralFrames);
        EXPECT_EQ(d.m_fAspectRatio, -1.0f);
        EXPECT_EQ(d.m_fHelperRatio, -1.0f);
        EXPECT_EQ(d.m_iHelperType, 0);
        EXPECT_EQ(d.m_iFontSize, 1);
        EXPECT_TRUE(d.m_strSubTitle.isEmpty());
        EXPECT_EQ(d.m_strFontName, QStringLiteral("Arial"));
        EXPECT_EQ(d.m_rcCropRel.Left(), 0.0f);
        EXPECT_EQ(d.m_rcCropRel.Top(), 0.0f);
        EXPECT_EQ(d.m_rcCropRel.Right(), 1.0f);
        EXPECT_EQ(d.m_rcCropRel.Bottom(), 1.0f);
    }
    SCropResult result;
    EXPECT_TRUE(result.m_bCancelled);
    result.m_bCancelled = false;
    result.m_CropData.m_iFontSize = 2;
    result.Reset();
    EXPECT_TRUE(result.m_bCancelled);
    EXPECT_EQ(result.m_CropData.m_iFontSize, 1);
}

TEST(AspectRatio, ANewRatioIsFreeWithoutInput)
{
    CAspectRatio ratio;
    EXPECT_EQ(ratio.m_eRatio, CAspectRatio::eFREE);
    EXPECT_EQ(ratio.GetValue(0), 1.0f);
    EXPECT_EQ(ratio.GetValue(1), 1.0f);
    EXPECT_EQ(ratio.Ratio(), -1.0f);
    EXPECT_FALSE(ratio.InputAvailable());
    EXPECT_EQ(CAspectRatio::fASPECT_VALUE_MAX, 999.989990234375f);
}

// The rows of the list that show its rules, with the texts the crop window
// offers (untranslated): the first ratio typed in, a fixed pair with its
// size, the turned pair of a photo size (not marked upright), a format and
// its upright twin, a name whose pair is square, a group's ratio, a pair
// with decimals, a ratio with its upright mark, and the list's last row.
TEST(AspectRatio, PresetRowsStoreTheirPairsAndTexts)
{
    struct SRow
    {
        int number;
        float a, b;
        const char *text;
        bool upright;
    };
    const SRow rows[] = {
        {2, 1, 1, "ItemDesc_Aspect_Free_AB", false},
        {3, 10, 7, "ItemDesc_Aspect_Foto (10 x 7)", false},
        {4, 7, 10, "ItemDesc_Aspect_Foto (7 x 10)", false},
        {19, 4, 3, "ItemDesc_Aspect_Mittelformat_Kleinst", false},
        {20, 3, 4, "ItemDesc_Aspect_Mittelformat_Kleinst (hoch)", true},
        {28, 28, 28, "ItemDesc_Aspect_Instamatic_Filme", false},
        {32, 2, 1, "ItemDesc_Aspect_Portraet 2:1", false},
        {38, 29.7f, 21, "ItemDesc_Aspect_Din_A4", false},
        {39, 21, 29.7f, "ItemDesc_Aspect_Din_A4 (hoch)", true},
        {57, 2, 3, "ItemDesc_Aspect_Monitor 2:3 (hoch)", true},
        {71, 16, 25, "ItemDesc_Aspect_Monitor 16:25 (hoch)", true},
    };
    EXPECT_EQ(CAspectRatio::eCOUNT, 72);
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.number);
        CAspectRatio ratio;
        ratio.Set(row.number);
        EXPECT_EQ(int(ratio.m_eRatio), row.number);
        EXPECT_FLOAT_EQ(ratio.GetValue(0), row.a);
        EXPECT_FLOAT_EQ(ratio.GetValue(1), row.b);
        EXPECT_FLOAT_EQ(ratio.Ratio(), row.a / row.b);
        EXPECT_TRUE(ratio.InputAvailable());
        EXPECT_EQ(CAspectRatio::Preset(row.number).m_bUpright, row.upright);
        EXPECT_EQ(CAspectRatio::EntryText(row.number), QString::fromUtf8(row.text));
    }
    // The groups of the list, each after a separator.
    int separators = 0;
    for (int i = 0; i < CAspectRatio::eCOUNT; ++i)
        separators += CAspectRatio::Preset(i).m_bSeparatorBefore ? 1 : 0;
    EXPECT_EQ(separators, 8);
    for (int i : {3, 19, 26, 32, 38, 46, 48, 56})
        EXPECT_TRUE(CAspectRatio::Preset(i).m_bSeparatorBefore) << i;
}

TEST(AspectRatio, FreePresetsFixedPairClampsAndNumbersPastTheList)
{
    CAspectRatio ratio;
    ratio.Set(CAspectRatio::eFREE_AB_FIXED);
    EXPECT_EQ(ratio.Ratio(), 1.0f);
    ratio.SetFixedAB(1.5f, 1.0f);
    EXPECT_EQ(ratio.Ratio(), 1.0f); // the pair takes effect at the next Set
    ratio.Set(CAspectRatio::eFREE_AB_FIXED);
    EXPECT_FLOAT_EQ(ratio.Ratio(), 1.5f);
    EXPECT_FALSE(ratio.InputAvailable());

    ratio.Set(CAspectRatio::eFREE);
    EXPECT_EQ(ratio.GetValue(0), 1.0f);
    EXPECT_EQ(ratio.Ratio(), -1.0f);

    ratio.Set(CAspectRatio::eFREE_AB);
    ratio.SetValue(0, 0.5f);
    EXPECT_EQ(ratio.GetValue(0), 1.0f);
    ratio.SetValue(1, 5000.0f);
    EXPECT_EQ(ratio.GetValue(1), CAspectRatio::fASPECT_VALUE_MAX);
    ratio.SetValue(2, 7.0f);
    EXPECT_EQ(ratio.GetValue(0), 1.0f);
    EXPECT_EQ(ratio.GetValue(2), -1.0f);

    // A number past the list keeps the old number and leaves no ratio.
    ratio.Set(38);
    ratio.Set(72);
    EXPECT_EQ(int(ratio.m_eRatio), 38);
    EXPECT_EQ(ratio.Ratio(), -1.0f);
    EXPECT_EQ(ratio.GetValue(0), -1.0f);
}

TEST(AspectRatio, APresetNumberTravelsAsItsOwnMetaType)
{
    CAspectRatio ratio; // registers the type
    const QVariant v = QVariant::fromValue(static_cast<CAspectRatio::ERatios>(39));
    EXPECT_STREQ(v.metaType().name(), "CAspectRatio::ERatios");
    EXPECT_EQ(int(v.value<CAspectRatio::ERatios>()), 39);
    EXPECT_TRUE(QMetaType::fromName("CAspectRatio::ERatios").isValid());
}
