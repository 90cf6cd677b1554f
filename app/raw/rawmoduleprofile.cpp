/*
 * Keeps the list of stored camera profiles and moves value sets between their files and the raw
 * module's working data. Init() reads the folder into m_Profiles and fills the combo box, whose
 * rows carry indices into that list. Choosing a row copies the profile into m_CurrentProfile and
 * emits SigProfileDataSet; UpdateControls() then compares the working data with this copy to
 * enable the buttons. Saving goes the other way and replaces the copy and the list entry after the
 * file is written. The profile bar needs the global raw module and its controls to exist before
 * Init() runs.
 */
#include "app/raw/rawmoduleprofile.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_Drawing.h"
#include "app/frame/guistyle.h"
#include "helper/helper_math.h"
#include "helper/helper_utils.h"
#include "app/raw/rawmodule.h"
#include "app/raw/rawmodulecontrols.h"
#include "engine/core/inifile.h"
#include "model/exposureseries.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cstdio>

namespace {

// Flushes at once, so the message appears even when standard output is buffered.
void WriteLine(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

// --- one profile ---

void CRawModuleProfile::Clr()
{
    // This constant marks a profile without a file; IsSet() compares against the same one, so both
    // must change together.
    m_strFileName = QString::fromLatin1(Helper::pcEMPTY);
    m_Data.Clr();
}

bool CRawModuleProfile::IsSet() const
{
    return m_strFileName != QLatin1String(Helper::pcEMPTY);
}

QString CRawModuleProfile::GetDirName()
{
    // Falls back to the user's home directory when there is no module or its path is empty. The
    // result ends in a slash, so callers append the file name directly: a home of /home/u gives
    // /home/u/Veltro Series/Camera Profiles/.
    QString home = g_pRawModule ? g_pRawModule->HomePath() : QString();
    if (home.isEmpty())
        home = QDir::homePath();
    return home + QStringLiteral("/Veltro Series/") + QString::fromLatin1(pcPROFILE_DIR_NAME) + QLatin1Char('/');
}

bool CRawModuleProfile::Store() const
{
    // A profile without a file name has nothing to write and counts as success.
    if (m_strFileName.isEmpty() || !IsSet())
        return true;
    const QString path = GetDirName() + m_strFileName;
    // The keys of values inactive for this image keep what the file held.
    CIniFile settings;
    settings.Read(path);
    m_Data.Store(settings, path);
    if (settings.Write(path))
        return true;
    WriteLine(QStringLiteral("CRawModuleProfile::Store() -> Profile couldn't be written: ") + path);
    return false;
}

// --- the profile bar ---

CRawModuleProfileControls::CRawModuleProfileControls(QWidget *parent) : GUI::CSectionFrame(parent)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    GUI::AdjustLayout(layout);
    auto *row = new QHBoxLayout();
    GUI::AdjustLayout(row);
    layout->addLayout(row);

    m_pCountLabel = new QLabel(this);
    m_pResetButton = AddButton(QStringLiteral("Reset"), tr("tooltip Raw Adjust Window Reset To Profile"));
    m_pSaveButton = AddButton(QStringLiteral("Save"), tr("tooltip Raw Adjust Window Save Profile"));
    m_pAutoProfileButton = AddButton(QStringLiteral("AutoProfile"), tr("tooltip Raw Adjust Window Set Auto Profile"));
    m_pProfileComboBox = new GUI::CComboBox(this);
    m_pProfileComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    m_pProfileComboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pProfileComboBox->setMaxVisibleItems(30);
    m_pProfileComboBox->setToolTip(GUI::RichToolTip(tr("tooltip Raw Adjust Window List Of Profiles")));

    // The stretches at both ends keep the row centred in the bar.
    row->addStretch();
    row->addWidget(m_pCountLabel);
    row->addSpacing(GUI::AdjustWidth(13));
    row->addWidget(m_pResetButton);
    row->addWidget(m_pProfileComboBox);
    row->addWidget(m_pSaveButton);
    row->addSpacing(GUI::AdjustWidth(52));
    row->addWidget(m_pAutoProfileButton);
    row->addStretch();

    connect(m_pResetButton, &QPushButton::clicked, this, &CRawModuleProfileControls::OnResetToProfile);
    // This signal also fires when code changes the index, which is how OnSetAutoProfile() loads a
    // profile.
    connect(m_pProfileComboBox, &QComboBox::currentIndexChanged, this, &CRawModuleProfileControls::OnProfileSelected);
    connect(m_pSaveButton, &QPushButton::clicked, this, &CRawModuleProfileControls::OnSaveProfile);
    connect(m_pAutoProfileButton, &QPushButton::clicked, this, &CRawModuleProfileControls::OnSetAutoProfile);
}

QPushButton *CRawModuleProfileControls::AddButton(const QString &icon, const QString &toolTip)
{
    auto *button = new QPushButton(this);
    button->setFixedSize(26, 26);
    button->setIcon(GUI::ThemeIcon(icon));
    button->setToolTip(GUI::RichToolTip(toolTip));
    return button;
}

const SRawModuleData &CRawModuleProfileControls::DefaultData() const
{
    // Neither pointer is checked, so the module and its controls must exist. The reference points
    // into the controls and is valid as long as they are.
    return g_pRawModule->Controls()->m_DefaultData;
}

QString CRawModuleProfileControls::HashFilename(const QString &fileName) const
{
    // Hashes the UTF-8 file name, extension included, and then the salt, giving 32 lowercase hex
    // digits. The stored values do not enter into it, so saving changed values leaves the expected
    // hash the same.
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(fileName.toUtf8());
    hash.addData(QByteArrayView(pcHASH_SALT));
    return QString::fromLatin1(hash.result().toHex());
}

int CRawModuleProfileControls::FindProfile(const QString &name) const
{
    // The comparison is exact and case-sensitive, and the first match wins.
    for (int i = 0; i < m_Profiles.size(); ++i)
        if (m_Profiles[i].m_Data.m_strName == name)
            return i;
    return -1;
}

void CRawModuleProfileControls::Init()
{
    m_CurrentProfile.Clr();
    m_iAutoProfileIdx = -1;
    const SRawModuleData &defaults = DefaultData();
    const CExposureSeries *series = g_pRawModule->CurrentSeries();
    // Only the file-name-safe form may name a file.
    QString camera = series ? series->GetProfileName(true) : QString();
    if (camera.isEmpty())
        camera = QStringLiteral("Unknown");

    m_Profiles.clear();
    const QString folder = CRawModuleProfile::GetDirName();
    // The order on disk does not matter, as the names are sorted before they reach the combo box.
    const QStringList files =
        QDir(folder).entryList({QLatin1Char('*') + QLatin1String(pcPROFILE_EXTENSION)}, QDir::Files, QDir::Unsorted);
    for (const QString &fileName : files) {
        CIniFile settings;
        settings.Read(folder + fileName);
        SRawModuleData data;
        data.Restore(settings, folder + fileName, defaults);
        // The expected hash is worked out from the name the file has now. A rejected file is left
        // out of the list but not deleted.
        if (!data.IsValid(HashFilename(fileName))) {
            WriteLine(QStringLiteral("Profile isn't valid: ") + fileName);
            continue;
        }
        CRawModuleProfile profile;
        profile.m_strFileName = fileName;
        profile.m_Data = data;
        m_Profiles.append(profile);
    }

    // The search goes by the name stored in the data, not by the file name. If the open camera has
    // no valid profile, one is made from the defaults.
    if (FindProfile(camera) < 0) {
        CRawModuleProfile profile;
        profile.m_strFileName = camera + QLatin1String(pcPROFILE_EXTENSION);
        profile.m_Data = defaults;
        profile.m_Data.m_strName = camera;
        // Needs the complete file name set above; with another hash, the next Init() would reject
        // this file.
        profile.m_Data.m_strHash = HashFilename(profile.m_strFileName);
        profile.Store();
        // The entry joins the list whatever Store() returned, so the camera's profile can be
        // chosen even if it could not be written.
        m_Profiles.append(profile);
    }

    m_pCountLabel->setText(tr("Profile (%1):").arg(m_Profiles.size()));

    QStringList names;
    for (const CRawModuleProfile &profile : m_Profiles)
        names.append(profile.m_Data.m_strName);
    names.sort(Qt::CaseSensitive);
    // Clearing the box and adding its first item both change the current index, which would run
    // OnProfileSelected() while the list is half built. The blocker holds until the method ends.
    const QSignalBlocker blocker(m_pProfileComboBox);
    m_pProfileComboBox->clear();
    for (const QString &name : names) {
        const int idx = FindProfile(name);
        if (idx < 0)
            continue;
        // Rows are sorted but m_Profiles is not, so each row carries its list index: with the
        // profiles B, A, row 0 shows A and holds 1. m_iAutoProfileIdx, in contrast, is a row
        // number.
        m_pProfileComboBox->addItem(name, idx);
        if (name == camera)
            m_iAutoProfileIdx = m_pProfileComboBox->count() - 1;
    }
    // Adding items has selected row 0. Without this reset, choosing the camera's profile later
    // would change nothing, and so load nothing, if it sat in that row.
    m_pProfileComboBox->setCurrentIndex(-1);
}

void CRawModuleProfileControls::UpdateControls()
{
    const int current = m_pProfileComboBox->currentIndex();
    if (!Helper::MathIsIndexValid(current, m_pProfileComboBox->count())) {
        m_pResetButton->setEnabled(false);
        m_pSaveButton->setEnabled(false);
        m_pAutoProfileButton->setEnabled(false);
        return;
    }
    // Reset and save make sense just while the working values differ from the chosen profile.
    const bool changed = !g_pRawModule->m_Data.AreSettingsEqual(m_CurrentProfile.m_Data);
    m_pResetButton->setEnabled(changed);
    m_pSaveButton->setEnabled(changed);
    m_pAutoProfileButton->setEnabled(Helper::MathIsIndexValid(m_iAutoProfileIdx, m_pProfileComboBox->count()) &&
                                      m_iAutoProfileIdx != current);
}

void CRawModuleProfileControls::OnSetAutoProfile()
{
    if (Helper::MathIsIndexValid(m_iAutoProfileIdx, m_pProfileComboBox->count()))
        m_pProfileComboBox->setCurrentIndex(m_iAutoProfileIdx);
}

void CRawModuleProfileControls::OnProfileSelected(int iCBIdx)
{
    // Starts from an unset profile with default values, so an invalid row, such as -1 for no
    // selection, leaves nothing of the previous profile behind. The signal is emitted in that case
    // too.
    m_CurrentProfile.Clr();
    m_CurrentProfile.m_Data = DefaultData();
    if (Helper::MathIsIndexValid(iCBIdx, m_pProfileComboBox->count())) {
        bool ok = false;
        const int idx = m_pProfileComboBox->itemData(iCBIdx).toInt(&ok);
        if (ok && Helper::MathIsIndexValid(idx, int(m_Profiles.size())))
            m_CurrentProfile = m_Profiles[idx];
    }
    emit SigProfileDataSet(true, true);
}

void CRawModuleProfileControls::OnResetToProfile()
{
    if (!g_pRawModule->SafetyQuery(
            this,
            {tr("Einstellungen zurücksetzen"),
             tr("Sollen die Einstellungen auf die gespeicherten Werte zurückgesetzt werden?"), tr("Ja"), tr("Nein")},
            "CRawModuleProfileControls::OnResetToProfile()"))
        return;
    // m_CurrentProfile still holds the stored values, so announcing it again is enough; no file is
    // read.
    emit SigProfileDataSet(true, true);
}

void CRawModuleProfileControls::OnSaveProfile()
{
    if (!g_pRawModule->SafetyQuery(
            this,
            {tr("Einstellungen speichern"), tr("Sollen die Einstellungen gespeichert werden?"), tr("Ja"), tr("Nein")},
            "CRawModuleProfileControls::OnSaveProfile()"))
        return;
    // A failed write keeps the window's values: taking the profile's now
    // would throw the user's changes away.
    if (SaveProfile())
        emit SigProfileDataSet(false, false);
}

bool CRawModuleProfileControls::SaveProfile()
{
    const SRawModuleData &working = g_pRawModule->m_Data;
    // Works on a copy that keeps the current file name, so a failed write leaves m_CurrentProfile
    // as it was.
    CRawModuleProfile saved = m_CurrentProfile;
    // This also takes over the name and hash held in the working data. They must belong to the
    // chosen profile, because the name finds the list entry below and the hash is checked against
    // the file name at the next Init().
    saved.m_Data = working;
    if (!saved.Store()) {
        // The old file stays; so do the list and the current profile, which
        // keep telling that the values differ from what is stored.
        g_pRawModule->Inform(this, tr("Profil speichern"),
                             tr("Das Profil konnte nicht gespeichert werden: %1").arg(saved.m_strFileName));
        return false;
    }
    m_CurrentProfile = saved;
    const int idx = FindProfile(m_CurrentProfile.m_Data.m_strName);
    // Refreshes the list entry too; otherwise, choosing this profile again would bring back the
    // values from before the save.
    if (idx >= 0)
        m_Profiles[idx] = m_CurrentProfile;
    return true;
}

void CRawModuleProfileControls::SaveProfileQuestion()
{
    // Asks nothing when no profile is chosen or nothing has changed. Unlike OnSaveProfile(), this
    // path emits no SigProfileDataSet after saving.
    if (!m_CurrentProfile.IsSet() || g_pRawModule->m_Data.AreSettingsEqual(m_CurrentProfile.m_Data))
        return;
    if (!g_pRawModule->SafetyQuery(
            this, {tr("Profil speichern"), tr("Soll das Profil gespeichert werden?"), tr("Ja"), tr("Nein")},
            "CRawModuleProfileControls::SaveProfileQuestion()"))
        return;
    SaveProfile();
}
