// The optimizer area "Optimierungs-Assistent": five optimizers, each an
// optimum button and a slider that shows the optimum an optimizer pass
// reports plus the user's trend, an opacity, a type of eight looks with its
// browser, and a reset of all trends. The area is built hidden and nothing
// checks an optimum button, so no optimizer runs; the handlers work as they
// would with the area shown.

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/guistyle.h"
#include "helper/options.h"
#include "app/frame/orvalgorithmbrowser.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "app/postprocessing/postprocessingdockhost.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QScopedValueRollback>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace
{
using W = OrvPostProcessingDockWidget;

// Wraps both yes/no questions in this area, the trend reset and the type browser's, so that their
// buttons get the same minimum size.
constexpr const char *kQuestionButtonStyle = "QPushButton{min-width:50px; min-height: 20px}";

// One row of the optimizer table. The texts are kept untranslated and go through tr() while the
// area is built, so the table can be a plain constant that exists before any translator is
// installed. The context given to QT_TRANSLATE_NOOP has to stay the class name, because tr() of
// this class looks the texts up under that name.
struct SOptimizerRow
{
    // Name for GUI::ThemeIcon, not a text for the user; it is read as Latin-1, so it must not hold
    // other characters.
    const char *icon;
    const char *text;
    const char *tooltip;
    // Slot for the optimum button. Being a member pointer of the dock, it lets one connect line in
    // the building loop serve all rows.
    void (W::*buttonSlot)();
    const char *low;
    const char *high;
    const char *sliderTooltip;
    // Slot for the row's slider, bound in the same loop.
    void (W::*sliderSlot)();
};

// In the order of the records: denoise, tonal value, clarity, colour
// dynamics, sharpness.
const SOptimizerRow kOptimizerRows[] = {
    {"OptimizerEntrauschen", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "optimale Entrauschung"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Entrauschen Optimal"), &W::optimizeDenoiseButtonClicked,
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "schwächer"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "stärker"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Entrauschen Slider"), &W::optimizeDenoiseSliderChanged},
    {"OptimizerTonwert", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "optimaler Tonwert"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Gamma Optimal"), &W::optimizeGammaButtonClicked,
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "dunkel"), QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "hell"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Gamma Slider"), &W::optimizeGammaSliderChanged},
    {"OptimizerKlarheity", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "optimale Klarheit"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Klarheit Optimal"), &W::optimizeContrastButtonClicked,
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "schwach"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "stark"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Klarheit Slider"), &W::optimizeContrastSliderChanged},
    {"OptimizerColor", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "optimale Dynamik"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Farbdynamik Optimal"), &W::optimizeColorButtonClicked,
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "gering"), QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "hoch"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Farbdynamik Slider"), &W::optimizeColorSliderChanged},
    {"OptimizerScharf", QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "optimale Schärfe"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Schärfen Optimal"), &W::optimizeSharpenButtonClicked,
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "gering"), QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "hoch"),
     QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "tooltip Schärfen Slider"), &W::optimizeSharpenSliderChanged},
};
// The building loop indexes the table with the index of m_Optimizers, so a missing row would be
// read past the end. This checks the number only, not the order: with two rows swapped, a button
// stored in one record would call the handler that works on the other.
static_assert(std::size(kOptimizerRows) == std::tuple_size_v<decltype(W::m_Optimizers)>);

// The position in this list is the combo box index of the type. Too many texts do not compile, but
// too few would leave null entries that the filling loop hands to tr(), so a change of
// kOptimizeTypes needs a change here as well.
const char *const kOptimizeTypeNames[W::kOptimizeTypes] = {
    QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Optimierungstyp: natürlich"),
    QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Optimierungstyp: brillant"),
    QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Optimierungstyp: fein"),
    QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Optimierungstyp: weich"),
    QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Optimierungstyp: intensiv"),
    QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Optimierungstyp: gedeckte Farben"),
    QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Optimierungstyp: High Key"),
    QT_TRANSLATE_NOOP("OrvPostProcessingDockWidget", "Optimierungstyp: Low Key"),
};
} // namespace

