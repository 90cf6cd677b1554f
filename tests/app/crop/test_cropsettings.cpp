// The crop settings' defaults and the aspect presets: every row of the list,
// the clamps of the typed values and numbers past the list.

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

// The whole list: the pair each preset stores, its text parts and groups.
TEST(AspectRatio, EveryPresetStoresItsPair)
{
    struct SRow
    {
        int number;
        float a, b;
        const char *suffix;
        bool upright;
    };
    const SRow rows[] = {
        {2, 1, 1, nullptr, false},         {3, 10, 7, "(10 x 7)", false},    {4, 7, 10, "(7 x 10)", false},
        {5, 13, 9, "(13 x 9)", false},     {6, 9, 13, "(9 x 13)", false},    {7, 13, 10, "(13 x 10)", false},
        {8, 10, 13, "(10 x 13)", false},   {9, 15, 10, "(15 x 10)", false},  {10, 10, 15, "(10 x 15)", false},
        {11, 18, 13, "(18 x 13)", false},  {12, 13, 18, "(13 x 18)", false}, {13, 19, 13, "(19 x 13)", false},
        {14, 13, 19, "(13 x 19)", false},  {15, 24, 18, "(24 x 18)", false}, {16, 18, 24, "(18 x 24)", false},
        {17, 30, 20, "(30 x 20)", false},  {18, 20, 30, "(20 x 30)", false}, {19, 4, 3, nullptr, false},
        {20, 3, 4, nullptr, true},         {21, 6, 6, nullptr, false},       {22, 7, 6, nullptr, false},
        {23, 6, 7, nullptr, true},         {24, 9, 6, nullptr, false},       {25, 6, 9, nullptr, true},
        {26, 17, 13, nullptr, false},      {27, 13, 17, nullptr, true},      {28, 28, 28, nullptr, false},
        {29, 24, 24, nullptr, false},      {30, 11, 8, nullptr, false},      {31, 8, 11, nullptr, true},
        {32, 2, 1, "2:1", false},          {33, 1, 2, "1:2", false},         {34, 3, 2, "3:2", false},
        {35, 2, 3, "2:3", false},          {36, 4, 3, "4:3", false},         {37, 3, 4, "3:4", false},
        {38, 29.7f, 21, nullptr, false},   {39, 21, 29.7f, nullptr, true},   {40, 35.3f, 25, nullptr, false},
        {41, 25, 35.3f, nullptr, true},    {42, 32.4f, 22.9f, nullptr, false}, {43, 22.9f, 32.4f, nullptr, true},
        {44, 27.2f, 19.2f, nullptr, false}, {45, 19.2f, 27.2f, nullptr, true}, {46, 16.18f, 10, nullptr, false},
        {47, 10, 16.18f, nullptr, true},   {48, 14.8f, 10, nullptr, false},  {49, 10, 14.8f, nullptr, true},
        {50, 23.5f, 12.5f, nullptr, false}, {51, 12.5f, 23.5f, nullptr, true}, {52, 15.24f, 10.16f, nullptr, false},
        {53, 10.16f, 15.24f, nullptr, true}, {54, 17.78f, 12.7f, nullptr, false}, {55, 12.7f, 17.78f, nullptr, true},
        {56, 3, 2, "3:2", false},          {57, 2, 3, "2:3", true},          {58, 4, 3, "4:3", false},
        {59, 3, 4, "3:4", true},           {60, 5, 3, "5:3", false},         {61, 3, 5, "3:5", true},
        {62, 5, 4, "5:4", false},          {63, 4, 5, "4:5", true},          {64, 16, 9, "16:9", false},
        {65, 9, 16, "9:16", true},         {66, 16, 10, "16:10", false},     {67, 10, 16, "10:16", true},
        {68, 17, 10, "17:10", false},      {69, 10, 17, "10:17", true},      {70, 25, 16, "25:16", false},
        {71, 16, 25, "16:25", true},
    };
    ASSERT_EQ(std::size(rows), 70u);
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.number);
        CAspectRatio ratio;
        ratio.Set(row.number);
        EXPECT_EQ(int(ratio.m_eRatio), row.number);
        EXPECT_FLOAT_EQ(ratio.GetValue(0), row.a);
        EXPECT_FLOAT_EQ(ratio.GetValue(1), row.b);
        EXPECT_FLOAT_EQ(ratio.Ratio(), row.a / row.b);
        EXPECT_TRUE(ratio.InputAvailable());
        const CAspectRatio::SPreset &preset = CAspectRatio::Preset(row.number);
        EXPECT_EQ(preset.m_bUpright, row.upright);
        QString expected = QString::fromLatin1(preset.m_pTextId);
        if (row.suffix)
            expected += QLatin1Char(' ') + QLatin1String(row.suffix);
        if (row.upright)
            expected += QStringLiteral(" (hoch)");
        EXPECT_EQ(CAspectRatio::EntryText(row.number), expected);
    }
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
