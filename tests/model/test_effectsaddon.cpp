// The effects add-on of the tests (tests/data/addons/effects): a package as
// an add-on import would install it, with one operator definition document
// for the engine's effect operators and a few presets. The program ships no
// add-on; the tests read this one the way the dock and the presets dock read
// installed add-ons. Its document must register every operator with its
// kernel built and its parameter groups on the rows the operator reads; its
// presets must read without a missing effect and run.

#include "model/postprocessing.h"
#include "model/ppdefinitions.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/inifile.h"
#include "engine/operators/artistic/MP_calccl_artistic.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/operators/geometry/MP_calccl_geometry.h"
#include "tests/model/modeltestsupport.h"
#include "tests/support/filebytes.h"
#include "tools/texturemaker.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The operators the add-on declares, in document order, with their type
// word and, for a texture slider, the slot choice the operator makes of it:
// slot base + int(steps p + 0.05) (MP_ChooseTextureSlot; -1 for none). A new
// operator of the engine gets its row here and its element in the document.
struct SExpected
{
    const char *kernel;
    const char *type;
    int slotBase = -1;
    int slotSteps = 0;

    bool HasTexture() const { return slotBase >= 0; }
    // The slots the operator reads at the slider's ends.
    int FirstSlot() const { return MP_ChooseTextureSlot(slotBase, slotSteps, 0.0f); }
    int LastSlot() const { return MP_ChooseTextureSlot(slotBase, slotSteps, 1.0f); }
};
const SExpected kOperators[] = {
    {"MP_calcPixelAddGrain", "artwork"},
    {"MP_calcPixelFractalGrain", "artwork"},
    {"MP_calcPixelAnalogGrain", "artwork", 900, 17},
    {"MP_calcPixelColorPalette", "artwork"},
    {"MP_calcPixelColorSpectrum", "artwork"},
    {"MP_calcPixelPsycho", "artwork"},
    {"MP_calcPixelMandelbrot", "artwork"},
    {"MP_calcPixelDoppler", "artwork"},
    {"MP_calcPixelPencilPaint", "artwork"},
    {"MP_calcPixelColorPencilPaint", "artwork"},
    {"MP_calcPixelComicPaint", "artwork"},
    {"MP_calcPixelLightTuner", "artwork"},
    {"MP_calcPixelWaxPaint", "artwork"},
    {"MP_calcPixelPlastics", "artwork"},
    {"MP_calcPixelAddReflector", "artwork"},
    {"MP_calcPixelSoftRelief", "artwork"},
    {"MP_calcPixelPainting", "artwork"},
    {"MP_calcPixelOelbild", "artwork"},
    {"MP_calcPixelPosterize", "artwork"},
    {"MP_calcPixelPopart", "artwork"},
    {"MP_calcPixelDitherFS", "artwork"},
    {"MP_calcPixelC64", "artwork"},
    {"MP_calcPixelOilpaint", "artwork"},
    {"MP_calcPixelPolygonize", "artwork"},
    {"MP_calcPixelOrnament", "artwork"},
    {"MP_calcPixelRain", "artwork"},
    {"MP_calcPixelStars", "artwork"},
    {"MP_calcPixelBubble", "artwork"},
    {"MP_calcPixelThemeMosaik", "artwork", 540, 2},
    {"MP_calcPixelFotoMosaik", "artwork"},
    // Structure and light textures.
    {"MP_calcPixelStructureCloth", "artwork", 4, 6},
    {"MP_calcPixelStructureCrack", "artwork", 11, 6},
    {"MP_calcPixelStructureLinen", "artwork", 46, 6},
    {"MP_calcPixelStructureStone", "artwork", 200, 27},
    {"MP_calcPixelStructurePaper", "artwork", 18, 6},
    {"MP_calcPixelStructureMetal", "artwork", 25, 6},
    {"MP_calcPixelStructureWave", "artwork", 400, 3},
    {"MP_calcPixelStructurePuzzle", "artwork", 33, 6},
    {"MP_calcPixelGlasStruct", "artwork"},
    {"MP_calcPixelMotiv", "artwork", 420, 9},
    {"MP_calcPixelHWMotiv", "artwork", 480, 17},
    {"MP_calcPixelFlags", "artwork", 360, 31},
    {"MP_calcPixelStructureFilmframe", "artwork", 300, 29},
    {"MP_calcPixelStructureVignette", "artwork", 240, 20},
    {"MP_calcPixelStructureProjection", "artwork", 340, 5},
    {"MP_calcPixelTiltFog", "artwork", 520, 7},
    {"MP_calcPixelStructureDouble", "artwork", 280, 11},
    {"MP_calcPixelStructureFirework", "artwork", 720, 17},
    {"MP_calcPixelStructureGlow", "artwork", 600, 11},
    {"MP_calcPixelStructureLight", "artwork", 110, 29},
    {"MP_calcPixelStructureTone", "artwork", 140, 31},
    {"MP_calcPixelStructureSpot", "artwork", 760, 7},
    {"MP_calcPixelMoon", "artwork"},
    {"MP_calcPixelStructureDust", "artwork", 61, 6},
    {"MP_calcPixelCubify", "artwork"},
    {"MP_calcPixelSoapBubbles", "artwork"},
    {"MP_calcPixelAirBubbles", "artwork"},
    {"MP_calcPixelSnow", "artwork"},
    {"MP_calcPixelVignette", "geometry"},
    {"MP_calcPixelBorder", "geometry"},
    {"MP_calcPixelCenterLight", "geometry"},
    {"MP_calcPixelLensCorrection", "geometry"},
    {"MP_calcPixelChromaticMove", "geometry"},
    {"MP_calcPixelChromaticAberration", "geometry"},
    {"MP_calcPixelGaussAura", "geometry"},
    {"MP_calcPixelLightPaint", "geometry"},
    {"MP_calcPixelNeonLight", "geometry"},
    {"MP_calcPixelRotate", "geometry"},
    {"MP_calcPixelHorizon", "geometry"},
    {"MP_calcPixelTwirl", "geometry"},
    {"MP_calcPixelMagnet", "geometry"},
    {"MP_calcPixelAirbag", "geometry"},
    {"MP_calcPixelPerspective", "geometry"},
    {"MP_calcPixelTrapez", "geometry"},
    {"MP_calcPixelWarp", "geometry"},
    {"MP_calcPixelWaveDistort", "geometry"},
    {"MP_calcPixelHorMirror", "geometry"},
    {"MP_calcPixelVerMirror", "geometry"},
    {"MP_calcPixelReflection", "geometry"},
    {"MP_calcPixelKaleidoskop", "geometry"},
    {"MP_calcPixelAddFrame", "geometry"},
    {"MP_calcPixelChromaticZoom", "geometry"},
    {"MP_calcPixelRadialBlur", "geometry"},
    {"MP_calcPixelDirBlur", "geometry"},
    {"MP_calcPixelDirSharpen", "geometry"},
    {"MP_calcPixelFocus", "geometry"},
    {"MP_calcPixelTiltShift", "geometry"},
    {"MP_calcPixelTiltColor", "geometry"},
    {"MP_calcPixelTiltGamma", "geometry"},
    {"MP_calcPixelImageBloom", "geometry"},
    {"MP_calcPixelBokehBlur", "geometry", 68, 31},
    {"MP_calcPixelBokehLight", "geometry", 660, 17},
    {"MP_calcPixelLensGlow", "geometry"},
    {"MP_calcPixelLensFlare", "geometry"},
    {"MP_calcPixelFaultExposure", "geometry", 680, 9},
    {"MP_calcPixelLightBorder", "geometry", 630, 9},
    {"MP_calcPixelRegenbogen", "geometry"},
    {"MP_calcPixelFlash", "geometry"},
    {"MP_calcPixelPolarLight", "geometry"},
    {"MP_calcPixelbwpoint", "color"},
    {"MP_calcPixelGradationLagrange", "color"},
    {"MP_calcPixelLogGradationLagrange", "color"},
    {"MP_calcPixelHistogramEqualize", "color"},
    {"MP_calcPixelAdjustLuminance", "color"},
    {"MP_calcPixelLightShadow", "color"},
    {"MP_calcPixelHighlightProtect", "color"},
    {"MP_calcPixelHighlightRecover", "color"},
    {"MP_calcPixelColorLightShadow", "color"},
    {"MP_calcPixelSinCity", "color"},
    {"MP_calcPixelInvSinCity", "color"},
    {"MP_calcPixelBleachBypass", "color"},
    {"MP_calcPixelDaytime", "color"},
    {"MP_calcPixelColorIntensity", "color"},
    {"MP_calcPixelColorVibrance", "color"},
    {"MP_calcPixelSyntheticExposePicture", "color"},
    {"MP_calcPixelReExposePicture", "color"},
    {"MP_calcPixelColorMix", "color"},
    {"MP_calcPixelColorFilter", "color"},
    {"MP_calcPixelColorTint", "color"},
    {"MP_calcPixelOriginalBlend", "color"},
    {"MP_calcPixelColorSolarize", "color"},
    {"MP_calcPixelRedEyes", "color"},
    {"MP_calcPixelUnderWater", "color"},
    {"MP_calcPixelWeighedRGB", "color"},
    {"MP_calcPixelRGBTransform", "color"},
    {"MP_calcPixelAutoRGBTransform", "color"},
    {"MP_calcPixelmanualbwpoint", "color"},
    {"MP_calcPixelManualRGBpoint", "color"},
    {"MP_calcPixelpercentbwpoint", "color"},
    {"MP_calcPixelGammaColor", "color"},
    {"MP_calcPixelColorBalance", "color"},
    {"MP_calcPixelSigmoidColor", "color"},
    {"MP_calcPixelNegative", "color"},
    {"MP_calcPixelColorGradation", "color"},
    {"MP_calcPixelLogColorGradation", "color"},
    {"MP_calcPixelSepia", "color"},
    {"MP_calcPixelBasicTools", "color"},
    {"MP_calcPixelWhitebalance", "color"},
    {"MP_calcPixelColorExchange", "color"},
    {"MP_calcPixelColorTemperature", "color"},
    {"MP_calcPixelHueExpose", "color"},
    {"MP_calcPixelHueShift", "color"},
    {"MP_calcPixelGreyscale", "color"},
    {"MP_calcPixelHSL", "color"},
    {"MP_calcPixelAdjustHSL", "color"},
    {"MP_calcPixelBlackWhite", "color"},
    {"MP_calcPixelLocalWhitebalance", "color"},
    {"MP_calcPixelDynamicLuminance", "color"},
    {"MP_calcPixelToneCalibrate", "color"},
    {"MP_calcPixelBWcorrection", "color"},
    {"MP_calcPixelYeartime", "color"},
    {"MP_calcPixelFlattenLuminance", "color"},
    {"MP_calcPixelStyleCross", "color"},
    {"MP_calcPixelStyleLomo", "color"},
    {"MP_calcPixelStyleHolga", "color"},
    {"MP_calcPixelStyleIndianSummer", "color"},
    {"MP_calcPixelStyleInfrared", "color"},
    {"MP_calcPixelStyleOrton", "color"},
    {"MP_calcPixelStyleButtercream", "color"},
    {"MP_calcPixelStyleLowKey", "color"},
    {"MP_calcPixelStyleHighKey", "color"},
    {"MP_calcPixelStyleLithPrint", "color"},
    {"MP_calcPixelStyleDragan", "color"},
    {"MP_calcPixelReduceFog", "color"},
    {"MP_calcPixelPolfilter", "color"},
};

