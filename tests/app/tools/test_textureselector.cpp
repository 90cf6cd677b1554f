// The texture selector: its grids as a function of the screen size, the
// thumbnails of a slider's range with the current one outlined, and the slot
// a press returns.

#include "app/tools/OrvTextureSelector.h"

#include "app/frame/orvslider.h"
#include "engine/core/MP_calc_textures.h"
#include "tests/support/enginestart.h"

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct SGridCase
{
    QSize screen;
    int count;
    QSize area;
    unsigned int grid;
    int thumbnail;
};

TEST(TextureSelectorGrid, ScreenSizesGiveTheirGrids)
{
    const SGridCase cases[] = {
        {{1920, 1080}, 50, {1344, 756}, 16, 124},
        {{1920, 1080}, 12, {1344, 756}, 5, 242},
        {{1920, 1080}, 13, {1344, 756}, 6, 242},
        {{1920, 1080}, 1, {1344, 756}, 0, 438},
        {{1920, 1080}, 51, {1344, 756}, 16, 124},
        {{1024, 768}, 50, {716, 537}, 16, 61},
        {{800, 600}, 50, {560, 420}, 16, 46},
        {{800, 600}, 3, {560, 420}, 0, 176},
    };
    for (const SGridCase &k : cases) {
        SCOPED_TRACE(k.count);
        const QSize area = CTextureSelector::AreaForScreen(k.screen);
        EXPECT_EQ(area, k.area);
        const CTextureSelector::Grids grids = CTextureSelector::GridsForArea(area);
        const unsigned int index = CTextureSelector::GridIndexFor(grids, k.count);
        EXPECT_EQ(index, k.grid);
        EXPECT_EQ(grids[index].GetThumbnailSize(), QSize(k.thumbnail, k.thumbnail));
        EXPECT_EQ(grids[index].GetFrameSize(), QSize(k.thumbnail + 10, k.thumbnail + 10));
    }
    const CTextureSelector::Grids full = CTextureSelector::GridsForArea({1344, 756});
    EXPECT_EQ(full[16].MaxThumbnails(), 50);
    EXPECT_EQ(full[16].GetGridSize(), QSize(1340, 670));
    EXPECT_EQ(full[6].GetNumX(), 5);
    EXPECT_EQ(full[6].GetNumY(), 3);

    // Too small for any thumbnail: every grid is empty, and the last stands.
    const CTextureSelector::Grids tiny = CTextureSelector::GridsForArea({15, 15});
    for (const SGridData &grid : tiny)
        EXPECT_EQ(grid.MaxThumbnails(), 0);
    EXPECT_EQ(CTextureSelector::GridIndexFor(tiny, 1), 16u);
    SGridData clipped;
    clipped.Set(12, 7, 5, {1344, 756});
    EXPECT_EQ(clipped.GetNumX(), 10);
    EXPECT_EQ(clipped.GetNumY(), 5);
}

// Slots 1000 + i hold a flat colour each, so that each thumbnail shows
// which slot it was rendered from.
class TextureSelector : public ::testing::Test
{
protected:
    static constexpr int kBase = 1000;
    void SetUp() override
    {
        for (int i = 0; i < kSlots; ++i) {
            MP_UI_AllocTextureData(kBase + i, 4, 4, 6, 2);
            auto *p = static_cast<uint16_t *>(MP_UI_GetTexturePointer(kBase + i));
            for (int k = 0; k < 4 * 4 * 3; ++k)
                p[k] = static_cast<uint16_t>(i * 4000);
        }
        m_Selector.m_ScreenOverride = QSize(800, 600);
    }
    void TearDown() override
    {
        for (int i = 0; i < kSlots; ++i)
            MP_UI_FreeTextureData(kBase + i);
    }
    // The channel value texture slot 1000 + i shows in its thumbnail.
    static int Shade(int i) { return std::min(255, (i * 4000 + 32767) >> 9); }

