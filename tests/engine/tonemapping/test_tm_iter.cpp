// The iterative tone-mapping operators: step settings, the order of the
// steps on the work picture, the masking blend, the final blend, progress
// shares and failures.

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/kernelthreads.h"
#include "engine/tonemapping/MP_calc_tm.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace testsupport;

struct SKind
{
    const char *kernel;
    MP_TMiterKind kind;
    int (*entry)(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *);
    int iterations;
    float share; // of the progress delta, per step
};

const SKind kKinds[] = {
    {"MP_calcPixelTMiterHDbrillance", MP_TMiterKind::HDbrillance, MP_calcPixelTMiterHDbrillance, 10, 1.0f / 20.0f},
    {"MP_calcPixelTMiterHDcontrast", MP_TMiterKind::HDcontrast, MP_calcPixelTMiterHDcontrast, 10, 1.0f / 20.0f},
    {"MP_calcPixelTMiterbrillance", MP_TMiterKind::brillance, MP_calcPixelTMiterbrillance, 4, 0.125f},
    {"MP_calcPixelTMitercontrast", MP_TMiterKind::contrast, MP_calcPixelTMitercontrast, 4, 0.125f},
};

class IterativeToneMapping : public COperatorTest
{
protected:
    void SetUp() override { MP_UI_SetAdaptiveLumPerPixelMode(0); }
    void TearDown() override
    {
        MP_UI_SetAdaptiveLumPerPixelMode(m_adaptive);
        COperatorTest::TearDown();
    }

    void settings(float radius, float strength, float mask)
    {
        SetOperatorDefaults(&m_params, 6);
        m_params.p[0][0] = radius;
        m_params.p[1][0] = strength;
        m_params.p[2][0] = 0.5f;
        SetCurve(&m_params, 5, mask);
    }

    // Runs the kernel once through the dispatcher, so that the record holds
    // what the dispatcher fills in (window rows, loop step, edge protection)
    // and the entry can then be called directly.
    void completeRecord(const char *kernel, const CPicture &src)
    {
        CPicture scratch(src.width, src.height);
        ASSERT_EQ(RunOperator(kernel, src, scratch, m_params), 0);
        _category = -1;
        _progressstart = 0.0f;
        _progressdelta = 1.0f;
    }

    int m_adaptive = MP_UI_GetAdaptiveLumPerPixelMode();
};

// ---- Step settings -----------------------------------------------------------------

TEST(IterativeSteps, BaseAtStrengthZero)
{
    const float expected[] = {0.0004f, 0.002f, 0.001f, 0.005f};
    for (int i = 0; i < 4; ++i) {
        const MP_TMiterStepSettings s = MP_calcTMiterStepSettings(kKinds[i].kind, 1, 0.0f);
        EXPECT_NEAR(s.k, expected[i], 1e-7f) << kKinds[i].kernel;
        // The second step still runs, weakly.
        EXPECT_NE(s.strength, 0.5f) << kKinds[i].kernel;
    }
}

TEST(IterativeSteps, SecondStepRowsPerIteration)
{
    const struct
    {
        MP_TMiterKind kind;
        int iteration;
        float s;
        float radius, strength, level, firstY, lastY;
    } cases[] = {
        {MP_TMiterKind::HDbrillance, 1, 1.0f, 0.3f, 0.5f - 0.04f, 0.1f, 0.0f, 0.0f},
        {MP_TMiterKind::HDbrillance, 10, 1.0f, 3.0f, 0.5f - 0.04f, 0.1f, 0.0f, 0.0f},
        {MP_TMiterKind::HDcontrast, 5, 1.0f, 1.5f, 0.5f + 0.2f, 0.16f, 1.0f, 0.0f},
        {MP_TMiterKind::brillance, 1, 1.0f, 0.75f, 0.5f - 0.1f, 0.25f, 0.0f, 0.0f},
        {MP_TMiterKind::brillance, 3, 1.0f, 2.25f, 0.5f - 0.1f, 0.25f, 0.0f, 0.0f},
        {MP_TMiterKind::contrast, 4, 1.0f, 3.0f, 1.0f, 0.4f, 1.0f, 0.0f},
        {MP_TMiterKind::contrast, 2, 0.5f, 1.5f, 0.5f + 0.5f * (0.01f + 0.495f), 0.4f, 1.0f, 0.0f},
        // k is capped at 0.5 in the strength value.
        {MP_TMiterKind::contrast, 1, 5.0f, 0.75f, 1.0f, 0.4f, 1.0f, 0.0f},
    };
    for (const auto &c : cases) {
        const MP_TMiterStepSettings s = MP_calcTMiterStepSettings(c.kind, c.iteration, c.s);
        EXPECT_NEAR(s.radius, c.radius, 1e-6f) << int(c.kind) << " " << c.iteration;
        EXPECT_NEAR(s.strength, c.strength, 1e-6f) << int(c.kind) << " " << c.iteration;
        EXPECT_FLOAT_EQ(s.fattalLevel, c.level) << int(c.kind);
        EXPECT_FLOAT_EQ(s.curve[0], c.firstY) << int(c.kind);
        EXPECT_FLOAT_EQ(s.curve[5], c.lastY) << int(c.kind);
    }
}

