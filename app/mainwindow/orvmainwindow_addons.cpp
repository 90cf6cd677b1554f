// The add-on table of the main window: the records read at construction,
// and the import, removal and information behind the "Addons" menu. The file
// work is the table's (model/addons/addontable.h); here are the dialogs and boxes.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/orvdialogs.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "app/postprocessing/orvpresetsdockwidget.h"

#include <QtCore/QDir>

#include <memory>

namespace {

// Every message box in this file gets this style; it is read through QLatin1String, so keep the
// text within Latin-1.
const char *const kBoxButtonStyle = "QPushButton{min-width:50px; min-height: 20px}";

// The suffix is appended straight after the star, so a suffix of ".abc" would give "Veltro Addon
// (*.abc)". Import and removal share this filter.
QString PackageFilter()
{
    return QStringLiteral("Veltro Addon (*") + QLatin1String(AddonIdentity::kPackageSuffix) + QLatin1Char(')');
}

} // namespace

void OrvMainWindow::AddonLoadToStructure(QString path, sAddon *addon) { CAddonTable::LoadToStructure(path, addon); }

// Call this before the docks are built, since they pick up their sources during construction. The
// user folder goes to the table first, then the records are loaded, and only then is the copy
// taken.
void OrvMainWindow::AddonLoadAllInformation()
{
    m_AddonTable.SetUserFolder(m_strUserPath);
    m_AddonTable.LoadAllInformation();
    // The docks read the accepted add-ons while they are built; they get a
    // copy, as the table does not change for the rest of the run.
    const auto addons = std::make_shared<const std::array<sAddon, CAddonTable::kSlots>>(m_AddonTable.Addons());
    // The lambdas hold the shared pointer by value, so both docks use one copy that lives until
    // the last lambda is gone. The range test must come before the indexing: -1 or kSlots yields
    // false instead of reading outside the array.
    const auto valid = [addons](int i) { return i >= 0 && i < CAddonTable::kSlots && (*addons)[i].bValid; };
    // The text lambda checks only the range, not bValid; an index outside it gives an empty
    // string. Whether a slot is accepted is answered by the first lambda alone.
    OrvPostProcessingDockWidget::SetAddonDefinitionSource(
        {valid,
         [addons](int i) { return i >= 0 && i < CAddonTable::kSlots ? (*addons)[i].sPPXml : QString(); },
         m_strUserPath});
    OrvPresetsDockWidget::SetAddonPresetSource(
        {valid,
         [addons](int i) { return i >= 0 && i < CAddonTable::kSlots ? (*addons)[i].sPresets : QString(); },
         m_strUserPath});
}

bool OrvMainWindow::AddonIsValid(int i) const { return m_AddonTable.IsValid(i); }

QString OrvMainWindow::AddonGetPresetPrefix(int i) const { return m_AddonTable.GetPresetPrefix(i); }

QString OrvMainWindow::AddonGetXmlName(int i) const { return m_AddonTable.GetXmlName(i); }

void OrvMainWindow::AddonCleanupFiles()
{
    // Setting the folder again keeps the cleanup independent of whether AddonLoadAllInformation
    // has run.
    m_AddonTable.SetUserFolder(m_strUserPath);
    m_AddonTable.CleanupFiles();
}

void OrvMainWindow::importAddonClicked()
{
    // A results folder set in the options makes the presets folder the start,
    // but only when that one is set too.
    QString start = pathfromFolderSettings(QStringLiteral("lastDialogPath"));
    // The options window may be null, in which case the last dialog folder stays the start.
    if (m_pOptionsWindow && !m_pOptionsWindow->GetPath(OrvOptionsWindow::PATH_RESULTS).isEmpty()) {
        const QString presets = m_pOptionsWindow->GetPath(OrvOptionsWindow::PATH_PRESETS);
        if (!presets.isEmpty())
            start = presets;
    }
    AddonImport(askForExistingFile(tr("Addon importieren"), start, PackageFilter()));
}

void OrvMainWindow::AddonImport(QString path)
{
    // The path is moved into the table and must not be read afterwards; the name needed below
    // comes from the result.
    const SAddonImportResult result = m_AddonTable.Import(std::move(path));
    // This outcome ends the import without a box and without an entry in the list.
    if (result.outcome == SAddonImportResult::eNothing)
        return;
    OrvMessageBox box(this, result.IsWarning() ? QMessageBox::Warning : QMessageBox::Information, result.Title(),
                      result.Text(), QString(), tr("Ok"));
    box.setStyleSheet(QLatin1String(kBoxButtonStyle));
    box.exec();
    if (result.outcome == SAddonImportResult::eImported) {
        // Removing before appending keeps each name once, with the latest at the end: A, B
        // followed by another import of A becomes B, A.
        m_ImportedAddons.removeAll(result.packageName);
        m_ImportedAddons.append(result.packageName);
    }
}

void OrvMainWindow::removeAddonClicked()
{
    // Checked first, so that the user is not sent to a file dialog with nothing to choose.
    if (!m_AddonTable.HasRemovable()) {
        OrvMessageBox box(this, QMessageBox::Warning, tr("Warnung"),
                          tr("Es konnten keine importierten Addons gefunden werden."), QString(), tr("Ok"));
        box.setStyleSheet(QLatin1String(kBoxButtonStyle));
        box.exec();
        return;
    }
    QString chosen = askForExistingFile(tr("Addon entfernen"), m_AddonTable.AddonsFolder(), PackageFilter());
    if (chosen.isEmpty())
        return;
    // With uniform slashes, the last section is the file name: "C:\dir\a.abc" becomes
    // "C:/dir/a.abc" and yields "a.abc". Only this name goes to the table, not the chosen folder.
    chosen.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString name = chosen.section(QLatin1Char('/'), -1);
    OrvMessageBox question(this, QMessageBox::Question, tr("Addon entfernen"),
                           name + QStringLiteral("\r\n\r\n") + tr("Wollen Sie das Addon wirklich entfernen?"), tr("Ja"),
                           tr("Nein"));
    question.setStyleSheet(QLatin1String(kBoxButtonStyle));
    question.exec();
    // Anything other than a click on Yes leaves the add-on in place.
    if (!question.YesClicked())
        return;
    const SAddonRemoveResult result = m_AddonTable.Remove(name);
    OrvMessageBox box(this, result.IsWarning() ? QMessageBox::Warning : QMessageBox::Information, result.Title(),
                      result.Text(), QString(), tr("Ok"));
    box.setStyleSheet(QLatin1String(kBoxButtonStyle));
    box.exec();
    // The entry depends on the add-on having been found, not on IsWarning(), so a removal reported
    // with a warning can still be listed.
    if (result.found) {
        m_RemovedAddons.removeAll(name);
        m_RemovedAddons.append(name);
    }
}

void OrvMainWindow::infoAddonClicked()
{
    OrvMessageBox box(this, QMessageBox::Information, tr("Addon Information"),
                      m_AddonTable.InformationText(m_ImportedAddons, m_RemovedAddons), QString(), tr("Ok"));
    // Rich text makes the box interpret tags in the text, so a literal "<" in it would have to be
    // escaped.
    box.setTextFormat(Qt::RichText);
    box.setStyleSheet(QLatin1String(kBoxButtonStyle));
    box.exec();
}
