// The post-processing run: working buffers, the run's host hooks, the
// operator chain with its device flags and multi-pass forms, the sharpening
// and tone pass, the film-type and selective-painting stages, and real runs
// through the OpenCL manager compared with the operators run by hand.

#include "model/postprocessing.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/kernelthreads.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/MP_calccl_nlm.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "tests/model/filmtypefixtures.h"
#include "tests/model/modeltestsupport.h"

#include <QtCore/QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// ---------------------------------------------------------------------------
// Recording fakes of the seams

struct SCall
{
    std::string name;
    bool inPlace = false;
    // Kept as a bare address for comparison with a test's own buffers. The pixels behind it may
    // have been replaced or freed by the time the test looks, so it must not be read through.
    const uint16_t *source = nullptr;
    int category = 0;
    float start = 0.0f;
    float delta = 0.0f;
    // The two transfer flags as the run passed them: whether the kernel has to send the picture to
    // the device before it starts, and whether it has to fetch it back afterwards. The device
    // tests compare these pairs call by call.
    bool upload = false;
    bool readBack = false;
    // Panorama mode read at the moment of the call. The run switches it for small pictures and
    // puts it back before it returns, so a test that looked after the run would miss the change.
    int panorama = 0;
    // A full copy, not a pointer, because the caller may go on using one record for several calls.
    // Each recorded call then keeps the values that were in force when it was made.
    MP_Params record;
};

// Shared event log: executor calls, host hooks and painting hooks in order.
std::vector<std::string> g_events;

// Stands in for the device: it notes what was asked and writes no pixel, so a test sees the
// planned sequence of kernels and their parameters, while the working buffer keeps the ramp it was
// filled with. Subclasses call this version first and then add behaviour, so their calls are
// recorded in the same way.
class CRecordingExecutor : public IKernelExecutor
{
public:
    // Dereferences the record without a check, so callers must pass one. The result is 0, which
    // the run takes as success; a negative value would be a failure or a cancel, as
    // CFailingExecutor shows.
    int executeKernel(const char *name, unsigned, unsigned, const uint16_t *src, uint16_t *dst, unsigned, unsigned,
                      MP_Params *p, int category, float start, float delta, bool upload, bool readBack) override
    {
        SCall call;
        call.name = name;
        // Equal addresses mean that the kernel reads and writes the same picture. The blend with
        // the unprocessed picture is the case where they must differ.
        call.inPlace = src == dst;
        call.source = src;
        call.category = category;
        call.start = start;
        call.delta = delta;
        call.upload = upload;
        call.readBack = readBack;
        call.panorama = MP_UI_GetPanoramaMode();
        call.record = *p;
        calls.push_back(call);
        // The same call also goes into the shared log, because the calls vector alone cannot show
        // whether a kernel ran before or after a painting hook.
        g_events.push_back(std::string("kernel ") + name);
        return 0;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const SCall &c : calls)
            names.push_back(c.name);
        return names;
    }
    // Gives the first call of that name, or null when it was not made, so tests assert on the
    // pointer before reading it. The pointer leads into the calls vector and is invalid after the
    // next recorded call or a clear.
    const SCall *Find(const std::string &name) const
    {
        for (const SCall &c : calls)
            if (c.name == name)
                return &c;
        return nullptr;
    }
    std::vector<SCall> calls;
};

// Plays the dock: the run pulls the slider values and film rows from it, and pushes its
// measurements back. Tests change the two public members between runs to choose the case, and the
// setters merely count, so a test can tell zero calls from one.
class CFakePanel : public IPostProcessingPanel
{
public:
    SPostProcessingPanelValues PanelValues() const override { return values; }
    QVector<SFilmTypeRecord> FilmTypes() const override { return films; }
    void SetImageSharpness(float) override { ++imageSharpness; }
    void SetResultSharpness(float) override { ++resultSharpness; }
    void SetPercentiles(float, float, float) override { ++percentiles; }
    void SetPSFSourcePicture(const QImage &) override { ++psfSource; }
    void SetPSFResultPicture(const QImage &picture) override
    {
        ++psfResult;
        // The size is kept besides the count because the run passes a picture of fixed size, 101 x
        // 101, whatever the size of the photo, and a test checks that.
        psfResultSize = picture.size();
    }
    void UpdatePositionPicker() override { ++picker; }

    SPostProcessingPanelValues values;
    QVector<SFilmTypeRecord> films;
    int imageSharpness = 0, resultSharpness = 0, percentiles = 0, psfSource = 0, psfResult = 0, picker = 0;
    QSize psfResultSize;
};

// Plays the main window: each hook counts its calls, apart from the recovery save, which goes to
// the shared log because its place before the fatal message matters.
class CFakeHost : public IPostProcessingHost
{
public:
    void FitToScreenOnFirstCalculation() override { ++fit; }
    void RunStarted() override { ++runStarted; }
    void UpdateWindowTitle() override { ++title; }
    void HandleStatistic(const QString &key, double) override
    {
        ++statistics;
        statisticKey = key;
    }
    void SetLuminanceRGBBySliderValues() override { ++luminance; }
    // Hands out what the test put into the two members. The size is set even while the buffer is
    // null, so a run has to look at both before it uses the picture.
    const unsigned short *GetActualHDRBuffer(QSize &size) const override
    {
        size = hdrSize;
        return hdr;
    }
    const void *GetStencilRawData() const override { return &stencilData; }
    // The method is const but the interface wants a writable pointer, hence the cast. It is valid
    // because the hosts in these tests are not const objects; the address serves as an opaque
    // handle for the painting function.
    void *GetSelectivePainterData() const override { return const_cast<int *>(&painterData); }
    void RecoverySave() override { g_events.push_back("recovery save"); }

    int fit = 0, runStarted = 0, title = 0, statistics = 0, luminance = 0;
    QString statisticKey;
    const unsigned short *hdr = nullptr;
    QSize hdrSize;
    int stencilData = 7;
    int painterData = 9;
};

// Selective painting and stencil repair as local editing will register them.
const unsigned short *g_paintedUnprocessed = nullptr;
int g_stencilCalls = 0;
// Remembers which unprocessed picture it was given and logs its turn. It paints nothing, so the
// picture stays as the stages before it left it.
void RecordSelectivePainting(const void *, const unsigned short *unprocessed, unsigned short *, const QSize &)
{
    g_paintedUnprocessed = unprocessed;
    g_events.push_back("selective painting");
}
// Counts without logging, since the tests ask whether stencil repair ran, not when.
void RecordStencilCopy(const void *, const QSize &, const unsigned short *, unsigned short *)
{
    ++g_stencilCalls;
}

QString g_fatalTitle;
QString g_fatalText;
// Returns to its caller, so a test can go on and look at the state left behind by a failed
// allocation. Code after the fatal call therefore has to cope with a missing buffer.
void RecordFatal(const QString &title, const QString &text)
{
    g_fatalTitle = title;
    g_fatalText = text;
    g_events.push_back("fatal");
}

// True means refuse. Installed as the allocation hook, it makes every request that goes through
// the engine's allocator fail, whatever its size.
bool RefuseAll(size_t)
{
    return true;
}

bool EveryKernelBuilt(const char *)
{
    return true;
}

// Reports the tone mapping kernel as absent and every other name as present, so one step of a
// chain can drop out while its neighbours run.
bool NoToneMappingBuilt(const char *kernel)
{
    return std::strcmp(kernel, "MP_calcPixelTMfattal") != 0;
}

// Installs the fakes and neutral engine modes for one test and restores
// everything afterwards.
class PostProcessingFixture : public ::testing::Test
{
protected:
    // The engine modes, the seams and the event log are process-wide, so a value left by an
    // earlier test would change this one. The previous fakes and functions are kept as they are
    // replaced, because registering returns the old entry.
    void SetUp() override
    {
        g_events.clear();
        g_paintedUnprocessed = nullptr;
        g_stencilCalls = 0;
        m_previousExecutor = PostProcessingSeams::RegisterExecutor(&executor);
        m_previousPanel = PostProcessingSeams::RegisterPanel(&panel);
        m_previousHost = PostProcessingSeams::RegisterHost(&host);
        // Every kernel counts as built here, so the sequences the tests expect depend on the run's
        // own rules and not on which operators the engine already has.
        m_previousAvailability = CPostProcessing::SetKernelAvailability(EveryKernelBuilt);
        m_previousPainting = CPostProcessing::SetSelectivePaintingFunction(RecordSelectivePainting);
        m_previousStencil = CPostProcessing::SetStencilCopyFunction(RecordStencilCopy);
        MP_UI_SetTM3dIterations(0);
        MP_UI_SetTonemappingMultipleMode(0);
        MP_UI_SetIsBatchMode(0);
        MP_UI_SetAnimMode(0);
        MP_UI_SetPanoramaMode(0);
        MP_UI_SetFilmTypeAfterPPMode(1);
        MP_UI_SetPPSelectiveCalcMode(0);
        MP_UI_SetPPStencilCopyMode(0);
        MP_UI_SetShowExecuteKernelOutput(0);
        // At 0 these two kernels count as device kernels. The upload and read-back tests need
        // that, because with CPU kernels alone the flags would show no transfer pattern.
        forceCPU_MP_calcPixelHDLumSharpen = 0;
        forceCPU_MP_calcPixelDeNoiseLumHD = 0;
    }
    void TearDown() override
    {
        // The default executor is restored by registering null, not by passing its own pointer.
        // Null is the value that selects it, as the tests with real runs also rely on.
        PostProcessingSeams::RegisterExecutor(m_previousExecutor == PostProcessingSeams::DefaultExecutor()
                                                  ? nullptr
                                                  : m_previousExecutor);
        PostProcessingSeams::RegisterPanel(m_previousPanel);
        PostProcessingSeams::RegisterHost(m_previousHost);
        CPostProcessing::SetKernelAvailability(m_previousAvailability);
        CPostProcessing::SetSelectivePaintingFunction(m_previousPainting);
        CPostProcessing::SetStencilCopyFunction(m_previousStencil);
        MP_UI_SetTM3dIterations(0);
        MP_UI_SetTonemappingMultipleMode(0);
        MP_UI_SetIsBatchMode(0);
        MP_UI_SetPanoramaMode(0);
        MP_UI_SetPPSelectiveCalcMode(0);
        MP_UI_SetPPStencilCopyMode(0);
        MP_UI_SetShowExecuteKernelOutput(0);
        // Cleared here as well as in the tests, because a failed ASSERT leaves a test body early
        // and would otherwise hand the refusal on to the next test.
        MP_SetAllocationRefusal(nullptr);
        forceCPU_MP_calcPixelHDLumSharpen = 0;
        forceCPU_MP_calcPixelDeNoiseLumHD = 0;
        // The working buffers are static and outlive the fixture. Dropping them makes the next
        // test start without a buffer it could silently reuse.
        CPostProcessing::DeleteBuffer();
    }

    // A full-size (or preview) buffer of w x h holding a grey ramp.
    void MakeBuffer(int w, int h, bool preview)
    {
        // The cast comes first so that the product is formed in size_t and not in int.
        m_source.assign(static_cast<size_t>(w) * h * 3, 0);
        // The value climbs by 977 and wraps at 65536: sample 67 is 65459 and sample 68 is 900. As
        // 977 is odd, no value returns within 65536 samples, so neighbouring samples differ and
        // the picture has both dark and bright parts to measure.
        for (size_t i = 0; i < m_source.size(); ++i)
            m_source[i] = static_cast<uint16_t>((i * 977u) % 65536u);
        // Source and target size are equal, so nothing is scaled. m_source is a member and stays
        // alive for tests that pass it on again after the buffer was made.
        CPostProcessing::InitBuffer(m_source.data(), QSize(w, h), QSize(w, h), preview);
    }

    CRecordingExecutor executor;
    CFakePanel panel;
    CFakeHost host;
    std::vector<uint16_t> m_source;

private:
    IKernelExecutor *m_previousExecutor = nullptr;
    IPostProcessingPanel *m_previousPanel = nullptr;
    IPostProcessingHost *m_previousHost = nullptr;
    CPostProcessing::KernelAvailability m_previousAvailability = nullptr;
    CPostProcessing::SelectivePaintingFunction m_previousPainting = nullptr;
    CPostProcessing::StencilCopyFunction m_previousStencil = nullptr;
};

// Preview and full runs work in separate static buffers. Ask again after every MakeBuffer, since a
// larger picture may have moved the buffer.
unsigned short *BufferOf(bool preview)
{
    return preview ? CPostProcessing::_s_pusPreviewBuffer : CPostProcessing::_s_pusBuffer;
}

// Builds an operator with a strength in group 0 and 0.5 in group 1. At least one group is needed,
// because group 0 is written without a check; tests that set higher groups ask for more than the
// usual five.
SOperator MakeOperator(const char *kernel, float strength, bool active = true, int groups = 5)
{
    SOperator op;
    op.strKernel = QString::fromLatin1(kernel);
    // Cuts off the twelve characters of MP_calcPixel, so MP_calcPixelHDSharpen gets the display
    // name HDSharpen.
    op.strDisplayName = op.strKernel.mid(12);
    op.bActive = active;
    op.Parameters.resize(static_cast<size_t>(groups));
    op.Parameters[0].pfValues[0] = strength;
    if (groups > 1)
        op.Parameters[1].pfValues[0] = 0.5f;
    return op;
}

// ---------------------------------------------------------------------------
// Buffers

class PostProcessingRun : public PostProcessingFixture
{
};

