#include "app/postprocessing/orvpresetsdockwidget.h"
#include "helper/helper_utils.h"

#include "app/frame/orvdialogs.h"
#include "app/frame/usagecount.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/postprocessing.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>

#include <utility>

namespace
{
OrvPresetsDockWidget::MessageHook s_MessageHook;

const QString kUserPrefix = QStringLiteral("acutixpp_vu_");
const QString kUserPattern = QStringLiteral("acutixpp_vu_*.ini");
const QString kPresetFileFilter = QStringLiteral("ini (*.ini)");
// Preset files name the program that wrote them; newer versions of it may
// write what this one cannot read.
constexpr int kVersionFamily = 11;
constexpr qint64 kNewestVersion = 11'902'653; // 1.19.2653

// Numbers of user files are six digits; far beyond them a number read from
// a hand-placed file name is not taken as a start.
constexpr qint64 kLargestStartNumber = 999'999'999;

bool PathTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The version keys are read as the settings reader gives numbers: a text
// that is no 32-bit integer counts as 0.
qint64 VersionNumber(const CIniFile &file, const QString &key)
{
    bool ok = false;
    const int value = file.Value(key).toString().trimmed().toInt(&ok);
    return ok ? value : 0;
}

bool SamePreset(const CIniFile &a, const CIniFile &b)
{
    static const QString keys[] = {QStringLiteral("TimeStamp"), QStringLiteral("DisplayName"),
                                   QStringLiteral("Category")};
    for (const QString &key : keys)
        if (!a.Contains(key) || !b.Contains(key) || a.Value(key) != b.Value(key))
            return false;
    return true;
}

// One section of the import report; empty when it names no file.
QString ReportSection(const char *colour, const QString &heading, const QStringList &names)
{
    if (names.isEmpty())
        return QString();
    QString section = QStringLiteral("<font color=\"%1\">").arg(QLatin1String(colour)) + heading;
    for (const QString &name : names)
        section += QStringLiteral("<br/> - ") + name.toHtmlEscaped();
    return section + QStringLiteral("</font>");
}
} // namespace

// ---------------------------------------------------------------------------
// The main window's part

void OrvPresetsDockWidget::SetMessageHook(MessageHook hook)
{
    s_MessageHook = std::move(hook);
}

bool OrvPresetsDockWidget::Ask(const QString &title, const QString &text)
{
    if (s_MessageHook)
        return s_MessageHook(QMessageBox::Question, title, text);
    OrvMessageBox box(this, QMessageBox::Question, title, text, tr("Ja"), tr("Nein"));
    box.exec();
    return box.YesClicked();
}

void OrvPresetsDockWidget::Inform(QMessageBox::Icon icon, const QString &title, const QString &text, bool richText)
{
    if (s_MessageHook) {
        s_MessageHook(icon, title, text);
        return;
    }
    OrvMessageBox box(this, icon, title, text, QString(), tr("Ok"));
    if (richText)
        box.setTextFormat(Qt::RichText);
    box.exec();
}

QString OrvPresetsDockWidget::PresetDialogFolder() const
{
    QString folder = m_Host.lastDialogPath ? m_Host.lastDialogPath() : QString();
    const QString presets =
        g_pOptionsWindow ? g_pOptionsWindow->GetPath(OrvOptionsWindow::PATH_PRESETS) : QString();
    if (!presets.isEmpty())
        folder = presets;
    return folder;
}

// ---------------------------------------------------------------------------
// New user preset files

QString OrvPresetsDockWidget::UserPresetFolder()
{
    return Helper::UserFolder();
}

QString OrvPresetsDockWidget::createNewPresetFilePath()
{
    const QString folder = UserPresetFolder();
    const QStringList names = PresetFilesIn(folder, kUserPattern);
    qint64 number = 0;
    if (!names.isEmpty()) {
        QString rest = names.last();
        rest.remove(kUserPrefix, Qt::CaseSensitive);
        rest.remove(QStringLiteral(".ini"), Qt::CaseSensitive);
        bool ok = false;
        const qint64 last = rest.toLongLong(&ok);
        if (ok && last >= 0 && last < kLargestStartNumber)
            number = last + 1;
    }
    // A file placed by hand can carry any name, and the last name need not
    // hold the highest number: never hand out the name of a file that is
    // there, since the copy, the import and the combining window write to it.
    QString path;
    do {
        path = folder + kUserPrefix + QStringLiteral("%1.ini").arg(number++, 6, 10, QLatin1Char('0'));
    } while (PathTaken(path));
    return path;
}

