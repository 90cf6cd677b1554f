// The main window's commands: every action with its text, icon and starting
// state, the menus and the two tool bars that hold them, the keys the
// shortcut table gives them, and the rule that decides which of them are
// enabled.
//
// Every action keeps its text, icon, place and key whether or not this
// program has a slot for it, so menus and tool bars keep their layout; an
// action without a slot stays disabled, and one with a slot is enabled only
// while the slot has something to work on (UpdateActionStates).

#include "app/mainwindow/orvmainwindow.h"
#include "app/crop/orvcropwindow.h"

#include "app/localedit/OrvStencilPainter.h"
#include "app/localedit/SelectivePainter.h"
#include "app/raw/rawmodule.h"

#include "app/frame/orvalgorithmbrowser.h"
#include "app/tools/orvshortcutwindow.h"

#include "app/frame/guistyle.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/ShortcutHelper.h"
#include "app/mainwindow/engineguard.h"
#include "app/mainwindow/orvstyle.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/tools/orvtimelinedockwidget.h"
#include "app/views/Orvhistoryview.h"
#include "app/views/orvimagepreview.h"
#include "app/views/OrvSequencePlayer.h"
#include "model/exposureseries.h"

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QShortcut>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidgetAction>

namespace {

// The shortcut file createShortcuts reads; empty: the installed one.
QString &ShortcutFilePathOverride()
{
    static QString path;
    return path;
}

// Tool tips of the family-product controls.
QString FamilyToolTip(const QString &text)
{
    return GUI::RichToolTip(text);
}

} // namespace

CEngineGuard *OrvMainWindow::EngineGuard()
{
    // Made on first use, so the constructor needs no step for it.
    if (!m_pEngineGuard)
        m_pEngineGuard = new CEngineGuard(this);
    return m_pEngineGuard;
}

void OrvMainWindow::SetShortcutFilePath(const QString &path)
{
    ShortcutFilePathOverride() = path;
}