// The smaller of the two ratios decides and the picture is never enlarged. For 4000 x 3000 into
// 230 x 160 the height gives 160 / 3000 = 0.0533 against 0.0575 for the width, so the result is
// 213 x 160. A target with a side of zero or less means the full source size.
TEST_F(PostProcessingRun, InitBufferFitsTheTargetToTheSource)
{
    struct SCase
    {
        QSize source, target, expected;
    };
    const SCase cases[] = {
        {QSize(4000, 3000), QSize(230, 160), QSize(213, 160)},
        {QSize(400, 300), QSize(800, 600), QSize(400, 300)},
        {QSize(400, 300), QSize(-1, -1), QSize(400, 300)},
        {QSize(400, 300), QSize(100, 0), QSize(400, 300)},
        {QSize(400, 300), QSize(100, 100), QSize(100, 75)},
        {QSize(300, 400), QSize(300, 400), QSize(300, 400)},
    };
    for (const SCase &c : cases) {
        // A constant picture, so that the first sample must still be 1000 after any averaging
        // while the buffer is scaled down.
        std::vector<uint16_t> source(static_cast<size_t>(c.source.width()) * c.source.height() * 3, 1000);
        CPostProcessing::InitBuffer(source.data(), c.source, c.target, false);
        EXPECT_EQ(CPostProcessing::GetBufferSize(), c.expected) << c.source.width() << "x" << c.target.width();
        ASSERT_NE(CPostProcessing::GetBuffer(), nullptr);
        EXPECT_EQ(CPostProcessing::GetBuffer()[0], 1000);
        // The same cases again for the preview buffer, which keeps a size of its own and must
        // follow the same fitting rule.
        CPostProcessing::InitBuffer(source.data(), c.source, c.target, true);
        EXPECT_EQ(CPostProcessing::_s_PreviewSize, c.expected);
    }
}

// Covers both ends of a buffer's life. Without one, the picture functions must answer with a null
// image and not read through a null pointer; with one of the right size, a second picture is
// copied into the same memory.
TEST_F(PostProcessingRun, BuffersAreAbsentBeforeInitAndReusedAtTheSameSize)
{
    CPostProcessing::DeleteBuffer();
    EXPECT_EQ(CPostProcessing::GetBuffer(), nullptr);
    EXPECT_TRUE(CPostProcessing::CreatePicture(true, false).isNull());
    EXPECT_TRUE(CPostProcessing::CreatePicture(false, true).isNull());
    EXPECT_TRUE(CPostProcessing::CreateHistogramPicture(100, 100, true, true, true, true, false).isNull());

    MakeBuffer(64, 48, false);
    unsigned short *first = CPostProcessing::GetBuffer();
    ASSERT_NE(first, nullptr);
    // Refusing every allocation proves the second call allocates nothing.
    MP_SetAllocationRefusal(RefuseAll);
    // The handler turns a refused allocation into log entries instead of an end of the program. An
    // empty log further down is therefore the proof that no allocation was tried.
    CPostProcessing::SetFatalHandler(RecordFatal);
    std::vector<uint16_t> other(64 * 48 * 3, 42);
    CPostProcessing::InitBuffer(other.data(), QSize(64, 48), QSize(64, 48), false);
    MP_SetAllocationRefusal(nullptr);
    CPostProcessing::SetFatalHandler(nullptr);
    EXPECT_EQ(CPostProcessing::GetBuffer(), first);
    // The pointer alone would also match if the call had done nothing. The new value shows that
    // the second picture was copied in.
    EXPECT_EQ(first[5], 42);
    EXPECT_TRUE(g_events.empty());
}

// A batch of photos of many sizes: a smaller picture goes into the buffer a
// larger one left, whose pages are touched already; only a larger one
// allocates again.
TEST_F(PostProcessingRun, ASmallerPictureReusesTheBufferOfALargerOne)
{
    CPostProcessing::DeleteBuffer();
    MakeBuffer(64, 48, false);
    unsigned short *large = CPostProcessing::GetBuffer();
    ASSERT_NE(large, nullptr);
    // From here on, any attempt to allocate would leave entries in the event log. The 40 x 30
    // picture needs 3600 samples and the buffer holds 64 x 48 x 3 = 9216.
    MP_SetAllocationRefusal(RefuseAll);
    CPostProcessing::SetFatalHandler(RecordFatal);
    std::vector<uint16_t> smaller(40 * 30 * 3);
    for (size_t k = 0; k < smaller.size(); ++k)
        smaller[k] = uint16_t(k * 7);
    CPostProcessing::InitBuffer(smaller.data(), QSize(40, 30), QSize(40, 30), false);
    // 3840 samples: more than the 40 x 30 picture just written, less than the buffer can hold.
    // This fails if the run remembers the size of the last picture instead of the buffer's
    // capacity.
    std::vector<uint16_t> wide(64 * 20 * 3, 9);
    CPostProcessing::InitBuffer(wide.data(), QSize(64, 20), QSize(64, 20), false);
    MP_SetAllocationRefusal(nullptr);
    CPostProcessing::SetFatalHandler(nullptr);
    EXPECT_TRUE(g_events.empty()) << "nothing allocated";
    EXPECT_EQ(CPostProcessing::GetBuffer(), large);
    // The reported size follows the picture and not the capacity, because later stages take the
    // row length from it.
    EXPECT_EQ(CPostProcessing::GetBufferSize(), QSize(64, 20));
    EXPECT_TRUE(std::equal(wide.begin(), wide.end(), CPostProcessing::GetBuffer()));

    // The 40 x 30 picture as it was written, in a buffer of its size.
    CPostProcessing::InitBuffer(smaller.data(), QSize(40, 30), QSize(40, 30), false);
    EXPECT_EQ(CPostProcessing::GetBufferSize(), QSize(40, 30));
    EXPECT_TRUE(std::equal(smaller.begin(), smaller.end(), CPostProcessing::GetBuffer()));
    // A larger one than any before takes a new buffer.
    std::vector<uint16_t> larger(80 * 60 * 3, 5);
    CPostProcessing::InitBuffer(larger.data(), QSize(80, 60), QSize(80, 60), false);
    // 80 x 60 needs 14400 samples and no longer fits 9216. The address is not compared, because an
    // allocator may hand out the old one again.
    EXPECT_EQ(CPostProcessing::GetBufferSize(), QSize(80, 60));
    EXPECT_TRUE(std::equal(larger.begin(), larger.end(), CPostProcessing::GetBuffer()));
}

// A failed allocation must save the user's work first and report afterwards, since the program
// ends through the fatal handler. The two entries in the log are therefore compared as an ordered
// list. As the recording handler returns, the test can also check the state that is left.
TEST_F(PostProcessingRun, AllocationFailureSavesRecoveryThenEndsThroughTheFatalHandler)
{
    struct SCase
    {
        const char *what;
        QSize source;
        bool refuse;
    };
    // The oversized picture is never read: its size alone fails.
    const SCase cases[] = {
        {"refused allocation", QSize(64, 48), true},
        {"size beyond 64 bits", QSize(2000000000, 2000000000), false},
    };
    std::vector<uint16_t> source(64 * 48 * 3, 5);
    for (const SCase &c : cases) {
        g_events.clear();
        g_fatalTitle.clear();
        // Needed for both cases: with a buffer still there, a picture that fits would be copied
        // into it and no allocation would fail.
        CPostProcessing::DeleteBuffer();
        CPostProcessing::SetFatalHandler(RecordFatal);
        MP_SetAllocationRefusal(c.refuse ? RefuseAll : nullptr);
        CPostProcessing::InitBuffer(source.data(), c.source, QSize(-1, -1), false);
        MP_SetAllocationRefusal(nullptr);
        CPostProcessing::SetFatalHandler(nullptr);
        EXPECT_EQ(g_events, (std::vector<std::string>{"recovery save", "fatal"})) << c.what;
        EXPECT_EQ(g_fatalTitle, QStringLiteral("Kritischer Fehler")) << c.what;
        EXPECT_EQ(g_fatalText, QString::fromUtf8("Es steht nicht genug Arbeitsspeicher zur Verfügung.")) << c.what;
        EXPECT_EQ(CPostProcessing::GetBuffer(), nullptr) << c.what;
        CPostProcessing preset;
        // A run without a buffer must return before its first kernel, because it would otherwise
        // hand a null picture to the executor.
        preset.Process(64, 48, false);
        EXPECT_TRUE(executor.calls.empty()) << c.what;
    }
}

TEST_F(PostProcessingRun, BadInputLeavesTheBuffersAlone)
{
    MakeBuffer(32, 32, false);
    unsigned short *buffer = CPostProcessing::GetBuffer();
    CPostProcessing::InitBuffer(nullptr, QSize(32, 32), QSize(32, 32), false);
    CPostProcessing::InitBuffer(m_source.data(), QSize(0, 32), QSize(32, 32), false);
    // Both sides are negative, so their product is a positive 25. A check of the pixel count alone
    // would let this size through; each side has to be looked at.
    CPostProcessing::InitBuffer(m_source.data(), QSize(-5, -5), QSize(32, 32), false);
    EXPECT_EQ(CPostProcessing::GetBuffer(), buffer);
    EXPECT_EQ(CPostProcessing::GetBufferSize(), QSize(32, 32));
}

// A preview run repeats while the user drags a slider, so it leaves out what belongs to a finished
// picture: window title, run counter, progress, banners and painting. Stencil repair, luminance
// values and the time statistic belong to both kinds of run.
TEST_F(PostProcessingRun, FullRunsCallTheHostHooksAndPreviewRunsOnlyStencilAndStatistics)
{
    struct SCase
    {
        bool preview;
        int hooks;        // fit, run counter, title, picker each
        bool progress;
        bool banners;
        bool changedFlag; // after the run
    };
    const SCase cases[] = {{false, 1, true, true, false}, {true, 0, false, false, true}};
    for (const SCase &c : cases) {
        // A new host for each case, so its counters start at zero. It lives on the stack, which is
        // why the fixture's host is registered again before the loop body ends.
        CFakeHost fresh;
        PostProcessingSeams::RegisterHost(&fresh);
        panel.picker = 0;
        // The panel must report a position picker, otherwise the run has no reason to update it
        // and the count would stay 0 in the full run too.
        panel.values.hasPositionPicker = true;
        MP_UI_SetPPStencilCopyMode(1);
        MP_UI_SetPPSelectiveCalcMode(1);
        MP_UI_SetShowExecuteKernelOutput(1);
        g_stencilCalls = 0;
        g_events.clear();
        MakeBuffer(40, 30, c.preview);
        CPostProcessing preset;
        preset.m_Operators.append(MakeOperator("MP_calcPixelHDSharpen", 0.5f));
        // Set before the run so that the check after it means something: a full run clears the
        // flag, while a preview leaves it, since the full-size result is still out of date.
        preset.m_bParametersChanged = true;
        CRecordingProgress progress;
        ::testing::internal::CaptureStdout();
        preset.Process(40, 30, c.preview);
        const std::string out = ::testing::internal::GetCapturedStdout();
        MP_UI_SetShowExecuteKernelOutput(0);

        EXPECT_EQ(fresh.fit, c.hooks);
        EXPECT_EQ(fresh.runStarted, c.hooks);
        EXPECT_EQ(fresh.title, c.hooks);
        EXPECT_EQ(panel.picker, c.hooks);
        EXPECT_EQ(fresh.luminance, 1);
        EXPECT_EQ(fresh.statistics, 1);
        EXPECT_EQ(fresh.statisticKey, QStringLiteral("m_iHighestPPCalcTime"));
        EXPECT_EQ(g_stencilCalls, 1);
        EXPECT_EQ(!progress.Entries().empty(), c.progress);
        EXPECT_EQ(out.find("BEGIN\n") != std::string::npos, c.banners);
        EXPECT_EQ(out.find("END\n") != std::string::npos, c.banners);
        EXPECT_EQ(out.find("Post-Processing ----") != std::string::npos, c.banners);
        EXPECT_NE(out.find(" ms Process()"), std::string::npos);
        EXPECT_EQ(preset.m_bParametersChanged, c.changedFlag);
        const bool painted = std::find(g_events.begin(), g_events.end(), "selective painting") != g_events.end();
        EXPECT_EQ(painted, !c.preview);
        // Both modes are on during a run at most. Left on, they would make the rest of the program
        // believe that a calculation is still going.
        EXPECT_EQ(MP_UI_GetIsCalculatingMode(), 0);
        EXPECT_EQ(MP_UI_GetPOIAllowMode(), 0);
        PostProcessingSeams::RegisterHost(&host);
    }
}

// A full run holds the scratch buffer at the size of the largest working
// copy (the non-local-means float copy) from its start to its end: an
// operator that releases it inside the run does not, and the next full run
// of the same picture finds it and asks for no memory. A preview run leaves
// it alone.
class CClearingExecutor : public CRecordingExecutor
{
public:
    int executeKernel(const char *name, unsigned w, unsigned h, const uint16_t *src, uint16_t *dst, unsigned a,
                      unsigned b, MP_Params *p, int category, float start, float delta, bool upload,
                      bool readBack) override
    {
        // Tries to release the scratch buffer as a real operator would, then notes the size that
        // is left. Inside a full run the size must survive; in a preview the release works and the
        // size is 0.
        MP_ClearBuffer();
        held.push_back(MP_buffer_size);
        return CRecordingExecutor::executeKernel(name, w, h, src, dst, a, b, p, category, start, delta, upload,
                                                 readBack);
    }
    std::vector<size_t> held;
};

std::vector<size_t> g_heapRequests;
// Uses the refusal hook as a probe: it notes the size of each request and answers false, so the
// allocation goes ahead as usual.
bool RecordHeapRequest(size_t bytes)
{
    g_heapRequests.push_back(bytes);
    return false;
}

