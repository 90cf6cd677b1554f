// The rows of the batch window and their previews: thumbnails, title, menu,
// hover picture, opening a row as the document, and the preview runs with
// their progress.

#include "tests/app/batch/batchfixtures.h"
#include "tests/app/batch/batchwindowfixture.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "helper/options.h"
#include "model/modelprogress.h"
#include "model/postprocessing.h"
#include "tests/support/gui_input.h"

#include <FreeImage.h>

#include <QtCore/QFile>

#include <QtGui/QAction>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QProgressBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

using namespace batchfixtures;

namespace {

// Runs an action whenever the watched widget is switched on or off, at once,
// inside the change.
class CEnabledWatch : public QObject
{
public:
    CEnabledWatch(QWidget *watched, std::function<void()> action)
        : m_pWatched(watched)
        , m_Action(std::move(action))
    {
        m_pWatched->installEventFilter(this);
    }
    ~CEnabledWatch() override { m_pWatched->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_pWatched && event->type() == QEvent::EnabledChange)
            m_Action();
        return false;
    }

private:
    QWidget *m_pWatched;
    std::function<void()> m_Action;
};

class BatchRowsTest : public BatchWindowTest
{
protected:
    void LoadShoot(int mode, const QStringList &names)
    {
        const QString folder = Folder(QStringLiteral("Reihen%1").arg(++m_iFolders));
        for (const QString &name : names)
            ASSERT_TRUE(WriteJpeg(folder + QLatin1Char('/') + name, 600, 500));
        Open(mode);
        ChooseSource(folder);
        ASSERT_TRUE(WaitLoaded());
    }
    // Opens the row's context menu over its first thumbnail; the menu's
    // actions are recorded and answered with choose (null: none chosen).
    QStringList MenuTexts(OrvBatchExposureWidget *row, QAction *choose = nullptr)
    {
        QStringList texts;
        OrvBatchExposureWidget::SetMenuRunner([&texts, choose](const QList<QAction *> &actions) -> QAction * {
            for (const QAction *a : actions)
                texts << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (aus)"));
            return choose;
        });
        const QPoint at = row->ExposureLabel(0)->geometry().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, row->mapToGlobal(at));
        QCoreApplication::sendEvent(row, &event);
        return texts;
    }
    int m_iFolders = 0;
};

TEST_F(BatchRowsTest, ARowOfOnePictureShowsOneThumbnailAndItsPreview)
{
    LoadShoot(0, {"IMG_0042.JPG"});
    ASSERT_EQ(Rows().size(), 1);
    OrvBatchExposureWidget *row = Rows().first();
    EXPECT_EQ(row->title(), QStringLiteral("IMG_0042_JPG"));
    EXPECT_EQ(row->ExposureLabel(0)->lineWidth(), 2);
    EXPECT_FALSE(row->ExposureLabel(0)->pixmap().isNull());
    EXPECT_FALSE(row->ExposureLabel(0)->isHidden());
    EXPECT_TRUE(row->ExposureLabel(1)->pixmap().isNull());
    EXPECT_FALSE(row->ExposureLabel(1)->isHidden());
    EXPECT_TRUE(row->ExposureLabel(2)->isHidden());
    EXPECT_EQ(row->PreviewLabel()->size(), QSize(84, 68));
    EXPECT_EQ(row->ExposureLabel(0)->size(), QSize(44, 34));
    EXPECT_TRUE(row->isChecked());
    EXPECT_EQ(row->Series()->m_vecExposures.size(), 1);
    EXPECT_FALSE(row->Series()->m_pusBuffer) << "rows keep preview-size pictures only";
}