void OrvMainWindow::createActions()
{
    // One action: theme icon, translated text, the window as parent (owner).
    auto make = [this](const char *icon, const QString &text) {
        return new QAction(QIcon::fromTheme(QString::fromLatin1(icon)), text, this);
    };
    auto checkable = [](QAction *action, bool checked) {
        action->setCheckable(true);
        action->setChecked(checked);
        return action;
    };
    // An action without a slot here: shown, never enabled.
    auto waiting = [](QAction *action) {
        action->setEnabled(false);
        return action;
    };

    m_pLogoButton = new QPushButton(QIcon::fromTheme(QStringLiteral("Velmora")), QString(), this);
    m_pLogoButton->setCheckable(false);
    m_pLogoButton->setFixedSize(68, 38);
    m_pLogoButton->setObjectName(QStringLiteral("logoButton"));
    // Enabled while it has news to show or a home page to open.
    m_pLogoButton->setEnabled(false);
    connect(m_pLogoButton, &QPushButton::clicked, this, &OrvMainWindow::velmoraLogo);

    m_pNewProjectAct = make("newProject", tr("Startseite"));
    connect(m_pNewProjectAct, &QAction::triggered, this, &OrvMainWindow::newProjectFromAction);
    m_pOpenProjectAct = make("openProject", tr("Projekt öffnen..."));
    connect(m_pOpenProjectAct, &QAction::triggered, this, [this] { openProjectFromAction(); });
    // In no menu; enabled while the example is installed.
    for (size_t i = 0; i < m_apExampleAct.size(); ++i) {
        const int number = int(i) + 1;
        const QByteArray icon = "Example" + QByteArray::number(number);
        m_apExampleAct[i] = waiting(make(icon.constData(), tr("Beispiel laden")));
        connect(m_apExampleAct[i], &QAction::triggered, this, [this, number] { exampleProject(number); });
    }
    // Enabled while the open document has changes a save would keep.
    m_pSaveProjectAct = waiting(make("saveProject", tr("Projekt speichern")));
    connect(m_pSaveProjectAct, &QAction::triggered, this, [this] { saveProject(); });
    // Enabled while a document is open.
    m_pSaveProjectAsAct = waiting(make("saveProjectAs", tr("Projekt speichern unter...")));
    connect(m_pSaveProjectAsAct, &QAction::triggered, this, [this] { saveProjectAs(); });
    m_pLoadImageAct = make("loadImage", tr("Acutix Einzelbild laden..."));
    connect(m_pLoadImageAct, &QAction::triggered, this, [this] { loadImageFromAction(); });
    m_pExposureSeriesBrowseAct = waiting(make("batchbrowser", tr("Bilddaten-Browser...")));
    connect(m_pExposureSeriesBrowseAct, &QAction::triggered, this, &OrvMainWindow::exposureSeriesBrowse);
    m_pHistoryShowAct = waiting(make("History", tr("History anzeigen...")));
    connect(m_pHistoryShowAct, &QAction::triggered, this, &OrvMainWindow::historyShow);
    // Enabled while a document is open.
    m_pSaveResultImageAct = waiting(make("saveResultImage", tr("Ergebnisbild speichern...")));
    connect(m_pSaveResultImageAct, &QAction::triggered, this, [this] { saveResultImage(); });
    m_pPrintResultImageAct = waiting(make("ErgebnisbildDrucken", tr("Ergebnisbild drucken...")));
    // Enabled while a document is open and a family product is installed.
    m_pSendResultImageToVeltroAct = waiting(make(
        "sendResultImageToVeltro",
        FamilyToolTip(tr("Überträgt das aktuelle Bild an die ausgewählte Anwendung der 'Veltro'-Produktfamilie."))));
    connect(m_pSendResultImageToVeltroAct, &QAction::triggered, this, &OrvMainWindow::sendResultImageToVeltro);

    m_pVeltroComboBox = new GUI::CComboBox(nullptr);
    m_pVeltroComboBox->setObjectName(QStringLiteral("veltroComboBox"));
    for (const QString &name : std::as_const(m_listVeltroSeriesNames))
        m_pVeltroComboBox->addItem(QIcon(), name);
    m_pVeltroComboBox->setToolTip(
        FamilyToolTip(tr("Wählen Sie eine Anwendung der 'Veltro'-Produktfamilie für die Übertragung.")));
    m_pVeltroComboBox->adjustSize();
    m_pVeltroComboBox->setFixedWidth(m_pVeltroComboBox->width());
    m_pVeltroComboBox->setMaxVisibleItems(30);
    // Restored before the change signal is connected, so restoring writes
    // nothing.
    LoadSelectedVeltroVersionFromIni();
    connect(m_pVeltroComboBox, &QComboBox::currentIndexChanged, this, &OrvMainWindow::SelectedVeltroComboBoxChanged);

    // Enabled while a document is open and an external program is set (or,
    // in filter-plug-in mode, where the result goes back to the plug-in).
    m_pSendResultImageToAct = waiting(make("sendResultImageTo_menu", tr("Ergebnisbild extern öffnen")));
    connect(m_pSendResultImageToAct, &QAction::triggered, this, &OrvMainWindow::sendResultImageTo);
    m_pSendResultImageToMenu = new QMenu();
    m_pSendResultImageToMenu->setObjectName(QStringLiteral("sendResultImageToMenu"));
    for (int i = 0; i < OrvOptionsWindow::EXTERNAL_COUNT; ++i) {
        // A copy of the options window's label as it reads now.
        const QString label = m_pOptionsWindow ? m_pOptionsWindow->m_strExternalName[i] : QString();
        QAction *entry = new QAction(QIcon::fromTheme(QStringLiteral("sendResultImageTo_menu")), label,
                                     m_pSendResultImageToMenu);
        entry->setEnabled(false);
        m_pSendResultImageToMenu->addAction(entry);
    }
    const std::array<void (OrvMainWindow::*)(), OrvOptionsWindow::EXTERNAL_COUNT> entrySlots = {
        &OrvMainWindow::sendResultImageToNo1, &OrvMainWindow::sendResultImageToNo2,
        &OrvMainWindow::sendResultImageToNo3, &OrvMainWindow::sendResultImageToNo4};
    const QList<QAction *> entries = m_pSendResultImageToMenu->actions();
    for (qsizetype i = 0; i < entries.size() && i < qsizetype(entrySlots.size()); ++i)
        connect(entries[i], &QAction::triggered, this, entrySlots[size_t(i)]);
    OrvStyle::StyleSendToMenu(m_pSendResultImageToMenu, CurrentStyleState());
    m_pSendResultImageToAct->setMenu(m_pSendResultImageToMenu);

    // Enabled while a document is open.
    m_pCreateExposureSeriesAct = waiting(make("BelichtungsreiheErzeugen", tr("Belichtungsreihe erzeugen...")));
    connect(m_pCreateExposureSeriesAct, &QAction::triggered, this, [this] { createExposureSeries(); });
    // Enabled while a document is open.
    m_pSetUndoAct = waiting(make("UndoSpeichern", tr("Undopunkt setzen")));
    connect(m_pSetUndoAct, &QAction::triggered, this, &OrvMainWindow::setUndo);
    // Enabled while there is an undo point (setUndoLevel).
    m_pGetUndoAct = waiting(make("UndoLaden", tr("Undopunkt holen")));
    connect(m_pGetUndoAct, &QAction::triggered, this, &OrvMainWindow::getUndo);

    m_pTimelineWindowAct = waiting(checkable(make("Timeline", tr("Timeline")), false));
    connect(m_pTimelineWindowAct, &QAction::triggered, this, &OrvMainWindow::OnTimelineWindowAct);

    m_pSequencePlayerAct = waiting(make("SequencePlayer", tr("Bildsequenz Player")));
    connect(m_pSequencePlayerAct, &QAction::triggered, this, &OrvMainWindow::sequencePlayer);
    // In no menu and without a key; enabled while a document is open.
    m_pPanoramaViewAct = waiting(make("panorama", tr("Panorama Viewer")));
    connect(m_pPanoramaViewAct, &QAction::triggered, this, &OrvMainWindow::panoramaView);

    m_pCompareWindowAct = checkable(make("CompareWindow", tr("Compare Window")), false);
    connect(m_pCompareWindowAct, &QAction::triggered, this, &OrvMainWindow::OnCompareWindowAct);

    m_pExitAct = make("ProgramQuit", tr("Beenden"));
    connect(m_pExitAct, &QAction::triggered, this, &OrvMainWindow::exit);

    // Enabled while a document is open.
    m_pRawModuleAct = waiting(make("RAWadjust", tr("Raw Adjust Window")));
    connect(m_pRawModuleAct, &QAction::triggered, this, &OrvMainWindow::rawModule);
    // Enabled while a document is open; triggered, not toggled: the slot
    // checks the action again with its signals blocked.
    m_pPostProcessingAct = waiting(checkable(make("postProcessing", tr("Tonemapping/Post-Processing")), false));
    connect(m_pPostProcessingAct, &QAction::triggered, this, &OrvMainWindow::postProcessing);
    m_pRawDevelopmentAct = make("rawdevelopment", tr("RAW-Entwicklung acutix..."));
    connect(m_pRawDevelopmentAct, &QAction::triggered, this, &OrvMainWindow::rawDevelopment);

    m_pRestoreDefaultWindowStateAct = make("ResetWindowPositions", tr("Fenster zurücksetzen"));
    connect(m_pRestoreDefaultWindowStateAct, &QAction::triggered, this, &OrvMainWindow::resetWindowState);

    m_pPropertiesAct = make("properties", tr("Einstellungen..."));
    connect(m_pPropertiesAct, &QAction::triggered, this, &OrvMainWindow::properties);

    m_pBatchProcessingAct = waiting(make("batch", tr("Stapelverarbeitung...")));
    connect(m_pBatchProcessingAct, &QAction::triggered, this, &OrvMainWindow::batchProcessing);
    // The batch processing with the 32-bit output formats has no key of its
    // own; it sits in the Extras menu beside the 8/16-bit one.
    m_pBatchProcessingHDR32Act = waiting(make("batch", tr("Stapelverarbeitung 32-Bit HDR...")));
    connect(m_pBatchProcessingHDR32Act, &QAction::triggered, this, &OrvMainWindow::batchProcessingHDR32);

    m_pHomepageAct = make("Web", tr("Acutix Homepage"));
    connect(m_pHomepageAct, &QAction::triggered, this, &OrvMainWindow::homepage);
    m_pUpdatePageAct = make("Web", tr("Acutix updatePage"));
    connect(m_pUpdatePageAct, &QAction::triggered, this, &OrvMainWindow::updatePage);

    // In no menu and without a key.
    m_pStatisticAct = waiting(make("Statistic", tr("Statistik")));
    connect(m_pStatisticAct, &QAction::triggered, this, &OrvMainWindow::statistic);
    m_pBenchmarkAct = waiting(make("Benchmark", tr("Benchmark")));
    connect(m_pBenchmarkAct, &QAction::triggered, this, &OrvMainWindow::benchmark);
    m_pAboutAct = make("About", tr("Über Acutix..."));
    connect(m_pAboutAct, &QAction::triggered, this, &OrvMainWindow::about);
    m_pShortcutAct = waiting(make("ShortCutWindow", tr("Shortcut Window...")));
    connect(m_pShortcutAct, &QAction::triggered, this, &OrvMainWindow::shortcut);
    m_pRawformatAct = waiting(make("RawFormatWindow", tr("Rawformat Window...")));
    connect(m_pRawformatAct, &QAction::triggered, this, &OrvMainWindow::rawformat);

    m_pInfoAct = waiting(checkable(make("help", tr("Informationsfenster")), false));
    connect(m_pInfoAct, &QAction::triggered, this, &OrvMainWindow::showInfoClicked);

    m_pExifAct = waiting(checkable(make("showExifInfo", tr("Exif")), false));
    connect(m_pExifAct, &QAction::triggered, this, &OrvMainWindow::showExifClicked);

    m_pHistogramAct = waiting(checkable(make("histogramm", tr("Histogramm")), false));
    connect(m_pHistogramAct, &QAction::triggered, this, &OrvMainWindow::showHistogramClicked);

    m_pFullscreenAct = waiting(checkable(make("HideInterface", tr("Interface ein/ausblenden")), false));
    connect(m_pFullscreenAct, &QAction::triggered, this, &OrvMainWindow::showFullscreenClicked);

    m_pHistogramMenuAct = waiting(checkable(make("histogramm", tr("Histogramm")), false));
    connect(m_pHistogramMenuAct, &QAction::triggered, this, &OrvMainWindow::showHistogramClicked);

    // The eleven style and font-size actions; their titles, icons and check
    // marks follow the current style once the menus exist. The free style
    // waits for its dialog.
    m_apStyleSheetAct[0] = waiting(checkable(make("StyleSheetFree", tr("StyleSheet free")), false));
    for (size_t i = 1; i < m_apStyleSheetAct.size(); ++i) {
        const QByteArray number = QByteArray::number(int(i));
        m_apStyleSheetAct[i] =
            checkable(make(("StyleSheet" + number).constData(), tr("StyleSheet %1").arg(int(i))), false);
    }
    for (size_t i = 0; i < m_apFontSizeAct.size(); ++i) {
        const QByteArray number = QByteArray::number(int(i) + 1);
        m_apFontSizeAct[i] =
            checkable(make(("FontSize" + number).constData(), tr("Fontsize %1").arg(int(i) + 1)), false);
    }
    for (QAction *style : m_apStyleSheetAct)
        connect(style, &QAction::triggered, this, &OrvMainWindow::styleSheetActClicked);
    for (QAction *fontSize : m_apFontSizeAct)
        connect(fontSize, &QAction::triggered, this, &OrvMainWindow::styleSheetActClicked);

    // Checked, with an empty text until its state first changes.
    m_pFrameColorAct = waiting(checkable(make("FrameColor", QString()), true));
    connect(m_pFrameColorAct, &QAction::toggled, this, &OrvMainWindow::frameColorClicked);

    m_pImportAddonAct = checkable(make("AddonImport", tr("Addon importieren")), false);
    m_pRemoveAddonAct = checkable(make("AddonRemove", tr("Addon entfernen")), false);
    m_pInfoAddonAct = checkable(make("AddonInfo", tr("Addon Informationen")), false);
    connect(m_pImportAddonAct, &QAction::triggered, this, &OrvMainWindow::importAddonClicked);
    connect(m_pRemoveAddonAct, &QAction::triggered, this, &OrvMainWindow::removeAddonClicked);
    connect(m_pInfoAddonAct, &QAction::triggered, this, &OrvMainWindow::infoAddonClicked);
    for (QAction *addon : {m_pImportAddonAct, m_pRemoveAddonAct, m_pInfoAddonAct})
        addon->setCheckable(false);
}

