// The super-resolution compare window offscreen: the picture's translation
// limits and centre, the radar's availability, the captions and display
// modes, the rendered halves, the mouse, and how each way of closing
// answers.

#include "app/localedit/SRCompareWindow.h"
#include "tests/support/enginestart.h"
#include "tests/support/gui_input.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// m_Data only points into the two vectors, so a test calls MakePictures() before Place() or
// ShowAnd(). The single window is reused within a test, and some cases rely on it starting over.
class SRCompareTest : public ::testing::Test
{
protected:
    // A zoomed picture of one grey and an original of another.
    void MakePictures(int zw, int zh)
    {
        // The two greys are far apart, so a rendered pixel tells which picture it came from. The
        // original has half the zoomed picture's width and height.
        m_Zoomed.assign(size_t(zw) * zh * 3, 60000);
        m_Original.assign(size_t(zw / 2) * (zh / 2) * 3, 5000);
        m_Data = MP_SRCOMPARE_DATA();
        // The pointers are taken after both assign() calls, since those may move the vectors'
        // storage.
        m_Data.zoomed = m_Zoomed.data();
        m_Data.zoomedWidth = zw;
        m_Data.zoomedHeight = zh;
        m_Data.original = m_Original.data();
        m_Data.originalWidth = zw / 2;
        m_Data.originalHeight = zh / 2;
    }
    // The picture area alone at a given size, as the first update of a run
    // sees it.
    CSuRe_Image &Place(int frameWidth, int frameHeight)
    {
        m_Window.TopControls()->Init();
        CSuRe_Image &image = *m_Window.Image();
        image.Init(m_Data);
        // The margin is added on both sides so that exactly frameWidth x frameHeight remains for
        // the picture.
        image.resize(frameWidth + 2 * CSuRe_Image::iMARGIN, frameHeight + 2 * CSuRe_Image::iMARGIN);
        m_Window.Update(CSuRe_Image::eUPDATE_ALL);
        return image;
    }
    // Show() returns only once the window has closed. The zero timer therefore queues the steps
    // first, and they run inside Show()'s event loop. They must end by closing the window, or the
    // call never returns.
    int ShowAnd(std::function<void()> steps)
    {
        QTimer::singleShot(0, &m_Window, [steps] { steps(); });
        return m_Window.Show(m_Data);
    }

    std::vector<uint16_t> m_Zoomed, m_Original;
    MP_SRCOMPARE_DATA m_Data;
    CSRCompareWindow m_Window;
};

// The dividing line is at 400, half of 800. The right edge may move left to the line, 400 - 1000 =
// -600, and the left edge right to it, 400. Vertically the picture must cover the area, so 600 -
// 900 = -300 up to 0.
TEST_F(SRCompareTest, TranslationLimitsStopAtTheDividingLine)
{
    MakePictures(1000, 900);
    CSuRe_Image &image = Place(800, 600);
    EXPECT_EQ(image.DrawArea().size(), QSize(800, 600));
    QPoint min, max;
    image.PicTranslationLimit(min, max);
    EXPECT_EQ(min, QPoint(-600, -300));
    EXPECT_EQ(max, QPoint(400, 0));
    // A translation beyond the limits is held to them.
    image.CommitPicTranslation(QPoint(1000, 50));
    // Each axis is held on its own: 1000 becomes 400 and 50 becomes 0.
    EXPECT_EQ(image.PicTranslation(), QPoint(400, 0));
    image.CommitPicTranslation(QPoint(-5000, -5000));
    EXPECT_EQ(image.PicTranslation(), QPoint(-600, -300));
}

TEST_F(SRCompareTest, ANarrowPictureGetsADrawAreaOfTwiceItsWidth)
{
    MakePictures(300, 900);
    CSuRe_Image &image = Place(800, 600);
    // Twice 300 is 600, less than the 800 on offer, so the line moves to 300 and the limits follow
    // it.
    EXPECT_EQ(image.DrawArea().size(), QSize(600, 600));
    QPoint min, max;
    image.PicTranslationLimit(min, max);
    EXPECT_EQ(min.x(), 0);   // the right edge touches the line at 300
    EXPECT_EQ(max.x(), 300); // the left edge touches it
}

