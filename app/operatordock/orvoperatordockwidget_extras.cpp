// The operator dock around the merge: deghosting and its twin in the RAW
// development settings, the HDR dynamics with their curve, optimisation and
// contrast line, the depth-map controls, the export area and the dock's keys
// in the project file.
//
// The deghost values exist twice. The series' deghosting reads the RAW
// development settings (model/rawloadsettings.h), which the RAW development
// window publishes; every change in the dock is copied there, and the dock
// takes them back when a series is prepared or a new project starts.

#include "app/operatordock/orvoperatordockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"
#include "app/frame/orvdialogs.h"
#include "app/frame/orvslider.h"
#include "app/frame/usagecount.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/postprocessingdockhost.h"
#include "app/views/orvimagepreview.h"
#include "engine/core/MP_calc_settingpics.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/inifile.h"
#include "model/rawloadsettings.h"

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The picture is 255 pixels wide and 150 high at four bytes a pixel, so a line takes 1020 bytes
// and the buffer holds 38250 pixels.
constexpr int kSigmoidPictureWidth = 255;
constexpr int kSigmoidPictureHeight = 150;
// The optimisation ends when the measured luminance moves by no more than
// this, and after this many passes at the latest.
constexpr float kOptimizationSettled = 0.01f;
// The limit ends the loop even when the luminance keeps swinging between two values by more than
// the settling distance.
constexpr int kOptimizationPasses = 10;
// Valid method indices run from 0 to 3. The value from the RAW development settings and the one
// from a project file are checked against this count, not against the entries of the box, so the
// two must be kept in step.
constexpr int kDeGhostMethods = 4;
// Used when a project has no usable method key; the RAW development settings never fall back to
// it.
constexpr int kDefaultDeGhostMethod = 2;

const char *const kQuestionStyle = "QPushButton{min-width:50px; min-height: 20px}";

// These texts are the project file format: changing one makes values saved under the old text load
// as their fallbacks.
const QString kPresetKey = QStringLiteral("OperatorDock/Preset");
const QString kOperatorKey = QStringLiteral("OperatorDock/Operator");
const QString kSigmoidKey = QStringLiteral("OperatorDock/Sigmoid");
const QString kDepthSmoothKey = QStringLiteral("OperatorDock/DepthSmooth");
const QString kDepthInvertedKey = QStringLiteral("OperatorDock/DepthInverted");
// The deghost keys spell out member names as plain text. Renaming a member must leave its key as
// it is, or saved projects lose that value.
const QString kDeGhostGroupKey = QStringLiteral("OperatorDock/m_pDeGhostGroupBox");
const QString kDeGhostLocalKey = QStringLiteral("OperatorDock/m_pDeGhostLocalCheckBox");
const QString kDeGhostMethodKey = QStringLiteral("OperatorDock/m_pDeGhostLocalComboBox");
const QString kDeGhostBlendKey = QStringLiteral("OperatorDock/m_pDeGhostBlendSlider");
const QString kDeGhostStrengthKey = QStringLiteral("OperatorDock/m_pDeGhostSlider");
const QString kDeGhostPanoramaKey = QStringLiteral("OperatorDock/m_pDeGhostPanoramaCheckBox");

// Row 3, slot 10 gives "OperatorDock/Operator0003/Parameter0010". The row is the operator's
// position, not its name, so reordering the operators would hand saved values to a different
// operator.
QString ParameterKey(unsigned int row, int slot)
{
    return QString::asprintf("OperatorDock/Operator%04u/Parameter%04i", row, slot);
}

// Values from a project file: a missing key, or one that is no number, gives
// the fallback; an index outside its table gives the fallback too.
float FloatValue(const CIniFile &project, const QString &key, float fallback)
{
    bool ok = false;
    const float value = project.Value(key).toString().trimmed().toFloat(&ok);
    // The text "nan" or "inf" converts successfully, hence the extra test for a finite number. The
    // size of the number is not checked here.
    return ok && std::isfinite(value) ? value : fallback;
}