void OrvMainWindow::createMenus()
{
    m_pFileMenu = new QMenu(tr("Datei"), this);
    m_pFileMenu->addAction(m_pNewProjectAct);
    m_pFileMenu->addSeparator();
    m_pFileMenu->addAction(m_pLoadImageAct);
    m_pFileMenu->addAction(m_pExposureSeriesBrowseAct);
    m_pFileMenu->addAction(m_pHistoryShowAct);
    m_pFileMenu->addSeparator();
    m_pFileMenu->addAction(m_pSaveResultImageAct);
    m_pFileMenu->addAction(m_pSendResultImageToAct);
    m_pFileMenu->addAction(m_pCreateExposureSeriesAct);
    m_pFileMenu->addSeparator();
    m_pProjectMenu = m_pFileMenu->addMenu(QIcon::fromTheme(QStringLiteral("menuProject")), tr("Projekte..."));
    m_pProjectMenu->addAction(m_pOpenProjectAct);
    m_pProjectMenu->addAction(m_pSaveProjectAct);
    m_pProjectMenu->addAction(m_pSaveProjectAsAct);
    m_pFileMenu->addSeparator();
    m_pFileMenu->addAction(m_pExitAct);

    m_pEditMenu = new QMenu(tr("Bearbeiten"), this);
    m_pEditMenu->addAction(m_pRawModuleAct);
    m_pEditMenu->addAction(m_pPostProcessingAct);

    m_pViewMenu = new QMenu(tr("Ansicht"), this);
    m_pViewMenu->addAction(m_pExifAct);
    m_pViewMenu->addAction(m_pHistogramMenuAct);
    m_pViewMenu->addAction(m_pFullscreenAct);
    m_pViewMenu->addSeparator();
    m_pViewMenu->addSeparator();
    m_pStyleMenu = m_pViewMenu->addMenu(QIcon::fromTheme(QStringLiteral("StyleMenu")), tr("Styles..."));
    for (QAction *style : m_apStyleSheetAct)
        m_pStyleMenu->addAction(style);
    OrvStyle::UpdateStyleMenu(m_pStyleMenu, m_apStyleSheetAct, m_iStyleCode);
    m_pFontMenu = m_pViewMenu->addMenu(QIcon::fromTheme(QStringLiteral("FontMenu")), tr("Fontsize..."));
    for (QAction *fontSize : m_apFontSizeAct)
        m_pFontMenu->addAction(fontSize);
    OrvStyle::UpdateFontSizeMenu(m_pFontMenu, m_apFontSizeAct, m_iStyleFontSize);
    m_pViewMenu->addSeparator();
    m_pViewMenu->addAction(m_pFrameColorAct);
    m_pViewMenu->addSeparator();
    m_pViewMenu->addAction(m_pRestoreDefaultWindowStateAct);

    m_pExtrasMenu = new QMenu(tr("Extras"), this);
    m_pExtrasMenu->addAction(m_pBatchProcessingAct);
    m_pExtrasMenu->addAction(m_pBatchProcessingHDR32Act);
    m_pExtrasMenu->addAction(m_pRawDevelopmentAct);
    m_pExtrasMenu->addSeparator();
    m_pExtrasMenu->addAction(m_pBenchmarkAct);
    m_pExtrasMenu->addSeparator();
    m_pExtrasMenu->addAction(m_pPropertiesAct);
    m_pExtrasMenu->addSeparator();
    m_pExtrasMenu->addAction(m_pSetUndoAct);
    m_pExtrasMenu->addAction(m_pTimelineWindowAct);

    m_pInfoMenu = new QMenu(tr("Information"), this);
    m_pInfoMenu->addAction(m_pHomepageAct);
    m_pInfoMenu->addAction(m_pShortcutAct);
    m_pInfoMenu->addAction(m_pRawformatAct);
    m_pInfoMenu->addSeparator();
    m_pInfoMenu->addAction(m_pAboutAct);

    // Built and filled, but not offered in the menu bar.
    m_pAddonMenu = new QMenu(tr("Addons"), this);
    m_pAddonMenu->addAction(m_pImportAddonAct);
    m_pAddonMenu->addAction(m_pRemoveAddonAct);
    m_pAddonMenu->addAction(m_pInfoAddonAct);

    for (QMenu *menu : {m_pFileMenu, m_pEditMenu, m_pViewMenu, m_pExtrasMenu, m_pInfoMenu})
        menuBar()->addMenu(menu);
}