// ---- building ---------------------------------------------------------------

void OrvPostProcessingDockWidget::InitializeOptimizerArea()
{
    // Translates at the time of the call. Since tr() sees only a variable here, the literals
    // passed in carry QT_TR_NOOP, or the translation tools would not collect them.
    const auto tooltip = [this](const char *textId) { return GUI::RichToolTip(tr(textId)); };

    // The widgets below are created with the dock as parent, but adding them to a layout of this
    // box makes the box their parent. Hiding the box at the end therefore hides everything in it.
    m_pOptimizeGroupBox = new QGroupBox(tr("Optimierungs-Assistent"), this);
    m_pOptimizeGroupBox->setMinimumWidth(280);
    m_pOptimizeGroupBox->setMaximumWidth(285);
    m_pContentLayout->addWidget(m_pOptimizeGroupBox);
    m_pOptimizeGroupBox->setToolTip(tooltip(QT_TR_NOOP("tooltip Optimierungs-Assistent")));
    auto *area = new QVBoxLayout(m_pOptimizeGroupBox);

    auto *typeRow = new QHBoxLayout;
    area->addLayout(typeRow);
    m_pOptimizeTypeBrowserButton = new QPushButton(this);
    m_pOptimizeTypeBrowserButton->setIcon(GUI::ThemeIcon(QStringLiteral("OrvBrowser")));
    m_pOptimizeTypeBrowserButton->setToolTip(tooltip(QT_TR_NOOP("Tooltip OptimizerVarianten Browser Button")));
    m_pOptimizeTypeBrowserButton->setFixedSize(32, 26);
    connect(m_pOptimizeTypeBrowserButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::optimizeTypBrowserButtonClicked);
    typeRow->addWidget(m_pOptimizeTypeBrowserButton);
    m_pOptimizeTypeComboBox = new GUI::CComboBox(this);
    m_pOptimizeTypeComboBox->setToolTip(tooltip(QT_TR_NOOP("Tooltip OptimizeType Combobox")));
    for (const char *type : kOptimizeTypeNames)
        m_pOptimizeTypeComboBox->addItem(tr(type));
    m_pOptimizeTypeComboBox->setFixedHeight(26);
    m_pOptimizeTypeComboBox->setCurrentIndex(0);
    m_pOptimizeTypeComboBox->setMaxVisibleItems(20);
    // Connected only now, so that filling the box reaches no slot.
    connect(m_pOptimizeTypeComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &OrvPostProcessingDockWidget::optimizeTypComboBoxChanged);
    typeRow->addWidget(m_pOptimizeTypeComboBox);
    // An explicit hide outlasts the showing of the parent: if the group box were shown, these two
    // would still stay hidden until they are shown themselves.
    m_pOptimizeTypeBrowserButton->hide();
    m_pOptimizeTypeComboBox->hide();

    auto *switchRow = new QHBoxLayout;
    area->addLayout(switchRow);
    // Nothing enables the button (EnableOptimizerResetButton does nothing),
    // so OptimizeReset is reached by code only.
    m_pOptimizeResetButton = new QPushButton(this);
    m_pOptimizeResetButton->setIcon(GUI::ThemeIcon(QStringLiteral("ResetOptimizer")));
    m_pOptimizeResetButton->setToolTip(tooltip(QT_TR_NOOP("Tooltip Optimizer Reset")));
    m_pOptimizeResetButton->setFixedSize(18, 18);
    m_pOptimizeResetButton->setFlat(true);
    // A disabled button sends no clicked signal, so the connection below stays silent as long as
    // this state holds.
    m_pOptimizeResetButton->setEnabled(false);
    connect(m_pOptimizeResetButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::optimizeResetButtonClicked);
    switchRow->addWidget(m_pOptimizeResetButton);
    m_pOptimizeAllActiveButton = new QPushButton(tr("Alle aktivieren"), this);
    m_pOptimizeAllActiveButton->setToolTip(tooltip(QT_TR_NOOP("tooltip Optimize Alle aktivieren")));
    connect(m_pOptimizeAllActiveButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::optimizeAllActiveButtonClicked);
    m_pOptimizeAllInactiveButton = new QPushButton(tr("Alle abschalten"), this);
    m_pOptimizeAllInactiveButton->setToolTip(tooltip(QT_TR_NOOP("tooltip Optimize Alles abschalten")));
    connect(m_pOptimizeAllInactiveButton, &QPushButton::clicked, this,
            &OrvPostProcessingDockWidget::optimizeAllInActiveButtonClicked);
    for (QPushButton *button : {m_pOptimizeAllActiveButton, m_pOptimizeAllInactiveButton}) {
        button->setFixedHeight(20);
        button->setCheckable(true);
        button->setChecked(false);
        button->setFlat(true);
        switchRow->addWidget(button);
    }

    m_pOptimizeOpacitySlider = new OrvSlider(this, tr("Deckkraft"), QStringLiteral("-"), QStringLiteral("+"),
                                             QStringLiteral("%"), 0, 100, 10, 1, false,
                                             QStringLiteral("stop:0 #3f3f3f, stop:1 #bfbfbf"), false);
    m_pOptimizeOpacitySlider->setToolTip(tooltip(QT_TR_NOOP("tooltip OptimizerOpacity Slider")));
    m_pOptimizeOpacitySlider->hide();
    // Value and centre start together at full opacity; the centre is the place to which a double
    // click returns the handle. Both are set before the connection is made, so that building the
    // area triggers no recomputation.
    m_pOptimizeOpacitySlider->SetValueF(1.0f);
    m_pOptimizeOpacitySlider->SetCenterValueF(1.0f);
    connect(m_pOptimizeOpacitySlider, &OrvSlider::valueUpdated, this,
            &OrvPostProcessingDockWidget::optimizeOpacitySliderChanged);
    area->addWidget(m_pOptimizeOpacitySlider);

    // Record k takes its widgets from table row k. The handlers reach the same record through
    // EOptimizer, so record, row and enumerator have to keep one common order.
    for (size_t k = 0; k < m_Optimizers.size(); ++k) {
        const SOptimizerRow &row = kOptimizerRows[k];
        SOptimizer &optimizer = m_Optimizers[k];
        optimizer.button = new QPushButton(GUI::ThemeIcon(QString::fromLatin1(row.icon)), tr(row.text), this);
        optimizer.button->setToolTip(tooltip(row.tooltip));
        optimizer.button->setFixedHeight(32);
        optimizer.button->setCheckable(true);
        optimizer.button->setChecked(false);
        // The signal clicked comes from the user or from click(), not from setChecked(). Code that
        // checks a button itself therefore has to call the handler too, as the type browser does.
        connect(optimizer.button, &QPushButton::clicked, this, row.buttonSlot);
        area->addWidget(optimizer.button);

        optimizer.slider = new OrvSlider(this, tr(row.low), tr(row.high));
        optimizer.slider->SetStyleSheet(QStringLiteral("stop:0 #5f5f5f, stop:1 #5f5f5f"));
        optimizer.slider->setToolTip(tooltip(row.sliderTooltip));
        optimizer.slider->hide();
        // Middle of the range 0 to 1 to which SetOptimizeSliderValueF limits the shown value; it
        // stands until the first optimum is reported. Connecting comes afterwards, so that this
        // start value is not taken for a trend of the user.
        optimizer.slider->SetValueF(0.5f);
        optimizer.slider->SetCenterValueF(0.5f);
        connect(optimizer.slider, &OrvSlider::valueUpdated, this, row.sliderSlot);
        area->addWidget(optimizer.slider);
    }

    m_pOptimizeGroupBox->hide();
}

