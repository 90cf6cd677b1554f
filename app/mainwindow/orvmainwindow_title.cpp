// The main window's small duties: its title, the slots behind the tool-window
// and link actions, the frame-colour text, closing and raising, and the
// teardown.

#include "app/mainwindow/orvmainwindow.h"

#include "helper/helper_utils.h"
#include "app/frame/orvaboutwindow.h"
#include "helper/options.h"
#include "app/frame/orvprogresswindow.h"
#include "app/mainwindow/engineguard.h"
#include "app/mainwindow/orvpanoramaview.h"
#include "app/options/orvoptionswindow.h"
#include "app/frame/usagecount.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/tools/orvstatistic.h"
#include "app/tools/orvrawformatwindow.h"
#include "app/tools/orvshortcutwindow.h"
#include "app/tools/orvstatisticwindow.h"
#include "app/views/orvbenchmarkwindow.h"
#include "app/views/orvimagepreview.h"
#include "app/views/OrvSequencePlayer.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "model/project/undopoints.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QMenu>

#include <cstdio>

namespace {

// Leaves no run of blanks that empty title parts left behind: five passes of
// two blanks into one, as the title has always been composed.
QString SqueezeBlanks(QString text)
{
    for (int i = 0; i < 5; ++i)
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return text;
}

} // namespace

void OrvMainWindow::updateWindowTitle()
{
    const QString name = QCoreApplication::translate("Program", "VERSION_NAME ACUTIX");
    const QString edition = QCoreApplication::translate("Program", "ACUTIX VERSION_PRO");
    const QString bits = QStringLiteral("(") + tr("64-Bit") + QStringLiteral(")");
    const QString version = QStringLiteral("V1.19.02653");

    QString document;
    if (m_strPluginType == QLatin1String("FILTER")) {
        // The plug-in's own image: no project or file path is shown.
    } else if (!m_strProjectPath.isEmpty()) {
        document = QStringLiteral(" - ");
        if (m_bProjectChanged)
            document += QStringLiteral("*");
        document += m_strProjectPath;
    } else if (m_pExposureSeries) {
        document = QStringLiteral(" - ");
        if (m_pExposureSeries->m_pMaster)
            document += m_pExposureSeries->m_pMaster->m_sFilePath;
        const qsizetype count = m_pExposureSeries->m_vecExposures.size();
        if (count > 1)
            document += QStringLiteral(" (+%1)").arg(count - 1);
    }

    const QString title = name + QStringLiteral(" ") + edition + QStringLiteral(" ") + bits + QStringLiteral(" - ")
                          + version + m_strCaptionText + document;
    setWindowTitle(SqueezeBlanks(title));
}

// --- Tool windows -----------------------------------------------------------

void OrvMainWindow::pausePresetPreviews()
{
    if (m_pPostProcessingAct && m_pPostProcessingAct->isChecked() && m_pPresetsDockWidget)
        m_pPresetsDockWidget->StopAllPreviews();
}

void OrvMainWindow::resumePresetPreviews()
{
    if (m_pPostProcessingAct && m_pPostProcessingAct->isChecked() && m_pPresetsDockWidget)
        m_pPresetsDockWidget->CreateAllPreviews(true);
}

void OrvMainWindow::properties()
{
    if (!m_pOptionsWindow)
        return;
    HandleStatisticValue(QStringLiteral("m_iOptionsOpened"), 1);
    if (m_pExposureSeries)
        pausePresetPreviews();
    {
        // The options window runs its own event loop: nothing it lets through
        // may start an engine operation before it is closed.
        CEngineGuard::CScope engineBusy(*EngineGuard());
        m_pOptionsWindow->exec();
    }
    // The undo limits may have become narrower.
    AutoDeleteTimeline(false);
    // The external programs decide which send actions do something.
    UpdateActionStates();
    if (!m_pExposureSeries)
        return;
    const bool applied = m_pOptionsWindow->m_bApplied;
    // One operation: the merge, the recomputation and the previews must not
    // interleave with a request kept while the options were open.
    EngineGuard()->Run([this, applied] {
        if (!m_pExposureSeries)
            return;
        if (applied)
            applyOptionsToDocument();
        resumePresetPreviews();
    });
}

void OrvMainWindow::about()
{
    if (!m_pAboutWindow)
        return;
    HandleStatisticValue(QStringLiteral("m_iAboutOpened"), 1);
    m_pAboutWindow->exec();
}

