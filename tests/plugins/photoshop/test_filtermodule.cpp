// The built filter module, loaded as a host loads it: its property table,
// the round trip through the stand-in program for every kind of picture,
// the hand-over file, the program's variants, and the failures that leave
// the host's picture as it was.

#include "model/project/handoverfile.h"
#include "plugins/photoshop/common/Error.h"
#include "plugins/photoshop/common/Text.h"
#include "plugins/photoshop/filter/XmlFileWriter.h"
#include "tests/plugins/photoshop/modulefixture.h"

#include <QtCore/QByteArray>

#include <csignal>
#include <new>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>

namespace modulehost {
namespace {
using host::CHost;
using host::SHostHooks;
using host::SHostSettings;

class FilterModuleTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        InstallProgram();
    }
    // The 13 lines of the hand-over file for the folder and the file ending.
    static std::string HandOverText(const std::string &strFolder, const std::string &strEnding)
    {
        return "<?xml version=\"1.0\"?>\r\n<General>\r\n<SourceApplication>Photoshop</SourceApplication>\r\n"
               "<PluginType>FILTER</PluginType>\r\n<ImageCount>1</ImageCount>\r\n<ImportPath>" +
               strFolder + "</ImportPath>\r\n<SourcePath>NA</SourcePath>\r\n<ImageList>\r\n<Image0000>Unknown" +
               strEnding + "</Image0000>\r\n</ImageList>\r\n<ExportPath>" + strFolder +
               "</ExportPath>\r\n<ExportImage>Unknown_Processed" + strEnding + "</ExportImage>\r\n</General>\r\n";
    }
    void ExpectUnchanged(const SGenerated &before, const SGenerated &after)
    {
        EXPECT_TRUE(before.bytes == after.bytes) << "the host's picture changed";
    }
};

TEST_F(FilterModuleTest, PropertyTableListsTheFilterWithItsCases)
{
    const std::vector<host::SProperty> properties = s_pFilter->Properties();
    const std::string strCases = std::string("\x04\x04\x06\x00", 4) + std::string("\x04\x04\x0E\x00", 4) +
                                 std::string("\x04\x04\x0E\x00", 4) + std::string("\x04\x04\x06\x00", 4) +
                                 std::string("\x04\x04\x0E\x00", 4) + std::string("\x04\x04\x06\x00", 4) +
                                 std::string("\x04\x04\x0E\x00", 4);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"kind", "8BFM"},
        {"name", "\x16"
                 "Acutix professional..."},
        {"catg", "\x07"
                 "Velmora"},
        {"vers", std::string("\x00\x00\x04\x00", 4)},
        {"8664", std::string("PluginMain\0", 11)},
        {"mode", std::string("\x50\x00", 2)},
        {"enbl", "in (PSHOP_ImageMode,GrayScaleMode,Gray16Mode,Gray32Mode,RGBMode,RGB48Mode,RGB96Mode)"},
        {"ms32", std::string("\x80\x84\x1E\x00\x80\x84\x1E\x00", 8)},
        {"flly", std::string("\x01\x00\x00\x00", 4)},
        {"fici", strCases},
    };
    ASSERT_EQ(properties.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(properties[i].strVendor, "8BIM");
        EXPECT_EQ(properties[i].strKey, expected[i].first);
        EXPECT_EQ(std::string(properties[i].value.begin(), properties[i].value.end()), expected[i].second)
            << expected[i].first;
    }
}

class FilterKindTest : public FilterModuleTest, public ::testing::WithParamInterface<SKind>
{};

