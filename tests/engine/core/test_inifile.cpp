/*
 * Checks the settings reader and writer CIniFile against QSettings, which serves as the reference
 * for both file bytes and values. Most tests put a file into a temporary folder, from raw bytes,
 * through QSettings or through CIniFile, then read it and compare keys, values, diagnostics on
 * standard output and the format error flag. The write tests bring about a failure (a full disk, a
 * file size limit, a staged file changed before its commit) and demand that the old file keeps its
 * bytes and no extra file stays behind. The last test leaves CIniFile aside and searches the
 * program's sources for includes of QSettings.
 */
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"

#include "tests/support/filesizelimit.h"
#include "tests/support/settingsfile.h"
#include "tests/support/sourcefiles.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QRect>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#ifndef ACUTIX_SOURCE_DIR
#error "ACUTIX_SOURCE_DIR must name the source tree"
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::NestedVariantLists;

// Every test file has a name of its own: QSettings caches files by name and
// trusts size and time stamp, which a quick rewrite may leave as they were.
class IniFileTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs with paths below a
    // folder that was not created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Gives out a name and creates nothing. The counter is raised before use, so the first file of
    // a test is settings1.ini; gtest builds a new fixture for each test, so every test starts
    // again at 1 in a folder of its own.
    QString NewPath()
    {
        return m_dir.filePath(QStringLiteral("settings%1.ini").arg(++m_files));
    }

    // Opens without text mode, so that line ends such as \r\n reach the disk as given. The checks
    // are EXPECTs because an ASSERT can stand only in a function returning void. The QFile closes
    // on return, so the caller finds all bytes in the file.
    QString WriteBytes(const QByteArray &bytes)
    {
        const QString path = NewPath();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // A missing file and an empty one both give an empty array. Comparisons with it prove
    // something about a file's existence only where the expected bytes are not empty.
    static QByteArray Bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Removes the folder and all that is in it when the fixture is destroyed, which also clears
    // what a failed test left there.
    QTemporaryDir m_dir;
    int m_files = 0;
};

// Values the program and its users put into settings files, as QSettings
// writes them: texts that need quotes or escapes, texts that look like
// encodings, numbers, keys that need escaping, keys in groups.
const std::vector<std::pair<QString, QVariant>> &WrittenValues()
{
    // Kept in a vector rather than a map, so that QSettings and CIniFile are given the keys in the
    // same order; the byte comparison of their files rests on that. The smallest int is written as
    // a difference since 2147483648 does not fit an int. The literal "\x01" "1" is split because
    // the hex escape would otherwise take in the digit 1. QSettings puts a second at sign before a
    // text that begins with one, so "@home" has to come back as text and not as an encoding.
    static const std::vector<std::pair<QString, QVariant>> values = {
        {QStringLiteral("locale"), QStringLiteral("de_DE")},
        {QStringLiteral("counter"), 19},
        {QStringLiteral("negative"), -2147483647 - 1},
        {QStringLiteral("ratio"), 0.98},
        {QStringLiteral("flag"), true},
        {QStringLiteral("comma"), QStringLiteral("Schärfe, Kontrast")},
        {QStringLiteral("quotes"), QStringLiteral("say \"hello\"")},
        {QStringLiteral("spaces"), QStringLiteral("  padded text  ")},
        {QStringLiteral("nonAscii"), QStringLiteral("Grüße – 日本語 ✓")},
        {QStringLiteral("backslash"), QStringLiteral("C:\\Users\\me")},
        {QStringLiteral("at"), QStringLiteral("@home")},
        {QStringLiteral("atEncodingText"), QStringLiteral("@Variant(not really)")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("controls"), QStringLiteral("line\nbreak\ttab\x01" "1")},
        {QStringLiteral("separators"), QStringLiteral("a=b; c # d")},
        {QStringLiteral("list"), QStringList{QStringLiteral("one"), QStringLiteral("two, three"), QStringLiteral(" x ")}},
        {QStringLiteral("key with spaces/und Ümlaute"), QStringLiteral("grouped")},
        {QStringLiteral("Recent/Files/first"), QStringLiteral("/home/user/Bilder/a b.tif")},
        {QStringLiteral("General/inGroupGeneral"), 7},
        {QStringLiteral("percent%key"), QStringLiteral("50%")},
    };
    return values;
}

