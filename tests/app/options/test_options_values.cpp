// The option values as they persist in "options.ini": the file of a first
// start, every key's round trip, the factory defaults per tab, cancel,
// damaged files, a failed write, and the accessors the rest of the program
// calls.

#include "app/options/orvoptionswindow.h"

#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_LineEdit.h"
#include "helper/options.h"
#include "app/frame/orvslider.h"
#include "app/options/orvoptionswindow_choosers.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "model/serieshost.h"
#include "tests/support/messageboxes.h"
#include "tests/support/settingsfile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#ifndef ACUTIX_TEST_TRANSLATIONS_DIR
#error "The test needs the build's translations folder"
#endif

namespace {

// One option value: how a test gives it a value other than its default, how
// it reads it back, and the default, all in the control's own terms (text,
// checked, item index, slider value, spin-box value).
struct SValueRow
{
    // Section and name joined by a slash, the form in which CIniFile is asked for the value; it
    // also names the row when a check fails.
    const char *key;
    // No row uses group 3, and a row with 0 keeps its changed value whichever tab is reset.
    int group; // the group of defaults (1..5) that resets it; 0 for none
    std::function<void(OrvOptionsWindow &, const QVariant &)> set;
    std::function<QVariant(const OrvOptionsWindow &)> read;
    // Both values have to be of the type that read returns (QString, bool, int, unsigned or
    // double), because they are compared with it as QVariants.
    QVariant defaultValue;
    QVariant changedValue;
};

// Readers and setters by kind of control, reached through a pointer getter.
template <typename Get>
SValueRow TextRow(const char *key, int group, Get get, const QString &def, const QString &changed)
{
    // Both lambdas hold their own copy of the getter, as they outlive this call inside the row.
    // The getter takes a const window but returns a plain pointer to the control, so the same one
    // serves for setting and for reading.
    return {key, group, [get](OrvOptionsWindow &w, const QVariant &v) { get(w)->setText(v.toString()); },
            [get](const OrvOptionsWindow &w) { return QVariant(get(w)->text()); }, def, changed};
}

template <typename Get>
SValueRow CheckRow(const char *key, int group, Get get, bool def)
{
    // A check box has only one other state, so the changed value follows from the default and
    // cannot be given equal to it by mistake.
    return {key, group, [get](OrvOptionsWindow &w, const QVariant &v) { get(w)->setChecked(v.toBool()); },
            [get](const OrvOptionsWindow &w) { return QVariant(get(w)->isChecked()); }, def, !def};
}

template <typename Get>
SValueRow IndexRow(const char *key, int group, Get get, int def, int changed)
{
    // The index has to exist in the combo box: setCurrentIndex with one past the end leaves no
    // current item, and the row would then read back -1.
    return {key, group, [get](OrvOptionsWindow &w, const QVariant &v) { get(w)->setCurrentIndex(v.toInt()); },
            [get](const OrvOptionsWindow &w) { return QVariant(get(w)->currentIndex()); }, def, changed};
}

template <typename Get>
SValueRow SliderRow(const char *key, int group, Get get, int def, int changed)
{
    // Values are the slider's own integers, not what the file stores. A JPEG quality of 95 is
    // stored as the fraction (95 - 10) / 90, about 0.944, and compression level 1 as 0.2.
    return {key, group, [get](OrvOptionsWindow &w, const QVariant &v) { get(w)->SetValueInt(v.toInt()); },
            [get](const OrvOptionsWindow &w) { return QVariant(get(w)->GetValueInt()); }, def, changed};
}

template <typename Get>
SValueRow NumberRow(const char *key, int group, Get get, double def, double changed)
{
    // A double spin box rounds to its number of decimals and clamps to its range in setValue, so
    // the values given here must survive both to be read back unchanged.
    return {key, group, [get](OrvOptionsWindow &w, const QVariant &v) { get(w)->setValue(v.toDouble()); },
            [get](const OrvOptionsWindow &w) { return QVariant(get(w)->value()); }, def, changed};
}

#define MEMBER(m) [](const OrvOptionsWindow &w) { return w.m; }

// The disk the tests pretend to run on: 499.7 GB, so the minimum free space
// for undo points defaults to 49 GB.
constexpr double dDISK_GB = 499.7;
// Held as a literal and not worked out from dDISK_GB, so a different result in the dialog shows up
// as a failure of compression/undosafetymem. Whoever changes the disk size has to adapt this value
// and the "49" in the first-start test.
constexpr double dUNDO_SPACE_DEFAULT = 49.0;

// Every key of the file with its control, its default and another value.
std::vector<SValueRow> ValueRows()
{
    // Each changed value differs from its default, so a key that is not stored or not read shows
    // up. The path texts carry characters that mean something in an ini file: a comma separates
    // list items, a semicolon starts a comment, brackets mark sections, and a leading @ introduces
    // an encoded QSettings value. They must come back as plain text. A new key needs a row here
    // and one in the first-start test, which also compares the number of keys.
    return {
        TextRow("paths/projects", 1, MEMBER(m_pPathLineEdit[0]), "", "/data/projects"),
        TextRow("paths/series", 1, MEMBER(m_pPathLineEdit[1]), "", "/data/series, bracketed"),
        TextRow("paths/single", 1, MEMBER(m_pPathLineEdit[2]), "", QString::fromUtf8("/data/Einzelbilder äöü")),
        TextRow("paths/results", 1, MEMBER(m_pPathLineEdit[3]), "", "/data/results;=[x]"),
        TextRow("paths/presets", 1, MEMBER(m_pPathLineEdit[4]), "", "@presets"),
        CheckRow("external/useoriginalpath", 2, MEMBER(m_pExportOriginalPathCheckBox), true),
        IndexRow("external/saveformat", 2, MEMBER(m_pExportFormatComboBox), 2, 0),
        TextRow("external/editor", 2, MEMBER(m_pExternalLineEdit[0]), "", "/usr/bin/editor"),
        TextRow("external/editor_cs6", 2, MEMBER(m_pExternalLineEdit[1]), "", "/opt/photo/one"),
        TextRow("external/editor_lr4", 2, MEMBER(m_pExternalLineEdit[2]), "", "/opt/photo/two"),
        TextRow("external/editor_ele11", 2, MEMBER(m_pExternalLineEdit[3]), "", "/opt/photo/three"),
        {"external/index", 2, [](OrvOptionsWindow &w, const QVariant &v) { w.SetExternalCheckboxByIndex(v.toUInt()); },
         [](const OrvOptionsWindow &w) { return QVariant(w.m_uiExternalIndex); }, 0u, 3u},
        TextRow("external/exportprefix", 2, MEMBER(m_pExportPrefixLineEdit), "", "Vorher"),
        TextRow("external/exportsuffix", 2, MEMBER(m_pExportSuffixLineEdit), "Acutix", "Nachher"),
        NumberRow("gamma/value", 1, MEMBER(m_pGammaSpinBox), 2.2, 3.7),
        CheckRow("gamma/view", 1, MEMBER(m_pGammaViewCheckBox), false),
        CheckRow("OpenCL/activated", 1, MEMBER(m_pOpenCLCheckBox), true),
        SliderRow("compression/level", 1, MEMBER(m_pCompressionSlider), 1, 4),
        CheckRow("compression/undosave", 1, MEMBER(m_pUndoSaveCheckBox), true),
        IndexRow("compression/undoamountindex", 1, MEMBER(m_pUndoMaxAmount), 5, 2),
        NumberRow("compression/undosafetymem", 1, MEMBER(m_pUndoSafetyMemSpinBox), dUNDO_SPACE_DEFAULT, 120.0),
        CheckRow("ToolTips/enabled", 0, MEMBER(m_pToolTipsCheckBox), true),
        SliderRow("fileformat/m_pFFjpgQualitySlider", 4, MEMBER(m_pFFjpgQualitySlider), 95, 60),
        CheckRow("fileformat/m_pFFjpgProgressiveCheckBox", 4, MEMBER(m_pFFjpgProgressiveCheckBox), false),
        CheckRow("fileformat/m_pFFjpgOptimizeCheckBox", 4, MEMBER(m_pFFjpgOptimizeCheckBox), false),
        IndexRow("fileformat/m_pFFtifCompressionComboBox", 4, MEMBER(m_pFFtifCompressionComboBox), 3, 1),
        IndexRow("fileformat/m_pFFpngCompressionComboBox", 4, MEMBER(m_pFFpngCompressionComboBox), 2, 3),
        CheckRow("fileformat/m_pFFpngInterlaceCheckBox", 4, MEMBER(m_pFFpngInterlaceCheckBox), false),
        IndexRow("automatics/m_pAutoFirstImageComboBox", 5, MEMBER(m_pAutoFirstImageComboBox), 1, 0),
        CheckRow("automatics/m_pAutoSafeBoxCheckBox", 5, MEMBER(m_pAutoSafeBoxCheckBox), true),
        CheckRow("automatics/m_pAutoUndoRAWCheckBox", 5, MEMBER(m_pAutoUndoRAWCheckBox), false),
        CheckRow("automatics/m_pAutoUndoHDRpaintCheckBox", 5, MEMBER(m_pAutoUndoHDRpaintCheckBox), false),
        CheckRow("automatics/m_pAutoUndoStencilCheckBox", 5, MEMBER(m_pAutoUndoStencilCheckBox), false),
        CheckRow("automatics/m_pAutoUndoSelectivePaintCheckBox", 5, MEMBER(m_pAutoUndoSelectivePaintCheckBox), false),
        CheckRow("automatics/m_pAutoRawDevOnImportCheckBox", 5, MEMBER(m_pAutoRawDevOnImportCheckBox), true),
        CheckRow("automatics/m_pAutoPOIFullsizeCheckBox", 5, MEMBER(m_pAutoPOIFullsizeCheckBox), false),
        CheckRow("automatics/m_pBatchRecsursiveCheckBox", 5, MEMBER(m_pBatchRecsursiveCheckBox), false),
        CheckRow("automatics/m_pBatchAutoLoadCheckBox", 5, MEMBER(m_pBatchAutoLoadCheckBox), false),
    };
}

#undef MEMBER

// The home folder, COptions, the engine's settings, the published snapshot
// and the disk probe are process-wide: each test gets its own and leaves
// them as it found them.
class OptionsValuesTest : public ::testing::Test
{
protected:
    // Everything here has to be in place before a test makes its dialog, because the constructor
    // already reads and writes the options file and takes its defaults from the disk probe.
    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        // qgetenv gives an empty array both for an unset and for an empty variable, so this flag
        // is what lets TearDown choose between setting HOME and unsetting it.
        m_bHadHome = qEnvironmentVariableIsSet("HOME");
        m_OldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_Home.path()));

        COptions *options = COptions::getInstance();
        m_OldTranslations = options->TranslationsFolder();
        m_OldLocale = options->m_strLocale;
        // Folder and locale together select the German texts; the tests on failed reads and writes
        // look for German words in the messages.
        options->SetTranslationsFolder(QStringLiteral(ACUTIX_TEST_TRANSLATIONS_DIR));
        options->m_strLocale = QStringLiteral("de_DE");

        // The path argument is ignored, so the default for the undo space is the same on every
        // machine and for every folder.
        OptionsChoosers::SetDiskSpaceProbe([](const char *, double *total, double *freeSpace) {
            *total = dDISK_GB;
            *freeSpace = dDISK_GB / 2.0;
        });

        // The engine's settings are saved before the force mode is set to 0 at the end of SetUp;
        // saved later, TearDown would put back the 0 and not the mode found.
        m_iForceMode = MP_UI_GetCalcForceMode();
        m_iCompression = MP_UI_GetCompressionLevel();
        m_fGamma = MP_UI_GetHDRGammaValue();
        m_iTimeLine = MP_UI_GetSaveTimeLineMode();
        m_iLoopstep = MP_UI_GetLoopstep();
        m_fKernelExponent = MP_UI_GetKernelExponent();
        m_iTM3d = MP_UI_GetTM3dIterations();
        MP_UI_GetLuminanzConvRGB(&m_fLuminance[0], &m_fLuminance[1], &m_fLuminance[2]);
        // Kept as a whole struct, since a dialog publishes a new snapshot as soon as it starts.
        m_SeriesSettings = SeriesSettings();
        // OpenCL may be chosen: the engine is not forced to the CPU.
        MP_UI_SetCalcForceMode(0);
    }

    // The dialogs are local to the test bodies and are gone by now, so none of them can hand its
    // values on after the old ones are back. The temporary home is deleted later still, with the
    // fixture, when HOME no longer points to it.
    void TearDown() override
    {
        OptionsChoosers::SetDiskSpaceProbe({});
        MP_UI_SetCalcForceMode(m_iForceMode);
        MP_UI_SetCompressionLevel(m_iCompression);
        MP_UI_SetHDRGammaValue(m_fGamma);
        MP_UI_SetSaveTimeLineMode(m_iTimeLine);
        MP_UI_SetLoopstep(m_iLoopstep);
        MP_UI_SetKernelExponent(m_fKernelExponent);
        MP_UI_SetTM3dIterations(m_iTM3d);
        MP_UI_SetLuminanzConvRGB(m_fLuminance[0], m_fLuminance[1], m_fLuminance[2]);
        SetSeriesSettings(m_SeriesSettings);
        COptions *options = COptions::getInstance();
        options->SetTranslationsFolder(m_OldTranslations);
        options->m_strLocale = m_OldLocale;
        if (m_bHadHome)
            qputenv("HOME", m_OldHome);
        else
            qunsetenv("HOME");
    }

    // A dialog as the main window makes it, reading and writing the file in
    // the test's home folder.
    static std::unique_ptr<OrvOptionsWindow> MakeWindow() { return std::make_unique<OrvOptionsWindow>(); }

    // Moves to a fresh home folder (the file of the last one stays behind).
    QString FreshHome(const QString &name)
    {
        // The new home lies inside m_Home, so it is deleted along with it and TearDown needs no
        // extra step. OptionsFilePath has to be asked again after this call, since a path fetched
        // earlier still belongs to the previous home.
        const QString home = m_Home.path() + QLatin1Char('/') + name;
        QDir().mkpath(home);
        qputenv("HOME", QFile::encodeName(home));
        return home;
    }

    // ASSERT_TRUE returns from this helper only, which is why it must be void; the calling test is
    // marked as failed but runs on.
    static void WriteOptionsFile(const QByteArray &content)
    {
        // A test may write the file before any dialog has run in this home, so the folder may not
        // exist yet.
        QDir().mkpath(QFileInfo(OrvOptionsWindow::OptionsFilePath()).absolutePath());
        QFile file(OrvOptionsWindow::OptionsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The content is flushed when the QFile goes out of scope, so it is on disk before the
        // caller makes the dialog that reads it.
        file.write(content);
    }

    // A missing, an unreadable and an empty file all give an empty array. A test that compares the
    // bytes before and after should first make sure that there were some, as the failed-write test
    // does.
    static QByteArray OptionsFileBytes()
    {
        QFile file(OrvOptionsWindow::OptionsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Parses the file anew on each call, so it shows the last write and not what a dialog holds.
    // It uses EXPECT_TRUE because ASSERT_TRUE does not compile in a function that returns a value.
    static CIniFile StoredFile()
    {
        CIniFile ini;
        EXPECT_TRUE(ini.Read(OrvOptionsWindow::OptionsFilePath()));
        return ini;
    }

    // Expects every value to hold its default, or its changed value where
    // changed says so.
    static void ExpectValues(const OrvOptionsWindow &w, const std::function<bool(const SValueRow &)> &changed)
    {
        // The checks are EXPECTs, so one run names every row that is wrong. The predicate is
        // called twice per row and must give the same answer both times.
        for (const SValueRow &row : ValueRows()) {
            const QVariant expected = changed(row) ? row.changedValue : row.defaultValue;
            EXPECT_EQ(row.read(w), expected) << row.key << (changed(row) ? " (changed)" : " (default)");
        }
    }

    // Changes the controls only; nothing reaches the file before an apply. Setting them can bring
    // up a message box, so a test that checks the messages afterwards clears m_Messages first.
    static void ChangeEveryValue(OrvOptionsWindow &w)
    {
        for (const SValueRow &row : ValueRows())
            row.set(w, row.changedValue);
    }

    // GoogleTest makes a new fixture object for each test, so every test starts with an empty home
    // and thus without an options file.
    QTemporaryDir m_Home;
    // Answers every message box that comes up while the dialog works, as a
    // user pressing its button would, and keeps its text.
    TestMessageBoxes::CMessageBoxAnswerer m_Messages{[](QMessageBox *box) { box->reject(); }};

private:
    // The fields from here on hold what SetUp found and TearDown puts back; the tests themselves
    // do not use them.
    bool m_bHadHome = false;
    QByteArray m_OldHome;
    QString m_OldTranslations;
    QString m_OldLocale;
    int m_iForceMode = 0;
    int m_iCompression = 0;
    float m_fGamma = 0.0f;
    int m_iTimeLine = 0;
    int m_iLoopstep = 0;
    float m_fKernelExponent = 0.0f;
    int m_iTM3d = 0;
    float m_fLuminance[3] = {};
    SSeriesSettings m_SeriesSettings;
};

// --- The options file -----------------------------------------------------

using OptionsFile = OptionsValuesTest;

TEST_F(OptionsFile, FirstStartWritesEveryKeyWithItsDefault)
{
    // With a file already present this would not be a first start, and the defaults checked below
    // could come from that file.
    ASSERT_FALSE(QFileInfo::exists(OrvOptionsWindow::OptionsFilePath()));
    const auto window = MakeWindow();

    // Texts as the file holds them; numbers compared as numbers.
    struct SKey
    {
        const char *key;
        QString text;
        // Set where the same number may be written in more than one way. Such values are compared
        // within 1e-6: 2.2 taken through a float becomes 2.20000005, which still passes.
        bool number;
    };
    // The flags have two stored forms. OpenCL/activated and ToolTips/enabled hold a Qt check
    // state, where 2 is checked, while the others hold true or false. The JPEG quality is written
    // by QString::number with six significant digits as 0.944444, about 4e-7 below the exact
    // fraction and so within the tolerance.
    const SKey keys[] = {
        {"paths/projects", "", false},
        {"paths/series", "", false},
        {"paths/single", "", false},
        {"paths/results", "", false},
        {"paths/presets", "", false},
        {"external/useoriginalpath", "true", false},
        {"external/saveformat", "2", false},
        {"external/editor", "", false},
        {"external/editor_cs6", "", false},
        {"external/editor_lr4", "", false},
        {"external/editor_ele11", "", false},
        {"external/index", "0", false},
        {"external/exportprefix", "", false},
        {"external/exportsuffix", "Acutix", false},
        {"gamma/value", "2.2", true},
        {"gamma/view", "false", false},
        {"OpenCL/activated", "2", false},
        {"compression/level", "0.2", true},
        {"compression/undosave", "true", false},
        {"compression/undoamountindex", "5", false},
        {"compression/undosafetymem", "49", true},
        {"ToolTips/enabled", "2", false},
        {"fileformat/m_pFFjpgQualitySlider", QString::number((95.0 - 10.0) / 90.0), true},
        {"fileformat/m_pFFjpgProgressiveCheckBox", "false", false},
        {"fileformat/m_pFFjpgOptimizeCheckBox", "false", false},
        {"fileformat/m_pFFtifCompressionComboBox", "3", false},
        {"fileformat/m_pFFpngCompressionComboBox", "2", false},
        {"fileformat/m_pFFpngInterlaceCheckBox", "false", false},
        {"automatics/m_pAutoFirstImageComboBox", "1", false},
        {"automatics/m_pAutoSafeBoxCheckBox", "true", false},
        {"automatics/m_pAutoUndoRAWCheckBox", "false", false},
        {"automatics/m_pAutoUndoHDRpaintCheckBox", "false", false},
        {"automatics/m_pAutoUndoStencilCheckBox", "false", false},
        {"automatics/m_pAutoUndoSelectivePaintCheckBox", "false", false},
        {"automatics/m_pAutoRawDevOnImportCheckBox", "true", false},
        {"automatics/m_pAutoPOIFullsizeCheckBox", "false", false},
        {"automatics/m_pBatchRecsursiveCheckBox", "false", false},
        {"automatics/m_pBatchAutoLoadCheckBox", "false", false},
    };

    const CIniFile ini = StoredFile();
    // An equal count, together with the lookup of each listed key below, also rules out that the
    // file holds a key that is not listed.
    EXPECT_EQ(ini.Keys().size(), static_cast<qsizetype>(std::size(keys)));
    for (const SKey &k : keys) {
        const QString key = QString::fromLatin1(k.key);
        ASSERT_TRUE(ini.Contains(key)) << k.key;
        const QString stored = ini.Value(key).toString();
        if (k.number)
            EXPECT_NEAR(stored.toDouble(), k.text.toDouble(), 1e-6) << k.key << " holds " << stored.toStdString();
        else
            EXPECT_EQ(stored, k.text) << k.key;
    }

    // Every value was handed on once, and no message came up.
    EXPECT_EQ(MP_UI_GetCompressionLevel(), 1);
    // 0 leaves the engine free to use OpenCL, in line with the default of OpenCL/activated; 1
    // would mean the CPU.
    EXPECT_EQ(MP_UI_GetCalcForceMode(), 0);
    EXPECT_NEAR(MP_UI_GetHDRGammaValue(), 2.2f, 1e-6f);
    EXPECT_EQ(MP_UI_GetSaveTimeLineMode(), 1);
    // Worker threads find the weights of the preset "Linear" and no gamma
    // view.
    const SSeriesSettings published = SeriesSettings();
    // The snapshot holds the slider positions as fractions, 33 percent as 0.33. They add up to
    // 0.99 and are not divided by their sum, unlike the weights the engine gets.
    EXPECT_TRUE(published.luminanceSlidersSet);
    EXPECT_NEAR(published.luminanceRed, 0.33f, 1e-5f);
    EXPECT_NEAR(published.luminanceGreen, 0.33f, 1e-5f);
    EXPECT_NEAR(published.luminanceBlue, 0.33f, 1e-5f);
    EXPECT_FALSE(published.gammaView);
    EXPECT_TRUE(m_Messages.Texts().isEmpty()) << m_Messages.Texts().join('\n').toStdString();
    ExpectValues(*window, [](const SValueRow &) { return false; });
}

TEST_F(OptionsFile, EveryKeyRoundTripsThroughANewDialog)
{
    {
        // The block ends the first dialog before the second one starts, so the second can take the
        // changed values only from the file.
        const auto window = MakeWindow();
        ChangeEveryValue(*window);
        m_Messages.Clear(); // the user was warned about the safety questions
        window->applyClicked();
        EXPECT_TRUE(window->m_bApplied);
        EXPECT_FALSE(window->m_pApplyButton->isEnabled());
        // The user's choice of the CPU reaches the engine.
        EXPECT_EQ(MP_UI_GetCalcForceMode(), 1);
        EXPECT_EQ(MP_UI_GetCompressionLevel(), 4);
        EXPECT_EQ(MP_UI_GetSaveTimeLineMode(), 0);
    }
    // A key that another version wrote goes with the next write.
    const QByteArray written = OptionsFileBytes();
    // The foreign section is added behind the dialog's own output, and that output is kept. After
    // the next start the file must equal it byte for byte, which shows both that the key is gone
    // and that writing the same values gives the same file.
    WriteOptionsFile(written + "[other]\nkey=from another version\n");

    // A new start: the engine is free to use OpenCL again, and the stored
    // choice against it is honoured all the same.
    MP_UI_SetCalcForceMode(0);
    // 0 is neither the default level 1 nor the stored level 4, so the 4 found below must have been
    // handed over by the new dialog.
    MP_UI_SetCompressionLevel(0);
    const auto window = MakeWindow();
    ExpectValues(*window, [](const SValueRow &) { return true; });
    EXPECT_EQ(MP_UI_GetCalcForceMode(), 1);
    EXPECT_EQ(MP_UI_GetCompressionLevel(), 4);
    EXPECT_NEAR(MP_UI_GetHDRGammaValue(), 3.7f, 1e-6f);
    EXPECT_TRUE(SeriesSettings().gammaView);

    // Reading the stored safety-question choice (off) asked nothing.
    EXPECT_TRUE(m_Messages.Texts().isEmpty()) << m_Messages.Texts().join('\n').toStdString();
    EXPECT_FALSE(StoredFile().Contains(QStringLiteral("other/key")));
    // The second dialog was never applied, so it is the start itself that wrote the file anew.
    EXPECT_EQ(OptionsFileBytes(), written);
}

TEST_F(OptionsFile, DamagedFileFallsBackToDefaultsWithAMessage)
{
    struct SCase
    {
        // Also gives the folder its name, with spaces turned into underscores, so the names must
        // differ from one another.
        const char *name;
        QByteArray content;
        // Empty where the file has no recognisable key; then only the path of the file is looked
        // for in the message.
        QStringList damagedKeys; // named in the message
    };
    // Each value parses as ini text but does not fit its control: 7 is no check state, 7.5 is no
    // fraction between 0 and 1, and external programs run from 0 to 3. An unquoted comma makes
    // QSettings read a list, so "a, b" is no single path, whereas the path with a comma in
    // ValueRows must survive because the dialog wrote it itself.
    const SCase cases[] = {
        {"garbage", QByteArray("\x01\x02") + "\xff\xfe garbage ]]][[[\nno pairs here\n\n{}\n", {}},
        {"combo index 99", "[fileformat]\nm_pFFtifCompressionComboBox=99\n",
         {"fileformat/m_pFFtifCompressionComboBox"}},
        {"combo index -1", "[compression]\nundoamountindex=-1\n[external]\nsaveformat=-1\n",
         {"compression/undoamountindex", "external/saveformat"}},
        {"words for numbers", "[gamma]\nvalue=abc\n[compression]\nlevel=hoch\nundosafetymem=viel\n",
         {"gamma/value", "compression/level", "compression/undosafetymem"}},
        {"words for flags and states",
         "[automatics]\nm_pAutoSafeBoxCheckBox=vielleicht\n[ToolTips]\nenabled=7\n[OpenCL]\nactivated=ja\n",
         {"automatics/m_pAutoSafeBoxCheckBox", "ToolTips/enabled", "OpenCL/activated"}},
        {"lists for single values", "[automatics]\nm_pAutoRawDevOnImportCheckBox=true, false\n[paths]\nseries=a, b\n",
         {"automatics/m_pAutoRawDevOnImportCheckBox", "paths/series"}},
        {"fraction beyond its range", "[fileformat]\nm_pFFjpgQualitySlider=7.5\n",
         {"fileformat/m_pFFjpgQualitySlider"}},
        {"external program out of range", "[external]\nindex=7\n", {"external/index"}},
        {"external program negative", "[external]\nindex=-1\n", {"external/index"}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A home of its own for each case keeps the file that the previous dialog repaired out of
        // this one.
        FreshHome(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        WriteOptionsFile(c.content);
        m_Messages.Clear();

        const auto window = MakeWindow();
        ExpectValues(*window, [](const SValueRow &) { return false; });
        // Two or three damaged keys still give a single message. This is an ASSERT because first()
        // must not be called on an empty list.
        ASSERT_EQ(m_Messages.Texts().size(), 1) << m_Messages.Texts().join('\n').toStdString();
        const QString message = m_Messages.Texts().first();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(OrvOptionsWindow::OptionsFilePath())))
            << message.toStdString();
        for (const QString &key : c.damagedKeys)
            EXPECT_TRUE(message.contains(key)) << key.toStdString() << " not in " << message.toStdString();

        // The file is written anew with the defaults; no -1 is stored.
        const CIniFile ini = StoredFile();
        // Reading the file back shows that the defaults replaced the bad values on disk too, so
        // the next start would not complain again.
        EXPECT_EQ(ini.Value(QStringLiteral("fileformat/m_pFFtifCompressionComboBox")).toString(), QStringLiteral("3"));
        EXPECT_EQ(ini.Value(QStringLiteral("compression/undoamountindex")).toString(), QStringLiteral("5"));
        EXPECT_EQ(ini.Value(QStringLiteral("external/saveformat")).toString(), QStringLiteral("2"));
        EXPECT_EQ(ini.Value(QStringLiteral("external/index")).toString(), QStringLiteral("0"));
        EXPECT_EQ(MP_UI_GetCompressionLevel(), 1);
    }
}

TEST_F(OptionsFile, HostileOrUnreadableFileDoesNotStopTheStart)
{
    // A value QSettings would decode without limit is left out unread.
    WriteOptionsFile("[paths]\nprojects=" + testsupport::NestedVariantLists() + "\nresults=/data/results\n");
    {
        // Only the damaged key is dropped: the results path stands behind it in the same section
        // and must still be read.
        const auto window = MakeWindow();
        EXPECT_EQ(window->m_pPathLineEdit[OrvOptionsWindow::PATH_PROJECTS]->text(), QString());
        EXPECT_EQ(window->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->text(), QStringLiteral("/data/results"));
    }
    EXPECT_LT(QFileInfo(OrvOptionsWindow::OptionsFilePath()).size(), 4096);

    // A folder in place of the file can be neither read nor replaced: both
    // are reported, and every value keeps its default.
    FreshHome(QStringLiteral("folder"));
    // Making a folder under the file's own name lets both opening and replacing it fail, without
    // depending on file permissions.
    ASSERT_TRUE(QDir().mkpath(OrvOptionsWindow::OptionsFilePath()));
    m_Messages.Clear();
    const auto window = MakeWindow();
    ExpectValues(*window, [](const SValueRow &) { return false; });
    // The read is reported first and the write last. Further messages in between are allowed,
    // hence the lower bound.
    ASSERT_GE(m_Messages.Texts().size(), 2);
    EXPECT_TRUE(m_Messages.Texts().first().contains(QStringLiteral("beschädigt")));
    EXPECT_TRUE(m_Messages.Texts().last().contains(QStringLiteral("nicht gespeichert")));
    EXPECT_TRUE(QFileInfo(OrvOptionsWindow::OptionsFilePath()).isDir());
}

TEST_F(OptionsFile, FailedWriteIsReportedAndKeepsTheOldFile)
{
    const auto window = MakeWindow();
    const QByteArray before = OptionsFileBytes();
    ASSERT_FALSE(before.isEmpty());

    // The new content is complete when the write fails at the last step:
    // the staged file goes before it can replace the old one.
    QByteArray staged;
    {
        // The hook runs once the staged file is written but before it replaces options.ini. It
        // lasts as long as this object, so the apply after the block meets no fault.
        const auto fault = CStagedFileFault::ChangeStaged(
            [&staged](const QString &name) {
                // The copy is taken before the file is removed; it is the only proof that the new
                // content had been written in full.
                QFile file(name);
                if (file.open(QIODevice::ReadOnly))
                    staged = file.readAll();
                QFile::remove(name);
            },
            QStringLiteral("options.ini"));
        window->m_pPathLineEdit[OrvOptionsWindow::PATH_RESULTS]->setText(QStringLiteral("/data/new results"));
        // Enabled by hand, so the later check that the button is still enabled holds whether or
        // not setText enables it.
        window->m_pApplyButton->setEnabled(true);
        m_Messages.Clear();
        window->applyClicked();
    }

    EXPECT_TRUE(staged.contains("/data/new results"));
    EXPECT_EQ(OptionsFileBytes(), before);
    ASSERT_EQ(m_Messages.Texts().size(), 1);
    EXPECT_TRUE(m_Messages.Texts().first().contains(QStringLiteral("nicht gespeichert")));
    // The change is still unsaved, so the button stays available for another try; only the
    // successful apply further down disables it.
    EXPECT_TRUE(window->m_pApplyButton->isEnabled());
    // No staging file is left behind.
    const QStringList files = QDir(QFileInfo(OrvOptionsWindow::OptionsFilePath()).absolutePath())
                                  .entryList(QStringList() << QStringLiteral("options.ini*"), QDir::Files);
    // The pattern also matches names that merely begin with options.ini, so a leftover with a
    // suffix would appear in this list.
    EXPECT_EQ(files, QStringList() << QStringLiteral("options.ini"));

    // Once the disk takes it again, the same apply succeeds.
    window->applyClicked();
    EXPECT_EQ(StoredFile().Value(QStringLiteral("paths/results")).toString(), QStringLiteral("/data/new results"));
    EXPECT_FALSE(window->m_pApplyButton->isEnabled());
}

// --- Defaults, cancel, confirm ----------------------------------------------

using OptionsDefaults = OptionsValuesTest;

TEST_F(OptionsDefaults, ResetButtonResetsExactlyTheGroupOfTheVisibleTab)
{
    // Tab index and the group of defaults its page holds.
    const std::pair<int, int> tabs[] = {{0, 1}, {1, 2}, {2, 4}, {3, 5}};
    // Each tab gets a new dialog. As no round applies anything, the file keeps its defaults and
    // every dialog starts from the same values.
    for (const auto &[tab, group] : tabs) {
        SCOPED_TRACE(testing::Message() << "tab " << tab);
        const auto window = MakeWindow();
        ChangeEveryValue(*window);
        const QByteArray stored = OptionsFileBytes();

        window->show();
        // The tab is chosen after show(), because showing the dialog goes back to the first tab.
        window->m_pTabWidget->setCurrentIndex(tab);
        window->defaultClicked();

        // A plain copy, since a structured binding cannot be captured by a lambda before C++20.
        const int resetGroup = group;
        // For tab 2, group 4 is reset: the JPEG quality goes from 60 back to 95, while the gamma
        // value of group 1 stays at 3.7. The tooltip flag has group 0 and stays changed in every
        // round.
        ExpectValues(*window, [resetGroup](const SValueRow &row) { return row.group != resetGroup; });
        // Nothing is written until apply.
        EXPECT_EQ(OptionsFileBytes(), stored);
        window->hide();
    }
}

TEST_F(OptionsDefaults, CancelRestoresWhatTheFileHolds)
{
    const auto window = MakeWindow();
    window->show();
    ChangeEveryValue(*window);
    // The level takes effect at once, as a move of the slider does.
    window->CompressionLevelChanged();
    // Shows that the engine really left the stored level; without this, the check for 1 after the
    // cancel would prove nothing.
    EXPECT_EQ(MP_UI_GetCompressionLevel(), 4);
    m_Messages.Clear();

    window->cancelClicked();
    EXPECT_FALSE(window->isVisible());
    // This dialog was never applied, so the file still holds the defaults of the first start, and
    // those are what cancel brings back.
    ExpectValues(*window, [](const SValueRow &) { return false; });
    // The stored level is handed to the engine again.
    EXPECT_EQ(MP_UI_GetCompressionLevel(), 1);
    // Going back to the stored safety-question choice and language asks
    // nothing.
    EXPECT_TRUE(m_Messages.Texts().isEmpty()) << m_Messages.Texts().join('\n').toStdString();
}

TEST_F(OptionsDefaults, ShowingClearsTheAppliedFlagAndConfirmApplies)
{
    const auto window = MakeWindow();
    // Flag and tab are set to what show() must undo; in a new dialog they might already have the
    // expected values.
    window->m_bApplied = true;
    window->m_pTabWidget->setCurrentIndex(3);
    window->show();
    EXPECT_FALSE(window->m_bApplied);
    EXPECT_EQ(window->m_pTabWidget->currentIndex(), 0);
    EXPECT_FALSE(window->m_pApplyButton->isEnabled());

    window->m_pFFtifCompressionComboBox->setCurrentIndex(0);
    // A combo box without a current item stores its default, never -1.
    window->m_pUndoMaxAmount->setCurrentIndex(-1);
    // Confirm does the work of an apply and then hides the dialog, so both choices made above must
    // be in the file afterwards.
    window->confirmClicked();
    EXPECT_TRUE(window->m_bApplied);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(StoredFile().Value(QStringLiteral("fileformat/m_pFFtifCompressionComboBox")).toString(),
              QStringLiteral("0"));
    EXPECT_EQ(StoredFile().Value(QStringLiteral("compression/undoamountindex")).toString(), QStringLiteral("5"));

    // The dialog is shown once more because confirm has hidden it; CloseControlled would otherwise
    // have nothing visible to close.
    window->show();
    ASSERT_TRUE(window->isVisible());
    window->CloseControlled();
    EXPECT_FALSE(window->isVisible());
}

// --- Accessors --------------------------------------------------------------

using OptionsAccessors = OptionsValuesTest;

TEST_F(OptionsAccessors, GetPathGivesAnExistingFolderOrNothing)
{
    const auto window = MakeWindow();
    const QString existing = m_Home.path() + QStringLiteral("/existing");
    const QString deleted = m_Home.path() + QStringLiteral("/deleted");
    const QString file = m_Home.path() + QStringLiteral("/a file");
    ASSERT_TRUE(QDir().mkpath(existing));
    ASSERT_TRUE(QDir().mkpath(deleted));
    // Created and removed again, so the path is well formed and its parent exists, but the folder
    // itself does not.
    ASSERT_TRUE(QDir(deleted).removeRecursively());
    {
        // Opening for writing creates an empty file, and the end of the block closes it. It stands
        // for a path that exists but is no folder.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // An empty text stays empty, which tells the caller that no folder was chosen. A text that
    // names no existing folder gives the program's current folder instead.
    const struct
    {
        OrvOptionsWindow::EPaths kind;
        QString text;
        QString expected;
    } cases[] = {
        {OrvOptionsWindow::PATH_RESULTS, existing, existing},
        {OrvOptionsWindow::PATH_RESULTS, deleted, QDir::currentPath()},
        {OrvOptionsWindow::PATH_RESULTS, QString(), QString()},
        {OrvOptionsWindow::PATH_PROJECTS, file, QDir::currentPath()},
        {OrvOptionsWindow::PATH_PRESETS, existing, existing},
        {OrvOptionsWindow::PATH_SERIES, QString(), QString()},
    };
    for (const auto &c : cases) {
        window->m_pPathLineEdit[c.kind]->setText(c.text);
        EXPECT_EQ(window->GetPath(c.kind), c.expected) << c.text.toStdString();
    }
}

TEST_F(OptionsAccessors, SetExternalCheckboxByIndexChoosesOneEntry)
{
    const auto window = MakeWindow();
    // Each entry gets a text of its own, so the lookup at the end shows which one is used and not
    // merely that one is.
    for (int i = 0; i < OrvOptionsWindow::EXTERNAL_COUNT; ++i)
        window->m_pExternalLineEdit[i]->setText(QStringLiteral("program %1").arg(i));
    ASSERT_EQ(window->m_uiExternalIndex, 0u);

    const struct
    {
        unsigned int entry;
        uint32_t chosen; // afterwards
    } cases[] = {{4, 0}, {0xFFFFFFFFu, 0}, {2, 2}, {0, 0}, {3, 3}, {4, 3}};
    // The cases build on each other, because the choice carries over. Entry 4 is one past the end
    // and changes nothing: the first time 0 stays chosen, the last time 3 does, so the call keeps
    // the old choice and does not fall back to 0.
    for (const auto &c : cases) {
        window->SetExternalCheckboxByIndex(c.entry);
        EXPECT_EQ(window->m_uiExternalIndex, c.chosen) << c.entry;
        // Exactly one box may be checked, also after a refused entry.
        for (uint32_t i = 0; i < OrvOptionsWindow::EXTERNAL_COUNT; ++i)
            EXPECT_EQ(window->m_pExternalCheckBox[i]->isChecked(), i == c.chosen) << c.entry << " entry " << i;
        EXPECT_EQ(window->GetExternal(static_cast<OrvOptionsWindow::EExternals>(window->m_uiExternalIndex)),
                  QStringLiteral("program %1").arg(c.chosen));
    }
}

// Weights become whole percents limited to 0 to 100, and the engine gets those percents divided by
// their sum. For 1.5, -0.2 and 0.5 the sliders stand at 100, 0 and 50, and the engine gets
// 100/150, 0 and 50/150. For 0.299 it gets 0.30, since the rounded slider counts and not the
// input.
TEST_F(OptionsAccessors, LuminanceWeightsReachTheSlidersTheEngineAndTheSnapshot)
{
    const auto window = MakeWindow();
    const struct
    {
        float red, green, blue;
        int sliders[3];  // percent
        float engine[3]; // the weights divided by their sum
    } cases[] = {
        {0.299f, 0.587f, 0.114f, {30, 59, 11}, {0.30f, 0.59f, 0.11f}},
        {1.5f, -0.2f, 0.5f, {100, 0, 50}, {100.0f / 150.0f, 0.0f, 50.0f / 150.0f}},
        {0.3333f, 0.3333f, 0.3333f, {33, 33, 33}, {1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.red << ", " << c.green << ", " << c.blue);
        window->SetLuminanceRGBSliderValues(c.red, c.green, c.blue);
        EXPECT_EQ(window->m_pLuminanceRSlider->GetValueInt(), c.sliders[0]);
        EXPECT_EQ(window->m_pLuminanceGSlider->GetValueInt(), c.sliders[1]);
        EXPECT_EQ(window->m_pLuminanceBSlider->GetValueInt(), c.sliders[2]);
        float r = 0, g = 0, b = 0;
        MP_UI_GetLuminanzConvRGB(&r, &g, &b);
        EXPECT_NEAR(r, c.engine[0], 1e-5f);
        EXPECT_NEAR(g, c.engine[1], 1e-5f);
        EXPECT_NEAR(b, c.engine[2], 1e-5f);
        const SSeriesSettings published = SeriesSettings();
        EXPECT_TRUE(published.luminanceSlidersSet);
        // The snapshot keeps the undivided fractions: the second case publishes 1.0, 0 and 0.5,
        // although the engine holds 2/3, 0 and 1/3.
        EXPECT_NEAR(published.luminanceRed, c.sliders[0] / 100.0f, 1e-5f);
        EXPECT_NEAR(published.luminanceGreen, c.sliders[1] / 100.0f, 1e-5f);
        EXPECT_NEAR(published.luminanceBlue, c.sliders[2] / 100.0f, 1e-5f);
    }
}

TEST_F(OptionsAccessors, WorkerThreadHandsThePublishedWeightsWithoutReadingTheSliders)
{
    const auto window = MakeWindow();
    // Publishes 0.2, 0.3 and 0.5. From here on the snapshot, the sliders and the engine are given
    // three different sets of weights, so the result shows which one the worker used.
    window->SetLuminanceRGBSliderValues(0.2f, 0.3f, 0.5f);
    // The sliders move without publishing (as a half-finished change on the
    // GUI thread would); the engine weights are overwritten.
    window->m_pLuminanceRSlider->SetValueInt(90);
    window->m_pLuminanceGSlider->SetValueInt(5);
    window->m_pLuminanceBSlider->SetValueInt(5);
    MP_UI_SetLuminanzConvRGB(1.0f, 1.0f, 1.0f);

    // Widgets may be used on the GUI thread only, so a call from another thread has to take the
    // published weights.
    std::thread worker([&window] { window->SetLuminanceRGBBySliderValues(); });
    // The join has to come before the engine is read; it also keeps the window, captured by
    // reference, alive for as long as the worker runs.
    worker.join();

    float r = 0, g = 0, b = 0;
    MP_UI_GetLuminanzConvRGB(&r, &g, &b);
    EXPECT_NEAR(r, 0.2f, 1e-5f);
    EXPECT_NEAR(g, 0.3f, 1e-5f);
    EXPECT_NEAR(b, 0.5f, 1e-5f);
    // The worker must not move the slider back to the published 20 either.
    EXPECT_EQ(window->m_pLuminanceRSlider->GetValueInt(), 90);

    // On the GUI thread the sliders are read and published.
    window->SetLuminanceRGBBySliderValues();
    // The sliders at 90, 5 and 5 add up to 100, so dividing by the sum leaves 0.9 for red, in the
    // engine as in the snapshot.
    MP_UI_GetLuminanzConvRGB(&r, &g, &b);
    EXPECT_NEAR(r, 0.9f, 1e-5f);
    EXPECT_NEAR(SeriesSettings().luminanceRed, 0.9f, 1e-5f);
}

} // namespace
