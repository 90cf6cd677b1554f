#pragma once
// The operator dock: the fusion (HDR) operator that merges the exposure
// series, its parameters, the HDR presets and the settings around the merge.
//
// The operators and their sliders come from the built-in definition file
// ":/operators/HDROperators.xml"; the presets from the fixed table HDRpresets.
// Worker threads (batch processing) never touch the widgets: the dock keeps a
// plain copy of the selected kernel name and parameter block, refreshed on
// the GUI thread whenever the choice or a value changes, and hands that copy
// to every other thread.
//
// The sources: orvoperatordockwidget.cpp (definition file and widgets),
// orvoperatordockwidget_presets.cpp (operator choice, parameters, presets),
// orvoperatordockwidget_extras.cpp (deghosting and its twin in the RAW
// development settings, HDR dynamics, depth map, export area, project keys).

#include "app/raw/orvrawdevelopmentwindow.h"
#include "app/frame/orvdockwidget.h"
#include "app/operatordock/operatorsnapshot.h"
#include "app/postprocessing/exportarea.h"
#include "model/project/project.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtWidgets/QListWidget>

#include <array>
#include <mutex>
#include <vector>

class OrvSlider;
class QAction;
class QCheckBox;
class QContextMenuEvent;
class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace GUI {
class CComboBox;
}

// The operator list of the dock with a context menu that resets the operator
// under the mouse.
class _QListWidgetWithContextMenu : public QListWidget
{
    Q_OBJECT

public:
    explicit _QListWidgetWithContextMenu(QWidget *pParent = nullptr);
    ~_QListWidgetWithContextMenu() override = default;

    // The menu entry "zurücksetzen"; a child of the list.
    QAction *m_pResetAction = nullptr;
    // The item the menu was last opened on (null on empty space); not owned.
    QListWidgetItem *m_pContextItem = nullptr;

    // For tests: replaces running the menu; the hook gets the menu's actions
    // instead of the menu being shown.
    using MenuRunner = void (*)(const QList<QAction *> &actions);
    static void SetMenuRunner(MenuRunner runner);

signals:
    void itemContextResetClicked(QListWidgetItem *pItem);

protected:
    void contextMenuEvent(QContextMenuEvent *pEvent) override;

private slots:
    void contextClick();
};

// The HDR presets: row 0 is "no preset"; rows 1 to 78 hold the operator row
// (a whole number) and the fractions of parameter slots 0 to 4.
inline constexpr int kHDRPresetRows = 79;
inline constexpr int kHDRPresetColumns = 6;
extern const float HDRpresets[kHDRPresetRows][kHDRPresetColumns];
// Text IDs of table rows 1 to 78 (index r - 1), context OrvOperatorDockWidget.
extern const char *const HDRpresetTextIds[kHDRPresetRows - 1];

// One slider of an operator, as the definition file describes it. Texts are
// the untranslated source texts.
struct SFusionSliderDefinition
{
    int iSlot = 0;
    QString strName;
    QString strLow;
    QString strHigh;
    QString strUnit;
    QString strStyle;
    QString strTooltip;
    int iMin = 0;
    int iMax = 0;
    float fDefault = 0.0f;
    unsigned int uiGrating = 0;
};

// One accepted operator; its sliders in layout order.
struct SFusionOperatorDefinition
{
    QString strName;
    QString strKernel;
    std::vector<SFusionSliderDefinition> vecSliders;
};

// Reads a definition file. A file that cannot be parsed prints the error
// line and yields no operators (bParsed false).
std::vector<SFusionOperatorDefinition> ParseFusionOperatorDefinitions(const QByteArray &data, bool *pbParsed = nullptr);

