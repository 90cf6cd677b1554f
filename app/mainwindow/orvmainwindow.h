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

#include "model/addons/addontable.h"
#include "model/project/handoverfile.h"
#include "engine/core/MP_params.h"
#include "app/mainwindow/imagewriter.h"

#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QSize>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QWaitCondition>
#include <QtWidgets/QMainWindow>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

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
struct SStyleState;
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
namespace UndoPoints
{
class CUndoFolderClaim;
}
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

    // --- Usage counters ---
    // Counts amount on the usage counter key when the main window and its
    // counters exist; every report of the program ends here. Any thread.
    static void HandleStatisticValue(const QString &key, int amount);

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
    QAction *m_pBatchProcessingHDR32Act = nullptr;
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
    // The tiles whose picture waits for the presets dock to be shown, or
    // for the engine that another thread is using.
    std::vector<QPointer<class OrvPresetGroupBox>> m_SkippedTiles;
    // A retry of the skipped tiles is queued (tiles that found the engine
    // busy on another thread).
    bool m_bSkippedTilesRetryQueued = false;
    static constexpr int kTileRetryMs = 100;

    // --- Docks and tool windows, in creation order; children of the window ---
    // Each group is made by the creating function its heading names.
    // The usage counters (createUsageCounters).
    OrvStatistic *m_pOrvStatistic = nullptr;  // may stay null
    // A write of the counters waits for the next turn of the event loop.
    std::atomic<bool> m_bStatisticWritePending{false};
    void writeStatistic();
    // The options dialog (createOptionsWindow).
    OrvOptionsWindow *m_pOptionsWindow = nullptr;
    // The document docks (createDocumentDocks).
    OrvExposureDockWidget *m_pExposureSeriesDock = nullptr;
    OrvOperatorDockWidget *m_pOrvOperatorDock = nullptr;
    OrvExifDockwidget *m_pExifDock = nullptr;
    OrvHistogramDockWidget *m_pHistogramDock = nullptr;
    OrvPostProcessingDockWidget *m_pPostProcessingDockWidget = nullptr;
    OrvPresetsDockWidget *m_pPresetsDockWidget = nullptr;
    // The start screen and the information docks (createStartScreen).
    OrvWelcomeWindow *m_pWelcomeWindow = nullptr;
    OrvInfoDockWidget *m_pInfoDockWidget = nullptr;
    OrvInfoDockWidget *m_pInfoDockWidgetStart = nullptr;
    // The tool windows: dialogs, browsers and the picture editors
    // (createToolWindows).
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
    // The compare and timeline docks (createCompareAndTimelineDocks).
    CCompareDockWidget *m_pCompareDock = nullptr;
    OrvTimelineDockWidget *m_pTimelineDock = nullptr;
    // The editing windows: RAW adjustment, selective painter, super-resolution
    // compare, texture selector (createEditingWindows).
    CRawModule *m_pRawModule = nullptr;
    CSelectivePainter *m_pSelectivePainter = nullptr;
    CSRCompareWindow *m_pSRCompareWindow = nullptr;
    CTextureSelector *m_pTextureSelector = nullptr;
    // The report and output windows: statistics, benchmark, crop windows,
    // batch, preset combining (createReportAndOutputWindows).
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
    // The size of the picture a filter plug-in handed over, as it is in its
    // file: a picture that the load enlarged goes back at this size.
    QSize m_HandOverPictureSize;
    // Where the result of that hand-over may go: its exchange folder, and the
    // files there it may replace (the ones it brought, the ones written for it).
    SHandOverExchange m_HandOverExchange;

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
    // A photo was just opened and nothing has changed it since (its first
    // computation aside): no unsaved work.
    bool m_bUntouchedPhoto = false;
    // The line of the load under way that names the files of its list that
    // were not opened (a document holds one picture); empty for one file.
    QString m_strNotOpenedNote;
    // That line: the first of the paths is opened, the others are not.
    static QString NotOpenedText(const QStringList &paths);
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
    // The 128 add-on records, read once at construction.
    CAddonTable m_AddonTable;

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
    static bool IsWebAddressText(const QString &address);
    // The addresses the homepage and update-page actions open, composed from
    // their translated texts and the link-file texts.
    QString HomepageAddress() const;
    QString UpdatePageAddress() const;

    // The document changed since it was opened (or saved as a project): the
    // title's "*" and the questions before the document is replaced read it.
    // Kept apart from the state of "Projekt speichern", which is enabled only
    // while projects can be saved.
    bool m_bProjectChanged = false;
    void SetProjectChanged(bool changed);
    // One more change of the picture: the change counter rises, and past the
    // second change no undo point shows the picture any longer, so the
    // timeline selects none.
    void CountChange();

    // Enables every action whose slot has something to work on now and
    // disables the rest: the window or dock it shows exists, its link is a
    // web address, a document is open where it needs one, and the interface
    // is not hidden where it acts on the interface. Actions without a slot
    // are never enabled. Called after construction, whenever the document
    // comes or goes, and when full screen is entered or left.
    void UpdateActionStates();

    // The preset-tile previews pause while a tool window runs modally.
    void pausePresetPreviews();
    void resumePresetPreviews();
    // What applied options change in the open document: the series is merged
    // again and the shown result recomputed.
    void applyOptionsToDocument();

    // Kept without function; the RAW development window calls the first two.
    void SetPaintPanoramaActionByMode();
    void SetPaintPanoramaButtonState(bool state);
    void createActionsPaint();
    void createToolBarPaint();
    void endPaintMode();

public slots:
    // --- Tool windows, title and frame colour (orvmainwindow_title.cpp) ---
    void properties();
    void about();
    void benchmark();
    void sequencePlayer();
    // Runs the panorama viewer; no menu or key offers it.
    void panoramaView();
    // Runs the statistics window; no menu or key offers it.
    void statistic();
    // Run the keyboard-shortcut overview and the supported RAW cameras.
    void shortcut();
    void rawformat();
    void frameColorClicked(bool checked);
    // False when the window refused to close.
    bool exit();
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

    // @@shellstate
    // --- Window state and closing (orvmainwindow_windowstate.cpp) ---
    // "window.ini" in the per-user folder.
    QString WindowStateFile() const;
    // true writes the layout (geometry, docks and tool bars, dock sizes and
    // the check states of the view actions) to "window.ini"; false restores
    // what the file holds over the default layout and shows the information
    // docks that the information action asks for.
    void persistentWindowState(bool bWrite);

    // --- Style settings (orvmainwindow_style.cpp) ---
    // The four style values as the theming takes them.
    GUI::SStyleState CurrentStyleState() const;
    // Writes the four style values to "stylecode.ini" and makes them the
    // window's style values.
    void StyleCodeToFolderSettings(int code, int colour, bool border, int fontSize);
    // Each reads its value from "stylecode.ini" afresh and writes one line to
    // standard output; none changes the window's style values.
    int StyleCodeFromFolderSettings() const;
    int StyleColorFromFolderSettings() const;
    bool StyleBorderFromFolderSettings() const;
    int StyleFontSizeFromFolderSettings() const;

    // --- Help, start page and link file (orvmainwindow_help.cpp) ---
    // The manual of a locale below the installation folder.
    static QString HelpFilePath(const QString &installationFolder, const QString &locale);
    // The start page: the picture on the interface's background colour
    // (0xRRGGBB); pictureAddress is the picture's file address.
    static QString WelcomePageText(int backgroundColour, const QString &pictureAddress);
    // Rebuilds m_strWelcomeText from the engine's background colour; shows
    // nothing itself.
    void setDefaultWelcomeTextWithBackground();
    // The title's caption from a link file: " - " and its "captiontext", or
    // nothing when the file or the text is missing.
    static QString CaptionFromLinkFile(const QString &linkFile);
    // Reads the caption text of "settings/link_acutix.ini" and sets the home
    // and update page addresses.
    void LoadAllLinkIniInformation();

