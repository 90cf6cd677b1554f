// The built export module, loaded as a host loads it: its property table,
// the file it writes for every kind of picture, the names it gives the file,
// what it refuses, starting the program, and the way every failure ends.

#include "tests/plugins/photoshop/modulefixture.h"

#include <FreeImage.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace modulehost {
namespace {
using host::CHost;
using host::SHostHooks;
using host::SHostSettings;

std::string Bytes(const std::vector<unsigned char> &value)
{
    return std::string(value.begin(), value.end());
}

// The file sample of a host sample, big-endian for 16 bits.
void AppendExpected(std::string &strFile, const SGenerated &generated, int32 x, int32 y, int p)
{
    const double value = generated.Get(x, y, p);
    if (generated.picture.depth == 32) {
        const auto f = static_cast<float>(value);
        strFile.append(reinterpret_cast<const char *>(&f), 4);
        return;
    }
    const unsigned uFile = generated.picture.depth == 8 ? static_cast<unsigned>(value) * 257
                                                        : static_cast<unsigned>(value / 32768.0 * 65535.0);
    strFile += static_cast<char>(uFile >> 8);
    strFile += static_cast<char>(uFile & 0xFF);
}

class ExportModuleTest : public ModuleTest
{};

TEST_F(ExportModuleTest, PropertyTableListsTheModuleForGreyAndRgbDocuments)
{
    const std::vector<host::SProperty> properties = s_pExport->Properties();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"kind", "8BEM"},
        {"name", "\x16"
                 "Acutix professional..."},
        {"vers", std::string("\x00\x00\x04\x00", 4)},
        {"8664", std::string("PluginMain\0", 11)},
        {"mode", std::string("\x50\x00", 2)},
        {"enbl", "in (PSHOP_ImageMode,GrayScaleMode,Gray16Mode,Gray32Mode,RGBMode,RGB48Mode,RGB96Mode)"},
    };
    ASSERT_EQ(properties.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(properties[i].strVendor, "8BIM");
        EXPECT_EQ(properties[i].strKey, expected[i].first);
        EXPECT_EQ(Bytes(properties[i].value), expected[i].second) << expected[i].first;
    }
}

class ExportKindTest : public ModuleTest, public ::testing::WithParamInterface<SKind>
{};

// Every plane of the host is fetched, transparency included; the file holds
// three samples a pixel, rows from the top.
TEST_P(ExportKindTest, FileHoldsThePictureInItsExchangeFormat)
{
    const SKind kind = GetParam();
    // Wider than one chunk: 10,000 pixels, 7,500 with four planes.
    SGenerated generated(10001, 3, kind.depth, kind.bColour, kind.bTransparency);
    CHost host(*s_pExport, generated.picture, SHostSettings{.strDocumentName = "Bild"});
    EXPECT_EQ(host.RunExport(), kResultCannotStart); // written, but no plugin.ini
    const bool bFloat = kind.depth == 32;
    const fs::path file = ExportFolder() / (bFloat ? "Bild.pfm" : "Bild.ppm");
    ASSERT_TRUE(fs::exists(file));

    std::string strExpected = bFloat ? "PF\n10001\n3\n-1.0000\n" : "P6\n10001\n3\n65535\n";
    for (int32 y = 0; y < 3; ++y)
        for (int32 x = 0; x < 10001; ++x)
            for (int c = 0; c < 3; ++c)
                AppendExpected(strExpected, generated, x, y, kind.bColour ? c : 0);
    EXPECT_TRUE(Content(file) == strExpected);

    const std::vector<host::SRequest> &requests = host.Log().requests;
    const int32 iChunk = generated.picture.planes == 4 ? 7500 : 10000;
    ASSERT_EQ(requests.size(), 6u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].rect.top, static_cast<int32>(i / 2));
        EXPECT_EQ(requests[i].rect.left, i % 2 == 0 ? 0 : iChunk);
        EXPECT_EQ(requests[i].rect.right, i % 2 == 0 ? iChunk : 10001);
        EXPECT_EQ(requests[i].loPlane, 0);
        EXPECT_EQ(requests[i].hiPlane, generated.picture.planes - 1);
    }
    const std::vector<std::pair<int32, int32>> progress = {{0, 3}, {1, 3}, {2, 3}};
    EXPECT_EQ(host.Log().progress, progress);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ExportKindTest, ::testing::ValuesIn(EveryKind()), KindName);