void OrvPresetsDockWidget::createNewPresetFromFilePath(const QString &path)
{
    OrvPresetGroupBox *tile = CreateOrvPresetGroupBox(path, true);
    EnableFilterButtons();
    _QPushButton *all = m_FilterButtons.value(0);
    _QPushButton *user = m_FilterButtons.value(1);
    if ((all && all->isChecked()) || (user && user->isChecked())) {
        ReLayout();
    } else if (user) {
        // The click filters without selecting the first visible preset: the
        // new one is selected below.
        m_bAutoSelect = false;
        user->click();
        m_bAutoSelect = true;
    }
    tile->reloadClicked(true, false);
    ScrollToEnd();
}

// ---------------------------------------------------------------------------
// Copy, delete, move

void OrvPresetsDockWidget::copyPresetClicked(OrvPresetGroupBox *pPresetGroupBox, QString DisplayName)
{
    if (!pPresetGroupBox || !m_PresetGroupBoxes.contains(pPresetGroupBox) || !pPresetGroupBox->m_pPostProcessing)
        return;
    CPostProcessing *preset = pPresetGroupBox->m_pPostProcessing;
    const QString target = createNewPresetFilePath();
    const QString scratch = UserPresetFolder() + QStringLiteral("temp.ini");

    // The source keeps the copy's time stamp, so that a project finds both.
    preset->m_iTimeStamp = static_cast<int32_t>(static_cast<uint32_t>(QDateTime::currentSecsSinceEpoch()));
    CPostProcessing copy(*preset);
    copy.m_strDisplayName = DisplayName;
    copy.m_strCategory = QStringLiteral("user");
    // The scratch file takes the new name only where no file lies: a preset
    // is never replaced by a copy.
    bool copied = copy.ToSettings(scratch, false);
    if (copied)
        copied = !PathTaken(target) && QFile::rename(scratch, target);
    if (!copied) {
        QFile::remove(scratch);
        Inform(QMessageBox::Warning, tr("Voreinstellung kopieren"),
               tr("Die Kopie der Voreinstellung konnte nicht gespeichert werden."));
        return;
    }
    createNewPresetFromFilePath(target);
}

void OrvPresetsDockWidget::deletePresetClicked(OrvPresetGroupBox *pPresetGroupBox)
{
    const int i = m_PresetGroupBoxes.indexOf(pPresetGroupBox);
    if (i < 0)
        return;
    const bool wasSelected = pPresetGroupBox->IsLabelHighlighted();
    if (pPresetGroupBox->m_pPostProcessing && !pPresetGroupBox->m_pPostProcessing->m_strSettingsPath.isEmpty())
        QFile::remove(pPresetGroupBox->m_pPostProcessing->m_strSettingsPath);
    m_PresetGroupBoxes.removeAt(i);
    m_pGridLayout->removeWidget(pPresetGroupBox);
    pPresetGroupBox->hide();
    // The tile's own button is still handling its click.
    pPresetGroupBox->deleteLater();

    EnableFilterButtons();
    _QPushButton *user = m_FilterButtons.value(1);
    if (user && !user->isEnabled() && user->isChecked() && m_FilterButtons.value(0)) {
        m_FilterButtons.at(0)->click();
    } else {
        ReLayout();
        if (wasSelected)
            SelectFirstVisiblePreset();
    }
}