void OrvMainWindow::createToolBar()
{
    auto make = [this](const char *objectName, const QString &title) {
        QToolBar *bar = new QToolBar(this);
        bar->setObjectName(QString::fromLatin1(objectName));
        bar->setOrientation(Qt::Horizontal);
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setIconSize(QSize(38, 38));
        bar->toggleViewAction()->setEnabled(false);
        bar->setWindowTitle(title);
        bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
        return bar;
    };
    m_pToolBar = make("toolBar", tr("Werkzeugleiste"));
    m_pImageToolBar = make("toolBarImage", tr("Bildfunktionen"));

    // The logo button and the combo box enter the tool bar through holders
    // made once. A holder made by QToolBar::addWidget on every refill would
    // stay behind after each clear, and deleting one deletes its widget.
    m_pLogoButtonAction = new QWidgetAction(m_pToolBar);
    m_pLogoButtonAction->setDefaultWidget(m_pLogoButton);
    m_pVeltroComboBoxAction = new QWidgetAction(m_pToolBar);
    m_pVeltroComboBoxAction->setDefaultWidget(m_pVeltroComboBox);

    setupToolBar(false);
}

void OrvMainWindow::setupToolBar(bool document)
{
    if (!m_pToolBar)
        return;
    // Separators are made afresh with each refill; the old ones go.
    const QList<QAction *> previous = m_pToolBar->actions();
    m_pToolBar->clear();
    for (QAction *action : previous) {
        if (action->isSeparator() && action->parent() == m_pToolBar)
            delete action;
    }

    if (!document) {
        m_pToolBar->addAction(m_pLogoButtonAction);
        // Clearing the tool bar hid it.
        m_pLogoButton->setVisible(true);
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pExposureSeriesBrowseAct);
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pHistoryShowAct);
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pLoadImageAct);
        m_pToolBar->addAction(m_pOpenProjectAct);
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pBatchProcessingAct);
    } else {
        m_pToolBar->addAction(m_pNewProjectAct);
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pHistoryShowAct);
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pSaveProjectAct);
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pRawModuleAct);
        m_pToolBar->addAction(m_pPostProcessingAct);
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pSaveResultImageAct);
        if (!m_listVeltroSeriesNames.isEmpty()) {
            m_pToolBar->addAction(m_pSendResultImageToVeltroAct);
            m_pToolBar->addAction(m_pVeltroComboBoxAction);
            m_pVeltroComboBox->setVisible(true);
            m_pVeltroComboBox->setMinimumWidth(0);
            m_pVeltroComboBox->setMaximumWidth(QWIDGETSIZE_MAX);
            m_pVeltroComboBox->adjustSize();
            m_pVeltroComboBox->setFixedWidth(m_pVeltroComboBox->width());
        }
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pSendResultImageToAct);
        m_pToolBar->addAction(m_pCreateExposureSeriesAct);
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pSetUndoAct);
        m_pToolBar->addAction(m_pTimelineWindowAct);
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pCompareWindowAct);
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pHistogramAct);
    }
    setFocus(Qt::OtherFocusReason);
}

