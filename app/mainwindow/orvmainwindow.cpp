// Construction of the main window. The steps run in a fixed order because
// later ones depend on earlier ones: the global pointer before the first
// member window, the per-user folder before the windows that receive it, the
// style codes before the first window that builds its sheets from them, the
// actions and tool bars before the docks and the preview, every dock and
// window before the shortcuts, the default layout before the stored one and
// both before all sub-windows are hidden. Every timed step writes one line
// "<ms> ms - <step>" to standard output, which start-up sends to its log.
// The docks and tool windows are made in groups, one creating function for
// each group of their members, which the constructor calls in their order.
//
// Windows and docks that are not part of the program yet are not created;
// their members stay null and the steps that would create or wire them are
// absent (each joins at its place in the order when its class arrives).

#include "app/mainwindow/orvmainwindow.h"
#include "app/crop/orvcropwindow.h"
#include "app/crop/orvgeometrypainter.h"
#include "helper/helper_utils.h"

#include "app/batch/orvbatchoutput.h"
#include "app/batch/orvbatchprocessthread.h"
#include "app/batch/orvbatchwindow.h"

#include "app/frame/orvcursor.h"
#include "app/frame/guistyle.h"
#include "app/mainwindow/orvpanoramaview.h"
#include "app/mainwindow/orvpixmapcreator.h"
#include "app/mainwindow/orvstyle.h"
#include "app/frame/orvaboutwindow.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvgradientwindow.h"
#include "app/frame/usagecount.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetcombinewindow.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/raw/orvrawdevelopmentwindow.h"
#include "app/views/orvpreviewlabel.h"
#include "app/operatordock/orvoperatordockwidget.h"
#include "app/views/Orvhistoryview.h"
#include "app/views/orvbenchmarkwindow.h"
#include "app/views/orvexifdockwidget.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/views/orvhistogramdockwidget.h"
#include "app/views/OrvCompareDockWidget.h"
#include "app/tools/OrvTextureSelector.h"
#include "app/localedit/OrvStencilPainter.h"
#include "app/localedit/SRCompareWindow.h"
#include "app/localedit/SelectivePainter.h"
#include "app/raw/rawmodule.h"
#include "app/tools/orvrawformatwindow.h"
#include "app/tools/orvshortcutwindow.h"
#include "app/tools/orvstatistic.h"
#include "app/tools/orvstatisticwindow.h"
#include "app/tools/orvstyleselectwindow.h"
#include "app/tools/OrvWelcomeWindow.h"
#include "app/tools/orvtimelinedockwidget.h"
#include "app/views/orvimagepreview.h"
#include "app/views/orvinfodockwidget.h"
#include "app/views/OrvSequencePlayer.h"
#include "engine/core/MP_calc_utils.h"
#include "model/export/animstaging.h"
#include "model/exposureseries.h"
#include "engine/core/stagedfile.h"
#include "model/project/projectfile.h"
#include "model/project/undopoints.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMessageBox>

#include <cstdio>
#include <utility>

OrvMainWindow *g_pOrvMainWindow = nullptr;

namespace {

std::function<bool()> s_RecoveryQuestion;

// The question whether the crash-recovery project is to be loaded; true for
// "Ja".
bool AskForRecoveryProject(QWidget *parent)
{
    if (s_RecoveryQuestion)
        return s_RecoveryQuestion();
    OrvMessageBox box(parent, QMessageBox::Question, OrvMainWindow::tr("Automatisch gespeichertes Projekt"),
                      OrvMainWindow::tr("Es wurde ein automatisch gespeichertes Projekt gefunden. Wollen Sie "
                                        "dieses einladen?"),
                      OrvMainWindow::tr("Ja"), OrvMainWindow::tr("Nein"));
    box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
    box.SetYesIsStandardButton();
    box.exec();
    return box.YesClicked();
}

} // namespace

void OrvMainWindow::SetRecoveryQuestion(std::function<bool()> answer)
{
    s_RecoveryQuestion = std::move(answer);
}

QString OrvMainWindow::RecoveryProjectPath(const QString &userPath)
{
    return userPath + QStringLiteral("Recover") + QStringLiteral(".acutixProject");
}

QString OrvMainWindow::RecoveryDataFolder(const QString &userPath)
{
    return userPath + QStringLiteral("Recover") + QStringLiteral(".acutixdata");
}

void OrvMainWindow::writeTimingLine(double start, const char *step)
{
    std::printf("%d ms - %s\n", static_cast<int>(MP_UI_CalcTimeDifference(start)), step);
    std::fflush(stdout);
}

