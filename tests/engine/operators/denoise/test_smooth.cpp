// Denoise: windowed smoothing. Channel and image smoothing against a slow
// double-precision reference (borders, sampling steps, wrap-around), windows
// without samples, the difference tables, and Gaussian smoothing against the
// engine's box blur, including a blur that cannot get its memory.
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/kernelthreads.h"
#include "tests/support/enginestart.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

// Runs the channel, image and Gaussian smoothers through the operator kit on small generated
// pictures and compares the 16-bit results with values computed here. The windowed tests fill a
// parameter record, run the operator, then hand the same record to a slow reference, which reads
// the row widths and multiplier the run stored in it; the reference therefore has to come after
// the run. The Gaussian tests instead take the engine's own box blur as the expected picture and
// check the size rule and opacity mix around it. Panorama mode, the weight tables and the
// allocation refusal are global state outside the record.
constexpr const char *kChannel = "MP_calcPixelChannelSmooth";
constexpr const char *kImage = "MP_calcPixelImageSmooth";
constexpr const char *kGauss = "MP_calcPixelGaussSmooth";

// ---------------------------------------------------------------------------
// Reference of the two smoothers, straight from their formulas: a Gaussian of
// the distance sampled as the kernel table samples it, the difference weight
// 1 / (|d| / 65535 + 0.05) and, for image smoothing, the power |d|^e, summed
// in double over the stepped window; a window without samples keeps its pixel.

struct SSmoothSettings
{
    // Chooses the operator and also how the reference mixes: image smoothing uses slider[0] and
    // the curve, channel smoothing uses all three sliders and ignores the curve.
    bool image;
    float radius;   // p[0][0]
    float slider[3]; // channel strengths, or the smooth/sharp slider in [0]
    float curve;    // image smoothing: the flat curve's value
    float opacity;  // per cent
};

// Luminance in 14-bit fixed point: each weight is scaled by 16384 and truncated, and the shift
// divides it out again. A weight of 0.3 becomes 4915, so the weights may add up to slightly less
// than 16384 and white may land just below 65535. The reference has to lose the same fractions,
// because this value drives the difference weights.
int luminanceOf(const CPicture &pic, int x, int y, const MP_Params &p)
{
    const int64_t wr = static_cast<int64_t>(16384.0f * p.lumr);
    const int64_t wg = static_cast<int64_t>(16384.0f * p.lumg);
    const int64_t wb = static_cast<int64_t>(16384.0f * p.lumb);
    return static_cast<int>((wr * pic.at(x, y, 0) + wg * pic.at(x, y, 1) + wb * pic.at(x, y, 2)) >> 14);
}

