// Stencil repair as the photographer does it, headless in the real main
// window: a photo with three dark spots, the dock's stencil button opens the
// stencil window, three stencils are placed with clicks, the window closes;
// the preview is repaired at the spots only, "Ergebnisbild speichern..."
// writes the repair at full size, and the project keeps the three stencils.

#include "app/mainwindow/orvmainwindow.h"

#include "app/localedit/OrvStencilPainter.h"
#include "app/localedit/StencilLabel.h"
#include "app/frame/GUI_OpacityWidgets.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "tests/app/mainwindow/resultprobe.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/gui_input.h"
#include "tests/support/temporaryhome.h"
#include "tests/support/usagereports.h"
#include "tests/support/modalwindows.h"

#include <FreeImage.h>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace stencilrepair {

// Drives the real main window with synthetic mouse input and then compares pixels taken before and
// after. The helpers form one measuring chain: a generated photo with known spots goes in,
// ResultAt and CurrentResult read the window's 16-bit buffer, RedAt reads saved files, and
// ChangedOutsideTheCircles counts changes that no stencil explains. The reference values and
// copies must be taken before the stencil window opens, because placing stencils changes the
// result they are compared with. Opening that window blocks the test body, so the clicks inside it
// come from a timer or a helper armed beforehand.
constexpr int kWidth = 900;
constexpr int kHeight = 600;
struct SSpot
{
    int x, y;
};
// Positions are in photo pixels with y counted from the top. They lie far enough apart that the
// radius 5 spots do not touch, and the point (800, 60) used as the undamaged reference is well
// away from each of them.
constexpr SSpot kSpots[3] = {{200, 150}, {620, 300}, {400, 470}};

// A smooth gradient with three dark spots of radius 5.
FIBITMAP *SpottedPhoto()
{
    FIBITMAP *bitmap = FreeImage_Allocate(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y) {
        // FreeImage stores the bottom line first, so the row for a y counted from the top is
        // kHeight - 1 - y. Without the flip the spots would not lie where kSpots says.
        BYTE *row = FreeImage_GetScanLine(bitmap, kHeight - 1 - y);
        for (int x = 0; x < kWidth; ++x) {
            // The gradient runs from 120 to 218, for example 120 + 13 + 10 = 143 at (200, 150) and
            // 120 + 53 + 4 = 177 at (800, 60). A spot value of 15 is thus far below its
            // surroundings anywhere in the picture.
            int v = 120 + x * 60 / kWidth + y * 40 / kHeight;
            for (const SSpot &s : kSpots)
                if ((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y) <= 25)
                    v = 15;
            row[x * 3 + FI_RGBA_RED] = BYTE(v);
            row[x * 3 + FI_RGBA_GREEN] = BYTE(v);
            row[x * 3 + FI_RGBA_BLUE] = BYTE(v);
        }
    }
    return bitmap;
}

// Takes photo coordinates and scales them to whatever size the result buffer has, so the same spot
// can be asked for in a reduced preview: with a result 450 wide, x = 200 reads column 100. Gives
// the first of the three interleaved channels, or -1 when there is no result.
int ResultAt(OrvMainWindow &window, int x, int y)
{
    int width = 0;
    int height = 0;
    const unsigned short *result = window.GetActualResultBuffer(&width, &height);
    if (!result || width < 1 || height < 1)
        return -1;
    return result[(size_t(y * height / kHeight) * width + x * width / kWidth) * 3];
}

// The window's current result as it is now, with its size.
struct SResult
{
    // A copy of three values per pixel, row by row, so it still holds the old picture after the
    // window has computed a new one.
    std::vector<unsigned short> pixels;
    int width = 0, height = 0;
};

// Leaves the pixels empty when the window has no result. Callers have to check for that before
// they index into the copy.
SResult CurrentResult(OrvMainWindow &window)
{
    SResult r;
    const unsigned short *result = window.GetActualResultBuffer(&r.width, &r.height);
    if (result)
        r.pixels.assign(result, result + size_t(r.width) * r.height * 3);
    return r;
}

