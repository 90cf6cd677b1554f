// The device road's plumbing with the tests' own kernels: whole pictures,
// passes, stripes, chains of calls, failures and cancelling.

#include "tests/engine/device/devicetest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using devicetest::CDeviceStateGuard;
using devicetest::kIncrement;
using devicetest::kPattern;

// Drives the device road with two small test kernels and checks how the host splits, chains,
// cancels and recovers a run. The fixture replaces the enqueue function in the entry table with a
// recorder that notes each pass, forwards it and can make one fail or ask for a cancel. The
// pattern kernel's output can be worked out from position and source, and the increment kernel
// adds 1 per call, so the tests can tell which passes ran on which picture. The manager and the
// recorder's variables outlive a test, which is why SetUp resets the recorder and the guard
// restores the table.
std::vector<uint16_t> PatternSource(unsigned width, unsigned height, uint16_t seed = 0)
{
    std::vector<uint16_t> picture(static_cast<size_t>(width) * height * 3);
    // The seed shifts the whole pattern: i = 200 gives 6200 % 5000 = 1200 plus the seed. Values
    // stay far below 65535, so a few increments cannot wrap.
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<uint16_t>(seed + i * 31 % 5000);
    return picture;
}

// Where the pattern kernel's output differs from what it must be; -1 when
// nowhere.
long FirstPatternError(const std::vector<uint16_t> &out, const std::vector<uint16_t> &src, unsigned width,
                       unsigned height)
{
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            // Index of the pixel's first channel; the function returns i / 3, the pixel's number.
            // At width 64, pixel (2, 1) has i = 198 and is reported as 66. The third channel is
            // compared with the source plus 1, which also shows that the right source reached the
            // device.
            const size_t i = (static_cast<size_t>(y) * width + x) * 3;
            if (out[i] != devicetest::PatternValue(x, y, 0) || out[i + 1] != devicetest::PatternValue(x, y, 1)
                || out[i + 2] != static_cast<uint16_t>(src[i + 2] + 1))
                return static_cast<long>(i / 3);
        }
    return -1;
}

// The passes a run enqueues, recorded on their way to the device.
struct SPass
{
    // Offset, global size and the local width of one pass, in pixels; the local height is not
    // kept.
    size_t x, y, width, height, localWidth;
};
// Its size is also the count that the two limits below are compared with.
std::vector<SPass> g_passes;
decltype(OpenCLEntryPoints::clEnqueueNDRangeKernel) g_realEnqueue = nullptr;
int g_failAfter = -1;   // enqueues before one fails; -1 never
int g_cancelAfter = -1; // enqueues before a cancel is requested; -1 never

// Must keep the signature and calling convention of the entry it replaces. It reads two elements
// of offset and global and one of local, so the host has to pass all three arrays.
cl_int CL_API_CALL RecordingEnqueue(cl_command_queue queue, cl_kernel kernel, cl_uint dimensions, const size_t *offset,
                                    const size_t *global, const size_t *local, cl_uint waits, const cl_event *waitList,
                                    cl_event *event)
{
    // Returns before recording, so g_passes holds only passes that were forwarded. Later enqueues
    // fail as well until g_failAfter is reset.
    if (g_failAfter >= 0 && static_cast<int>(g_passes.size()) >= g_failAfter)
        return CL_OUT_OF_RESOURCES;
    g_passes.push_back({offset[0], offset[1], global[0], global[1], local[0]});
    // The pass that reaches the limit is still forwarded. With a limit of 2 the second pass runs,
    // and the host has to notice the request before a third.
    if (g_cancelAfter >= 0 && static_cast<int>(g_passes.size()) >= g_cancelAfter)
        MP_UI_SetIsCalculatingCancelRequest(1);
    return g_realEnqueue(queue, kernel, dimensions, offset, global, local, waits, waitList, event);
}

class DeviceRuns : public testing::Test
{
protected:
    void SetUp() override
    {
        ACUTIX_REQUIRE_DEVICE();
        g_passes.clear();
        g_failAfter = -1;
        g_cancelAfter = -1;
        // The real function must be saved before the recorder takes its place. It also relies on
        // the guard having restored the table after the previous test; otherwise the recorder
        // would save itself and call itself without end.
        g_realEnqueue = openclEntryPoints().clEnqueueNDRangeKernel;
        openclEntryPoints().clEnqueueNDRangeKernel = RecordingEnqueue;
        MP_UI_SetShowExecuteKernelOutput(0);
    }