void OrvMainWindow::benchmark()
{
    if (!m_pBenchmarkWindow)
        return;
    HandleStatisticValue(QStringLiteral("m_iBenchmarkOpened"), 1);
    // The benchmark changes process-wide engine settings for each frame: it
    // waits for a running operation, and nothing else starts one while it
    // is open.
    EngineGuard()->Run([this] {
        const bool postProcessing = m_pPostProcessingAct && m_pPostProcessingAct->isChecked();
        std::printf("IsPostProcessingModeActive(): %d\n", postProcessing ? 1 : 0);
        std::fflush(stdout);
        pausePresetPreviews();
        m_pBenchmarkWindow->exec();
        resumePresetPreviews();
    });
}

void OrvMainWindow::sequencePlayer()
{
    if (!m_pSequencePlayer)
        return;
    // No counter has this key: the report only writes the counter file.
    HandleStatisticValue(QStringLiteral("m_iSequencePlayerOpened"), 1);
    // The player renders through the engine on every tick: it waits for a
    // running operation, and nothing else starts one while it is open.
    EngineGuard()->Run([this] {
        pausePresetPreviews();
        m_pSequencePlayer->Show();
        resumePresetPreviews();
    });
}

void OrvMainWindow::panoramaView()
{
    if (!m_pPanoramaView)
        return;
    HandleStatisticValue(QStringLiteral("m_iPanoramaViewerOpened"), 1);
    // The viewer renders through the engine on every frame: it waits for a
    // running operation, and nothing else starts one while it is open.
    EngineGuard()->Run([this] {
        pausePresetPreviews();
        m_pPanoramaView->exec();
        resumePresetPreviews();
    });
}

void OrvMainWindow::applyOptionsToDocument()
{
    {
        // Applied options change how the series is merged.
        OrvProgressThread progress(1, getProgressThreadDelay());
        m_pExposureSeries->HasStateChanged(true);
        m_pExposureSeries->HDR(false, true);
        notifyComputation(EComputation::eMERGE, nullptr);
        progress.Quit();
    }
    if (IsHDRView()) {
        updateExposureDisplay(true, true, false);
        return;
    }
    // The preset's values did not change, but its source did: recompute even
    // so. This runs inside an engine operation already, so the computation is
    // called directly rather than requested.
    CPostProcessing *preset = m_pCurrentPostProcessing;
    if (preset)
        preset->m_bForceRecalculation = true;
    runCurrentPostProcessing();
    if (preset && preset == m_pCurrentPostProcessing)
        preset->m_bForceRecalculation = false;
    // In real-time mode the result is now up to date. Without it nothing was
    // computed, and the refresh button is the way to bring it up to date, so
    // it stays as the recomputation left it.
    if (m_pImagePreview && COptions::getInstance()->m_bAutoRecalculate)
        m_pImagePreview->SetRefreshButtonEnabled(false);
}

// --- Frame colour, closing, raising -------------------------------------------

void OrvMainWindow::frameColorClicked(bool checked)
{
    if (!m_pFrameColorAct)
        return;
    m_pFrameColorAct->setText(checked ? tr("Rahmenfarbe: Ambient") : tr("Rahmenfarbe: Graukarte"));
}

bool OrvMainWindow::exit()
{
    return close();
}

void OrvMainWindow::pushToFront()
{
    activateWindow();
    raise();
}

// --- Links --------------------------------------------------------------------

bool OrvMainWindow::IsWebAddressText(const QString &address)
{
    // The address comes from a file of the installation or a translation;
    // only the web may be opened from there, never a local file or a program
    // registered for some other scheme.
    return Helper::IsWebAddress(QUrl(address.trimmed(), QUrl::StrictMode));
}

bool OrvMainWindow::OpenWebAddress(const QString &address)
{
    if (!IsWebAddressText(address))
        return false;
    QDesktopServices::openUrl(QUrl(address.trimmed(), QUrl::StrictMode));
    return true;
}

QString OrvMainWindow::HomepageAddress() const
{
    QString address = tr("Homepage URL");
    address.replace(QStringLiteral("CODE_HOMEPAGEURL"), m_strHomepageURL);
    return address;
}

QString OrvMainWindow::UpdatePageAddress() const
{
    QString address = tr("UpdatePage URL");
    address.replace(QStringLiteral("CODE_UPDATEPAGEURL"), m_strUpdatepageURL);
    return address;
}

void OrvMainWindow::homepage()
{
    if (OpenWebAddress(HomepageAddress()))
        HandleStatisticValue(QStringLiteral("m_iHomepageOpened"), 1);
}

void OrvMainWindow::updatePage()
{
    if (OpenWebAddress(UpdatePageAddress()))
        HandleStatisticValue(QStringLiteral("m_iUpdatepageOpened"), 1);
}