TEST_F(IniFileTest, ReadsWhatQSettingsWroteAsQSettingsReadsIt)
{
    const QString path = NewPath();
    {
        // The inner block ends this object before the file is read, so the reader and the second
        // QSettings both see a finished file.
        QSettings settings(path, QSettings::IniFormat);
        for (const auto &[key, value] : WrittenValues())
            settings.setValue(key, value);
        // Errors of writing show in status() only once the data has gone to the file, hence the
        // sync before the check.
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }

    // Diagnostics go to standard output. Capturing it shows that ordinary values, even those that
    // look like encodings, cause none.
    testing::internal::CaptureStdout();
    CIniFile ini;
    ASSERT_TRUE(ini.Read(path));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(ini.HasFormatError());

    const QSettings settings(path, QSettings::IniFormat);
    // CIniFile lists keys in the order of the file, while QSettings has an order of its own;
    // sorting both leaves a comparison of the sets alone.
    QStringList keys = ini.Keys();
    keys.sort();
    QStringList qtKeys = settings.allKeys();
    qtKeys.sort();
    EXPECT_EQ(keys, qtKeys);
    for (const auto &[key, value] : WrittenValues()) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(ini.Contains(key));
        // Compared first with what QSettings reads and then with the value put in. The second
        // comparison goes by text, because the INI form keeps no number types: 19 comes back as
        // "19". Lists are compared item by item, since a list of several items has no single text.
        EXPECT_EQ(ini.Value(key), settings.value(key));
        if (value.typeId() == QMetaType::QStringList)
            EXPECT_EQ(ini.Value(key).toStringList(), value.toStringList());
        else
            EXPECT_EQ(ini.Value(key).toString(), value.toString());
    }
    EXPECT_EQ(ini.Value(QStringLiteral("counter")).toInt(), 19);
    EXPECT_FALSE(ini.Contains(QStringLiteral("missing")));
    EXPECT_EQ(ini.Value(QStringLiteral("missing"), 5).toInt(), 5);
}

TEST_F(IniFileTest, WritesFilesThatLookAsQSettingsWritesThem)
{
    const QString byQt = NewPath();
    {
        // The destructor at the end of this block writes the file; its bytes may be read only
        // after that.
        QSettings settings(byQt, QSettings::IniFormat);
        for (const auto &[key, value] : WrittenValues())
            settings.setValue(key, value);
    }
    CIniFile ini;
    for (const auto &[key, value] : WrittenValues())
        ini.SetValue(key, value);
    const QString byUs = NewPath();
    ASSERT_TRUE(ini.Write(byUs));
    // Equal bytes mean equal quoting, escapes, order of sections and keys, and blank lines, which
    // a comparison of values would not show.
    EXPECT_EQ(Bytes(byUs), Bytes(byQt));

    // A file read and written back unchanged keeps every byte; with a key
    // changed and one added it is what QSettings writes for the new keys.
    CIniFile again;
    ASSERT_TRUE(again.Read(byQt));
    ASSERT_TRUE(again.Write(byUs));
    EXPECT_EQ(Bytes(byUs), Bytes(byQt));
    // The changed key must keep its old place in the file and the new one must land where
    // QSettings puts it, or the bytes compared below would differ.
    again.SetValue(QStringLiteral("locale"), QStringLiteral("en_GB"));
    again.SetValue(QStringLiteral("added"), 1);
    ASSERT_TRUE(again.Write(byUs));
    {
        QSettings settings(byQt, QSettings::IniFormat);
        settings.setValue(QStringLiteral("locale"), QStringLiteral("en_GB"));
        settings.setValue(QStringLiteral("added"), 1);
    }
    EXPECT_EQ(Bytes(byUs), Bytes(byQt));
}

TEST_F(IniFileTest, EncodedValuesAreLeftOutWithADiagnosticLine)
{
    // Percent encoding followed by the replacement gives the INI escape form: the byte 0x89
    // becomes %89 and then \x89, while letters stay as they are.
    const QByteArray pngHeader = QByteArray::fromHex("89504e470d0a1a0a");
    struct SCase
    {
        const char *what;
        QByteArray value;
    };
    // The at sign has to be recognised after quotes and escapes are resolved: \x40 and the octal
    // \100 are both '@'. A single encoded item is enough to drop a whole list.
    const SCase cases[] = {
        {"deeply nested variant", NestedVariantLists()},
        {"picture variant", "@Variant(\\0\\0\\0\\x46\\0" + pngHeader.toPercentEncoding().replace('%', "\\x") + ")"},
        {"byte array", "@ByteArray(\\x1\\x2\\x3)"},
        {"date", "@DateTime(\\0\\0\\0\\x10\\0%)"},
        {"rectangle", "@Rect(0 0 100000 100000)"},
        {"invalid", "@Invalid()"},
        {"unknown form", "@Something"},
        {"escaped at sign", "\\x40Variant(\\0\\0\\0\\t)"},
        {"octal at sign", "\\100ByteArray(abc)"},
        {"quoted", "\"@ByteArray(a, b)\""},
        {"list item", "first, @Variant(\\0\\0\\0\\x2\\0\\0\\0\\0\\x1)"},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The encoded value stands between two plain keys and before another section, so the
        // checks below also show that reading goes on directly after it.
        const QString path = WriteBytes("[General]\nbefore=1\nhostile=" + c.value + "\nafter=text\n[Group]\nkey=2\n");
        testing::internal::CaptureStdout();
        CIniFile ini;
        ASSERT_TRUE(ini.Read(path));
        const std::string output = testing::internal::GetCapturedStdout();
        // An exact comparison: the file's name, the key and a single line, whatever the kind of
        // encoding.
        EXPECT_EQ(output, QFile::encodeName(path).toStdString() +
                              ": value of \"hostile\" ignored: only plain numbers and texts are read\n");
        EXPECT_FALSE(ini.Contains(QStringLiteral("hostile")));
        // A value left out acts like a missing key, so the caller's default applies.
        EXPECT_EQ(ini.Value(QStringLiteral("hostile"), QStringLiteral("default")).toString(),
                  QStringLiteral("default"));
        EXPECT_EQ(ini.Value(QStringLiteral("before")).toInt(), 1);
        EXPECT_EQ(ini.Value(QStringLiteral("after")).toString(), QStringLiteral("text"));
        EXPECT_EQ(ini.Value(QStringLiteral("Group/key")).toInt(), 2);
        // The list is in file order; sorted by name, "Group/key" would come first.
        EXPECT_EQ(ini.Keys(), QStringList({"before", "after", "Group/key"}));
    }
}

