// The option values as they persist: the file "options.ini" in the per-user
// folder, its reading into the controls, the factory defaults of the five
// groups, applying (writing the file and handing values to the engine and to
// COptions), the framing of a showing of the dialog, and the accessors the
// rest of the program calls.
//
// The file is read without QSettings (CIniFile decodes no "@Variant" and the
// like) and every value is checked before it reaches a control: a value that
// does not convert, an index outside its combo box and a fraction outside
// 0..1 take their default, and the user is told once per reading. It is
// written as a whole into a staging file beside it, which then replaces it in
// one step, so a failed write leaves the old file as it was.

#include "app/options/orvoptionswindow.h"
#include "helper/helper_utils.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow_choosers.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "model/serieshost.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtGui/QShowEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Factory defaults shared by the groups and by the fallback for damaged
// values.
constexpr double dDEFAULT_GAMMA = 2.2;
constexpr float fDEFAULT_COMPRESSION = 0.2f; // level 1 of 0..5
constexpr int iDEFAULT_UNDO_AMOUNT = 5;      // "beliebig": no limit
constexpr double dDEFAULT_PREVIEW_SIZE = 1.0;
constexpr int iDEFAULT_EXPORT_FORMAT = 2; // TIFF 16 bit
constexpr int iDEFAULT_SAMPLE_RATE = 1;   // "normal"
constexpr int iDEFAULT_BLUR_MODE = 1;     // "Bilinear"
constexpr int iDEFAULT_LUMINANCE_PRESET = 1; // "Linear"
constexpr int iDEFAULT_TIF_COMPRESSION = 3;  // LZW
constexpr int iDEFAULT_PNG_COMPRESSION = 2;  // normal
constexpr int iDEFAULT_FIRST_IMAGE = 1;      // tone mapping / post-processing
// An external program is the path of an executable here (there are no
// application bundles to name by identifier), and the installation knows of
// none: every entry starts empty, so the first entry is the chosen one.
const char *const DEFAULT_EXTERNALS[OrvOptionsWindow::EXTERNAL_COUNT] = {"", "", "", ""};
const char DEFAULT_EXPORT_SUFFIX[] = "Acutix";

// How a stored value is written and checked.
enum class EValue
{
    Text,          // line edit: its text
    Flag,          // check box: true or false
    CheckState,    // check box: 0 unchecked, 2 checked
    Index,         // combo box: the index of the current item
    Fraction,      // slider: its position as a fraction of its range
    Number,        // spin box: its value
    ExternalIndex, // the chosen external program, 0..3
};

// One key of the options file and the control that holds its value.
struct SStoredValue
{
    const char *key;
    EValue kind;
    // A key missing from the file empties the control (texts) or unchecks it
    // (flags) instead of leaving it as it is.
    bool clearWhenMissing;
    QWidget *control; // null for the external-program index
    // The factory default; invalid where the control knows its own (the
    // centre of a slider, the share of the disk for the undo space).
    QVariant defaultValue;
};