void OrvMainWindow::statistic()
{
    if (m_pStatisticWindow)
        m_pStatisticWindow->exec();
}

void OrvMainWindow::shortcut()
{
    if (m_pShortcutWindow)
        m_pShortcutWindow->exec();
}

void OrvMainWindow::rawformat()
{
    if (m_pRawformatWindow)
        m_pRawformatWindow->exec();
}

void OrvMainWindow::HandleStatisticValue(const QString &key, int amount)
{
    // The window and its counters stay for the whole run once made; the
    // counters guard their own updates against the batch thread.
    OrvMainWindow *window = g_pOrvMainWindow;
    if (!window || !window->m_pOrvStatistic)
        return;
    // A slider change reports several counters; the file is rewritten once
    // for all reports of one turn of the event loop, on the window's thread.
    window->m_pOrvStatistic->Count(key, amount);
    if (!window->m_bStatisticWritePending.exchange(true))
        QMetaObject::invokeMethod(window, [window] { window->writeStatistic(); }, Qt::QueuedConnection);
}

void OrvMainWindow::writeStatistic()
{
    m_bStatisticWritePending = false;
    if (m_pOrvStatistic)
        m_pOrvStatistic->ToSettings();
}

// --- Kept without function ------------------------------------------------------

void OrvMainWindow::alignScrollClicked() {}
void OrvMainWindow::alignRotateClicked() {}
void OrvMainWindow::alignZoomClicked() {}
void OrvMainWindow::alignDetailClicked() {}
void OrvMainWindow::alignMikroClicked() {}
void OrvMainWindow::brushOpacitySliderUpdated() {}
void OrvMainWindow::brushSliderUpdated() {}
void OrvMainWindow::weightDrawQuit() {}
void OrvMainWindow::resetInterfaceSettings() {}
void OrvMainWindow::resetGfxCalcSettings() {}
void OrvMainWindow::paintColorSelect() {}
void OrvMainWindow::paintBrush() {}
void OrvMainWindow::paintStamp() {}
void OrvMainWindow::paintSoften() {}
void OrvMainWindow::paintFlat() {}
void OrvMainWindow::paintErase() {}
void OrvMainWindow::paintSizeSelect() {}
void OrvMainWindow::paintSizePlusMinus() {}
void OrvMainWindow::paintPanoramaClicked() {}
void OrvMainWindow::paintDeGhostFull() {}
void OrvMainWindow::paintEraseFull() {}

// --- Teardown -------------------------------------------------------------------

OrvMainWindow::~OrvMainWindow()
{
    // Release what depends on something before what it depends on, while
    // every member and g_pOrvMainWindow are still whole: first nothing may
    // start any more work, then the docks and windows go (their destructors
    // may still read the window and the document), then the document, and
    // only then the window's own members. The engine itself is released by
    // the caller after this window is gone.
    // No text from outside reaches a window that is going.
    ClearApplicationHooks();
    // Nothing counts on this window's counters any more.
    if (g_pOrvMainWindow == this)
        UsageCount::Install(nullptr);
    if (m_pEngineGuard)
        m_pEngineGuard->DropPending();
    // The pipeline and the series no longer report to this window, and no
    // text opens pictures through it.
    UnregisterModelHosts();
    UnregisterDocumentRoads();

    // The preset is a tile's and goes with the presets dock.
    m_pCurrentPostProcessing = nullptr;

    // Undo points end with the window that took them; a recovered document
    // that was never saved gives its recovery project up now.
    if (m_pUndoFolderClaim && m_pUndoFolderClaim->Held())
        UndoPoints::RemoveAll(m_strUserPath);
    m_pUndoFolderClaim.reset();
    ReleaseRecoveryFiles();

    // Children in reverse order of creation: later windows may refer to
    // earlier ones, never the other way round.
    // A window's destructor may take a sibling with it, hence the guarded list.
    QList<QPointer<QObject>> children;
    for (QObject *child : this->children()) {
        if (child->isWidgetType())
            children.append(child);
    }
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        delete it->data();

    delete m_pExposureSeries;
    m_pExposureSeries = nullptr;
    m_pSelectedExposure = nullptr;

    // The send-to menu has no parent (it is shown as a menu of its own); it
    // is the window's, so it goes with the window.
    delete m_pSendResultImageToMenu;
    m_pSendResultImageToMenu = nullptr;

    // The counters write at the end only what is still waiting for its turn.
    if (m_bStatisticWritePending)
        writeStatistic();
    OrvStatistic *statistic = m_pOrvStatistic;
    m_pOrvStatistic = nullptr;
    delete statistic;

    if (g_pOrvMainWindow == this)
        g_pOrvMainWindow = nullptr;
}
