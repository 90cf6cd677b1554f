// The preset record and the preset file: construction, name rules, the
// writer's and reader's edge cases, damaged files, the installed presets.

#include "model/postprocessing.h"
#include "model/ppdefinitions.h"

#include "helper/options.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/inifile.h"
#include "engine/core/stagedfile.h"
#include "tests/support/filebytes.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/settingsfile.h"

#include "tests/model/modeltestsupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

namespace
{
// ---- helpers ---------------------------------------------------------------

SParameter Group(uint32_t type, std::initializer_list<float> values)
{
    // The values fill pfValues from index 0 and the rest keep what SParameter's construction gives
    // them. The list must not be longer than SParameter::kValueCount, as nothing here checks it.
    SParameter group;
    group.eType = type;
    int i = 0;
    for (float v : values)
        group.pfValues[i++] = v;
    return group;
}

// The id is derived from the kernel name, as the tests below expect the reader to do, so built and
// loaded operators can be compared. Type and calculation flags keep their defaults unless the
// caller sets them.
SOperator Operator(const QString &kernel, bool active, std::vector<SParameter> groups)
{
    SOperator op;
    op.strKernel = kernel;
    op.uiID = PostProcessingOperatorId(kernel);
    op.bActive = active;
    op.Parameters = std::move(groups);
    return op;
}

// Truncates, so the cases of a table can use one file name again and again. A failed ASSERT ends
// this helper only; the calling test goes on.
void WriteText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

// Field by field: the record has no comparison of its own. Values compare
// exactly, or, for values that went through a file for the first time,
// within the few units in the last place that thousandths in single
// precision cost (0.65 comes back as 0.65000004).
enum class EValues
{
    // Also right for two records of which one was saved from values that had already been read
    // from a file, since such values are whole thousandths and come back unchanged.
    eExact,
    eThroughFile,
};

void ExpectSameOperators(const QVector<SOperator> &expected, const QVector<SOperator> &actual,
                         EValues values = EValues::eExact)
{
    // Asserted and not merely expected, because the loop reads both lists by the index of the
    // first.
    ASSERT_EQ(expected.size(), actual.size());
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const SOperator &e = expected.at(i);
        const SOperator &a = actual.at(i);
        EXPECT_EQ(e.strKernel, a.strKernel);
        EXPECT_EQ(e.uiID, a.uiID);
        EXPECT_EQ(e.eType, a.eType);
        EXPECT_EQ(e.bActive, a.bActive);
        EXPECT_EQ(e.iprecalcSmooth, a.iprecalcSmooth);
        EXPECT_EQ(e.bReadBWPoint, a.bReadBWPoint);
        EXPECT_EQ(e.bCalcBW, a.bCalcBW);
        EXPECT_EQ(e.bCalcGradation, a.bCalcGradation);
        // The same precaution for the groups: with unequal counts the loop would read past the
        // shorter list.
        ASSERT_EQ(e.ParameterCount(), a.ParameterCount());
        for (int g = 0; g < e.ParameterCount(); ++g) {
            SCOPED_TRACE(g);
            EXPECT_EQ(e.Parameters[g].eType, a.Parameters[g].eType);
            // Goes over the whole array and not just the values the group's type uses, so a stray
            // value in an unused place is noticed. The ASSERTs stop at the first difference, which
            // keeps one shifted array from filling the log.
            for (int v = 0; v < SParameter::kValueCount; ++v) {
                if (values == EValues::eExact)
                    ASSERT_EQ(e.Parameters[g].pfValues[v], a.Parameters[g].pfValues[v]) << "value " << v;
                else
                    ASSERT_FLOAT_EQ(e.Parameters[g].pfValues[v], a.Parameters[g].pfValues[v]) << "value " << v;
            }
        }
    }
}

// Compares the texts, the time stamp and the preset's own path. Run values such as m_iFilmTyp and
// m_bAppend are not looked at, so tests that care about them check them on their own.
void ExpectSameHeader(const CPostProcessing &expected, const CPostProcessing &actual)
{
    EXPECT_EQ(expected.m_strDisplayName, actual.m_strDisplayName);
    EXPECT_EQ(expected.m_strCategory, actual.m_strCategory);
    EXPECT_EQ(expected.m_strSearchTag, actual.m_strSearchTag);
    EXPECT_EQ(expected.m_strSearchTagTranslated, actual.m_strSearchTagTranslated);
    EXPECT_EQ(expected.m_iTimeStamp, actual.m_iTimeStamp);
    EXPECT_EQ(expected.m_strSettingsPath, actual.m_strSettingsPath);
}

// A kernel catalogue that knows a fixed list.
class CListCatalogue : public IKernelCatalogue
{
public:
    // An empty list makes a catalogue that knows no kernel at all, which is not the same as having
    // no catalogue. ReaderEdgeCases therefore registers null for its cases without one.
    explicit CListCatalogue(QStringList kernels)
        : m_kernels(std::move(kernels))
    {
    }
    bool IsKernelInWidgetList(const QString &kernel) const override { return m_kernels.contains(kernel); }

private:
    QStringList m_kernels;
};

// Installs a catalogue while it lives.
class CCatalogueScope
{
public:
    // Registering hands back the catalogue that was in place, and the destructor puts it back.
    // Scopes may be nested as long as they end in reverse order, which local variables do. The
    // catalogue is not owned: declare it before the scope so that it outlives it.
    explicit CCatalogueScope(IKernelCatalogue *catalogue)
        : m_previous(PostProcessingSeams::RegisterKernelCatalogue(catalogue))
    {
    }
    ~CCatalogueScope() { PostProcessingSeams::RegisterKernelCatalogue(m_previous); }

private:
    IKernelCatalogue *m_previous;
};

// The operator section of a hand-made file: the seven operator keys plus
// the given parameter lines.
QByteArray OperatorSection(int index, const char *kernel, const QByteArray &groups)
{
    // The index is padded to six digits, so 2 gives [Operator_000002]. The kernel text goes in as
    // it stands, without escaping, which lets a test write escape sequences into the file. The
    // groups must bring their own line ends, or the next section header would not start a line.
    return QByteArray("[") + QString::asprintf("Operator_%06i", index).toLatin1() + "]\nKernel=" + kernel
           + "\neType=1\nbActive=true\niprecalcSmooth=0\nbReadBWPoint=false\nbCalcBW=false\nbCalcGradation=false\n"
           + groups;
}

// Ends with a line break and has no other section, so a line appended directly to it still belongs
// to [General], and an operator section can follow just as well. Several tests expect exactly this
// time stamp, name and category.
const QByteArray kHeader = "[General]\nTimeStamp=1700000000\nDisplayName=Neutral\nCategory=natural\nSearchTag=\n"
                           "VersionMajor=1\nVersionMinor=19\nVersionBuild=2653\nVersionFamily=11\n";

// A parameter group of a hand-made file.
QByteArray GroupLines(int index, int type, std::initializer_list<std::pair<int, unsigned long long>> entries,
                      int size = -1)
{
    const QByteArray name = "Parameter_" + QByteArray::number(index, 16);
    QByteArray text = name + "\\eType=" + QByteArray::number(type) + "\n";
    // The size is by default the highest entry number and not the count of entries: entries 1 and
    // 3 give a size of 3. Entries are numbered from 1, so entry 1 is pfValues[0].
    int largest = 0;
    for (const auto &[number, value] : entries) {
        text += name + "\\pfValues\\" + QByteArray::number(number) + "\\uiValue=" + QByteArray::number(value) + "\n";
        largest = std::max(largest, number);
    }
    // A size given by the caller wins over the computed one, so a test can write a size that does
    // not fit the entries. No entries give size=0.
    text += name + "\\pfValues\\size=" + QByteArray::number(size >= 0 ? size : largest) + "\n";
    return text;
}