// Every stored value, in the order of the file.
std::vector<SStoredValue> StoredValues(const OrvOptionsWindow &w)
{
    using E = EValue;
    const QVariant none;
    return {
        {"paths/projects", E::Text, true, w.m_pPathLineEdit[0], QString()},
        {"paths/series", E::Text, true, w.m_pPathLineEdit[1], QString()},
        {"paths/single", E::Text, true, w.m_pPathLineEdit[2], QString()},
        {"paths/results", E::Text, true, w.m_pPathLineEdit[3], QString()},
        {"paths/presets", E::Text, true, w.m_pPathLineEdit[4], QString()},
        {"external/useoriginalpath", E::Flag, false, w.m_pExportOriginalPathCheckBox, true},
        {"external/saveformat", E::Index, false, w.m_pExportFormatComboBox, iDEFAULT_EXPORT_FORMAT},
        {"external/editor", E::Text, true, w.m_pExternalLineEdit[0], QString::fromLatin1(DEFAULT_EXTERNALS[0])},
        {"external/editor_cs6", E::Text, false, w.m_pExternalLineEdit[1], QString::fromLatin1(DEFAULT_EXTERNALS[1])},
        {"external/editor_lr4", E::Text, false, w.m_pExternalLineEdit[2], QString::fromLatin1(DEFAULT_EXTERNALS[2])},
        {"external/editor_ele11", E::Text, false, w.m_pExternalLineEdit[3],
         QString::fromLatin1(DEFAULT_EXTERNALS[3])},
        {"external/index", E::ExternalIndex, false, nullptr, none},
        {"external/exportprefix", E::Text, false, w.m_pExportPrefixLineEdit, QString()},
        {"external/exportsuffix", E::Text, false, w.m_pExportSuffixLineEdit,
         QString::fromLatin1(DEFAULT_EXPORT_SUFFIX)},
        {"gamma/value", E::Number, false, w.m_pGammaSpinBox, dDEFAULT_GAMMA},
        {"gamma/view", E::Flag, true, w.m_pGammaViewCheckBox, false},
        {"OpenCL/activated", E::CheckState, false, w.m_pOpenCLCheckBox, w.m_pOpenCLCheckBox->isEnabled()},
        {"compression/level", E::Fraction, false, w.m_pCompressionSlider, fDEFAULT_COMPRESSION},
        {"compression/undosave", E::Flag, false, w.m_pUndoSaveCheckBox, true},
        {"compression/undoamountindex", E::Index, false, w.m_pUndoMaxAmount, iDEFAULT_UNDO_AMOUNT},
        {"compression/undosafetymem", E::Number, false, w.m_pUndoSafetyMemSpinBox, none},
        // No group of defaults touches the tooltips; their default is the
        // state the page is built with.
        {"ToolTips/enabled", E::CheckState, false, w.m_pToolTipsCheckBox, true},
        {"fileformat/m_pFFjpgQualitySlider", E::Fraction, false, w.m_pFFjpgQualitySlider, none},
        {"fileformat/m_pFFjpgProgressiveCheckBox", E::Flag, false, w.m_pFFjpgProgressiveCheckBox, false},
        {"fileformat/m_pFFjpgOptimizeCheckBox", E::Flag, false, w.m_pFFjpgOptimizeCheckBox, false},
        {"fileformat/m_pFFtifCompressionComboBox", E::Index, false, w.m_pFFtifCompressionComboBox,
         iDEFAULT_TIF_COMPRESSION},
        {"fileformat/m_pFFpngCompressionComboBox", E::Index, false, w.m_pFFpngCompressionComboBox,
         iDEFAULT_PNG_COMPRESSION},
        {"fileformat/m_pFFpngInterlaceCheckBox", E::Flag, false, w.m_pFFpngInterlaceCheckBox, false},
        {"automatics/m_pAutoFirstImageComboBox", E::Index, false, w.m_pAutoFirstImageComboBox, iDEFAULT_FIRST_IMAGE},
        {"automatics/m_pAutoSafeBoxCheckBox", E::Flag, false, w.m_pAutoSafeBoxCheckBox, true},
        {"automatics/m_pAutoUndoRAWCheckBox", E::Flag, false, w.m_pAutoUndoRAWCheckBox, false},
        {"automatics/m_pAutoUndoHDRpaintCheckBox", E::Flag, false, w.m_pAutoUndoHDRpaintCheckBox, false},
        {"automatics/m_pAutoUndoStencilCheckBox", E::Flag, false, w.m_pAutoUndoStencilCheckBox, false},
        {"automatics/m_pAutoUndoSelectivePaintCheckBox", E::Flag, false, w.m_pAutoUndoSelectivePaintCheckBox, false},
        {"automatics/m_pAutoRawDevOnImportCheckBox", E::Flag, false, w.m_pAutoRawDevOnImportCheckBox, true},
        {"automatics/m_pAutoPOIFullsizeCheckBox", E::Flag, false, w.m_pAutoPOIFullsizeCheckBox, false},
        {"automatics/m_pBatchRecsursiveCheckBox", E::Flag, false, w.m_pBatchRecsursiveCheckBox, false},
        {"automatics/m_pBatchAutoLoadCheckBox", E::Flag, false, w.m_pBatchAutoLoadCheckBox, false},
    };
}

QString UserFolder()
{
    return Helper::UserFolder();
}