// Pixels of a width x height picture that lie farther than the stencils'
// circles (plus a pixel) from every destination: none of them may change.
int ChangedOutsideTheCircles(const std::function<int(int, int)> &before, const std::function<int(int, int)> &after,
                             int width, int height, const CStencilPainter &painter)
{
    int changed = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool inside = false;
            for (unsigned i = 0; i < painter.GetNumStencils() && !inside; ++i) {
                const SStencilData &d = painter.GetStencilData(i);
                // The relative radius counts against the shorter side: 0.02 in a 900 x 600 picture
                // gives 12, plus 1.5. The margin covers the truncated centre below, which can be
                // off by almost one pixel on each axis, about 1.41 diagonally.
                const double R = d.fRadiusRel * std::min(width, height) + 1.5;
                inside = std::hypot(x - int(d.dDstX * width), y - int(d.dDstY * height)) <= R;
            }
            if (!inside && before(x, y) != after(x, y))
                ++changed;
        }
    return changed;
}

// Reads the line as 16-bit RGB without checking the bitmap's type, so it fits only the saved
// 48-bit results. y counts from the top, as in ResultAt.
int RedAt(FIBITMAP *bitmap, int x, int y)
{
    const int height = int(FreeImage_GetHeight(bitmap));
    const auto *row = reinterpret_cast<const FIRGB16 *>(FreeImage_GetScanLine(bitmap, height - 1 - y));
    return row[x].red;
}