// With count 4 and fallback 2, "3" gives 3, while "4", "-1", "2.5" and an empty text give 2. The
// fallback itself is not checked, so a count of 0 still returns it.
int IndexValue(const CIniFile &project, const QString &key, int count, int fallback = 0)
{
    bool ok = false;
    const int value = project.Value(key).toString().trimmed().toInt(&ok);
    return ok && value >= 0 && value < count ? value : fallback;
}

// The fallback covers a missing key only; a key that is present is converted whatever its text,
// unlike in the two functions above.
bool BoolValue(const CIniFile &project, const QString &key, bool fallback)
{
    return project.Contains(key) ? project.Value(key).toBool() : fallback;
}

// The dock's question boxes: a question icon, "Ja" and "Nein"; true for "Ja".
bool AskYesNo(QWidget *parent, const QString &title, const QString &text)
{
    OrvMessageBox box(parent, QMessageBox::Question, title, text, OrvOperatorDockWidget::tr("Ja"),
                      OrvOperatorDockWidget::tr("Nein"));
    box.setStyleSheet(QString::fromLatin1(kQuestionStyle));
    // The call returns once the box is closed, so the answer can be read from the box right after
    // it.
    box.exec();
    return box.YesClicked();
}

} // namespace

// --- deghosting -----------------------------------------------------------------

void OrvOperatorDockWidget::ConnectExtras()
{
    // The clicked signals come from the user's action and not from setChecked(), so code that
    // checks a box by program must do the follow-up work itself. All the widgets named here have
    // to exist before this runs.
    connect(m_pDeGhostGroupBox, &QGroupBox::clicked, this, &OrvOperatorDockWidget::deGhostGroupBoxClicked);
    connect(m_pDeGhostLocalCheckBox, &QCheckBox::clicked, this, &OrvOperatorDockWidget::deGhostLocalCheckBoxClicked);
    // Unlike clicked, this signal also follows setCurrentIndex(), which is why code that sets the
    // method silently puts a signal blocker on the box.
    connect(m_pDeGhostLocalComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &OrvOperatorDockWidget::deGhostLocalComboBoxIndexChanged);
    connect(m_pDeGhostSlider, &OrvSlider::valueUpdated, this, &OrvOperatorDockWidget::deGhostSliderValueChanged);
    connect(m_pDeGhostPanoramaCheckBox, &QCheckBox::clicked, this,
            &OrvOperatorDockWidget::deGhostPanoramaCheckBoxClicked);
    connect(m_pDeGhostBlendSlider, &OrvSlider::valueUpdated, this,
            &OrvOperatorDockWidget::deGhostBlendSliderValueChanged);

    connect(m_pSigmoidSlider, &OrvSlider::valueUpdated, this, &OrvOperatorDockWidget::sigmoidSliderValueChanged);
    connect(m_pSigmoidDarkButton, &QPushButton::clicked, this, &OrvOperatorDockWidget::sigmoidDarkButtonClicked);
    connect(m_pSigmoidOptimalButton, &QPushButton::clicked, this,
            &OrvOperatorDockWidget::sigmoidOptimalButtonClicked);
    connect(m_pSigmoidBrightButton, &QPushButton::clicked, this, &OrvOperatorDockWidget::sigmoidBrightButtonClicked);

    connect(m_pDepthmapSmoothSlider, &OrvSlider::valueUpdated, this,
            &OrvOperatorDockWidget::depthmapSmoothSliderValueChanged);
    connect(m_pDepthmapInvertButton, &QPushButton::clicked, this, &OrvOperatorDockWidget::depthmapInvertButtonClicked);
    connect(m_pDepthmapSaveButton, &QPushButton::clicked, this, &OrvOperatorDockWidget::depthmapSaveButtonClicked);

    // Draws the first curve, since no slider change has reached the slot yet.
    UpdateHDRSigmoidLabel();
}