// The stand-in inverts the picture: 8 bits and floats come back exact, 16
// bits within the one level the two truncating mappings lose. Transparency
// is neither fetched nor written.
TEST_P(FilterKindTest, PictureComesBackProcessed)
{
    const SKind kind = GetParam();
    SGenerated generated(1001, 3, kind.depth, kind.bColour, kind.bTransparency);
    const SGenerated original = generated;
    CHost host(*s_pFilter, generated.picture);
    ASSERT_EQ(host.RunFilter(), kResultOk);
    const std::vector<int16> selectors = {kFilterSelectorParameters, kFilterSelectorPrepare, kFilterSelectorStart,
                                          kFilterSelectorFinish};
    EXPECT_EQ(host.Log().selectors, selectors);
    for (const int32 iLocks : host.Log().locksAfterCall)
        EXPECT_EQ(iLocks, 0);

    const std::string strEnding = kind.depth == 32 ? ".pfm" : ".ppm";
    EXPECT_EQ(FilesIn(FilterFolder()),
              (std::vector<std::string>{"Data.lif", "Unknown" + strEnding, "Unknown_Processed" + strEnding}));
    EXPECT_EQ(RecordedArguments(0), std::vector<std::string>{(FilterFolder() / "Data.lif").string()});

    const int iColourPlanes = kind.bColour ? 3 : 1;
    for (int32 y = 0; y < 3; ++y)
        for (int32 x = 0; x < 1001; ++x)
            for (int p = 0; p < generated.picture.planes; ++p) {
                const double before = original.Get(x, y, p);
                const double after = generated.Get(x, y, p);
                if (p >= iColourPlanes) {
                    EXPECT_EQ(after, before);
                } else if (kind.depth == 8) {
                    EXPECT_EQ(after, 255 - before);
                } else if (kind.depth == 32) {
                    // Grey comes back as the mean of the three file samples.
                    if (kind.bColour)
                        EXPECT_EQ(static_cast<float>(after), 1.0f - static_cast<float>(before));
                    else
                        EXPECT_FLOAT_EQ(static_cast<float>(after), 1.0f - static_cast<float>(before));
                } else {
                    EXPECT_TRUE(after == 32768 - before || after == 32768 - before - 1) << before << " " << after;
                }
            }

    // Two chunks a row, 1,000 and 1 pixels, once out and once back, of the
    // colour planes only.
    const std::vector<host::SRequest> &requests = host.Log().requests;
    ASSERT_EQ(requests.size(), 12u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].rect.right - requests[i].rect.left, i % 2 == 0 ? 1000 : 1);
        EXPECT_EQ(requests[i].hiPlane, iColourPlanes - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FilterKindTest, ::testing::ValuesIn(EveryKind()), KindName);

// Kept as it is: both 16-bit mappings truncate, so a picture the program
// hands back unchanged loses one level on 32,704 of the 32,769 values.
TEST_F(FilterModuleTest, SixteenBitRoundTripLosesOneLevel)
{
    SGenerated generated(32769, 1, 16, false, false);
    for (int32 x = 0; x < 32769; ++x)
        generated.Set(x, 0, 0, static_cast<unsigned>(x));
    ::setenv("STANDIN_RESULT", "same", 1);
    CHost host(*s_pFilter, generated.picture);
    ASSERT_EQ(host.RunFilter(), kResultOk);
    int iLower = 0;
    for (int32 x = 0; x < 32769; ++x) {
        const double value = generated.Get(x, 0, 0);
        ASSERT_TRUE(value == x || value == x - 1) << x;
        iLower += value != x ? 1 : 0;
    }
    EXPECT_EQ(iLower, 32704);
    EXPECT_EQ(generated.Get(0, 0, 0), 0);
    EXPECT_EQ(generated.Get(2, 0, 0), 1);
    EXPECT_EQ(generated.Get(16384, 0, 0), 16383);
    EXPECT_EQ(generated.Get(32768, 0, 0), 32768);
}