TEST(StencilPainterEndToEnd, ThreeClickedStencilsRepairPreviewResultAndProject)
{
    MP_RegisterEngineOperators();
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder folder;
    // TIFF keeps the pixel values exactly. Lossy compression would smear the spot edges and blur
    // what counts as changed.
    const QString photo = folder.Path(QStringLiteral("spots.tiff"));
    {
        BitmapPtr source(SpottedPhoto());
        ASSERT_TRUE(source);
        ASSERT_TRUE(SaveFixture(source.get(), FIF_TIFF, photo, TIFF_NONE));
    }
    OrvMainWindow window(0, photo, QStringLiteral("Linux (x64 Client)"));
    ASSERT_NE(window.m_pStencilPainter, nullptr);
    EXPECT_EQ(window.m_pStencilPainter->objectName(), QStringLiteral("stencil_painter_window"));
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    ASSERT_TRUE(dock->m_pStencilOpenButton->isEnabled()) << "the window hands the dock its stencil window";

    int spotBefore[3];
    for (int i = 0; i < 3; ++i)
        spotBefore[i] = ResultAt(window, kSpots[i].x, kSpots[i].y);
    const int farBefore = ResultAt(window, 800, 60);
    // Also rejects the -1 that ResultAt gives without a result. The reference has to be clearly
    // bright, since the later checks are fractions of it.
    ASSERT_GT(farBefore, 20000);
    ASSERT_LT(spotBefore[0], farBefore / 2);

    resultprobe::CResultSaver saver(window, folder);
    auto save = [&](const QString &name) { return saver.Save(name); };
    const BitmapPtr before = save(QStringLiteral("before.tiff"));
    ASSERT_TRUE(before);

    const SResult previewBefore = CurrentResult(window);
    ASSERT_FALSE(previewBefore.pixels.empty());
    CUsageReports usage;
    CStencilPainter *painter = window.m_pStencilPainter;
    int placed = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!painter->isVisible())
            return;
        // Stopped before the first click, so that a further timeout cannot start placing the
        // stencils a second time while these events are handled.
        poll.stop();
        CStencilLabel *view = painter->StencilLabel();
        CStencilPainterRadarLabel *radar = painter->RadarLabel();
        for (const SSpot &s : kSpots) {
            // The radar works in shares of the picture, so the spot at (200, 150) becomes about
            // (0.222, 0.25).
            const QPointF rel(double(s.x) / kWidth, double(s.y) / kHeight);
            // The overview brings the spot into the view.
            const QPoint onRadar = radar->MapToImageAera(rel).toPoint();
            TestInput::SendMouse(radar, QEvent::MouseButtonPress, onRadar);
            TestInput::SendMouse(radar, QEvent::MouseButtonRelease, onRadar);
            ASSERT_TRUE(view->IsStencilEditEnabled());
            painter->NewStencilButton()->click();
            ASSERT_TRUE(painter->IsNewStencil());
            // Read anew for each spot, after the radar click has moved the view. The rectangle is
            // that of the whole picture in the label's coordinates and may begin outside the
            // label.
            const QRectF area = view->ImageArea();
            // The half pixel aims at the middle of the photo pixel. With an area starting at -300
            // and 1800 wide, x = 200 gives -300 + 200.5 * 2 = 101.
            const QPoint at(int(area.x() + (s.x + 0.5) * area.width() / kWidth),
                            int(area.y() + (s.y + 0.5) * area.height() / kHeight));
            ASSERT_TRUE(view->rect().contains(at));
            // The move comes first, as with a real mouse, so the label knows the pointer's
            // position before the button goes down.
            TestInput::SendMouse(view, QEvent::MouseMove, at);
            TestInput::SendMouse(view, QEvent::MouseButtonPress, at);
            TestInput::SendMouse(view, QEvent::MouseButtonRelease, at);
        }
        // Set only when the loop has run through. An ASSERT inside the lambda leaves just the
        // lambda, and placed then stays 0 for the check after the click.
        placed = int(painter->GetNumStencils());
        painter->FinishButton()->click();
    });
    // Has to run before the click, which returns only after the stencil window has been closed
    // from within the timer.
    poll.start(5);
    dock->m_pStencilOpenButton->click();
    ASSERT_EQ(placed, 3);
    EXPECT_EQ(usage.Take().filter(QStringLiteral("m_iStencilWindowOpened")),
              QStringList{QStringLiteral("m_iStencilWindowOpened=1")});
    // Each destination lies on its spot, to a pixel of the picture.
    for (unsigned i = 0; i < 3; ++i) {
        const SStencilData &d = painter->GetStencilData(i);
        bool onSpot = false;
        // Any of the three spots will do, so the order is not checked here. Two stencils on one
        // spot would pass this loop, but the brightness check at each spot below would then fail
        // for the spot left out.
        for (const SSpot &s : kSpots)
            onSpot |= std::abs(d.dDstX * kWidth - s.x) <= 1.5 && std::abs(d.dDstY * kHeight - s.y) <= 1.5;
        EXPECT_TRUE(onSpot) << d.dDstX * kWidth << ", " << d.dDstY * kHeight;
    }

    // The preview: repaired at the spots, unchanged elsewhere.
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(ResultAt(window, kSpots[i].x, kSpots[i].y), farBefore * 3 / 4) << "spot " << i;
    // Exact equality is right here: the point lies outside the circles, so its value must not move
    // by even one step.
    EXPECT_EQ(ResultAt(window, 800, 60), farBefore);
    const SResult previewAfter = CurrentResult(window);
    // Both copies are indexed with the size of the later one below, so a differing size would read
    // wrong pixels or run past the end.
    ASSERT_EQ(previewAfter.width, previewBefore.width);
    ASSERT_EQ(previewAfter.height, previewBefore.height);
    // The returned function refers to the copy it was given, which must outlive it. It compares
    // the second channel, while ResultAt looks at the first.
    const auto previewPixel = [](const SResult &r) {
        return [&r](int x, int y) { return int(r.pixels[(size_t(y) * r.width + x) * 3 + 1]); };
    };
    EXPECT_EQ(ChangedOutsideTheCircles(previewPixel(previewBefore), previewPixel(previewAfter), previewAfter.width,
                                       previewAfter.height, *painter),
              0);

    // The saved result carries the repair at full size.
    const BitmapPtr after = save(QStringLiteral("after.tiff"));
    ASSERT_TRUE(after);
    EXPECT_EQ(FreeImage_GetWidth(after.get()), unsigned(kWidth));
    EXPECT_EQ(FreeImage_GetHeight(after.get()), unsigned(kHeight));
    for (const SSpot &s : kSpots) {
        // Checks the spots in the earlier file as well, so that the brightness found afterwards is
        // shown to come from the repair and not from the saving.
        EXPECT_LT(RedAt(before.get(), s.x, s.y), RedAt(before.get(), 800, 60) / 2);
        EXPECT_GT(RedAt(after.get(), s.x, s.y), RedAt(after.get(), 800, 60) * 3 / 4) << s.x << ", " << s.y;
    }
    EXPECT_EQ(RedAt(after.get(), 800, 60), RedAt(before.get(), 800, 60));
    EXPECT_EQ(ChangedOutsideTheCircles([&](int x, int y) { return RedAt(before.get(), x, y); },
                                       [&](int x, int y) { return RedAt(after.get(), x, y); }, kWidth, kHeight,
                                       *painter),
              0)
        << "the full-size result changes inside the circles only";

    // The project keeps the stencils; "Neues Projekt" empties the window.
    SStencilData stored[3];
    // Copied by value because newProject empties the painter, and the loaded stencils are compared
    // with these.
    for (unsigned i = 0; i < 3; ++i)
        stored[i] = painter->GetStencilData(i);
    const QString project = folder.Path(QStringLiteral("Stencils.acutixProject"));
    ASSERT_TRUE(window.SaveProjectFromFilePath(project));
    // The project was just saved, so its changed mark is cleared before a new one is asked for.
    window.SetProjectChanged(false);
    ASSERT_TRUE(window.newProject());
    // Proves that the three stencils found after openProject come from the file and were not
    // simply left over.
    EXPECT_EQ(painter->GetNumStencils(), 0u);
    window.openProject(project);
    ASSERT_EQ(painter->GetNumStencils(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        // Compared in single precision, so the project need not keep the doubles to the last
        // digit. One destination and one source coordinate stand for both ends of the stencil.
        EXPECT_FLOAT_EQ(float(painter->GetStencilData(i).dDstX), float(stored[i].dDstX));
        EXPECT_FLOAT_EQ(float(painter->GetStencilData(i).dSrcY), float(stored[i].dSrcY));
        EXPECT_FLOAT_EQ(painter->GetStencilData(i).fRadiusRel, stored[i].fRadiusRel);
    }
}