// p is the record after the run: the caller has filled lx and the multiplier.
CPicture referenceSmooth(const CPicture &src, const MP_Params &p, const SSmoothSettings &s, bool panorama)
{
    // With both scale factors at 1, a slider of 0.02 gives a radius of 10 and 0.1 gives 50. The
    // cast truncates, and the sampling step below is derived from this uncut radius.
    const int r0 = static_cast<int>(500.0f * s.radius * p.previewscalingfactor
                                    * static_cast<float>(p.unit_kernel_multiplier));
    // The floor of 1 keeps the integer division in the next line from dividing by zero when the
    // multiplier is a fraction below 1.
    const int m = std::max(1, static_cast<int>(p.cpu_loopstep_mulitplier));
    const int step = std::max(1, p.loopstep + r0 / m);
    // Rounding down to a multiple of the step puts offset 0 on the sampling grid: radius 10 with
    // step 3 becomes 9, sampled at -9, -6 and so on through 0 to 9. The limit of 500 keeps dy +
    // 500 inside the row width table's centred range.
    int r = std::min(r0 - r0 % step, 500);
    double norm = 0.0;
    // A step larger than the radius rounds it down to 0, which is raised to 1 here. The radius is
    // then no longer a multiple of the step, so the centre pixel can fall off the grid and a
    // window can end up with no samples.
    if (r < 1) {
        r = 1;
        norm = 32767.5;
    } else {
        // Scales a squared distance to a table index: a sample at distance r gets about 32767,
        // which is a weight of e^-0.5, and 65535 is reached at sqrt(2) times r.
        norm = 65535.0 / (2.0 * r * r);
    }
    // The slider maps to an exponent from 0.002 to 2, so it stays above zero even at slider 0.
    const double e = (s.slider[0] * 0.999 + 0.001) * 2.0;
    const double op = s.opacity * 0.01;
    const int w = src.width, h = src.height;
    CPicture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int lc = luminanceOf(src, x, y, p);
            double W = 0.0, P = 0.0, S[3] = {0.0, 0.0, 0.0};
            int first = -r;
            if (panorama) {
                // At the top edge the two modes start differently. With radius 9, step 3 and y =
                // 4, the plain mode moves up in whole steps to -3 and still hits offset 0, while
                // panorama starts exactly at row 0 with offset -4 and then samples -1, 2, 5 and 8,
                // missing the centre row. Rows do not wrap in either mode.
                if (y - r < 0)
                    first = -y;
            } else {
                while (y + first < 0)
                    first += step;
            }
            const int last = y + r < h - 1 ? r : h - 1 - y;
            for (int dy = first; dy <= last; dy += step) {
                // Half width of the window in this row, read from the table the run filled, whose
                // centre entry 500 belongs to dy = 0.
                const int hw = std::min<int>(p.lx[dy + 500], 500);
                int c0 = -hw;
                int c1 = hw;
                // Outside panorama the left edge moves in by whole steps to stay on the grid and
                // the right edge is simply cut. Panorama leaves the row uncut, so a window wider
                // than the picture visits some columns several times and counts them each time.
                if (!panorama) {
                    while (x + c0 < 0)
                        c0 += step;
                    c1 = std::min(hw, w - 1 - x);
                }
                for (int dx = c0; dx <= c1; dx += step) {
                    // The second modulo is needed because the C++ remainder keeps the sign: for w
                    // = 20, x = 3 and dx = -50, -47 % 20 is -7, and adding 20 gives column 13.
                    // Without panorama the column is already in range and passes unchanged.
                    const int col = ((x + dx) % w + w) % w;
                    // Floored like a table index and held at the last entry, so samples farther
                    // out than sqrt(2) times r keep a weight of e^-1 instead of fading further.
                    const double index =
                        std::min(std::floor(static_cast<double>(dx * dx + dy * dy) * norm), 65535.0);
                    const int d = std::abs(luminanceOf(src, col, y + dy, p) - lc);
                    // Equal luminance gives a difference factor of 20, the largest possible
                    // difference about 0.95, so samples across an edge count roughly a twentieth
                    // as much.
                    const double wt = std::exp(-index / 65535.0) / (d / 65535.0 + 0.05);
                    W += wt;
                    // Divided by W later, this becomes the keep share: the weighted mean of the
                    // difference power over the window.
                    P += wt * std::pow(d / 65535.0, e);
                    for (int k = 0; k < 3; ++k)
                        S[k] += wt * src.at(col, y + dy, k);
                }
            }
            for (int k = 0; k < 3; ++k) {
                const double c = src.at(x, y, k) / 65535.0;
                double effect = c;
                // Every sample has a positive weight, so W is zero exactly when the window had no
                // samples. The effect then stays at the pixel's own value, whatever the sliders
                // and curve say.
                if (W > 0.0) {
                    const double mean = S[k] / W / 65535.0;
                    if (s.image) {
                        const double b = P / W;
                        // The keep share b holds back part of the smoothing before the curve mixes
                        // it in. With b = 0.25 and a curve of 0.8 the result is 0.4 of the pixel
                        // and 0.6 of the mean.
                        effect = c * (1.0 - s.curve) + (mean * (1.0 - b) + c * b) * s.curve;
                    } else {
                        effect = c * (1.0 - s.slider[k]) + mean * s.slider[k];
                    }
                }
                const double v = std::clamp(c * (1.0 - op) + effect * op, 0.0, 1.0);
                // Truncates instead of rounding, so a tiny error just below a whole level costs
                // one level; the tests allow for this in their tolerances.
                out.at(x, y, k) = static_cast<uint16_t>(v * 65535.0);
            }
        }
    return out;
}

