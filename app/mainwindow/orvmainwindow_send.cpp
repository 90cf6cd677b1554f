// Sending the result image to another program: an external image editor of
// the options, an installed product of the family, or back to the program
// that handed the picture over. Every road writes the result through
// saveResultImage and starts the program only once the file is complete;
// in filter-plug-in mode the file goes to the hand-over's export target and
// the window closes, so that the waiting plug-in reads it back.
//
// Programs are started with their arguments as a list, never through a
// shell: file names with blanks, quotes or shell characters reach the
// program as they are.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "helper/options.h"
#include "app/frame/orvdialogs.h"
#include "app/options/orvoptionswindow.h"
#include "app/mainwindow/imagewriter.h"
#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/project/handoverfile.h"
#include "model/imagefile/imagefile.h"
#include "model/imagefile/imagefile_progress.h"
#include "model/export/resultsend.h"

#include <FreeImage.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QCheckBox>

#include <cstdio>

namespace {

constexpr int kMergedNameLength = 30;

// The program file a program text names: an absolute path to an executable
// file, or a name found on the search path; empty when it names none.
QString ResolveProgram(const QString &program)
{
    if (program.isEmpty())
        return {};
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    // A relative path would depend on the folder the program was started in.
    if (!info.isAbsolute() || !info.isFile() || !info.isExecutable())
        return {};
    return info.absoluteFilePath();
}

void WriteLine(const QString &text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

} // namespace

void OrvMainWindow::LoadAllVeltroSeriesIniInformation()
{
    const SFamilyProducts products =
        FindFamilyProducts(m_strHomePath + QStringLiteral("/") + QStringLiteral("Veltro Series") + QStringLiteral("/"));
    m_listVeltroSeriesNames = products.names;
    m_listVeltroSeriesIdentifiers = products.programs;
}

void OrvMainWindow::SaveSelectedVeltroVersionToIni()
{
    if (!m_pVeltroComboBox || m_listVeltroSeriesNames.isEmpty())
        return;
    const int index = m_pVeltroComboBox->currentIndex();
    if (index < 0 || index >= m_listVeltroSeriesNames.size())
        return;
    WriteSelectedFamilyProduct(m_strUserPath, m_listVeltroSeriesNames.at(index));
}

void OrvMainWindow::LoadSelectedVeltroVersionFromIni()
{
    if (!m_pVeltroComboBox)
        return;
    const QString selected = ReadSelectedFamilyProduct(m_strUserPath);
    if (selected.isEmpty())
        return;
    for (int i = 0; i < m_pVeltroComboBox->count(); ++i) {
        if (m_pVeltroComboBox->itemText(i) == selected)
            m_pVeltroComboBox->setCurrentIndex(i);
    }
}

void OrvMainWindow::SelectedVeltroComboBoxChanged(int index)
{
    Q_UNUSED(index);
    SaveSelectedVeltroVersionToIni();
}

QString OrvMainWindow::ExportFolderPath() const { return m_strUserPath + QStringLiteral("AcutixExport/"); }

bool OrvMainWindow::refuseExampleExport()
{
    if (!m_bExampleProject)
        return false;
    OrvMessageBox box(this, QMessageBox::Information, tr("Export nicht möglich"),
                      tr("Beispielprojekte können nicht exportiert werden."), QString(), tr("Ok"));
    box.setStyleSheet(QStringLiteral("QPushButton {min-width:60px; min-height: 25px}"));
    box.exec();
    return true;
}

void OrvMainWindow::showSendWarning(const QString &text)
{
    OrvMessageBox box(this, QMessageBox::Warning, tr("Warnung"), text, QString(), tr("Ok"));
    box.setStyleSheet(QStringLiteral("QPushButton{min-width:50px; min-height: 20px}"));
    box.exec();
}

void OrvMainWindow::sendResultImageToVeltro()
{
    if (refuseExampleExport())
        return;
    QString program;
    if (m_pVeltroComboBox)
        program = m_listVeltroSeriesIdentifiers.value(m_pVeltroComboBox->currentIndex());
    const int format = m_pOptionsWindow ? m_pOptionsWindow->m_pExportFormatComboBox->currentIndex() : 2;
    const bool originalPath = m_pOptionsWindow && m_pOptionsWindow->m_pExportOriginalPathCheckBox->isChecked();
    saveResultImageAndSendTo(program, originalPath, SendEndingOfFormat(format));
}

QString OrvMainWindow::selectedExternalProgram() const
{
    if (!m_pOptionsWindow)
        return {};
    return m_pOptionsWindow->GetExternal(static_cast<OrvOptionsWindow::EExternals>(m_pOptionsWindow->m_uiExternalIndex));
}

void OrvMainWindow::sendResultImageTo()
{
    if (refuseExampleExport())
        return;
    const QString program = selectedExternalProgram();
    const int format = m_pOptionsWindow ? m_pOptionsWindow->m_pExportFormatComboBox->currentIndex() : 2;
    const bool originalPath = m_pOptionsWindow && m_pOptionsWindow->m_pExportOriginalPathCheckBox->isChecked();
    saveResultImageAndSendTo(program, originalPath, SendEndingOfFormat(format));
}

void OrvMainWindow::sendResultImageToEntry(unsigned int entry)
{
    // The entry stays the chosen one, as if it had been checked in the options.
    if (m_pOptionsWindow)
        m_pOptionsWindow->SetExternalCheckboxByIndex(entry);
    sendResultImageTo();
}

void OrvMainWindow::sendResultImageToNo1() { sendResultImageToEntry(0); }
void OrvMainWindow::sendResultImageToNo2() { sendResultImageToEntry(1); }
void OrvMainWindow::sendResultImageToNo3() { sendResultImageToEntry(2); }
void OrvMainWindow::sendResultImageToNo4() { sendResultImageToEntry(3); }

void OrvMainWindow::SendToImportApplication()
{
    void (OrvMainWindow::*send)() = nullptr;
    if (m_strImportApplication == QLatin1String("Photoshop"))
        send = &OrvMainWindow::sendResultImageToNo2;
    else if (m_strImportApplication == QLatin1String("Lightroom"))
        send = &OrvMainWindow::sendResultImageToNo3;
    else if (m_strImportApplication == QLatin1String("Photoshop Elements"))
        send = &OrvMainWindow::sendResultImageToNo4;
    if (!send)
        return;
    // The host gets the full-size result: the preview mode is left for the
    // sending and taken up again afterwards, so no preview question comes.
    const bool previewMode = COptions::getInstance()->m_bUsePreviewBuffers;
    if (previewMode)
        saveResultTogglePreviewMode();
    (this->*send)();
    if (COptions::getInstance()->m_bUsePreviewBuffers != previewMode)
        saveResultTogglePreviewMode();
}

bool OrvMainWindow::saveResultImageAndSendTo(QString program, bool bOriginalPath, QString ending)
{
    const bool filterMode = IsFilterPluginMode();
    QString name = m_pExposureSeries ? m_pExposureSeries->GetMergedFilename(kMergedNameLength) : QString();
    if (name.isEmpty())
        name = tr("MyImage");
    QString folder;

    if (filterMode) {
        // The hand-over file chooses the file the plug-in reads back; only a
        // plain name of a known type in its export folder is written.
        QString exportName;
        QString exportEnding;
        if (m_strExportPath.isEmpty() || !SplitHandOverExportImage(m_strExportImage, &exportName, &exportEnding)) {
            showSendWarning(tr("Das Exportbild \"%1\" ist kein einfacher Dateiname mit einer bekannten Endung.")
                                .arg(m_strExportImage));
            return false;
        }
        folder = m_strExportPath + QLatin1Char('\\');
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        name = exportName;
        ending = exportEnding;
    } else if (bOriginalPath) {
        QString source = m_strSourcePath;
        if (source.isEmpty() && m_pExposureSeries && m_pExposureSeries->m_pMaster)
            source = m_pExposureSeries->m_pMaster->m_sFilePath;
        source.replace(QLatin1Char('\\'), QLatin1Char('/'));
        folder = source.left(source.lastIndexOf(QLatin1Char('/')) + 1);
        const QString prefix = m_pOptionsWindow ? m_pOptionsWindow->m_pExportPrefixLineEdit->text() : QString();
        const QString suffix = m_pOptionsWindow ? m_pOptionsWindow->m_pExportSuffixLineEdit->text() : QString();
        if (!prefix.isEmpty())
            name = prefix + QLatin1Char('_') + name;
        if (!suffix.isEmpty())
            name = name + QLatin1Char('_') + suffix;
        WriteLine(QStringLiteral("MasterPath: ") + folder);
        WriteLine(QStringLiteral("MasterName: ") + name);
    }

    // A document without a source folder is sent from the export folder.
    const bool exportFolder = !filterMode && folder.isEmpty();
    CExportFolder sentFiles(ExportFolderPath());
    if (exportFolder) {
        folder = sentFiles.Path();
        QString error;
        if (!sentFiles.Prepare(&error)) {
            showSendWarning(error);
            return false;
        }
    }

    const QString target = SendTargetPath(folder, name, ending, !filterMode, QDateTime::currentDateTime());
    QString error;
    // Checked again right before the write: since the hand-over was read,
    // the exchange folder may have been replaced by a link or a file may
    // have turned up under the target's name.
    if (filterMode && !CheckHandOverExportTarget(m_strExportPath, m_strExportImage, m_HandOverExchange, &error)) {
        showSendWarning(error);
        return false;
    }
    if (exportFolder && !sentFiles.Remember(QFileInfo(target).fileName(), &error)) {
        showSendWarning(error);
        return false;
    }

    // A file that was not written is handed to nobody: the writer has
    // shown why, and in filter-plug-in mode the window stays open with it.
    if (!saveResultImage(target, true))
        return false;
    if (filterMode && !fitSentPictureToHandOver(target))
        return false;
    if (filterMode)
        m_HandOverExchange.replaceable << QDir::cleanPath(target); // written for this hand-over

    const QStringList arguments{QDir::toNativeSeparators(target)};
    HandleStatisticValue(QStringLiteral("m_iImagesExported"), 1);
    if (filterMode) {
        // The result is with the host: closing must not ask to save the
        // project. A close that is refused leaves the window open with its
        // project, which then asks again as before.
        const int askForSave = MP_UI_GetAskForSaveProjectMode();
        MP_UI_SetAskForSaveProjectMode(0);
        if (!exit())
            MP_UI_SetAskForSaveProjectMode(askForSave);
        return true;
    }
    startExternalProgram(QDir::toNativeSeparators(program), arguments);
    return true;
}

bool OrvMainWindow::fitSentPictureToHandOver(const QString &target)
{
    // The load enlarges a picture whose smaller side is under its minimum;
    // the plug-in takes back only a picture of the size it handed over.
    const QSize wanted = m_HandOverPictureSize;
    const QSize written = PictureSizeInFile(target);
    if (!wanted.isValid() || wanted.isEmpty() || written == wanted)
        return true;
    const int format = ImageFileFormat(target);
    ImageWriter::CBitmap picture(format < 0 ? nullptr : LoadFreeImageFile(format, target, 0, {}));
    ImageWriter::CBitmap fitted(picture ? FreeImage_Rescale(picture.get(), wanted.width(), wanted.height(),
                                                            FILTER_CATMULLROM)
                                        : nullptr);
    if (!fitted || !ImageWriter::WriteBitmapAtomically(fitted.get(), format, target, 0)) {
        // A picture of the wrong size would be refused by the plug-in: none
        // is left for it, and the window stays open with the work.
        QFile::remove(target);
        showSendWarning(tr("Das Ergebnis konnte nicht in der Größe des übergebenen Bildes (%1 x %2) "
                           "gespeichert werden.")
                            .arg(wanted.width())
                            .arg(wanted.height()));
        return false;
    }
    WriteLine(QStringLiteral("Sent picture fitted to the handed-over size: %1x%2")
                  .arg(wanted.width())
                  .arg(wanted.height()));
    return true;
}

bool OrvMainWindow::startExternalProgram(QString program, const QStringList &arguments)
{
    program.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // No program named: say where one is chosen, rather than a failed start
    // of a program without a name.
    if (program.trimmed().isEmpty()) {
        showSendWarning(tr("Es ist kein externes Programm eingestellt. Wählen Sie eines unter Einstellungen > Export > "
                           "Externe Programme."));
        return false;
    }
    const QString executable = ResolveProgram(program);
    if (!executable.isEmpty() && QProcess::startDetached(executable, arguments))
        return true;
    showSendWarning(tr("App konnte nicht gestartet werden.") + QStringLiteral(": ") + program);
    return false;
}
