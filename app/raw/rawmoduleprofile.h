#pragma once
// Camera profiles of the RAW adjust window: one stored value set per camera
// and ISO setting, "<home>/Veltro Series/Camera Profiles/<name>.prf". When
// the window opens, the profiles on disk are listed, the open camera's
// profile is written if there is none and selected when the window shows.
// A file whose check hash does not belong to its own file name (renamed,
// foreign or damaged) is skipped.

#include "app/frame/GUI_SectionFrame.h"
#include "model/rawmoduledata.h"

#include <QtCore/QString>
#include <QtCore/QVarLengthArray>

class QLabel;
class QPushButton;

namespace GUI {
class CComboBox;
}

class CRawModuleProfile
{
public:
    static constexpr const char *pcPROFILE_DIR_NAME = "Camera Profiles";

    CRawModuleProfile() { Clr(); }

    void Clr();
    bool IsSet() const;
    static QString GetDirName();
    // Writes the profile's file, keeping the keys of values that are not
    // active now. False, with the old file untouched and a line on standard
    // output, when the write failed; true when written or nothing to write.
    bool Store() const;

    QString m_strFileName;
    SRawModuleData m_Data;
};

class CRawModuleProfileControls : public GUI::CSectionFrame
{
    Q_OBJECT

public:
    static constexpr const char *pcPROFILE_EXTENSION = ".prf";
    // Mixed into every profile's check hash after its file name.
    static constexpr const char *pcHASH_SALT = "5e1c7a93";

    explicit CRawModuleProfileControls(QWidget *parent = nullptr);

    void Init();
    QString HashFilename(const QString &fileName) const;
    int FindProfile(const QString &name) const;
    const SRawModuleData &GetCurrentProfileData() const { return m_CurrentProfile.m_Data; }
    const CRawModuleProfile &CurrentProfile() const { return m_CurrentProfile; }
    void UpdateControls();
    // False when the file could not be written (the user was told).
    bool SaveProfile();
    void SaveProfileQuestion();

    int AutoProfileIdx() const { return m_iAutoProfileIdx; }
    int NumProfiles() const { return int(m_Profiles.size()); }
    const CRawModuleProfile &Profile(int i) const { return m_Profiles[i]; }
    QLabel *CountLabel() const { return m_pCountLabel; }
    QPushButton *AutoProfileButton() const { return m_pAutoProfileButton; }
    QPushButton *ResetButton() const { return m_pResetButton; }
    QPushButton *SaveButton() const { return m_pSaveButton; }
    GUI::CComboBox *ProfileComboBox() const { return m_pProfileComboBox; }

signals:
    void SigProfileDataSet(bool bOpenModifiedGroups, bool bUpdateImages);

public slots:
    void OnSetAutoProfile();
    void OnProfileSelected(int iCBIdx);
    void OnResetToProfile();
    void OnSaveProfile();

private:
    QPushButton *AddButton(const QString &icon, const QString &toolTip);
    const SRawModuleData &DefaultData() const;

    int m_iAutoProfileIdx = -1;
    QLabel *m_pCountLabel = nullptr;
    QPushButton *m_pAutoProfileButton = nullptr;
    QPushButton *m_pResetButton = nullptr;
    QPushButton *m_pSaveButton = nullptr;
    GUI::CComboBox *m_pProfileComboBox = nullptr;
    CRawModuleProfile m_CurrentProfile;
    QVarLengthArray<CRawModuleProfile, 256> m_Profiles;
};
