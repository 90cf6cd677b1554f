// What the RAW development options dialog does once built: rawdev.ini, the
// defaults, the exclusive buttons and enabling rules, the white-balance
// picker, the getters, the group-state bracket, the deghosting mirror, and
// showing, confirming and ending the dialog.

#include "app/raw/orvrawdevelopmentwindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/guistyle.h"
#include "app/frame/orvdockwidget.h"
#include "app/frame/orvslider.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settingpics.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

#include <cmath>
#include <initializer_list>
#include <cstdio>

namespace
{
// The index of the highest checked of the quality buttons (0 for the
// first), or fallback, the default quality, when none is checked.
int HighestChecked(std::initializer_list<const QPushButton *> buttons, int fallback)
{
    // With only the first button checked the result is 0, with the first and third checked it is
    // 2, and with none checked it is fallback. The result is a position in the list passed in, so
    // the callers must list their buttons from lowest to highest quality.
    int highest = fallback;
    int index = 0;
    for (const QPushButton *button : buttons) {
        if (button->isChecked())
            highest = index;
        // Counts unchecked buttons too, because the index stands for the button's place and not
        // for the number of checked ones.
        ++index;
    }
    return highest;
}

// The strip's picture: 100 x 30 pixels over 1000 .. 16500 K.
constexpr int kStripWidth = 100;
constexpr int kStripHeight = 30;
// The strip is painted on the same kelvin scale as the label that shows it. With separate limits
// here, a position on the label would stand for another temperature than the colour painted there.
constexpr float kLowestKelvin = OrvWhiteBalanceLabel::fLOWEST_KELVIN;
constexpr float kHighestKelvin = OrvWhiteBalanceLabel::fHIGHEST_KELVIN;

// Transparent text hides the digits while the box still holds a number. The #STYLE_ codes are no
// valid style sheet by themselves, so this text must pass through GUI::ReplaceStyleSheetCodes
// before it is set.
const char *const kKelvinBoxHidden =
    "QSpinBox { color: transparent; } QSpinBox::up-button { width: 0px; height: 0px; } QSpinBox::down-button { "
    "width: 0px; height: 0px; } QToolTip { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
    "#STYLE_BACKGROUND+3, stop: 1 #STYLE_BACKGROUND+2); }";
const char *const kKelvinBoxShown =
    "QSpinBox { color: #STYLE_TEXTCOLOR; } QSpinBox::up-button { width: 0px; height: 0px; } QSpinBox::down-button { "
    "width: 0px; height: 0px; } QToolTip { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 "
    "#STYLE_BACKGROUND+3, stop: 1 #STYLE_BACKGROUND+2); }";
// Holds no #STYLE_ code, so it can be set directly.
const char *const kKelvinBoxTyping =
    "QSpinBox { color: black; } QSpinBox::up-button { width: 0px; height: 0px; } QSpinBox::down-button { width: "
    "0px; height: 0px; }";

// A truth value as the settings class writes it ("true"/"false"), or a
// number; nothing else.
std::optional<bool> ReadBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // "1" and "2" give true and "0" gives false. Text such as "yes", "1.5" or an empty value gives
    // no result, and FromSettings then leaves the control as it is.
    bool ok = false;
    const int number = t.toInt(&ok);
    return ok ? std::optional<bool>(number != 0) : std::nullopt;
}

// Buttons and group boxes have no common Qt base class with a checked state, hence the two casts.
// A control of another type is left alone.
void SetChecked(QObject *control, bool checked)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        button->setChecked(checked);
    else if (auto *group = qobject_cast<QGroupBox *>(control))
        group->setChecked(checked);
}

bool IsChecked(const QObject *control)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->isChecked();
    // A group box that is not checkable counts as unchecked.
    if (const auto *group = qobject_cast<const QGroupBox *>(control))
        return group->isCheckable() && group->isChecked();
    return false;
}
} // namespace

// The path ends in a slash, so callers append the file name directly. The folder is not created
// here.
QString OrvRAWDevelopmentWindow::UserFolder()
{
    return QDir::homePath() + QStringLiteral("/Acutix Pro/");
}