// GoogleTest builds a new fixture for each test, so every test has a folder of its own and may use
// plain fixed file names without meeting another test's files.
class PresetFileTest : public ::testing::Test
{
protected:
    // Builds the name only; nothing is created on the disk.
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // A preset with a bit of everything, stored at path.
    CPostProcessing RichPreset(const QString &path) const
    {
        // Fills the stored fields with values that differ from the defaults, so a field lost on
        // the way shows up. Only memory is touched: the path is set, but no file exists until
        // ToSettings is called.
        CPostProcessing preset;
        preset.SetSettingsPath(path);
        preset.SetDisplayName(QStringLiteral("Weiches Licht, warm"));
        preset.SetCategory(QStringLiteral("portrait"));
        preset.m_strSearchTag = QStringLiteral("natural");
        preset.m_strSearchTagTranslated = QStringLiteral("natural");
        preset.m_iTimeStamp = 1700000000;
        // Both operators end with an eGEO group. The reader adds one where it is missing, and then
        // the group counts would no longer match after a round trip.
        SOperator tm = Operator(QStringLiteral("MP_calcPixelTMfattal"), false,
                                {Group(eSLIDER, {0.5f}), Group(eSLIDER, {0.65f}), Group(eSLIDER, {0.25f}),
                                 Group(eSLIDER, {0.5f}), Group(eSLIDER, {}),
                                 Group(eSPLINE, {0, 1, 0.2f, 1, 0.4f, 1, 0.6f, 1, 0.8f, 1, 1, 1}),
                                 Group(eCOMBO, {0, 100}), Group(eGEO, {})});
        tm.eType = 0;
        tm.bCalcGradation = true;
        // Set the other way round from the first operator in type and activity, with other flags
        // on, so values taken from the wrong operator do not go unnoticed.
        SOperator sharpen = Operator(QStringLiteral("MP_calcPixelGradientSharpen"), true,
                                     {Group(eSLIDER, {0.5f}), Group(eSLIDER, {0.75f}), Group(eSLIDER, {0.5f}),
                                      Group(eSLIDER, {0.75f}), Group(eSLIDER, {0.75f}), Group(eSLIDER, {0.5f}),
                                      Group(eCOMBO, {3, 80}), Group(eGEO, {1, 0.25f, 0.25f, 0.5f, 2, 1, 0.5f, 0.5f})});
        sharpen.eType = 1;
        sharpen.iprecalcSmooth = 1;
        sharpen.bReadBWPoint = true;
        sharpen.bCalcBW = true;
        preset.m_Operators = {tm, sharpen};
        return preset;
    }

    QTemporaryDir m_dir;
};

} // namespace

// ---- the record -------------------------------------------------------------

TEST(PresetRecord, ConstructionGivesTheDocumentedDefaults)
{
    const CPostProcessing preset;
    EXPECT_TRUE(preset.m_Operators.isEmpty());
    EXPECT_TRUE(preset.m_strDisplayName.isEmpty());
    EXPECT_TRUE(preset.m_strCategory.isEmpty());
    EXPECT_TRUE(preset.m_strSettingsPath.isEmpty());
    EXPECT_TRUE(preset.m_strSearchTag.isEmpty());
    EXPECT_TRUE(preset.m_strSearchTagTranslated.isEmpty());
    EXPECT_FALSE(preset.m_bAppend);
    EXPECT_FALSE(preset.m_bForceRecalculation);
    EXPECT_FALSE(preset.m_bParametersChanged);
    EXPECT_FALSE(preset.m_bNoPresetChange);
    EXPECT_EQ(preset.m_iTimeStamp, 0);
    EXPECT_EQ(preset.GetGreyScaleColor(), 0.0f);
    EXPECT_EQ(preset.GetGreyScaleSaturation(), 0.0f);
    EXPECT_EQ(preset.m_iStructureType, 0);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(preset.m_fStructureValues[i], 1.0f) << i;
    // 16777215 is 0xFFFFFF, all 24 colour bits set.
    for (int colour : preset.m_iStructureColors)
        EXPECT_EQ(colour, 16777215);
    EXPECT_FALSE(preset.m_bStructureSwitch);
    EXPECT_EQ(preset.m_iFilmTyp, 0);
    EXPECT_EQ(preset.m_pAccordingExposureSeries, nullptr);
}

TEST(PresetRecord, SettersStoreWhatTheyAreGiven)
{
    CPostProcessing preset;
    // The arguments within each array differ from one another, so two that were swapped would be
    // seen at the ends of the arrays checked below. Exact comparison is right, as the floats are
    // stored without any arithmetic.
    preset.SetStructureData(3, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, true, 1, 2, 3, 0x102030);
    preset.SetGreyScaleColor(0.25f);
    preset.SetGreyScaleSaturation(0.75f);
    preset.SetFilmTyp(4);
    EXPECT_EQ(preset.m_iStructureType, 3);
    EXPECT_EQ(preset.m_fStructureValues[0], 0.1f);
    EXPECT_EQ(preset.m_fStructureValues[4], 0.5f);
    EXPECT_TRUE(preset.m_bStructureSwitch);
    EXPECT_EQ(preset.m_iStructureColors[0], 1);
    EXPECT_EQ(preset.m_iStructureColors[3], 0x102030);
    EXPECT_EQ(preset.GetGreyScaleColor(), 0.25f);
    EXPECT_EQ(preset.GetGreyScaleSaturation(), 0.75f);
    EXPECT_EQ(preset.m_iFilmTyp, 4);
}

