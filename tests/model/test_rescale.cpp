// Bringing a loaded bitmap to the working size.

#include "model/exposureseries.h"
#include "tests/model/imagefixtures.h"

#include "tests/model/modeltestsupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{


SRawLoadSettings Settings(double percent, int method = 4)
{
    SRawLoadSettings settings;
    settings.scalePercent = percent;
    settings.scaleMethod = method;
    return settings;
}

// Rescales a bitmap owned by the caller's handle: the handle follows the
// bitmap that is returned (the old one has been unloaded when a new one
// comes back).
FIBITMAP *Rescale(BitmapPtr &bitmap, float scale, int width, int height, const SRawLoadSettings &settings)
{
    FIBITMAP *result = CExposureSeries::RescaleFreeImage(bitmap.get(), scale, width, height, settings);
    if (result != bitmap.get()) {
        (void)bitmap.release();
        bitmap.reset(result);
    }
    return result;
}

std::vector<BYTE> Pixels(FIBITMAP *bitmap)
{
    std::vector<BYTE> bytes;
    for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); ++y) {
        const BYTE *line = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
        bytes.insert(bytes.end(), line, line + FreeImage_GetLine(bitmap));
    }
    return bytes;
}

} // namespace

TEST(Rescale, TargetSize)
{
    const struct
    {
        unsigned width;
        unsigned height;
        float scale;
        double percent;
        int expectedWidth;
        int expectedHeight;
        int steps;
    } cases[] = {
        {6000, 4000, 0.0f, 100.0, 6000, 4000, 0},
        {6000, 4000, 0.0f, 25.0, 3000, 2000, 0},  // a quarter of the pixels: half of each side
        {6000, 4000, 0.5f, 100.0, 3000, 2000, 0}, // a linear factor wins over the setting
        {6000, 4000, -1.0f, 25.0, 3000, 2000, 0},
        {400, 300, 0.0f, 100.0, 667, 500, 0},
        {499, 2000, 0.0f, 100.0, 500, 2005, 0},
        {2000, 499, 0.0f, 100.0, 2005, 500, 0},
        {40000, 30000, 0.0f, 100.0, 30821, 23116, 52},
        {1, 1, 0.0f, 100.0, 500, 500, 0},
        // A nonsensical setting ends at the minimum size, not in undefined
        // arithmetic.
        {6000, 4000, 0.0f, 0.0, 500, 500, 0},
        {6000, 4000, 0.0f, -50.0, 500, 500, 0},
    };
    for (const auto &c : cases) {
        const SRescaleSize size = CExposureSeries::RescaleTargetSize(c.width, c.height, c.scale, c.percent);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " scale " + std::to_string(c.scale)
                     + " percent " + std::to_string(c.percent));
        EXPECT_EQ(static_cast<int>(size.width), c.expectedWidth);
        EXPECT_EQ(static_cast<int>(size.height), c.expectedHeight);
        EXPECT_EQ(size.reductionSteps, c.steps);
    }
}

TEST(Rescale, UnchangedSizeReturnsTheSameBitmap)
{
    // Header-only bitmaps: the size decision never needs the pixels.
    BitmapPtr big = MakeHeaderOnlyBitmap(6000, 4000);
    ASSERT_TRUE(big);
    ASSERT_FALSE(FreeImage_HasPixels(big.get()));
    EXPECT_EQ(CExposureSeries::RescaleFreeImage(big.get(), 0.0f, 0, 0, Settings(100.0)), big.get());

    BitmapPtr small(MakeMarkedBitmap(600, 500));
    const std::vector<BYTE> before = Pixels(small.get());
    // A forced size equal to the bitmap's, and a linear factor that changes
    // the size by less than a pixel.
    EXPECT_EQ(CExposureSeries::RescaleFreeImage(small.get(), 0.0f, 600, 500, Settings(25.0)), small.get());
    EXPECT_EQ(CExposureSeries::RescaleFreeImage(small.get(), 1.001f, 0, 0, Settings(25.0)), small.get());
    EXPECT_EQ(Pixels(small.get()), before);

    EXPECT_EQ(CExposureSeries::RescaleFreeImage(nullptr, 0.0f, 0, 0, Settings(50.0)), nullptr);
}

