// Denoise: sky and colour smoothing, noise recovery.
// Noise recovery: the main passes against a double-precision reference on
// small pictures, the kernel rule and the decided edge cases.
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "tests/support/enginestart.h"
#include "tests/support/operatorkit.h"
#include "tests/support/windowreference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace testsupport;
using namespace windowreference;

constexpr const char *kRecover = "MP_calcPixelDeNoiseRecover";

// Kernel size 50 x slider, cut to a multiple of 4 on a step of 4; below 4 a
// radius of 1 on a step of 1.
SRadius recoverRadiusOf(const MP_Params &p)
{
    const int r0 = static_cast<int>(50.0f * p.p[0][0] * p.previewscalingfactor
                                    * static_cast<float>(p.unit_kernel_multiplier));
    const int r = std::min(r0 - r0 % 4, 500);
    if (r <= 0)
        return {1, 1, 32767.5};
    return {r, 4, 65535.0 / (static_cast<double>(r) * 2.0 * r)};
}

double floatLum(const MP_Params &p, const CPicture &pic, int x, int y)
{
    return (p.lumr * pic.at(x, y, 0) + p.lumg * pic.at(x, y, 1) + p.lumb * pic.at(x, y, 2)) / 65535.0;
}

// The recovered picture in double precision, with a flat curve t and the
// normal blend at the given opacity over the processed picture.
CPicture reference(const MP_Params &p, const CPicture &unprocessed, const CPicture &processed, bool panorama,
                   double t, double opacity)
{
    const SRadius k = recoverRadiusOf(p);
    const double g = p.p[1][0];
    CPicture out(processed.width, processed.height);
    for (int y = 0; y < processed.height; ++y)
        for (int x = 0; x < processed.width; ++x) {
            const double Lp = floatLum(p, processed, x, y);
            const int ip = std::clamp(static_cast<int>(65535.0 * Lp), 0, 65535);
            double sk = 0, sd = 0;
            const int n = forWindow(p, x, y, processed.width, processed.height, k, panorama,
                                    [&](int dx, int dy, int col) {
                                        const double w = kernelWeight(dx, dy, k.norm);
                                        sk += w;
                                        sd += std::abs(ip - lumOf(p, processed, col, y + dy)) * w;
                                    });
            for (int c = 0; c < 3; ++c) {
                const double X = processed.at(x, y, c) / 65535.0;
                double r = X;
                if (n > 0) {
                    const double h = g * std::clamp(sd / sk / 65535.0 * 4.0, 0.0, 1.0);
                    const double Lo = floatLum(p, unprocessed, x, y);
                    const double ratio = Lp > 0 ? Lo / Lp : Lo;
                    const double restored = X * (1 - X * h) + X * ratio * (X * h);
                    const double mixed = X * (1 - t) + std::min(1.0, restored) * t;
                    r = X + (std::clamp(mixed, 0.0, 1.0) - X) * opacity;
                }
                out.at(x, y, c) = static_cast<uint16_t>(std::clamp(r * 65535.0, 0.0, 65535.0));
            }
        }
    return out;
}

// A processed picture: the unprocessed one flattened toward its row means,
// keeping an edge, so both activity and a luminance change are there.
CPicture processedOf(const CPicture &src)
{
    CPicture out = src;
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x)
            for (int c = 0; c < 3; ++c)
                out.at(x, y, c) = static_cast<uint16_t>((src.at(x, y, c) + 3 * src.at(0, y, c)) / 4);
    return out;
}

class Recover : public COperatorTest
{
protected:
    void settings(float radius, float strength, float curve, float opacity)
    {
        SetOperatorDefaults(&m_params, 3);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = strength;
        SetCurve(&m_params, 2, curve);
        m_params.p[3][1] = opacity;
    }
    // Runs recovery with the unprocessed picture as the source and the
    // processed picture in the destination.
    CPicture recover(const CPicture &unprocessed, const CPicture &processed)
    {
        CPicture dst = processed;
        EXPECT_EQ(RunOperator(kRecover, unprocessed, dst, m_params), 0);
        return dst;
    }
};