OrvMainWindow::OrvMainWindow(int openCLStatus, QString startText, QString osDescription)
    : QMainWindow(nullptr, Qt::WindowFlags())
{
    // Accepted and not used: the window is the same whatever OpenCL state
    // start-up found.
    (void)openCLStatus;

    // Step 2. The OpenCL device text stays empty: the manager reports no
    // kernel-language version text of a device.
    m_strOSDescription = std::move(osDescription);
    m_strOpenCLDescription.clear();
    m_bFirstCalculation = true;
    m_bExampleProject = false;
    m_bHostRoundTrip = qEnvironmentVariable(HostRoundTripVariable()) == QLatin1String("1");
    const double constructionStart = MP_UI_GetActualTime();
    m_bTexturesLoaded = false;
    g_pOrvMainWindow = this;
    RegisterApplicationHooks();

    // Step 3. The folder itself is created by whoever first writes into it.
    m_strHomePath = QDir::homePath();
    m_strUserPath = Helper::UserFolder();
    m_strSourcePath.clear();
    m_strPluginType.clear();
    m_strExportImage.clear();

    // Step 4: the installed family products, which the tool bar offers.
    double stepStart = MP_UI_GetActualTime();
    LoadAllVeltroSeriesIniInformation();
    writeTimingLine(stepStart, "LoadAllVeltroSeriesIniInformation");

    // Step 5: the caption of the title and the home and update pages.
    stepStart = MP_UI_GetActualTime();
    LoadAllLinkIniInformation();
    writeTimingLine(stepStart, "LoadAllLinkIniInformation");

    // Step 6: the add-on lists start empty; files no add-on names any more
    // go, and the table is read, before the docks ask it.
    m_ImportedAddons.clear();
    m_RemovedAddons.clear();
    stepStart = MP_UI_GetActualTime();
    AddonCleanupFiles();
    AddonLoadAllInformation();
    writeTimingLine(stepStart, "AddonLoadAllInformation");

    // Step 7.
    OrvCursor::Init();
    connect(this, &OrvMainWindow::CreatePixmapThreadSafeSignal, this, &OrvMainWindow::CreatePixmapThreadSafeSlot,
            Qt::AutoConnection);

    // Step 8.
    createUsageCounters();

    // Step 9: the icon theme of every action and tool bar.
    stepStart = MP_UI_GetActualTime();
    applyStyleFromFolderSettings();
    QIcon::setThemeName(QStringLiteral("silk"));
    writeTimingLine(stepStart, "setStyleSheetFromCSS");

    // Step 10.
    createOptionsWindow();

    // Step 11.
    stepStart = MP_UI_GetActualTime();
    createActions();
    createMenus();
    createToolBar();
    writeTimingLine(stepStart, "createToolBars");
    setContextMenuPolicy(Qt::NoContextMenu);

    // Steps 12 to 43: the docks and tool windows, in the order of their
    // members.
    createDocumentDocks();
    createStartScreen();
    createToolWindows();
    createCompareAndTimelineDocks();
    createEditingWindows();
    createReportAndOutputWindows();

    // Step 44: the main image preview, the window's central widget; its
    // buttons sit in the view tool bar.
    stepStart = MP_UI_GetActualTime();
    createImagePreview();
    writeTimingLine(stepStart, "createImagePreview");
    ConnectHDRViewControls();

    // The pipeline and the series report to the window from here on; open
    // texts are taken the document's way.
    RegisterModelHosts();
    RegisterDocumentRoads();
    connectSideWriters();

    // Step 45.
    stepStart = MP_UI_GetActualTime();
    createShortcuts();
    writeTimingLine(stepStart, "createShortCuts");
    // Every window and dock that an action opens exists from here on.
    UpdateActionStates();

    // Step 46.
    buildFileDialogFilters();

    // Step 47: the default layout first, so that a stored one wins; then the
    // start-screen state whatever was stored.
    updateWindowTitle();
    setAcceptDrops(true);
    restoreDefaultWindowState();
    // The start's own layout is no reset the user asked for.
    HandleStatisticValue(QStringLiteral("m_iWindowsResetted"), -1);
    persistentWindowState(false);
    hideAllSubWindows();
    m_pInfoDockWidget->UpdateText(m_strWelcomeText);
    m_pInfoDockWidgetStart->UpdateText(m_strWelcomeText);
    writeTimingLine(constructionStart, "MainWindow Init");

    // Step 48.
    m_dInitDoneTime = MP_UI_GetActualTime();

    // Steps 49 to 51.
    offerRecoveryAndOpen(std::move(startText));

    // Step 52: the versions and statistics texts; their replies arrive
    // through the event loop.
    startVersionAndStatDownloads();

    // Step 53. Qt 6 decodes 8-bit texts as UTF-8 throughout, so no codec is set.
    qApp->installEventFilter(this);
}

void OrvMainWindow::createUsageCounters()
{
    // Step 8: the usage counters, in the per-user folder. The windows below
    // the main window's library count through the same function.
    double stepStart = MP_UI_GetActualTime();
    m_pOrvStatistic = new OrvStatistic(m_strUserPath);
    UsageCount::Install(&OrvMainWindow::HandleStatisticValue);
    HandleStatisticValue(QStringLiteral("m_iProgramStarted"), 1);
    writeTimingLine(stepStart, "Create m_pOrvStatistic");
}

void OrvMainWindow::createOptionsWindow()
{
    double stepStart = MP_UI_GetActualTime();
    m_pOptionsWindow = new OrvOptionsWindow(this);
    m_pOptionsWindow->setObjectName(QStringLiteral("options_window"));
    writeTimingLine(stepStart, "createOptionsWindow");
}