TEST(PresetRecord, GroupNamesByIndex)
{
    // Only 0 to 15 have a name, made with a single lower-case hex digit; anything outside gives an
    // empty string. One digit is also what keeps the sort order checked below: '9' comes before
    // 'a', whereas a name such as Parameter_10 would sort before Parameter_2.
    const struct
    {
        int index;
        const char *name;
    } cases[] = {
        {-1, ""},           {0, "Parameter_0"},  {9, "Parameter_9"}, {10, "Parameter_a"},
        {11, "Parameter_b"}, {15, "Parameter_f"}, {16, ""},          {17, ""},
        {1000, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CPostProcessing::GetGroupNameByIndex(c.index), QString::fromLatin1(c.name)) << c.index;
    // The reader relies on the names sorting in index order.
    for (int i = 1; i < 16; ++i)
        EXPECT_LT(CPostProcessing::GetGroupNameByIndex(i - 1), CPostProcessing::GetGroupNameByIndex(i)) << i;
}

TEST(PresetRecord, LayerIconIndex)
{
    CPostProcessing preset;
    preset.m_Operators = {
        Operator("A", true, {}),                                                      // no groups
        Operator("B", true, {Group(eSLIDER, {0.5f}), Group(eGEO, {})}),               // no layer group
        Operator("C", true, {Group(eCOMBO, {0, 100}), Group(eGEO, {})}),              // normal
        Operator("D", true, {Group(eCOMBO, {3, 100})}),                               // another mode
        Operator("E", true, {Group(eCOMBO, {3, 100}), Group(eCOMBO, {0.9f, 100})}),   // the last decides, truncated
    };
    // A row outside the stack and an operator without an eCOMBO group both give 4. Otherwise the
    // first value of the last such group is cut to a whole number: 0 gives icon 0, any other mode
    // tried here gives 1. Row 4 has mode 3 first and 0.9 last; 0.9 becomes 0, so its icon is 0.
    const struct
    {
        int row;
        int icon;
    } cases[] = {{-1, 4}, {0, 4}, {1, 4}, {2, 0}, {3, 1}, {4, 0}, {5, 4}, {1000, 4}};
    for (const auto &c : cases)
        EXPECT_EQ(preset.GetLayerIconIndex(c.row), c.icon) << "row " << c.row;
}

TEST(PresetRecord, OperatorIdIsTheSeedZeroHashOfTheKernel)
{
    const QString kernel = QStringLiteral("MP_calcPixelGradientSharpen");
    // Qt may seed its hashes differently in each process. The fixed seed of 0 keeps the id of a
    // kernel the same from run to run, and the cast keeps its low 32 bits.
    EXPECT_EQ(PostProcessingOperatorId(kernel), static_cast<uint32_t>(qHash(kernel, 0)));
    EXPECT_NE(PostProcessingOperatorId(kernel), PostProcessingOperatorId(QStringLiteral("MP_calcPixelTMfattal")));
}

TEST(PresetRecord, ExecutorSeamFallsBackToTheDefault)
{
    // Here just to have an address that differs from the default executor's. The kernel call is
    // implemented because the interface asks for it; the test does not run it.
    struct CNoExecutor : IKernelExecutor
    {
        int executeKernel(const char *, unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned,
                          MP_Params *, int, float, float, bool, bool) override
        {
            return 7;
        }
    } fake;
    // The fake lives on the stack, so it must be unregistered before the test ends. The call below
    // with nullptr does that and is at the same time what is being tested.
    IKernelExecutor *previous = PostProcessingSeams::RegisterExecutor(&fake);
    EXPECT_EQ(PostProcessingSeams::Executor(), &fake);
    // Registering returns the executor that was replaced, and null means the default one, so the
    // seam still hands out an executor afterwards.
    EXPECT_EQ(PostProcessingSeams::RegisterExecutor(nullptr), &fake);
    EXPECT_EQ(PostProcessingSeams::Executor(), PostProcessingSeams::DefaultExecutor());
    // After the null registration the default is already in place; only another earlier executor
    // has to be put back.
    if (previous != PostProcessingSeams::DefaultExecutor())
        PostProcessingSeams::RegisterExecutor(previous);
}

namespace
{
// Translates two texts, as an installed translation file would.
class CFakeTranslator : public QTranslator
{
public:
    // QCoreApplication refuses to install a translator that says it is empty, and this one has no
    // file loaded.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // Context and source text are joined into one key, so the same text in another context is
        // not translated. A preset name and a category name cannot be mixed up this way.
        const QString key = QString::fromUtf8(context) + QLatin1Char('|') + QString::fromUtf8(source);
        if (key == QLatin1String("PPPreset|Weiches Licht"))
            return QStringLiteral("Soft light");
        if (key == QLatin1String("PPPresetCategory|portrait"))
            return QStringLiteral("Portrait");
        // A null string means "no translation here": Qt goes on and in the end returns the source
        // text itself.
        return QString();
    }
};

TEST(PresetRecord, DisplayNamesFollowCategoryAndLanguage)
{
    // Installing a translator needs an application object.
    EnsureCoreApplication();
    CFakeTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    COptions *options = COptions::getInstance();
    // The options are a singleton shared with other tests, so the locale is put back at the end.
    // The checks in the loop are EXPECTs for that reason: an ASSERT would leave the test before
    // the locale is restored.
    const QString savedLocale = options->m_strLocale;

    // The stored name is shown under a German locale, for the category "user" and where no
    // translation exists; otherwise the translation is shown. The category is translated on its
    // own, under de_DE too, and goes in front with a space. An empty category adds neither text
    // nor space.
    const struct
    {
        const char *category;
        const char *stored;
        const char *locale;
        const char *name;
        const char *withCategory;
    } cases[] = {
        {"portrait", "Weiches Licht", "de_DE", "Weiches Licht", "Portrait Weiches Licht"},
        {"portrait", "Weiches Licht", "en_GB", "Soft light", "Portrait Soft light"},
        {"natural", "Ohne Übersetzung", "en_GB", "Ohne Übersetzung", "natural Ohne Übersetzung"},
        {"user", "Weiches Licht", "en_GB", "Weiches Licht", "user Weiches Licht"},
        {"", "Weiches Licht", "en_GB", "Soft light", "Soft light"},
        {"", "Weiches Licht", "de_DE", "Weiches Licht", "Weiches Licht"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.category) + " / " + c.locale);
        options->m_strLocale = QString::fromLatin1(c.locale);
        CPostProcessing preset;
        preset.SetCategory(QString::fromUtf8(c.category));
        preset.SetDisplayName(QString::fromUtf8(c.stored));
        EXPECT_EQ(preset.GetDisplayName(), QString::fromUtf8(c.name));
        EXPECT_EQ(preset.GetDisplayNameWithCategory(), QString::fromUtf8(c.withCategory));
    }
    options->m_strLocale = savedLocale;
    QCoreApplication::removeTranslator(&translator);
}

// ---- values and arrays -------------------------------------------------------

TEST(PresetFileValues, ThousandthsTruncatedAndClamped)
{
    // The fraction of a thousandth is dropped and not rounded: 0.6559 gives 655. Negative values
    // and NaN give 0, values too large for 32 bits give 4294967295. For 4294967.0 the exact
    // product 4294967000 has no single-precision form; floats of that size are 256 apart, and the
    // nearest is 4294967040.
    const struct
    {
        float value;
        uint32_t stored;
    } cases[] = {
        {0.0f, 0u},
        {0.6559f, 655u},
        {1.0f, 1000u},
        {100.0f, 100000u},
        {0.0009f, 0u},
        {-0.5f, 0u},
        {-std::numeric_limits<float>::infinity(), 0u},
        {std::numeric_limits<float>::quiet_NaN(), 0u},
        {4294967.0f, 4294967040u}, // the float nearest below the limit
        {4294967.295f, 4294967295u},
        {5.0e6f, 4294967295u},
        {std::numeric_limits<float>::infinity(), 4294967295u},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PostProcessingFile::ToFileValue(c.value), c.stored) << c.value;
}

