// Buffers of exposures: sizes, allocation, clearing and the shared display
// buffer.

#include "helper/options.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposure.h"
#include "tests/model/modeltestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{

// Writes every entry of the six buffers, so CreateBuffer must have run on a CExposure first. The
// colour buffers hold three values per pixel, the weight maps one. The manual maps are signed, so
// the value must not exceed 32767 if they are to read back the same number.
void FillAll(CExposure &e, uint16_t value)
{
    const size_t full = static_cast<size_t>(e.m_iWidth) * e.m_iHeight;
    const size_t preview = static_cast<size_t>(e.m_iPreviewWidth) * e.m_iPreviewHeight;
    std::fill_n(e.m_pusBuffer, full * 3, value);
    std::fill_n(e.m_pusPreviewBuffer, preview * 3, value);
    std::fill_n(e.m_pusAWeight, full, value);
    std::fill_n(e.m_pusAWeightPreview, preview, value);
    std::fill_n(e.m_pusMWeight, full, static_cast<int16_t>(value));
    std::fill_n(e.m_pusMWeightPreview, preview, static_cast<int16_t>(value));
}

// The count is in elements, not bytes, and a count of 0 gives true. The overload below serves the
// signed manual maps; the pointer type selects it.
bool AllEqual(const uint16_t *p, size_t n, uint16_t v) { return std::all_of(p, p + n, [v](uint16_t x) { return x == v; }); }
bool AllEqual(const int16_t *p, size_t n, int16_t v) { return std::all_of(p, p + n, [v](int16_t x) { return x == v; }); }

} // namespace

TEST(ExposureSizes, ScaledSizeFitsTheBoxToTheImage)
{
    struct Case
    {
        int w, h;
        int expectW, expectH;
        bool result;
    };
    // The image is 1000x800. For {300, 100} the height decides and the width becomes 100 * 1000 /
    // 800 = 125; for {100, 300} the width decides and the height becomes 100 * 800 / 1000 = 80. A
    // box beyond the image in either direction gives the image's own size, never an enlargement.
    const Case cases[] = {
        {0, 0, 1000, 800, false},     // no box
        {-5, -5, 1000, 800, false},   // no box either
        {0, 50, 1000, 800, true},     // a height alone still counts as asked
        {300, 100, 125, 100, true},   // wider than the image: height decides
        {100, 300, 100, 80, true},    // taller: width decides
        {2000, 50, 1000, 800, true},  // larger than the image in one direction
        {500, 900, 1000, 800, true},  // taller than the image
        {1000, 800, 1000, 800, true}, // the image's own size
    };
    for (const Case &c : cases) {
        // GetScaledSize overwrites its first two arguments, so it works on copies and the messages
        // can still name the box asked for.
        int w = c.w, h = c.h;
        EXPECT_EQ(IExposure::GetScaledSize(w, h, 1000, 800), c.result) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.expectH) << c.w << "x" << c.h;
    }
}

TEST(ExposureSizes, ScaledSizeFollowsThePreviewFlag)
{
    CExposure e;
    SizeExposure(e, 4000, 3000, 400, 300);
    {
        // The block ends this flag object's life before the one for the full size is made.
        CPreviewFlag preview(true);
        int w = 0, h = 0;
        e.GetScaledSize(w, h);
        EXPECT_EQ(w, 400);
        EXPECT_EQ(h, 300);
    }
    CPreviewFlag full(false);
    int w = 0, h = 0;
    e.GetScaledSize(w, h);
    EXPECT_EQ(w, 4000);
    EXPECT_EQ(h, 3000);
}

TEST(ExposureBuffers, SecondClearKeepsThePaintedWeights)
{
    CExposure e;
    SizeExposure(e, 40, 30, 20, 15);
    ASSERT_TRUE(e.CreateBuffer());
    EXPECT_TRUE(e.m_bMWeightCleared);
    FillAll(e, 7);
    // CreateBuffer has already left m_bMWeightCleared set, so this call zeroes the colour buffers
    // and the automatic maps but must leave the 7s in both manual maps.
    e.ClearBuffer();
    EXPECT_TRUE(AllEqual(e.m_pusBuffer, 40 * 30 * 3, 0));
    EXPECT_TRUE(AllEqual(e.m_pusPreviewBuffer, 20 * 15 * 3, 0));
    EXPECT_TRUE(AllEqual(e.m_pusAWeight, 40 * 30, 0));
    EXPECT_TRUE(AllEqual(e.m_pusAWeightPreview, 20 * 15, 0));
    EXPECT_TRUE(AllEqual(e.m_pusMWeight, 40 * 30, 7));
    EXPECT_TRUE(AllEqual(e.m_pusMWeightPreview, 20 * 15, 7));

    // A new allocation keeps them too.
    ASSERT_TRUE(e.CreateBuffer());
    EXPECT_TRUE(AllEqual(e.m_pusMWeight, 40 * 30, 7));
    EXPECT_TRUE(AllEqual(e.m_pusMWeightPreview, 20 * 15, 7));
    EXPECT_TRUE(AllEqual(e.m_pusBuffer, 40 * 30 * 3, 0));
}