TEST_F(ExportModuleTest, LargeRgb8PictureGoesOutOneFetchARowAndTheFilterWritesTheSameBytes)
{
    SGenerated generated(3000, 2000, 8, true, false);
    CHost host(*s_pExport, generated.picture);
    EXPECT_EQ(host.RunExport(), kResultCannotStart);
    const std::string strFile = Content(ExportFolder() / "Untitled-1.ppm");
    const std::string strHeader = "P6\n3000\n2000\n65535\n";
    EXPECT_EQ(strFile.size(), strHeader.size() + 36'000'000u);
    EXPECT_EQ(strFile.substr(0, strHeader.size()), strHeader);
    EXPECT_EQ(host.Log().requests.size(), 2000u);

    // The filter writes the same bytes, in chunks of 1,000 pixels.
    InstallProgram();
    ::setenv("STANDIN_RESULT", "none", 1);
    CHost filter(*s_pFilter, generated.picture);
    EXPECT_EQ(filter.RunFilter(), kResultOk);
    EXPECT_EQ(filter.Log().requests.size(), 6000u);
    EXPECT_TRUE(Content(FilterFolder() / "Unknown.ppm") == strFile);
}

// The program reads the exchange files through FreeImage, which takes the
// first row of a PFM as well as of a PPM for the picture's top row (its own
// rows run from the bottom), as the modules write them.
TEST_F(ExportModuleTest, FreeImageReadsTheFirstRowAsTheTop)
{
    for (const int16 depth : {int16{16}, int16{32}}) {
        SCOPED_TRACE(depth);
        SGenerated generated(3, 4, depth, true, false);
        CHost host(*s_pExport, generated.picture);
        EXPECT_EQ(host.RunExport(), kResultCannotStart);
        const fs::path file = ExportFolder() / (depth == 32 ? "Untitled-1.pfm" : "Untitled-1.ppm");
        FIBITMAP *pBitmap = FreeImage_Load(depth == 32 ? FIF_PFM : FIF_PPMRAW, file.c_str());
        ASSERT_NE(pBitmap, nullptr);
        ASSERT_EQ(FreeImage_GetHeight(pBitmap), 4u);
        for (int32 y = 0; y < 4; ++y) {
            const BYTE *pRow = FreeImage_GetScanLine(pBitmap, 3 - y);
            for (int32 x = 0; x < 3; ++x)
                for (int c = 0; c < 3; ++c) {
                    const double value = depth == 32 ? reinterpret_cast<const float *>(pRow)[x * 3 + c]
                                                     : reinterpret_cast<const unsigned short *>(pRow)[x * 3 + c];
                    const double expected =
                        depth == 32 ? generated.Get(x, y, c) : std::floor(generated.Get(x, y, c) / 32768.0 * 65535.0);
                    EXPECT_EQ(value, expected) << x << "," << y;
                }
        }
        FreeImage_Unload(pBitmap);
    }
}

struct SNameCase
{
    const char *pcDocument;
    int16 depth;
    const char *pcFile; // nullptr: no file, -50
};

class ExportNameTest : public ModuleTest, public ::testing::WithParamInterface<SNameCase>
{};

TEST_P(ExportNameTest, DocumentNameGivesTheFileName)
{
    const SNameCase &nameCase = GetParam();
    // A file of an earlier export goes in any case; a subfolder stays.
    fs::create_directories(ExportFolder() / "keep");
    std::ofstream(ExportFolder() / "earlier.ppm") << "old";
    SGenerated generated(4, 2, nameCase.depth, true, false);
    CHost host(*s_pExport, generated.picture, SHostSettings{.strDocumentName = nameCase.pcDocument});
    std::vector<std::string> expected = {"keep"};
    if (nameCase.pcFile != nullptr) {
        EXPECT_EQ(host.RunExport(), kResultCannotStart);
        expected.insert(expected.begin(), nameCase.pcFile);
    } else
        EXPECT_EQ(host.RunExport(), kResultParameterError);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FilesIn(ExportFolder()), expected);
    EXPECT_EQ(host.Export().theRect32.bottom, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExportNameTest,
    ::testing::Values(SNameCase{"Untitled-1", 8, "Untitled-1.ppm"}, SNameCase{"IMG 1234.JPG", 16, "IMG_1234.ppm"},
                      SNameCase{"a.b.c", 8, "a_b.ppm"}, SNameCase{"Ansicht (2).tif", 8, "Ansicht_(2).ppm"},
                      SNameCase{"/Users/x/Bild.psd", 32, "Bild.pfm"}, SNameCase{".psd", 8, nullptr},
                      SNameCase{"", 16, nullptr},
                      // A path that does not fit is refused, never cut.
                      SNameCase{"Langer Name langer Name langer Name langer Name langer Name langer Name langer "
                                "Name langer Name langer Name langer Name langer Name langer Name langer Name "
                                "langer Name langer Name langer Name langer Name langer Name langer Name lang.tif",
                                8, nullptr}));

class ExportProgramFolderTest : public ModuleTest, public ::testing::WithParamInterface<const char *>
{};