// One key of rawdev.ini: the control it belongs to and how its value is
// kept. Combo boxes carry the default index that replaces one outside their
// item list.
struct OrvRAWDevelopmentWindow::SSettingsKey
{
    // The kind decides the cast in FromSettings and ToSettings. Apart from eChecked these are
    // unchecked static_casts, so eIndex must go with a QComboBox, ePercent with a QDoubleSpinBox
    // and eSlider with an OrvSlider; a wrong pairing is undefined behaviour.
    enum EKind
    {
        eChecked,
        eIndex,
        ePercent,
        eSlider
    };
    // The key as it stands in the file. Changing one makes existing files lose that value, since a
    // key that is not found is skipped on reading.
    QString name;
    EKind kind;
    QObject *control;
    // Read for eIndex entries alone; the other kinds keep the control's present value when the
    // text is unusable.
    int defaultIndex = 0;
};

// The 48 keys in the order they are read and written.
std::vector<OrvRAWDevelopmentWindow::SSettingsKey> OrvRAWDevelopmentWindow::SettingsKeys() const
{
    // The list is built from the member pointers at each call, so the controls must exist before
    // the first one. Reading and writing share it, which keeps both sides on the same keys.
    std::vector<SSettingsKey> keys;
    const std::array<QPushButton *, 9> types = ImageTypeButtons();
    // The array counts from 0 and the keys from 1: types[0] is stored as "Typ1Button", types[8] as
    // "Typ9Button".
    for (size_t i = 0; i < types.size(); ++i)
        keys.push_back({QStringLiteral("Typ%1Button").arg(i + 1), SSettingsKey::eChecked, types[i]});
    auto add = [&keys](const char *name, SSettingsKey::EKind kind, QObject *control, int defaultIndex = 0) {
        keys.push_back({QLatin1String(name), kind, control, defaultIndex});
    };
    add("m_pColorspaceGroupBox", SSettingsKey::eChecked, m_pColorspaceGroupBox);
    // The default indexes given here (1, 4, 0 and 2) match the ones defaultClicked() sets. Change
    // both together, or a damaged file and the default button lead to different options.
    add("m_pColorspaceComboBox", SSettingsKey::eIndex, m_pColorspaceComboBox, 1);
    add("m_pOrientationCheckBox", SSettingsKey::eChecked, m_pOrientationCheckBox);
    add("m_pRAWOptimizeCheckBox", SSettingsKey::eChecked, m_pRAWOptimizeCheckBox);
    add("m_pScaleSpinBox", SSettingsKey::ePercent, m_pScaleSpinBox);
    add("m_pScaleComboBox", SSettingsKey::eIndex, m_pScaleComboBox, 4);
    // This stores whether the group is on. The temperature itself has no key in this list.
    add("m_pWhiteBalanceGroupBox", SSettingsKey::eChecked, m_pWhiteBalanceGroupBox);
    add("m_pDenoiseGroupBox", SSettingsKey::eChecked, m_pDenoiseGroupBox);
    add("m_pDenoiseQualityButton1", SSettingsKey::eChecked, m_pDenoiseQualityButton1);
    add("m_pDenoiseQualityButton2", SSettingsKey::eChecked, m_pDenoiseQualityButton2);
    add("m_pDenoiseQualityButton3", SSettingsKey::eChecked, m_pDenoiseQualityButton3);
    add("m_pDenoiseSlider", SSettingsKey::eSlider, m_pDenoiseSlider);
    add("m_pDenoiseDarkCheckBox", SSettingsKey::eChecked, m_pDenoiseDarkCheckBox);
    add("m_pDenoiseHotPixelCheckBox", SSettingsKey::eChecked, m_pDenoiseHotPixelCheckBox);
    add("m_pOptimizeGroupBox", SSettingsKey::eChecked, m_pOptimizeGroupBox);
    add("m_pOptimizeExposureCheckBox", SSettingsKey::eChecked, m_pOptimizeExposureCheckBox);
    add("m_pOptimizeDarkGreyCheckBox", SSettingsKey::eChecked, m_pOptimizeDarkGreyCheckBox);
    add("m_pOptimizeLightsCheckBox", SSettingsKey::eChecked, m_pOptimizeLightsCheckBox);
    add("m_pOptimizeUseSensorDataCheckBox", SSettingsKey::eChecked, m_pOptimizeUseSensorDataCheckBox);
    add("m_pAlignmentGroupBox", SSettingsKey::eChecked, m_pAlignmentGroupBox);
    add("m_pAlignmentQualityButton1", SSettingsKey::eChecked, m_pAlignmentQualityButton1);
    add("m_pAlignmentQualityButton2", SSettingsKey::eChecked, m_pAlignmentQualityButton2);
    add("m_pAlignmentQualityButton3", SSettingsKey::eChecked, m_pAlignmentQualityButton3);
    add("m_pAlignmentQualityButton4", SSettingsKey::eChecked, m_pAlignmentQualityButton4);
    add("m_pAlignmentAutoCropCheckBox", SSettingsKey::eChecked, m_pAlignmentAutoCropCheckBox);
    add("m_pAlignmentReduceArtifactsComboBox", SSettingsKey::eIndex, m_pAlignmentReduceArtifactsComboBox, 0);
    add("m_pAlignmentDisplacementCheckBox", SSettingsKey::eChecked, m_pAlignmentDisplacementCheckBox);
    add("m_pAlignmentRotateCheckBox", SSettingsKey::eChecked, m_pAlignmentRotateCheckBox);
    add("m_pAlignmentZoomCheckBox", SSettingsKey::eChecked, m_pAlignmentZoomCheckBox);
    add("m_pAlignmentDetailCheckBox", SSettingsKey::eChecked, m_pAlignmentDetailCheckBox);
    add("m_pAlignmentMicroDetailsCheckBox", SSettingsKey::eChecked, m_pAlignmentMicroDetailsCheckBox);
    add("m_pAlignmentAlignGeneticCheckBox", SSettingsKey::eChecked, m_pAlignmentAlignGeneticCheckBox);
    add("m_pDeGhostGroupBox", SSettingsKey::eChecked, m_pDeGhostGroupBox);
    add("m_pDeGhostLocalCheckBox", SSettingsKey::eChecked, m_pDeGhostLocalCheckBox);
    add("m_pDeGhostLocalComboBox", SSettingsKey::eIndex, m_pDeGhostLocalComboBox, 2);
    add("m_pDeGhostBlendSlider", SSettingsKey::eSlider, m_pDeGhostBlendSlider);
    add("m_pDeGhostSlider", SSettingsKey::eSlider, m_pDeGhostSlider);
    add("m_pDeGhostPanoramaCheckBox", SSettingsKey::eChecked, m_pDeGhostPanoramaCheckBox);
    add("m_pShowAgainCheckBox", SSettingsKey::eChecked, m_pShowAgainCheckBox);
    return keys;
}

