/*
 * Checks how COptions chooses, stores and loads the interface language, and how init resets its
 * switches. A test points HOME at a temporary folder, may write a "language.ini" there, sets up
 * the singleton with a translations folder and a system locale, and calls init. The outcome is
 * read from three places: the object itself, the INI file and the text sent to standard output.
 * The folder and the system locale must be set before init, which loads the translator, and a test
 * that wants a fresh object has to call COptions::destroy first.
 */
#include "helper/options.h"

#include "engine/core/MP_calc_settings.h"
#include "tests/support/settingsfile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#ifndef ACUTIX_TEST_TRANSLATIONS_DIR
#error "The test needs the build's translations folder"
#endif

namespace {

const QString BUILT_TRANSLATIONS = QStringLiteral(ACUTIX_TEST_TRANSLATIONS_DIR);

// Which translation files the program finds.
enum class ETranslations
{
    Built,       // the build's German and English files
    EnglishOnly, // a copy of the English file alone
    None,        // an empty folder
};

// Home folder, batch mode, standard output and the singleton are all
// process-wide: each test gets its own and leaves them as it found them.
class OptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        ASSERT_TRUE(m_Folders.isValid());
        // Without these files the locale tests would still run but end in fallback locales, so
        // their absence is reported here, before any test body starts.
        ASSERT_TRUE(QFileInfo::exists(BUILT_TRANSLATIONS + QStringLiteral("/tonvarra_en.qm")));
        ASSERT_TRUE(QFileInfo::exists(BUILT_TRANSLATIONS + QStringLiteral("/tonvarra_de.qm")));
        // getInstance would hand out a leftover object together with its old locale and
        // translator.
        ASSERT_EQ(COptions::getInstancePtr(), nullptr);

        // qgetenv returns an empty array both for an unset and for an empty variable, so the
        // difference is recorded separately.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        UseHome(m_Home.path());
        m_iOldBatchMode = MP_UI_GetIsBatchMode();
        // Only the buffer of std::cout is swapped; text written through C's stdout does not arrive
        // in m_Output.
        m_pOldCout = std::cout.rdbuf(m_Output.rdbuf());
    }

    void TearDown() override
    {
        // Works without an instance too, so tests that have already destroyed theirs need no
        // special case. The next SetUp relies on finding none.
        COptions::destroy();
        // m_Output is destroyed with the fixture, and std::cout must not be left pointing at its
        // buffer.
        std::cout.rdbuf(m_pOldCout);
        MP_UI_SetIsBatchMode(m_iOldBatchMode);
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    // The English and the empty folder are made on demand below m_Folders, so the build's own
    // files are never altered by a test.
    QString TranslationsFolder(ETranslations which)
    {
        switch (which) {
        case ETranslations::Built:
            return BUILT_TRANSLATIONS;
        case ETranslations::EnglishOnly: {
            const QString strFolder = m_Folders.path() + QStringLiteral("/english");
            QDir().mkpath(strFolder);
            // The result is ignored on purpose: QFile::copy does not replace an existing file, so
            // a second call in the same test simply keeps the first copy.
            QFile::copy(BUILT_TRANSLATIONS + QStringLiteral("/tonvarra_en.qm"), strFolder + QStringLiteral("/tonvarra_en.qm"));
            return strFolder;
        }
        case ETranslations::None:
            break;
        }
        const QString strFolder = m_Folders.path() + QStringLiteral("/empty");
        QDir().mkpath(strFolder);
        return strFolder;
    }

    // Returns the existing object if there is one and just changes its settings; it does not call
    // init. The German default for the system locale makes a fallback to "en_GB" recognisable,
    // because it cannot be mistaken for the system's choice.
    COptions* MakeOptions(ETranslations which, const QString& strSystemLocale = QStringLiteral("de_DE"))
    {
        COptions* pOptions = COptions::getInstance();
        pOptions->SetTranslationsFolder(TranslationsFolder(which));
        pOptions->SetSystemLocaleName(strSystemLocale);
        return pOptions;
    }

    // The path is also kept in m_strHome, from which IniPath and the INI writers derive theirs;
    // setting HOME alone would leave them looking at the previous folder.
    void UseHome(const QString& strHome)
    {
        m_strHome = strHome;
        qputenv("HOME", QFile::encodeName(strHome));
    }

    QString IniPath() const { return m_strHome + QStringLiteral("/Acutix Pro/language.ini"); }

    // Written directly, to reach contents the program itself never writes.
    void WriteIni(const QString& strContents) { WriteIniBytes(strContents.toUtf8()); }
    void WriteIniBytes(const QByteArray& contents)
    {
        // The program may not have run in this home folder yet, so its subfolder has to be made
        // first.
        QDir().mkpath(m_strHome + QStringLiteral("/Acutix Pro"));
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(contents), contents.size());
    }

    // Tells a missing file (nullopt) from a file without the key, which gives an empty string.
    std::optional<QString> IniLocale() const
    {
        if (!QFileInfo::exists(IniPath()))
            return std::nullopt;
        return QSettings(IniPath(), QSettings::IniFormat).value(QStringLiteral("locale")).toString();
    }

    QTemporaryDir m_Home;
    QTemporaryDir m_Folders;
    QString m_strHome;
    std::ostringstream m_Output;

