#pragma once
// The presets dock: every post-processing preset of the installation, of the
// installed add-ons and of the user as one tile (OrvPresetGroupBox) with a
// preview of the open image processed with it. The dock filters the tiles by
// category, keeps one preset as the applied one, renders the tile previews on
// a 20 ms GUI-thread timer (at most two per tick, only while visible) and
// stores its state and the user's unsaved preset changes with each project.
//
// Sources: orvpresetsdockwidget.cpp (construction, discovery, filter, layout,
// previews), orvpresetsdockwidget_project.cpp (project state),
// orvpresetsdockwidget_files.cpp (new, copied, deleted, moved, imported and
// exported preset files) and orvpresetsdockwidget_gallery.cpp (the gallery
// and the preset browser, which render every visible preset).

#include "app/frame/orvdockwidget.h"
#include "model/project/project.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QVector>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <functional>
#include <utility>

class CPostProcessing;
class OrvAlgorithmBrowser;
class OrvPresetGroupBox;
class QGridLayout;
class QResizeEvent;
class QScrollArea;
class QShowEvent;

// A category button: the category key it filters for and its display text.
class _QPushButton : public QPushButton
{
    Q_OBJECT

public:
    _QPushButton(const QString &text, const QString &category, QWidget *parent = nullptr);
    ~_QPushButton() override = default;

    QString m_strCategory;
    QString m_strText;
};

class OrvPresetsDockWidget : public OrvDockWidget, public IProject
{
    Q_OBJECT

public:
    static constexpr int kPreviewIntervalMs = 20;
    static constexpr int kStopWaitMs = 2000;
    static constexpr int kFilterButtonCount = 8;
    static constexpr int kPresetFileVersion = 3;
    static constexpr int kDockWidth = 312;

    OrvPresetsDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags = {});
    ~OrvPresetsDockWidget() override;

    // ---- where presets are found (seams for tests and the add-on table) ----
    // The installation's preset folder (ending in "/"); empty restores the
    // folder "settings" beside the program's folder.
    static void SetSystemPresetFolder(const QString &folder);
    static QString SystemPresetFolder();
    // The add-ons that contribute presets: valid(i) and the preset prefix of
    // add-on i (0..127). Unset: no add-on contributes.
    struct SAddonPresetSource
    {
        std::function<bool(int)> isValid;
        std::function<QString(int)> presetPrefix;
        QString userFolder; // the per-user folder, ending in "/"
    };
    static void SetAddonPresetSource(SAddonPresetSource source);
    // Called instead of ending the process when no system preset exists
    // (after the message box); unset: the box, then exit code -1.
    using FatalHandler = std::function<void(const QString &title, const QString &text)>;
    static void SetFatalHandler(FatalHandler handler);

    // ---- what the dock asks of the main window, which sets it ----
    struct SHost
    {
        // The folder remembered under "lastDialogPath"; may be stale.
        std::function<QString()> lastDialogPath;
        // Each buffer getter writes width and height; null and 0 x 0 when
        // there is no buffer.
        std::function<unsigned short *(int *width, int *height)> resultBuffer;
        std::function<unsigned short *(int *width, int *height)> masterBuffer;
        // Writes a 16-bit RGB picture as a JPEG of quality 100 without
        // metadata; false when nothing was written.
        std::function<bool(const QString &path, unsigned short *buffer, int width, int height)> saveJpeg;
        // Switches the preview mode over the way the image preview's button does.
        std::function<void()> togglePreviewMode;
        std::function<OrvAlgorithmBrowser *()> algorithmBrowser;
        // The maker's web site for the gallery page's footer.
        std::function<QString()> makerWebSite;
    };
    void SetHost(SHost host) { m_Host = std::move(host); }
    const SHost &Host() const { return m_Host; }
    // Replaces the dock's message boxes (tests): gets the icon, title and
    // text and answers true for "Ja". Empty restores the boxes.
    using MessageHook = std::function<bool(QMessageBox::Icon icon, const QString &title, const QString &text)>;
    static void SetMessageHook(MessageHook hook);

    // ---- preset files ----
    // The per-user folder: home folder + "/Acutix Pro/".
    static QString UserPresetFolder();
    // The next user preset file: the number after the last user file in
    // name order, and from there the first whose file does not exist.
    QString createNewPresetFilePath();
    // Appends a selected tile for an existing preset file.
    void createNewPresetFromFilePath(const QString &path);
    enum EImportCheck
    {
        eIMPORTABLE = 0,
        eNO_TIMESTAMP = 1,
        eNO_DISPLAYNAME = 2,
        eNO_CATEGORY = 3,
        eINCOMPATIBLE = 4,
        eALREADY_PRESENT = 5,
        eADDON = 6,
    };
    int CheckSettingsImportable(const QString &path);

    // ---- gallery ----
    // A preset name or category caption as a file name: separators, reserved
    // and control characters replaced, leading dots replaced, bounded length.
    static QString GalleryFileName(const QString &name);
    struct SGalleryPage
    {
        QString title;          // product title
        QString category;       // the category caption (K)
        QString pictureFolder;  // relative, "images/" + file name of K + "/"
        QStringList pictures;   // file names; the master picture first
        QString cameraModel;
        int iso = 0;
        QString date;           // the footer's date text
        QString makerWebSite;
        QString version;        // "V1.19.02653"
    };
    // The gallery page's text; every text escaped, every address encoded.
    static QString GalleryPageText(const SGalleryPage &page);

    // ---- operations ----
    void LabelClicked(OrvPresetGroupBox *pPresetGroupBox);
    void CreateAllPreviews(bool bDeferred);
    void StopAllPreviews();
    void ClearAllPreviews();
    void ResetAllPresets();
    void SetAllStructureData(int type, float v1, float v2, float v3, float v4, float v5, bool on, int colour1,
                             int colour2, int colour3, int colour4);
    void SetAllFilmTypes(int filmType);
    void SetAllGreyScale(float colour, float saturation);
    OrvPresetGroupBox *GetPresetGroupBox(unsigned int i) const;
    OrvPresetGroupBox *GetSelectedPresetGroupBox() const;
    int GetPresetGroupBoxCount() const { return m_PresetGroupBoxes.size(); }
    QString GetActiveCategoryName() const;
    OrvPresetGroupBox *CreateOrvPresetGroupBox(const QString &path, bool editable);
    void ScrollToActivePreset();
    void SelectFirstVisiblePreset();
    void ScrollToEnd();
    void ReLayout();
    void EnableFilterButtons();
    void UpdateFilterButtonsTexts();
    void SetDynamicStyleSheets();
    void GetInfoText(QString &text) override;

    // Project state. SaveProject returns false when a preset copy could not
    // be written; the project's keys and earlier copies then stay.
    bool SaveProject(CIniFile &project, const QString &folder) const override;
    void LoadProject(const CIniFile &project, const QString &folder) override;
    // What the last LoadProject could not restore: the names of the presets
    // whose copy could not be read (their tiles keep their own settings, and
    // the copies stay in the data folder for the next save), and the
    // kernels of operators the program does not know, each once (kept in
    // their presets and written back with them).
    const QStringList &ProjectPresetsNotRestored() const { return m_ProjectPresetsNotRestored; }
    const QStringList &ProjectUnknownKernels() const { return m_ProjectUnknownKernels; }
    // The message for the user about both; empty when all was restored.
    QString ProjectLoadReport() const;

    // For tests and the timer-stop scope.
    QTimer &PreviewTimer() { return m_PreviewTimer; }
    int PreviewsRunning() const { return m_iPreviewsRunning; }
    // Some tile's picture is still to be rendered.
    bool HasPendingPreview() const;
    _QPushButton *FilterButton(int i) const { return m_FilterButtons.value(i); }
    QScrollArea *TileArea() const { return m_pScrollArea; }

    QWidget *m_pTitleWidget = nullptr;
    QVector<_QPushButton *> m_FilterButtons;
    QList<QString> m_FilterButtonTexts;
    QScrollArea *m_pScrollArea = nullptr;
    QGridLayout *m_pGridLayout = nullptr;
    QVector<OrvPresetGroupBox *> m_PresetGroupBoxes;
    QStringList m_ProjectPresetsNotRestored;
    QStringList m_ProjectUnknownKernels;
    // File names of the unreadable copies in the data folder, kept by saves.
    QStringList m_UnreadableProjectCopies;
    int m_iPendingScrollVer = -1;
    int m_iPendingScrollHor = -1;
    QString m_strInfoText;
    bool m_bAutoSelect = true;
    QTimer m_PreviewTimer;
    int m_iPreviewsRunning = 0;
    // Set when StopAllPreviews is reached from inside a running preview: the
    // running preview ends its tick without rendering more.
    bool m_bStopRequested = false;

