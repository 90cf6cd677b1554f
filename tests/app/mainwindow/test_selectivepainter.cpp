// Local editing as the photographer does it, headless in the real main
// window: the dock's painter button opens the painter on the photo, a
// "darker" stroke is painted with mouse events and the window closed; the
// main preview is darker under the stroke only, the saved result carries it
// at full size, the painter's undo and paste act on it, a project keeps the
// mask across "Neues Projekt", and "Undopunkt holen" brings it back after it
// was cleared.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/GUI_PushButton.h"
#include "app/localedit/SePa_Image.h"
#include "app/localedit/SePa_MaskControls.h"
#include "app/localedit/SePa_PaintControls.h"
#include "app/localedit/SePa_Panels.h"
#include "app/localedit/SRCompareWindow.h"
#include "app/localedit/SelectivePainter.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "model/exposureseries.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/gui_input.h"
#include "tests/support/temporaryhome.h"
#include "tests/support/usagereports.h"

#include <FreeImage.h>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The first channel of the window's current result at a photo pixel.
int ResultAt(OrvMainWindow &window, int x, int y)
{
    int width = 0;
    int height = 0;
    const unsigned short *result = window.GetActualResultBuffer(&width, &height);
    if (!result || width < 1 || height < 1)
        return -1;
    const int rx = x * width / kWidth;
    const int ry = y * height / kHeight;
    return result[(size_t(ry) * width + rx) * 3];
}

int RedAt(FIBITMAP *bitmap, int x, int y)
{
    const int height = int(FreeImage_GetHeight(bitmap));
    const auto *row = reinterpret_cast<const FIRGB16 *>(FreeImage_GetScanLine(bitmap, height - 1 - y));
    return row[x].red;
}

TEST(SelectivePainterEndToEnd, ADarkerStrokeReachesPreviewResultAndProject)
{
    MP_RegisterEngineOperators();
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder folder;
    const QString photo = folder.Path(QStringLiteral("photo.jpg"));
    {
        BitmapPtr source(MakeMarkedBitmap(kWidth, kHeight));
        ASSERT_TRUE(source);
        ASSERT_TRUE(SaveFixture(source.get(), FIF_JPEG, photo, JPEG_QUALITYSUPERB));
    }
    OrvMainWindow window(0, photo, QStringLiteral("Linux (x64 Client)"));
    ASSERT_NE(window.m_pExposureSeries, nullptr);
    ASSERT_NE(window.m_pSelectivePainter, nullptr);
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    ASSERT_TRUE(dock->m_pSelectivePainterOpenButton->isEnabled()) << "the window hands the dock its painter";

    const int underBefore = ResultAt(window, 300, 300);
    const int farBefore = ResultAt(window, 700, 80);
    ASSERT_GT(underBefore, 0);

    OrvMainWindow::SetSaveResultQuestion([](const QString &) { return true; });
    QString target;
    OrvMainWindow::SetResultSaveDialog(
        [&](QWidget *, const QString &, const QString &, const QString &, const QString &) { return target; });
    auto save = [&](const QString &name) {
        target = folder.Path(name);
        window.m_pSaveResultImageAct->trigger();
        return BitmapPtr(FreeImage_Load(FIF_TIFF, target.toLocal8Bit().constData(), 0));
    };
    const BitmapPtr before = save(QStringLiteral("before.tiff"));
    ASSERT_TRUE(before);

    CUsageReports usage;
    CSelectivePainter *painter = window.m_pSelectivePainter;
    // Opens the painter with the dock's button and runs the steps once it
    // shows (the dock recomputes first); the steps close it.
    auto inPainter = [&](const std::function<void()> &steps) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!painter->isVisible())
                return;
            poll.stop();
            steps();
        });
        poll.start(5);
        dock->m_pSelectivePainterOpenButton->click();
    };
    auto maskAt = [&](int x, int y) { return int(*painter->MaskContainer().AccessSelectedMask().Pixel(x, y)); };
    bool painted = false;
    bool undone = false;
    bool pasted = false;
    inPainter([&] {
        painter->MaskControls()->SubTypeSelector()->setCurrentIndex(1); // "darker"
        painter->MaskControls()->ActivateButton()->click();
        painter->PaintControls()->EditButton(0)->click();
        CSePa_Image *view = painter->ImageView();
        const Helper::CRect r = view->PaintingRect();
        auto at = [&](int x, int y) {
            return QPoint(r.left + int((x + 0.5) * r.Width() / kWidth), r.top + int((y + 0.5) * r.Height() / kHeight));
        };
        TestInput::SendMouse(view, QEvent::MouseMove, at(220, 300));
        TestInput::SendMouse(view, QEvent::MouseButtonPress, at(220, 300));
        for (int x = 220; x <= 380; x += 10)
            TestInput::SendMouse(view, QEvent::MouseMove, at(x, 300));
        TestInput::SendMouse(view, QEvent::MouseButtonRelease, at(380, 300));
        painted = maskAt(300, 300) > 0;
        // The painter's undo takes the stroke back; the copy taken before
        // it pastes it again.
        painter->MaskControls()->CopyButton()->click();
        painter->MaskControls()->UndoButton()->click();
        undone = maskAt(300, 300) == 0;
        painter->MaskControls()->PasteButton()->click();
        pasted = maskAt(300, 300) > 0 && maskAt(700, 80) == 0;
        painter->PageControls()->CloseButton()->click();
    });
    ASSERT_TRUE(painted);
    EXPECT_TRUE(undone);
    EXPECT_TRUE(pasted);
    EXPECT_EQ(usage.Take().filter(QStringLiteral("m_iSelectivePaintWindowOpened")),
              QStringList{QStringLiteral("m_iSelectivePaintWindowOpened=1")});

    // The main preview: darker under the stroke, unchanged far from it.
    EXPECT_LT(ResultAt(window, 300, 300), underBefore - 500);
    EXPECT_NEAR(ResultAt(window, 700, 80), farBefore, 2);

    // "Ergebnisbild speichern..." writes the effect at full size.
    const BitmapPtr after = save(QStringLiteral("after.tiff"));
    ASSERT_TRUE(after);
    EXPECT_EQ(FreeImage_GetWidth(after.get()), unsigned(kWidth));
    EXPECT_EQ(FreeImage_GetHeight(after.get()), unsigned(kHeight));
    EXPECT_LT(RedAt(after.get(), 300, 300), RedAt(before.get(), 300, 300) - 500);
    EXPECT_NEAR(RedAt(after.get(), 700, 80), RedAt(before.get(), 700, 80), 2);
    OrvMainWindow::SetResultSaveDialog({});
    OrvMainWindow::SetSaveResultQuestion({});

    // The project keeps the mask; "Neues Projekt" empties it, opening brings it back.
    const QString project = folder.Path(QStringLiteral("Local.acutixProject"));
    ASSERT_TRUE(window.SaveProjectFromFilePath(project));
    window.SetProjectChanged(false);
    ASSERT_TRUE(window.newProject());
    EXPECT_FALSE(painter->MaskContainer().IsCreated());
    window.openProject(project);
    ASSERT_TRUE(painter->MaskContainer().IsCreated());
    const CSePa_MaskDescription darker(CSePa_MaskDescription::eTYPE_STANDARD, 1);
    EXPECT_GT(*painter->MaskContainer().AccessMask(darker).Pixel(300, 300), 0);
    EXPECT_TRUE(painter->MaskContainer().GetParam(darker).bActive);

    // "Undopunkt holen" brings back the masks of the undo point after the
    // mask was cleared in the painter.
    window.m_pSetUndoAct->trigger();
    bool cleared = false;
    inPainter([&] {
        painter->MaskControls()->SubTypeSelector()->setCurrentIndex(1);
        painter->MaskControls()->ClearButton()->click();
        cleared = maskAt(300, 300) == 0;
        painter->PageControls()->CloseButton()->click();
    });
    ASSERT_TRUE(cleared);
    EXPECT_EQ(*painter->MaskContainer().AccessMask(darker).Pixel(300, 300), 0);
    const int clearedResult = ResultAt(window, 300, 300);
    ASSERT_TRUE(window.m_pGetUndoAct->isEnabled());
    window.m_pGetUndoAct->trigger();
    EXPECT_GT(*painter->MaskContainer().AccessMask(darker).Pixel(300, 300), 0);
    EXPECT_LT(ResultAt(window, 300, 300), clearedResult - 500);
}