    // Runs with the timing line on and returns it.
    std::string timed(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                      MP_Params *p, int *result)
    {
        MP_UI_SetShowExecuteKernelOutput(1);
        // GoogleTest allows one capture of stdout at a time, so a caller must not have one open.
        testing::internal::CaptureStdout();
        *result = devicetest::RunOnDevice(name, width, height, src, dst, p);
        MP_UI_SetShowExecuteKernelOutput(0);
        return testing::internal::GetCapturedStdout();
    }

    CDeviceStateGuard m_guard; // restores the entry table too
};

TEST_F(DeviceRuns, WholePictureIsExact)
{
    const std::vector<uint16_t> src = PatternSource(64, 48);
    std::vector<uint16_t> dst(src.size(), 0);
    MP_Params p = devicetest::MakeRecord(64, 48);
    // Starts at -1 so that the 0 checked below can only come from the run.
    int result = -1;
    const std::string line = timed(kPattern, 64, 48, src.data(), dst.data(), &p, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(FirstPatternError(dst, src, 64, 48), -1);
    EXPECT_NE(line.find("MP_calcPixelTestPattern/OCL_CPU/komplett(250,500),Err:0"), std::string::npos) << line;
    // A single call outside a chain has to release its buffers itself.
    EXPECT_FALSE(OpenCLManager::getInstance()->hasPictureBuffers());
}

TEST_F(DeviceRuns, WidthOfAThousandRunsMainColumnsAndARightStripEachPixelOnce)
{
    constexpr unsigned kWidth = 1000, kHeight = 40;
    const std::vector<uint16_t> src = PatternSource(kWidth, kHeight);
    std::vector<uint16_t> dst(src.size(), 0);
    MP_Params p = devicetest::MakeRecord(kWidth, kHeight);
    ASSERT_EQ(devicetest::RunOnDevice(kPattern, kWidth, kHeight, src.data(), dst.data(), &p), 0);
    EXPECT_EQ(FirstPatternError(dst, src, kWidth, kHeight), -1);

    // Counts the writes to each pixel. Passes that overlap would write the same values twice,
    // which the finished picture cannot show.
    std::vector<int> writes(static_cast<size_t>(kWidth) * kHeight, 0);
    bool mainSeen = false, stripSeen = false;
    for (const SPass &pass : g_passes) {
        if (pass.x == 0) {
            // 768 is 3 x 256, the largest multiple of the local width within 1000. The other 232
            // columns do not fill a group of 256, so they run as a strip with a local width of
            // their own.
            EXPECT_EQ(pass.width, 768u);
            EXPECT_EQ(pass.localWidth, 256u);
            mainSeen = true;
        } else {
            EXPECT_EQ(pass.x, 768u);
            EXPECT_EQ(pass.width, 232u);
            EXPECT_EQ(pass.localWidth, 232u);
            stripSeen = true;
        }
        for (size_t y = pass.y; y < pass.y + pass.height; ++y)
            for (size_t x = pass.x; x < pass.x + pass.width; ++x)
                ++writes[y * kWidth + x];
    }
    EXPECT_TRUE(mainSeen && stripSeen);
    EXPECT_TRUE(std::all_of(writes.begin(), writes.end(), [](int n) { return n == 1; }));
}

TEST_F(DeviceRuns, SmallPixelPacksRunManyPassesWithTheSameResult)
{
    constexpr unsigned kWidth = 300, kHeight = 90;
    const std::vector<uint16_t> src = PatternSource(kWidth, kHeight);
    std::vector<uint16_t> dst(src.size(), 0);
    MP_Params p = devicetest::MakeRecord(kWidth, kHeight);
    // The pass limit is packs x this; an unknown kernel of reach 250 takes 48 packs.
    MP_UI_SetPixelPerKernelPack(16);
    ASSERT_EQ(devicetest::RunOnDevice(kPattern, kWidth, kHeight, src.data(), dst.data(), &p), 0);
    EXPECT_EQ(FirstPatternError(dst, src, kWidth, kHeight), -1);
    // With 16 x 48 = 768 pixels a pass, the 27000 pixels need at least 36 passes; the check asks
    // only for clearly more than one.
    EXPECT_GT(g_passes.size(), 10u);
    for (const SPass &pass : g_passes)
        EXPECT_LE(pass.width * pass.height, static_cast<size_t>(MP_UI_getMaxPixelPerKernel(kPattern, &p)));
}

TEST_F(DeviceRuns, PassLimitBelowTheWidthFallsBackToTheCpu)
{
    constexpr unsigned kWidth = 300, kHeight = 20;
    const std::vector<uint16_t> src = PatternSource(kWidth, kHeight);
    std::vector<uint16_t> dst(src.size(), 7);
    MP_Params p = devicetest::MakeRecord(kWidth, kHeight);
    MP_UI_SetPixelPerKernelPack(1); // 48 pixels a pass: not one row of 256
    int result = -1;
    const std::string line = timed(kPattern, kWidth, kHeight, src.data(), dst.data(), &p, &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(g_passes.empty());
    // The CPU road knows no such operator and leaves the destination alone.
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint16_t v) { return v == 7; }));
    // The leading slash matters: "/OCL_CPU/komplett" does not contain "/CPU/komplett", so a device
    // run cannot match. The result alone would not tell, as it is 0 on both roads.
    EXPECT_NE(line.find("/CPU/komplett"), std::string::npos) << line;
}