// Operators of a group that the program runs only on its own roads, so the
// add-on leaves them out: the RAW geometry (the RAW adjustment fills its
// rows), the combined load pre-pass and the colour-space conversion (matrix
// rows, which no page element holds).
const char *const kLeftOut[] = {
    "MP_calcPixelRAWGeometry",
    "MP_calcPixelCombinedPrePass",
    "MP_calcPixelColorSpaceConversion",
};

// The kernels one operator group binds: every slot is emptied, the group's
// registration runs alone, and the engine's bindings are put back.
std::set<std::string> KernelsBoundBy(void (*registerGroup)())
{
    std::vector<MP_KernelEntry> saved;
    for (int i = 0; MP_GetKernelTableName(i); ++i) {
        saved.push_back(MP_GetKernelEntry(i));
        MP_RegisterKernel(MP_GetKernelTableName(i), nullptr);
    }
    registerGroup();
    std::set<std::string> bound;
    for (int i = 0; MP_GetKernelTableName(i); ++i)
        if (MP_GetKernelEntry(i))
            bound.insert(MP_GetKernelTableName(i));
    for (size_t i = 0; i < saved.size(); ++i)
        MP_RegisterKernel(MP_GetKernelTableName(static_cast<int>(i)), saved[i]);
    return bound;
}