public slots:
    // The slot of the eleven style and font-size actions.
    void styleSheetActClicked();
    // Opens the manual of the program's language with the desktop's viewer;
    // nothing but that local file is opened.
    void help();

protected:
    // The window closes only when no calculation runs and the user did not
    // keep an unsaved project; the layout is saved on the way.
    void closeEvent(class QCloseEvent *event) override;

private:
    // Re-styles the window and its docks after the style values changed.
    void restyleAfterStyleChange();

public:
    // @@end shellstate

    // @@docread
    // --- Reading image files and buffer files (orvmainwindow_read.cpp) ---
    // Result codes of the buffer readers and the buffer-file operations.
    static constexpr int MP_SUCCESS = 0;
    static constexpr int MP_OUTOFMEMORY = -1;  // the file could not be loaded or scaled
    static constexpr int MP_ZEROPOINTER = -2;  // target (or an entry list) missing
    static constexpr int MP_NORESOLUTION = -7; // target width or height below 1
    static constexpr int MP_NOPATH = -8;       // empty path

    // As the slot below; error receives the reason a file gave no bitmap
    // (empty when one was loaded).
    struct FIBITMAP *LoadImageToFiBitmap(const QString &path, float *previewLuminance, QString *error);
    // Turns a loaded bitmap upright by its EXIF orientation when the RAW
    // development settings ask for automatic rotation; the input is released
    // when a new bitmap is returned.
    struct FIBITMAP *RotateFreeImageByExifOrientation(struct FIBITMAP *bitmap);
    // Load a file scaled to exactly width x height (aspect not kept) into a
    // caller-owned 16-bit RGB or 16-bit grey target, under a progress window.
    // On any failure the target keeps what it held.
    int LoadImageToRGB48Buffer(const QString &path, int width, int height, unsigned short *target,
                               int *sourceWidth = nullptr, int *sourceHeight = nullptr);
    int LoadImageToGrey16Buffer(const QString &path, int width, int height, unsigned short *target);
    // Write or read n buffers to or from n buffer files in parallel; entries
    // with a null buffer are skipped. 0 on success, 1 when any file failed
    // (a save then leaves the previous files in place, a load every buffer
    // as it was), MP_ZEROPOINTER when a list is missing.
    int MT_SaveDataBuffer(int count, const QString *paths, unsigned char *const *buffers, const int *widths,
                          const int *heights, const int *bytesPerPixel);
    int MT_LoadDataBuffer(int count, const QString *paths, unsigned char *const *buffers, const int *widths,
                          const int *heights, const int *bytesPerPixel);
    // For tests: replaces the scaling step of the two buffer readers
    // (nullptr restores FreeImage's Catmull-Rom rescale). Returns the previous.
    using BitmapScaler = struct FIBITMAP *(*)(struct FIBITMAP *bitmap, int width, int height);
    static BitmapScaler SetBitmapScaler(BitmapScaler scaler);

public slots:
    // Loads one image file: a JPEG turned upright by its EXIF orientation, a
    // camera RAW file as its full decode (after measuring its embedded
    // preview when previewLuminance is given), anything else with its native
    // pixel type. Null for a file that is no image, is damaged or too large.
    // previewLuminance receives the preview's mean luminance, else -1 (also
    // when no bitmap is returned). The receiver owns the bitmap.
    struct FIBITMAP *LoadImageToFiBitmap(QString path, float *previewLuminance);

public:
    // @@end docread

    // @@docsave
    // Writes an interleaved 16-bit RGB picture (rows top to bottom) as the
    // file the path's ending names (orvmainwindow_save.cpp), optionally cut to
    // a crop with its caption, with the master file's metadata. The file is
    // written beside the target under a temporary name and renamed over it only
    // when complete. False, with the reason in m_strLastSaveError, when nothing
    // was written. The file carries camera's data, or without it the open
    // document's master exposure's when masterPath is that exposure's file.
    bool SaveImageFile(const QString &path, unsigned short *buffer, int quality, bool hdr, int width, int height,
                       const QString &masterPath, struct SCropData *crop, const SCameraData *camera = nullptr);
    // What SaveImageFile writes, with everything it takes of the window
    // given: the writer itself (WriteImageFile) reads no control and no
    // member, so a worker thread may call it with options taken before.
    struct SImageFileRequest
    {
        QString path;
        const unsigned short *buffer = nullptr;
        int quality = 100;
        bool hdr = false; // a float format gets the fusion of series
        int width = 0;
        int height = 0;
        QString masterPath;
        const struct SCropData *crop = nullptr;
        std::function<void(class QImage &image, const struct SCropData &crop)> captionPainter;
        const class CExposureSeries *series = nullptr; // its master's resolution
        SCameraData camera; // the photo's, as its loaded exposure holds it
        ImageWriter::SSaveOptions options;
        // How the written file takes its place; empty: over the target.
        ImageWriter::Commit commit;
        // Waited for before anything is staged (ImageWriter::Turn).
        ImageWriter::Turn turn;
    };
    static bool WriteImageFile(const SImageFileRequest &request, QString *error);
    // The options window's file-format settings as they are now (GUI thread).
    ImageWriter::SSaveOptions SaveOptionsNow() const;
    static void SetFreeImageDpi(struct FIBITMAP *bitmap, int dpi);
    // model is a FREE_IMAGE_MDMODEL.
    static void add_tag(int model, struct FIBITMAP *bitmap, const char *key, const char *value);
    static void add_tags(struct FIBITMAP *bitmap);
    QString m_strLastSaveError;
    // For tests: when set, asked before an image file is moved into place
    // (temporaryPath written completely, finalPath the target); true makes
    // the write fail as a full disk would. Returns the previous hook.
    using ImageWriteFault = bool (*)(const QString &temporaryPath, const QString &finalPath);
    static ImageWriteFault SetImageWriteFault(ImageWriteFault fail);
    // Paints a caption into the mask picture (black, text in any colour) the
    // way the crop window lays it out; without one no caption is drawn.
    using CaptionPainter = std::function<void(class QImage &image, const struct SCropData &crop)>;
    static void SetCaptionPainter(CaptionPainter painter);
    // @@end docsave

    // @@docdialogs
    // --- Remembered folders, file filters and the window's file dialogs
    // (orvmainwindow_dialogs.cpp) ---
    // Stores path under key in "lastsaveformat.ini" of the per-user folder,
    // with "/" as separator; folderOnly keeps the part before the last "/".
    void pathToFolderSettings(const QString &path, const QString &key, bool folderOnly);
    // The text stored under key; empty when the file or the key is missing.
    // Never creates the file. The text is as stored: callers that start a
    // dialog there check that it still names a folder.
    QString pathfromFolderSettings(const QString &key) const;
    // The file type last chosen in the image-open dialogs ("FileFilter" in
    // "lastfilefilter.ini"); empty when the file or the key is missing.
    void fileFilterToSettings(const QString &filter);
    QString fileFilterFromSettings() const;
    // Modal file dialogs with the window as parent; each returns the chosen
    // file, or an empty text when the dialog was cancelled.
    QString SplineSaveFileDialog();
    QString SplineLoadFileDialog();
    QString ImageFileDialog();

    // How a file dialog asks: for a new file to save, an existing one, or
    // one or more existing ones.
    enum class EFileDialogMode
    {
        Save,
        Open,
        OpenSeveral,
    };
    // Replaces the desktop's file dialog of the three dialogs above; it gets
    // what the dialog would show and returns the chosen file (several one a
    // line for OpenSeveral; empty for a cancel). An empty function restores the desktop's dialog. For tests.
    using FileDialogChooser = std::function<QString(QWidget *parent, EFileDialogMode mode, const QString &title,
                                                    const QString &startFolder, const QString &filter)>;
    static void SetFileDialogChooser(FileDialogChooser chooser);
    // The file-type list of the curve-file dialogs.
    static QString CurveFileFilter();

