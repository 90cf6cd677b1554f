// The texture selector of the selective painter and its thumbnails on their
// own, offscreen: thumbnail sizes, what a thumbnail shows and when it makes
// its icon anew, the grid's sizes and the selection frame, and what
// releasing a thumbnail reports.

#include "app/localedit/SePa_Selector.h"
#include "engine/core/MP_calc_textures.h"
#include "tests/support/enginestart.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Small grey textures in the selector's slots 800..863.
class SelectorTest : public ::testing::Test
{
protected:
    // The thumbnails draw from the engine's texture slots, so these must be filled before a test
    // sets one. Each gets 8 * 8 * 3 = 192 bytes of the same mid grey, which cannot be mistaken for
    // the red or the dark line of the frame.
    void SetUp() override
    {
        for (int slot = CSePa_Selector::iFIRST_TEXTURE; slot <= CSePa_Selector::iLAST_TEXTURE; ++slot) {
            MP_UI_AllocTextureData(slot, 8, 8, 3, 0);
            std::memset(MP_UI_GetTexturePointer(slot), 0x80, 8 * 8 * 3);
        }
    }
    // The slots belong to the engine and not to the fixture, so they would outlive the test if
    // they were not freed here.
    void TearDown() override
    {
        for (int slot = CSePa_Selector::iFIRST_TEXTURE; slot <= CSePa_Selector::iLAST_TEXTURE; ++slot)
            MP_UI_FreeTextureData(slot);
    }
};

// The coordinates count from the corner of the icon, not of the button, which is 10 pixels larger
// each way.
QRgb IconPixel(const CSePa_Thumbnail &t, int x, int y)
{
    return t.icon().pixmap(t.iconSize()).toImage().pixel(x, y);
}

// Each side is held to at least 20 and the icon is 10 smaller than the button. Asked for 5 x 30,
// the button becomes 20 x 30 and the icon 10 x 20.
TEST_F(SelectorTest, ThumbnailSizesKeepTheirMinimumAndTheIconInset)
{
    struct SCase
    {
        Helper::CSize asked;
        QSize button;
        QSize icon;
    };
    const SCase cases[] = {
        {{5, 30}, {20, 30}, {10, 20}},
        {{44, 44}, {44, 44}, {34, 34}},
        {{165, 123}, {165, 123}, {155, 113}},
        {{0, 50}, {20, 20}, {10, 10}}, // a side below 1 changes nothing
    };
    for (const SCase &c : cases) {
        // A new thumbnail for each case: the last one expects the size from construction, which an
        // earlier case would have changed.
        CSePa_Thumbnail thumbnail(false, nullptr);
        thumbnail.SetFixedSize(c.asked);
        EXPECT_EQ(thumbnail.size(), c.button) << c.asked.width << " x " << c.asked.height;
        EXPECT_EQ(thumbnail.iconSize(), c.icon) << c.asked.width << " x " << c.asked.height;
    }
}

TEST_F(SelectorTest, ANegativeTextureClearsToTheThumbnailsEmptyKind)
{
    for (bool checkerboard : {true, false}) {
        CSePa_Thumbnail thumbnail(checkerboard, nullptr);
        thumbnail.SetFixedSize(Helper::CSize(40, 40));
        // A texture is shown first so that the clearing below has something to replace.
        thumbnail.Set(805, true);
        EXPECT_EQ(thumbnail.IconTypeShown(), CSePa_Thumbnail::eICON_TEXTURE);
        // The selected flag is passed as true, yet the parameters must equal the defaults
        // afterwards: a negative index wins over the flag.
        thumbnail.Set(-3, true);
        EXPECT_EQ(thumbnail.IconParam(), CSePa_Thumbnail::SIconParam());
        EXPECT_EQ(thumbnail.IconTypeShown(),
                  checkerboard ? CSePa_Thumbnail::eICON_CHECKERBOARD : CSePa_Thumbnail::eICON_EMPTY);
        // The checkerboard is a drawn icon, while the empty kind has no icon at all.
        EXPECT_EQ(thumbnail.icon().isNull(), !checkerboard);
    }
}

TEST_F(SelectorTest, APictureIsComparedByAddressAndSize)
{
    std::vector<uint16_t> picture(60 * 40 * 3, 10000);
    CSePa_Thumbnail thumbnail(true, nullptr);
    thumbnail.SetFixedSize(Helper::CSize(70, 50));
    const Helper::SImageMetric image(picture.data(), Helper::CSize(60, 40));
    thumbnail.Set(image);
    // IconsMade() counts the icons drawn so far. The checks below compare against this value to
    // tell a redraw from a skipped one, which the icon's look alone would not show.
    const int made = thumbnail.IconsMade();
    EXPECT_EQ(thumbnail.IconTypeShown(), CSePa_Thumbnail::eICON_IMAGE);
    // New content at the same address and size is not a change...
    std::fill(picture.begin(), picture.end(), uint16_t(50000));
    thumbnail.Set(image);
    EXPECT_EQ(thumbnail.IconsMade(), made);
    // ...until the thumbnail was cleared.
    thumbnail.Clear();
    thumbnail.Set(image);
    // Two more icons: one for the checkerboard that Clear() draws, one for the picture, which has
    // to be drawn again because the remembered address and size are gone.
    EXPECT_EQ(thumbnail.IconsMade(), made + 2);
    // The icon keeps the picture's proportions inside 60 x 40.
    const QSize shown = thumbnail.icon().availableSizes().value(0);
    // The 70 x 50 button leaves 60 x 40 for the icon, exactly the picture's size, so it fills the
    // space on both axes.
    EXPECT_EQ(shown, QSize(60, 40));
    // An invalid picture clears.
    thumbnail.Set(Helper::SImageMetric());
    EXPECT_EQ(thumbnail.IconTypeShown(), CSePa_Thumbnail::eICON_CHECKERBOARD);
}