// Zeros are left out of the file and the size is the highest non-zero index plus one, so 0.5, 0,
// 0.25 gives entries 1 and 3 and a size of 3. The value in memory decides, not the stored number:
// 0.0001 is stored as 0 and still has its entry.
TEST_F(PresetFileTest, SparseArraysAndTheirReadBack)
{
    const struct
    {
        const char *what;
        std::vector<std::pair<int, float>> values; // index, value
        int size;
        std::vector<int> entries; // file numbering
    } cases[] = {
        {"all zero", {}, 0, {}},
        {"gap in the middle", {{0, 0.5f}, {2, 0.25f}}, 3, {1, 3}},
        {"last value only", {{255, 0.001f}}, 256, {256}},
        {"tiny value keeps its place", {{0, 0.0001f}}, 1, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SParameter group;
        group.eType = eGEO;
        for (const auto &[index, value] : c.values)
            group.pfValues[index] = value;
        CPostProcessing preset;
        preset.SetSettingsPath(Path("sparse.ini"));
        preset.m_Operators = {Operator("MP_calcPixelGradientSharpen", true, {group})};
        ASSERT_TRUE(preset.ToSettings(false));

        CIniFile file;
        ASSERT_TRUE(file.Read(preset.m_strSettingsPath));
        const QString prefix = QStringLiteral("Operator_000000/Parameter_0/pfValues/");
        EXPECT_EQ(file.Value(prefix + "size").toInt(), c.size);
        std::set<int> entries;
        // A key looks like Operator_000000/Parameter_0/pfValues/3/uiValue. Counted from 0, part 3
        // is the entry number; the size key is kept out by the test for the ending.
        for (const QString &key : file.Keys())
            if (key.startsWith(prefix) && key.endsWith(QLatin1String("/uiValue")))
                entries.insert(key.section(QLatin1Char('/'), 3, 3).toInt());
        EXPECT_EQ(entries, std::set<int>(c.entries.begin(), c.entries.end()));

        CPostProcessing read;
        read.SetSettingsPath(preset.m_strSettingsPath);
        ASSERT_TRUE(read.FromSettings());
        ASSERT_EQ(read.m_Operators.size(), 1);
        ASSERT_EQ(read.m_Operators[0].ParameterCount(), 1);
        // Checks the places without an entry too, which have to come back as 0. The expected value
        // is worked out in single precision, so the comparison can be exact.
        for (int i = 0; i < SParameter::kValueCount; ++i)
            EXPECT_EQ(read.m_Operators[0].Parameters[0].pfValues[i],
                      PostProcessingFile::ToFileValue(group.pfValues[i]) * 0.001f)
                << i;
    }
}

TEST_F(PresetFileTest, ValuesReadBackInThousandths)
{
    CPostProcessing preset;
    preset.SetSettingsPath(Path("values.ini"));
    // The last group holds values that are not zero in memory but are stored as 0. They must still
    // have entries, so that 2.5 behind them stays at index 2.
    preset.m_Operators = {Operator("MP_calcPixelGradientSharpen", true,
                                   {Group(eSLIDER, {0.6559f}), Group(eSLIDER, {1.0f}), Group(eCOMBO, {3, 100}),
                                    Group(eGEO, {-0.5f, std::numeric_limits<float>::quiet_NaN(), 2.5f})})};
    ASSERT_TRUE(preset.ToSettings(false));
    CIniFile file;
    ASSERT_TRUE(file.Read(preset.m_strSettingsPath));
    EXPECT_EQ(file.Value("Operator_000000/Parameter_0/pfValues/1/uiValue").toString(), "655");
    EXPECT_EQ(file.Value("Operator_000000/Parameter_1/pfValues/1/uiValue").toString(), "1000");
    EXPECT_EQ(file.Value("Operator_000000/Parameter_2/pfValues/2/uiValue").toString(), "100000");
    EXPECT_EQ(file.Value("Operator_000000/Parameter_3/pfValues/1/uiValue").toString(), "0");
    EXPECT_EQ(file.Value("Operator_000000/Parameter_3/pfValues/2/uiValue").toString(), "0");

    CPostProcessing read;
    read.SetSettingsPath(preset.m_strSettingsPath);
    ASSERT_TRUE(read.FromSettings());
    ASSERT_EQ(read.m_Operators.size(), 1);
    const SOperator &op = read.m_Operators[0];
    ASSERT_EQ(op.ParameterCount(), 4);
    EXPECT_EQ(op.Parameters[0].pfValues[0], 655u * 0.001f);
    EXPECT_EQ(op.Parameters[1].pfValues[0], 1.0f);
    // 3000 x 0.001 in single precision is 3.0000002: used as mode 3.
    EXPECT_EQ(op.Parameters[2].pfValues[0], 3000u * 0.001f);
    // Modes are used after cutting to a whole number, so a product slightly below 3 would select
    // mode 2. This pins down that 3000 does not fall short.
    EXPECT_EQ(static_cast<int>(op.Parameters[2].pfValues[0]), 3);
    EXPECT_EQ(op.Parameters[2].pfValues[1], 100.0f);
    EXPECT_EQ(op.Parameters[3].pfValues[0], 0.0f);
    EXPECT_EQ(op.Parameters[3].pfValues[1], 0.0f);
    EXPECT_EQ(op.Parameters[3].pfValues[2], 2.5f);
}

// ---- the reader's rules on hand-made files -------------------------------------

TEST_F(PresetFileTest, ReaderEdgeCases)
{
    const QByteArray geo7 = GroupLines(7, 6, {});
    // The cases show where reading stops and what it mends. A gap in the numbers ends the list:
    // operators 0 and 2 load as operator 0 alone, and groups 0, 1 and 3 as 0 and 1 plus an added
    // type 6, which is eGEO. A group dropped for its type leaves no gap. An unknown kernel makes
    // the result false although the other operators load.
    const struct
    {
        const char *what;
        QByteArray body;
        QStringList catalogue; // empty: no catalogue installed
        bool result;
        std::vector<std::vector<uint32_t>> groupTypes; // per operator
        const char *stdoutPart;
    } cases[] = {
        {"operators 0 and 2 without 1",
         OperatorSection(0, "K0", GroupLines(0, 6, {})) + OperatorSection(2, "K2", GroupLines(0, 6, {})),
         {}, true, {{6}}, ""},
        {"groups 0, 1 and 3 without 2",
         OperatorSection(0, "K0", GroupLines(0, 0, {{1, 500}}) + GroupLines(1, 0, {{1, 500}}) + GroupLines(3, 6, {})),
         {}, true, {{0, 0, 6}}, "K0 - added missing eGEO Param"},
        {"no parameter groups at all", OperatorSection(0, "K0", ""), {}, true, {{6}},
         "K0 - added missing eGEO Param"},
        {"a type-7 group is dropped and the next moves down",
         OperatorSection(0, "K0", GroupLines(0, 0, {{1, 500}}) + GroupLines(1, 7, {{1, 1}}) + GroupLines(2, 5, {{2, 100000}})
                                       + GroupLines(3, 6, {})),
         {}, true, {{0, 5, 6}}, ""},
        {"an unknown kernel is dropped, the rest loads",
         OperatorSection(0, "MP_calcPixelNowhere", GroupLines(0, 6, {}))
             + OperatorSection(1, "MP_calcPixelGradientSharpen", GroupLines(0, 6, {})),
         {"MP_calcPixelGradientSharpen"}, false, {{6}}, "/edge.ini - Missing Effect: MP_calcPixelNowhere"},
        {"without a catalogue every kernel is accepted",
         OperatorSection(0, "MP_calcPixelNowhere", GroupLines(0, 6, {})), {}, true, {{6}}, ""},
        {"sixteen groups plus the geometry group",
         OperatorSection(0, "K0",
                         [] {
                             // Sixteen groups use up every name from Parameter_0 to Parameter_f.
                             // The geometry group that the reader adds is then the seventeenth,
                             // beyond what a name in the file could hold.
                             QByteArray text;
                             for (int g = 0; g < 16; ++g)
                                 text += GroupLines(g, 0, {{1, 250}});
                             return text;
                         }()),
         {}, true, {std::vector<uint32_t>(16, 0u)}, "K0 - added missing eGEO Param"},
        {"only the header", QByteArray(), {}, true, {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Path("edge.ini");
        WriteText(path, kHeader + c.body);
        // Declared before the scope that registers it, so it is still alive when the scope puts
        // the previous catalogue back.
        CListCatalogue catalogue(c.catalogue);
        CCatalogueScope scope(c.catalogue.isEmpty() ? nullptr : &catalogue);
        CPostProcessing preset;
        preset.SetSettingsPath(path);
        // The reader's messages go to standard output. The capture ends before the first check, so
        // the text of a failed check is not swallowed.
        testing::internal::CaptureStdout();
        const bool result = preset.FromSettings();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result);
        // An empty expected text is found in any output, so cases with "" make no demand on the
        // messages.
        EXPECT_NE(out.find(c.stdoutPart), std::string::npos) << out;
        // The header has to be loaded in every case, also in the one where the result is false for
        // a missing kernel.
        EXPECT_EQ(preset.m_strDisplayName, "Neutral");
        EXPECT_EQ(preset.m_strCategory, "natural");
        EXPECT_EQ(preset.m_iTimeStamp, 1700000000);
        ASSERT_EQ(preset.m_Operators.size(), static_cast<qsizetype>(c.groupTypes.size()));
        for (size_t i = 0; i < c.groupTypes.size(); ++i) {
            std::vector<uint32_t> types;
            for (const SParameter &group : preset.m_Operators[static_cast<qsizetype>(i)].Parameters)
                types.push_back(group.eType);
            std::vector<uint32_t> expected = c.groupTypes[i];
            // The table lists just the sixteen groups written to the file; the geometry group
            // added by the reader is put in here.
            if (std::string(c.what).find("sixteen") != std::string::npos)
                expected.push_back(eGEO);
            EXPECT_EQ(types, expected) << "operator " << i;
            EXPECT_EQ(preset.m_Operators[static_cast<qsizetype>(i)].uiID,
                      PostProcessingOperatorId(preset.m_Operators[static_cast<qsizetype>(i)].strKernel));
        }
    }
}

TEST_F(PresetFileTest, ReaderClampsValuesThatReachTheEngine)
{
    // The limits depend on the group's type. A slider ends at 1, so a stored 4000000000 becomes 1,
    // and its second value is ignored. A blend mode counts by its whole part: 42999 reads as
    // 42.999 and stays, 43000 reads as 43 and becomes 0. Opacity ends at 100, and a curve keeps
    // what it has.
    const struct
    {
        const char *what;
        int type;
        std::initializer_list<std::pair<int, unsigned long long>> entries;
        float v0;
        float v1;
    } cases[] = {
        {"slider above its range", 0, {{1, 4000000000ull}}, 1.0f, 0.0f},
        {"slider at its top", 0, {{1, 1000}}, 1000u * 0.001f, 0.0f},
        {"blend mode 42 stays", 5, {{1, 42000}, {2, 50000}}, 42000u * 0.001f, 50000u * 0.001f},
        {"blend mode 42.999 stays", 5, {{1, 42999}, {2, 50000}}, 42999u * 0.001f, 50000u * 0.001f},
        {"blend mode 43 becomes normal", 5, {{1, 43000}, {2, 100000}}, 0.0f, 100.0f},
        {"a huge blend mode becomes normal", 5, {{1, 4294967295ull}, {2, 100000}}, 0.0f, 100.0f},
        {"opacity above 100", 5, {{1, 3000}, {2, 4294967295ull}}, 3000u * 0.001f, 100.0f},
        {"a curve keeps its values", 2, {{1, 2500}, {2, 4000}}, 2500u * 0.001f, 4000u * 0.001f},
        {"values beyond the type's count are ignored", 0, {{1, 500}, {2, 700}}, 500u * 0.001f, 0.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Path("clamp.ini");
        // The geometry group comes along so that the reader has nothing to add and group 0 is the
        // one under test.
        WriteText(path, kHeader + OperatorSection(0, "K0", GroupLines(0, c.type, c.entries) + GroupLines(1, 6, {})));
        CPostProcessing preset;
        preset.SetSettingsPath(path);
        ASSERT_TRUE(preset.FromSettings());
        ASSERT_EQ(preset.m_Operators.size(), 1);
        EXPECT_EQ(preset.m_Operators[0].Parameters[0].pfValues[0], c.v0);
        EXPECT_EQ(preset.m_Operators[0].Parameters[0].pfValues[1], c.v1);
    }
}

// ---- damaged files ------------------------------------------------------------

TEST_F(PresetFileTest, DamagedFilesFailAndChangeNothing)
{
    // A good file to cut short.
    const QString goodPath = Path("good.ini");
    ASSERT_TRUE(RichPreset(goodPath).ToSettings(false));
    const QByteArray good = ReadBytes(goodPath);
    ASSERT_FALSE(good.isEmpty());
    // Returns the file up to the given occurrence of the marker. The search starts at -1 + 1 = 0
    // and then one byte behind each hit. The second bActive is the second operator's. The first
    // operator has eight groups, so the twelfth array size belongs to the fourth group of the
    // second.
    const auto cutBefore = [&good](const char *marker, int occurrence) {
        qsizetype at = -1;
        for (int i = 0; i < occurrence; ++i)
            at = good.indexOf(marker, at + 1);
        EXPECT_GE(at, 0) << marker;
        return good.left(at);
    };

    QByteArray manyOperators = kHeader;
    // The loop includes the cap itself, so the file has exactly one operator more than is allowed.
    for (int i = 0; i <= CPostProcessing::kMaxOperatorsPerFile; ++i)
        manyOperators += OperatorSection(i, "K", "");

    // A fixed formula instead of random numbers, so a failure can be repeated. 251 is prime, so
    // the bytes run through all values from 0 to 250, zero bytes and line breaks among them.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919 + 13) % 251);

    struct SDamaged
    {
        enum EKind
        {
            eWrite,
            eMissing,
            eFolder,
        };
        const char *what;
        QByteArray text; // written when kind is eWrite
        EKind kind;
    };
    const SDamaged cases[] = {
        {"missing file", {}, SDamaged::eMissing},
        {"a folder", {}, SDamaged::eFolder},
        {"empty file", QByteArray(), SDamaged::eWrite},
        {"binary garbage", garbage, SDamaged::eWrite},
        {"text that is no preset", "just some words\nand more words\n", SDamaged::eWrite},
        {"cut within the header", good.left(good.indexOf("VersionMajor")), SDamaged::eWrite},
        {"cut within the last operator's keys", cutBefore("bActive", 2), SDamaged::eWrite},
        {"cut within a value array", cutBefore("pfValues\\size", 12), SDamaged::eWrite},
        {"a value beyond 32 bits",
         kHeader + OperatorSection(0, "K", GroupLines(0, 0, {{1, 99999999999ull}}) + GroupLines(1, 6, {})),
         SDamaged::eWrite},
        {"a negative value", kHeader + OperatorSection(0, "K", "Parameter_0\\eType=0\nParameter_0\\pfValues\\1\\uiValue=-5\n"
                                                               "Parameter_0\\pfValues\\size=1\n"),
         SDamaged::eWrite},
        {"a value that is no number",
         kHeader + OperatorSection(0, "K", "Parameter_0\\eType=0\nParameter_0\\pfValues\\1\\uiValue=lots\n"
                                           "Parameter_0\\pfValues\\size=1\n"),
         SDamaged::eWrite},
        {"a huge array size", kHeader + OperatorSection(0, "K", GroupLines(0, 6, {{1, 5}}, 2000000000)),
         SDamaged::eWrite},
        {"a negative array size", kHeader + OperatorSection(0, "K", "Parameter_0\\eType=6\nParameter_0\\pfValues\\size=-4\n"),
         SDamaged::eWrite},
        {"a group without its array size", kHeader + OperatorSection(0, "K", "Parameter_0\\eType=6\n"),
         SDamaged::eWrite},
        {"an operator type that is no number",
         kHeader + "[Operator_000000]\nKernel=K\neType=x\nbActive=true\niprecalcSmooth=0\nbReadBWPoint=false\n"
                   "bCalcBW=false\nbCalcGradation=false\n",
         SDamaged::eWrite},
        {"more operators than the cap", manyOperators, SDamaged::eWrite},
        {"larger than any preset", kHeader + "Padding=" + QByteArray(2 * 1024 * 1024, 'x') + "\n",
         SDamaged::eWrite},
    };

    // The preset before each read: loaded, with run values set.
    CPostProcessing before = RichPreset(Path("own.ini"));
    // A value that is not part of the header comparison. It shows that a failed read does not
    // start by resetting the whole record.
    before.m_iFilmTyp = 3;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Path(QStringLiteral("damaged.ini"));
        // The case before may have left a file or a folder under this name. One of the two calls
        // removes it and the other finds nothing to do.
        QFile::remove(path);
        QDir(path).removeRecursively();
        if (c.kind == SDamaged::eWrite) {
            WriteText(path, c.text);
        } else if (c.kind == SDamaged::eFolder) {
            ASSERT_TRUE(QDir().mkpath(path));
        }

        // The path is set before the read, so it belongs to the state that must survive. That is
        // why the expected record gets the same path.
        CPostProcessing preset = before;
        preset.SetSettingsPath(path);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(preset.FromSettings());
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(path.toStdString()), std::string::npos) << out;
        CPostProcessing expected = before;
        expected.SetSettingsPath(path);
        ExpectSameHeader(expected, preset);
        ExpectSameOperators(before.m_Operators, preset.m_Operators);
        EXPECT_EQ(preset.m_iFilmTyp, 3);

        // Appending a damaged file appends nothing.
        CPostProcessing appended = before;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(appended.FromSettings(path));
        testing::internal::GetCapturedStdout();
        ExpectSameHeader(before, appended);
        ExpectSameOperators(before.m_Operators, appended.m_Operators);
        // Appending must not leave its flag set when it fails, or a later plain read could be
        // taken for an append.
        EXPECT_FALSE(appended.m_bAppend);
    }
    QDir(Path("damaged.ini")).removeRecursively();
}

TEST_F(PresetFileTest, EncodedValuesAreNeverDecoded)
{
    // The settings class would decode this value recursively and run out of
    // stack; the preset reader leaves it out and reads the rest.
    const QString path = Path("variant.ini");
    // The extra line follows the header directly and so lies in [General], next to the keys the
    // reader needs. Name and operator are checked below to see that the rest is still read.
    WriteText(path, kHeader + "Extra=" + testsupport::NestedVariantLists() + "\n"
                        + OperatorSection(0, "K", "Parameter_0\\eType=6\nParameter_0\\pfValues\\size=0\n"));
    CPostProcessing preset;
    preset.SetSettingsPath(path);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(preset.FromSettings());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(preset.m_strDisplayName, "Neutral");
    ASSERT_EQ(preset.m_Operators.size(), 1);
    EXPECT_EQ(preset.m_Operators[0].ParameterCount(), 1);
}

// ---- the writer -----------------------------------------------------------------

TEST_F(PresetFileTest, RoundTripKeepsEverythingStored)
{
    const CPostProcessing written = RichPreset(Path("round.ini"));
    // The save works on a copy, so anything ToSettings might change in its record cannot slip into
    // the expected values.
    CPostProcessing copy = written;
    ASSERT_TRUE(copy.ToSettings(false));
    CPostProcessing read;
    read.SetSettingsPath(Path("round.ini"));
    ASSERT_TRUE(read.FromSettings());
    ExpectSameHeader(written, read);
    ExpectSameOperators(written.m_Operators, read.m_Operators, EValues::eThroughFile);

    // Writing what was read gives the same file.
    const QByteArray first = ReadBytes(Path("round.ini"));
    // The second save starts from values that are already thousandths, and truncation must not
    // take another one off: 0.65 comes back as 0.65000004 and has to be stored as 650 again.
    // Comparing whole files also covers the order and form of the keys.
    ASSERT_TRUE(read.ToSettings(Path("again.ini"), false));
    EXPECT_EQ(ReadBytes(Path("again.ini")), first);
}

TEST_F(PresetFileTest, ExportMakesTheFileTheUsersOwn)
{
    // The flag asks for an export as the user's own preset. The file then gets the category "user"
    // and the current time, unless the preset is already the user's, in which case it keeps its
    // stamp. Without the flag both are written as they are.
    const struct
    {
        const char *category;
        bool exportAsUser;
        const char *fileCategory;
        bool currentTime;
    } cases[] = {
        {"natural", true, "user", true},
        {"natural", false, "natural", false},
        {"user", true, "user", false},
        {"", true, "user", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.category) + (c.exportAsUser ? " exported" : " saved"));
        CPostProcessing preset = RichPreset(Path("own.ini"));
        preset.SetCategory(QString::fromLatin1(c.category));
        // The clock is read before and after the save and the stamp must lie between the two, so
        // the test also holds when a second ends during the save.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        ASSERT_TRUE(preset.ToSettings(Path("exported.ini"), c.exportAsUser));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        // The preset in memory is untouched and keeps its own file.
        EXPECT_EQ(preset.m_strCategory, QString::fromLatin1(c.category));
        EXPECT_EQ(preset.m_iTimeStamp, 1700000000);
        EXPECT_EQ(preset.m_strSettingsPath, Path("own.ini"));
        // The preset's own path is merely set and not written to. A file here would mean that the
        // export had gone to the wrong place as well.
        EXPECT_FALSE(QFile::exists(Path("own.ini")));

        CIniFile file;
        ASSERT_TRUE(file.Read(Path("exported.ini")));
        EXPECT_EQ(file.Value("Category").toString(), QString::fromLatin1(c.fileCategory));
        const qint64 stamp = file.Value("TimeStamp").toLongLong();
        if (c.currentTime) {
            EXPECT_GE(stamp, before);
            EXPECT_LE(stamp, after);
        } else {
            EXPECT_EQ(stamp, 1700000000);
        }
        EXPECT_EQ(file.Value("VersionMajor").toInt(), 1);
        EXPECT_EQ(file.Value("VersionMinor").toInt(), 19);
        EXPECT_EQ(file.Value("VersionBuild").toInt(), 2653);
        EXPECT_EQ(file.Value("VersionFamily").toInt(), 11);
    }
}