TEST_F(FilterModuleTest, HandOverFileNamesTheFilesForTheProgramsReader)
{
    // An ampersand in the folder is written as an entity and read back as
    // the same folder.
    UseTemporaryBase(m_root / "Mein & Dein");
    for (const int16 depth : {int16{16}, int16{32}}) {
        SCOPED_TRACE(depth);
        ::setenv("STANDIN_RESULT", "none", 1);
        SGenerated generated(7, 5, depth, true, false);
        CHost host(*s_pFilter, generated.picture);
        ASSERT_EQ(host.RunFilter(), kResultOk);
        const std::string strEnding = depth == 32 ? ".pfm" : ".ppm";
        const std::string strFolder = FilterFolder().string();
        std::string strEscaped = strFolder;
        strEscaped.replace(strEscaped.find('&'), 1, "&amp;");
        const std::string strText = Content(FilterFolder() / "Data.lif");
        EXPECT_EQ(strText, HandOverText(strEscaped, strEnding));

        const SHandOverFile file = ParseHandOverFile(QByteArray::fromStdString(strText));
        ASSERT_TRUE(file.accepted()) << file.refusal.toStdString();
        EXPECT_EQ(file.pluginType.toStdString(), "FILTER");
        EXPECT_EQ(file.importPath.toStdString(), strFolder);
        EXPECT_EQ(file.exportPath.toStdString(), strFolder);
        ASSERT_EQ(file.images.size(), 1);
        EXPECT_EQ(file.images.front().toStdString(), strFolder + "/Unknown" + strEnding);
        EXPECT_EQ(file.exportTarget().toStdString(), strFolder + "/Unknown_Processed" + strEnding);
    }
}

struct SVariant
{
    const char *pcName;
    const char *pcResult; // STANDIN_RESULT
    int iQuitAtTick;      // the host's pump answers "quit" from this tick; 0 never
    int16 expected;
};

class FilterVariantTest : public FilterModuleTest, public ::testing::WithParamInterface<SVariant>
{};

// Whatever the program does, a run that brings nothing back (or something
// that does not fit) leaves the picture as it was.
TEST_P(FilterVariantTest, PictureStaysUnlessAProcessedImageFits)
{
    const SVariant &variant = GetParam();
    ::setenv("STANDIN_RESULT", variant.pcResult, 1);
    ::setenv("STANDIN_SLEEP_MS", "300", 1);
    // Old files of an earlier run go first.
    fs::create_directories(FilterFolder());
    std::ofstream(FilterFolder() / "Unknown_Processed.ppm") << "P6\n2\n2\n65535\n";
    std::ofstream(FilterFolder() / "stale.pfm") << "PF";
    SGenerated generated(40, 30, 16, true, true);
    const SGenerated original = generated;
    int iTicks = 0;
    SHostHooks hooks;
    hooks.pump = [&] { return variant.iQuitAtTick != 0 && ++iTicks >= variant.iQuitAtTick ? 1 : 0; };
    const int iDescriptors = OpenDescriptors();
    CHost host(*s_pFilter, generated.picture, SHostSettings{}, hooks);
    EXPECT_EQ(host.RunFilter(), variant.expected);
    EXPECT_EQ(OpenDescriptors(), iDescriptors);
    EXPECT_FALSE(fs::exists(FilterFolder() / "stale.pfm"));
    if (variant.iQuitAtTick != 0) {
        EXPECT_EQ(host.Log().iPumpTicks, variant.iQuitAtTick);
        // The program runs on after the host quit; it is still this
        // process's child and ends on its own.
        EXPECT_GT(::waitpid(-1, nullptr, 0), 0);
    } else
        EXPECT_GE(host.Log().iPumpTicks, 2); // the program took 300 ms
    if (std::string(variant.pcResult) == "invert" && variant.iQuitAtTick == 0)
        EXPECT_FALSE(original.bytes == generated.bytes);
    else
        ExpectUnchanged(original, generated);
    const VRect &out = host.BigDocument().outRect32;
    EXPECT_TRUE(out.top == 0 && out.left == 0 && out.bottom == 0 && out.right == 0);
}

INSTANTIATE_TEST_SUITE_P(Variants, FilterVariantTest,
                         ::testing::Values(SVariant{"Processed", "invert", 0, kResultOk},
                                           SVariant{"NoFile", "none", 0, kResultOk},
                                           SVariant{"WrongWidth", "wider", 0, kResultReadError},
                                           SVariant{"HostQuits", "invert", 1, kResultCannotStart}),
                         [](const auto &info) { return std::string(info.param.pcName); });