TEST_F(SRCompareTest, SideBySideAlwaysFillsTheDrawAreaHorizontally)
{
    MakePictures(1000, 900);
    CSuRe_Image &image = Place(800, 600);
    m_Window.TopControls()->OnDisplayModeChanged(CSuRe_TopControls::eSIDEBYSIDE_ZOOMED_LEFT);
    // Both pictures are laid out next to each other, so the width is 2 * 1000.
    EXPECT_EQ(image.Picture().width(), 2000);
    QPoint min, max;
    image.PicTranslationLimit(min, max);
    // At this limit the right edge of the left picture reaches the line at 400. The upper limit is
    // 0 because the left edge may not leave a gap at the border, unlike in the split layout.
    EXPECT_EQ(min.x(), 400 - 1000);
    EXPECT_EQ(max.x(), 0);
    EXPECT_EQ(image.Visible().width(), 800);
}

TEST_F(SRCompareTest, ACentreAtTheEndIsStoredAsTheLastPixel)
{
    MakePictures(1000, 900);
    CSuRe_Image &image = Place(800, 600);
    image.SetPicCenterPos(QPointF(1.0, 1.0));
    EXPECT_LE(image.PicCenterPos().x(), 999.0 / 1000.0);
    EXPECT_LE(image.PicCenterPos().y(), 899.0 / 900.0);
    // The right limit lets the last column reach the line at 400: 999 / 1000.
    EXPECT_DOUBLE_EQ(image.PicCenterPos().x(), 999.0 / 1000.0);
    // The vertical limit: the anchor at 300 shows row 900 - 300 = 600.
    EXPECT_DOUBLE_EQ(image.PicCenterPos().y(), 600.0 / 900.0);
    image.SetPicCenterPos(QPointF(0.5, 0.5));
    // The translation is the anchor in the middle of the draw area minus the centre in pixels: 400
    // - 0.5 * 1000 = -100 and 300 - 0.5 * 900 = -150.
    EXPECT_EQ(image.PicTranslation(), QPoint(400 - 500, 300 - 450));
}

TEST_F(SRCompareTest, TheRadarIsOfferedOnlyWhenLessThan95PercentShow)
{
    struct SCase
    {
        int zw, zh;
        bool available;
    };
    // The 780 x 580 picture is smaller than the 800 x 600 frame on both sides and still gets the
    // radar, so fitting the frame is not the test. The 250 x 590 one gets a draw area only 500
    // wide and has none.
    const SCase cases[] = {{300, 200, false}, {250, 590, false}, {780, 580, true}, {4000, 3000, true}};
    for (const SCase &c : cases) {
        MakePictures(c.zw, c.zh);
        CSuRe_Image &image = Place(800, 600);
        EXPECT_EQ(image.IsRadarAvailable(), c.available) << c.zw << " x " << c.zh;
        EXPECT_EQ(m_Window.TopControls()->Button(CSuRe_TopControls::eBUTTON_RADAR)->isEnabled(), c.available);
        // The radar is on by default wherever it is available. Since the window is shared by the
        // cases, this also shows that an earlier case leaves no state behind.
        EXPECT_EQ(image.ShowRadar(), c.available);
    }
}

