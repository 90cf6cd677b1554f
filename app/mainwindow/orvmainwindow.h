#pragma once
// The application's one main window and the hub of the program: every dock,
// tool window and engine caller reaches the open document, the current preset,
// the per-user folder and the style codes through g_pOrvMainWindow.
//
// The class is implemented across several sources, each owning one concern:
//   orvmainwindow.cpp          construction (the fixed order of its steps)
//   orvmainwindow_modes.cpp    default dock layout, dock modes, full screen,
//                              the application-wide event filter
//   orvmainwindow_actions.cpp  actions, menus, tool bars, shortcuts
//   orvmainwindow_title.cpp    window title, tool-window slots, teardown
// Windows and docks whose classes are not part of the program yet are absent:
// their members stay null and every user of them checks for that.
//
// The members are public on purpose: the docks, tool windows and the document
// road read and write the window's state directly, as its hub.

#include <QtCore/QMutex>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QWaitCondition>
#include <QtWidgets/QMainWindow>

#include <array>
#include <functional>

class QAction;
class QComboBox;
class QDockWidget;
class QEvent;
class QMenu;
class QPushButton;
class QShortcut;
class QShowEvent;
class QToolBar;
class QWidget;

class CExposure;
class CExposureSeries;
class CPostProcessing;
class CShortcutHelper;
class OrvDockWidget;
class OrvOptionsWindow;
class OrvPixmapCreator;
namespace GUI {
class CComboBox;
} // namespace GUI

// Windows and docks of the main window whose classes other parts of the
// program provide; a member of such a type stays null until its class exists.
class CCompareDockWidget;
class CCropWindow;
class CGeometryPainter;
class CRawModule;
class CSelectivePainter;
class CSequencePlayer;
class CSRCompareWindow;
class CStencilPainter;
class CTextureSelector;
class FileDownloader;
class OrvAboutWindow;
class OrvAlgorithmBrowser;
class OrvBatchWindow;
class OrvBenchmarkWindow;
class OrvExifDockwidget;
class OrvExposureDockWidget;
class OrvGradientWindow;
class OrvHistogramDockWidget;
class OrvHistoryView;
class OrvImagePreview;
class OrvInfoDockWidget;
class OrvOperatorDockWidget;
class OrvPanoramaView;
class OrvPostProcessingDockWidget;
class OrvPresetCombineWindow;
class OrvPresetsDockWidget;
class OrvRAWDevelopmentWindow;
class OrvRawformatWindow;
class OrvShortcutWindow;
class OrvStatistic;
class OrvStatisticWindow;
class OrvStyleSelectWindow;
class OrvTimelineDockWidget;
class OrvWelcomeWindow;

class OrvMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The dock modes: which of the document docks are shown, raised and
    // highlighted (updateDockWidgets). Any other value behaves like eNO_DOCK.
    enum EDockWidget
    {
        eNO_DOCK = 0,
        eEXPOSURE_DOCK = 1,
        eOPERATOR_DOCK = 2,
        ePRESETS_DOCK = 3,
        ePOSTPROCESSING_DOCK = 4,
    };

    // The interface parts that full screen hides, in the order in which they
    // are hidden and restored.
    enum EFullscreenPart
    {
        eFS_EXPOSURE_DOCK = 0,
        eFS_OPERATOR_DOCK,
        eFS_PRESETS_DOCK,
        eFS_POSTPROCESSING_DOCK,
        eFS_HISTOGRAM_DOCK,
        eFS_EXIF_DOCK,
        eFS_INFO_DOCK,
        eFS_TOOLBAR,
        eFS_COMPARE_WINDOW,
        eFS_TIMELINE_WINDOW,
        eFS_PART_COUNT,
    };

    // openCLStatus: the OpenCL state found at start; accepted and not used.
    // startText: the text to open (a file or the command-line arguments),
    // empty when there is none. osDescription: kept in m_strOSDescription.
    OrvMainWindow(int openCLStatus, QString startText, QString osDescription);
    ~OrvMainWindow() override;

    // --- Dock layout and window modes (orvmainwindow_modes.cpp) ---
    void updateDockWidgets(EDockWidget mode);
    void hideAllSubWindows();
    void restoreDefaultWindowState();
    void SetFullscreenTo(bool fullscreen);
    bool IsFullscreen() const;
    void SetShowInfoActChecked(bool checked);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // --- Crash recovery at start ---
    // The project a crashed run saved, and its data folder, in a per-user
    // folder (ending in "/").
    static QString RecoveryProjectPath(const QString &userPath);
    static QString RecoveryDataFolder(const QString &userPath);
    // Replaces the question whether to load the recovery project (true for
    // "Ja"); empty restores the message box. For tests and scripted starts.
    static void SetRecoveryQuestion(std::function<bool()> answer);

    // --- Construction helpers of other concerns, called by the constructor ---
    void createActions();
    void createMenus();
    void createToolBar();
    void setupToolBar(bool document);
    void createShortcuts();
    void updateWindowTitle();

    // --- Actions, menus, tool bars and the window's own shortcuts ---
    // The first ten names are fixed by the window's other users; the rest
    // follow the same pattern (the shortcut file keeps the short names,
    // e.g. "saveProjectAct" for m_pSaveProjectAct).
    QAction *m_pSaveProjectAct = nullptr;
    QAction *m_pTimelineWindowAct = nullptr;
    QAction *m_pCompareWindowAct = nullptr;
    QAction *m_pPostProcessingAct = nullptr;
    QAction *m_pInfoAct = nullptr;           // "Informationsfenster"
    QAction *m_pExifAct = nullptr;           // "Exif"
    QAction *m_pHistogramAct = nullptr;      // tool-bar "Histogramm"
    QAction *m_pHistogramMenuAct = nullptr;  // menu "Histogramm"
    QAction *m_pFullscreenAct = nullptr;     // "Interface ein/ausblenden"
    QAction *m_pFrameColorAct = nullptr;
    QAction *m_pNewProjectAct = nullptr;
    QAction *m_pLoadImageAct = nullptr;
    QAction *m_pExposureSeriesBrowseAct = nullptr;
    QAction *m_pHistoryShowAct = nullptr;
    QAction *m_pSaveResultImageAct = nullptr;
    QAction *m_pSendResultImageToAct = nullptr;
    QAction *m_pCreateExposureSeriesAct = nullptr;
    QAction *m_pOpenProjectAct = nullptr;
    QAction *m_pSaveProjectAsAct = nullptr;
    QAction *m_pExitAct = nullptr;
    QAction *m_pRawModuleAct = nullptr;
    std::array<QAction *, 8> m_apStyleSheetAct{};  // "StyleSheet free", "StyleSheet 1" ... "StyleSheet 7"
    std::array<QAction *, 3> m_apFontSizeAct{};    // "Fontsize 1" ... "Fontsize 3"
    QAction *m_pRestoreDefaultWindowStateAct = nullptr;
    QAction *m_pBatchProcessingAct = nullptr;
    QAction *m_pRawDevelopmentAct = nullptr;
    QAction *m_pBenchmarkAct = nullptr;
    QAction *m_pPropertiesAct = nullptr;
    QAction *m_pSetUndoAct = nullptr;
    QAction *m_pHomepageAct = nullptr;
    QAction *m_pShortcutAct = nullptr;
    QAction *m_pRawformatAct = nullptr;
    QAction *m_pAboutAct = nullptr;
    QAction *m_pImportAddonAct = nullptr;
    QAction *m_pRemoveAddonAct = nullptr;
    QAction *m_pInfoAddonAct = nullptr;
    QAction *m_pSendResultImageToVeltroAct = nullptr;
    std::array<QAction *, 3> m_apExampleAct{};     // the three "Beispiel laden"
    QAction *m_pPrintResultImageAct = nullptr;
    QAction *m_pGetUndoAct = nullptr;
    QAction *m_pSequencePlayerAct = nullptr;
    QAction *m_pPanoramaViewAct = nullptr;
    QAction *m_pUpdatePageAct = nullptr;
    QAction *m_pStatisticAct = nullptr;
    QPushButton *m_pLogoButton = nullptr;
    GUI::CComboBox *m_pVeltroComboBox = nullptr;
    QMenu *m_pSendResultImageToMenu = nullptr;
    QMenu *m_pFileMenu = nullptr;
    QMenu *m_pProjectMenu = nullptr;
    QMenu *m_pEditMenu = nullptr;
    QMenu *m_pViewMenu = nullptr;
    QMenu *m_pStyleMenu = nullptr;
    QMenu *m_pFontMenu = nullptr;
    QMenu *m_pExtrasMenu = nullptr;
    QMenu *m_pInfoMenu = nullptr;
    QMenu *m_pAddonMenu = nullptr;
    QToolBar *m_pToolBar = nullptr;       // object name "toolBar"
    QToolBar *m_pImageToolBar = nullptr;  // object name "toolBarImage"
    QShortcut *m_pZoomInShortcut = nullptr;
    QShortcut *m_pZoomOutShortcut = nullptr;
    QShortcut *m_pZoomActualSizeShortcut = nullptr;
    QShortcut *m_pMagnifierLockShortcut = nullptr;
    // Lives only while createShortcuts runs.
    CShortcutHelper *m_pShortcutHelper = nullptr;

    // --- File-dialog filters ---
    QString m_strImageLoadFilter;
    QString m_strImageSaveFilter;
    QString m_strImageSaveFilter32;
    QString m_strLoadProjectFilter;
    QString m_strSaveProjectFilter;

    // --- Downloads and the texts they bring ---
    FileDownloader *m_pVersionDownloader = nullptr;
    FileDownloader *m_pStatDownloader = nullptr;
    QString m_strDownloadedVersion;
    QString m_strDownloadedVersionURL;
    QString m_strDownloadedVersionNews;
    FileDownloader *m_pWelcomeDownloader = nullptr;
    QString m_strStartText;
    QString m_strWelcomeText;

    // --- Link-file texts ---
    QString m_strHomepageURL;
    QString m_strUpdatepageURL;
    QString m_strCaptionText;

    // --- The document ---
    CExposureSeries *m_pExposureSeries = nullptr;         // owned
    CPostProcessing *m_pCurrentPostProcessing = nullptr;  // not owned

    // --- Docks and tool windows, in creation order; children of the window ---
    OrvStatistic *m_pOrvStatistic = nullptr;  // may stay null
    OrvOptionsWindow *m_pOptionsWindow = nullptr;
    OrvExposureDockWidget *m_pExposureSeriesDock = nullptr;
    OrvOperatorDockWidget *m_pOrvOperatorDock = nullptr;
    OrvExifDockwidget *m_pExifDock = nullptr;
    OrvHistogramDockWidget *m_pHistogramDock = nullptr;
    OrvPostProcessingDockWidget *m_pPostProcessingDockWidget = nullptr;
    OrvPresetsDockWidget *m_pPresetsDockWidget = nullptr;
    OrvWelcomeWindow *m_pWelcomeWindow = nullptr;
    OrvInfoDockWidget *m_pInfoDockWidget = nullptr;
    OrvInfoDockWidget *m_pInfoDockWidgetStart = nullptr;
    OrvRAWDevelopmentWindow *m_pRAWDevelopmentWindow = nullptr;
    OrvAboutWindow *m_pAboutWindow = nullptr;
    OrvShortcutWindow *m_pShortcutWindow = nullptr;
    OrvRawformatWindow *m_pRawformatWindow = nullptr;
    OrvGradientWindow *m_pGradientWindow = nullptr;
    OrvStyleSelectWindow *m_pStyleSelectWindow = nullptr;
    OrvPanoramaView *m_pPanoramaView = nullptr;
    OrvHistoryView *m_pHistoryView = nullptr;
    OrvAlgorithmBrowser *m_pAlgorithmBrowser = nullptr;
    CGeometryPainter *m_pGeometryPainter = nullptr;
    CStencilPainter *m_pStencilPainter = nullptr;
    CSequencePlayer *m_pSequencePlayer = nullptr;
    CCompareDockWidget *m_pCompareDock = nullptr;
    OrvTimelineDockWidget *m_pTimelineDock = nullptr;
    CRawModule *m_pRawModule = nullptr;
    CSelectivePainter *m_pSelectivePainter = nullptr;
    CSRCompareWindow *m_pSRCompareWindow = nullptr;
    CTextureSelector *m_pTextureSelector = nullptr;
    OrvStatisticWindow *m_pStatisticWindow = nullptr;
    OrvBenchmarkWindow *m_pBenchmarkWindow = nullptr;
    CCropWindow *m_pCropWindow = nullptr;
    CCropWindow *m_pCropWindowES = nullptr;
    OrvBatchWindow *m_pBatchWindow = nullptr;
    OrvPresetCombineWindow *m_pPresetCombineWindow = nullptr;

    // --- Installed family products (display names, program identifiers) ---
    QStringList m_listVeltroSeriesNames;
    QStringList m_listVeltroSeriesIdentifiers;

    // --- Views and document state ---
    CExposure *m_pSelectedExposure = nullptr;
    bool m_bShowExposureColour = false;
    OrvImagePreview *m_pImagePreview = nullptr;  // the central widget
    QString m_strProjectPath;
    // Hand-over texts of the plug-in road.
    QString m_strSourcePath;
    QString m_strImportApplication;
    QString m_strPluginType;  // "FILTER": filter-plug-in mode
    QString m_strExportImage;
    QString m_strImportPath;
    QString m_strExportPath;

    // --- Interface style ---
    int m_iStyleCode = 2;
    int m_iStyleColor = 0x5f5f5f;
    bool m_bStyleBorder = false;
    int m_iStyleFontSize = 1;

    // --- Full-screen memory: geometry, maximised state and the visibility
    // of each hidden part, kept while the interface is hidden ---
    QRect m_rectFullscreenGeometry;  // null until full screen is first entered
    bool m_bFullscreenWasMaximized = false;
    std::array<bool, eFS_PART_COUNT> m_abFullscreenVisible{};

    // --- Undo and project state ---
    int m_iUndoLevel = -1;
    int m_iUndoLevelMax = -1;
    bool m_bIsActualProjectUndo = false;
    int m_iSaveMode = 8;
    // Changes of the document since it was opened or since the last undo
    // point (2 right after an undo point); 0 for a new document.
    int m_iChangeCounter = 0;
    int m_bWelcomeShown = 0;
    bool m_bTexturesLoaded = false;
    double m_dInitDoneTime = 0.0;  // engine clock, ms
    QString m_strUserPath;         // home folder + "/Acutix Pro/"
    QString m_strHomePath;
    bool m_bFirstCalculation = true;
    bool m_bExampleProject = false;

    // --- Add-ons: package names imported and removed since the start ---
    QStringList m_ImportedAddons;
    QStringList m_RemovedAddons;

    QString m_strOSDescription;
    QString m_strOpenCLDescription;

    // --- Picture hand-over to the GUI thread ---
    OrvPixmapCreator *m_pPixmapCreator = nullptr;
    QMutex m_PixmapMutex;  // not recursive
    QWaitCondition m_PixmapWaitCondition;
    bool m_bPixmapCreated = false;

    // @@actions
    // The tool-bar holders of the logo button and the family combo box, made
    // once: clearing the tool bar hides their widgets but never deletes them.
    class QWidgetAction *m_pLogoButtonAction = nullptr;
    class QWidgetAction *m_pVeltroComboBoxAction = nullptr;

    // The guard of engine operations started by the window's slots; made on
    // first use, a child of the window.
    class CEngineGuard *EngineGuard();
    class CEngineGuard *m_pEngineGuard = nullptr;

    // Gives the action the key the shortcut table holds for name in the
    // helper's current category; without one the action keeps no shortcut.
    void setShortcut(QAction *action, const QString &name);
    // The shortcut file createShortcuts reads; an empty path (the default)
    // means the installed "settings/shortcuts.ini". For tests.
    static void SetShortcutFilePath(const QString &path);

    // Hands an address to the desktop's browser, but only an http or https
    // address; anything else (local files, other schemes) is refused.
    static bool OpenWebAddress(const QString &address);

    // Kept without function; the RAW development window calls the first two.
    void SetPaintPanoramaActionByMode();
    void SetPaintPanoramaButtonState(bool state);
    void createActionsPaint();
    void createToolBarPaint();
    void endPaintMode();

