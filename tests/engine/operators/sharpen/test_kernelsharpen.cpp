// Kernel sharpening: the pass series, one pass against a double-precision
// reference for the kernel the operator estimated, flat and black pixels,
// the caller's source, progress, and the PSF picture.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/sharpen/MP_calccl_kernelsharpen.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace testsupport;

constexpr const char *kKernel = "MP_calcPixelKernelSharpen";
constexpr int kSide = MP_KERNELSHARPEN_PSF_PICTURE_SIDE;

struct SSettings
{
    float radius = 0.05f; // t0 = 3.45: one pass of radius 3 when the fineness is 0
    float mix = 0.0f;
    float strength = 0.5f;
    float fineness = 0.0f;
    float fill = 1.0f;
    float protection = 0.75f;
    float damping = 0.5f;
};

void setRecord(MP_Params *p, const SSettings &s)
{
    SetOperatorDefaults(p, 7);
    const float rows[7] = {s.radius, s.mix, s.strength, s.fineness, s.fill, s.protection, s.damping};
    for (int i = 0; i < 7; ++i)
        p->p[i][0] = rows[i];
}

// Noise smoothed by two 5 x 5 box blurs: neighbours resemble each other, so
// the estimated kernel has more than its centre.
CPicture smoothNoise(int w, int h, unsigned seed)
{
    CPicture picture = NoisePicture(w, h, seed);
    for (int pass = 0; pass < 2; ++pass) {
        CPicture out(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx)
                            sum += picture.at(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1), c);
                    out.at(x, y, c) = static_cast<uint16_t>(sum / 25);
                }
        picture = out;
    }
    return picture;
}

class KernelSharpen : public COperatorTest
{
};

TEST(KernelSharpenPasses, RadiiFromTheRadiusAndTheFineness)
{
    struct Case { float radius; float scale; float fineness; std::vector<int> radii; };
    const Case cases[] = {
        {1.0f, 1.0f, 2.0f / 3.0f, {50, 30, 18, 10, 6, 3, 2}}, // t0 = 50, q = 0.6: the next step, 1.39968, ends it
        {0.0f, 1.0f, 0.5f, {1}},                             // t0 = 1: one pass of radius 1
        {2.9f / 49.0f, 1.0f, 1.0f, {3, 2, 1}},              // 3.9, 3.12, 2.50, 2.00, 1.60: equal radii are one pass
        {1.0f, 0.204f, 0.5f, {10, 5, 2}},                    // the preview: t0 = 10.996, q = 0.5
        {1.0f, 1.0f, 2.0f, {50}},                            // a ratio of 1 or more: the first step only
    };
    for (const Case &c : cases) {
        MP_Params p;
        SetOperatorDefaults(&p, 7);
        p.p[0][0] = c.radius;
        p.p[2][0] = 0.7f;
        p.p[3][0] = c.fineness;
        p.previewscalingfactor = c.scale;
        const MP_KernelSharpenPasses passes = MP_calcKernelSharpenPasses(&p);
        EXPECT_EQ(std::vector<int>(passes.radius, passes.radius + passes.count), c.radii) << c.radius;
        EXPECT_FLOAT_EQ(passes.strength, 15.0f * 0.7f / static_cast<float>(c.radii.size())) << c.radius;
    }
}

// The kernel the operator uses on its first pass, read from the PSF picture:
// the PSF entry estimates at the same radius, and its fill target 0.2 + 0.2
// x^2 at x = 0.5 equals the operator's 0.05 + 0.2 y^2 at y = 1.
std::vector<int> operatorKernel(const CPicture &src, const SSettings &s, int radius)
{
    MP_Params p;
    setRecord(&p, s);
    p.p[4][0] = 0.5f;
    std::vector<uint32_t> picture(kSide * kSide);
    MP_calcPixelKernelSharpenPSFtobuffer(src.width, src.height, src.data(), picture.data(), &p);
    std::vector<int> kernel((2 * radius + 1) * (2 * radius + 1));
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            kernel[(dy + radius) * (2 * radius + 1) + dx + radius] = picture[(50 + dy) * kSide + 50 + dx] & 0xFF;
    return kernel;
}