void OrvMainWindow::createDocumentDocks()
{
    // Step 12: the exposure dock. It asks for the open series and clears its
    // selection marks through the window; its group box's signals are
    // connected with the preview's (ConnectHDRViewControls).
    double stepStart = MP_UI_GetActualTime();
    m_pExposureSeriesDock = new OrvExposureDockWidget(tr("Belichtungsreihe"), this, Qt::WindowFlags());
    m_pExposureSeriesDock->setObjectName(QStringLiteral("m_pExposureSeriesDock"));
    m_pExposureSeriesDock->hide();
    m_pExposureSeriesDock->m_fnSeries = [this] { return m_pExposureSeries; };
    m_pExposureSeriesDock->m_fnClearSelectedStates = [this] { ClearAllSelectedExposureDockStates(); };
    connect(m_pExposureSeriesDock, &QDockWidget::visibilityChanged, this, &OrvMainWindow::dockVisibilityChanged);
    writeTimingLine(stepStart, "createExposureDock");

    // Step 13: the fusion-operator dock.
    stepStart = MP_UI_GetActualTime();
    m_pOrvOperatorDock = new OrvOperatorDockWidget(tr("HDR Algorithmen"), this, Qt::WindowFlags());
    m_pOrvOperatorDock->setObjectName(QStringLiteral("m_pOrvOperatorDock"));
    m_pOrvOperatorDock->hide();
    connect(m_pOrvOperatorDock, &QDockWidget::visibilityChanged, this, &OrvMainWindow::dockVisibilityChanged);
    writeTimingLine(stepStart, "createOrvOperatorDock");

    // Step 14: the EXIF dock; its map button asks for the master exposure
    // when clicked.
    stepStart = MP_UI_GetActualTime();
    m_pExifDock = new OrvExifDockwidget(tr("Exif-Informationen"), this, Qt::WindowFlags());
    m_pExifDock->setObjectName(QStringLiteral("m_pExifDock"));
    m_pExifDock->hide();
    m_pExifDock->m_fnMasterExposure = [this] { return m_pExposureSeries ? m_pExposureSeries->m_pMaster : nullptr; };
    connect(m_pExifDock, &OrvExifDockwidget::closeClicked, this, &OrvMainWindow::exifDockClosed);
    writeTimingLine(stepStart, "createExifDock");

    // Step 15.
    stepStart = MP_UI_GetActualTime();
    m_pHistogramDock = new OrvHistogramDockWidget(tr("HDR-Histogramm"), this, Qt::WindowFlags());
    m_pHistogramDock->setObjectName(QStringLiteral("m_pHistogramDock"));
    m_pHistogramDock->hide();
    connect(m_pHistogramDock, &OrvHistogramDockWidget::updateHistogram, this, &OrvMainWindow::updateHistogram);
    connect(m_pHistogramDock, &OrvHistogramDockWidget::showHistogram, this, &OrvMainWindow::showHistogram);
    connect(m_pHistogramDock, &OrvHistogramDockWidget::closeClicked, this, &OrvMainWindow::histogramDockClosed);
    writeTimingLine(stepStart, "createHistogramDock");

    // Step 16: the main control panel, hidden until the post-processing
    // stage; its panels' open state comes from the per-user folder.
    stepStart = MP_UI_GetActualTime();
    m_pPostProcessingDockWidget = new OrvPostProcessingDockWidget(tr("Expertenmodus"), this, Qt::WindowFlags());
    m_pPostProcessingDockWidget->setObjectName(QStringLiteral("m_pPostProcessingDockWidget"));
    m_pPostProcessingDockWidget->hide();
    m_pPostProcessingDockWidget->SetInitialUserPath(m_strUserPath);
    // The pickers' curve clipboard lies in the user folder; the preview shows
    // its colour loupe while a picker's pipette is picking.
    OrvPositionPicker::s_strUserFolder = m_strUserPath;
    _QPreviewLabel::s_fnColorPickActive = [] { return OrvPositionPicker::s_ePickingMode == OrvPositionPicker::eColor; };
    m_pPostProcessingDockWidget->CollapsiblesFromSettings();
    writeTimingLine(stepStart, "createPostProcessingDock");

    // Step 17: the presets dock, hidden in every window mode; then the
    // post-processing dock's connections.
    stepStart = MP_UI_GetActualTime();
    m_pPresetsDockWidget = new OrvPresetsDockWidget(tr("Voreinstellungen"), this, Qt::WindowFlags());
    m_pPresetsDockWidget->setObjectName(QStringLiteral("m_pPresetsDockWidget"));
    m_pPresetsDockWidget->hide();
    connect(m_pPresetsDockWidget, &QDockWidget::visibilityChanged, this, &OrvMainWindow::dockVisibilityChanged);
    writeTimingLine(stepStart, "createPresetDock");
    connect(m_pPresetsDockWidget, &OrvPresetsDockWidget::combineClicked, this, &OrvMainWindow::presetCombineClicked);
    connect(m_pPresetsDockWidget,
            qOverload<CPostProcessing *, OrvPresetGroupBox *, bool>(&OrvPresetsDockWidget::updatePostProcessing), this,
            qOverload<CPostProcessing *, OrvPresetGroupBox *, bool>(&OrvMainWindow::updatePostProcessing));
    connect(m_pPresetsDockWidget,
            qOverload<CPostProcessing *, OrvPresetGroupBox *>(&OrvPresetsDockWidget::updatePostProcessing), this,
            qOverload<CPostProcessing *, OrvPresetGroupBox *>(&OrvMainWindow::updatePostProcessing));
    {
        // The file management, the gallery and the preset browser of the
        // presets dock work on the window's pictures and dialogs.
        OrvPresetsDockWidget::SHost host;
        host.lastDialogPath = [this] { return pathfromFolderSettings(QStringLiteral("lastDialogPath")); };
        host.resultBuffer = [this](int *width, int *height) { return GetActualResultBuffer(width, height); };
        host.masterBuffer = [this](int *width, int *height) { return GetActualMasterBuffer(width, height); };
        host.saveJpeg = [this](const QString &path, unsigned short *buffer, int width, int height) {
            return SaveImageFile(path, buffer, 100, false, width, height, QString(), nullptr);
        };
        host.togglePreviewMode = [this] { saveResultTogglePreviewMode(); };
        host.algorithmBrowser = [this] { return m_pAlgorithmBrowser; };
        host.makerWebSite = [this] { return HomepageAddress(); };
        m_pPresetsDockWidget->SetHost(std::move(host));
    }
    connect(m_pPostProcessingDockWidget, &QDockWidget::visibilityChanged, this,
            &OrvMainWindow::dockVisibilityChanged);
    connect(m_pPostProcessingDockWidget, &OrvPostProcessingDockWidget::updateCurrentPostProcessing, this,
            &OrvMainWindow::updateCurrentPostProcessing, Qt::DirectConnection);
}