TEST_F(SelectorTest, TheSelectedTextureWearsARedFrameWithADarkLineInside)
{
    CSePa_Thumbnail thumbnail(false, nullptr);
    thumbnail.SetFixedSize(Helper::CSize(40, 40));
    thumbnail.Set(805, true);
    // The button of 40 has an icon of 30 x 30. Columns 0 and 1 are red, column 2 is the dark line,
    // and (15, 15) is well inside the texture.
    EXPECT_EQ(QColor(IconPixel(thumbnail, 0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(IconPixel(thumbnail, 1, 15)), QColor(Qt::red));
    EXPECT_EQ(QColor(IconPixel(thumbnail, 2, 15)), QColor(0x2E, 0x2E, 0x2E));
    EXPECT_NE(QColor(IconPixel(thumbnail, 15, 15)), QColor(Qt::red));
    // Same texture, other flag: the selection is part of what is compared, so the icon is drawn
    // anew without its frame.
    thumbnail.Set(805, false);
    EXPECT_NE(QColor(IconPixel(thumbnail, 0, 0)), QColor(Qt::red));
    // A slot without data leaves the former icon.
    const int made = thumbnail.IconsMade();
    // SetUp() fills slots 800 to 863 only, so 900 has nothing to draw from.
    thumbnail.Set(900, false);
    EXPECT_EQ(thumbnail.IconsMade(), made);
    EXPECT_FALSE(thumbnail.icon().isNull());
}

TEST_F(SelectorTest, TheGridFollowsTheSelectorsContentsSize)
{
    CSePa_Selector selector;
    ASSERT_EQ(selector.Count(), 64);
    // Contents 600 x 500 inside margins of 18: min(75, 62) - 18 = 44.
    selector.resize(636, 536);
    // Qt holds back the resize event of a hidden widget until it is shown, so the grid gets its
    // size here and not at the resize() above.
    selector.show();
    EXPECT_EQ(selector.Thumbnail(0)->size(), QSize(44, 44));
    EXPECT_EQ(selector.Thumbnail(63)->iconSize(), QSize(34, 34));
    // An eighth of 18 or less leaves the former size.
    selector.resize(36 + 8 * 18, 36 + 8 * 30);
    // The contents are 144 wide, and 144 / 8 - 18 = 0 leaves nothing for a thumbnail.
    EXPECT_EQ(selector.Thumbnail(0)->size(), QSize(44, 44));
}

TEST_F(SelectorTest, InitFramesOnlyTheChosenTextureAndRedrawsOnlyTheChangedFrames)
{
    CSePa_Selector selector;
    selector.Init(805);
    for (int i = 0; i < selector.Count(); ++i) {
        // Thumbnail i stands for slot 800 + i, so texture 805 is the one at index 5.
        EXPECT_EQ(selector.Thumbnail(i)->IconParam().iTextureIdx, 800 + i);
        EXPECT_EQ(selector.Thumbnail(i)->IconParam().bSelected, i == 5) << i;
        EXPECT_TRUE(selector.Thumbnail(i)->isEnabled());
    }
    std::vector<int> made;
    for (int i = 0; i < selector.Count(); ++i)
        made.push_back(selector.Thumbnail(i)->IconsMade());
    selector.Init(810);
    // Going from 805 to 810 takes the frame from index 5 and gives it to index 10. Those two are
    // drawn once more, and the other 62 keep their count.
    for (int i = 0; i < selector.Count(); ++i)
        EXPECT_EQ(selector.Thumbnail(i)->IconsMade(), made[i] + ((i == 5 || i == 10) ? 1 : 0)) << i;
    // A negative texture matches no thumbnail, so the last frame goes away as well.
    selector.Init(-1);
    for (int i = 0; i < selector.Count(); ++i)
        EXPECT_FALSE(selector.Thumbnail(i)->IconParam().bSelected);
}

TEST_F(SelectorTest, ReleasingAThumbnailReportsItsTextureThenCloses)
{
    CSePa_Selector selector;
    selector.Init(-1);
    // Both signals write to one list so that their order can be checked. The close signal is
    // logged as -1, which no texture slot uses.
    std::vector<int> events;
    QObject::connect(&selector, &CSePa_Selector::SigTextureSelected, [&](int t) { events.push_back(t); });
    QObject::connect(&selector, &CSePa_Selector::SigClose, [&] { events.push_back(-1); });
    selector.Thumbnail(12)->click();
    EXPECT_EQ(events, (std::vector<int>{812, -1}));
    events.clear();
    // Index 64 is one past the last thumbnail: no texture is reported, but the selector still
    // closes.
    selector.OnThumbnailSelected(64);
    EXPECT_EQ(events, (std::vector<int>{-1}));
}

} // namespace