// ---- the optimum and the groove -----------------------------------------------

QString OrvPostProcessingDockWidget::CalcOptimizeSliderStylesheet(float optimum, float value)
{
    // Formats one gradient stop. QString::asprintf writes a decimal point in every locale; a
    // decimal comma would break the style sheet, where the comma separates the stops.
    const auto piece = [](float position, const char *colour) {
        return QString::asprintf(", stop:%f #%s", double(position), colour);
    };
    // Builds a grey groove with a lighter band between optimum and value. Optimum 0.4 and value
    // 0.6 give stops at 0.399 dark, 0.4 and 0.6 light, 0.601 dark. With the two exchanged the band
    // covers the same stretch in the dimmer 9f9f9f, so the shade tells whether the user went above
    // or below the optimum. The stops must rise within 0 to 1, which holds because the caller
    // limits both arguments to 0.01 to 0.99: the outermost stops are then 0.009 and 0.991.
    QString stops = QStringLiteral("stop:0 #5f5f5f");
    const float a = optimum;
    const float b = value;
    // Equal positions would give a band without width, so a single peak is drawn that fades out
    // 0.001 to either side.
    if (a == b)
        stops += piece(a - 0.001f, "5f5f5f") + piece(a, "bfbfbf") + piece(b + 0.001f, "5f5f5f");
    else if (a < b)
        stops += piece(a - 0.001f, "5f5f5f") + piece(a, "bfbfbf") + piece(b, "bfbfbf") + piece(b + 0.001f, "5f5f5f");
    else
        stops += piece(b - 0.001f, "5f5f5f") + piece(b, "9f9f9f") + piece(a, "9f9f9f") + piece(a + 0.001f, "5f5f5f");
    return stops + QStringLiteral(", stop:1 #5f5f5f");
}

