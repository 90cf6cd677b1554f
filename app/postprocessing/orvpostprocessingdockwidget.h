#pragma once
// The post-processing dock: the application's main control panel beside the
// picture. It stacks the panels of the post-processing stage; the preset run
// reads the panel values through the pipeline's panel seam (a snapshot taken
// on the GUI thread) and every panel handler ends by asking the main window
// to recompute through UpdatePostProcessing.
//
// One class, one header; the sources are split by concern:
//   orvpostprocessingdockwidget.cpp               construction, frame, modes,
//                                                 finders, style sheets,
//                                                 collapsible state, pipeline seams
//   orvpostprocessingdockwidget_sharpenarea.cpp   building the sharpening area
//   orvpostprocessingdockwidget_sharpen.cpp       the sharpening panel's logic
//   orvpostprocessingdockwidget_sharpenpresets.cpp the built-in sharpening presets
//   orvpostprocessingdockwidget_sharpenauto.cpp   the Auto buttons' choice of a preset
//   orvpostprocessingdockwidget_radar.cpp         the magnifier
//   orvpostprocessingdockwidget_poi.cpp           the point of interest
//   orvpostprocessingdockwidget_localedit.cpp     local adjustments, stencils,
//                                                 web animations
//   orvpostprocessingdockwidget_export.cpp        sending the result back to the host program
//   orvpostprocessingdockwidget_optimizer.cpp     the optimizer area and its type browser
//   orvpostprocessingdockwidget_structure.cpp     the structure assistant
//   orvpostprocessingdockwidget_grey.cpp          grey conversion (colour filters)
//   orvpostprocessingdockwidget_filmtypes.cpp     film types, their file and browser
//   orvpostprocessingdockwidget_light.cpp         light effect of the tone mapping
//   orvpostprocessingdockwidget_tones.cpp         colour tones
//   orvpostprocessingdockwidget_operators.cpp     operator lists and pages, the stack logic
//   orvpostprocessingdockwidget_parameters.cpp    page values, blend modes, the browser,
//                                                 geometry and texture buttons
//   orvpostprocessingdockwidget_project.cpp       the dock's keys in project files
// Panels whose code is not part of the program yet are not built; their
// members stay null.

#include "app/frame/orvdockwidget.h"
#include "app/localedit/stencildata.h"
#include "model/postprocessing.h"
#include "model/ppdefinitions.h"
#include "model/project/project.h"

#include <QtCore/QMutex>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVarLengthArray>
#include <QtCore/QVector>
#include <QtGui/QColor>
#include <QtWidgets/QLabel>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class OrvAlgorithmBrowser;
class OrvCollapsible;
class OrvPresetsDockWidget;
class OrvSlider;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPaintEvent;
class QPushButton;
class QShowEvent;
class QCheckBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;
class _QListWidget;
class OrvTonemappingListWidget;
class OrvPostProcessListWidget;
namespace GUI {
class CComboBox;
class QLineEditExt;
} // namespace GUI

// The magnifier's picture and the point's picker (orvpositionpicker.h).
class _QRadarLabel;
class OrvPositionPicker;

