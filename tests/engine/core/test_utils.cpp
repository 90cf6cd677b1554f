#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calc_settings.h"
#include "tests/support/engineheld.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Random numbers

// The recurrence written out independently, on 64-bit values reduced by hand.
int referenceStep(int64_t *state)
{
    *state = (*state * 214013 + 2531011) & 0xFFFFFFFF;
    return static_cast<int>((*state >> 16) & 0x7FFF);
}

class RandomGenerator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_seed = MP_UI_GetRandomSeed();
        std::memcpy(m_streams, MP_arrayrandomseed, sizeof m_streams);
    }
    void TearDown() override
    {
        MP_UI_SetRandomSeed(m_seed);
        std::memcpy(MP_arrayrandomseed, m_streams, sizeof m_streams);
    }

private:
    int m_seed = 0;
    int m_streams[MP_MAX_RANDOM_STREAMS] = {};
};

// A skip of n steps lands where n single steps do, also across the period
// of 2^32 steps (a whole period is no step at all).
TEST_F(RandomGenerator, SkipLandsWhereTheStepsDo)
{
    for (const int seed : {0, 1, 305419896, -1, 0x7F3DCB49}) {
        int64_t state = static_cast<uint32_t>(seed);
        for (uint64_t n = 0; n <= 1000; ++n) {
            ASSERT_EQ(MP_RandomSkip(seed, n), static_cast<int>(static_cast<uint32_t>(state))) << seed << ", " << n;
            referenceStep(&state);
        }
        EXPECT_EQ(MP_RandomSkip(seed, uint64_t{1} << 32), seed);
        EXPECT_EQ(MP_RandomSkip(seed, (uint64_t{1} << 32) + 7), MP_RandomSkip(seed, 7));
        EXPECT_EQ(MP_RandomSkip(MP_RandomSkip(seed, 123456789), 987654321), MP_RandomSkip(seed, 1111111110));
    }
}

TEST_F(RandomGenerator, FirstDrawsFromKnownSeeds)
{
    struct Case
    {
        int seed;
        std::vector<int> draws;
    };
    const Case cases[] = {
        {0x7F3DCB49, {20039, 32453, 1130}}, // the engine's start seed
        {1, {41, 18467, 6334, 26500, 19169}}, // the published sequence of this recurrence
    };
    for (const Case &c : cases) {
        MP_UI_SetRandomSeed(c.seed);
        for (size_t i = 0; i < c.draws.size(); ++i)
            EXPECT_EQ(MP_rand(), c.draws[i]) << "seed " << c.seed << ", draw " << i;
    }
}

TEST_F(RandomGenerator, StateWrapsModulo32BitsForEverySeed)
{
    // -1 is 0xFFFFFFFF: 0xFFFFFFFF * 214013 + 2531011 = 2316998 (mod 2^32).
    MP_UI_SetRandomSeed(-1);
    EXPECT_EQ(MP_rand(), 2316998 >> 16);
    EXPECT_EQ(MP_UI_GetRandomSeed(), 2316998);

    const int seeds[] = {0, 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0x12345678};
    for (int seed : seeds) {
        MP_UI_SetRandomSeed(seed);
        int64_t reference = static_cast<uint32_t>(seed);
        for (int i = 0; i < 1000; ++i) {
            const int value = MP_rand();
            ASSERT_EQ(value, referenceStep(&reference)) << "seed " << seed << ", draw " << i;
            ASSERT_GE(value, 0);
            ASSERT_LE(value, 32767);
            ASSERT_EQ(MP_UI_GetRandomSeed(), static_cast<int>(static_cast<uint32_t>(reference)));
        }
    }
}

TEST_F(RandomGenerator, NewSeedIsTheNextDraw)
{
    MP_UI_SetRandomSeed(0x7F3DCB49);
    MP_UI_SetNewRandomSeed();
    EXPECT_EQ(MP_UI_GetRandomSeed(), 20039);
    int64_t reference = 20039;
    EXPECT_EQ(MP_rand(), referenceStep(&reference));
}

