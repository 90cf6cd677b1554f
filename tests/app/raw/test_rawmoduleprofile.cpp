// Camera profiles: the camera's profile written and selected at the first
// opening, the check hash, skipped files (renamed, foreign, damaged, too
// large), the list order, saving on close with and without questions, and a
// failed write that keeps the old file.

#include "rawmodulefixture.h"

#include "app/frame/GUI_ComboBox.h"
#include "helper/helper_utils.h"
#include "app/raw/rawmodulecontrols.h"
#include "app/raw/rawmoduleprofile.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

using namespace rawmoduletest;
using S = SRawModuleData;

// Holds the camera's profile name as maker, space, model, " - ISO " and the speed, so it must
// agree with the defaults and the 400 set in MakeCameraSeries(). The file on disk is this name
// plus ".prf".
const QString kCamera = QStringLiteral("Canon EOS 5D - ISO 400");

class RawModuleProfile : public CRawModuleFixture
{
protected:
    void MakeCameraSeries(const QString &maker = QStringLiteral("Canon"), const QString &model = QStringLiteral("EOS 5D"))
    {
        // MakeSeries() comes first because the camera data is written into the master exposure of
        // the series it makes.
        MakeSeries({{30000, 20000, 10000}});
        CExposure *master = m_pSeries->m_pMaster;
        master->m_sCameraMaker = maker;
        master->m_sCameraModel = model;
        master->m_iISOSpeedRatings = 400;
    }
    // Ends in a slash, so the helpers and tests append a bare file name to it.
    QString Folder() const { return m_Home.path() + QStringLiteral("/Veltro Series/Camera Profiles/"); }
    CRawModuleProfileControls *Profiles() const { return m_pWindow->ProfileControls(); }
    // A profile file written as the window writes one, under its own name.
    void WriteProfile(const QString &name, float intensity, const QString &fileName = QString())
    {
        // An explicit file name changes only where the file lands. The hash below is still worked
        // out from the profile name, so a call with kCamera and "renamed.prf" yields a file whose
        // hash belongs to "Canon EOS 5D - ISO 400.prf" and no longer fits its own name.
        const QString file = fileName.isEmpty() ? name + QStringLiteral(".prf") : fileName;
        // Starting from the window's defaults leaves the intensity as the one setting by which the
        // stored file differs from a fresh profile.
        SRawModuleData data = m_pWindow->Controls()->m_DefaultData;
        data.m_strName = name;
        data.m_strHash = Profiles()->HashFilename(name + QStringLiteral(".prf"));
        data.SetValue(S::eCOLOR_INTENSITY, intensity);
        StoreFile(data, file);
    }
    // The set written with the values active for the open series.
    void StoreFile(const SRawModuleData &data, const QString &file)
    {
        // Store() leaves out values that are not active, and it asks the global activity pointer
        // which ones are. Both the lists and the pointer must therefore be set before it runs. The
        // former pointer is put back afterwards so that the window under test finds it as it was.
        m_pWindow->ValueContainer()->SetValuesActive();
        const IRawModuleValueActivity *previous = g_pRawModuleValueActivity;
        g_pRawModuleValueActivity = m_pWindow->ValueContainer();
        CIniFile ini;
        data.Store(ini, file);
        g_pRawModuleValueActivity = previous;
        // A failed ASSERT leaves only this helper. The calling test carries on and shows the
        // failure together with whatever follows from it.
        ASSERT_TRUE(ini.Write(Folder() + file));
    }
    // Reads the file afresh from disk, so it tells what was saved and not what the window holds.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    float StoredIntensity(const QString &file) const
    {
        CIniFile ini;
        EXPECT_TRUE(ini.Read(Folder() + file));
        return ini.Value(QStringLiteral("Param/") + m_pWindow->m_Data.GetValueName(S::eCOLOR_INTENSITY)).toFloat();
    }
    // The texts keep the order of the combo box, so a position in this list can be handed to
    // setCurrentIndex().
    QStringList ComboTexts() const
    {
        QStringList texts;
        for (int i = 0; i < Profiles()->ProfileComboBox()->count(); ++i)
            texts << Profiles()->ProfileComboBox()->itemText(i);
        return texts;
    }
};

