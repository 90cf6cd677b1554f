// Remembered folders, the remembered file filter and the main window's three
// file dialogs. The dialogs are answered through the window's file-dialog
// seam, which also records what the dialog would have shown; HOME lies in a
// temporary folder so that every per-user INI file is the test's own.

#include "app/frame/orvdialogs.h"
#include "app/mainwindow/orvmainwindow.h"
#include "tests/support/modalwindows.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "app/options/orvoptionswindow.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "engine/core/inifile.h"
#include "tests/support/settingsfile.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Mode = OrvMainWindow::EFileDialogMode;

// What one dialog showed.
struct SShownDialog
{
    // This pointer is only compared with the window's address, never followed, so a record does
    // not own the widget or keep it alive.
    QWidget *parent = nullptr;
    Mode mode = Mode::Open;
    QString title;
    // The folder exactly as the window passed it on, so a trailing slash is kept and counts in
    // comparisons.
    QString start;
    QString filter;
};

// Fixture for all tests here. GoogleTest builds a new object per test, so the records, the answer
// and both temporary folders start fresh. HOME and the chooser belong to the whole process
// instead, so SetUp and TearDown must put them in place and take them back.
class FileDialogsTest : public ::testing::Test
{
protected:
    // The order matters: HOME has to point to the temporary folder before the pictures path is
    // asked for and before a test first calls Window().
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_Files.isValid());
        // Kept apart from the value, because qgetenv gives an empty array both for an unset
        // variable and for one set to nothing.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_Home.path()));
        // The pictures folder exists, as on a usual desktop; without one the
        // dialogs start at home (tested with the real dialog).
        ASSERT_TRUE(QDir().mkpath(PicturesFolder()));
        // The lambda captures the fixture, so it must not outlive it; TearDown removes it. It
        // records the request first and then reads m_strAnswer at the time of the call, so a test
        // can change the answer between two dialogs.
        OrvMainWindow::SetFileDialogChooser([this](QWidget *parent, Mode mode, const QString &title,
                                                   const QString &start, const QString &filter) {
            m_Shown.push_back({parent, mode, title, start, filter});
            return m_strAnswer;
        });
    }

    void TearDown() override
    {
        OrvMainWindow::SetFileDialogChooser({});
        // The window goes while HOME still names the temporary folder, so anything stored during
        // its destruction would land there and not in the user's real home.
        m_pWindow.reset();
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    // Builds the window on first use and returns the same one afterwards. As this happens inside a
    // test body, SetUp has already redirected HOME.
    OrvMainWindow &Window()
    {
        if (!m_pWindow)
            m_pWindow = std::make_unique<OrvMainWindow>(0, QString(), QStringLiteral("Linux (x64 Client)"));
        return *m_pWindow;
    }

    // Ends in a slash on purpose: the two file names are appended directly, and the curve dialogs'
    // fallback folder is compared with the slash included.
    QString UserFolder() const { return m_Home.path() + QStringLiteral("/Acutix Pro/"); }
    QString FolderFile() const { return UserFolder() + QStringLiteral("lastsaveformat.ini"); }
    QString FilterFile() const { return UserFolder() + QStringLiteral("lastfilefilter.ini"); }
    // Asked from Qt at each call and not kept, because the answer depends on HOME and would be
    // wrong if taken before SetUp changed it.
    static QString PicturesFolder() { return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation); }

    // A folder made under the test's file folder.
    QString MakeFolder(const QString &name) const
    {
        const QString path = m_Files.path() + QStringLiteral("/") + name;
        // mkpath also succeeds for a folder that already exists, so a name may be used twice.
        // EXPECT is needed here, since a fatal ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    // Writes straight into the options window's path field; an empty string takes the folder out
    // of play. A failed ASSERT leaves only this helper, not the test that called it.
    void SetOptionsFolder(OrvOptionsWindow::EPaths kind, const QString &folder)
    {
        ASSERT_NE(Window().m_pOptionsWindow, nullptr);
        Window().m_pOptionsWindow->m_pPathLineEdit[kind]->setText(folder);
    }

    // Reads the INI file through Qt and not through the window, so a mistake shared by the
    // window's writer and reader would still show.
    QString StoredDialogPath() const
    {
        return QSettings(FolderFile(), QSettings::IniFormat).value(QStringLiteral("lastDialogPath")).toString();
    }

    QTemporaryDir m_Home;
    // Separate from the home folder, so a folder made for a test can never be mistaken for a
    // fallback folder below HOME.
    QTemporaryDir m_Files;
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    // Declared after the temporary folders, so even without the reset in TearDown it would be
    // destroyed before they are deleted.
    std::unique_ptr<OrvMainWindow> m_pWindow;
    // Grows by one record per scripted dialog. Tests clear it before asking, so that a size of 1
    // proves a single dialog and index 0 is the newest.
    std::vector<SShownDialog> m_Shown;
    QString m_strAnswer;  // what the scripted dialog chooses; empty = cancel
};

