// An exposure gets its picture: load, conversion, RAW matching, the RAW
// development pre-pass, re-exposure, synthetic exposures, transformations.

#include "helper/options.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/MP_params.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "model/exposure.h"
#include "model/imagefile/imagefile.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/dngwriter.h"
#include "tests/model/modeltestsupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A 48-bit bitmap whose value tells where a pixel is (x, y in picture rows
// from the top) and which channel it is.
uint16_t PatternValue(int x, int y, int c) { return static_cast<uint16_t>((x * 523 + y * 131 + c * 9001 + 300) % 65536); }

// The caller owns the returned 16-bit RGB bitmap and has to unload it or hand it to an exposure's
// Prepare.
FIBITMAP *MakePatternBitmap(int width, int height)
{
    FIBITMAP *bitmap = FreeImage_AllocateT(FIT_RGB16, width, height);
    for (int y = 0; y < height; ++y) {
        // FreeImage stores rows from the bottom up, so picture row y goes to scanline height - 1 -
        // y. With a height of 300, row 0 lands on scanline 299. Without this turn the checks
        // against PatternValue would compare mirrored rows.
        auto *line = reinterpret_cast<FIRGB16 *>(FreeImage_GetScanLine(bitmap, height - 1 - y));
        for (int x = 0; x < width; ++x) {
            line[x].red = PatternValue(x, y, 0);
            line[x].green = PatternValue(x, y, 1);
            line[x].blue = PatternValue(x, y, 2);
        }
    }
    return bitmap;
}

// Operators of the pre-pass, replaced by probes that record each run.
struct SProbeRun
{
    std::string kernel;
    // A copy and not the pointer, because the record is read after the pre-pass has finished.
    MP_Params record;
    // The panorama mode during the run. Reading it after Prepare would show the restored value
    // instead.
    int panorama;
};
// Global because a kernel entry is a plain function without a context argument, so a probe has no
// other place to leave its record.
std::vector<SProbeRun> g_runs;

template <int N>
int ProbeEntry(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *p);

// The position in this list is the template index of the probe: name i is registered with
// ProbeEntry<i>, and that probe reports kProbed[i]. A name added here needs an entry in the probes
// array, in m_saved and in both loops of CProbes.
const char *const kProbed[] = {"MP_calcPixelDeNoiseLumHD", "MP_calcPixelDeNoiseMedian",
                               "MP_calcPixelColorSpaceConversion", "MP_calcPixelCombinedPrePass"};

// An entry isn't told under which kernel name it was called, so each name gets its own instance,
// with N as the index into kProbed.
template <int N>
int ProbeEntry(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *p)
{
    // The pixels are neither read nor written, and 0 is returned as from a kernel that succeeded.
    // The pre-pass therefore goes on to its next step, and several kernels can be recorded in one
    // Prepare.
    g_runs.push_back({kProbed[N], *p, MP_UI_GetPanoramaMode()});
    return 0;
}

// Holds the probes in the kernel registry for the lifetime of the object and puts the real entries
// back at its end. Tests that run the real pre-pass depend on that restoration.
class CProbes
{
public:
    CProbes()
    {
        const MP_KernelEntry probes[] = {ProbeEntry<0>, ProbeEntry<1>, ProbeEntry<2>, ProbeEntry<3>};
        for (int i = 0; i < 4; ++i) {
            // The old entry must be fetched before the probe is registered. The other way round,
            // m_saved would hold the probe and the real kernel would be lost.
            m_saved[i] = MP_GetKernelEntry(MP_FindKernelIndex(kProbed[i]));
            MP_RegisterKernel(kProbed[i], probes[i]);
        }
        // Each new object starts with an empty record, so a case sees no runs of the case before
        // it.
        g_runs.clear();
    }
    ~CProbes()
    {
        for (int i = 0; i < 4; ++i)
            MP_RegisterKernel(kProbed[i], m_saved[i]);
    }

private:
    MP_KernelEntry m_saved[4];
};

// The preview size is a setting of the engine and not of an exposure. It is saved before each test
// and put back afterwards, so a test may change it freely.
class ExposureLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previewSize = MP_UI_GetPreviewSize();
        MP_UI_SetPreviewSize(0.1f); // 100,000 pixels, the smallest preview size
    }
    void TearDown() override { MP_UI_SetPreviewSize(m_previewSize); }

    // A prepared exposure of the pattern, named "pattern.tif".
    std::unique_ptr<CExposure> Prepared(int width, int height, float previewLuminance = -1.0f)
    {
        // Uses EXPECT and not ASSERT, because the fatal checks of GoogleTest can't be used in a
        // function that returns a value. The bitmap isn't unloaded here: Prepare takes it over,
        // while Load leaves it with the caller.
        auto e = std::make_unique<CExposure>();
        FIBITMAP *bitmap = MakePatternBitmap(width, height);
        EXPECT_TRUE(e->Load(QStringLiteral("/photos/pattern.tif"), bitmap));
        EXPECT_TRUE(e->Prepare(bitmap, previewLuminance));
        return e;
    }

    float m_previewSize = 1.0f;
};

