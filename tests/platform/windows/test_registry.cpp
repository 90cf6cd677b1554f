// The project-file association over the INI store: the entries, their order,
// the extension left to another owner, paths with blanks and "%", a store
// that refuses a write, and a damaged store file.

#include "platform/windows/registrystore.h"
#include "platform/windows/windowsregistryhelper.h"

#include "tests/support/settingsfile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// One SetValue call as the registration made it. The defaulted comparison checks all three texts,
// so EXPECT_EQ can compare whole lists, order included.
struct SWrite
{
    QString strKey;
    QString strName;
    QString strData;
    bool operator==(const SWrite &) const = default;
};

// GoogleTest finds this through the argument's namespace and uses it to print a failed comparison
// as readable text; the name and signature must stay as they are.
void PrintTo(const SWrite &write, std::ostream *pStream)
{
    *pStream << '{' << write.strKey.toStdString() << " | " << write.strName.toStdString() << " | "
             << write.strData.toStdString() << '}';
}

// Passes everything to the INI store, records the writes and refuses the
// write (or the opening of the key) of one step.
class RecordingStore : public IRegistryStore
{
public:
    // Keeps only a reference, so the INI store must outlive this object. Several recorders may
    // follow one another on the same store, each with its own counters and list.
    explicit RecordingStore(IniRegistryStore &inner)
        : m_inner(inner)
    {
    }

    bool CreateKey(const QString &strKey, QString &strError) override
    {
        // The counter goes up before the comparison, so calls are numbered from 1 and the default
        // 0 refuses none. A refused call doesn't reach the INI store; its text is what the warning
        // is expected to show.
        if (++m_iCreates == m_iRefuseCreateAt) {
            strError = QStringLiteral("Permission denied");
            return false;
        }
        return m_inner.CreateKey(strKey, strError);
    }
    bool SetValue(const QString &strKey, const QString &strName, const QString &strData) override
    {
        // A refused write is counted but neither recorded nor passed on. With m_iRefuseWriteAt = 3
        // the list therefore ends with 2 entries.
        if (++m_iWrites == m_iRefuseWriteAt)
            return false;
        // Recorded before the INI store answers, so the list tells what was asked for, not what
        // reached the file. Tests that care about the file read it separately.
        m_writes.push_back({strKey, strName, strData});
        return m_inner.SetValue(strKey, strName, strData);
    }
    std::optional<QString> ClassesDefaultValue(const QString &strKey) const override
    {
        // Not counted, so asking for the extension's owner doesn't shift the step numbers used for
        // refusals.
        return m_inner.ClassesDefaultValue(strKey);
    }

    IniRegistryStore &m_inner;
    int m_iRefuseCreateAt = 0;
    int m_iRefuseWriteAt = 0;
    int m_iCreates = 0;
    int m_iWrites = 0;
    std::vector<SWrite> m_writes;
};

// The blank in the folder name makes the quotes in the expected icon and command entries matter.
const QString kExe = QStringLiteral("/opt/Acutix Pro/bin/acutix");

