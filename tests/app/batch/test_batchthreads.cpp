// The previews and the batch run of the batch window beside the presets
// dock's tile timer and the load threads, run under ThreadSanitizer as well:
// the workers touch no widget, and no engine operation starts inside another.

#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "engine/core/kernelthreads.h"
#include "model/exposureseries.h"
#include "tests/app/batch/batchfixtures.h"
#include "tests/app/batch/batchwindowfixture.h"
#include "tests/support/gui_input.h"
#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"

#include <QtCore/QTimer>

#include <gtest/gtest.h>

using namespace batchfixtures;

namespace {

TEST_F(BatchWindowTest, PreviewsRunBesideTheTileTimerWithoutRaceOrNesting)
{
    const QString folder = Folder(QStringLiteral("Parallel"));
    for (const char *name : {"d.jpg", "c.jpg", "b.jpg", "a.jpg"})
        ASSERT_TRUE(WriteJpeg(folder + QLatin1Char('/') + QLatin1String(name), 640, 520));
    ASSERT_TRUE(WriteDng(folder + QStringLiteral("/e.dng"), 560, 520));
    const int violations = CKernelThreads::GuardViolations();
    // A document, so that the dock's tiles have a picture to render, and
    // keep asking for their turn while the window works.
    const QString document = m_Dir.path() + QStringLiteral("/dokument.jpg");
    ASSERT_TRUE(WriteJpeg(document, 640, 520));
    m_pWindow->show();
    m_pWindow->loadImage(document);
    ASSERT_NE(g_pExposureSeries, nullptr);
    // The tile timer's work, one tile a tick, as the dock's timer does it
    // while the dock is on the screen (offscreen it is not).
    OrvPresetsDockWidget *dock = m_pWindow->m_pPresetsDockWidget;
    ASSERT_GT(dock->GetPresetGroupBoxCount(), 0);
    int next = 0;
    int rendered = 0;
    QTimer tiles;
    QObject::connect(&tiles, &QTimer::timeout, [&] {
        OrvPresetGroupBox *tile = dock->GetPresetGroupBox(unsigned(next++ % dock->GetPresetGroupBoxCount()));
        if (tile && tile->RenderPreset(tile->m_pPostProcessing, g_pExposureSeries))
            ++rendered;
    });
    Open(0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        tiles.start(1);
        ChooseSource(folder);
        ASSERT_TRUE(WaitLoaded(60000));
        EXPECT_EQ(Rows().size(), 5);
        tiles.start(1);
        Batch()->startPreviewCalculation(-1, -1, round % 2 == 0);
        Batch()->startPreviewCalculation(-1, -1, true);
        ASSERT_TRUE(WaitLoaded(60000));
        for (const OrvBatchExposureWidget *row : Rows())
            EXPECT_FALSE(row->PreviewLabel()->pixmap().isNull());
    }
    tiles.stop();
    // The tiles did render meanwhile.
    EXPECT_GT(rendered, 0);
    EXPECT_EQ(CKernelThreads::GuardViolations(), violations) << "an engine operation started inside another";
    Batch()->reject();
}

TEST_F(BatchWindowTest, ARunBesideTheTileTimerWithoutRaceOrNesting)
{
    const QString folder = Folder(QStringLiteral("Lauf"));
    for (const char *name : {"c.jpg", "b.jpg", "a.jpg"})
        ASSERT_TRUE(WriteJpeg(folder + QLatin1Char('/') + QLatin1String(name), 640, 520));
    ASSERT_TRUE(WriteDng(folder + QStringLiteral("/d.dng"), 560, 520));
    const QString target = Folder(QStringLiteral("Ziel"));
    const int violations = CKernelThreads::GuardViolations();
    const QString document = m_Dir.path() + QStringLiteral("/dokument.jpg");
    ASSERT_TRUE(WriteJpeg(document, 640, 520));
    m_pWindow->show();
    m_pWindow->loadImage(document);
    ASSERT_NE(g_pExposureSeries, nullptr);

    // The tile timer's work on the GUI thread, one tile a tick, counted
    // while the run's thread computes.
    OrvPresetsDockWidget *dock = m_pWindow->m_pPresetsDockWidget;
    ASSERT_GT(dock->GetPresetGroupBoxCount(), 0);
    int next = 0;
    int renderedDuringRun = 0;
    QTimer tiles;
    QObject::connect(&tiles, &QTimer::timeout, [&] {
        OrvPresetGroupBox *tile = dock->GetPresetGroupBox(unsigned(next++ % dock->GetPresetGroupBoxCount()));
        if (tile && tile->RenderPreset(tile->m_pPostProcessing, g_pExposureSeries) && Batch()->ProcessThread())
            ++renderedDuringRun;
    });
    // Generous waits: under ThreadSanitizer the same work takes many times
    // as long.
    Open(0);
    ChooseSource(folder);
    ASSERT_TRUE(WaitLoaded(300000));
    Batch()->TargetLineEdit()->setText(target);
    ASSERT_TRUE(WaitLoaded(300000));
    ASSERT_EQ(Rows().size(), 4);
    Batch()->FormatComboBox()->setCurrentIndex(Batch()->FormatComboBox()->findData(QStringLiteral(".jpg")));

    tiles.start(1);
    QPushButton *start = Batch()->StartButton();
    TestInput::SendMouse(start, QEvent::MouseButtonPress, start->rect().center());
    TestInput::SendMouse(start, QEvent::MouseButtonRelease, start->rect().center());
    ASSERT_TRUE(WaitFor([this] { return Batch()->ProcessThread() != nullptr; }, 60000));
    ASSERT_TRUE(WaitFor([this] { return !Batch()->ProcessThread() && !Batch()->ProgressThread(); }, 600000));
    tiles.stop();

    EXPECT_EQ(QDir(target).entryList(QDir::Files, QDir::Name),
              (QStringList{"a_jpg.jpg", "b_jpg.jpg", "c_jpg.jpg", "d_dng.jpg"}));
    EXPECT_GT(renderedDuringRun, 0) << "the tiles rendered while the run worked";
    EXPECT_EQ(CKernelThreads::GuardViolations(), violations) << "an engine operation started inside another";
    EXPECT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers) << "the preview flag comes back";
    Batch()->reject();
}

} // namespace