class OrvPostProcessingDockWidget : public OrvDockWidget,
                                    public IProject,
                                    public IPostProcessingPanel,
                                    public IKernelCatalogue,
                                    public IOperatorPageBuilder
{
    Q_OBJECT

public:
    OrvPostProcessingDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags = {});
    ~OrvPostProcessingDockWidget() override;

    // ---- add-ons that bring operator definition files (seam) ----
    // isValid(i) and the definition file name of add-on i (0..127); unset:
    // no add-on contributes.
    struct SAddonDefinitionSource
    {
        std::function<bool(int)> isValid;
        std::function<QString(int)> xmlName;
        QString userFolder; // ends in "/"
    };
    static void SetAddonDefinitionSource(SAddonDefinitionSource source);

    // ---- frame (orvpostprocessingdockwidget.cpp) ----
    // The recompute request of every panel; no-op without a bound preset.
    void UpdatePostProcessing(bool first, bool second);
    void SetCurrentPostProcessing(CPostProcessing *postProcessing);
    CPostProcessing *GetCurrentPostProcessing() const { return m_pPostProcessing; }
    void InitializeEditingMode();
    void SetupDockWidgetByMode();
    // -1 when no item carries the id (or there are no items).
    int FindOperatorListItemIdx(unsigned int id) const;
    QListWidgetItem *FindOperatorListItem(unsigned int id) const;
    int FindOperatorListItemIdxByRow(unsigned int row) const;
    bool IsKernelInWidgetList(const QString &kernel) const override;
    void SetSharpenAreaStyleSheets();
    void SetDynamicStyleSheets();
    void SetInitialUserPath(const QString &path);
    void CollapsiblesFromSettings();
    void CollapsiblesToSettings();
    void GetInfoText(QString &text) override;
    void Resize();
    // The sheet of the three "Automatisch einstellen" buttons before the
    // theme codes are replaced.
    static QString SharpenAutoButtonStyleText();
    // Entry points that do nothing.
    void InitializeHSLBlendArea();
    void InitializeEmotionArea();
    void InitializeWeatherArea();
    void InitializeDocumentArea();
    void InitializeSCAArea();
    void InitializeDeNoiseArea();
    void InitializeExpertInfoArea();
    void RecalcExpertInfoArea();
    void SetFarbSpektrumSliderVisibility();
    void SetFarbSpektrumResetEnabled();
    void FarbSpectrumResetSlider();
    void GetFarbSpektrumColorValues(float *v1, float *v2, float *v3, float *v4, float *v5, float *v6, float *v7,
                                    float *v8);

    // ---- the dock's keys in project files (orvpostprocessingdockwidget_project.cpp) ----
    bool SaveProject(CIniFile &project, const QString &folder) const override;
    void LoadProject(const CIniFile &project, const QString &folder) override;
    // The controls of the operator lists whose state projects keep, handed
    // over by the lists' builder. A null control is left out of saving and
    // loading; without the two mode controls the keys carry the engine's
    // panorama and radius-display modes.
    struct SProjectListControls
    {
        OrvCollapsible *toneMapping = nullptr;
        OrvCollapsible *postProcess = nullptr;
        // edge, geometry, exposure, colour, smoothing, artistic
        std::array<QPushButton *, 6> categoryToggles{};
        QPushButton *panoramaToggle = nullptr;
        QCheckBox *panoramaMode = nullptr;
        QPushButton *radiusDisplay = nullptr;
    };
    void SetProjectListControls(const SProjectListControls &controls) { m_ProjectListControls = controls; }
    // Where the project's stencils live: the stencil window, whose records
    // the project keys are written from and read into (each record held to
    // its ranges there). Without a store set, the opened project's stencils
    // (at most kMaxStencils, each held to its ranges) are kept here and
    // written back as they came. A new project starts without.
    struct SStencilStore
    {
        std::function<int()> count;
        std::function<SStencilData(int)> get;
        std::function<void(int, const SStencilData &)> set;
        std::function<void()> clear;
    };
    void SetStencilStore(SStencilStore store) { m_StencilStore = std::move(store); }
    QVector<SStencilData> m_ProjectStencils;
    void ClearProjectStencils();
    int StencilCount() const;
    SStencilData StencilAt(int index) const;

    // ---- pipeline seam (orvpostprocessingdockwidget.cpp) ----
    // On the GUI thread the snapshot is refreshed from the widgets first; on
    // any other thread the last snapshot is answered.
    SPostProcessingPanelValues PanelValues() const override;
    QVector<SFilmTypeRecord> FilmTypes() const override;
    void SetImageSharpness(float value) override;
    void SetResultSharpness(float value) override;
    void SetPercentiles(float p05, float p50, float p95) override;
    void SetPSFSourcePicture(const QImage &picture) override;
    void SetPSFResultPicture(const QImage &picture) override;
    void UpdatePositionPicker() override;
    // Takes the snapshot from the widgets (GUI thread).
    void RefreshPanelSnapshot() const;

    // ---- the sharpening area (orvpostprocessingdockwidget_sharpenarea.cpp) ----
    void InitializeSharpenArea();

    // ---- the sharpening panel (orvpostprocessingdockwidget_sharpen.cpp) ----
    int GetSharpenCategory() const;
    int GetSharpenCat1Typ() const;
    float GetSharpenCat1IntensityValue() const;
    float GetSharpenCat1QualityValue() const;
    float GetSharpenCat1DeNoiseValue() const;
    float GetSharpenCat2IntensityValue() const;
    float GetSharpenCat2RadiusValue() const;
    float GetSharpenCat2QualityValue() const;
    float GetSharpenCat2FeinheitValue() const;
    float GetSharpenCat2DeNoiseValue() const;
    float GetSharpenCat3IntensityValue() const;
    float GetSharpenCat3FeinheitValue() const;
    float GetSharpenCat3DeNoiseValue() const;
    float GetSharpenGeneralFogValue() const;
    float GetSharpenGeneralBrillanceValue() const;
    float GetSharpenGeneralBrightnessValue() const;
    float GetSharpenGeneralColorValue() const;
    float GetSharpenGeneralDetailValue() const;
    QLabel *GetSharpenPSFsrcLabel() const { return m_pSharpenPSFsrcLabel; }
    QLabel *GetSharpenPSFdstLabel() const { return m_pSharpenPSFdstLabel; }
    void SetSharpenRGBByButtonState();
    void ResetSharpenRGBButtons();
    void SharpenResetCat1SliderValues();
    void SharpenResetCat2SliderValues();
    void SharpenResetCat3SliderValues();
    void SharpenResetGeneralSliderValues();
    void SharpenResetCat1ButtonEnable();
    void SharpenResetCat2ButtonEnable();
    void SharpenResetCat3ButtonEnable();
    void SharpenResetGeneralButtonEnable();
    void SharpenCat1SliderEnabled();
    void SharpenCat2SliderEnabled();
    void SharpenCat3SliderEnabled();
    void SharpenSetVisibleCategoryElements();
    // After values were set without signals: the four reset buttons, the
    // method blocks and the dependent sliders follow them.
    void SharpenUpdatePanelState();
    void SharpenRecalcImage();
    void SetSharpenCategoryRestoreValues();
    void RestoreSharpenCategoryValues();
    bool IsRestoreSharpenCategoryValuesFilled() const;
    void ClearSharpenCategoryRestoreValues();
    void SharpenPresetComboBoxToIndex(int index);
    // 0..6 for the checked category button 1..7; -1 when none is checked.
    int CurrentSharpenCategoryIndex() const;

    // ---- built-in sharpening presets (orvpostprocessingdockwidget_sharpenpresets.cpp) ----
    static constexpr int kSharpenPresetCount = 48;
    // One row of the built-in table: method, basis and sixteen fractions.
    struct SSharpenPreset
    {
        const char *textId;
        int method; // 0 general, 1 deblur, 2 portrait
        int basis;  // 0 luminance, 1 RGB
        float fog, brillance, brightness, color, detail;
        float s1, q1, n1;
        float k2, r2, q2, f2, n2;
        float s3, f3, n3;
    };
    // Row p of the table (1..48); p = 0 is the user entry ("ShPr: Benutzer",
    // no values). Out of range: null.
    static const SSharpenPreset *SharpenPreset(int p);
    // The combo rows of a category (1..7; anything else: none checked):
    // preset numbers, -1 for a separator.
    static QVector<int> SharpenComboLayout(int category);
    void SetSharpenPresetComboBoxByCategory();
    void SetSharpenPresetByIndex(int preset);
    void SetSharpenPresetByComboBoxIndex();
    // The preset list as it stands, for a window that offers the same
    // presets (the batch window): its tooltip and, row by row, the preset
    // number (0 the user's own values, -1 a separator) with its text. Empty
    // while the panel has no list.
    struct SSharpenPresetRow
    {
        int preset;
        QString text;
    };
    struct SSharpenPresetList
    {
        QString toolTip;
        QVector<SSharpenPresetRow> rows;
    };
    SSharpenPresetList SharpenPresetList() const;
    // The preset number of the list's current row (0 for the user's own
    // values, a separator or no list).
    int CurrentSharpenPreset() const;
    // Sets the controls from built-in preset p, without recomputing, and
    // shows its row without signals; a preset the checked category does not
    // list shows as the user's own values.
    void ChooseSharpenPreset(int preset);
    void SetSharpenDefaultCategory();

    // ---- the Auto buttons (orvpostprocessingdockwidget_sharpenauto.cpp) ----
    // What an Auto button does: select a row of the preset combo box, or
    // explain that the picture needs no correction (sharp enough, or already
    // brilliant).
    enum class ESharpenAutoNote
    {
        eNone,
        eSharp,
        eBrilliant,
        eMeasureFailed // the blur estimate is below 0 or not a number
    };
    struct SSharpenAutoChoice
    {
        int row = -1; // -1 with a note
        ESharpenAutoNote note = ESharpenAutoNote::eNone;
    };
    // H of the luminance percentiles: high for a flat picture whose dark
    // point is high, light point low and mid-tones away from 0.5.
    static float SharpenHazeMeasure(float p5, float p50, float p95);
    // method 0 general, 1 deblur, 2 portrait; category 1..7 of the checked
    // category button (anything else: none checked); blur is B.
    static SSharpenAutoChoice SharpenAutoChoice(int method, int category, float blur, float p5, float p50,
                                                float p95);
    // The choice of the method's button for the last measures of the picture,
    // carried out.
    void SharpenAutoButtonClicked(int method);

    // ---- export to the host program (orvpostprocessingdockwidget_export.cpp) ----
    // The four buttons under the editing-mode row, hidden until a hand-over
    // names a host.
    void InitializeExportArea();
    // Shows the button of the host the picture came from ("Lightroom",
    // "Photoshop", "Photoshop Elements", compared exactly) and, for plug-in
    // type "FILTER", the cancel button; hides every other.
    void SetExportAreaByImportApplication(const QString &application, const QString &pluginType);

    // ---- the magnifier (orvpostprocessingdockwidget_radar.cpp) ----
    // The size of the magnifier's picture.
    static constexpr int kRadarWidth = 262;
    static constexpr int kRadarHeight = 196;
    void InitializeRadarLabel();
    void SetRadarPosition(float x, float y);
    // Centred, unlocked, split layout; the last position centred too.
    void ResetRadarLabel();
    // The empty picture shown until the next update.
    void ClearRadarLabel();
    // x, y: the mouse's relative position in the picture; negative values
    // only redraw. Without both pictures the label keeps its picture.
    void UpdateRadarLabel(float x, float y);
    void UpdateRadarTooltip(const QString &text);

    // ---- the point of interest (orvpostprocessingdockwidget_poi.cpp) ----
    void InitializePointOfInterestArea();
    // Shows the size control only while the point is on, hands on/off, point
    // and size to the engine and enables the reset button when anything is
    // off its default.
    void UpdatePOIArea();
    // Off, centred, size at the centre, remove-on-save checked.
    void ResetPOIArea();
    // Switch the point off for saving and on again afterwards; with
    // recompute the result follows.
    void PreparePOIforSaveImage(bool recompute);
    void RecoverPOIforSaveImage(bool recompute);
    // The point (relative 0..1) and the size (0..1 of the slider's range).
    QPointF POIPosition() const;
    float POISize() const;
    // Whether the reset has something to do: a point or size more than
    // 0.001 off its default.
    static bool POIResetNeeded(float x, float y, float size, float centreSize);

    // ---- local adjustments, stencils, web animations (orvpostprocessingdockwidget_localedit.cpp) ----
    void InitializeSelectivePainter();
    void InitializeStencilPainter();
    void InitializeWebAnimArea();
    // The switches' checked states to the engine's mask and stencil flags.
    void SetSelectiveCalcModefromButton();
    void SetStencilActiveModefromButton();
    // Optimizer off, masks on; the engine flag is left to the caller.
    void ResetSelectivePainterArea();
    // The modal windows the open buttons run. Each answers how its window
    // ended: closed under program control (or it could not start), or by the
    // user with or without a change. The stencil window gets the
    // post-processing result (null and 0 x 0 without one). An open button is
    // enabled only while its window is set.
    enum class ELocalEditEnd
    {
        eCLOSED_BY_PROGRAM,
        eUNCHANGED,
        eCHANGED,
    };
    using SelectivePainterWindow = std::function<ELocalEditEnd()>;
    using StencilPainterWindow = std::function<ELocalEditEnd(unsigned short *buffer, int width, int height)>;
    void SetSelectivePainterWindow(SelectivePainterWindow show);
    // After a local-edit window: the document's change mark as it was before
    // the window opened, when the window changed nothing.
    void KeepDocumentUnchanged(bool changedBefore, bool unchanged);
    void SetStencilPainterWindow(StencilPainterWindow show);
    // The JPEG quality of the web-animation panel: its slider's fraction
    // v as trunc(clamp(v x 90 + 10, 1, 100)).
    int WebAnimQuality() const;
    // Writes the current result picture to path through the main window's
    // image writer (quality 100, no metadata, no crop); false when nothing
    // was written. Nothing in the program calls it.
    bool SaveBrowserImage(QString path);

    // ---- the optimizer area (orvpostprocessingdockwidget_optimizer.cpp) ----
    // Built hidden: nothing checks an optimum button, so no optimizer runs;
    // the setters take the optimum an optimizer pass would report.
    enum EOptimizer
    {
        eOptimizeDenoise,
        eOptimizeGamma,
        eOptimizeContrast,
        eOptimizeColor,
        eOptimizeSharpen,
    };
    static constexpr int kOptimizeTypes = 8;
    void InitializeOptimizerArea();
    void SetOptimizeDenoiseSliderValueF(float optimum);
    void SetOptimizeGammaSliderValueF(float optimum);
    void SetOptimizeContrastSliderValueF(float optimum);
    void SetOptimizeColorSliderValueF(float optimum);
    void SetOptimizeSharpenSliderValueF(float optimum);
    // The groove's stop list that marks the optimum and the value (both
    // 0..1): a light line where they meet, a light band up to a value above
    // the optimum, a mid-grey band up to the optimum from a value below it.
    static QString CalcOptimizeSliderStylesheet(float optimum, float value);
    // Deletes the per-user "optimizer.ini" and returns every trend to 0.
    void OptimizeReset();
    // Entry points that do nothing: the trends are kept nowhere but in the
    // dock, and batch runs leave the optimizers as they are.
    void OptimizerDataToSettings();
    float GetSingleTrendFromSettings(const QString &key);
    void EnableOptimizerResetButton();
    void RememberOptimizerForBatchProcessing();
    void RecoverOptimizerForBatchProcessing();
    void SetAllOptimizerButtonsActive();
    void SetAllOptimizerButtonsInActive();
    void SetAllActiveInactiveButtonState();
    void OptimizerAllTrendsFromSettings();
    void SetupOptimizeSlidersByButtons();

    // ---- the structure assistant (orvpostprocessingdockwidget_structure.cpp) ----
    // Built hidden; its structure data is kept with every preset, and no
    // stage of the pipeline reads it.
    static constexpr int kStructureTypes = 11;
    void InitializeStructureDetection();
    // Buttons, sliders shown and their names, grooves and class colours of
    // a type (0 none, 1..10); no value changes, no hand-over, no recompute.
    // Any other type leaves every type button unchecked.
    void setStructureType(int type);
    // The highest checked type button; 0 when none is checked.
    int getStructureType() const;
    // The five sliders silently; nothing else.
    void setStructureSliderValues(float smoothing, float value1, float value2, float value3, float value4);
    // ---- grey conversion (orvpostprocessingdockwidget_grey.cpp) ----
    void InitializeGreyConversion();
    // The sliders' fractions: the filter's hue (0.5 without a filter) and
    // its strength (0 without a filter).
    float GetGreyScaleColorValue() const;
    float GetGreyScaleSaturationValue() const;
    void SetGreyScaleResetEnabled();

    // ---- film types (orvpostprocessingdockwidget_filmtypes.cpp) ----
    static constexpr int kMaxFilmTypes = 512;
    // The film-type file; empty restores the installation's
    // "settings/filmtypes_acutix.xml".
    static void SetFilmTypeFile(const QString &path);
    static QString FilmTypeFile();
    void InitializeFilmtypes();
    // The item data of the combo box's current entry; 0 for an empty combo
    // box or a separator.
    int GetFilmType() const;
    float GetFilmIntensityValue() const;
    float GetFilmGrainingValue() const;
    void handleFilmTypIndexChanged();
    void SetFilmTypPrePost();

    // ---- light effect (orvpostprocessingdockwidget_light.cpp) ----
    void InitializeMultipleTonemapping();
    void setTonemappingMultipleModeByButtonState();
    void setTonemappingMultipleButtonStateByMode();

    // ---- colour tones (orvpostprocessingdockwidget_tones.cpp) ----
    void InitializeColorTones();
    // 0 without toning, else the checked toning button 1..8.
    int GetColorTonesMode() const;
    float GetColorTonesAngle() const;
    float GetColorTonesSaturation() const;
    float GetColorTonesIntensity() const;
    // The toning colour of the angle and its opposite hue; null outputs are
    // skipped.
    void GetColorTonesColors(float *red, float *green, float *blue, float *oppositeRed, float *oppositeGreen,
                             float *oppositeBlue) const;
    // The colour raised to the power (plus 0.01) and brought to length 1.
    static void SaturateColorTones(float red, float green, float blue, float power, float *outRed,
                                   float *outGreen, float *outBlue);
    void UpdateColorTonesArea();
    void SetColorTonesSaturationSliderStylesheet();
    // ---- operator lists and pages (orvpostprocessingdockwidget_operators.cpp) ----
    // The widgets of one operator page by kind, each in document order of its
    // elements (inactive ones included). The record does not own them.
    struct SParameterSet
    {
        QVarLengthArray<GUI::CComboBox *, 256> ComboBoxes;
        QVarLengthArray<QDoubleSpinBox *, 256> OpacitySpinBoxes;
        QVarLengthArray<OrvSlider *, 256> Sliders;
        QVarLengthArray<QPushButton *, 256> TextureButtons;
        QVarLengthArray<OrvPositionPicker *, 256> PositionPickers;
        QVarLengthArray<OrvPositionPicker *, 256> LinePickers;
        QVarLengthArray<OrvPositionPicker *, 256> ColorPickers;
        QVarLengthArray<OrvPositionPicker *, 256> SplinePickers;
        QVarLengthArray<OrvPositionPicker *, 256> GeometryPickers;
        QVarLengthArray<QPushButton *, 256> GeometryEditButtons;
        QVarLengthArray<QPushButton *, 256> GeometryCopyButtons;
        QVarLengthArray<QPushButton *, 256> GeometryPasteButtons;
        QVarLengthArray<QPushButton *, 256> GeometryClearButtons;
    };
    // The page builder the registry drives while the documents are read.
    void BeginOperator(int index, const SOperatorDefinition &definition) override;
    void AddElement(int index, const SOperatorElement &element, int numberInKind) override;
    void FinishOperator(int index, const SOperatorDefinition &definition) override;
    void InitializeTonemappingPostprocessList(QWidget *mainWindow);
    void InitializeFilterStack(QWidget *mainWindow);
    void AddEffectsToListWidgets();
    void updateListHeader();
    void ResetAllFilterButtons();
    void clearOperatorList();
    static bool caseInsensitiveLessThan(const QString &a, const QString &b);
    // The fixed height of the tone-mapping list for its item count.
    static int TonemappingListHeight(int items);
    // The chosen list's fixed height for a row count.
    static int ChosenListHeight(int rows);
    // The page (registry index) of a chosen row; -1 when the row or its
    // operator is unknown.
    int PageOfRow(int row) const;
    // The index of the k-th group of type eType in op, or -1 when there is
    // none or it lies beyond the engine's parameter record.
    static int GroupOfWidget(const SOperator &op, uint32_t eType, int k);

    // ---- page values (orvpostprocessingdockwidget_parameters.cpp) ----
    // The 43 blend modes with their 9 separators.
    static void FillLayerEffectComboBox(GUI::CComboBox *comboBox);
    void setOperatorLayerIcon(QListWidgetItem *item, int index);
    void updateAllLayerIcons();
    QListWidgetItem *addOperator(QListWidgetItem *item, bool select = false);
    // The icon theme name of a layer icon index; empty for a negative one.
    static QString LayerIconName(int index);
    // The texture selector the texture buttons open: given the slider (its
    // range and current slot) it answers the chosen slot, or the slider's
    // value or a negative value for no choice. Unset while the program has
    // none; the buttons then do nothing.
    using TextureSelectorWindow = std::function<int(const OrvSlider *slider)>;
    void SetTextureSelectorWindow(TextureSelectorWindow show) { m_fnShowTextureSelector = std::move(show); }
    // The region-shape editor the geometry edit buttons open on their
    // picker, with the operator's display name as caption; false when it was
    // closed under program control. Unset while the program has none; the
    // edit buttons then do nothing.
    using GeometryPainterWindow = std::function<bool(OrvPositionPicker *picker, const QString &caption)>;
    void SetGeometryPainterWindow(GeometryPainterWindow show) { m_fnShowGeometryPainter = std::move(show); }

    // The registry's lists, pages and state.
    QVector<SParameterSet> m_ParameterSets;
    QVarLengthArray<bool, 256> m_ActiveStates;
    int m_iMaxChosenRows = 200;
    OrvCollapsible *m_pTonemappingCollapsible = nullptr;
    OrvTonemappingListWidget *m_pTonemappingList = nullptr;
    OrvCollapsible *m_pPostProcessCollapsible = nullptr;
    OrvPostProcessListWidget *m_pPostProcessList = nullptr;
    // Placed in no widget, so the dock owns it itself.
    std::unique_ptr<QHBoxLayout> m_pFilterButtonLayout;
    QPushButton *m_pFilterAllButton = nullptr;
    QPushButton *m_pFilterEnhanceButton = nullptr;
    QPushButton *m_pFilterGeometryButton = nullptr;
    QPushButton *m_pFilterExposureButton = nullptr;
    QPushButton *m_pFilterColorizeButton = nullptr;
    QPushButton *m_pFilterSmoothButton = nullptr;
    QPushButton *m_pFilterArtisticButton = nullptr;
    QPushButton *m_pFilterPanoramaButton = nullptr;
    QPushButton *m_pFilterNoneButton = nullptr;
    QGroupBox *m_pChosenGroupBox = nullptr;
    QPushButton *m_pChosenAllActiveButton = nullptr;
    QPushButton *m_pChosenUpToThisButton = nullptr;
    QPushButton *m_pChosenOnlyThisButton = nullptr;
    QPushButton *m_pChosenAllInactiveButton = nullptr;
    QCheckBox *m_pPanoramaModeCheckBox = nullptr;
    QPushButton *m_pRadiusDisplayButton = nullptr;
    // The page being built and its layout (only while the documents are read).
    QVBoxLayout *m_pBuildingPageLayout = nullptr;
    QWidget *m_pBuildingPage = nullptr;
    TextureSelectorWindow m_fnShowTextureSelector;
    GeometryPainterWindow m_fnShowGeometryPainter;

    // ---- state ----
    static std::array<QColor, 8> s_PPOperatorColors;

    QString m_strUserPath;
    QString m_strInfoText;
    CPostProcessing *m_pPostProcessing = nullptr; // not owned

    // Editing-mode row.
    QPushButton *m_pFinishModeButton = nullptr;
    QPushButton *m_pExpertModeButton = nullptr;
    // The title bar that carries the editing-mode row and the export area.
    QWidget *m_pTitleBarWidget = nullptr;
    // Export to the host program.
    QPushButton *m_pExportLRButton = nullptr;
    QPushButton *m_pExportPSButton = nullptr;
    QPushButton *m_pExportPSEButton = nullptr;
    QPushButton *m_pExportCancelButton = nullptr;

    // Operator definitions read at construction; their kernel names.
    COperatorDefinitions m_OperatorDefinitions;
    QStringList m_slKernelNames;
    QStringList m_slOperatorTypes;
    // The available-operator list items (built with the operator lists).
    QVector<QListWidgetItem *> m_pOperatorListItems;
    _QListWidget *m_pChosenFilterList = nullptr;
    QStackedWidget *m_pParameterStack = nullptr;

    // Members the constructor sets up.
    struct SOptimizer
    {
        QPushButton *button = nullptr;
        OrvSlider *slider = nullptr;
        float optimum = 0.5f;
        float userTrend = 0.0f;
        float storedTrend = 0.0f;
    };
    // denoise, tonal value, clarity, colour dynamics, sharpness
    std::array<SOptimizer, 5> m_Optimizers{};
    float m_fStructureValues[11][4] = {};
    float m_fGeometryClipboard[256] = {};

    // The magnifier: layout 0 split, 1 side by side; positions relative
    // 0..1; the last position handed in, (-1, -1) after a mere redraw.
    OrvCollapsible *m_pRadarCollapsible = nullptr;
    _QRadarLabel *m_pRadarLabel = nullptr;
    int m_iRadarMode = 0;
    float m_fRadarActualX = 0.5f;
    float m_fRadarActualY = 0.5f;
    bool m_bRadarLocked = false;
    float m_fRadarLastX = 0.5f;
    float m_fRadarLastY = 0.5f;

    // The point of interest.
    QGroupBox *m_pPOIGroupBox = nullptr;
    QPushButton *m_pPOIButton = nullptr;
    QPushButton *m_pPOIResetButton = nullptr;
    QPushButton *m_pPOIOnSaveButton = nullptr;
    OrvPositionPicker *m_pPOIPositionPicker = nullptr;
    OrvSlider *m_pPOISizeSlider = nullptr;

    // Local adjustments, stencils and web animations.
    QGroupBox *m_pSelectivePainterGroupBox = nullptr;
    QPushButton *m_pSelectivePainterOptimizerButton = nullptr;
    QPushButton *m_pSelectivePainterOpenButton = nullptr;
    QPushButton *m_pSelectivePainterActiveButton = nullptr;
    QGroupBox *m_pStencilGroupBox = nullptr;
    QPushButton *m_pStencilOpenButton = nullptr;
    QPushButton *m_pStencilActiveButton = nullptr;
    QGroupBox *m_pWebAnimGroupBox = nullptr;
    GUI::QLineEditExt *m_pWebAnimTitleEdit = nullptr;
    GUI::QLineEditExt *m_pWebAnimAuthorEdit = nullptr;
    OrvSlider *m_pWebAnimQualitySlider = nullptr;
    QPushButton *m_pWebAnimSaveButton = nullptr;

    // The optimizer area; each optimizer's button and slider stand in its
    // record of m_Optimizers.
    QGroupBox *m_pOptimizeGroupBox = nullptr;
    QPushButton *m_pOptimizeTypeBrowserButton = nullptr;
    GUI::CComboBox *m_pOptimizeTypeComboBox = nullptr;
    QPushButton *m_pOptimizeResetButton = nullptr;
    QPushButton *m_pOptimizeAllActiveButton = nullptr;
    QPushButton *m_pOptimizeAllInactiveButton = nullptr;
    OrvSlider *m_pOptimizeOpacitySlider = nullptr;

    // The structure assistant: type buttons 0 (none) to 10, sliders 1 to 4
    // at indexes 0 to 3, class colours 0xRRGGBB. The recover values are
    // m_fStructureValues.
    QGroupBox *m_pStructureGroupBox = nullptr;
    std::array<QPushButton *, kStructureTypes> m_pStructureTypButtons{};
    QPushButton *m_pStructureShowButton = nullptr;
    QPushButton *m_pStructureToZeroButton = nullptr;
    QPushButton *m_pStructureToFullButton = nullptr;
    QWidget *m_pStructureSeparator1 = nullptr;
    QWidget *m_pStructureSeparator2 = nullptr;
    std::array<OrvSlider *, 4> m_pStructureSliders{};
    OrvSlider *m_pStructureSmoothingSlider = nullptr;
    std::array<int, 4> m_iStructureColors{0xffffff, 0xffffff, 0xffffff, 0xffffff};

    // Measures the sharpening pass reports (the Auto buttons read them): B,
    // the blur estimate of the picture before sharpening, and the luminance
    // percentiles. All 0 until the first full run.
    float m_fBlurEstimate = 0.0f;
    float m_fResultSharpness = 0.0f;
    float m_fLuminancePercentile5 = 0.0f;
    float m_fLuminancePercentile50 = 0.0f;
    float m_fLuminancePercentile95 = 0.0f;

    // ---- the sharpening area's widgets ----
    QGroupBox *m_pSharpenGroupBox = nullptr;
    QPushButton *m_pSharpenPresetCat1Button = nullptr;
    QPushButton *m_pSharpenPresetCat2Button = nullptr;
    QPushButton *m_pSharpenPresetCat3Button = nullptr;
    QPushButton *m_pSharpenPresetCat4Button = nullptr;
    QPushButton *m_pSharpenPresetCat5Button = nullptr;
    QPushButton *m_pSharpenPresetCat6Button = nullptr;
    QPushButton *m_pSharpenPresetCat7Button = nullptr;
    GUI::CComboBox *m_pSharpenPresetComboBox = nullptr;
    QPushButton *m_pSharpenCat1AutoButton = nullptr;
    QPushButton *m_pSharpenCat2AutoButton = nullptr;
    QPushButton *m_pSharpenCat3AutoButton = nullptr;
    QLabel *m_pSharpenMethodLabel = nullptr;
    QPushButton *m_pSharpenCategory1Button = nullptr;
    QPushButton *m_pSharpenCategory2Button = nullptr;
    QPushButton *m_pSharpenCategory3Button = nullptr;
    QLabel *m_pSharpenRGBLabel = nullptr;
    QPushButton *m_pSharpenRGB0Button = nullptr;
    QPushButton *m_pSharpenRGB1Button = nullptr;
    QPushButton *m_pSharpenRGB2Button = nullptr;
    QPushButton *m_pSharpenRGB3Button = nullptr;
    QPushButton *m_pSharpenRGB4Button = nullptr;
    QPushButton *m_pSharpenRGB5Button = nullptr;
    QPushButton *m_pSharpenRGB6Button = nullptr;
    QPushButton *m_pSharpenRGB7Button = nullptr;
    QPushButton *m_pSharpenRGB8Button = nullptr;
    QPushButton *m_pSharpenRGB9Button = nullptr;
    QPushButton *m_pSharpenCat1ResetButton = nullptr;
    QPushButton *m_pSharpenCat2ResetButton = nullptr;
    QPushButton *m_pSharpenCat3ResetButton = nullptr;
    QPushButton *m_pSharpenGeneralResetButton = nullptr;
    QLabel *m_pSharpenCat1TitleLabel = nullptr;
    QLabel *m_pSharpenCat2TitleLabel = nullptr;
    QLabel *m_pSharpenCat3TitleLabel = nullptr;
    QLabel *m_pSharpenGeneralTitleLabel = nullptr;
    QPushButton *m_pSharpenCat1TypLumButton = nullptr;
    QPushButton *m_pSharpenCat1TypRGBButton = nullptr;
    OrvSlider *m_pSharpenCat1IntensitySlider = nullptr;
    OrvSlider *m_pSharpenCat1QualitySlider = nullptr;
    OrvSlider *m_pSharpenCat1DeNoiseSlider = nullptr;
    OrvSlider *m_pSharpenCat2IntensitySlider = nullptr;
    OrvSlider *m_pSharpenCat2RadiusSlider = nullptr;
    OrvSlider *m_pSharpenCat2QualitySlider = nullptr;
    OrvSlider *m_pSharpenCat2FeinheitSlider = nullptr;
    OrvSlider *m_pSharpenCat2DeNoiseSlider = nullptr;
    OrvSlider *m_pSharpenCat3IntensitySlider = nullptr;
    OrvSlider *m_pSharpenCat3FeinheitSlider = nullptr;
    OrvSlider *m_pSharpenCat3DeNoiseSlider = nullptr;
    OrvSlider *m_pSharpenGeneralFogSlider = nullptr;
    OrvSlider *m_pSharpenGeneralBrillanceSlider = nullptr;
    OrvSlider *m_pSharpenGeneralBrightnessSlider = nullptr;
    OrvSlider *m_pSharpenGeneralColorSlider = nullptr;
    OrvSlider *m_pSharpenGeneralDetailSlider = nullptr;
    QLabel *m_pSharpenPSFAnalysisLabel = nullptr;
    QLabel *m_pSharpenPSFsrcLabel = nullptr;
    QLabel *m_pSharpenPSFdstLabel = nullptr;
    QLabel *m_pSharpenPSFArrowLabel = nullptr;

    // Restore records, one entry per sharpening category 0..6.
    static constexpr int kSharpenCategories = 7;
    bool m_pSharpenGeneralActiveValues[kSharpenCategories] = {};
    int m_pSharpenPresetComboBoxValues[kSharpenCategories] = {};
    float m_pSharpenGeneralFogValues[kSharpenCategories] = {};
    float m_pSharpenGeneralBrillanceValues[kSharpenCategories] = {};
    float m_pSharpenGeneralBrightnessValues[kSharpenCategories] = {};
    float m_pSharpenGeneralColorValues[kSharpenCategories] = {};
    float m_pSharpenGeneralDetailValues[kSharpenCategories] = {};
    bool m_pSharpenCategory1ButtonValues[kSharpenCategories] = {};
    bool m_pSharpenCategory2ButtonValues[kSharpenCategories] = {};
    bool m_pSharpenCategory3ButtonValues[kSharpenCategories] = {};
    bool m_pSharpenCat1LumValues[kSharpenCategories] = {};
    bool m_pSharpenCat1RGBValues[kSharpenCategories] = {};
    float m_pSharpenCat1IntensityValues[kSharpenCategories] = {};
    float m_pSharpenCat1QualityValues[kSharpenCategories] = {};
    float m_pSharpenCat1DeNoiseValues[kSharpenCategories] = {};
    float m_pSharpenCat2IntensityValues[kSharpenCategories] = {};
    float m_pSharpenCat2RadiusValues[kSharpenCategories] = {};
    float m_pSharpenCat2QualityValues[kSharpenCategories] = {};
    float m_pSharpenCat2FeinheitValues[kSharpenCategories] = {};
    float m_pSharpenCat2DeNoiseValues[kSharpenCategories] = {};
    float m_pSharpenCat3IntensityValues[kSharpenCategories] = {};
    float m_pSharpenCat3FeinheitValues[kSharpenCategories] = {};
    float m_pSharpenCat3DeNoiseValues[kSharpenCategories] = {};

    // Grey conversion: reset, then white, red, orange, yellow, green, cyan,
    // blue, violet.
    QGroupBox *m_pGreyScaleGroupBox = nullptr;
    QPushButton *m_pGreyScaleResetButton = nullptr;
    std::array<QPushButton *, 8> m_pFarbfilterButtons{};
    OrvSlider *m_pGreyScaleColorSlider = nullptr;
    OrvSlider *m_pGreyScaleSaturationSlider = nullptr;

    // Film types; the table holds film type k at index k.
    QGroupBox *m_pFilmTypGroupBox = nullptr;
    QPushButton *m_pFilmTypResetButton = nullptr;
    QPushButton *m_pFilmTypBrowserButton = nullptr;
    GUI::CComboBox *m_pFilmTypComboBox = nullptr;
    QPushButton *m_pFilmTypPreButton = nullptr;
    QPushButton *m_pFilmTypPostButton = nullptr;
    OrvSlider *m_pFilmTypIntensitySlider = nullptr;
    OrvSlider *m_pFilmTypGrainingSlider = nullptr;

    // Light effect: daylight, dusk, night.
    QGroupBox *m_pTonemappingMultipleGroupBox = nullptr;
    QPushButton *m_pTonemappingDaylightButton = nullptr;
    QPushButton *m_pTonemappingDuskButton = nullptr;
    QPushButton *m_pTonemappingNightButton = nullptr;
    OrvSlider *m_pTonemappingEdgeProtectSlider = nullptr;

    // Colour tones: toning buttons 1..8.
    QGroupBox *m_pColorTonesGroupBox = nullptr;
    QPushButton *m_pColorTonesResetButton = nullptr;
    std::array<QPushButton *, 8> m_pColorTonesButtons{};
    OrvSlider *m_pColorTonesOpacitySlider = nullptr;
    OrvSlider *m_pColorTonesSaturationSlider = nullptr;
    OrvSlider *m_pColorTonesAngleSlider = nullptr;