// Reads the widgets and not the published settings, so the values are current even before they
// have been mirrored. The method is the raw index of the box, which is -1 when nothing is
// selected.
OrvOperatorDockWidget::SDeGhostValues OrvOperatorDockWidget::GetDeGhostValues() const
{
    SDeGhostValues values;
    values.group = m_pDeGhostGroupBox->isChecked();
    values.local = m_pDeGhostLocalCheckBox->isChecked();
    values.method = m_pDeGhostLocalComboBox->currentIndex();
    values.blend = m_pDeGhostBlendSlider->GetValueF();
    values.strength = m_pDeGhostSlider->GetValueF();
    values.panorama = m_pDeGhostPanoramaCheckBox->isChecked();
    return values;
}

// Call this after the widgets hold their final values and before any deghost signal is emitted:
// the receiver's work reads the settings, not the dock. The window is used only when this very
// dock is its peer; otherwise it would take its values from another object.
void OrvOperatorDockWidget::MirrorDeGhostToRAWDevelopment() const
{
    // The RAW development window takes the values into its twins and
    // publishes them to the loading code.
    if (g_pRAWDevelopment && g_pRAWDevelopment->Host().deGhostPeer == this) {
        g_pRAWDevelopment->SetDeGhostValuesFromHDROperator();
        return;
    }
    // A dock without the window (on its own, as in its tests) hands them to
    // the loading code itself.
    SRawLoadSettings settings = RawLoadSettings();
    // Only the six deghost fields are replaced in a copy of the current settings, so the other
    // load settings go back unchanged.
    settings.deghostGroup = m_pDeGhostGroupBox->isChecked();
    settings.deghostLocal = m_pDeGhostLocalCheckBox->isChecked();
    settings.deghostLocalMethod = m_pDeGhostLocalComboBox->currentIndex();
    // The names differ between the two sides: the blend slider is the intensity of the settings,
    // the deghost slider their sharpness. Swapping them would compile without a warning.
    settings.deghostIntensity = m_pDeGhostBlendSlider->GetValueF();
    settings.deghostSharpness = m_pDeGhostSlider->GetValueF();
    settings.deghostPanorama = m_pDeGhostPanoramaCheckBox->isChecked();
    SetRawLoadSettings(settings);
}

// The way back from MirrorDeGhostToRAWDevelopment(). It works from a local copy of the settings,
// taken before the first widget changes.
void OrvOperatorDockWidget::SetDeGhostValuesFromRAWDevelopment()
{
    const SRawLoadSettings settings = RawLoadSettings();
    // Checking the group by program is no click: it needs no blocking.
    const QSignalBlocker local(m_pDeGhostLocalCheckBox);
    // Without the blockers the first changed widget would run its slot, which mirrors all six
    // values and asks for new weights. Setting the method, for example, would write the old blend
    // and strength back over the settings being read.
    const QSignalBlocker method(m_pDeGhostLocalComboBox);
    const QSignalBlocker blend(m_pDeGhostBlendSlider);
    const QSignalBlocker strength(m_pDeGhostSlider);
    const QSignalBlocker panorama(m_pDeGhostPanoramaCheckBox);
    m_pDeGhostGroupBox->setChecked(settings.deghostGroup);
    m_pDeGhostLocalCheckBox->setChecked(settings.deghostLocal);
    // An index outside 0 to 3 leaves the box on its present method.
    if (settings.deghostLocalMethod >= 0 && settings.deghostLocalMethod < kDeGhostMethods)
        m_pDeGhostLocalComboBox->setCurrentIndex(settings.deghostLocalMethod);
    // Must follow both setChecked() calls, because it reads the two boxes, and is called by hand
    // because their click slots do not run here.
    SetDeGhostComboBoxTypeDisabledState();
    m_pDeGhostBlendSlider->SetValueF(settings.deghostIntensity);
    m_pDeGhostSlider->SetValueF(settings.deghostSharpness);
    m_pDeGhostPanoramaCheckBox->setChecked(settings.deghostPanorama);
}