// plugin.ini as the program's settings writer lays it out for the folder
// (in quotes where it holds a comma, a semicolon or a blank at an end; a
// backslash and a quote escaped) names the program the module starts.
TEST_P(ExportProgramFolderTest, StartsTheProgramWithTheFileAsItsOneArgument)
{
    SGenerated generated(5, 4, 16, false, false);
    InstallProgram(GetParam());
    CHost host(*s_pExport, generated.picture, SHostSettings{.strDocumentName = "Mein Bild.tif"});
    EXPECT_EQ(host.RunExport(), kResultOk);
    const std::vector<int16> selectors = {kExportSelectorPrepare, kExportSelectorStart, kExportSelectorFinish};
    EXPECT_EQ(host.Log().selectors, selectors);
    EXPECT_EQ(RecordedArguments(5000), std::vector<std::string>{(ExportFolder() / "Mein_Bild.ppm").string()});
    EXPECT_EQ(host.Export().maxData, 524288);
    EXPECT_EQ(host.Export().pluginUsing32BitCoordinates, 1);
    for (const int32 iLocks : host.Log().locksAfterCall)
        EXPECT_EQ(iLocks, 0);
}

INSTANTIATE_TEST_SUITE_P(Folders, ExportProgramFolderTest,
                         ::testing::Values("Acutix Pro", "Acutix, Pro", "Grüße", "Back\\slash", "Quote\"d",
                                           "semi;colon", " lead"));

TEST_F(ExportModuleTest, RefusesDocumentsAndHostsItCannotServe)
{
    SGenerated rgb(4, 2, 8, true, false);
    struct SCase
    {
        const char *pcWhat;
        SHostSettings settings;
        int16 planes;
        int16 expected;
    };
    const SCase cases[] = {
        {"CMYK", SHostSettings{.imageMode = 4}, 3, kResultWrongMode},
        {"Lab", SHostSettings{.imageMode = 9}, 3, kResultWrongMode},
        {"RGB with two planes", SHostSettings{}, 2, kResultWrongMode},
        {"no 32-bit coordinates", SHostSettings{.hostSupports32BitCoordinates = 0}, 3, kResultParameterError},
    };
    for (const SCase &refused : cases) {
        SCOPED_TRACE(refused.pcWhat);
        host::SPicture picture = rgb.picture;
        picture.planes = refused.planes;
        CHost host(*s_pExport, picture, refused.settings);
        EXPECT_EQ(host.RunExport(), refused.expected);
        EXPECT_EQ(host.Log().selectors, std::vector<int16>{kExportSelectorPrepare});
        EXPECT_FALSE(fs::exists(ExportFolder()));
    }

    // A continue is never needed and answered with -50.
    CHost host(*s_pExport, rgb.picture);
    EXPECT_EQ(host.CallExport(kExportSelectorPrepare), kResultOk);
    EXPECT_EQ(host.CallExport(kExportSelectorContinue), kResultParameterError);
    EXPECT_EQ(host.Log().locksAfterCall, (std::vector<int32>{0, 0}));
}

TEST_F(ExportModuleTest, AboutBoxShowsItsTextThroughTheHost)
{
    SGenerated generated(1, 1, 8, true, false);
    CHost host(*s_pExport, generated.picture);
    EXPECT_EQ(host.About(), kResultOk);
    EXPECT_EQ(host.Log().strShownTitle, "About...");
    EXPECT_EQ(host.Log().strShownText.rfind("Acutix professional Plugin (64-Bit) v1.61\n\n\n"
                                            "An Export plug-in module for Adobe Photoshop\xC2\xAE.\n",
                                            0),
              0u);
    CHost bare(*s_pExport, generated.picture, SHostSettings{.bPlatformData = false});
    EXPECT_EQ(bare.About(), kResultParameterError);
    EXPECT_TRUE(bare.Log().strShownText.empty());
}