// A new project (as a second instance's open request starts one) closes the
// compare window under program control, and the painter even while its
// texture selector shows; the masks are cleared after it.
TEST(SelectivePainterEndToEnd, ANewProjectClosesTheCompareWindowAndThePainterOverItsSelector)
{
    MP_RegisterEngineOperators();
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder folder;
    const QString photo = folder.Path(QStringLiteral("photo.jpg"));
    {
        BitmapPtr source(MakeMarkedBitmap(kWidth, kHeight));
        ASSERT_TRUE(source);
        ASSERT_TRUE(SaveFixture(source.get(), FIF_JPEG, photo, JPEG_QUALITYSUPERB));
    }
    OrvMainWindow window(0, photo, QStringLiteral("Linux (x64 Client)"));
    ASSERT_NE(window.m_pExposureSeries, nullptr);
    auto *compare = window.findChild<CSRCompareWindow *>(QStringLiteral("super_resolution_compare_window"));
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(compare, window.m_pSRCompareWindow);

    // The compare window over a copy of the result (nothing opens it in the
    // program yet).
    int width = 0;
    int height = 0;
    const unsigned short *result = window.GetActualResultBuffer(&width, &height);
    ASSERT_NE(result, nullptr);
    const std::vector<uint16_t> zoomed(result, result + size_t(width) * height * 3);
    MP_SRCOMPARE_DATA data;
    data.zoomed = zoomed.data();
    data.zoomedWidth = width;
    data.zoomedHeight = height;
    data.original = zoomed.data();
    data.originalWidth = width;
    data.originalHeight = height;
    bool shown = false;
    QTimer::singleShot(0, compare, [&] {
        shown = compare->isVisible();
        window.SetProjectChanged(false);
        window.newProject();
    });
    EXPECT_EQ(compare->Show(data), GUI::CDialog::eCONTROLLED_CLOSED);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(compare->isVisible());

    // The painter with its selector open.
    window.loadImage(photo);
    ASSERT_NE(window.m_pExposureSeries, nullptr);
    CSelectivePainter *painter = window.m_pSelectivePainter;
    bool selectorShown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!painter->isVisible())
            return;
        poll.stop();
        painter->MaskControls()->ActivateButton()->click();
        painter->CentralControls()->OnOpenSelector(-1);
        selectorShown = !painter->CentralControls()->IsImageActive();
        window.SetProjectChanged(false);
        window.newProject();
    });
    poll.start(5);
    window.m_pPostProcessingDockWidget->m_pSelectivePainterOpenButton->click();
    EXPECT_TRUE(selectorShown);
    EXPECT_FALSE(painter->isVisible());
    EXPECT_TRUE(painter->CentralControls()->IsImageActive());
    EXPECT_FALSE(painter->MaskContainer().IsCreated());
    EXPECT_EQ(window.m_pExposureSeries, nullptr);
}

} // namespace
