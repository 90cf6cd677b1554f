// The welcome window: the show-always box and its key in "welcome.ini", read
// once at construction and written at once by a click or a reset, the main
// window's other key in the same file kept, and the text shown rendered or
// plain.

#include "app/tools/OrvWelcomeWindow.h"

#include "engine/core/inifile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each test gets a new fixture and so a new temporary folder, which means "welcome.ini" does not
// exist until WriteFile() or a window creates it. Build() hands the window the same folder that
// Stored() reads back from.
class WelcomeWindowTest : public ::testing::Test
{
protected:
    // The slash at the end is needed because File() appends the bare name. The window is given
    // this same string.
    QString Folder() const { return m_Folder.path() + QStringLiteral("/"); }
    QString File() const { return Folder() + QStringLiteral("welcome.ini"); }

    void WriteFile(const QByteArray &content)
    {
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The content reaches the disk when the local QFile is destroyed at the end of the
        // function, before a test builds its window.
        file.write(content);
    }

    // Two different placeholders keep an absent file apart from an absent key in a failure
    // message.
    QString Stored(const QString &key) const
    {
        CIniFile ini;
        if (!ini.Read(File()))
            return QStringLiteral("<no file>");
        return ini.Value(key, QStringLiteral("<no key>")).toString();
    }

    // Builds a window and returns what it printed while reading the box.
    std::string Build(std::unique_ptr<OrvWelcomeWindow> &window, const QString &text = QStringLiteral("Hallo"))
    {
        // The printed line shows whether the key was read: no output without a file,
        // "WelcomeShowAlways 0" for a stored false.
        testing::internal::CaptureStdout();
        window = std::make_unique<OrvWelcomeWindow>(text, Folder(), nullptr);
        return testing::internal::GetCapturedStdout();
    }

    QTemporaryDir m_Folder;
};

TEST_F(WelcomeWindowTest, WithoutAFileTheBoxIsCheckedAndNothingIsWritten)
{
    std::unique_ptr<OrvWelcomeWindow> window;
    EXPECT_EQ(Build(window), "");
    EXPECT_TRUE(window->m_pShowAlwaysCheckBox->isChecked());
    EXPECT_TRUE(window->IsShowAlwaysChecked());
    EXPECT_FALSE(QFileInfo::exists(File()));
    window->show();
    window->confirmClicked();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(QFileInfo::exists(File()));
}

TEST_F(WelcomeWindowTest, UncheckingWritesFalseAtOnceAndTheNextWindowReadsIt)
{
    std::unique_ptr<OrvWelcomeWindow> window;
    Build(window);
    window->show();
    // click() acts like the user's mouse. The window is still open afterwards, so the value must
    // have been written without the confirm button.
    window->m_pShowAlwaysCheckBox->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Stored(QStringLiteral("ShowAlways")), QStringLiteral("false"));

    // The first window is still alive here, so the second can get the value from the file alone.
    std::unique_ptr<OrvWelcomeWindow> next;
    EXPECT_EQ(Build(next), "WelcomeShowAlways 0\n");
    EXPECT_FALSE(next->m_pShowAlwaysCheckBox->isChecked());
}

TEST_F(WelcomeWindowTest, ResetChecksTheBoxAndKeepsTheHash)
{
    // Hash stands for the main window's key; Reset() has to rewrite ShowAlways without dropping
    // it.
    WriteFile("[General]\nHash=0123456789abcdef0123456789abcdef\nShowAlways=false\n");
    std::unique_ptr<OrvWelcomeWindow> window;
    EXPECT_EQ(Build(window), "WelcomeShowAlways 0\n");
    EXPECT_FALSE(window->m_pShowAlwaysCheckBox->isChecked());
    window->Reset();
    EXPECT_TRUE(window->m_pShowAlwaysCheckBox->isChecked());
    EXPECT_EQ(Stored(QStringLiteral("ShowAlways")), QStringLiteral("true"));
    EXPECT_EQ(Stored(QStringLiteral("Hash")), QStringLiteral("0123456789abcdef0123456789abcdef"));
}

TEST_F(WelcomeWindowTest, StoredValuesReadAsFalseOnlyWhenEmptyZeroOrFalse)
{
    const struct
    {
        const char *stored;
        // Upper case and an empty value still count as false, while "no" and a text with a comma
        // count as true.
        bool checked;
    } rows[] = {{"false", false}, {"FALSE", false}, {"0", false}, {"", false},
                {"true", true},   {"no", true},     {"1", true},  {"a,b", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stored);
        // Opening with WriteOnly truncates the file, so a row never sees the value of the row
        // before.
        WriteFile(QByteArray("[General]\nShowAlways=") + row.stored + "\n");
        std::unique_ptr<OrvWelcomeWindow> window;
        EXPECT_EQ(Build(window), std::string("WelcomeShowAlways ") + (row.checked ? "1" : "0") + "\n");
        EXPECT_EQ(window->m_pShowAlwaysCheckBox->isChecked(), row.checked);
    }
}

TEST_F(WelcomeWindowTest, MarkupIsRenderedAndPlainTextKept)
{
    std::unique_ptr<OrvWelcomeWindow> window;
    Build(window, QStringLiteral("<html><body><b>Willkommen</b> <a href=\"https://example.org/\">x</a></body></html>"));
    EXPECT_EQ(window->m_pTextBrowser->toPlainText(), QStringLiteral("Willkommen x"));
    EXPECT_TRUE(window->m_pTextBrowser->isReadOnly());
    EXPECT_EQ(window->m_pTextBrowser->size(), QSize(640, 670));

    std::unique_ptr<OrvWelcomeWindow> plain;
    // Without markup the text is taken literally: "&amp;" stays five characters and the line break
    // survives.
    Build(plain, QStringLiteral("Preis &amp; Leistung\nZweite Zeile"));
    EXPECT_EQ(plain->m_pTextBrowser->toPlainText(), QStringLiteral("Preis &amp; Leistung\nZweite Zeile"));
}

} // namespace