TEST_F(PostProcessingRun, FullRunsHoldTheScratchBufferAtTheLargestWorkingCopy)
{
    CClearingExecutor clearing;
    PostProcessingSeams::RegisterExecutor(&clearing);
    const size_t copyBytes = MP_NlmFloatCopyBytes(40, 30);
    // Starts from an empty scratch buffer, so that the first run has to ask for it. Otherwise a
    // buffer left by an earlier test could hide the one request the test expects.
    MP_ClearBuffer();
    for (int run = 0; run < 2; ++run) {
        MakeBuffer(40, 30, false);
        // Cleared after MakeBuffer and before the hook is set, so the working picture's own memory
        // is not among the requests that are counted.
        g_heapRequests.clear();
        MP_SetAllocationRefusal(RecordHeapRequest);
        clearing.held.clear();
        CPostProcessing preset;
        preset.m_Operators.append(MakeOperator("MP_calcPixelHDSharpen", 0.5f));
        ::testing::internal::CaptureStdout();
        preset.Process(40, 30, false);
        ::testing::internal::GetCapturedStdout();
        MP_SetAllocationRefusal(nullptr);
        // Without a recorded kernel the loop below would check nothing and still pass.
        ASSERT_FALSE(clearing.held.empty());
        for (size_t held : clearing.held)
            EXPECT_EQ(held, copyBytes) << run;
        // Just the requests of exactly the copy's size are counted, since other parts of the run
        // may allocate too. The first run asks once and the second not at all, because the buffer
        // stayed after the first one ended.
        const long asked = std::count(g_heapRequests.begin(), g_heapRequests.end(), copyBytes);
        EXPECT_EQ(asked, run == 0 ? 1 : 0) << run;
    }
    // The run has ended: releasing works again, and a preview run keeps nothing.
    MP_ClearBuffer();
    // Shows that the hold ends with the run. A hold that was not given back would keep the memory
    // for the rest of the program.
    EXPECT_EQ(MP_buffer_size, 0u);
    MakeBuffer(40, 30, true);
    clearing.held.clear();
    CPostProcessing preset;
    preset.m_Operators.append(MakeOperator("MP_calcPixelHDSharpen", 0.5f));
    preset.Process(40, 30, true);
    for (size_t held : clearing.held)
        EXPECT_EQ(held, 0u);
    // The clearing executor is a local object, so the fixture's own has to be registered again
    // before it goes away.
    PostProcessingSeams::RegisterExecutor(&executor);
}

// Both sides must reach 500 pixels: 499 x 600 and 600 x 499 run with the mode off, 500 x 500 with
// it on. The user's setting is 1 before and after every case, so the change lasts no longer than
// the run.
TEST_F(PostProcessingRun, PanoramaModeIsOffBelow500PixelsAndRestored)
{
    struct SCase
    {
        QSize size;
        int during;
    };
    const SCase cases[] = {{QSize(499, 600), 0}, {QSize(600, 499), 0}, {QSize(500, 500), 1}};
    for (const SCase &c : cases) {
        executor.calls.clear();
        MP_UI_SetPanoramaMode(1);
        MakeBuffer(c.size.width(), c.size.height(), true);
        CPostProcessing preset;
        preset.Process(static_cast<unsigned>(c.size.width()), static_cast<unsigned>(c.size.height()), true);
        // The preset has no operators; the calls come from the sharpening and tone pass, which
        // runs for an empty preset as well. The check keeps the loop below from passing on an
        // empty list.
        ASSERT_FALSE(executor.calls.empty());
        for (const SCall &call : executor.calls)
            EXPECT_EQ(call.panorama, c.during) << c.size.width();
        EXPECT_EQ(MP_UI_GetPanoramaMode(), 1);
    }
}

// An empty operator list must not end the run early. The dock's tone pass, the film stage,
// painting and stencil repair do not depend on the operators and still have to work.
TEST_F(PostProcessingRun, PresetWithoutOperatorsRunsFilmPassPaintingAndStencils)
{
    MP_UI_SetPPStencilCopyMode(1);
    MP_UI_SetPPSelectiveCalcMode(1);
    SFilmTypeRecord neutral;
    // These are the values at which a film row asks for no colour step. Grain is therefore the one
    // film kernel left in the expected list, and it comes from the panel's slider, not from the
    // row.
    neutral.values[SFilmTypeRecord::eBrightness] = 0.5f;
    neutral.values[SFilmTypeRecord::eContrast] = 0.5f;
    neutral.values[SFilmTypeRecord::eSaturation] = 0.5f;
    neutral.values[SFilmTypeRecord::eTemperature] = 0.36f;
    neutral.values[SFilmTypeRecord::eWhitePoint] = 1.0f;
    for (int i = 0; i < 8; ++i)
        neutral.values[SFilmTypeRecord::ePalRed + i] = 0.5f;
    panel.films = {neutral, neutral};
    // Row 0 stands for no film and runs nothing, so the test needs two rows and chooses the
    // second.
    panel.values.filmType = 1;
    panel.values.filmGraining = 0.3f;
    MakeBuffer(40, 30, false);
    CPostProcessing preset;
    preset.Process(40, 30, false);
    EXPECT_EQ(executor.Names(), (std::vector<std::string>{"MP_calcPixelGradationLagrange", "MP_calcPixelColorIntensity",
                                                          "MP_calcPixelLocalContrast", "MP_calcPixelAddGrain"}));
    // The run copies the film choice from the panel into the preset before the film stage reads
    // it. The preset was created without these values, so they can have come from the panel alone.
    EXPECT_EQ(preset.m_iFilmTyp, 1);
    EXPECT_FLOAT_EQ(preset.m_fFilmGraining, 0.3f);
    EXPECT_EQ(g_stencilCalls, 1);
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "selective painting"), g_events.end());
}

TEST_F(PostProcessingRun, CreatePixmapWithoutBorderColourResetsTheBackground)
{
    MakeBuffer(40, 30, true);
    // Three different values, none of them 46, so the reset shows in every channel.
    IExposure::sm_pbBackgroundColor[0] = 1;
    IExposure::sm_pbBackgroundColor[1] = 2;
    IExposure::sm_pbBackgroundColor[2] = 3;
    const QImage picture = CPostProcessing::CreatePicture(false, true);
    EXPECT_EQ(picture.size(), QSize(40, 30));
    EXPECT_EQ(IExposure::sm_pbBackgroundColor[0], 46);
    EXPECT_EQ(IExposure::sm_pbBackgroundColor[1], 46);
    EXPECT_EQ(IExposure::sm_pbBackgroundColor[2], 46);

    MakeBuffer(40, 30, false);
    const QImage histogram = CPostProcessing::CreateHistogramPicture(256, 100, true, true, true, true, false);
    EXPECT_EQ(histogram.size(), QSize(40, 30)); // never larger than the picture
}

// ---------------------------------------------------------------------------
// Operator chain

class PostProcessingChain : public PostProcessingFixture
{
};

// Shares are split among the active operators: the inactive one in the middle takes none, so A and
// B get a half each. With smoothing, each half is split again, and the name appears when the main
// kernel starts: A at 0.25 and B at 0.75 instead of 0 and 0.5.
TEST_F(PostProcessingChain, ProgressOfTwoOperatorsWithAndWithoutSmoothing)
{
    struct SCase
    {
        int smooth;
        std::vector<float> progress; // name message of A, A done, name of B, B done
    };
    const SCase cases[] = {{0, {0.0f, 0.5f, 0.5f, 1.0f}}, {1, {0.25f, 0.5f, 0.75f, 1.0f}}};
    for (const SCase &c : cases) {
        MakeBuffer(40, 30, false);
        CPostProcessing preset;
        SOperator a = MakeOperator("MP_calcPixelHDSharpen", 0.5f);
        SOperator b = MakeOperator("MP_calcPixelHDSharpen", 0.4f);
        a.strDisplayName = QStringLiteral("A");
        b.strDisplayName = QStringLiteral("B");
        a.iprecalcSmooth = b.iprecalcSmooth = c.smooth;
        preset.m_Operators = {a, MakeOperator("MP_calcPixelHDSharpen", 0.5f, false), b};
        CRecordingProgress progress;
        preset.ProcessOperatorChain(40, 30, false, CPostProcessing::GetBuffer(), QSize(40, 30), nullptr);
        std::vector<float> values;
        std::vector<QString> names;
        for (const auto &e : progress.Entries()) {
            // Category 5 is the one the chain reports under. Kernels called with category -1 send
            // nothing, so an entry of another category would come from the wrong step.
            EXPECT_EQ(e.category, 5u);
            if (e.kind == CRecordingProgress::eProgress)
                values.push_back(e.progress);
            if (e.kind == CRecordingProgress::eMessage)
                names.push_back(e.text);
        }
        EXPECT_EQ(values, c.progress) << c.smooth;
        EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("A"), QStringLiteral("B")}));
    }
}

TEST_F(PostProcessingChain, InactiveOperatorsCostNothing)
{
    MakeBuffer(40, 30, false);
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcPixelHDSharpen", 0.5f, false),
                          MakeOperator("MP_calcPixelDeNoiseLumHD", 0.5f, false)};
    CRecordingProgress progress;
    preset.ProcessOperatorChain(40, 30, false, CPostProcessing::GetBuffer(), QSize(40, 30), nullptr);
    EXPECT_TRUE(executor.calls.empty());
    EXPECT_TRUE(progress.Entries().empty());
    // With no active operator on either side, the neighbour counts as a CPU step. That is the
    // cautious answer, because it makes a kernel upload its input and hand back its result.
    EXPECT_TRUE(preset.IsNextKernelCPU(0));
    EXPECT_TRUE(preset.IsLastKernelCPU(1));
}

TEST_F(PostProcessingChain, UploadAndReadBackFollowTheNeighboursDevices)
{
    // HDLumSharpen and DeNoiseLumHD run on the device while their force-CPU
    // flags are 0; HDSharpen always runs on the CPU.
    const char *dev1 = "MP_calcPixelHDLumSharpen";
    const char *dev2 = "MP_calcPixelDeNoiseLumHD";
    const char *cpu = "MP_calcPixelHDSharpen";
    struct SCase
    {
        const char *what;
        std::vector<const char *> kernels;
        int readBWPointAt; // operator that measures the picture first, -1 none
        // An upload is needed when the picture was last changed in main memory, a read-back when
        // the next reader works there. In the device chain, just the ends transfer. With a CPU
        // kernel between, the first device kernel must read back and the last upload again, or one
        // would work on an old picture.
        std::vector<std::pair<bool, bool>> flags; // upload, read-back per call
    };
    const SCase cases[] = {
        {"device chain", {dev1, dev2, dev1}, -1, {{true, false}, {false, false}, {false, true}}},
        {"cpu between", {dev1, cpu, dev2}, -1, {{true, true}, {false, false}, {true, true}}},
        {"single device", {dev1}, -1, {{true, true}}},
        {"measuring next", {dev1, dev2}, 1, {{true, true}, {false, true}}},
    };
    for (const SCase &c : cases) {
        executor.calls.clear();
        MakeBuffer(40, 30, true);
        CPostProcessing preset;
        for (const char *k : c.kernels) {
            preset.m_Operators.append(MakeOperator(k, 0.5f));
            // A kernel that the run thought unnecessary would be left out and shift all later
            // entries of the expected list, so this is checked while the chain is built.
            ASSERT_TRUE(preset.IsMainKernelNeeded(preset.m_Operators.last())) << k;
        }
        if (c.readBWPointAt >= 0)
            preset.m_Operators[c.readBWPointAt].bReadBWPoint = true;
        preset.ProcessOperatorChain(40, 30, true, BufferOf(true), QSize(40, 30), nullptr);
        ASSERT_EQ(executor.calls.size(), c.flags.size()) << c.what;
        for (size_t i = 0; i < c.flags.size(); ++i) {
            EXPECT_EQ(executor.calls[i].upload, c.flags[i].first) << c.what << " call " << i;
            EXPECT_EQ(executor.calls[i].readBack, c.flags[i].second) << c.what << " call " << i;
            // In a preview the kernels get category -1 and send no progress.
            EXPECT_EQ(executor.calls[i].category, -1) << c.what;
        }
    }
}

// Which kernels one operator turns into depends on its strength, its passes slider, the two tone
// mapping modes and on whether the run is a preview. A slider of 0.1 gives the iterative denoiser
// 20 passes, while a strength of 0.0005 or a preview brings it back to one.
TEST_F(PostProcessingChain, MultiPassFormsOfFullRuns)
{
    struct SCase
    {
        const char *what;
        const char *kernel;
        float rho;
        float passesSlider; // p[2][0]
        int T, M;
        bool preview;
        std::vector<std::string> calls;
    };
    const std::string iter = "MP_calcPixelDeNoiseLumIterHD";
    const std::string hd = "MP_calcPixelDeNoiseLumHD";
    const std::string tm = "MP_calcPixelTMfattal";
    const std::string sub = "MP_calcPixelSubSharpen";
    const std::string subN = "MP_calcPixelSubDeNoiseAverage";
    const SCase cases[] = {
        {"iter, no passes asked", "MP_calcPixelDeNoiseLumIterHD", 0.5f, 0.0f, 0, 0, false, {iter}},
        {"iter, weak", "MP_calcPixelDeNoiseLumIterHD", 0.0005f, 1.0f, 0, 0, false, {iter}},
        {"iter, 20 passes", "MP_calcPixelDeNoiseLumIterHD", 0.5f, 0.1f, 0, 0, false,
         std::vector<std::string>(20, iter)},
        {"iter, preview", "MP_calcPixelDeNoiseLumIterHD", 0.5f, 0.1f, 0, 0, true, {iter}},
        {"HD two passes", "MP_calcPixelDeNoiseLumHD", 0.6f, 0.0f, 0, 0, false, {hd, hd}},
        {"HD preview", "MP_calcPixelDeNoiseLumHD", 0.6f, 0.0f, 0, 0, true, {hd}},
        {"UHD", "MP_calcPixelDeNoiseLumUHD", 0.6f, 0.0f, 0, 0, false, {"MP_calcPixelDeNoiseLumUHD", hd}},
        {"TM plain", "MP_calcPixelTMfattal", 0.5f, 0.0f, 0, 0, false, {tm}},
        {"TM T2 M1", "MP_calcPixelTMfattal", 0.5f, 0.0f, 2, 1, false, {tm, tm, sub, subN, sub, subN, sub}},
        {"TM T40 (n <= 0)", "MP_calcPixelTMfattal", 0.5f, 0.0f, 40, 0, false, {tm}},
    };
    for (const SCase &c : cases) {
        executor.calls.clear();
        MP_UI_SetTM3dIterations(c.T);
        MP_UI_SetTonemappingMultipleMode(c.M);
        MakeBuffer(40, 30, c.preview);
        CPostProcessing preset;
        // Nine groups, because the tone mapper's case writes group 7 below. The denoisers simply
        // do not use the higher ones.
        SOperator op = MakeOperator(c.kernel, c.rho, true, 9);
        op.Parameters[1].pfValues[0] = 0.6f;
        op.Parameters[2].pfValues[0] = c.passesSlider;
        op.Parameters[3].pfValues[0] = 7.0f; // blend mode of the denoisers' layer row
        op.Parameters[3].pfValues[1] = 40.0f;
        op.Parameters[4].pfValues[0] = 5.0f;
        op.Parameters[4].pfValues[1] = 30.0f;
        op.Parameters[7].pfValues[0] = 0.77f;
        preset.m_Operators = {op};
        CRecordingProgress progress;
        preset.ProcessOperatorChain(40, 30, c.preview, BufferOf(c.preview), QSize(40, 30), nullptr);
        EXPECT_EQ(executor.Names(), c.calls) << c.what;
        // Must stop the test here, since front and back of an empty vector are undefined.
        ASSERT_FALSE(executor.calls.empty());
        // The last call hands the picture back (nothing runs after it).
        EXPECT_TRUE(executor.calls.back().readBack) << c.what;
        EXPECT_TRUE(executor.calls.front().upload) << c.what;
        for (const SCall &call : executor.calls) {
            EXPECT_GE(call.start, 0.0f) << c.what;
            // The small allowance takes up float rounding where many pass shares are added, as
            // with the 20 passes. A share that really ran past the end would still be caught.
            EXPECT_LE(call.start + call.delta, 1.0001f) << c.what;
        }
    }
}