TEST(Rescale, NewSizes)
{
    const struct
    {
        int width;
        int height;
        float scale;
        double percent;
        int forcedWidth;
        int forcedHeight;
        unsigned expectedWidth;
        unsigned expectedHeight;
    } cases[] = {
        {1200, 1000, 0.0f, 25.0, 0, 0, 600, 500},
        {400, 300, 0.0f, 100.0, 0, 0, 667, 500},
        {499, 2000, 0.0f, 100.0, 0, 0, 500, 2005},
        {600, 500, 0.0f, 100.0, 640, 512, 640, 512},
        {600, 500, 0.0f, 100.0, 0, 512, 600, 500}, // a forced size needs both sides
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        BitmapPtr bitmap(MakeMarkedBitmap(c.width, c.height));
        FIBITMAP *result = Rescale(bitmap, c.scale, c.forcedWidth, c.forcedHeight, Settings(c.percent));
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(result), c.expectedWidth);
        EXPECT_EQ(FreeImage_GetHeight(result), c.expectedHeight);
        EXPECT_EQ(FreeImage_GetBPP(result), 24u);
    }
}

TEST(Rescale, MetadataFollowsAndReportsArePrinted)
{
    BitmapPtr bitmap(MakeMarkedBitmap(1000, 800));
    FITAG *tag = FreeImage_CreateTag();
    const char make[] = "Acme";
    FreeImage_SetTagKey(tag, "Make");
    FreeImage_SetTagID(tag, 0x010F);
    FreeImage_SetTagType(tag, FIDT_ASCII);
    FreeImage_SetTagCount(tag, sizeof(make));
    FreeImage_SetTagLength(tag, sizeof(make));
    FreeImage_SetTagValue(tag, make);
    ASSERT_TRUE(FreeImage_SetMetadata(FIMD_EXIF_MAIN, bitmap.get(), "Make", tag));
    FreeImage_DeleteTag(tag);

    ::testing::internal::CaptureStdout();
    FIBITMAP *result = Rescale(bitmap, 0.0f, 0, 0, Settings(25.0));
    const std::string printed = ::testing::internal::GetCapturedStdout();

    // A quarter of the pixels would be 500 x 400: the short side is raised.
    EXPECT_EQ(FreeImage_GetWidth(result), 625u);
    EXPECT_EQ(FreeImage_GetHeight(result), 500u);
    FITAG *copied = nullptr;
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, result, "Make", &copied));
    EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(copied)), "Acme");

    const char *reports[] = {"ReScaling Image: ", "ReScaling finsihed - ", "Clone Metadata", "Unload Source Image"};
    size_t from = 0;
    for (const char *report : reports) {
        const size_t at = printed.find(report, from);
        ASSERT_NE(at, std::string::npos) << report << " in " << printed;
        from = at;
    }
}

TEST(Rescale, FailedRescaleKeepsTheInput)
{
    // A bitmap loaded without its pixels cannot be resampled.
    BitmapPtr header = MakeHeaderOnlyBitmap(2000, 1000);
    ASSERT_TRUE(header);
    EXPECT_EQ(CExposureSeries::RescaleFreeImage(header.get(), 0.0f, 0, 0, Settings(25.0)), header.get());
    EXPECT_EQ(FreeImage_GetWidth(header.get()), 2000u);
}

TEST(Rescale, MethodSelectsTheFilter)
{
    // A vertical bar pattern enlarged from 250 to 500 pixels: the box filter
    // repeats pixels and keeps only the source's two values; the others blend
    // each in their own way. Methods outside the list fall back to bilinear.
    const auto enlarge = [](int method) {
        BitmapPtr bitmap(FreeImage_Allocate(250, 250, 8));
        RGBQUAD *palette = FreeImage_GetPalette(bitmap.get());
        for (int i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
        for (int y = 0; y < 250; ++y) {
            BYTE *line = FreeImage_GetScanLine(bitmap.get(), y);
            for (int x = 0; x < 250; ++x)
                line[x] = (x / 3 + y / 7) % 2 ? 200 : 40;
        }
        Rescale(bitmap, 0.0f, 0, 0, Settings(100.0, method));
        EXPECT_EQ(FreeImage_GetWidth(bitmap.get()), 500u);
        return Pixels(bitmap.get());
    };

    const std::vector<BYTE> box = enlarge(0);
    EXPECT_EQ(std::set<BYTE>(box.begin(), box.end()), (std::set<BYTE>{40, 200}));

    std::vector<std::vector<BYTE>> results;
    for (int method = 0; method <= 5; ++method)
        results.push_back(enlarge(method));
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_NE(results[a], results[b]) << "methods " << a << " and " << b;
    EXPECT_EQ(enlarge(6), results[1]);
    EXPECT_EQ(enlarge(-1), results[1]);
}
