// The batch window as a user reaches it in the main window: the menu entry
// with the RAW development dialog before it, the real folder dialog, a folder dropped on the window, and the window's
// actions after leaving.

#include "app/raw/orvrawdevelopmentwindow.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/app/batch/batchfixtures.h"
#include "tests/app/batch/batchwindowfixture.h"
#include "tests/app/mainwindow/dialogdriver.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <gtest/gtest.h>

using namespace batchfixtures;

namespace {

QAction *MenuAction(QMainWindow *window, const QString &menuTitle, const QString &text)
{
    for (QAction *menu : window->menuBar()->actions()) {
        if (!menu->menu() || menu->text() != menuTitle)
            continue;
        for (QAction *action : menu->menu()->actions())
            if (action->text() == text)
                return action;
    }
    return nullptr;
}

class BatchMainWindowTest : public BatchWindowTest
{
protected:
    void SetUp() override
    {
        BatchWindowTest::SetUp();
        // The real folder dialog from here on.
        OrvBatchWindow::SetFolderChooser({});
        m_strShoot = Folder(QStringLiteral("Shooting"));
        for (const char *name : {"c.jpg", "b.jpg", "a.jpg"})
            ASSERT_TRUE(WriteJpeg(m_strShoot + QLatin1Char('/') + QLatin1String(name), 640, 520));
        ASSERT_TRUE(WriteDng(m_strShoot + QStringLiteral("/roh.dng"), 560, 520));
        ASSERT_TRUE(WriteTruncatedJpeg(m_strShoot + QStringLiteral("/defekt.jpg"), 640, 520));
    }

    // What the window shows once the shoot has loaded.
    void ExpectTheShoot(OrvBatchWindow *batch)
    {
        EXPECT_EQ(RowTitles(), (QStringList{"roh_dng", "c_jpg", "b_jpg", "a_jpg"}));
        for (const OrvBatchExposureWidget *row : Rows())
            EXPECT_FALSE(row->PreviewLabel()->pixmap().isNull()) << row->title().toStdString();
        EXPECT_TRUE(batch->m_pStatusLabel->text().contains(QStringLiteral("defekt.jpg")))
            << batch->m_pStatusLabel->text().toStdString();
    }

    // Runs body once the batch window is on the screen, from the event loop
    // of its modal run.
    void WhenShown(std::function<void()> body)
    {
        m_Body = std::move(body);
        QObject::connect(&m_Poll, &QTimer::timeout, [this] {
            if (!Batch()->isVisible())
                return;
            m_Poll.stop();
            m_Body();
        });
        m_Poll.start(10);
    }

    // The RAW development dialog the batch entry shows first, ended as a
    // user would, with Escape.
    void CloseRawDevelopmentWhenShown()
    {
        QObject::connect(&m_RawCloser, &QTimer::timeout, [this] {
            OrvRAWDevelopmentWindow *dialog = m_pWindow->m_pRAWDevelopmentWindow;
            if (dialog && dialog->isVisible() && QApplication::activeModalWidget() == dialog) {
                ++m_iRawDialogRuns;
                EXPECT_FALSE(Batch()->isVisible()) << "the dialog comes before the batch window";
                dialog->reject();
            }
        });
        m_RawCloser.start(10);
    }

    QString m_strShoot;
    QTimer m_RawCloser;
    int m_iRawDialogRuns = 0;
    QTimer m_Poll;
    std::function<void()> m_Body;
};

TEST_F(BatchMainWindowTest, TheMenuEntryOpensTheWindowAndTheRealDialogChoosesTheFolder)
{
    m_pWindow->show();
    QAction *entry = MenuAction(m_pWindow.get(), QStringLiteral("Extras"), QStringLiteral("Stapelverarbeitung..."));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    QAction *hdrEntry =
        MenuAction(m_pWindow.get(), QStringLiteral("Extras"), QStringLiteral("Stapelverarbeitung 32-Bit HDR..."));
    ASSERT_NE(hdrEntry, nullptr);
    EXPECT_TRUE(hdrEntry->isEnabled());

    bool checked = false;
    int dialogs = 0;
    CloseRawDevelopmentWhenShown();
    WhenShown([&] {
        OrvBatchWindow *batch = Batch();
        EXPECT_TRUE(batch->isModal());
        EXPECT_EQ(batch->windowTitle(), QStringLiteral("Stapelverarbeitung"));
        EXPECT_EQ(MP_UI_GetIsBatchMode(), 1);
        CDialogDriver<QFileDialog> driver([this](QFileDialog &dialog) { TypeFileNameAndAccept(dialog, m_strShoot); });
        batch->m_pSourceButton->click();
        EXPECT_EQ(driver.Shown(), 1);
        dialogs = driver.Shown();
        EXPECT_EQ(driver.Title(), QStringLiteral("Quellpfad auswählen"));
        EXPECT_EQ(batch->m_pSourceLineEdit->text(), m_strShoot);
        EXPECT_TRUE(WaitLoaded());
        ExpectTheShoot(batch);
        checked = true;
        batch->m_pCancelButton->click();
    });
    entry->trigger();
    EXPECT_EQ(m_iRawDialogRuns, 1) << "the RAW development dialog ran first";
    EXPECT_TRUE(checked);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(Batch()->isVisible());
    EXPECT_EQ(MP_UI_GetIsBatchMode(), 0);
    EXPECT_EQ(m_pWindow->m_pExposureSeries, nullptr);
    // The window's own actions work again.
    for (QAction *action : {m_pWindow->m_pBatchProcessingAct, m_pWindow->m_pBatchProcessingHDR32Act,
                            m_pWindow->m_pExposureSeriesBrowseAct, m_pWindow->m_pLoadImageAct})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    EXPECT_FALSE(m_pWindow->m_pSaveProjectAct->isEnabled());
}

TEST_F(BatchMainWindowTest, ADroppedFolderOpensTheBrowserOnItAndAChosenRowBecomesTheDocument)
{
    m_pWindow->show();
    bool checked = false;
    WhenShown([&] {
        OrvBatchWindow *batch = Batch();
        EXPECT_EQ(batch->windowTitle(), QStringLiteral("Bilddaten-Browser"));
        EXPECT_EQ(batch->m_pSourceLineEdit->text(), m_strShoot);
        EXPECT_TRUE(WaitLoaded());
        ExpectTheShoot(batch);
        EXPECT_EQ(batch->m_pStatusLabel->text().section(QLatin1Char('\n'), 0, 0),
                  QStringLiteral("Bildersuche abgeschlossen"));
        checked = true;
        // The row of c.jpg, opened as the document.
        OrvBatchExposureWidget *row = Rows().at(1);
        emit row->openSeriesAsProject();
    });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(m_strShoot)});
    // Every drop follows the drag's entry, as on the desktop.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_pWindow.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_pWindow.get(), &drop);
    ASSERT_TRUE(WaitFor([&checked] { return checked; }));
    ASSERT_TRUE(WaitFor([this] { return !Batch()->isVisible() && m_pWindow->m_pExposureSeries; }));
    ASSERT_EQ(m_pWindow->m_pExposureSeries->m_vecExposures.size(), 1);
    EXPECT_TRUE(m_pWindow->m_pExposureSeries->GetFileName(0).endsWith(QStringLiteral("c.jpg")));
    EXPECT_EQ(MP_UI_GetIsBatchMode(), 0);
}

} // namespace
