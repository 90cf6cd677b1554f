// Temporary definitions so that the library links while its sources are
// written; each block goes when its source defines the functions.
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"

// @@frame
OrvPostProcessingDockWidget *g_pOrvPostProcessingDockWidget = nullptr;
// Static members need one definition outside the class. The empty braces default-construct eight
// QColor objects, and a default QColor is invalid, so isValid() is false until an entry is
// assigned.
std::array<QColor, 8> OrvPostProcessingDockWidget::s_PPOperatorColors{};
void OrvPostProcessingDockWidget::SetAddonDefinitionSource(SAddonDefinitionSource) {}
// Publishes the widget through the global pointer before it calls InitializeSharpenArea, so code
// reached from that call can already find the dock. The global is overwritten without a check:
// with docks A and then B constructed, it points to B.
OrvPostProcessingDockWidget::OrvPostProcessingDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : OrvDockWidget(title, parent, flags)
{
    g_pOrvPostProcessingDockWidget = this;
    InitializeSharpenArea();
}
OrvPostProcessingDockWidget::~OrvPostProcessingDockWidget()
{
    // Only the instance the global still names may clear it. If B was constructed after A,
    // destroying A leaves B reachable; destroying B then sets null and does not bring A back.
    if (g_pOrvPostProcessingDockWidget == this)
        g_pOrvPostProcessingDockWidget = nullptr;
}
void OrvPostProcessingDockWidget::UpdatePostProcessing(bool, bool) {}
// Stores the bare pointer and nothing more: null is accepted, the previous object is not deleted,
// and no control is refreshed, so a caller that wants the panel to follow must ask for that
// separately.
void OrvPostProcessingDockWidget::SetCurrentPostProcessing(CPostProcessing *p) { m_pPostProcessing = p; }
void OrvPostProcessingDockWidget::InitializeEditingMode() {}
void OrvPostProcessingDockWidget::SetupDockWidgetByMode() {}
// The id is not looked at, and -1 is the answer for every one. Since -1 is no valid row, test the
// result before using it as an index.
int OrvPostProcessingDockWidget::FindOperatorListItemIdx(unsigned int) const { return -1; }
// Matches FindOperatorListItemIdx: where that gives -1, this gives null, so the pointer needs a
// check before it is dereferenced.
QListWidgetItem *OrvPostProcessingDockWidget::FindOperatorListItem(unsigned int) const { return nullptr; }
int OrvPostProcessingDockWidget::FindOperatorListItemIdxByRow(unsigned int) const { return -1; }
// Answers true for every name, including an empty one. A true result therefore does not promise
// that FindOperatorListItem will deliver an item for the same kernel.
bool OrvPostProcessingDockWidget::IsKernelInWidgetList(const QString &) const { return true; }
void OrvPostProcessingDockWidget::SetSharpenAreaStyleSheets() {}
void OrvPostProcessingDockWidget::SetDynamicStyleSheets() {}
// Keeps the path exactly as passed. It is not checked for existence, normalised or given a
// trailing separator, so code that appends a file name has to add the separator itself.
void OrvPostProcessingDockWidget::SetInitialUserPath(const QString &path) { m_strUserPath = path; }
void OrvPostProcessingDockWidget::CollapsiblesFromSettings() {}
void OrvPostProcessingDockWidget::CollapsiblesToSettings() {}
// The string is an in-out argument that stays untouched, neither cleared nor appended to; whatever
// text the caller put in before the call is still there afterwards.
void OrvPostProcessingDockWidget::GetInfoText(QString &) {}
void OrvPostProcessingDockWidget::Resize() {}
QString OrvPostProcessingDockWidget::SharpenAutoButtonStyleText() { return {}; }
void OrvPostProcessingDockWidget::InitializeHSLBlendArea() {}
void OrvPostProcessingDockWidget::InitializeEmotionArea() {}
void OrvPostProcessingDockWidget::InitializeWeatherArea() {}
void OrvPostProcessingDockWidget::InitializeDocumentArea() {}
void OrvPostProcessingDockWidget::InitializeSCAArea() {}
void OrvPostProcessingDockWidget::InitializeDeNoiseArea() {}
void OrvPostProcessingDockWidget::InitializeExpertInfoArea() {}
void OrvPostProcessingDockWidget::RecalcExpertInfoArea() {}
void OrvPostProcessingDockWidget::SetFarbSpektrumSliderVisibility() {}
void OrvPostProcessingDockWidget::SetFarbSpektrumResetEnabled() {}
void OrvPostProcessingDockWidget::FarbSpectrumResetSlider() {}
// None of the eight output pointers is written or even read. Callers have to initialise their
// floats first, because reading an uninitialised one after the call would be undefined behaviour.
void OrvPostProcessingDockWidget::GetFarbSpektrumColorValues(float *, float *, float *, float *, float *, float *,
                                                             float *, float *) {}
