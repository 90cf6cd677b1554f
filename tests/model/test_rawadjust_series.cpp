// The RAW adjustment over a series: every loaded exposure developed whole or
// not at all, its preview, titles and progress, the painter's masks through
// the host, the synthetic exposures; and the real chain against its
// operators run one by one.

#include "modeltestsupport.h"
#include "rawadjustfixtures.h"
#include "seriesfixtures.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_spdata.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/openclmanager.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "model/rawmoduledata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using S = SRawModuleData;
using namespace seriesfixtures;

// Passes every call on to the engine and records it.
class CForwardingExecutor : public IKernelExecutor
{
public:
    // Holds one kernel call. The parameters are stored by value, so a test can inspect or replay
    // them as they stood when the call came in, whatever the caller later does with its own
    // record.
    struct SCall
    {
        std::string name;
        MP_Params record;
        unsigned width, height;
    };
    int executeKernel(const char *name, unsigned w, unsigned h, const uint16_t *src, uint16_t *dst, unsigned si,
                      unsigned di, MP_Params *p, int category, float start, float delta, bool upload,
                      bool readBack) override
    {
        calls.push_back({name, *p, w, h});
        // The index of the call just recorded, counted from zero since calls was last cleared:
        // cancelAt = 1 lets the first call run and cancels the second. The default of -1 can't
        // match, because the list holds at least one entry here.
        if (static_cast<int>(calls.size()) - 1 == cancelAt)
            return MP_RESULT_CANCELLED;
        // Only this kernel is replaced; others still run on the engine. Each row copies w - 1
        // pixels of three values, so column 0 of dst keeps what it held. memmove allows src and
        // dst to be the same buffer.
        if (name == std::string("MP_calcPixelRAWGeometry") && shiftGeometry) {
            // A stand-in lens: everything moves one pixel to the right.
            for (unsigned y = 0; y < h; ++y)
                std::memmove(dst + (static_cast<size_t>(y) * w + 1) * 3, src + static_cast<size_t>(y) * w * 3,
                             (w - 1) * 3 * sizeof(uint16_t));
            return 0;
        }
        return PostProcessingSeams::DefaultExecutor()->executeKernel(name, w, h, src, dst, si, di, p, category, start,
                                                                    delta, upload, readBack);
    }
    std::vector<SCall> calls;
    int cancelAt = -1;
    bool shiftGeometry = false;
};

// A host whose painter holds twelve masks of 40 x 30, one of them painted.
class CPainterHost : public CRecordingHost
{
public:
    CPainterHost()
    {
        for (int i = 0; i < kSePaStandardSlots; ++i)
            masks[i].assign(40 * 30, 0);
        masks[3][10 * 40 + 5] = 60000;
    }
    // Hands out pointers into the host's own vectors, so a change made through them shows up in
    // masks, where the tests look for it. The vectors must not be resized while a caller holds the
    // pointers. A query is counted even when the painter is off and the answer is false.
    bool GetSelectivePainterData(SSePa_Data &data) override
    {
        ++queries;
        if (!painter)
            return false;
        data = SSePa_Data{};
        data.iMaskWidth = 40;
        data.iMaskHeight = 30;
        for (int i = 0; i < kSePaStandardSlots; ++i)
            data.apStandardMask[i] = i == 7 ? nullptr : masks[i].data(); // a free slot
        return true;
    }
    std::vector<uint16_t> masks[kSePaStandardSlots];
    int queries = 0;
    bool painter = true;
};

// Puts the recording executor in front of the engine for the length of one test. The executor and
// the engine's settings are global, so TearDown has to undo what SetUp and the test changed, or
// the next test would inherit it.
class RawAdjustSeries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        m_previous = PostProcessingSeams::RegisterExecutor(&executor);
        MP_UI_SetCalcForceMode(1);
    }
    void TearDown() override
    {
        // The default executor is restored by registering null; any other previous one is
        // registered again by its pointer.
        PostProcessingSeams::RegisterExecutor(m_previous == PostProcessingSeams::DefaultExecutor() ? nullptr
                                                                                                   : m_previous);
        MP_UI_SetCalcForceMode(0);
        MP_SetAllocationRefusal(nullptr);
    }
    // One loaded exposure of 120 x 90 and two synthetic ones.
    std::unique_ptr<CExposureSeries> MakeSeries(bool synthetics = true)
    {
        auto series = std::make_unique<CExposureSeries>(false);
        CExposure *master = MakeExposure(120, 90, Shifted(0, 0), QStringLiteral("IMG_0001.dng"));
        series->AddExposure(master);
        series->SetMaster(master);
        if (synthetics)
            for (float ev : {-1.0f, 1.0f}) {
                CExposure *s = MakeExposure(120, 90, Flat(0), QStringLiteral("IMG_0001.dng"));
                // The synthetic exposure is derived from the master's picture, so the master must
                // already exist with its pixels.
                s->Synthetic(master, ev);
                series->AddExposure(s);
            }
        return series;
    }
    CForwardingExecutor executor;