TEST_F(SRCompareTest, ModesKeepOrReplaceThePictureAndSwapTheCaptions)
{
    MakePictures(4000, 3000);
    CSuRe_Image &image = Place(800, 600);
    // Well inside the limits of -3600 to 400 and -2400 to 0, so it is taken as it is, and it is
    // off centre, so a reset to the middle would be noticed.
    image.CommitPicTranslation(QPoint(-1000, -700));
    m_Window.Update(CSuRe_Image::eUPDATE_RENDER);
    const QPoint translation = image.PicTranslation();
    CSuRe_TopControls &top = *m_Window.TopControls();
    // Same layout: the translation stays.
    top.OnDisplayModeChanged(CSuRe_TopControls::eSPLIT_ORIGINAL_LEFT);
    EXPECT_EQ(image.PicTranslation(), translation);
    EXPECT_EQ(m_Window.InfoAera()->LeftLabel()->text(), QStringLiteral("Originales Bild"));
    // Another layout: placed anew around the same relative centre.
    const QPointF centre = image.PicCenterPos();
    top.OnDisplayModeChanged(CSuRe_TopControls::eSIDEBYSIDE_ZOOMED_LEFT);
    // Translations are whole pixels, so the centre may shift slightly when it is turned back into
    // one: two columns of 4000 are allowed here and one row of 3000 below.
    EXPECT_NEAR(image.PicCenterPos().x(), centre.x(), 1.0 / 2000);
    EXPECT_NEAR(image.PicCenterPos().y(), centre.y(), 1.0 / 3000);
    EXPECT_EQ(m_Window.InfoAera()->LeftLabel()->text(), QStringLiteral("Gezoomtes Bild"));
    EXPECT_EQ(m_Window.InfoAera()->RightLabel()->text(), QStringLiteral("Originales Bild"));
    // The mode buttons exclude each other, even when the change comes from a direct call and not
    // from a click.
    EXPECT_TRUE(top.Button(CSuRe_TopControls::eSIDEBYSIDE_ZOOMED_LEFT)->isChecked());
    EXPECT_FALSE(top.Button(CSuRe_TopControls::eSPLIT_ZOOMED_LEFT)->isChecked());
}

TEST_F(SRCompareTest, TheEngineRendersTheZoomedSideLeftOfTheSplit)
{
    MakePictures(1000, 900);
    CSuRe_Image &image = Place(800, 600);
    ASSERT_FALSE(image.CompareImage().isNull());
    EXPECT_EQ(image.CompareImage().size(), image.Visible().size());
    const QImage &shown = image.CompareImage();
    // Read once and used again after the mode change, because swapping the sides leaves the line
    // where it is.
    const int split = image.Data().split;
    // The 16 bit values are shown by their upper byte: 60000 >> 8 is 234 and 5000 >> 8 is 19. The
    // pixel lies halfway between the left border and the line; the next check takes the middle of
    // the right part.
    EXPECT_EQ(qRed(shown.pixel(split / 2, 10)), 60000 >> 8);
    EXPECT_EQ(qRed(shown.pixel((split + shown.width()) / 2, 10)), 5000 >> 8);
    // The sides swap, so the same pixel now shows the original. CompareImage() is asked again
    // because the mode change renders anew.
    m_Window.TopControls()->OnDisplayModeChanged(CSuRe_TopControls::eSPLIT_ORIGINAL_LEFT);
    EXPECT_EQ(qRed(image.CompareImage().pixel(split / 2, 10)), 5000 >> 8);
    EXPECT_EQ(image.Data().displayMode, 1);
    m_Window.TopControls()->OnQualityModeChanged(true);
    EXPECT_EQ(image.Data().interpolation, 1);
}

TEST_F(SRCompareTest, DoubleClickCentresExceptOnTheRadar)
{
    MakePictures(4000, 3000);
    CSuRe_Image &image = Place(800, 600);
    ASSERT_TRUE(image.ShowRadar());
    // Away from the middle, so that a wrongly accepted double click would change the centre.
    image.SetPicCenterPos(QPointF(0.2, 0.2));
    const QPointF before = image.PicCenterPos();
    TestInput::SendMouse(&image, QEvent::MouseButtonDblClick, image.RadarImageRect().center());
    EXPECT_EQ(image.PicCenterPos(), before);
    // This point is outside the radar, and the picture goes back to its middle regardless of where
    // in the picture the click fell.
    TestInput::SendMouse(&image, QEvent::MouseButtonDblClick, QPoint(100, 500));
    EXPECT_NEAR(image.PicCenterPos().x(), 0.5, 1e-3);
    EXPECT_NEAR(image.PicCenterPos().y(), 0.5, 1e-3);
    // A press in the radar image moves the view there.
    TestInput::SendMouse(&image, QEvent::MouseButtonPress, image.RadarImageRect().topLeft() + QPoint(2, 2));
    // The release ends the drag that the press began. The point is close to the radar's upper left
    // corner, so the view lands in the left half of the picture.
    TestInput::SendMouse(&image, QEvent::MouseButtonRelease, image.RadarImageRect().topLeft() + QPoint(2, 2));
    EXPECT_LT(image.PicCenterPos().x(), 0.5);
}

