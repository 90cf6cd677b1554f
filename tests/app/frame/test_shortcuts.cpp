// The keyboard-shortcut table: the value forms, what is recorded for the
// overview, damaged files, writing, and the shortcut file the program ships.
#include "app/frame/ShortcutHelper.h"

#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QShortcut>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef ACUTIX_TEST_SHORTCUT_FILE
#error "The test needs the shortcut file of the build"
#endif

namespace {

using EModifier = CShortcutHelper::EModifier;

// QStringLiteral pastes a prefix onto its argument at compile time, so the macro has to expand to
// a quoted string literal and not to a bare path.
const QString SHIPPED_FILE = QStringLiteral(ACUTIX_TEST_SHORTCUT_FILE);

// Bytes of a literal, embedded zeros included.
template <size_t N>
QByteArray Bytes(const char (&text)[N])
{
    // N counts the terminating zero as well, hence N - 1: the literal "\xff\xfe\x01\x80\xc3" has N
    // = 6 and gives 5 bytes. Giving the length explicitly is what keeps embedded zeros. Without it
    // the array would end at the first zero byte, and a text that begins with \x00 would come out
    // empty.
    return QByteArray(text, N - 1);
}

// Taking a QKeyCombination lets callers pass a bare key such as Qt::Key_Plus or a key joined with
// modifiers such as Qt::CTRL | Qt::Key_1. The result holds exactly one combination, never a chord
// of several.
QKeySequence Keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

std::string Describe(const QKeySequence &sequence)
{
    // The portable form does not depend on the language or the platform, so failure messages read
    // the same on each machine.
    return sequence.toString(QKeySequence::PortableText).toStdString();
}

// Every test works in a folder of its own, which is also the home folder
// while it runs.
class ShortcutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.isValid());
        // qgetenv gives an empty array both for an unset variable and for one set to nothing. This
        // flag keeps the two apart, so that TearDown can put back the exact state.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        // encodeName turns the path into the byte encoding used for file names, which is the form
        // an environment variable must hold. The old value has to be saved before this line
        // overwrites it.
        qputenv("HOME", QFile::encodeName(m_Folder.path()));
    }

    void TearDown() override
    {
        // The environment belongs to the whole process and outlives the fixture, so leaving the
        // changed value behind would point later tests at a folder that has been removed. A
        // variable that was not set before is removed again, not set to empty.
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    // Joins the name to the folder without checking or creating anything. Tests rely on this to
    // name missing files, and files in subfolders that do not exist yet such as
    // "written/shortcuts.ini".
    QString Path(const QString &name) const { return m_Folder.filePath(name); }

    QString WriteFile(const QString &name, const QByteArray &content) const
    {
        const QString path = Path(name);
        QFile file(path);
        // The ASSERT macros leave the function with a plain return, which is not possible in a
        // function that returns a value, so the checks here are EXPECT. The file is opened without
        // text translation, so "\r\n" and zero bytes reach the disk as given. The local QFile
        // closes on return, which flushes the content before a helper opens the path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(content), content.size());
        return path;
    }

    // A file with the single entry "[Test] action=<value>".
    QString WriteValue(const QByteArray &value) const
    {
        // The value goes in raw, with no quoting or escaping. The rows depend on that: Ctrl+;
        // without quotes has to reach the parser exactly so, and a row that wants quotes brings
        // its own.
        return WriteFile(QStringLiteral("value.ini"), "[Test]\naction=" + value + "\n");
    }

    // Deletes the folder and its content when the fixture is destroyed. GoogleTest builds a new
    // fixture object for each test, so files of the same name in two tests never meet.
    QTemporaryDir m_Folder;
    bool m_bHadHome = false;
    QByteArray m_OldHome;
};

// ---------------------------------------------------------------------------
// Value forms

constexpr QKeyCombination NO_KEY = QKeyCombination::fromCombined(0);

struct SValueCase
{
    // Appears in the failure message only. It matters there because the generated test names carry
    // just a number.
    const char *label;
    QByteArray value; // as it stands in the file
    // The modifier passed to GetShortcut by the caller. It is not part of the file's value.
    EModifier modifier;
    QKeyCombination key;                                          // NO_KEY: no shortcut
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey; // else the binding of this

    // Standard bindings come from the platform, which exists only once the
    // application does, so they are looked up when the test runs.
    QKeySequence Expected() const
    {
        // The standard key wins over the key member. The lookup may give an empty sequence where
        // the platform binds nothing, and the test then expects an empty answer and no record, so
        // a row such as Quit holds on desktops with and without a binding.
        if (standard != QKeySequence::UnknownKey)
            return QKeySequence(standard);
        return key.toCombined() == 0 ? QKeySequence() : QKeySequence(key);
    }
};

// Joins the folder and file helpers of ShortcutTest with a parameter from GoogleTest. Each row
// therefore runs as a separate test with a fresh folder, and one failing row does not stop the
// others.
class ShortcutValueTest : public ShortcutTest, public ::testing::WithParamInterface<SValueCase>
{
};

TEST_P(ShortcutValueTest, GivesTheExpectedSequence)
{
    const SValueCase &c = GetParam();
    CShortcutHelper helper(WriteValue(c.value));
    // The category must be set before the lookup, because GetShortcut takes just the action name
    // and searches the current category.
    helper.SetCategory(QStringLiteral("Test"));
    // This call does two things that are both checked below: it returns the sequence and it
    // records it. The recorded count must be 0 for an empty answer and 1 otherwise.
    const QKeySequence sequence = helper.GetShortcut(QStringLiteral("action"), c.modifier);
    EXPECT_EQ(sequence, c.Expected()) << c.label << ": got \"" << Describe(sequence) << "\"";
    // An empty answer is not recorded; any other is, once.
    EXPECT_EQ(helper.GetNumberOfShortcuts(QStringLiteral("Test"), QStringLiteral("action")),
              c.Expected().isEmpty() ? 0 : 1);
}