TEST_F(RawModuleProfile, TheCheckHashIsTheSaltedMd5OfTheFileName)
{
    const QString file = kCamera + QStringLiteral(".prf");
    // The hash the profile files of earlier runs hold for this name (worked
    // out apart from the program: MD5 of "Canon EOS 5D - ISO 400.prf" and
    // the salt): another salt or digest would refuse every one of them.
    EXPECT_EQ(Profiles()->HashFilename(file), QStringLiteral("4bbfc1b5d73a310ef6d0a2c2326a8da4"));
    // An MD5 digest has 16 bytes, which makes 32 hexadecimal digits.
    EXPECT_EQ(Profiles()->HashFilename(file).size(), 32);
    EXPECT_EQ(QByteArray(CRawModuleProfileControls::pcHASH_SALT).size(), 8);
    EXPECT_NE(Profiles()->HashFilename(file), Profiles()->HashFilename(QStringLiteral("other.prf")));
}

TEST_F(RawModuleProfile, TheFirstOpeningWritesAndSelectsTheCameraProfile)
{
    MakeCameraSeries();
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        // Checked while the window is still open, which proves that the opening writes the file
        // and not the saving on close.
        ASSERT_TRUE(QFile::exists(Folder() + kCamera + QStringLiteral(".prf")));
        EXPECT_EQ(Profiles()->ProfileComboBox()->currentText(), kCamera);
        EXPECT_EQ(Profiles()->CountLabel()->text(), QStringLiteral("Profile (1):"));
        // The camera's profile is current: nothing to reset, save or pick.
        EXPECT_FALSE(Profiles()->ResetButton()->isEnabled());
        EXPECT_FALSE(Profiles()->SaveButton()->isEnabled());
        EXPECT_FALSE(Profiles()->AutoProfileButton()->isEnabled());
    });
    CIniFile ini;
    ASSERT_TRUE(ini.Read(Folder() + kCamera + QStringLiteral(".prf")));
    EXPECT_EQ(ini.Value(QStringLiteral("Header/strName")).toString(), kCamera);
    // The hash covers the file name with its ".prf" ending, not the bare profile name stored
    // beside it.
    EXPECT_EQ(ini.Value(QStringLiteral("Header/strHash")).toString(),
              Profiles()->HashFilename(kCamera + QStringLiteral(".prf")));
    EXPECT_EQ(ini.Value(QStringLiteral("Header/iVersionMajor")).toInt(), 1);
    EXPECT_EQ(ini.Value(QStringLiteral("Header/iVersionMinor")).toInt(), 0);
}

TEST_F(RawModuleProfile, TheStoredValuesOfTheCameraAreShownAtTheNextOpening)
{
    MakeCameraSeries();
    // The default intensity is 0.5 (position 100 in -100..300), so 0.8 can only have come from
    // this file.
    WriteProfile(kCamera, 0.8f);
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        EXPECT_FLOAT_EQ(m_pWindow->m_Data.GetValue(S::eCOLOR_INTENSITY), 0.8f);
        EXPECT_TRUE(m_pWindow->ApplyButton()->isEnabled());
    });
}

TEST_F(RawModuleProfile, NamesAreListedInCharacterCodeOrder)
{
    MakeCameraSeries();
    for (const char *name : {"ab", "B", "Ab", "1x"})
        WriteProfile(QString::fromLatin1(name), 0.5f);
    // Init() is called here without the window being shown, so the active values are worked out by
    // hand first.
    m_pWindow->ValueContainer()->SetValuesActive();
    Profiles()->Init();
    // By character code digits come before capitals and capitals before small letters: "1" is
    // 0x31, "A" 0x41, "B" 0x42, "C" 0x43 and "a" 0x61. A dictionary order would put "ab" next to
    // "Ab". The camera's name was not written by this test, so Init() adds it, at index 3.
    EXPECT_EQ(ComboTexts(), QStringList({QStringLiteral("1x"), QStringLiteral("Ab"), QStringLiteral("B"), kCamera,
                                         QStringLiteral("ab")}));
    EXPECT_EQ(Profiles()->AutoProfileIdx(), 3);
    // Nothing selected until the window shows.
    EXPECT_EQ(Profiles()->ProfileComboBox()->currentIndex(), -1);
    EXPECT_FALSE(Profiles()->CurrentProfile().IsSet());
}