TEST_F(RandomGenerator, StreamsAreIndependentOfEachOtherAndOfTheMainSeed)
{
    MP_UI_SetRandomSeed(0x7F3DCB49);
    MP_UI_SetArrayRandomSeed(0, 0x7F3DCB49);
    MP_UI_SetArrayRandomSeed(1, 0x7F3DCB49);
    MP_UI_SetArrayRandomSeed(1023, 42);

    // Stream 0 gives the main generator's sequence for the same seed, however
    // draws from other streams are interleaved with it.
    EXPECT_EQ(MP_ArrayRand(0), 20039);
    EXPECT_EQ(MP_ArrayRand(1), 20039);
    EXPECT_EQ(MP_ArrayRand(1), 32453);
    MP_ArrayRand(1023);
    EXPECT_EQ(MP_ArrayRand(0), 32453);
    EXPECT_EQ(MP_ArrayRand(0), 1130);
    EXPECT_EQ(MP_ArrayRand(1), 1130);

    EXPECT_EQ(MP_UI_GetRandomSeed(), 0x7F3DCB49); // streams never touch the main state
    EXPECT_EQ(MP_rand(), 20039);
    EXPECT_EQ(MP_arrayrandomseed[0], MP_arrayrandomseed[1]);

    int64_t reference = 42;
    referenceStep(&reference);
    EXPECT_EQ(MP_ArrayRand(1023), referenceStep(&reference));
}

TEST_F(RandomGenerator, SeedingAStreamOutsideTheTableChangesNothing)
{
    MP_UI_SetArrayRandomSeed(0, 11);
    MP_UI_SetArrayRandomSeed(1023, 22);
    MP_UI_SetArrayRandomSeed(1024, 33);
    MP_UI_SetArrayRandomSeed(-1, 44);
    EXPECT_EQ(MP_arrayrandomseed[0], 11);
    EXPECT_EQ(MP_arrayrandomseed[1023], 22);
}

// ---------------------------------------------------------------------------
// Time

double millisecondsSinceClockStart(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

class UtilsTime : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = g_time; }
    void TearDown() override { g_time = m_saved; }

private:
    std::chrono::steady_clock::time_point m_saved;
};

TEST_F(UtilsTime, ActualTimeIsTheMonotonicClockInMilliseconds)
{
    const auto before = std::chrono::steady_clock::now();
    const double now = MP_UI_GetActualTime();
    const auto after = std::chrono::steady_clock::now();
    EXPECT_GE(now, millisecondsSinceClockStart(before));
    EXPECT_LE(now, millisecondsSinceClockStart(after));
}

TEST_F(UtilsTime, DifferencesNeverRunBackwards)
{
    const double start = MP_UI_GetActualTime();
    MP_UI_SetTime();
    double previousSince = 0.0;
    double previousStopwatch = 0.0;
    for (int i = 0; i < 1000; ++i) {
        const double since = MP_UI_CalcTimeDifference(start);
        const double stopwatch = MP_UI_GetTimeDifference();
        ASSERT_GE(since, previousSince);
        ASSERT_GE(stopwatch, previousStopwatch);
        previousSince = since;
        previousStopwatch = stopwatch;
    }
    EXPECT_GE(previousStopwatch, 0.0);
}

TEST_F(UtilsTime, StopwatchGrowsAcrossASleep)
{
    MP_UI_SetTime();
    const double beforeSleep = MP_UI_GetTimeDifference();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double afterSleep = MP_UI_GetTimeDifference();
    EXPECT_GT(afterSleep, beforeSleep);

    // Restarting the stopwatch brings the difference back down.
    MP_UI_SetTime();
    EXPECT_LT(MP_UI_GetTimeDifference(), afterSleep);
}

TEST_F(UtilsTime, StopwatchMeasuresFromSetTimeInMilliseconds)
{
    const auto beforeSet = std::chrono::steady_clock::now();
    MP_UI_SetTime();
    const auto afterSet = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto beforeRead = std::chrono::steady_clock::now();
    const double measured = MP_UI_GetTimeDifference();
    const auto afterRead = std::chrono::steady_clock::now();

    using Ms = std::chrono::duration<double, std::milli>;
    EXPECT_GE(measured, Ms(beforeRead - afterSet).count());
    EXPECT_LE(measured, Ms(afterRead - beforeSet).count());
}

// ---------------------------------------------------------------------------
// Disk space

TEST(UtilsDiskSpace, RootFileSystemReportsConsistentSizes)
{
    double total = 0.0, freeGiB = 0.0;
    MP_UI_GetDiskSpaceInformationInGB("/", &total, &freeGiB);
    EXPECT_GT(freeGiB, 0.0);
    EXPECT_GE(total, freeGiB);

    struct statvfs stats;
    ASSERT_EQ(statvfs("/", &stats), 0);
    const double expectedTotal = static_cast<double>(stats.f_frsize) * static_cast<double>(stats.f_blocks) / 1073741824.0;
    EXPECT_DOUBLE_EQ(total, expectedTotal);
}