// A fitted view stays fitted: across the preview mode's switch both ways,
// and across the correction window with its "Beenden", whose dock switches
// the preview mode around it.
TEST(StencilPainterEndToEnd, TheFittedViewStaysFittedAcrossThePreviewModeAndTheWindow)
{
    MP_RegisterEngineOperators();
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder folder;
    // Larger than the reduced preview, so that its switch changes the
    // picture's size.
    const QString photo = folder.Path(QStringLiteral("large.jpg"));
    {
        BitmapPtr source(MakeMarkedBitmap(2400, 1600));
        ASSERT_TRUE(source);
        ASSERT_TRUE(SaveFixture(source.get(), FIF_JPEG, photo, JPEG_QUALITYGOOD));
    }
    OrvMainWindow window(0, photo, QStringLiteral("Linux (x64 Client)"));
    // The fitted zoom depends on the size of the view, so the window gets a fixed size and is
    // shown before anything is fitted.
    window.resize(1200, 900);
    window.show();
    OrvImagePreview *preview = window.m_pImagePreview;
    preview->FitToScreen();
    const int fitted = preview->GetZoomValue();
    // At exactly 100 a view that fell back to its natural size could not be told from a fitted
    // one.
    ASSERT_NE(fitted, 100);
    // Reads the zoom first and then fits again by hand: if the view was still fitted, the second
    // value equals the first. The call leaves the view fitted, which gives the next step a known
    // start.
    const auto expectFitted = [&](const char *after) {
        EXPECT_TRUE(preview->IsFitChecked()) << after;
        const int shown = preview->GetZoomValue();
        preview->fitToScreenClicked();
        EXPECT_EQ(shown, preview->GetZoomValue()) << after;
    };

    QPushButton *mode = preview->m_pPreviewModeButton;
    ASSERT_TRUE(mode->isEnabled() && mode->isVisible());
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    for (const bool reduced : {true, false}) {
        // A click toggles, so it is made only when the button is not yet in the wanted state.
        if (mode->isChecked() != reduced)
            mode->click();
        QApplication::processEvents();
        preview->FitToScreen();
        // Set up before the click, since the click does not return until this helper has pressed
        // the finish button.
        TestModal::CShownWindows<CStencilPainter> finish([](CStencilPainter &w) { w.FinishButton()->click(); }, TestModal::eFirst);
        dock->m_pStencilOpenButton->click();
        ASSERT_EQ(finish.Shown(), 1);
        QApplication::processEvents();
        // The mode the user had chosen must be back once the window is closed, whichever of the
        // two it was.
        EXPECT_EQ(mode->isChecked(), reduced);
        expectFitted(reduced ? "Beenden, reduced preview" : "Beenden, full size");
    }
    preview->FitToScreen();
    // Two clicks go to the other mode and back, so both directions of the size change are covered.
    for (int i = 0; i < 2; ++i) {
        mode->click();
        QApplication::processEvents();
        expectFitted(mode->isChecked() ? "the reduced preview" : "the full size");
    }
}

} // namespace stencilrepair