struct SRecoverCase
{
    int width;
    int height;
    float radius;
    float strength;
    float curve;
    float opacity;
    bool panorama;
};

TEST_F(Recover, MainPassesMatchTheReference)
{
    const SRecoverCase cases[] = {
        {32, 24, 0.02f, 1.0f, 1.0f, 100.0f, false}, // radius 1, step 1, reduced task
        {32, 24, 0.1f, 1.0f, 1.0f, 100.0f, false},  // radius 4, step 4
        {32, 24, 0.5f, 0.7f, 0.6f, 99.0f, false},   // radius 24, full task
        {32, 24, 0.1f, 1.0f, 1.0f, 100.0f, true},   // panorama
        {31, 23, 0.3f, 1.0f, 0.5f, 70.0f, true},    // panorama, full task
        {1, 9, 0.1f, 1.0f, 1.0f, 100.0f, false},    // one column: windows without samples
        {9, 1, 0.02f, 1.0f, 1.0f, 99.0f, false},    // one row
        {5, 4, 1.0f, 1.0f, 1.0f, 100.0f, false},    // window beyond the picture
    };
    for (const SRecoverCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " radius "
                     + std::to_string(c.radius) + " opacity " + std::to_string(c.opacity)
                     + (c.panorama ? " panorama" : ""));
        MP_UI_SetPanoramaMode(c.panorama ? 1 : 0);
        const CPicture unprocessed = PhotoLikePicture(c.width, c.height);
        const CPicture processed = processedOf(unprocessed);
        settings(c.radius, c.strength, c.curve, c.opacity);
        const CPicture dst = recover(unprocessed, processed);
        const CPicture ref = reference(m_params, unprocessed, processed, c.panorama, c.curve, c.opacity * 0.01);
        EXPECT_LE(MaxDifference(dst, ref), 2);
        if (c.width >= 9 && c.height >= 9) {
            EXPECT_GT(MaxDifference(dst, processed), 2);
        }
    }
}

struct SUnchangedCase
{
    const char *name;
    float strength;
    float curve;
    bool sameBuffer;    // source and destination one buffer
    bool flatProcessed; // a flat processed picture
    int tolerance;
};

TEST_F(Recover, CasesThatLeaveTheProcessedPicture)
{
    const SUnchangedCase cases[] = {
        {"strength 0", 0.0f, 1.0f, false, false, 1},
        {"curve 0", 1.0f, 0.0f, false, false, 1},
        {"one buffer", 1.0f, 1.0f, true, false, 1},
        // The pixel's luminance in float and the 16-bit luminance of its
        // neighbours may differ by one unit: an activity of 4/65535, which
        // moves a channel by a few levels toward a far unprocessed luminance.
        {"flat processed picture", 1.0f, 1.0f, false, true, 8},
    };
    const CPicture unprocessed = PhotoLikePicture(24, 16);
    for (const SUnchangedCase &c : cases) {
        SCOPED_TRACE(c.name);
        settings(0.2f, c.strength, c.curve, 100.0f);
        CPicture processed = c.flatProcessed ? FlatPicture(24, 16, 30000, 20000, 10000) : processedOf(unprocessed);
        CPicture dst(1, 1);
        if (c.sameBuffer) {
            dst = unprocessed;
            EXPECT_EQ(RunOperatorInPlace(kRecover, dst, m_params), 0);
            processed = unprocessed;
        } else {
            dst = recover(unprocessed, processed);
        }
        EXPECT_LE(MaxDifference(dst, processed), c.tolerance);
    }
}

