#pragma once
// The batch window, which also serves as the image-folder browser.
//
// It scans a source folder, loads its pictures on worker threads (one load
// thread per file, started in batches), puts every picture into a row of its
// own series and shows a preview per row, computed in the GUI thread from
// requests a small thread posts. The main window runs it modally in window
// mode 0 (batch processing; HDR mode 1 offers the 32-bit output formats) or
// 1 (browser) and takes the files to open afterwards.
//
// The worker threads touch no widget: the load threads get the path and the
// rotation setting before they start and hand the picture back through
// finished(), which arrives queued in the GUI thread; the folder walk runs on
// a thread of its own, and a newer walk ends an older one.
//
// The concerns live in separate sources: orvbatchwindow.cpp (construction,
// controls, format list), orvbatchwindow_modes.cpp (window modes, showing and
// leaving, reset, target folder, processing choices),
// orvbatchwindow_scan.cpp (source reactions, scanning and loading),
// orvbatchwindow_rows.cpp (grouping and the row list),
// orvbatchwindow_previews.cpp (previews) and orvbatchwindow_run.cpp (the
// batch run, whose worker reads no control: orvbatchprocessthread.h).

#include "app/frame/orvdialogs.h"
#include "model/exposureseries.h"
#include "model/imagefile/imagefile.h"

#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QVarLengthArray>
#include <QtCore/QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class CExposureBatch;
class OrvBatchExposureWidget;
class OrvBatchPreviewsThread;
class OrvBatchProcessThread;
class OrvProgressThread;
struct FIBITMAP;
struct SBatchResult;
class OrvBatchScanThread;
class OrvExposureLabel;
class OrvOperatorDockWidget;
class OrvPresetsDockWidget;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QThread;
class QVBoxLayout;

namespace GUI {
class CComboBox;
class QLineEditExt;
} // namespace GUI

class OrvBatchWindow : public OrvInfoDialog
{
    Q_OBJECT

public:
    // What the window needs of the main window, filled by it; every entry
    // may be empty (a window built alone, as in tests).
    struct SHost
    {
        // The folder remembered under a key of the folder settings, and
        // remembering one (the whole path).
        std::function<QString(const QString &key)> folderFromSettings;
        std::function<void(const QString &path, const QString &key)> folderToSettings;
        // The main window's current height without its frame.
        std::function<int()> mainWindowHeight;
        // The checked state of the main window's show-info action.
        std::function<bool()> infoActionChecked;
        // Shows the RAW development options window, not modal.
        std::function<void()> showRawDevelopment;
        // The writer of the batch run's results, called on the process
        // thread: true when the file was written, else false with the
        // reason. Without it a result is reported as not saved.
        // makeResultWriter runs on the GUI thread at the start of a run and
        // gives a writer that keeps the save options of that moment and
        // reads no control.
        std::function<std::function<bool(const SBatchResult &result, QString *error)>()> makeResultWriter;
        // How many results that writer may save at once; above one it
        // takes the result's turn before it stages anything.
        int concurrentSaves = 1;
        // The ending a format's files are written under (".tif32" gives
        // ".tif"); without it the format's extension itself.
        std::function<QString(const QString &extension)> fileEnding;
        // Loads the effect textures the add-ons' operators need, unless they
        // are loaded (GUI thread, when the window is shown).
        std::function<void()> loadTextures;
        // Hands the engine the luminance weights of the options (GUI thread,
        // at the start of a run).
        std::function<void()> prepareRow;
    };

    // A folder dialog for tests: the folder chosen, or empty for a
    // cancelled dialog. Null (the default) shows the real dialog.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &title, const QString &start)>;
    static void SetFolderChooser(FolderChooser chooser);
    // For tests: a notice the window would show in a message box is handed
    // here instead (its text). Null (the default) shows the box.
    using MessageShown = std::function<void(const QString &text)>;
    static void SetMessageShown(MessageShown shown);
    // For tests: runs the row list's menu instead of showing it (the action
    // chosen, or null). Null (the default) shows the real menu.
    using ListMenuRunner = std::function<QAction *(const QList<QAction *> &actions)>;
    static void SetListMenuRunner(ListMenuRunner runner);

