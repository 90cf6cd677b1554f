// Device kernels against the CPU road: the device helpers (layer methods,
// region shapes, curves), HD luminance sharpening and denoise, black and
// white point. The presets' settings are in test_device_presets.cpp; the
// cases here are the edges (quality 0 and 1, strength 0 and 1, layer modes,
// region shapes, pictures of one pixel, one column, a few pixels).

#include "tests/engine/device/devicetest.h"

#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/operators/colour/MP_calccl_colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using devicetest::CDeviceStateGuard;
using devicetest::Compare;
using devicetest::SDifference;

std::vector<uint16_t> RandomPicture(unsigned width, unsigned height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> level(0, 65535);
    std::vector<uint16_t> picture(static_cast<size_t>(width) * height * 3);
    for (uint16_t &v : picture)
        v = static_cast<uint16_t>(level(rng));
    // The edges of the modes' case distinctions: black, white and middle grey.
    const uint16_t edges[] = {0, 65535, 32768, 32767, 0, 65535};
    for (size_t i = 0; i < std::size(edges) && i < picture.size(); ++i)
        picture[i] = edges[i];
    return picture;
}

// The float a probe kernel stored for pixel n.
float ProbeValue(const std::vector<uint16_t> &out, size_t n)
{
    const uint32_t bits = static_cast<uint32_t>(out[n * 3]) | (static_cast<uint32_t>(out[n * 3 + 1]) << 16);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Runs a probe kernel and checks that the device, not the CPU road, ran it.
std::vector<uint16_t> RunProbe(const char *name, unsigned width, unsigned height, const std::vector<uint16_t> &src,
                               MP_Params *p)
{
    std::vector<uint16_t> out(src.size(), 0xFFFF);
    MP_UI_SetShowExecuteKernelOutput(1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(devicetest::RunOnDevice(name, width, height, src.data(), out.data(), p), 0) << name;
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log.find("ERROR checkErr"), std::string::npos) << name << "\n" << log;
    EXPECT_NE(log.find("/OCL_CPU/"), std::string::npos) << name << "\n" << log;
    return out;
}

// Layer methods: the device's table against MP_calcLayerMethodOpacity for all
// 43 modes, three opacities and each channel. Both sides compute in single
// precision in the same order with no contraction; the results are clamped
// to 0..1, so the bound is absolute: 2^-20 (a few units in the last place of
// values near 1; measured: no difference as large as 1e-6).
TEST(DeviceHelpers, LayerMethodsMatchTheCpuTable)
{
    ACUTIX_REQUIRE_DEVICE();
    CDeviceStateGuard guard;
    constexpr unsigned w = 48, h = 32;
    const std::vector<uint16_t> src = RandomPicture(w, h, 7);
    const float bound = 1.0f / (1 << 20);
    float worst = 0.0f;
    for (int method = 0; method < MP_LAYER_METHOD_COUNT; ++method)
        for (float opacity : {1.0f, 0.6f, 0.0f})
            for (int ch = 0; ch < 3; ++ch) {
                MP_Params p = devicetest::MakeRecord(w, h);
                p.p[0][0] = static_cast<float>(method);
                p.p[0][1] = opacity;
                p.p[0][2] = static_cast<float>(ch);
                const std::vector<uint16_t> out = RunProbe("MP_calcPixelTestLayer", w, h, src, &p);
                for (unsigned y = 0; y < h; ++y)
                    for (unsigned x = 0; x < w; ++x) {
                        const size_t n = static_cast<size_t>(y) * w + x;
                        const MP_RGBf a = MP_LoadPixel(&src[n * 3]);
                        const MP_RGBf b = MP_LoadPixel(&src[(static_cast<size_t>(y) * w + (w - 1 - x)) * 3]);
                        const MP_RGBf c = MP_calcLayerMethodOpacity(method, a, b, opacity);
                        const float want = ch == 0 ? c.r : (ch == 1 ? c.g : c.b);
                        const float got = ProbeValue(out, n);
                        const float d = std::fabs(got - want);
                        worst = std::max(worst, d);
                        ASSERT_LE(d, bound) << "method " << method << " opacity " << opacity << " channel " << ch
                                            << " pixel " << x << "," << y << ": " << got << " vs " << want;
                    }
            }
    RecordProperty("worst", std::to_string(worst));
}

// One region-shape set of the application's values.
void SetShape(MP_Params &p, int set, float type, float rx, float ry, float sharp, float expo, float intensity,
              float cx, float cy)
{
    const float v[8] = {type, rx, ry, sharp, expo, intensity, cx, cy};
    std::copy(v, v + 8, &p.p[0][8 * set]);
}

struct SGeometryCase
{
    const char *name;
    int panorama;
    void (*fill)(MP_Params &);
};

const SGeometryCase kGeometryCases[] = {
    {"one ellipse", 0, [](MP_Params &p) { SetShape(p, 0, 1.0f, 0.3f, 0.4f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f); }},
    {"diamond and rectangle", 0,
     [](MP_Params &p) {
         SetShape(p, 0, 1.0f, 0.2f, 0.5f, 0.0f, 0.0f, 0.8f, 0.3f, 0.4f);
         SetShape(p, 3, 1.0f, 0.4f, 0.2f, 1.0f, 1.0f, 1.0f, 0.7f, 0.6f);
     }},
    {"added and taken away", 0,
     [](MP_Params &p) {
         SetShape(p, 0, 1.0f, 0.6f, 0.6f, 0.3f, 0.7f, 1.0f, 0.5f, 0.5f);
         SetShape(p, 1, 2.0f, 0.2f, 0.3f, 0.8f, 0.3f, 0.9f, 0.45f, 0.55f);
     }},
    {"only taken away", 0, [](MP_Params &p) { SetShape(p, 5, 2.0f, 0.3f, 0.3f, 0.4f, 0.5f, 1.0f, 0.2f, 0.8f); }},
    {"unknown type", 0,
     [](MP_Params &p) {
         SetShape(p, 2, 3.0f, 0.3f, 0.3f, 0.4f, 0.5f, 1.0f, 0.2f, 0.8f);
         SetShape(p, 4, 1.0f, 0.1f, 0.9f, 0.6f, 0.9f, 0.7f, 0.1f, 0.5f);
     }},
    {"across the seam", 1,
     [](MP_Params &p) {
         SetShape(p, 0, 1.0f, 0.25f, 0.4f, 0.5f, 0.5f, 1.0f, 0.05f, 0.5f);
         SetShape(p, 31, 2.0f, 0.1f, 0.1f, 0.5f, 0.5f, 1.0f, 0.97f, 0.3f);
     }},
};

// Region shapes: the device's per-pixel weight from the raw row against the
// prepared tables, within 1e-4 (float pow on both sides, the same
// fixed-point curve entries).
TEST(DeviceHelpers, RegionShapeWeightsMatchThePreparedTables)
{
    ACUTIX_REQUIRE_DEVICE();
    const int panorama = MP_UI_GetPanoramaMode();
    for (const SGeometryCase &c : kGeometryCases)
        for (const auto &[w, h] : {std::pair{48u, 32u}, std::pair{7u, 5u}, std::pair{1u, 9u}}) {
            CDeviceStateGuard guard;
            MP_UI_SetPanoramaMode(c.panorama);
            MP_Params p = devicetest::MakeRecord(w, h);
            c.fill(p);
            int needed = 0;
            for (int set = 0; set < MP_MAX_GEOMETRYSETS; ++set)
                if (p.p[0][8 * set] != 0.0f)
                    needed = set + 1;
            p.p[1][0] = static_cast<float>(needed);
            MP_Params cpu = p;
            ASSERT_EQ(MP_calcPrepareGeometry(static_cast<int>(w), static_cast<int>(h), 0, &cpu), 0);
            const std::vector<uint16_t> src(static_cast<size_t>(w) * h * 3, 0);
            const std::vector<uint16_t> out = RunProbe("MP_calcPixelTestGeometry", w, h, src, &p);
            for (unsigned y = 0; y < h; ++y)
                for (unsigned x = 0; x < w; ++x) {
                    const float want = MP_calcGeometryMethodOpacity(static_cast<int>(x), static_cast<int>(y),
                                                                    static_cast<int>(w), static_cast<int>(h), 0, &cpu);
                    const float got = ProbeValue(out, static_cast<size_t>(y) * w + x);
                    ASSERT_NEAR(got, want, 1e-4f) << c.name << " " << w << "x" << h << " pixel " << x << "," << y;
                }
        }
    MP_UI_SetPanoramaMode(panorama);
}

// Curves: the device's evaluation of the record's coefficients against
// MP_cubicSpline, clamped, within 1e-6 (the same single-precision
// polynomial in the same order).
TEST(DeviceHelpers, CurveMatchesTheCpuSpline)
{
    ACUTIX_REQUIRE_DEVICE();
    struct SCurve
    {
        float x[6], y[6];
    };
    const SCurve curves[] = {
        {{0, 0.2f, 0.4f, 0.6f, 0.8f, 1}, {0, 0.2f, 0.4f, 0.6f, 0.8f, 1}},
        {{0, 0.1f, 0.3f, 0.5f, 0.9f, 1}, {0.1f, 0.5f, 0.2f, 0.9f, 0.95f, 0.7f}},
        {{0, 0.25f, 0.3f, 0.7f, 0.75f, 1}, {0, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f}},  // overshoots both ways
        {{0, 0.5f, 0.4f, 0.6f, 0.6f, 1}, {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.9f}}, // unsorted, equal knots
        {{0, 0.2f, 0.4f, 0.6f, 0.8f, 1}, {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}}, // flat
    };
    constexpr unsigned w = 48, h = 32;
    for (const SCurve &c : curves) {
        CDeviceStateGuard guard;
        MP_Params p = devicetest::MakeRecord(w, h);
        MP_cubicSplineCoefficients(&p, c.x[0], c.x[1], c.x[2], c.x[3], c.x[4], c.x[5], c.y[0], c.y[1], c.y[2],
                                   c.y[3], c.y[4], c.y[5]);
        p.p[1][0] = -0.05f;
        p.p[1][1] = 1.1f / static_cast<float>(w * h - 1);
        const std::vector<uint16_t> src(static_cast<size_t>(w) * h * 3, 0);
        const std::vector<uint16_t> out = RunProbe("MP_calcPixelTestCurve", w, h, src, &p);
        for (size_t n = 0; n < static_cast<size_t>(w) * h; ++n) {
            const float x = p.p[1][0] + static_cast<float>(n) * p.p[1][1];
            float want = MP_cubicSpline(1, x, c.x[0], c.x[1], c.x[2], c.x[3], c.x[4], c.x[5], c.y[0], c.y[1],
                                        c.y[2], c.y[3], c.y[4], c.y[5]);
            want = std::clamp(want, 0.0f, 1.0f);
            ASSERT_NEAR(ProbeValue(out, n), want, 1e-6f) << "x " << x;
        }
    }
}

// ---------------------------------------------------------------------------
// Luminance non-local means: HD sharpening and denoise.

// A smooth picture with noise, so that patches are alike without being equal.
std::vector<uint16_t> NoisyPicture(unsigned width, unsigned height, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-2500, 2500);
    std::vector<uint16_t> picture(static_cast<size_t>(width) * height * 3);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const double base = 30000.0 + 18000.0 * std::sin(0.21 * x + 0.9 * ch) * std::cos(0.17 * y);
                const int v = static_cast<int>(base) + noise(rng);
                picture[(static_cast<size_t>(y) * width + x) * 3 + ch] = static_cast<uint16_t>(std::clamp(v, 0, 65535));
            }
    return picture;
}