TEST_F(RawModuleProfile, RenamedForeignDamagedAndOversizedFilesAreSkipped)
{
    MakeCameraSeries();
    // The camera's profile, renamed on disk: its hash no longer fits.
    WriteProfile(kCamera, 0.9f, QStringLiteral("renamed.prf"));
    // A foreign INI file and a garbage file of 2 MB.
    {
        // The block closes the file, and so flushes it, before the window reads the folder.
        QFile foreign(Folder() + QStringLiteral("foreign.prf"));
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
        foreign.write("[Header]\nstrName=foreign\nstrHash=0123\niVersionMajor=1\n");
    }
    {
        QFile garbage(Folder() + QStringLiteral("garbage.prf"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        QByteArray bytes(2 * 1024 * 1024, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) % 251);
        garbage.write(bytes);
    }
    // A header naming the empty profile, one of major version 0.
    WriteProfile(QString::fromLatin1(Helper::pcEMPTY), 0.5f, QStringLiteral("empty.prf"));
    {
        SRawModuleData data = m_pWindow->Controls()->m_DefaultData;
        data.m_strName = QStringLiteral("old");
        // The hash fits the file name, which leaves the major version 0 as the one reason to
        // refuse this profile.
        data.m_strHash = Profiles()->HashFilename(QStringLiteral("old.prf"));
        data.m_iVersionMajor = 0;
        StoreFile(data, QStringLiteral("old.prf"));
    }
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(ComboTexts(), QStringList({kCamera}));
        // A fresh camera profile with the defaults.
        EXPECT_TRUE(m_pWindow->m_Data.AreSettingsEqual(m_pWindow->Controls()->m_DefaultData));
    });
    EXPECT_TRUE(QFile::exists(Folder() + kCamera + QStringLiteral(".prf")));
    // A skipped file is left out of the list but stays on disk.
    EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("renamed.prf")));
}

TEST_F(RawModuleProfile, WithoutQuestionsAChangeIsSavedSilentlyOnClose)
{
    MakeCameraSeries();
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        // The value is set past the controls, so Update() has to follow for the window to take
        // notice and offer saving.
        m_pWindow->m_Data.SetValue(S::eCOLOR_INTENSITY, 0.7f);
        m_pWindow->Update(CRawModule::eUPDATE_ALL);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(Profiles()->SaveButton()->isEnabled());
        m_pWindow->CloseButton()->click();
    });
    EXPECT_TRUE(m_Questions.isEmpty());
    EXPECT_FLOAT_EQ(StoredIntensity(kCamera + QStringLiteral(".prf")), 0.7f);
}

TEST_F(RawModuleProfile, WithQuestionsAndNeinNothingIsWritten)
{
    MakeCameraSeries();
    m_bSafetyQueries = true;
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        m_pWindow->m_Data.SetValue(S::eCOLOR_INTENSITY, 0.7f);
        m_pWindow->Update(CRawModule::eUPDATE_ALL);
        ASSERT_TRUE(WaitIdle());
        // The answer is set just before the click, so it applies to the question asked on closing.
        m_bAnswerYes = false;
        m_pWindow->CloseButton()->click();
    });
    EXPECT_EQ(m_Questions, QStringList({QStringLiteral("Profil speichern")}));
    // The first opening had already written the profile with the defaults, so the file exists and
    // must still hold the default intensity, not 0.7.
    EXPECT_FLOAT_EQ(StoredIntensity(kCamera + QStringLiteral(".prf")),
                    m_pWindow->Controls()->m_DefaultData.GetValue(S::eCOLOR_INTENSITY));
}