TEST(ExposureNames, FileNameIsThePartAfterTheLastSeparatorOfEitherKind)
{
    const struct
    {
        const char *path;
        const char *name;
    } cases[] = {
        {"/home/anna/Bilder/IMG_0101.CR2", "IMG_0101.CR2"},
        {"C:\\Fotos\\2024\\see.jpg", "see.jpg"},
        {"C:\\Fotos/2024\\see.jpg", "see.jpg"},
        {"/mnt/share\\alt/see.tif", "see.tif"},
        {"see.png", "see.png"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CExposure::ExtractFileName(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

TEST_F(ExposureLoad, MissingBitmapIsReported)
{
    CRecordingProgress progress;
    CExposure e;
    EXPECT_FALSE(e.Load(QStringLiteral("/photos/gone.jpg"), nullptr));
    EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral("gone.jpg: Datei konnte nicht geladen werden."),
                                                ModelProgress::kError),
              1);
    // The recorder still holds the one error of the single exposure above, so a count that stays
    // at 1 shows that the batch added none.
    CExposureBatch batch;
    EXPECT_FALSE(batch.Load(QStringLiteral("/photos/gone.jpg"), nullptr));
    EXPECT_EQ(progress.Messages(ModelProgress::kError).size(), 1u); // the batch says nothing
}

TEST_F(ExposureLoad, PrepareConvertsAndFillsThePreview)
{
    const auto e = Prepared(500, 300);
    EXPECT_EQ(e->m_sFileName, QStringLiteral("pattern.tif"));
    EXPECT_EQ(e->m_iWidth, 500);
    EXPECT_EQ(e->m_iHeight, 300);
    // The engine's preview rule for 0.1 MP.
    EXPECT_LE(e->m_iPreviewWidth * e->m_iPreviewHeight, 100000);
    EXPECT_GT(e->m_iPreviewWidth * e->m_iPreviewHeight, 99000);
    // A picture of 5:3 with 100,000 pixels is sqrt(100000 * 5 / 3) wide, about 408.2, which gives
    // 408 in whole pixels.
    EXPECT_EQ(e->m_iPreviewWidth, 408);
    // The first and last rows and columns are among the samples, so a picture turned upside down
    // or shifted by a pixel is noticed.
    for (int y : {0, 1, 299})
        for (int x : {0, 7, 499})
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(e->m_pusBuffer[(static_cast<size_t>(y) * 500 + x) * 3 + c], PatternValue(x, y, c));
    // The average is taken from the full picture, not from the smaller preview.
    EXPECT_FLOAT_EQ(e->m_fAvgLuminance, MP_UI_GetAverageLuminance(e->m_pusBuffer, 500, 300));
    EXPECT_FLOAT_EQ(e->m_fExposureValue, 0.5f);
    const size_t preview = static_cast<size_t>(e->m_iPreviewWidth) * e->m_iPreviewHeight * 3;
    EXPECT_TRUE(std::any_of(e->m_pusPreviewBuffer, e->m_pusPreviewBuffer + preview, [](uint16_t v) { return v != 0; }));
}

TEST_F(ExposureLoad, PrepareWithoutMemoryUnloadsTheBitmapAndReports)
{
    CRecordingProgress progress;
    CExposure e;
    FIBITMAP *bitmap = MakePatternBitmap(300, 200);
    ASSERT_TRUE(e.Load(QStringLiteral("/photos/pattern.tif"), bitmap));
    // Refuses just one size: 300 * 200 pixels of three 16-bit channels are 360,000 bytes, the full
    // picture. Requests of other sizes are still granted, so the failure occurs at that buffer.
    MP_SetAllocationRefusal([](size_t bytes) { return bytes == 300u * 200u * 6u; });
    const bool prepared = e.Prepare(bitmap, -1.0f); // the bitmap is the exposure's now: no leak
    // The refusal stays in force until it is taken back, so this comes before the checks and
    // whatever they allocate.
    MP_SetAllocationRefusal(nullptr);
    EXPECT_FALSE(prepared);
    EXPECT_EQ(progress.Messages(ModelProgress::kError).size(), 1u);
}

TEST_F(ExposureLoad, ABitmapOfAnotherSizeIsRefused)
{
    CExposure e;
    FIBITMAP *bitmap = MakePatternBitmap(300, 200);
    ASSERT_TRUE(e.Load(QStringLiteral("/photos/pattern.tif"), bitmap));
    // Load has noted the size of 300 x 200 by now and no longer needs the bitmap for the
    // comparison below.
    FreeImage_Unload(bitmap);
    FIBITMAP *larger = MakePatternBitmap(301, 200);
    // The pointer is passed by reference and comes back null even though the conversion failed, so
    // the caller has nothing left to unload.
    EXPECT_FALSE(e.ConvertToExposure(larger, -1.0f));
    EXPECT_EQ(larger, nullptr);
}

// A RAW decode is re-exposed towards the luminance of its embedded preview.
TEST_F(ExposureLoad, RawDecodeIsMatchedToItsPreview)
{
    // Prepared without a preview luminance, so its average is that of the unmatched picture, the
    // starting point for the differences below.
    const auto reference = Prepared(120, 80);
    const float raw = reference->m_fAvgLuminance;
    struct Case
    {
        const char *label;
        float previewLuminance;
        float slider; // -1: the picture stays as converted
    };
    // The difference as the exposure sees it, in single precision.
    const float brighter = raw + 0.1f;
    const float darker = raw - 0.1f;
    // The slider leaves its middle of 0.5 by half of the difference raised to 0.175, upwards for a
    // brighter preview and downwards for a darker one. For a difference of 0.1 the power is about
    // 0.668, which gives 0.834 or 0.166. An equal, negative or NaN luminance leaves the picture
    // alone.
    const Case cases[] = {
        {"brighter preview", brighter, 0.5f + 0.5f * std::pow(brighter - raw, 0.175f)},
        {"darker preview", darker, 0.5f - 0.5f * std::pow(raw - darker, 0.175f)},
        {"equal", raw, -1.0f},
        {"no preview", -1.0f, -1.0f},
        {"unreadable preview", std::nanf(""), -1.0f},
    };
    EXPECT_NEAR(cases[0].slider, 0.834f, 0.001f);
    for (const Case &c : cases) {
        const auto e = Prepared(120, 80, c.previewLuminance);
        // Matching changes the pixels but not the value shown: the matched picture counts as the
        // new neutral position, and later re-exposures start from 0.5.
        EXPECT_FLOAT_EQ(e->m_fExposureValue, 0.5f) << c.label;
        // Made anew for each case, because ReExpose changes the picture in place and a shared one
        // would carry over the previous slider.
        auto expected = Prepared(120, 80);
        if (c.slider >= 0.0f)
            expected->ReExpose(c.slider);
        EXPECT_EQ(CopyChannels(e->m_pusBuffer, 120, 80, 3), CopyChannels(expected->m_pusBuffer, 120, 80, 3)) << c.label;
    }
}

TEST_F(ExposureLoad, PrePassRunsWhatTheSettingsAsk)
{
    struct Case
    {
        const char *label;
        SRawLoadSettings settings;
        std::vector<std::string> kernels;
        // A sum of bits for the steps expected: 1 for dark areas, 2 for white balance, 4 for plain
        // denoise, 8 for the colour space. White balance with plain denoise is 2 + 4 = 6. The
        // detail case has 0, since its denoise runs in kernels of its own and not in the combined
        // pass.
        int steps; // p[0][0] < 0: no denoise in the combined pass
    };
    SRawLoadSettings none;
    SRawLoadSettings wbAndDenoise;
    wbAndDenoise.whiteBalanceGroup = true;
    wbAndDenoise.whiteBalanceTemperature = 5700.0f;
    wbAndDenoise.denoiseGroup = true;
    wbAndDenoise.denoiseQuality = 0;
    SRawLoadSettings automatic; // "automatisch": the camera's white balance stays
    automatic.whiteBalanceGroup = true;
    automatic.whiteBalanceTemperature = -1.0f;
    SRawLoadSettings colourSpace;
    colourSpace.colourSpaceGroup = true;
    colourSpace.colourSpaceIndex = 2;
    // Index 0 is also the space the pre-pass converts into, so choosing it leaves nothing to do
    // and no kernel is expected.
    SRawLoadSettings colourSpaceSrgb;
    colourSpaceSrgb.colourSpaceGroup = true;
    colourSpaceSrgb.colourSpaceIndex = 0;
    SRawLoadSettings detail;
    detail.denoiseGroup = true;
    detail.denoiseQuality = 2;
    detail.denoiseHotPixel = true;
    SRawLoadSettings dark;
    dark.optimizeGroup = true;
    dark.optimizeDarkGrey = true;

    const Case cases[] = {
        {"nothing", none, {}, 0},
        {"white balance and plain denoise", wbAndDenoise, {"MP_calcPixelCombinedPrePass"}, 6},
        {"automatic white balance", automatic, {}, 0},
        {"colour space alone", colourSpace, {"MP_calcPixelColorSpaceConversion"}, 8},
        {"sRGB colour space", colourSpaceSrgb, {}, 0},
        {"detail denoise and hot pixels", detail, {"MP_calcPixelDeNoiseLumHD", "MP_calcPixelDeNoiseMedian"}, 0},
        {"dark areas", dark, {"MP_calcPixelCombinedPrePass"}, 1},
    };
    for (const Case &c : cases) {
        // The probes and the settings must both be in place before Prepared is called, since the
        // pre-pass runs inside Prepare.
        CProbes probes;
        CRawLoadSettingsScope settings(c.settings);
        // Starting from 0 gives the later checks their meaning: a 1 seen by a probe was set by the
        // pre-pass, and a 0 after Prepare shows that it was put back.
        MP_UI_SetPanoramaMode(0);
        const auto e = Prepared(120, 80);
        std::vector<std::string> ran;
        for (const SProbeRun &r : g_runs)
            ran.push_back(r.kernel);
        // Compares the order as well as the names: with detail denoise and hot pixels, the
        // luminance denoise has to come before the median.
        EXPECT_EQ(ran, c.kernels) << c.label;
        EXPECT_EQ(MP_UI_GetPanoramaMode(), 0) << c.label;
        for (const SProbeRun &r : g_runs) {
            const MP_Params &p = r.record;
            if (r.kernel == "MP_calcPixelCombinedPrePass") {
                EXPECT_EQ(r.panorama, 1) << c.label;
                // For steps = 6 the bit 4 is set and the strength must not be negative. For steps
                // = 1 it is missing, and a negative strength is expected.
                EXPECT_EQ(p.p[0][0] >= 0.0f, (c.steps & 4) != 0) << c.label;
                EXPECT_EQ(p.p[1][0], (c.steps & 1) ? 1.0f : 0.0f) << c.label;
                // Without a white balance the factor has to be neutral. With one, the factor
                // depends on the temperature and isn't checked here.
                if (!(c.steps & 2)) {
                    EXPECT_EQ(p.p[2][0], 1.0f) << c.label;
                }
                EXPECT_EQ(p.p[3][0], ColorSpacesRGBXYZ[0][0]) << c.label;
            } else if (r.kernel == "MP_calcPixelColorSpaceConversion") {
                // The way goes through XYZ: p[3] takes the chosen space, index 2, to XYZ and p[4]
                // goes from XYZ to space 0. The first element of each matrix stands for the whole.
                EXPECT_EQ(p.p[3][0], ColorSpacesRGBXYZ[2][0]) << c.label;
                EXPECT_EQ(p.p[4][0], ColorSpacesXYZRGB[0][0]) << c.label;
            } else if (r.kernel == "MP_calcPixelDeNoiseLumHD") {
                EXPECT_FLOAT_EQ(p.p[1][0], 0.445f) << c.label;
                EXPECT_GE(p.p[0][0], 0.0f);
                EXPECT_LE(p.p[0][0], 1.0f);
                EXPECT_EQ(p.p[3][1], 100.0f);
            } else if (r.kernel == "MP_calcPixelDeNoiseMedian") {
                EXPECT_EQ(r.panorama, 1) << c.label;
                EXPECT_EQ(p.p[0][0], 1.0f);
                EXPECT_EQ(p.p[1][11], 1.0f); // the flat curve's last point
            }
        }
    }
}

// The dark-area and plain-denoise options run the real combined pre-pass on
// the converted picture, with the sides wrapping: the same as running it by
// hand on the picture loaded without these options.
TEST_F(ExposureLoad, PrePassOptionsGiveThePrePassByHand)
{
    SRawLoadSettings s;
    s.optimizeGroup = true;
    s.optimizeDarkGrey = true;
    s.denoiseGroup = true;
    s.denoiseQuality = 0;
    s.denoiseSlider = 0.64f;
    s.denoiseDark = false;
    // Declared outside the block so that the exposure outlives the settings. They end with the
    // block, and the plain picture below is then loaded without them.
    std::unique_ptr<CExposure> e;
    {
        CRawLoadSettingsScope settings(s);
        e = Prepared(120, 80);
    }
    const auto plain = Prepared(120, 80);
    MP_Params p;
    // Clears the whole record first, so the fields not set below are the same on every run.
    MP_ClearParams(&p);
    p.loopstep = 1;
    p.kernel_exponent = MP_UI_GetKernelExponent();
    p.previewscalingfactor = 1.0f;
    MP_UI_GetLuminanzConvRGB(&p.lumr, &p.lumg, &p.lumb);
    // sqrt(0.64) = 0.8 is the strength the kernel gets.
    p.p[0][0] = std::sqrt(0.64f); // the square root of the denoise slider
    p.p[1][0] = 1.0f;
    // The three channel factors are 1, as no white balance was chosen. Space 0 serves as source
    // and target in the two matrices that follow.
    p.p[2][0] = p.p[2][1] = p.p[2][2] = 1.0f;
    std::copy(ColorSpacesRGBXYZ[0].begin(), ColorSpacesRGBXYZ[0].end(), p.p[3]);
    std::copy(ColorSpacesXYZRGB[0].begin(), ColorSpacesXYZRGB[0].end(), p.p[4]);
    std::vector<uint16_t> expected = CopyChannels(plain->m_pusBuffer, 120, 80, 3);
    // Has to be set before the kernel runs, because the pre-pass inside Prepare also works with
    // wrapping sides. Without it the pixels near the left and right edges could differ.
    MP_UI_SetPanoramaMode(1);
    ASSERT_EQ(MP_calcPixelCombinedPrePass(120, 80, expected.data(), expected.data(), 6, 6, &p), 0);
    MP_UI_SetPanoramaMode(0);
    EXPECT_EQ(CopyChannels(e->m_pusBuffer, 120, 80, 3), expected);
    // Makes sure that the pre-pass changes this picture at all. Otherwise the equality above would
    // hold even if the options were ignored.
    EXPECT_NE(CopyChannels(plain->m_pusBuffer, 120, 80, 3), expected);
}

// The same on a camera file: the generated DNG, decoded and prepared as the
// loader does with the pre-pass options on, equals the plain decode with the
// pre-pass run by hand.
TEST_F(ExposureLoad, PrePassOptionsOnACameraFileGiveThePrePassByHand)
{
    CFixtureFolder folder;
    const QString path = folder.Path("kamera.dng");
    ASSERT_TRUE(WriteBytes(path, MakeMinimalDng(64, 48, 16, 12, 90)));
    // Goes the loader's way: decode, Load, Prepare with the luminance the decoder reports. Both
    // exposures go through it, so they get the same RAW matching and differ just by the pre-pass.
    // If decoding fails, an exposure without a picture is returned, which the buffer check further
    // down catches.
    auto opened = [&path]() {
        auto e = std::make_unique<CExposure>();
        float luminance = -1.0f;
        FIBITMAP *bitmap = LoadImageFile(path, &luminance);
        EXPECT_NE(bitmap, nullptr);
        if (!bitmap)
            return e;
        EXPECT_EQ(FreeImage_GetImageType(bitmap), FIT_RGB16);
        EXPECT_TRUE(e->Load(path, bitmap));
        EXPECT_TRUE(e->Prepare(bitmap, luminance));
        return e;
    };
    SRawLoadSettings s;
    s.optimizeGroup = true;
    s.optimizeDarkGrey = true;
    s.denoiseGroup = true;
    s.denoiseQuality = 0;
    s.denoiseSlider = 0.36f;
    s.denoiseDark = false;
    std::unique_ptr<CExposure> e;
    {
        CRawLoadSettingsScope settings(s);
        e = opened();
    }
    const auto plain = opened();
    ASSERT_TRUE(e->m_pusBuffer && plain->m_pusBuffer);
    const int w = plain->m_iWidth, h = plain->m_iHeight;
    ASSERT_EQ(e->m_iWidth, w);
    ASSERT_EQ(e->m_iHeight, h);
    // The decoded size isn't tied to the 64 x 48 of the file. It just has to be large enough for
    // the comparison to mean something.
    ASSERT_GT(w, 40);
    ASSERT_GT(h, 30);
    MP_Params p;
    MP_ClearParams(&p);
    p.loopstep = 1;
    p.kernel_exponent = MP_UI_GetKernelExponent();
    p.previewscalingfactor = 1.0f;
    MP_UI_GetLuminanzConvRGB(&p.lumr, &p.lumg, &p.lumb);
    // sqrt(0.36) = 0.6, a different strength from the 0.8 of the bitmap test.
    p.p[0][0] = std::sqrt(0.36f);
    p.p[1][0] = 1.0f;
    p.p[2][0] = p.p[2][1] = p.p[2][2] = 1.0f;
    std::copy(ColorSpacesRGBXYZ[0].begin(), ColorSpacesRGBXYZ[0].end(), p.p[3]);
    std::copy(ColorSpacesXYZRGB[0].begin(), ColorSpacesXYZRGB[0].end(), p.p[4]);
    std::vector<uint16_t> expected = CopyChannels(plain->m_pusBuffer, w, h, 3);
    MP_UI_SetPanoramaMode(1);
    ASSERT_EQ(MP_calcPixelCombinedPrePass(static_cast<unsigned>(w), static_cast<unsigned>(h), expected.data(),
                                          expected.data(), 6, 6, &p),
              0);
    MP_UI_SetPanoramaMode(0);
    EXPECT_EQ(CopyChannels(e->m_pusBuffer, w, h, 3), expected);
    EXPECT_NE(CopyChannels(plain->m_pusBuffer, w, h, 3), expected);
}

// "automatisch" keeps the camera's white balance: a grey photo stays grey
// with the white-balance group on, where a chosen light would tint it.
TEST_F(ExposureLoad, AutomaticWhiteBalanceLeavesAGreyPhotoGrey)
{
    CFixtureFolder folder;
    const QString path = folder.Path("grey.dng");
    SDngFile dng;
    dng.data = SDngFile::EData::eLinearRaw;
    dng.width = 64;
    dng.height = 48;
    dng.colour = {20000, 20000, 20000};
    ASSERT_TRUE(WriteDng(path, dng));
    // The settings live until the lambda returns, so they cover decoding as well as Prepare. The
    // luminance is not asked for and -1 is passed on, which keeps the RAW matching out of the
    // result.
    auto opened = [&path](float temperature) {
        SRawLoadSettings s;
        s.whiteBalanceGroup = true;
        s.whiteBalanceTemperature = temperature;
        CRawLoadSettingsScope settings(s);
        auto e = std::make_unique<CExposure>();
        FIBITMAP *bitmap = LoadImageFile(path, nullptr);
        EXPECT_TRUE(bitmap && e->Load(path, bitmap) && e->Prepare(bitmap, -1.0f));
        return e;
    };
    const auto automatic = opened(-1.0f);
    ASSERT_TRUE(automatic->m_pusBuffer);
    const uint16_t *p = automatic->m_pusBuffer;
    for (int i = 0; i < automatic->m_iWidth * automatic->m_iHeight; ++i, p += 3) {
        // One step of difference is allowed for rounding in the decode.
        ASSERT_LE(std::abs(int(p[0]) - int(p[1])), 1) << i;
        ASSERT_LE(std::abs(int(p[2]) - int(p[1])), 1) << i;
    }
    // The counter-check: with a chosen temperature of 1500 red and blue drift apart by more than
    // 1000, so the grey above isn't due to the group having no effect.
    const auto candle = opened(1500.0f);
    EXPECT_GT(std::abs(int(candle->m_pusBuffer[0]) - int(candle->m_pusBuffer[2])), 1000);
}

// With the alignment options on the preview is filled all the same.
TEST_F(ExposureLoad, PreviewIsFilledAlsoBeforeAnAlignment)
{
    SRawLoadSettings s;
    s.alignmentGroup = true;
    s.alignmentDisplacement = true;
    CRawLoadSettingsScope settings(s);
    const auto e = Prepared(200, 150);
    const size_t preview = static_cast<size_t>(e->m_iPreviewWidth) * e->m_iPreviewHeight * 3;
    EXPECT_TRUE(std::any_of(e->m_pusPreviewBuffer, e->m_pusPreviewBuffer + preview, [](uint16_t v) { return v != 0; }));
}

TEST_F(ExposureLoad, ReExposeGoesFromTheCurrentValueAndBack)
{
    const auto e = Prepared(120, 80);
    const float before = e->m_fAvgLuminance;
    // 0.8 lies above the neutral 0.5, so the picture gets brighter. The average must be measured
    // again from the changed pixels, not kept from Prepare.
    e->ReExpose(0.8f);
    EXPECT_FLOAT_EQ(e->m_fExposureValue, 0.8f);
    EXPECT_GT(e->m_fAvgLuminance, before);
    EXPECT_FLOAT_EQ(e->m_fAvgLuminance, MP_UI_GetAverageLuminance(e->m_pusBuffer, 120, 80));
}

TEST_F(ExposureLoad, SyntheticCopiesAReExposedMaster)
{
    const auto master = Prepared(120, 80);
    // The flag decides which picture of the master is copied and re-exposed, the full one or the
    // preview. Each round compares the buffer that was made from its own source.
    for (const bool preview : {false, true}) {
        CPreviewFlag flag(preview);
        CExposure synthetic;
        ASSERT_TRUE(synthetic.Synthetic(master.get(), 0.7f));
        EXPECT_TRUE(synthetic.m_bSynthetic);
        EXPECT_EQ(synthetic.m_bSyntheticFromPreview, preview);
        EXPECT_FLOAT_EQ(synthetic.m_fExposureValue, 0.7f);
        EXPECT_EQ(synthetic.m_iWidth, 120);
        EXPECT_EQ(synthetic.m_iPreviewWidth, master->m_iPreviewWidth);
        // The same as re-exposing the master's picture itself.
        auto expected = Prepared(120, 80);
        expected->ReExpose(0.7f);
        if (preview) {
            EXPECT_EQ(CopyChannels(synthetic.m_pusPreviewBuffer, synthetic.m_iPreviewWidth, synthetic.m_iPreviewHeight, 3),
                      CopyChannels(expected->m_pusPreviewBuffer, expected->m_iPreviewWidth, expected->m_iPreviewHeight, 3));
        } else {
            EXPECT_EQ(CopyChannels(synthetic.m_pusBuffer, 120, 80, 3), CopyChannels(expected->m_pusBuffer, 120, 80, 3));
        }
    }
    CExposure neutral;
    // A negative value means that none was given, and the copy takes the neutral 0.5.
    ASSERT_TRUE(neutral.Synthetic(master.get(), -1.0f));
    EXPECT_FLOAT_EQ(neutral.m_fExposureValue, 0.5f);
}

TEST_F(ExposureLoad, SyntheticWithoutMasterAndWithoutFileStaysSynthetic)
{
    const auto master = Prepared(60, 40);
    CExposure e;
    ASSERT_TRUE(e.Synthetic(master.get(), 0.6f));
    // The call fails for want of a master, but the exposure must not turn into an ordinary one
    // because of that.
    EXPECT_FALSE(e.Synthetic(nullptr, -1.0f));
    EXPECT_TRUE(e.m_bSynthetic);
}

TEST_F(ExposureLoad, TurnsAndFlipsMoveEveryPixelWhereItBelongs)
{
    const auto e = Prepared(5, 3);
    const auto full = CopyChannels(e->m_pusBuffer, 5, 3, 3);
    std::vector<int16_t> manual(15);
    // The weights run from -7 to 7 without repeats, so a weight that ends up at the wrong pixel is
    // noticed, and negative ones are covered too.
    for (int i = 0; i < 15; ++i)
        manual[static_cast<size_t>(i)] = e->m_pusMWeight[i] = static_cast<int16_t>(i - 7);
    auto at = [](const std::vector<uint16_t> &p, int w, int x, int y, int c) { return p[(static_cast<size_t>(y) * w + x) * 3 + c]; };

    e->RotateRight(); // (x, y) -> (H - 1 - y, x) in a picture H wide
    ASSERT_EQ(e->m_iWidth, 3);
    ASSERT_EQ(e->m_iHeight, 5);
    auto turned = CopyChannels(e->m_pusBuffer, 3, 5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // With H = 3 the pixel (4, 0) moves to (2, 4), the lower right corner of the turned
            // picture. The weights have to follow the same path as the colours.
            EXPECT_EQ(at(turned, 3, 2 - y, x, 1), at(full, 5, x, y, 1));
            EXPECT_EQ(e->m_pusMWeight[x * 3 + (2 - y)], manual[static_cast<size_t>(y * 5 + x)]);
        }
    e->RotateLeft();
    EXPECT_EQ(e->m_iWidth, 5);
    EXPECT_EQ(CopyChannels(e->m_pusBuffer, 5, 3, 3), full);
    EXPECT_TRUE(std::equal(manual.begin(), manual.end(), e->m_pusMWeight));

    e->Mirror(); // (x, y) -> (W - 1 - x, y)
    auto mirrored = CopyChannels(e->m_pusBuffer, 5, 3, 3);
    EXPECT_EQ(at(mirrored, 5, 4, 1, 2), at(full, 5, 0, 1, 2));
    // Undoes the mirroring, so the flip below starts from the original picture and can be compared
    // with it.
    e->Mirror();
    e->Flip(); // (x, y) -> (x, H - 1 - y)
    auto flipped = CopyChannels(e->m_pusBuffer, 5, 3, 3);
    EXPECT_EQ(at(flipped, 5, 3, 2, 0), at(full, 5, 3, 0, 0));
    e->Flip();
    EXPECT_EQ(CopyChannels(e->m_pusBuffer, 5, 3, 3), full);
}

TEST_F(ExposureLoad, FourTurnsOfALargerExposureRestoreItAndItsPreview)
{
    const auto e = Prepared(300, 120);
    const int pw = e->m_iPreviewWidth, ph = e->m_iPreviewHeight;
    const auto full = CopyChannels(e->m_pusBuffer, 300, 120, 3);
    const auto preview = CopyChannels(e->m_pusPreviewBuffer, pw, ph, 3);
    e->RotateRight();
    // The preview turns along with the picture, so its sides swap too.
    EXPECT_EQ(e->m_iPreviewWidth, ph);
    EXPECT_EQ(e->m_iPreviewHeight, pw);
    e->RotateRight();
    e->RotateRight();
    e->RotateRight();
    EXPECT_EQ(CopyChannels(e->m_pusBuffer, 300, 120, 3), full);
    EXPECT_EQ(CopyChannels(e->m_pusPreviewBuffer, pw, ph, 3), preview);
}

TEST_F(ExposureLoad, TurnWithoutScratchChangesNothing)
{
    const auto e = Prepared(100, 60);
    const auto full = CopyChannels(e->m_pusBuffer, 100, 60, 3);
    // Every request is refused, so the turn can't get its scratch memory. It has to notice that
    // before it touches the size or the pixels.
    MP_SetAllocationRefusal([](size_t) { return true; });
    e->RotateRight();
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(e->m_iWidth, 100);
    EXPECT_EQ(CopyChannels(e->m_pusBuffer, 100, 60, 3), full);
}

TEST_F(ExposureLoad, CropMovesTheRectangleAndClearsThePreviewWeights)
{
    const auto e = Prepared(200, 100);
    // Weights other than 0 in the preview, so that the zeros after the crop show a real clearing,
    // even when the rectangle is the whole picture.
    std::fill_n(e->m_pusMWeightPreview, e->m_iPreviewWidth * e->m_iPreviewHeight, int16_t(5));
    const auto full = CopyChannels(e->m_pusBuffer, 200, 100, 3);

    e->Resize(0, 0, 200, 100, false); // the whole picture
    EXPECT_EQ(CopyChannels(e->m_pusBuffer, 200, 100, 3), full);
    EXPECT_TRUE(std::all_of(e->m_pusMWeightPreview, e->m_pusMWeightPreview + e->m_iPreviewWidth * e->m_iPreviewHeight,
                            [](int16_t v) { return v == 0; }));

    for (int i = 0; i < 200 * 100; ++i)
        e->m_pusMWeight[i] = static_cast<int16_t>(i % 1000);
    // The right and lower edges aren't part of the rectangle: 130 - 30 = 100 columns and 60 - 10 =
    // 50 rows remain.
    e->Resize(30, 10, 130, 60, true);
    ASSERT_EQ(e->m_iWidth, 100);
    ASSERT_EQ(e->m_iHeight, 50);
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 100; x += 9) {
            EXPECT_EQ(e->m_pusBuffer[(static_cast<size_t>(y) * 100 + x) * 3 + 2], PatternValue(x + 30, y + 10, 2));
            // The manual weights of the full picture are moved, not cleared. The new pixel (0, 0)
            // was (30, 10), whose weight is (10 * 200 + 30) % 1000 = 30.
            EXPECT_EQ(e->m_pusMWeight[y * 100 + x], ((y + 10) * 200 + x + 30) % 1000);
        }
    // The preview follows the engine's rule for the new size, and is rebuilt.
    EXPECT_EQ(e->m_iPreviewWidth, 100);
    EXPECT_EQ(e->m_iPreviewHeight, 50);
    // The 5,000 pixels left are fewer than the preview may have, so it shows the picture at full
    // size. Its pixel (20, 10) is therefore (50, 20) of the original.
    EXPECT_EQ(e->m_pusPreviewBuffer[(10 * 100 + 20) * 3 + 1], PatternValue(50, 20, 1));

    // A rectangle reaching outside is cut to the picture; an empty one does nothing.
    e->Resize(90, 40, 500, 500, false);
    EXPECT_EQ(e->m_iWidth, 10);
    EXPECT_EQ(e->m_iHeight, 10);
    // Left and right are both 5, so the rectangle has no width and the picture keeps its size.
    e->Resize(5, 5, 5, 9, false);
    EXPECT_EQ(e->m_iWidth, 10);
}

TEST_F(ExposureLoad, RecalcPreviewFollowsThePreviewSize)
{
    const auto e = Prepared(600, 400);
    EXPECT_LE(e->m_iPreviewWidth * e->m_iPreviewHeight, 100000);
    // The new size reaches an existing exposure through RecalcPreview. The picture has 240,000
    // pixels, more than the 200,000 allowed now, so the preview is still a reduced one.
    MP_UI_SetPreviewSize(0.2f);
    e->RecalcPreview();
    EXPECT_LE(e->m_iPreviewWidth * e->m_iPreviewHeight, 200000);
    EXPECT_GT(e->m_iPreviewWidth * e->m_iPreviewHeight, 190000);
    EXPECT_TRUE(std::all_of(e->m_pusMWeightPreview, e->m_pusMWeightPreview + e->m_iPreviewWidth * e->m_iPreviewHeight,
                            [](int16_t v) { return v == 0; }));
}

TEST_F(ExposureLoad, BatchRefusesSmallPicturesAndKeepsOnlyThePreview)
{
    CPreviewFlag flag(true);
    CExposureBatch small;
    // One pixel narrower than 500. Load accepts it all the same, and the refusal comes from
    // Prepare. The second picture, with a shorter side of exactly 500, is accepted.
    FIBITMAP *bitmap = MakePatternBitmap(499, 600);
    ASSERT_TRUE(small.Load(QStringLiteral("/b/small.tif"), bitmap));
    EXPECT_FALSE(small.Prepare(bitmap, -1.0f));
    FreeImage_Unload(bitmap); // the batch leaves the bitmap to its caller

    CExposureBatch e;
    bitmap = MakePatternBitmap(600, 500);
    ASSERT_TRUE(e.Load(QStringLiteral("/b/ok.tif"), bitmap));
    // Load already works out the preview size, before Prepare has filled anything.
    EXPECT_LE(e.m_iPreviewWidth * e.m_iPreviewHeight, 100000);
    ASSERT_TRUE(e.Prepare(bitmap, -1.0f));
    // The bitmap goes before the results are read: the preview is a buffer of the batch's own and
    // doesn't depend on it.
    FreeImage_Unload(bitmap);
    EXPECT_EQ(e.m_pusBuffer, nullptr);
    ASSERT_NE(e.m_pusPreviewBuffer, nullptr);
    // With no full picture kept, the average comes from the preview, unlike in a normal exposure.
    EXPECT_FLOAT_EQ(e.m_fAvgLuminance,
                    MP_UI_GetAverageLuminance(e.m_pusPreviewBuffer, e.m_iPreviewWidth, e.m_iPreviewHeight));
    EXPECT_GT(e.m_fAvgLuminance, 0.0f);
}

} // namespace