enum class ECurve { Identity, Full, Zero, Bumpy };

void SetCurve(MP_Params &p, ECurve curve)
{
    float x[6] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    float y[6] = {};
    for (int i = 0; i < 6; ++i) {
        switch (curve) {
        case ECurve::Identity: y[i] = x[i]; break;
        case ECurve::Full: y[i] = 1.0f; break;
        case ECurve::Zero: y[i] = 0.0f; break;
        case ECurve::Bumpy: y[i] = (i % 2) ? 0.9f : 0.3f; break;
        }
        p.p[2][2 * i] = x[i];
        p.p[2][2 * i + 1] = y[i];
    }
}

struct SNlmTwin
{
    const char *name;
    int *forceFlag;
};

const SNlmTwin kNlmTwins[] = {
    {"MP_calcPixelHDLumSharpen", &forceCPU_MP_calcPixelHDLumSharpen},
    {"MP_calcPixelDeNoiseLumHD", &forceCPU_MP_calcPixelDeNoiseLumHD},
};

// Lets an operator go to the device while it lives.
class CAllowDevice
{
public:
    explicit CAllowDevice(int *flag) : m_flag(flag), m_saved(*flag) { *flag = 0; }
    ~CAllowDevice() { *m_flag = m_saved; }
    CAllowDevice(const CAllowDevice &) = delete;
    CAllowDevice &operator=(const CAllowDevice &) = delete;

private:
    int *m_flag;
    int m_saved;
};