    // The button of the index-th place of the grid in use, row by row.
    QPushButton *Button(int index) const
    {
        const int columns = m_Selector.GetGridData().GetNumX();
        return m_Selector.m_pThumbnailButtons[index / columns][index % columns];
    }
    QImage Thumbnail(int index) const
    {
        return Button(index)->icon().pixmap(Button(index)->iconSize()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Runs Show for a slider of that range and value; while the dialog is up,
    // act is called with it.
    int RunShow(int min, int max, int value, const std::function<void()> &act)
    {
        OrvSlider slider(nullptr, QStringLiteral("l"), QStringLiteral("h"), min, max);
        slider.SetValueInt(value);
        QTimer::singleShot(0, &m_Selector, [this, act] {
            act();
            // A test that failed to close the dialog must not hang the run.
            if (m_Selector.isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                m_Selector.reject();
            }
        });
        return m_Selector.Show(&slider);
    }

    static constexpr int kSlots = 13;
    CTextureSelector m_Selector;
};

TEST_F(TextureSelector, ThirteenSlotsShowTheirTexturesAndThePressReturnsItsSlot)
{
    bool shown = false;
    const int chosen = RunShow(kBase, kBase + 12, kBase + 4, [&] {
        shown = m_Selector.isVisible();
        EXPECT_EQ(m_Selector.m_uiGridIdx, 6u);
        // 15 buttons of the 5 x 3 grid: 13 with a texture, 2 empty.
        for (int i = 0; i < 15; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(Button(i)->isVisible());
            EXPECT_EQ(Button(i)->isEnabled(), i < 13);
            EXPECT_EQ(Button(i)->icon().isNull(), i >= 13);
            if (i < 13) {
                EXPECT_EQ(m_Selector.m_pButtonGroup->id(Button(i)), kBase + i);
            }
        }
        EXPECT_FALSE(m_Selector.m_pThumbnailButtons[0][5]->isVisible());

        // Each thumbnail its own picture, though one buffer rendered all.
        const int t = m_Selector.GetGridData().GetThumbnailSize().width();
        for (int i : {0, 7, 12}) {
            const QImage picture = Thumbnail(i);
            ASSERT_EQ(picture.width(), t);
            EXPECT_EQ(qRed(picture.pixel(t / 2, t / 2)), Shade(i)) << i;
        }
        // The current slot's outline: two red rings and a dark grey one.
        const QImage current = Thumbnail(4);
        EXPECT_EQ(current.pixel(0, t / 2), qRgb(255, 0, 0));
        EXPECT_EQ(current.pixel(t - 1, t - 1), qRgb(255, 0, 0));
        EXPECT_EQ(current.pixel(1, 1), qRgb(255, 0, 0));
        EXPECT_EQ(current.pixel(t / 2, t - 2), qRgb(255, 0, 0));
        EXPECT_EQ(current.pixel(2, t / 2), qRgb(0x2E, 0x2E, 0x2E));
        EXPECT_EQ(current.pixel(t - 3, 2), qRgb(0x2E, 0x2E, 0x2E));
        EXPECT_EQ(qRed(current.pixel(3, t / 2)), Shade(4));
        const QImage other = Thumbnail(5);
        EXPECT_EQ(qRed(other.pixel(0, 0)), Shade(5));
        EXPECT_EQ(qRed(other.pixel(2, 2)), Shade(5));

        QTest::mousePress(Button(9), Qt::LeftButton);
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(chosen, kBase + 9);
    EXPECT_FALSE(m_Selector.isVisible());
}

TEST_F(TextureSelector, ClosingReturnsTheSlidersValueAndAnOutsideValueIsNotOutlined)
{
    const int chosen = RunShow(kBase, kBase + 2, kBase + 2, [&] {
        EXPECT_EQ(m_Selector.m_uiGridIdx, 0u);
        const int t = m_Selector.GetGridData().GetThumbnailSize().width();
        EXPECT_EQ(t, 176);
        EXPECT_EQ(qRed(Thumbnail(0).pixel(0, 0)), Shade(0));
        QTest::keyClick(&m_Selector, Qt::Key_Escape);
        EXPECT_FALSE(m_Selector.isVisible());
    });
    EXPECT_EQ(chosen, kBase + 2);

    // A slot without texture: shown, disabled, without picture.
    MP_UI_FreeTextureData(kBase + 1);
    RunShow(kBase, kBase + 1, kBase, [&] {
        EXPECT_TRUE(Button(0)->isEnabled());
        EXPECT_TRUE(Button(1)->isVisible());
        EXPECT_FALSE(Button(1)->isEnabled());
        EXPECT_TRUE(Button(1)->icon().isNull());
        m_Selector.reject();
    });
}

TEST_F(TextureSelector, AValueBeyondTheFiftyShownSlotsOutlinesNone)
{
    // 51 slots of one grey, the slider at the 51st, which no button shows.
    constexpr int kFirst = 900;
    constexpr int kCount = 51;
    for (int slot = kFirst; slot < kFirst + kCount; ++slot) {
        MP_UI_AllocTextureData(slot, 4, 4, 6, 2);
        auto *p = static_cast<uint16_t *>(MP_UI_GetTexturePointer(slot));
        std::fill(p, p + 4 * 4 * 3, uint16_t(30000));
    }
    const int last = kFirst + kCount - 1;
    const int chosen = RunShow(kFirst, last, last, [&] {
        EXPECT_EQ(m_Selector.m_uiGridIdx, 16u);
        int outlined = 0;
        for (int i = 0; i < 50; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(Button(i)->isEnabled());
            EXPECT_EQ(m_Selector.m_pButtonGroup->id(Button(i)), kFirst + i);
            const QImage picture = Thumbnail(i);
            bool red = false;
            for (int y = 0; y < picture.height() && !red; ++y) {
                for (int x = 0; x < picture.width() && !red; ++x)
                    red = picture.pixel(x, y) == qRgb(255, 0, 0);
            }
            outlined += red;
        }
        EXPECT_EQ(outlined, 0);
        m_Selector.reject();
    });
    EXPECT_EQ(chosen, last);
    for (int slot = kFirst; slot < kFirst + kCount; ++slot)
        MP_UI_FreeTextureData(slot);
}

TEST_F(TextureSelector, ANegativeRangeOrValueIsNotShown)
{
    struct SCase
    {
        int min, max, value;
    };
    for (const SCase k : {SCase{-1, 5, 2}, SCase{-5, -1, -3}}) {
        bool shown = false;
        const int chosen = RunShow(k.min, k.max, k.value, [&] { shown = m_Selector.isVisible(); });
        QApplication::processEvents();
        EXPECT_FALSE(shown);
        EXPECT_EQ(chosen, k.value);
    }
}

} // namespace