TEST_F(FilterModuleTest, RefusesDocumentsAndHostsItCannotServe)
{
    SGenerated generated(4, 3, 8, true, false);
    struct SCase
    {
        const char *pcWhat;
        SHostSettings settings;
        int16 expected;
    };
    const SCase cases[] = {
        {"CMYK", SHostSettings{.imageMode = 4}, kResultWrongMode},
        {"no big-document record", SHostSettings{.bBigDocument = false}, kResultParameterError},
    };
    for (const SCase &refused : cases) {
        SCOPED_TRACE(refused.pcWhat);
        CHost host(*s_pFilter, generated.picture, refused.settings);
        EXPECT_EQ(host.RunFilter(), refused.expected);
        EXPECT_EQ(host.Log().selectors, (std::vector<int16>{kFilterSelectorParameters, kFilterSelectorPrepare}));
        EXPECT_FALSE(fs::exists(FilterFolder()));
    }

    CHost host(*s_pFilter, generated.picture);
    EXPECT_EQ(host.About(), kResultOk);
    EXPECT_EQ(host.Log().strShownText.rfind("Acutix professional Plugin (64-Bit) v1.11\n\n\n"
                                            "A Filter plug-in module for Adobe Photoshop\xC2\xAE.\n",
                                            0),
              0u);
    CHost bare(*s_pFilter, generated.picture, SHostSettings{.bPlatformData = false});
    EXPECT_EQ(bare.About(), kResultParameterError);
    // Without the host's window the program is not started.
    EXPECT_EQ(bare.RunFilter(), kResultCannotStart);
    EXPECT_TRUE(RecordedArguments(0).empty());
}

// Failures of the start selector: each code reaches the host, the files are
// closed, the globals unlocked, the rectangles empty, and the picture is as
// it was. Exceptions other than the module's own are caught too.
TEST_F(FilterModuleTest, FailuresLeaveThePictureAsItWas)
{
    struct SCase
    {
        const char *pcWhat;
        SHostSettings settings;
        SHostHooks hooks;
        int16 expected;
        bool bStarted;
    };
    const auto throwAt = [](int iRequest, auto exception) {
        return [iRequest, exception](int i) -> int16 {
            if (i == iRequest)
                throw exception;
            return 0;
        };
    };
    const SCase cases[] = {
        {"the host's own error",
         {},
         SHostHooks{.advance = [](int i) -> int16 { return i == 5 ? -4321 : 0; }},
         -4321,
         false},
        {"a cancel while writing", {}, SHostHooks{.abort = [](int i) { return i == 3; }}, kResultUserCanceled, false},
        {"no memory while writing", {}, SHostHooks{.advance = throwAt(4, std::bad_alloc())}, kResultMemoryError, false},
        {"no memory while reading back",
         {},
         SHostHooks{.advance = throwAt(33, std::bad_alloc())},
         kResultMemoryError,
         true},
        {"another exception",
         {},
         SHostHooks{.advance = throwAt(2, std::runtime_error("host"))},
         kResultParameterError,
         false},
        // The output rows are shorter than a chunk: nothing is copied.
        {"short output rows", SHostSettings{.outRowBytesShortBy = 2}, {}, kResultParameterError, true},
    };
    for (const SCase &failure : cases) {
        SCOPED_TRACE(failure.pcWhat);
        fs::remove(Record());
        SGenerated generated(20, 30, 16, true, false);
        const SGenerated original = generated;
        const int iDescriptors = OpenDescriptors();
        CHost host(*s_pFilter, generated.picture, failure.settings, failure.hooks);
        EXPECT_EQ(host.RunFilter(), failure.expected);
        EXPECT_EQ(OpenDescriptors(), iDescriptors);
        for (const int32 iLocks : host.Log().locksAfterCall)
            EXPECT_EQ(iLocks, 0);
        const VRect &in = host.BigDocument().inRect32;
        EXPECT_TRUE(in.top == 0 && in.left == 0 && in.bottom == 0 && in.right == 0);
        ExpectUnchanged(original, generated);
        EXPECT_EQ(RecordedArguments(0).empty(), !failure.bStarted);
    }
}