// Qt 4 wrote every float as a fixed-size variant; curve files and projects of
// that time still read, as QSettings reads them, and nothing longer does.
TEST_F(IniFileTest, SingleFloatAndDoubleVariantsReadAsNumbers)
{
    struct SCase
    {
        const char *what;
        QByteArray value;
        bool read;
    };
    // Characters in the payload stand for their byte values: '=' is 0x3D, so the first case
    // carries 3D CC CC CD, the float nearest to 0.1. Likewise ?@\0\0 is 3F 40 00 00, or 0.75, and
    // the double 3F E0 followed by six zero bytes is 0.5. The last three cases have another type,
    // a byte too many or bytes missing, and must be refused.
    const SCase cases[] = {
        {"Qt 4 float", "@Variant(\\0\\0\\0\\x87=\\xcc\\xcc\\xcd)", true},
        {"Qt 6 float", "@Variant(\\0\\0\\0&?@\\0\\0)", true},
        {"double", "@Variant(\\0\\0\\0\\x6?\\xe0\\0\\0\\0\\0\\0\\0)", true},
        {"int", "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)", false},
        {"float with a null flag", "@Variant(\\0\\0\\0\\x87\\0=\\xcc\\xcc\\xcd)", false},
        {"float cut short", "@Variant(\\0\\0\\0\\x87=\\xcc)", false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = WriteBytes("[General]\nx1=" + c.value + "\n");
        testing::internal::CaptureStdout();
        CIniFile ini;
        ASSERT_TRUE(ini.Read(path));
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ini.Contains(QStringLiteral("x1")), c.read);
        // A diagnostic appears exactly when the value was left out.
        EXPECT_EQ(output.empty(), c.read);
        // QSettings is asked only about the accepted forms; for a refused one there is no value of
        // ours to compare.
        if (!c.read)
            continue;
        const QSettings settings(path, QSettings::IniFormat);
        const QVariant qt = settings.value(QStringLiteral("x1"));
        // Each number is compared in its own precision. The text "0.1" read as a double is not
        // equal to the float 0.1 widened to double, which is about 0.10000000149, so floats have
        // to be parsed as floats.
        if (qt.typeId() == QMetaType::Float)
            EXPECT_EQ(ini.Value(QStringLiteral("x1")).toString().toFloat(), qt.toFloat());
        else
            EXPECT_EQ(ini.Value(QStringLiteral("x1")).toString().toDouble(), qt.toDouble());
    }
    // The same float in a file without a section line, checked against a constant so that this
    // result does not hang on QSettings. The text stored by the reader must lead back to exactly
    // the same float.
    const QString path = WriteBytes("x=@Variant(\\0\\0\\0\\x87=\\xcc\\xcc\\xcd)\n");
    CIniFile ini;
    ASSERT_TRUE(ini.Read(path));
    EXPECT_EQ(ini.Value(QStringLiteral("x")).toString().toFloat(), 0.1f);
}