TEST(UtilsDiskSpace, UnqueryablePathGivesMinusOneForBoth)
{
    const char *paths[] = {"/nonexistent-acutix-folder/sub", ""};
    for (const char *path : paths) {
        double total = 5.0, freeGiB = 5.0;
        MP_UI_GetDiskSpaceInformationInGB(path, &total, &freeGiB);
        EXPECT_EQ(total, -1.0) << "'" << path << "'";
        EXPECT_EQ(freeGiB, -1.0) << "'" << path << "'";
    }
    double total = 5.0, freeGiB = 5.0;
    MP_UI_GetDiskSpaceInformationInGB(nullptr, &total, &freeGiB);
    EXPECT_EQ(total, -1.0);
    EXPECT_EQ(freeGiB, -1.0);
}

TEST(UtilsDiskSpace, EitherOutputMayBeOmitted)
{
    double total = 0.0, freeGiB = 0.0;
    MP_UI_GetDiskSpaceInformationInGB("/", &total, nullptr);
    MP_UI_GetDiskSpaceInformationInGB("/", nullptr, &freeGiB);
    EXPECT_GT(total, 0.0);
    EXPECT_GT(freeGiB, 0.0);
}

// ---------------------------------------------------------------------------
// Memory probe

uint64_t s_fakeAvailable = 0;

uint64_t fakeAvailable()
{
    return s_fakeAvailable;
}

class UtilsMemoryProbe : public ::testing::Test
{
protected:
    void SetUp() override { MP_SetAvailableMemoryProbe(fakeAvailable); }
    void TearDown() override { MP_SetAvailableMemoryProbe(nullptr); }
};

struct ProbeCase
{
    unsigned w, h, c;
    uint64_t available;
    int expected;
};

constexpr uint64_t kReserve = 65536;
constexpr uint64_t kCopy = 1000ull * 1000ull * 6ull; // a 1000 x 1000 RGB48 picture
constexpr uint64_t kGiB = 1ull << 30;

TEST_F(UtilsMemoryProbe, LargestNumberOfCopiesThatFit)
{
    const ProbeCase cases[] = {
        {1000, 1000, 6, std::numeric_limits<uint64_t>::max(), 32}, // every trial fits
        {1000, 1000, 6, 32 * kCopy + kReserve, 32},
        {1000, 1000, 6, 32 * kCopy + kReserve - 1, 31},
        {1000, 1000, 6, 7 * kCopy + kReserve, 7},
        {1000, 1000, 6, 8 * kCopy + kReserve - 1, 7},
        {1000, 1000, 6, 2 * kCopy + kReserve, 2},
        {1000, 1000, 6, 2 * kCopy + kReserve - 1, 1}, // two copies do not fit
        {1000, 1000, 6, 0, 1},
        {1000, 1000, 6, kReserve - 1, 1},
        // 2^32-byte copies: a 32-bit product would be 0 and report 32.
        {65536, 65536, 1, 16 * kGiB, 3},
        // A copy larger than 2^64 bytes never fits.
        {4294967295u, 4294967295u, 4294967295u, std::numeric_limits<uint64_t>::max(), 1},
    };
    for (const ProbeCase &c : cases) {
        s_fakeAvailable = c.available;
        EXPECT_EQ(MP_UI_getPossibleThreadsFromMemorySize(c.w, c.h, c.c), c.expected)
            << c.w << " x " << c.h << " x " << c.c << " with " << c.available << " bytes";
    }
}

TEST_F(UtilsMemoryProbe, EmptyPicturesOnlyNeedTheReserve)
{
    s_fakeAvailable = kReserve;
    EXPECT_EQ(MP_UI_getPossibleThreadsFromMemorySize(0, 1000, 6), 32);
    EXPECT_EQ(MP_UI_getPossibleThreadsFromMemorySize(1000, 1000, 0), 32);
    s_fakeAvailable = kReserve - 1;
    EXPECT_EQ(MP_UI_getPossibleThreadsFromMemorySize(0, 0, 0), 1);
}

TEST(UtilsMemory, SystemReportsAvailableMemory)
{
    const uint64_t available = MP_GetAvailableMemory();
    EXPECT_GT(available, 0u);
    const int copies = MP_UI_getPossibleThreadsFromMemorySize(6000, 4000, 6);
    EXPECT_GE(copies, 1);
    EXPECT_LE(copies, 32);
    // A single byte per copy fits 32 times on any machine that runs tests.
    EXPECT_EQ(MP_UI_getPossibleThreadsFromMemorySize(1, 1, 1), 32);
}