// The full list a registration is expected to write, in order. The first five entries describe the
// program, the last two claim the extension; tests shorten the list from its end, so a new entry
// or a changed order also changes their counts.
std::vector<SWrite> AllEntries(const QString &strExe)
{
    const QString strIcon = QLatin1Char('"') + strExe + QStringLiteral("\",1");
    // Joined with + rather than arg(), because "%1" has to stay in the command as it is, and the
    // path may hold percent signs of its own.
    const QString strCommand = QLatin1Char('"') + strExe + QStringLiteral("\" \"%1\"");
    // The part after the last slash: "/opt/Acutix Pro/bin/acutix" gives "acutix". Without a slash
    // lastIndexOf returns -1, so mid(0) keeps the whole text.
    const QString strName = strExe.mid(strExe.lastIndexOf(QLatin1Char('/')) + 1);
    return {
        {QStringLiteral("Acutix.Project"), QString(), QStringLiteral("Acutix Projektdatei")},
        {QStringLiteral("Acutix.Project\\DefaultIcon"), QString(), strIcon},
        {QStringLiteral("Acutix.Project\\shell\\Open\\command"), QString(), strCommand},
        {QStringLiteral("Applications\\%1\\DefaultIcon").arg(strName), QString(), strIcon},
        {QStringLiteral("Applications\\%1\\shell\\Open\\command").arg(strName), QString(), strCommand},
        {QStringLiteral(".acutixProject"), QString(), QStringLiteral("Acutix.Project")},
        {QStringLiteral(".acutixProject\\ShellNew"), QStringLiteral("NullFile"), QString()},
    };
}

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // The folder "user" is not made by the fixture, so the store has to make it on a first
    // registration. The machine-wide file lies directly in the temporary folder.
    QString UserFile() const { return m_folder.filePath(QStringLiteral("user/registry.ini")); }
    QString MachineFile() const { return m_folder.filePath(QStringLiteral("machine.ini")); }

    // Runs the registration; returns the warnings shown.
    QStringList Register(RecordingStore &store, const QString &strExe = kExe)
    {
        QStringList warnings;
        WindowsRegistryHelper helper(
            store,
            [&warnings](const QString &strTitle, const QString &strText) {
                // Checked inside the callback, so every warning in every test must carry this
                // title; the texts are collected for the caller to compare.
                EXPECT_EQ(strTitle, QStringLiteral("Error in setting Registry values"));
                warnings << strText;
            },
            strExe);
        helper.RegisterFileType(QStringLiteral("Acutix.Project"), QStringLiteral("Acutix Projektdatei"),
                                QStringLiteral(".acutixProject"), 1);
        return warnings;
    }

    QTemporaryDir m_folder;
};