    // The quiet time after the last key press in the source line edit
    // before the typed folder is scanned.
    static constexpr int kTypedPathDelayMs = 400;

    OrvBatchWindow(QWidget *parent, OrvOperatorDockWidget *operatorDock, OrvPresetsDockWidget *presetsDock);
    ~OrvBatchWindow() override;

    void SetHost(SHost host) { m_Host = std::move(host); }

    // --- called by the main window (orvbatchwindow.cpp, _modes.cpp) ---
    void setWindowMode(int mode);
    void setHDRMode(int mode);
    int GetHDRMode() const { return m_iHDRMode; }
    void setDragDropFolder(const QString &folder) { m_strDragDropFolder = folder; }
    void FillFormatComboBox();
    void SetResortOptionsVisible();
    // The results taken after the window closed; each is empty afterwards.
    QStringList TakeFilesToOpen() { return std::exchange(m_listFilesToOpen, {}); }
    QVector<SExposure> TakeOpenAsProject() { return std::exchange(m_vecOpenAsProject, {}); }

    // --- rows (orvbatchwindow_rows.cpp) ---
    // The rows in creation order; a removed row leaves an empty slot.
    const QVarLengthArray<OrvBatchExposureWidget *, 256> &BatchExposures() const { return m_apBatchExposures; }
    OrvBatchExposureWidget *addBatchExposureSeries(CExposureBatch *exposure);
    bool appendToBatchExposureSeries(int index, CExposureBatch *exposure);
    void clearBatchExposures();
    void refreshBatchExposures();
    unsigned int getNumVisibleBatchExposures() const;
    // The grouping of one delivered picture (the window owns it from here).
    void GroupExposure(CExposureBatch *exposure, FIBITMAP *bitmap);

    // --- scanning and loading (orvbatchwindow_scan.cpp) ---
    void startImageLoading();
    bool startLoadThreads();
    void stopImageLoading();
    bool IsLoading() const { return m_bLoading; }
    const QVector<QThread *> &LoadThreads() const { return m_vecLoadThreads; }
    // The files the status line names as not loaded, with their reasons.
    const QStringList &SkippedFiles() const { return m_listSkippedFiles; }

    // --- previews (orvbatchwindow_previews.cpp) ---
    void startPreviewCalculation(int first, int second, bool withFusion);
    void stopPreviewCalculation();
    void clearPreviewLabel();
    bool PreviewsReady() const { return m_bPreviewsReady; }
    // The running or last run; null when stopped.
    OrvBatchPreviewsThread *PreviewsThread() const { return m_pPreviewsThread; }
    // Whether that run recomputes the fusion.
    bool PreviewWithHDR() const { return m_bPreviewWithHDR; }

    // --- showing and leaving (orvbatchwindow_modes.cpp) ---
    void DoShowBatchWindowActions();
    void DoLeaveBatchWindowActions();

    // --- the batch run (orvbatchwindow_run.cpp) ---
    // Null while no run is on.
    OrvBatchProcessThread *ProcessThread() const { return m_pProcessThread; }
    OrvProgressThread *ProgressThread() const { return m_pProgressThread; }
    // The files the last run wrote, and the ones it failed to write with
    // their reasons.
    const QStringList &SavedFiles() const { return m_listSavedFiles; }
    const QStringList &FailedFiles() const { return m_listFailedFiles; }

    // What the window has done so far: scans started, walks a newer scan
    // ended before they were through, preview runs concluded.
    struct SCounts
    {
        unsigned int scans = 0;
        unsigned int endedWalks = 0;
        unsigned int concludedPreviewRuns = 0;
    };
    const SCounts &Counts() const { return m_Counts; }

    // Static members shared by the rows.
    static QLabel *s_pPreviewLabel;
    static OrvExposureLabel *s_pCurrentExposureLabel;
    static bool s_bContextMenuOpen;
    static OrvBatchExposureWidget *s_pCurrentlyCutBatchExposure;
    static OrvExposureLabel *s_pCurrentlyCutExposureLabel;
    static unsigned int s_uiCurrentPPPresetIdx;

