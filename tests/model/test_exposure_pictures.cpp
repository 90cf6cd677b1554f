// Display pictures of exposures: which buffer a picture comes from and at
// what size, the histogram's size rule, the weight-map picture's grey values
// and the frame colour each leaves behind; nothing without buffers.

#include "helper/options.h"
#include "engine/series/MP_calc_merge.h"
#include "model/exposure.h"
#include "tests/model/modeltestsupport.h"

#include <gtest/gtest.h>

#include <QtGui/QColor>

#include <algorithm>

namespace
{

void FillColour(uint16_t *buffer, size_t pixels, uint16_t red, uint16_t green, uint16_t blue)
{
    for (size_t i = 0; i < pixels; ++i) {
        buffer[3 * i] = red;
        buffer[3 * i + 1] = green;
        buffer[3 * i + 2] = blue;
    }
}

// Every pixel of the picture is the colour.
bool IsUniform(const QImage &picture, QRgb colour)
{
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) != colour)
                return false;
    return true;
}

void SetBackground(unsigned char r, unsigned char g, unsigned char b)
{
    IExposure::sm_pbBackgroundColor[0] = r;
    IExposure::sm_pbBackgroundColor[1] = g;
    IExposure::sm_pbBackgroundColor[2] = b;
}

QRgb Background()
{
    return qRgb(IExposure::sm_pbBackgroundColor[0], IExposure::sm_pbBackgroundColor[1],
                IExposure::sm_pbBackgroundColor[2]);
}

// The full picture in one colour, the preview in another, so that a picture
// tells which buffer it was made from.
const QRgb kFullColour = qRgb(0xFF, 0x80, 0x10);
const QRgb kPreviewColour = qRgb(0x20, 0x40, 0x60);

class ExposurePictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SizeExposure(m_Exposure, 1000, 800, 250, 200);
        ASSERT_TRUE(m_Exposure.CreateBuffer());
        FillColour(m_Exposure.m_pusBuffer, 1000 * 800, 0xFF00, 0x8000, 0x1000);
        FillColour(m_Exposure.m_pusPreviewBuffer, 250 * 200, 0x2000, 0x4000, 0x6000);
    }

    CExposure m_Exposure;
};

TEST(ExposurePicturesWithoutBuffers, EveryPictureIsNull)
{
    CPreviewFlag full(false);
    CExposure unsized;
    CExposure sized; // sizes from a load, no buffers yet
    SizeExposure(sized, 64, 48, 32, 24);
    for (CExposure *e : {&unsized, &sized}) {
        SCOPED_TRACE(e == &sized ? "sized" : "unsized");
        EXPECT_TRUE(e->CreatePicture(0, 0).isNull());
        EXPECT_TRUE(e->CreatePicture(40, 30).isNull());
        EXPECT_TRUE(e->CreateHistogramPicture(270, 160, true, true, true, true, false).isNull());
        EXPECT_TRUE(e->CreateHistogramPicture(-1, -1, true, true, true, true, true).isNull());
        EXPECT_TRUE(e->CreatePictureFromWeightmap(0, 0).isNull());
        EXPECT_TRUE(e->CreatePictureFromWeightmap(40, 30).isNull());
    }
    EXPECT_TRUE(IExposure::CreatePicture(nullptr, 64, 48, 64, 48).isNull());
    EXPECT_TRUE(IExposure::CreateHistogramPicture(nullptr, 64, 48, 64, 48, true, true, true, true, false).isNull());

    // A buffer without area, or no area asked for, is no picture either.
    std::vector<uint16_t> buffer(64 * 48 * 3, 0x8000);
    EXPECT_TRUE(IExposure::CreatePicture(buffer.data(), 0, 48, 64, 48).isNull());
    EXPECT_TRUE(IExposure::CreatePicture(buffer.data(), 64, 48, 0, 48).isNull());
    EXPECT_TRUE(IExposure::CreateHistogramPicture(buffer.data(), 64, 0, 64, 48, true, true, true, true, false).isNull());
}

TEST_F(ExposurePictures, PictureSizeAndSourceFollowTheBoxAndThePreviewOption)
{
    struct SCase
    {
        bool previewOption;
        int w, h;
        QSize size;
        QRgb colour;
    };
    const SCase cases[] = {
        {false, 0, 0, {1000, 800}, kFullColour},      // no box: the full picture
        {false, 300, 100, {125, 100}, kPreviewColour}, // a thumbnail comes from the preview
        {false, 499, 700, {499, 399}, kPreviewColour}, // below 500 on one side
        {false, 600, 500, {600, 480}, kPreviewColour},
        {false, 750, 600, {750, 600}, kFullColour},    // both sides at least 500
        {false, 500, 900, {1000, 800}, kFullColour},   // larger than the picture: its own size
        {true, 0, 0, {250, 200}, kPreviewColour},
        {true, 300, 100, {250, 200}, kPreviewColour},  // fitted against the preview
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.previewOption << " " << c.w << "x" << c.h);
        CPreviewFlag flag(c.previewOption);
        const QImage picture = m_Exposure.CreatePicture(c.w, c.h);
        EXPECT_EQ(picture.size(), c.size);
        EXPECT_TRUE(IsUniform(picture, c.colour));
    }
}

TEST_F(ExposurePictures, OnlyAPictureWithoutABoxSetsTheFrameColour)
{
    CPreviewFlag full(false);
    SetBackground(1, 2, 3);
    ASSERT_FALSE(m_Exposure.CreatePicture(300, 100).isNull());
    EXPECT_EQ(Background(), qRgb(1, 2, 3));
    ASSERT_FALSE(m_Exposure.CreatePicture(0, 0).isNull());
    EXPECT_EQ(Background(), kFullColour);
}