// ---- Masking blend ---------------------------------------------------------------------

class MaskingBlend : public COperatorTest
{
protected:
    void SetUp() override { SetOperatorDefaults(&m_params, 6); }
};

TEST_F(MaskingBlend, RunsOnlyWhenSomePointIsAtMost0999)
{
    const CPicture src = PhotoLikePicture(32, 24);
    const CPicture work = NoisePicture(32, 24, 5);
    const struct
    {
        float y[6];
        bool runs;
    } cases[] = {{{1, 1, 1, 1, 1, 1}, false},
                 {{0.9995f, 0.9995f, 0.9995f, 0.9995f, 0.9995f, 0.9995f}, false},
                 {{1, 1, 1, 0.999f, 1, 1}, true},
                 {{1, 1, 1, 1, 1, 0.5f}, true},
                 {{0, 0, 0, 0, 0, 0}, true}};
    for (const auto &c : cases) {
        for (int j = 0; j < 6; ++j) {
            m_params.p[5][2 * j] = 0.2f * j;
            m_params.p[5][2 * j + 1] = c.y[j];
        }
        CPicture out = work;
        MP_TMiterSplineBlend(32, 24, src.data(), out.data(), &m_params);
        EXPECT_EQ(out == work, !c.runs) << c.y[3] << " " << c.y[5];
    }
}

TEST_F(MaskingBlend, ZeroCurveGivesTheSourceExactly)
{
    const CPicture src = PhotoLikePicture(32, 24);
    CPicture work = NoisePicture(32, 24, 5);
    SetCurve(&m_params, 5, 0.0f);
    MP_TMiterSplineBlend(32, 24, src.data(), work.data(), &m_params);
    EXPECT_TRUE(work == src);
}

// Luminance weights of a damaged record (summing to 3, or negative) give
// indexes outside the 16 bits; they wrap into the table and every channel
// stays in range.
TEST_F(MaskingBlend, DamagedLuminanceWeightsStayInsideTheTable)
{
    const CPicture src = FlatPicture(9, 4, 65535, 65535, 65535);
    const float weights[][3] = {{1.0f, 1.0f, 1.0f}, {-1.0f, 0.5f, 0.5f}, {2.0f, 0.0f, 0.0f}};
    for (const auto &wt : weights) {
        SetCurve(&m_params, 5, 0.5f);
        m_params.lumr = wt[0];
        m_params.lumg = wt[1];
        m_params.lumb = wt[2];
        CPicture work = FlatPicture(9, 4, 0, 30000, 65535);
        MP_TMiterSplineBlend(9, 4, src.data(), work.data(), &m_params);
        // Source and work are in range, so is every mix of the two.
        EXPECT_GE(work.at(0, 0, 1), 30000) << wt[0];
        EXPECT_EQ(work.at(0, 0, 2), 65535) << wt[0];
    }
}