// The three dialogs by name, for the tables.
enum class EDialog
{
    SplineSave,
    SplineLoad,
    Image,
};

// Runs one of the three dialogs and hands back its result, which is empty after a cancel. The
// switch has no default, so compilers can warn when an enumerator is added without a case.
QString Ask(OrvMainWindow &window, EDialog dialog)
{
    switch (dialog) {
    case EDialog::SplineSave:
        return window.SplineSaveFileDialog();
    case EDialog::SplineLoad:
        return window.SplineLoadFileDialog();
    case EDialog::Image:
        return window.ImageFileDialog();
    }
    return {};
}

// Gives the trace messages the method name, so a failing table row shows which dialog it was
// about.
const char *Name(EDialog dialog)
{
    switch (dialog) {
    case EDialog::SplineSave:
        return "SplineSaveFileDialog";
    case EDialog::SplineLoad:
        return "SplineLoadFileDialog";
    case EDialog::Image:
        return "ImageFileDialog";
    }
    return "";
}

// Looks the text up in the window's own translation context, so the expectations hold with or
// without a loaded translation; without one, translate returns the source text itself.
QString Translated(const char *text)
{
    return QCoreApplication::translate("OrvMainWindow", text);
}

// ---------------------------------------------------------------------------
// Storing and reading remembered folders

TEST_F(FileDialogsTest, FolderSettingsStoreThePathAsTheTableSays)
{
    struct Row
    {
        QString path;
        bool folderOnly;
        QString stored;
    };
    // Backslashes become slashes in both modes. Folder only then cuts at the last slash:
    // "D:/Photos/Trip/a.tif" leaves "D:/Photos/Trip", "/data/shots/" loses just its final slash,
    // and "/a.tif" has nothing before the slash, so an empty string is stored. "a.tif" has no
    // slash to cut at and stays whole.
    const std::vector<Row> rows = {
        {QStringLiteral("D:\\Photos\\Trip\\a.tif"), true, QStringLiteral("D:/Photos/Trip")},
        {QStringLiteral("D:\\Photos\\Trip\\a.tif"), false, QStringLiteral("D:/Photos/Trip/a.tif")},
        {QStringLiteral("a.tif"), true, QStringLiteral("a.tif")},
        {QStringLiteral("/data/shots/"), true, QStringLiteral("/data/shots")},
        {QStringLiteral("/data/shots/"), false, QStringLiteral("/data/shots/")},
        {QStringLiteral("/data/shots"), false, QStringLiteral("/data/shots")},
        {QStringLiteral("C:\\x\\"), false, QStringLiteral("C:/x/")},
        {QStringLiteral("/a.tif"), true, QString()},
        {QString::fromUtf8("/home/jürgen/Fotos äöü/Bild_ß.tif"), true, QString::fromUtf8("/home/jürgen/Fotos äöü")},
        {QString(), true, QString()},
    };
    OrvMainWindow &window = Window();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path.toStdString() + (row.folderOnly ? " (folder only)" : ""));
        // Each row overwrites the same key. The last row therefore also shows that an empty path
        // replaces the folder stored just before it and is not skipped.
        window.pathToFolderSettings(row.path, QStringLiteral("lastDialogPath"), row.folderOnly);
        EXPECT_EQ(window.pathfromFolderSettings(QStringLiteral("lastDialogPath")), row.stored);
        EXPECT_EQ(StoredDialogPath(), row.stored);
    }
}

TEST_F(FileDialogsTest, FolderSettingsKeepEachKeyApartInOneFile)
{
    OrvMainWindow &window = Window();
    // One key is stored as a folder and the other as given, so "/one/a.tif" becomes "/one" while
    // "/two/b" keeps its last part.
    window.pathToFolderSettings(QStringLiteral("/one/a.tif"), QStringLiteral("lastDialogPath"), true);
    window.pathToFolderSettings(QStringLiteral("/two/b"), QStringLiteral("batchSource"), false);
    EXPECT_EQ(window.pathfromFolderSettings(QStringLiteral("lastDialogPath")), QStringLiteral("/one"));
    EXPECT_EQ(window.pathfromFolderSettings(QStringLiteral("batchSource")), QStringLiteral("/two/b"));
    EXPECT_EQ(window.pathfromFolderSettings(QStringLiteral("unknownKey")), QString());
    EXPECT_TRUE(QFileInfo(FolderFile()).isFile());
    // Storing folders must leave the filter's file alone; the filter test checks the opposite
    // direction.
    EXPECT_FALSE(QFileInfo::exists(FilterFile()));
}

