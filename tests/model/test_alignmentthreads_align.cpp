// The alignment kinds of the series job runner: the region every search
// starts from, a shift found and applied, and the chained searches of image
// stacking.

#include "engine/core/MP_calc_settings.h"
#include "engine/series/MP_calc_alignstart.h"
#include "engine/series/MP_calc_mtb.h"
#include "model/alignmentthreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// --- textured pictures for the alignment kinds -------------------------------

// A smooth random texture (value noise on a lattice of 12 pixels), the same
// for the same seed.
std::vector<uint16_t> Texture(int width, int height, unsigned seed)
{
    const int cell = 12;
    const int cols = width / cell + 2;
    const int rows = height / cell + 2;
    std::vector<double> lattice(static_cast<size_t>(cols) * rows);
    uint32_t state = seed * 2654435761u + 1u;
    for (double &v : lattice) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<double>((state >> 8) & 0xFFFF) / 65535.0;
    }
    std::vector<uint16_t> picture(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int ix = x / cell, iy = y / cell;
            const double tx = static_cast<double>(x % cell) / cell, ty = static_cast<double>(y % cell) / cell;
            auto at = [&](int i, int j) { return lattice[static_cast<size_t>(j) * cols + i]; };
            const double top = at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx;
            const double bottom = at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx;
            const auto v = static_cast<uint16_t>((top * (1 - ty) + bottom * ty) * 60000.0 + 2000.0);
            uint16_t *p = &picture[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = v;
            p[1] = static_cast<uint16_t>(v * 0.9);
            p[2] = static_cast<uint16_t>(v * 0.8);
        }
    return picture;
}

// The smoothed median-threshold bitmap the searches compare with.
std::vector<uint8_t> ReferenceBitmap(const std::vector<uint16_t> &picture, int width, int height)
{
    std::vector<uint8_t> bitmap(static_cast<size_t>(width) * height), scratch(bitmap.size());
    MP_convertToMTB(picture.data(), bitmap.data(), width, height, nullptr, nullptr, nullptr);
    MP_smoothMTB(2, width, height, bitmap.data(), scratch.data());
    return bitmap;
}

int CountOf(const std::string &text, const std::string &word)
{
    int count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

// Turns the engine's timing lines on while it lives and collects them.
class CTimingCapture
{
public:
    CTimingCapture() : m_saved(MP_UI_GetShowExecuteKernelOutput())
    {
        MP_UI_SetShowExecuteKernelOutput(1);
        std::fflush(stdout);
        testing::internal::CaptureStdout();
    }
    ~CTimingCapture()
    {
        if (!m_taken)
            Text();
    }
    std::string Text()
    {
        std::fflush(stdout);
        m_taken = true;
        MP_UI_SetShowExecuteKernelOutput(m_saved);
        return testing::internal::GetCapturedStdout();
    }

private:
    int m_saved;
    bool m_taken = false;
};
} // namespace

// ---------------------------------------------------------------------------
// Alignment kinds

class SeriesJobsAlignment : public ::testing::Test
{
protected:
    static constexpr int kWidth = 240;
    static constexpr int kHeight = 180;

    void SetUp() override
    {
        m_timing = MP_UI_GetShowExecuteKernelOutput();
        MP_UI_SetShowExecuteKernelOutput(0);
        m_scene = Texture(kWidth, kHeight, 1);
        m_reference = ReferenceBitmap(m_scene, kWidth, kHeight);
    }
    void TearDown() override { MP_UI_SetShowExecuteKernelOutput(m_timing); }

    // One job of a kind on picture against the scene, its region set to
    // values no search gives.
    CAlignmentThread *Queue(CAlignmentScheduler &scheduler, EAlignmentType kind, std::vector<uint16_t> &picture)
    {
        CAlignmentThread *job = scheduler.Enqueue(kind);
        job->m_pSource = m_scene.data();
        job->m_pDestination = picture.data();
        job->m_iWidth = kWidth;
        job->m_iHeight = kHeight;
        job->m_pReferenceBitmap = m_reference.data();
        job->m_fQuality = 1.0f;
        job->m_fRadius = 1.0f;
        job->m_fThreshold = 0.9f;
        job->m_iInterpolation = 1;
        job->m_iStep = 1;
        job->m_iX0 = job->m_iY0 = job->m_iX1 = job->m_iY1 = 777;
        return job;
    }