// Rows with four members leave standard at UnknownKey, so key decides. The caller's modifier joins
// Qt:: names and plain texts: Ctrl+S with Shift gives Ctrl+Shift+S, while Shift+O with Shift stays
// Shift+O. It leaves QKeySequence:: names alone and turns no unusable value into a key. Of several
// combinations the first counts, so "Ctrl+K, Ctrl+S" gives Ctrl+K. An unquoted semicolon cuts the
// value, so Ctrl+; leaves "Ctrl+", which is no key, whereas the quoted form keeps it.
const SValueCase VALUE_CASES[] = {
    // standard keys: the platform's binding, never a modifier added
    {"standard Open", "QKeySequence::Open", CShortcutHelper::eMOD_NONE, NO_KEY, QKeySequence::Open},
    {"standard Open with Shift", "QKeySequence::Open", CShortcutHelper::eMOD_SHIFT, NO_KEY, QKeySequence::Open},
    {"standard ZoomIn with Ctrl", "QKeySequence::ZoomIn", CShortcutHelper::eMOD_CTRL, NO_KEY, QKeySequence::ZoomIn},
    {"standard Undo", "QKeySequence::Undo", CShortcutHelper::eMOD_NONE, NO_KEY, QKeySequence::Undo},
    {"standard Quit, bound or not by the desktop", "QKeySequence::Quit", CShortcutHelper::eMOD_NONE, NO_KEY,
     QKeySequence::Quit},
    {"unknown standard key", "QKeySequence::NoSuchKey", CShortcutHelper::eMOD_NONE, NO_KEY},
    {"standard key outside the table", "QKeySequence::FullScreen", CShortcutHelper::eMOD_NONE, NO_KEY},
    {"standard key in small letters", "QKeySequence::open", CShortcutHelper::eMOD_NONE, NO_KEY},
    {"standard prefix alone", "QKeySequence::", CShortcutHelper::eMOD_NONE, NO_KEY},
    // the key table, with the caller's modifier
    {"key Left", "Qt::Key_Left", CShortcutHelper::eMOD_NONE, Qt::Key_Left},
    {"key Left with Shift", "Qt::Key_Left", CShortcutHelper::eMOD_SHIFT, Qt::SHIFT | Qt::Key_Left},
    {"key Down with Ctrl", "Qt::Key_Down", CShortcutHelper::eMOD_CTRL, Qt::CTRL | Qt::Key_Down},
    {"key Plus", "Qt::Key_Plus", CShortcutHelper::eMOD_NONE, Qt::Key_Plus},
    {"keypad Enter", "Qt::Key_Enter", CShortcutHelper::eMOD_NONE, Qt::Key_Enter},
    {"key Space with Shift", "Qt::Key_Space", CShortcutHelper::eMOD_SHIFT, Qt::SHIFT | Qt::Key_Space},
    {"key outside the table", "Qt::Key_F5", CShortcutHelper::eMOD_NONE, NO_KEY},
    {"key outside the table with Shift", "Qt::Key_F5", CShortcutHelper::eMOD_SHIFT, NO_KEY},
    {"key prefix alone with Ctrl", "Qt::", CShortcutHelper::eMOD_CTRL, NO_KEY},
    {"key name in small letters", "Qt::key_left", CShortcutHelper::eMOD_NONE, NO_KEY},
    // the prefixes are case-sensitive: anything else is key-sequence text
    {"small prefix is text", "qt::Key_Left", CShortcutHelper::eMOD_NONE, NO_KEY},
    {"small standard prefix is text", "qkeysequence::Open", CShortcutHelper::eMOD_NONE, NO_KEY},
    // key-sequence texts
    {"text", "Ctrl+S", CShortcutHelper::eMOD_NONE, Qt::CTRL | Qt::Key_S},
    {"text with Shift added", "Ctrl+S", CShortcutHelper::eMOD_SHIFT, Qt::CTRL | Qt::SHIFT | Qt::Key_S},
    {"text with its own Shift and Shift added", "Shift+O", CShortcutHelper::eMOD_SHIFT, Qt::SHIFT | Qt::Key_O},
    {"single letter", "M", CShortcutHelper::eMOD_NONE, Qt::Key_M},
    {"single letter with Ctrl", "M", CShortcutHelper::eMOD_CTRL, Qt::CTRL | Qt::Key_M},
    {"function key", "F11", CShortcutHelper::eMOD_NONE, Qt::Key_F11},
    {"bracket", "]", CShortcutHelper::eMOD_NONE, Qt::Key_BracketRight},
    {"blanks around the text", "  Ctrl+T  ", CShortcutHelper::eMOD_NONE, Qt::CTRL | Qt::Key_T},
    {"first combination only", "\"Ctrl+K, Ctrl+S\"", CShortcutHelper::eMOD_NONE, Qt::CTRL | Qt::Key_K},
    {"two combinations unquoted", "Ctrl+K, Ctrl+S", CShortcutHelper::eMOD_NONE, Qt::CTRL | Qt::Key_K},
    // a comma and a semicolon in the key
    {"comma quoted", "\"Ctrl+,\"", CShortcutHelper::eMOD_NONE, Qt::CTRL | Qt::Key_Comma},
    {"comma unquoted", "Ctrl+,", CShortcutHelper::eMOD_NONE, Qt::CTRL | Qt::Key_Comma},
    {"comma quoted with Shift", "\"Ctrl+,\"", CShortcutHelper::eMOD_SHIFT, Qt::CTRL | Qt::SHIFT | Qt::Key_Comma},
    {"semicolon quoted", "\"Ctrl+;\"", CShortcutHelper::eMOD_NONE, Qt::CTRL | Qt::Key_Semicolon},
    {"semicolon unquoted starts a comment", "Ctrl+;", CShortcutHelper::eMOD_NONE, NO_KEY},
    // nothing usable
    {"empty", "", CShortcutHelper::eMOD_NONE, NO_KEY},
    {"empty with Shift", "", CShortcutHelper::eMOD_SHIFT, NO_KEY},
    {"blanks only", "    ", CShortcutHelper::eMOD_NONE, NO_KEY},
    {"empty quotes", "\"\"", CShortcutHelper::eMOD_CTRL, NO_KEY},
    {"unknown key name", "Ctrl+NoSuchKey", CShortcutHelper::eMOD_NONE, NO_KEY},
    {"unknown key name with Shift", "NoSuchKey", CShortcutHelper::eMOD_SHIFT, NO_KEY},
    {"garbage bytes", Bytes("\xff\xfe\x01\x80\xc3"), CShortcutHelper::eMOD_NONE, NO_KEY},
    {"encoded value", "@Variant(\\0\\0\\0\\x7f\\0\\0)", CShortcutHelper::eMOD_NONE, NO_KEY},
};

// The generated names end in the row number, as in
// Forms/ShortcutValueTest.GivesTheExpectedSequence/0. Inserting a row shifts the numbers after it,
// so a test filter that uses a number may then select another row.
INSTANTIATE_TEST_SUITE_P(Forms, ShortcutValueTest, ::testing::ValuesIn(VALUE_CASES));

// ---------------------------------------------------------------------------
// Lookup and recording