TEST_F(FileDialogsTest, ReadingNeverCreatesAFile)
{
    // Nothing has been stored in this fresh home. Other tests take the existence of the folder
    // file as the sign that something was remembered, which works only if reading does not create
    // it.
    OrvMainWindow &window = Window();
    EXPECT_EQ(window.pathfromFolderSettings(QStringLiteral("lastDialogPath")), QString());
    EXPECT_EQ(window.fileFilterFromSettings(), QString());
    EXPECT_FALSE(QFileInfo::exists(FolderFile()));
    EXPECT_FALSE(QFileInfo::exists(FilterFile()));
}

TEST_F(FileDialogsTest, FileFilterRoundTripsThroughItsOwnFile)
{
    OrvMainWindow &window = Window();
    // Spaces, brackets, asterisks and umlauts must survive the INI encoding. The empty filter
    // comes last, so it has to replace a stored one.
    const std::vector<QString> filters = {
        QStringLiteral("TIFF (*.tif *.tiff *.tif32)"),
        QStringLiteral("Alle Dateien (*.*)"),
        QString::fromUtf8("Bilder mit Umlaut äöü (*.jpg)"),
        QString(),
    };
    for (const QString &filter : filters) {
        SCOPED_TRACE(filter.toStdString());
        window.fileFilterToSettings(filter);
        EXPECT_EQ(window.fileFilterFromSettings(), filter);
        EXPECT_EQ(QSettings(FilterFile(), QSettings::IniFormat).value(QStringLiteral("FileFilter")).toString(),
                  filter);
    }
    // The filter does not touch the remembered folders.
    EXPECT_FALSE(QFileInfo::exists(FolderFile()));
}

TEST_F(FileDialogsTest, DamagedSettingsFilesReadAsNothingUsable)
{
    OrvMainWindow &window = Window();
    ASSERT_TRUE(QDir().mkpath(UserFolder()));
    static const char kDamaged[] = "\x00\xff\xfe[[[=\n\x01\x02lastDialogPath\n=\n";
    // The length is given explicitly because the data starts with a zero byte, at which a plain C
    // string would end; the 1 taken off is the literal's own terminator.
    QByteArray garbage(kDamaged, sizeof kDamaged - 1);
    garbage.append(QByteArray(4096, '\xAB'));
    for (const QString &file : {FolderFile(), FilterFile()}) {
        // The file object ends with each pass, which flushes and closes it, so the bytes are on
        // disk before the window reads them.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(garbage), garbage.size());
    }
    EXPECT_EQ(window.pathfromFolderSettings(QStringLiteral("lastDialogPath")), QString());
    EXPECT_EQ(window.fileFilterFromSettings(), QString());

    // A dialog still opens in its own fallback folder.
    EXPECT_EQ(window.ImageFileDialog(), QString());
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_EQ(m_Shown[0].start, PicturesFolder());
}