SPostProcessingPanelValues OrvPostProcessingDockWidget::PanelValues() const { return {}; }
// The list is empty, so check its size before indexing; QVector's at() and operator[] require an
// index inside the range.
QVector<SFilmTypeRecord> OrvPostProcessingDockWidget::FilmTypes() const { return {}; }
void OrvPostProcessingDockWidget::SetImageSharpness(float) {}
void OrvPostProcessingDockWidget::SetResultSharpness(float) {}
void OrvPostProcessingDockWidget::SetPercentiles(float, float, float) {}
void OrvPostProcessingDockWidget::SetPSFSourcePicture(const QImage &) {}
void OrvPostProcessingDockWidget::SetPSFResultPicture(const QImage &) {}
void OrvPostProcessingDockWidget::UpdatePositionPicker() {}
void OrvPostProcessingDockWidget::RefreshPanelSnapshot() const {}
void OrvPostProcessingDockWidget::modeButtonClicked() {}
void OrvPostProcessingDockWidget::finishModeButtonClicked() {}
// The event is not handed on to the base class, so this override paints nothing for the dock
// itself. Child widgets receive paint events of their own and are drawn independently of it.
void OrvPostProcessingDockWidget::paintEvent(QPaintEvent *) {}
void OrvPostProcessingDockWidget::showEvent(QShowEvent *) {}
// @@end frame

// @@sharpenarea
void OrvPostProcessingDockWidget::InitializeSharpenArea() {}
// @@end sharpenarea

// @@sharpen
int OrvPostProcessingDockWidget::GetSharpenCategory() const { return 0; }
int OrvPostProcessingDockWidget::GetSharpenCat1Typ() const { return 0; }
// The integer 0 converts to 0.0f. This getter and the float getters after it read no slider, so
// their results do not depend on the category or on any reset.
float OrvPostProcessingDockWidget::GetSharpenCat1IntensityValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenCat1QualityValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenCat1DeNoiseValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenCat2IntensityValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenCat2RadiusValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenCat2QualityValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenCat2FeinheitValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenCat2DeNoiseValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenCat3IntensityValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenCat3FeinheitValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenCat3DeNoiseValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenGeneralFogValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenGeneralBrillanceValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenGeneralBrightnessValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenGeneralColorValue() const { return 0; }
float OrvPostProcessingDockWidget::GetSharpenGeneralDetailValue() const { return 0; }
void OrvPostProcessingDockWidget::SetSharpenRGBByButtonState() {}
void OrvPostProcessingDockWidget::ResetSharpenRGBButtons() {}
void OrvPostProcessingDockWidget::SharpenResetCat1SliderValues() {}
void OrvPostProcessingDockWidget::SharpenResetCat2SliderValues() {}
void OrvPostProcessingDockWidget::SharpenResetCat3SliderValues() {}
void OrvPostProcessingDockWidget::SharpenResetGeneralSliderValues() {}
void OrvPostProcessingDockWidget::SharpenResetCat1ButtonEnable() {}
void OrvPostProcessingDockWidget::SharpenResetCat2ButtonEnable() {}
void OrvPostProcessingDockWidget::SharpenResetCat3ButtonEnable() {}
void OrvPostProcessingDockWidget::SharpenResetGeneralButtonEnable() {}
void OrvPostProcessingDockWidget::SharpenCat1SliderEnabled() {}
void OrvPostProcessingDockWidget::SharpenCat2SliderEnabled() {}
void OrvPostProcessingDockWidget::SharpenCat3SliderEnabled() {}
void OrvPostProcessingDockWidget::SharpenSetVisibleCategoryElements() {}
void OrvPostProcessingDockWidget::SharpenRecalcImage() {}
void OrvPostProcessingDockWidget::SetSharpenCategoryRestoreValues() {}
void OrvPostProcessingDockWidget::RestoreSharpenCategoryValues() {}
// Fits SetSharpenCategoryRestoreValues, which stores nothing: with false here, a caller that asks
// first has no reason to call RestoreSharpenCategoryValues.
bool OrvPostProcessingDockWidget::IsRestoreSharpenCategoryValuesFilled() const { return false; }
void OrvPostProcessingDockWidget::ClearSharpenCategoryRestoreValues() {}
void OrvPostProcessingDockWidget::SharpenPresetComboBoxToIndex(int) {}
// Differs from GetSharpenCategory, which answers 0. The two results are not interchangeable, and
// -1 must not be used as an index.
int OrvPostProcessingDockWidget::CurrentSharpenCategoryIndex() const { return -1; }
void OrvPostProcessingDockWidget::SharpenCatButtonClicked() {}
void OrvPostProcessingDockWidget::SharpenTypButtonClicked() {}
void OrvPostProcessingDockWidget::SharpenCat1TypButtonClicked() {}
void OrvPostProcessingDockWidget::SharpenRGBButtonClicked() {}
void OrvPostProcessingDockWidget::SharpenCat1SliderChanged() {}
void OrvPostProcessingDockWidget::SharpenCat2SliderChanged() {}
void OrvPostProcessingDockWidget::SharpenCat3SliderChanged() {}
void OrvPostProcessingDockWidget::SharpenGeneralSliderChanged() {}
void OrvPostProcessingDockWidget::SharpenCat1ResetButtonClicked() {}
void OrvPostProcessingDockWidget::SharpenCat2ResetButtonClicked() {}
void OrvPostProcessingDockWidget::SharpenCat3ResetButtonClicked() {}
void OrvPostProcessingDockWidget::SharpenGeneralResetButtonClicked() {}
// @@end sharpen