private:
    // With rememberFilter the dialog opens on the file type last chosen and
    // remembers the one chosen now, also when it is cancelled. A save with a
    // default suffix ("ini") completes a name typed without it before the
    // dialog asks about replacing a file.
    QString askForFile(EFileDialogMode mode, const QString &title, const QString &filter, int optionsKind,
                       const QString &fallbackFolder, const QString &overridingFolder, bool rememberFilter = false,
                       const QString &proposedName = QString(), const QString &defaultSuffix = QString());
    // The folder askForFile opens in.
    QString dialogStartFolder(int optionsKind, const QString &fallbackFolder, const QString &overridingFolder) const;

public:
    // @@end docdialogs

    // @@docinterp
    // --- Texts from outside: command line, file-open events, a second
    // instance, drops (orvmainwindow_interpret.cpp) ---
    // What a text names, decided before anything is opened.
    struct SReceivedMessage
    {
        enum EKind
        {
            eNOTHING = 0,  // nothing the window opens
            ePROJECT,      // one project file
            eHANDOVER,     // one plug-in hand-over file
            eIMAGES,       // one or several picture files
        };
        EKind kind = eNOTHING;
        QStringList paths;
        // The text carried the "-rawdevelopment " marker.
        bool rawDevelopment = false;
        // One ".ppm"/".pfm" picture: what the export plug-ins send.
        bool fromPlugin = false;
    };
    // The plan for one text: project, hand-over file, or pictures of one
    // file type separated by one character each.
    static SReceivedMessage PlanReceivedMessage(const QString &text);
    // The plan for paths that arrive as a list (the command line here): every
    // path stays whole; all of them pictures, or one project or hand-over file.
    static SReceivedMessage PlanReceivedPaths(const QStringList &paths);
    // The 44 picture endings, in the order they are tried.
    static const QStringList &ReceivedImageExtensions();
    // The switch that, among the paths of a command line, asks for the RAW
    // development options of this load.
    static QString RawDevelopmentSwitch();

    // Opens what the text names. bFromStartup is true only for the start text.
    void InterpretReceivedMessage(QString text, bool bFromStartup);
    // The same for a list of paths; nothing is joined or split.
    void InterpretReceivedPaths(const QStringList &paths, bool bFromStartup);
    // The local paths of a drop (dropEvent hands them here); an entry that is
    // no local file is an empty path.
    void HandleDroppedFiles(const QStringList &paths);
    void SetImportApplication(const QString &application, const QString &pluginType);
    void ShowFilterPluginModeInformation(int kind);
    // The text of a refusal kind (0 to 4); empty for any other kind.
    static QString FilterPluginModeText(int kind);
    bool IsFilterPluginMode() const;
    // A document is open whose changes are not saved.
    bool HasUnsavedChanges() const;

    // The roads a text leads to and the boxes shown on the way. A road that
    // is not set is not taken (its step is left out); the boxes and the
    // question fall back to message boxes. For tests and for the document
    // road to fill in.
    struct SInterpreterRoads
    {
        // Opens pictures as one new document; false when nothing was opened.
        std::function<bool(const QStringList &paths)> openImages;
        std::function<bool(const QString &path)> openProject;
        // Opens the picture browser on a folder.
        std::function<void(const QString &folder)> browseFolder;
        // Whether an unsaved document may be replaced (true: replace).
        std::function<bool(const QString &question)> askReplaceUnsaved;
        // A modal message: title and text.
        std::function<void(const QString &title, const QString &text)> showMessage;
        // Counts a usage value.
        std::function<void(const QString &key, int amount)> countUsage;
    };
    static void SetInterpreterRoads(SInterpreterRoads roads);
    static SInterpreterRoads InterpreterRoads();

    // Hands InterpretReceivedMessage to the application object for its
    // file-open events (the constructor calls it), and takes it back (the
    // destructor).
    void RegisterApplicationHooks();
    static void ClearApplicationHooks();

public slots:
    // A text handed over by a later start of the program; it waits while a
    // modal window is open (TakeWaitingMessages).
    void receiveMessage(QString text);
    // Interprets the handed-over texts that waited, once no modal window is
    // open and no batch window is being run.
    void TakeWaitingMessages();

protected:
    void dragEnterEvent(class QDragEnterEvent *event) override;
    void dropEvent(class QDropEvent *event) override;

private:
    // Asks before an unsaved document is replaced; true when it may go.
    bool mayReplaceDocument();
    // warning: a warning box rather than an information box.
    void showInterpreterMessage(const QString &title, const QString &text, bool warning);
    void openHandOverFile(const QString &path, bool bFromStartup);
    // Steps shared by texts and path lists: refusals, modes, the road.
    void interpretPlan(const SReceivedMessage &plan, const QString &text, bool bFromStartup);