// Both memories when a key holds an encoded value (QSettings would decode
// it, nested deep enough to exhaust its stack): that key reads as missing, the
// file's other keys as written, and storing over the file keeps them while
// the encoded values go.
TEST_F(FileDialogsTest, EncodedValuesReadAsMissingKeys)
{
    OrvMainWindow &window = Window();
    ASSERT_TRUE(QDir().mkpath(UserFolder()));
    const QByteArray hostile = testsupport::NestedVariantLists(25000);
    const QString remembered = MakeFolder(QStringLiteral("remembered"));

    // The two memories differ only in file, key, reader and writer. Passing the last two as
    // functions lets one loop run the same checks on both.
    struct Case
    {
        const char *name;
        QString file;
        QString key;
        std::function<QString()> read;
        std::function<void(const QString &)> store;
        // What the key must read as after storing. For the folder case this is not the stored
        // argument itself but that argument without its file name.
        QString stored;
    };
    const std::vector<Case> cases = {
        {"lastsaveformat.ini", FolderFile(), QStringLiteral("lastDialogPath"),
         [&window] { return window.pathfromFolderSettings(QStringLiteral("lastDialogPath")); },
         [&window](const QString &path) { window.pathToFolderSettings(path, QStringLiteral("lastDialogPath"), true); },
         remembered},
        {"lastfilefilter.ini", FilterFile(), QStringLiteral("FileFilter"),
         [&window] { return window.fileFilterFromSettings(); },
         [&window](const QString &filter) { window.fileFilterToSettings(filter); }, QStringLiteral("PNG (*.png)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The encoded value stands under the tested key and again in a second group. Between them
        // lie two plain entries that must survive both the reading and the later rewrite.
        const QByteArray content = "[General]\n" + c.key.toUtf8() + '=' + hostile +
                                   "\nbatchSource=/two/b\nlastSavedFormat=7\n[Other]\nnested=" + hostile + "\n";
        QFile out(c.file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(content), content.size());
        // Closed before the window reads, so the whole content is on disk; the same object is
        // opened again below to look at the rewritten bytes.
        out.close();

        EXPECT_EQ(c.read(), QString());
        if (c.key == QLatin1String("lastDialogPath")) {
            EXPECT_EQ(window.pathfromFolderSettings(QStringLiteral("batchSource")), QStringLiteral("/two/b"));
            // The image dialog starts in its own fallback folder.
            m_Shown.clear();
            EXPECT_EQ(window.ImageFileDialog(), QString());
            ASSERT_EQ(m_Shown.size(), 1u);
            EXPECT_EQ(m_Shown[0].start, PicturesFolder());
        }

        // The folder case passes "remembered/a.tif" and expects "remembered" back, as its writer
        // stores the folder only. The filter goes in and comes out unchanged.
        c.store(c.key == QLatin1String("lastDialogPath") ? remembered + QStringLiteral("/a.tif") : c.stored);
        EXPECT_EQ(c.read(), c.stored);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        // QSettings marks encoded values with this prefix in the file, so searching the raw bytes
        // covers both the tested key and the one in the second group, without decoding anything.
        EXPECT_FALSE(out.readAll().contains("@Variant"));
        out.close();
        // Qt's own reader comes in only after the raw check above, because it would decode an
        // encoded value that was still there.
        const QSettings settings(c.file, QSettings::IniFormat);
        EXPECT_EQ(settings.value(c.key).toString(), c.stored);
        EXPECT_EQ(settings.value(QStringLiteral("batchSource")).toString(), QStringLiteral("/two/b"));
        EXPECT_EQ(settings.value(QStringLiteral("lastSavedFormat")).toInt(), 7);
        EXPECT_FALSE(settings.contains(QStringLiteral("Other/nested")));
    }
}

TEST_F(FileDialogsTest, AnUnwritableUserFolderStoresNothingAndReportsNothing)
{
    // The per-user folder's name is taken by a plain file, so neither INI
    // file can be written (the tests run as root: permissions stop nothing).
    OrvMainWindow &window = Window();
    // The window is created first, so anything it may have put in this folder is removed before
    // the name is reused. The call also succeeds when the folder does not exist.
    ASSERT_TRUE(QDir(UserFolder()).removeRecursively());
    QFile blocker(m_Home.path() + QStringLiteral("/Acutix Pro"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // Neither call gives the test a result to check. That nothing was stored shows only in the two
    // empty reads that follow.
    window.pathToFolderSettings(QStringLiteral("/some/where/a.tif"), QStringLiteral("lastDialogPath"), true);
    window.fileFilterToSettings(QStringLiteral("PNG (*.png)"));
    EXPECT_EQ(window.pathfromFolderSettings(QStringLiteral("lastDialogPath")), QString());
    EXPECT_EQ(window.fileFilterFromSettings(), QString());

    const QString chosen = MakeFolder(QStringLiteral("curves")) + QStringLiteral("/curve.ini");
    m_strAnswer = chosen;
    // The chosen path must come back even though its folder cannot be remembered: a failed store
    // must not cost the user the file.
    EXPECT_EQ(window.SplineSaveFileDialog(), chosen);
    // The name still belongs to the plain file, so no store has replaced it with a folder.
    EXPECT_TRUE(QFileInfo(m_Home.path() + QStringLiteral("/Acutix Pro")).isFile());
}

// ---------------------------------------------------------------------------
// The dialogs: what they show

TEST_F(FileDialogsTest, DialogsShowTheirTitlesAndFileTypes)
{
    OrvMainWindow &window = Window();
    const QString curveTypes = Translated("Kuvendatei") + QStringLiteral(" (*.ini)");
    struct Row
    {
        EDialog dialog;
        Mode mode;
        QString title;
        QString filter;
    };
    const std::vector<Row> rows = {
        {EDialog::SplineSave, Mode::Save, Translated("Kurvendatei speichern"), curveTypes},
        {EDialog::SplineLoad, Mode::Open, Translated("Kurvendatei einladen"), curveTypes},
        {EDialog::Image, Mode::Open, Translated("Bild einladen"), window.m_strImageLoadFilter},
    };
    // Both curve dialogs are expected to show this one filter, so it is checked once by itself
    // before the rows use it.
    EXPECT_EQ(OrvMainWindow::CurveFileFilter(), curveTypes);
    // Only the start of the image filter is fixed here; the types listed after the all-files entry
    // may change without breaking this test.
    EXPECT_TRUE(window.m_strImageLoadFilter.startsWith(Translated("Alle Dateien") + QStringLiteral(" (*.*)")));
    for (const Row &row : rows) {
        SCOPED_TRACE(Name(row.dialog));
        m_Shown.clear();
        EXPECT_EQ(Ask(window, row.dialog), QString());
        ASSERT_EQ(m_Shown.size(), 1u);
        EXPECT_EQ(m_Shown[0].parent, &window);
        EXPECT_EQ(m_Shown[0].mode, row.mode);
        EXPECT_EQ(m_Shown[0].title, row.title);
        EXPECT_EQ(m_Shown[0].filter, row.filter);
    }
}

// ---------------------------------------------------------------------------
// The dialogs: where they start and what they remember

TEST_F(FileDialogsTest, StartFolderFollowsItsOrderOfPrecedence)
{
    enum class Remembered
    {
        None,
        Existing,
        Deleted,
    };
    enum class Source
    {
        None,
        Existing,
        Deleted,
    };
    // Names the source that should win and not a path, because fallback and options folders differ
    // between image and curve dialogs. The switch in the loop turns it into the path.
    enum class Expect
    {
        Fallback,
        Remembered,
        Options,
        Source,
    };
    struct Row
    {
        const char *what;
        EDialog dialog;
        Remembered remembered;
        bool optionsFolder;
        Source source;
        Expect start;
    };
    // For images the order is hand-over source, options folder, remembered folder, fallback. The
    // curve dialogs follow the same order without the source. A remembered or source folder that
    // no longer exists is passed over: with a deleted source and an existing remembered folder,
    // the image dialog starts in the remembered one.
    const std::vector<Row> rows = {
        {"first use, curves", EDialog::SplineSave, Remembered::None, false, Source::None, Expect::Fallback},
        {"first use, curves", EDialog::SplineLoad, Remembered::None, false, Source::None, Expect::Fallback},
        {"first use, image", EDialog::Image, Remembered::None, false, Source::None, Expect::Fallback},
        {"remembered", EDialog::SplineSave, Remembered::Existing, false, Source::None, Expect::Remembered},
        {"remembered", EDialog::SplineLoad, Remembered::Existing, false, Source::None, Expect::Remembered},
        {"remembered", EDialog::Image, Remembered::Existing, false, Source::None, Expect::Remembered},
        {"remembered folder deleted", EDialog::SplineSave, Remembered::Deleted, false, Source::None,
         Expect::Fallback},
        {"remembered folder deleted", EDialog::Image, Remembered::Deleted, false, Source::None, Expect::Fallback},
        {"options folder wins", EDialog::SplineSave, Remembered::Existing, true, Source::None, Expect::Options},
        {"options folder wins", EDialog::SplineLoad, Remembered::Existing, true, Source::None, Expect::Options},
        {"options folder wins", EDialog::Image, Remembered::Existing, true, Source::None, Expect::Options},
        {"options folder, nothing remembered", EDialog::Image, Remembered::None, true, Source::None,
         Expect::Options},
        {"hand-over source wins", EDialog::Image, Remembered::Existing, true, Source::Existing, Expect::Source},
        {"hand-over source, nothing else", EDialog::Image, Remembered::None, false, Source::Existing,
         Expect::Source},
        {"hand-over source gone", EDialog::Image, Remembered::Existing, false, Source::Deleted,
         Expect::Remembered},
        {"hand-over source is for images only", EDialog::SplineLoad, Remembered::Existing, false, Source::Existing,
         Expect::Remembered},
    };

    const QString rememberedFolder = MakeFolder(QString::fromUtf8("zuletzt benutzt äö"));
    const QString deletedFolder = MakeFolder(QStringLiteral("deleted"));
    // Made and then removed, so the path is well formed and its parent exists; only the folder
    // itself is missing.
    ASSERT_TRUE(QDir(deletedFolder).removeRecursively());
    const QString imagesOption = MakeFolder(QStringLiteral("options images"));
    const QString presetsOption = MakeFolder(QStringLiteral("options presets"));
    // Carries a trailing slash, and the expected start folder is this same string, so the dialog
    // must get the source path unchanged.
    const QString sourceFolder = MakeFolder(QStringLiteral("plugin source")) + QStringLiteral("/");
    OrvMainWindow &window = Window();

    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.what) + " / " + Name(row.dialog));
        // Rows share one window and one home. Without this, a folder remembered for an earlier row
        // would count in a row that expects none.
        QFile::remove(FolderFile());
        if (row.remembered == Remembered::Existing)
            window.pathToFolderSettings(rememberedFolder + QStringLiteral("/x.tif"), QStringLiteral("lastDialogPath"),
                                        true);
        else if (row.remembered == Remembered::Deleted)
            window.pathToFolderSettings(deletedFolder + QStringLiteral("/x.tif"), QStringLiteral("lastDialogPath"),
                                        true);
        // Both fields are set in each row, which also clears what the row before left. The two
        // folders differ, so a dialog that looked at the wrong field would start in the wrong
        // place.
        SetOptionsFolder(OrvOptionsWindow::PATH_SINGLE, row.optionsFolder ? imagesOption : QString());
        SetOptionsFolder(OrvOptionsWindow::PATH_PRESETS, row.optionsFolder ? presetsOption : QString());
        window.m_strSourcePath = row.source == Source::Existing  ? sourceFolder
                                 : row.source == Source::Deleted ? deletedFolder + QStringLiteral("/")
                                                                 : QString();

        const bool image = row.dialog == EDialog::Image;
        QString expected;
        switch (row.start) {
        case Expect::Fallback:
            // Images fall back on the pictures folder and curves on the per-user folder, the
            // latter with its trailing slash.
            expected = image ? PicturesFolder() : UserFolder();
            break;
        case Expect::Remembered:
            expected = rememberedFolder;
            break;
        case Expect::Options:
            expected = image ? imagesOption : presetsOption;
            break;
        case Expect::Source:
            expected = sourceFolder;
            break;
        }
        m_Shown.clear();
        EXPECT_EQ(Ask(window, row.dialog), QString());
        ASSERT_EQ(m_Shown.size(), 1u);
        EXPECT_EQ(m_Shown[0].start, expected);
        // Cancelled: nothing new remembered.
        EXPECT_EQ(QFileInfo::exists(FolderFile()), row.remembered != Remembered::None);
    }
}

TEST_F(FileDialogsTest, ChosenFilesAreReturnedAndTheirFolderRemembered)
{
    struct Row
    {
        EDialog dialog;
        QString folder;
        QString file;
    };
    const std::vector<Row> rows = {
        {EDialog::SplineSave, QStringLiteral("curves"), QStringLiteral("new curve.ini")},
        {EDialog::SplineLoad, QString::fromUtf8("Kurven ß"), QStringLiteral("old.ini")},
        {EDialog::Image, QString::fromUtf8("Fotos äöü"), QString::fromUtf8("Bild_ä.tif")},
        {EDialog::Image, QStringLiteral("plain"), QStringLiteral("a.jpg")},
    };
    OrvMainWindow &window = Window();
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(Name(row.dialog)) + " " + row.file.toStdString());
        const QString folder = MakeFolder(row.folder);
        // The first row answers "curves/new curve.ini" below the test's file folder: the dialog
        // must return that path in full, while the memory keeps only the part up to "curves".
        m_strAnswer = folder + QStringLiteral("/") + row.file;
        EXPECT_EQ(Ask(window, row.dialog), m_strAnswer);
        EXPECT_EQ(window.pathfromFolderSettings(QStringLiteral("lastDialogPath")), folder);

        // The next dialog, of any kind, starts there.
        m_Shown.clear();
        // The follow-up dialog is cancelled, so it shows the remembered folder without changing
        // it.
        m_strAnswer.clear();
        EXPECT_EQ(window.SplineLoadFileDialog(), QString());
        ASSERT_EQ(m_Shown.size(), 1u);
        EXPECT_EQ(m_Shown[0].start, folder);
    }
}