// --- the settings file -------------------------------------------------------------

void OrvRAWDevelopmentWindow::FromSettings(const QString &name)
{
    const QString path = UserFolder() + name + QStringLiteral(".ini");
    CIniFile file;
    // A file that cannot be read (or is too large) is named in one line and
    // leaves the defaults.
    if (file.Read(path)) {
        // Setting the controls one by one would otherwise hand the loading threads half-read
        // options. The former value is kept instead of assuming true, so a caller that has already
        // suspended publishing stays suspended afterwards.
        const bool publishing = std::exchange(m_bPublishing, false);
        for (const SSettingsKey &key : SettingsKeys()) {
            // A key the file lacks leaves its control untouched, so a file with fewer keys still
            // loads.
            if (!file.Contains(key.name))
                continue;
            const QString text = file.Value(key.name).toString();
            bool ok = false;
            switch (key.kind) {
            case SSettingsKey::eChecked:
                if (const std::optional<bool> checked = ReadBool(text))
                    SetChecked(key.control, *checked);
                break;
            case SSettingsKey::eIndex: {
                // Only an index of the item list; anything else is the
                // default, so that no index outside the lists the loading
                // code chooses from ever reaches it.
                auto *combo = static_cast<QComboBox *>(key.control);
                // In a list of six items "5" is taken, while "6", "-1" and "abc" lead to the
                // default index.
                const int index = text.trimmed().toInt(&ok);
                combo->setCurrentIndex(ok && index >= 0 && index < combo->count() ? index : key.defaultIndex);
                break;
            }
            case SSettingsKey::ePercent: {
                const double value = text.trimmed().toDouble(&ok);
                if (ok && std::isfinite(value))
                    static_cast<QDoubleSpinBox *>(key.control)->setValue(value);
                break;
            }
            case SSettingsKey::eSlider: {
                const float value = text.trimmed().toFloat(&ok);
                if (ok && std::isfinite(value))
                    static_cast<OrvSlider *>(key.control)->SetValueF(value);
                break;
            }
            }
        }
        // Must come before the Publish() below, which does nothing while publishing is suspended.
        m_bPublishing = publishing;
    }
    // The method combo box is enabled according to two check states that may just have changed.
    // This runs after a failed read too, so the enabling fits whatever the controls hold.
    deGhostLocalClicked();
    // One publication covers the whole file. If nothing could be read, it passes on the values the
    // controls already had.
    Publish();
}