// When an operator is split into passes, its blend mode and opacity may be applied once, in the
// last pass. If every pass used them, an opacity of 40 would weaken the picture twice. The earlier
// passes therefore replace at mode 0 and opacity 100.
TEST_F(PostProcessingChain, MultiPassRecordsKeepTheOperatorsBlendWhereTheyShould)
{
    MakeBuffer(40, 30, false);
    CPostProcessing preset;
    SOperator op = MakeOperator("MP_calcPixelDeNoiseLumHD", 0.6f, true, 5);
    op.Parameters[1].pfValues[0] = 0.4f;
    op.Parameters[3].pfValues[0] = 7.0f;
    op.Parameters[3].pfValues[1] = 40.0f;
    preset.m_Operators = {op};
    preset.ProcessOperatorChain(40, 30, false, CPostProcessing::GetBuffer(), QSize(40, 30), nullptr);
    ASSERT_EQ(executor.calls.size(), 2u);
    // Both references lead into the calls vector and must not be used after it is cleared for the
    // second half of the test.
    const MP_Params &first = executor.calls[0].record;
    const MP_Params &second = executor.calls[1].record;
    EXPECT_FLOAT_EQ(first.p[3][0], 0.0f);
    EXPECT_FLOAT_EQ(first.p[3][1], 100.0f);
    EXPECT_FLOAT_EQ(first.p[0][0], 0.6f);
    EXPECT_FALSE(executor.calls[0].readBack);
    EXPECT_FLOAT_EQ(second.p[3][0], 7.0f);
    EXPECT_FLOAT_EQ(second.p[3][1], 40.0f);
    // The second pass is weaker than the first: a third of the strength, 0.6 to about 0.2, and
    // half of the second value, 0.4 to 0.2.
    EXPECT_FLOAT_EQ(second.p[0][0], 0.33333f * 0.6f);
    EXPECT_FLOAT_EQ(second.p[1][0], 0.2f);
    // The first pass left its result on the device without a read-back, so an upload here would
    // overwrite it with the unprocessed picture from main memory.
    EXPECT_FALSE(executor.calls[1].upload);
    // The first pass is the longer one: the second gets just the last quarter of the operator's
    // progress.
    EXPECT_FLOAT_EQ(executor.calls[1].start, 0.75f);
    EXPECT_FLOAT_EQ(executor.calls[1].delta, 0.25f);

    // The iterative denoiser at full strength: the last pass keeps the
    // operator's own blend, the others blend at mode 0 and full opacity.
    executor.calls.clear();
    // This kernel has its blend in group 4, one further than the two-pass denoiser, so it needs a
    // larger operator and other indices in the checks.
    SOperator iter = MakeOperator("MP_calcPixelDeNoiseLumIterHD", 0.5f, true, 6);
    iter.Parameters[2].pfValues[0] = 0.01f; // c = 2 passes
    iter.Parameters[4].pfValues[0] = 9.0f;
    iter.Parameters[4].pfValues[1] = 60.0f;
    preset.m_Operators = {iter};
    preset.ProcessOperatorChain(40, 30, false, CPostProcessing::GetBuffer(), QSize(40, 30), nullptr);
    ASSERT_EQ(executor.calls.size(), 2u);
    EXPECT_FLOAT_EQ(executor.calls[0].record.p[4][0], 0.0f);
    EXPECT_FLOAT_EQ(executor.calls[0].record.p[4][1], 100.0f);
    EXPECT_FLOAT_EQ(executor.calls[1].record.p[4][0], 9.0f);
    // Later passes shrink here as well: 0.5 x 0.9659 = 0.483 for the strength, and the second
    // value falls from the 0.5 that MakeOperator set to 0.25.
    EXPECT_FLOAT_EQ(executor.calls[1].record.p[0][0], 0.5f * 0.9659f);
    EXPECT_FLOAT_EQ(executor.calls[1].record.p[1][0], 0.25f);
}

TEST_F(PostProcessingChain, SmoothingPassTakesOnlyGroupsThatExist)
{
    const char *kernel = "MP_calcPixelHDSharpen";
    // The geometry index of the kernel, here also the index of its region group; the group before
    // it holds mode and opacity. Presets may store fewer groups than that, and the smoothing pass
    // must not read past the end of the vector.
    const int k = MP_UI_getKernelGeometryIndex(kernel);
    ASSERT_GT(k, 0);
    struct SCase
    {
        int groups;
        float opacity;
        float region;
    };
    // With all groups: opacity from group k-1, regions from group k; with
    // fewer groups the pass keeps opacity 100 and no regions.
    const SCase cases[] = {{k + 1, 55.0f, 3.0f}, {k, 55.0f, 0.0f}, {1, 100.0f, 0.0f}};
    for (const SCase &c : cases) {
        executor.calls.clear();
        MakeBuffer(40, 30, true);
        CPostProcessing preset;
        SOperator op = MakeOperator(kernel, 0.5f, true, c.groups);
        op.iprecalcSmooth = 1;
        // The test itself also writes just into groups that exist in the case at hand.
        if (k - 1 < c.groups)
            op.Parameters[static_cast<size_t>(k - 1)].pfValues[1] = 55.0f;
        if (k < c.groups)
            op.Parameters[static_cast<size_t>(k)].pfValues[0] = 3.0f;
        preset.m_Operators = {op};
        preset.ProcessOperatorChain(40, 30, true, BufferOf(true), QSize(40, 30), nullptr);
        ASSERT_GE(executor.calls.size(), 1u);
        const SCall &smooth = executor.calls[0];
        EXPECT_EQ(smooth.name, "MP_calcPixelLocalContrast");
        EXPECT_FLOAT_EQ(smooth.record.p[0][0], 0.05f);
        // Value 9 of the row is the height of the fifth curve point, as points are stored as x and
        // y in turn. The pass is held back at this one tone.
        EXPECT_FLOAT_EQ(smooth.record.p[2][9], 0.8f);
        EXPECT_FLOAT_EQ(smooth.record.p[3][1], c.opacity) << c.groups;
        EXPECT_FLOAT_EQ(smooth.record.p[4][0], c.region) << c.groups;
    }
}

// Two things an operator can ask of the chain besides its kernel: a new black and white point
// measured on its result, and the picture as it was before the chain. The second is handed in by
// the caller, and without it the blend has nothing to read and is left out.
TEST_F(PostProcessingChain, CalcBWMeasuresAfterTheKernelAndOriginalBlendNeedsTheCopy)
{
    MakeBuffer(40, 30, false);
    CPostProcessing preset;
    SOperator op = MakeOperator("MP_calcPixelHDLumSharpen", 0.5f);
    op.bCalcBW = true;
    preset.m_Operators = {op, MakeOperator("MP_calcPixelOriginalBlend", 0.5f)};
    preset.ProcessOperatorChain(40, 30, false, CPostProcessing::GetBuffer(), QSize(40, 30), nullptr);
    // No copy of the picture before the chain: the original blend is left out.
    ASSERT_EQ(executor.Names(), (std::vector<std::string>{"MP_calcPixelHDLumSharpen", "MP_calcPixelbwpoint"}));
    // The luminance is measured in main memory, so the device kernel has to hand its result back
    // first.
    EXPECT_TRUE(executor.calls[0].readBack);
    EXPECT_EQ(executor.calls[1].category, -1);
    // The measured maximum is stored in the record itself, not in a parameter row. It is above
    // zero because the ramp has bright samples.
    EXPECT_GT(executor.calls[1].record.lummax, 0.0f);

    executor.calls.clear();
    // Its content does not matter, since the recording executor compares addresses and reads no
    // pixel.
    std::vector<uint16_t> copy(40 * 30 * 3, 0);
    preset.ProcessOperatorChain(40, 30, false, CPostProcessing::GetBuffer(), QSize(40, 30), copy.data());
    ASSERT_EQ(executor.calls.size(), 3u);
    EXPECT_EQ(executor.calls[2].source, copy.data());
    // Source is the copy and target the working buffer, so the blend can read the unprocessed
    // picture without having it overwritten.
    EXPECT_FALSE(executor.calls[2].inPlace);
}

TEST_F(PostProcessingChain, AbsentOperatorIsLoggedAndNotCalled)
{
    CPostProcessing::SetKernelAvailability(NoToneMappingBuilt);
    // Iterations are switched on so that passes following the tone mapping are covered as well:
    // none of them may run on its own, though the availability fake reports their kernels as
    // built.
    MP_UI_SetTM3dIterations(2);
    MakeBuffer(40, 30, false);
    CPostProcessing preset;
    preset.m_Operators = {MakeOperator("MP_calcPixelTMfattal", 0.5f, true, 9),
                          MakeOperator("MP_calcPixelHDSharpen", 0.5f)};
    ::testing::internal::CaptureStdout();
    preset.ProcessOperatorChain(40, 30, false, CPostProcessing::GetBuffer(), QSize(40, 30), nullptr);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("MP_calcPixelTMfattal"), std::string::npos);
    EXPECT_EQ(executor.Names(), (std::vector<std::string>{"MP_calcPixelHDSharpen"}));
    // The skipped step counts as a CPU step: the next kernel uploads.
    EXPECT_TRUE(executor.calls[0].upload);
}

// ---------------------------------------------------------------------------
// Sharpening and tone pass

class PostProcessingPass : public PostProcessingFixture
{
protected:
    // Runs the pass alone with an empty preset, so the sequence depends on the panel's values. The
    // recorded calls are cleared first, because Find returns the first match and would otherwise
    // answer from an earlier case.
    void RunPass(bool preview)
    {
        executor.calls.clear();
        MakeBuffer(48, 40, preview);
        CPostProcessing preset;
        preset.ProcessSharpenPass(48, 40, preview, BufferOf(preview), QSize(48, 40));
    }
};

// The brightness slider bends a curve of six points with fixed ends at 0 and 1. The middle
// position 0.5 gives the straight line; at 1 the point at 0.4 rises to 0.61, and at 0 it falls to
// 0.16.
TEST_F(PostProcessingPass, BrightnessCurves)
{
    struct SCase
    {
        float brightness;
        float y[6];
    };
    const SCase cases[] = {
        {0.5f, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}},
        {1.0f, {0.0f, 0.36f, 0.61f, 0.79f, 0.94f, 1.0f}},
        {0.0f, {0.0f, 0.05f, 0.16f, 0.34f, 0.61f, 1.0f}},
    };
    for (const SCase &c : cases) {
        panel.values.brightness = c.brightness;
        RunPass(true);
        const SCall *call = executor.Find("MP_calcPixelGradationLagrange");
        ASSERT_NE(call, nullptr);
        for (int i = 0; i < 6; ++i) {
            // Points lie in the row as pairs, so point i has its position at 2i and its height at
            // 2i + 1. The positions stay 0.2 apart whatever the slider says.
            EXPECT_NEAR(call->record.p[0][2 * i], 0.2f * static_cast<float>(i), 1e-6f);
            EXPECT_NEAR(call->record.p[0][2 * i + 1], c.y[i], 1e-5f) << c.brightness << " point " << i;
        }
    }
}