void OrvPresetsDockWidget::ExchangePresets(int i, int j)
{
    OrvPresetGroupBox *a = m_PresetGroupBoxes.at(i);
    OrvPresetGroupBox *b = m_PresetGroupBoxes.at(j);
    // Only the user's own files change hands: an installation or add-on
    // file never receives a user preset.
    if (!a->m_bUserPreset || !b->m_bUserPreset || !a->m_pPostProcessing || !b->m_pPostProcessing)
        return;
    const auto exchange = [&] {
        m_PresetGroupBoxes.swapItemsAt(i, j);
        std::swap(a->m_pPostProcessing->m_strSettingsPath, b->m_pPostProcessing->m_strSettingsPath);
    };
    exchange();
    // Both presets are written beside their new files first, and the files
    // are replaced only when both were written: a disk that takes one and
    // not the other must not leave the same preset in both files.
    CPostProcessing *first = m_PresetGroupBoxes.at(i)->m_pPostProcessing;
    CPostProcessing *second = m_PresetGroupBoxes.at(j)->m_pPostProcessing;
    const QString firstStaged = first->m_strSettingsPath + QStringLiteral(".move");
    const QString secondStaged = second->m_strSettingsPath + QStringLiteral(".move");
    const bool written = first->ToSettings(firstStaged, false) && second->ToSettings(secondStaged, false) &&
                         StagedFile::Commit(firstStaged, first->m_strSettingsPath) &&
                         StagedFile::Commit(secondStaged, second->m_strSettingsPath);
    if (!written) {
        QFile::remove(firstStaged);
        QFile::remove(secondStaged);
        exchange();
    }
    ReLayout();
}

void OrvPresetsDockWidget::movePresetDownClicked(OrvPresetGroupBox *pPresetGroupBox)
{
    const int i = m_PresetGroupBoxes.lastIndexOf(pPresetGroupBox);
    if (i < 0 || i + 1 >= m_PresetGroupBoxes.size() || !pPresetGroupBox->m_pPostProcessing)
        return;
    const QString category = pPresetGroupBox->m_pPostProcessing->m_strCategory;
    bool sameLater = false;
    for (int k = i + 1; k < m_PresetGroupBoxes.size() && !sameLater; ++k) {
        const CPostProcessing *other = m_PresetGroupBoxes.at(k)->m_pPostProcessing;
        sameLater = other && other->m_strCategory == category;
    }
    if (sameLater)
        ExchangePresets(i, i + 1);
}

void OrvPresetsDockWidget::movePresetUpClicked(OrvPresetGroupBox *pPresetGroupBox)
{
    const int i = m_PresetGroupBoxes.lastIndexOf(pPresetGroupBox);
    if (i <= 0 || !pPresetGroupBox->m_pPostProcessing)
        return;
    const QString category = pPresetGroupBox->m_pPostProcessing->m_strCategory;
    bool sameEarlier = false;
    for (int k = i - 1; k >= 0 && !sameEarlier; --k) {
        const CPostProcessing *other = m_PresetGroupBoxes.at(k)->m_pPostProcessing;
        sameEarlier = other && other->m_strCategory == category;
    }
    if (sameEarlier)
        ExchangePresets(i, i - 1);
}

// ---------------------------------------------------------------------------
// Import and export

int OrvPresetsDockWidget::CheckSettingsImportable(const QString &path)
{
    // An unreadable file has none of the keys: it counts as faulty.
    CIniFile candidate;
    candidate.Read(path);
    int code = eIMPORTABLE;
    if (!candidate.Contains(QStringLiteral("TimeStamp")))
        code = eNO_TIMESTAMP;
    if (!candidate.Contains(QStringLiteral("DisplayName")))
        code = eNO_DISPLAYNAME;
    if (!candidate.Contains(QStringLiteral("Category")))
        code = eNO_CATEGORY;

    const QString family = QStringLiteral("VersionFamily");
    const QString major = QStringLiteral("VersionMajor");
    const QString minor = QStringLiteral("VersionMinor");
    const QString build = QStringLiteral("VersionBuild");
    if (candidate.Contains(family) && candidate.Contains(major) && candidate.Contains(minor) &&
        candidate.Contains(build)) {
        if (VersionNumber(candidate, family) != kVersionFamily)
            code = eINCOMPATIBLE;
        // In 64 bits: a large major number must not wrap into an old version.
        const qint64 version = VersionNumber(candidate, major) * 10'000'000 +
                               VersionNumber(candidate, minor) * 100'000 + VersionNumber(candidate, build);
        if (version > kNewestVersion)
            return eINCOMPATIBLE;
    }
    if (code != eIMPORTABLE)
        return code;
    if (path.contains(QStringLiteral("pp_va_"), Qt::CaseSensitive))
        return eADDON;

    const auto scan = [&](const QString &folder, const QString &pattern) {
        for (const QString &name : PresetFilesIn(folder, pattern)) {
            CIniFile present;
            if (present.Read(folder + name) && SamePreset(candidate, present))
                code = eALREADY_PRESENT;
        }
    };
    scan(SystemPresetFolder(), QStringLiteral("acutixpp_v%1_*.ini").arg(kPresetFileVersion));
    scan(UserPresetFolder(), kUserPattern);
    return code;
}