// The group kind of each element kind, and the order in which an operator's
// groups stand: sliders, positions, lines, splines, colours, layer rows,
// geometry.
constexpr std::array<EParameterType, eElementKindCount> kGroupKind = {
    eCOMBO, eGEO, eSLIDER, eLINE, ePOS, eSPLINE, eCOLOR}; // indexed by EOperatorElementKind
constexpr std::array<EOperatorElementKind, eElementKindCount> kGroupOrder = {
    eElementSlider, eElementPosition, eElementLine, eElementSpline, eElementColor, eElementCombo, eElementGeometry};

// The parameter group kinds of a definition, in group order.
std::vector<uint32_t> GroupKinds(const SOperatorDefinition &d)
{
    std::vector<uint32_t> kinds;
    for (EOperatorElementKind kind : kGroupOrder)
        kinds.insert(kinds.end(), static_cast<size_t>(d.Elements[kind].size()), kGroupKind[kind]);
    return kinds;
}

int GroupIndexOf(const std::vector<uint32_t> &kinds, EParameterType kind)
{
    const auto it = std::find(kinds.begin(), kinds.end(), static_cast<uint32_t>(kind));
    return it == kinds.end() ? -1 : static_cast<int>(it - kinds.begin());
}

// The package file and what it names.
struct SPackage
{
    CIniFile ini;
    QString folder;
    QString document; // path of the operator definition document
    QStringList presets;
};