signals:
    void updateCurrentPostProcessing();

public slots:
    // Frame.
    void modeButtonClicked();
    void finishModeButtonClicked();
    // Sharpening panel.
    void SharpenCatButtonClicked();
    void SharpenTypButtonClicked();
    void SharpenCat1TypButtonClicked();
    void SharpenRGBButtonClicked();
    void SharpenCat1SliderChanged();
    void SharpenCat2SliderChanged();
    void SharpenCat3SliderChanged();
    void SharpenGeneralSliderChanged();
    void SharpenCat1ResetButtonClicked();
    void SharpenCat2ResetButtonClicked();
    void SharpenCat3ResetButtonClicked();
    void SharpenGeneralResetButtonClicked();
    void SharpenPresetComboBoxChanged(int index);
    void SharpenCat1AutoButtonClicked();
    void SharpenCat2AutoButtonClicked();
    void SharpenCat3AutoButtonClicked();
    // Export to the host program.
    void exportLRButtonClicked();
    void exportPSButtonClicked();
    void exportPSEButtonClicked();
    void exportCancelButtonClicked();
    // Magnifier.
    void RadarLabelClicked();
    void OnRadarLock();
    // Point of interest.
    void POIButtonClicked();
    void POIPositionChanged();
    void POISliderChanged();
    void POIResetButtonClicked();
    // Operator lists and pages.
    void panoramaModeClicked();
    void radiusDisplayClicked();
    void removeFilterButtonMargins();
    QListWidgetItem *addNewOperator(QListWidgetItem *item);
    QListWidgetItem *copyOperator(QListWidgetItem *item);
    void removeOperator(QListWidgetItem *item);
    void filterButtonClicked();
    void updateFilterList();
    void choosenFilterButtonClicked();
    void operatorItemChanged(QListWidgetItem *item);
    void selectOperator(int row);
    void listItemEntered(QListWidgetItem *item);
    void operatorOrderChanged();
    void removeAllOperators();
    // Plays the slider of the sending texture button's position as a sweep;
    // no control of the program is connected to it.
    void sliderButtonPressed();
    void parameterValueChanged();
    void opactiySpinBoxValueChanged();
    void resetOperator(QListWidgetItem *item);
    void textureButtonPressed();
    void layermodeTypBrowserButtonClicked();
    void geometryButtonPressed();
    // Local adjustments and stencils.
    void selectivePainterActiveButtonClicked();
    void selectivePainterOptimizerButtonClicked();
    void selectivePainterOpenButtonClicked();
    void stencilActiveButtonClicked();
    void stencilOpenButtonClicked();
    // Web animations: the page export (the panel's save button) and the
    // video export (no button reaches it), with the panel's texts and quality.
    void webAnimSaveButtonClicked();
    void webAnimVideoSaveButtonClicked();
    // Optimizer area.
    void optimizeDenoiseButtonClicked();
    void optimizeGammaButtonClicked();
    void optimizeContrastButtonClicked();
    void optimizeColorButtonClicked();
    void optimizeSharpenButtonClicked();
    void optimizeDenoiseSliderChanged();
    void optimizeGammaSliderChanged();
    void optimizeContrastSliderChanged();
    void optimizeColorSliderChanged();
    void optimizeSharpenSliderChanged();
    void optimizeOpacitySliderChanged();
    void optimizeTypComboBoxChanged(int index);
    void optimizeAllActiveButtonClicked();
    void optimizeAllInActiveButtonClicked();
    void optimizeResetButtonClicked();
    void optimizeTypBrowserButtonClicked();
    // Structure assistant.
    void structureTypButtonClicked();
    void structureSliderChanged();
    void structureTypToZeroButtonClicked();
    void structureTypToFullButtonClicked();
    // Grey conversion.
    void farbfilterButtonClicked();
    void GreyScaleChanged();
    // Film types.
    void filmTypIndexChanged();
    void filmTypResetButtonClicked();
    void filmTypPreButtonClicked();
    void filmTypPostButtonClicked();
    void filmTypIntensitySliderChanged();
    void filmTypGrainingSliderChanged();
    void filmTypeTypBrowserButtonClicked();
    // Light effect.
    void tonemappingMultipleButtonClicked();
    void tonemappingEdgeProtectSliderClicked();
    // Colour tones.
    void colortonesButtonClicked();
    void ColorTonesChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    mutable QMutex m_SnapshotMutex;
    mutable SPostProcessingPanelValues m_PanelSnapshot;
    // The film-type table, filled once from the film-type file (empty when
    // the file is missing or damaged).
    QVector<SFilmTypeRecord> m_FilmTypes;
    // The local-editing windows; unset while the program has none.
    SelectivePainterWindow m_fnShowSelectivePainter;
    StencilPainterWindow m_fnShowStencilPainter;
    SStencilStore m_StencilStore;
    // Set while an open button's handler runs (it processes events).
    bool m_bLocalEditRunning = false;
    // The image preview's mode button toggled (its handler switches the
    // buffers and recomputes); false when there is no preview.
    static bool TogglePreviewModeButton();
    // The presets dock while it is shown; null otherwise.
    static OrvPresetsDockWidget *VisiblePresetsDock();
    // The presets dock's tile previews stopped (they render with the
    // panels' values); nothing without a presets dock.
    static void StopPresetPreviews();
    // A panel's change: the tile previews stopped, the recompute, the
    // previews made again.
    void RecomputeWithPresetPreviews();
    // After a local-editing window: the recompute that fits the preview mode
    // the handler started with.
    void FinishLocalEdit(bool previewBuffersBefore);
    // The optimizer of a kind: the optimum, its slider and groove.
    void SetOptimizeSliderValueF(EOptimizer kind, float optimum);
    void OptimizeButtonClicked(EOptimizer kind);
    void OptimizeSliderChanged(EOptimizer kind);
    // The host's variant browser over count variants: select(k) sets
    // variant k (false leaves it out), the dock recomputes and the result
    // becomes a tile captioned caption(k); a variant without a result gets
    // no tile, and the variants after the browser's last tile are not
    // computed. The tile of variant current is marked. printTime prints the
    // time the tiles took. The browser is shown even without a tile.
    // Answers the chosen variant, -1 when closed without a choice and -2
    // when closed under program control.
    int RunVariantBrowser(OrvAlgorithmBrowser &browser, int count, int current, const std::function<bool(int)> &select,
                          const std::function<QString(int)> &caption, bool printTime = false);
    // Set while a variant browser of the dock runs (it processes events).
    bool m_bVariantBrowserRunning = false;
    // The structure data to every preset, the recompute and, unless
    // previews is false, the preset previews stopped before and made after.
    void HandOverStructureData(int type, bool previews);
    SProjectListControls m_ProjectListControls;
};

// The one post-processing dock; set by its constructor before any panel is
// built.
extern OrvPostProcessingDockWidget *g_pOrvPostProcessingDockWidget;