// Byte arrays (the window's geometry and state) read as QSettings reads
// them where the reader asks for them, and a written one comes back in
// QSettings' own form.
TEST_F(IniFileTest, ByteArraysReadAndWriteAsQSettingsDoes)
{
    struct SCase
    {
        const char *what;
        QByteArray value;
    };
    // These cover escapes, zero bytes, an empty array, a comma that needs quotes, and an at sign
    // written as an escape. The last two are also among the values that a plain Read leaves out.
    const SCase cases[] = {
        {"escaped bytes", "@ByteArray(\\x1\\x2\\x3)"},
        {"text and zeros", "@ByteArray(ab\\0\\0\\xff)"},
        {"empty", "@ByteArray()"},
        {"quoted, with a comma", "\"@ByteArray(a, b)\""},
        {"octal at sign", "\\100ByteArray(abc)"},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = WriteBytes("[General]\nx=" + c.value + "\n");
        // The file is read twice, first with the default and then with eRead, so the same bytes
        // show both behaviours.
        CIniFile plain;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(plain.Read(path));
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(plain.Contains(QStringLiteral("x"))) << "left out unless asked for";
        CIniFile ini;
        ASSERT_TRUE(ini.Read(path, CIniFile::EByteArrays::eRead));
        const QSettings settings(path, QSettings::IniFormat);
        // Makes sure the reference itself takes the value for a byte array; otherwise equal
        // results below would say little.
        ASSERT_EQ(settings.value(QStringLiteral("x")).typeId(), QMetaType::QByteArray);
        ASSERT_TRUE(ini.Contains(QStringLiteral("x")));
        EXPECT_EQ(ini.Value(QStringLiteral("x")).typeId(), QMetaType::QByteArray);
        EXPECT_EQ(ini.Value(QStringLiteral("x")).toByteArray(), settings.value(QStringLiteral("x")).toByteArray());
    }
    // All 256 byte values in order, so that zeros, control characters, quotes, commas, backslashes
    // and bytes above 127 go through the escaping next to one another.
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every.append(char(b));
    CIniFile out;
    out.SetValue(QStringLiteral("window/state"), every);
    const QString path = NewPath();
    ASSERT_TRUE(out.Write(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Looks at the raw file as well, since a round trip alone would also succeed with a form that
    // QSettings does not use.
    EXPECT_TRUE(file.readAll().contains("@ByteArray("));
    const QSettings settings(path, QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("window/state")).toByteArray(), every);
    CIniFile back;
    ASSERT_TRUE(back.Read(path, CIniFile::EByteArrays::eRead));
    EXPECT_EQ(back.Value(QStringLiteral("window/state")).toByteArray(), every);
}

TEST_F(IniFileTest, AnEncodedValueLaterInTheFileHidesAnEarlierOne)
{
    // The last line for a key counts, as "other" shows with 3. For "key" the last line is an
    // encoded one, so the earlier 1 must not come back as if it were the current value.
    const QString path = WriteBytes("key=1\nkey=@ByteArray(x)\nother=2\nother=3\n");
    testing::internal::CaptureStdout();
    CIniFile ini;
    ASSERT_TRUE(ini.Read(path));
    EXPECT_NE(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(ini.Contains(QStringLiteral("key")));
    EXPECT_EQ(ini.Value(QStringLiteral("other")).toInt(), 3);
}

TEST_F(IniFileTest, FilesAboveOneMegabyteAreNotRead)
{
    const QByteArray start = "[General]\nlocale=en_GB\nfiller=";
    const QByteArray end = "\n";
    // Tests both sides of the limit: a file of exactly MaxFileSize bytes is read, one byte more is
    // refused.
    for (const qint64 size : {CIniFile::MaxFileSize, CIniFile::MaxFileSize + 1}) {
        SCOPED_TRACE(size);
        // The filler makes up what the fixed parts leave: they take 30 and 1 bytes, so at the
        // limit of 1048576 given in the message it is 1048545 characters long.
        const QByteArray filler(size - start.size() - end.size(), 'x');
        const QString path = WriteBytes(start + filler + end);
        ASSERT_EQ(QFile(path).size(), size);

        testing::internal::CaptureStdout();
        CIniFile ini;
        const bool read = ini.Read(path);
        const std::string output = testing::internal::GetCapturedStdout();
        if (size <= CIniFile::MaxFileSize) {
            EXPECT_TRUE(read);
            EXPECT_EQ(output, "");
            EXPECT_EQ(ini.Value(QStringLiteral("locale")).toString(), QStringLiteral("en_GB"));
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(output, QFile::encodeName(path).toStdString() +
                                  ": settings file larger than 1048576 bytes, not read\n");
            // A refused file leaves no keys, not even those at its start that would have been
            // fine.
            EXPECT_TRUE(ini.Keys().isEmpty());
        }
    }
}

TEST_F(IniFileTest, MissingFileIsNotReadQuietly)
{
    testing::internal::CaptureStdout();
    CIniFile ini;
    // Set beforehand to show that a failed Read clears the object and does not leave old keys for
    // the caller to mistake for the file's.
    ini.SetValue(QStringLiteral("stale"), 1);
    EXPECT_FALSE(ini.Read(m_dir.filePath(QStringLiteral("none.ini"))));
    // No settings file is an ordinary state, so the return value alone reports it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(ini.Keys().isEmpty());
}

// A named pipe in a settings file's place would block the reader until some
// writer came; a folder or device is no settings file either. Should the pipe
// be opened all the same, the test opens its other end after a while so that
// it fails instead of hanging.
TEST_F(IniFileTest, OnlyRegularFilesAreRead)
{
    const QString pipe = m_dir.filePath(QStringLiteral("pipe.ini"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A symbolic link to a regular file must still be read; the kind of the target counts, not
    // that of the link.
    const QString link = m_dir.filePath(QStringLiteral("link.ini"));
    ASSERT_TRUE(QFile::link(WriteBytes("[General]\nlocale=en_GB\n"), link));

    std::atomic<bool> done{false};
    // Waits up to 200 times 50 ms, ten seconds in all, and looks at the flag in between so that a
    // normal run ends soon.
    std::thread release([&] {
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!done) {
            // With O_NONBLOCK, opening a pipe for writing fails at once if nobody reads, so this
            // thread cannot hang itself. If a reader is blocked in its open, this open succeeds
            // and lets it go on, and the close gives it the end of the file.
            const int fd = open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
        }
    });
    const struct
    {
        QString path;
        bool read;
    } cases[] = {{pipe, false}, {m_dir.path(), false}, {QStringLiteral("/dev/null"), false}, {link, true}};
    // Use only EXPECTs from the thread's start to its join: an ASSERT would return early and
    // destroy a thread that is still joinable, which ends the whole test program.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        testing::internal::CaptureStdout();
        CIniFile ini;
        EXPECT_EQ(ini.Read(c.path), c.read);
        const std::string output = testing::internal::GetCapturedStdout();
        if (!c.read)
            EXPECT_NE(output.find(": settings file is not a regular file, not read"), std::string::npos) << output;
        else
            EXPECT_EQ(ini.Value(QStringLiteral("locale")).toString(), QStringLiteral("en_GB"));
    }
    // Set before the join, which would otherwise wait for the rest of the ten seconds.
    done = true;
    release.join();
}

TEST_F(IniFileTest, HandWrittenFilesAsQSettingsReadsThem)
{
    struct SCase
    {
        const char *what;
        QByteArray file;
        QString key;
        QVariant value;
        bool formatError;
    };
    // Some of these turn on a detail. "%U00FC" takes four hex digits, leaving "ber" as plain text.
    // "[General]" adds no prefix to its keys, while "[%General]" gives "General/k". Blanks at the
    // end of a value are dropped, but an escaped one stays. A backslash before a line break joins
    // the lines, while a break within quotes is kept. The last two files are faulty, yet the key
    // after the fault is read.
    const SCase cases[] = {
        {"no section", "a=1", "a", "1", false},
        {"windows line ends and BOM", "\xEF\xBB\xBF[General]\r\na = 1 \r\n", "a", "1", false},
        {"comment lines", "; note\n;a=2\na=3 ; trailing comment\n", "a", "3", false},
        {"quoted semicolon", "a=\"x;y\"\n", "a", "x;y", false},
        {"escaped line break", "a=one\\\ntwo\n", "a", "onetwo", false},
        {"quoted line break", "a=\"one\ntwo\"\n", "a", "one\ntwo", false},
        {"escaped trailing blank", "a=x\\x20  \n", "a", "x ", false},
        {"percent-escaped key", "[my%20group]\nk%E9y=1\n", QString::fromUtf8("my group/k\xC3\xA9y"), "1", false},
        {"wide key escape", "%U00FCber=1\n", QString::fromUtf8("\xC3\xBC" "ber"), "1", false},
        {"section named general", "[%General]\nk=1\n", "General/k", "1", false},
        {"unquoted list", "a=x , y,z\n", "a", QStringList({"x", "y", "z"}), false},
        {"line without equals sign", "junk\na=1\n", "a", "1", true},
        {"section without bracket", "[broken\na=1\n", "broken/a", "1", true},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = WriteBytes(c.file);
        CIniFile ini;
        // Read succeeds even for files with a format error; that is reported by HasFormatError
        // alone.
        ASSERT_TRUE(ini.Read(path));
        EXPECT_EQ(ini.Value(c.key), c.value);
        EXPECT_EQ(ini.HasFormatError(), c.formatError);
        const QSettings settings(path, QSettings::IniFormat);
        // Checked against QSettings as well as the constant, so a difference shows which of the
        // two readers has moved from the expected value.
        EXPECT_EQ(ini.Value(c.key), settings.value(c.key));
    }
}

TEST_F(IniFileTest, WritingOverAHostileFileKeepsOnlyWhatWasRead)
{
    // Both sections hold one plain and one encoded value, so each must survive with its plain key
    // only.
    const QString path =
        WriteBytes("[General]\nkeep=1\nhostile=" + NestedVariantLists(1000) + "\n[Group]\nimage=@Variant(\\0)\nk=2\n");
    testing::internal::CaptureStdout();
    CIniFile ini;
    ASSERT_TRUE(ini.Read(path));
    testing::internal::GetCapturedStdout();
    ini.SetValue(QStringLiteral("new"), QStringLiteral("value"));
    ASSERT_TRUE(ini.Write(path));

    const QByteArray written = Bytes(path);
    // The encoded values are gone from the file itself, not just hidden from the caller, and the
    // new key follows the keys already in its section.
    EXPECT_EQ(written, "[General]\nkeep=1\nnew=value\n\n[Group]\nk=2\n");
    // The listing includes hidden files, so a staged file left next to the target would show.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QFileInfo(path).fileName()}));
    // The written file no longer holds anything the framework would decode.
    const QSettings settings(path, QSettings::IniFormat);
    // The three keys are keep, new and Group/k.
    EXPECT_EQ(settings.allKeys().size(), 3);
    EXPECT_EQ(settings.value(QStringLiteral("Group/k")).toInt(), 2);
}

TEST_F(IniFileTest, FailedWriteLeavesTheFileAsItWas)
{
    // A folder where the file should be: nothing can replace it.
    const QString path = m_dir.filePath(QStringLiteral("folder.ini"));
    // Creates folder.ini and a folder in it with one call. As it is not empty, a rename cannot put
    // a file in its place.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    CIniFile ini;
    ini.SetValue(QStringLiteral("a"), 1);
    EXPECT_FALSE(ini.Write(path));
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("/inside")));
    // Nothing of the attempt is left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"folder.ini"}));
}