// Runs a twin on the device and checks that the device ran it.
std::vector<uint16_t> RunTwin(const SNlmTwin &twin, unsigned width, unsigned height, const std::vector<uint16_t> &src,
                              MP_Params p)
{
    CAllowDevice allow(twin.forceFlag);
    return RunProbe(twin.name, width, height, src, &p);
}

struct SNlmCase
{
    const char *name;
    unsigned width, height;
    float strength, quality, scale;
    ECurve curve;
    float method, opacity; // layer row
    bool shapes;
};

const SNlmCase kNlmCases[] = {
    {"quality 0", 48, 32, 0.5f, 0.0f, 1.0f, ECurve::Full, 0, 100, false},
    {"quality 1/9", 48, 32, 0.5f, 1.0f / 9.0f, 1.0f, ECurve::Identity, 0, 100, false},
    {"widest reach", 48, 32, 0.7f, 1.0f, 1.0f, ECurve::Bumpy, 0, 100, false},
    {"strength 0", 48, 32, 0.0f, 0.5f, 1.0f, ECurve::Full, 0, 100, false},
    {"strength 1 preview", 48, 32, 1.0f, 0.4f, 0.5f, ECurve::Full, 0, 100, false},
    {"layer and opacity", 48, 32, 0.6f, 0.3f, 1.0f, ECurve::Bumpy, 3, 60, false},
    {"region shapes", 48, 32, 0.6f, 0.6f, 1.0f, ECurve::Full, 0, 100, true},
    {"7x5 widest reach", 7, 5, 0.8f, 1.0f, 1.0f, ECurve::Full, 0, 100, false},
    {"1 pixel wide", 1, 23, 0.8f, 1.0f, 1.0f, ECurve::Full, 0, 100, false},
    {"1 pixel", 1, 1, 0.8f, 1.0f, 1.0f, ECurve::Full, 0, 100, false},
};