// Total size in GB of the volume that holds the per-user folder; 0 or less
// when it cannot be asked.
double UserVolumeSizeInGB()
{
    double total = -1.0;
    double freeSpace = -1.0;
    OptionsChoosers::QueryDiskSpace(QFile::encodeName(UserFolder()).constData(), &total, &freeSpace);
    return total;
}

// The first external program that is set, 0 when none is.
uint32_t FirstSetExternal(const OrvOptionsWindow &w)
{
    for (uint32_t i = 0; i < OrvOptionsWindow::EXTERNAL_COUNT; ++i) {
        if (!w.m_pExternalLineEdit[i]->text().isEmpty())
            return i;
    }
    return 0;
}

void CheckExternal(OrvOptionsWindow &w, uint32_t entry)
{
    w.m_uiExternalIndex = entry;
    for (uint32_t i = 0; i < OrvOptionsWindow::EXTERNAL_COUNT; ++i)
        w.m_pExternalCheckBox[i]->setChecked(i == entry);
}

// Parsers of a stored value: the file holds texts, and a list (an unquoted
// value with commas) is never one of ours.
bool ToText(const QVariant &raw, QString &text)
{
    if (raw.typeId() != QMetaType::QString)
        return false;
    text = raw.toString();
    return true;
}

bool ToInt(const QVariant &raw, int &value)
{
    QString text;
    bool ok = false;
    if (ToText(raw, text))
        value = text.trimmed().toInt(&ok);
    return ok;
}

bool ToDouble(const QVariant &raw, double &value)
{
    QString text;
    bool ok = false;
    if (ToText(raw, text))
        value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

bool ToFlag(const QVariant &raw, bool &value)
{
    QString text;
    if (!ToText(raw, text))
        return false;
    text = text.trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1")) {
        value = true;
        return true;
    }
    if (text == QLatin1String("false") || text == QLatin1String("0")) {
        value = false;
        return true;
    }
    return false;
}

// A check state (0, 1, 2) read as checked or not; the words of a flag are
// taken too.
bool ToCheckState(const QVariant &raw, bool &checked)
{
    int state = 0;
    if (ToInt(raw, state)) {
        checked = state != 0;
        return state >= 0 && state <= 2;
    }
    return ToFlag(raw, checked);
}

// Sets a control to a checked value (see Read); false leaves it untouched.
bool Read(OrvOptionsWindow &w, const SStoredValue &value, const QVariant &raw)
{
    switch (value.kind) {
    case EValue::Text: {
        QString text;
        if (!ToText(raw, text))
            return false;
        static_cast<GUI::QLineEditExt *>(value.control)->setText(text);
        return true;
    }
    case EValue::Flag:
    case EValue::CheckState: {
        bool checked = false;
        if (!(value.kind == EValue::Flag ? ToFlag(raw, checked) : ToCheckState(raw, checked)))
            return false;
        static_cast<QCheckBox *>(value.control)->setChecked(checked);
        return true;
    }
    case EValue::Index: {
        auto *combo = static_cast<GUI::CComboBox *>(value.control);
        int index = -1;
        if (!ToInt(raw, index) || index < 0 || index >= combo->count())
            return false;
        combo->setCurrentIndex(index);
        return true;
    }
    case EValue::Fraction: {
        double fraction = 0.0;
        if (!ToDouble(raw, fraction) || fraction < 0.0 || fraction > 1.0)
            return false;
        static_cast<OrvSlider *>(value.control)->SetValueF(static_cast<float>(fraction));
        return true;
    }
    case EValue::Number: {
        // The spin box keeps a number within its range; the undo space
        // depends on the disk, which may have changed since it was stored.
        double number = 0.0;
        if (!ToDouble(raw, number))
            return false;
        static_cast<QDoubleSpinBox *>(value.control)->setValue(number);
        return true;
    }
    case EValue::ExternalIndex: {
        int index = -1;
        if (!ToInt(raw, index) || index < 0 || index >= OrvOptionsWindow::EXTERNAL_COUNT)
            return false;
        w.m_uiExternalIndex = static_cast<uint32_t>(index);
        return true;
    }
    }
    return false;
}