    // The controls, in the order of the window's groups.
    GUI::QLineEditExt *SourceLineEdit() const { return m_pSourceLineEdit; }
    QPushButton *SourceButton() const { return m_pSourceButton; }
    GUI::CComboBox *MatchModeComboBox() const { return m_pMatchModeComboBox; }
    QCheckBox *RecursiveCheckBox() const { return m_pRecursiveCheckBox; }
    QGroupBox *OutputGroupBox() const { return m_pOutputGroupBox; }
    GUI::QLineEditExt *TargetLineEdit() const { return m_pTargetLineEdit; }
    QPushButton *TargetButton() const { return m_pTargetButton; }
    GUI::CComboBox *FormatComboBox() const { return m_pFormatComboBox; }
    QCheckBox *ResortOnlyCheckBox() const { return m_pResortOnlyCheckBox; }
    GUI::QLineEditExt *ResortMaskLineEdit() const { return m_pResortMaskLineEdit; }
    QPushButton *ResortMaskDefaultButton() const { return m_pResortMaskDefaultButton; }
    QCheckBox *DeleteOriginalsCheckBox() const { return m_pDeleteOriginalsCheckBox; }
    QCheckBox *SubfolderPerSeriesCheckBox() const { return m_pSubfolderPerSeriesCheckBox; }
    GUI::CComboBox *ExtensionComboBox() const { return m_pExtensionComboBox; }
    GUI::QLineEditExt *TextFilterLineEdit() const { return m_pTextFilterLineEdit; }
    QGroupBox *ProcessingGroupBox() const { return m_pProcessingGroupBox; }
    GUI::CComboBox *OperatorComboBox() const { return m_pOperatorComboBox; }
    QCheckBox *PanoramaCheckBox() const { return m_pPanoramaCheckBox; }
    GUI::CComboBox *SharpenComboBox() const { return m_pSharpenComboBox; }
    GUI::CComboBox *PresetComboBox() const { return m_pPresetComboBox; }
    QGroupBox *SeriesGroupBox() const { return m_pSeriesGroupBox; }
    QScrollArea *SeriesScrollArea() const { return m_pSeriesScrollArea; }
    QWidget *SeriesWidget() const { return m_pSeriesWidget; }
    QVBoxLayout *SeriesLayout() const { return m_pSeriesLayout; }
    QLabel *StatusLabel() const { return m_pStatusLabel; }
    QProgressBar *ProgressBar() const { return m_pProgressBar; }
    QPushButton *DefaultButton() const { return m_pDefaultButton; }
    QPushButton *CancelButton() const { return m_pCancelButton; }
    QPushButton *StartButton() const { return m_pStartButton; }
    QPushButton *CloseBrowserButton() const { return m_pCloseBrowserButton; }

public slots:
    // Source controls.
    void pathChanged(const QString &unused);
    void selectSource();
    void recursiveClicked();
    void extensionSelected(int index);
    void matchModeSelected(int index);
    void filterTextChanged();
    void resetFilterClicked();
    void reloadClicked();
    void loadThreadFinished();
    // The batch run (orvbatchwindow_run.cpp).
    void startClicked();
    void startBatchProcess();
    void progressCancelRequested();
    void batchProcessFinished();
    void stopClicked();
    // Series editing (orvbatchwindow_edit.cpp): unchecks, hides and
    // empties the row in a slot; the rows' menu wishes.
    void disableBatchExposure(quint32 index);
    void contextMenuRemoveSeries();
    void contextMenuCutExposure(OrvExposureLabel *label);
    void contextMenuPasteExposure();
    void contextCreateNewSeries(OrvExposureLabel *label);
    void contextMenuRemoveExposure(OrvExposureLabel *label);
    void allActiveClicked();
    void allInactiveClicked();
    // The rename-only mode (orvbatchwindow_resort.cpp).
    void resortOnlyClicked();
    void resortMaskLineEditTextChanged();
    void resortMaskResetButtonClicked();
    void resortMaskDefaultButtonClicked();
    // Rows: the row asks to be opened as the new document; the window
    // closes 5 ms later.
    void contextMenuOpenSeriesAsProject();
    // Previews.
    void calculatePreview(quint32 index, quint32 runId);
    void previewsThreadFinished();
    // Modes and the processing group.
    void cancelClicked();
    void defaultClicked();
    void selectTarget();
    void operatorSelected(int index);
    void presetSelected(int index);
    void sharpenSelected(int index);
    void optimizerModeClicked();
    void panoramaModeClicked();
    void rawDevelopmentClosed();
    void prepare();
    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The row list's menu in batch mode: check or uncheck all rows.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The options' preview flag off for a run's full-size rows and back as
    // it was; each once, on the GUI thread.
    void BeginFullSize();
    void EndFullSize();
    void BuildSourceGroup(QVBoxLayout *column, QHBoxLayout *top);
    void BuildOutputGroup(QHBoxLayout *top);
    void BuildFilterGroup(QVBoxLayout *column);
    void BuildProcessingGroup(QVBoxLayout *column);
    void BuildSeriesGroup(QVBoxLayout *column);
    void BuildButtonRow(QVBoxLayout *column);
    // The status line: text, and when list is not empty a second line,
    // listFormat with its entries for "%1". Each line is elided to the
    // window's width; the tooltip holds it all, one entry a line. The log
    // has the entries as they come.
    void SetStatus(const QString &text, const QString &listFormat = QString(), const QStringList &list = {});
    void ShowElidedStatus();
    // The slot of a row, or -1.
    int SlotOf(const QObject *row) const;
    void UpdateSeriesTitle();
    // Clears the cut state when its picture belongs to row.
    void ClearCutStateOf(const OrvBatchExposureWidget *row);
    // The copy pass of the rename-only mode over the rows (checked state and
    // title of each slot taken at the start); ends the batch.
    void runResortPass(const QVector<bool> &checked, const QStringList &titles);
    // The status text with the files that did not load named below it.
    void ShowStatusWithSkippedFiles(const QString &text);
    void rescan();
    // Reacts to the source line edit: a typed text waits for quiet.
    void sourceTextEdited();
    // Ends the walk of the source folder that is running, if any.
    void endScanWalk();
    // The walk of the source folder has ended.
    void scanThreadFinished();
    // Continues a scan with the list of its walk.
    void continueImageLoading(const QStringList &files);
    QString ChooseFolder(const QString &title, const QString &start);
    QString RememberedFolder() const;