public:
    // @@end docinterp

    // @@docopen
    // --- Opening images and new documents (orvmainwindow_open.cpp) ---
    // The entries a series is given to load (SExposure: model/exposureseries.h).
    using VecSExp = QList<struct SExposure>;

    // Empties the window; false only when the user cancelled the save question.
    bool newProject();
    // An empty path asks for one file, an empty list for several. With
    // bForceNewProject an open document is closed first; otherwise the files
    // go into the open series.
    void loadImage(QString FilePath = QString(), bool bForceNewProject = true);
    void loadExposureLatitude(QStringList FilePaths = QStringList(), bool bForceNewProject = true);
    void loadExposureLatitudeVecSExp(VecSExp &vSExp, bool bForceNewProject = true);
    // Makes the series when none is open and gives it the fusion operator.
    bool prepareExposureSeries();
    // Arranges the window after a load or a project open: the HDR view when
    // bHDRView is set and bPostProcessingView is not, else the post-processing
    // view. The third flag is accepted for callers that pass one; it has no
    // effect.
    void postLoad(bool bHDRView, bool bPostProcessingView, bool bUnused = false);

    // Gives the message interpreter the opening road for pictures; the
    // constructor calls it.
    void RegisterDocumentRoads();
    // Takes back the roads RegisterDocumentRoads set (the destructor).
    void UnregisterDocumentRoads();
    bool m_bDocumentRoadsSet = false;
    bool m_bProjectRoadSet = false;
    bool m_bCountRoadSet = false;
    bool m_bBrowseRoadSet = false;
    // The start text as the start-up hands it over: one path a line, every
    // path whole. Opens them through InterpretReceivedPaths.
    void InterpretStartText(const QString &startText);

    // The question whether to save the open project before it is closed:
    // 1 "Ja", 0 "Nein", -1 "Abbrechen". askToSaveProject asks it instead of
    // its message box (tests and benchmarks answer through it); empty: the
    // box asks.
    using SaveProjectQuestion = std::function<int()>;
    static void SetSaveProjectQuestion(SaveProjectQuestion question);

public slots:
    bool newProjectFromAction();
    void loadImageFromAction(QString FilePath = QString(), bool bForceNewProject = true);
    void loadExposureLatitudeFromAction(QStringList FilePaths = QStringList(), bool bForceNewProject = true);

public:
    // @@end docopen

    // @@docproject
    // --- Projects (orvmainwindow_project.cpp) ---
    // Writes the project named by the project path, with its data folder, as
    // one transaction; true when everything was written. On failure the
    // project on disk is as it was, the progress window says so and the
    // document stays unsaved.
    bool saveProjectFile();
    // saveProjectFile, then a project entry in the history when it wrote.
    bool saveProjectFileWithHistory();
    // Opens the project named by the project path into the freshly reset
    // document.
    void openProjectFile();
    // Tells the user what the presets dock could not restore of the project.
    void reportProjectPresetProblems();
    // Resets the document and opens path; an empty path asks for a file.
    void openProject(QString path = QString());
    // Saves under the project path, or asks for one; true when written.
    bool saveProject();
    // Asks for a path and saves; true when written.
    bool saveProjectAs();
    // Before an unsaved document goes: 1 saved, 0 not saved, -1 keep it
    // (cancelled, or the save did not write). Without ask nothing is asked
    // and 0 is returned.
    int askToSaveProject(bool ask = true);
    // The built-in example project number (1 to 3): "examples/acutix/"
    // + number + ".acutixProject" in the installation folder.
    static QString ExampleProjectPath(int number);
    // Tests: the folder the example projects are taken from; empty: the
    // installation's.
    static void SetExampleFolder(const QString &folder);

public slots:
    void openProjectFromAction(QString path = QString());
    // Opens example project number (1 to 3, the "Beispiel laden" commands)
    // as an example: saving over it is refused and it goes without the save
    // question.
    void exampleProject(int number);

private:
    static SaveProjectQuestion &SaveProjectQuestionSlot();

public:
    // @@end docproject

    // @@docundo
    // --- Undo points and the crash-recovery save (orvmainwindow_undo.cpp;
    // the files are the model's, model/project/undopoints.h) ---
    // Sets the undo level (negative: -1) and "Undopunkt holen": enabled from
    // level 0, its icon by the number of points.
    void setUndoLevel(int level);
    // Writes undo point undo level + 1 with its timeline entry (a blank
    // thumbnail when no picture can be made). False when its project copy
    // could not be written: the point is then removed again and the level,
    // the project path and "Projekt speichern" are as before.
    bool SaveUndo();
    // Replaces the document by undo point n; the points stay. The point is
    // checked first: false, with the document kept, when it cannot be
    // opened; also false when opening it left no document.
    bool RestoreTimeline(int n);
    // Deletes the oldest undo points as the options' limits demand; with ask
    // (and the safety prompts on) the user is asked first.
    void AutoDeleteTimeline(bool ask);
    // Removes every undo folder of this instance; the undo level stays.
    void clearUndo();
    // Saves the project copy of an undo point under the project path.
    bool saveProjectUndo();
    // Shows the timeline window exactly when it has entries.
    void SetTimelineVisibleByEntryAmount();
    // The size of an undo point's picture "undo.png".
    void GetTimeLineImageSize(int *width, int *height);
    // The crash guard's save: while a document is loaded ("Projekt speichern
    // unter..." enabled) the project is written to path, without questions,
    // boxes or a history entry. True only when it was written.
    bool SaveProjectFromFilePath(const QString &path);
    // Whether this instance holds the undo folders "temp<i>" of the per-user
    // folder: the first instance to ask does, for as long as its window
    // lives (model/project/undopoints.h). Another one keeps no undo points.
    bool HoldsUndoFolders();
    // Asks for the claim again when another instance held it so far (it may
    // have ended since), and gives "Undopunkt setzen" the reason in its
    // tooltip while the claim stays out of reach. True when held.
    bool ClaimUndoFolders();
    // "Undopunkt setzen"'s tooltip: its name, and why it cannot set a point
    // while another instance holds the undo folders.
    void UpdateSetUndoToolTip();
    static QString UndoFoldersHeldElsewhereText();
    // Brings the undo points of an opened project back: its copies temp0 ..
    // level (level already bounded by the folders there) replace this
    // instance's folders and the timeline is rebuilt from them. A copy that
    // fails ends the points there, so entries and folders stay in step.
    void restoreProjectTimeline(const QString &dataFolder, int level);
    // The undo folders are claimed when first asked for.
    std::unique_ptr<UndoPoints::CUndoFolderClaim> m_pUndoFolderClaim;
    // The recovered document's project: its files stay until that document
    // was saved or the window closes.
    bool m_bRecoveryFilesPending = false;
    // Deletes the recovery project and its data folder while they are
    // pending.
    void ReleaseRecoveryFiles();

public slots:
    // Writes an undo point, then applies the limits, asking when the
    // options say so.
    void setUndo();
    void SetUndo();
    // Takes back the newest undo point: restored, and deleted only when the
    // restore worked.
    void getUndo();