class OrvOperatorDockWidget : public OrvDockWidget, public IProject, public IRawDevelopmentDeGhostPeer
{
    Q_OBJECT

public:
    OrvOperatorDockWidget(const QString &title, QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~OrvOperatorDockWidget() override;

    void GetInfoText(QString &text) override;

    // The kernel name of the current operator (empty without operators).
    QString GetKernelName() const;
    // Writes the 11 x 256 parameter block to values: row k's first float is
    // slot k's fraction, everything else 0. On the GUI thread from the
    // sliders, on any other thread from the copy.
    void GetParameterValues(float *values) const;
    // The copy for worker threads; safe from any thread.
    SOperatorSnapshot Snapshot() const;
    // Takes the copy anew from the widgets; GUI thread only. Code that sets
    // the sliders or the operator row from outside calls it afterwards.
    void RefreshSnapshot();

    void ResetAllValues();
    void ResetPreset();
    // The depth-map controls of a new document: group hidden, smoothing at
    // its centre, not inverted; nothing is re-merged.
    void ResetDepthmapControls();
    // The contrast line of the HDR result; nothing without a series.
    void UpdateHDRContrastLabel();
    QLabel *HDRContrastLabel() const { return m_pHDRContrastLabel; }

    // --- orvoperatordockwidget_extras.cpp ---
    // Takes the six deghost values from the RAW development settings (the
    // values the RAW development window publishes) without telling anyone.
    void SetDeGhostValuesFromRAWDevelopment() override;
    // The six deghost values as the RAW development window takes them.
    SDeGhostValues GetDeGhostValues() const override;
    // The local method is chosen only while the group and local mode are on.
    void SetDeGhostComboBoxTypeDisabledState();
    // Draws the curve of the HDR-dynamics fraction.
    void UpdateHDRSigmoidLabel();
    // Sets the HDR dynamics from the merged result's mean luminance L as
    // (1 - L)^power, measuring again after each merge until L settles.
    void optimizeSigmoidByValue(float power);
    // The depth-map group stays as built whatever is asked.
    void SetDepthmapGroupboxVisible(bool visible);
    // The four export buttons, first in the content layout and hidden.
    void InitializeExportArea();
    void SetExportAreaByImportApplication(const QString &application, const QString &pluginType);
    // The export buttons in the current style (green, the cancel button red).
    void SetDynamicStylesheets();
    // The keys "OperatorDock/..." of the project file.
    bool SaveProject(CIniFile &project, const QString &folder) const override;
    void LoadProject(const CIniFile &project, const QString &folder) override;

    QGroupBox *DeGhostGroupBox() const { return m_pDeGhostGroupBox; }
    QCheckBox *DeGhostLocalCheckBox() const { return m_pDeGhostLocalCheckBox; }
    GUI::CComboBox *DeGhostLocalComboBox() const { return m_pDeGhostLocalComboBox; }
    OrvSlider *DeGhostBlendSlider() const { return m_pDeGhostBlendSlider; }
    OrvSlider *DeGhostSlider() const { return m_pDeGhostSlider; }
    QCheckBox *DeGhostPanoramaCheckBox() const { return m_pDeGhostPanoramaCheckBox; }
    QLabel *HDRSigmoidLabel() const { return m_pHDRSigmoidLabel; }
    QGroupBox *HDRDynamicsGroupBox() const { return m_pHDRDynamicsGroupBox; }
    QPushButton *SigmoidDarkButton() const { return m_pSigmoidDarkButton; }
    QPushButton *SigmoidOptimalButton() const { return m_pSigmoidOptimalButton; }
    QPushButton *SigmoidBrightButton() const { return m_pSigmoidBrightButton; }
    QPushButton *DepthmapSaveButton() const { return m_pDepthmapSaveButton; }
    ExportArea::Buttons ExportButtons() const
    {
        return {m_pExportLRButton, m_pExportPSButton, m_pExportPSEButton, m_pExportCancelButton};
    }
    // How many passes the last optimisation made.
    int LastOptimizationPasses() const { return m_iLastOptimizationPasses; }
    void SetOperatorStackedWidgetStylesheet();
    void SetHdrFusionButtonState();

    // Access for the batch window, the project keys and tests.
    GUI::CComboBox *PresetComboBox() const { return m_pPresetComboBox; }
    GUI::CComboBox *SmoothingComboBox() const { return m_pSmoothingComboBox; }
    GUI::CComboBox *FusionComboBox() const { return m_pFusionComboBox; }
    GUI::CComboBox *FusionMetricComboBox() const { return m_pFusionMetricComboBox; }
    _QListWidgetWithContextMenu *OperatorListWidget() const { return m_pOperatorListWidget; }
    QStackedWidget *OperatorStackedWidget() const { return m_pOperatorStackedWidget; }
    QGroupBox *OperatorGroupBox() const { return m_pOperatorGroupBox; }
    QGroupBox *SmoothingGroupBox() const { return m_pSmoothingGroupBox; }
    QGroupBox *PresetGroupBox() const { return m_pPresetGroupBox; }
    QPushButton *HDRMode1Button() const { return m_pHDRMode1Button; }
    QPushButton *HDRMode2Button() const { return m_pHDRMode2Button; }
    OrvSlider *SigmoidSlider() const { return m_pSigmoidSlider; }
    OrvSlider *DepthmapSmoothSlider() const { return m_pDepthmapSmoothSlider; }
    QPushButton *DepthmapInvertButton() const { return m_pDepthmapInvertButton; }
    QGroupBox *DepthmapGroupBox() const { return m_pDepthmapGroupBox; }
    // The slider of slot iSlot of operator row uiRow, or null.
    OrvSlider *ParameterSlider(unsigned int uiRow, int iSlot) const;
    unsigned int OperatorAmount() const { return m_uiHDRAlgorithmAmount; }

    // For tests: the definition file read by docks built from now on; an
    // empty path returns to the built-in resource.
    static void SetDefinitionFilePath(const QString &path);

signals:
    void operatorUpdated();
    void operatorUpdatedForced();
    // The main window's deghost operations: recompute the deghost weights
    // (and merge when asked), clear the manual weights (and merge when
    // asked), merge again with the blend in force.
    void deGhostFull(bool merge);
    void deGhostErase(bool merge);
    void deGhostHDROnly();
    // Saving the series' depth map, asked of the main window.
    void saveDepthMap();

public slots:
    void hdrFusionButtonClicked();
    void fusionMetricComboBoxIndexChanged(int index);
    void fusionComboBoxIndexChanged(int index);
    void comboBoxIndexChanged(int index);

private slots:
    void operatorSelected(int row);
    void parameterSliderValueChanged();
    void bwCheckBoxChanged();
    void itemDoubleClicked(QListWidgetItem *pItem);
    void listItemEntered(QListWidgetItem *pItem);
    void smoothingSelected(int index);

    // orvoperatordockwidget_extras.cpp
    void deGhostGroupBoxClicked();
    void deGhostLocalCheckBoxClicked();
    void deGhostLocalComboBoxIndexChanged(int index);
    void deGhostSliderValueChanged();
    void deGhostPanoramaCheckBoxClicked();
    void deGhostBlendSliderValueChanged();
    void sigmoidSliderValueChanged();
    void sigmoidDarkButtonClicked();
    void sigmoidOptimalButtonClicked();
    void sigmoidBrightButtonClicked();
    void depthmapSmoothSliderValueChanged();
    void depthmapInvertButtonClicked();
    void depthmapSaveButtonClicked();
    void exportLRButtonClicked();
    void exportPSButtonClicked();
    void exportPSEButtonClicked();
    void exportCancelButtonClicked();

private:
    using SliderRow = std::array<OrvSlider *, kOperatorParameterSlots>;

    void BuildFusionGroup();
    void BuildOperatorPages(const std::vector<SFusionOperatorDefinition> &operators);
    void BuildDeGhostGroup();
    void BuildDepthmapGroup();
    void BuildHDRDynamicsGroup();
    void ConnectToParent(QWidget *pParent);
    void ConnectExtras();
    // Copies the dock's deghost values to their twins in the RAW development
    // settings, which the series' deghosting reads.
    void MirrorDeGhostToRAWDevelopment() const;
    // Asks a safety question of the deghost group; true for "Ja".
    bool AskDeGhostQuestion(const QString &title, const QString &text);

    bool IsChangedToPreset() const;
    void ResetValues(unsigned int uiRow);
    void updateSmoothingComboBox();
    void PresetFallBack();
    void FillParameterValues(float *values) const;

    QGroupBox *m_pPresetGroupBox = nullptr;
    GUI::CComboBox *m_pPresetComboBox = nullptr;
    _QListWidgetWithContextMenu *m_pOperatorListWidget = nullptr;
    QGroupBox *m_pSmoothingGroupBox = nullptr;
    GUI::CComboBox *m_pSmoothingComboBox = nullptr;
    QGroupBox *m_pOperatorGroupBox = nullptr;
    QStackedWidget *m_pOperatorStackedWidget = nullptr;
    // One row per operator row; the sliders belong to their pages.
    std::vector<SliderRow> m_pppParameterSliders;
    QPushButton *m_pExportLRButton = nullptr;
    QPushButton *m_pExportPSButton = nullptr;
    QPushButton *m_pExportPSEButton = nullptr;
    QPushButton *m_pExportCancelButton = nullptr;
    QGroupBox *m_pHDRFusionGroupBox = nullptr;
    GUI::CComboBox *m_pFusionComboBox = nullptr;
    QPushButton *m_pHDRMode1Button = nullptr;
    QPushButton *m_pHDRMode2Button = nullptr;
    QLabel *m_pScenarioLabel = nullptr;
    GUI::CComboBox *m_pFusionMetricComboBox = nullptr;
    QGroupBox *m_pHDRDynamicsGroupBox = nullptr;
    OrvSlider *m_pSigmoidSlider = nullptr;
    QLabel *m_pHDRSigmoidLabel = nullptr;
    QPushButton *m_pSigmoidDarkButton = nullptr;
    QPushButton *m_pSigmoidOptimalButton = nullptr;
    QPushButton *m_pSigmoidBrightButton = nullptr;
    QLabel *m_pHDRContrastLabel = nullptr;
    QGroupBox *m_pDeGhostGroupBox = nullptr;
    QCheckBox *m_pDeGhostLocalCheckBox = nullptr;
    GUI::CComboBox *m_pDeGhostLocalComboBox = nullptr;
    OrvSlider *m_pDeGhostBlendSlider = nullptr;
    OrvSlider *m_pDeGhostSlider = nullptr;
    QCheckBox *m_pDeGhostPanoramaCheckBox = nullptr;
    QGroupBox *m_pDepthmapGroupBox = nullptr;
    OrvSlider *m_pDepthmapSmoothSlider = nullptr;
    QPushButton *m_pDepthmapInvertButton = nullptr;
    QPushButton *m_pDepthmapSaveButton = nullptr;
    unsigned int m_uiHDRAlgorithmAmount = 0;
    int m_iLastOptimizationPasses = 0;

    mutable std::mutex m_snapshotMutex;
    SOperatorSnapshot m_snapshot;
};

extern OrvOperatorDockWidget *g_pOrvOperatorDockWidget;