// Disabling the box keeps its index, so the chosen method is still mirrored and saved and is there
// again when both boxes are checked. Call this after each change of either box.
void OrvOperatorDockWidget::SetDeGhostComboBoxTypeDisabledState()
{
    m_pDeGhostLocalComboBox->setEnabled(m_pDeGhostGroupBox->isChecked() && m_pDeGhostLocalCheckBox->isChecked());
}

bool OrvOperatorDockWidget::AskDeGhostQuestion(const QString &title, const QString &text)
{
    // With the safety prompts switched off the question counts as answered with "Ja", and the
    // caller goes on at once.
    if (!OrvOptionsWindow::SafetyPromptsWanted())
        return true;
    return AskYesNo(this, title, text);
}

// When the click arrives, the box already shows its new state. The slot therefore asks afterwards
// and puts the box back on a refusal.
void OrvOperatorDockWidget::deGhostGroupBoxClicked()
{
    SetDeGhostComboBoxTypeDisabledState();
    // The twin learns the state only once it stands: a refused question
    // must not leave the series' deghosting on while the dock shows it off.
    if (!m_pDeGhostGroupBox->isVisible()) {
        // While the group is not visible, the state is passed on without a question, and no
        // weights are recomputed or cleared.
        MirrorDeGhostToRAWDevelopment();
        return;
    }
    const bool checked = m_pDeGhostGroupBox->isChecked();
    const bool confirmed =
        checked ? AskDeGhostQuestion(tr("automatische Geisterbildkorrektur aktivieren?"),
                                     tr("Sollen die aktuellen Gewichte wirklich gelöscht und die automatische "
                                        "Geisterbildkorrektur aktiviert werden?"))
                : AskDeGhostQuestion(tr("automatische Geisterbildkorrektur deaktivieren?"),
                                     tr("Sollen die aktuellen Gewichte wirklich gelöscht und die "
                                        "Geisterbildkorrektur deaktiviert werden?"));
    if (!confirmed) {
        // Example: the user checks the box, so checked is true, and answers "Nein"; the box
        // returns to unchecked, the method box is disabled again and no signal goes out.
        // setChecked() emits no click, so the slot does not run a second time.
        m_pDeGhostGroupBox->setChecked(!checked);
        SetDeGhostComboBoxTypeDisabledState();
        MirrorDeGhostToRAWDevelopment();
        return;
    }
    // Has to come before the signals, so that a receiver running inside the emit finds the new
    // group state in the settings.
    MirrorDeGhostToRAWDevelopment();
    if (checked)
        emit deGhostFull(true);
    else
        emit deGhostErase(true);
}

void OrvOperatorDockWidget::deGhostLocalCheckBoxClicked()
{
    // Mirrored before the signal, because the weights are recomputed from the settings. No
    // question is asked here, unlike for the group.
    MirrorDeGhostToRAWDevelopment();
    SetDeGhostComboBoxTypeDisabledState();
    emit deGhostFull(true);
}

// The index argument is not needed, as the mirroring reads the box itself. A change by program
// ends up here as well unless the box is blocked.
void OrvOperatorDockWidget::deGhostLocalComboBoxIndexChanged(int)
{
    MirrorDeGhostToRAWDevelopment();
    emit deGhostFull(true);
}

void OrvOperatorDockWidget::deGhostSliderValueChanged()
{
    // The strength goes into the weights, so a change needs the full recomputation and not just
    // another merge.
    MirrorDeGhostToRAWDevelopment();
    emit deGhostFull(true);
}

void OrvOperatorDockWidget::deGhostPanoramaCheckBoxClicked()
{
    MirrorDeGhostToRAWDevelopment();
    emit deGhostFull(true);
}

void OrvOperatorDockWidget::deGhostBlendSliderValueChanged()
{
    // The blend leaves the weights as they are; merging again is enough and spares the
    // recomputation that the other deghost controls ask for.
    MirrorDeGhostToRAWDevelopment();
    emit deGhostHDROnly();
}