TEST_F(DeviceRuns, LoweredLimitRunsStripesWithTheirRowOffsets)
{
    // An unknown kernel reaches 500 rows (250 at quality 0.5): a limit that
    // holds a stripe of 2 x 500 + 500 rows but not the whole picture.
    constexpr unsigned kWidth = 40, kHeight = 2100;
    const std::vector<uint16_t> src = PatternSource(kWidth, kHeight);
    std::vector<uint16_t> whole(src.size(), 0), striped(src.size(), 0);
    MP_Params p = devicetest::MakeRecord(kWidth, kHeight);
    ASSERT_EQ(devicetest::RunOnDevice(kPattern, kWidth, kHeight, src.data(), whole.data(), &p), 0);
    EXPECT_EQ(FirstPatternError(whole, src, kWidth, kHeight), -1);

    // At 12 per pixel this holds 1600 rows, more than the 1500 of a stripe and fewer than the
    // picture's 2100. It is lowered only after the whole run, which must not be split.
    MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU, 12.0 * kWidth * 1600);
    int result = -1;
    const std::string line = timed(kPattern, kWidth, kHeight, src.data(), striped.data(), &p, &result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(line.find("/OCL_CPU/zerlegt"), std::string::npos) << line;
    // The pattern depends on y, so a stripe computed with a wrong row offset would differ here. At
    // 500 rows each the stripes start at 0, 500, 1000, 1500 and 2000, the last one with 100 rows.
    EXPECT_EQ(striped, whole);
    // Five stripes, the uploaded rows starting 250 rows above each stripe.
    EXPECT_EQ(p.y_offset, 2000 - 250);
}

TEST_F(DeviceRuns, ChainCarriesThePictureOnTheDeviceAndLeavesNoBuffers)
{
    constexpr unsigned kWidth = 50, kHeight = 30;
    const std::vector<uint16_t> src = PatternSource(kWidth, kHeight);
    std::vector<uint16_t> picture = src;
    MP_Params p = devicetest::MakeRecord(kWidth, kHeight);
    OpenCLManager *manager = OpenCLManager::getInstance();
    // The last two arguments mark the place in a chain: the first uploads the source, the second
    // reads the result back. A chain opens with true, false, goes on with false, false and closes
    // with false, true.
    ASSERT_EQ(devicetest::RunOnDevice(kIncrement, kWidth, kHeight, picture.data(), picture.data(), &p, true, false), 0);
    EXPECT_EQ(picture, src); // nothing read back yet
    EXPECT_TRUE(manager->hasDevicePicture());
    ASSERT_EQ(devicetest::RunOnDevice(kIncrement, kWidth, kHeight, picture.data(), picture.data(), &p, false, false), 0);
    EXPECT_EQ(picture, src);
    // Only this call writes to the host picture, which then shows all three increments at once.
    ASSERT_EQ(devicetest::RunOnDevice(kIncrement, kWidth, kHeight, picture.data(), picture.data(), &p, false, true), 0);
    for (size_t i = 0; i < src.size(); ++i)
        ASSERT_EQ(picture[i], static_cast<uint16_t>(src[i] + 3)) << i;
    EXPECT_FALSE(manager->hasPictureBuffers());
    EXPECT_FALSE(manager->hasDevicePicture());
}