TEST_F(ShortcutTest, LooksUpByCategoryAndActionName)
{
    // zoomIn stands in both sections with different values, and Browser also has ZoomIn, which
    // differs by one capital. A lookup that ignored the section or the case would return one of
    // the wrong values instead of nothing, and the test would see it.
    CShortcutHelper helper(WriteFile(QStringLiteral("lookup.ini"), "[Other]\nzoomIn=Ctrl+1\n"
                                                                   "[Browser]\nzoomIn=Qt::Key_Plus\nZoomIn=Ctrl+2\n"));
    struct SCase
    {
        const char *category;
        const char *name;
        QKeySequence expected;
    };
    const SCase cases[] = {
        {"Other", "zoomIn", Keys(Qt::CTRL | Qt::Key_1)},
        {"Browser", "zoomIn", Keys(Qt::Key_Plus)},
        {"Browser", "ZoomIn", Keys(Qt::CTRL | Qt::Key_2)}, // names are case-sensitive
        {"Other", "zoomOut", QKeySequence()},
        {"Other", "", QKeySequence()},
        {"Nowhere", "zoomIn", QKeySequence()},
    };
    for (const SCase &c : cases) {
        // The helper keeps its category from one call to the next, so it is set anew for each
        // case.
        helper.SetCategory(QString::fromLatin1(c.category));
        EXPECT_EQ(helper.GetShortcut(QString::fromLatin1(c.name), CShortcutHelper::eMOD_NONE), c.expected)
            << c.category << "/" << c.name;
    }
    helper.SetCategory(QStringLiteral("Other"));
    // GetShortcutText returns the text as the file has it and takes no modifier. A missing name
    // gives an empty text.
    EXPECT_EQ(helper.GetShortcutText(QStringLiteral("zoomIn")), QStringLiteral("Ctrl+1"));
    EXPECT_EQ(helper.GetShortcutText(QStringLiteral("missing")), QString());
}

TEST_F(ShortcutTest, WithoutCategoryNothingIsReadOrRecorded)
{
    // The first line stands above any section, so the file does hold an "action" outside a
    // category. The lookups below must not find it, which tells "no category set" apart from
    // "nothing there".
    CShortcutHelper helper(WriteFile(QStringLiteral("general.ini"), "action=Ctrl+A\n[Test]\naction=Ctrl+B\n"));
    EXPECT_TRUE(helper.GetCategory().isEmpty());
    EXPECT_TRUE(helper.GetShortcut(QStringLiteral("action"), CShortcutHelper::eMOD_NONE).isEmpty());
    EXPECT_TRUE(helper.GetShortcutText(QStringLiteral("action")).isEmpty());
    EXPECT_EQ(helper.FindCategory(QString()), nullptr);
    EXPECT_EQ(helper.GetNumberOfShortcuts(QString(), QStringLiteral("action")), 0);

    // AddShortcutToList needs a category, a name and a sequence.
    helper.AddShortcutToList(QStringLiteral("action"), Keys(Qt::Key_A));
    // The call above had a name and a sequence but no category. It must not create an entry with
    // an empty name.
    EXPECT_EQ(helper.FindCategory(QString()), nullptr);
    helper.SetCategory(QStringLiteral("Test"));
    // With the category now set, each of these two calls lacks one other part: the first has no
    // name, the second no sequence. The check after them also shows that a refused call leaves no
    // empty category behind.
    helper.AddShortcutToList(QString(), Keys(Qt::Key_A));
    helper.AddShortcutToList(QStringLiteral("action"), QKeySequence());
    EXPECT_EQ(helper.FindCategory(QStringLiteral("Test")), nullptr);
}

TEST_F(ShortcutTest, RecordsEachSequenceOnceInOrder)
{
    CShortcutHelper helper(WriteFile(QStringLiteral("moves.ini"), "[Crop]\nmoveLeft=Qt::Key_Left\nmoveUp=Up\n"));
    helper.SetCategory(QStringLiteral("Crop"));
    const QString left = QStringLiteral("moveLeft");

    // Three requests give two records. Shift+Left is stored at index 0 and Left at index 1, and
    // the second Shift+Left is found already present and not added. The index therefore follows
    // the order of first request, not the modifier's value.
    EXPECT_EQ(helper.GetShortcut(left, CShortcutHelper::eMOD_SHIFT), Keys(Qt::SHIFT | Qt::Key_Left));
    EXPECT_EQ(helper.GetShortcut(left, CShortcutHelper::eMOD_NONE), Keys(Qt::Key_Left));
    EXPECT_EQ(helper.GetShortcut(left, CShortcutHelper::eMOD_SHIFT), Keys(Qt::SHIFT | Qt::Key_Left));
    // The value here is the plain text "Up" and not a Qt:: name. The caller's Ctrl is joined to it
    // all the same.
    EXPECT_EQ(helper.GetShortcut(QStringLiteral("moveUp"), CShortcutHelper::eMOD_CTRL), Keys(Qt::CTRL | Qt::Key_Up));

    const QString crop = QStringLiteral("Crop");
    // Counts distinct sequences and not requests: moveLeft was asked for three times.
    ASSERT_EQ(helper.GetNumberOfShortcuts(crop, left), 2);
    struct SCase
    {
        const char *category;
        const char *name;
        int index;
        QKeySequence expected;
    };
    // This overload reads the recorded list. moveLeft has two records, so the valid indexes are 0
    // and 1, and both 2 and -1 give an empty sequence. Category names are compared with case here
    // too, so "crop" finds nothing.
    const SCase cases[] = {
        {"Crop", "moveLeft", 0, Keys(Qt::SHIFT | Qt::Key_Left)},
        {"Crop", "moveLeft", 1, Keys(Qt::Key_Left)},
        {"Crop", "moveLeft", 2, QKeySequence()},
        {"Crop", "moveLeft", -1, QKeySequence()},
        {"Crop", "moveUp", 0, Keys(Qt::CTRL | Qt::Key_Up)},
        {"Crop", "moveUp", 1, QKeySequence()},
        {"Crop", "moveRight", 0, QKeySequence()},
        {"crop", "moveLeft", 0, QKeySequence()},
        {"Other", "moveLeft", 0, QKeySequence()},
    };
    for (const SCase &c : cases) {
        EXPECT_EQ(helper.GetShortcut(QString::fromLatin1(c.category), QString::fromLatin1(c.name), c.index),
                  c.expected)
            << c.category << "/" << c.name << "[" << c.index << "]";
    }

    // The pointer leads into the helper's own list. It is not used again after DestroyShortcutList
    // below, which empties that list.
    const CShortcutHelper::SCategoryEntry *category = helper.FindCategory(crop);
    // Has to be an ASSERT, as the next lines read through the pointer. The size check after it
    // protects keys[0] and keys[1] in the same way.
    ASSERT_NE(category, nullptr);
    ASSERT_EQ(category->keys.size(), 2u);
    EXPECT_EQ(category->keys[0]->name, left);
    EXPECT_EQ(category->keys[1]->name, QStringLiteral("moveUp"));
    EXPECT_EQ(helper.FindKey(category, QStringLiteral("moveup")), nullptr);
    // A null category is accepted and gives null, so the result of a FindCategory that found
    // nothing can be passed straight on.
    EXPECT_EQ(helper.FindKey(nullptr, left), nullptr);
    // Compares addresses: FindKey hands out the stored entry itself and not a copy.
    EXPECT_EQ(helper.FindKey(category, left), category->keys[0].get());

    // Drops the records only. The current category survives, which is why the last GetShortcut of
    // this test works without another SetCategory.
    helper.DestroyShortcutList();
    EXPECT_EQ(helper.FindCategory(crop), nullptr);
    EXPECT_EQ(helper.GetNumberOfShortcuts(crop, left), 0);
    // The file is still there to be asked again.
    EXPECT_EQ(helper.GetShortcut(left, CShortcutHelper::eMOD_NONE), Keys(Qt::Key_Left));
}