// --- HDR dynamics -----------------------------------------------------------------

void OrvOperatorDockWidget::UpdateHDRSigmoidLabel()
{
    if (!m_pHDRSigmoidLabel || !m_pSigmoidSlider)
        return;
    std::vector<uint32_t> picture(size_t(kSigmoidPictureWidth) * kSigmoidPictureHeight);
    MP_UI_argb_paintHDRsigmoidCurve(picture.data(), kSigmoidPictureWidth, kSigmoidPictureHeight,
                                    kSigmoidPictureWidth, m_pSigmoidSlider->GetValueF());
    // The image only refers to the buffer and does not copy it, so the vector must outlive it.
    // QImage wants the line length in bytes, 255 * 4 = 1020.
    const QImage image(reinterpret_cast<const uchar *>(picture.data()), kSigmoidPictureWidth, kSigmoidPictureHeight,
                       kSigmoidPictureWidth * int(sizeof(uint32_t)), QImage::Format_ARGB32);
    // The pixmap is a copy: the buffer may go when this returns.
    m_pHDRSigmoidLabel->setPixmap(QPixmap::fromImage(image));
}

// Also called directly by optimizeSigmoidByValue(), once in each pass, to redraw the curve and ask
// for the merge that the next pass measures.
void OrvOperatorDockWidget::sigmoidSliderValueChanged()
{
    UpdateHDRSigmoidLabel();
    emit operatorUpdatedForced();
}

void OrvOperatorDockWidget::sigmoidDarkButtonClicked()
{
    // The counter names do not follow the button names: dark counts as "High", bright as
    // "Compressed". They are lookup texts, so keep them as they are.
    UsageCount::Count(QStringLiteral("m_iHDRDynamicHighUsed"), 1);
    // The larger the power, the smaller the resulting fraction. For a mean luminance of 0.5, dark
    // gives 0.5^6 = 0.016, optimal 0.5^2.2 = 0.218 and bright 0.5^0.5 = 0.707.
    optimizeSigmoidByValue(6.0f);
}

void OrvOperatorDockWidget::sigmoidOptimalButtonClicked()
{
    UsageCount::Count(QStringLiteral("m_iHDRDynamicOptimalUsed"), 1);
    optimizeSigmoidByValue(2.2f);
}

void OrvOperatorDockWidget::sigmoidBrightButtonClicked()
{
    UsageCount::Count(QStringLiteral("m_iHDRDynamicCompressedUsed"), 1);
    optimizeSigmoidByValue(0.5f);
}

void OrvOperatorDockWidget::optimizeSigmoidByValue(float power)
{
    // The passes merge the series again and again: on the reduced preview
    // that takes a fraction of the time.
    QPushButton *previewButton = g_pOrvImagePreview ? g_pOrvImagePreview->m_pPreviewModeButton : nullptr;
    // Remembers that this run switched the preview on, so that the end switches back only then and
    // leaves a preview mode the user had chosen alone.
    bool previewSwitched = false;
    if (!COptions::getInstance()->m_bUsePreviewBuffers &&
        AskYesNo(this, tr("HDR-Dynamik Optimierung"),
                 tr("Es wird empfohlen die HDR-Dynamik Optimierung im Vorschau-Modus durchzuführen. Soll dieser "
                    "zwischenzeitlich aktiviert werden?")) &&
        previewButton) {
        previewButton->toggle();
        previewSwitched = true;
    }

    IPostProcessingDockHost *host = PostProcessingDockHost::Host();
    // Lies outside the range of a luminance: the first difference is at least 1, so the loop
    // always measures a second time before it can settle.
    float previous = -1.0f;
    int passes = 0;
    for (;;) {
        int width = 0;
        int height = 0;
        // Fetched anew in each pass, so that no pointer or size from before a merge is used after
        // it.
        const unsigned short *buffer = host ? host->GetActualHDRBuffer(&width, &height) : nullptr;
        // Without a host or a buffer the luminance counts as 0. The slider then goes to 1 whatever
        // the power, and the loop ends after the second pass, as both measurements are equal.
        const float luminance =
            buffer ? MP_UI_GetAverageLuminanceFull(buffer, float(width), float(height)) : 0.0f;
        // The luminance must not exceed 1: a negative base with a power such as 2.2 gives no
        // number.
        m_pSigmoidSlider->SetValueF(std::pow(1.0f - luminance, power));
        // With real-time mode on the window merges before this returns, so
        // the next pass measures the new result.
        sigmoidSliderValueChanged();
        ++passes;
        // Measurements of 0.40, 0.47 and 0.465 differ by 1.40, 0.07 and 0.005, so the third pass
        // is the last. The test follows the slider update, so the slider already holds the value
        // for the latest measurement.
        if (std::fabs(previous - luminance) <= kOptimizationSettled || passes >= kOptimizationPasses)
            break;
        previous = luminance;
    }
    m_iLastOptimizationPasses = passes;

    // Switched back only after the last pass, so that every merge of the loop ran in the same
    // mode.
    if (previewSwitched && previewButton)
        previewButton->toggle();
}