// The fixed-point mix against a double-precision mix. The luminance index
// (weights trunc(16383 lum), >> 14) and the 14-bit weight trunc(16384 m) are
// the blend's definition and are taken over; the double mix then differs
// only by the final shift. (Against the exact curve value the 14-bit weight
// alone can move a full-range difference by up to 4 levels.)
TEST_F(MaskingBlend, MatchesTheDoubleReference)
{
    const CPicture src = PhotoLikePicture(32, 24);
    const CPicture work = NoisePicture(32, 24, 9);
    const float ys[][6] = {{0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, {0.0f, 0.2f, 0.5f, 0.7f, 0.9f, 1.0f}};
    for (const auto &y : ys) {
        for (int j = 0; j < 6; ++j) {
            m_params.p[5][2 * j] = 0.2f * j;
            m_params.p[5][2 * j + 1] = y[j];
        }
        CPicture out = work;
        MP_TMiterSplineBlend(32, 24, src.data(), out.data(), &m_params);
        int worst = 0;
        for (int i = 0; i < 32 * 24; ++i) {
            const uint16_t *s = &src.pixels[3 * i];
            const int64_t wr = static_cast<int64_t>(16383.0f * m_params.lumr);
            const int64_t wg = static_cast<int64_t>(16383.0f * m_params.lumg);
            const int64_t wb = static_cast<int64_t>(16383.0f * m_params.lumb);
            const int64_t L = ((wr * s[0] + wg * s[1] + wb * s[2]) >> 14) & 0xFFFF;
            const double m = std::trunc(16384.0 * MP_temp2_table[L]) / 16384.0;
            for (int c = 0; c < 3; ++c) {
                const double expected = s[c] + (work.pixels[3 * i + c] - double(s[c])) * m;
                worst = std::max(worst, static_cast<int>(std::ceil(std::fabs(expected - out.pixels[3 * i + c]))));
            }
        }
        EXPECT_LE(worst, 1) << y[1];
    }
}

// ---- The whole operators -------------------------------------------------------------------

// With layer method 0, opacity 100 % and no region shapes the destination is
// the work picture exactly: the steps in their order on the work picture,
// then the masking blend.
TEST_F(IterativeToneMapping, NeutralLayerGivesTheWorkPictureExactly)
{
    const int w = 29, h = 19;
    const CPicture src = PhotoLikePicture(w, h);
    for (const SKind &k : kKinds) {
        for (float mask : {1.0f, 0.6f}) {
            settings(0.05f, 0.7f, mask);
            completeRecord(k.kernel, src);
            CPicture dst(w, h);
            ASSERT_EQ(k.entry(w, h, src.data(), dst.data(), 6, 6, &m_params), 0);

            CPicture work(w, h);
            std::vector<uint16_t> luminance(static_cast<size_t>(w) * h), map(static_cast<size_t>(w) * h * 3);
            for (int i = 1; i <= k.iterations; ++i) {
                const MP_TMiterStepSettings s = MP_calcTMiterStepSettings(k.kind, i, m_params.p[1][0]);
                MP_Params step = m_params;
                SetCurve(&step, 5, s.fattalLevel);
                step.p[6][0] = 0.0f;
                step.p[6][1] = 100.0f;
                ASSERT_EQ(MP_ITER_calcPixelTMfattal(w, h, i == 1 ? src.data() : work.data(), work.data(), 6, 6, &step,
                                                    luminance.data(), map.data()),
                          0);
                step.p[0][0] = s.radius;
                step.p[1][0] = s.strength;
                for (int j = 0; j < 6; ++j) {
                    step.p[2][2 * j] = 0.2f * j;
                    step.p[2][2 * j + 1] = s.curve[j];
                }
                step.p[3][0] = 0.0f;
                step.p[3][1] = 100.0f;
                const bool detail = k.kind == MP_TMiterKind::HDcontrast || k.kind == MP_TMiterKind::contrast;
                const auto second = detail ? MP_ITER_calcPixelSoftDetail : MP_ITER_calcPixelSoftContrast;
                ASSERT_EQ(second(w, h, work.data(), work.data(), 6, 6, &step, luminance.data(), map.data()), 0);
            }
            MP_TMiterSplineBlend(w, h, src.data(), work.data(), &m_params);
            EXPECT_TRUE(dst == work) << k.kernel << " mask " << mask;
        }
    }
}

TEST_F(IterativeToneMapping, SourceIsNeverWritten)
{
    const CPicture src = PhotoLikePicture(23, 14);
    for (const SKind &k : kKinds) {
        const CPicture copy = src;
        settings(0.3f, 0.8f, 0.7f);
        CPicture dst(23, 14);
        ASSERT_EQ(RunOperator(k.kernel, src, dst, m_params), 0);
        EXPECT_TRUE(src == copy) << k.kernel;
        EXPECT_FALSE(dst == src) << k.kernel;
    }
}

// The final blend at half opacity: half source, half work picture.
TEST_F(IterativeToneMapping, FinalBlendAtHalfOpacity)
{
    const CPicture src = PhotoLikePicture(26, 17);
    for (const SKind &k : kKinds) {
        settings(0.05f, 0.8f, 0.8f);
        CPicture work(26, 17);
        ASSERT_EQ(RunOperator(k.kernel, src, work, m_params), 0);
        settings(0.05f, 0.8f, 0.8f);
        m_params.p[6][1] = 50.0f;
        CPicture dst(26, 17);
        ASSERT_EQ(RunOperator(k.kernel, src, dst, m_params), 0);
        int worst = 0;
        for (size_t i = 0; i < src.pixels.size(); ++i) {
            const double expected = std::trunc(0.5 * src.pixels[i] + 0.5 * work.pixels[i]);
            worst = std::max(worst, static_cast<int>(std::fabs(expected - dst.pixels[i])));
        }
        EXPECT_LE(worst, 1) << k.kernel;
    }
}

// Every step gets an equal share of the reduced delta; after the call the
// start has moved on by 2N shares and the delta stays reduced.
TEST_F(IterativeToneMapping, ProgressStartAdvancesByTwoSharesPerIteration)
{
    const CPicture src = PhotoLikePicture(20, 12);
    for (const SKind &k : kKinds) {
        settings(0.05f, 0.5f, 1.0f);
        completeRecord(k.kernel, src);
        _progressstart = 0.1f;
        _progressdelta = 0.8f;
        CPicture dst(20, 12);
        ASSERT_EQ(k.entry(20, 12, src.data(), dst.data(), 6, 6, &m_params), 0);
        const float share = 0.8f * k.share;
        EXPECT_NEAR(_progressdelta, share, 1e-7f) << k.kernel;
        EXPECT_NEAR(_progressstart, 0.1f + 2.0f * k.iterations * share, 1e-5f) << k.kernel;
    }
}

// A refused buffer: -1, nothing written, the progress values as they were.
TEST_F(IterativeToneMapping, RefusedBufferLeavesEverythingAsItWas)
{
    const CPicture src = PhotoLikePicture(16, 8);
    const CPicture before = FlatPicture(16, 8, 1, 2, 3);
    for (const SKind &k : kKinds) {
        for (size_t bytes : {size_t{16 * 8 * 2}, size_t{16 * 8 * 6}}) {
            static size_t s_refused;
            s_refused = bytes;
            settings(0.05f, 0.5f, 0.5f);
            completeRecord(k.kernel, src);
            _progressstart = 0.25f;
            _progressdelta = 0.5f;
            CPicture dst = before;
            MP_SetAllocationRefusal([](size_t b) { return b == s_refused; });
            const int result = k.entry(16, 8, src.data(), dst.data(), 6, 6, &m_params);
            MP_SetAllocationRefusal(nullptr);
            EXPECT_EQ(result, -1) << k.kernel << " " << bytes;
            EXPECT_TRUE(dst == before) << k.kernel << " " << bytes;
            EXPECT_FLOAT_EQ(_progressstart, 0.25f) << k.kernel;
            EXPECT_FLOAT_EQ(_progressdelta, 0.5f) << k.kernel;
        }
    }
}

// The soft steps refuse null buffers; the soft detail step still reports the
// end of its share.
TEST_F(IterativeToneMapping, SoftStepsRefuseMissingBuffers)
{
    CPicture picture = PhotoLikePicture(12, 6);
    const CPicture before = picture;
    std::vector<uint16_t> luminance(12 * 6), map(12 * 6 * 3);
    const struct
    {
        int (*step)(unsigned, unsigned, const uint16_t *, uint16_t *, unsigned, unsigned, MP_Params *, uint16_t *,
                    uint16_t *);
        bool reports;
    } steps[] = {{MP_ITER_calcPixelSoftContrast, false}, {MP_ITER_calcPixelSoftDetail, true}};
    for (const auto &s : steps) {
        for (int missing : {0, 1}) {
            SetOperatorDefaults(&m_params, 3);
            _category = 4;
            _progressstart = 0.3f;
            _progressdelta = 0.2f;
            MP_SetProgressSink(RecordProgress);
            RecordedProgress().clear();
            EXPECT_EQ(s.step(12, 6, picture.data(), picture.data(), 6, 6, &m_params,
                             missing == 0 ? nullptr : luminance.data(), missing == 1 ? nullptr : map.data()),
                      -1);
            EXPECT_TRUE(picture == before);
            if (s.reports) {
                ASSERT_FALSE(RecordedProgress().empty());
                EXPECT_FLOAT_EQ(RecordedProgress().back(), 0.5f);
            } else {
                EXPECT_TRUE(RecordedProgress().empty());
            }
        }
    }
}

// Pictures of fewer rows than threads, and a count that does not divide the
// rows: one result.
TEST_F(IterativeToneMapping, ThreadCountsGiveOneResult)
{
    const CPicture src = NoisePicture(21, 5, 3);
    for (const SKind &k : {kKinds[1], kKinds[2]}) {
        CPicture reference(21, 5);
        for (int threads : {1, 3, 16}) {
            MP_UI_SetIdealThreadCount(threads);
            settings(0.1f, 0.6f, 0.7f);
            m_params.p[6][1] = 70.0f;
            CPicture dst(21, 5);
            ASSERT_EQ(RunOperator(k.kernel, src, dst, m_params), 0);
            if (threads == 1)
                reference = dst;
            EXPECT_TRUE(dst == reference) << k.kernel << " threads " << threads;
        }
    }
}

} // namespace