// Takes a newly reported optimum and shows it with the user's trend added. The limit applies to
// the shown value and is not written back to userTrend here: optimum 0.9 with trend 0.2 puts the
// slider at 1.0, not 1.1.
void OrvPostProcessingDockWidget::SetOptimizeSliderValueF(EOptimizer kind, float optimum)
{
    SOptimizer &optimizer = m_Optimizers[size_t(kind)];
    // Before the area is built there is no slider; the report is then dropped altogether, and the
    // optimum is not stored either.
    if (!optimizer.slider)
        return;
    // Stored before the slider moves, because OptimizeSliderChanged measures the trend against
    // this field.
    optimizer.optimum = optimum;
    optimizer.slider->SetValueF(std::clamp(optimum + optimizer.userTrend, 0.0f, 1.0f));
    // A double click on the handle returns it to the optimum.
    optimizer.slider->SetCenterValueF(optimum);
    // Marks on the groove's very ends would not be seen.
    optimizer.slider->SetStyleSheet(CalcOptimizeSliderStylesheet(
        std::clamp(optimum, 0.01f, 0.99f), std::clamp(optimizer.slider->GetValueF(), 0.01f, 0.99f)));
}

// This and the four setters after it only bind the record, so that whoever reports an optimum
// needs no EOptimizer value.
void OrvPostProcessingDockWidget::SetOptimizeDenoiseSliderValueF(float optimum)
{
    SetOptimizeSliderValueF(eOptimizeDenoise, optimum);
}

void OrvPostProcessingDockWidget::SetOptimizeGammaSliderValueF(float optimum)
{
    SetOptimizeSliderValueF(eOptimizeGamma, optimum);
}

void OrvPostProcessingDockWidget::SetOptimizeContrastSliderValueF(float optimum)
{
    SetOptimizeSliderValueF(eOptimizeContrast, optimum);
}

void OrvPostProcessingDockWidget::SetOptimizeColorSliderValueF(float optimum)
{
    SetOptimizeSliderValueF(eOptimizeColor, optimum);
}

void OrvPostProcessingDockWidget::SetOptimizeSharpenSliderValueF(float optimum)
{
    SetOptimizeSliderValueF(eOptimizeSharpen, optimum);
}

// ---- the handlers -------------------------------------------------------------------