MP_Params NlmRecord(const SNlmCase &c)
{
    MP_Params p = devicetest::MakeRecord(c.width, c.height);
    p.previewscalingfactor = c.scale;
    p.p[0][0] = c.strength;
    p.p[1][0] = c.quality;
    SetCurve(p, c.curve);
    p.p[3][0] = c.method;
    p.p[3][1] = c.opacity;
    if (c.shapes) {
        const float add[8] = {1.0f, 0.4f, 0.5f, 0.4f, 0.5f, 1.0f, 0.4f, 0.5f};
        const float sub[8] = {2.0f, 0.15f, 0.2f, 0.7f, 0.3f, 0.8f, 0.6f, 0.4f};
        std::copy(add, add + 8, &p.p[4][0]);
        std::copy(sub, sub + 8, &p.p[4][8]);
    }
    return p;
}

// The twins against the CPU road. The kernels follow the CPU's patch tasks
// step for step (filter width 0.09 s^2, the truncated distance as the weight
// table's index, the curve table's entry at the truncated luminance, the push
// of 1.2 when sharpening); what is left are the last bits of the device's exp
// against the C library's: at most 1 level apart, in at most 0.5 % of the
// channels (measured: at most 1 level, in at most 2 channels of a case).
TEST(DeviceNlmTwins, MatchTheCpuRoad)
{
    ACUTIX_REQUIRE_DEVICE();
    for (const SNlmTwin &twin : kNlmTwins)
        for (const SNlmCase &c : kNlmCases) {
            CDeviceStateGuard guard;
            const std::vector<uint16_t> src = NoisyPicture(c.width, c.height, 11);
            const MP_Params p = NlmRecord(c);
            const std::vector<uint16_t> out = RunTwin(twin, c.width, c.height, src, p);
            std::vector<uint16_t> cpu(src.size(), 0);
            MP_Params q = NlmRecord(c);
            ASSERT_EQ(devicetest::RunOnCpu(twin.name, c.width, c.height, src.data(), cpu.data(), &q), 0);
            size_t differing = 0;
            int worst = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                const int e = std::abs(int(out[i]) - int(cpu[i]));
                worst = std::max(worst, e);
                differing += e > 0;
            }
            std::printf("%s vs CPU %s: max %d, differing %zu of %zu\n", twin.name, c.name, worst, differing,
                        out.size());
            EXPECT_LE(worst, 1) << twin.name << " " << c.name;
            EXPECT_LE(differing * 200, out.size()) << twin.name << " " << c.name;
            // The operator did something where it should.
            if (c.strength > 0.0f && c.width * c.height > 1 && c.curve != ECurve::Zero) {
                EXPECT_NE(out, src) << twin.name << " " << c.name;
            }
        }
}

