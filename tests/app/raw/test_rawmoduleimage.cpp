// The RAW adjust preview: fit, zoom limits, the wheel, panning edges, an
// extreme aspect, the pipette (also beside the picture) and the help grid.

#include "rawmodulefixture.h"

#include "app/raw/rawmodulecontrols.h"
#include "app/raw/rawmoduleimage.h"
#include "app/raw/rawmodulepanels.h"
#include "tests/support/gui_input.h"

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>

#include <cmath>

namespace {

using namespace rawmoduletest;

// A view whose safe contents are width x height (the 3-pixel border round
// them) holding a picture of the given size.
void Prepare(CRawModuleImage &view, int width, int height, int pictureWidth, int pictureHeight,
             QColor color = QColor(40, 80, 120))
{
    // Three pixels of border on each side make 6 in each direction: contents of 400 x 200 need a
    // widget of 406 x 206, and they start at (3, 3).
    view.setFixedSize(width + 6, height + 6);
    QImage picture(pictureWidth, pictureHeight, QImage::Format_RGB32);
    picture.fill(color);
    view.setPixmap(QPixmap::fromImage(picture));
    // The picture's placement depends on the widget size and on the pixmap, so it is worked out
    // anew once both are set and before a test reads it.
    view.CalcParam();
}

void Press(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButton button)
{
    // In Qt, buttons() is the state after the event, so a release reports no button held while a
    // press or double click includes its own. sendEvent() delivers at once, and the effect can be
    // checked on return.
    QMouseEvent event(type, at, widget->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(RawModuleImage, ZoomStopsAtTheFitAndAtTenScreenPixelsPerPicturePixel)
{
    CRawModuleImage view;
    Prepare(view, 400, 200, 800, 400);
    // Factor 1 is the fit. 800 x 400 fits 400 x 200 at 0.5 screen pixels per picture pixel, so ten
    // screen pixels are reached at 10 / 0.5 = 20.
    EXPECT_FLOAT_EQ(view.GetZoomFactorMax(), 20.0f);
    view.Zoom(1000.0f);
    EXPECT_FLOAT_EQ(view.ZoomFactor(), 20.0f);
    view.Zoom(0.0001f);
    EXPECT_FLOAT_EQ(view.ZoomFactor(), 1.0f);
    // A wheel delta of 0 zooms in, a negative one out.
    view.OnWheel(0);
    EXPECT_FLOAT_EQ(view.ZoomFactor(), 1.1f);
    // One wheel step is a factor of 1.1. Stepping in and out again need not give exactly 1 in
    // float arithmetic, hence the tolerance.
    view.OnWheel(-120);
    EXPECT_NEAR(view.ZoomFactor(), 1.0f, 1e-6f);
    // The log slider mapping: 0 is the fit, 1 the largest zoom.
    view.SetZoomStrengthRel(1.0f);
    EXPECT_NEAR(view.ZoomFactor(), 20.0f, 1e-3f);
    EXPECT_NEAR(view.GetZoomStrengthRel(), 1.0f, 1e-5f);
    view.SetZoomStrengthRel(0.0f);
    EXPECT_FLOAT_EQ(view.ZoomFactor(), 1.0f);
    EXPECT_TRUE(view.IsZoomEnabled());
}

TEST(RawModuleImage, WithoutPictureNothingZooms)
{
    CRawModuleImage view;
    view.setFixedSize(406, 206);
    // Without a picture the upper limit is 0 and lies below the fit. Zoom() must still leave the
    // factor at 1 and not pull it down to that limit.
    EXPECT_FLOAT_EQ(view.GetZoomFactorMax(), 0.0f);
    view.Zoom(3.0f);
    EXPECT_FLOAT_EQ(view.ZoomFactor(), 1.0f);
    EXPECT_FALSE(view.IsZoomEnabled());
    // (-1, -1) means no position in the picture; valid relative positions run from 0 to 1.
    EXPECT_EQ(view.GetImagePosRel(QPoint(10, 10)), QPointF(-1, -1));
}

TEST(RawModuleImage, ASmallPictureIsFittedAndADoubleClickKeepsTheFit)
{
    CRawModuleImage view;
    // 40 x 20 fills 400 x 200 at ten screen pixels per picture pixel. One to one would be a factor
    // of 0.1, which is below the fit, so the double click has to stay at 1.
    Prepare(view, 400, 200, 40, 20);
    EXPECT_EQ(view.ImageRect(), QRectF(3, 3, 400, 200));
    Press(&view, QEvent::MouseButtonDblClick, QPointF(200, 100), Qt::LeftButton);
    EXPECT_FLOAT_EQ(view.ZoomFactor(), 1.0f);
    // 7.5 screen pixels per picture pixel or more: no zoom offered.
    EXPECT_FALSE(view.IsZoomEnabled());
}

TEST(RawModuleImage, ADoubleClickZoomsToOneToOneAndBack)
{
    CRawModuleImage view;
    Prepare(view, 400, 200, 1600, 800);
    Press(&view, QEvent::MouseButtonDblClick, QPointF(203, 103), Qt::LeftButton);
    // 1600 x 800 fits at 0.25 screen pixels per picture pixel, so one to one is reached at 1 /
    // 0.25 = 4. The second double click finds the view zoomed and returns to the fit.
    EXPECT_FLOAT_EQ(view.ZoomFactor(), 4.0f);
    Press(&view, QEvent::MouseButtonDblClick, QPointF(203, 103), Qt::LeftButton);
    EXPECT_FLOAT_EQ(view.ZoomFactor(), 1.0f);
}

TEST(RawModuleImage, PanningNeverShowsBeyondTheEdgesAndANarrowPictureStaysCentred)
{
    CRawModuleImage view;
    Prepare(view, 400, 200, 800, 400);
    // The fitted picture is 400 x 200 on screen, so at factor 4 it is 1600 x 800. It is larger
    // than the view both ways and must cover it on all four sides after each drag.
    view.SetZoomFactor(4.0f);
    const QRectF s = view.fSafeContentsRect();
    for (QPointF drag : {QPointF(-300, -300), QPointF(300, 300)}) {
        Press(&view, QEvent::MouseButtonPress, QPointF(203, 103), Qt::LeftButton);
        // Mouse mode 1 is panning. It lasts from the left press to the release, which takes it
        // back to 0.
        ASSERT_EQ(view.MouseMode(), 1);
        // A move is caused by no button, so the first button argument is empty and the held left
        // button appears only in the second.
        QMouseEvent move(QEvent::MouseMove, QPointF(203, 103) + drag, view.mapToGlobal(QPointF(203, 103) + drag),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
        Press(&view, QEvent::MouseButtonRelease, QPointF(203, 103) + drag, Qt::LeftButton);
        EXPECT_EQ(view.MouseMode(), 0);
        // Works out the placement for the new pan position before the rectangle is read.
        view.CalcParam();
        const QRectF r = view.ImageRect();
        EXPECT_LE(r.left(), s.left() + 1e-6);
        EXPECT_GE(r.right(), s.right() - 1e-6);
        EXPECT_LE(r.top(), s.top() + 1e-6);
        EXPECT_GE(r.bottom(), s.bottom() - 1e-6);
    }
    // A tall picture is narrower than the view: centred across.
    Prepare(view, 400, 200, 100, 400);
    // 100 x 400 fits at 0.5 as 50 x 200, and at 1.5 it is 75 x 300. It is now higher than the view
    // but still narrower than its 400 pixels, so it cannot cover the width.
    view.SetZoomFactor(1.5f);
    view.CalcParam();
    EXPECT_NEAR(view.ImageRect().center().x(), s.center().x(), 1e-6);
}

TEST(RawModuleImage, AnExtremeAspectNeverDividesByZero)
{
    CRawModuleImage view;
    // Fitted to 400 across, the scale is 0.02 and the height would be 0.02 pixels. The rectangle
    // is held at 1 pixel or more, and the ratios have to stay finite.
    Prepare(view, 400, 200, 20000, 1);
    EXPECT_GE(view.ImageRect().height(), 1.0);
    EXPECT_TRUE(std::isfinite(view.FitRatio().y()));
    EXPECT_TRUE(std::isfinite(view.FitRatio().x()));
    // The same case turned upright: 200 / 20000 = 0.01 pixels across. The relative position is
    // asked for as well, since it relates a point to this thin rectangle.
    Prepare(view, 400, 200, 1, 20000);
    EXPECT_GE(view.ImageRect().width(), 1.0);
    EXPECT_TRUE(std::isfinite(view.FitRatio().x()));
    const QPointF p = view.GetImagePosRel(QPoint(200, 100));
    EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

TEST(RawModuleImage, PickColorTakesTheNearestShownPixel)
{
    CRawModuleImage view;
    QImage picture(4, 2, QImage::Format_RGB32);
    // Red encodes the column and green the row, so the picked colour tells exactly which pixel was
    // taken.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            picture.setPixelColor(x, y, QColor(10 * x, 100 + 50 * y, 7));
    view.setPixmap(QPixmap::fromImage(picture));
    struct SCase
    {
        QPointF rel;
        QColor color;
    };
    // The relative position is multiplied by the size, rounded and limited to the last index. At
    // (1, 1) that is 4 and 2, brought back to column 3 and row 1.
    const SCase cases[] = {{{0.0, 0.0}, QColor(0, 100, 7)},
                           {{0.6, 0.2}, QColor(20, 100, 7)},  // 2.4 -> 2, 0.4 -> 0
                           {{0.63, 0.75}, QColor(30, 150, 7)}, // 2.52 -> 3, 1.5 -> 2 -> 1
                           {{1.0, 1.0}, QColor(30, 150, 7)}};
    for (const SCase &c : cases) {
        QColor color;
        ASSERT_TRUE(view.PickColor(color, c.rel));
        EXPECT_EQ(color, c.color) << c.rel.x() << "," << c.rel.y();
    }
    CRawModuleImage empty;
    QColor color(1, 2, 3);
    // Without a picture the call fails but still overwrites the caller's colour with black, so the
    // return value has to be checked before the colour is used.
    EXPECT_FALSE(empty.PickColor(color, QPointF(0.5, 0.5)));
    EXPECT_EQ(color, QColor(0, 0, 0));
}

TEST(RawModuleImage, GridSpacingOnA900By600View)
{
    CRawModuleImage view;
    view.setFixedSize(900, 600);
    // The argument runs from 0, the finest grid, to 1, the widest. The spacing depends on the view
    // and needs no picture.
    EXPECT_EQ(view.GridSpacing(0.0f), 12);
    EXPECT_EQ(view.GridSpacing(1.0f), 120);
}

// Gives the tests that need the whole window a suite of their own. The pick involves the controls,
// the input block and the calculation, which a bare view does not have.
class RawModuleImageInWindow : public CRawModuleFixture
{
};

TEST_F(RawModuleImageInWindow, AClickBesideThePictureKeepsPickModeAndOnlyThePipetteEndsIt)
{
    MakeSeries({{30000, 20000, 10000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        CRawModuleImage *image = m_pWindow->Image();
        CRawModuleControls *controls = m_pWindow->Controls();
        QColor picked;
        // The colour stays invalid until the signal arrives, so isValid() tells whether something
        // was picked.
        QObject::connect(image, &CRawModuleImage::SigSetColor, [&picked](QColor c) { picked = c; });
        controls->OnPipette(true);
        // Mouse mode 2 is the pick. The controls are blocked while it lasts.
        ASSERT_EQ(image->MouseMode(), 2);
        EXPECT_TRUE(m_pWindow->AreControlsDisabled());
        // Beside the picture: nothing picked, still picking.
        image->CalcParam();
        const QRectF r = image->ImageRect();
        // 1.5 pixels past the corner is beside the picture but still within the 3-pixel border if
        // the picture fills the contents. If the point should miss the widget, (-1, -1) is used,
        // which is outside in any case.
        const QPointF beside(r.right() + 1.5, r.bottom() + 1.5);
        if (image->rect().contains(beside.toPoint())) {
            Press(image, QEvent::MouseButtonPress, beside, Qt::LeftButton);
            Press(image, QEvent::MouseButtonRelease, beside, Qt::LeftButton);
        } else {
            Press(image, QEvent::MouseButtonPress, QPointF(-1, -1), Qt::LeftButton);
            Press(image, QEvent::MouseButtonRelease, QPointF(-1, -1), Qt::LeftButton);
        }
        EXPECT_EQ(image->MouseMode(), 2);
        EXPECT_FALSE(picked.isValid());
        // On the picture: the colour is picked and the pick ends.
        const QPointF on = r.center();
        Press(image, QEvent::MouseButtonPress, on, Qt::LeftButton);
        Press(image, QEvent::MouseButtonRelease, on, Qt::LeftButton);
        EXPECT_TRUE(picked.isValid());
        // The release on the picture ends the pick: the mode returns to 0 and the pipette button
        // goes up without a further click on it.
        EXPECT_EQ(image->MouseMode(), 0);
        EXPECT_FALSE(controls->m_pPipetteButton->isChecked());
        // The new colour is being computed; afterwards input is back.
        ASSERT_TRUE(WaitIdle());
        EXPECT_FALSE(m_pWindow->AreControlsDisabled());
        // The picked colour became the white-balance colour values.
        const CRawModuleSpinBox *red = controls->m_SpinBoxes[0];
        // The picked channel runs from 0 to 255 and the data holds relative values, so the
        // descriptor of the red box converts it in the same way for the expectation.
        EXPECT_NEAR(m_pWindow->m_Data.GetValue(red->m_Desc.m_eValue), red->m_Desc.GetRel(picked.red()), 1e-6f);
        ASSERT_TRUE(WaitIdle());
    });
}

TEST_F(RawModuleImageInWindow, TheRightButtonShowsTheSource)
{
    MakeSeries({{30000, 20000, 10000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        CRawModuleImage *image = m_pWindow->Image();
        Press(image, QEvent::MouseButtonPress, QPointF(image->width() / 2.0, image->height() / 2.0),
              Qt::RightButton);
        // The source is shown only while the button is held. WaitIdle() came first, so there is a
        // computed picture to return to on release.
        EXPECT_EQ(image->ShownImage(), 1);
        Press(image, QEvent::MouseButtonRelease, QPointF(image->width() / 2.0, image->height() / 2.0),
              Qt::RightButton);
        EXPECT_EQ(image->ShownImage(), 2);
    });
}

} // namespace