TEST_F(PresetFileTest, TimeStampIsWrittenUnsignedAndReadSigned)
{
    CPostProcessing preset;
    preset.SetSettingsPath(Path("stamp.ini"));
    // Written as an unsigned 32-bit number, -2 becomes 4294967296 - 2 = 4294967294. The reader has
    // to turn that back into -2, although the text is above the largest signed 32-bit value.
    preset.m_iTimeStamp = -2;
    ASSERT_TRUE(preset.ToSettings(false));
    CIniFile file;
    ASSERT_TRUE(file.Read(Path("stamp.ini")));
    EXPECT_EQ(file.Value("TimeStamp").toString(), "4294967294");
    CPostProcessing read;
    read.SetSettingsPath(Path("stamp.ini"));
    ASSERT_TRUE(read.FromSettings());
    EXPECT_EQ(read.m_iTimeStamp, -2);
}

TEST_F(PresetFileTest, AppendingKeepsHeaderAndOperators)
{
    CPostProcessing source = RichPreset(Path("three.ini"));
    // Three operators in the source against two in the target, so a result of the wrong length
    // cannot pass by chance.
    source.m_Operators.append(source.m_Operators.at(1));
    ASSERT_TRUE(source.ToSettings(false));

    CPostProcessing preset;
    preset.SetSettingsPath(Path("mine.ini"));
    preset.SetDisplayName(QStringLiteral("A + B"));
    preset.SetCategory(QStringLiteral("user"));
    preset.m_iTimeStamp = 5;
    preset.m_Operators = {Operator("X", true, {Group(eGEO, {})}), Operator("Y", false, {Group(eGEO, {})})};
    const CPostProcessing before = preset;

    // With a path the read appends: name, category, time stamp and the preset's own path stay.
    // Without one, as in the other tests, the preset is loaded from its own path.
    ASSERT_TRUE(preset.FromSettings(Path("three.ini")));
    EXPECT_FALSE(preset.m_bAppend);
    ExpectSameHeader(before, preset);
    // The preset's own operators come first and those of the file behind them, in file order.
    QVector<SOperator> expected = before.m_Operators;
    expected += source.m_Operators;
    ExpectSameOperators(expected, preset.m_Operators, EValues::eThroughFile);
}