// The value of a control as it is stored.
QVariant Stored(const OrvOptionsWindow &w, const SStoredValue &value)
{
    switch (value.kind) {
    case EValue::Text:
        return static_cast<GUI::QLineEditExt *>(value.control)->text();
    case EValue::Flag:
        return static_cast<QCheckBox *>(value.control)->isChecked();
    case EValue::CheckState:
        return static_cast<int>(static_cast<QCheckBox *>(value.control)->checkState());
    case EValue::Index: {
        // A combo box without a current item stores its default, never -1.
        const int index = static_cast<GUI::CComboBox *>(value.control)->currentIndex();
        return index >= 0 ? index : value.defaultValue.toInt();
    }
    case EValue::Fraction:
        return static_cast<OrvSlider *>(value.control)->GetValueF();
    case EValue::Number:
        return static_cast<QDoubleSpinBox *>(value.control)->value();
    case EValue::ExternalIndex:
        return static_cast<int>(w.m_uiExternalIndex);
    }
    return {};
}

} // namespace

// --- The options file -------------------------------------------------------

QString OrvOptionsWindow::OptionsFilePath()
{
    return UserFolder() + QStringLiteral("options.ini");
}

void OrvOptionsWindow::FromSettings()
{
    const CValuesFromCode fromCode(this);
    const QString path = OptionsFilePath();

    CIniFile ini;
    const bool read = ini.Read(path);
    // A file that is there but cannot be read counts as damaged as a whole.
    const bool unreadable = !read && QFileInfo::exists(path);
    // Lines that are neither sections, comments nor "key=value" pairs.
    const bool damagedLines = read && ini.HasFormatError();
    QStringList damagedKeys;

    for (const SStoredValue &value : StoredValues(*this)) {
        // The language sits between the gamma and OpenCL; COptions keeps it.
        if (value.kind == EValue::CheckState && value.control == m_pOpenCLCheckBox)
            FromLocale();

        const QString key = QString::fromLatin1(value.key);
        bool taken = false;
        if (unreadable) {
            ResetKeyToDefault(key);
            taken = true;
        } else if (!ini.Contains(key)) {
            if (value.clearWhenMissing && value.kind == EValue::Text)
                static_cast<GUI::QLineEditExt *>(value.control)->clear();
            else if (value.clearWhenMissing && value.kind == EValue::Flag)
                static_cast<QCheckBox *>(value.control)->setChecked(false);
        } else if (Read(*this, value, ini.Value(key))) {
            taken = true;
        } else {
            damagedKeys.append(key);
            ResetKeyToDefault(key);
            taken = true; // the default has been handed on like a stored value
        }

        if (value.control == m_pOpenCLCheckBox && !m_pOpenCLCheckBox->isEnabled())
            m_pOpenCLCheckBox->setChecked(false);
        if (taken && value.control == m_pCompressionSlider)
            CompressionLevelChanged();
        if (taken && value.control == m_pUndoSaveCheckBox)
            UndoSaveChanged();
        if (value.kind == EValue::ExternalIndex)
            CheckExternal(*this, m_uiExternalIndex);
    }

    PublishSeriesSettings();

    if (unreadable || damagedLines || !damagedKeys.isEmpty()) {
        QString text = tr("Die Einstellungsdatei ist beschädigt. Die betroffenen Einstellungen wurden auf ihre "
                          "Standardwerte gesetzt.");
        text += QStringLiteral("\n\n") + QDir::toNativeSeparators(path);
        if (unreadable)
            text += QStringLiteral("\n") + tr("Die Datei kann nicht gelesen werden.");
        if (damagedLines)
            text += QStringLiteral("\n") + tr("Die Datei enthält unlesbare Zeilen.");
        if (!damagedKeys.isEmpty())
            text += QStringLiteral("\n") + tr("Ungültige Werte: %1").arg(damagedKeys.join(QStringLiteral(", ")));
        std::printf("OrvOptionsWindow::FromSettings() -> %s\n", text.toUtf8().constData());
        OrvMessageBox box(this, QMessageBox::Warning, tr("Warnung"), text, QString(), tr("Ok"));
        box.exec();
    }
}