// Shared fixture of the windowed tests. It turns one settings struct into the record of either
// operator, so a test can loop over both.
class WindowedSmoothing : public COperatorTest
{
protected:
    void configure(const SSmoothSettings &s, int loopstep)
    {
        // The slots differ by operator: image smoothing has slider, curve and blend in slots 1 to
        // 3, channel smoothing has three strengths in 1 to 3 and the blend in 4. The defaults come
        // first and the values of the test are laid over them.
        SetOperatorDefaults(&m_params, s.image ? 3 : 4);
        m_params.loopstep = loopstep;
        m_params.p[0][0] = s.radius;
        if (s.image) {
            m_params.p[1][0] = s.slider[0];
            SetCurve(&m_params, 2, s.curve);
            m_params.p[3][1] = s.opacity;
        } else {
            for (int k = 0; k < 3; ++k)
                m_params.p[1 + k][0] = s.slider[k];
            m_params.p[4][1] = s.opacity;
        }
    }
};

// One run compared with the reference. Each combines a window size, sampling step, wrap mode and
// opacity.
struct SReferenceCase
{
    // Becomes part of the GoogleTest name, so it may hold only letters, digits and underscores and
    // must be unique in the suite.
    const char *name;
    SSmoothSettings settings;
    int width;
    int height;
    int loopstep;
    bool panorama;
    bool noise; // noise picture instead of the photo-like one
};

// Opacity 100 runs the split task, anything below it the full task.
const SReferenceCase kReferenceCases[] = {
    {"ChannelSplitSmallWindow", {false, 0.01f, {1.0f, 1.0f, 1.0f}, 0.0f, 100.0f}, 32, 24, 1, false, false},
    {"ChannelSplitMixedStrengths", {false, 0.02f, {0.3f, 0.7f, 1.0f}, 0.0f, 100.0f}, 29, 17, 1, false, true},
    {"ChannelFullStepThree", {false, 0.02f, {1.0f, 0.5f, 0.2f}, 0.0f, 60.0f}, 32, 24, 3, false, false},
    {"ChannelSplitWiderThanPicture", {false, 0.1f, {1.0f, 1.0f, 1.0f}, 0.0f, 100.0f}, 20, 24, 1, false, true},
    {"ChannelSplitPanorama", {false, 0.02f, {1.0f, 1.0f, 1.0f}, 0.0f, 100.0f}, 32, 24, 1, true, false},
    {"ChannelFullPanoramaBeyondWidth", {false, 0.1f, {0.8f, 0.8f, 0.8f}, 0.0f, 75.0f}, 20, 16, 1, true, true},
    {"ImageSplitStrong", {true, 0.01f, {1.0f, 0.0f, 0.0f}, 1.0f, 100.0f}, 32, 24, 1, false, false},
    {"ImageSplitSharpEdges", {true, 0.02f, {0.01f, 0.0f, 0.0f}, 0.7f, 100.0f}, 29, 17, 1, false, true},
    {"ImageFullMidSlider", {true, 0.02f, {0.5f, 0.0f, 0.0f}, 0.8f, 50.0f}, 32, 24, 3, false, true},
    {"ImageSplitPanorama", {true, 0.1f, {1.0f, 0.0f, 0.0f}, 1.0f, 100.0f}, 20, 16, 1, true, false},
    {"ImageSplitNarrow", {true, 0.02f, {1.0f, 0.0f, 0.0f}, 1.0f, 100.0f}, 5, 24, 1, false, true},
    // Interiors wider than one column strip of the main tasks.
    {"ChannelSplitSeveralStrips", {false, 0.05f, {1.0f, 1.0f, 1.0f}, 0.0f, 100.0f}, 2000, 6, 1, false, true},
    {"ImageFullSeveralStrips", {true, 0.05f, {1.0f, 0.0f, 0.0f}, 0.8f, 60.0f}, 2000, 6, 1, false, false},
};

class WindowedSmoothingReference : public WindowedSmoothing, public ::testing::WithParamInterface<SReferenceCase>
{
};