// Write puts the staged file and then its folder on the disk before and
// after the rename; WriteUnsynced leaves both to the system. Both give the
// same file, replaced in one step.
std::vector<std::pair<QString, bool>> g_synced;
// Appends to a global list because the observer is a plain function without an object to hold the
// record. A test must clear the list before it relies on its contents.
void RecordSync(const QString &path, bool folder) { g_synced.emplace_back(path, folder); }

TEST_F(IniFileTest, OnlyTheDurableWriteSyncsAndBothGiveTheSameFile)
{
    CIniFile ini;
    ini.SetValue(QStringLiteral("a"), 1);
    ini.SetValue(QStringLiteral("Group/b"), QStringLiteral("text"));
    const QString durable = m_dir.filePath(QStringLiteral("durable.ini"));
    const QString quick = m_dir.filePath(QStringLiteral("quick.ini"));

    g_synced.clear();
    const auto previous = StagedFile::SetSyncObserver(&RecordSync);
    ASSERT_TRUE(ini.Write(durable));
    // Taken between the two writes, so that syncs of the second one can be told from those of the
    // first.
    const size_t durableSyncs = g_synced.size();
    ASSERT_TRUE(ini.WriteUnsynced(quick));
    // The former observer is put back before the results are checked, so later tests do not add to
    // this list.
    StagedFile::SetSyncObserver(previous);

    // An ASSERT, since the next two lines index the list. The order matters as well: first the
    // file, then the folder that holds its name.
    ASSERT_EQ(durableSyncs, 2u);
    EXPECT_FALSE(g_synced[0].second);
    EXPECT_TRUE(g_synced[1].second);
    // WriteUnsynced must have added no entry.
    EXPECT_EQ(g_synced.size(), durableSyncs);
    QFile a(durable), b(quick);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("durable.ini"), QStringLiteral("quick.ini")}));
}