bool OrvRAWDevelopmentWindow::ToSettings(const QString &name)
{
    const QString path = UserFolder() + name + QStringLiteral(".ini");
    // The old file is not read first; every value set here comes from a control.
    CIniFile file;
    for (const SSettingsKey &key : SettingsKeys()) {
        switch (key.kind) {
        case SSettingsKey::eChecked:
            file.SetValue(key.name, IsChecked(key.control));
            break;
        case SSettingsKey::eIndex:
            // An empty combo box yields -1, which FromSettings turns into the default index.
            file.SetValue(key.name, static_cast<QComboBox *>(key.control)->currentIndex());
            break;
        case SSettingsKey::ePercent:
            file.SetValue(key.name, static_cast<QDoubleSpinBox *>(key.control)->value());
            break;
        case SSettingsKey::eSlider:
            file.SetValue(key.name, static_cast<OrvSlider *>(key.control)->GetValueF());
            break;
        }
    }
    if (file.Write(path))
        return true;
    // The old file stays as it was; the options shown stay in use.
    std::printf("OrvRAWDevelopmentWindow::ToSettings() -> %s could not be written\n",
                QDir::toNativeSeparators(path).toLocal8Bit().constData());
    // done() hides the dialog before it saves, so the parent window is preferred as the owner of
    // the message. The dialog itself serves when it has no parent.
    OrvMessageBox box(parentWidget() ? parentWidget() : this, QMessageBox::Warning, windowTitle(),
                      tr("Die RAW-Einstellungen konnten nicht gespeichert werden. Sie gelten bis zum Programmende.") +
                          QStringLiteral("\n") + QDir::toNativeSeparators(path),
                      QString(), tr("Ok"));
    // Blocks until the user answers. When called from done(), the final publishing and the
    // closed() signal wait for that.
    box.exec();
    return false;
}

// --- defaults and reactions ----------------------------------------------------------

void OrvRAWDevelopmentWindow::defaultClicked()
{
    // Each setter below may report a change, so publishing is held back until the full set of
    // defaults stands, and then happens once.
    const bool publishing = std::exchange(m_bPublishing, false);
    m_pScaleSpinBox->setValue(100.0);
    m_pScaleComboBox->setCurrentIndex(4);
    m_pDeGhostBlendSlider->SetToCenterValue();
    m_pShowAgainCheckBox->setChecked(false);
    m_pOrientationCheckBox->setChecked(false);
    m_pRAWOptimizeCheckBox->setChecked(true);
    // With all nine unchecked, getImageTypeIndex() returns 0, meaning no type.
    for (QPushButton *button : ImageTypeButtons())
        button->setChecked(false);

    m_pColorspaceGroupBox->setChecked(false);
    m_pColorspaceComboBox->setCurrentIndex(1);

    m_pWhiteBalanceGroupBox->setChecked(false);
    m_pWhiteBalanceListWidget->setCurrentRow(0);
    // setCurrentRow(0) signals nothing if row 0 is already current. The direct call makes sure
    // that the strip, the stored temperature and the spin box go back to automatic in that case
    // too.
    whiteBalanceSelected(0);

    // The first button gives quality 0 from GetDenoiseQualityByCheckdState().
    m_pDenoiseQualityButton1->setChecked(true);
    m_pDenoiseQualityButton2->setChecked(false);
    m_pDenoiseQualityButton3->setChecked(false);
    m_pDenoiseGroupBox->setChecked(false);
    m_pDenoiseSlider->SetToCenterValue();
    m_pDenoiseDarkCheckBox->setChecked(true);
    m_pDenoiseHotPixelCheckBox->setChecked(false);

    m_pOptimizeGroupBox->setChecked(false);
    m_pOptimizeExposureCheckBox->setChecked(true);
    m_pOptimizeDarkGreyCheckBox->setChecked(false);
    m_pOptimizeLightsCheckBox->setChecked(false);
    m_pOptimizeUseSensorDataCheckBox->setChecked(true);

    m_pAlignmentGroupBox->setChecked(false);
    m_pAlignmentQualityButton1->setChecked(false);
    // The second button gives quality 1, the same value GetAlignQualityByCheckdState() returns
    // when no button is checked.
    m_pAlignmentQualityButton2->setChecked(true);
    m_pAlignmentQualityButton3->setChecked(false);
    m_pAlignmentQualityButton4->setChecked(false);
    for (QCheckBox *box : {m_pAlignmentDisplacementCheckBox, m_pAlignmentRotateCheckBox, m_pAlignmentZoomCheckBox,
                           m_pAlignmentDetailCheckBox, m_pAlignmentMicroDetailsCheckBox})
        box->setChecked(false);
    m_pAlignmentAccuracySlider->SetToCenterValue();
    m_pAlignmentSearchRadiusSlider->SetToCenterValue();
    m_pAlignmentAlignGeneticCheckBox->setChecked(false);
    m_pAlignmentAutoCropCheckBox->setChecked(false);
    m_pAlignmentReduceArtifactsComboBox->setCurrentIndex(0);

    m_pDeGhostGroupBox->setChecked(false);
    m_pDeGhostLocalCheckBox->setChecked(true);
    m_pDeGhostLocalComboBox->setCurrentIndex(2);
    m_pDeGhostSlider->SetToCenterValue();
    // The group is off by now, so this disables the method combo box although the local check box
    // is checked.
    deGhostLocalClicked();
    m_bPublishing = publishing;
    Publish();
}