// ---------------------------------------------------------------------------
// Scratch buffer

std::vector<size_t> s_scratchRequests;
size_t s_refuseFrom = std::numeric_limits<size_t>::max();

bool recordAndRefuseFrom(size_t bytes)
{
    s_scratchRequests.push_back(bytes);
    return bytes >= s_refuseFrom;
}

class ScratchBuffer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MP_ClearBuffer();
        s_scratchRequests.clear();
        s_refuseFrom = std::numeric_limits<size_t>::max();
        MP_SetAllocationRefusal(recordAndRefuseFrom);
    }
    void TearDown() override
    {
        MP_SetAllocationRefusal(nullptr);
        MP_ClearBuffer();
    }
};

TEST_F(ScratchBuffer, GrowsOnlyWhenARequestIsLarger)
{
    void *first = MP_UpdateBuffer(100);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MP_buffer, first);
    EXPECT_EQ(MP_buffer_size, 100u);
    std::memset(first, 0x5A, 100);

    EXPECT_EQ(MP_UpdateBuffer(50), first);
    EXPECT_EQ(MP_UpdateBuffer(100), first);
    EXPECT_EQ(MP_buffer_size, 100u);
    EXPECT_EQ(static_cast<unsigned char *>(first)[99], 0x5A); // content kept

    void *grown = MP_UpdateBuffer(200);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(MP_buffer, grown);
    EXPECT_EQ(MP_buffer_size, 200u);
    std::memset(grown, 0, 200);

    // One heap request for 100 and one for 200; the smaller ones reused it.
    EXPECT_EQ(s_scratchRequests, (std::vector<size_t>{100, 200}));
}

// A reservation brings the buffer to its size once, keeps it through the
// releases of the operators inside it, keeps it as it is for the next
// reservation of the same size, and leaves releasing to MP_ClearBuffer again
// when it ends.
TEST_F(ScratchBuffer, AReservationKeepsTheBufferUntilItEnds)
{
    constexpr size_t kSize = size_t{5} << 20; // more than one piece of the first touch
    ASSERT_NE(MP_UpdateBuffer(100), nullptr);
    ASSERT_TRUE(MP_ReserveBuffer(kSize));
    void *reserved = MP_buffer;
    EXPECT_EQ(MP_buffer_size, kSize);
    MP_ClearBuffer();
    EXPECT_EQ(MP_buffer, reserved);
    EXPECT_EQ(MP_UpdateBuffer(kSize / 2), reserved);
    MP_EndBufferReservation();

    ASSERT_TRUE(MP_ReserveBuffer(kSize));
    EXPECT_EQ(MP_buffer, reserved);
    MP_EndBufferReservation();
    MP_ClearBuffer();
    EXPECT_EQ(MP_buffer, nullptr);
    // Heap requests: the 100 bytes before, the reserved size once.
    EXPECT_EQ(s_scratchRequests, (std::vector<size_t>{100, kSize}));

    // A different size replaces the buffer, also a larger one.
    ASSERT_NE(MP_UpdateBuffer(3 * kSize), nullptr);
    ASSERT_TRUE(MP_ReserveBuffer(kSize));
    EXPECT_EQ(MP_buffer_size, kSize);
    MP_EndBufferReservation();
}

TEST_F(ScratchBuffer, ARefusedReservationHoldsNothing)
{
    s_refuseFrom = 1000;
    EXPECT_FALSE(MP_ReserveBuffer(5000));
    EXPECT_EQ(MP_buffer, nullptr);
    ASSERT_NE(MP_UpdateBuffer(100), nullptr);
    MP_ClearBuffer(); // no reservation holds it
    EXPECT_EQ(MP_buffer, nullptr);
    MP_EndBufferReservation();
}

TEST_F(ScratchBuffer, SizeZeroWithoutBufferGivesNull)
{
    EXPECT_EQ(MP_UpdateBuffer(0), nullptr);
    EXPECT_EQ(MP_buffer_size, 0u);
    EXPECT_TRUE(s_scratchRequests.empty());
}