TEST_F(DeviceRuns, FailureInTheMiddleOfAChainKeepsTheEarlierWork)
{
    constexpr unsigned kWidth = 50, kHeight = 30;
    const std::vector<uint16_t> src = PatternSource(kWidth, kHeight);
    std::vector<uint16_t> picture = src;
    MP_Params p = devicetest::MakeRecord(kWidth, kHeight);
    ASSERT_EQ(devicetest::RunOnDevice(kIncrement, kWidth, kHeight, picture.data(), picture.data(), &p, true, false), 0);
    // The second call's pass fails: its CPU fallback first gets the first
    // call's picture back, and the CPU road knows no such operator.
    g_failAfter = static_cast<int>(g_passes.size());
    testing::internal::CaptureStdout();
    // The call still returns 0 because the fallback took over; the failed pass shows only in the
    // printed error, where -5 is the recorder's CL_OUT_OF_RESOURCES.
    EXPECT_EQ(devicetest::RunOnDevice(kIncrement, kWidth, kHeight, picture.data(), picture.data(), &p, false, false), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR checkErr: clEnqueueNDRangeKernel (-5)"), std::string::npos) << out;
    // Has to be reset before the last call, whose pass would otherwise fail too.
    g_failAfter = -1;
    for (size_t i = 0; i < src.size(); ++i)
        ASSERT_EQ(picture[i], static_cast<uint16_t>(src[i] + 1)) << i;
    // The last call finds no picture on the device and uploads its source.
    ASSERT_EQ(devicetest::RunOnDevice(kIncrement, kWidth, kHeight, picture.data(), picture.data(), &p, false, true), 0);
    // Two increments, not three: the failed call added nothing, and the last one started from the
    // picture that was brought back.
    for (size_t i = 0; i < src.size(); ++i)
        ASSERT_EQ(picture[i], static_cast<uint16_t>(src[i] + 2)) << i;
    EXPECT_FALSE(OpenCLManager::getInstance()->hasPictureBuffers());
}

TEST_F(DeviceRuns, BuffersLeftBySmallerPictureDoNotBreakALargerOne)
{
    std::vector<uint16_t> small = PatternSource(700, 700);
    const std::vector<uint16_t> smallSource = small;
    MP_Params p = devicetest::MakeRecord(700, 700);
    // Leaves the chain open on purpose, so its result and its buffers, sized for 490000 pixels,
    // are still on the device when the picture of 720000 pixels arrives.
    ASSERT_EQ(devicetest::RunOnDevice(kIncrement, 700, 700, small.data(), small.data(), &p, true, false), 0);
    ASSERT_TRUE(OpenCLManager::getInstance()->hasPictureBuffers());

    // With false the call claims to continue a chain, but the picture on the device belongs to
    // another one, so its own source must be uploaded all the same. With true it opens a new chain
    // over the old buffers.
    for (bool upload : {false, true}) {
        constexpr unsigned kWidth = 900, kHeight = 800;
        // Another seed per turn, so a source left over from the first turn cannot pass for the
        // second one's.
        const std::vector<uint16_t> src = PatternSource(kWidth, kHeight, upload ? 3 : 5);
        std::vector<uint16_t> dst(src.size(), 0);
        MP_Params q = devicetest::MakeRecord(kWidth, kHeight);
        ASSERT_EQ(devicetest::RunOnDevice(kPattern, kWidth, kHeight, src.data(), dst.data(), &q, upload, true), 0);
        EXPECT_EQ(FirstPatternError(dst, src, kWidth, kHeight), -1) << upload;
        EXPECT_FALSE(OpenCLManager::getInstance()->hasPictureBuffers());
        // The 700 x 700 chain's picture went back to its own host picture.
        if (!upload) {
            for (size_t i = 0; i < small.size(); ++i)
                ASSERT_EQ(small[i], static_cast<uint16_t>(smallSource[i] + 1)) << i;
            // Opens the small chain again, so that the second turn also meets leftover buffers.
            ASSERT_EQ(devicetest::RunOnDevice(kIncrement, 700, 700, small.data(), small.data(), &p, true, false), 0);
        }
    }
}

TEST_F(DeviceRuns, CancelStopsThePassesAndLeavesTheDestination)
{
    constexpr unsigned kWidth = 300, kHeight = 90;
    const std::vector<uint16_t> src = PatternSource(kWidth, kHeight);
    std::vector<uint16_t> dst(src.size(), 9);
    MP_Params p = devicetest::MakeRecord(kWidth, kHeight);
    MP_UI_SetPixelPerKernelPack(16);
    g_cancelAfter = 2;
    EXPECT_EQ(devicetest::RunOnDevice(kPattern, kWidth, kHeight, src.data(), dst.data(), &p), 0);
    // The request is engine-wide and would stop later runs as well, so it is cleared before
    // anything else is checked.
    MP_UI_SetIsCalculatingCancelRequest(0);
    EXPECT_EQ(g_passes.size(), 2u);
    // A cancelled run also returns 0; that the marker value 9 survives shows nothing was read
    // back.
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint16_t v) { return v == 9; }));
    EXPECT_FALSE(OpenCLManager::getInstance()->hasPictureBuffers());
}