private:
    IKernelExecutor *m_previous = nullptr;
};

TEST_F(RawAdjustSeries, DevelopsTheLoadedExposureItsPreviewAndTheSynthetics)
{
    auto series = MakeSeries();
    CExposure *master = series->m_pMaster;
    // The buffer copies below use fixed sizes, 120 x 90 and half of that for the preview, so a
    // series of another size has to stop the test here.
    ASSERT_EQ(series->m_iWidth, 120);
    const std::vector<uint16_t> before = Copy(master->m_pusBuffer, 120, 90);
    const std::vector<uint16_t> previewBefore = Copy(master->m_pusPreviewBuffer, 60, 45);
    const std::vector<uint16_t> syntheticBefore = Copy(series->m_vecExposures[1]->m_pusBuffer, 120, 90);
    SRawModuleData d = rawadjustfixtures::Neutral();
    d.SetValue(S::eCOLOR_INTENSITY, 0.8f);
    d.SetValue(S::eEXPOSE_CONTRAST, 0.7f);
    CRecordingProgress progress;
    series->CalcRAWAdjust(d.m_RawAdjust);

    // Exactly the one loaded exposure went through the chain.
    ASSERT_EQ(executor.calls.size(), 2u);
    EXPECT_FALSE(Equal(master->m_pusBuffer, before));
    EXPECT_FALSE(Equal(master->m_pusPreviewBuffer, previewBefore));
    // No kernel call was made for the synthetic exposures, as three developed pictures would have
    // given six calls. Their pixels still change because they are worked out again from the
    // developed master.
    EXPECT_FALSE(Equal(series->m_vecExposures[1]->m_pusBuffer, syntheticBefore));
    // The preview is the developed picture resampled.
    std::vector<uint16_t> expectedPreview(60 * 45 * 3);
    MP_MT_zoomPreviewPicture(master->m_pusBuffer, expectedPreview.data(), 60, 45, 60, 120, 90, 0, 0, 120, 90);
    EXPECT_TRUE(Equal(master->m_pusPreviewBuffer, expectedPreview));

    std::vector<QString> titles;
    // Starts outside the range of progress, so the check at the end also fails when no entry of
    // category 22 arrives.
    float lastProgress = -1.0f;
    for (const auto &e : progress.Entries()) {
        if (e.kind == CRecordingProgress::eTitle)
            titles.push_back(e.text);
        if (e.kind == CRecordingProgress::eProgress && e.category == 22)
            lastProgress = e.progress;
    }
    // The count in the title covers loaded exposures only: 1/1, although the series holds three.
    EXPECT_EQ(titles, std::vector<QString>(2, QStringLiteral("RAW-Entwicklung 1/1")));
    EXPECT_FLOAT_EQ(lastProgress, 1.0f);
}