// The float conversion every operator writes for an unchanged pixel.
std::vector<uint16_t> Converted(const std::vector<uint16_t> &src)
{
    std::vector<uint16_t> out(src.size());
    for (size_t i = 0; i < src.size(); ++i)
        out[i] = MP_StoreChannel(static_cast<float>(src[i]) * MP_INV65535);
    return out;
}

// A flat picture stays flat: every distance is 0, every weight 1 and m = c
// up to the rounding of the float sums: within 1 level of the converted
// source, and all pixels alike.
TEST(DeviceNlmTwins, FlatPictureStaysFlat)
{
    ACUTIX_REQUIRE_DEVICE();
    for (const SNlmTwin &twin : kNlmTwins)
        for (const auto &[w, h] : {std::pair{48u, 32u}, std::pair{7u, 5u}, std::pair{1u, 23u}}) {
            CDeviceStateGuard guard;
            std::vector<uint16_t> src(static_cast<size_t>(w) * h * 3);
            for (size_t i = 0; i < src.size(); i += 3) {
                src[i] = 30001;
                src[i + 1] = 12345;
                src[i + 2] = 65535;
            }
            SNlmCase c{"flat", w, h, 0.8f, 1.0f, 1.0f, ECurve::Full, 0, 100, false};
            const std::vector<uint16_t> out = RunTwin(twin, w, h, src, NlmRecord(c));
            const SDifference d = Compare(out, Converted(src));
            EXPECT_LE(d.largest, 1) << twin.name << " " << w << "x" << h;
            for (size_t i = 3; i < out.size(); ++i)
                ASSERT_EQ(out[i], out[i % 3]) << twin.name << " " << w << "x" << h << " value " << i;
        }
}