private:
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    int m_iOldBatchMode = 0;
    std::streambuf* m_pOldCout = nullptr;
};

// Looks up a text that the English and the German file both translate. "Fortschritt" cannot serve
// for this, as the German file gives no translation for it. The result is empty when the
// translator knows no such entry.
QString Probe(const QTranslator& translator)
{
    return translator.translate("Program", "VERSION_NAME ACUTIX");
}

TEST_F(OptionsTest, SingletonIsCreatedOnceAndDestroyed)
{
    COptions* pOptions = COptions::getInstance();
    ASSERT_NE(pOptions, nullptr);
    EXPECT_EQ(COptions::getInstance(), pOptions);
    EXPECT_EQ(COptions::getInstancePtr(), pOptions);
    // These are the values before init: both switches on, no locale chosen and no translation
    // loaded.
    EXPECT_TRUE(pOptions->m_bUsePreviewBuffers);
    EXPECT_TRUE(pOptions->m_bAutoRecalculate);
    EXPECT_TRUE(pOptions->m_strLocale.isEmpty());
    EXPECT_TRUE(pOptions->m_Translator.isEmpty());

    COptions::destroy();
    EXPECT_EQ(COptions::getInstancePtr(), nullptr);
    // Destroying again without an instance must do nothing.
    COptions::destroy();
    EXPECT_EQ(COptions::getInstancePtr(), nullptr);
}

TEST_F(OptionsTest, InitTranslatesTheInterfaceInTheStoredLocale)
{
    WriteIni(QStringLiteral("[General]\nlocale=en_GB\n"));
    COptions* pOptions = MakeOptions(ETranslations::Built);
    // The stored "en_GB" wins over the "de_DE" that MakeOptions sets as system locale.
    pOptions->init();

    EXPECT_EQ(pOptions->m_strLocale, QStringLiteral("en_GB"));
    EXPECT_EQ(m_Output.str(), "Selected Locale: en_GB\n");

    ASSERT_TRUE(QCoreApplication::installTranslator(&pOptions->m_Translator));
    EXPECT_EQ(QCoreApplication::translate("OrvProgressThread", "Fortschritt"), QStringLiteral("Progress"));
    EXPECT_EQ(QCoreApplication::translate("Program", "VERSION_NAME ACUTIX"), QStringLiteral("Acutix"));
    // With the translator removed the source text comes back, which proves that the English words
    // came from it. It also keeps later tests free of this translation.
    QCoreApplication::removeTranslator(&pOptions->m_Translator);
    EXPECT_EQ(QCoreApplication::translate("OrvProgressThread", "Fortschritt"), QStringLiteral("Fortschritt"));
}

TEST_F(OptionsTest, InitResetsTheSwitchesFromBatchMode)
{
    struct SCase
    {
        int iBatchMode;
        bool bUsePreviewBuffers;
    };
    // Preview buffers are off in mode 0 and on in the two other modes tried, while automatic
    // recalculation is switched on whatever the mode.
    const SCase cases[] = {{0, false}, {1, true}, {2, true}};

    COptions* pOptions = MakeOptions(ETranslations::Built);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.iBatchMode);
        MP_UI_SetIsBatchMode(c.iBatchMode);
        // Both switches start out opposite to what is expected, so a case cannot pass merely
        // because init left them alone.
        pOptions->m_bUsePreviewBuffers = !c.bUsePreviewBuffers;
        pOptions->m_bAutoRecalculate = false;
        pOptions->init();
        EXPECT_EQ(pOptions->m_bUsePreviewBuffers, c.bUsePreviewBuffers);
        EXPECT_TRUE(pOptions->m_bAutoRecalculate);
    }
}