TEST_F(RegistryTest, FreshStoreGetsEveryEntryInOrder)
{
    IniRegistryStore ini(UserFile(), MachineFile());
    RecordingStore store(ini);
    EXPECT_EQ(Register(store), QStringList());
    EXPECT_EQ(store.m_writes, AllEntries(kExe));

    // What the file holds, read back as another start would.
    QSettings file(UserFile(), QSettings::IniFormat);
    // An entry with an empty name is stored under "Default", and the backslashes of the key become
    // slashes in the settings path.
    EXPECT_EQ(file.value(QStringLiteral("HKEY_CURRENT_USER/Software/Classes/.acutixProject/Default")).toString(),
              QStringLiteral("Acutix.Project"));
    const QVariant nullFile =
        file.value(QStringLiteral("HKEY_CURRENT_USER/Software/Classes/.acutixProject/ShellNew/NullFile"));
    // A missing value would also read as an empty text, so only isValid() shows that NullFile was
    // really written.
    EXPECT_TRUE(nullFile.isValid());
    EXPECT_EQ(nullFile.toString(), QString());
    EXPECT_EQ(file.value(QStringLiteral("HKEY_CURRENT_USER/Software/Classes/Acutix.Project/shell/Open/command/Default"))
                  .toString(),
              QStringLiteral("\"/opt/Acutix Pro/bin/acutix\" \"%1\""));
    EXPECT_EQ(ini.ClassesDefaultValue(QStringLiteral(".acutixProject")), QStringLiteral("Acutix.Project"));

    // A second start writes the same entries again; the store holds them
    // already, so its file is not replaced.
    struct stat before
    {};
    // The inode number identifies the file itself. A new file put in its place would normally have
    // another number, even with the same content.
    ASSERT_EQ(::stat(QFile::encodeName(UserFile()).constData(), &before), 0);
    RecordingStore again(ini);
    EXPECT_EQ(Register(again), QStringList());
    EXPECT_EQ(again.m_writes, AllEntries(kExe));
    struct stat after
    {};
    ASSERT_EQ(::stat(QFile::encodeName(UserFile()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    // Moved elsewhere, the program's entries follow it.
    RecordingStore moved(ini);
    // The file name is still "acutix", so the keys are the same as before and their values must be
    // overwritten with the new path.
    EXPECT_EQ(Register(moved, QStringLiteral("/usr/local/bin/acutix")), QStringList());
    EXPECT_EQ(QSettings(UserFile(), QSettings::IniFormat)
                  .value(QStringLiteral("HKEY_CURRENT_USER/Software/Classes/Acutix.Project/DefaultIcon/Default"))
                  .toString(),
              QStringLiteral("\"/usr/local/bin/acutix\",1"));
}

TEST_F(RegistryTest, ExtensionOwnedElsewhereKeepsItsOwner)
{
    struct SRow
    {
        const char *pcName;
        const char *pcRoot; // where the present owner is written
        QString strOwner;
        bool bExtensionWritten;
    };
    const SRow rows[] = {
        {"MachineWideOwner", "HKEY_LOCAL_MACHINE", QStringLiteral("Other.Picture"), false},
        {"UserOwner", "HKEY_CURRENT_USER", QStringLiteral("Other.Picture"), false},
        {"OwnedByUs", "HKEY_CURRENT_USER", QStringLiteral("Acutix.Project"), true},
        {"EmptyOwner", "HKEY_LOCAL_MACHINE", QString(), true},
        // Longer than the query's room: the query fails, so the entries follow.
        {"OwnerTooLongToRead", "HKEY_LOCAL_MACHINE", QString(IniRegistryStore::kQueryChars + 1, QLatin1Char('o')),
         true},
        {"OwnerJustFitting", "HKEY_LOCAL_MACHINE", QString(IniRegistryStore::kQueryChars, QLatin1Char('o')), false},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.pcName);
        // All rows share one temporary folder. An owner left by an earlier row, such as
        // "Acutix.Project" in the user's file, would otherwise decide the next one.
        QFile::remove(UserFile());
        QFile::remove(MachineFile());
        const bool bMachine = QByteArray(row.pcRoot) == "HKEY_LOCAL_MACHINE";
        {
            // The inner block ends the QSettings object, whose destructor writes pending changes
            // to the file, before the store under test is used.
            QSettings owner(bMachine ? MachineFile() : UserFile(), QSettings::IniFormat);
            owner.setValue(QString::fromLatin1(row.pcRoot) + QStringLiteral("/Software/Classes/.acutixProject/Default"),
                           row.strOwner);
        }
        IniRegistryStore ini(UserFile(), MachineFile());
        RecordingStore store(ini);
        // An extension owned by someone else is no error: no warning is expected in either case.
        EXPECT_EQ(Register(store), QStringList());
        std::vector<SWrite> expected = AllEntries(kExe);
        // Drops entries 6 and 7, the extension and its ShellNew key; the program's own five are
        // written whoever owns the extension.
        if (!row.bExtensionWritten)
            expected.resize(5);
        EXPECT_EQ(store.m_writes, expected);
    }
}

TEST_F(RegistryTest, PathsKeepBlanksAndPercentSigns)
{
    // "%2" and "%1" in a path would be replaced if the path passed through arg() as a pattern. The
    // file of the first path stays for the second, whose full list is still expected because the
    // extension already belongs to "Acutix.Project".
    for (const QString &strExe :
         {QStringLiteral("/opt/100%2 sicher/bin/acutix"), QStringLiteral("/opt/%1/acutix-neu")}) {
        SCOPED_TRACE(strExe.toStdString());
        IniRegistryStore ini(UserFile(), MachineFile());
        RecordingStore store(ini);
        EXPECT_EQ(Register(store, strExe), QStringList());
        EXPECT_EQ(store.m_writes, AllEntries(strExe));
    }
}

TEST_F(RegistryTest, RefusedStepShowsOneWarningAndStops)
{
    struct SRow
    {
        const char *pcName;
        // Both step numbers count from 1, and 0 refuses nothing.
        int iRefuseCreateAt;
        int iRefuseWriteAt;
        std::size_t uWritten;
        QString strWarning;
    };
    // A refused write names its full key in the warning, while a refused key shows the store's own
    // text. Earlier entries stay: refusing write 7 leaves 6.
    const SRow rows[] = {
        {"WriteOfStepThree", 0, 3, 2,
         QStringLiteral(
             "registration database update failed for key 'Software\\Classes\\Acutix.Project\\shell\\Open\\command'.")},
        {"KeyOfStepOne", 1, 0, 0, QStringLiteral("Permission denied")},
        {"WriteOfTheNewFileEntry", 0, 7, 6,
         QStringLiteral("registration database update failed for key 'Software\\Classes\\.acutixProject\\ShellNew'.")},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.pcName);
        QFile::remove(UserFile());
        IniRegistryStore ini(UserFile(), MachineFile());
        RecordingStore store(ini);
        store.m_iRefuseCreateAt = row.iRefuseCreateAt;
        store.m_iRefuseWriteAt = row.iRefuseWriteAt;
        // Exactly one text, so a registration that carried on and failed again at later steps
        // would not pass.
        EXPECT_EQ(Register(store), QStringList{row.strWarning});
        std::vector<SWrite> expected = AllEntries(kExe);
        expected.resize(row.uWritten);
        EXPECT_EQ(store.m_writes, expected);
    }
}

TEST_F(RegistryTest, StoreWhoseFolderCannotBeMadeGivesTheSystemsText)
{
    // A file where the store's folder should be.
    QFile blocker(m_folder.filePath(QStringLiteral("user")));
    // Opening for writing creates the file, and a folder of the same name can then not be made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    IniRegistryStore ini(UserFile(), MachineFile());
    RecordingStore store(ini);
    const QStringList warnings = Register(store);
    ASSERT_EQ(warnings.size(), 1);
    // The wording comes from the system, so only its presence is checked.
    EXPECT_FALSE(warnings.front().isEmpty());
    EXPECT_TRUE(store.m_writes.empty());
}

// A store file holding a value that the framework's settings class decodes
// until its stack is gone ended every start; the file stayed, so the program
// never started again. Now the value is not decoded: the registration runs
// through, and the user's file is replaced by a sound one that keeps the
// old file's plain keys.
TEST_F(RegistryTest, DamagedStoreFileIsReplacedNotFollowed)
{
    struct SRow
    {
        const char *pcName;
        bool bUserFile; // else the machine-wide file
    };
    for (const SRow &row : {SRow{"UserFile", true}, SRow{"MachineFile", false}}) {
        SCOPED_TRACE(row.pcName);
        QFile::remove(UserFile());
        QFile::remove(MachineFile());
        const QString strDamaged = row.bUserFile ? UserFile() : MachineFile();
        // QFile does not create missing folders, and "user" does not exist yet in the first row.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(strDamaged).path()));
        {
            QFile file(strDamaged);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The byte count makes sure the damaged content is on disk in full; the block then
            // closes the file before the store reads it.
            ASSERT_EQ(file.write(testsupport::ProjectWithNestedVariantSize()), 200050);
        }
        IniRegistryStore ini(UserFile(), MachineFile());
        RecordingStore store(ini);
        EXPECT_EQ(Register(store), QStringList());
        EXPECT_EQ(store.m_writes, AllEntries(kExe));

        // The user's file is examined in both rows: a damaged machine-wide file must not carry its
        // content over into it.
        QFile written(UserFile());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray content = written.readAll();
        // Searches the raw bytes before QSettings opens the file below. The failure message is cut
        // to 200 bytes because the content can be long.
        EXPECT_FALSE(content.contains("@Variant")) << content.left(200).constData();
        written.close();
        // Now even a reader that decodes everything reads it.
        QSettings file(UserFile(), QSettings::IniFormat);
        EXPECT_EQ(file.value(QStringLiteral("HKEY_CURRENT_USER/Software/Classes/.acutixProject/Default")).toString(),
                  QStringLiteral("Acutix.Project"));
        // Width is a plain key and survives from the user's damaged file; in the machine-wide row
        // it must be absent, which reads as an empty text.
        EXPECT_EQ(file.value(QStringLiteral("ExposureSeries/Width")).toString(),
                  row.bUserFile ? QStringLiteral("64") : QString());
        // The key itself must be gone, not merely be left with an empty value.
        EXPECT_FALSE(file.contains(QStringLiteral("ExposureSeries/Size")));
    }
}

} // namespace