TEST_F(FileDialogsTest, AnOptionsFolderLeavesTheRememberedFolderAlone)
{
    struct Row
    {
        EDialog dialog;
        OrvOptionsWindow::EPaths kind;
    };
    const std::vector<Row> rows = {
        {EDialog::SplineSave, OrvOptionsWindow::PATH_PRESETS},
        {EDialog::SplineLoad, OrvOptionsWindow::PATH_PRESETS},
        {EDialog::Image, OrvOptionsWindow::PATH_SINGLE},
    };
    const QString remembered = MakeFolder(QStringLiteral("remembered"));
    const QString optionsFolder = MakeFolder(QStringLiteral("options"));
    const QString elsewhere = MakeFolder(QStringLiteral("elsewhere"));
    OrvMainWindow &window = Window();
    for (const Row &row : rows) {
        SCOPED_TRACE(Name(row.dialog));
        // Set again for each row, so a change found afterwards can only come from this row's
        // dialog.
        window.pathToFolderSettings(remembered + QStringLiteral("/a.tif"), QStringLiteral("lastDialogPath"), true);
        SetOptionsFolder(OrvOptionsWindow::PATH_SINGLE, QString());
        SetOptionsFolder(OrvOptionsWindow::PATH_PRESETS, QString());
        // Only the field that belongs to the dialog is filled, after both were cleared, so the
        // result cannot depend on the other one.
        SetOptionsFolder(row.kind, optionsFolder);
        // The choice lies outside both the options folder and the remembered one, so storing it
        // would be noticed.
        m_strAnswer = elsewhere + QStringLiteral("/chosen.ini");
        EXPECT_EQ(Ask(window, row.dialog), m_strAnswer);
        EXPECT_EQ(window.pathfromFolderSettings(QStringLiteral("lastDialogPath")), remembered);
    }
    // The other kind's folder does not count: without an images folder the
    // image dialog remembers again.
    SetOptionsFolder(OrvOptionsWindow::PATH_SINGLE, QString());
    SetOptionsFolder(OrvOptionsWindow::PATH_PRESETS, optionsFolder);
    m_strAnswer = elsewhere + QStringLiteral("/b.tif");
    EXPECT_EQ(window.ImageFileDialog(), m_strAnswer);
    EXPECT_EQ(window.pathfromFolderSettings(QStringLiteral("lastDialogPath")), elsewhere);
}