void OrvRAWDevelopmentWindow::imageTypeClicked()
{
    // The sender keeps what its click gave it: a second click leaves no type.
    const QObject *origin = sender();
    // If Typ3 is down and the user clicks Typ5, the click has already checked Typ5 and the loop
    // clears Typ3. Called without a sender, the loop clears all nine.
    for (QPushButton *button : ImageTypeButtons())
        if (button != origin)
            button->setChecked(false);
}

// Clears all three and then checks the clicked one, so a second click on the same button leaves it
// checked, unlike the image types. Called without a sender, it leaves none checked and the getter
// falls back to 1.
void OrvRAWDevelopmentWindow::denoiseQualityClicked()
{
    for (QPushButton *button : {m_pDenoiseQualityButton1, m_pDenoiseQualityButton2, m_pDenoiseQualityButton3})
        button->setChecked(false);
    if (auto *button = qobject_cast<QPushButton *>(sender()))
        button->setChecked(true);
}

// Works like denoiseQualityClicked() over four buttons: a click on the third clears the rest and
// makes the quality 2.
void OrvRAWDevelopmentWindow::alignQualityClicked()
{
    for (QPushButton *button : {m_pAlignmentQualityButton1, m_pAlignmentQualityButton2, m_pAlignmentQualityButton3,
                                m_pAlignmentQualityButton4})
        button->setChecked(false);
    if (auto *button = qobject_cast<QPushButton *>(sender()))
        button->setChecked(true);
}

// The genetic option can be operated while at least one of the five alignment steps is checked.
// Disabling it does not uncheck it, so CurrentLoadSettings() still reports its check mark.
void OrvRAWDevelopmentWindow::alignmentAlgorithmSelected()
{
    const bool any = m_pAlignmentDisplacementCheckBox->isChecked() || m_pAlignmentRotateCheckBox->isChecked() ||
                     m_pAlignmentZoomCheckBox->isChecked() || m_pAlignmentDetailCheckBox->isChecked() ||
                     m_pAlignmentMicroDetailsCheckBox->isChecked();
    m_pAlignmentAlignGeneticCheckBox->setEnabled(any);
}

// Both the group and the local check box must be on. Code that changes either one from the program
// calls this afterwards; the chosen index is kept while the box is disabled.
void OrvRAWDevelopmentWindow::deGhostLocalClicked()
{
    m_pDeGhostLocalComboBox->setEnabled(m_pDeGhostGroupBox->isChecked() && m_pDeGhostLocalCheckBox->isChecked());
}

// --- getters -----------------------------------------------------------------------------

int OrvRAWDevelopmentWindow::getImageTypeIndex() const
{
    // The result counts from 1, and the first checked button wins. A settings file can check
    // several, as its keys are read separately: with Typ2 and Typ5 both checked the result is 2.
    const std::array<QPushButton *, 9> buttons = ImageTypeButtons();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return static_cast<int>(i) + 1;
    return 0;
}

// Yields 0 to 3 for the four buttons, and 1 when none is checked.
int OrvRAWDevelopmentWindow::GetAlignQualityByCheckdState() const
{
    return HighestChecked({m_pAlignmentQualityButton1, m_pAlignmentQualityButton2, m_pAlignmentQualityButton3,
                           m_pAlignmentQualityButton4},
                          1);
}

// Yields 0 to 2 for the three buttons, and 1 when none is checked.
int OrvRAWDevelopmentWindow::GetDenoiseQualityByCheckdState() const
{
    return HighestChecked({m_pDenoiseQualityButton1, m_pDenoiseQualityButton2, m_pDenoiseQualityButton3}, 1);
}

// --- group states ------------------------------------------------------------------------