TEST_F(PresetFileTest, FailedWritesLeaveTheOldFile)
{
    const QString path = Path("old.ini");
    WriteText(path, "old content\n");
    CPostProcessing preset = RichPreset(path);

    // The complete staged file is changed just before it would replace the
    // old one: the writer notices and keeps the old file.
    bool staged = false;
    {
        // The change is in force as long as this object lives, hence the inner block. The callback
        // notes that the staged file exists before removing it.
        const auto fault = CStagedFileFault::ChangeStaged([&staged](const QString &name) {
            staged = QFile::exists(name);
            QFile::remove(name);
        });
        EXPECT_FALSE(preset.ToSettings(false));
    }
    // Proves that the save got as far as the staged file. Without this the test would also pass if
    // ToSettings had failed earlier for some other reason.
    EXPECT_TRUE(staged);
    EXPECT_EQ(ReadBytes(path), "old content\n");
    // No temporary file is left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.ini"});

    // Places that cannot take a file, whoever runs the test.
    const QString blocker = Path("plainfile");
    WriteText(blocker, "x");
    // A folder that does not exist, a plain file used as a folder, a folder used as a file, and no
    // name at all. None of them depends on access rights, which would not stop an administrator.
    const QString unwritable[] = {Path("no/such/folder/p.ini"), blocker + "/p.ini", m_dir.path(), QString()};
    for (const QString &target : unwritable) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_FALSE(preset.ToSettings(target, false));
        // A failed save under another name must not move the preset to that name.
        EXPECT_EQ(preset.m_strSettingsPath, path);
    }
    EXPECT_EQ(ReadBytes(path), "old content\n");

    // And an ordinary write replaces it.
    EXPECT_TRUE(preset.ToSettings(false));
    EXPECT_TRUE(ReadBytes(path).contains("[Operator_000001]"));
}