// Neutral settings (a curve of 0: mix factor 0) leave every pixel as the
// float conversion writes it, exactly.
TEST(DeviceNlmTwins, NeutralCurveLeavesThePicture)
{
    ACUTIX_REQUIRE_DEVICE();
    for (const SNlmTwin &twin : kNlmTwins) {
        CDeviceStateGuard guard;
        const std::vector<uint16_t> src = NoisyPicture(48, 32, 5);
        SNlmCase c{"neutral", 48, 32, 0.8f, 1.0f, 1.0f, ECurve::Zero, 0, 100, false};
        EXPECT_EQ(RunTwin(twin, 48, 32, src, NlmRecord(c)), Converted(src)) << twin.name;
    }
}

// Like the engine's CPU road, the window does not wrap around in panorama
// mode: the result equals the one without it, and a picture rolled by k
// columns gives the rolled result wherever the window of the pixel (reach
// L + K = 12) touches neither the picture's sides nor the seam.
TEST(DeviceNlmTwins, PanoramaRollGivesTheRolledResultAwayFromTheSeam)
{
    ACUTIX_REQUIRE_DEVICE();
    constexpr unsigned w = 48, h = 32, k = 17;
    constexpr int reach = 12;
    const int panorama = MP_UI_GetPanoramaMode();
    for (const SNlmTwin &twin : kNlmTwins) {
        CDeviceStateGuard guard;
        const std::vector<uint16_t> src = NoisyPicture(w, h, 3);
        std::vector<uint16_t> rolled(src.size());
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                std::copy_n(&src[(y * w + x) * 3], 3, &rolled[(y * w + (x + k) % w) * 3]);
        SNlmCase c{"panorama", w, h, 0.7f, 1.0f, 1.0f, ECurve::Full, 0, 100, false};
        MP_UI_SetPanoramaMode(0);
        const std::vector<uint16_t> plain = RunTwin(twin, w, h, src, NlmRecord(c));
        MP_UI_SetPanoramaMode(1);
        const std::vector<uint16_t> out = RunTwin(twin, w, h, src, NlmRecord(c));
        const std::vector<uint16_t> outRolled = RunTwin(twin, w, h, rolled, NlmRecord(c));
        MP_UI_SetPanoramaMode(panorama);
        EXPECT_EQ(out, plain) << twin.name;
        int compared = 0;
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const unsigned xr = (x + k) % w;
                const auto inside = [](unsigned c) { return int(c) >= reach && int(c) <= int(w) - 1 - reach; };
                if (!inside(x) || !inside(xr))
                    continue;
                ++compared;
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(out[(y * w + x) * 3 + ch], outRolled[(y * w + xr) * 3 + ch])
                        << twin.name << " pixel " << x << "," << y;
            }
        EXPECT_GT(compared, 0);
    }
}

// A picture that does not fit the device's allocation limit runs in stripes
// of 500 rows with the window's reach above and below each: the stripes give
// the whole picture's result, and the whole picture the CPU's.
TEST(DeviceNlmTwins, StripesEqualTheWholePicture)
{
    ACUTIX_REQUIRE_DEVICE();
    constexpr unsigned w = 24, h = 1100;
    const std::vector<uint16_t> src = NoisyPicture(w, h, 9);
    for (const SNlmTwin &twin : kNlmTwins) {
        CDeviceStateGuard guard;
        const SNlmCase c{"stripes", w, h, 0.7f, 0.34f, 1.0f, ECurve::Bumpy, 0, 100, false};
        MP_Params probe = NlmRecord(c);
        const int k = MP_UI_getKernelSize(twin.name, &probe);
        const std::vector<uint16_t> whole = RunTwin(twin, w, h, src, NlmRecord(c));
        const double limit = 12.0 * w * (2 * k + 600);
        ASSERT_LT(limit, 12.0 * w * h);
        MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU, limit);
        MP_UI_SetShowExecuteKernelOutput(1);
        testing::internal::CaptureStdout();
        std::vector<uint16_t> striped(src.size(), 0);
        MP_Params p = NlmRecord(c);
        {
            CAllowDevice allow(twin.forceFlag);
            EXPECT_EQ(devicetest::RunOnDevice(twin.name, w, h, src.data(), striped.data(), &p), 0);
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find(std::string(twin.name) + "/OCL_CPU/zerlegt"), std::string::npos) << log;
        EXPECT_EQ(striped, whole) << twin.name;
        std::vector<uint16_t> cpu(src.size(), 0);
        MP_Params q = NlmRecord(c);
        ASSERT_EQ(devicetest::RunOnCpu(twin.name, w, h, src.data(), cpu.data(), &q), 0);
        int worst = 0;
        for (size_t i = 0; i < cpu.size(); ++i)
            worst = std::max(worst, std::abs(int(whole[i]) - int(cpu[i])));
        EXPECT_LE(worst, 1) << twin.name;
    }
}