TEST_F(PostProcessingPass, ThresholdsAndProgressOfTheSteps)
{
    struct SCase
    {
        const char *what;
        SPostProcessingPanelValues values;
        std::vector<std::string> calls;
    };
    const std::string gl = "MP_calcPixelGradationLagrange", ci = "MP_calcPixelColorIntensity",
                      lc = "MP_calcPixelLocalContrast", wb = "MP_calcPixelWeighedBW",
                      he = "MP_calcPixelHistogramEqualize", ls = "MP_calcPixelLightShadow",
                      dn = "MP_calcPixelDeNoiseLumHD";
    // Starts from the default panel and changes just the values a case is about, so each row shows
    // what triggers its extra kernels.
    auto with = [](auto change) {
        SPostProcessingPanelValues v;
        change(v);
        return v;
    };
    const SCase cases[] = {
        {"neutral panel", with([](auto &) {}), {gl, ci, lc}},
        {"brilliance below", with([](auto &v) { v.brilliance = 0.0009f; }), {gl, ci, lc}},
        {"brilliance at", with([](auto &v) { v.brilliance = 0.001f; }), {wb, he, gl, ci, lc}},
        {"haze", with([](auto &v) { v.fog = 0.25f; }), {wb, ls, lc, gl, ci, lc}},
        {"deblur denoise", with([](auto &v) {
             v.sharpenCategory = 1;
             v.cat2Feinheit = 1.0f;
             v.cat2DeNoise = 0.1f;
         }),
         {gl, ci, lc, dn}},
        {"general denoise only", with([](auto &v) {
             v.fog = 0.5f;
             v.cat1DeNoise = 0.5f;
         }),
         {wb, ls, lc, gl, ci, lc, dn}},
        {"portrait", with([](auto &v) {
             v.sharpenCategory = 2;
             v.cat3Intensity = 0.5f;
         }),
         {gl, ci, lc, "MP_calcPixelGradientSharpen"}},
        {"general RGB", with([](auto &v) {
             v.cat1Intensity = 0.5f;
             v.cat1Typ = 1;
         }),
         {gl, ci, lc, "MP_calcPixelHDSharpen"}},
    };
    for (const SCase &c : cases) {
        panel.values = c.values;
        RunPass(true);
        EXPECT_EQ(executor.Names(), c.calls) << c.what;
    }

    // Haze 0.25 weighs the grey picture at opacity 50.
    panel.values = with([](auto &v) { v.fog = 0.25f; });
    RunPass(true);
    // A quarter of the haze slider already gives half of the opacity.
    EXPECT_FLOAT_EQ(executor.Find(wb)->record.p[1][1], 50.0f);

    // Sharpening active moves the local-contrast shares to the front.
    panel.values = with([](auto &v) {
        v.fog = 0.5f;
        v.cat1DeNoise = 0.5f;
    });
    // A full run, because the progress shares are the subject here. The haze step and the tone
    // step both use the local-contrast kernel, so two starts are expected. Without sharpening the
    // tone step begins at 0.4, as in NeutralPassByHand; with it, at 0.1, to leave room for the
    // slow step behind it.
    RunPass(false);
    std::vector<float> starts;
    for (const SCall &call : executor.calls)
        if (call.name == lc)
            starts.push_back(call.start);
    EXPECT_EQ(starts, (std::vector<float>{0.03f, 0.1f}));

    // The RGB sharpener's share would end past 1: it is capped.
    panel.values = with([](auto &v) {
        v.cat1Intensity = 0.5f;
        v.cat1Typ = 1;
    });
    RunPass(false);
    const SCall *rgb = executor.Find("MP_calcPixelHDSharpen");
    ASSERT_NE(rgb, nullptr);
    // Starting at a quarter leaves 0.75 for the sharpener. The sum is checked, as a bar that
    // passed 1 would be wrong for the user.
    EXPECT_FLOAT_EQ(rgb->start, 0.25f);
    EXPECT_FLOAT_EQ(rgb->start + rgb->delta, 1.0f);
}

// Measurements and point-spread pictures serve the dock. They are made once per full run for each
// of the three methods, and left out where nobody would see them: in previews and in batch mode.
TEST_F(PostProcessingPass, MeasuresAndPointSpreadPicturesOnlyInFullRunsOutsideBatch)
{
    struct SCase
    {
        int method;
        bool preview;
        int batch;
        int pictures;
    };
    const SCase cases[] = {{0, false, 0, 1}, {1, false, 0, 1}, {2, false, 0, 1}, {1, true, 0, 0}, {1, false, 1, 0}};
    for (const SCase &c : cases) {
        // Counters start at zero for every case. The panel is local, so the fixture's is
        // registered again at the end of the loop body.
        CFakePanel fresh;
        fresh.values.sharpenCategory = c.method;
        PostProcessingSeams::RegisterPanel(&fresh);
        MP_UI_SetIsBatchMode(c.batch);
        CRecordingProgress progress;
        RunPass(c.preview);
        EXPECT_EQ(fresh.psfResult, c.pictures) << c.method << c.preview << c.batch;
        EXPECT_EQ(fresh.psfSource, c.pictures);
        EXPECT_EQ(fresh.percentiles, c.pictures);
        EXPECT_EQ(fresh.imageSharpness, c.pictures);
        EXPECT_EQ(fresh.resultSharpness, c.pictures);
        if (c.pictures) {
            EXPECT_EQ(fresh.psfResultSize, QSize(101, 101));
        }
        // Only full runs end with the closing progress at 1.
        const auto entries = progress.Entries();
        // The empty check comes first because back needs an entry. The batch case is a full run
        // too and ends at 1 although it makes no pictures.
        EXPECT_EQ(!entries.empty() && entries.back().progress == 1.0f, !c.preview);
        MP_UI_SetIsBatchMode(0);
        PostProcessingSeams::RegisterPanel(&panel);
    }
}

// ---------------------------------------------------------------------------
// Film type and selective painting

class PostProcessingStages : public PostProcessingFixture
{
protected:
    // A film row at which the stage has nothing to do: the cases change single fields of it, so
    // the kernels they list come from those fields. The palette fields are filled by counting on
    // from ePalRed, so the eight entries must stay next to each other.
    static SFilmTypeRecord Neutral()
    {
        SFilmTypeRecord r;
        r.values[SFilmTypeRecord::eBrightness] = 0.5f;
        r.values[SFilmTypeRecord::eContrast] = 0.5f;
        r.values[SFilmTypeRecord::eSaturation] = 0.5f;
        r.values[SFilmTypeRecord::eTemperature] = 0.36f;
        r.values[SFilmTypeRecord::eWhitePoint] = 1.0f;
        for (int i = 0; i < 8; ++i)
            r.values[SFilmTypeRecord::ePalRed + i] = 0.5f;
        return r;
    }
};