void OrvMainWindow::createStartScreen()
{
    // Step 18: the start screen's text.
    double stepStart = MP_UI_GetActualTime();
    m_strWelcomeText = tr("Acutix Start");
    m_strWelcomeText.replace(QStringLiteral("startup.png"), QStringLiteral("acutix") + QStringLiteral("startuppro.png"),
                             Qt::CaseInsensitive);
    m_strWelcomeText.replace(QStringLiteral("<img src=\"images\\"), QStringLiteral("<img src=\"../images/"),
                             Qt::CaseInsensitive);
    m_strWelcomeText.replace(QStringLiteral("CODE_HOMEPAGEURL"), m_strHomepageURL, Qt::CaseInsensitive);
    startWelcomeDownload();
    m_strStartText = m_strWelcomeText;
    // The information docks show the start page in the style's background.
    setDefaultWelcomeTextWithBackground();
    m_pWelcomeWindow = new OrvWelcomeWindow(m_strStartText, m_strUserPath, this);
    m_pWelcomeWindow->setObjectName(QStringLiteral("m_pWelcomeWindow"));
    writeTimingLine(stepStart, "createStartScreen");

    // Step 19: the main info dock, where every dock shows its help text.
    stepStart = MP_UI_GetActualTime();
    m_pInfoDockWidget = new OrvInfoDockWidget(tr("Informationen"), this, Qt::WindowFlags());
    m_pInfoDockWidget->setObjectName(QStringLiteral("m_pInfoDockWidget"));
    m_pInfoDockWidget->hide();
    connect(m_pInfoDockWidget, &OrvInfoDockWidget::closeClicked, this, &OrvMainWindow::infoDockClosed);
    g_pInfoDockWidget = m_pInfoDockWidget;
    writeTimingLine(stepStart, "createInfoDock");

    // Step 20: the title screen, an info dock without title bar.
    stepStart = MP_UI_GetActualTime();
    m_pInfoDockWidgetStart = new OrvInfoDockWidget(QString(), this, Qt::WindowFlags());
    m_pInfoDockWidgetStart->setObjectName(QStringLiteral("m_pInfoDockWidgetStart"));
    m_pInfoDockWidgetStart->SetIsTitleScreen(true);
    m_pInfoDockWidgetStart->setTitleBarWidget(new QWidget);
    m_pInfoDockWidgetStart->EnableFixedSize(false);
    writeTimingLine(stepStart, "createInfoDockStart");
}