// How a start that fails ends: the code reaches the host, the export file is
// closed, the globals unlocked, nothing more is asked for and the program is
// not started. Exceptions other than the module's own are caught too.
TEST_F(ExportModuleTest, EveryFailureEndsCleanlyWithItsCode)
{
    InstallProgram();
    struct SCase
    {
        const char *pcWhat;
        int32 iWidth;
        SHostHooks hooks;
        int16 expected;
    };
    const SCase cases[] = {
        {"the host's own error", 20, SHostHooks{.advance = [](int i) -> int16 { return i == 3 ? -1234 : 0; }}, -1234},
        {"a cancel", 20, SHostHooks{.abort = [](int i) { return i == 2; }}, kResultUserCanceled},
        {"no memory", 20, SHostHooks{.advance = [](int i) -> int16 {
             if (i == 2)
                 throw std::bad_alloc();
             return 0;
         }},
         kResultMemoryError},
        {"another exception", 20, SHostHooks{.advance = [](int i) -> int16 {
             if (i == 2)
                 throw std::length_error("path");
             return 0;
         }},
         kResultParameterError},
        {"an invalid argument", 0, SHostHooks{}, -1715},
    };
    for (const SCase &failure : cases) {
        SCOPED_TRACE(failure.pcWhat);
        SGenerated generated(failure.iWidth, 4, 16, true, true);
        const int iDescriptors = OpenDescriptors();
        CHost host(*s_pExport, generated.picture, SHostSettings{}, failure.hooks);
        EXPECT_EQ(host.RunExport(), failure.expected);
        EXPECT_EQ(host.Log().selectors, (std::vector<int16>{kExportSelectorPrepare, kExportSelectorStart}));
        EXPECT_EQ(host.Log().locksAfterCall, (std::vector<int32>{0, 0}));
        EXPECT_EQ(OpenDescriptors(), iDescriptors);
        const VRect &rect = host.Export().theRect32;
        EXPECT_TRUE(rect.top == 0 && rect.left == 0 && rect.bottom == 0 && rect.right == 0);
        EXPECT_TRUE(RecordedArguments(0).empty());
        // The next run of the same module works.
        SGenerated next(3, 2, 8, false, false);
        CHost again(*s_pExport, next.picture);
        EXPECT_EQ(again.RunExport(), kResultOk);
        EXPECT_EQ(RecordedArguments(5000).size(), 1u);
        fs::remove(Record());
    }
}

// The program takes the export path as text and a running program gets it
// one path a line: a folder that is not valid UTF-8 or holds a control
// character is refused before anything is written or started.
TEST_F(ExportModuleTest, FolderThatIsNoPlainTextIsRefused)
{
    InstallProgram();
    for (const char *pcBase : {"bad\xFFname", "line\nend"}) {
        SCOPED_TRACE(pcBase);
        UseTemporaryBase(m_root / pcBase);
        SGenerated generated(3, 2, 8, true, false);
        CHost host(*s_pExport, generated.picture);
        EXPECT_EQ(host.RunExport(), kResultParameterError);
        EXPECT_TRUE(FilesIn(ExportFolder()).empty());
        EXPECT_TRUE(RecordedArguments(0).empty());
    }
}

// A host without memory for the globals gets -108 and nothing is written;
// a host hook that throws while the about box shows gets its code too.
TEST_F(ExportModuleTest, HostWithoutMemoryOrWithAThrowingHookGetsACode)
{
    SGenerated generated(4, 2, 8, true, false);
    for (const bool bFilter : {false, true}) {
        SCOPED_TRACE(bFilter ? "filter" : "export");
        CHost host(bFilter ? *s_pFilter : *s_pExport, generated.picture);
        HandleProcs refusing = *host.Export().handleProcs;
        refusing.newHandle = [](int32) -> Handle { return nullptr; };
        host.Export().handleProcs = &refusing;
        host.Filter().handleProcs = &refusing;
        EXPECT_EQ(bFilter ? host.RunFilter() : host.RunExport(), kResultMemoryError);
        EXPECT_EQ(host.Log().selectors.size(), 1u);
        EXPECT_FALSE(fs::exists(ExportFolder()) || fs::exists(FilterFolder()));

        SHostHooks hooks;
        hooks.showText = [](const std::string &, const std::string &) { throw std::bad_alloc(); };
        CHost throwing(bFilter ? *s_pFilter : *s_pExport, generated.picture, SHostSettings{}, hooks);
        EXPECT_EQ(throwing.About(), kResultMemoryError);
    }
}

TEST_F(ExportModuleTest, ModulesGiveTheHostOnlyTheirTwoSymbols)
{
    for (const char *pcModule : {ACUTIX_EXPORT_MODULE, ACUTIX_FILTER_MODULE}) {
        SCOPED_TRACE(pcModule);
        const std::string strCommand = std::string("nm -D --defined-only '") + pcModule + "' 2>/dev/null";
        FILE *pPipe = ::popen(strCommand.c_str(), "r");
        ASSERT_NE(pPipe, nullptr);
        std::vector<std::string> symbols;
        char line[512];
        while (std::fgets(line, sizeof line, pPipe) != nullptr) {
            std::istringstream fields(line);
            std::string strAddress, strType, strName;
            if (fields >> strAddress >> strType >> strName)
                symbols.push_back(strName);
        }
        ASSERT_EQ(::pclose(pPipe), 0) << "nm is needed for this check";
        std::sort(symbols.begin(), symbols.end());
        EXPECT_EQ(symbols, (std::vector<std::string>{"PluginMain", "PluginProperties"}));
    }
}
} // namespace
} // namespace modulehost