// --- depth map -------------------------------------------------------------------

void OrvOperatorDockWidget::SetDepthmapGroupboxVisible(bool)
{
}

// The signal carries no value; whoever merges has to read the slider. The same holds for the
// invert button below.
void OrvOperatorDockWidget::depthmapSmoothSliderValueChanged()
{
    emit operatorUpdatedForced();
}

void OrvOperatorDockWidget::depthmapInvertButtonClicked()
{
    emit operatorUpdatedForced();
}

void OrvOperatorDockWidget::depthmapSaveButtonClicked()
{
    // The dock writes no file itself; it only passes the request on.
    emit saveDepthMap();
}

// --- export area -----------------------------------------------------------------

void OrvOperatorDockWidget::InitializeExportArea()
{
    struct SRow
    {
        // A pointer to member, because the table is static and shared by all docks while the
        // buttons belong to one; "this->*" picks the member of the dock being built.
        QPushButton *OrvOperatorDockWidget::*member;
        const char *icon;
        const char *label;
        const char *tooltip;
        int height;
        void (OrvOperatorDockWidget::*slot)();
    };
    // QT_TR_NOOP only marks the texts for translation. The tr() calls in the loop translate them,
    // in the language in force when the dock is built.
    static const SRow rows[] = {
        {&OrvOperatorDockWidget::m_pExportLRButton, "PluginSendTo", QT_TR_NOOP("Export -> Lightroom"),
         QT_TR_NOOP("tooltip Abschließen and Export to LR"), 46, &OrvOperatorDockWidget::exportLRButtonClicked},
        {&OrvOperatorDockWidget::m_pExportPSButton, "PluginSendTo", QT_TR_NOOP("Export -> Photoshop"),
         QT_TR_NOOP("tooltip Abschließen and Export to Photoshop"), 46, &OrvOperatorDockWidget::exportPSButtonClicked},
        {&OrvOperatorDockWidget::m_pExportPSEButton, "PluginSendTo", QT_TR_NOOP("Export -> Photoshop Elements"),
         QT_TR_NOOP("tooltip Abschließen and Export to Photoshop Elements"), 46,
         &OrvOperatorDockWidget::exportPSEButtonClicked},
        {&OrvOperatorDockWidget::m_pExportCancelButton, "PluginCancel", QT_TR_NOOP("Abbrechen"),
         QT_TR_NOOP("tooltip Export Abbrechen"), 36, &OrvOperatorDockWidget::exportCancelButtonClicked},
    };
    // The order of the table is the order in the layout. Other content must be added after this
    // loop if the export buttons are to stay on top.
    for (const SRow &row : rows) {
        QPushButton *button = ExportArea::CreateButton(this, row.icon, tr(row.label), tr(row.tooltip), row.height);
        connect(button, &QPushButton::clicked, this, row.slot);
        m_pContentLayout->addWidget(button);
        this->*row.member = button;
    }
}