public:
    // @@end docundo

    // @@docpreview
    // --- Preview and post-processing control (orvmainwindow_preview.cpp) ---
    // Refreshes the compare dock while a document dock is shown.
    void UpdateCompareWindow();
    // Installs the window's answers to the pipeline's and the series' hooks
    // and the pipeline's fatal-error box (the constructor calls it), and
    // takes them back (the destructor).
    void RegisterModelHosts();
    void UnregisterModelHosts();

    // What a preview computation did, told to the observer below while the
    // computation runs (engine guard still busy).
    enum class EComputation
    {
        eMAIN,  // a main result into the pipeline's result buffer
        eTILE,  // a tile's picture
        eMERGE, // the series merged again
    };
    // For tests: called at every computation; empty removes it.
    using ComputationObserver = std::function<void(EComputation kind, CPostProcessing *preset)>;
    static void SetComputationObserver(ComputationObserver observer);

    // --- Result buffers and displays (orvmainwindow_result.cpp) ---
    // Each buffer getter always writes width and height; without a document
    // it returns null and 0 x 0. The size written is the size of the buffer
    // returned.
    unsigned short *GetActualResultBuffer(int *width, int *height);
    unsigned short *GetActualHDRBuffer(int *width, int *height);
    unsigned short *GetActualMasterBuffer(int *width, int *height);
    // The post-processing result: null outside the post-processing view and
    // without a current preset.
    unsigned short *GetActualPPBuffer(int *width, int *height);
    // Before and after pictures of the preview (null pixmaps when nothing is
    // there to show).
    QPixmap GetSourceImage();
    QPixmap GetResultImage();
    // The histogram dock's picture.
    static constexpr int kHistogramPictureWidth = 270;
    static constexpr int kHistogramPictureHeight = 160;
    // Progress windows of the document road appear at once.
    unsigned int getProgressThreadDelay() const;
    void updateHistogramDisplay(class IExposure *exposure, bool postProcessingResult, int width, int height,
                                bool intoDock);
    void updateExposureDisplay(bool keepSelection, bool redraw, bool fullDockUpdate);
    void FitToScreenOnFirstCalculation();
    void ClearAllSelectedExposureDockStates();

public slots:
    void updateCurrentPostProcessing();
    void updatePostProcessing(CPostProcessing *pPostProcessing, class OrvPresetGroupBox *pPresetGroupBox,
                              bool bPreview);
    void updatePostProcessing(CPostProcessing *pPostProcessing, class OrvPresetGroupBox *pPresetGroupBox);
    void postProcessing();
    void refreshClicked();
    void realTimeModeToggled(bool bEnabled);
    void previewModeToggled(bool bEnabled);
    void presetCombineClicked();
    void updateHistogram();
    void showHistogram();
    void showResultImage();
    void weightSliderUpdated();
    void displayExposureWeightmap(CExposure *pExposure);
    void displayExposureColour(CExposure *pExposure);

private:
    // The HDR view is shown (the exposure dock is visible); false while the
    // window has no exposure dock.
    bool IsHDRView() const;
    // The preview shows the series' merged result at the option size.
    void showSeriesPicture();
    // The series' merged buffer at the size the preview option chooses.
    unsigned short *seriesBuffer(int *width, int *height) const;
    void mainComputation(CPostProcessing *preset, unsigned short *source, int width, int height, bool preview,
                         bool keepPictureWhenNull);
    // Renders the tile's picture. While the presets dock is hidden (it is in
    // every mode) nobody sees the picture: the tile is only noted and drawn
    // once the dock is shown (renderSkippedTiles).
    void tileComputation(CPostProcessing *preset, class OrvPresetGroupBox *tile);
    void renderSkippedTiles();
    // The shown post-processing result is older than its preset's values.
    bool isResultStale() const;
    void disableRefreshUnlessStale();
    void runCurrentPostProcessing();
    void runRefresh();
    void runPreviewMode(bool bEnabled);
    void runTileClick(CPostProcessing *pPostProcessing, class OrvPresetGroupBox *pPresetGroupBox);
    void runUpdatePostProcessing(CPostProcessing *pPostProcessing, class OrvPresetGroupBox *pPresetGroupBox,
                                 bool bPreview);
    static void notifyComputation(EComputation kind, CPostProcessing *preset);
    // The adapters the pipeline and the series call; a child of the window.
    class QObject *m_pModelHosts = nullptr;

public:
    // @@end docpreview

    // @@saveresult
    // --- Saving the result image (orvmainwindow_saveresult.cpp) ---
    // The path of a file name typed in the result's save dialog, written in
    // the type of the chosen filter: a name without that type's ending gets
    // it, in place of an ending of another type.
    static QString ResultPathWithEnding(const QString &path, const QString &filter);
    // The file a name the user typed and accepted with that filter names: a
    // typed ending of a type the program writes stays (in the writer's
    // letters, ".jpeg" as ".jpg"), for the user named the type; a name
    // without one gets the filter's ending.
    static QString TypedResultPath(const QString &path, const QString &filter);
    // The path handed to the image writer for that file: a typed ".png" or
    // ".tif" is written at the chosen type's depth as far as the ending
    // allows (".png" 8-bit after an 8-bit type, else 16-bit; ".tif" 8-bit,
    // 16-bit or float), in the writer's name for that form (".pn8",
    // ".tif16", ".tif32", each written under the typed name).
    static QString ResultWriterPath(const QString &path, const QString &filter);
    // Replaces the save dialog of the result image; it gets what the dialog
    // would show (the proposed file, the filter list and the preselected
    // filter) and returns the chosen file, empty for a cancel. An empty
    // function restores the dialog. For scripted saves (benchmarks).
    using ResultSaveDialog = std::function<QString(QWidget *parent, const QString &title, const QString &proposedPath,
                                                   const QString &filter, const QString &selectedFilter)>;
    static void SetResultSaveDialog(ResultSaveDialog dialog);
    // Replaces the question whether to recompute at full size before a save
    // in preview mode; it gets the question's text and answers true for
    // "Ja". Empty restores the message box. For tests and scripted saves.
    using SaveResultQuestion = std::function<bool(const QString &text)>;
    static void SetSaveResultQuestion(SaveResultQuestion question);

public slots:
    // Writes the current result image. An empty path asks the user for one
    // (and remembers format and folder); bForSending marks a save for handing
    // the file to another program: no dialog, nothing remembered.
    // True when the file was written.
    bool saveResultImage(QString path, bool bForSending);
    void saveResultImage(QString path);
    void saveResultImage();

private:
    bool saveResultPostProcessingDockShown() const;
    bool saveResultAskRecompute(bool bForSending);
    // Switches the preview mode over, the way the image preview's button does.
    void saveResultTogglePreviewMode();
    // The save dialog; empty when it was cancelled.
    QString saveResultAskForPath(unsigned int formatCode, bool bForSending);
    // The folder a dialog that saves results opens in, and the options'
    // results folder (empty when unset), which then wins over the remembered
    // one and keeps the dialog's folder from being remembered.
    QString resultDialogStartFolder(QString *resultsFolder) const;

