// The options dialog's reactions to edits: the help text of the shown tab,
// the common reaction to every change, the choice of folders and external
// programs, and the two settings that reach the engine at once.

#include "app/options/orvoptionswindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow_choosers.h"
#include "engine/core/MP_calc_settings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <cstddef>
#include <initializer_list>
#include <iterator>

namespace {

// The characters an export file name may gain in front of or after the
// original name; every other one becomes "_".
const QString kExportNameCharacters =
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-+()_ #");

// The file extension of each item of the export format box.
const char *const kExportExtensions[] = {".tif", ".jpg", ".tiff"};

template <typename T, size_t N>
int IndexOfSender(T *const (&entries)[N], const QObject *sender)
{
    for (size_t i = 0; i < N; ++i) {
        if (sender && entries[i] == sender)
            return static_cast<int>(i);
    }
    return -1;
}

void ShowWarning(QWidget *parent, const QString &title, const QString &text)
{
    OrvMessageBox box(parent, QMessageBox::Warning, title, text, QString(), QStringLiteral("Ok"));
    box.exec();
}

} // namespace

void OrvOptionsWindow::tabChanged(int index)
{
    QString text;
    switch (index) {
    case 0:
    case 1:
        text = tr("OrvOptionsWindow Programm acutix") + tr("OrvOptionsWindow ToolTips") +
               tr("OrvOptionsWindow Compression") + tr("OrvOptionsWindow Undo");
        break;
    case 2:
        text = tr("OrvOptionsWindow Fileformat");
        break;
    case 3:
        text = tr("OrvOptionsWindow Automatics");
        break;
    default:
        return;
    }
    // Without an info dock the dialog's own help panel shows the text.
    if (m_pHelpPanel)
        m_pHelpPanel->setHtml(text);
}

void OrvOptionsWindow::anythingChanged()
{
    const QObject *origin = sender();
    const bool byUser = IsUserChange();

    if (byUser && origin && origin == m_pLanguageComboBox)
        ShowWarning(this, QString(), tr("Messagebox Erfordert einen Neustart des Programms."));
    if (byUser && origin && origin == m_pAutoSafeBoxCheckBox && !m_pAutoSafeBoxCheckBox->isChecked())
        ShowWarning(this, QString(), tr("Das Abschalten der Sicherheitsabfragen ist gefährlich."));

    if (m_pExportOriginalPathCheckBox) {
        const bool shown = m_pExportOriginalPathCheckBox->isChecked();
        for (QWidget *widget : std::initializer_list<QWidget *>{m_pExportPrefixLabel, m_pExportPrefixLineEdit,
                                                                m_pExportSuffixLabel, m_pExportSuffixLineEdit,
                                                                m_pExportExampleLabel}) {
            if (widget)
                widget->setVisible(shown);
        }
    }

    CleanExportNamePart(m_pExportPrefixLineEdit);
    CleanExportNamePart(m_pExportSuffixLineEdit);
    if (m_pExportExampleLabel)
        m_pExportExampleLabel->setText(ExportExampleText());

    RemoveOwnExecutableFromExternals();

    if (m_pApplyButton)
        m_pApplyButton->setEnabled(true);
}

// Every character outside the allowed set is replaced, in all its places,
// by "_". The text is set back only when it changed, so typing in the middle
// of a clean text keeps the cursor where it is.
void OrvOptionsWindow::CleanExportNamePart(GUI::QLineEditExt *lineEdit)
{
    if (!lineEdit)
        return;
    const QString original = lineEdit->text();
    QString cleaned = original;
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        const QChar character = cleaned.at(i);
        if (!kExportNameCharacters.contains(character))
            cleaned.replace(character, QLatin1Char('_'));
    }
    if (cleaned != original)
        lineEdit->setText(cleaned);
}