// @@sharpenpresets
const OrvPostProcessingDockWidget::SSharpenPreset *OrvPostProcessingDockWidget::SharpenPreset(int) { return nullptr; }
// The category is ignored and the layout has no entries, in line with SharpenPreset, which gives
// null for every index.
QVector<int> OrvPostProcessingDockWidget::SharpenComboLayout(int) { return {}; }
void OrvPostProcessingDockWidget::SetSharpenPresetComboBoxByCategory() {}
void OrvPostProcessingDockWidget::SetSharpenPresetByIndex(int) {}
void OrvPostProcessingDockWidget::SetSharpenPresetByComboBoxIndex() {}
void OrvPostProcessingDockWidget::SetSharpenDefaultCategory() {}
void OrvPostProcessingDockWidget::SharpenPresetComboBoxChanged(int) {}
// @@end sharpenpresets


// @@tile
OrvPresetGroupBox::OrvPresetGroupBox(QWidget *parent, bool editable) : QGroupBox(parent), m_bEditable(editable) {}
// Deletes nothing explicitly. Child widgets go with the tile because the QObject base destructor
// deletes its children.
OrvPresetGroupBox::~OrvPresetGroupBox() = default;
void OrvPresetGroupBox::SetSettingsPath(const QString &) {}
void OrvPresetGroupBox::UpdatePostProcessingInternal() {}
void OrvPresetGroupBox::UpdateLabelPixmap() {}
void OrvPresetGroupBox::ClearLabel() {}
// Keeps no state, so IsLabelHighlighted stays false whatever was passed here. SaveProject looks
// for the highlighted tile from the last one down; finding none, it stores -1, and LoadProject
// then matches no tile, as its indices start at 0.
void OrvPresetGroupBox::SetLabelHighlight(bool) {}
// The state is not passed on to m_pReloadButton. That matters because IsModified reads the button
// itself to decide which presets SaveProject copies; LoadProject enables the button directly
// rather than through this method.
void OrvPresetGroupBox::SetReloadButtonEnabledState(bool) {}
void OrvPresetGroupBox::HideAllButtons() {}
bool OrvPresetGroupBox::IsLabelHighlighted() const { return false; }
void OrvPresetGroupBox::SetDialogHooks(QuestionHook, InputHook) {}
void OrvPresetGroupBox::labelClicked() {}
void OrvPresetGroupBox::renameClicked() {}
void OrvPresetGroupBox::reloadButtonClicked() {}
void OrvPresetGroupBox::reloadClicked(bool, bool) {}
void OrvPresetGroupBox::saveClicked() {}
void OrvPresetGroupBox::copyClicked() {}
void OrvPresetGroupBox::deleteClicked() {}
void OrvPresetGroupBox::moveUpClicked() {}
void OrvPresetGroupBox::moveDownClicked() {}
// @@end tile

// @@dock
OrvPresetsDockWidget *g_pOrvPresetsDockWidget = nullptr;
unsigned int OrvPresetTimerStopHelper::m_uiRefCnt = 0;
// Neither the constructor nor the destructor touches m_uiRefCnt, so creating and destroying
// helpers, nested or not, leaves the count at 0.
OrvPresetTimerStopHelper::OrvPresetTimerStopHelper() {}
OrvPresetTimerStopHelper::~OrvPresetTimerStopHelper() {}
// The text goes both to Qt and into m_strText. A later setText() changes only the visible caption,
// so the original wording stays available as a base for a new one.
_QPushButton::_QPushButton(const QString &text, const QString &category, QWidget *parent)
    : QPushButton(text, parent), m_strCategory(category), m_strText(text) {}
