#include "app/postprocessing/orvpresetsdockwidget.h"

#include "app/postprocessing/orvpresetgroupbox.h"
#include "engine/core/inifile.h"
#include "model/postprocessing.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace
{
const QString kSelectedKey = QStringLiteral("PresetsDock/Selected");
const QString kScrollVerKey = QStringLiteral("PresetsDock/ScrollVerPos");
const QString kScrollHorKey = QStringLiteral("PresetsDock/ScrollHorPos");

QString FilterButtonKey(int i)
{
    return QStringLiteral("Filter/Button%1").arg(i);
}

// The preset files a project may carry: installation, user and add-on
// presets. Nothing else in the data folder belongs to this dock.
QStringList ProjectPresetPatterns()
{
    return {QStringLiteral("acutixpp_v%1_*.ini").arg(OrvPresetsDockWidget::kPresetFileVersion),
            QStringLiteral("acutixpp_vu_*.ini"), QStringLiteral("*_va_*.ini")};
}

QStringList ProjectPresetFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList(ProjectPresetPatterns(), QDir::Files | QDir::CaseSensitive,
                                               QDir::Unsorted);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QString FileNameOf(const OrvPresetGroupBox *tile)
{
    return tile->m_pPostProcessing ? QFileInfo(tile->m_pPostProcessing->m_strSettingsPath).fileName() : QString();
}

// A preset counts as modified while its reset button can be pressed.
bool IsModified(const OrvPresetGroupBox *tile)
{
    return tile->m_pReloadButton && tile->m_pReloadButton->isEnabledTo(tile);
}

int32_t TimeStampOf(const QString &path)
{
    // A copy comes with the project, from wherever the project came from:
    // it is read like every settings file, without decoding encoded values.
    CIniFile copy;
    copy.Read(path);
    // Written unsigned, compared as the preset reader stores it.
    return static_cast<int32_t>(static_cast<uint32_t>(copy.Value(QStringLiteral("TimeStamp"), 0).toLongLong()));
}
} // namespace

bool OrvPresetsDockWidget::SaveProject(CIniFile &project, const QString &folder) const
{
    // An empty folder would mean the current directory: never write there.
    if (!folder.isEmpty()) {
        // Each copy replaces its predecessor only when written completely.
        QStringList written;
        for (const OrvPresetGroupBox *tile : m_PresetGroupBoxes) {
            if (!IsModified(tile) || !tile->m_pPostProcessing)
                continue;
            const QString name = FileNameOf(tile);
            if (!tile->m_pPostProcessing->ToSettings(folder + QLatin1Char('/') + name, false))
                return false;
            written << name;
        }
        // Copies of an earlier save whose presets are no longer modified
        // go once the new ones are in place; the other participants' files
        // stay.
        // A copy the last opening could not read stays for a later version
        // (or a repaired file) to restore, unless its preset was edited and
        // written anew.
        QDir dir(folder);
        for (const QString &name : ProjectPresetFiles(folder)) {
            if (!written.contains(name) && !m_UnreadableProjectCopies.contains(name))
                dir.remove(name);
        }
    }

    int selected = -1;
    for (int k = m_PresetGroupBoxes.size() - 1; k >= 0; --k) {
        if (m_PresetGroupBoxes.at(k)->IsLabelHighlighted()) {
            selected = k;
            break;
        }
    }
    project.SetValue(kSelectedKey, selected);
    project.SetValue(kScrollVerKey, m_pScrollArea->verticalScrollBar()->value());
    project.SetValue(kScrollHorKey, m_pScrollArea->horizontalScrollBar()->value());
    for (int i = 0; i < m_FilterButtons.size(); ++i)
        project.SetValue(FilterButtonKey(i), m_FilterButtons.at(i)->isChecked());
    return true;
}