void OrvOptionsWindow::ResetKeyToDefault(const QString &key)
{
    for (const SStoredValue &value : StoredValues(*this)) {
        if (key != QLatin1String(value.key))
            continue;
        switch (value.kind) {
        case EValue::Text:
            static_cast<GUI::QLineEditExt *>(value.control)->setText(value.defaultValue.toString());
            break;
        case EValue::Flag:
        case EValue::CheckState:
            static_cast<QCheckBox *>(value.control)->setChecked(value.defaultValue.toBool());
            break;
        case EValue::Index:
            static_cast<GUI::CComboBox *>(value.control)->setCurrentIndex(value.defaultValue.toInt());
            break;
        case EValue::Fraction:
            if (value.defaultValue.isValid())
                static_cast<OrvSlider *>(value.control)->SetValueF(value.defaultValue.toFloat());
            else
                static_cast<OrvSlider *>(value.control)->SetToCenterValue();
            break;
        case EValue::Number:
            if (value.defaultValue.isValid()) {
                static_cast<QDoubleSpinBox *>(value.control)->setValue(value.defaultValue.toDouble());
            } else if (const double total = UserVolumeSizeInGB(); total > 0.0) {
                static_cast<QDoubleSpinBox *>(value.control)->setValue(std::floor(total / 10.0));
            }
            break;
        case EValue::ExternalIndex:
            m_uiExternalIndex = FirstSetExternal(*this);
            break;
        }
        return;
    }
}

bool OrvOptionsWindow::WriteOptionsFile()
{
    CIniFile ini;
    for (const SStoredValue &value : StoredValues(*this))
        ini.SetValue(QString::fromLatin1(value.key), Stored(*this, value));

    // CIniFile replaces the old file only with one that was written
    // completely and reads back.
    return ini.Write(OptionsFilePath());
}

void OrvOptionsWindow::applyClicked()
{
    m_bApplied = true;

    // What the engine and COptions keep, in the order of the file.
    MP_UI_SetHDRGammaValue(static_cast<float>(m_pGammaSpinBox->value()));
    // The language takes effect at the next start.
    COptions::getInstance()->SetLocale(m_pLanguageComboBox->currentData().toString());
    // 1 keeps every calculation on the CPU.
    MP_UI_SetCalcForceMode(m_pOpenCLCheckBox->isChecked() ? 0 : 1);
    MP_UI_SetCompressionLevel(static_cast<int>(m_pCompressionSlider->GetValueF() * 5.0f));
    UndoSaveChanged();
    // The weights reach the engine through the accessors; worker threads
    // read the published copy.
    PublishSeriesSettings();

    if (!WriteOptionsFile()) {
        // The apply button stays enabled, so the user can try again.
        const QString text = tr("Die Einstellungen konnten nicht gespeichert werden.") + QStringLiteral("\n\n") +
                             QDir::toNativeSeparators(OptionsFilePath());
        std::printf("OrvOptionsWindow::applyClicked() -> %s\n", text.toUtf8().constData());
        OrvMessageBox box(this, QMessageBox::Warning, tr("Warnung"), text, QString(), tr("Ok"));
        box.exec();
        return;
    }
    m_pApplyButton->setEnabled(false);
}

// --- Factory defaults ---------------------------------------------------------