void OrvPostProcessingDockWidget::OptimizeButtonClicked(EOptimizer kind)
{
    // A checkable button has already changed its state when clicked is sent, so isChecked() below
    // tells the new state. Switching off leaves userTrend alone.
    SOptimizer &optimizer = m_Optimizers[size_t(kind)];
    // Switched on again, an optimizer starts from the stored trend, not from
    // the one the user left.
    if (optimizer.button && optimizer.button->isChecked())
        optimizer.userTrend = optimizer.storedTrend;
    // Runs for both directions, since switching an optimizer off has to reach the picture as well.
    UpdatePostProcessing(true, true);
}

// Turns the slider position into a distance from the last optimum, so that the user's wish follows
// later optima. Optimum 0.5 and the handle at 0.7 give a trend of 0.2; a next optimum of 0.6 then
// shows 0.8. storedTrend is not touched, so switching the optimizer off and on again discards this
// trend.
void OrvPostProcessingDockWidget::OptimizeSliderChanged(EOptimizer kind)
{
    // The groove follows when the next optimum is reported.
    SOptimizer &optimizer = m_Optimizers[size_t(kind)];
    if (optimizer.slider)
        optimizer.userTrend = optimizer.slider->GetValueF() - optimizer.optimum;
    UpdatePostProcessing(true, true);
}

// The table holds pointers to members without parameters, so each button needs a slot of its own
// that supplies the EOptimizer value. The same goes for the slider slots further down.
void OrvPostProcessingDockWidget::optimizeDenoiseButtonClicked()
{
    OptimizeButtonClicked(eOptimizeDenoise);
}

void OrvPostProcessingDockWidget::optimizeGammaButtonClicked()
{
    OptimizeButtonClicked(eOptimizeGamma);
}

void OrvPostProcessingDockWidget::optimizeContrastButtonClicked()
{
    OptimizeButtonClicked(eOptimizeContrast);
}

void OrvPostProcessingDockWidget::optimizeColorButtonClicked()
{
    OptimizeButtonClicked(eOptimizeColor);
}

void OrvPostProcessingDockWidget::optimizeSharpenButtonClicked()
{
    OptimizeButtonClicked(eOptimizeSharpen);
}

// The slider counterparts; they differ from the button slots in that they set the trend from the
// handle instead of loading the stored one.
void OrvPostProcessingDockWidget::optimizeDenoiseSliderChanged()
{
    OptimizeSliderChanged(eOptimizeDenoise);
}

void OrvPostProcessingDockWidget::optimizeGammaSliderChanged()
{
    OptimizeSliderChanged(eOptimizeGamma);
}

void OrvPostProcessingDockWidget::optimizeContrastSliderChanged()
{
    OptimizeSliderChanged(eOptimizeContrast);
}

void OrvPostProcessingDockWidget::optimizeColorSliderChanged()
{
    OptimizeSliderChanged(eOptimizeColor);
}

void OrvPostProcessingDockWidget::optimizeSharpenSliderChanged()
{
    OptimizeSliderChanged(eOptimizeSharpen);
}

// Nothing is kept here: the slider itself holds the opacity, and this slot only asks for a
// recomputation.
void OrvPostProcessingDockWidget::optimizeOpacitySliderChanged()
{
    UpdatePostProcessing(true, true);
}

// The index is ignored because the combo box keeps it. QComboBox sends currentIndexChanged for
// changes made by code as well as by the user, so this slot is not proof of a user action.
void OrvPostProcessingDockWidget::optimizeTypComboBoxChanged(int)
{
    std::printf("OrvPostProcessingDockWidget::optimizeTypComboBoxChanged()\n");
    // Brings the line out at once even when the output is redirected and therefore buffered in
    // blocks.
    std::fflush(stdout);
    UpdatePostProcessing(true, true);
}

void OrvPostProcessingDockWidget::optimizeAllActiveButtonClicked()
{
    // The five optimum buttons are left as they are.
    if (m_pOptimizeGroupBox && m_pOptimizeGroupBox->isVisible())
        m_pOptimizeGroupBox->adjustSize();
    // Outside the condition, so the recomputation takes place even while the group box is hidden
    // and its size is left alone.
    UpdatePostProcessing(true, true);
}