    int m_timing = 0;
    std::vector<uint16_t> m_scene;
    std::vector<uint8_t> m_reference;
};

TEST_F(SeriesJobsAlignment, SearchesStartFromTheWholePicture)
{
    // An unrelated picture: nothing to gain, so the region shows the preset.
    const std::vector<uint16_t> unrelated = Texture(kWidth, kHeight, 99);
    for (EAlignmentType kind : {eALIGN_SCROLL, eALIGN_ROTATE, eALIGN_ZOOM}) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::vector<uint16_t> picture = unrelated;
        CAlignmentScheduler scheduler;
        CAlignmentThread *job = Queue(scheduler, kind, picture);
        scheduler.Process();
        EXPECT_EQ(job->m_iResult, MP_ALIGN_NO_CHANGE);
        EXPECT_EQ((std::vector<int>{job->m_iX0, job->m_iY0, job->m_iX1, job->m_iY1}),
                  (std::vector<int>{0, 0, kWidth, kHeight}));
        EXPECT_LT(job->m_fCongruenceBefore, 0.99f);
        EXPECT_TRUE(picture == unrelated);
    }
}

TEST_F(SeriesJobsAlignment, ShiftJobAlignsAShiftedPicture)
{
    // The scene moved 4 pixels right and 3 down (edges repeated).
    std::vector<uint16_t> shifted(m_scene.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int sx = std::max(0, x - 4), sy = std::max(0, y - 3);
            std::copy_n(&m_scene[(static_cast<size_t>(sy) * kWidth + sx) * 3], 3,
                        &shifted[(static_cast<size_t>(y) * kWidth + x) * 3]);
        }
    CAlignmentScheduler scheduler;
    CAlignmentThread *job = Queue(scheduler, eALIGN_SCROLL, shifted);
    scheduler.Process();
    EXPECT_EQ(job->m_iResult, MP_ALIGN_APPLIED);
    EXPECT_GT(job->m_fCongruenceAfter, job->m_fCongruenceBefore);
    EXPECT_EQ((std::vector<int>{job->m_iX0, job->m_iY0, job->m_iX1, job->m_iY1}),
              (std::vector<int>{-4, -3, kWidth - 4, kHeight - 3}));
    // Away from the repeated edges the picture is the scene again.
    for (int y = 10; y < kHeight - 10; ++y)
        ASSERT_TRUE(std::equal(&shifted[(static_cast<size_t>(y) * kWidth + 10) * 3],
                               &shifted[(static_cast<size_t>(y) * kWidth + kWidth - 10) * 3],
                               &m_scene[(static_cast<size_t>(y) * kWidth + 10) * 3]))
            << "row " << y;
}

TEST_F(SeriesJobsAlignment, StackJobRepeatsTheShiftUntilItChangesNothing)
{
    struct SCase
    {
        const char *name;
        std::vector<uint16_t> picture;
        int shifts;
        int result;
    };
    const SCase cases[] = {
        // No shift improves an unrelated picture: one shift search only.
        {"unrelated", Texture(kWidth, kHeight, 99), 1, MP_ALIGN_NO_CHANGE},
        // The scene itself is already aligned, which does not stop the shift.
        {"identical", m_scene, 3, MP_ALIGN_ALREADY_ALIGNED},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> picture = c.picture;
        CAlignmentScheduler scheduler;
        CAlignmentThread *job = Queue(scheduler, eALIGN_STACK, picture);
        CTimingCapture timing;
        scheduler.Process();
        const std::string lines = timing.Text();
        EXPECT_EQ(CountOf(lines, "AlignScroll "), c.shifts) << lines;
        EXPECT_EQ(CountOf(lines, "AlignRotate "), 1) << lines;
        EXPECT_EQ(CountOf(lines, "AlignZoom "), 1) << lines;
        // Rotation before zoom, both after the shifts.
        EXPECT_LT(lines.rfind("AlignScroll "), lines.find("AlignRotate "));
        EXPECT_LT(lines.find("AlignRotate "), lines.find("AlignZoom "));
        EXPECT_EQ(job->m_iResult, c.result);
        EXPECT_EQ((std::vector<int>{job->m_iX0, job->m_iY0, job->m_iX1, job->m_iY1}),
                  (std::vector<int>{0, 0, kWidth, kHeight}));
        EXPECT_TRUE(picture == c.picture);
    }
}