void OrvOptionsWindow::defaultClickedSelective(bool program, bool exportSettings, bool calculation, bool fileFormats,
                                               bool automatics)
{
    const CValuesFromCode fromCode(this);

    if (program) {
        for (GUI::QLineEditExt *pathLineEdit : m_pPathLineEdit)
            pathLineEdit->clear();
        m_pOpenCLCheckBox->setChecked(m_pOpenCLCheckBox->isEnabled());
        m_pGammaSpinBox->setValue(dDEFAULT_GAMMA);
        m_pGammaViewCheckBox->setChecked(false);
        m_pCompressionSlider->SetValueF(fDEFAULT_COMPRESSION);
        m_pUndoSaveCheckBox->setChecked(true);
        if (const double total = UserVolumeSizeInGB(); total > 0.0)
            m_pUndoSafetyMemSpinBox->setValue(std::floor(total / 10.0));
        m_pUndoMaxAmount->setCurrentIndex(iDEFAULT_UNDO_AMOUNT);
        m_pPreviewSizeSpinBox->setValue(dDEFAULT_PREVIEW_SIZE);
        m_pPreviewSizeSpinBox->setEnabled(true);
        m_pPreviewSize1to1Button->setChecked(false);
        m_pPreviewSizeFastButton->setChecked(false);
    }

    if (exportSettings) {
        m_pExportFormatComboBox->setCurrentIndex(iDEFAULT_EXPORT_FORMAT);
        m_pExportOriginalPathCheckBox->setChecked(true);
        for (GUI::QLineEditExt *externalLineEdit : m_pExternalLineEdit)
            externalLineEdit->clear();
        for (int i = 1; i < EXTERNAL_COUNT; ++i)
            m_pExternalLineEdit[i]->setText(QString::fromLatin1(DEFAULT_EXTERNALS[i]));
        CheckExternal(*this, FirstSetExternal(*this));
        m_pExportPrefixLineEdit->clear();
        m_pExportSuffixLineEdit->setText(QString::fromLatin1(DEFAULT_EXPORT_SUFFIX));
        const bool showNameParts = m_pExportOriginalPathCheckBox->isChecked();
        for (QWidget *namePart : {static_cast<QWidget *>(m_pExportPrefixLabel),
                                  static_cast<QWidget *>(m_pExportPrefixLineEdit),
                                  static_cast<QWidget *>(m_pExportSuffixLabel),
                                  static_cast<QWidget *>(m_pExportSuffixLineEdit),
                                  static_cast<QWidget *>(m_pExportExampleLabel)})
            namePart->setVisible(showNameParts);
    }

    if (calculation) {
        m_pQualitySlider->SetToCenterValue();
        m_pSuperquadricSlider->SetToCenterValue();
        for (int i = 0; i < 6; ++i)
            m_pSampleRateButton[i]->setChecked(i == iDEFAULT_SAMPLE_RATE);
        qualityChanged();
        m_pBlurModeComboBox->setCurrentIndex(iDEFAULT_BLUR_MODE);
        m_pOptimizeSlider->SetToCenterValue();
        optimizeChanged();
        m_pTM3dRSlider->SetValueF(0.0f);
        // The preset's change signal sets the weights; on the preset already
        // chosen the weights are set all the same, as they may have been
        // changed by code since.
        if (m_pLuminancePresetsComboBox->currentIndex() != iDEFAULT_LUMINANCE_PRESET)
            m_pLuminancePresetsComboBox->setCurrentIndex(iDEFAULT_LUMINANCE_PRESET);
        else
            luminancePresetSelected();
    }

    if (fileFormats) {
        m_pFFjpgQualitySlider->SetToCenterValue();
        m_pFFjpgOptimizeCheckBox->setChecked(false);
        m_pFFjpgProgressiveCheckBox->setChecked(false);
        m_pFFtifCompressionComboBox->setCurrentIndex(iDEFAULT_TIF_COMPRESSION);
        m_pFFpngCompressionComboBox->setCurrentIndex(iDEFAULT_PNG_COMPRESSION);
        m_pFFpngInterlaceCheckBox->setChecked(false);
    }

    if (automatics) {
        m_pAutoFirstImageComboBox->setCurrentIndex(iDEFAULT_FIRST_IMAGE);
        m_pAutoSafeBoxCheckBox->setChecked(true);
        m_pAutoUndoRAWCheckBox->setChecked(false);
        m_pAutoUndoHDRpaintCheckBox->setChecked(false);
        m_pAutoUndoStencilCheckBox->setChecked(false);
        m_pAutoUndoSelectivePaintCheckBox->setChecked(false);
        m_pAutoRawDevOnImportCheckBox->setChecked(true);
        m_pAutoPOIFullsizeCheckBox->setChecked(false);
        m_pBatchRecsursiveCheckBox->setChecked(false);
        m_pBatchAutoLoadCheckBox->setChecked(false);
    }

    PublishSeriesSettings();
}