void OrvRAWDevelopmentWindow::rememberGroupboxStates()
{
    // Groups and states are matched by index, so OptionGroups() and OptionGroupStates() must keep
    // the same order. There is one set of states: calling this again after
    // disableAllGroupboxStates() overwrites the remembered ones with false.
    const std::array<QGroupBox *, 6> groups = OptionGroups();
    const std::array<bool *, 6> states = OptionGroupStates();
    for (size_t i = 0; i < groups.size(); ++i)
        *states[i] = groups[i]->isChecked();
}

// Call rememberGroupboxStates() first if the states are to come back. The options inside the
// groups keep their values. If the dialog ends before the states are recovered, ToSettings()
// stores the six groups as unchecked.
void OrvRAWDevelopmentWindow::disableAllGroupboxStates()
{
    for (QGroupBox *group : OptionGroups())
        group->setChecked(false);
    Publish();
}

// Without an earlier rememberGroupboxStates() the states still have their initial false, and this
// unchecks all six groups.
void OrvRAWDevelopmentWindow::recoverGroupboxStates()
{
    const std::array<QGroupBox *, 6> groups = OptionGroups();
    const std::array<bool *, 6> states = OptionGroupStates();
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i]->setChecked(*states[i]);
    Publish();
}

// --- deghosting ----------------------------------------------------------------------------

void OrvRAWDevelopmentWindow::SetDeGhostValuesFromHDROperator()
{
    if (!m_Host.deGhostPeer)
        return;
    const IRawDevelopmentDeGhostPeer::SDeGhostValues values = m_Host.deGhostPeer->GetDeGhostValues();
    // Holds back publishing so that the loading code sees the dock's values as one set and not
    // mixed with the dialog's former ones.
    const bool publishing = std::exchange(m_bPublishing, false);
    m_pDeGhostGroupBox->setChecked(values.group);
    m_pDeGhostLocalCheckBox->setChecked(values.local);
    // An index outside the list leaves the present method selected, whereas FromSettings falls
    // back to the default.
    if (values.method >= 0 && values.method < m_pDeGhostLocalComboBox->count())
        m_pDeGhostLocalComboBox->setCurrentIndex(values.method);
    // Comes after the two check boxes, because it derives the combo box's enabled state from them.
    deGhostLocalClicked();
    m_pDeGhostBlendSlider->SetValueF(values.blend);
    m_pDeGhostSlider->SetValueF(values.strength);
    m_pDeGhostPanoramaCheckBox->setChecked(values.panorama);
    m_bPublishing = publishing;
    Publish();
}

// --- white balance -------------------------------------------------------------------------

QListWidgetItem *OrvRAWDevelopmentWindow::createListWidgetItem(const QString &text, int value)
{
    // The item is created without a list, so it belongs to the caller until it is added to one.
    auto *item = new QListWidgetItem(text);
    // whiteBalanceSelected(int) reads this value back as the temperature in kelvin.
    item->setData(Qt::UserRole, value);
    return item;
}

void OrvRAWDevelopmentWindow::updateWhiteBalanceColorLabel(float temperature)
{
    std::array<uint32_t, kStripWidth * kStripHeight> strip{};
    // The last argument is the place on the strip, from 0 to 1: 5500 K gives (5500 - 1000) /
    // 15500, about 0.29. A negative temperature gives a negative place. The member takes what the
    // painting function returns and not the argument, and the spin box and the published settings
    // follow that value.
    m_fWhiteBalanceTemperature =
        MP_UI_paintColorTemperatur(strip.data(), kStripWidth, kStripHeight, kStripWidth, kLowestKelvin, kHighestKelvin,
                                   (temperature - kLowestKelvin) / (kHighestKelvin - kLowestKelvin));
    // QImage uses the local array without copying it and expects the line length in bytes, hence
    // 100 * 4; the painting call above takes it in pixels.
    const QImage image(reinterpret_cast<const uchar *>(strip.data()), kStripWidth, kStripHeight,
                       kStripWidth * 4, QImage::Format_ARGB32);
    // On the GUI thread the picture is made at once (the copy detaches it
    // from the strip).
    m_pWhiteBalanceColorLabel->setPixmap(QPixmap::fromImage(image.copy()));
}