TEST_F(PresetFileTest, AFullDiskLeavesTheOldPresetAsItWas)
{
    // The good preset on the disk, and the edited one that is to replace it.
    const QString path = Path("acutixpp_vu_000001.ini");
    CPostProcessing edited = RichPreset(path);
    CPostProcessing old = edited;
    // One operator instead of two, so old and new file differ in length and content and cannot be
    // taken for each other.
    old.m_Operators.resize(1);
    ASSERT_TRUE(old.ToSettings(false));
    const QByteArray oldBytes = ReadBytes(path);
    ASSERT_FALSE(oldBytes.isEmpty());

    // The size of the edited preset's file, from a write with room enough.
    ASSERT_TRUE(edited.ToSettings(Path("sized.ini"), false));
    const qint64 size = ReadBytes(Path("sized.ini")).size();
    // Removed again because the check below expects the folder to hold the one preset and nothing
    // else.
    ASSERT_TRUE(QFile::remove(Path("sized.ini")));

    // Used after each failed save: the old bytes are unchanged, and no staged file or other entry
    // is left in the folder.
    const auto expectOldFile = [&] {
        EXPECT_EQ(ReadBytes(path), oldBytes);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"acutixpp_vu_000001.ini"});
    };
    // The disk fills while the staged file is written.
    for (const qint64 bytesFree : {qint64(0), qint64(1), size / 2, size - 1}) {
        SCOPED_TRACE("bytes free " + std::to_string(bytesFree));
        const auto full = CStagedFileFault::DiskFull(bytesFree);
        EXPECT_FALSE(edited.ToSettings(false));
        expectOldFile();
    }
    // The file system cuts QSettings' own writes short. It reports most of
    // these cuts as a success, which the preset writer used to believe.
    for (const qint64 limit : {size - 2, size - 100, size / 2, qint64(100)}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        // Starts as true, so the expected failure has to come from the call itself. The result is
        // kept in a variable because the limit has to end with the inner block, before any check
        // reads or reports something.
        bool written = true;
        {
            const testsupport::CFileSizeLimit cut(static_cast<rlim_t>(limit));
            written = edited.ToSettings(false);
        }
        EXPECT_FALSE(written);
        expectOldFile();
    }

    // With room for it the edited preset replaces the old one and reads back.
    {
        // Room for exactly the file's size must be enough, the counterpart of size - 1 above.
        // Together the two fix the limit to the byte.
        const auto full = CStagedFileFault::DiskFull(size);
        ASSERT_TRUE(edited.ToSettings(false));
    }
    CPostProcessing back;
    back.SetSettingsPath(path);
    ASSERT_TRUE(back.FromSettings());
    ExpectSameHeader(edited, back);
    ExpectSameOperators(edited.m_Operators, back.m_Operators, EValues::eThroughFile);
}

TEST_F(PresetFileTest, AStagedPresetCutBeforeItsCommitIsNotCommitted)
{
    const QString path = Path("preset.ini");
    WriteText(path, "old content\n");
    const CPostProcessing preset = RichPreset(path);
    // From the last value's last digit (the final line break alone changes
    // no key) down to nothing.
    for (const qint64 cut : {qint64(2), qint64(40), qint64(1000)}) {
        SCOPED_TRACE("cut " + std::to_string(cut));
        const auto changed = CStagedFileFault::ChangeStaged([cut](const QString &staged) {
            QFile file(staged);
            ASSERT_TRUE(file.resize(std::max<qint64>(file.size() - cut, 0)));
        });
        // Saves from a temporary copy, so each pass starts from the same preset whatever the
        // failed save did to its record.
        EXPECT_FALSE(CPostProcessing(preset).ToSettings(false));
        EXPECT_EQ(ReadBytes(path), "old content\n");
    }
}

// ---- the installed presets ------------------------------------------------------------

TEST(PresetFileSystemPresets, EveryInstalledPresetReadsRunsAndRoundTrips)
{
    const QDir folder(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR));
    const QStringList names = folder.entryList({QStringLiteral("acutixpp_v3_*.ini")}, QDir::Files, QDir::Name);
    // A wrong folder would give an empty list, and the loop below would then pass without having
    // checked anything.
    ASSERT_GE(names.size(), 4);

    // Serves twice: as the catalogue that tells the reader which kernels exist, and as the source
    // of the templates compared below. It must be loaded before it is registered and must outlive
    // the scope.
    COperatorDefinitions definitions;
    testing::internal::CaptureStdout();
    const bool loaded = definitions.LoadBuiltInDocument();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    CCatalogueScope scope(&definitions);
    QTemporaryDir dir;

    const QStringList categories = {"natural", "surreal", "landscape", "architecture", "portrait", "artistic"};
    for (int n = 0; n < names.size(); ++n) {
        SCOPED_TRACE(names.at(n).toStdString());
        CPostProcessing preset;
        preset.SetSettingsPath(folder.filePath(names.at(n)));
        testing::internal::CaptureStdout();
        const bool read = preset.FromSettings();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(read);
        // The messages are searched because the result alone is not enough: a read that had to add
        // a geometry group still returns true, as ReaderEdgeCases shows.
        EXPECT_EQ(out.find("Missing Effect"), std::string::npos) << out;
        EXPECT_EQ(out.find("added missing eGEO"), std::string::npos) << out;
        EXPECT_FALSE(preset.m_strDisplayName.isEmpty());
        EXPECT_TRUE(categories.contains(preset.m_strCategory)) << preset.m_strCategory.toStdString();
        ASSERT_FALSE(preset.m_Operators.isEmpty());

        for (const SOperator &op : preset.m_Operators) {
            SCOPED_TRACE(op.strKernel.toStdString());
            const QByteArray kernel = op.strKernel.toLatin1();
            // Every kernel is one the engine knows; every active one runs.
            EXPECT_GE(MP_FindKernelIndex(kernel.constData()), 0);
            // An inactive operator may name a kernel that is known but cannot run here; it is not
            // executed as the preset stands.
            if (op.bActive) {
                EXPECT_TRUE(MP_IsKernelAvailable(kernel.constData()));
            }
            EXPECT_LE(op.ParameterCount(), SOperator::kMaxRecordGroups);
            // Groups stand as the operator's page has them.
            const int index = definitions.FindOperatorIndex(op.uiID, op.strKernel);
            // Asserted because the index is used directly on the template list in the next line.
            ASSERT_GE(index, 0);
            const SOperator &tmpl = definitions.OperatorTemplates().at(index);
            EXPECT_EQ(op.eType, tmpl.eType);
        }

        if (n == 0) {
            // The neutral preset sorts first: both built-in operators, inactive.
            ASSERT_EQ(preset.m_Operators.size(), 2);
            EXPECT_EQ(preset.m_Operators[0].strKernel, "MP_calcPixelTMfattal");
            EXPECT_EQ(preset.m_Operators[1].strKernel, "MP_calcPixelGradientSharpen");
            for (const SOperator &op : preset.m_Operators)
                EXPECT_FALSE(op.bActive);
        } else {
            // Apart from the first, each preset has to do something to the picture, so at least
            // one of its operators is active.
            bool anyActive = false;
            for (const SOperator &op : preset.m_Operators)
                anyActive = anyActive || op.bActive;
            EXPECT_TRUE(anyActive);
        }

        CPostProcessing copy = preset;
        // Written to a temporary folder under the same name, which leaves the installed files
        // untouched.
        ASSERT_TRUE(copy.ToSettings(dir.filePath(names.at(n)), false));
        CPostProcessing again;
        again.SetSettingsPath(dir.filePath(names.at(n)));
        ASSERT_TRUE(again.FromSettings());
        EXPECT_EQ(again.m_strDisplayName, preset.m_strDisplayName);
        EXPECT_EQ(again.m_strCategory, preset.m_strCategory);
        EXPECT_EQ(again.m_iTimeStamp, preset.m_iTimeStamp);
        // Exact comparison, unlike in RoundTripKeepsEverythingStored: these values came from a
        // file and are already thousandths, so another trip must not change them.
        ExpectSameOperators(preset.m_Operators, again.m_Operators);
    }
}