TEST_F(ScratchBuffer, RequestAfterAFailureTriesAgain)
{
    s_refuseFrom = 1000;
    EXPECT_EQ(MP_UpdateBuffer(5000), nullptr);
    EXPECT_EQ(MP_buffer, nullptr);
    EXPECT_EQ(MP_buffer_size, 0u);

    void *buffer = MP_UpdateBuffer(100);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(MP_buffer_size, 100u);
    EXPECT_EQ(s_scratchRequests, (std::vector<size_t>{5000, 100}));
}

TEST_F(ScratchBuffer, FailedGrowthReleasesTheOldBuffer)
{
    ASSERT_NE(MP_UpdateBuffer(100), nullptr);
    s_refuseFrom = 1000;
    EXPECT_EQ(MP_UpdateBuffer(5000), nullptr);
    EXPECT_EQ(MP_buffer, nullptr);
    EXPECT_EQ(MP_buffer_size, 0u);

    // The old capacity is gone, so even a request it would have met allocates.
    ASSERT_NE(MP_UpdateBuffer(50), nullptr);
    EXPECT_EQ(MP_buffer_size, 50u);
    EXPECT_EQ(s_scratchRequests, (std::vector<size_t>{100, 5000, 50}));
}

TEST_F(ScratchBuffer, RequestBeyondTheAddressSpaceFailsCleanly)
{
    EXPECT_EQ(MP_UpdateBuffer(std::numeric_limits<size_t>::max()), nullptr);
    EXPECT_EQ(MP_buffer_size, 0u);
    ASSERT_NE(MP_UpdateBuffer(64), nullptr);
}

TEST_F(ScratchBuffer, LargeBuffersAreHugePageAligned)
{
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t size = kHugePage + 1;
    auto *buffer = static_cast<unsigned char *>(MP_UpdateBuffer(size));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer) % kHugePage, 0u);
    EXPECT_EQ(MP_buffer_size, size);
    buffer[0] = 1;
    buffer[size - 1] = 2;
    EXPECT_EQ(buffer[size - 1], 2);
}

TEST_F(ScratchBuffer, ClearReleasesAndTheNextRequestAllocates)
{
    ASSERT_NE(MP_UpdateBuffer(300), nullptr);
    MP_ClearBuffer();
    EXPECT_EQ(MP_buffer, nullptr);
    EXPECT_EQ(MP_buffer_size, 0u);
    MP_ClearBuffer(); // clearing twice is harmless

    ASSERT_NE(MP_UpdateBuffer(10), nullptr);
    EXPECT_EQ(MP_buffer_size, 10u);
    EXPECT_EQ(s_scratchRequests, (std::vector<size_t>{300, 10}));
}

// ---------------------------------------------------------------------------
// Working memory kept between runs

// A run after the first reuses the block; leases inside a lease (nested
// composites) each get a block of their own, also beyond the kept depths.
TEST(KeptWorkingMemory, LaterRunsReuseTheBlockAndNestedLeasesGetTheirOwn)
{
    MP_ReleaseKeptWorkingMemory();
    void *outer = nullptr;
    {
        std::vector<std::unique_ptr<CKeptWorkingMemory>> nested;
        for (int depth = 0; depth < 6; ++depth) {
            nested.push_back(std::make_unique<CKeptWorkingMemory>(1000));
            ASSERT_NE(nested.back()->Data(), nullptr);
            std::memset(nested.back()->Data(), depth, 1000);
        }
        for (int depth = 0; depth < 6; ++depth)
            EXPECT_EQ(static_cast<unsigned char *>(nested[depth]->Data())[999], depth) << "blocks overlap";
        outer = nested.front()->Data();
    }
    {
        CKeptWorkingMemory again(900);
        EXPECT_EQ(again.Data(), outer);
    }
    MP_ReleaseKeptWorkingMemory();
}

// A kept block does not pass a refusal by: the failure a test provokes on
// the first run happens on every run.
TEST(KeptWorkingMemory, EveryLeaseIsShownToTheRefusalHook)
{
    MP_ReleaseKeptWorkingMemory();
    s_scratchRequests.clear();
    s_refuseFrom = std::numeric_limits<size_t>::max();
    MP_SetAllocationRefusal(recordAndRefuseFrom);
    {
        CKeptWorkingMemory first(1000);
        EXPECT_NE(first.Data(), nullptr);
    }
    s_refuseFrom = 1000;
    {
        CKeptWorkingMemory refused(1000);
        EXPECT_EQ(refused.Data(), nullptr);
    }
    s_refuseFrom = std::numeric_limits<size_t>::max();
    {
        CKeptWorkingMemory granted(1000);
        EXPECT_NE(granted.Data(), nullptr);
    }
    MP_SetAllocationRefusal(nullptr);
    EXPECT_EQ(s_scratchRequests, (std::vector<size_t>{1000, 1000, 1000}));
    MP_ReleaseKeptWorkingMemory();
}