TEST_F(OptionsTest, InitChoosesTheLocaleAndStoresIt)
{
    struct SCase
    {
        const char* pcName;
        std::optional<QString> ini; // contents of "language.ini", none when absent
        QString strSystemLocale;
        ETranslations translations;
        // Expected in the object, in the INI file and on standard output alike.
        QString strLocale;
        QString strProbe;    // the product name as the translator gives it
        QString strProgress; // "Fortschritt" as the translator gives it
    };
    const QString de = QStringLiteral("de_DE");
    const QString gb = QStringLiteral("en_GB");
    const QString acutix = QStringLiteral("Acutix");
    const QString progress = QStringLiteral("Progress");
    // A null string compares equal to the empty result of a lookup that finds nothing.
    const QString none;
    // Without an INI file the system locale decides: regional German becomes "de_DE", other
    // English "en_GB", and unknown languages "en_GB". With a file, its locale must match the table
    // exactly, or "en_GB" is taken and the system is not asked. A valid name without a translation
    // file falls back to German first and then to English: stored "it_IT" gives "de_DE" with the
    // built files but "en_GB" with only English. If no file is usable at all, a valid stored name
    // such as "fr_FR" stays.
    const SCase cases[] = {
        {"Swiss German system", std::nullopt, "de_CH", ETranslations::Built, de, acutix, none},
        {"Austrian German, any case", std::nullopt, "DE_at", ETranslations::Built, de, acutix, none},
        {"Australian English", std::nullopt, "en_AU", ETranslations::Built, gb, acutix, progress},
        {"Canadian English", std::nullopt, "en_CA", ETranslations::Built, gb, acutix, progress},
        {"American English system", std::nullopt, "en_US", ETranslations::Built, "en_US", acutix, progress},
        {"Dutch system", std::nullopt, "nl_NL", ETranslations::Built, gb, acutix, progress},
        {"C locale", std::nullopt, "C", ETranslations::Built, gb, acutix, progress},
        {"Belgian French without a French file", std::nullopt, "fr_be", ETranslations::Built, de, acutix, none},
        {"Italian stored, no Italian file", "[General]\nlocale=it_IT\n", "en_GB", ETranslations::Built, de, acutix, none},
        {"Italian stored, only English", "[General]\nlocale=it_IT\n", "de_DE", ETranslations::EnglishOnly, gb, acutix, progress},
        {"German stored, only English", "[General]\nlocale=de_DE\n", "de_DE", ETranslations::EnglishOnly, gb, acutix, progress},
        {"American stored, language file only", "[General]\nlocale=en_US\n", "de_DE", ETranslations::Built, "en_US", acutix, progress},
        {"Stored name not in the table", "[General]\nlocale=xx_XX\n", "de_DE", ETranslations::Built, gb, acutix, progress},
        {"Stored name in the wrong case", "[General]\nlocale=de_de\n", "de_DE", ETranslations::Built, gb, acutix, progress},
        {"Stored path", "[General]\nlocale=../../de_DE\n", "de_DE", ETranslations::Built, gb, acutix, progress},
        {"No locale key", "[General]\nother=1\n", "de_DE", ETranslations::Built, gb, acutix, progress},
        {"Empty file", "", "de_DE", ETranslations::Built, gb, acutix, progress},
        {"No usable file at all", "[General]\nlocale=fr_FR\n", "de_DE", ETranslations::None, "fr_FR", none, none},
        {"Nothing at all, unknown stored", "[General]\nlocale=xx\n", "de_DE", ETranslations::None, gb, none, none},
    };

    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pcName);
        // A home folder per case: the framework caches INI files by path and
        // trusts size and time stamp, which a quick rewrite may leave as
        // they were.
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        UseHome(home.path());
        // No file and an empty file are different cases: the first follows the system locale, the
        // second ends at "en_GB".
        if (c.ini)
            WriteIni(*c.ini);
        // Drops the line printed by the previous case, since the output is compared as a whole.
        m_Output.str({});

        COptions* pOptions = MakeOptions(c.translations, c.strSystemLocale);
        pOptions->init();

        EXPECT_EQ(pOptions->m_strLocale, c.strLocale);
        EXPECT_EQ(Probe(pOptions->m_Translator), c.strProbe);
        EXPECT_EQ(pOptions->m_Translator.translate("OrvProgressThread", "Fortschritt"), c.strProgress);
        // The chosen name is written back even when it is a fallback, so a stored "it_IT" is
        // replaced by the locale really in use.
        EXPECT_EQ(IniLocale(), std::optional<QString>(c.strLocale));
        EXPECT_EQ(m_Output.str(), "Selected Locale: " + c.strLocale.toStdString() + "\n");
        // The next case needs a new object, or it would start with this one's locale and
        // translator.
        COptions::destroy();
    }
}