void OrvMainWindow::setShortcut(QAction *action, const QString &name)
{
    if (!action || !m_pShortcutHelper)
        return;
    const QKeySequence sequence = m_pShortcutHelper->GetShortcut(name, CShortcutHelper::eMOD_NONE);
    if (!sequence.isEmpty())
        action->setShortcut(sequence);
}

void OrvMainWindow::createShortcuts()
{
    const QString path =
        ShortcutFilePathOverride().isEmpty() ? CShortcutHelper::GetInstalledFilePath() : ShortcutFilePathOverride();
    m_pShortcutHelper = new CShortcutHelper(path);

    m_pShortcutHelper->SetCategory(QStringLiteral("Menu"));
    const std::pair<QAction *, const char *> menuKeys[] = {
        {m_pNewProjectAct, "newProjectAct"},
        {m_pOpenProjectAct, "openProjectAct"},
        {m_pSaveProjectAct, "saveProjectAct"},
        {m_pSaveProjectAsAct, "saveProjectAsAct"},
        {m_pLoadImageAct, "loadImageAct"},
        {m_pSaveResultImageAct, "saveResultImageAct"},
        {m_pSendResultImageToAct, "sendResultImageToAct"},
        {m_pCreateExposureSeriesAct, "createExposureSeriesAct"},
        {m_pSetUndoAct, "setUndoAct"},
        {m_pTimelineWindowAct, "timelineWindowAct"},
        {m_pExitAct, "exitAct"},
        {m_pRawModuleAct, "rawModuleAct"},
        {m_pPostProcessingAct, "postProcessingAct"},
        {m_pRawDevelopmentAct, "rawDevelopmentAct"},
        {m_pRestoreDefaultWindowStateAct, "restoreDefaultWindowStateAct"},
        {m_pPropertiesAct, "propertiesAct"},
        {m_pBatchProcessingAct, "batchProcessingAct"},
        {m_pHomepageAct, "homepageAct"},
        {m_pAboutAct, "aboutAct"},
        {m_pExifAct, "showExifAct"},
        {m_pHistogramMenuAct, "showHistogramMenuAct"},
        {m_pFullscreenAct, "showFullscreenAct"},
        {m_pFrameColorAct, "frameColorAct"},
    };
    for (const auto &[action, name] : menuKeys)
        setShortcut(action, QString::fromLatin1(name));

    // Selected, with nothing registered under it.
    m_pShortcutHelper->SetCategory(QStringLiteral("PaintToolBar"));

    // The painter window's own keys, in its category.
    if (m_pSelectivePainter)
        m_pSelectivePainter->CreateShortcuts(m_pShortcutHelper);
    if (m_pStencilPainter)
        m_pStencilPainter->CreateShortcuts(m_pShortcutHelper);
    // The RAW adjust window's zoom keys, in its category.
    if (m_pRawModule)
        m_pRawModule->CreateShortcuts(m_pShortcutHelper);

    // The preview's zoom keys and the magnifier's lock key act anywhere in
    // the window.
    m_pShortcutHelper->SetCategory(QStringLiteral("Other"));
    const std::pair<QShortcut **, const char *> windowKeys[] = {
        {&m_pZoomInShortcut, "zoomIn"},
        {&m_pZoomOutShortcut, "zoomOut"},
        {&m_pZoomActualSizeShortcut, "zoomActualSize"},
        {&m_pMagnifierLockShortcut, "magnifierLock"},
    };
    for (const auto &[member, name] : windowKeys)
        *member = m_pShortcutHelper->CreateShortcut(this, QString::fromLatin1(name), CShortcutHelper::eMOD_NONE);
    const std::pair<QShortcut *, void (OrvImagePreview::*)()> zoomKeys[] = {
        {m_pZoomInShortcut, &OrvImagePreview::zoomInClicked},
        {m_pZoomOutShortcut, &OrvImagePreview::zoomOutClicked},
        {m_pZoomActualSizeShortcut, &OrvImagePreview::actualSizeClicked},
    };
    for (const auto &[shortcut, slot] : zoomKeys) {
        if (!shortcut)
            continue;
        if (m_pImagePreview)
            connect(shortcut, &QShortcut::activated, m_pImagePreview, slot);
        else
            shortcut->setEnabled(false);
    }
    if (m_pMagnifierLockShortcut) {
        if (m_pPostProcessingDockWidget) {
            connect(m_pMagnifierLockShortcut, &QShortcut::activated, m_pPostProcessingDockWidget,
                    &OrvPostProcessingDockWidget::OnRadarLock);
            m_pPostProcessingDockWidget->UpdateRadarTooltip(
                m_pMagnifierLockShortcut->key().toString(QKeySequence::NativeText));
        } else {
            m_pMagnifierLockShortcut->setEnabled(false);
        }
    }

    // The sub-windows' own keys, each under its category.
    if (m_pCropWindow)
        m_pCropWindow->CreateShortcuts(m_pShortcutHelper);
    if (m_pCropWindowES)
        m_pCropWindowES->CreateShortcuts(m_pShortcutHelper);
    if (m_pAlgorithmBrowser)
        m_pAlgorithmBrowser->CreateShortcuts(m_pShortcutHelper);
    if (m_pHistoryView)
        m_pHistoryView->CreateShortcuts(m_pShortcutHelper);

    // Every window has taken its keys: the overview lists exactly these.
    if (m_pShortcutWindow)
        m_pShortcutWindow->CreateText(m_pShortcutHelper);
    delete m_pShortcutHelper;
    m_pShortcutHelper = nullptr;
}