void OrvRAWDevelopmentWindow::whiteBalanceSelected(int row)
{
    // Qt uses -1 for no current row. The last row stands for a freely chosen temperature and is
    // selected by the two functions below; returning here keeps the temperature they have just
    // set. In a list of eight rows, 0 to 6 pass.
    if (row < 0 || row >= m_pWhiteBalanceListWidget->count() - 1)
        return;
    updateWhiteBalanceColorLabel(m_pWhiteBalanceListWidget->item(row)->data(Qt::UserRole).toFloat());
    // The box limits the value to its range: automatic leaves 1000 in it,
    // with its digits hidden.
    m_pWhiteBalanceSpinBox->setValue(static_cast<int>(m_fWhiteBalanceTemperature));
    m_pWhiteBalanceSpinBox->setStyleSheet(
        GUI::ReplaceStyleSheetCodes(QLatin1String(row == 0 ? kKelvinBoxHidden : kKelvinBoxShown)));
}

void OrvRAWDevelopmentWindow::whiteBalanceSelected(f32 fValue)
{
    // A value of 500 becomes 1000 and 20000 becomes 16500, so a finite value given here cannot
    // turn into the negative one that means automatic.
    updateWhiteBalanceColorLabel(MP_clamp(fValue, kLowestKelvin, kHighestKelvin));
    m_pWhiteBalanceListWidget->setCurrentRow(m_pWhiteBalanceListWidget->count() - 1);
    // The cast drops the fraction: 5499.7 K shows as 5499, while the stored temperature keeps its
    // decimals.
    m_pWhiteBalanceSpinBox->setValue(static_cast<int>(m_fWhiteBalanceTemperature));
}

void OrvRAWDevelopmentWindow::whiteBalanceSpinboxUpdated()
{
    // The strip and the stored temperature are updated before the last row is selected, and
    // whiteBalanceSelected(int) ignores that row, so the typed value stands.
    updateWhiteBalanceColorLabel(static_cast<float>(m_pWhiteBalanceSpinBox->value()));
    m_pWhiteBalanceListWidget->setCurrentRow(m_pWhiteBalanceListWidget->count() - 1);
}

// The typing style stays until whiteBalanceSelected(int) sets the hidden or the shown one again.
void OrvRAWDevelopmentWindow::whiteBalanceSpinboxChanged()
{
    // The digits show while the user types.
    m_pWhiteBalanceSpinBox->setStyleSheet(QLatin1String(kKelvinBoxTyping));
}

// --- publishing ---------------------------------------------------------------------------

SRawLoadSettings OrvRAWDevelopmentWindow::CurrentLoadSettings() const
{
    // The group flags and the values inside the groups are copied independently: a group that is
    // off still delivers its inner values, so they mean something only together with their flag.
    SRawLoadSettings s;
    s.denoiseGroup = m_pDenoiseGroupBox->isChecked();
    s.denoiseDark = m_pDenoiseDarkCheckBox->isChecked();
    s.denoiseHotPixel = m_pDenoiseHotPixelCheckBox->isChecked();
    s.denoiseSlider = m_pDenoiseSlider->GetValueF();
    s.denoiseQuality = GetDenoiseQualityByCheckdState();
    s.optimizeGroup = m_pOptimizeGroupBox->isChecked();
    s.optimizeDarkGrey = m_pOptimizeDarkGreyCheckBox->isChecked();
    s.whiteBalanceGroup = m_pWhiteBalanceGroupBox->isChecked();
    // Taken from the member and not from the spin box, which cannot hold the negative value for
    // automatic and would report 1000 instead.
    s.whiteBalanceTemperature = m_fWhiteBalanceTemperature;
    s.colourSpaceGroup = m_pColorspaceGroupBox->isChecked();
    s.colourSpaceIndex = m_pColorspaceComboBox->currentIndex();
    s.optimizeExposure = m_pOptimizeExposureCheckBox->isChecked();
    s.alignmentGroup = m_pAlignmentGroupBox->isChecked();
    s.alignmentDisplacement = m_pAlignmentDisplacementCheckBox->isChecked();
    s.alignmentRotate = m_pAlignmentRotateCheckBox->isChecked();
    s.alignmentZoom = m_pAlignmentZoomCheckBox->isChecked();
    s.alignmentDetail = m_pAlignmentDetailCheckBox->isChecked();
    s.alignmentMicroDetails = m_pAlignmentMicroDetailsCheckBox->isChecked();
    s.alignmentAutoCrop = m_pAlignmentAutoCropCheckBox->isChecked();
    s.alignmentGenetic = m_pAlignmentAlignGeneticCheckBox->isChecked();
    s.alignmentQuality = GetAlignQualityByCheckdState();
    s.alignmentInterpolation = m_pAlignmentReduceArtifactsComboBox->currentIndex();
    s.alignmentAccuracy = m_pAlignmentAccuracySlider->GetValueF();
    s.alignmentSearchRadius = m_pAlignmentSearchRadiusSlider->GetValueF();
    s.deghostGroup = m_pDeGhostGroupBox->isChecked();
    s.deghostLocal = m_pDeGhostLocalCheckBox->isChecked();
    // The blend slider becomes the intensity and the other slider the sharpness. The dock's
    // SDeGhostValues calls the same two values blend and strength.
    s.deghostIntensity = m_pDeGhostBlendSlider->GetValueF();
    s.deghostSharpness = m_pDeGhostSlider->GetValueF();
    s.deghostLocalMethod = m_pDeGhostLocalComboBox->currentIndex();
    s.deghostPanorama = m_pDeGhostPanoramaCheckBox->isChecked();
    s.scalePercent = m_pScaleSpinBox->value();
    s.scaleMethod = m_pScaleComboBox->currentIndex();
    s.orientation = m_pOrientationCheckBox->isChecked();
    return s;
}