TEST_F(OptionsTest, InitAgainReloadsTheSameTranslator)
{
    COptions* pOptions = MakeOptions(ETranslations::Built, QStringLiteral("en_GB"));
    pOptions->init();
    // The address is noted because an installed translator is known to the application by pointer;
    // reloading has to happen inside the same object.
    const QTranslator* pTranslator = &pOptions->m_Translator;
    ASSERT_EQ(pOptions->m_Translator.translate("OrvProgressThread", "Fortschritt"), QStringLiteral("Progress"));

    pOptions->SetLocale(QStringLiteral("de_DE"));
    pOptions->init();
    EXPECT_EQ(pOptions->m_strLocale, QStringLiteral("de_DE"));
    EXPECT_EQ(&pOptions->m_Translator, pTranslator);
    // An empty result alone could also mean that nothing is loaded. Together with the probe below
    // it shows that German has replaced English.
    EXPECT_TRUE(pOptions->m_Translator.translate("OrvProgressThread", "Fortschritt").isEmpty());
    EXPECT_EQ(Probe(pOptions->m_Translator), QStringLiteral("Acutix"));
}

TEST_F(OptionsTest, LocaleAvailabilityNeedsAFileThatTranslatesTheProbe)
{
    // This is a private copy of the English file, so the damaged files below can be added without
    // touching the build's folder.
    const QString strFolder = TranslationsFolder(ETranslations::EnglishOnly);
    {
        // Not a translation file at all.
        QFile broken(strFolder + QStringLiteral("/tonvarra_fr.qm"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a translation");
    }
    {
        // A valid but empty translation file: it loads, yet knows no probe.
        QFile empty(strFolder + QStringLiteral("/tonvarra_it.qm"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        const unsigned char magic[] = {0x3c, 0xb8, 0x64, 0x18, 0xca, 0xef, 0x9c, 0x95,
                                       0xcd, 0x21, 0x1c, 0xbf, 0x60, 0xa1, 0xbd, 0xdd};
        empty.write(reinterpret_cast<const char*>(magic), sizeof magic);
    }
    // Makes sure that the handmade file really loads; the "it_IT" refusal below is then due to the
    // missing probe text and not to a load error.
    ASSERT_TRUE(QTranslator().load(QStringLiteral("tonvarra_it"), strFolder));

    COptions* pOptions = COptions::getInstance();
    pOptions->SetTranslationsFolder(strFolder);

    // Both English locales are served by the one "tonvarra_en" file. German is unavailable
    // although the build has it, because only the folder set above counts.
    const std::pair<const char*, bool> cases[] = {
        {"en_GB", true}, {"en_US", true}, {"de_DE", false}, {"fr_FR", false}, {"it_IT", false}, {"es_ES", false},
    };
    for (const auto& [pcLocale, bAvailable] : cases) {
        SCOPED_TRACE(pcLocale);
        EXPECT_EQ(pOptions->IsLocaleAvailable(QString::fromLatin1(pcLocale)), bAvailable);
    }
}

TEST_F(OptionsTest, CheckValidLocaleAcceptsExactlyTheTable)
{
    for (const QString& strLocale : LOCALES)
        EXPECT_TRUE(COptions::CheckValidLocale(strLocale)) << strLocale.toStdString();
    // The match is exact: a language without its country, another case, a trailing space or an
    // encoding suffix are all refused.
    for (const char* pcLocale : {"", "de", "de_de", "DE_DE", "en_GB ", "nl_NL", "de_DE.UTF-8"})
        EXPECT_FALSE(COptions::CheckValidLocale(QString::fromLatin1(pcLocale))) << pcLocale;
    // The loop above takes its names from the table itself, so it would accept any change there;
    // these two checks pin the first entry and the length.
    EXPECT_EQ(LOCALES.first(), QStringLiteral("de_DE"));
    EXPECT_EQ(LOCALES.size(), 6);
}

TEST_F(OptionsTest, SetLocaleStoresOnlyTableNamesAndKeepsTheTranslator)
{
    COptions* pOptions = MakeOptions(ETranslations::Built);

    // A refused name must neither create the INI file nor set the locale.
    pOptions->SetLocale(QStringLiteral("xx_XX"));
    EXPECT_FALSE(QFileInfo::exists(IniPath()));
    EXPECT_TRUE(pOptions->m_strLocale.isEmpty());

    WriteIni(QStringLiteral("[General]\nlocale=en_GB\n"));
    pOptions->init();
    ASSERT_EQ(pOptions->m_strLocale, QStringLiteral("en_GB"));

    // The table has French, so the name is accepted and stored although the built translations
    // have no French file; finding a usable one is left to init.
    pOptions->SetLocale(QStringLiteral("fr_FR"));
    EXPECT_EQ(pOptions->m_strLocale, QStringLiteral("fr_FR"));
    EXPECT_EQ(IniLocale(), std::optional<QString>(QStringLiteral("fr_FR")));
    // Still the English text: SetLocale changes the name and the file, and the translator follows
    // only at the next init.
    EXPECT_EQ(pOptions->m_Translator.translate("OrvProgressThread", "Fortschritt"), QStringLiteral("Progress"));

    // init maps this name to "de_DE" when it comes from the system, but SetLocale does no such
    // mapping and keeps the previous choice.
    pOptions->SetLocale(QStringLiteral("de_CH"));
    EXPECT_EQ(pOptions->m_strLocale, QStringLiteral("fr_FR"));
    EXPECT_EQ(IniLocale(), std::optional<QString>(QStringLiteral("fr_FR")));
}

TEST_F(OptionsTest, SetLocaleKeepsOtherKeysOfTheFile)
{
    // The second key holds non-ASCII letters, so the rewrite is checked for the text encoding as
    // well as for keeping foreign keys.
    WriteIni(QStringLiteral("[General]\nlocale=de_DE\nnote=Grüße\n"));
    // No init and no translations folder are needed to store a locale.
    COptions::getInstance()->SetLocale(QStringLiteral("es_ES"));

    const QSettings settings(IniPath(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("locale")).toString(), QStringLiteral("es_ES"));
    EXPECT_EQ(settings.value(QStringLiteral("note")).toString(), QStringLiteral("Grüße"));
}

TEST_F(OptionsTest, HostileLanguageFilesAreNotDecoded)
{
    struct SCase
    {
        const char* pcName;
        QByteArray ini;
        QString strLocale;
        std::string strDiagnostic; // follows the file's path on standard output
    };
    // The %1 is filled with the name of the key whose value was ignored.
    const std::string ignored = ": value of \"%1\" ignored: only plain numbers and texts are read\n";
    // QSettings writes typed values with a leading "@", as in @ByteArray(...) or @Variant(...).
    // Such a value is expected to be ignored on its own: a bad "style" leaves the locale "en_US"
    // intact, while a bad "locale" leads to "en_GB". The size limit rejects the whole file
    // instead: 1048576 filler bytes plus the lines around them exceed it, so even the valid
    // "de_DE" in that file is not used.
    const SCase cases[] = {
        {"nested variant beside the locale", "[General]\nlocale=en_US\nstyle=" + testsupport::NestedVariantLists() + "\n",
         "en_US", QString::fromStdString(ignored).arg("style").toStdString()},
        {"locale as a byte array", "[General]\nlocale=@ByteArray(de_DE)\n", "en_GB",
         QString::fromStdString(ignored).arg("locale").toStdString()},
        {"locale as a picture variant", "[General]\nlocale=@Variant(\\0\\0\\0\\x46\\x89PNG)\n", "en_GB",
         QString::fromStdString(ignored).arg("locale").toStdString()},
        {"larger than a megabyte", "[General]\nlocale=de_DE\n; " + QByteArray(1024 * 1024, 'x') + "\n", "en_GB",
         ": settings file larger than 1048576 bytes, not read\n"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.pcName);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        UseHome(home.path());
        WriteIniBytes(c.ini);

        // This captures the process's stdout itself, where the diagnostics go. The "Selected
        // Locale" line is sent through std::cout and still lands in m_Output.
        testing::internal::CaptureStdout();
        COptions* pOptions = MakeOptions(ETranslations::Built);
        pOptions->init();
        const std::string output = testing::internal::GetCapturedStdout();
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the beginning of the output; more text may follow.
        EXPECT_EQ(output.rfind(QFile::encodeName(IniPath()).toStdString() + c.strDiagnostic, 0), 0u) << output;

        EXPECT_EQ(pOptions->m_strLocale, c.strLocale);
        // The file is written anew with what could be read.
        EXPECT_LT(QFileInfo(IniPath()).size(), 1024);
        EXPECT_EQ(IniLocale(), std::optional<QString>(c.strLocale));
        COptions::destroy();
    }
}

} // namespace