TEST_F(RawAdjustSeries, MasksFollowADistortionAndProgressSplits)
{
    CPainterHost host;
    auto series = MakeSeries(false);
    executor.shiftGeometry = true;
    SRawModuleData d = rawadjustfixtures::Neutral();
    d.SetValue(S::eDISTORTION_LENS, 0.6f);
    CRecordingProgress progress;
    series->CalcRAWAdjust(d.m_RawAdjust);
    // Picture and eleven masks (the free slot is skipped).
    ASSERT_EQ(executor.calls.size(), 12u);
    // The picture is call 0, so call 1 is the first mask and runs at the mask's own width instead
    // of the picture's 120.
    EXPECT_EQ(executor.calls[1].width, 40u);
    EXPECT_EQ(host.masks[3][10 * 40 + 5], 0);
    EXPECT_EQ(host.masks[3][10 * 40 + 6], 60000);
    std::vector<float> steps;
    for (const auto &e : progress.Entries())
        if (e.kind == CRecordingProgress::eProgress && e.category == 22)
            steps.push_back(e.progress);
    ASSERT_EQ(steps.size(), 14u);
    // With masks to move, the first report is 0.7 instead of 1. The masks share the next 0.2 in
    // twelfths, the free slot included in the divisor: the first step lands at 0.7 + 0.0167 =
    // 0.7167 and the last entry at 0.9.
    EXPECT_NEAR(steps[0], 0.7f, 1e-6);
    EXPECT_NEAR(steps[1], 0.7f + 0.2f / 12, 1e-6);
    EXPECT_NEAR(steps[13], 0.9f, 1e-6);

    // No distortion: the masks are not touched, the picture reports to 1.
    executor.calls.clear();
    const int queries = host.queries;
    // 0.5 is the lens value without distortion. The colour change gives the chain one kernel to
    // run, so the single call expected below belongs to the picture.
    d.SetValue(S::eDISTORTION_LENS, 0.5f);
    d.SetValue(S::eCOLOR_INTENSITY, 0.7f);
    series->CalcRAWAdjust(d.m_RawAdjust);
    EXPECT_EQ(executor.calls.size(), 1u);
    EXPECT_EQ(host.queries, queries);
}

TEST_F(RawAdjustSeries, AnEmptySeriesStillMovesTheMasks)
{
    CPainterHost host;
    CExposureSeries series(false);
    executor.shiftGeometry = true;
    SRawModuleData d = rawadjustfixtures::Neutral();
    d.SetValue(S::eDISTORTION_ROTATE, 0.6f);
    CRecordingProgress progress;
    series.CalcRAWAdjust(d.m_RawAdjust);
    // There is no picture to develop, so all eleven calls are masks: twelve slots less the free
    // one.
    EXPECT_EQ(executor.calls.size(), 11u);
    EXPECT_EQ(host.masks[3][10 * 40 + 6], 60000);
    // Without a painter nothing is asked of the engine.
    host.painter = false;
    executor.calls.clear();
    series.CalcRAWAdjust(d.m_RawAdjust);
    EXPECT_TRUE(executor.calls.empty());
}

TEST_F(RawAdjustSeries, NoExposureIsLeftHalfDeveloped)
{
    SRawModuleData d = rawadjustfixtures::Neutral();
    d.SetValue(S::eCOLOR_INTENSITY, 0.8f);
    d.SetValue(S::eEXPOSE_CONTRAST, 0.7f);
    d.SetValue(S::eDISTORTION_LENS, 0.6f);
    {
        SCOPED_TRACE("cancel after the first step");
        CPainterHost host;
        auto series = MakeSeries();
        const std::vector<uint16_t> before = Copy(series->m_pMaster->m_pusBuffer, 120, 90);
        const std::vector<uint16_t> mask = host.masks[3];
        // Cancels the second call, when the first kernel has already produced a result. Neither
        // that partial result nor a moved mask may reach the buffers, although a lens distortion
        // is set.
        executor.cancelAt = 1;
        MP_UI_SetShowExecuteKernelOutput(1);
        series->CalcRAWAdjust(d.m_RawAdjust);
        // The setting was 1 before the run and must still be 1 after a cancelled one; it is
        // global, so the test then puts it back to 0.
        EXPECT_EQ(MP_UI_GetShowExecuteKernelOutput(), 1);
        MP_UI_SetShowExecuteKernelOutput(0);
        EXPECT_TRUE(Equal(series->m_pMaster->m_pusBuffer, before));
        EXPECT_EQ(host.masks[3], mask);
        executor.cancelAt = -1;
    }
    {
        SCOPED_TRACE("no working buffer");
        auto series = MakeSeries();
        const std::vector<uint16_t> before = Copy(series->m_pMaster->m_pusBuffer, 120, 90);
        CRecordingProgress progress;
        executor.calls.clear();
        {
            // The refusal covers this inner block alone: the series and the comparison copy are
            // made before it. The run must then report exactly one error and start no kernel.
            CRefuseAllocations refuse;
            series->CalcRAWAdjust(d.m_RawAdjust);
        }
        EXPECT_TRUE(Equal(series->m_pMaster->m_pusBuffer, before));
        EXPECT_EQ(progress.Messages(ModelProgress::kError).size(), 1u);
        EXPECT_TRUE(executor.calls.empty());
    }
}