// The hand-over file must be whole, or the program would find nothing to
// load: a write that fails (here the file-size limit of the process, set
// once the image is written) gives -20 and the program is not started.
TEST_F(FilterModuleTest, FailedHandOverWriteStartsNothing)
{
    SGenerated generated(10, 2, 8, false, false);
    const SGenerated original = generated;
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    SHostHooks hooks;
    // The second question comes after the last row is written.
    hooks.abort = [&](int i) {
        if (i == 2) {
            rlimit limited = previous;
            limited.rlim_cur = 64;
            ::setrlimit(RLIMIT_FSIZE, &limited);
        }
        return false;
    };
    CHost host(*s_pFilter, generated.picture, SHostSettings{}, hooks);
    const int16 result = host.RunFilter();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, kResultWriteError);
    EXPECT_TRUE(RecordedArguments(0).empty());
    ExpectUnchanged(original, generated);
}

// The program's XML reader takes the folder only as plain text: a folder
// that is not valid UTF-8 or holds a control character is refused before
// anything is started.
TEST_F(FilterModuleTest, FolderThatIsNoPlainTextIsRefused)
{
    for (const char *pcBase : {"bad\xFFname", "tab\there", "line\nend", "half\xC3"}) {
        SCOPED_TRACE(pcBase);
        UseTemporaryBase(m_root / pcBase);
        SGenerated generated(3, 2, 16, true, false);
        CHost host(*s_pFilter, generated.picture);
        EXPECT_EQ(host.RunFilter(), kResultParameterError);
        EXPECT_FALSE(fs::exists(FilterFolder() / "Data.lif"));
        EXPECT_TRUE(RecordedArguments(0).empty());
    }
    // A folder whose paths do not fit is refused, never cut.
    UseTemporaryBase(m_root / std::string(230, 'x'));
    SGenerated deep(3, 2, 16, true, false);
    CHost deepHost(*s_pFilter, deep.picture);
    EXPECT_EQ(deepHost.RunFilter(), kResultParameterError);
    EXPECT_TRUE(FilesIn(FilterFolder()).empty());
    EXPECT_TRUE(RecordedArguments(0).empty());

    UseTemporaryBase(m_root / "Grüße aus Köln");
    SGenerated generated(3, 2, 16, true, false);
    CHost host(*s_pFilter, generated.picture);
    EXPECT_EQ(host.RunFilter(), kResultOk);
}

TEST(XmlFileWriterTest, WritesOnceAndReportsAFailedWrite)
{
    ScratchFolder scratch;
    {
        CXmlFileWriter writer;
        ASSERT_TRUE(writer.Open(scratch.File("a.xml")));
        writer.BeginGroup("G", true);
        writer.WriteValue("V", std::string("a<b>&c"));
        writer.WriteValue("N", std::uint32_t{4294967295u});
        writer.EndGroup("G");
        EXPECT_TRUE(writer.Flush());
        EXPECT_TRUE(writer.Close());
        EXPECT_FALSE(writer.Flush());
    }
    EXPECT_EQ(Content(scratch.File("a.xml")),
              "<?xml version=\"1.0\"?>\r\n<G>\r\n<V>a&lt;b&gt;&amp;c</V>\r\n<N>4294967295</N>\r\n</G>\r\n");
    // A full device takes nothing.
    CXmlFileWriter full;
    ASSERT_TRUE(full.Open("/dev/full"));
    EXPECT_FALSE(full.Flush());
    EXPECT_THROW(full.BeginGroup(nullptr, true), EError);
}

TEST(PlainTextTest, IsValidUtf8WithoutControlCharacters)
{
    const std::pair<const char *, bool> cases[] = {
        {"/tmp/acutix-0/acutixfilter", true},
        {"/run/Grüße/€/\xF0\x9F\x93\xB7", true},
        {"", true},
        {"a\x7F", false},
        {"a\x1F", false},
        {"\xC3", false},
        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xC2\x85", false},
        {"\xFF", false},
    };
    for (const auto &[pcText, bPlain] : cases)
        EXPECT_EQ(_hlp::IsPlainText(pcText), bPlain) << pcText;
}
} // namespace
} // namespace modulehost