SPackage ReadPackage()
{
    SPackage package;
    package.folder = QStringLiteral(ACUTIX_EFFECTS_ADDON_DIR) + QLatin1Char('/');
    const QStringList packages =
        QDir(package.folder).entryList({QStringLiteral("*.vtaddon")}, QDir::Files, QDir::Name);
    if (packages.size() != 1 || !package.ini.Read(package.folder + packages.first()))
        return package;
    const auto text = [&package](const char *key) { return package.ini.Value(QLatin1String(key)).toString(); };
    package.document = package.folder + text("Addon/xml") + QLatin1Char('/') + text("Addon/ppxml");
    const QDir settings(package.folder + text("Addon/settings"));
    for (const QString &name : settings.entryList({text("Addon/presets") + QStringLiteral("*.ini")}, QDir::Files,
                                                  QDir::Name))
        package.presets << settings.filePath(name);
    return package;
}

// The texture families of the groups the package asks for ("Addon/textures_an"
// asks for the files "an_*"), as the texture loader takes them.
std::vector<const STextureFamily *> PackageTextureFamilies(const CIniFile &ini)
{
    std::vector<const STextureFamily *> families;
    for (const STextureFamily &family : TextureFamilies()) {
        const QString stem = QString::fromLatin1(family.stem);
        const QString group = stem.left(stem.indexOf(QLatin1Char('_')));
        if (ini.Value(QStringLiteral("Addon/textures_") + group).toString() == QLatin1String("true"))
            families.push_back(&family);
    }
    return families;
}

