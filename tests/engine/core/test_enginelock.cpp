// Engine operations started at once from several threads, while another
// thread releases the engine's shared buffers (as the application does when a
// document closes during a preview): every result must be exactly what the
// same call gives when it runs alone.

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_transform.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/kernelthreads.h"
#include "engine/core/openclmanager.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::CPicture;

constexpr int kWidth = 96;
constexpr int kHeight = 64;
constexpr int kRounds = 16;
constexpr int kTextureSlot = 17;
constexpr int kTextureSide = 128;

// The min/max noise filter with its typical settings and one additive
// ellipse, so that a run grows and uses both the scratch buffer and the
// region-shape tables.
MP_Params minMaxRecord()
{
    MP_Params p;
    MP_ClearParams(&p);
    for (const testsupport::SOperatorEntry &entry : testsupport::OperatorEntries())
        if (std::string(entry.kernel) == "MP_calcPixelDeNoiseMinMax")
            entry.active(&p);
    constexpr int geometryRow = 3;
    const float ellipse[8] = {1.0f, 0.35f, 0.45f, 0.5f, 0.4f, 1.0f, 0.45f, 0.55f};
    std::copy_n(ellipse, 8, p.p[geometryRow]);
    return p;
}

CPicture runMinMax(const CPicture &src)
{
    // The region shapes are transformed in place, so every run starts from
    // the application's values.
    MP_Params p = minMaxRecord();
    CPicture dst(src.width, src.height);
    if (testsupport::RunOperator("MP_calcPixelDeNoiseMinMax", src, dst, p) != 0)
        dst.pixels.assign(dst.pixels.size(), 1);
    return dst;
}

CPicture runBlur(const CPicture &src)
{
    CPicture dst = src;
    if (MP_MT_BlurUnsignedShort3BufferKernelSize(9, 3, dst.width, dst.height, dst.data(), dst.data(), 6, 6) != 0)
        dst.pixels.assign(dst.pixels.size(), 1);
    return dst;
}

CPicture runRotation(const CPicture &src)
{
    CPicture dst(src.width, src.height);
    if (MP_UI_RotateBuffer(src.width, src.height, src.data(), dst.data(), 0, 0.62f, 0.56f, 0.1f, 0.45f, 0.5f) != 0)
        dst.pixels.assign(dst.pixels.size(), 1);
    return dst;
}

// A texture effect holds the engine lock while it reads its slot, as the
// texture operators do; here it also fills the slot first, so that the
// result is known. Returns a checksum of what it read.
uint64_t runTextureEffect(unsigned seed)
{
    CEngineLocker lock;
    MP_UI_AllocTextureData(kTextureSlot, kTextureSide, kTextureSide, 3, 0);
    auto *texels = static_cast<unsigned char *>(MP_UI_GetTexturePointer(kTextureSlot));
    if (!texels)
        return 0;
    const size_t bytes = size_t{kTextureSide} * kTextureSide * 3;
    for (size_t i = 0; i < bytes; ++i)
        texels[i] = static_cast<unsigned char>((i * 31u + seed) >> 3);
    uint64_t sum = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (size_t i = 0; i < bytes; ++i)
            sum = sum * 1099511628211u + texels[i];
    return sum;
}

class EngineLock : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MP_RegisterEngineOperators(); }
    void TearDown() override
    {
        MP_UI_Release();
        MP_calcmode = m_calcMode; // the manager records the mode of its last run
        MP_UI_SetShowExecuteKernelOutput(m_showOutput);
    }

    testsupport::COperatorStateGuard m_state;
    int m_calcMode = MP_calcmode;
    int m_showOutput = MP_UI_GetShowExecuteKernelOutput();
};

TEST_F(EngineLock, OperationsFromSeveralThreadsMatchSerialRunsWhileBuffersAreReleased)
{
    MP_UI_SetIdealThreadCount(3);
    MP_UI_SetShowExecuteKernelOutput(0);
    OpenCLManager::getInstance(); // created once, before any thread asks for it

    const CPicture photo = testsupport::PhotoLikePicture(kWidth, kHeight);
    const CPicture noise = testsupport::NoisePicture(kWidth, kHeight, 7);
    const CPicture expectedMinMax = runMinMax(photo);
    const CPicture expectedBlur = runBlur(noise);
    const CPicture expectedRotation = runRotation(photo);
    const uint64_t expectedTexture = runTextureEffect(5);
    ASSERT_NE(expectedMinMax, photo);
    ASSERT_NE(expectedBlur, noise);
    ASSERT_NE(expectedRotation, photo);
    MP_UI_Release();

    const int violationsBefore = CKernelThreads::GuardViolations();
    constexpr int kWorkers = 4;
    constexpr int kReleasers = 3;
    std::atomic<int> mismatches[kWorkers] = {};
    std::atomic<int> running{kWorkers};
    std::atomic<int> releases{0};
    std::latch start(kWorkers + kReleasers);
    std::vector<std::thread> threads;
    threads.reserve(kWorkers + kReleasers);

    auto worker = [&](int index, auto round) {
        threads.emplace_back([&, index, round] {
            start.arrive_and_wait();
            for (int i = 0; i < kRounds; ++i)
                if (!round())
                    mismatches[index].fetch_add(1);
            running.fetch_sub(1);
        });
    };
    worker(0, [&] { return runMinMax(photo) == expectedMinMax; });
    worker(1, [&] { return runBlur(noise) == expectedBlur; });
    worker(2, [&] { return runRotation(photo) == expectedRotation; });
    worker(3, [&] { return runTextureEffect(5) == expectedTexture; });

    // Each buffer has its own releaser, so that one waiting for a running
    // operation does not hold back the others.
    auto releaser = [&](auto release) {
        threads.emplace_back([&, release] {
            start.arrive_and_wait();
            for (int i = 0; running.load() > 0; ++i) {
                release(i);
                releases.fetch_add(1);
                std::this_thread::yield();
            }
        });
    };
    releaser([](int) { MP_ClearBuffer(); });
    releaser([](int) { MP_geometryFreeBuffers(); });
    releaser([](int i) {
        if (i % 8 == 7)
            MP_UI_Release();
        else if (i % 2)
            MP_UI_FreeTexturesData();
        else
            MP_UI_FreeTextureData(kTextureSlot);
    });
    for (std::thread &t : threads)
        t.join();

    EXPECT_EQ(mismatches[0].load(), 0) << "operator through the OpenCL manager";
    EXPECT_EQ(mismatches[1].load(), 0) << "threaded blur";
    EXPECT_EQ(mismatches[2].load(), 0) << "rotation";
    EXPECT_EQ(mismatches[3].load(), 0) << "texture effect";
    EXPECT_EQ(CKernelThreads::GuardViolations(), violationsBefore);
    EXPECT_GT(releases.load(), 0);
}

} // namespace