public slots:
    // --- Tool windows, title and frame colour (orvmainwindow_title.cpp) ---
    void properties();
    void frameColorClicked(bool checked);
    void exit();
    void pushToFront();
    void homepage();
    void updatePage();
    // Kept without function.
    void alignScrollClicked();
    void alignRotateClicked();
    void alignZoomClicked();
    void alignDetailClicked();
    void alignMikroClicked();
    void brushOpacitySliderUpdated();
    void brushSliderUpdated();
    void weightDrawQuit();
    void resetInterfaceSettings();
    void resetGfxCalcSettings();
    void paintColorSelect();
    void paintBrush();
    void paintStamp();
    void paintSoften();
    void paintFlat();
    void paintErase();
    void paintSizeSelect();
    void paintSizePlusMinus();
    void paintPanoramaClicked();
    void paintDeGhostFull();
    void paintEraseFull();

public:
    // @@end actions

    // @@startup
    // Makes the creator's m_Pixmap from its image on the GUI thread and returns
    // when it is done: directly on the GUI thread, otherwise through
    // CreatePixmapThreadSafeSignal while the calling worker waits.
    void CreatePixmapThreadSafe(OrvPixmapCreator *pCreator);
    // The display picture of an interleaved 16-bit RGB buffer at its own size;
    // a null buffer or an empty size leaves the pixmap as it was.
    void CreatePixmap(QPixmap &pixmap, const unsigned short *pusBuffer, int width, int height) const;
    // Held by a worker for its whole request, so that the requests of several
    // workers take the request slot one after the other.
    QMutex m_PixmapRequestMutex;
    // @@end startup

