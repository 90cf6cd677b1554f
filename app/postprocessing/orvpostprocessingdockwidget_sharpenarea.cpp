// Building the sharpening area "Bildschärfe" of the post-processing dock.
//
// The area is built once by the constructor. Everything the panel does later
// (the slots, the presets, the restore records) lives in the sharpening
// panel's and the presets' sources; this file only creates the widgets, wires
// them and leaves the panel in its starting state.

#include "app/postprocessing/orvpostprocessingdockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/guistyle.h"
#include "app/frame/orvslider.h"

#include <QtGui/QIcon>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Groove gradients of the sharpening sliders.
constexpr const char *kGrooveFineBands =
    "stop:0 #3f3f3f, stop:0.18 #bfbfbf, stop:0.32 #3f3f3f, stop:0.44 #bfbfbf, stop:0.55 #3f3f3f, "
    "stop:0.65 #bfbfbf, stop:0.74 #3f3f3f, stop:0.82 #bfbfbf, stop:0.89 #3f3f3f, stop:0.95 #bfbfbf, "
    "stop:1 #3f3f3f";
// Runs from green over yellow to red. Like the other grooves it is just the list of gradient
// stops, not a complete style sheet; it is handed to the slider's own SetStyleSheet.
constexpr const char *kGrooveQuality = "stop:0 #1f9f1f, stop:0.5 #9f9f1f, stop:1 #9f1f1f";
// The mirror image of the fine bands: here the stripes start narrow (0.05) and widen to 0.18 at
// the right end, so noise removal looks like the opposite of sharpening.
constexpr const char *kGrooveDenseBands =
    "stop:0 #3f3f3f, stop:0.05 #bfbfbf, stop:0.11 #3f3f3f, stop:0.18 #bfbfbf, stop:0.26 #3f3f3f, "
    "stop:0.35 #bfbfbf, stop:0.45 #3f3f3f, stop:0.56 #bfbfbf, stop:0.68 #3f3f3f, stop:0.82 #bfbfbf, "
    "stop:1 #3f3f3f";
// Stripes that widen from 0.07 to 0.19, drawn with less contrast than the two grooves above; used
// for the radius.
constexpr const char *kGrooveWideBands =
    "stop:0 #4f4f4f, stop:0.07 #afafaf, stop:0.17 #4f4f4f, stop:0.30 #afafaf, stop:0.45 #4f4f4f, "
    "stop:0.62 #afafaf, stop:0.81 #4f4f4f, stop:1 #afafaf";
// Two stops 0.001 apart with different colours, such as 0.19 and 0.191, make a hard edge instead
// of a gradient. The steps narrow from 0.19 at the left to about 0.04 at the right.
constexpr const char *kGrooveStepBands =
    "stop:0 #6f6f6f, stop:0.19 #6f6f6f, stop:0.191 #8f8f8f, stop:0.36 #8f8f8f, stop:0.361 #6f6f6f, "
    "stop:0.51 #6f6f6f, stop:0.511 #8f8f8f, stop:0.64 #8f8f8f, stop:0.641 #6f6f6f, stop:0.75 #6f6f6f, "
    "stop:0.751 #8f8f8f, stop:0.84 #8f8f8f, stop:0.841 #6f6f6f, stop:0.91 #6f6f6f, stop:0.911 #8f8f8f, "
    "stop:0.96 #8f8f8f, stop:0.961 #6f6f6f, stop:1.0 #6f6f6f";
// Swings around a middle grey, and each swing is larger than the one before it, so the contrast
// grows towards the right end.
constexpr const char *kGrooveHaze =
    "stop:0.0 #7f7f7f, stop:0.2 #797979, stop:0.3 #8c8c8c, stop:0.4 #6a6a6a, stop:0.5 #a0a0a0, "
    "stop:0.6 #565656, stop:0.7 #b4b4b4, stop:0.8 #424242, stop:0.9 #c8c8c8, stop:1.0 #2e2e2e";