    static MessageShown s_fnMessageShown;
    static ListMenuRunner s_fnListMenuRunner;

    SHost m_Host;
    // Results read by the main window after the window closed.
    QStringList m_listFilesToOpen;
    QVector<SExposure> m_vecOpenAsProject;

    OrvOperatorDockWidget *m_pOperatorDock = nullptr;
    OrvPresetsDockWidget *m_pPresetsDock = nullptr;
    QString m_strSavedInfoText;
    int m_iSavedPanoramaMode = 0;
    int m_iSavedShowExecuteKernelOutput = 0;
    int m_iSavedStructureType = 0;
    int m_iSavedTonemappingMultipleMode = 0;
    QString m_strSeriesTitle;
    QVarLengthArray<OrvBatchExposureWidget *, 256> m_apBatchExposures;
    bool m_bStartRequested = false;
    QString m_strDragDropFolder;
    OrvBatchPreviewsThread *m_pPreviewsThread = nullptr;
    bool m_bPreviewsReady = false;
    int m_iPreviewSeries1 = -1;
    int m_iPreviewSeries2 = -1;
    QRecursiveMutex m_mutex;
    bool m_bPreviewWithHDR = true;
    int m_iWindowMode = 0;
    int m_iHDRMode = 0;
    // Set by the cancel of the progress window, read by the process thread.
    std::shared_ptr<std::atomic<bool>> m_pCancelRequested = std::make_shared<std::atomic<bool>>(false);
    OrvProgressThread *m_pProgressThread = nullptr;
    OrvBatchProcessThread *m_pProcessThread = nullptr;
    // The files the last run wrote, and the ones it failed to write with
    // their reasons.
    QStringList m_listSavedFiles;
    QStringList m_listFailedFiles;
    // The rows the last run was to handle and its target folder, for the
    // status line at its end.
    int m_iRunTotal = 0;
    QString m_strRunTarget;