void OrvMainWindow::createToolWindows()
{
    // Step 21: the RAW development options, read from rawdev.ini; the loads
    // take them from here on. It mirrors its deghosting controls with the
    // operator dock's and follows the show-info action with its help panel.
    double stepStart = MP_UI_GetActualTime();
    m_pRAWDevelopmentWindow = new OrvRAWDevelopmentWindow(this);
    OrvRAWDevelopmentWindow::SHost rawDevelopmentHost;
    rawDevelopmentHost.deGhostPeer = m_pOrvOperatorDock;
    rawDevelopmentHost.showInfoChecked = [this] { return m_pInfoAct && m_pInfoAct->isChecked(); };
    rawDevelopmentHost.setShowInfoChecked = [this](bool checked) {
        if (m_pInfoAct && m_pInfoAct->isChecked() != checked)
            SetShowInfoActChecked(checked);
    };
    m_pRAWDevelopmentWindow->SetHost(std::move(rawDevelopmentHost));
    writeTimingLine(stepStart, "createRAWDevelopmentWindow");

    // Step 22: the about window, run from the information menu.
    stepStart = MP_UI_GetActualTime();
    m_pAboutWindow = new OrvAboutWindow(this, m_strHomepageURL);
    m_pAboutWindow->setObjectName(QStringLiteral("about_window"));
    writeTimingLine(stepStart, "createAboutWindow");

    // Step 23: the keyboard-shortcut overview; its page is built when the
    // shortcuts are set up (step 45).
    stepStart = MP_UI_GetActualTime();
    m_pShortcutWindow = new OrvShortcutWindow(this);
    m_pShortcutWindow->setObjectName(QStringLiteral("shortcut_window"));
    m_pShortcutWindow->m_strUserPath = m_strUserPath;
    writeTimingLine(stepStart, "createShortcutWindow");

    // Step 24: the supported RAW cameras.
    stepStart = MP_UI_GetActualTime();
    m_pRawformatWindow = new OrvRawformatWindow(this);
    m_pRawformatWindow->setObjectName(QStringLiteral("Rawformat window"));
    m_pRawformatWindow->m_strUserPath = m_strUserPath;
    writeTimingLine(stepStart, "createRawformatWindow");

    // Step 25: the gradient-preset picker; nothing opens it yet.
    stepStart = MP_UI_GetActualTime();
    m_pGradientWindow = new OrvGradientWindow(this);
    m_pGradientWindow->setObjectName(QStringLiteral("gradient_window"));
    writeTimingLine(stepStart, "createGradientWindow");

    // Step 26: the dialog of the free style, run by "StyleSheet free".
    stepStart = MP_UI_GetActualTime();
    m_pStyleSelectWindow = new OrvStyleSelectWindow(this);
    m_pStyleSelectWindow->setObjectName(QStringLiteral("styleseelect_window"));
    writeTimingLine(stepStart, "createStyleSelectWindow");

    // Step 27: the panorama viewer, run modally by its action; it shows the
    // current result.
    stepStart = MP_UI_GetActualTime();
    m_pPanoramaView = new OrvPanoramaView(this);
    m_pPanoramaView->setObjectName(QStringLiteral("panorama_window"));
    m_pPanoramaView->m_fnSource = [this](int *width, int *height) -> const uint16_t * {
        return GetActualResultBuffer(width, height);
    };
    writeTimingLine(stepStart, "createPanoramaWindow");

    // Step 28: the history browser, hidden until its action runs it. It
    // lists and clears the history through the window.
    stepStart = MP_UI_GetActualTime();
    m_pHistoryView = new OrvHistoryView(this);
    m_pHistoryView->setObjectName(QStringLiteral("history_window"));
    m_pHistoryView->m_fnCreateHistoryLists = [this](QStringList *projects, QStringList *images) {
        CreateHistoryLists(projects, images, true, true, true);
    };
    m_pHistoryView->m_fnHistoryClearAll = [this] { HistoryClearAll(); };
    m_pHistoryView->m_fnSafetyPromptsWanted = [] { return OrvOptionsWindow::SafetyPromptsWanted(); };
    writeTimingLine(stepStart, "createHistoryWindow");

    // Step 29: the variant browser, which the browsers of the docks run.
    stepStart = MP_UI_GetActualTime();
    m_pAlgorithmBrowser = new OrvAlgorithmBrowser(this);
    m_pAlgorithmBrowser->setObjectName(QStringLiteral("Orvalgorithmbrowser"));
    writeTimingLine(stepStart, "createAlgorithmBrowserWindow");

    // Step 30: the region-shape editor, opened by the geometry edit buttons of
    // the operator pages on the current result picture.
    stepStart = MP_UI_GetActualTime();
    m_pGeometryPainter =
        new CGeometryPainter(this, [this](int *width, int *height) { return GetActualResultBuffer(width, height); });
    m_pGeometryPainter->setObjectName(QStringLiteral("geometry_painter_window"));
    if (m_pPostProcessingDockWidget)
        m_pPostProcessingDockWidget->SetGeometryPainterWindow(
            [this](OrvPositionPicker *picker, const QString &caption) { return m_pGeometryPainter->Show(picker, caption); });
    writeTimingLine(stepStart, "createGeometyPainterWindow");

    // Step 31: the stencil repair window, kept for the whole run. The dock's
    // stencil button opens it on the post-processing result; the dock's
    // project keys read and write its stencils.
    stepStart = MP_UI_GetActualTime();
    m_pStencilPainter = new CStencilPainter(this);
    m_pStencilPainter->setObjectName(QStringLiteral("stencil_painter_window"));
    m_pStencilPainter->SetAskBeforeDeleting([] { return OrvOptionsWindow::SafetyPromptsWanted(); });
    m_pPostProcessingDockWidget->SetStencilPainterWindow([this](unsigned short *buffer, int width, int height) {
        using End = OrvPostProcessingDockWidget::ELocalEditEnd;
        if (!m_pStencilPainter->Show(buffer, unsigned(std::max(width, 0)), unsigned(std::max(height, 0))))
            return End::eCLOSED_BY_PROGRAM;
        return m_pStencilPainter->LastRunChanged() ? End::eCHANGED : End::eUNCHANGED;
    });
    {
        OrvPostProcessingDockWidget::SStencilStore store;
        store.count = [this] { return int(m_pStencilPainter->GetNumStencils()); };
        store.get = [this](int i) { return m_pStencilPainter->GetStencilData(unsigned(i)); };
        store.set = [this](int i, const SStencilData &data) { m_pStencilPainter->SetStencilData(unsigned(i), data); };
        store.clear = [this] { m_pStencilPainter->Clear(); };
        m_pPostProcessingDockWidget->SetStencilStore(std::move(store));
    }
    writeTimingLine(stepStart, "createStencilPainterWindow");

    // Step 32: the sequence player, hidden until its action runs it. It asks
    // for the current series whenever it needs it and keeps none itself.
    stepStart = MP_UI_GetActualTime();
    m_pSequencePlayer = new CSequencePlayer(this);
    m_pSequencePlayer->setObjectName(QStringLiteral("sequence_player_window"));
    m_pSequencePlayer->m_fnSeries = [this] { return m_pExposureSeries; };
    writeTimingLine(stepStart, "createSequencePlayerWindow");
}

void OrvMainWindow::createCompareAndTimelineDocks()
{
    // Step 33: the before/after compare dock.
    double stepStart = MP_UI_GetActualTime();
    createCompareDock();
    writeTimingLine(stepStart, "createCompareDock");

    // Step 34: the undo timeline, hidden until it has entries. Its entries
    // are the window's undo points: it saves, restores and renumbers them
    // through the window's undo road.
    stepStart = MP_UI_GetActualTime();
    m_pTimelineDock = new OrvTimelineDockWidget(tr("Timeline Window"), this, Qt::WindowFlags());
    m_pTimelineDock->setObjectName(QStringLiteral("timeline_window"));
    m_pTimelineDock->hide();
    connect(m_pTimelineDock, &OrvTimelineDockWidget::SigClosed, this, &OrvMainWindow::OnTimelineWindowClosed);
    {
        OrvTimelineDockWidget::SHost host;
        host.changeCounter = [this] { return m_iChangeCounter; };
        host.undoLevel = [this] { return m_iUndoLevel; };
        host.setUndoLevel = [this](int level) { setUndoLevel(level); };
        host.saveUndo = [this] { SaveUndo(); };
        host.restoreTimeline = [this](int index) { return RestoreTimeline(index); };
        host.setTimelineVisibleByEntryAmount = [this] { SetTimelineVisibleByEntryAmount(); };
        m_pTimelineDock->SetHost(std::move(host));
    }
    writeTimingLine(stepStart, "createTimelineDock");
}