void OrvPresetsDockWidget::LoadProject(const CIniFile &project, const QString &folder)
{
    const int selected = project.Value(kSelectedKey, 0).toInt();
    for (int j = 0; j < m_PresetGroupBoxes.size(); ++j) {
        m_PresetGroupBoxes.at(j)->m_bCalculated = (j == selected);
        m_PresetGroupBoxes.at(j)->SetLabelHighlight(false);
    }

    m_iPendingScrollVer = project.Value(kScrollVerKey, 0).toInt();
    m_iPendingScrollHor = project.Value(kScrollHorKey, 0).toInt();

    m_ProjectPresetsNotRestored.clear();
    m_ProjectUnknownKernels.clear();
    m_UnreadableProjectCopies.clear();
    const QStringList copies = folder.isEmpty() ? QStringList() : ProjectPresetFiles(folder);
    for (const QString &name : copies) {
        const QString copyPath = folder + QLatin1Char('/') + name;
        OrvPresetGroupBox *target = nullptr;
        if (name.contains(QLatin1String("_vu_"))) {
            // The copy carries the preset's own file name; time stamps are
            // not unique among user presets, so they only decide when the
            // file has been renumbered since.
            for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes)) {
                if (tile->m_bUserPreset && FileNameOf(tile) == name) {
                    target = tile;
                    break;
                }
            }
            if (!target) {
                const int32_t stamp = TimeStampOf(copyPath);
                for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes)) {
                    if (tile->m_bUserPreset && tile->m_pPostProcessing
                        && tile->m_pPostProcessing->m_iTimeStamp == stamp) {
                        target = tile;
                        break;
                    }
                }
            }
        } else if (name.contains(QLatin1String("_va_"))) {
            const int32_t stamp = TimeStampOf(copyPath);
            for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes)) {
                if (tile->m_pPostProcessing && tile->m_pPostProcessing->m_iTimeStamp == stamp) {
                    target = tile;
                    break;
                }
            }
        } else {
            for (OrvPresetGroupBox *tile : std::as_const(m_PresetGroupBoxes)) {
                if (!tile->m_bUserPreset && FileNameOf(tile) == name) {
                    target = tile;
                    break;
                }
            }
        }
        if (!target || !target->m_pPostProcessing)
            continue;

        // The preset reads the copy but stays bound to its own file.
        CPostProcessing *preset = target->m_pPostProcessing;
        const QString own = preset->m_strSettingsPath;
        preset->SetSettingsPath(copyPath);
        const CPostProcessing::EFileRead read = preset->ReadSettings();
        preset->SetSettingsPath(own);
        if (read == CPostProcessing::EFileRead::Unreadable) {
            // The tile keeps its own settings and is not marked modified, so
            // that no save writes them over the user's copy.
            m_ProjectPresetsNotRestored << preset->GetDisplayName();
            m_UnreadableProjectCopies << name;
            continue;
        }
        for (const QString &kernel : preset->UnknownKernels())
            if (!m_ProjectUnknownKernels.contains(kernel))
                m_ProjectUnknownKernels << kernel;
        if (target->m_pReloadButton)
            target->m_pReloadButton->setEnabled(true);
        if (target->m_pSaveButton)
            target->m_pSaveButton->setEnabled(true);
    }

    for (int j = 0; j < m_FilterButtons.size(); ++j)
        m_FilterButtons.at(j)->setChecked(project.Value(FilterButtonKey(j), false).toBool());

    EnableFilterButtons();
    _QPushButton *all = m_FilterButtons.value(0);
    _QPushButton *user = m_FilterButtons.value(1);
    if (all && user && !user->isEnabled() && user->isChecked()) {
        all->setChecked(true);
        user->setChecked(false);
    }

    filterButtonClicked();
}

QString OrvPresetsDockWidget::ProjectLoadReport() const
{
    QStringList parts;
    if (!m_ProjectPresetsNotRestored.isEmpty())
        parts << tr("Diese Presets des Projekts konnten nicht wiederhergestellt werden und behalten ihre eigenen "
                    "Einstellungen:")
                     + QLatin1Char('\n') + m_ProjectPresetsNotRestored.join(QLatin1Char('\n'));
    if (!m_ProjectUnknownKernels.isEmpty())
        parts << tr("Diese Effekte des Projekts sind nicht installiert; sie bleiben in ihren Presets erhalten:")
                     + QLatin1Char('\n') + m_ProjectUnknownKernels.join(QLatin1Char('\n'));
    return parts.join(QStringLiteral("\n\n"));
}