// The built-in document and the add-on's, registered in the dock's order.
class CEffectsDefinitions
{
public:
    CEffectsDefinitions()
    {
        ::testing::internal::CaptureStdout();
        builtIn = definitions.LoadBuiltInDocument();
        builtInCount = definitions.OperatorCount();
        addon = definitions.AddDocumentData(ReadBytes(ReadPackage().document), QStringLiteral("acutix_effects.xml"));
        ::testing::internal::GetCapturedStdout();
    }
    COperatorDefinitions definitions;
    bool builtIn = false;
    bool addon = false;
    int builtInCount = 0;
};
} // namespace

TEST(EffectsAddon, PackageNamesItsDocumentAndPresetsAndFitsTheProgram)
{
    const SPackage package = ReadPackage();
    ASSERT_FALSE(package.ini.Keys().isEmpty()) << "no package in " << package.folder.toStdString();
    const CIniFile &ini = package.ini;
    EXPECT_FALSE(ini.Value(QStringLiteral("Addon/name")).toString().isEmpty());
    // Accepted at start: family 11, a required version not above 1.19.2653.
    EXPECT_EQ(ini.Value(QStringLiteral("Addon/family")).toInt(), 11);
    const int required = ini.Value(QStringLiteral("Addon/majorversion")).toInt() * 10000000 +
                         ini.Value(QStringLiteral("Addon/minorversion")).toInt() * 100000 +
                         ini.Value(QStringLiteral("Addon/buildversion")).toInt();
    EXPECT_LE(required, 11902653);
    // The import copies the document by its plain file name.
    const QString ppxml = ini.Value(QStringLiteral("Addon/ppxml")).toString();
    EXPECT_FALSE(ppxml.contains(QLatin1Char('/')) || ppxml.contains(QLatin1Char('\\')) || ppxml == "." ||
                 ppxml == "..");
    EXPECT_TRUE(QFile::exists(package.document)) << package.document.toStdString();
    EXPECT_GE(package.presets.size(), 3);
    // Every texture slider's slots lie in a family of the groups the package
    // asks for, so that the texture loader fills them (a family may hold
    // more files than its operator chooses from).
    const std::vector<const STextureFamily *> families = PackageTextureFamilies(ini);
    for (const SExpected &e : kOperators) {
        if (!e.HasTexture())
            continue;
        const bool loaded = std::any_of(families.begin(), families.end(), [&e](const STextureFamily *f) {
            return f->firstSlot <= e.FirstSlot() && e.LastSlot() <= f->firstSlot + f->count - 1;
        });
        EXPECT_TRUE(loaded) << e.kernel << ": slots " << e.FirstSlot() << ".." << e.LastSlot();
    }
}