void OrvPostProcessingDockWidget::optimizeAllInActiveButtonClicked()
{
    if (m_pOptimizeGroupBox && m_pOptimizeGroupBox->isVisible())
        m_pOptimizeGroupBox->adjustSize();
    UpdatePostProcessing(true, true);
}

void OrvPostProcessingDockWidget::optimizeResetButtonClicked()
{
    // With the safety prompts switched off in the options the trends are cleared without a
    // question. Otherwise anything but a yes leaves them as they are.
    if (OrvOptionsWindow::SafetyPromptsWanted()) {
        OrvMessageBox box(this, QMessageBox::Question, tr("Alle Trends löschen?"),
                          tr("Sollen alle Trends gelöscht werden?"), tr("Ja"), tr("Nein"));
        box.setStyleSheet(QString::fromLatin1(kQuestionButtonStyle));
        box.exec();
        if (!box.YesClicked())
            return;
    }
    OptimizeReset();
}

// Clears the trends but keeps the optima, which belong to the last reports of the optimizers. The
// sliders are set after the clearing, since they show the sum of both.
void OrvPostProcessingDockWidget::OptimizeReset()
{
    // The program writes no such file; an older installation may have left
    // one. Without a per-user folder the name would point into the working
    // folder, which is not the program's to clean.
    if (!m_strUserPath.isEmpty()) {
        // Joined without a separator, so m_strUserPath has to end with one.
        const QString path = m_strUserPath + QStringLiteral("optimizer.ini");
        const QFileInfo file(path);
        // isFile() looks through a link to its target, so the second test is what catches a link
        // whose target is gone. A folder of this name is left alone.
        if (file.isFile() || file.isSymLink())
            QFile::remove(path);
    }
    // Both values have to go: if storedTrend were kept, the next switching on of the optimizer
    // would bring the old trend back.
    for (SOptimizer &optimizer : m_Optimizers)
        optimizer.userTrend = optimizer.storedTrend = 0.0f;
    // Feeding each record its own optimum again redraws slider and groove without a trend: optimum
    // 0.6 with a former trend of 0.2 moves the handle from 0.8 back to 0.6.
    for (size_t k = 0; k < m_Optimizers.size(); ++k)
        SetOptimizeSliderValueF(EOptimizer(k), m_Optimizers[k].optimum);

    // Without a host or outside the post-processing view the trends are cleared all the same, just
    // without a recomputation.
    IPostProcessingDockHost *host = PostProcessingDockHost::Host();
    if (host && host->IsPostProcessingView())
        RecomputeWithPresetPreviews();
}

// ---- the type browser -----------------------------------------------------------------