TEST_F(FileDialogsTest, ACancelledDialogStoresNothing)
{
    const QString remembered = MakeFolder(QStringLiteral("remembered"));
    OrvMainWindow &window = Window();
    for (const EDialog dialog : {EDialog::SplineSave, EDialog::SplineLoad, EDialog::Image}) {
        SCOPED_TRACE(Name(dialog));
        // Two states are checked per dialog: with no file, a cancel must not create one; with a
        // stored folder, a cancel must not replace it.
        QFile::remove(FolderFile());
        m_strAnswer.clear();
        EXPECT_EQ(Ask(window, dialog), QString());
        EXPECT_FALSE(QFileInfo::exists(FolderFile()));

        window.pathToFolderSettings(remembered + QStringLiteral("/a.tif"), QStringLiteral("lastDialogPath"), true);
        EXPECT_EQ(Ask(window, dialog), QString());
        EXPECT_EQ(window.pathfromFolderSettings(QStringLiteral("lastDialogPath")), remembered);
    }
}

// A curve picker's save and load buttons reach the window's real dialogs:
// what they propose, and the curve that goes through the chosen file.
TEST_F(FileDialogsTest, CurveButtonsOfAPickerUseTheRealDialogs)
{
    Window(); // the main window exists before its picker's dialogs are driven
    // With the chooser removed, the buttons open real Qt file dialogs, which the window watcher
    // below has to fill in and close.
    OrvMainWindow::SetFileDialogChooser({});
    ASSERT_TRUE(QDir().mkpath(UserFolder()));
    const QString chosen = MakeFolder(QStringLiteral("Kurven äö")) + QStringLiteral("/mein Kontrast.ini");

    struct SSeen
    {
        QString title, folder, proposedName, filter;
        QStringList filters;
    };
    std::vector<SSeen> seen;
    // Must be set up before the buttons are clicked, because a click does not return until its
    // modal dialog has closed. It notes what the dialog proposes before typing over it.
    const TestModal::CShownWindows<QFileDialog> filler([&](QFileDialog &dialog) {
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        seen.push_back({dialog.windowTitle(), dialog.directory().absolutePath(), name ? name->text() : QString(),
                        dialog.selectedNameFilter(), dialog.nameFilters()});
        // Without a name field the dialog could not be filled in; rejecting it ends the modal
        // loop, so the test fails on its checks and does not hang.
        if (!name) {
            dialog.reject();
            return;
        }
        name->setText(chosen);
        // QFileDialog makes accept() protected, while QDialog declares it public. The cast gets
        // past the access check, and as the function is virtual, the file dialog's own version
        // still runs.
        static_cast<QDialog &>(dialog).accept();
    });

    OrvPositionPicker saving(OrvPositionPicker::eSpline, QStringLiteral("Kurve"), nullptr);
    saving.m_pGradationCombo->setCurrentIndex(4); // "compress"
    saving.m_pSaveButton->click();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, Translated("Kurvendatei speichern"));
    // absolutePath() drops the trailing slash that UserFolder() carries, so both sides have the
    // same form.
    EXPECT_EQ(seen[0].folder, QDir(UserFolder()).absolutePath());
    EXPECT_EQ(seen[0].proposedName, QString());
    EXPECT_EQ(seen[0].filter, OrvMainWindow::CurveFileFilter());
    EXPECT_EQ(seen[0].filters, QStringList{OrvMainWindow::CurveFileFilter()});
    CIniFile file;
    ASSERT_TRUE(file.Read(chosen));
    // The saved file is read back with the engine's INI reader, so these values check the file
    // itself and not just the picker's memory.
    EXPECT_FLOAT_EQ(file.Value(QStringLiteral("y2")).toFloat(), 0.26f);
    EXPECT_FLOAT_EQ(file.Value(QStringLiteral("x6")).toFloat(), 1.0f);

    OrvPositionPicker loading(OrvPositionPicker::eSpline, QStringLiteral("Kurve"), nullptr);
    // The second picker starts from a different curve, so equal values after loading can only have
    // come from the file.
    loading.m_pGradationCombo->setCurrentIndex(11); // "inverted"
    loading.m_pLoadButton->click();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].title, Translated("Kurvendatei einladen"));
    EXPECT_EQ(seen[1].folder, QFileInfo(chosen).absolutePath()) << "the folder of the saved curve";
    EXPECT_EQ(seen[1].filter, OrvMainWindow::CurveFileFilter());
    float saved[256], loaded[256];
    saving.GetValues(saved);
    loading.GetValues(loaded);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(loaded[i], saved[i]) << i;
}