TEST_F(DeviceRuns, KernelMissingFromTheProgramGivesTheCpuRoadsResult)
{
    constexpr unsigned kWidth = 64, kHeight = 40;
    const std::vector<uint16_t> src = PatternSource(kWidth, kHeight);
    std::vector<uint16_t> viaDevice(src.size(), 0), onCpu(src.size(), 0);
    // The focus-stacking weights have no device kernel and are never
    // forced to the CPU.
    static const char kFocusWeights[] = "MP_calcPixelHDRfocusstacklin";
    // If the kernel were forced to the CPU, the device road would not try to create it and the
    // error expected below would not be printed.
    ASSERT_EQ(MP_UI_checkKernelForcesCPU(kFocusWeights), 0);
    MP_Params p = devicetest::MakeRecord(kWidth, kHeight);
    p.p[0][0] = 0.5f;
    MP_Params q = p;
    testing::internal::CaptureStdout();
    EXPECT_EQ(devicetest::RunOnDevice(kFocusWeights, kWidth, kHeight, src.data(), viaDevice.data(), &p), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // -46 is CL_INVALID_KERNEL_NAME: the program was built but has no kernel of this name.
    EXPECT_NE(out.find("ERROR checkErr: clCreateKernel (-46)"), std::string::npos) << out;
    EXPECT_EQ(devicetest::RunOnCpu(kFocusWeights, kWidth, kHeight, src.data(), onCpu.data(), &q), 0);
    EXPECT_EQ(viaDevice, onCpu);
}

} // namespace

namespace {

TEST_F(DeviceRuns, CancelledStripesLeaveTheDestination)
{
    constexpr unsigned kWidth = 40, kHeight = 2100;
    const std::vector<uint16_t> src = PatternSource(kWidth, kHeight);
    std::vector<uint16_t> dst(src.size(), 11);
    MP_Params p = devicetest::MakeRecord(kWidth, kHeight);
    MP_UI_SetMaxMemAllocSize(MP_CALCMODE_OPENCL_CPU, 12.0 * kWidth * 1600);
    // Five stripes need at least five passes, so the request comes while stripes are still to do.
    g_cancelAfter = 2;
    EXPECT_EQ(devicetest::RunOnDevice(kPattern, kWidth, kHeight, src.data(), dst.data(), &p), 0);
    MP_UI_SetIsCalculatingCancelRequest(0);
    // Rows of stripes that were already computed must not show up either: the destination gets the
    // whole picture or nothing.
    EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint16_t v) { return v == 11; }));
}

TEST_F(DeviceRuns, SkippedLastCallOfAChainStillReadsThePictureBack)
{
    constexpr unsigned kWidth = 50, kHeight = 30;
    const std::vector<uint16_t> src = PatternSource(kWidth, kHeight);
    std::vector<uint16_t> picture = src, result(src.size(), 0);
    MP_Params p = devicetest::MakeRecord(kWidth, kHeight);
    ASSERT_EQ(devicetest::RunOnDevice(kIncrement, kWidth, kHeight, picture.data(), picture.data(), &p, true, false), 0);
    // Sharpening with a cleared record changes nothing and is skipped; as
    // the chain's last call it must still deliver the chain's picture.
    MP_Params cleared = devicetest::MakeRecord(kWidth, kHeight);
    // Makes sure the call below really is skipped; otherwise the test would check an ordinary last
    // call.
    ASSERT_EQ(MP_UI_isKernelExecutionNeeded("MP_calcPixelSharpen", &cleared), 0);
    // Source and destination differ here, so the chain's picture has to arrive in this call's
    // destination, not in the host picture the chain began with.
    ASSERT_EQ(devicetest::RunOnDevice("MP_calcPixelSharpen", kWidth, kHeight, picture.data(), result.data(), &cleared,
                                      false, true),
              0);
    for (size_t i = 0; i < src.size(); ++i)
        ASSERT_EQ(result[i], static_cast<uint16_t>(src[i] + 1)) << i;
    EXPECT_FALSE(OpenCLManager::getInstance()->hasPictureBuffers());
}

} // namespace
