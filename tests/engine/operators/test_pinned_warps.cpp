// The exact output of the reduced warps that share the packed-row sampler
// beside those pinned in test_pinned_sizes.cpp: magnet, airbag and frame, and
// turns whose positions reach the last column and row (the sampler's clamped
// neighbours) on pictures wider than a few spans, with 1, 3 and 8 threads, in
// place and into a second picture. The checksums were taken before the
// sampler was changed.
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "tests/support/operatorkit.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pinnedwarps {

using namespace testsupport;

struct SSize
{
    int width;
    int height;
};

// One pixel, a column, a strip narrower than a vector, a picture wider than
// ten spans with few rows, and one whose width ends a span exactly.
constexpr SSize kSizes[] = {{1, 1}, {1, 7}, {5, 2}, {701, 9}, {128, 65}};
constexpr int kSizeCount = static_cast<int>(sizeof kSizes / sizeof kSizes[0]);
constexpr int kThreads[] = {1, 3, 8};

struct SPinnedCase
{
    const char *name;
    const char *kernel;
    void (*settings)(MP_Params *p);
    uint64_t checksum[kSizeCount];
};

void centre(MP_Params *p, int row, float x, float y)
{
    p->p[row][0] = x;
    p->p[row][1] = y;
}

void magnetPreset(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.8f;
    p->p[1][0] = 0.5f;
    centre(p, 3, 0.5f, 0.5f);
}

void airbagPreset(MP_Params *p)
{
    SetOperatorDefaults(p, 3);
    p->p[0][0] = 0.5f;
    p->p[1][0] = 0.3f;
    centre(p, 2, 0.5f, 0.5f);
}

void addFramePreset(MP_Params *p)
{
    SetOperatorDefaults(p, 2);
    p->p[0][0] = 0.8f;
    centre(p, 1, 0.5f, 0.5f);
}

// A turn of a fraction of a degree at zoom 1 about the upper left corner:
// most positions lie within a pixel of where they started, many on the last
// column or row, where the sampler's second neighbour is the first.
void rotateAtTheEdges(MP_Params *p)
{
    SetOperatorDefaults(p, 4);
    p->p[0][0] = 0.4995f;
    p->p[1][0] = 0.5f;
    p->p[2][0] = 0.0f;
    centre(p, 3, 0.0f, 0.0f);
}

// The same about the lower right corner.
void rotateAtTheFarEdges(MP_Params *p)
{
    rotateAtTheEdges(p);
    p->p[0][0] = 0.5005f;
    centre(p, 3, 1.0f, 1.0f);
}

const SPinnedCase kCases[] = {
    {"magnet preset", "MP_calcPixelMagnet", magnetPreset,
     {14841631806670552793ull, 6216885422040528333ull, 10363418513355511620ull,
      5902865257268003784ull, 11913344338804193713ull}},
    {"airbag preset", "MP_calcPixelAirbag", airbagPreset,
     {14841631806670552793ull, 5297502577558916820ull, 10931367264011486732ull,
      856586244387312824ull, 18267630241732409749ull}},
    {"frame preset", "MP_calcPixelAddFrame", addFramePreset,
     {15658191375538532279ull, 11003051734741329167ull, 12781878355440367110ull,
      9583085937995020829ull, 5547222315820782752ull}},
    {"rotate at the edges", "MP_calcPixelRotate", rotateAtTheEdges,
     {14841631806670552793ull, 16702468750461699073ull, 10922649359272146150ull,
      4946250467645208374ull, 4133592826242953870ull}},
    {"rotate at the far edges", "MP_calcPixelRotate", rotateAtTheFarEdges,
     {15658191375538532279ull, 11003051734741329167ull, 3503381554427093891ull,
      15240946147335871466ull, 3529487676125187932ull}},
};

class PinnedWarps : public COperatorTest
{
protected:
    static void SetUpTestSuite() { MP_UI_Init("", MP_UI_GetIdealThreadCount()); }
    void TearDown() override
    {
        MP_UI_SetIdealThreadCount(m_threads);
        COperatorTest::TearDown();
    }
    const int m_threads = MP_UI_GetIdealThreadCount();
};

TEST_F(PinnedWarps, EverySizeAndThreadCountGivesTheEarlierResult)
{
    for (const SPinnedCase &c : kCases) {
        for (int s = 0; s < kSizeCount; ++s) {
            const CPicture src = PhotoLikePicture(kSizes[s].width, kSizes[s].height);
            for (const int threads : kThreads) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << kSizes[s].width << " x " << kSizes[s].height
                                                << ", " << threads << " threads");
                MP_UI_SetIdealThreadCount(threads);
                c.settings(&m_params);
                CPicture dst(src.width, src.height);
                ASSERT_EQ(RunOperator(c.kernel, src, dst, m_params), 0);
                const uint64_t sum = PictureChecksum(dst);
                EXPECT_EQ(sum, c.checksum[s]);
                CPicture same = src;
                c.settings(&m_params);
                ASSERT_EQ(RunOperatorInPlace(c.kernel, same, m_params), 0);
                EXPECT_EQ(PictureChecksum(same), sum) << "in place";
            }
        }
    }
}

} // namespace pinnedwarps