public:
    // @@end saveresult

    // @@history
    // --- History of processed images (orvmainwindow_history.cpp; the files
    // and their rules are model/project/history.h) ---
    // bProject: a project entry (after a project save), else an image entry
    // (after images were loaded). Nothing in batch mode or while an entry is
    // being reopened.
    void HistoryCreateEntry(bool bProject);
    // The history folder of the per-user folder, ending in "/".
    QString GetHistoryPath() const;
    // The newest entry number (the highest entry on disk; 0 when empty).
    int GetHistoryIndex() const;
    void SetHistoryIndex(int n);
    void HistoryRemoveDoubleEntriesByIndex(int n);
    void CleanupHistoryEntries();
    void HistoryClearAll();
    bool IsHistoryEntryValid(const QString &entryPath) const;
    bool IsHistoryEntryValid(int n) const;
    bool IsHistoryEntryProject(int n) const;
    // Appends the valid entries' paths (ascending) to the lists given; with
    // bProgress under a progress window.
    void CreateHistoryLists(QStringList *projects, QStringList *images, bool bProjects, bool bImages,
                            bool bProgress);
    QString GetHistoryEntryProjectPath(const QString &entryPath) const;
    int GetHistoryEntryImages(const QString &entryPath) const;
    QStringList GetHistoryEntryFilePaths(const QString &entryPath) const;
    int GetHistoryEntryWidth(const QString &entryPath) const;
    int GetHistoryEntryHeight(const QString &entryPath) const;
    QString GetHistoryEntryCameraData(const QString &entryPath) const;
    int GetHistoryEntryJulianDay(const QString &entryPath) const;
    QString GetHistoryEntryTimeDate(const QString &entryPath) const;
    // Opens the project or the images of an entry again, writing no entry.
    void LoadFromHistoryEntry(const QString &entryPath);

public slots:
    void historyShow();

private:
    // The thumbnail of the current result under writerPath (".pn8").
    void historyWriteThumbnail(const QString &writerPath);
    // What follows the browser: the chosen entry is opened, or, with none
    // chosen, the preset previews go on.
    void historyOpenChosen(const QString &entryPath);

public:
    // @@end history

public:
    // --- Add-ons (orvmainwindow_addons.cpp) ---
    // The records of the table; reading, import, removal and clean-up work
    // on the files of the per-user "Addons/" folder.
    void AddonLoadToStructure(QString path, sAddon *addon);
    void AddonLoadAllInformation();
    bool AddonIsValid(int i) const;
    QString AddonGetPresetPrefix(int i) const;
    QString AddonGetXmlName(int i) const;
    const std::array<sAddon, CAddonTable::kSlots> &Addons() const { return m_AddonTable.Addons(); }
    void AddonImport(QString path);
    void AddonCleanupFiles();
    void importAddonClicked();
    void removeAddonClicked();
    void infoAddonClicked();
    const QStringList &ImportedAddons() const { return m_ImportedAddons; }
    const QStringList &RemovedAddons() const { return m_RemovedAddons; }

    // --- Effect textures (orvmainwindow_textures.cpp) ---
    // Reads one texture file into its slot when the slot is needed.
    void LoadTexture(QString file, int slot, int width, int height, int bytesPerPixel, int type, int halve,
                     int eightBit);
    // Loads the texture groups the accepted add-ons ask for; the textures
    // stay for the run.
    void LoadAllTextures();
    void FreeAllTextures();
    bool TexturesLoaded() const { return m_bTexturesLoaded; }

    // @@docsend
    // --- Sending the result to other programs (orvmainwindow_send.cpp) ---
    // Fills the family-product lists from the family registry folder (home
    // folder + "/Veltro Series/"); the constructor calls it once.
    void LoadAllVeltroSeriesIniInformation();
    // Remembers the family product chosen in the combo box, and chooses the
    // remembered one again.
    void SaveSelectedVeltroVersionToIni();
    void LoadSelectedVeltroVersionFromIni();
    // Writes the result under a name made from the document (into the
    // private export folder, or next to the source picture when
    // bOriginalPath is set) in the type the ending names, and starts program
    // with it; in filter-plug-in mode writes it to the hand-over file's
    // export target instead and closes the window. Nothing is started,
    // counted or closed when the write failed. True when the file was
    // written.
    bool saveResultImageAndSendTo(QString program, bool bOriginalPath, QString ending);
    // Starts program (a path, or a name found on the search path) with the
    // arguments, each handed over as it is, without a shell; warns when it
    // cannot be started. True when it was started.
    bool startExternalProgram(QString program, const QStringList &arguments);
    // The folder sent files wait in: the per-user folder + "AcutixExport/".
    QString ExportFolderPath() const;
    // The external program of the options' chosen entry; empty without one.
    QString selectedExternalProgram() const;

public slots:
    void SelectedVeltroComboBoxChanged(int index);
    void sendResultImageToVeltro();
    void sendResultImageTo();
    void sendResultImageToNo1();
    void sendResultImageToNo2();
    void sendResultImageToNo3();
    void sendResultImageToNo4();
    void SendToImportApplication();

    // The round trip of a host's plug-in, unattended, for test runs: with
    // the environment variable ACUTIX_TEST_HOST_ROUNDTRIP set to "1", the
    // first computed preview of a picture that came from outside (the start
    // text or a second start's) ends the visit as a user would: in
    // filter-plug-in mode by pressing the post-processing dock's button that
    // sends the result back to the host, otherwise by writing
    // "Host round trip: opened " and the document's file as a line and
    // closing the window. The variable is read once, by the constructor.
    static const char *HostRoundTripVariable();
    bool IsHostRoundTripOn() const { return m_bHostRoundTrip; }

private:
    // The round trip's steps: armed before a picture from outside opens,
    // due at the first preview after it, run once the window is shown.
    void armHostRoundTrip();
    void hostRoundTripAfterPreview();
    void runHostRoundTrip();
    bool m_bHostRoundTrip = false;
    bool m_bHostRoundTripArmed = false;
    bool m_bHostRoundTripDue = false;

    // Shows why an example project is not sent; true when one is open.
    bool refuseExampleExport();
    void sendResultImageToEntry(unsigned int entry);
    // A send that cannot be made: a warning box with the reason.
    void showSendWarning(const QString &text);
    // In filter-plug-in mode: brings the written file back to the size of
    // the picture the plug-in handed over (the load enlarges small
    // pictures); false, with the reason shown, when that fails.
    bool fitSentPictureToHandOver(const QString &target);

public:
    // @@end docsend

    // @@hdrview
    // --- The HDR view's controls: exposures, weights, fusion operator,
    // deghosting, clipping, heat map and geometry (orvmainwindow_hdrview.cpp) ---
    // Connects the exposure dock's and the preview's signals to the slots
    // below; the constructor calls it once both exist.
    void ConnectHDRViewControls();

public slots:
    void synExposureValueChanged(CExposure *pExposure, float fExposureValue);
    void globalWeightChanged(CExposure *pExposure, float fGlobalWeight);
    void activateExposure(CExposure *pExposure, bool bActive);
    void deleteExposure(CExposure *pExposure);
    void syntheticExposure(CExposure *pExposure);
    void UpdateHDRForced(bool bRedraw);
    void operatorUpdated();
    void operatorUpdatedForced();
    void DeGhostHDROnly();
    void DeGhostErase(bool bMerge);
    void DeGhostFull(bool bMerge);
    void showLimitsClicked();
    void showHeatmapClicked();
    void geometryClicked();
    void editWeightMaps(bool bToolBarPaintVisible);
    void editExposureLatitude();