void OrvOperatorDockWidget::SetExportAreaByImportApplication(const QString &application, const QString &pluginType)
{
    // ExportButtons() hands over the four members, which are null until InitializeExportArea() has
    // run. The same holds for the styles below.
    ExportArea::ShowFor(ExportButtons(), application, pluginType);
}

void OrvOperatorDockWidget::SetDynamicStylesheets()
{
    ExportArea::SetStyles(ExportButtons());
}

void OrvOperatorDockWidget::exportLRButtonClicked()
{
    // The three export buttons do the same thing; which of them was pressed is not passed on.
    ExportArea::SendToHost();
}

void OrvOperatorDockWidget::exportPSButtonClicked()
{
    ExportArea::SendToHost();
}

void OrvOperatorDockWidget::exportPSEButtonClicked()
{
    ExportArea::SendToHost();
}

void OrvOperatorDockWidget::exportCancelButtonClicked()
{
    ExportArea::CancelProgram();
}

// --- project keys ------------------------------------------------------------------

bool OrvOperatorDockWidget::SaveProject(CIniFile &project, const QString &folder) const
{
    Q_UNUSED(folder);
    project.SetValue(kPresetKey, m_pPresetComboBox->currentIndex());
    // An empty list gives row -1 here, which loading does not accept as a row.
    project.SetValue(kOperatorKey, m_pOperatorListWidget->currentRow());
    // The sliders of all operators are saved, not just those of the selected one, so values set
    // for the others survive as well.
    for (unsigned int row = 0; row < m_pppParameterSliders.size(); ++row) {
        for (int slot = 0; slot < kOperatorParameterSlots; ++slot) {
            // Slots without a slider are null and get no key.
            if (const OrvSlider *slider = m_pppParameterSliders[row][size_t(slot)])
                project.SetValue(ParameterKey(row, slot), slider->GetValueF());
        }
    }
    project.SetValue(kSigmoidKey, m_pSigmoidSlider->GetValueF());
    project.SetValue(kDepthSmoothKey, m_pDepthmapSmoothSlider->GetValueF());
    project.SetValue(kDepthInvertedKey, m_pDepthmapInvertButton->isChecked());
    project.SetValue(kDeGhostGroupKey, m_pDeGhostGroupBox->isChecked());
    project.SetValue(kDeGhostLocalKey, m_pDeGhostLocalCheckBox->isChecked());
    project.SetValue(kDeGhostMethodKey, m_pDeGhostLocalComboBox->currentIndex());
    project.SetValue(kDeGhostBlendKey, m_pDeGhostBlendSlider->GetValueF());
    project.SetValue(kDeGhostStrengthKey, m_pDeGhostSlider->GetValueF());
    project.SetValue(kDeGhostPanoramaKey, m_pDeGhostPanoramaCheckBox->isChecked());
    return true;
}