TEST_F(BatchRowsTest, TheMenuOffersWhatTheModeAllowsAndChecksTheRow)
{
    struct SCase
    {
        const char *name;
        int mode;
        bool loaded;
        QStringList texts;
    };
    const SCase cases[] = {
        {"batch, loaded",
         0,
         true,
         {"Als Projekt öffnen", "Bild deaktivieren", "Bild entfernen", "Bild ausschneiden", "Bild einfügen (aus)",
          "Bild in neue Reihe verschieben", "Bild entfernen"}},
        {"batch, loading", 0, false, {"Bild deaktivieren"}},
        {"browser, loaded", 1, true, {"Als Projekt öffnen"}},
        {"browser, loading", 1, false, {}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        LoadShoot(c.mode, {"a.jpg"});
        OrvBatchExposureWidget *row = Rows().first();
        row->m_bLoaded = c.loaded;
        if (row->isCheckable())
            row->setChecked(false);
        EXPECT_EQ(MenuTexts(row), c.texts);
        EXPECT_EQ(row->isChecked(), c.mode == 0) << "opening the menu checks a batch row";
        EXPECT_FALSE(OrvBatchWindow::s_bContextMenuOpen);
        Batch()->reject();
    }
    // Deactivating unchecks the row.
    LoadShoot(0, {"a.jpg"});
    OrvBatchExposureWidget *row = Rows().first();
    MenuTexts(row, row->m_pActionDeactivate);
    EXPECT_FALSE(row->isChecked());
    Batch()->reject();
}

TEST_F(BatchRowsTest, HoveringShowsTheThumbnailsPictureOnlyOnceLoaded)
{
    LoadShoot(0, {"a.jpg"});
    OrvBatchExposureWidget *row = Rows().first();
    QLabel *hover = OrvBatchWindow::s_pPreviewLabel;
    ASSERT_NE(hover, nullptr);
    _OrvExposureLabel *thumbnail = row->ExposureLabel(0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(thumbnail->mapToGlobal(QPoint(5, 5))));
    QEvent leave(QEvent::Leave);

    row->m_bLoaded = false;
    QCoreApplication::sendEvent(thumbnail, &enter);
    EXPECT_EQ(hover->size(), QSize(1, 1));
    EXPECT_EQ(OrvBatchWindow::s_pCurrentExposureLabel, nullptr);

    row->m_bLoaded = true;
    QCoreApplication::sendEvent(thumbnail, &enter);
    EXPECT_EQ(hover->size(), thumbnail->pixmap().size());
    EXPECT_EQ(OrvBatchWindow::s_pCurrentExposureLabel, thumbnail);
    QCoreApplication::sendEvent(thumbnail, &leave);
    EXPECT_EQ(hover->size(), QSize(1, 1));
    EXPECT_EQ(OrvBatchWindow::s_pCurrentExposureLabel, nullptr);

    // An empty thumbnail shows nothing.
    QCoreApplication::sendEvent(row->ExposureLabel(1), &enter);
    EXPECT_EQ(hover->size(), QSize(1, 1));
    Batch()->reject();
}

TEST_F(BatchRowsTest, ADoubleClickOnAPreviewOpensExactlyThatRowAndCloses)
{
    LoadShoot(1, {"c.jpg", "b.jpg", "a.jpg"});
    ASSERT_EQ(Rows().size(), 3);
    OrvBatchExposureWidget *row = Rows().at(1);
    const QPoint centre = row->PreviewLabel()->rect().center();
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(centre), QPointF(centre),
                      QPointF(row->PreviewLabel()->mapToGlobal(centre)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(row->PreviewLabel(), &twice);
    EXPECT_TRUE(Batch()->isVisible()) << "closes a moment later";
    ASSERT_TRUE(WaitFor([this] { return !Batch()->isVisible(); }, 2000));
    const QVector<SExposure> opened = Batch()->TakeOpenAsProject();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().m_strPath.endsWith(QStringLiteral("/b.jpg")));
    EXPECT_EQ(opened.first().m_pBitmap, nullptr);
    EXPECT_TRUE(Batch()->TakeOpenAsProject().isEmpty()) << "taken once";
}

TEST_F(BatchRowsTest, PreviewRunsWalkEveryRowAndOnlyTheNewestConcludes)
{
    LoadShoot(0, {"d.jpg", "c.jpg", "b.jpg", "a.jpg"});
    ASSERT_EQ(Rows().size(), 4);
    OrvBatchWindow *batch = Batch();

    // Four slots: 85, 90, 95, 100, then the maximum; only the chosen slot is
    // computed again.
    for (OrvBatchExposureWidget *row : Rows())
        row->PreviewLabel()->clear();
    QList<int> values;
    const QMetaObject::Connection watch =
        QObject::connect(batch->ProgressBar(), &QProgressBar::valueChanged, [&values](int v) { values << v; });
    batch->startPreviewCalculation(3, -1, true);
    EXPECT_EQ(batch->StatusLabel()->text(), QStringLiteral("Previews der gefundenen Bilder werden erzeugt..."));
    ASSERT_TRUE(WaitFor([batch] { return batch->PreviewsReady(); }));
    QObject::disconnect(watch);
    EXPECT_EQ(values, (QList<int>{85, 90, 95, 100}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Rows().at(i)->PreviewLabel()->pixmap().isNull(), i != 3) << i;

    // A run stopped by a newer one: whatever it left in the queue concludes
    // nothing.
    const unsigned int concluded = batch->Counts().concludedPreviewRuns;
    batch->startPreviewCalculation(-1, -1, true);
    batch->PreviewsThread()->wait();
    batch->startPreviewCalculation(-1, -1, false);
    EXPECT_FALSE(batch->PreviewsReady());
    ASSERT_TRUE(WaitFor([batch] { return batch->PreviewsReady(); }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(batch->Counts().concludedPreviewRuns, concluded + 1);
    EXPECT_FALSE(batch->PreviewWithHDR());

    // A preset change while pictures load changes nothing: made at the
    // moment a new load of the folder switches the progress bar on, before
    // any of its pictures has come in.
    bool changedWhileLoading = false;
    {
        const CEnabledWatch watch(batch->ProgressBar(), [batch, &changedWhileLoading] {
            if (changedWhileLoading || !batch->IsLoading())
                return;
            changedWhileLoading = true;
            batch->stopPreviewCalculation();
            batch->presetSelected(0);
            EXPECT_EQ(batch->PreviewsThread(), nullptr);
        });
        batch->reloadClicked();
        ASSERT_TRUE(WaitLoaded());
    }
    EXPECT_TRUE(changedWhileLoading);

    // Without rows there is no run.
    batch->stopPreviewCalculation();
    batch->clearBatchExposures();
    batch->startPreviewCalculation(-1, -1, true);
    EXPECT_EQ(batch->PreviewsThread(), nullptr);
    EXPECT_TRUE(batch->PreviewsReady());
    EXPECT_EQ(batch->ProgressBar()->value(), 0);
    EXPECT_EQ(batch->StatusLabel()->text(), QStringLiteral("Der Quellordner enthält keine Bilddateien."));
    EXPECT_EQ(batch->StartButton()->text(), QStringLiteral("Starten"));
    batch->reject();
}

// The previews thread posts a row's request only once the last one is
// answered: a window busy for a moment finds at most one request waiting,
// not the whole folder's, so the user's next click is not queued behind them.
TEST_F(BatchRowsTest, PreviewRequestsWaitForTheWindowToAnswer)
{
    LoadShoot(0, {"f.jpg", "e.jpg", "d.jpg", "c.jpg", "b.jpg", "a.jpg"});
    ASSERT_EQ(Rows().size(), 6);
    OrvBatchWindow *batch = Batch();
    batch->startPreviewCalculation(-1, -1, true);
    OrvBatchPreviewsThread *thread = batch->PreviewsThread();
    ASSERT_NE(thread, nullptr);
    // Counted as each request leaves the thread, and as the window's
    // queue hands it on (beside the window's own handling of it).
    std::atomic<int> posted{0};
    int handed = 0;
    QObject::connect(thread, &OrvBatchPreviewsThread::calculatePreview, thread,
                     [&posted](quint32, quint32) { posted.fetch_add(1); }, Qt::DirectConnection);
    QObject::connect(thread, &OrvBatchPreviewsThread::calculatePreview, batch,
                     [&handed](quint32, quint32) { ++handed; }, Qt::QueuedConnection);
    int mostWaiting = 0;
    while (!batch->PreviewsReady()) {
        // Busy for a while, well below the time the thread waits for an
        // answer (a row's computation on a loaded machine may take the rest
        // of it, so one request more may come in at a time).
        QThread::msleep(OrvBatchPreviewsThread::kAnswerWaitMs / 10);
        mostWaiting = std::max(mostWaiting, posted.load() - handed);
        QCoreApplication::processEvents();
    }
    // Posted at once, five or six would wait.
    EXPECT_GE(handed, 5);
    EXPECT_LE(mostWaiting, 2);
    batch->reject();
}

TEST_F(BatchRowsTest, TheProcessingChoicesReachTheDocksAndRecomputeThePreviews)
{
    LoadShoot(0, {"b.jpg", "a.jpg"});
    OrvBatchWindow *batch = Batch();
    const unsigned int concluded = batch->Counts().concludedPreviewRuns;
    ASSERT_GT(batch->SharpenComboBox()->count(), 2);
    batch->SharpenComboBox()->setCurrentIndex(2);
    EXPECT_EQ(g_pOrvPostProcessingDockWidget->m_pSharpenPresetComboBox->currentIndex(), 3);
    ASSERT_TRUE(WaitFor([batch] { return batch->PreviewsReady(); }));
    EXPECT_TRUE(batch->PreviewWithHDR());
    EXPECT_EQ(batch->Counts().concludedPreviewRuns, concluded + 1);
    batch->reject();
    // The dock ends on preset row 1 after the window, whatever was chosen.
    EXPECT_EQ(g_pOrvPostProcessingDockWidget->m_pSharpenPresetComboBox->currentIndex(), 1);
}

} // namespace

namespace {

TEST_F(BatchRowsTest, TheFullSizeResultsComeFromTheFilesAgain)
{
    LoadShoot(0, {"a.jpg"});
    OrvBatchExposureWidget *row = Rows().first();
    row->RememberFilePaths();
    ASSERT_EQ(row->FilePaths().size(), 1);
    EXPECT_TRUE(row->FilePaths().first().m_strPath.endsWith(QStringLiteral("/a.jpg")));
    row->DeleteExposureSeries();
    EXPECT_EQ(row->Series(), nullptr);

    CBatchMessages recorder;
    ASSERT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
    // As the run does: the choices taken on the GUI thread, the preview flag
    // off around the full-size work.
    const SBatchRowChoices choices = row->TakeChoices();
    ASSERT_NE(choices.preset, nullptr);
    COptions::getInstance()->m_bUsePreviewBuffers = false;
    unsigned short *result = row->CalculateResult(choices);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(CPostProcessing::GetBufferSize(), QSize(600, 500));
    EXPECT_EQ(recorder.Messages(), (QStringList{"0:Bildvorbereitung: a_jpg", "0:Post Processing: a_jpg"}));

    FIBITMAP *hdr = row->Calculate32BitHDR(choices);
    ASSERT_NE(hdr, nullptr);
    EXPECT_EQ(FreeImage_GetImageType(hdr), FIT_RGBF);
    EXPECT_EQ(int(FreeImage_GetWidth(hdr)), 600);
    EXPECT_EQ(int(FreeImage_GetHeight(hdr)), 500);
    FreeImage_Unload(hdr);

    // The file went away between loading and processing.
    ASSERT_TRUE(QFile::remove(row->FilePaths().first().m_strPath));
    recorder.Clear();
    EXPECT_EQ(row->CalculateResult(choices), nullptr);
    EXPECT_EQ(row->Calculate32BitHDR(choices), nullptr);
    EXPECT_EQ(recorder.Messages().count(QStringLiteral("1:Belichtungsreihe konnte nicht geladen werden.")), 2);
    COptions::getInstance()->m_bUsePreviewBuffers = true;
    Batch()->reject();
}

} // namespace

namespace {

class BatchEditTest : public BatchRowsTest
{
protected:
    // The menu over a row's first thumbnail, the entry chosen by its text
    // (the second "Bild entfernen" is the picture's).
    void Choose(OrvBatchExposureWidget *row, QAction *action) { MenuTexts(row, action); }
    int Pictures(const OrvBatchExposureWidget *row) const
    {
        return row->Series() ? int(row->Series()->m_vecExposures.size()) : 0;
    }
    QString SeriesTitle() const { return Batch()->SeriesGroupBox()->title(); }
};

TEST_F(BatchEditTest, CutAndPasteMovesAPictureAndAnEmptiedRowLeavesTheList)
{
    LoadShoot(0, {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    QList<OrvBatchExposureWidget *> rows = Rows();
    ASSERT_EQ(rows.size(), 4);
    for (OrvBatchExposureWidget *row : rows)
        row->m_bLoaded = true;
    EXPECT_TRUE(SeriesTitle().endsWith(QStringLiteral(": 4")));

    // A second cut gives the first thumbnail back; only the second moves.
    Choose(rows[0], rows[0]->m_pActionCut);
    EXPECT_FALSE(rows[0]->ExposureLabel(0)->isEnabled());
    Choose(rows[1], rows[1]->m_pActionCut);
    EXPECT_TRUE(rows[0]->ExposureLabel(0)->isEnabled());
    EXPECT_FALSE(rows[1]->ExposureLabel(0)->isEnabled());
    EXPECT_TRUE(MenuTexts(rows[2]).contains(QStringLiteral("Bild einfügen")));
    Choose(rows[2], rows[2]->m_pActionPaste);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Pictures(rows[2]), 2);
    EXPECT_EQ(Pictures(rows[0]), 1);
    EXPECT_TRUE(rows[1]->isHidden()) << "its only picture went";
    EXPECT_FALSE(rows[1]->isChecked());
    EXPECT_EQ(Batch()->BatchExposures()[1], rows[1]) << "the slot stays";
    EXPECT_TRUE(SeriesTitle().endsWith(QStringLiteral(": 3")));
    EXPECT_EQ(OrvBatchWindow::s_pCurrentlyCutExposureLabel, nullptr);

    Choose(rows[0], rows[0]->m_pActionCut);
    Choose(rows[2], rows[2]->m_pActionPaste);
    ASSERT_TRUE(WaitLoaded());
    ASSERT_EQ(Pictures(rows[2]), 3);

    // A full row refuses a fourth picture, which stays where it was.
    QStringList notices;
    OrvBatchWindow::SetMessageShown([&notices](const QString &text) { notices << text; });
    Choose(rows[3], rows[3]->m_pActionCut);
    Choose(rows[2], rows[2]->m_pActionPaste);
    OrvBatchWindow::SetMessageShown({});
    EXPECT_EQ(Pictures(rows[2]), 3);
    EXPECT_EQ(Pictures(rows[3]), 1);
    EXPECT_FALSE(rows[3]->isHidden());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QStringLiteral("voll")));
    Batch()->reject();
}

TEST_F(BatchEditTest, MovingRemovingAndTakingRowsOutOfTheBatch)
{
    LoadShoot(0, {"a.jpg", "b.jpg"});
    QList<OrvBatchExposureWidget *> rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    for (OrvBatchExposureWidget *row : rows)
        row->m_bLoaded = true;

    // The only picture into a new row: the old row goes, the new one is
    // loaded at once and gets a preview.
    Choose(rows[0], rows[0]->m_pActionNewSeries);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_TRUE(rows[0]->isHidden());
    ASSERT_EQ(Batch()->BatchExposures().size(), 3);
    OrvBatchExposureWidget *added = Batch()->BatchExposures()[2];
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->m_bLoaded);
    EXPECT_EQ(Pictures(added), 1);
    EXPECT_FALSE(added->PreviewLabel()->pixmap().isNull());
    EXPECT_TRUE(SeriesTitle().endsWith(QStringLiteral(": 2")));

    // Removing a row's last picture deactivates the row.
    Choose(added, added->m_pActionRemoveImage);
    EXPECT_TRUE(added->isHidden());
    EXPECT_EQ(added->Series(), nullptr);
    EXPECT_TRUE(SeriesTitle().endsWith(QStringLiteral(": 1")));

    // The series entry "Bild entfernen" takes the row out.
    Choose(rows[1], rows[1]->m_pActionRemoveSeries);
    EXPECT_TRUE(rows[1]->isHidden());
    EXPECT_TRUE(SeriesTitle().endsWith(QStringLiteral(": 0")));
    Batch()->reject();
}

TEST_F(BatchEditTest, AllRowsAreCheckedAndUncheckedTogether)
{
    LoadShoot(0, {"a.jpg", "b.jpg"});
    // The list's menu, opened beside the rows, its entry chosen by text.
    auto listMenu = [this](const QString &text) {
        QStringList texts;
        OrvBatchWindow::SetListMenuRunner([&texts, text](const QList<QAction *> &actions) -> QAction * {
            QAction *chosen = nullptr;
            for (QAction *a : actions) {
                texts << a->text();
                if (a->text() == text)
                    chosen = a;
            }
            return chosen;
        });
        QWidget *list = Batch()->SeriesWidget();
        const QPoint at(1, 1);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->mapToGlobal(at));
        QCoreApplication::sendEvent(list, &event);
        OrvBatchWindow::SetListMenuRunner({});
        return texts;
    };
    EXPECT_EQ(listMenu(QStringLiteral("alle deaktivieren")), (QStringList{"alle aktivieren", "alle deaktivieren"}));
    for (const OrvBatchExposureWidget *row : Rows())
        EXPECT_FALSE(row->isChecked());
    listMenu(QStringLiteral("alle aktivieren"));
    for (const OrvBatchExposureWidget *row : Rows())
        EXPECT_TRUE(row->isChecked());
    // The menu over a row is the row's own, not the list's as well.
    QStringList listShown;
    OrvBatchWindow::SetListMenuRunner([&listShown](const QList<QAction *> &) -> QAction * {
        listShown << QStringLiteral("list");
        return nullptr;
    });
    Rows().first()->m_bLoaded = true;
    EXPECT_FALSE(MenuTexts(Rows().first()).isEmpty());
    OrvBatchWindow::SetListMenuRunner({});
    EXPECT_TRUE(listShown.isEmpty());
    Batch()->reject();
}

} // namespace