// ---------------------------------------------------------------------------
// The real chain

// Runs the recorded calls again by hand on a copy. The brilliance step is
// worked from its definition with brilliance 0.3: the kernel's strength is
// a^1.5 x 0.3, a the average luminance of the picture before the step, on a
// plain layer; after the kernel every value becomes
// (before (16384 - k) + after k) >> 14 with k = (int)(16384 sqrt 0.3)
// = (int)8973.88 = 8973.
std::vector<uint16_t> ReplayByHand(const std::vector<CForwardingExecutor::SCall> &calls, std::vector<uint16_t> picture,
                                   unsigned w, unsigned h)
{
    // An example of the blend: before 1000 and after 2000 give (1000 x 7411 + 2000 x 8973) >> 14 =
    // 25357000 >> 14 = 1547. The shift drops the fraction.
    constexpr int64_t k = 8973;
    OpenCLManager *manager = OpenCLManager::getInstance();
    for (const auto &call : calls) {
        MP_Params p = call.record;
        std::vector<uint16_t> before;
        // Filling before also marks this step for the blend after the kernel; for other kernels it
        // stays empty and their output is taken as it is.
        if (call.name == "MP_calcPixelWeighedBW") {
            before = picture;
            const float average = MP_UI_GetAverageLuminance(picture.data(), static_cast<float>(w), static_cast<float>(h));
            // The strength is worked out from the replayed picture and not taken from the record:
            // an average of 0.25 gives 0.125 x 0.3 = 0.0375. The recorded value is only compared
            // with it.
            p.p[0][0] = std::pow(average, 1.5f) * 0.3f;
            EXPECT_FLOAT_EQ(call.record.p[0][0], p.p[0][0]) << "the brilliance kernel's strength";
            EXPECT_EQ(call.record.p[1][0], 0.0f);
            EXPECT_EQ(call.record.p[1][1], 100.0f);
        }
        // Runs in place on the manager itself, not through the recording executor. Upload and read
        // back are both on, so picture holds each step's result for the next average and blend.
        manager->executeKernel(call.name.c_str(), w, h, picture.data(), picture.data(), 6, 6, &p, -1, 0, 0, true,
                               true);
        if (!before.empty()) {
            for (size_t i = 0; i < picture.size(); ++i)
                picture[i] = static_cast<uint16_t>((before[i] * (16384 - k) + picture[i] * k) >> 14);
        }
    }
    return picture;
}

TEST_F(RawAdjustSeries, RealChainEqualsItsOperatorsRunByHand)
{
    constexpr unsigned kW = 1000, kH = 1000;
    std::vector<uint16_t> source(static_cast<size_t>(kW) * kH * 3);
    FillPicture(source.data(), kW, kH, Shifted(0, 0));
    // Some noise to work on.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint16_t>(std::min<int>(65535, source[i] + static_cast<int>((i * 2654435761u) >> 22)));
    SRawModuleData d = rawadjustfixtures::EveryStep();
    d.SetValue(S::eDENOISE_QUALITY, 0.2f);
    CExposureSeries series(false);
    std::vector<uint16_t> developed(source.size());
    // Source and result are separate buffers, because the untouched source is the starting point
    // of the replay. No exposure needs to be loaded for this call.
    ASSERT_TRUE(series.CalcRAWAdjustOnBuffer(d.m_RawAdjust, kW, kH, source.data(), developed.data(), -1, 0, 1, 1));
    ASSERT_EQ(executor.calls.size(), 27u);
    // Without this check, a chain that changed nothing could pass the comparison below if the
    // replay changed nothing either.
    EXPECT_NE(developed, source);
    const std::vector<uint16_t> byHand = ReplayByHand(executor.calls, source, kW, kH);
    // The two results must agree in every value, with no tolerance, so a change in the order,
    // parameters or rounding of a step can show up here.
    EXPECT_TRUE(developed == byHand);
}
} // namespace