TEST_F(ShortcutTest, CategoriesAreRecordedInOrderOfFirstUse)
{
    CShortcutHelper helper(WriteFile(QStringLiteral("order.ini"), "[B]\nx=B\n[A]\nx=A\ny=Y\n"));
    // The requests run against the order of the file, where B comes before A and x before y. The
    // records must become A with y then x, and B with x, so the order can come only from the
    // requests. The repeated B/x must add nothing.
    const char *const requests[][2] = {{"A", "y"}, {"B", "x"}, {"A", "x"}, {"B", "x"}};
    for (const auto &request : requests) {
        helper.SetCategory(QString::fromLatin1(request[0]));
        EXPECT_FALSE(helper.GetShortcut(QString::fromLatin1(request[1]), CShortcutHelper::eMOD_NONE).isEmpty());
    }

    std::ostringstream output;
    // PrintShortcutList writes to std::cout, so its buffer is swapped for the duration of the
    // call. The old buffer must be put back before output is destroyed, or std::cout would keep a
    // pointer to a buffer that no longer exists.
    std::streambuf *previous = std::cout.rdbuf(output.rdbuf());
    helper.PrintShortcutList();
    std::cout.rdbuf(previous);
    // The layout is fixed to the character: a blank line before each category, actions indented by
    // two blanks, sequences by four, and one blank line at the end.
    EXPECT_EQ(output.str(), "\nList of registered shortcuts\n"
                            "\nA\n  y\n    Y\n  x\n    A\n"
                            "\nB\n  x\n    B\n"
                            "\n");
}

TEST_F(ShortcutTest, PrintsAnEmptyList)
{
    // The file does not exist and nothing has been asked for, so just the heading and the closing
    // blank line remain.
    CShortcutHelper helper(Path(QStringLiteral("missing.ini")));
    std::ostringstream output;
    std::streambuf *previous = std::cout.rdbuf(output.rdbuf());
    helper.PrintShortcutList();
    std::cout.rdbuf(previous);
    EXPECT_EQ(output.str(), "\nList of registered shortcuts\n\n");
}

TEST_F(ShortcutTest, CreatesWindowShortcutsOnlyForConfiguredKeys)
{
    // "empty" is present but has no value, which differs from the name "missing" asked for further
    // down. Both must lead to no shortcut.
    CShortcutHelper helper(WriteFile(QStringLiteral("create.ini"), "[Other]\nzoomIn=Ctrl+1\nempty=\n"));
    helper.SetCategory(QStringLiteral("Other"));
    QWidget window;

    // The window becomes the parent and so owns the shortcut. The test must not delete it. The
    // modifier is joined as in GetShortcut, so Ctrl+1 becomes Ctrl+Shift+1.
    QShortcut *shortcut = helper.CreateShortcut(&window, QStringLiteral("zoomIn"), CShortcutHelper::eMOD_SHIFT);
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->parent(), &window);
    EXPECT_EQ(shortcut->key(), Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_1));
    EXPECT_EQ(shortcut->context(), Qt::WindowShortcut);
    EXPECT_TRUE(shortcut->isEnabled());

    // A null result is the normal answer for an action without a key, so callers have to test for
    // it before they connect anything.
    EXPECT_EQ(helper.CreateShortcut(&window, QStringLiteral("empty"), CShortcutHelper::eMOD_NONE), nullptr);
    EXPECT_EQ(helper.CreateShortcut(&window, QStringLiteral("missing"), CShortcutHelper::eMOD_NONE), nullptr);
    // One child shows that the two refused calls did not leave an unused QShortcut on the window.
    EXPECT_EQ(window.findChildren<QShortcut *>().size(), 1);
}

TEST_F(ShortcutTest, ShortcutsOutliveTheHelper)
{
    // Declared outside the inner block so that it lives longer than the helper, which is destroyed
    // at the end of that block.
    QWidget window;
    QShortcut *shortcut = nullptr;
    {
        CShortcutHelper helper(WriteFile(QStringLiteral("live.ini"), "[Other]\nmagnifierLock=Ctrl+M\n"));
        helper.SetCategory(QStringLiteral("Other"));
        shortcut = helper.CreateShortcut(&window, QStringLiteral("magnifierLock"), CShortcutHelper::eMOD_NONE);
        ASSERT_NE(shortcut, nullptr);
    }
    // The shortcut is looked up again through the window instead of through the pointer. Had the
    // helper taken it along, the count would be 0 and the test would stop here, without touching a
    // dangling pointer.
    ASSERT_EQ(window.findChildren<QShortcut *>().size(), 1);
    EXPECT_EQ(window.findChildren<QShortcut *>().front()->key(), Keys(Qt::CTRL | Qt::Key_M));
}

TEST_F(ShortcutTest, TranslatesTheStandardKeysInOrder)
{
    // The position carries the meaning: entry i must translate to the enumerator with value i + 1,
    // so HelpContents gives 1 and Open, at index 2, gives 3. A name added or moved in the middle
    // breaks the match for those after it.
    const char *const names[] = {
        "HelpContents", "WhatsThis", "Open", "Close", "Save", "New", "Delete", "Cut", "Copy", "Paste", "Undo",
        "Redo", "Back", "Forward", "Refresh", "ZoomIn", "ZoomOut", "Print", "AddTab", "NextChild",
        "PreviousChild", "Find", "FindNext", "FindPrevious", "Replace", "SelectAll", "Bold", "Italic",
        "Underline", "MoveToNextChar", "MoveToPreviousChar", "MoveToNextWord", "MoveToPreviousWord",
        "MoveToNextLine", "MoveToPreviousLine", "MoveToNextPage", "MoveToPreviousPage", "MoveToStartOfLine",
        "MoveToEndOfLine", "MoveToStartOfBlock", "MoveToEndOfBlock", "MoveToStartOfDocument",
        "MoveToEndOfDocument", "SelectNextChar", "SelectPreviousChar", "SelectNextWord", "SelectPreviousWord",
        "SelectNextLine", "SelectPreviousLine", "SelectNextPage", "SelectPreviousPage", "SelectStartOfLine",
        "SelectEndOfLine", "SelectStartOfBlock", "SelectEndOfBlock", "SelectStartOfDocument",
        "SelectEndOfDocument", "DeleteStartOfWord", "DeleteEndOfWord", "DeleteEndOfLine",
        "InsertParagraphSeparator", "InsertLineSeparator", "SaveAs", "Preferences", "Quit",
    };
    // Guards the list itself. A name lost from the end would otherwise go unnoticed, because the
    // loop simply runs over what is there. The last one, Quit, at index 64, gives 65.
    ASSERT_EQ(std::size(names), 65u);
    // The file does not exist. Translating names rests on the helper's table and not on the file.
    CShortcutHelper helper(Path(QStringLiteral("none.ini")));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(static_cast<int>(helper.TranslateStandardKey(QString::fromLatin1(names[i]))), static_cast<int>(i) + 1)
            << names[i];

    // FullScreen, Deselect and Cancel are real Qt standard keys, yet the table does not take them.
    // Names must match exactly, so a trailing blank or other case fails, and the QKeySequence::
    // prefix has to be removed before the call.
    const char *const unknown[] = {"", "open", "OPEN", "Open ", "UnknownKey", "FullScreen", "Deselect", "Cancel",
                                   "QKeySequence::Open"};
    for (const char *name : unknown)
        EXPECT_EQ(helper.TranslateStandardKey(QString::fromLatin1(name)), QKeySequence::UnknownKey) << name;
}