TEST_F(RawModuleProfile, SavingDisablesResetAndSaveAndAnotherCameraGetsItsOwnFile)
{
    MakeCameraSeries();
    WriteProfile(QStringLiteral("Nikon D800 - ISO 100"), 0.2f);
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        // Another camera's profile selected: its values, the auto button on.
        Profiles()->ProfileComboBox()->setCurrentIndex(ComboTexts().indexOf(QStringLiteral("Nikon D800 - ISO 100")));
        ASSERT_TRUE(WaitIdle());
        EXPECT_FLOAT_EQ(m_pWindow->m_Data.GetValue(S::eCOLOR_INTENSITY), 0.2f);
        EXPECT_TRUE(Profiles()->AutoProfileButton()->isEnabled());
        // The change is made while the other camera's profile is selected. Saving must therefore
        // go to that file, which the last check of the test confirms by reading 0.3 from it
        // instead of the earlier 0.2.
        m_pWindow->m_Data.SetValue(S::eCOLOR_INTENSITY, 0.3f);
        m_pWindow->Update(CRawModule::eUPDATE_ALL);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(Profiles()->SaveButton()->isEnabled());
        Profiles()->SaveButton()->click();
        ASSERT_TRUE(WaitIdle());
        EXPECT_FALSE(Profiles()->SaveButton()->isEnabled());
        EXPECT_FALSE(Profiles()->ResetButton()->isEnabled());
        // Back to the camera's own profile.
        Profiles()->AutoProfileButton()->click();
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Profiles()->ProfileComboBox()->currentText(), kCamera);
    });
    EXPECT_FLOAT_EQ(StoredIntensity(QStringLiteral("Nikon D800 - ISO 100.prf")), 0.3f);
}

TEST_F(RawModuleProfile, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    MakeCameraSeries();
    WriteProfile(kCamera, 0.8f);
    // Takes the exact bytes, so that the later comparison notices even a rewrite with equal
    // values. A file that cannot be read gives an empty array, which then does not match the
    // stored profile.
    const QByteArray before = [this] {
        QFile file(Folder() + kCamera + QStringLiteral(".prf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        m_pWindow->m_Data.SetValue(S::eCOLOR_INTENSITY, 0.6f);
        m_pWindow->Update(CRawModule::eUPDATE_ALL);
        ASSERT_TRUE(WaitIdle());
        {
            // The returned object is kept under a name until the block ends, so the simulated full
            // disk covers the click on save and not the closing further down.
            const auto full = CStagedFileFault::DiskFull(0);
            Profiles()->SaveButton()->click();
        }
        ASSERT_TRUE(WaitIdle());
        ASSERT_EQ(m_Messages.size(), 1);
        EXPECT_TRUE(m_Messages[0].contains(kCamera));
        // Still unsaved: save stays offered.
        EXPECT_TRUE(Profiles()->SaveButton()->isEnabled());
        // Closing asks again because the change is still unsaved. The answer has to be no: the
        // disk takes writes again by then, and a yes would store 0.6 and change the bytes compared
        // below.
        m_bAnswerYes = false;
        m_bSafetyQueries = true;
        m_pWindow->CloseButton()->click();
    });
    QFile file(Folder() + kCamera + QStringLiteral(".prf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // The failed write must also clear away its temporary files.
    EXPECT_TRUE(QDir(Folder()).entryList({QStringLiteral("*.part"), QStringLiteral("*.scratch")}, QDir::Files)
                    .isEmpty());
}

TEST_F(RawModuleProfile, WithoutCameraDataTheProfileIsUnknown)
{
    // MakeSeries() is called directly, so this test sets no maker, model or ISO speed. The name
    // then falls back to "Unknown" alone, without an ISO part.
    MakeSeries({{30000, 20000, 10000}});
    RunShown([this] { ASSERT_TRUE(WaitIdle()); });
    EXPECT_TRUE(QFile::exists(Folder() + QStringLiteral("Unknown.prf")));
}

} // namespace