// --- Which actions are enabled ----------------------------------------------

namespace {

// When an action with a slot may be enabled.
struct SActionUse
{
    QAction *action;
    bool works;          // its slot has its window, dock or link
    bool needsDocument;  // it acts on the open document
    bool onInterface;    // it acts on docks that full screen hides
};

} // namespace

void OrvMainWindow::SetProjectChanged(bool changed)
{
    // Once a photo is open, any change (or a save) ends its untouched state.
    m_bUntouchedPhoto = false;
    m_bProjectChanged = changed;
    if (m_pSaveProjectAct) {
        const bool document = m_pExposureSeries && !m_pExposureSeries->m_vecExposures.isEmpty();
        m_pSaveProjectAct->setEnabled(changed && document);
    }
}

void OrvMainWindow::CountChange()
{
    ++m_iChangeCounter;
    if (m_iChangeCounter > 2 && m_pTimelineDock)
        m_pTimelineDock->SetAllUnselected();
}

void OrvMainWindow::UpdateActionStates()
{
    const SActionUse uses[] = {
        {m_pNewProjectAct, true, false, false},
        {m_pLoadImageAct, true, false, false},
        {m_pOpenProjectAct, true, false, false},
        {m_pSaveProjectAct, m_bProjectChanged, true, false},
        {m_pSaveProjectAsAct, true, true, false},
        {m_pExitAct, true, false, false},
        {m_pPropertiesAct, m_pOptionsWindow != nullptr, false, false},
        {m_pRestoreDefaultWindowStateAct, true, false, true},
        {m_pCompareWindowAct, m_pCompareDock != nullptr, false, false},
        {m_pHistoryShowAct, m_pHistoryView != nullptr, false, false},
        {m_pHomepageAct, IsWebAddressText(HomepageAddress()), false, false},
        {m_pUpdatePageAct, IsWebAddressText(UpdatePageAddress()), false, false},
        {m_pSaveResultImageAct, true, true, false},
        {m_pCreateExposureSeriesAct, true, true, false},
        {m_pPrintResultImageAct, true, true, false},
        // Without the undo folders it asks for them again and says why not.
        {m_pSetUndoAct, true, true, false},
        {m_pPostProcessingAct, true, true, true},
        {m_pRawModuleAct, m_pRawModule != nullptr, true, false},
        {m_pFullscreenAct, true, true, false},
        {m_pFrameColorAct, m_pImagePreview != nullptr, true, false},
        {m_pExifAct, m_pExifDock != nullptr, true, true},
        {m_pHistogramAct, m_pHistogramDock != nullptr, true, true},
        {m_pHistogramMenuAct, m_pHistogramDock != nullptr, true, true},
        {m_pTimelineWindowAct, m_pTimelineDock != nullptr, true, false},
        {m_pInfoAct, m_pInfoDockWidget != nullptr, true, true},
        {m_pBenchmarkAct, m_pBenchmarkWindow != nullptr, false, false},
        {m_pPanoramaViewAct, m_pPanoramaView != nullptr, true, false},
        // The player has something to play from two exposures on.
        {m_pSequencePlayerAct, m_pSequencePlayer && m_pSequencePlayer->IsEnabled(), true, false},
        {m_pAboutAct, m_pAboutWindow != nullptr, false, false},
        {m_pStatisticAct, m_pStatisticWindow != nullptr, false, false},
        {m_pShortcutAct, m_pShortcutWindow != nullptr, false, false},
        {m_pRawformatAct, m_pRawformatWindow != nullptr, false, false},
        {m_pBatchProcessingAct, m_pBatchWindow != nullptr, false, false},
        {m_pBatchProcessingHDR32Act, m_pBatchWindow != nullptr, false, false},
        {m_pExposureSeriesBrowseAct, m_pBatchWindow != nullptr, false, false},
        {m_apStyleSheetAct[0], m_pStyleSelectWindow != nullptr, false, false},
    };
    UpdateLogoButtonState();
    UpdateSetUndoToolTip();
    const bool document = m_pExposureSeries && !m_pExposureSeries->m_vecExposures.isEmpty();
    const bool interfaceHidden = IsFullscreen();
    for (const SActionUse &use : uses) {
        if (use.action)
            use.action->setEnabled(use.works && (document || !use.needsDocument)
                                   && !(interfaceHidden && use.onInterface));
    }
    for (size_t i = 0; i < m_apExampleAct.size(); ++i) {
        if (m_apExampleAct[i])
            m_apExampleAct[i]->setEnabled(QFileInfo(ExampleProjectPath(int(i) + 1)).isFile());
    }

    // Sending: to an external program that is set, to an installed family
    // product, or in filter-plug-in mode back to the plug-in, whatever the
    // program.
    const bool filterMode = IsFilterPluginMode();
    bool anyExternal = false;
    if (m_pSendResultImageToMenu) {
        const QList<QAction *> entries = m_pSendResultImageToMenu->actions();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const bool set = m_pOptionsWindow &&
                             !m_pOptionsWindow->GetExternal(static_cast<OrvOptionsWindow::EExternals>(i)).isEmpty();
            anyExternal = anyExternal || set;
            entries[i]->setEnabled(document && (set || filterMode));
        }
    }
    if (m_pSendResultImageToAct)
        m_pSendResultImageToAct->setEnabled(document && (anyExternal || filterMode));
    if (m_pSendResultImageToVeltroAct)
        m_pSendResultImageToVeltroAct->setEnabled(document && !m_listVeltroSeriesNames.isEmpty());
}

// --- Kept without function --------------------------------------------------

void OrvMainWindow::SetPaintPanoramaActionByMode() {}
void OrvMainWindow::SetPaintPanoramaButtonState(bool) {}
void OrvMainWindow::createActionsPaint() {}
void OrvMainWindow::createToolBarPaint() {}
void OrvMainWindow::endPaintMode() {}