TEST_F(ExposurePictures, HistogramIsNeverLargerThanItsBuffer)
{
    struct SCase
    {
        bool previewOption;
        int w, h;
        QSize size;
        bool fromPreview;
    };
    const SCase cases[] = {
        {false, 270, 160, {250, 160}, true},   // the dock's size: from the preview, cut to its width
        {false, -1, -1, {1000, 800}, false},   // the buffer's own size
        {false, 4000, 4000, {1000, 800}, false},
        {true, -1, -1, {250, 200}, true},
        {true, 600, 500, {250, 200}, true},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.previewOption << " " << c.w << "x" << c.h);
        CPreviewFlag flag(c.previewOption);
        SetBackground(1, 2, 3);
        const QImage histogram = m_Exposure.CreateHistogramPicture(c.w, c.h, true, true, true, false, false);
        EXPECT_EQ(histogram.size(), c.size);
        EXPECT_EQ(Background(), qRgb(46, 46, 46));
        // The same drawing as the buffer's own histogram at that size.
        const uint16_t *buffer = c.fromPreview ? m_Exposure.m_pusPreviewBuffer : m_Exposure.m_pusBuffer;
        const unsigned int bw = c.fromPreview ? 250 : 1000;
        const unsigned int bh = c.fromPreview ? 200 : 800;
        EXPECT_EQ(histogram, IExposure::CreateHistogramPicture(buffer, bw, bh, static_cast<unsigned>(c.size.width()),
                                                               static_cast<unsigned>(c.size.height()), true, true,
                                                               true, false, false));
    }

    // A large histogram of a small buffer keeps the buffer's size.
    std::vector<uint16_t> buffer(1200 * 900 * 3, 0x8000);
    EXPECT_EQ(IExposure::CreateHistogramPicture(buffer.data(), 1200, 900, 4000, 4000, true, true, true, true, false)
                  .size(),
              QSize(1200, 900));
}

TEST_F(ExposurePictures, HistogramSwitchesChooseTheCurves)
{
    CPreviewFlag full(false);
    const QImage none = m_Exposure.CreateHistogramPicture(270, 160, false, false, false, false, false);
    ASSERT_EQ(none.size(), QSize(250, 160));
    // Without curves only the background and the grid are drawn.
    EXPECT_EQ(none.pixel(13, 21), 0xFF202020u);
    const QImage luminance = m_Exposure.CreateHistogramPicture(270, 160, true, false, false, false, false);
    const QImage red = m_Exposure.CreateHistogramPicture(270, 160, false, true, false, false, false);
    const QImage cumulative = m_Exposure.CreateHistogramPicture(270, 160, true, false, false, false, true);
    EXPECT_NE(luminance, none);
    EXPECT_NE(red, none);
    EXPECT_NE(red, luminance);
    EXPECT_NE(cumulative, luminance);
}

TEST_F(ExposurePictures, WeightmapPictureShowsAutomaticAndManualWeights)
{
    // Strength 0.5: a manual value E adds E / 32768 of full weight, twice.
    MP_Pre_calcPixelMWtable(0.5f);
    struct SCase
    {
        uint16_t automatic;
        int16_t manual;
        QRgb colour;
    };
    const SCase cases[] = {
        {16384, 0, qRgb(64, 64, 64)},
        {512, 0, qRgb(2, 2, 2)},
        {16384, 16384, qRgb(191, 191, 191)}, // (16384 + 2 * 16383) >> 8
        {0, -32768, qRgb(0, 0, 0)},          // below 0: black
        {65535, 16384, qRgb(255, 255, 255)}, // above 255: white
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.automatic << " " << c.manual);
        std::fill_n(m_Exposure.m_pusAWeight, 1000 * 800, c.automatic);
        std::fill_n(m_Exposure.m_pusMWeight, 1000 * 800, c.manual);
        // The preview maps differ, so that a picture of them would show.
        std::fill_n(m_Exposure.m_pusAWeightPreview, 250 * 200, uint16_t(40000));
        std::fill_n(m_Exposure.m_pusMWeightPreview, 250 * 200, int16_t(0));
        CPreviewFlag full(false);
        SetBackground(1, 2, 3);
        const QImage boxed = m_Exposure.CreatePictureFromWeightmap(300, 100);
        EXPECT_EQ(boxed.size(), QSize(125, 100));
        EXPECT_TRUE(IsUniform(boxed, c.colour));
        EXPECT_EQ(Background(), qRgb(1, 2, 3));
        const QImage own = m_Exposure.CreatePictureFromWeightmap(0, 0);
        EXPECT_EQ(own.size(), QSize(1000, 800));
        EXPECT_TRUE(IsUniform(own, c.colour));
        EXPECT_EQ(Background(), c.colour);
    }

    CPreviewFlag preview(true);
    const QImage previewPicture = m_Exposure.CreatePictureFromWeightmap(0, 0);
    EXPECT_EQ(previewPicture.size(), QSize(250, 200));
    EXPECT_TRUE(IsUniform(previewPicture, qRgb(156, 156, 156))); // 40000 >> 8
    MP_Pre_calcPixelMWtable(0.0f);
}

TEST_F(ExposurePictures, WeightmapPictureNeedsBothMaps)
{
    CPreviewFlag full(false);
    CExposure exposure;
    SizeExposure(exposure, 40, 30, 20, 15);
    ASSERT_TRUE(exposure.CreateBuffer());
    EXPECT_FALSE(exposure.CreatePictureFromWeightmap(0, 0).isNull());
    std::free(exposure.m_pusMWeight);
    exposure.m_pusMWeight = nullptr;
    EXPECT_TRUE(exposure.CreatePictureFromWeightmap(0, 0).isNull());
}

} // namespace