void OrvPostProcessingDockWidget::optimizeTypBrowserButtonClicked()
{
    // Lets the user compare the types on the picture. The steps are: offer the two optimizers,
    // switch to the reduced preview, run the browser, set the chosen or the former type, then
    // return to the former preview mode.
    IPostProcessingDockHost *host = PostProcessingDockHost::Host();
    OrvAlgorithmBrowser *browser = host ? host->VariantBrowser() : nullptr;
    if (!browser || !m_pOptimizeTypeComboBox || m_bVariantBrowserRunning)
        return;
    // box.exec() runs an event loop of its own, in which this slot could be entered a second time;
    // the flag makes that call return at once. The rollback restores it on every way out, the
    // early returns included.
    const QScopedValueRollback<bool> running(m_bVariantBrowserRunning, true);

    // Used without a null check: the buttons are created in the same function as the combo box,
    // whose presence was tested above.
    QPushButton *gamma = m_Optimizers[eOptimizeGamma].button;
    QPushButton *contrast = m_Optimizers[eOptimizeContrast].button;
    // True as soon as one of the two is off. Answering no gives up the whole browser, not just the
    // switching on.
    const bool switchOn = !gamma->isChecked() || !contrast->isChecked();
    if (switchOn) {
        OrvMessageBox box(this, QMessageBox::Question, tr("Optimierungen einschalten?"),
                          tr("Für einen guten Vergleich der Voreinstellungen des Optimierungs-Assistenten sollten die "
                             "Tonwert- sowie die Klarheitsoptimierung aktiv sein. Wollen Sie diese Optimierungen "
                             "aktivieren?"),
                          tr("Ja"), tr("Nein"));
        box.setStyleSheet(QString::fromLatin1(kQuestionButtonStyle));
        box.exec();
        if (!box.YesClicked())
            return;
    }

    // The variants are computed on the reduced preview.
    const bool previewBuffers = COptions::getInstance()->m_bUsePreviewBuffers;
    StopPresetPreviews();
    // The mode found on entry is kept in previewBuffers, so that it is toggled here only if needed
    // and can be put back at the end.
    if (!previewBuffers)
        TogglePreviewModeButton();
    if (switchOn) {
        // Checked first, then handled: the handler loads the stored trend only if it finds the
        // button checked. An optimizer that was already on is skipped and keeps the user's trend.
        // Both stay on after the browser is closed.
        if (!gamma->isChecked()) {
            gamma->setChecked(true);
            optimizeGammaButtonClicked();
        }
        if (!contrast->isChecked()) {
            contrast->setChecked(true);
            optimizeContrastButtonClicked();
        }
        // Stopped once more, because the handlers above have called UpdatePostProcessing since the
        // first stop.
        StopPresetPreviews();
    }

    GUI::CComboBox *types = m_pOptimizeTypeComboBox;
    const int current = types->currentIndex();
    // The first function applies a row so that its variant can be computed, the second supplies
    // its caption. The result is the chosen row, -2 for a close under program control, or another
    // negative number when no row was chosen.
    const int chosen = RunVariantBrowser(
        *browser, types->count(), current,
        [types](int row) {
            types->SetCurrentIndex(row, true);
            return true;
        },
        [types](int row) { return types->itemText(row); });
    // Closed under program control (a new project): the last variant and the
    // preview mode stay as they are.
    if (chosen == -2)
        return;
    // Browsing has left the box on the variant tried last, so it is set in either case: with type
    // 2 on entry, a result of 5 selects 5 and a result of -1 goes back to 2.
    types->SetCurrentIndex(chosen >= 0 ? chosen : current, true);
    // If the reduced preview was already on at entry, the modes are equal, nothing is toggled and
    // the recomputation is asked for here. If it was off, the modes differ and the toggle runs;
    // only when that reports failure is the recomputation asked for as well.
    if (COptions::getInstance()->m_bUsePreviewBuffers == previewBuffers || !TogglePreviewModeButton())
        UpdatePostProcessing(true, true);
    // The preset previews were stopped before browsing, so a visible presets dock has to make them
    // anew.
    if (OrvPresetsDockWidget *presets = VisiblePresetsDock())
        presets->CreateAllPreviews(true);
}

// ---- entry points that do nothing ----------------------------------------------------------

void OrvPostProcessingDockWidget::OptimizerDataToSettings() {}

// Answers zero for any name, which means no deviation from the optimum.
float OrvPostProcessingDockWidget::GetSingleTrendFromSettings(const QString &)
{
    return 0.0f;
}

void OrvPostProcessingDockWidget::EnableOptimizerResetButton() {}
// This and the next one keep and restore nothing, so the records hold the same trends after a call
// as before it.
void OrvPostProcessingDockWidget::RememberOptimizerForBatchProcessing() {}
void OrvPostProcessingDockWidget::RecoverOptimizerForBatchProcessing() {}
// Does not touch the check states, so code that wants an optimizer on has to check its button and
// call the handler itself.
void OrvPostProcessingDockWidget::SetAllOptimizerButtonsActive() {}
void OrvPostProcessingDockWidget::SetAllOptimizerButtonsInActive() {}
void OrvPostProcessingDockWidget::SetAllActiveInactiveButtonState() {}
void OrvPostProcessingDockWidget::OptimizerAllTrendsFromSettings() {}
void OrvPostProcessingDockWidget::SetupOptimizeSlidersByButtons() {}