void OrvPresetsDockWidget::importButtonClicked()
{
    QString selectedFilter = kPresetFileFilter;
    const QStringList chosen = QFileDialog::getOpenFileNames(this, tr("Presets importieren"), PresetDialogFolder(),
                                                             kPresetFileFilter, &selectedFilter);
    if (chosen.isEmpty())
        return;

    QStringList imported, present, incompatible, faulty, addon, failed;
    for (QString path : chosen) {
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
        switch (CheckSettingsImportable(path)) {
        case eIMPORTABLE: {
            // The file passed the check, so it is a settings file of
            // readable size; it is copied unchanged, as a staged file that
            // takes the new name only when complete.
            UsageCount::Count(QStringLiteral("m_iPresetsImported"), 1);
            QFile source(path);
            const QString target = createNewPresetFilePath();
            const bool copied = source.open(QIODevice::ReadOnly) &&
                                source.size() <= CIniFile::MaxFileSize &&
                                StagedFile::Save(target, source.readAll());
            if (copied) {
                createNewPresetFromFilePath(target);
                imported << name;
            } else {
                failed << name;
            }
            break;
        }
        case eNO_TIMESTAMP:
        case eNO_DISPLAYNAME:
        case eNO_CATEGORY:
            faulty << name;
            break;
        case eINCOMPATIBLE:
            incompatible << name;
            break;
        case eALREADY_PRESENT:
            present << name;
            break;
        case eADDON:
            addon << name;
            break;
        default:
            break;
        }
    }

    QStringList sections;
    sections << ReportSection("#5fbf5f", tr("Importierte Presets:"), imported)
             << ReportSection("#bf5f5f", tr("Bereits vorhandene Presets:"), present)
             << ReportSection("#bf5f5f", tr("Inkompatible Presets:"), incompatible)
             << ReportSection("#bf5f5f", tr("Fehlerhafte Presets:"), faulty)
             << ReportSection("#bf5f5f", tr("Zu Addons gehörende Presets:"), addon)
             << ReportSection("#bf5f5f", tr("Nicht gespeicherte Presets:"), failed);
    sections.removeAll(QString());
    Inform(QMessageBox::Information, tr("Preset Import Messagetitle"), sections.join(QStringLiteral("<br/><br/>")),
           true);
}

void OrvPresetsDockWidget::exportButtonClicked()
{
    const int selected = SelectedTileIndex();
    if (selected < 0)
        return;
    CPostProcessing *preset = m_PresetGroupBoxes.at(selected)->m_pPostProcessing;
    if (!preset)
        return;
    QString name = preset->GetDisplayNameWithCategory();
    if (name.isEmpty())
        name = tr("MyPreset");
    QString selectedFilter = kPresetFileFilter;
    const QString path = QFileDialog::getSaveFileName(this, tr("Preset exportieren"),
                                                      PresetDialogFolder() + QLatin1Char('/') + name,
                                                      kPresetFileFilter, &selectedFilter);
    if (path.isEmpty())
        return;
    UsageCount::Count(QStringLiteral("m_iPresetsExported"), 1);
    if (!preset->ToSettings(path, true))
        Inform(QMessageBox::Warning, tr("Preset exportieren"),
               tr("Die Voreinstellung konnte nicht exportiert werden:") + QLatin1Char('\n') + path);
}

int OrvPresetsDockWidget::SelectedTileIndex() const
{
    for (int k = m_PresetGroupBoxes.size() - 1; k >= 0; --k)
        if (m_PresetGroupBoxes.at(k)->IsLabelHighlighted())
            return k;
    return -1;
}