void OrvMainWindow::createEditingWindows()
{
    // Step 35: the RAW adjust window over the open series; it hands an
    // accepted adjustment back to UpdateRAWAdjust.
    double stepStart = MP_UI_GetActualTime();
    m_pRawModule = new CRawModule(this);
    m_pRawModule->setObjectName(QStringLiteral("raw_adjust_window"));
    {
        CRawModule::SHost host;
        host.currentSeries = [this] { return m_pExposureSeries; };
        host.updateRAWAdjust = [this](MP_RAWADJUST_DATA values) { UpdateRAWAdjust(values); };
        host.homePath = [this] { return m_strHomePath; };
        host.safetyQueries = [] { return OrvOptionsWindow::SafetyPromptsWanted(); };
        host.createPixmap = [](QImage *image) { return OrvPixmapCreator(image).m_Pixmap; };
        m_pRawModule->SetHost(std::move(host));
    }
    writeTimingLine(stepStart, "createRAWModule");

    // Step 36: the selective painter, a project participant after the docks.
    // It paints on the full-size post-processing result; the dock's painter
    // button opens it.
    stepStart = MP_UI_GetActualTime();
    m_pSelectivePainter = new CSelectivePainter(this);
    m_pSelectivePainter->setObjectName(QStringLiteral("selective_painter_window"));
    {
        CSelectivePainter::SHost host;
        host.sourceImage = [this] {
            int width = 0;
            int height = 0;
            unsigned short *buffer = GetActualPPBuffer(&width, &height);
            return Helper::SImageMetric(buffer, Helper::CSize(buffer ? width : 0, buffer ? height : 0));
        };
        host.hdrImage = [this] {
            int width = 0;
            int height = 0;
            unsigned short *buffer = GetActualHDRBuffer(&width, &height);
            return Helper::SImageMetric(buffer, Helper::CSize(buffer ? width : 0, buffer ? height : 0));
        };
        host.imageFileDialog = [this] { return ImageFileDialog(); };
        host.loadGrey16 = [this](const QString &path, int width, int height, unsigned short *target) {
            return LoadImageToGrey16Buffer(path, width, height, target);
        };
        host.saveGrey16 = [this](int width, int height, const unsigned short *grey) {
            SaveGrey16BufferToImage(width, height, const_cast<unsigned short *>(grey));
        };
        host.loadRGB48 = [this](const QString &path, int width, int height, unsigned short *target, int *sourceWidth,
                                int *sourceHeight) {
            return LoadImageToRGB48Buffer(path, width, height, target, sourceWidth, sourceHeight);
        };
        host.askBeforeRemoving = [] { return OrvOptionsWindow::SafetyPromptsWanted(); };
        m_pSelectivePainter->SetHost(std::move(host));
    }
    m_pPostProcessingDockWidget->SetSelectivePainterWindow([this] {
        using End = OrvPostProcessingDockWidget::ELocalEditEnd;
        if (!m_pSelectivePainter->Show())
            return End::eCLOSED_BY_PROGRAM;
        return m_pSelectivePainter->LastRunChanged() ? End::eCHANGED : End::eUNCHANGED;
    });
    writeTimingLine(stepStart, "createSelectivePainter");

    // Step 37: the super-resolution compare window. It is kept for the whole
    // run; nothing opens it yet.
    m_pSRCompareWindow = new CSRCompareWindow(this);
    m_pSRCompareWindow->setObjectName(QStringLiteral("super_resolution_compare_window"));

    // Step 38: the texture selector the post-processing dock's texture
    // buttons open.
    stepStart = MP_UI_GetActualTime();
    m_pTextureSelector = new CTextureSelector(this);
    m_pTextureSelector->setObjectName(QStringLiteral("texture_selector_window"));
    m_pPostProcessingDockWidget->SetTextureSelectorWindow(
        [this](const OrvSlider *slider) { return m_pTextureSelector->Show(slider); });
    writeTimingLine(stepStart, "createTextureSelector");
}