TEST_P(WindowedSmoothingReference, MatchesTheDoublePrecisionReference)
{
    const SReferenceCase &c = GetParam();
    const CPicture src = c.noise ? NoisePicture(c.width, c.height, 11) : PhotoLikePicture(c.width, c.height);
    configure(c.settings, c.loopstep);
    MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
    CPicture dst(c.width, c.height);
    ASSERT_EQ(RunOperator(c.settings.image ? kImage : kChannel, src, dst, m_params), 0);
    // Has to follow the run: before it, the record lacks the row widths and the multiplier the
    // reference reads.
    const CPicture expected = referenceSmooth(src, m_params, c.settings, c.panorama);
    // Two levels of 65535 leave room for single precision and truncation in the operator, but not
    // for a wrong border or step.
    EXPECT_LE(MaxDifference(expected, dst), 2);
    // The settings must do something, or the comparison proves little.
    EXPECT_GT(MaxDifference(src, dst), 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowedSmoothingReference, ::testing::ValuesIn(kReferenceCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Windows without samples: a radius forced to 1 with a sampling step of 3
// leaves the first row and column without samples; those pixels keep their
// colour, in the split and in the full task, and nothing turns black.

struct SEmptyCase
{
    const char *name;
    bool image;
    float opacity;
    int width;
    int height;
};

// In the one-column and one-row pictures every pixel lies on the first column or row, so the whole
// picture has to come back unchanged.
const SEmptyCase kEmptyCases[] = {
    {"ChannelSplit", false, 100.0f, 8, 6},  {"ChannelFull", false, 90.0f, 8, 6},
    {"ImageSplit", true, 100.0f, 8, 6},     {"ImageFull", true, 90.0f, 8, 6},
    {"ChannelOneColumn", false, 100.0f, 1, 7}, {"ImageOneRow", true, 100.0f, 7, 1},
};

class EmptyWindows : public WindowedSmoothing, public ::testing::WithParamInterface<SEmptyCase>
{
};

TEST_P(EmptyWindows, KeepThePixel)
{
    const SEmptyCase &c = GetParam();
    CPicture src(c.width, c.height);
    // Values run from 9000 to 20000 and direct neighbours differ by at least 4000. A black pixel
    // therefore cannot come from the source, and a border pixel that took a neighbour's colour is
    // easily told from one that kept its own.
    src.fill([](int x, int y, int k) { return static_cast<uint16_t>(9000 + 4000 * ((x + y) % 3) + 1500 * k); });
    // With scale factors of 1 the slider gives radius 1. The step is at least 3, so the radius
    // rounds to 0 and is raised to 1, leaving -1 as the only row offset: the next one, 2 or more,
    // is already outside. In row 0 even that one is skipped.
    const SSmoothSettings s{c.image, 0.002f, {1.0f, 1.0f, 1.0f}, 1.0f, c.opacity};
    configure(s, 3);
    CPicture dst(c.width, c.height);
    ASSERT_EQ(RunOperator(c.image ? kImage : kChannel, src, dst, m_params), 0);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_GT(dst.at(x, y, k), 0) << x << "," << y;
    // Row 0 and column 0 have no samples at all.
    for (int x = 0; x < c.width; ++x)
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::abs(dst.at(x, 0, k) - src.at(x, 0, k)), 1) << x;
    for (int y = 0; y < c.height; ++y)
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::abs(dst.at(0, y, k) - src.at(0, y, k)), 1) << y;
    // Covers the remaining pixels, whose windows hold samples from the row above but not the pixel
    // itself.
    EXPECT_LE(MaxDifference(referenceSmooth(src, m_params, s, false), dst), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyWindows, ::testing::ValuesIn(kEmptyCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Behaviour anchors.

TEST_F(WindowedSmoothing, OneStrengthChangesOnlyItsChannel)
{
    const CPicture src = NoisePicture(24, 16, 5);
    for (int channel = 0; channel < 3; ++channel) {
        SSmoothSettings s{false, 0.02f, {0.0f, 0.0f, 0.0f}, 0.0f, 100.0f};
        s.slider[channel] = 1.0f;
        configure(s, 1);
        CPicture dst(src.width, src.height);
        ASSERT_EQ(RunOperator(kChannel, src, dst, m_params), 0);
        int changed = 0;
        for (int y = 0; y < src.height; ++y)
            for (int x = 0; x < src.width; ++x)
                for (int k = 0; k < 3; ++k) {
                    // Strength 0 must return the other channels bit for bit, with no tolerance for
                    // the trip through 0..1.
                    if (k != channel)
                        ASSERT_EQ(dst.at(x, y, k), src.at(x, y, k));
                    else
                        changed = std::max(changed, std::abs(dst.at(x, y, k) - src.at(x, y, k)));
                }
        EXPECT_GT(changed, 1000) << channel;
    }
}

// The smooth/sharp slider: with the exponent near 2 the keep share stays small on small
// differences and the noise is smoothed away; near 0 it stays near 1.
TEST_F(WindowedSmoothing, SmoothSharpSliderSetsTheKeepShare)
{
    // For a difference of 0.1 of full scale, slider 0.01 gives exponent 0.022 and a keep share of
    // about 0.95, while slider 1 gives exponent 2 and 0.01.
    const CPicture src = NoisePicture(32, 24, 9);
    int change[2] = {0, 0};
    // A slider of 0 (with nothing else set) is skipped by the caller as
    // doing nothing, so the low end is taken just above it.
    const float sliders[2] = {0.01f, 1.0f};
    for (int i = 0; i < 2; ++i) {
        configure({true, 0.02f, {sliders[i], 0.0f, 0.0f}, 1.0f, 100.0f}, 1);
        CPicture dst(src.width, src.height);
        ASSERT_EQ(RunOperator(kImage, src, dst, m_params), 0);
        long total = 0;
        for (size_t j = 0; j < src.pixels.size(); ++j)
            total += std::abs(static_cast<int>(dst.pixels[j]) - static_cast<int>(src.pixels[j]));
        // Mean change per channel value in whole levels. The sum stays below 2304 x 65535, about
        // 151 million, so it also fits a 32-bit long.
        change[i] = static_cast<int>(total / static_cast<long>(src.pixels.size()));
    }
    EXPECT_GT(change[1], 4 * change[0]) << change[0] << " " << change[1];
}

TEST_F(WindowedSmoothing, FlatPictureStaysExactlyFlat)
{
    // Equal pixels have zero difference, so the keep share is 0 and image smoothing returns the
    // pure mean. That mean must hit the level exactly, including 65535 at the top of the range and
    // in windows cut at the borders.
    const CPicture src = FlatPicture(33, 17, 40000, 20001, 65535);
    for (const bool image : {false, true}) {
        configure({image, 0.05f, {1.0f, 1.0f, 1.0f}, 1.0f, 100.0f}, 1);
        CPicture dst(src.width, src.height);
        ASSERT_EQ(RunOperator(image ? kImage : kChannel, src, dst, m_params), 0);
        EXPECT_EQ(MaxDifference(src, dst), 0) << image;
    }
}

TEST_F(WindowedSmoothing, SameBufferGivesTheSameResult)
{
    const CPicture src = PhotoLikePicture(31, 19);
    for (const bool image : {false, true}) {
        configure({image, 0.02f, {1.0f, 0.6f, 0.3f}, 0.9f, 100.0f}, 1);
        CPicture separate(src.width, src.height);
        ASSERT_EQ(RunOperator(image ? kImage : kChannel, src, separate, m_params), 0);
        // Windows read neighbouring pixels, so a run that wrote into its own source while still
        // reading it would feed smoothed values to later windows and differ from the separate
        // result.
        CPicture inPlace = src;
        // The first run completed the record, so it is set up afresh to give both runs the same
        // start.
        configure({image, 0.02f, {1.0f, 0.6f, 0.3f}, 0.9f, 100.0f}, 1);
        ASSERT_EQ(RunOperatorInPlace(image ? kImage : kChannel, inPlace, m_params), 0);
        EXPECT_EQ(MaxDifference(separate, inPlace), 0) << image;
    }
}

// Both two-sided tables hold the value of |d| on either side of the centre,
// over all 65,536 differences.
TEST_F(WindowedSmoothing, TwoSidedTablesAreSymmetric)
{
    // The run is here for its side effect of filling the global tables; the picture's content does
    // not matter. Slider 1 gives the power table an exponent of 2.
    configure({true, 0.01f, {1.0f, 0.0f, 0.0f}, 1.0f, 100.0f}, 1);
    CPicture dst(4, 4);
    ASSERT_EQ(RunOperator(kImage, FlatPicture(4, 4, 100, 200, 300), dst, m_params), 0);
    const double e = (1.0 * 0.999 + 0.001) * 2.0;
    // Picks the centre, the steps next to it, the middle and both ends; 65535 reaches entries 1
    // and 131071. At 32768 the weight is about 1.818 and the power about 0.25.
    for (const int i : {0, 1, 2, 257, 32768, 65534, 65535}) {
        EXPECT_EQ(MP_temp4_table[65536 + i], MP_temp4_table[65536 - i]) << i;
        EXPECT_EQ(MP_temp_table[65536 + i], MP_temp_table[65536 - i]) << i;
        // The tolerance is scaled by 20, the largest weight in the table, found at difference 0.
        EXPECT_NEAR(MP_temp4_table[65536 + i], 1.0 / (i / 65535.0 + 0.05), 1e-4 * 20.0) << i;
        EXPECT_NEAR(MP_temp_table[65536 + i], std::pow(i / 65535.0, e), 1e-5) << i;
    }
}

// ---------------------------------------------------------------------------
// Gaussian smoothing.

// The blur size of a picture: trunc(p^1.3 x min(w, h) x 0.48).
int blurSize(float p, int w, int h)
{
    // For 33 x 17 at size 1 this is 17 x 0.48 = 8.16, so 8. For 64 x 40 at size 0.2 the power is
    // about 0.123, giving 2.37 and so 2.
    return static_cast<int>(std::pow(p, 1.3f) * static_cast<float>(std::min(w, h)) * 0.48f);
}

CPicture boxBlurred(const CPicture &src, int radius)
{
    CPicture out = src;
    // Blurs the copy in place in four passes. EXPECT is used because ASSERT needs a function
    // returning void.
    EXPECT_EQ(MP_MT_BlurUnsignedShort3BufferKernelSize(radius, 4, src.width, src.height, out.data(), out.data(), 6, 6),
              0);
    return out;
}

struct SGaussCase
{
    const char *name;
    int width;
    int height;
    float size;
    // The size before it is shared among the four passes, so 240 stands for a radius of 60 in
    // each.
    int expectedRadius;
};

// 1000 x 500 at size 1: four box passes of radius 60.
const SGaussCase kGaussCases[] = {
    {"SmallPicture", 33, 17, 1.0f, 8},
    {"Wide", 1000, 500, 1.0f, 240},
    {"RadiusBelowFour", 64, 40, 0.2f, 2},
    {"SizeZero", 20, 12, 0.0f, 0},
};

class GaussSmoothing : public COperatorTest, public ::testing::WithParamInterface<SGaussCase>
{
};

TEST_P(GaussSmoothing, NeutralBlendWritesTheBlurredCopy)
{
    const SGaussCase &c = GetParam();
    // Checks the size formula against the case before any blurring, so a failure here points at
    // the formula and not at the operator.
    ASSERT_EQ(blurSize(c.size, c.width, c.height), c.expectedRadius);
    const CPicture src = PhotoLikePicture(c.width, c.height);
    SetOperatorDefaults(&m_params, 1);
    m_params.p[0][0] = c.size;
    CPicture dst(c.width, c.height);
    ASSERT_EQ(RunOperator(kGauss, src, dst, m_params), 0);
    // Only the 0..1 round trip lies between the blurred copy and the result.
    const CPicture expected = boxBlurred(src, c.expectedRadius);
    EXPECT_LE(MaxDifference(expected, dst), 1);
    // A size below 4 leaves less than one pixel for each of the four passes, so the picture comes
    // back unchanged but for the round trip.
    if (c.expectedRadius < 4)
        EXPECT_LE(MaxDifference(src, dst), 1);
    else
        EXPECT_GT(MaxDifference(src, dst), 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, GaussSmoothing, ::testing::ValuesIn(kGaussCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(COperatorTest, GaussSmoothingMixesByOpacity)
{
    const CPicture src = PhotoLikePicture(33, 17);
    // One blurred copy serves every opacity, since opacity affects only the mix. At 30 per cent, a
    // source of 20000 and a blurred value of 30000 give about 23000.
    const CPicture blurred = boxBlurred(src, blurSize(1.0f, 33, 17));
    for (const float opacity : {0.0f, 30.0f, 50.0f, 99.0f}) {
        SetOperatorDefaults(&m_params, 1);
        m_params.p[0][0] = 1.0f;
        m_params.p[1][1] = opacity;
        CPicture dst(src.width, src.height);
        ASSERT_EQ(RunOperator(kGauss, src, dst, m_params), 0);
        const double o = opacity * 0.01;
        CPicture expected(src.width, src.height);
        expected.fill([&](int x, int y, int k) {
            const double v = src.at(x, y, k) / 65535.0 * (1.0 - o) + blurred.at(x, y, k) / 65535.0 * o;
            return static_cast<uint16_t>(v * 65535.0);
        });
        EXPECT_LE(MaxDifference(expected, dst), 1) << opacity;
    }
}

TEST_F(COperatorTest, GaussSmoothingInPlace)
{
    const CPicture src = PhotoLikePicture(40, 30);
    SetOperatorDefaults(&m_params, 1);
    // For 40 x 30 this gives a size of 10, large enough for the passes to change the picture;
    // below 4 the comparison would prove nothing.
    m_params.p[0][0] = 0.8f;
    CPicture separate(src.width, src.height);
    ASSERT_EQ(RunOperator(kGauss, src, separate, m_params), 0);
    CPicture inPlace = src;
    SetOperatorDefaults(&m_params, 1);
    m_params.p[0][0] = 0.8f;
    ASSERT_EQ(RunOperatorInPlace(kGauss, inPlace, m_params), 0);
    EXPECT_EQ(MaxDifference(separate, inPlace), 0);
}

// Refusals by size: the copy (exactly width x height x 6 bytes) and the
// blur's working memory (larger than one picture).
struct SRefusalCase
{
    const char *name;
    bool refuseCopy;
};
const SRefusalCase kRefusalCases[] = {{"BlurMemory", false}, {"Copy", true}};

// Kept outside the test so that the refusal lambdas can read it without a capture.
size_t s_pictureBytes = 0;

class GaussRefusal : public COperatorTest, public ::testing::WithParamInterface<SRefusalCase>
{
};

TEST_P(GaussRefusal, ReturnsFailureAndLeavesTheDestination)
{
    const CPicture src = PhotoLikePicture(48, 32);
    SetOperatorDefaults(&m_params, 1);
    m_params.p[0][0] = 1.0f;
    // Filled with a fixed value so that even a partial write shows up in the comparison at the
    // end.
    CPicture dst(src.width, src.height, 4321);
    const CPicture before = dst;
    s_pictureBytes = static_cast<size_t>(src.width) * src.height * 6;
    // Refusal acts on requests for memory, so buffers kept from earlier runs are dropped first; a
    // run that reused them would ask for nothing and succeed.
    MP_ClearBuffer();
    MP_ReleaseBlurBuffers();
    if (GetParam().refuseCopy)
        MP_SetAllocationRefusal([](size_t bytes) { return bytes == s_pictureBytes; });
    else
        MP_SetAllocationRefusal([](size_t bytes) { return bytes > s_pictureBytes; });
    // EXPECT, not ASSERT: a failure must not leave the test before the next line lifts the
    // refusal, which would otherwise reach into later tests.
    EXPECT_EQ(RunOperator(kGauss, src, dst, m_params), -1);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_TRUE(dst == before);
}

INSTANTIATE_TEST_SUITE_P(Cases, GaussRefusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