TEST_F(ShortcutTest, TranslatesTheKeyTable)
{
    struct SCase
    {
        const char *name;
        int key;
    };
    // The numbers are the values of the Qt::Key enumerators, so 43 is the plus sign and 32 the
    // blank. 0 means that the name is not in the table, which goes for Key_Return and Key_F1
    // although Qt knows them. As with standard keys, the Qt:: prefix must already be gone.
    const SCase cases[] = {
        {"Key_Left", 16777234}, {"Key_Right", 16777236}, {"Key_Up", 16777235},  {"Key_Down", 16777237},
        {"Key_Plus", 43},       {"Key_Minus", 45},       {"Key_Space", 32},     {"Key_Enter", 16777221},
        {"Key_Return", 0},      {"Key_F1", 0},           {"key_left", 0},       {"Left", 0},
        {"", 0},                {"Key_Left ", 0},        {"Qt::Key_Left", 0},
    };
    CShortcutHelper helper(Path(QStringLiteral("none.ini")));
    for (const SCase &c : cases)
        EXPECT_EQ(helper.TranslateKey(QString::fromLatin1(c.name)), c.key) << c.name;
}

TEST_F(ShortcutTest, InstalledFileLiesAboveTheExecutablesFolder)
{
    // path() of a folder without a trailing slash drops its last part. With the executable in
    // /opt/app/bin this gives /opt/app, and the expected file is /opt/app/settings/shortcuts.ini.
    const QString expected =
        QFileInfo(QCoreApplication::applicationDirPath()).path() + QStringLiteral("/settings/shortcuts.ini");
    EXPECT_EQ(CShortcutHelper::GetInstalledFilePath(), expected);
}

// ---------------------------------------------------------------------------
// Damaged files

struct SDamagedCase
{
    const char *label;
    // A byte array and not a text, so that zeros and bytes that are not valid UTF-8 reach the file
    // unchanged.
    QByteArray content;
    const char *category;
    const char *name;
    // The rows are built before the application exists, so a sequence stored here must be made
    // from explicit keys. A standard key would need the platform and has to be looked up at run
    // time, as SValueCase does.
    QKeySequence expected;
};

class ShortcutDamagedFileTest : public ShortcutTest, public ::testing::WithParamInterface<SDamagedCase>
{
};

TEST_P(ShortcutDamagedFileTest, KeepsTheGoodLines)
{
    const SDamagedCase &c = GetParam();
    // The value is asked for without a modifier, so a wrong answer can come only from how the
    // lines were read.
    CShortcutHelper helper(WriteFile(QStringLiteral("damaged.ini"), c.content));
    helper.SetCategory(QString::fromLatin1(c.category));
    EXPECT_EQ(helper.GetShortcut(QString::fromLatin1(c.name), CShortcutHelper::eMOD_NONE), c.expected) << c.label;
}

// Most kinds of damage must cost no more than their own line: Menu/exitAct is still Ctrl+Q after a
// line without '='. The open quote is the exception, as it runs on over the line break and takes
// the [Other] section with it, so zoomIn there is lost. Of two equal keys the later wins, here
// Ctrl+W. Rows with a zero byte need Bytes, since a plain literal would be cut at that byte.
const SDamagedCase DAMAGED_CASES[] = {
    {"line without '='", "[Menu]\nthis line has no equals sign\nexitAct=Ctrl+Q\n", "Menu", "exitAct",
     Keys(Qt::CTRL | Qt::Key_Q)},
    {"the line without '=' gives nothing", "[Menu]\nexitAct Ctrl+Q\n", "Menu", "exitAct", QKeySequence()},
    {"section without ']' still names its group", "[Menu\nexitAct=Ctrl+Q\n", "Menu", "exitAct",
     Keys(Qt::CTRL | Qt::Key_Q)},
    {"good section after a broken one", "[Menu\nexitAct=Ctrl+Q\n[Other]\nzoomIn=Ctrl+1\n", "Other", "zoomIn",
     Keys(Qt::CTRL | Qt::Key_1)},
    {"unknown action names around", "[Menu]\nnoSuchAct=Ctrl+Y\n=Ctrl+Z\nexitAct=Ctrl+Q\n", "Menu", "exitAct",
     Keys(Qt::CTRL | Qt::Key_Q)},
    {"key without a name", "[Menu]\n=Ctrl+Z\n", "Menu", "", QKeySequence()},
    {"empty value", "[Menu]\nexitAct=\n", "Menu", "exitAct", QKeySequence()},
    {"last of two equal keys counts", "[Menu]\nexitAct=Ctrl+Q\nexitAct=Ctrl+W\n", "Menu", "exitAct",
     Keys(Qt::CTRL | Qt::Key_W)},
    {"Windows line ends and a byte-order mark", "\xEF\xBB\xBF[Menu]\r\nexitAct=Ctrl+Q\r\n", "Menu", "exitAct",
     Keys(Qt::CTRL | Qt::Key_Q)},
    {"comment lines", "; keys\n[Menu]\n; exitAct=Ctrl+X\nexitAct=Ctrl+Q ; quit\n", "Menu", "exitAct",
     Keys(Qt::CTRL | Qt::Key_Q)},
    {"garbage bytes before a good line", Bytes("\x00\xff\x13\x80\n[Menu]\nexitAct=Ctrl+Q\n"), "Menu",
     "exitAct", Keys(Qt::CTRL | Qt::Key_Q)},
    {"garbage bytes as the value", Bytes("[Menu]\nexitAct=\xfe\xff\x00\x01\n"), "Menu", "exitAct",
     QKeySequence()},
    {"unterminated quote takes the line break into the text", "[Menu]\nexitAct=\"Ctrl+Q\n", "Menu", "exitAct",
     QKeySequence()},
    {"unterminated quote swallows the lines after it", "[Menu]\nexitAct=\"Ctrl+Q\n[Other]\nzoomIn=Ctrl+1\n", "Other",
     "zoomIn", QKeySequence()},
    {"only a header", "[Menu]", "Menu", "exitAct", QKeySequence()},
    {"empty file", "", "Menu", "exitAct", QKeySequence()},
};