QString OrvOptionsWindow::ExportExampleText() const
{
    const QString prefix = m_pExportPrefixLineEdit ? m_pExportPrefixLineEdit->text() : QString();
    const QString suffix = m_pExportSuffixLineEdit ? m_pExportSuffixLineEdit->text() : QString();
    QString example = QStringLiteral("-> <b>");
    if (!prefix.isEmpty())
        example += prefix + QStringLiteral("_");
    example += tr("Dateiname");
    if (!suffix.isEmpty())
        example += QStringLiteral("_") + suffix;
    const int format = m_pExportFormatComboBox ? m_pExportFormatComboBox->currentIndex() : -1;
    if (format >= 0 && format < static_cast<int>(std::size(kExportExtensions)))
        example += QLatin1String(kExportExtensions[format]);
    example += QStringLiteral("</b>");
    return example;
}

// The program itself as its own external editor would start itself with
// every export; such an entry is cleared.
void OrvOptionsWindow::RemoveOwnExecutableFromExternals()
{
    QString own = QCoreApplication::applicationFilePath();
    own.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (own.isEmpty())
        return;
    bool cleared = false;
    for (GUI::QLineEditExt *entry : m_pExternalLineEdit) {
        if (!entry)
            continue;
        QString text = entry->text();
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (text.contains(own, Qt::CaseInsensitive)) {
            entry->clear();
            cleared = true;
        }
    }
    if (cleared && IsUserChange())
        ShowWarning(this, QString(), tr("Unzulässiger Export exe Pfad gefunden"));
}

void OrvOptionsWindow::selectPathClicked()
{
    int entry = IndexOfSender(m_pPathButton, sender());
    if (entry < 0)
        entry = 0;
    GUI::QLineEditExt *lineEdit = m_pPathLineEdit[entry];
    if (!lineEdit)
        return;
    const QString folder = OptionsChoosers::ChooseFolder(this, tr("Pfad auswählen"), lineEdit->text());
    if (!folder.isEmpty())
        lineEdit->setText(folder);
}

void OrvOptionsWindow::selectExternalClicked()
{
    int entry = IndexOfSender(m_pExternalButton, sender());
    for (int i = 0; entry < 0 && i < EXTERNAL_COUNT; ++i) {
        if (m_pExternalCheckBox[i] && m_pExternalCheckBox[i]->isChecked())
            entry = i;
    }
    if (entry < 0 || !m_pExternalLineEdit[entry])
        return;
    // Programs on this system are plain executables without a common
    // extension, so the dialog offers every file.
    const QString program =
        OptionsChoosers::ChooseFile(this, tr("Programm auswählen"), m_pExternalLineEdit[entry]->text(), QString());
    if (program.isEmpty())
        return;
    m_pExternalLineEdit[entry]->setText(QDir::toNativeSeparators(program));
}

void OrvOptionsWindow::selectExternalCheckboxClicked()
{
    int entry = IndexOfSender(m_pExternalCheckBox, sender());
    if (entry < 0)
        entry = 0;
    m_uiExternalIndex = static_cast<uint32_t>(entry);
    for (int i = 0; i < EXTERNAL_COUNT; ++i) {
        if (i != entry && m_pExternalCheckBox[i])
            m_pExternalCheckBox[i]->setChecked(false);
    }
    // Exactly one editor is always chosen: unchecking the chosen one falls
    // back to the first.
    if (m_pExternalCheckBox[entry] && !m_pExternalCheckBox[entry]->isChecked()) {
        if (m_pExternalCheckBox[0])
            m_pExternalCheckBox[0]->setChecked(true);
        m_uiExternalIndex = 0;
    }
    anythingChanged();
}

void OrvOptionsWindow::CompressionLevelChanged()
{
    if (m_pCompressionSlider)
        MP_UI_SetCompressionLevel(static_cast<int>(m_pCompressionSlider->GetValueF() * 5.0f));
    anythingChanged();
}

void OrvOptionsWindow::UndoSaveChanged()
{
    if (m_pUndoSaveCheckBox)
        MP_UI_SetSaveTimeLineMode(m_pUndoSaveCheckBox->isChecked() ? 1 : 0);
    anythingChanged();
}