// One pass in double precision, straight from the formulas, for a given
// kernel: integer luminance and detail, kernel sums with positions outside
// the picture left out, then either the neutral-blend factor or the full
// task's colour formula (region shapes covering everything at weight 1,
// followed by the final layer pass's conversion).
CPicture onePassOracle(const CPicture &src, const MP_Params &p, const std::vector<int> &kernel, int radius,
                       bool full)
{
    const int w = src.width, h = src.height;
    const int wr = static_cast<int>(16384.0f * p.lumr), wg = static_cast<int>(16384.0f * p.lumg),
              wb = static_cast<int>(16384.0f * p.lumb);
    std::vector<int> lum(static_cast<size_t>(w) * h), detail(lum.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            lum[y * w + x] = (wr * src.at(x, y, 0) + wg * src.at(x, y, 1) + wb * src.at(x, y, 2)) >> 14;
    auto L = [&](int x, int y) { return lum[std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += std::abs(L(x + dx, y + dy) - L(x, y));
            detail[y * w + x] = sum >> 3;
        }
    const double strength = 15.0 * p.p[2][0], f = p.p[5][0], g = p.p[6][0];
    const int side = 2 * radius + 1;
    CPicture out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double weights = 0.0, s = 0.0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    if (x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= h)
                        continue;
                    const int k = kernel[(dy + radius) * side + dx + radius];
                    weights += k;
                    s += k * static_cast<double>(L(x + dx, y + dy));
                }
            const int l = lum[y * w + x];
            const double d = 1.0 - g + g * std::sqrt(detail[y * w + x] / 65535.0);
            double c[3], result[3];
            for (int k = 0; k < 3; ++k)
                c[k] = src.at(x, y, k) / 65535.0;
            if (!full) {
                double factor = 1.0;
                if (weights > 0.0) {
                    const double gain = 1.0 - (s / (weights * (l + 1)) - 1.0) * strength;
                    const double pf = 1.0 - d + d * gain;
                    const double a = 1.0 - std::fabs(l / 65535.0 * (pf - 1.0));
                    const double lambda = 1.0 - f + f * std::pow(a, 16.0);
                    factor = std::max(0.0, 1.0 - lambda + lambda * pf);
                }
                for (int k = 0; k < 3; ++k)
                    out.at(x, y, k) = static_cast<uint16_t>(std::min(65535.0, std::trunc(src.at(x, y, k) * factor)));
                continue;
            }
            std::copy(c, c + 3, result);
            if (weights > 0.0 && l > 0) {
                const double ratio = s / (weights * l);
                double t[3];
                for (int k = 0; k < 3; ++k)
                    t[k] = c[k] * (1.0 - d) + (c[k] - (c[k] * ratio - c[k]) * strength) * d;
                const double a = 1.0 - std::fabs(p.lumr * t[0] + p.lumg * t[1] + p.lumb * t[2] - l / 65535.0);
                const double lambda = 1.0 - f + f * std::pow(a, 16.0);
                for (int k = 0; k < 3; ++k)
                    result[k] = std::clamp(c[k] * (1.0 - lambda) + t[k] * lambda, 0.0, 1.0);
            }
            for (int k = 0; k < 3; ++k) {
                const int stored = static_cast<int>(65535.0 * result[k]);
                out.at(x, y, k) = MP_StoreChannel(static_cast<float>(stored) * 1.5259022e-05f);
            }
        }
    return out;
}

TEST_F(KernelSharpen, OnePassMatchesTheDoublePrecisionReference)
{
    struct Case { float mix; float protection; float damping; float strength; };
    const Case cases[] = {{0.0f, 0.75f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f, 0.3f}, {0.5f, 1.0f, 1.0f, 1.0f}};
    const CPicture src = smoothNoise(32, 24, 9);
    for (const Case &c : cases) {
        SSettings s;
        s.mix = c.mix;
        s.protection = c.protection;
        s.damping = c.damping;
        s.strength = c.strength;
        const std::vector<int> kernel = operatorKernel(src, s, 3);
        EXPECT_EQ(kernel[3 * 7 + 3], 255) << "the centre of a normalised kernel";
        EXPECT_GT(std::count_if(kernel.begin(), kernel.end(), [](int k) { return k > 0; }), 1);
        for (const bool full : {false, true}) {
            setRecord(&m_params, s);
            if (full)
                m_params.p[8][0] = 3.0f; // a region of a type in neither list: weight 1 everywhere
            const CPicture dst = run(kKernel, src);
            EXPECT_LE(MaxDifference(dst, onePassOracle(src, m_params, kernel, 3, full)), 1)
                << c.mix << " " << c.protection << (full ? " full" : " neutral");
            EXPECT_GT(MaxDifference(dst, src), 100);
        }
    }
}