// The engine's release while a composite runs leaves its block to it.
TEST(KeptWorkingMemory, AReleaseDuringALeaseWaitsForItsEnd)
{
    CKeptWorkingMemory leased(4096);
    ASSERT_NE(leased.Data(), nullptr);
    MP_ReleaseKeptWorkingMemory();
    std::memset(leased.Data(), 7, 4096);
    EXPECT_EQ(static_cast<unsigned char *>(leased.Data())[4095], 7);
}

} // namespace

namespace {

// test(size, run) for sizes from none to several 2 MiB pieces, with the
// engine free and held by another thread's operation; run(operation) calls
// the operation and checks that it did not wait for that thread.
template <typename Test>
void ForSizesBesideAFreeAndABusyEngine(Test test)
{
    const int threads = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(4);
    const size_t sizes[] = {0, 1, 4095, (size_t{2} << 20) + 3, (size_t{5} << 20) + 77};
    for (const bool engineBusy : {false, true}) {
        for (const size_t size : sizes) {
            SCOPED_TRACE(testing::Message() << size << " bytes, engine " << (engineBusy ? "busy" : "free"));
            test(size, [engineBusy](const auto &operation) {
                std::optional<CEngineHeldElsewhere> engine;
                if (engineBusy)
                    engine.emplace();
                operation();
                if (engine) {
                    EXPECT_TRUE(engine->Release()) << "it waited for the other thread's operation";
                }
            });
        }
    }
    MP_UI_SetIdealThreadCount(threads);
}

// Fresh buffers are cleared on every core, also beside another thread's
// engine operation (on this thread then, never waiting for it), every byte
// and no byte more.
TEST(UtilsMemory, ZeroMemoryClearsEveryByteOnAnyThreadWithoutWaiting)
{
    ForSizesBesideAFreeAndABusyEngine([](size_t size, const auto &run) {
        std::vector<unsigned char> memory(size + 2, 0xAB);
        run([&] { MP_ZeroMemory(memory.data() + 1, size); });
        EXPECT_EQ(memory.front(), 0xAB);
        EXPECT_EQ(memory.back(), 0xAB);
        EXPECT_EQ(std::count(memory.begin() + 1, memory.end() - 1, 0), std::ptrdiff_t(size));
    });
}

// A copy in pieces on the pool: every byte where it belongs, the bytes
// beside the target untouched, whether the engine is free or busy.
TEST(UtilsMemory, CopyMemoryCopiesEveryByteOnAnyThreadWithoutWaiting)
{
    ForSizesBesideAFreeAndABusyEngine([](size_t size, const auto &run) {
        std::vector<unsigned char> source(size);
        for (size_t i = 0; i < size; ++i)
            source[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
        std::vector<unsigned char> target(size + 2, 0xAB);
        run([&] { MP_CopyMemory(target.data() + 1, source.data(), size); });
        EXPECT_EQ(target.front(), 0xAB);
        EXPECT_EQ(target.back(), 0xAB);
        EXPECT_TRUE(std::equal(source.begin(), source.end(), target.begin() + 1));
    });
}

// A cancel request keeps a stage's tasks from being queued; a clear or a
// copy is still whole, since what it fills is read as a whole afterwards.
TEST(UtilsMemory, ClearAndCopyAreWholeUnderACancelRequest)
{
    const int threads = MP_UI_GetIdealThreadCount();
    MP_UI_SetIdealThreadCount(4);
    const size_t size = (size_t{5} << 20) + 77;
    std::vector<unsigned char> source(size);
    for (size_t i = 0; i < size; ++i)
        source[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    std::vector<unsigned char> cleared(size, 0xAB);
    std::vector<unsigned char> copied(size, 0xAB);
    MP_UI_SetIsCalculatingCancelRequest(1);
    MP_ZeroMemory(cleared.data(), size);
    MP_CopyMemory(copied.data(), source.data(), size);
    MP_UI_SetIsCalculatingCancelRequest(0);
    MP_UI_SetIdealThreadCount(threads);
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), 0), std::ptrdiff_t(size));
    EXPECT_TRUE(copied == source);
}

} // namespace