    // Loading state.
    QString m_strSourcePath;
    bool m_bLoading = false;
    QVector<QThread *> m_vecLoadThreads;
    unsigned int m_uiLoadedCount = 0;
    unsigned int m_uiRunningCount = 0;
    QString m_strLastFilterText;

    // Controls.
    GUI::QLineEditExt *m_pSourceLineEdit = nullptr;
    QPushButton *m_pSourceButton = nullptr;
    GUI::CComboBox *m_pMatchModeComboBox = nullptr;
    QCheckBox *m_pRecursiveCheckBox = nullptr;
    QGroupBox *m_pSourceGroupBox = nullptr;
    QGroupBox *m_pOutputGroupBox = nullptr;
    GUI::QLineEditExt *m_pTargetLineEdit = nullptr;
    QPushButton *m_pTargetButton = nullptr;
    QLabel *m_pFormatLabel = nullptr;
    GUI::CComboBox *m_pFormatComboBox = nullptr;
    QLabel *m_pResortOnlyIndentLabel = nullptr;
    QCheckBox *m_pResortOnlyCheckBox = nullptr;
    QLabel *m_pResortMaskLabel = nullptr;
    GUI::QLineEditExt *m_pResortMaskLineEdit = nullptr;
    QPushButton *m_pResortMaskResetButton = nullptr;
    QPushButton *m_pResortMaskDefaultButton = nullptr;
    QLabel *m_pDeleteOriginalsIndentLabel = nullptr;
    QCheckBox *m_pDeleteOriginalsCheckBox = nullptr;
    QLabel *m_pSubfolderIndentLabel = nullptr;
    QCheckBox *m_pSubfolderPerSeriesCheckBox = nullptr;
    QGroupBox *m_pFilterGroupBox = nullptr;
    GUI::CComboBox *m_pExtensionComboBox = nullptr;
    GUI::QLineEditExt *m_pTextFilterLineEdit = nullptr;
    QPushButton *m_pResetFilterButton = nullptr;
    QGroupBox *m_pProcessingGroupBox = nullptr;
    GUI::CComboBox *m_pOperatorComboBox = nullptr;
    QCheckBox *m_pPanoramaCheckBox = nullptr;
    GUI::CComboBox *m_pSharpenComboBox = nullptr;
    QLabel *m_pPresetLabel = nullptr;
    GUI::CComboBox *m_pPresetComboBox = nullptr;
    QCheckBox *m_pOptimizerCheckBox = nullptr;
    QGroupBox *m_pSeriesGroupBox = nullptr;
    QScrollArea *m_pSeriesScrollArea = nullptr;
    QWidget *m_pSeriesWidget = nullptr;
    QVBoxLayout *m_pSeriesLayout = nullptr;
    QLabel *m_pStatusLabel = nullptr;
    QProgressBar *m_pProgressBar = nullptr;
    QPushButton *m_pDefaultButton = nullptr;
    QPushButton *m_pCancelButton = nullptr;
    QPushButton *m_pStartButton = nullptr;
    QPushButton *m_pCloseBrowserButton = nullptr;

    QTimer m_TypedPathTimer;
    std::shared_ptr<std::atomic<unsigned int>> m_pScanGeneration;
    OrvBatchScanThread *m_pScanThread = nullptr;
    QVector<OrvBatchScanThread *> m_vecEndedScans;
    QStringList m_listSkippedFiles;
    unsigned int m_uiPreviewRunId = 0;
    bool m_bCalculatingPreview = false;
    bool m_bLeft = true;
    SCounts m_Counts;
    bool m_bSavedUsePreviewBuffers = true;
    bool m_bFullSizeRun = false;
    bool m_bPreviewFlagBeforeRun = true;
    // The status line as it would read with room enough.
    QString m_strStatusText;
};