TEST_F(Recover, KernelSizeRule)
{
    // Kernel size 50 x slider: 0 to 3 give radius 1 on step 1, 4 to 7 radius
    // 4 on step 4, and so on.
    const struct
    {
        float kernelSize;
        int radius;
        int step;
    } cases[] = {{0.5f, 1, 1}, {3.5f, 1, 1}, {4.5f, 4, 4}, {7.5f, 4, 4}, {8.5f, 8, 4}};
    const CPicture picture = PhotoLikePicture(12, 8);
    // The record's kernel multiplier, as the OpenCL manager sets it.
    settings(0.1f, 1.0f, 1.0f, 100.0f);
    recover(picture, processedOf(picture));
    const float multiplier = static_cast<float>(m_params.unit_kernel_multiplier) * m_params.previewscalingfactor;
    ASSERT_GT(multiplier, 0.0f);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kernelSize);
        settings(c.kernelSize / 50.0f / multiplier, 1.0f, 1.0f, 100.0f);
        recover(picture, processedOf(picture));
        EXPECT_EQ(TaskParamsV.radius, c.radius);
        EXPECT_EQ(TaskParamsV.step, c.step);
    }
    // The slider is a fraction: beyond 1 the kernel is the one of slider 1.
    settings(1.0f, 1.0f, 1.0f, 100.0f);
    recover(picture, processedOf(picture));
    const int largest = TaskParamsV.radius;
    EXPECT_GT(largest, 8);
    for (const float slider : {2.0f, 1.0e5f}) {
        settings(slider, 1.0f, 1.0f, 100.0f);
        recover(picture, processedOf(picture));
        EXPECT_EQ(TaskParamsV.radius, largest) << slider;
    }
}

TEST_F(Recover, RestoredChannelsAreCutAtWhite)
{
    // A bright processed picture whose unprocessed pixels are brighter
    // still: the restored channels pass 1 and are cut there.
    CPicture unprocessed(16, 12), processed(16, 12);
    unprocessed.fill([](int x, int y, int) { return static_cast<uint16_t>((x + y) % 2 ? 65535 : 64000); });
    processed.fill([](int x, int y, int) { return static_cast<uint16_t>((x + y) % 2 ? 60000 : 40000); });
    settings(0.02f, 1.0f, 1.0f, 100.0f);
    const CPicture dst = recover(unprocessed, processed);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c) {
                EXPECT_GE(dst.at(x, y, c) + 1, processed.at(x, y, c));
                EXPECT_LE(dst.at(x, y, c), 65535);
            }
    EXPECT_GT(MaxDifference(dst, processed), 1000);
}

TEST_F(Recover, BlackProcessedPixelStaysBlack)
{
    // E = 0: the ratio is the unprocessed luminance itself, but every channel
    // of a black pixel is 0, and so is its share.
    const CPicture unprocessed = PhotoLikePicture(12, 8);
    CPicture processed = processedOf(unprocessed);
    for (int c = 0; c < 3; ++c)
        processed.at(5, 4, c) = 0;
    settings(0.1f, 1.0f, 1.0f, 100.0f);
    const CPicture dst = recover(unprocessed, processed);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(dst.at(5, 4, c), 0);
}

size_t g_recoverRefusedBytes = 0;

TEST_F(Recover, RefusedBufferLeavesTheDestination)
{
    const CPicture unprocessed = PhotoLikePicture(16, 8);
    const CPicture processed = processedOf(unprocessed);
    for (size_t bytesPerPixel : {2u, 6u}) {
        SCOPED_TRACE(bytesPerPixel);
        settings(0.1f, 1.0f, 1.0f, 100.0f);
        CPicture dst = processed;
        MP_ClearBuffer();
        g_recoverRefusedBytes = 16 * 8 * bytesPerPixel;
        MP_SetAllocationRefusal([](size_t bytes) { return bytes == g_recoverRefusedBytes; });
        EXPECT_EQ(RunOperator(kRecover, unprocessed, dst, m_params), -1);
        MP_SetAllocationRefusal(nullptr);
        EXPECT_TRUE(dst == processed);
    }
}

} // namespace