// Reads the controls, so it belongs on the GUI thread. A call made while publishing is suspended
// is dropped and not made up for later; whoever suspends it must restore the flag and then call
// this.
void OrvRAWDevelopmentWindow::Publish() const
{
    if (m_bPublishing)
        SetRawLoadSettings(CurrentLoadSettings());
}

// --- show, confirm, done ---------------------------------------------------------------------

void OrvRAWDevelopmentWindow::showEvent(QShowEvent *event)
{
    const QString help = tr("OrvRAWDevelopmentWindow acutix Topic") + tr("OrvRAWDevelopmentWindow acutix");
    if (g_pInfoDockWidget) {
        // The dock's present text has to be saved before the next line replaces it; done() puts it
        // back.
        g_pInfoDockWidget->SetRestoreText(g_pInfoDockWidget->GetText());
        g_pInfoDockWidget->UpdateText(help);
    }
    // Confirmed() is to speak for this showing, so the answer from an earlier one is cleared.
    m_bConfirmed = false;
    // The current painter mode takes precedence over the value read from the file: mode 1 checks
    // the box, any other mode unchecks it.
    m_pDeGhostPanoramaCheckBox->setChecked(MP_UI_GetPainterPanoramaMode() == 1);
    // The help panel shows the info dock's text while the main window's
    // show-info action is checked.
    if (m_pHelpPanel)
        m_pHelpPanel->setHtml(g_pInfoDockWidget ? g_pInfoDockWidget->GetText() : help);
    // Takes over the state of the main window's action; done() hands the button's state back in
    // the other direction.
    if (m_pHelpButton && m_Host.showInfoChecked)
        m_pHelpButton->setChecked(m_Host.showInfoChecked());
    OrvInfoDialog::showEvent(event);
}

void OrvRAWDevelopmentWindow::confirmClicked()
{
    // The painter mode is written here and not in done(), so closing the dialog without confirming
    // leaves it as it was.
    MP_UI_SetPainterPanoramaMode(m_pDeGhostPanoramaCheckBox->isChecked() ? 1 : 0);
    m_bConfirmed = true;
    // Must come before the call to the dock, which takes over the deghosting values as published.
    Publish();
    if (m_Host.deGhostPeer)
        m_Host.deGhostPeer->SetDeGhostValuesFromRAWDevelopment();
    // Closing rejects the dialog; m_bConfirmed carries the answer.
    close();
}

// Confirming and dismissing both end here, and r does not affect what is saved. Changes are
// therefore stored and published even without a confirmation; Confirmed() tells the two cases
// apart.
void OrvRAWDevelopmentWindow::done(int r)
{
    if (g_pInfoDockWidget)
        g_pInfoDockWidget->UpdateText(g_pInfoDockWidget->GetRestoreText());
    // The help button may have been switched while the dialog was open, so its state is carried
    // over to the main window's action.
    if (m_pHelpButton && m_Host.setShowInfoChecked)
        m_Host.setShowInfoChecked(m_pHelpButton->isChecked());
    // Hides the dialog before the file is written, so a message about a failed write appears when
    // the dialog is already gone.
    OrvInfoDialog::done(r);
    // The result is not needed: after a failed write the options remain in use and are published
    // all the same.
    ToSettings(QLatin1String(pcSETTINGS_NAME));
    Publish();
    if (m_Host.deGhostPeer)
        m_Host.deGhostPeer->SetDeGhostValuesFromRAWDevelopment();
    // Sent last, so receivers find the save attempted, the options published and the dock up to
    // date.
    emit closed();
}