// A film step runs when its field leaves the neutral value. An index outside the rows, and row 0,
// run nothing, not even grain. Intensity 0 silences colour and infrared, but grain and the black
// and white point still run.
TEST_F(PostProcessingStages, FilmTypeSteps)
{
    using F = SFilmTypeRecord;
    struct SCase
    {
        const char *what;
        int index;
        float intensity;
        float graining;
        std::vector<std::pair<int, float>> fields;
        std::vector<std::string> calls;
        // The value after scaling by intensity. For the temperature case it is 0.36 + 0.5 x (0.5 -
        // 0.36) = 0.43, half the way from neutral to the film's value; for infrared 0.01 it is 0.5
        // - 0.01 / 2 = 0.495.
        float p00; // p[0][0] of the first call
    };
    const SCase cases[] = {
        {"index 0", 0, 1.0f, 0.5f, {{F::eSaturation, 0.9f}}, {}, 0.0f},
        {"index past the rows", 5, 1.0f, 0.5f, {{F::eSaturation, 0.9f}}, {}, 0.0f},
        {"negative index", -3, 1.0f, 0.5f, {}, {}, 0.0f},
        {"intensity 0", 1, 0.0f, 0.4f, {{F::eSaturation, 0.9f}, {F::eBlackPoint, 0.1f}, {F::eInfrared, 0.5f}},
         {"MP_calcPixelAddGrain", "MP_calcPixelmanualbwpoint"}, 0.4f},
        {"denoise", 1, 1.0f, 0.0f, {{F::eDenoiseSharp, -0.3f}}, {"MP_calcPixelDeNoiseAverage"}, 0.3f},
        {"sharpen", 1, 1.0f, 0.0f, {{F::eDenoiseSharp, 0.3f}}, {"MP_calcPixelSharpen"}, 0.3f},
        {"temperature", 1, 0.5f, 0.0f, {{F::eTemperature, 0.5f}}, {"MP_calcPixelColorTemperature"}, 0.43f},
        {"neutral temperature", 1, 0.7f, 0.0f, {{F::eTemperature, 0.36f}}, {}, 0.0f},
        {"infrared below", 1, 1.0f, 0.0f, {{F::eInfrared, 0.004f}}, {}, 0.0f},
        {"infrared negative", 1, 1.0f, 0.0f, {{F::eInfrared, -0.5f}}, {}, 0.0f},
        {"infrared", 1, 1.0f, 0.0f, {{F::eInfrared, 0.01f}}, {"MP_calcPixelHueExpose"}, 0.495f},
        {"palette", 1, 1.0f, 0.0f, {{F::ePalRed, 1.0f}, {F::ePalOrange, 0.0f}}, {"MP_calcPixelColorPalette"},
         1.0946f},
    };
    for (const SCase &c : cases) {
        executor.calls.clear();
        SFilmTypeRecord film = Neutral();
        for (const auto &f : c.fields)
            film.values[static_cast<size_t>(f.first)] = f.second;
        // The film under test sits in row 1, as row 0 means no film. With two rows, index 5 is
        // past the end.
        panel.films = {Neutral(), film};
        MakeBuffer(40, 30, true);
        CPostProcessing preset;
        preset.SetFilmTyp(c.index);
        preset.m_fFilmIntensity = c.intensity;
        preset.m_fFilmGraining = c.graining;
        // The picture is given as 400 x 300 and the preview as 40 x 30, so that the record's
        // scaling factor must be 40 / 400 = 0.1. Kernels with a radius need it to make the preview
        // look like the full picture.
        preset.ProcessFilmType(400, 300, true, BufferOf(true), QSize(40, 30));
        EXPECT_EQ(executor.Names(), c.calls) << c.what;
        if (!c.calls.empty()) {
            const SCall &first = executor.calls.front();
            EXPECT_NEAR(first.record.p[0][0], c.p00, 1e-4f) << c.what;
            EXPECT_FLOAT_EQ(first.record.previewscalingfactor, 0.1f) << c.what;
            EXPECT_EQ(first.category, -1);
            EXPECT_TRUE(first.upload && first.readBack);
        }
    }

    // The hue exposure's rows and the palette's weakened side.
    const SCall *hue = nullptr;
    // The buffer of the last case is used again: it has the right size, and the recording executor
    // has not written to it.
    executor.calls.clear();
    SFilmTypeRecord film = Neutral();
    film.values[F::eInfrared] = 0.01f;
    film.values[F::ePalOrange] = 0.0f;
    panel.films = {Neutral(), film};
    CPostProcessing preset;
    preset.SetFilmTyp(1);
    preset.m_fFilmIntensity = 1.0f;
    preset.ProcessFilmType(40, 30, true, BufferOf(true), QSize(40, 30));
    hue = executor.Find("MP_calcPixelHueExpose");
    ASSERT_NE(hue, nullptr);
    // Each hue row moves away from 0.5 by a share of the infrared value: 0.005 down in the first,
    // a fifth of that in the second, 0.005 up in the third and 0.004 down in the fourth.
    const float rows[6] = {0.495f, 0.499f, 0.505f, 0.496f, 0.495f, 0.495f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(hue->record.p[i][0], rows[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(hue->record.p[6][1], 100.0f);
    // The mirror of the strengthened side: 0.5 + 0.5946 for a palette field at 1, and 0.5 - 0.5946
    // for one at 0. The weakened side goes below zero and must not be clipped.
    EXPECT_NEAR(executor.Find("MP_calcPixelColorPalette")->record.p[1][0], -0.0946f, 1e-4f);
}

// Painting mixes in parts of the picture, so its place counts: after the film look by default,
// before it when the optimize option is on. It runs in full runs outside batch mode with its mode
// switched on.
TEST_F(PostProcessingStages, SelectivePaintingPlacesAndHDRBuffer)
{
    struct SCase
    {
        const char *what;
        bool preview;
        int batch;
        int mode;
        bool optimize;
        QSize hdrSize;
        std::vector<std::string> events; // painting and film steps in order
        bool hdrHandedOver;
    };
    const std::string paint = "selective painting", film = "kernel MP_calcPixelAddGrain";
    const SCase cases[] = {
        {"after film", false, 0, 1, false, QSize(40, 30), {film, paint}, true},
        {"before film", false, 0, 1, true, QSize(40, 30), {paint, film}, true},
        {"other HDR size", false, 0, 1, false, QSize(80, 60), {film, paint}, false},
        {"preview", true, 0, 1, false, QSize(40, 30), {film}, false},
        {"batch", false, 1, 1, false, QSize(40, 30), {film}, false},
        {"switched off", false, 0, 0, false, QSize(40, 30), {film}, false},
    };
    // Large enough for the bigger of the two sizes the cases name, so the host does not promise
    // more pixels than exist.
    std::vector<uint16_t> hdr(80 * 60 * 3, 3);
    for (const SCase &c : cases) {
        g_events.clear();
        // Reset per case, because the cases without painting would otherwise see the pointer of
        // the case before.
        g_paintedUnprocessed = nullptr;
        host.hdr = hdr.data();
        host.hdrSize = c.hdrSize;
        panel.values.selectivePainterOptimize = c.optimize;
        panel.values.filmType = 1;
        panel.values.filmGraining = 0.5f;
        panel.films = {Neutral(), Neutral()};
        MP_UI_SetIsBatchMode(c.batch);
        MP_UI_SetPPSelectiveCalcMode(c.mode);
        MakeBuffer(40, 30, c.preview);
        CPostProcessing preset;
        preset.Process(40, 30, c.preview);
        std::vector<std::string> events;
        // Keeps painting and grain alone; the tone pass logs its kernels too, and they say nothing
        // about the order of these two.
        for (const std::string &e : g_events)
            if (e == paint || e == film)
                events.push_back(e);
        EXPECT_EQ(events, c.events) << c.what;
        // The unprocessed picture is handed over when its size equals the working picture's 40 x
        // 30. Painting reads both with the same index, so one of 80 x 60 must be held back.
        EXPECT_EQ(g_paintedUnprocessed == hdr.data(), c.hdrHandedOver) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Real runs through the OpenCL manager

class PostProcessingRunReal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registering null selects the real OpenCL manager and takes panel and host away, so the
        // run uses its default dock values and calls no window.
        m_executor = PostProcessingSeams::RegisterExecutor(nullptr);
        m_panel = PostProcessingSeams::RegisterPanel(nullptr);
        m_host = PostProcessingSeams::RegisterHost(nullptr);
        // The comparison is sample by sample, so the run and the steps by hand must be calculated
        // on the same device.
        MP_UI_SetCalcMode(MP_CALCMODE_CPU);
        MP_UI_SetPanoramaMode(0);
        MP_UI_SetPPStencilCopyMode(0);
        MP_UI_SetShowExecuteKernelOutput(0);
        // A 1 MP picture with detail at several scales.
        m_picture.resize(static_cast<size_t>(kSide) * kSide * 3);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    // Waves up to 0.25 and blocks of 7 x 5 pixels up to 0.1 around 0.5 keep the
                    // value between 0.15 and 0.85. Operators can brighten or darken it without
                    // losing detail at the ends at once, and the limits below are not reached.
                    const double v = 0.5 + 0.25 * std::sin(x * 0.05 + ch) * std::cos(y * 0.031)
                                   + 0.2 * (((x / 7 + y / 5 + ch) % 3) - 1) / 2.0;
                    m_picture[(static_cast<size_t>(y) * kSide + x) * 3 + ch] =
                        static_cast<uint16_t>(std::lround(std::min(1.0, std::max(0.0, v)) * 65535.0));
                }
    }
    void TearDown() override
    {
        PostProcessingSeams::RegisterExecutor(m_executor == PostProcessingSeams::DefaultExecutor() ? nullptr
                                                                                                    : m_executor);
        PostProcessingSeams::RegisterPanel(m_panel);
        PostProcessingSeams::RegisterHost(m_host);
        CPostProcessing::DeleteBuffer();
    }

    // Fills the working buffer anew, runs the preset at full size and returns a copy. The copy
    // matters, since the next run overwrites the shared buffer, while the tests compare the
    // results of several runs.
    std::vector<uint16_t> Run(CPostProcessing &preset)
    {
        CPostProcessing::InitBuffer(m_picture.data(), QSize(kSide, kSide), QSize(kSide, kSide), false);
        preset.Process(kSide, kSide, false);
        const unsigned short *b = CPostProcessing::GetBuffer();
        return std::vector<uint16_t>(b, b + m_picture.size());
    }

    static void Common(MP_Params &r)
    {
        MP_InitOperatorRecord(&r, 1.0f);
    }
    // Writes one curve row with points 0.2 apart, position and height in turn. Six heights fill
    // twelve values; the rest of the row stays as it was.
    static void Curve(MP_Params &r, int row, std::initializer_list<float> y)
    {
        int i = 0;
        for (float v : y) {
            r.p[row][2 * i] = 0.2f * static_cast<float>(i);
            r.p[row][2 * i + 1] = v;
            ++i;
        }
    }

    // The neutral sharpening and tone pass, one step after the other.
    static void NeutralPassByHand(uint16_t *b)
    {
        OpenCLManager *m = OpenCLManager::getInstance();
        // One record serves all three calls, so a row keeps its old content until it is set again.
        // That is why opacity rows are rewritten and the row behind them cleared before each
        // kernel: the next kernel gives the same row another meaning.
        MP_Params q;
        Common(q);
        Curve(q, 0, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f});
        q.p[1][0] = 0.0f;
        q.p[1][1] = 100.0f;
        m->executeKernel("MP_calcPixelGradationLagrange", kSide, kSide, b, b, 6, 6, &q, -1, 0, 0, true, true);
        q.p[0][0] = 0.5f;
        Curve(q, 1, {1, 1, 1, 1, 1, 1});
        q.p[2][0] = 0.0f;
        q.p[2][1] = 100.0f;
        // This row held nothing for the first kernel, but the second reads it as its last row, so
        // it is set to zero rather than trusted to be empty.
        std::memset(q.p[3], 0, sizeof(q.p[3]));
        m->executeKernel("MP_calcPixelColorIntensity", kSide, kSide, b, b, 6, 6, &q, -1, 0, 0, true, true);
        q.p[0][0] = 0.5f;
        q.p[1][0] = 0.0f;
        Curve(q, 2, {0.0f, 0.8f, 1.0f, 1.0f, 0.8f, 0.0f});
        q.p[3][0] = 0.0f;
        q.p[3][1] = 100.0f;
        std::memset(q.p[4], 0, sizeof(q.p[4]));
        // The one step of the neutral pass that reports progress: it takes the part from 0.4 to
        // the end. The two before it are called with category -1.
        m->executeKernel("MP_calcPixelLocalContrast", kSide, kSide, b, b, 6, 6, &q, 5, 0.4f, 0.6f, true, true);
    }

    static constexpr int kSide = 1000;
    std::vector<uint16_t> m_picture;

private:
    IKernelExecutor *m_executor = nullptr;
    IPostProcessingPanel *m_panel = nullptr;
    IPostProcessingHost *m_host = nullptr;
};

// The strongest check of the chain: an operator with smoothing and black and white point, followed
// by the neutral tone pass, must equal the same kernels called one by one with records written by
// hand. Any change in order, parameters or blending shows as a difference.
TEST_F(PostProcessingRunReal, BuiltOperatorsEqualTheOperatorsRunByHand)
{
    const char *kernel = "MP_calcPixelHDSharpen";
    const int k = MP_UI_getKernelGeometryIndex(kernel);
    // Above 1, the group with the opacity is not group 0, so writing it cannot change the
    // strength.
    ASSERT_GT(k, 1);
    SOperator op;
    op.strKernel = QString::fromLatin1(kernel);
    op.bActive = true;
    op.iprecalcSmooth = 1;
    op.bCalcBW = true;
    op.Parameters.resize(static_cast<size_t>(k + 1));
    op.Parameters[0].pfValues[0] = 0.6f; // strength
    op.Parameters[1].pfValues[0] = 0.112f;
    op.Parameters[static_cast<size_t>(k - 1)].pfValues[1] = 80.0f; // opacity
    CPostProcessing preset;
    preset.m_Operators = {op};
    const std::vector<uint16_t> result = Run(preset);

    std::vector<uint16_t> b = m_picture;
    OpenCLManager *m = OpenCLManager::getInstance();
    MP_Params r;
    Common(r);
    r.p[0][0] = 0.05f;
    Curve(r, 2, {1, 1, 1, 1, 0.8f, 1});
    r.p[3][1] = 80.0f;
    // The smoothing pass takes the first half of the operator's progress and the main kernel the
    // second. It borrows the operator's opacity of 80.
    m->executeKernel("MP_calcPixelLocalContrast", kSide, kSide, b.data(), b.data(), 6, 6, &r, 5, 0, 0.5f, true, true);
    for (int g = 0; g <= k; ++g)
        std::memcpy(r.p[g], op.Parameters[static_cast<size_t>(g)].pfValues, sizeof(r.p[g]));
    m->executeKernel(kernel, kSide, kSide, b.data(), b.data(), 6, 6, &r, 5, 0.5f, 0.5f, true, true);
    std::memset(r.p, 0, sizeof(r.p));
    // Must come after the sharpening kernel: the black and white point is taken from the
    // operator's result, not from its input.
    MP_UI_GetMinMaxLuminance(b.data(), &r.lummin, &r.lummax, kSide, kSide);
    m->executeKernel("MP_calcPixelbwpoint", kSide, kSide, b.data(), b.data(), 6, 6, &r, -1, 0, 0, true, true);
    NeutralPassByHand(b.data());

    // Guards against a comparison that passes because neither side changed the picture.
    EXPECT_NE(b, m_picture);
    EXPECT_TRUE(result == b) << "the run differs from the operators run by hand";
}

// A preset naming the blend with the unprocessed picture gets the copy of
// the picture made before the chain: after a solarisation, the blend at 1
// with a curve at 1 brings that picture back.
TEST_F(PostProcessingRunReal, OriginalBlendReadsThePictureBeforeTheChain)
{
    SOperator solarize;
    solarize.strKernel = QStringLiteral("MP_calcPixelColorSolarize");
    solarize.bActive = true;
    solarize.Parameters.resize(3);
    solarize.Parameters[0].pfValues[0] = 0.5f;
    solarize.Parameters[1].pfValues[1] = 100.0f;
    // At amount 1 the blend hides the solarisation completely; at 0.75 part of it stays, so a
    // blend that read the wrong source could not pass by chance.
    for (float amount : {1.0f, 0.75f}) {
        SOperator blend;
        blend.strKernel = QStringLiteral("MP_calcPixelOriginalBlend");
        blend.bActive = true;
        blend.Parameters.resize(4);
        blend.Parameters[0].pfValues[0] = amount;
        for (int i = 0; i < 6; ++i) {
            blend.Parameters[1].pfValues[2 * i] = 0.2f * static_cast<float>(i);
            blend.Parameters[1].pfValues[2 * i + 1] = 1.0f;
        }
        blend.Parameters[2].pfValues[1] = 100.0f;
        CPostProcessing preset;
        preset.m_Operators = {solarize, blend};
        const std::vector<uint16_t> result = Run(preset);

        std::vector<uint16_t> b = m_picture;
        OpenCLManager *m = OpenCLManager::getInstance();
        for (const SOperator *op : {&solarize, &blend}) {
            MP_Params r;
            Common(r);
            for (size_t g = 0; g < op->Parameters.size(); ++g)
                std::memcpy(r.p[g], op->Parameters[g].pfValues, sizeof(r.p[g]));
            const std::string kernel = op->strKernel.toStdString();
            // The blend alone reads the untouched picture; the solarisation works in place. Both
            // write to b, as in the run.
            const uint16_t *source = op == &blend ? m_picture.data() : b.data();
            ASSERT_EQ(m->executeKernel(kernel.c_str(), kSide, kSide, source, b.data(), 6, 6, &r, -1, 0, 0, true, true),
                      0);
        }
        NeutralPassByHand(b.data());
        EXPECT_NE(b, m_picture);
        EXPECT_TRUE(result == b) << "amount " << amount;
        if (amount == 1.0f) {
            // The unprocessed picture came back: only the neutral pass remains.
            std::vector<uint16_t> plain = m_picture;
            NeutralPassByHand(plain.data());
            // One sample is enough here, because the full comparison was made above. The allowance
            // of 2 is for rounding while the blend goes through floating point and back.
            EXPECT_LE(std::abs(static_cast<int>(result[1234]) - static_cast<int>(plain[1234])), 2);
        }
    }
}

TEST_F(PostProcessingRunReal, AbsentOperatorChangesNothingAndIsLogged)
{
    // The test needs a kernel that is not built. Once this one exists, the test stops here and has
    // to name another.
    ASSERT_FALSE(CPostProcessing::IsKernelBuilt("MP_calcPixel3dstereo"));
    CPostProcessing empty;
    const std::vector<uint16_t> plain = Run(empty);

    SOperator op;
    op.strKernel = QStringLiteral("MP_calcPixel3dstereo");
    op.bActive = true;
    op.Parameters.resize(8);
    op.Parameters[0].pfValues[0] = 0.7f;
    CPostProcessing preset;
    preset.m_Operators = {op};
    ::testing::internal::CaptureStdout();
    const std::vector<uint16_t> result = Run(preset);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("MP_calcPixel3dstereo"), std::string::npos);
    EXPECT_TRUE(result == plain);

    // Ties both runs to the steps by hand. Otherwise the two results could agree with each other
    // and both be wrong.
    std::vector<uint16_t> byHand = m_picture;
    NeutralPassByHand(byHand.data());
    EXPECT_TRUE(plain == byHand);
}

// Loads a shipped preset from disk and runs it through the real operators. There is no expected
// picture; it checks that loading yields operators and that the run completes, which the cleared
// flag shows. Sorting by name makes the choice the same on every machine.
TEST_F(PostProcessingRunReal, FirstSystemPresetRuns)
{
    QDir folder(QStringLiteral(ACUTIX_SYSTEM_PRESETS_DIR));
    const QStringList files = folder.entryList({QStringLiteral("acutixpp_v3_*.ini")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    CPostProcessing preset;
    preset.SetSettingsPath(folder.filePath(files.first()));
    ASSERT_TRUE(preset.FromSettings());
    ASSERT_FALSE(preset.m_Operators.isEmpty());
    preset.m_bParametersChanged = true;
    ::testing::internal::CaptureStdout();
    const std::vector<uint16_t> result = Run(preset);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(preset.m_bParametersChanged);
    EXPECT_EQ(result.size(), m_picture.size());
}
} // namespace

// ---------------------------------------------------------------------------
// The film looks of the shipped film-type file through the engine

namespace
{
using filmtypes::FilmStepsByHand;

class FilmTypeStageReal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Rows and names are added together, so the position in one list is the film index in the
        // other. The looks are found by name later on this basis.
        for (const filmtypes::SElement *e : filmtypes::FilmTypes()) {
            m_panel.films.append(e->Record());
            m_names.push_back(e->Name().toStdString());
        }
        m_previousExecutor = PostProcessingSeams::RegisterExecutor(nullptr);
        m_previousPanel = PostProcessingSeams::RegisterPanel(&m_panel);
        MP_UI_SetCalcMode(MP_CALCMODE_CPU);
        MP_UI_SetPanoramaMode(0);
        MP_UI_SetShowExecuteKernelOutput(0);
        // Saturated colours of every hue over a brightness ramp, so that
        // every palette family and every tone is met.
        m_picture.resize(static_cast<size_t>(kWidth) * kHeight * 3);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    // A full turn of hue across the width, with the three channels a third of a
                    // turn apart. With the ramp over the rows, values run from about 0.0075 to
                    // 0.95 and are not clipped.
                    const double hue = 6.2831853 * x / kWidth + 2.0943951 * ch;
                    const double v = (0.5 + 0.45 * std::cos(hue)) * (0.15 + 0.85 * y / (kHeight - 1));
                    m_picture[(static_cast<size_t>(y) * kWidth + x) * 3 + ch] =
                        static_cast<uint16_t>(std::lround(v * 65535.0));
                }
    }
    void TearDown() override
    {
        PostProcessingSeams::RegisterExecutor(m_previousExecutor == PostProcessingSeams::DefaultExecutor()
                                                  ? nullptr
                                                  : m_previousExecutor);
        PostProcessingSeams::RegisterPanel(m_previousPanel);
    }

    // The stage on a copy of the picture, with what it printed.
    std::vector<uint16_t> Stage(int filmType, float intensity, float graining, std::string *printed)
    {
        // The stage is called directly on a private copy, so neither the shared working buffer nor
        // the tone pass takes part in the result.
        std::vector<uint16_t> b = m_picture;
        CPostProcessing preset;
        preset.SetFilmTyp(filmType);
        preset.m_fFilmIntensity = intensity;
        preset.m_fFilmGraining = graining;
        ::testing::internal::CaptureStdout();
        preset.ProcessFilmType(kWidth, kHeight, false, b.data(), QSize(kWidth, kHeight));
        *printed = ::testing::internal::GetCapturedStdout();
        return b;
    }

    // The counterpart of Stage: the same film row, intensity and grain, but its steps called one
    // by one. Naming a kernel in leftOut skips it, which shows whether that step has any effect;
    // the optional list returns what was run.
    std::vector<uint16_t> ByHand(int filmType, float intensity, float graining, const char *leftOut = nullptr,
                                 std::vector<std::string> *kernels = nullptr)
    {
        std::vector<uint16_t> b = m_picture;
        const std::vector<std::string> run = FilmStepsByHand(m_panel.films.at(filmType), intensity, graining,
                                                             b.data(), kWidth, kHeight, leftOut);
        if (kernels)
            *kernels = run;
        return b;
    }

    // The grain's amplitude grows with the long side: at 400 pixels it stands
    // above the blur's fixed-point step for every look's grain strength.
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 16;
    CFakePanel m_panel;
    std::vector<std::string> m_names;
    std::vector<uint16_t> m_picture;