TEST_F(SRCompareTest, ADragMovesThePictureOneToOne)
{
    MakePictures(4000, 3000);
    CSuRe_Image &image = Place(800, 600);
    const QPoint before = image.PicTranslation();
    // Starts clear of the radar, where a press would jump the view. The picture is far larger than
    // the area, so the limits do not cut the small move short.
    const QPoint start(200, 500);
    TestInput::SendMouse(&image, QEvent::MouseButtonPress, start);
    TestInput::SendMouse(&image, QEvent::MouseMove, start + QPoint(30, -20));
    TestInput::SendMouse(&image, QEvent::MouseButtonRelease, start + QPoint(30, -20));
    EXPECT_EQ(image.PicTranslation(), before + QPoint(30, -20));
}

TEST_F(SRCompareTest, EveryWayOfClosingGivesItsResult)
{
    MakePictures(600, 400);
    // The callbacks take the window as a parameter because the table is built without reference to
    // the fixture. Results: 0 for saving, 1 for discarding or a plain close, 2 for a controlled
    // close.
    struct SCase
    {
        const char *name;
        std::function<void(CSRCompareWindow &)> close;
        int result;
    };
    const SCase cases[] = {
        {"save", [](CSRCompareWindow &w) { w.PageControls()->SaveButton()->click(); }, 0},
        {"discard", [](CSRCompareWindow &w) { w.PageControls()->DiscardButton()->click(); }, 1},
        {"close button", [](CSRCompareWindow &w) { w.close(); }, 1},
        {"controlled close", [](CSRCompareWindow &w) { w.CloseControlled(); }, 2},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        bool rendered = false;
        // Capturing by reference is fine here, since ShowAnd() does not return before the steps
        // have run. The image is checked inside the run because closing drops it.
        const int result = ShowAnd([&] {
            rendered = !m_Window.Image()->CompareImage().isNull();
            c.close(m_Window);
        });
        EXPECT_TRUE(rendered);
        EXPECT_EQ(result, c.result);
        // The run's pictures are dropped afterwards.
        EXPECT_TRUE(m_Window.Image()->CompareImage().isNull());
        EXPECT_EQ(m_Window.TopControls()->DisplayMode(), CSuRe_TopControls::eSPLIT_ZOOMED_LEFT);
    }
}

TEST_F(SRCompareTest, TheWindowTakes85PercentOfTheScreenAndItsCaptionsAFallbackFont)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // The product is cut to whole pixels, not rounded, and 0.85f must stay a float: a double could
    // land on another pixel.
    EXPECT_EQ(m_Window.size(), QSize(int(screen.width() * 0.85f), int(screen.height() * 0.85f)));
    const QFont font = m_Window.InfoAera()->LeftLabel()->font();
    EXPECT_EQ(font.pointSize(), 20);
    ASSERT_GE(font.families().size(), 2);
    // Arial stays the first choice; the further families step in where it is not installed.
    EXPECT_EQ(font.families().front(), QStringLiteral("Arial"));
    EXPECT_TRUE(font.families().contains(QStringLiteral("Liberation Sans")));
    // The placeholder stands until a display mode sets the captions, and no run has started here.
    EXPECT_EQ(m_Window.InfoAera()->LeftLabel()->text(), QStringLiteral("___EMPTY___"));
    EXPECT_EQ(m_Window.PageControls()->DiscardButton()->size(), QSize(106, 34));
    EXPECT_EQ(m_Window.TopControls()->Button(0)->size(), QSize(50, 34));
    EXPECT_EQ(m_Window.TopControls()->Button(CSuRe_TopControls::eBUTTON_RADAR)->size(), QSize(34, 34));
}

} // namespace