// The keys of a settings file before and after a change the user made.
CIniFile OldSettings()
{
    // Shares "locale" with NewSettings but has a key of its own, Window/width, so the two files
    // differ in keys as well as in length.
    CIniFile ini;
    ini.SetValue(QStringLiteral("locale"), QStringLiteral("de_DE"));
    ini.SetValue(QStringLiteral("Window/width"), 800);
    return ini;
}

CIniFile NewSettings()
{
    CIniFile ini;
    for (const auto &[key, value] : WrittenValues())
        ini.SetValue(key, value);
    // Returned by value and built anew for each write, so a failed attempt cannot affect the next
    // one.
    return ini;
}

TEST_F(IniFileTest, AFullDiskLeavesTheOldFileAsItWas)
{
    // The size of the new file, from a write with room enough.
    const QString sized = NewPath();
    // The limits below are derived from this size, so they stay right when WrittenValues changes.
    // The file is removed because the folder is later expected to hold a single file.
    ASSERT_TRUE(NewSettings().Write(sized));
    const qint64 size = Bytes(sized).size();
    ASSERT_TRUE(QFile::remove(sized));

    const QString path = NewPath();
    ASSERT_TRUE(OldSettings().Write(path));
    const QByteArray old = Bytes(path);
    // From no room at all to one byte too few; the last is the case in which nearly everything was
    // written before the failure.
    const qint64 cases[] = {0, 1, size / 2, size - 1};
    for (const qint64 bytesFree : cases) {
        SCOPED_TRACE("bytes free " + std::to_string(bytesFree));
        // Bound to a name so that the simulated full disk lasts through the write; an unnamed
        // object would be gone before it.
        const auto full = CStagedFileFault::DiskFull(bytesFree);
        EXPECT_FALSE(NewSettings().Write(path));
        EXPECT_EQ(Bytes(path), old);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({QFileInfo(path).fileName()}));
    }

    // The file system cuts QSettings' own writes short, which it reports as
    // a success more often than not.
    for (const qint64 limit : {size - 2, size / 2, qint64(10)}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        // Starts as true so that the check below fails unless Write itself reported the failure.
        bool written = true;
        {
            // The block lifts the limit before anything is checked, since it could otherwise also
            // cut short other files the test program writes.
            const testsupport::CFileSizeLimit cut(static_cast<rlim_t>(limit));
            written = NewSettings().Write(path);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(Bytes(path), old);
    }

    // With room for it the new file is written and reads back.
    {
        // Exactly as many bytes as the file needs, the counterpart of size - 1 above, which had to
        // fail.
        const auto full = CStagedFileFault::DiskFull(size);
        ASSERT_TRUE(NewSettings().Write(path));
    }
    CIniFile back;
    ASSERT_TRUE(back.Read(path));
    for (const auto &[key, value] : WrittenValues()) {
        SCOPED_TRACE(key.toStdString());
        if (value.metaType().id() == QMetaType::QStringList)
            EXPECT_EQ(back.Value(key).toStringList(), value.toStringList());
        else
            EXPECT_EQ(back.Value(key).toString(), value.toString());
    }
}