void OrvMainWindow::createReportAndOutputWindows()
{
    // Step 39: the statistics window, run by the slot statistic; it reads
    // the window's counters at every show.
    double stepStart = MP_UI_GetActualTime();
    m_pStatisticWindow = new OrvStatisticWindow(this);
    m_pStatisticWindow->setObjectName(QStringLiteral("statistic_window"));
    m_pStatisticWindow->m_fnStatistic = [this] { return m_pOrvStatistic; };
    writeTimingLine(stepStart, "createStatisticWindow");

    // Step 40: the benchmark window, hidden until its action runs it. Its
    // report names the system the window was started on.
    stepStart = MP_UI_GetActualTime();
    m_pBenchmarkWindow = new OrvBenchmarkWindow(this);
    m_pBenchmarkWindow->setObjectName(QStringLiteral("benchmark_window"));
    m_pBenchmarkWindow->m_fnOSDescription = [this] { return m_strOSDescription; };
    m_pBenchmarkWindow->m_fnOpenCLDescription = [this] { return m_strOpenCLDescription; };
    writeTimingLine(stepStart, "createBenchmarkWindow");

    // Step 41: the two crop windows, one for saving the result (with a
    // caption) and one for cropping the series. Both crop the current result
    // picture.
    stepStart = MP_UI_GetActualTime();
    {
        const auto picture = [this](int *width, int *height) { return GetActualResultBuffer(width, height); };
        m_pCropWindow = new CCropWindow(this, CCropWindow::eSAVE_RESULT, picture);
        m_pCropWindow->setObjectName(QStringLiteral("crop_window"));
        m_pCropWindowES = new CCropWindow(this, CCropWindow::eEXPOSURE_SERIES, picture);
        m_pCropWindowES->setObjectName(QStringLiteral("crop_window_es"));
    }
    writeTimingLine(stepStart, "createCropWindow");

    // Step 42: the batch window and image-folder browser, on the operator
    // and presets docks; hidden until one of its entries runs it.
    stepStart = MP_UI_GetActualTime();
    m_pBatchWindow = new OrvBatchWindow(this, m_pOrvOperatorDock, m_pPresetsDockWidget);
    m_pBatchWindow->setObjectName(QStringLiteral("batch_window"));
    {
        OrvBatchWindow::SHost host;
        host.folderFromSettings = [this](const QString &key) { return pathfromFolderSettings(key); };
        host.folderToSettings = [this](const QString &path, const QString &key) {
            pathToFolderSettings(path, key, false);
        };
        host.mainWindowHeight = [this] { return height(); };
        host.infoActionChecked = [this] { return m_pInfoAct && m_pInfoAct->isChecked(); };
        host.showRawDevelopment = [this] {
            if (m_pRAWDevelopmentWindow)
                m_pRAWDevelopmentWindow->show();
        };
        host.makeResultWriter = [this]() -> OrvBatchProcessThread::SaveResult {
            const ImageWriter::SSaveOptions options = SaveOptionsNow();
            return [this, options](const SBatchResult &result, QString *error) {
                // A float result goes through the float writer, whose
                // formats the 32-bit run offers; it takes its turn first.
                if (result.bitmap)
                    return (!result.turn || result.turn()) &&
                           SaveImageFileFromFiBitmap(result.formatPath, result.width, result.height, result.bitmap,
                                                     result.commit);
                SImageFileRequest request;
                request.path = result.formatPath;
                request.buffer = result.buffer;
                request.width = result.width;
                request.height = result.height;
                if (result.master) {
                    request.masterPath = result.master->m_sFilePath;
                    request.camera = CameraDataOf(*result.master);
                }
                request.options = options;
                request.commit = result.commit;
                request.turn = result.turn;
                return WriteImageFile(request, error);
            };
        };
        // The writer takes its turn before it stages anything
        // (WriteImageFile's request.turn).
        host.concurrentSaves = OrvBatchProcessThread::kConcurrentSaves;
        host.fileEnding = [](const QString &extension) { return ImageWriter::TargetPath(extension); };
        host.loadTextures = [this] {
            if (!m_bTexturesLoaded)
                LoadAllTextures();
        };
        host.prepareRow = [] {
            if (g_pOptionsWindow)
                g_pOptionsWindow->SetLuminanceRGBBySliderValues();
        };
        m_pBatchWindow->SetHost(std::move(host));
    }
    if (m_pRAWDevelopmentWindow)
        connect(m_pRAWDevelopmentWindow, &OrvRAWDevelopmentWindow::closed, m_pBatchWindow,
                &OrvBatchWindow::rawDevelopmentClosed);
    writeTimingLine(stepStart, "createBatchWindow");

    // Step 43: the preset-combining window, run by presetCombineClicked.
    stepStart = MP_UI_GetActualTime();
    m_pPresetCombineWindow = new OrvPresetCombineWindow(this, m_pPresetsDockWidget);
    m_pPresetCombineWindow->setObjectName(QStringLiteral("preset_combine_window"));
    writeTimingLine(stepStart, "createPresetCombineWindow");
}

void OrvMainWindow::offerRecoveryAndOpen(QString startText)
{
    // Steps 49 to 51: the crash-recovery project is offered only when there
    // is nothing else to open. It is deleted after the user declined it. A
    // loaded one stays on disk until the recovered document was saved or the
    // window closes, and a "Ja" that did not open it keeps it as well: until
    // then it is the only copy of the recovered work.
    const QString recoveryProject = RecoveryProjectPath(m_strUserPath);
    // A crash guard's save cut off in its swap is settled first: finished
    // when its new project was complete, which may be before the project
    // file had its name (the first recovery project of all); the recovered
    // work is then offered like any other.
    if (startText.isEmpty())
        ProjectFile::RecoverInterruptedSave(recoveryProject);
    // The same for the saves in the folder projects are opened from; and
    // what killed writes left in the per-user folder goes.
    ProjectFile::RecoverInterruptedSavesIn(
        dialogStartFolder(OrvOptionsWindow::PATH_PROJECTS, m_strUserPath, QString()));
    StagedFile::RemoveStaleStagingIn(m_strUserPath);
    AnimStaging::RemoveLeftovers(m_strUserPath);
    // A batch run that was killed leaves its staged results in its target
    // folder; its journal says where.
    BatchOutput::SweepInterruptedRun(BatchOutput::JournalPath(m_strUserPath));
    // Nothing writes a recovery project before a crash does, so the question
    // comes only for a real file of that name, never for a folder or a link
    // to one.
    const bool askedForRecovery = startText.isEmpty() && QFileInfo(recoveryProject).isFile();
    const bool recoveryAccepted = askedForRecovery && AskForRecoveryProject(this);
    if (recoveryAccepted)
        startText = recoveryProject;

    // Step 50: the text to open (command-line paths arrive one a line).
    if (!startText.isEmpty())
        InterpretStartText(startText);

    if (askedForRecovery) {
        const bool loaded = recoveryAccepted && m_pExposureSeries != nullptr;
        if (!recoveryAccepted) {
            m_bRecoveryFilesPending = true;
            ReleaseRecoveryFiles();
        }
        if (loaded) {
            m_bRecoveryFilesPending = true;
            m_strProjectPath.clear();
            updateWindowTitle();
            SetProjectChanged(true);
        }
    }
}