constexpr const char *kGrooveDarkToLight = "stop:0.0 #0f0f0f, stop:1.0 #efefef";
// Each quarter runs through a reddish, a greenish and a bluish stop, and the colours get stronger
// from quarter to quarter. The pairs 0.249 and 0.25, 0.499 and 0.5, 0.749 and 0.75 separate the
// quarters.
constexpr const char *kGrooveColourSteps =
    "stop:0 #8f7f7f, stop:0.125 #7f8f7f, stop:0.249 #7f7f8f, stop:0.25 #af7f7f, stop:0.375 #7faf7f, "
    "stop:0.499 #7f7faf, stop:0.5 #cf7f7f, stop:0.625 #7fcf7f, stop:0.749 #7f7fcf, stop:0.75 #ef7f7f, "
    "stop:0.875 #7fef7f, stop:1 #7f7fef";
// Ten steps of a tenth each with hard edges between them; neighbouring steps differ more and more
// towards the right.
constexpr const char *kGrooveStructureSteps =
    "stop:0 #7f7f7f, stop:0.10 #7f7f7f, stop:0.101 #777777, stop:0.20 #77777f, stop:0.201 #878787, "
    "stop:0.30 #878787, stop:0.301 #6f6f6f, stop:0.40 #6f6656, stop:0.401 #8f8f8f, stop:0.50 #8f8f8f, "
    "stop:0.501 #676767, stop:0.60 #676767, stop:0.601 #979797, stop:0.70 #979797, stop:0.701 #5f5f5f, "
    "stop:0.80 #5f5f5f, stop:0.801 #9f9f9f, stop:0.90 #9f9f9f, stop:0.901 #575757, stop:1.0 #575757";

using SliderMember = OrvSlider *OrvPostProcessingDockWidget::*;
using ButtonMember = QPushButton *OrvPostProcessingDockWidget::*;
using SliderSlot = void (OrvPostProcessingDockWidget::*)();

// Everything addSliders needs to create one slider. The texts are kept as source strings because
// these tables are set up before a translation can be relied on; they are marked for translation
// there and looked up when the slider is built.
struct SSliderRow
{
    // Names the dock's member that receives the finished slider, so one loop can fill different
    // members.
    SliderMember member;
    const char *name;
    const char *low;
    const char *high;
    const char *unit; // not translated
    // The range shown to the user. The rest of the panel works with the fraction of this range
    // instead, so changing the limits also changes what a stored fraction means on screen.
    int minimum;
    int maximum;
    int step;
    const char *tooltip;
    const char *groove;
    // Default and reset position as a fraction of the range, not as a shown number: 0.5 means 0 in
    // a range of -100 to 100, but 100 in a range of -100 to 300.
    float centre;
};

using W = OrvPostProcessingDockWidget;

// The sliders in the order they stand in the area, by method.
const SSliderRow kGeneralSliders[] = {
    {&W::m_pSharpenCat1IntensitySlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Schärfe"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "-"), QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "+"), "%",
     0, 100, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Cat1 Schärfe Slider"), kGrooveFineBands,
     0.0f},
    // The fraction stays single precision on purpose: 9 * 0.112f truncates
    // to 1, so the quality starts at 2.
    {&W::m_pSharpenCat1QualitySlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Qualität"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "1"), QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "10"), " ",
     1, 10, 1, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Cat1 Qualität Slider"), kGrooveQuality,
     0.112f},
    {&W::m_pSharpenCat1DeNoiseSlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Entrauschen"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "-"), QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "+"), "%",
     0, 100, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Cat1 DeNoise Slider"), kGrooveDenseBands,
     0.0f},
};

