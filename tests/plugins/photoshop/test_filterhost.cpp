// The filter record's rectangles in the host's two forms, the image size,
// the pixels of a region, and the about box.

#include "plugins/photoshop/common/About.h"
#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/common/FilterHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace acutix::photoshop;

// Takes the setters through a record without big-document data, one with the data but no flag, and
// one with the flag set. Only the last receives 32-bit coordinates.
TEST(FilterHostTest, RectanglesGoWhereTheHostLooks)
{
    // VRect takes top, left, bottom, right. 70000 and 40000 exceed int16, so the 16-bit form ends
    // up with 4464 and -25536.
    const VRect rect{70000, 1, 70001, 40000};
    FilterRecord small{};
    _flt::SetInRect(&small, rect);
    EXPECT_EQ(small.inRect.top, static_cast<int16>(70000)); // cut to 16 bits
    EXPECT_EQ(small.inRect.right, static_cast<int16>(40000));

    BigDocumentRecord big{};
    FilterRecord withBig{};
    withBig.bigDocumentData = &big;
    _flt::SetOutRect(&withBig, rect); // the record is there, its flag is not set
    EXPECT_EQ(withBig.outRect.left, 1);
    EXPECT_EQ(big.outRect32.top, 0);
    big.pluginUsing32BitCoordinates = 1;
    _flt::SetMaskRect(&withBig, rect);
    EXPECT_EQ(big.maskRect32.top, 70000);
    EXPECT_EQ(big.maskRect32.right, 40000);
    EXPECT_EQ(withBig.maskRect.top, 0);
    EXPECT_THROW(_flt::SetInRect(nullptr, rect), EError);

    // VPoint takes v before h. The negative width must come back as 0.
    big.imageSize32 = {50000, -3};
    withBig.imageSize = {10, 20};
    const VPoint size = _flt::GetImageSize(&withBig);
    EXPECT_EQ(size.v, 50000);
    EXPECT_EQ(size.h, 0);
    // The size follows the same flag as the rectangles: once it is cleared, the 16-bit imageSize
    // counts again.
    big.pluginUsing32BitCoordinates = 0;
    EXPECT_EQ(_flt::GetImageSize(&withBig).h, 20);
    EXPECT_EQ(_flt::GetImageName(&withBig), "Unknown");

    VRect limited{};
    // The arguments run left, right, top, bottom, unlike VRect's own order. A right edge beyond
    // int32 is held at the maximum instead of wrapping to -1.
    _hlp::SetRect(limited, 5, 0xFFFFFFFFu, 2, 3);
    EXPECT_EQ(limited.left, 5);
    EXPECT_EQ(limited.right, 2147483647);
    EXPECT_EQ(limited.top, 2);
    EXPECT_EQ(limited.bottom, 3);
}

// Negative edges are clipped to zero before counting: rows -1 to 1 leave one row and columns -5 to
// 3 leave three pixels, so 3. More than one remaining row gives 0, not 20 for rows 4 to 6.
TEST(FilterHostTest, PixelsOfARegion)
{
    const struct
    {
        VRect region;
        std::uint32_t uExpected;
    } rows[] = {
        {{4, 2, 5, 12}, 10}, {{4, 12, 5, 2}, 0}, {{-1, -5, 0, 3}, 0},
        {{-1, -5, 1, 3}, 3}, {{0, -5, 1, 0}, 0}, {{4, 2, 6, 12}, 0},
    };
    for (const auto &row : rows)
        EXPECT_EQ(_flt::GetNumPixel(row.region), row.uExpected)
            << row.region.top << ' ' << row.region.left << ' ' << row.region.bottom << ' ' << row.region.right;
}

TEST(AboutTest, TextGoesToTheHostsHook)
{
    struct SShown
    {
        std::string strTitle;
        std::string strText;
    } shown;
    // The lambda captures nothing; shown reaches it through the window pointer.
    PlatformData platform{&shown, nullptr, [](void *pWindow, const char *pcTitle, const char *pcText) {
                              static_cast<SShown *>(pWindow)->strTitle = pcTitle;
                              static_cast<SShown *>(pWindow)->strText = pcText;
                          }};
    AboutRecord record{&platform, nullptr};
    EXPECT_EQ(ShowAboutDlg(&record, kFilterAboutText), kResultOk);
    EXPECT_EQ(shown.strTitle, "About...");
    EXPECT_EQ(shown.strText.substr(0, shown.strText.find('\n')), "Acutix professional Plugin (64-Bit) v1.11");
    EXPECT_NE(shown.strText.find("\n\n\nA Filter plug-in module for Adobe Photoshop\xC2\xAE.\n\n"), std::string::npos);
    EXPECT_EQ(shown.strText.back(), '\n');

    record.platformData = nullptr;
    EXPECT_EQ(ShowAboutDlg(&record, kExportAboutText), kResultParameterError);
    EXPECT_THROW(ShowAboutDlg(nullptr, kExportAboutText), EError);
}
} // namespace