void OrvOperatorDockWidget::LoadProject(const CIniFile &project, const QString &folder)
{
    Q_UNUSED(folder);
    // The window merges once the whole project is in: nothing here tells it.
    const QSignalBlocker dockBlocker(this);

    // The preset index first and silently, so that it never applies its
    // table row over the project's operator and values; it stays the
    // project's choice through the operator row's fall-back, which compares
    // the values from before the load.
    const int preset = IndexValue(project, kPresetKey, m_pPresetComboBox->count());
    {
        // The blocker on the dock silences only the dock's own signals. Its child widgets still
        // emit theirs and reach the dock's slots, so each widget that must stay quiet needs its
        // own blocker.
        const QSignalBlocker presetBlocker(m_pPresetComboBox);
        m_pPresetComboBox->setCurrentIndex(preset);
        if (m_uiHDRAlgorithmAmount > 0)
            m_pOperatorListWidget->setCurrentRow(IndexValue(project, kOperatorKey, int(m_uiHDRAlgorithmAmount)));
        for (unsigned int row = 0; row < m_pppParameterSliders.size(); ++row) {
            for (int slot = 0; slot < kOperatorParameterSlots; ++slot) {
                // A missing parameter key gives 0, not the default from the definition file.
                if (OrvSlider *slider = m_pppParameterSliders[row][size_t(slot)])
                    slider->SetValueF(FloatValue(project, ParameterKey(row, slot), 0.0f));
            }
        }
        // Set a second time, because the changes above can have moved the box off the project's
        // preset. It is still blocked, so the preset's values are not applied.
        m_pPresetComboBox->setCurrentIndex(preset);
    }
    updateSmoothingComboBox();

    m_pSigmoidSlider->SetValueF(FloatValue(project, kSigmoidKey, m_pSigmoidSlider->GetCenterValueF()));
    // Redrawn explicitly, so that the curve is right even if the slider reports no change.
    UpdateHDRSigmoidLabel();
    m_pDepthmapSmoothSlider->SetValueF(
        FloatValue(project, kDepthSmoothKey, m_pDepthmapSmoothSlider->GetCenterValueF()));
    {
        const QSignalBlocker invertBlocker(m_pDepthmapInvertButton);
        m_pDepthmapInvertButton->setChecked(BoolValue(project, kDepthInvertedKey, false));
    }

    {
        // Neither fusion box has a key in the project file, so both go back to their first entry
        // instead of keeping the choice of the previous project.
        const QSignalBlocker metricBlocker(m_pFusionMetricComboBox);
        m_pFusionMetricComboBox->setCurrentIndex(0);
    }
    {
        const QSignalBlocker fusionBlocker(m_pFusionComboBox);
        m_pFusionComboBox->setCurrentIndex(0);
    }
    // The blocked boxes did not run their slots, so the buttons have to be brought in line by
    // hand.
    SetHdrFusionButtonState();

    {
        // Blocked so that no slot mirrors a half-loaded set of values; the mirroring below happens
        // once, when all six are in place.
        const QSignalBlocker local(m_pDeGhostLocalCheckBox);
        const QSignalBlocker method(m_pDeGhostLocalComboBox);
        const QSignalBlocker blend(m_pDeGhostBlendSlider);
        const QSignalBlocker strength(m_pDeGhostSlider);
        const QSignalBlocker panorama(m_pDeGhostPanoramaCheckBox);
        m_pDeGhostGroupBox->setChecked(BoolValue(project, kDeGhostGroupKey, false));
        m_pDeGhostLocalCheckBox->setChecked(BoolValue(project, kDeGhostLocalKey, true));
        // A stored 7 lies outside 0 to 3 and gives method 2, as does a missing key.
        m_pDeGhostLocalComboBox->setCurrentIndex(
            IndexValue(project, kDeGhostMethodKey, kDeGhostMethods, kDefaultDeGhostMethod));
        m_pDeGhostBlendSlider->SetValueF(
            FloatValue(project, kDeGhostBlendKey, m_pDeGhostBlendSlider->GetCenterValueF()));
        m_pDeGhostSlider->SetValueF(FloatValue(project, kDeGhostStrengthKey, m_pDeGhostSlider->GetCenterValueF()));
        // A project without the key keeps the box as it is.
        if (project.Contains(kDeGhostPanoramaKey))
            m_pDeGhostPanoramaCheckBox->setChecked(project.Value(kDeGhostPanoramaKey).toBool());
        // Runs even for a project without any deghost key, so the settings do not keep the values
        // of the project before it.
        MirrorDeGhostToRAWDevelopment();
        SetDeGhostComboBoxTypeDisabledState();
    }
    // Comes last, since worker threads see only this copy: taken earlier, it would miss the
    // project's operator or part of its values.
    RefreshSnapshot();
}