// A flat picture estimates a kernel without weight (every difference is 0):
// every pixel keeps its value, on pictures of every size.
TEST_F(KernelSharpen, FlatPictureStaysExactlyAsItIs)
{
    for (const auto &[w, h] : {std::pair{1, 1}, {3, 400}, {40, 30}, {130, 90}}) {
        const CPicture src = FlatPicture(w, h, 41000, 30000, 12345);
        SSettings s;
        s.radius = 1.0f;
        s.fineness = 0.5f;
        setRecord(&m_params, s);
        EXPECT_TRUE(run(kKernel, src) == src) << w << "x" << h;
    }
}

// Where region shapes make the operator compute the colour ratio S / (W L),
// a pixel of luminance 0 has none and is kept; its neighbours are sharpened.
TEST_F(KernelSharpen, PixelOfLuminanceZeroIsKept)
{
    CPicture src = smoothNoise(32, 24, 4);
    for (int c = 0; c < 3; ++c)
        src.at(12, 10, c) = c == 2 ? 8 : 0; // (8 x 1867) >> 14 = 0
    setRecord(&m_params, SSettings{});
    m_params.p[8][0] = 3.0f;
    const CPicture dst = run(kKernel, src);
    const uint16_t once = MP_StoreChannel(8 * 1.5259022e-05f);
    EXPECT_EQ(dst.at(12, 10, 2), MP_StoreChannel(once * 1.5259022e-05f));
    EXPECT_EQ(dst.at(12, 10, 0), 0);
    EXPECT_NE(dst.at(14, 10, 1), src.at(14, 10, 1));
}

// Every pass after the first works on the result of the one before; the
// caller's source is only read, also when it is not the destination.
TEST_F(KernelSharpen, TheCallersSourceIsNeverWritten)
{
    const CPicture src = smoothNoise(48, 40, 2);
    SSettings s;
    s.radius = 0.2f; // t0 = 10.8, q = 0.5: passes of radius 10, 5 and 2
    s.fineness = 0.5f;
    CPicture source = src;
    setRecord(&m_params, s);
    ASSERT_EQ(MP_calcKernelSharpenPasses(&m_params).count, 3);
    const CPicture out = run(kKernel, source);
    EXPECT_TRUE(source == src);
    CPicture inPlace = src;
    setRecord(&m_params, s);
    ASSERT_EQ(RunOperatorInPlace(kKernel, inPlace, m_params), 0);
    EXPECT_TRUE(inPlace == out);
    EXPECT_FALSE(out == src);
}

// Sharpening pushes a pixel away from its kernel-weighted surroundings.
TEST_F(KernelSharpen, BrightSpotsBrightenAndDarkSpotsDarken)
{
    CPicture src = smoothNoise(40, 30, 6);
    for (int c = 0; c < 3; ++c) {
        src.at(10, 15, c) = static_cast<uint16_t>(src.at(10, 15, c) + 3000);
        src.at(30, 15, c) = static_cast<uint16_t>(src.at(30, 15, c) - 3000);
    }
    SSettings s;
    s.protection = 0.0f;
    s.damping = 0.0f;
    setRecord(&m_params, s);
    const CPicture dst = run(kKernel, src);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(dst.at(10, 15, c), src.at(10, 15, c)) << c;
        EXPECT_LT(dst.at(30, 15, c), src.at(30, 15, c)) << c;
    }
}

// With the luminance-adaptive mode the luminance is weighed by each pixel's
// own colour proportions (the colour map): a different kernel and result,
// the same whatever the thread count.
TEST_F(KernelSharpen, AdaptiveLuminanceWeighsByTheColourMap)
{
    const CPicture src = smoothNoise(40, 70, 12);
    SSettings s;
    s.radius = 0.1f;
    s.fineness = 0.5f;
    setRecord(&m_params, s);
    const CPicture plain = run(kKernel, src);
    const int mode = MP_UI_GetAdaptiveLumPerPixelMode();
    MP_UI_SetAdaptiveLumPerPixelMode(0x100);
    CPicture mapped[2] = {CPicture(40, 70), CPicture(40, 70)};
    for (int i = 0; i < 2; ++i) {
        MP_UI_SetIdealThreadCount(i == 0 ? 1 : 8);
        setRecord(&m_params, s);
        EXPECT_EQ(RunOperator(kKernel, src, mapped[i], m_params), 0);
    }
    MP_UI_SetAdaptiveLumPerPixelMode(mode);
    EXPECT_TRUE(mapped[0] == mapped[1]);
    EXPECT_FALSE(mapped[0] == plain);
    EXPECT_GT(MaxDifference(mapped[0], src), 100);
}