signals:
    void updatePostProcessing(CPostProcessing *pPostProcessing, OrvPresetGroupBox *pPresetGroupBox);
    void updatePostProcessing(CPostProcessing *pPostProcessing, OrvPresetGroupBox *pPresetGroupBox, bool bPreview);
    void combineClicked();

public slots:
    void resetLabelHighlights();
    void resetCalculatedStates();
    void labelClicked(OrvPresetGroupBox *pPresetGroupBox);
    void favouritePresetClicked(OrvPresetGroupBox *pPresetGroupBox);
    void combineButtonClicked();
    void setAllVisibleStates();
    void filterButtonClicked();
    void copyPresetClicked(OrvPresetGroupBox *pPresetGroupBox, QString DisplayName);
    void deletePresetClicked(OrvPresetGroupBox *pPresetGroupBox);
    void movePresetUpClicked(OrvPresetGroupBox *pPresetGroupBox);
    void movePresetDownClicked(OrvPresetGroupBox *pPresetGroupBox);
    void importButtonClicked();
    void exportButtonClicked();
    void galleryButtonClicked();
    void presetBrowserButtonClicked();

private slots:
    void createOnePreview();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *CreateTitleWidget();
    _QPushButton *CreateCategoryButton(QWidget *parent, const QString &text, const QString &category, int height);
    // Lists the files of folder matching filter, files only, plain name order.
    static QStringList PresetFilesIn(const QString &folder, const QString &filter);
    // The tile whose picture is highlighted, the last one where several are;
    // -1 when none is.
    int SelectedTileIndex() const;
    // Exchanges the tiles at i and j (two user presets) with their files.
    void ExchangePresets(int i, int j);
    // The folder the import and export dialogs start in.
    QString PresetDialogFolder() const;
    bool Ask(const QString &title, const QString &text);
    void Inform(QMessageBox::Icon icon, const QString &title, const QString &text, bool richText = false);
    // Switches the preview mode back when it differs from wanted.
    void RestorePreviewMode(bool wanted);

    SHost m_Host;
};

// The one presets dock; set at the end of its construction.
extern OrvPresetsDockWidget *g_pOrvPresetsDockWidget;

// Stops the preset-preview timer for the outermost of nested scopes and
// restarts it with 20 ms when that scope ends. GUI thread only.
class OrvPresetTimerStopHelper
{
public:
    OrvPresetTimerStopHelper();
    ~OrvPresetTimerStopHelper();
    OrvPresetTimerStopHelper(const OrvPresetTimerStopHelper &) = delete;
    OrvPresetTimerStopHelper &operator=(const OrvPresetTimerStopHelper &) = delete;

    static unsigned int m_uiRefCnt;
};