// ---------------------------------------------------------------------------
// Black and white point: integer levels, exactly the CPU's.

// Every 16-bit level in every channel: 256 x 256 pixels, red counting up,
// green down, blue in a scrambled order.
std::vector<uint16_t> AllLevels()
{
    std::vector<uint16_t> src(65536 * 3);
    for (uint32_t i = 0; i < 65536; ++i) {
        src[i * 3] = static_cast<uint16_t>(i);
        src[i * 3 + 1] = static_cast<uint16_t>(65535 - i);
        src[i * 3 + 2] = static_cast<uint16_t>(i * 40503u);
    }
    return src;
}

TEST(DeviceBwPoint, StartUpCheckPasses)
{
    ACUTIX_REQUIRE_DEVICE();
    CDeviceStateGuard guard;
    testing::internal::CaptureStdout();
    const bool passed = OpenCLManager::getInstance()->checkDeviceKernel();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(passed) << log;
    EXPECT_EQ(log.find("ERROR checkErr"), std::string::npos) << log;
}

// The kernel under a test name (the registry keeps bwpoint on the CPU road)
// against the CPU entry, exactly, over all 65,536 levels.
TEST(DeviceBwPoint, EveryLevelMatchesTheCpuExactly)
{
    ACUTIX_REQUIRE_DEVICE();
    const std::vector<uint16_t> src = AllLevels();
    const float ranges[][2] = {{0.0f, 0.0f}, {0.1f, 0.9f}, {0.0f, 1.0f}, {0.25f, 0.26f},
                               {0.5f, 0.2f}, {0.003f, 0.997f}, {-0.1f, 1.3f}};
    for (const auto &range : ranges) {
        CDeviceStateGuard guard;
        MP_Params p = devicetest::MakeRecord(256, 256);
        p.lummin = range[0];
        p.lummax = range[1];
        const std::vector<uint16_t> out = RunProbe("MP_calcPixelTestbwpoint", 256, 256, src, &p);
        std::vector<uint16_t> cpu(src.size(), 0);
        MP_Params q = p;
        ASSERT_EQ(MP_calcPixelbwpoint(256, 256, src.data(), cpu.data(), 6, 6, &q), 0);
        EXPECT_EQ(out, cpu) << "lummin " << range[0] << " lummax " << range[1];
    }
    // A small and a one-pixel-wide picture.
    for (const auto &[w, h] : {std::pair{7u, 5u}, std::pair{1u, 9u}}) {
        CDeviceStateGuard guard;
        const std::vector<uint16_t> small = RandomPicture(w, h, 3);
        MP_Params p = devicetest::MakeRecord(w, h);
        p.lummin = 0.2f;
        p.lummax = 0.7f;
        const std::vector<uint16_t> out = RunProbe("MP_calcPixelTestbwpoint", w, h, small, &p);
        std::vector<uint16_t> cpu(small.size(), 0);
        ASSERT_EQ(MP_calcPixelbwpoint(w, h, small.data(), cpu.data(), 6, 6, &p), 0);
        EXPECT_EQ(out, cpu) << w << "x" << h;
    }
}

} // namespace