void OrvMainWindow::buildFileDialogFilters()
{
    // Only the types the loader reads (those with a header check of their
    // own, IsCheckedImageFormat): a type offered and then refused helps no one.
    m_strImageLoadFilter = tr("Alle Dateien") + QStringLiteral(" (*.*)");
    static const char *const loadEntries[] = {
        ";;JPEG (*.jpeg *.jpg *.jp2 *.jif)",
        ";;TIFF (*.tif *.tiff *.tif32)",
        ";;BMP (*.bmp)",
        ";;PNG (*.png)",
        ";;PSD (*.psd)",
        ";;TARGA (*.tga)",
        ";;Open EXR (*.exr)",
        ";;Radiance RGBE (*.hdr)",
        ";;Portable Floatmap (*.pfm)",
        ";;Digital Negative (*.dng)",
        ";;Canon RAW (*.cr2 *.crw)",
        ";;Fuji RAW (*.raf)",
        ";;Hasselblad RAW (*.fff *.3fr)",
        ";;Leica RAW (*.rwl)",
        ";;Kodak RAW (*.kdc *.dcr)",
        ";;Mamiya Leaf RAW (*.iiq)",
        ";;Minolta RAW (*.mrw)",
        ";;Nikon RAW (*.nef *.nrw)",
        ";;Olympus RAW (*.orf)",
        ";;Panasonic RAW (*.rw2 *.raw *.rwl)",
        ";;Pentax RAW (*.pef)",
        ";;Sigma RAW (*.x3f)",
        ";;Samsung RAW (*.srw)",
        ";;Sony RAW (*.sr2 *.srf *.arw)",
        ";;Portable Pixmap (*.ppm)",
    };
    for (const char *entry : loadEntries)
        m_strImageLoadFilter += QLatin1String(entry);

    m_strImageSaveFilter = QStringLiteral("TIF 8-Bit (*.tif);;Jpeg 8-Bit (*.jpg);;TIFF 16-Bit (*.tiff)"
                                          ";;PNG 16-Bit (*.png);;PPM 16-Bit (*.ppm);;Jpeg 16-Bit (*.jp2)");
    m_strImageSaveFilter32 = QStringLiteral("Radiance RGBE (*.hdr);;Open EXR (*.exr);;TIFF 32-Bit (*.tif32 *.tif)"
                                            ";;Portable Floatmap 32-Bit (*.pfm)");
    m_strSaveProjectFilter = tr("Acutix Projektdatei") + QStringLiteral("(*") + QStringLiteral(".acutixProject") +
                             QStringLiteral(")");
    m_strLoadProjectFilter = m_strSaveProjectFilter + QStringLiteral(";;") + tr("Acutix Projektdatei") +
                             QStringLiteral("(*") + QStringLiteral("UNUSED_STRING") + QStringLiteral(")");
}

void OrvMainWindow::applyStyleFromFolderSettings()
{
    const GUI::SStyleState state = OrvStyle::ReadStyleState(OrvStyle::StyleSettingsFile(m_strUserPath));
    m_iStyleCode = state.code;
    m_iStyleColor = state.colour;
    m_bStyleBorder = state.rounded;
    m_iStyleFontSize = state.fontSize;

    // Every window built from here on resolves its style codes from the main
    // window's current style, so a later change of style reaches them too.
    // The resolver goes with the last main window.
    OrvStyle::InstallStyleResolver([] {
        const OrvMainWindow *window = g_pOrvMainWindow;
        return window ? window->CurrentStyleState() : GUI::SStyleState();
    });
    connect(this, &QObject::destroyed, qApp, [] {
        if (!g_pOrvMainWindow)
            OrvStyle::InstallStyleResolver(nullptr);
    });
    OrvStyle::ApplyApplicationStyleSheet(this, state);
}

void OrvMainWindow::createCompareDock()
{
    m_pCompareDock = new CCompareDockWidget(this, Qt::WindowFlags());
    m_pCompareDock->setObjectName(QStringLiteral("compare_window"));
    m_pCompareDock->hide();
    connect(m_pCompareDock, &CCompareDockWidget::SigClosed, this, &OrvMainWindow::OnCompareWindowClosed);
    // The dock compares what the window's stage shows: the fused result with
    // the post-processed one, or the master exposure with the fused result.
    CCompareLabel *label = m_pCompareDock->GetCompareLabel();
    label->m_fnIsPostProcessingStage = [this] { return m_pPostProcessingAct && m_pPostProcessingAct->isChecked(); };
    label->m_fnMasterBuffer = [this](int *width, int *height) { return GetActualMasterBuffer(width, height); };
    label->m_fnHDRBuffer = [this](int *width, int *height) { return GetActualHDRBuffer(width, height); };
    label->m_fnPPBuffer = [this](int *width, int *height) { return GetActualPPBuffer(width, height); };
    label->m_fnHDRGammaShown = [this] {
        return m_pOptionsWindow && m_pOptionsWindow->m_pGammaViewCheckBox &&
               m_pOptionsWindow->m_pGammaViewCheckBox->isChecked();
    };
}

void OrvMainWindow::createImagePreview()
{
    m_pImagePreview = new OrvImagePreview(this, m_pImageToolBar);
    m_pImagePreview->setObjectName(QStringLiteral("m_pImagePreview"));
    setCentralWidget(m_pImagePreview);
    connect(m_pImagePreview, &OrvImagePreview::SigPreviewModeToggled, this, &OrvMainWindow::previewModeToggled);
    connect(m_pImagePreview, &OrvImagePreview::SigRealTimeModeToggled, this, &OrvMainWindow::realTimeModeToggled);
    connect(m_pImagePreview, &OrvImagePreview::SigRefreshClicked, this, &OrvMainWindow::refreshClicked);
    connectGeometryEdits();
    connect(m_pImagePreview, &OrvImagePreview::SigChangeMarked, this, [this] {
        SetProjectChanged(true);
        CountChange();
        updateWindowTitle();
    });
    m_pImagePreview->m_fnHandleStatistic = [](const QString &key, int value) { HandleStatisticValue(key, value); };
    // Before/after while the right mouse button is held.
    m_pImagePreview->m_fnSwapPicture = [this](bool source) { return source ? GetSourceImage() : GetResultImage(); };
    // The magnifier follows the mouse over the picture.
    m_pImagePreview->m_fnUpdateMagnifier = [this](float x, float y) {
        if (m_pPostProcessingDockWidget)
            m_pPostProcessingDockWidget->UpdateRadarLabel(x, y);
    };
    if (m_pFrameColorAct)
        connect(m_pFrameColorAct, &QAction::toggled, m_pImagePreview, &OrvImagePreview::updateFrameColor);
}