void OrvOptionsWindow::defaultClicked()
{
    // One page is visible at a time; the calculation page never is.
    defaultClickedSelective(m_pProgramWidget->isVisible(), m_pExportWidget->isVisible(), m_pCalcWidget->isVisible(),
                            m_pFileFormatWidget->isVisible(), m_pAutomaticsWidget->isVisible());
}

void OrvOptionsWindow::FromLocale()
{
    const QString locale = COptions::getInstance()->m_strLocale;
    for (int i = 0; i < m_pLanguageComboBox->count(); ++i) {
        if (m_pLanguageComboBox->itemData(i).toString() == locale) {
            m_pLanguageComboBox->setCurrentIndex(i);
            return;
        }
    }
}

// --- A showing of the dialog --------------------------------------------------

void OrvOptionsWindow::confirmClicked()
{
    applyClicked();
    accept();
}

void OrvOptionsWindow::cancelClicked()
{
    // Reading the file back undoes every change since the last apply.
    FromSettings();
    reject();
}

void OrvOptionsWindow::showEvent(QShowEvent *event)
{
    m_bApplied = false;
    if (m_pTabWidget->currentIndex() != 0)
        m_pTabWidget->setCurrentIndex(0);
    else
        tabChanged(0);
    m_pApplyButton->setEnabled(false);
    OrvInfoDialog::showEvent(event);
}

void OrvOptionsWindow::done(int result)
{
    OrvInfoDialog::done(result);
}

// --- Accessors ----------------------------------------------------------------

QString OrvOptionsWindow::GetPath(EPaths kind) const
{
    if (kind < 0 || kind >= PATH_COUNT)
        return {};
    const QString path = m_pPathLineEdit[kind]->text();
    // An empty text names the current folder, which exists: it stays empty.
    if (path.isEmpty() || QFileInfo(path).isDir())
        return path;
    return QDir::currentPath();
}

QString OrvOptionsWindow::GetExternal(EExternals entry) const
{
    if (entry < 0 || entry >= EXTERNAL_COUNT)
        return {};
    return m_pExternalLineEdit[entry]->text();
}

bool OrvOptionsWindow::SafetyPromptsWanted()
{
    if (!g_pOptionsWindow || !g_pOptionsWindow->m_pAutoSafeBoxCheckBox)
        return true;
    return g_pOptionsWindow->m_pAutoSafeBoxCheckBox->isChecked();
}

void OrvOptionsWindow::SetExternalCheckboxByIndex(unsigned int entry)
{
    if (entry >= EXTERNAL_COUNT)
        return;
    CheckExternal(*this, entry);
}

void OrvOptionsWindow::SetLuminanceRGBSliderValues(float red, float green, float blue)
{
    m_pLuminanceRSlider->SetValueF(red);
    m_pLuminanceGSlider->SetValueF(green);
    m_pLuminanceBSlider->SetValueF(blue);
    SetLuminanceRGBBySliderValues();
}

void OrvOptionsWindow::SetLuminanceRGBBySliderValues()
{
    // Worker threads (image loading, batch) must not read the sliders: they
    // hand on the weights the GUI thread published last.
    if (QThread::currentThread() != thread()) {
        const SSeriesSettings settings = SeriesSettings();
        if (settings.luminanceSlidersSet)
            MP_UI_SetLuminanzConvRGB(settings.luminanceRed, settings.luminanceGreen, settings.luminanceBlue);
        return;
    }
    PublishSeriesSettings();
    MP_UI_SetLuminanzConvRGB(m_pLuminanceRSlider->GetValueF(), m_pLuminanceGSlider->GetValueF(),
                             m_pLuminanceBSlider->GetValueF());
}

void OrvOptionsWindow::PublishSeriesSettings()
{
    SSeriesSettings settings = SeriesSettings();
    settings.luminanceSlidersSet = true;
    settings.luminanceRed = m_pLuminanceRSlider->GetValueF();
    settings.luminanceGreen = m_pLuminanceGSlider->GetValueF();
    settings.luminanceBlue = m_pLuminanceBSlider->GetValueF();
    settings.gammaView = m_pGammaViewCheckBox->isChecked();
    SetSeriesSettings(settings);
}

void OrvOptionsWindow::CloseControlled()
{
    close();
}
