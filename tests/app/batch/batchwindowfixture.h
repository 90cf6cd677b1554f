/*
 * Lets a test drive the real batch window through its event loop, with no modal dialog. SetUp
 * installs the static answers and builds the main window, Open shows the batch window,
 * ChooseSource clicks its button with a prepared answer, and after WaitLoaded the rows can be
 * read. The log keeper works beside this: its timer looks for the current progress window and
 * copies its text, so it only notices anything while events are processed.
 */
#pragma once
// The batch window as the main window builds it, in a temporary home, with
// a source folder of its own and the folder dialog answered through the
// window's seam.

#include "app/batch/orvbatchexposurewidget.h"
#include "app/batch/orvbatchwindow.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/frame/orvprogresswindow.h"
#include "tests/app/batch/batchwait.h"
#include "app/mainwindow/orvmainwindow.h"
#include "tests/support/temporaryhome.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace batchfixtures {

// Keeps what the progress windows of a run wrote into their logs, also
// after they closed with the run.
class CProgressLogKeeper
{
public:
    CProgressLogKeeper()
    {
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            OrvProgressThread *progress = OrvProgressThread::s_pInstance.load();
            OrvProgressWindow *window = progress ? progress->Window() : nullptr;
            // The QPointer turns null when its window dies, so a later window at the same address
            // still counts as new; the comparison prevents connecting twice to one window.
            if (!window || window == m_pWatched)
                return;
            m_pWatched = window;
            QTextEdit *log = window->Log();
            // Copies the whole text each time, so lines written before the window was noticed come
            // along with the next change.
            QObject::connect(log, &QTextEdit::textChanged, log, [this, log] { m_strCurrent = log->toPlainText(); });
            // No receiver object limits this connection, so the keeper must outlive the windows it
            // watches. The kept copy is used because the window is already being torn down here;
            // clearing it keeps Log() from returning that text twice.
            QObject::connect(window, &QObject::destroyed, [this] {
                m_strLog += m_strCurrent;
                m_strCurrent.clear();
            });
        });
        m_Timer.start(5);
    }
    QString Log() const { return m_strLog + m_strCurrent; }

private:
    QTimer m_Timer;
    QPointer<OrvProgressWindow> m_pWatched;
    QString m_strCurrent;
    QString m_strLog;
};

class BatchWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_Dir.isValid());
        // Set before the window is built and reset only after it is destroyed, so the answer holds
        // for its whole life.
        OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
        m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
        ASSERT_NE(m_pWindow->m_pBatchWindow, nullptr);
        OrvBatchWindow::SetFolderChooser(
            [this](QWidget *, const QString &title, const QString &start) {
                m_listDialogTitles << title;
                m_listDialogStarts << start;
                return m_strNextFolder;
            });
    }
    void TearDown() override
    {
        if (Batch()->isVisible())
            Batch()->reject();
        // The chooser captures this fixture and is static, so it must not stay installed past the
        // test.
        OrvBatchWindow::SetFolderChooser({});
        OrvBatchExposureWidget::SetMenuRunner({});
        m_pWindow.reset();
        OrvMainWindow::SetSaveProjectQuestion({});
    }

    OrvBatchWindow *Batch() const { return m_pWindow->m_pBatchWindow; }

    // Shown without a modal loop, as the main window's exec shows it.
    void Open(int mode, int hdrMode = 0)
    {
        Batch()->setWindowMode(mode);
        Batch()->setHDRMode(hdrMode);
        Batch()->show();
        QCoreApplication::processEvents();
    }

    QString Folder(const QString &name)
    {
        const QString path = m_Dir.path() + QLatin1Char('/') + name;
        // Creates missing parents too, so a name may be nested, such as "Jahr/Monat/Tag"; an
        // existing folder also succeeds.
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    // The source "..." button, the dialog answered with folder.
    void ChooseSource(const QString &folder)
    {
        // Stored before the click, since the chooser returns whatever stands here when it is
        // asked.
        m_strNextFolder = folder;
        Batch()->SourceButton()->click();
    }

    // Loading and the previews have ended.
    bool WaitLoaded(int milliseconds = 30000)
    {
        return WaitFor([this] { return !Batch()->IsLoading() && Batch()->PreviewsReady(); }, milliseconds);
    }

    QList<OrvBatchExposureWidget *> Rows() const
    {
        QList<OrvBatchExposureWidget *> rows;
        // Null entries are dropped, so an index here may differ from the one in BatchExposures().
        for (OrvBatchExposureWidget *row : Batch()->BatchExposures())
            if (row)
                rows << row;
        return rows;
    }
    QStringList RowTitles() const
    {
        QStringList titles;
        for (const OrvBatchExposureWidget *row : Rows())
            titles << row->title();
        return titles;
    }

    CTemporaryHome m_Home;
    QTemporaryDir m_Dir;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    QString m_strNextFolder;
    QStringList m_listDialogTitles;
    QStringList m_listDialogStarts;
};

} // namespace batchfixtures