INSTANTIATE_TEST_SUITE_P(Lines, ShortcutDamagedFileTest, ::testing::ValuesIn(DAMAGED_CASES));

// A file that cannot be read behaves like an empty one.
TEST_F(ShortcutTest, UnreadableFilesGiveNoShortcuts)
{
    // Well formed but far larger than any shortcut file: not read at all.
    QByteArray huge("[Menu]\nexitAct=Ctrl+Q\n");
    // Each line is a comment of 1025 bytes: 2 for "; ", 1022 letters and the line break. The 22
    // bytes already in huge plus 2046 such lines make 2097172, just above the 2097152 at which the
    // loop stops. The good entry stands at the very front, so a reader that took only the first
    // part of the file would find it and fail the test.
    const QByteArray filler = "; " + QByteArray(1022, 'x') + "\n";
    while (huge.size() <= 2 * 1024 * 1024)
        huge += filler;
    const QString hugePath = WriteFile(QStringLiteral("huge.ini"), huge);
    // A folder with the name of a shortcut file: the path exists, but there is no content to read.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("folder.ini"))));

    const QString paths[] = {hugePath, Path(QStringLiteral("missing.ini")), Path(QStringLiteral("folder.ini")),
                             QString()};
    for (const QString &path : paths) {
        CShortcutHelper helper(path);
        helper.SetCategory(QStringLiteral("Menu"));
        QWidget window;
        EXPECT_TRUE(helper.GetShortcut(QStringLiteral("exitAct"), CShortcutHelper::eMOD_NONE).isEmpty())
            << path.toStdString();
        EXPECT_EQ(helper.CreateShortcut(&window, QStringLiteral("exitAct"), CShortcutHelper::eMOD_SHIFT), nullptr)
            << path.toStdString();
        // This lists what the file holds, independent of the current category, whereas
        // FindCategory below looks at what was recorded. Both must be empty.
        EXPECT_TRUE(helper.GetConfiguredShortcuts().isEmpty()) << path.toStdString();
        EXPECT_EQ(helper.FindCategory(QStringLiteral("Menu")), nullptr) << path.toStdString();
    }
}