// A preset the reader accepts can always be written again: control
// characters (escaped in the file) are taken out of its texts on reading, so
// they neither stop the write nor reach a kernel name.
TEST_F(PresetFileTest, ControlCharactersInTextsAreStrippedSoTheRecordStaysWritable)
{
    // The doubled backslashes put the escape sequences as text into the file, and the control
    // characters come into being when the INI reader decodes them. Taking them out leaves the
    // ordinary kernel name in each case, so one expectation serves the whole table.
    const struct
    {
        const char *what;
        QByteArray header;
        QByteArray kernel;
    } cases[] = {
        {"escaped NUL in the kernel", kHeader, "\\0MP_calcPixelGradientSharpen"},
        {"octal NUL and a bell in the kernel", kHeader, "MP_calcPixel\\000Gradient\\aSharpen"},
        {"hex escapes and DEL in the kernel", kHeader, "MP_calcPixelGradientSharpen\\x7f\\x1"},
        {"NUL in the display name and category",
         "[General]\nTimeStamp=1700000000\nDisplayName=Neu\\0tral\nCategory=natu\\x1ral\nSearchTag=a\\0b\n"
         "VersionMajor=1\nVersionMinor=19\nVersionBuild=2653\nVersionFamily=11\n",
         "MP_calcPixelGradientSharpen"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Path("controls.ini");
        // constData() can be passed here because the kernel text still holds escapes and no real
        // zero byte, which would end the string early.
        WriteText(path, c.header + OperatorSection(0, c.kernel.constData(), GroupLines(0, 6, {})));
        CPostProcessing preset;
        preset.SetSettingsPath(path);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(preset.FromSettings());
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(preset.m_Operators.size(), 1);
        EXPECT_EQ(preset.m_Operators[0].strKernel, QStringLiteral("MP_calcPixelGradientSharpen"));
        // Covers everything below 0x20. DEL is 0x7F and would pass this test; the comparison of
        // the kernel name above is what catches it.
        for (const QString &text : {preset.m_strDisplayName, preset.m_strCategory, preset.m_strSearchTag})
            for (const QChar ch : text)
                EXPECT_GE(ch.unicode(), 0x20) << text.toStdString();
        EXPECT_EQ(preset.m_strDisplayName, QStringLiteral("Neutral"));
        EXPECT_EQ(preset.m_strCategory, QStringLiteral("natural"));
        // Saved under another name and read back without capturing output, to show that the
        // cleaned texts are accepted by the writer and survive a second read unchanged.
        ASSERT_TRUE(preset.ToSettings(Path("written.ini"), false));
        CPostProcessing back;
        back.SetSettingsPath(Path("written.ini"));
        ASSERT_TRUE(back.FromSettings());
        EXPECT_EQ(back.m_strDisplayName, preset.m_strDisplayName);
        EXPECT_EQ(back.m_strCategory, preset.m_strCategory);
        EXPECT_EQ(back.m_strSearchTag, preset.m_strSearchTag);
        ExpectSameOperators(preset.m_Operators, back.m_Operators, EValues::eThroughFile);
    }
}

// An operator whose kernel the program does not know (a missing add-on) is
// left out of the stack but not lost: its record, every key of it, is
// written back with the preset at its place, so saving never drops it.
TEST_F(PresetFileTest, UnknownOperatorsAreKeptAndWrittenBackInPlace)
{
    // Stands between two known operators, so its place can be lost as well as its content. The
    // entries 1 and 3 leave a gap that has to be there again after saving.
    const QByteArray unknown =
        OperatorSection(1, "MP_calcPixelAdaptiveSharpness", GroupLines(0, 0, {{1, 730}, {3, 125}}) + GroupLines(1, 6, {}));
    const QString path = Path("addon.ini");
    WriteText(path, kHeader + OperatorSection(0, "MP_calcPixelGradientSharpen", GroupLines(0, 6, {})) + unknown
                        + OperatorSection(2, "MP_calcPixelTMfattal", GroupLines(0, 0, {{1, 500}}) + GroupLines(1, 6, {})));
    CListCatalogue catalogue({QStringLiteral("MP_calcPixelGradientSharpen"), QStringLiteral("MP_calcPixelTMfattal")});
    CCatalogueScope scope(&catalogue);
    CPostProcessing preset;
    preset.SetSettingsPath(path);
    testing::internal::CaptureStdout();
    // False reports the missing kernel, not a failed load: the two known operators are in the
    // stack and can be edited.
    EXPECT_FALSE(preset.FromSettings());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(preset.m_Operators.size(), 2);
    EXPECT_EQ(preset.UnknownKernels(), QStringList{QStringLiteral("MP_calcPixelAdaptiveSharpness")});

    // Edited and saved: the known operators as edited, the unknown one as read.
    preset.m_Operators[1].bActive = false;
    ASSERT_TRUE(preset.ToSettings(false));
    CIniFile written;
    ASSERT_TRUE(written.Read(path));
    EXPECT_EQ(written.Value(QStringLiteral("Operator_000000/Kernel")).toString(),
              QStringLiteral("MP_calcPixelGradientSharpen"));
    EXPECT_EQ(written.Value(QStringLiteral("Operator_000001/Kernel")).toString(),
              QStringLiteral("MP_calcPixelAdaptiveSharpness"));
    EXPECT_EQ(written.Value(QStringLiteral("Operator_000002/Kernel")).toString(), QStringLiteral("MP_calcPixelTMfattal"));
    EXPECT_EQ(written.Value(QStringLiteral("Operator_000002/bActive")).toString(), QStringLiteral("false"));
    const QString original = Path("unknown.ini");
    // The unknown section is written to a file of its own under its original number, so its keys
    // have the same full names as in the saved preset and can be compared one by one.
    WriteText(original, kHeader + unknown);
    CIniFile unknownAlone;
    ASSERT_TRUE(unknownAlone.Read(original));
    // Compares the text of the values and not numbers made from them, so a rewritten form of the
    // same value would be noticed too.
    for (const QString &key : unknownAlone.Keys())
        if (key.startsWith(QLatin1String("Operator_000001/"))) {
            EXPECT_EQ(written.Value(key).toString(), unknownAlone.Value(key).toString()) << key.toStdString();
        }

    // Read again with the add-on installed: three operators in the old order.
    CCatalogueScope all(nullptr);
    CPostProcessing again;
    again.SetSettingsPath(path);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(again.FromSettings());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(again.m_Operators.size(), 3);
    EXPECT_EQ(again.m_Operators[1].strKernel, QStringLiteral("MP_calcPixelAdaptiveSharpness"));
    // The kept record has become an ordinary operator again, so it must no longer be held as
    // unknown; otherwise the next save could write it twice.
    EXPECT_TRUE(again.UnknownKernels().isEmpty());
}

} // namespace