private:
    // The bodies of the slots above, run under the engine guard; they call
    // each other directly.
    void runOperatorUpdated(bool bForced);
    void runDeGhost(bool bFull, bool bMerge);
    // Merges the open series under a progress window when real-time mode is
    // on (true when it merged); otherwise enables the refresh button.
    bool mergeOrMarkStale(bool bForce);
    // The post-processing view's part of a clipping or geometry change: the
    // current preset is recomputed with force and the tiles rendered anew.
    void recomputeShownPreset();

public:
    // @@end hdrview

    // @@series
    // --- Exposure series from the result (orvmainwindow_series.cpp) ---
public slots:
    // Derives 3, 5 or 9 pictures, darker to brighter, from the result and
    // writes them as numbered files beside path (empty: ask for it).
    void createExposureSeries(QString path);
    void createExposureSeries();

private:
    // The count box: the index of the chosen count, -1 for none.
    int askExposureSeriesCount();
    // The save dialog; empty when it was cancelled.
    QString askExposureSeriesPath();
    // Whether files of the series that exist already may be replaced.
    bool askReplaceSeriesFiles(const QStringList &existing);
    // "Automatisch öffnen": whether the written series goes to the external
    // editor.
    bool askOpenSeriesInEditor();

public:
    // @@end series

    // @@downloads
    // --- Downloaded texts and web links (orvmainwindow_downloads.cpp) ---
    // The maker's download server, scheme and host ("https://host[:port]"),
    // under which the three texts lie in "/veltro/int/". It is the link
    // file's "downloadserver"; empty (the default) means that nothing is
    // downloaded, and only an https server is ever asked. SetDownloadServer
    // replaces the link file's value for the next windows (tests); a null
    // text brings the link file back.
    static void SetDownloadServer(const QString &server);
    QString DownloadServer() const;
    // The three addresses; empty while no https server is set.
    QUrl WelcomeDownloadAddress() const;
    QUrl VersionsDownloadAddress() const;
    QUrl StatDownloadAddress() const;
    // "VERSION_NAME ACUTIX" and "ACUTIX VERSION_PRO" as translated, joined by
    // a blank: the product title, which also prefixes the versions keys.
    static QString ProductTitle();
    // A release as one number: major x 100,000,000 + minor x 100,000 +
    // build, in 64 bits; each part is held to 0 .. 1,000,000,000.
    static qint64 VersionNumber(qint64 major, qint64 minor, qint64 build);
    static constexpr qint64 kProgramVersionNumber = 101902653;
    // The update notice for a newer release; the download address is shown
    // (and linked) only when it is a web address.
    static QString UpdateNoticeText(const QString &product, qint64 major, qint64 minor, qint64 build,
                                    const QString &downloadAddress);
    // The clock the download handlers compare with m_dInitDoneTime (engine
    // clock, ms); empty restores the engine's. For tests.
    static void SetDownloadClock(std::function<double()> clock);
    // The text arrived more than 2000 ms after the window was ready.
    bool IsDownloadLate() const;
    // The logo button does something when there is news to show or a home
    // page to open.
    void UpdateLogoButtonState();

public slots:
    void getDownloadedVersionText();
    void getDownloadedWelcomeText();
    void getDownloadedStatText();
    void velmoraLogo();
    // Shows the welcome window once per run; nothing calls it.
    void showWelcomeWindow();

private:
    void startWelcomeDownload();
    void startVersionAndStatDownloads();

public:
    // @@end downloads
    // @@geometry
    // --- Geometry edits of the series (orvmainwindow_geometry.cpp) ---
    // The pixel rectangle (x2, y2 exclusive) of the crop's relative rectangle
    // on the open series, fitted to the crop's aspect ratio and grown to at
    // least 500 x 500 pixels where the picture is that large. Each pointer may
    // be null. 0; -9 when the rectangle had to be grown; -2 without crop data
    // or series (the pointers then get 0, 500, 0, 500).
    qint32 CalcCropRectCoordsFromCropData(struct SCropData *CropData, qint32 *x1, qint32 *x2, qint32 *y1,
                                          qint32 *y2);
    // Crops every exposure of the series to the crop's rectangle, after a
    // warning when it had to be grown.
    void CropExposureSeriesFromCropData(struct SCropData *CropData);
    // Stands in for the series' crop window (m_pCropWindowES) where no user
    // can frame the picture (benchmarks, the screenshot tool, tests): fills
    // the crop and returns true when accepted. Empty removes it, and the
    // crop command asks the window again.
    using CropWindowQuestion = std::function<bool(struct SCropData &crop)>;
    static void SetCropWindowQuestion(CropWindowQuestion question);

public slots:
    void OnImageCrop();
    void RotateLeft();
    void RotateRight();
    void Flip();
    void Mirror();

private:
    enum class EGeometryEdit
    {
        eROTATE_LEFT,
        eROTATE_RIGHT,
        eFLIP,
        eMIRROR,
    };
    void runGeometryEdit(EGeometryEdit edit);
    // The preview's crop, rotate, flip and mirror buttons.
    void connectGeometryEdits();
    // The views after the series' pictures changed size or orientation.
    void afterGeometryEdit();

public:
    // @@end geometry

    // @@anim
    // --- Animation exports (orvmainwindow_anim.cpp) ---
    // The 14-frame before/after animation of the open document as a
    // QuickTime Motion-JPEG movie (800 x 600) or as a folder with the frames
    // in "ImageSequence/" and the page "Web.html". Both need a document whose
    // result and source pictures are of one size, else a message says so
    // before any dialog. A frame, movie or page that cannot be written is
    // reported by a message; nothing is then opened and nothing half-written
    // stays. What was written is opened with the desktop's default
    // application.
    void CalcVideoAnim(bool copyMetadata, int quality, int targetWidth, int focalSelector, int lightSelector,
                       int rotationSelector, int stereoMode, QString author, QString title);
    void CalcWebAnim(bool copyMetadata, int quality, int targetWidth, int focalSelector, int lightSelector,
                     int rotationSelector, int stereoMode, QString author, QString title);
    // The movie's path for the name chosen in the dialog: ".mov" appended
    // unless the name ends with it in any letter case.
    static QString MoviePath(const QString &chosen);
    // Replaces the desktop's opening of a finished movie or page (true when
    // it opened); empty restores it. For tests.
    using AnimOpener = std::function<bool(const QUrl &url)>;
    static void SetAnimOpener(AnimOpener opener);