TEST(EffectsAddon, DocumentRegistersEveryOperatorOnTheRowsItsKernelReads)
{
    const SOperatorDocument document = ReadOperatorDocument(ReadBytes(ReadPackage().document));
    ASSERT_TRUE(document.bOk) << document.strError.toStdString() << " at line " << document.iErrorLine;
    const CEffectsDefinitions effects;
    ASSERT_TRUE(effects.builtIn);
    ASSERT_TRUE(effects.addon);
    const COperatorDefinitions &defs = effects.definitions;
    constexpr int kCount = static_cast<int>(std::size(kOperators));
    ASSERT_EQ(document.Operators.size(), kCount);
    // Every operator is new beside the built-in ones and registered.
    ASSERT_EQ(defs.OperatorCount(), effects.builtInCount + kCount);

    for (int i = 0; i < kCount; ++i) {
        const SExpected &e = kOperators[i];
        SCOPED_TRACE(e.kernel);
        const SOperatorDefinition &d = defs.Definitions().at(effects.builtInCount + i);
        const QByteArray kernel = d.strKernel.toLatin1();
        EXPECT_EQ(d.strKernel, QLatin1String(e.kernel));
        EXPECT_TRUE(d.IsActive());
        EXPECT_FALSE(d.strName.isEmpty());
        EXPECT_EQ(d.strType, QLatin1String(e.type));
        EXPECT_EQ(d.iType, OperatorTypeFromWord(QLatin1String(e.type)));
        EXPECT_TRUE(defs.IsKernelInWidgetList(d.strKernel));
        EXPECT_TRUE(MP_IsKernelAvailable(kernel.constData())) << "the engine has no operator for it";

        // Group g reaches the engine as row g: the layer row comes right
        // before the region shapes, and those stand where the kernel keeps
        // them; a curve stands on the kernel's curve row.
        const std::vector<uint32_t> kinds = GroupKinds(d);
        EXPECT_EQ(d.ElementCount(), static_cast<int>(kinds.size()));
        EXPECT_LE(kinds.size(), static_cast<size_t>(COperatorDefinitions::kMaxParameterElements));
        const int geometryRow = MP_UI_getKernelGeometryIndex(kernel.constData());
        if (geometryRow < 0) {
            // An operator without region shapes has no layer row either.
            EXPECT_EQ(d.Elements[eElementCombo].size(), 0);
            EXPECT_EQ(d.Elements[eElementGeometry].size(), 0);
        } else {
            EXPECT_EQ(d.Elements[eElementCombo].size(), 1);
            EXPECT_EQ(d.Elements[eElementGeometry].size(), 1);
            EXPECT_EQ(GroupIndexOf(kinds, eGEO), geometryRow);
            EXPECT_EQ(GroupIndexOf(kinds, eCOMBO), geometryRow - 1);
        }
        const int splineRow = MP_UI_getKernelSplineIndex(kernel.constData());
        if (splineRow >= 0) {
            EXPECT_EQ(GroupIndexOf(kinds, eSPLINE), splineRow);
        }

        // Sliders: a default within the range; a texture slider first (its
        // button opens the choice of the slider of the same number) and over
        // exactly the slots its operator reads: the dock gives slot k as
        // (k - min) / (max - min), and the operator must choose k from it.
        const QVector<SOperatorElement> &sliders = d.Elements[eElementSlider];
        int textureSliders = 0;
        for (int k = 0; k < sliders.size(); ++k) {
            const SOperatorElement &s = sliders[k];
            // An inactive slider only keeps the place of a row the operator
            // does not read.
            EXPECT_TRUE(!s.IsActive() || !s.strName.isEmpty()) << k;
            EXPECT_GE(s.fDefault, 0.0f) << k;
            EXPECT_LE(s.fDefault, 1.0f) << k;
            if (s.bHasTexture) {
                EXPECT_EQ(k, textureSliders++);
                EXPECT_EQ(s.iMin, e.FirstSlot());
                EXPECT_EQ(s.iMax, e.LastSlot());
                for (int slot = s.iMin; slot <= s.iMax && s.iMax > s.iMin; ++slot) {
                    const float fraction = static_cast<float>(slot - s.iMin) / static_cast<float>(s.iMax - s.iMin);
                    EXPECT_EQ(MP_ChooseTextureSlot(e.slotBase, e.slotSteps, fraction), slot) << "slider at " << slot;
                }
            }
        }
        EXPECT_EQ(textureSliders, e.HasTexture() ? 1 : 0);
    }
}

// Every operator the artistic, geometry and colour groups build has its entry
// with the group's type word, except the ones left out above: an operator
// added to one of these groups without its entry here fails this test.
TEST(EffectsAddon, EveryOperatorOfTheEffectGroupsHasAnEntry)
{
    const struct
    {
        void (*registerGroup)();
        const char *type;
    } groups[] = {
        {MP_RegisterArtisticOperators, "artwork"},
        {MP_RegisterGeometryOperators, "geometry"},
        {MP_RegisterColourOperators, "color"},
    };
    const std::set<std::string> leftOut(std::begin(kLeftOut), std::end(kLeftOut));
    std::set<std::string> grouped;
    for (const auto &group : groups) {
        SCOPED_TRACE(group.type);
        const std::set<std::string> bound = KernelsBoundBy(group.registerGroup);
        EXPECT_FALSE(bound.empty());
        std::set<std::string> declared;
        for (const SExpected &e : kOperators)
            if (QLatin1String(e.type) == QLatin1String(group.type))
                declared.insert(e.kernel);
        for (const std::string &kernel : bound)
            EXPECT_TRUE(declared.count(kernel) || leftOut.count(kernel)) << kernel << " has no entry";
        for (const std::string &kernel : declared)
            EXPECT_TRUE(bound.count(kernel)) << kernel << " is not an operator of this group";
        grouped.insert(bound.begin(), bound.end());
    }
    // The left-out operators are built: they are left out by choice, not for
    // want of an operator.
    for (const char *kernel : kLeftOut) {
        EXPECT_TRUE(grouped.count(kernel)) << kernel;
        EXPECT_TRUE(MP_IsKernelAvailable(kernel)) << kernel;
    }
}