void OrvPresetsDockWidget::SetSystemPresetFolder(const QString &) {}
QString OrvPresetsDockWidget::SystemPresetFolder() { return {}; }
void OrvPresetsDockWidget::SetAddonPresetSource(SAddonPresetSource) {}
void OrvPresetsDockWidget::SetFatalHandler(FatalHandler) {}
// Creates no tiles or filter buttons and, unlike the OrvPostProcessingDockWidget constructor, does
// not set its global pointer. Check g_pOrvPresetsDockWidget for null before using it.
OrvPresetsDockWidget::OrvPresetsDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : OrvDockWidget(title, parent, flags) {}
OrvPresetsDockWidget::~OrvPresetsDockWidget() = default;
// Distinct from labelClicked further down: the names differ only in the case of the first letter,
// so a typing slip still compiles and calls the other one.
void OrvPresetsDockWidget::LabelClicked(OrvPresetGroupBox *) {}
void OrvPresetsDockWidget::CreateAllPreviews(bool) {}
void OrvPresetsDockWidget::StopAllPreviews() {}
void OrvPresetsDockWidget::ClearAllPreviews() {}
void OrvPresetsDockWidget::ResetAllPresets() {}
void OrvPresetsDockWidget::SetAllStructureData(int, float, float, float, float, float, bool, int, int, int, int) {}
void OrvPresetsDockWidget::SetAllFilmTypes(int) {}
void OrvPresetsDockWidget::SetAllGreyScale(float, float) {}
OrvPresetGroupBox *OrvPresetsDockWidget::GetPresetGroupBox(unsigned int) const { return nullptr; }
// Agrees with IsLabelHighlighted, which reports no tile as highlighted. Null means no selection
// and has to be handled by the caller.
OrvPresetGroupBox *OrvPresetsDockWidget::GetSelectedPresetGroupBox() const { return nullptr; }
QString OrvPresetsDockWidget::GetActiveCategoryName() const { return {}; }
// Hands out null and adds nothing to m_PresetGroupBoxes, so the result must be checked before it
// is placed in a layout.
OrvPresetGroupBox *OrvPresetsDockWidget::CreateOrvPresetGroupBox(const QString &, bool) { return nullptr; }
void OrvPresetsDockWidget::ScrollToActivePreset() {}
void OrvPresetsDockWidget::SelectFirstVisiblePreset() {}
void OrvPresetsDockWidget::ScrollToEnd() {}
void OrvPresetsDockWidget::ReLayout() {}
// LoadProject calls this after restoring the checked states and before testing whether the user
// button is enabled. Keep that order: the fallback from button 1 to button 0 relies on the enabled
// states being settled.
void OrvPresetsDockWidget::EnableFilterButtons() {}
void OrvPresetsDockWidget::UpdateFilterButtonsTexts() {}
void OrvPresetsDockWidget::SetDynamicStyleSheets() {}
void OrvPresetsDockWidget::GetInfoText(QString &) {}
void OrvPresetsDockWidget::resetLabelHighlights() {}
void OrvPresetsDockWidget::resetCalculatedStates() {}
void OrvPresetsDockWidget::labelClicked(OrvPresetGroupBox *) {}
void OrvPresetsDockWidget::favouritePresetClicked(OrvPresetGroupBox *) {}
void OrvPresetsDockWidget::combineButtonClicked() {}
void OrvPresetsDockWidget::setAllVisibleStates() {}
// LoadProject calls this last, once the checked states are final. Calling it earlier would filter
// by a user button that the fallback may still uncheck.
void OrvPresetsDockWidget::filterButtonClicked() {}
void OrvPresetsDockWidget::createOnePreview() {}
void OrvPresetsDockWidget::resizeEvent(QResizeEvent *) {}
void OrvPresetsDockWidget::showEvent(QShowEvent *) {}
QWidget *OrvPresetsDockWidget::CreateTitleWidget() { return nullptr; }
// Adds nothing to m_FilterButtons. LoadProject copes with a short list because QList::value()
// gives null for a missing index, and it tests both buttons before use.
_QPushButton *OrvPresetsDockWidget::CreateCategoryButton(QWidget *, const QString &, const QString &, int) { return nullptr; }
QStringList OrvPresetsDockWidget::PresetFilesIn(const QString &, const QString &) { return {}; }
// @@end dock

// @@project
void OrvPresetsDockWidget::SaveProject(QSettings &, const QString &) const {}
void OrvPresetsDockWidget::LoadProject(QSettings &, const QString &) {}
// @@end project