signals:
    void CreatePixmapThreadSafeSignal();

public slots:
    // --- Dock layout and window modes (orvmainwindow_modes.cpp) ---
    void resetWindowState();
    void showFullscreenClicked();
    void dockVisibilityChanged(bool visible);
    void highlightPresetsDockWidget();
    void highlightPostProcessingDockWidget();
    void showInfoClicked();
    void showInfoClickedExternal(bool checked);
    void infoDockClosed();
    void exifDockClosed();
    void histogramDockClosed();
    void showHistogramClicked();
    void OnTimelineWindowAct();
    void OnTimelineWindowClosed();
    void OnCompareWindowAct();
    void OnCompareWindowClosed();

    // Picture hand-over (the request's GUI-thread side).
    void CreatePixmapThreadSafeSlot();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The docks and the preview as the layout handles them: through their
    // framework bases. A member whose class is not part of the program yet
    // is absent (null) here.
    struct SLayoutDocks
    {
        OrvDockWidget *exposure = nullptr;
        OrvDockWidget *operatorDock = nullptr;
        OrvDockWidget *presets = nullptr;
        OrvDockWidget *postProcessing = nullptr;
        OrvDockWidget *exif = nullptr;
        OrvDockWidget *histogram = nullptr;
        OrvDockWidget *info = nullptr;
        OrvDockWidget *infoStart = nullptr;
        QDockWidget *compare = nullptr;
        QDockWidget *timeline = nullptr;
        QWidget *preview = nullptr;
    };
    SLayoutDocks layoutDocks() const;
    // The interface part that full screen hides, by its place in the order.
    QWidget *fullscreenPart(const SLayoutDocks &docks, EFullscreenPart part) const;

    // Timing line of one construction step: elapsed ms since start, " ms - ",
    // the step's name.
    static void writeTimingLine(double start, const char *step);
    // The file-dialog filters.
    void buildFileDialogFilters();
    // Reads the interface style from "stylecode.ini" in the per-user folder
    // and applies the window's style sheet.
    void applyStyleFromFolderSettings();
};

// The main window; set at the very start of its construction.
extern OrvMainWindow *g_pOrvMainWindow;