TEST_F(ShortcutTest, ManyEntriesAreAllRead)
{
    QByteArray content("[Many]\n");
    // Names are distinct and values repeat every ten entries, so action4999 has Ctrl+9. Asking for
    // the last entry shows that reading went on to the end.
    for (int i = 0; i < 5000; ++i)
        content += "action" + QByteArray::number(i) + "=Ctrl+" + QByteArray::number(i % 10) + "\n";
    CShortcutHelper helper(WriteFile(QStringLiteral("many.ini"), content));
    EXPECT_EQ(helper.GetConfiguredShortcuts().size(), 5000);
    helper.SetCategory(QStringLiteral("Many"));
    EXPECT_EQ(helper.GetShortcut(QStringLiteral("action4999"), CShortcutHelper::eMOD_NONE),
              Keys(Qt::CTRL | Qt::Key_9));
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(ShortcutTest, WrittenTextsReadBackUnchanged)
{
    // Most texts hold a character with a meaning of its own in the file format, such as the comma,
    // semicolon, equals sign, quote, backslash and leading @, or blanks at the ends that a reader
    // would trim. The last entry does the same for the names, with letters outside ASCII and a
    // blank. An empty text must survive as an entry as well.
    const QList<CShortcutHelper::SConfiguredShortcut> entries = {
        {QStringLiteral("Menu"), QStringLiteral("propertiesAct"), QStringLiteral("Ctrl+,")},
        {QStringLiteral("Menu"), QStringLiteral("twoChords"), QStringLiteral("Ctrl+K, Ctrl+S")},
        {QStringLiteral("Menu"), QStringLiteral("semicolon"), QStringLiteral("Ctrl+;")},
        {QStringLiteral("Menu"), QStringLiteral("equals"), QStringLiteral("Ctrl+=")},
        {QStringLiteral("Menu"), QStringLiteral("quote"), QStringLiteral("Shift+\"")},
        {QStringLiteral("Menu"), QStringLiteral("backslash"), QStringLiteral("Ctrl+\\")},
        {QStringLiteral("Menu"), QStringLiteral("at"), QStringLiteral("@")},
        {QStringLiteral("Menu"), QStringLiteral("empty"), QString()},
        {QStringLiteral("Other"), QStringLiteral("zoomIn"), QStringLiteral("QKeySequence::ZoomIn")},
        {QStringLiteral("Other"), QStringLiteral("moveLeft"), QStringLiteral("Qt::Key_Left")},
        {QStringLiteral("Other"), QStringLiteral("blanks"), QStringLiteral(" Ctrl+B ")},
        {QStringLiteral("Größe"), QStringLiteral("plus minus"), QStringLiteral("Ctrl++")},
    };
    // The folder "written" does not exist yet. The writer has to create it.
    const QString path = Path(QStringLiteral("written/shortcuts.ini"));
    ASSERT_TRUE(CShortcutHelper::WriteShortcutFile(path, entries));

    CShortcutHelper helper(path);
    const QList<CShortcutHelper::SConfiguredShortcut> read = helper.GetConfiguredShortcuts();
    ASSERT_EQ(read.size(), entries.size());
    for (const CShortcutHelper::SConfiguredShortcut &entry : entries) {
        // Entries are compared by name and not by position, because the writer may put them in
        // another order.
        helper.SetCategory(entry.category);
        EXPECT_EQ(helper.GetShortcutText(entry.name), entry.text)
            << entry.category.toStdString() << "/" << entry.name.toStdString();
    }
    // An unchanged text is not enough by itself. These two lookups check that the characters most
    // easily lost also turn into the right keys.
    helper.SetCategory(QStringLiteral("Menu"));
    EXPECT_EQ(helper.GetShortcut(QStringLiteral("propertiesAct"), CShortcutHelper::eMOD_NONE),
              Keys(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(helper.GetShortcut(QStringLiteral("semicolon"), CShortcutHelper::eMOD_NONE),
              Keys(Qt::CTRL | Qt::Key_Semicolon));

    // The framework's own reader sees the same texts, not lists.
    QSettings settings(path, QSettings::IniFormat);
    // QSettings reads an unquoted comma as a list separator, and toString() on a list of several
    // parts gives an empty string. Getting the full text back shows that the writer quoted the
    // value.
    EXPECT_EQ(settings.value(QStringLiteral("Menu/propertiesAct")).toString(), QStringLiteral("Ctrl+,"));
    EXPECT_EQ(settings.value(QStringLiteral("Menu/twoChords")).toString(), QStringLiteral("Ctrl+K, Ctrl+S"));
}

TEST_F(ShortcutTest, BadEntriesLeaveTheFileAsItWas)
{
    const QByteArray original = "[Menu]\nexitAct=Ctrl+Q\n";
    const QString path = WriteFile(QStringLiteral("keep.ini"), original);
    const CShortcutHelper::SConfiguredShortcut good = {QStringLiteral("Menu"), QStringLiteral("exitAct"),
                                                       QStringLiteral("Ctrl+W")};
    // Each entry breaks one rule: a category must not be empty, must not contain a slash, which
    // separates group and key in QSettings, and a name must not be empty.
    const CShortcutHelper::SConfiguredShortcut bad[] = {
        {QString(), QStringLiteral("exitAct"), QStringLiteral("Ctrl+W")},
        {QStringLiteral("Menu/Sub"), QStringLiteral("exitAct"), QStringLiteral("Ctrl+W")},
        {QStringLiteral("Menu"), QString(), QStringLiteral("Ctrl+W")},
    };
    for (const CShortcutHelper::SConfiguredShortcut &entry : bad) {
        // The good entry comes first on purpose. A writer that stored entries one by one would
        // have changed exitAct to Ctrl+W before it met the bad one, and the comparison below would
        // show it.
        EXPECT_FALSE(CShortcutHelper::WriteShortcutFile(path, {good, entry}))
            << entry.category.toStdString() << "/" << entry.name.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), original);
    }

    // A folder that cannot be made: a file stands where it would be.
    EXPECT_FALSE(CShortcutHelper::WriteShortcutFile(path + QStringLiteral("/shortcuts.ini"), {good}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
}

// ---------------------------------------------------------------------------
// The shipped file

struct SRequest
{
    const char *category;
    const char *name;
    EModifier modifier;
};

// Every request the windows make of the shipped file, with the modifiers they
// add.
std::vector<SRequest> WindowRequests()
{
    // This list has to be kept in step with the shipped file. ShippedFileHoldsOnlyKnownEntries
    // compares the two in both directions, so a name added on one side alone makes it fail.
    std::vector<SRequest> requests;
    // Adds one request for each pair of name and modifier. The four CropWindow moves with three
    // modifiers make 12 requests, while a call without the third argument asks for each name once
    // with no modifier.
    const auto add = [&requests](const char *category, std::initializer_list<const char *> names,
                                 std::initializer_list<EModifier> modifiers = {CShortcutHelper::eMOD_NONE}) {
        for (EModifier modifier : modifiers) {
            for (const char *name : names)
                requests.push_back({category, name, modifier});
        }
    };
    // An initializer_list does not own its elements, and copying it copies only a reference to
    // them. The named variable keeps the array alive for the later calls that pass it.
    const auto all = {CShortcutHelper::eMOD_NONE, CShortcutHelper::eMOD_SHIFT, CShortcutHelper::eMOD_CTRL};
    add("Menu", {"newProjectAct", "openProjectAct", "saveProjectAct", "saveProjectAsAct", "loadImageAct",
                 "saveResultImageAct", "sendResultImageToAct", "createExposureSeriesAct", "setUndoAct",
                 "timelineWindowAct", "exitAct", "rawModuleAct", "postProcessingAct", "rawDevelopmentAct",
                 "restoreDefaultWindowStateAct", "propertiesAct", "batchProcessingAct", "homepageAct", "aboutAct",
                 "showExifAct", "showHistogramMenuAct", "showFullscreenAct", "frameColorAct"});
    add("Other", {"zoomIn", "zoomOut", "zoomActualSize", "magnifierLock"});
    add("OrvAlgorithmBrowser",
        {"zoomIn", "zoomOut", "moveLeft", "moveRight", "moveUp", "moveDown", "toStart", "toCenter", "select"});
    add("CropWindow", {"moveLeft", "moveRight", "moveUp", "moveDown"}, all);
    add("GeometryPainter", {"selectPrevious", "selectNext", "displayNone", "displaySelected", "displayAll",
                            "moveLeft", "moveRight", "moveUp", "moveDown", "deleteSelected"});
    add("HistoryViewer", {"previousPage", "nextPage", "toStart", "toEnd", "toPrev", "toNext"});
    add("RawModule", {"zoomIn", "zoomOut"});
    add("StencilPainter", {"zoomIn", "zoomOut", "enableStencils", "newStencil", "deleteSelected", "sizePlus",
                           "sizeMinus", "selectPrevious", "selectNext"});
    // A second call for the same category, because the moves are asked for with all three
    // modifiers and the names above with none.
    add("StencilPainter", {"moveLeft", "moveRight", "moveUp", "moveDown"}, all);
    add("SelectivePainter", {"undo", "zoomIn", "zoomOut", "zoom1To1", "paintModeAdd", "paintModeAddClip",
                             "paintModeSubtract", "paintModeSubtractClip", "paintModeSmooth", "paintModePick",
                             "paintModeFill", "brushModeFill", "brushModeRaycast", "brushSizePlusA",
                             "brushSizeMinusA", "brushSizePlusB", "brushSizeMinusB", "brushOpacityPlus",
                             "brushOpacityMinus", "brushEdgeDetectPlus", "brushEdgeDetectMinus",
                             "brushSoftnessPlus", "brushSoftnessMinus"});
    add("SelectivePainter", {"toggleMaskOpacity"}, {CShortcutHelper::eMOD_NONE, CShortcutHelper::eMOD_SHIFT});
    return requests;
}

// Menu entries the shortcut overview lists although no menu action asks for
// them: the shipped file gives them no key, so none is shown that does nothing.
const char *const OVERVIEW_ONLY_MENU_ENTRIES[] = {"loadExposureLatitudeAct", "exportExposureSeriesAct", "getUndoAct",
                                                  "helpAct"};

// The window a category's shortcuts act in: the main window's two categories
// share one.
QString WindowOf(const QString &category)
{
    // Used to find clashes. Menu and Other fall together, so a key used in one is taken for the
    // other, while two painters may both use the same arrow key.
    return category == QLatin1String("Other") ? QStringLiteral("Menu") : category;
}

TEST_F(ShortcutTest, ShippedFileGivesEveryRequestAKey)
{
    // A missing file reads like an empty one. Without this check its absence would show up as a
    // misleading complaint about the first request.
    ASSERT_TRUE(QFileInfo::exists(SHIPPED_FILE)) << SHIPPED_FILE.toStdString();
    CShortcutHelper helper(SHIPPED_FILE);

    std::map<QString, std::map<QString, std::string>> taken; // window -> portable text -> request
    for (const SRequest &request : WindowRequests()) {
        const QString category = QString::fromLatin1(request.category);
        helper.SetCategory(category);
        const QKeySequence sequence = helper.GetShortcut(QString::fromLatin1(request.name), request.modifier);
        const std::string label = std::string(request.category) + "/" + request.name + " modifier " +
                                  std::to_string(static_cast<int>(request.modifier));
        // Exactly one combination is required, since a chord would give more and an unusable value
        // none. The ASSERT also protects the access to sequence[0] in the next line.
        ASSERT_EQ(sequence.count(), 1) << label;
        EXPECT_NE(sequence[0].key(), Qt::Key_unknown) << label;

        // No two actions of one window share a key.
        const QString text = sequence.toString(QKeySequence::PortableText);
        // emplace leaves an existing entry alone, so on a clash where points to the request that
        // took the key first, and the message can name both. This also catches a name asked for
        // with several modifiers whose value already holds one of them: Shift+O with Shift stays
        // Shift+O and meets itself.
        const auto [where, inserted] = taken[WindowOf(category)].emplace(text, label);
        EXPECT_TRUE(inserted) << label << " takes " << text.toStdString() << " of " << where->second;
    }

    // The loop ended in another category, and the names that follow belong to Menu.
    helper.SetCategory(QStringLiteral("Menu"));
    EXPECT_EQ(helper.GetShortcut(QStringLiteral("propertiesAct"), CShortcutHelper::eMOD_NONE),
              Keys(Qt::CTRL | Qt::Key_Comma));
    for (const char *name : OVERVIEW_ONLY_MENU_ENTRIES)
        EXPECT_TRUE(helper.GetShortcut(QString::fromLatin1(name), CShortcutHelper::eMOD_NONE).isEmpty()) << name;
}

TEST_F(ShortcutTest, ShippedFileHoldsOnlyKnownEntries)
{
    // A set, because requests that differ only in their modifier share one line of the file and
    // must count once.
    QSet<QString> known;
    for (const SRequest &request : WindowRequests())
        known.insert(QString::fromLatin1(request.category) + u'/' + QString::fromLatin1(request.name));

    CShortcutHelper helper(SHIPPED_FILE);
    QSet<QString> configured;
    for (const CShortcutHelper::SConfiguredShortcut &entry : helper.GetConfiguredShortcuts()) {
        const QString key = entry.category + u'/' + entry.name;
        EXPECT_TRUE(known.contains(key)) << key.toStdString();
        // An action without a key is to be left out of the shipped file, not listed with an empty
        // value.
        EXPECT_FALSE(entry.text.isEmpty()) << key.toStdString();
        configured.insert(key);
    }
    // The loop finds entries that nobody asks for. This comparison also finds the reverse, a
    // request that has no entry.
    EXPECT_EQ(configured, known);
}

TEST_F(ShortcutTest, ShippedFileRoundTrips)
{
    CShortcutHelper shipped(SHIPPED_FILE);
    const QList<CShortcutHelper::SConfiguredShortcut> entries = shipped.GetConfiguredShortcuts();
    // With an empty list the loops below would check nothing and the test would pass.
    ASSERT_FALSE(entries.isEmpty());
    // Makes sure that the shipped file still holds a text with a comma, the case in which a writer
    // without quoting would fail. Otherwise the round trip could pass without trying it.
    bool sawComma = false;
    for (const CShortcutHelper::SConfiguredShortcut &entry : entries)
        sawComma = sawComma || entry.text == QLatin1String("Ctrl+,");
    EXPECT_TRUE(sawComma);

    const QString path = Path(QStringLiteral("settings/shortcuts.ini"));
    ASSERT_TRUE(CShortcutHelper::WriteShortcutFile(path, entries));
    CShortcutHelper copy(path);

    // The same texts (the writer orders keys by name within a category) ...
    const QList<CShortcutHelper::SConfiguredShortcut> copied = copy.GetConfiguredShortcuts();
    ASSERT_EQ(copied.size(), entries.size());
    std::map<QString, QString> expected;
    for (const CShortcutHelper::SConfiguredShortcut &entry : entries)
        expected[entry.category + u'/' + entry.name] = entry.text;
    for (const CShortcutHelper::SConfiguredShortcut &entry : copied) {
        const QString key = entry.category + u'/' + entry.name;
        // Has to come before the next line, since operator[] on a map adds an empty text for an
        // unknown key and would hide which entry is wrong.
        ASSERT_EQ(expected.count(key), 1u) << key.toStdString();
        EXPECT_EQ(entry.text, expected[key]) << key.toStdString();
    }

    // ... and the same keys, asked with every modifier.
    for (const CShortcutHelper::SConfiguredShortcut &entry : entries) {
        for (EModifier modifier :
             {CShortcutHelper::eMOD_NONE, CShortcutHelper::eMOD_SHIFT, CShortcutHelper::eMOD_CTRL}) {
            // Each helper keeps a category of its own, so both have to be set before the two
            // answers can be compared.
            shipped.SetCategory(entry.category);
            copy.SetCategory(entry.category);
            const QKeySequence original = shipped.GetShortcut(entry.name, modifier);
            // Two empty answers would compare equal, so the original must first be shown to have a
            // key.
            EXPECT_FALSE(original.isEmpty()) << entry.category.toStdString() << "/" << entry.name.toStdString();
            EXPECT_EQ(copy.GetShortcut(entry.name, modifier), original)
                << entry.category.toStdString() << "/" << entry.name.toStdString();
        }
    }

    // Writing what was read back gives the same file again.
    const QString second = Path(QStringLiteral("again/shortcuts.ini"));
    // Written from copied, which is already in the writer's order. Equal bytes show that the
    // output depends on the entries alone and would not drift if a program read and wrote it
    // repeatedly.
    ASSERT_TRUE(CShortcutHelper::WriteShortcutFile(second, copied));
    QFile first(path);
    QFile again(second);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), again.readAll());
}

TEST_F(ShortcutTest, ShippedFileMatchesTheSource)
{
    // The build copies the file unchanged.
    QFile copy(SHIPPED_FILE);
    // This macro is set by the build like the one for the copy, and must be a string literal as
    // well.
    QFile source(QStringLiteral(ACUTIX_TEST_SHORTCUT_SOURCE));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Neither file is opened in text mode, so the comparison covers line ends and comments and not
    // just the entries.
    EXPECT_EQ(copy.readAll(), source.readAll());
}

} // namespace