private:
    IKernelExecutor *m_previousExecutor = nullptr;
    IPostProcessingPanel *m_previousPanel = nullptr;
};

bool Contains(const std::vector<std::string> &list, const std::string &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Every shipped look, chosen in the film-type panel (intensity 100 %, the
// graining slider at the look's grain strength), runs its grain and its
// palette shift and gives the picture of its steps run by hand; without the
// grain, or without the palette, the picture differs.
TEST_F(FilmTypeStageReal, ShippedLooksRunGrainAndPaletteAsTheirStepsByHand)
{
    ASSERT_GE(m_panel.films.size(), 12);
    int paletteLooks = 0;
    // Starts at 1, since row 0 stands for no film and runs no step.
    for (int k = 1; k < m_panel.films.size(); ++k) {
        SCOPED_TRACE(m_names[static_cast<size_t>(k)]);
        const float graining = m_panel.films.at(k).values[SFilmTypeRecord::eGrainStrength];
        std::string printed;
        const std::vector<uint16_t> result = Stage(k, 1.0f, graining, &printed);
        std::vector<std::string> kernels;
        EXPECT_TRUE(result == ByHand(k, 1.0f, graining, nullptr, &kernels));
        // Only steps whose operator is not built yet may be logged as skipped.
        for (const std::string &kernel : kernels) {
            if (MP_IsKernelAvailable(kernel.c_str())) {
                EXPECT_EQ(printed.find(kernel), std::string::npos) << printed;
            }
        }
        ASSERT_TRUE(Contains(kernels, "MP_calcPixelAddGrain"));
        // A step that ran without changing anything would pass the comparison above. Leaving it
        // out must therefore give another picture.
        EXPECT_FALSE(result == ByHand(k, 1.0f, graining, "MP_calcPixelAddGrain"));
        if (Contains(kernels, "MP_calcPixelColorPalette")) {
            ++paletteLooks;
            EXPECT_FALSE(result == ByHand(k, 1.0f, graining, "MP_calcPixelColorPalette"));
        }
    }
    // Not every look shifts the palette, so the check inside the loop depends on a condition. The
    // count makes sure it was met often enough to mean something.
    EXPECT_GE(paletteLooks, 10);
}

// The vignette and the aura of a look run now that their operators exist:
// "Tungsten Cinema" asks for both, and neither is logged as skipped. At half
// intensity its scaled steps still match the hand-run ones.
TEST_F(FilmTypeStageReal, TungstenCinemaRunsItsVignetteAndAura)
{
    const auto it = std::find(m_names.begin(), m_names.end(), "Tungsten Cinema");
    // Stops before the index is formed from an iterator at the end, should the look be renamed in
    // the shipped file.
    ASSERT_NE(it, m_names.end());
    const int k = static_cast<int>(it - m_names.begin());
    // Full intensity shows the look as stored; half intensity tests that the stage scales the
    // strengths of its steps in the same way as the steps by hand.
    for (float intensity : {1.0f, 0.5f}) {
        SCOPED_TRACE(intensity);
        std::string printed;
        const std::vector<uint16_t> result = Stage(k, intensity, 0.45f, &printed);
        EXPECT_EQ(printed.find("MP_calcPixelVignette"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("MP_calcPixelGaussAura"), std::string::npos) << printed;
        std::vector<std::string> kernels;
        EXPECT_TRUE(result == ByHand(k, intensity, 0.45f, nullptr, &kernels));
        for (const char *kernel : {"MP_calcPixelVignette", "MP_calcPixelGaussAura"}) {
            ASSERT_TRUE(Contains(kernels, kernel)) << kernel;
            EXPECT_FALSE(result == ByHand(k, intensity, 0.45f, kernel)) << kernel;
        }
    }
}

// The colour steps of the looks run through the engine's colour operators:
// "Instant Film" colours, tones, warms and lowers its white point, "Infrared"
// lights the foliage hues. Each look gives its steps run by hand, none of them
// is logged as skipped, and each of its colour steps shows in the result.
TEST_F(FilmTypeStageReal, InstantFilmAndInfraredRunTheirColourSteps)
{
    const struct
    {
        const char *look;
        std::vector<std::string> colourSteps;
    } cases[] = {
        {"Instant Film",
         {"MP_calcPixelColorMix", "MP_calcPixelBasicTools", "MP_calcPixelColorTemperature",
          "MP_calcPixelmanualbwpoint"}},
        {"Infrared", {"MP_calcPixelHueExpose", "MP_calcPixelBasicTools"}},
    };
    // The list that separates colour steps from the others, such as grain. The steps found are
    // collected in the order of this list and not in the order they ran, so the expected lists
    // above must follow it.
    const char *const colourKernels[] = {"MP_calcPixelHueExpose", "MP_calcPixelColorMix", "MP_calcPixelBasicTools",
                                         "MP_calcPixelColorTemperature", "MP_calcPixelmanualbwpoint"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.look);
        const auto it = std::find(m_names.begin(), m_names.end(), c.look);
        ASSERT_NE(it, m_names.end());
        const int k = static_cast<int>(it - m_names.begin());
        const float graining = m_panel.films.at(k).values[SFilmTypeRecord::eGrainStrength];
        std::string printed;
        const std::vector<uint16_t> result = Stage(k, 1.0f, graining, &printed);
        std::vector<std::string> kernels;
        EXPECT_TRUE(result == ByHand(k, 1.0f, graining, nullptr, &kernels));
        for (const std::string &kernel : kernels) {
            EXPECT_TRUE(MP_IsKernelAvailable(kernel.c_str())) << kernel;
            EXPECT_EQ(printed.find(kernel), std::string::npos) << printed;
        }
        std::vector<std::string> colourRun;
        for (const char *kernel : colourKernels)
            if (Contains(kernels, kernel))
                colourRun.push_back(kernel);
        EXPECT_EQ(colourRun, c.colourSteps);
        // Each colour step in turn is left out, so a step that hides behind a stronger one is
        // noticed as well.
        for (const std::string &kernel : colourRun) {
            EXPECT_FALSE(result == ByHand(k, 1.0f, graining, kernel.c_str())) << kernel;
        }
    }
}

// Raises the engine's cancel request at the second progress message of the
// run's category: inside the first operator, after it has written a share
// of the picture.
int g_runMessages = 0;
void CancelInsideTheOperator(int category, float)
{
    // The counter grows for category 5 alone, because the second half is not evaluated otherwise.
    // Comparing with exactly 2 raises the request once; later messages of the same run do not
    // raise it again.
    if (category == 5 && ++g_runMessages == 2)
        MP_UI_SetIsCalculatingCancelRequest(1);
}

// Builds an operator whose rows follow the engine's order: sliders from group 0, then the curve,
// the layer row and one row after it. There must not be more sliders than groups before the curve.
// The curve is flat at 1 and the opacity 100, so the effect reaches all tones in full.
SOperator InPlaceOperator(const char *kernel, int curveRow, int layerRow, std::initializer_list<float> sliders)
{
    SOperator op;
    op.strKernel = QString::fromLatin1(kernel);
    op.bActive = true;
    op.Parameters.resize(static_cast<size_t>(layerRow + 2));
    int row = 0;
    for (float v : sliders)
        op.Parameters[static_cast<size_t>(row++)].pfValues[0] = v;
    for (int i = 0; i < 6; ++i) {
        op.Parameters[static_cast<size_t>(curveRow)].pfValues[2 * i] = 0.2f * static_cast<float>(i);
        op.Parameters[static_cast<size_t>(curveRow)].pfValues[2 * i + 1] = 1.0f;
    }
    op.Parameters[static_cast<size_t>(layerRow)].pfValues[1] = 100.0f;
    return op;
}

// Operators that work in place notice a cancel only between their stages,
// when they have rewritten much of the picture: the run gives back the
// picture it was given, and the result stays out of date.
TEST_F(PostProcessingRunReal, CancelledRunLeavesThePictureAsItWas)
{
    const SOperator operators[] = {
        InPlaceOperator("MP_calcPixelDeNoiseLumHD", 2, 3, {0.5f, 0.3f}),
        InPlaceOperator("MP_calcPixelTMfattal", 5, 6, {0.02f, 0.5f, 0.5f}),
    };
    for (const SOperator &op : operators) {
        SCOPED_TRACE(op.strKernel.toStdString());
        CPostProcessing preset;
        // The operator stands there twice, so the cancel falls in the first while a second one is
        // still waiting. The run must stop without it.
        preset.m_Operators = {op, op};
        preset.m_bParametersChanged = true;
        CPostProcessing::InitBuffer(m_picture.data(), QSize(kSide, kSide), QSize(kSide, kSide), false);
        const unsigned short *b = CPostProcessing::GetBuffer();
        // The picture as the buffer holds it before the run. The cancelled run has to bring back
        // exactly this content.
        const std::vector<uint16_t> given(b, b + m_picture.size());

        g_runMessages = 0;
        const MP_ProgressSink previous = MP_GetProgressSink();
        // Replaces the progress sink for this run alone. The previous one is put back straight
        // after, so that the second run below is not cancelled.
        MP_SetProgressSink(CancelInsideTheOperator);
        preset.Process(kSide, kSide, false);
        MP_SetProgressSink(previous);

        // Proves that the cancel arrived while the operator was working. If it reported less
        // often, the run would simply finish and the checks below would say nothing about
        // cancelling.
        EXPECT_GE(g_runMessages, 2) << "the run was not cancelled inside its operator";
        const std::vector<uint16_t> result(b, b + m_picture.size());
        EXPECT_TRUE(result == given) << "the cancelled run changed the picture";
        EXPECT_TRUE(preset.m_bParametersChanged);
        // The run takes the request back itself. If it stayed, the next run would stop at once.
        EXPECT_EQ(MP_UI_GetIsCalculatingCancelRequest(), 0);

        // Not cancelled, the same run changes the picture.
        CPostProcessing::InitBuffer(m_picture.data(), QSize(kSide, kSide), QSize(kSide, kSide), false);
        preset.Process(kSide, kSide, false);
        // The pointer b is still good: a picture of the same size goes into the buffer that is
        // there.
        EXPECT_FALSE(std::vector<uint16_t>(b, b + m_picture.size()) == given);
        EXPECT_FALSE(preset.m_bParametersChanged);
    }
}

// The allocations of one size a run makes, counted without refusing any.
size_t g_countedBytes = 0;
int g_countedAllocations = 0;
// The refusal hook again serves as a counter. Comparing the exact size picks out copies of one
// picture among all other requests.
bool CountAllocationsOfOneSize(size_t bytes)
{
    if (bytes == g_countedBytes)
        ++g_countedAllocations;
    return false;
}

// A batch of photos of many sizes: the copy a full run keeps of a smaller
// picture goes into the buffer a larger one left, whose pages are touched
// already, and a cancelled run still gives that picture back whole.
TEST_F(PostProcessingRunReal, ASmallerPictureKeepsItsRunInputInTheBufferOfALargerOne)
{
    // Smaller than the 1000 x 1000 picture on both sides. With 999 x 701 pixels, a copy takes
    // 4201794 bytes, a size that other buffers are unlikely to share.
    const int width = 999;
    const int height = 701;
    std::vector<uint16_t> smaller(static_cast<size_t>(width) * height * 3);
    // Row by row, because the source rows are one pixel longer. One block copy would shift every
    // row after the first.
    for (int y = 0; y < height; ++y)
        std::copy_n(m_picture.begin() + static_cast<std::ptrdiff_t>(y) * kSide * 3, width * 3,
                    smaller.begin() + static_cast<std::ptrdiff_t>(y) * width * 3);
    CPostProcessing preset;
    preset.m_Operators = {InPlaceOperator("MP_calcPixelDeNoiseLumHD", 2, 3, {0.5f, 0.3f})};
    const MP_ProgressSink previous = MP_GetProgressSink();
    // A cancelled run of the smaller picture; the allocations of its size
    // counted.
    auto cancelledRun = [&] {
        CPostProcessing::InitBuffer(smaller.data(), QSize(width, height), QSize(width, height), false);
        g_runMessages = 0;
        g_countedAllocations = 0;
        g_countedBytes = smaller.size() * sizeof(uint16_t);
        // Set after InitBuffer, so the working buffer is not counted, just what the run itself
        // asks for.
        MP_SetAllocationRefusal(CountAllocationsOfOneSize);
        MP_SetProgressSink(CancelInsideTheOperator);
        preset.Process(static_cast<unsigned>(width), static_cast<unsigned>(height), false);
        MP_SetProgressSink(previous);
        MP_SetAllocationRefusal(nullptr);
        EXPECT_GE(g_runMessages, 2) << "the run was not cancelled inside its operator";
        EXPECT_EQ(CPostProcessing::GetBufferSize(), QSize(width, height));
        const unsigned short *b = CPostProcessing::GetBuffer();
        EXPECT_TRUE(std::equal(smaller.begin(), smaller.end(), b)) << "the cancelled run changed the picture";
        return g_countedAllocations;
    };

    // Leaves behind the kept input of the larger picture, 6000000 bytes, in which the smaller one
    // has to find room.
    Run(preset);
    const int afterLarger = cancelledRun();
    // The same size again reuses the kept input in any case: what the
    // operator allocates of that size on its own.
    const int afterSameSize = cancelledRun();
    // If the first cancelled run had taken a new buffer for its input, it would count one more
    // than the second. The operator's own requests of that size are in both numbers and cancel
    // out.
    EXPECT_EQ(afterLarger, afterSameSize) << "the smaller picture's input took a buffer of its own";
}

} // namespace

namespace {

// Answers one kernel with a given result, every other with 0.
class CFailingExecutor : public CRecordingExecutor
{
public:
    int executeKernel(const char *name, unsigned w, unsigned h, const uint16_t *src, uint16_t *dst, unsigned si,
                      unsigned di, MP_Params *p, int category, float start, float delta, bool upload,
                      bool readBack) override
    {
        // The call is recorded before the result is chosen, so a failing kernel appears in the log
        // as well.
        CRecordingExecutor::executeKernel(name, w, h, src, dst, si, di, p, category, start, delta, upload, readBack);
        return failing == name ? result : 0;
    }
    std::string failing;
    int result = -1;
};

// The result code decides what the run reports: -1 and -2 name the operator by its display name,
// -3 is a cancel and names none. The user learns which step of the preset did not work, but gets
// no complaint about a run stopped on purpose.
TEST_F(PostProcessingChain, AKernelThatFailsNamesItsOperatorAndACancelDoesNot)
{
    struct SCase
    {
        const char *failing;
        int result;
        const char *expected; // the operator named, "" for none
    };
    const SCase cases[] = {
        {"MP_calcPixelDeNoiseLumHD", -1, "B"}, // the second operator's own kernel
        {"MP_calcPixelHDSharpen", -2, "A"},    // the first one's: the first failure is named
        {"MP_calcPixelHDSharpen", -3, ""},     // a cancel is no failure
        {"", 0, ""},
    };
    CFailingExecutor failing;
    PostProcessingSeams::RegisterExecutor(&failing);
    for (const SCase &c : cases) {
        MakeBuffer(40, 30, false);
        CPostProcessing preset;
        SOperator a = MakeOperator("MP_calcPixelHDSharpen", 0.5f);
        SOperator b = MakeOperator("MP_calcPixelDeNoiseLumHD", 0.5f);
        a.strDisplayName = QStringLiteral("A");
        b.strDisplayName = QStringLiteral("B");
        preset.m_Operators = {a, b};
        failing.failing = c.failing;
        failing.result = c.result;
        preset.Process(40, 30, false);
        EXPECT_EQ(preset.FailedOperator(), QString::fromLatin1(c.expected)) << c.failing << " " << c.result;
        // The next run starts afresh.
        failing.failing.clear();
        preset.Process(40, 30, false);
        // The name belongs to one run. Left from the last one, it would accuse an operator that
        // has just worked.
        EXPECT_TRUE(preset.FailedOperator().isEmpty());
    }
    PostProcessingSeams::RegisterExecutor(&executor);
}

} // namespace

namespace {

// Brightens the picture in place by the operator's first value, so that a
// result shows which run made it.
class CBrighteningExecutor : public CRecordingExecutor
{
public:
    int executeKernel(const char *name, unsigned w, unsigned h, const uint16_t *src, uint16_t *dst, unsigned si,
                      unsigned di, MP_Params *p, int category, float start, float delta, bool upload,
                      bool readBack) override
    {
        CRecordingExecutor::executeKernel(name, w, h, src, dst, si, di, p, category, start, delta, upload, readBack);
        // A strength of 0.5 adds 501 to each sample. The extra 1 makes a kernel with 0 as its
        // first value change the picture too, so no computed run can look like an untouched one.
        const auto add = static_cast<uint16_t>(1 + p->p[0][0] * 1000.0f);
        for (size_t i = 0; i < size_t(w) * h * 3; ++i)
            dst[i] = static_cast<uint16_t>(src[i] + add);
        return 0;
    }
};

class PostProcessingKeptResult : public PostProcessingFixture
{
protected:
    // The base class goes first, as it saves the executor registered before and installs its own
    // fakes; the brightening one then replaces just the executor. The base TearDown puts the saved
    // one back.
    void SetUp() override
    {
        PostProcessingFixture::SetUp();
        PostProcessingSeams::RegisterExecutor(&brightening);
        m_preset.m_Operators.append(MakeOperator("MP_calcPixelHDSharpen", 0.5f));
    }
    void TearDown() override
    {
        // The kept result is static like the working buffers. It is released here, or a later test
        // with the same picture and preset could take it.
        CPostProcessing::ReleaseKeptResult();
        PostProcessingFixture::TearDown();
    }

    // One full-size run over the picture; the number of kernels it called.
    size_t Run(const std::vector<uint16_t> &picture)
    {
        brightening.calls.clear();
        CPostProcessing::InitBuffer(const_cast<uint16_t *>(picture.data()), QSize(kW, kH), QSize(kW, kH), false);
        // Set for every run, so that a run without kernels can be explained by the kept result
        // alone and not by a preset that counts as unchanged. The flag must be cleared either way,
        // since the picture is up to date in both cases.
        m_preset.m_bParametersChanged = true;
        m_preset.Process(kW, kH, false);
        EXPECT_FALSE(m_preset.m_bParametersChanged);
        return brightening.calls.size();
    }
    std::vector<uint16_t> Result() const
    {
        const unsigned short *b = CPostProcessing::GetBuffer();
        return std::vector<uint16_t>(b, b + size_t(kW) * kH * 3);
    }
    // The picture has 40 x 30 x 3 = 3600 samples, fewer than 4000, so the values climb without a
    // repeat: from 100 to 3699 for base 100. Another base gives another picture, and brightening
    // stays far from the 16-bit limit.
    static std::vector<uint16_t> Picture(uint16_t base)
    {
        std::vector<uint16_t> picture(size_t(kW) * kH * 3);
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = static_cast<uint16_t>(base + i % 4000);
        return picture;
    }

    static constexpr int kW = 40;
    static constexpr int kH = 30;
    CBrighteningExecutor brightening;
    CPostProcessing m_preset;
};

// The second run of the same preset over the same picture takes the kept
// result: no kernel runs, and the result is the first run's.
TEST_F(PostProcessingKeptResult, TheSameRunAgainTakesTheKeptResult)
{
    const std::vector<uint16_t> picture = Picture(100);
    const CPostProcessing::CKeptResultScope keep;
    ASSERT_GT(Run(picture), 0u);
    const std::vector<uint16_t> first = Result();
    // If the run left the picture as it was, the checks below could not tell a kept result from
    // the plain input.
    ASSERT_NE(first, picture) << "the run changes the picture";
    EXPECT_TRUE(CPostProcessing::HasKeptResult());

    // The working buffer was filled with the unprocessed picture again before this run, so the
    // finished picture in it can have come from the kept result alone. The third run shows that
    // taking it does not use it up.
    EXPECT_EQ(Run(picture), 0u);
    EXPECT_EQ(Result(), first);
    EXPECT_EQ(Run(picture), 0u);
    EXPECT_EQ(Result(), first);
}

// Whatever the result depends on, changed between the runs, makes the
// second run compute; the changed run's result is then the kept one.
TEST_F(PostProcessingKeptResult, AChangeBetweenTheRunsComputesAgain)
{
    struct SCase
    {
        const char *what;
        std::function<void(CPostProcessing &, std::vector<uint16_t> &, CFakePanel &)> change;
        // Needed for values that live outside the preset, picture and panel. Those three are set
        // anew for each case, while an engine value would stay changed for the following ones.
        std::function<void()> undo;
    };
    // The cases go through everything the result is made of: operators, picture, dock, the
    // preset's own values and the engine's quality. The pixel case flips the lowest bit of one
    // sample in row 7, so a comparison of sizes or of a few samples would not notice it.
    const SCase cases[] = {
        {"operator parameter",
         [](CPostProcessing &p, auto &, auto &) { p.m_Operators[0].Parameters[0].pfValues[0] = 0.7f; },
         {}},
        {"operator switched off", [](CPostProcessing &p, auto &, auto &) { p.m_Operators[0].bActive = false; }, {}},
        {"operator added",
         [](CPostProcessing &p, auto &, auto &) { p.m_Operators.append(MakeOperator("MP_calcPixelHDSharpen", 0.1f)); },
         {}},
        {"one pixel of the picture",
         [](CPostProcessing &, std::vector<uint16_t> &picture, auto &) { picture[kW * 3 * 7 + 4] ^= 1; },
         {}},
        {"dock's brightness", [](CPostProcessing &, auto &, CFakePanel &panel) { panel.values.brightness = 0.6f; }, {}},
        {"dock's sharpening category",
         [](CPostProcessing &, auto &, CFakePanel &panel) { panel.values.sharpenCategory = 1; },
         {}},
        {"grey-tone colour", [](CPostProcessing &p, auto &, auto &) { p.m_fGreyScaleColor = 0.25f; }, {}},
        {"structure value", [](CPostProcessing &p, auto &, auto &) { p.m_fStructureValues[2] = 0.4f; }, {}},
        {"engine's calculation quality", [](CPostProcessing &, auto &, auto &) { MP_CalculationQuality += 0.25f; },
         [] { MP_CalculationQuality -= 0.25f; }},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a kept result and with the preset and panel as they were, so
        // that the first run has to compute and the change is the one difference to the second.
        CPostProcessing::ReleaseKeptResult();
        m_preset.m_Operators = {MakeOperator("MP_calcPixelHDSharpen", 0.5f)};
        m_preset.m_fGreyScaleColor = 0.0f;
        m_preset.m_fStructureValues[2] = 0.0f;
        panel.values = SPostProcessingPanelValues();
        std::vector<uint16_t> picture = Picture(100);
        const CPostProcessing::CKeptResultScope keep;
        ASSERT_GT(Run(picture), 0u);
        const std::vector<uint16_t> first = Result();

        c.change(m_preset, picture, panel);
        // The dock's sharpening pass calls kernels even without operators.
        EXPECT_GT(Run(picture), 0u) << "computed again";
        // The picture after the change need not differ from the first one, so it is not compared
        // with it. What counts is that this run's result is what the next run gives back.
        const std::vector<uint16_t> changed = Result();
        // And the changed run is kept in place of the first.
        EXPECT_EQ(Run(picture), 0u);
        EXPECT_EQ(Result(), changed);
        if (c.undo)
            c.undo();
    }
}

// Without the scope, with masks or stencils on, and in preview runs nothing
// is kept or taken; the document's series going away frees the kept result.
TEST_F(PostProcessingKeptResult, OnlyFullRunsWithoutMasksAndStencilsInTheScopeKeep)
{
    const std::vector<uint16_t> picture = Picture(300);
    // Two equal runs without the scope must both call kernels: keeping costs the memory of a whole
    // picture and happens just where a caller asked for it.
    ASSERT_GT(Run(picture), 0u);
    EXPECT_FALSE(CPostProcessing::HasKeptResult());
    ASSERT_GT(Run(picture), 0u);

    {
        const CPostProcessing::CKeptResultScope keep;
        ASSERT_GT(Run(picture), 0u);
        ASSERT_TRUE(CPostProcessing::HasKeptResult());
        // Each mode is switched on for one run and off again. Masks and stencils lie outside what
        // the kept result is compared by, so such a run must compute even though preset and
        // picture are the same.
        for (const auto mode : {&MP_UI_SetPPSelectiveCalcMode, &MP_UI_SetPPStencilCopyMode}) {
            mode(1);
            EXPECT_GT(Run(picture), 0u) << "a masked or repaired result is not the kept one";
            mode(0);
        }
        brightening.calls.clear();
        // The preview gets the same picture and preset at the same size, so nothing but the kind
        // of run can be the reason for computing.
        CPostProcessing::InitBuffer(const_cast<uint16_t *>(picture.data()), QSize(kW, kH), QSize(kW, kH), true);
        m_preset.Process(kW, kH, true);
        EXPECT_GT(brightening.calls.size(), 0u) << "preview runs compute";
    }
    // Still there after the scope has ended: the scope decides whether runs may use the kept
    // result, not how long it lives.
    ASSERT_TRUE(CPostProcessing::HasKeptResult());
    EXPECT_GT(Run(picture), 0u) << "outside the scope every run computes";

    {
        CExposureSeries document(true);
        // Checks that the new series has become the current document, because it is the end of
        // that document that has to free the kept picture.
        ASSERT_EQ(g_pExposureSeries, &document);
    }
    EXPECT_FALSE(CPostProcessing::HasKeptResult()) << "freed with the document";

    const CPostProcessing::CKeptResultScope keep;
    ASSERT_GT(Run(picture), 0u);
    // The second way to free it: a kept result must not outlive the working buffers it belongs to.
    // It is computed again first, since the document's end has just removed it.
    CPostProcessing::DeleteBuffer();
    EXPECT_FALSE(CPostProcessing::HasKeptResult());
}

} // namespace
