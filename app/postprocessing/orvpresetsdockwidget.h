#pragma once
// The presets dock: every post-processing preset of the installation, of the
// installed add-ons and of the user as one tile (OrvPresetGroupBox) with a
// preview of the open image processed with it. The dock filters the tiles by
// category, keeps one preset as the applied one, renders the tile previews on
// a 20 ms GUI-thread timer (at most two per tick, only while visible) and
// stores its state and the user's unsaved preset changes with each project.
//
// Sources: orvpresetsdockwidget.cpp (construction, discovery, filter, layout,
// previews) and orvpresetsdockwidget_project.cpp (project state).

#include "app/frame/orvdockwidget.h"
#include "model/project.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QVector>
#include <QtWidgets/QPushButton>

#include <functional>

class CPostProcessing;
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