private:
    struct SAnimPictures;
    // The result and source pictures of the open document; false, after a
    // message, when there are none or their sizes differ.
    bool animPictures(SAnimPictures &pictures);
    // The frames of an export (video: the movie's size, else the page's),
    // their buffers held; null after a refusal (another engine operation
    // runs, no matching pictures) or a failed allocation.
    std::unique_ptr<class CAnimFrames> animFrames(SAnimPictures &pictures, const struct SAnimSettings &settings,
                                                  bool video);
    void showAnimMessage(const QString &text);
    QString animStartFolder() const;

public:
    // @@end anim

    // @@sidewriters
    // --- Side image writers and printing (orvmainwindow_sidewriters.cpp) ---
    // Each writes through a temporary file renamed over the target only when
    // complete, and returns whether it wrote; an ending it does not take
    // writes nothing and posts an error.
    // One exposure as uncompressed RGBA TIFF, ".tif" 8-bit or ".tiff" 16-bit,
    // with the master file's metadata; a non-zero weightAlpha makes the alpha
    // channel the sum of the two weight maps (one value a pixel), else it is
    // opaque.
    bool ExportExposureFile(const QString &path, unsigned short *image, unsigned short *automaticWeights,
                            short *manualWeights, int width, int height, int weightAlpha, const QString &masterPath);
    // A float RGB bitmap (the caller's, not released) as ".hdr", ".exr",
    // ".tif32" (written as float ".tif") or ".pfm". Any thread. commit, when
    // given, moves the written file into place instead of the rename over
    // the target.
    bool SaveImageFileFromFiBitmap(const QString &path, int width, int height, struct FIBITMAP *bitmap,
                                   const ImageWriter::Commit &commit = {});
    // A mask (one value a pixel) or the series' depth map as a grey picture,
    // after asking for the file; the chosen ending decides the format.
    void SaveGrey16BufferToImage(int width, int height, unsigned short *grey);
    // An RGB48 picture as a plain 8-bit ".jpg" with quality as the whole
    // flag word; no metadata. Any thread.
    bool SaveJpgImageFileSimple(const QString &path, unsigned short *buffer, int quality, int width, int height);
    // Replaces the print dialog: gets the printer as the dialog would and
    // returns true for a print. Empty restores the dialog. For tests.
    using PrintDialogAnswer = std::function<bool(class QPrinter &printer)>;
    static void SetPrintDialogAnswer(PrintDialogAnswer answer);

public slots:
    void SaveDepthMap();
    void printResultImage();

private:
    enum class EGreyPicture
    {
        eMASK,
        eDEPTH_MAP,
    };
    void saveGreyPicture(EGreyPicture kind, int width, int height, const unsigned short *values, int channels);
    // The save dialog of the side pictures (".tif", ".jpg", ".tiff", ".png";
    // ".tiff" shown first) in the results' start folder, or the hand-over's
    // source folder when sourceFolderFirst; empty when cancelled. With
    // printStartFolder the start folder is written to standard output first.
    QString askSideImagePath(const QString &title, const QString &proposedName, bool sourceFolderFirst,
                             bool printStartFolder = false);
    // The print action and the operator dock's depth-map button.
    void connectSideWriters();

public:
    // @@end sidewriters

    // @@stacking
    // --- Image stacking (orvmainwindow_stacking.cpp) ---
    // Asks for the kind of frames and the files, averages the frames of the
    // first file's size into a master (brightness-matched flats and lights,
    // lights turned and aligned to the first), saves it after asking for the
    // file and offers to open it.
    void CalcLoadAndStackImages();
    // The proposed name of a master: the first frame's name without its
    // ending, "_plus_" and frames - 1, "_" and the kind's master name (kind
    // 1 dark, 2 flat, 3 light).
    static QString StackedImageName(const QString &firstPath, int frames, int kind);

private slots:
    // Reached only through the meta-object ("loadAndStackImages()"): no
    // menu, button or key starts it.
    void loadAndStackImages();

public:
    // @@end stacking

    // @@raw
    // --- RAW development and side entries (orvmainwindow_raw.cpp) ---
    // What the batch window hands back when it closes: its series to open as
    // a document (openAsProject), else the files to open, each opened as a
    // new document; with neither the window stays empty ("Projekt speichern"
    // disabled). The batch window's entries call it after the window closed.
    void TakeBackBatchResult(VecSExp &openAsProject, const QStringList &filesToOpen);

public slots:
    // The RAW development window, run modally: the settings of the next RAW
    // and series loads. True when the user confirmed it.
    bool rawDevelopment();
    // The RAW adjust module over the open document; with the options' "undo
    // point before RAW development" on, an undo point is set first.
    void rawModule();
    // What the RAW adjust module's values do once it was accepted: every
    // loaded exposure of the series is developed with them (under a progress
    // window of category 22), then the series is merged again and the views
    // follow. Nothing without a document.
    void UpdateRAWAdjust(MP_RAWADJUST_DATA values);
    // The image browser and the batch processing with 8/16-bit or 32-bit
    // output: each closes the open document first (after the save question)
    // and refuses in filter-plug-in mode.
    void exposureSeriesBrowse();
    void batchProcessing();
    void batchProcessingHDR32();

private:
    // Filter-plug-in mode refuses with the kind's text; otherwise the open
    // document is closed (false when the user kept it).
    bool closeDocumentForBatchWindow(int refusalKind);
    void runBatchProcessing(int hdrMode);
    // Runs the batch window modally in the given modes and takes back what
    // the user opened there.
    void runBatchWindow(int windowMode, int hdrMode);
    // Handed-over texts that wait for a modal window's end, and whether the
    // batch window is being run (from its show until its result is taken).
    QStringList m_listWaitingMessages;
    bool m_bBatchWindowRunning = false;
    // The road of a folder dropped on the window: the browser on that folder.
    void browseDroppedFolder(const QString &folder);

public:
    // @@end raw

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
    void showExifClicked();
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

    // An open-file dialog that leaves the remembered folder as it is (the
    // add-on dialogs); through the file-dialog seam when one is set.
    QString askForExistingFile(const QString &title, const QString &start, const QString &filter);

    // Timing line of one construction step: elapsed ms since start, " ms - ",
    // the step's name.
    static void writeTimingLine(double start, const char *step);
    // The file-dialog filters.
    void buildFileDialogFilters();
    // Reads the interface style from "stylecode.ini" in the per-user folder
    // and applies the window's style sheet.
    void applyStyleFromFolderSettings();
    // The creating functions of the constructor, one for each group of the
    // docks and tool windows, called in this order; each writes the timing
    // lines of its steps.
    void createUsageCounters();
    void createOptionsWindow();
    void createDocumentDocks();
    void createStartScreen();
    void createToolWindows();
    void createCompareAndTimelineDocks();
    void createEditingWindows();
    void createReportAndOutputWindows();
    // Offers the crash-recovery project when startText is empty and one was
    // left, then opens startText (or the accepted recovery project).
    void offerRecoveryAndOpen(QString startText);
    // The compare dock with the pictures it compares.
    void createCompareDock();
    // The main image preview as the window's central widget, with its
    // connections.
    void createImagePreview();
};

// The main window; set at the very start of its construction.
extern OrvMainWindow *g_pOrvMainWindow;