// Installed where an import puts it ("Addons/xml/" of the per-user folder,
// named by the package), the document is read at start after the built-in
// one, and its operators fill the categories the operator lists filter by.
TEST(EffectsAddon, InstalledDocumentFillsTheOperatorCategoriesAtStart)
{
    const SPackage package = ReadPackage();
    const QString ppxml = package.ini.Value(QStringLiteral("Addon/ppxml")).toString();
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Addons/xml")));
    ASSERT_TRUE(QFile::copy(package.document, home.filePath(QStringLiteral("Addons/xml/")) + ppxml));

    COperatorDefinitions defs;
    ::testing::internal::CaptureStdout();
    defs.LoadDocuments(home.path() + QLatin1Char('/'), [&ppxml](int addon) { return addon == 3 ? ppxml : QString(); });
    ::testing::internal::GetCapturedStdout();

    COperatorDefinitions builtIn;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(builtIn.LoadBuiltInDocument());
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(defs.OperatorCount(), builtIn.OperatorCount() + static_cast<int>(std::size(kOperators)));
    for (const char *category : {"artwork", "geometry", "color"}) {
        int expected = 0;
        for (const SExpected &e : kOperators)
            expected += QLatin1String(e.type) == QLatin1String(category);
        EXPECT_EQ(defs.CategoryOperators(QLatin1String(category)).size(), expected) << category;
    }
    for (const SExpected &e : kOperators)
        EXPECT_TRUE(defs.IsKernelInWidgetList(QLatin1String(e.kernel))) << e.kernel;
}

// Runs every kernel through the engine's executor and keeps the result of
// each, so that a step of a chain that fails is seen.
class CResultRecordingExecutor : public IKernelExecutor
{
public:
    int executeKernel(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                      unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, int category, float start,
                      float delta, bool upload, bool readBack) override
    {
        const int result = PostProcessingSeams::DefaultExecutor()->executeKernel(
            name, width, height, src, dst, srcItemSize, dstItemSize, p, category, start, delta, upload, readBack);
        results.emplace_back(name, result);
        return result;
    }
    std::vector<std::pair<std::string, int>> results;
};