TEST(ExposureBuffers, ManualMapsGrowWithAPictureLargerThanThem)
{
    CExposure e;
    SizeExposure(e, 10, 10, 5, 5);
    ASSERT_TRUE(e.CreateBuffer());
    // The first manual map has 100 entries and the new picture needs 600. If the old map were
    // kept, the comparison below would read past its end.
    SizeExposure(e, 30, 20, 15, 10);
    ASSERT_TRUE(e.CreateBuffer());
    // Cleared afresh at the new size, and writable over all of it.
    EXPECT_TRUE(AllEqual(e.m_pusMWeight, 30 * 20, 0));
    EXPECT_TRUE(AllEqual(e.m_pusMWeightPreview, 15 * 10, 0));
}

TEST(ExposureBuffers, BatchClearsItsMapsEveryTimeAndHasOneSize)
{
    for (const bool preview : {true, false}) {
        // The flag has to be set before CreateBuffer, because it decides which pair of maps a
        // batch exposure gets; the other pair stays null.
        CPreviewFlag flag(preview);
        CExposureBatch e;
        SizeExposure(e, 40, 30, 20, 15);
        ASSERT_TRUE(e.CreateBuffer());
        EXPECT_EQ(e.m_pusAWeightPreview != nullptr, preview);
        EXPECT_EQ(e.m_pusMWeightPreview != nullptr, preview);
        EXPECT_EQ(e.m_pusAWeight != nullptr, !preview);
        EXPECT_EQ(e.m_pusMWeight != nullptr, !preview);
        int16_t *manual = preview ? e.m_pusMWeightPreview : e.m_pusMWeight;
        // 300 entries for the preview, 1200 for the full size, matching the one manual map that
        // exists.
        const size_t n = preview ? 20 * 15 : 40 * 30;
        std::fill_n(manual, n, int16_t(9));
        e.ClearBuffer();
        EXPECT_TRUE(AllEqual(manual, n, 0)) << preview;
    }
}

TEST(ExposureBuffers, AllocationFailureReportsAndKeepsWhatItHas)
{
    CRecordingProgress progress;
    CExposure e;
    SizeExposure(e, 400, 300, 40, 30);
    // Refuse the full-size RGB buffer only: the maps before it stay owned.
    MP_SetAllocationRefusal([](size_t bytes) { return bytes == 400u * 300u * 6u; });
    // The refused request is 400 * 300 pixels * 3 channels * 2 bytes = 720000 bytes. A weight map
    // of the same picture takes 240000, so it does not match.
    const bool created = e.CreateBuffer();
    // Lifted before the first check, so that the refusal cannot reach later allocations whatever
    // the checks find.
    MP_SetAllocationRefusal(nullptr);
    EXPECT_FALSE(created);
    EXPECT_EQ(e.m_pusBuffer, nullptr);
    EXPECT_NE(e.m_pusAWeight, nullptr);
    EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral("Es steht nicht genügend Arbeitsspeicher zur Verfügung."),
                                                ModelProgress::kError),
              1);
    // Calling back() on an empty list is undefined, hence the assertion first.
    ASSERT_FALSE(progress.Entries().empty());
    EXPECT_EQ(progress.Entries().back().category, 0u);
}

TEST(ExposureDisplay, LivesWhileExposuresLiveAndGrowsForLargerPictures)
{
    // The counts below are absolute, so an exposure still alive from elsewhere would spoil them.
    ASSERT_EQ(IExposure::Instances(), 0u);
    EXPECT_EQ(IExposure::DisplayBufferPixels(), 0u);
    {
        CExposure small;
        SizeExposure(small, 100, 50, 10, 5);
        ASSERT_TRUE(small.CreateBuffer());
        EXPECT_EQ(IExposure::DisplayBufferPixels(), 5000u);
        {
            CExposure large;
            SizeExposure(large, 300, 200, 30, 20);
            ASSERT_TRUE(large.CreateBuffer());
            EXPECT_EQ(IExposure::Instances(), 2u);
            // Allocated once by the first object; a larger picture grows it
            // before anything is drawn into it.
            EXPECT_EQ(IExposure::DisplayBufferPixels(), 5000u);
            uint32_t *display = IExposure::DisplayBuffer(300 * 200);
            ASSERT_NE(display, nullptr);
            EXPECT_GE(IExposure::DisplayBufferPixels(), 60000u);
            std::fill_n(display, 300 * 200, 0xFF000000u); // the sanitizer guards the end
        }
        // One exposure is still alive, so the buffer stays, and it does not shrink back to 5000
        // pixels.
        EXPECT_GE(IExposure::DisplayBufferPixels(), 60000u);
    }
    EXPECT_EQ(IExposure::Instances(), 0u);
    EXPECT_EQ(IExposure::DisplayBufferPixels(), 0u);
    // The next one allocates it with its own full size.
    CExposure next;
    SizeExposure(next, 70, 10, 7, 1);
    ASSERT_TRUE(next.CreateBuffer());
    // 70 * 10 = 700 rather than the earlier 60000, which shows that the old buffer really went
    // with the last exposure.
    EXPECT_EQ(IExposure::DisplayBufferPixels(), 700u);
}