TEST_F(IniFileTest, AStagedFileThatDoesNotReadBackIsNotCommitted)
{
    // What becomes of the staged file between its write and its commit.
    struct SCase
    {
        const char *name;
        // A plain function pointer, so the lambdas in the table may capture nothing; what they
        // need comes through the path.
        void (*change)(const QString &staged);
        bool committed;
    };
    const SCase cases[] = {
        {"emptied", [](const QString &staged) { QFile(staged).resize(0); }, false},
        {"cut in half", [](const QString &staged) { QFile(staged).resize(QFileInfo(staged).size() / 2); }, false},
        // "... percent%25key=50%\n" loses its last value character.
        {"last value cut", [](const QString &staged) { QFile(staged).resize(QFileInfo(staged).size() - 2); }, false},
        {"value changed",
         [](const QString &staged) {
             QFile file(staged);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray bytes = file.readAll();
             // The replacement has the same length, so neither the file's size nor its keys change
             // and only a comparison of values can notice it.
             bytes.replace("counter=19", "counter=18");
             file.seek(0);
             file.write(bytes);
         },
         false},
        {"key added",
         [](const QString &staged) {
             // All expected keys are still present with their values here, so the check after
             // staging must also refuse a key too many.
             QFile file(staged);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("extra=1\n");
         },
         false},
        {"removed", [](const QString &staged) { QFile::remove(staged); }, false},
        // Only the last line break goes: every key still reads back the same.
        {"line break cut", [](const QString &staged) { QFile(staged).resize(QFileInfo(staged).size() - 1); }, true},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = NewPath();
        ASSERT_TRUE(OldSettings().Write(path));
        const QByteArray old = Bytes(path);
        {
            // The change runs inside Write, and the block ends it before the target is looked at.
            const auto changed = CStagedFileFault::ChangeStaged(c.change);
            EXPECT_EQ(NewSettings().Write(path), c.committed);
        }
        if (!c.committed) {
            EXPECT_EQ(Bytes(path), old);
        } else {
            // The one accepted case must really have replaced the file, not merely returned true.
            EXPECT_NE(Bytes(path), old);
        }
        // Files of earlier cases stay in the folder, so a full listing would not do. Names such as
        // settings2.ini match neither pattern; a name with something after ".ini" does.
        EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.part"), QStringLiteral("*.ini.*")},
                                               QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

TEST_F(IniFileTest, AValueThatCannotBeReadBackMakesTheWriteFail)
{
    // QSettings would store these as encodings that no reader of ours takes;
    // a byte array reads back as the bytes.
    const QVariant values[] = {QByteArray("bytes"), QVariant::fromValue(QStringList()) /* reads as missing: fine */,
                               QString(QChar(0)), QRect(0, 0, 1, 1)};
    // Runs parallel to the values above by index; a value added there needs its result at the same
    // place here.
    const bool written[] = {true, true, false, false};
    for (std::size_t i = 0; i < std::size(values); ++i) {
        SCOPED_TRACE(i);
        const QString path = NewPath();
        ASSERT_TRUE(OldSettings().Write(path));
        const QByteArray old = Bytes(path);
        CIniFile ini = OldSettings();
        // Added to settings that are fine by themselves, so a failure is due to this one value,
        // and it must stop the whole write instead of losing a single key.
        ini.SetValue(QStringLiteral("odd"), values[i]);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ini.Write(path), written[i]);
        testing::internal::GetCapturedStdout();
        if (!written[i]) {
            EXPECT_EQ(Bytes(path), old);
        }
    }
}

// Every key is stored with its section's name in front, so a long section
// line followed by many keys would multiply the file many times over in
// memory. Names longer than CIniFile::MaxNameLength are left out (a section
// with such a name takes its keys with it), and the key text held in all is
// bounded; the keys before stay, and after a left-out name those after too.
TEST_F(IniFileTest, LongSectionAndKeyNamesCannotBlowUpTheKeys)
{
    struct SCase
    {
        const char *what;
        QByteArray body;
        QStringList kept;
        qsizetype keysAtLeast;
        bool afterKept;
    };
    // The file stays below 100,000 bytes, but 5,000 keys with 60,000 characters in front of each
    // would be 300 million characters, or about 600 MB at two bytes each.
    QByteArray longSection = "[" + QByteArray(60000, 's') + "]\n";
    for (int i = 0; i < 5000; ++i)
        longSection += "k" + QByteArray::number(i) + "=1\n";
    QByteArray longKey = "[Group]\n" + QByteArray(CIniFile::MaxNameLength + 1, 'k') + "=1\n";
    // "Group/" counts towards the limit: six characters fewer make the full name exactly
    // MaxNameLength long, which must still be accepted. The key before it is one over even without
    // its section.
    const QByteArray atLimit = QByteArray(CIniFile::MaxNameLength - QByteArray("Group/").size(), 'k');
    longKey += atLimit + "=2\n";
    // Names just at the limit, as many as fit below the file size limit.
    QByteArray manyKeys = "[" + QByteArray(CIniFile::MaxNameLength - 8, 'g') + "]\n";
    // Numbers in base 36 keep the lines short, so more keys fit. The section name leaves eight
    // characters for the slash and the number, hence no full name exceeds the limit. The 200 bytes
    // spared hold the last line and the 37 bytes put around the body below.
    for (int i = 0; manyKeys.size() < CIniFile::MaxFileSize - 200; ++i)
        manyKeys += QByteArray::number(i, 36) + "=\n";
    const SCase cases[] = {
        {"60,000-character section, 5,000 keys", longSection, {}, 0, true},
        {"key one character over the limit", longKey, {QStringLiteral("Group/") + QString::fromLatin1(atLimit)}, 1, true},
        {"names at the limit filling the file", manyKeys, {}, 1000, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The second [General] takes up the first section again, so "after" shows whether reading
        // went on past the long names.
        const QString path = WriteBytes("[General]\nbefore=1\n" + c.body + "[General]\nafter=2\n");
        testing::internal::CaptureStdout();
        CIniFile ini;
        ASSERT_TRUE(ini.Read(path));
        const std::string output = testing::internal::GetCapturedStdout();
        // One line of output for the whole file, even where thousands of keys are dropped.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_TRUE(ini.HasFormatError());
        EXPECT_EQ(ini.Value(QStringLiteral("before")).toInt(), 1);
        if (c.afterKept) {
            EXPECT_EQ(ini.Value(QStringLiteral("after")).toInt(), 2);
        }
        for (const QString &key : c.kept)
            EXPECT_TRUE(ini.Contains(key)) << key.size();
        const QStringList keys = ini.Keys();
        // Adds the plain keys to the minimum: "before" and "after", or just "before" where the
        // bound on key text may end the reading early.
        EXPECT_GE(keys.size(), c.keysAtLeast + (c.afterKept ? 2 : 1));
        qsizetype text = 0;
        for (const QString &key : keys) {
            EXPECT_LE(key.size(), CIniFile::MaxNameLength);
            // Sums the full names, sections included, since that is the text held in memory for
            // the keys.
            text += key.size();
        }
        EXPECT_LE(text, CIniFile::MaxKeyText);
        // Two bytes a character: far below 50 MB whatever the file asks for.
        EXPECT_LT(text * 2, 50 * 1024 * 1024);
    }
}

// QSettings decodes "@Variant" values of any file it is given; only this
// reader may hand it a file, and only a fresh one it lays out itself. No
// other source of the program, its plug-ins, helpers or tools includes it.
TEST(IniFileUse, NoSourceButTheReaderIncludesQSettings)
{
    const QString root = QStringLiteral(ACUTIX_SOURCE_DIR);
    // Also matches the header for all of QtCore, which brings QSettings in. The multiline option
    // lets ^ match at every line, and only blanks may precede the #, so an include behind // does
    // not count.
    const QRegularExpression include(
        QStringLiteral(R"(^\s*#\s*include\s*[<"](QtCore/)?(QSettings|qsettings\.h|QtCore)[>"])"),
        QRegularExpression::MultilineOption);
    QStringList found;
    qsizetype scanned = 0;
    // The tests folder is left out of the list, as this very test needs QSettings for comparison.
    for (const QString &path :
         testsupport::SourceFiles(root, {"app", "model", "engine", "platform", "plugins", "helper", "tools"})) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++scanned;
        if (QString::fromUtf8(file.readAll()).contains(include))
            found << QDir(root).relativeFilePath(path);
    }
    // A scan that missed most folders could still find the one expected file and pass; the count
    // guards against that.
    EXPECT_GT(scanned, 100);
    found.sort();
    // Joined into one text so that a failure names every file that must not include it. The
    // expected entry also proves that the pattern does find an include.
    EXPECT_EQ(found.join(QStringLiteral(", ")).toStdString(), "engine/core/inifile.cpp");
}

} // namespace