// The presets of the add-on, read with the add-on's operators registered:
// no operator is dropped as a missing effect, every group stands as the
// operator's page has it, and every preset runs, each of its active
// operators succeeding, and changes the picture.
TEST(EffectsAddon, PresetsReadWithoutMissingEffectsAndRun)
{
    const SPackage package = ReadPackage();
    ASSERT_FALSE(package.presets.isEmpty());
    CEffectsDefinitions effects;
    ASSERT_TRUE(effects.addon);
    const COperatorDefinitions &defs = effects.definitions;
    IKernelCatalogue *previousCatalogue = PostProcessingSeams::RegisterKernelCatalogue(&effects.definitions);
    CResultRecordingExecutor executor;
    IKernelExecutor *previousExecutor = PostProcessingSeams::RegisterExecutor(&executor);
    IPostProcessingPanel *previousPanel = PostProcessingSeams::RegisterPanel(nullptr);
    IPostProcessingHost *previousHost = PostProcessingSeams::RegisterHost(nullptr);
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetPanoramaMode(0);
    MP_UI_SetShowExecuteKernelOutput(0);

    constexpr int kWidth = 64, kHeight = 48;
    std::vector<uint16_t> picture(static_cast<size_t>(kWidth) * kHeight * 3);
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint16_t>((i * 2654435761u) >> 16);
    auto run = [&](CPostProcessing &preset) {
        CPostProcessing::InitBuffer(picture.data(), QSize(kWidth, kHeight), QSize(kWidth, kHeight), false);
        ::testing::internal::CaptureStdout();
        preset.Process(kWidth, kHeight, false);
        ::testing::internal::GetCapturedStdout();
        const unsigned short *b = CPostProcessing::GetBuffer();
        return std::vector<uint16_t>(b, b + picture.size());
    };
    // The textures the package's operators read, of the groups it asks for,
    // as the texture loader puts them into their slots at start: the slots of
    // the texture sliders, and those the loader marks itself for the
    // operators without one (2, 3 and 40 to 45 of "2d", 1 and 32 of "nat").
    const auto covers = [](const STextureFamily *family, int first, int last) {
        return first <= family->firstSlot + family->count - 1 && family->firstSlot <= last;
    };
    for (const STextureFamily *family : PackageTextureFamilies(package.ini)) {
        const bool read = covers(family, 1, 3) || covers(family, 32, 32) || covers(family, 40, 45) ||
                          std::any_of(std::begin(kOperators), std::end(kOperators), [&](const SExpected &e) {
                              return e.HasTexture() && covers(family, e.FirstSlot(), e.LastSlot());
                          });
        if (read) {
            ASSERT_TRUE(FillTextureSlots(*family)) << family->stem;
        }
    }
    CPostProcessing empty;
    const std::vector<uint16_t> plain = run(empty);

    for (const QString &path : package.presets) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        CPostProcessing preset;
        preset.SetSettingsPath(path);
        ::testing::internal::CaptureStdout();
        const bool read = preset.FromSettings();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(read);
        EXPECT_EQ(out.find("Missing Effect"), std::string::npos) << out;
        EXPECT_EQ(out.find("added missing eGEO"), std::string::npos) << out;
        EXPECT_FALSE(preset.m_strDisplayName.isEmpty());
        EXPECT_EQ(preset.m_strCategory, QStringLiteral("artistic"));
        ASSERT_FALSE(preset.m_Operators.isEmpty());
        for (const SOperator &op : preset.m_Operators) {
            SCOPED_TRACE(op.strKernel.toStdString());
            const int index = defs.FindOperatorIndex(op.uiID, op.strKernel);
            ASSERT_GE(index, effects.builtInCount) << "not an operator of the add-on";
            EXPECT_EQ(op.eType, defs.OperatorTemplates().at(index).eType);
            std::vector<uint32_t> kinds;
            for (const SParameter &group : op.Parameters)
                kinds.push_back(group.eType);
            EXPECT_EQ(kinds, GroupKinds(defs.Definitions().at(index)));
            for (size_t g = 0; g < op.Parameters.size(); ++g) {
                if (op.Parameters[g].eType == eSLIDER) {
                    EXPECT_GE(op.Parameters[g].pfValues[0], 0.0f) << g;
                    EXPECT_LE(op.Parameters[g].pfValues[0], 1.0f) << g;
                }
            }
        }
        executor.results.clear();
        EXPECT_FALSE(run(preset) == plain) << "the preset leaves the picture as the empty one does";
        for (const SOperator &op : preset.m_Operators) {
            if (!op.bActive)
                continue;
            const std::string kernel = op.strKernel.toStdString();
            const auto ran = std::find_if(executor.results.begin(), executor.results.end(),
                                          [&kernel](const auto &r) { return r.first == kernel; });
            EXPECT_TRUE(ran != executor.results.end()) << kernel << " did not run";
        }
        for (const auto &[kernel, result] : executor.results)
            EXPECT_EQ(result, 0) << kernel;
    }

    CPostProcessing::DeleteBuffer();
    PostProcessingSeams::RegisterHost(previousHost);
    PostProcessingSeams::RegisterPanel(previousPanel);
    PostProcessingSeams::RegisterExecutor(previousExecutor == PostProcessingSeams::DefaultExecutor()
                                              ? nullptr
                                              : previousExecutor);
    PostProcessingSeams::RegisterKernelCatalogue(previousCatalogue);
}
