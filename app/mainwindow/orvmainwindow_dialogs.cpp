// Remembered folders and file filters, and the file dialogs the main window
// offers to other windows (curve files for the curve picker, one image for
// the selective painter).
//
// Both memories are small INI files in the per-user folder, opened afresh on
// every read and write. What they hold comes from disk and may be stale or
// damaged: a remembered folder is only used as a start folder while it still
// names an existing folder, and reading never creates a file.

#include "app/mainwindow/orvmainwindow.h"

#include "app/options/orvoptionswindow.h"
#include "engine/core/inifile.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QFileDialog>

#include <utility>

namespace {

const char *const kFolderSettingsFile = "lastsaveformat.ini";
const char *const kFilterSettingsFile = "lastfilefilter.ini";
const char *const kFilterKey = "FileFilter";
const char *const kDialogPathKey = "lastDialogPath";

OrvMainWindow::FileDialogChooser &FileDialogChooserSlot()
{
    static OrvMainWindow::FileDialogChooser chooser;
    return chooser;
}

// The text under key in the INI file, or empty when the file is missing or
// unreadable; the file is never created by reading it. The file comes from
// disk, so it goes through the project's own reader.
QString ReadSetting(const QString &file, const QString &key)
{
    if (!QFileInfo(file).isFile())
        return {};
    CIniFile settings;
    if (!settings.Read(file))
        return {};
    const QVariant value = settings.Value(key);
    // A text with commas that was not quoted reads back as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// Writes value under key, keeping the file's other keys; the file and its
// folder come into being when missing. The outcome is not examined: a memory
// that cannot be written only means the next dialog starts elsewhere.
void WriteSetting(const QString &file, const QString &key, const QString &value)
{
    CIniFile settings;
    (void)settings.Read(file);
    settings.SetValue(key, value);
    (void)settings.Write(file);
}

bool IsExistingFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

void OrvMainWindow::SetFileDialogChooser(FileDialogChooser chooser)
{
    FileDialogChooserSlot() = std::move(chooser);
}

QString OrvMainWindow::CurveFileFilter()
{
    return tr("Kuvendatei") + QStringLiteral(" (*.ini)");
}

void OrvMainWindow::pathToFolderSettings(const QString &path, const QString &key, bool folderOnly)
{
    QString value = path;
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folderOnly) {
        const qsizetype slash = value.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            value.truncate(slash);
    }
    WriteSetting(m_strUserPath + QLatin1String(kFolderSettingsFile), key, value);
}

QString OrvMainWindow::pathfromFolderSettings(const QString &key) const
{
    return ReadSetting(m_strUserPath + QLatin1String(kFolderSettingsFile), key);
}

void OrvMainWindow::fileFilterToSettings(const QString &filter)
{
    WriteSetting(m_strUserPath + QLatin1String(kFilterSettingsFile), QLatin1String(kFilterKey), filter);
}

QString OrvMainWindow::fileFilterFromSettings() const
{
    return ReadSetting(m_strUserPath + QLatin1String(kFilterSettingsFile), QLatin1String(kFilterKey));
}

// The start folder: the remembered one, replaced by the options window's
// folder of this kind when one is set, else the fallback; a folder given by
// the caller wins over all of them. Folders that no longer exist are passed
// over.
QString OrvMainWindow::dialogStartFolder(int optionsKind, const QString &fallbackFolder,
                                        const QString &overridingFolder) const
{
    const QString optionsFolder =
        m_pOptionsWindow ? m_pOptionsWindow->GetPath(static_cast<OrvOptionsWindow::EPaths>(optionsKind)) : QString();
    QString start;
    const QString remembered = pathfromFolderSettings(QLatin1String(kDialogPathKey));
    if (IsExistingFolder(remembered))
        start = remembered;
    if (IsExistingFolder(optionsFolder))
        start = optionsFolder;
    if (start.isEmpty())
        start = fallbackFolder;
    if (IsExistingFolder(overridingFolder))
        start = overridingFolder;
    // A missing folder would reach the dialog as a proposed file name (a
    // user without a pictures folder would be offered "Pictures").
    if (!IsExistingFolder(start))
        start = QDir::homePath();
    return start;
}

QString OrvMainWindow::askForFile(EFileDialogMode mode, const QString &title, const QString &filter, int optionsKind,
                                  const QString &fallbackFolder, const QString &overridingFolder, bool rememberFilter,
                                  const QString &proposedName, const QString &defaultSuffix)
{
    QString start = dialogStartFolder(optionsKind, fallbackFolder, overridingFolder);
    // A save dialog may propose a name in that folder.
    if (!proposedName.isEmpty())
        start += QLatin1Char('/') + proposedName;

    QString chosen;
    if (FileDialogChooserSlot()) {
        chosen = FileDialogChooserSlot()(this, mode, title, start, filter);
    } else if (mode == EFileDialogMode::Save && !rememberFilter && defaultSuffix.isEmpty()) {
        chosen = QFileDialog::getSaveFileName(this, title, start, filter);
    } else {
        QFileDialog dialog(this, title, start, filter);
        if (mode == EFileDialogMode::Save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setDefaultSuffix(defaultSuffix);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(mode == EFileDialogMode::OpenSeveral ? QFileDialog::ExistingFiles
                                                                    : QFileDialog::ExistingFile);
        }
        // A remembered type the list no longer offers leaves the first one.
        const QString lastFilter = rememberFilter ? fileFilterFromSettings() : QString();
        if (!lastFilter.isEmpty() && dialog.nameFilters().contains(lastFilter))
            dialog.selectNameFilter(lastFilter);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedFiles().join(QLatin1Char('\n'));
        if (rememberFilter)
            fileFilterToSettings(dialog.selectedNameFilter());
    }

    // With a folder set in the options window, the remembered folder is
    // neither used nor changed. Several files lie in the folder of the first.
    const QString optionsFolder =
        m_pOptionsWindow ? m_pOptionsWindow->GetPath(static_cast<OrvOptionsWindow::EPaths>(optionsKind)) : QString();
    if (!chosen.isEmpty() && optionsFolder.isEmpty())
        pathToFolderSettings(chosen.section(QLatin1Char('\n'), 0, 0), QLatin1String(kDialogPathKey), true);
    return chosen;
}

QString OrvMainWindow::SplineSaveFileDialog()
{
    // A curve file is an INI file: a name typed without the ending gets it.
    return askForFile(EFileDialogMode::Save, tr("Kurvendatei speichern"), CurveFileFilter(),
                      OrvOptionsWindow::PATH_PRESETS, m_strUserPath, QString(), false, QString(),
                      QStringLiteral("ini"));
}

QString OrvMainWindow::SplineLoadFileDialog()
{
    return askForFile(EFileDialogMode::Open, tr("Kurvendatei einladen"), CurveFileFilter(),
                      OrvOptionsWindow::PATH_PRESETS, m_strUserPath, QString());
}

QString OrvMainWindow::ImageFileDialog()
{
    // After a plug-in hand-over the source image's folder is where the user
    // works; it is taken only while it names an existing folder.
    return askForFile(EFileDialogMode::Open, tr("Bild einladen"), m_strImageLoadFilter,
                      OrvOptionsWindow::PATH_SINGLE,
                      QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), m_strSourcePath);
}

QString OrvMainWindow::askForExistingFile(const QString &title, const QString &start, const QString &filter)
{
    // A folder that no longer exists would reach the dialog as a file name.
    const QString folder = IsExistingFolder(start) ? start : QDir::homePath();
    if (FileDialogChooserSlot())
        return FileDialogChooserSlot()(this, EFileDialogMode::Open, title, folder, filter);
    QFileDialog dialog(this, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.selectNameFilter(filter);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}