// The correction in the first row drives the next three: they are hidden while it is 0. Their
// centre of 0.5 stands for 50 in the range up to 100 and for 100 in the ranges up to 200. The end
// marks are not marked for translation here, but the general table already marks the same texts in
// the same context.
const SSliderRow kDeblurSliders[] = {
    {&W::m_pSharpenCat2IntensitySlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Korrektur"), "-", "+", "%", 0,
     100, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Cat2 Schärfe Slider"), kGrooveFineBands, 0.0f},
    {&W::m_pSharpenCat2RadiusSlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Radius"), "-", "+", "px", 0, 100,
     10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Cat2 Radius Slider"), kGrooveWideBands, 0.5f},
    {&W::m_pSharpenCat2QualitySlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Qualität"), "-", "+", "%", 0,
     200, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Cat2 Quality Slider"), kGrooveQuality, 0.5f},
    {&W::m_pSharpenCat2FeinheitSlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Feinheit"), "-", "+", "%", 0,
     200, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Cat2 Feinheit Slider"), kGrooveStepBands, 0.5f},
    {&W::m_pSharpenCat2DeNoiseSlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Entrauschen"), "-", "+", "%", 0,
     100, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Cat2 DeNoise Slider"), kGrooveDenseBands, 0.0f},
};

// Feinheit is the one slider here that depends on the strength; noise removal stays in view with
// the method.
const SSliderRow kPortraitSliders[] = {
    {&W::m_pSharpenCat3IntensitySlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Schärfe"), "-", "+", "%", 0,
     100, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Cat3 Schärfe Slider"), kGrooveFineBands, 0.0f},
    {&W::m_pSharpenCat3FeinheitSlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Feinheit"), "-", "+", "%", 0,
     200, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Cat3 Feinheit Slider"), kGrooveStepBands, 0.5f},
    {&W::m_pSharpenCat3DeNoiseSlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Entrauschen"), "-", "+", "%", 0,
     100, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Cat3 DeNoise Slider"), kGrooveDenseBands, 0.0f},
};

// The haze slider stands apart from the other four, so it has a table of its
// own.
const SSliderRow kHazeSliders[] = {
    {&W::m_pSharpenGeneralFogSlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Dunst entfernen"), "-", "+",
     "%", 0, 100, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Sharpen Dunst Slider"), kGrooveHaze,
     0.0f},
};

// Neutral is not the same place for all four: brilliance rests at the left end, the other three in
// the middle. For colour the middle of -100 to 300 is 100, so there is more room upwards than a
// range of -100 to 100 would give.
const SSliderRow kPhotographicSliders[] = {
    {&W::m_pSharpenGeneralBrillanceSlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Brillance"), "-", "+",
     "%", 0, 100, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Sharpen Brillance Slider"),
     kGrooveDarkToLight, 0.0f},
    {&W::m_pSharpenGeneralBrightnessSlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Helligkeit"), "-", "+",
     "%", -100, 100, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Sharpen Brightness Slider"),
     kGrooveDarkToLight, 0.5f},
    {&W::m_pSharpenGeneralColorSlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Farbe"), "-", "+", "%", -100,
     300, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Sharpen Color Slider"), kGrooveColourSteps,
     0.5f},
    {&W::m_pSharpenGeneralDetailSlider, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Struktur"), "-", "+", "%",
     -100, 100, 10, QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip Sharpen Struktur Slider"),
     kGrooveStructureSteps, 0.5f},
};

// Icon name and tooltip text of one button. Size, check behaviour and slot are not part of the
// row; the loop that uses the table sets them for the whole row of buttons.
struct SIconButtonRow
{
    // The member that makeIconButton fills. Later code addresses the button through it, so its
    // place in the table affects nothing but the place on screen.
    ButtonMember member;
    const char *icon;
    const char *tooltip;
};

// The category buttons in the order they stand in their row; the numbering
// is their own, not their place.
const SIconButtonRow kCategoryButtons[] = {
    {&W::m_pSharpenPresetCat1Button, "SharpenCat1", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenCat1")},
    {&W::m_pSharpenPresetCat4Button, "SharpenCat4", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenCat4")},
    {&W::m_pSharpenPresetCat3Button, "SharpenCat3", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenCat3")},
    {&W::m_pSharpenPresetCat2Button, "SharpenCat2", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenCat2")},
    {&W::m_pSharpenPresetCat5Button, "SharpenCat5", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenCat5")},
    {&W::m_pSharpenPresetCat6Button, "SharpenCat6", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenCat6")},
    {&W::m_pSharpenPresetCat7Button, "SharpenCat7", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenCat7")},
};

// All three look alike and differ in tooltip and slot. The slots are connected one by one after
// the loop, because each button has a handler of its own.
const SIconButtonRow kAutoButtons[] = {
    {&W::m_pSharpenCat1AutoButton, "SharpenAutoDeBlur",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenCat1 Auto")},
    {&W::m_pSharpenCat2AutoButton, "SharpenAutoDeBlur",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenCat2 Auto")},
    {&W::m_pSharpenCat3AutoButton, "SharpenAutoDeBlur",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenCat3 Auto")},
};

// GetSharpenCategory turns these buttons into 0, 1 and 2, and SharpenSetVisibleCategoryElements
// uses their check marks to choose the group of widgets to show.
const SIconButtonRow kMethodButtons[] = {
    {&W::m_pSharpenCategory1Button, "SharpenTyp1",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenTyp1 Allgemein")},
    {&W::m_pSharpenCategory2Button, "SharpenTyp2",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenTyp2 DeBlur")},
    {&W::m_pSharpenCategory3Button, "SharpenTyp3",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip SharpenTyp3 Portrait")},
};

// Colour buttons left of the gap: average, then the eye.
const SIconButtonRow kColourButtonsBeforeGap[] = {
    {&W::m_pSharpenRGB0Button, "DeNoiseRGB_Auto",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip DeNoiseRGB Mittelwert")},
    {&W::m_pSharpenRGB9Button, "DeNoiseRGB_Eye", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip DeNoiseRGB Auge")},
};

// The number in the member name selects the row of weights, so the buttons can be moved between
// the two tables without changing what they do. Button 1 has the same weights as button 0.
const SIconButtonRow kColourButtonsAfterGap[] = {
    {&W::m_pSharpenRGB1Button, "DeNoiseRGB_weiss", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip DeNoiseRGB weiss")},
    {&W::m_pSharpenRGB2Button, "DeNoiseRGB_rot", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip DeNoiseRGB rot")},
    {&W::m_pSharpenRGB3Button, "DeNoiseRGB_orange", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip DeNoiseRGB orange")},
    {&W::m_pSharpenRGB4Button, "DeNoiseRGB_gelb", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip DeNoiseRGB gelb")},
    {&W::m_pSharpenRGB5Button, "DeNoiseRGB_grun", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip DeNoiseRGB grun")},
    {&W::m_pSharpenRGB6Button, "DeNoiseRGB_cyan", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip DeNoiseRGB cyan")},
    {&W::m_pSharpenRGB7Button, "DeNoiseRGB_blau", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip DeNoiseRGB blau")},
    {&W::m_pSharpenRGB8Button, "DeNoiseRGB_violett",
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Tooltip DeNoiseRGB violett")},
};

constexpr const char *kPSFLabelStyle = "QLabel { border-style: solid; border-width: 1px; border-color: grey; }";

} // namespace

void OrvPostProcessingDockWidget::InitializeSharpenArea()
{
    // Takes the untranslated text and translates it here. The literals passed in therefore have to
    // be marked with QT_TR_NOOP or QT_TRANSLATE_NOOP, or the translation tools would not find
    // them.
    const auto tooltip = [this](const char *textId) { return GUI::RichToolTip(tr(textId)); };

    m_pSharpenGroupBox = new QGroupBox(tr("Bildschärfe"), this);
    m_pSharpenGroupBox->setMaximumWidth(285);
    // The dock's content layout has to exist before this function is called.
    m_pContentLayout->addWidget(m_pSharpenGroupBox);
    // Constructed on the group box, so it becomes that box's layout. The widgets below are created
    // with the dock as parent; adding them to this layout or to a row inside it makes them
    // children of the group box.
    auto *pArea = new QVBoxLayout(m_pSharpenGroupBox);

    // Creates the button and stores it in the member, but does not place it: the caller still has
    // to add it to a layout and connect it.
    const auto makeIconButton = [&](const SIconButtonRow &row) {
        auto *pButton = new QPushButton(this);
        pButton->setIcon(GUI::ThemeIcon(QString::fromLatin1(row.icon)));
        pButton->setToolTip(tooltip(row.tooltip));
        this->*row.member = pButton;
        return pButton;
    };

    // Categories.
    auto *pCategoryRow = new QHBoxLayout;
    pArea->addLayout(pCategoryRow);
    for (const SIconButtonRow &row : kCategoryButtons) {
        QPushButton *pButton = makeIconButton(row);
        pButton->setFixedSize(32, 24);
        // Checkable, but not exclusive as far as Qt is concerned. The handler keeps one button
        // checked by means of CheckOnly.
        pButton->setCheckable(true);
        pButton->setFlat(true);
        // All seven share one slot, which finds the button through sender(). The signal is clicked
        // and not toggled, so check marks set by code, as in a restore, do not start the handler.
        connect(pButton, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::SharpenCatButtonClicked);
        pCategoryRow->addWidget(pButton);
    }
    // Has to be done before the preset list is filled below, so that a category is already chosen
    // at that point.
    m_pSharpenPresetCat1Button->setChecked(true);

    // Presets. Connected before filling: the first item becomes current and
    // selects the user preset, which leaves every value alone. Row 1 is then
    // shown without applying it.
    m_pSharpenPresetComboBox = new GUI::CComboBox(this);
    m_pSharpenPresetComboBox->setToolTip(tooltip(QT_TR_NOOP("Tooltip Sharpen Preset Combobox")));
    m_pSharpenPresetComboBox->setMaxVisibleItems(60);
    m_pSharpenPresetComboBox->setFixedHeight(32);
    m_pSharpenPresetComboBox->setFixedWidth(265);
    pArea->addWidget(m_pSharpenPresetComboBox);
    // Names the int version explicitly, since the signal can be overloaded in QComboBox and the
    // compiler could not choose by itself.
    connect(m_pSharpenPresetComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &OrvPostProcessingDockWidget::SharpenPresetComboBoxChanged);
    // The handler already runs during this call, when none of the sliders has been created. This
    // is one of the cases in which the panel's functions meet missing widgets.
    SetSharpenPresetComboBoxByCategory();
    // Starting at row 1 also means that nothing is recorded for the category until the user
    // changes something, see SetSharpenCategoryRestoreValues.
    m_pSharpenPresetComboBox->SetCurrentIndex(1, true);

    // One Auto button per method; only the one of the shown method is seen.
    pArea->addSpacing(6);
    for (const SIconButtonRow &row : kAutoButtons) {
        QPushButton *pButton = makeIconButton(row);
        // The leading space keeps the text away from the icon and stays outside the translated
        // string.
        pButton->setText(QStringLiteral(" ") + tr("Automatisch einstellen"));
        pButton->setFixedHeight(44);
        pButton->setFlat(true);
        pArea->addWidget(pButton);
    }
    connect(m_pSharpenCat1AutoButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::SharpenCat1AutoButtonClicked);
    connect(m_pSharpenCat2AutoButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::SharpenCat2AutoButtonClicked);
    connect(m_pSharpenCat3AutoButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::SharpenCat3AutoButtonClicked);
    pArea->addSpacing(6);

    // Methods. Presets, projects and category restores choose the method; the
    // user chooses through the categories, so the row is never shown.
    m_pSharpenMethodLabel = new QLabel(tr("Methode"), this);
    pArea->addWidget(m_pSharpenMethodLabel, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto *pMethodRow = new QHBoxLayout;
    pArea->addLayout(pMethodRow);
    // The buttons are needed although nobody sees them: their check marks are where the panel
    // keeps the current method, and a hidden button keeps its check mark.
    for (const SIconButtonRow &row : kMethodButtons) {
        QPushButton *pButton = makeIconButton(row);
        pButton->setFixedSize(82, 40);
        pButton->setCheckable(true);
        pButton->setFlat(true);
        connect(pButton, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::SharpenTypButtonClicked);
        pMethodRow->addWidget(pButton);
    }
    // The panel starts with deblurring, so GetSharpenCategory answers 1 and the final visibility
    // pass shows that group.
    m_pSharpenCategory2Button->setChecked(true);
    // Hidden explicitly, because child widgets that were not hidden themselves would appear
    // together with the dock.
    m_pSharpenMethodLabel->hide();
    m_pSharpenCategory1Button->hide();
    m_pSharpenCategory2Button->hide();
    m_pSharpenCategory3Button->hide();

    // Colour basis.
    auto *pRGBLabelRow = new QHBoxLayout;
    pArea->addLayout(pRGBLabelRow);
    m_pSharpenRGBLabel = new QLabel(tr("Schärfen-Farbraum"), this);
    m_pSharpenRGBLabel->setToolTip(tooltip(QT_TR_NOOP("Tooltip SchärfenFarbraum Label")));
    pRGBLabelRow->addWidget(m_pSharpenRGBLabel, 1, Qt::AlignLeft | Qt::AlignVCenter);
    pArea->addSpacing(-4);

    auto *pRGBRow = new QHBoxLayout;
    pRGBRow->setSpacing(19);
    pArea->addLayout(pRGBRow);
    const auto addColourButton = [&](const SIconButtonRow &row) {
        QPushButton *pButton = makeIconButton(row);
        pButton->setFixedSize(16, 16);
        pButton->setCheckable(true);
        pButton->setFlat(true);
        // One slot for all ten buttons; it looks up the sender in an array ordered by button
        // number, independent of the order in which they are added here.
        connect(pButton, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::SharpenRGBButtonClicked);
        pRGBRow->addWidget(pButton);
    };
    // On screen the order is 0, 9, a gap, then 1 to 8.
    for (const SIconButtonRow &row : kColourButtonsBeforeGap)
        addColourButton(row);
    pRGBRow->addSpacing(10);
    for (const SIconButtonRow &row : kColourButtonsAfterGap)
        addColourButton(row);
    m_pSharpenRGB9Button->setChecked(true);
    // Checking the button alone passes nothing on. This call also sends the weights 0.3, 0.5 and
    // 0.2 to the options window if there is one, and it has to follow both loops because it skips
    // buttons that do not exist yet.
    ResetSharpenRGBButtons();

    // A reset button and its group's heading in one row.
    const auto addResetRow = [&](QPushButton *&pButton, QLabel *&pTitle, const char *tooltipId, const QString &title,
                                 bool flat, void (OrvPostProcessingDockWidget::*slot)()) {
        auto *pRow = new QHBoxLayout;
        pArea->addLayout(pRow);
        // The parameters are references to the dock's member pointers, so this assignment fills
        // the member itself and the panel's functions can reach the button afterwards.
        pButton = new QPushButton(this);
        pButton->setIcon(GUI::ThemeIcon(QStringLiteral("ResetOptimizer")));
        pButton->setFixedSize(18, 18);
        pButton->setFlat(flat);
        // Nothing differs from the defaults yet. For the photographic group this is also the final
        // word at start-up, since the reset functions called at the end of the build cover just
        // the three methods.
        pButton->setEnabled(false);
        pButton->setToolTip(tooltip(tooltipId));
        connect(pButton, &QPushButton::clicked, this, slot);
        pRow->addWidget(pButton);
        pTitle = new QLabel(title, this);
        pRow->addWidget(pTitle);
    };

    // The table is taken by reference as an array, so its length is known to the loop and tables
    // of different sizes can be passed. All sliders of one table report to the same slot.
    const auto addSliders = [&](const auto &rows, SliderSlot slot) {
        for (const SSliderRow &row : rows) {
            // The unit goes in as UTF-8 without tr, while name and end marks are translated; tr
            // returns the source text when there is no translation.
            auto *pSlider = new OrvSlider(this, tr(row.name), tr(row.low), tr(row.high), QString::fromUtf8(row.unit),
                                          row.minimum, row.maximum, row.step, 1, false, QString(), false);
            pSlider->setToolTip(tooltip(row.tooltip));
            pSlider->SetStyleSheet(QString::fromLatin1(row.groove));
            // The centre has to be known before the slider is moved to it. Both happen before the
            // connection below, so setting the starting value cannot run the slot, which would put
            // the preset row to 0 and recompute.
            pSlider->SetCenterValueF(row.centre);
            pSlider->SetToCenterValue();
            connect(pSlider, &OrvSlider::valueUpdated, this, slot);
            pArea->addWidget(pSlider);
            // From here on the getters and helper functions find the slider; until now they
            // treated it as missing.
            this->*row.member = pSlider;
        }
    };

    // General method.
    pArea->addSpacing(6);
    addResetRow(m_pSharpenCat1ResetButton, m_pSharpenCat1TitleLabel, QT_TR_NOOP("Tooltip SharpenCat1 Reset"),
                tr("Allgemeine Bildschärfe"), true, &OrvPostProcessingDockWidget::SharpenCat1ResetButtonClicked);
    // These two choose whether the method works on brightness or on the colour channels. They
    // carry text instead of icons, so they are built here and not from a table.
    auto *pBasisRow = new QHBoxLayout;
    pArea->addLayout(pBasisRow);
    m_pSharpenCat1TypLumButton = new QPushButton(tr("Helligkeit"), this);
    m_pSharpenCat1TypLumButton->setToolTip(tooltip(QT_TR_NOOP("Tooltip SharpenCatTypLum")));
    m_pSharpenCat1TypRGBButton = new QPushButton(tr("Farbe"), this);
    m_pSharpenCat1TypRGBButton->setToolTip(tooltip(QT_TR_NOOP("Tooltip SharpenCatTypRGB")));
    for (QPushButton *pButton : {m_pSharpenCat1TypLumButton, m_pSharpenCat1TypRGBButton}) {
        pButton->setCheckable(true);
        pButton->setFlat(true);
        // As with the other groups, the handler and not Qt keeps one of the two checked.
        connect(pButton, &QPushButton::clicked, this, &OrvPostProcessingDockWidget::SharpenCat1TypButtonClicked);
        pBasisRow->addWidget(pButton);
    }
    // Matches what SharpenResetCat1SliderValues sets, so a fresh panel and a reset one agree;
    // GetSharpenCat1Typ answers 0 for it.
    m_pSharpenCat1TypLumButton->setChecked(true);
    // Placed directly below the type buttons. The order of the calls in this function is the order
    // in which the widgets stand in the area.
    addSliders(kGeneralSliders, &OrvPostProcessingDockWidget::SharpenCat1SliderChanged);

    // Deblurring, with the point-spread analysis below its sliders.
    addResetRow(m_pSharpenCat2ResetButton, m_pSharpenCat2TitleLabel, QT_TR_NOOP("Tooltip SharpenCat2 Reset"),
                tr("Verwacklung reduzieren"), true, &OrvPostProcessingDockWidget::SharpenCat2ResetButtonClicked);
    addSliders(kDeblurSliders, &OrvPostProcessingDockWidget::SharpenCat2SliderChanged);
    m_pSharpenPSFAnalysisLabel = new QLabel(tr("Verwacklungs-Analyse"), this);
    m_pSharpenPSFAnalysisLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_pSharpenPSFAnalysisLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    pArea->addWidget(m_pSharpenPSFAnalysisLabel);
    auto *pPSFRow = new QHBoxLayout;
    pArea->addLayout(pPSFRow);
    // Like makeIconButton, this leaves placing the label to the caller; the three labels are added
    // to their row further down.
    const auto makePSFLabel = [&](const char *tooltipId) {
        auto *pLabel = new QLabel(this);
        pLabel->setFixedSize(101, 101);
        // Stretches whatever picture is set later to the fixed 101 by 101 pixels, so its own size
        // does not matter. Until then the label is an empty frame.
        pLabel->setScaledContents(true);
        pLabel->setStyleSheet(QString::fromLatin1(kPSFLabelStyle));
        pLabel->setToolTip(tooltip(tooltipId));
        return pLabel;
    };
    m_pSharpenPSFsrcLabel = makePSFLabel(QT_TR_NOOP("Tooltip Cat2 PSFsrc Label"));
    m_pSharpenPSFArrowLabel = new QLabel(this);
    m_pSharpenPSFArrowLabel->setFixedSize(16, 16);
    m_pSharpenPSFArrowLabel->setPixmap(
        GUI::ThemeIcon(QStringLiteral("PfeilRechts")).pixmap(QSize(32, 16), QIcon::Normal, QIcon::Off));
    m_pSharpenPSFdstLabel = makePSFLabel(QT_TR_NOOP("Tooltip Cat2 PSFdst Label"));
    // Added in reading order: source, arrow, result.
    pPSFRow->addWidget(m_pSharpenPSFsrcLabel);
    pPSFRow->addWidget(m_pSharpenPSFArrowLabel);
    pPSFRow->addWidget(m_pSharpenPSFdstLabel);

    // Portrait.
    addResetRow(m_pSharpenCat3ResetButton, m_pSharpenCat3TitleLabel, QT_TR_NOOP("Tooltip SharpenCat3 Reset"),
                tr("Porträt optimieren"), true, &OrvPostProcessingDockWidget::SharpenCat3ResetButtonClicked);
    // Portrait has neither radius nor quality; apart from that it is wired like the other two
    // methods, with a reset button and a change handler of its own.
    addSliders(kPortraitSliders, &OrvPostProcessingDockWidget::SharpenCat3SliderChanged);

    // Photographic settings, shared by all methods. Its reset button is the
    // only one drawn as a normal button.
    pArea->addSpacing(6);
    addResetRow(m_pSharpenGeneralResetButton, m_pSharpenGeneralTitleLabel, QT_TR_NOOP("Tooltip SharpenGeneral Reset"),
                tr("Fotografische Einstellungen"), false,
                &OrvPostProcessingDockWidget::SharpenGeneralResetButtonClicked);
    // Both tables of this group use the same slot, so the haze slider shares the reset button with
    // the other four although it stands apart.
    addSliders(kHazeSliders, &OrvPostProcessingDockWidget::SharpenGeneralSliderChanged);
    pArea->addSpacing(6);
    addSliders(kPhotographicSliders, &OrvPostProcessingDockWidget::SharpenGeneralSliderChanged);

    // Comes first because it shows all widgets of the chosen method, including the sliders that
    // depend on its strength. The resets below then hide those again, since all strengths start at
    // 0. All of this has to wait until every widget exists: the helpers silently skip missing
    // ones, so an earlier call would leave them in the wrong state.
    SharpenSetVisibleCategoryElements();
    // The sliders are already centred at this point; what these three calls add is the state of
    // the reset buttons and the visibility of the dependent sliders.
    SharpenResetCat1SliderValues();
    SharpenResetCat2SliderValues();
    SharpenResetCat3SliderValues();
    // Runs last, when all widgets of the area have been created and are reachable through their
    // members.
    SetSharpenAreaStyleSheets();
}