// A curve saved under a name typed without the ending gets ".ini"; a chosen
// file without one complete pair of values is refused with a message that
// names it, and the curve stays.
TEST_F(FileDialogsTest, CurveFilesGetTheirEndingAndOnesWithoutACurveAreRefused)
{
    Window();
    OrvMainWindow::SetFileDialogChooser({});
    ASSERT_TRUE(QDir().mkpath(UserFolder()));
    const QString folder = MakeFolder(QStringLiteral("Kurven"));
    QString typed = folder + QStringLiteral("/ohne Endung");
    // Holds typed by reference, so the string has to outlive the watcher; it is also needed below
    // to check that no file without the ending was written.
    TestModal::CShownWindows<QFileDialog> saver([&typed](QFileDialog &dialog) { TestModal::TypeFileNameAndAccept(dialog, typed); }, TestModal::eFirst);
    OrvPositionPicker saving(OrvPositionPicker::eSpline, QStringLiteral("Kurve"), nullptr);
    saving.m_pGradationCombo->setCurrentIndex(4);
    saving.m_pSaveButton->click();
    ASSERT_EQ(saver.Shown(), 1);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/ohne Endung.ini")));
    EXPECT_FALSE(QFileInfo::exists(typed));

    struct SCase
    {
        const char *name;
        QByteArray content;
    };
    // The second file holds three values but no pair: x1 lacks y1, y2 lacks x2 and x3 lacks y3.
    // Counting values would accept it; looking for complete pairs must not.
    const SCase cases[] = {
        {"keine Kurve.ini", "[General]\nanderes=1\n"},
        {"halbe Paare.ini", "[General]\nx1=0\ny2=0.5\nx3=0.4\n"},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QString::fromUtf8(c.name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        OrvPositionPicker loading(OrvPositionPicker::eSpline, QStringLiteral("Kurve"), nullptr);
        loading.m_pGradationCombo->setCurrentIndex(11);
        float before[256], after[256];
        loading.GetValues(before);
        int updates = 0;
        // Connected after the curve was selected, so that change is not counted and the number
        // covers the load attempt alone.
        QObject::connect(&loading, &OrvPositionPicker::valueUpdated, [&updates] { ++updates; });
        TestModal::CShownWindows<QFileDialog> opener([&path](QFileDialog &dialog) { TestModal::TypeFileNameAndAccept(dialog, path); }, TestModal::eFirst);
        QString message;
        // Waits for the message that follows the file dialog within the same click. The text is
        // copied before the box is closed, as the box cannot be relied on once the click has
        // returned.
        TestModal::CShownWindows<OrvMessageBox> refusal([&message](OrvMessageBox &box) {
            message = box.text();
            box.reject();
        }, TestModal::eFirst);
        loading.m_pLoadButton->click();
        ASSERT_EQ(opener.Shown(), 1);
        EXPECT_EQ(refusal.Shown(), 1);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.name))) << message.toStdString();
        loading.GetValues(after);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(after[i], before[i]) << i;
        // A refused file must not announce a change either, or listeners would react to a curve
        // that stayed the same.
        EXPECT_EQ(updates, 0);
    }
}

} // namespace