// Two passes, each in 2 (130 / 64) = 4 row blocks with one thread: a
// message after every block, the first pass ending half-way.
TEST_F(KernelSharpen, ReportsProgressAfterEveryBlockOfEveryPass)
{
    MP_UI_SetIdealThreadCount(1);
    const CPicture src = smoothNoise(40, 130, 3);
    SSettings s;
    s.radius = 3.0f / 49.0f; // t0 = 4: radii 4 and 2
    s.fineness = 0.5f;
    setRecord(&m_params, s);
    ASSERT_EQ(MP_calcKernelSharpenPasses(&m_params).count, 2);
    CPicture dst(40, 130);
    ASSERT_EQ(RunOperator(kKernel, src, dst, m_params), 0); // completes the record
    setRecord(&m_params, s);
    MP_SetProgressSink(RecordProgress);
    RecordedProgress().clear();
    ASSERT_EQ(MP_UI_executeKernel(kKernel, 40, 130, src.data(), dst.data(), 6, 6, &m_params, 0, 0.2f, 0.4f), 0);
    ASSERT_EQ(RecordedProgress().size(), 8u);
    EXPECT_TRUE(std::is_sorted(RecordedProgress().begin(), RecordedProgress().end()));
    EXPECT_FLOAT_EQ(RecordedProgress()[3], 0.4f);
    EXPECT_FLOAT_EQ(RecordedProgress()[7], 0.6f);
}

// The PSF picture: opaque black but for the (2R + 1)^2 block around the
// centre, R cut to a quarter of the shorter side; the fill is the block's
// grey level sum over 255 (2R + 1)^2, also when no picture is drawn.
TEST_F(KernelSharpen, PsfPictureShowsTheKernelBlock)
{
    struct Case { int w; int h; int radius; };
    const Case cases[] = {{40, 28, 7}, {240, 220, 50}, {3, 3, 0}};
    for (const Case &c : cases) {
        const CPicture src = smoothNoise(c.w, c.h, 8);
        const CPicture before = src;
        SSettings s;
        s.radius = 1.0f;
        setRecord(&m_params, s);
        std::vector<uint32_t> picture(kSide * kSide, 0x12345678u);
        const float fill = MP_calcPixelKernelSharpenPSFtobuffer(c.w, c.h, src.data(), picture.data(), &m_params);
        EXPECT_TRUE(src == before);
        long levels = 0;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const uint32_t v = picture[y * kSide + x];
                ASSERT_EQ(v >> 24, 0xFFu);
                const uint32_t grey = v & 0xFF;
                ASSERT_EQ(v & 0xFFFFFF, grey * 0x010101u);
                if (std::abs(x - 50) > c.radius || std::abs(y - 50) > c.radius) {
                    ASSERT_EQ(grey, 0u) << c.w << "x" << c.h << " " << x << "," << y;
                }
                levels += grey;
            }
        const int side = 2 * c.radius + 1;
        EXPECT_FLOAT_EQ(fill, static_cast<float>(levels) / (255.0f * static_cast<float>(side * side))) << c.w;
        EXPECT_GE(fill, 0.0f);
        EXPECT_LE(fill, 1.0f);
        if (c.radius > 0) {
            EXPECT_EQ(picture[50 * kSide + 50] & 0xFF, 255u);
        }
        EXPECT_FLOAT_EQ(MP_calcPixelKernelSharpenPSFtobuffer(c.w, c.h, src.data(), nullptr, &m_params), fill);
    }
}

TEST_F(KernelSharpen, PsfPictureStaysBlackWithoutItsBuffers)
{
    const CPicture src = smoothNoise(40, 28, 8);
    setRecord(&m_params, SSettings{});
    std::vector<uint32_t> picture(kSide * kSide, 0x12345678u);
    MP_SetAllocationRefusal([](size_t) { return true; });
    EXPECT_EQ(MP_calcPixelKernelSharpenPSFtobuffer(40, 28, src.data(), picture.data(), &m_params), -1.0f);
    MP_SetAllocationRefusal(nullptr);
    EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint32_t v) { return v == 0xFF000000u; }));
}

} // namespace
