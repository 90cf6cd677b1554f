/*
 * Aligns a three-channel 16-bit picture to a reference by searching for the shift, rotation or
 * zoom at which the picture's byte bitmap equals the reference bitmap at the largest share of
 * sampled positions. The three entries run through runSearch: MP_AlignStart prepares the scratch,
 * a find callback scores candidates and writes the winner into scratch.copy, the copy is measured
 * again, and only an accepted copy overwrites the picture. Every transform maps an output position
 * to the position it is read from, in scoring and warping alike. A candidate must score strictly
 * higher to replace the best, so ties keep the earlier one.
 */
#include "engine/series/MP_calc_align.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_interpol.h"
#include "engine/series/MP_calc_alignsettings.h"
#include "engine/series/MP_calc_alignstart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr float kPi = 3.14159265358979f;

// Also serves as a row offset: pixelCount(width, y) is the index of the first pixel of row y. Both
// factors are widened before the multiplication, so a large picture does not overflow int.
size_t pixelCount(int width, int height) { return static_cast<size_t>(width) * static_cast<size_t>(height); }

// Distance between two samples along a side: side / samples, at least 1.
int sampleStep(int side, int samplesPerSide) { return std::max(1, samplesPerSide > 0 ? side / samplesPerSide : side); }

// Number of grid positions 0, step, 2 step, ... below length.
int sampleCount(int length, int step) { return length > 0 ? (length + step - 1) / step : 0; }

struct SSampleGrid
{
    // Both steps come from sampleStep and are at least 1, which the sampling loops need in order
    // to advance. The order of the two members matters, because the measures unpack them by
    // position.
    int columnStep;
    int rowStep;
};

// The sample grid of a rotation or zoom about (cx, cy): the denser setting
// applies when the centre is (practically) the middle.
SSampleGrid centredGrid(float cx, float cy, int width, int height, int atMiddle, int offMiddle)
{
    const bool middle = std::fabs(cx - width * 0.5f) <= 0.001f && std::fabs(cy - height * 0.5f) <= 0.001f;
    const int rate = middle ? atMiddle : offMiddle;
    // A side of 4000 at a rate of 200 gives a step of 20. A rate above the side gives step 1, and
    // a rate of 0 or less gives the whole side, which leaves a single sample.
    return SSampleGrid{sampleStep(width, rate), sampleStep(height, rate)};
}

// Centre candidate (kx, ky) of 2d + 1 per direction, both offsets of the
// offset sequence: the middle moved by kx / (d + 1) of half the width and
// likewise down.
void centreCandidate(int kx, int ky, int d, int width, int height, float &cx, float &cy)
{
    // Dividing by d + 1 keeps the candidates off the picture's edges. With d = 1 and width 1000
    // the offsets -1, 0 and 1 give 250, 500 and 750; with d = 0 only the middle is left.
    cx = width * 0.5f + static_cast<float>(kx) / static_cast<float>(d + 1) * width * 0.5f;
    cy = height * 0.5f + static_cast<float>(ky) / static_cast<float>(d + 1) * height * 0.5f;
}

// A position the bilinear samplers read: its truncation lies in 0..size - 1
// ((-1, 0) counts as 0). Written as float comparisons so that NaN never counts.
bool inside(float v, int size) { return v > -1.0f && v < static_cast<float>(size); }

// The pixel nearest to a mapped position, when it lies inside 0..size - 1.
// Rounding, not truncation: a truncated position reads on average half a
// pixel short, and the searches would then prefer a centre that makes up for
// it, leaving a bilinear warp half a pixel off.
bool nearest(float v, int size, int &index)
{
    // The condition is negated so that NaN is rejected too. For size 100, -0.4 is accepted as
    // pixel 0 and 99.4 as pixel 99, while 99.5 is refused; index then keeps its old value.
    if (!(v > -0.5f && v < static_cast<float>(size) - 0.5f))
        return false;
    // The sum is positive here, so truncating it rounds to the nearest pixel. The minimum catches
    // a float sum that rounds up to size itself.
    index = std::min(static_cast<int>(v + 0.5f), size - 1);
    return true;
}

// Each output is optional: a null pointer is skipped and the others are still written.
void setRegion(int *left, int *top, int *right, int *bottom, int l, int t, int r, int b)
{
    if (left)
        *left = l;
    if (top)
        *top = t;
    if (right)
        *right = r;
    if (bottom)
        *bottom = b;
}

// The frame every search shares: input checks, scratch, the common start,
// the transformed picture's measure, the acceptance and the timing line.
// find() searches with the picture's smoothed bitmap in scratch.bitmap and,
// when it has a candidate, writes the transformed picture into scratch.copy
// and returns true; accept() narrows the region once the copy is taken.
template <typename Find, typename Accept>
int runSearch(const char *timingLine, void *block, const uint16_t *second, uint16_t *picture, int width, int height,
              const uint8_t *reference, bool shiftTest, float *before, float *after, Find find, Accept accept)
{
    // This return comes before any output is written or timing line printed. The second picture is
    // only tested for null; the comparison itself uses the reference bitmap.
    if (!picture || !second || width < 1 || height < 1)
        return MP_ALIGN_NO_PICTURE;
    const double start = MP_UI_GetActualTime();
    float valueBefore = 0.0f;
    float valueAfter = 0.0f;

    // The search sits in a lambda called on the spot, so that each early return still reaches the
    // timing line below, and the scratch is destroyed before the time is taken.
    const int result = [&] {
        CAlignScratch scratch(block, width, height);
        const int started = MP_AlignStart(picture, width, height, reference, scratch, shiftTest, &valueBefore);
        // The starting value is handed out only for these two results; after any other start
        // result *before keeps what the caller had in it.
        if (started == MP_ALIGN_APPLIED || started == MP_ALIGN_ALREADY_ALIGNED) {
            if (before)
                *before = valueBefore;
        }
        // From MP_AlignStart, MP_ALIGN_APPLIED means that the search may go on, not that the
        // picture has changed. Any other code is passed straight to the caller.
        if (started != MP_ALIGN_APPLIED)
            return started;
        if (!find(scratch))
            return MP_ALIGN_NO_CHANGE;
        // The acceptance rests on a fresh measure of the finished copy, not on the sampled score
        // that chose the candidate. *after is written even if the copy is then rejected, but stays
        // untouched when find() had no candidate.
        valueAfter = MP_AlignMeasure(scratch.copy, width, height, reference, scratch);
        if (after)
            *after = valueAfter;
        if (!MP_AlignAccepts(valueBefore, valueAfter))
            return MP_ALIGN_NO_CHANGE;
        // The only write to the picture, at 6 bytes per pixel. The region is narrowed after it, so
        // a search that ends without a change leaves the picture and the region as they were
        // before the search.
        std::memcpy(picture, scratch.copy, pixelCount(width, height) * 3 * sizeof(uint16_t));
        accept();
        return MP_ALIGN_APPLIED;
    }();

    // Printed for unsuccessful searches as well, with 0 for a value that was never measured. The
    // format must take two values and then the elapsed time.
    if (MP_UI_GetShowExecuteKernelOutput())
        std::printf(timingLine, static_cast<double>(valueBefore), static_cast<double>(valueAfter),
                    MP_UI_CalcTimeDifference(start));
    return result;
}

// Visits the first `count` elements of the offset sequence in three phases:
// 0, then the negative offsets, then the positive ones, each in sequence
// order. A phase ends once `stopAfter` consecutive offsets left the best
// unchanged (bestVersion counts the changes of the best). visit() returns
// false to end the whole scan; scanPhases then returns false too.
template <typename Visit>
bool scanPhases(int count, int stopAfter, const int &bestVersion, Visit visit)
{
    for (int phase = 0; phase < 3; ++phase) {
        // The version starts at 0 and only grows, so -1 makes the first offset of a phase count as
        // a change. With stopAfter = 1 a phase therefore visits two offsets before it can end.
        int lastVersion = -1;
        int unchanged = 0;
        const int first = phase == 0 ? 0 : phase;   // 0 | 1, 3, 5, ... | 2, 4, 6, ...
        const int stride = phase == 0 ? count : 2; // the zero phase has one element
        for (int k = first; k < count; k += stride) {
            if (!visit(MP_AlignOffset(k)))
                return false;
            if (bestVersion == lastVersion) {
                if (++unchanged >= stopAfter)
                    break;
            } else {
                unchanged = 0;
                lastVersion = bestVersion;
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Shift

class CScrollSearch
{
public:
    // Keeps the two bitmap pointers without copying the data, so both must stay valid and
    // unchanged until run() has returned.
    CScrollSearch(const uint8_t *reference, const uint8_t *bitmap, int width, int height,
                  const SAlignScrollGrid &grid)
        : m_reference(reference), m_bitmap(bitmap), m_width(width), m_height(height), m_grid(grid)
    {
    }

    void run()
    {
        // Each limit applies to one phase, so a setting of 5 becomes 2: two offsets in a row
        // without a new best end that phase. The minimum of 1 keeps a small setting from becoming
        // 0.
        const int stopY = std::max(1, MP_align_scroll_equallinesy_stop / 2);
        const int stopX = std::max(1, MP_align_scroll_equallinesx_stop / 2);
        // Both levels watch the same version counter, so a vertical offset counts as unchanged
        // when none of its horizontal offsets improved the best. Once aligned() holds, the inner
        // scan returns false and that ends the outer one too.
        scanPhases(m_grid.offsets, stopY, m_version, [&](int dy) {
            return scanPhases(m_grid.offsets, stopX, m_version, [&](int dx) {
                evaluate(dx, dy);
                return !aligned();
            });
        });
    }

    int dx() const { return m_dx; }
    int dy() const { return m_dy; }

private:
    bool aligned() const
    {
        // The sample count starts at 1, so this is 0 rather than a division by zero while no
        // candidate has been taken.
        return static_cast<float>(m_bestMatches) / static_cast<float>(m_bestSamples) >=
               MP_def_pic_percentil_for_equal;
    }

    // Compares reference (x, y) with bitmap (x + dx, y + dy) over the grid of
    // the overlap; abandons the candidate as soon as it cannot beat the best.
    void evaluate(int dx, int dy)
    {
        // Limits x so that x and x + dx both lie in the picture. For width 100, dx = 10 compares
        // columns 0 to 89 and dx = -10 columns 10 to 99. A shift beyond the width leaves no
        // samples, and the candidate is dropped.
        const int x0 = std::max(0, -dx), x1 = std::min(m_width, m_width - dx);
        const int y0 = std::max(0, -dy), y1 = std::min(m_height, m_height - dy);
        const int columns = sampleCount(x1 - x0, m_grid.columnStep);
        const int rows = sampleCount(y1 - y0, m_grid.rowStep);
        const int64_t samples = static_cast<int64_t>(columns) * rows;
        if (samples == 0)
            return;
        // The matches this candidate needs to equal the best share. With a best of 900 out of 1000
        // and 800 samples that is 720, so the 81st mismatch ends it at the next row check. The
        // division rounds down, so no candidate that could still win is given up.
        const int64_t needed = samples * m_bestMatches / m_bestSamples;
        int64_t matches = 0;
        int64_t remaining = samples;
        for (int y = y0; y < y1; y += m_grid.rowStep) {
            const uint8_t *ref = m_reference + static_cast<size_t>(y) * m_width;
            const uint8_t *pic = m_bitmap + static_cast<size_t>(y + dy) * m_width;
            int rowMatches = 0;
            for (int x = x0; x < x1; x += m_grid.columnStep)
                rowMatches += ref[x] == pic[x + dx];
            matches += rowMatches;
            remaining -= columns;
            if (remaining + matches < needed)
                return;
        }
        // Exact comparison of the shares; a tie keeps the earlier candidate.
        if (matches * m_bestSamples > m_bestMatches * samples) {
            m_bestMatches = matches;
            m_bestSamples = samples;
            m_dx = dx;
            m_dy = dy;
            // Tells scanPhases that the best has changed, which restarts its count of unchanged
            // offsets.
            ++m_version;
        }
    }

    const uint8_t *m_reference;
    const uint8_t *m_bitmap;
    int m_width;
    int m_height;
    SAlignScrollGrid m_grid;
    // A best of 0 out of 1 means that the first candidate with a single match is taken, and that
    // no candidate is abandoned before then.
    int64_t m_bestMatches = 0;
    int64_t m_bestSamples = 1;
    // Stays at (0, 0) if no shift beats the unshifted picture; the caller reads that as having no
    // candidate.
    int m_dx = 0;
    int m_dy = 0;
    int m_version = 0;
};

// ---------------------------------------------------------------------------
// Rotation

// Rotation by an angle about a centre, and the way rows are traced through
// it: a row starts between the mapped left corners (0, 0) and (0, height) and
// advances by the mapped direction of the top edge.
struct SRotation
{
    SRotation(float angle, float centreX, float centreY, int w, int h)
        : cs(std::cos(angle)), sn(std::sin(angle)), cx(centreX), cy(centreY), width(w), height(h)
    {
        // The corners are mapped in the body because map() needs the cosine, sine and centre,
        // which are set by then.
        map(0.0f, 0.0f, topX, topY);
        map(0.0f, static_cast<float>(h), bottomX, bottomY);
    }

    void map(float x, float y, float &mx, float &my) const
    {
        // The centre maps to itself. A quarter turn (cosine 0, sine 1) about (50, 50) takes (100,
        // 50) to (50, 100).
        mx = cx + (x - cx) * cs - (y - cy) * sn;
        my = cy + (x - cx) * sn + (y - cy) * cs;
    }

    void rowStart(int y, float &x, float &yy) const
    {
        // Gives the same position as map(0, y), apart from rounding. Starting every row from the
        // corners keeps the rounding errors of the additions along one row out of the next. The
        // height must not be 0.
        const float f = static_cast<float>(y) / static_cast<float>(height);
        x = topX + (bottomX - topX) * f;
        yy = topY + (bottomY - topY) * f;
    }

    // The cosine and sine are also the step of the source position, in x and y, for one output
    // column to the right.
    float cs, sn, cx, cy;
    int width, height;
    float topX = 0, topY = 0, bottomX = 0, bottomY = 0;
};

// Keeps the highest score together with the transform and centre that gave it, so the four always
// belong to one candidate. An equal score, or NaN, changes nothing.
struct SBest
{
    float value;
    float transform; // angle or zoom
    float cx;
    float cy;

    void offer(float v, float t, float x, float y)
    {
        if (v > value)
            *this = SBest{v, t, x, y};
    }
};

// Writes the picture rotated into out, which holds the untransformed picture:
// where a mapped position falls outside, out keeps its pixel.
void rotatePicture(const uint16_t *picture, uint16_t *out, int width, int height, const SRotation &rotation,
                   int interpolate)
{
    // The source position is traced along each row by adding the cosine and sine per column. Both
    // must advance for skipped pixels as well, which is why they sit in the loop header, where
    // continue still runs them.
    for (int y = 0; y < height; ++y) {
        float px = 0.0f, py = 0.0f;
        rotation.rowStart(y, px, py);
        uint16_t *row = out + pixelCount(width, y) * 3;
        for (int x = 0; x < width; ++x, px += rotation.cs, py += rotation.sn) {
            if (interpolate >= 1) {
                if (inside(px, width) && inside(py, height))
                    MP_tex2D16intAlignToUShort(width, height, picture, row + 3 * x, px, py);
                continue;
            }
            int ix = 0, iy = 0;
            if (nearest(px, width, ix) && nearest(py, height, iy)) {
                const uint16_t *src = picture + (pixelCount(width, iy) + ix) * 3;
                std::copy(src, src + 3, row + 3 * x);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Zoom

void zoomPicture(const uint16_t *picture, uint16_t *out, int width, int height, float zoom, float cx, float cy,
                 int interpolate)
{
    // The source column read for output column 0. With width 1000, centre 500 and zoom 1.1 it is
    // -50, so a zoom above 1 shrinks the content and leaves a border that is read from outside the
    // picture.
    const float startX = cx + (0.0f - cx) * zoom;
    for (int y = 0; y < height; ++y) {
        const float my = cy + (static_cast<float>(y) - cy) * zoom;
        uint16_t *row = out + pixelCount(width, y) * 3;
        if (interpolate >= 1) {
            // The source row is the same for a whole output row, so one outside the picture skips
            // the row, which keeps its untransformed pixels.
            if (inside(my, height))
                MP_lineclip2D16intAlignToUShort(width, height, picture, row, startX, zoom, my);
            continue;
        }
        int iy = 0;
        if (!nearest(my, height, iy))
            continue;
        const uint16_t *srcRow = picture + pixelCount(width, iy) * 3;
        float px = startX;
        for (int x = 0, ix = 0; x < width; ++x, px += zoom) {
            if (!nearest(px, width, ix))
                continue;
            const uint16_t *src = srcRow + static_cast<size_t>(ix) * 3;
            std::copy(src, src + 3, row + 3 * x);
        }
    }
}

// The zoom measure without a column table: every mapped position computed on
// its own, no early stop.
float zoomCongruencePerSample(const uint8_t *reference, const uint8_t *bitmap, int width, int height, float zoom,
                              float cx, float cy, int columnStep, int rowStep)
{
    const float step = zoom * static_cast<float>(columnStep);
    int64_t compared = 0;
    int64_t matches = 0;
    for (int y = 0, iy = 0; y < height; y += rowStep) {
        if (!nearest(cy + (static_cast<float>(y) - cy) * zoom, height, iy))
            continue;
        const uint8_t *ref = reference + pixelCount(width, y);
        const uint8_t *pic = bitmap + pixelCount(width, iy);
        float mapped = cx + (0.0f - cx) * zoom;
        for (int x = 0, ix = 0; x < width; x += columnStep, mapped += step) {
            if (!nearest(mapped, width, ix))
                continue;
            // Only samples mapped inside are counted. The rotation measure differs: there a sample
            // mapped outside is a mismatch. If nothing lands inside, the result is 0.
            ++compared;
            matches += ref[x] == pic[ix];
        }
    }
    return compared > 0 ? static_cast<float>(matches) / static_cast<float>(compared) : 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// Derived numbers

SAlignScrollGrid MP_AlignScrollGrid(int width, int height, float radiusFactor)
{
    SAlignScrollGrid grid{};
    // The search radius is a share of the mean side. For 3000 x 2000 and a product of both factors
    // of 0.03125 it is 78.125, which gives a reach of 78 and 157 offsets. A negative radius leaves
    // only offset 0.
    const float radius = static_cast<float>(width + height) * 0.5f * MP_align_scroll_radius * radiusFactor;
    const int span = 2 * std::max(0, static_cast<int>(radius));
    grid.reach = span / 2;
    grid.offsets = span + 1;
    grid.columnStep = sampleStep(width, MP_align_scroll_abtastrate);
    grid.rowStep = sampleStep(height, MP_align_scroll_abtastrate);
    return grid;
}

// The more angle steps there are, the wider the coarse spacing: 20 steps give 3, so the coarse
// pass tries 3, 6, up to 18. A result of 1 tries every step and leaves nothing for the fine pass.
int MP_AlignRotateCoarseStep(int angleSteps)
{
    if (angleSteps < 4)
        return 1;
    if (angleSteps <= 15)
        return 2;
    if (angleSteps <= 48)
        return 3;
    if (angleSteps <= 120)
        return 4;
    return 5;
}

float MP_AlignRotateStepAngle(int step, int angleSteps, float maxAngle)
{
    if (angleSteps < 1)
        return 0.0f;
    // The squared share puts the steps closer together near 0. With 10 steps and a maximum of 5
    // degrees, step 5 is 1.25 degrees and step 10 is 5, returned in radians. Squaring loses the
    // sign, so the caller applies it.
    const float share = static_cast<float>(step) / static_cast<float>(angleSteps);
    return share * share * maxAngle / 180.0f * kPi;
}

// ---------------------------------------------------------------------------
// Shift

int MP_UI_buildAlignmentScroll(void *scratch, const uint16_t *second, uint16_t *picture, int width, int height,
                               float *before, float /*quality*/, float radiusFactor, float *after, int *left,
                               int *top, int *right, int *bottom, const uint8_t *reference)
{
    // Set before any check, so every failing return reports the whole picture as the region.
    setRegion(left, top, right, bottom, 0, 0, width, height);
    // Set by the find callback and read by the accept callback, which runs only after a find that
    // succeeded. The region is the picture's frame moved by (-dx, -dy) and is not clipped: dx = 10
    // at width 100 gives -10 to 90.
    int dx = 0, dy = 0;
    return runSearch(
        "AlignScroll %f -> %f | Time:%9.2f ms \r\n", scratch, second, picture, width, height, reference, true, before,
        after,
        [&](CAlignScratch &work) {
            CScrollSearch search(reference, work.bitmap, width, height,
                                 MP_AlignScrollGrid(width, height, radiusFactor));
            search.run();
            dx = search.dx();
            dy = search.dy();
            if (dx == 0 && dy == 0)
                return false;
            for (int y = 0; y < height; ++y) {
                // Output pixels whose source would lie outside repeat the nearest edge pixel, so
                // the copy is filled completely.
                const int sy = std::clamp(y + dy, 0, height - 1);
                const uint16_t *src = picture + pixelCount(width, sy) * 3;
                uint16_t *dst = work.copy + pixelCount(width, y) * 3;
                for (int x = 0; x < width; ++x) {
                    const int sx = std::clamp(x + dx, 0, width - 1);
                    std::copy(src + 3 * sx, src + 3 * sx + 3, dst + 3 * x);
                }
            }
            return true;
        },
        [&] { setRegion(left, top, right, bottom, -dx, -dy, width - dx, height - dy); });
}

// ---------------------------------------------------------------------------
// Rotation

float MP_buildAlignmentRotateSingle(void * /*scratch*/, const uint8_t *reference, const uint8_t *bitmap, int width,
                                    int height, float angle, float cx, float cy, float best)
{
    // 0 is the lowest score, so bad input never replaces a best candidate.
    if (!reference || !bitmap || width < 1 || height < 1)
        return 0.0f;
    const auto [columnStep, rowStep] =
        centredGrid(cx, cy, width, height, MP_align_rotate_abtastrateC, MP_align_rotate_abtastrate);
    const SRotation rotation(angle, cx, cy, width, height);
    const float stepX = rotation.cs * static_cast<float>(columnStep);
    const float stepY = rotation.sn * static_cast<float>(columnStep);

    // Every sample counts, also those mapped outside (as mismatches).
    const int64_t columns = sampleCount(width, columnStep);
    const int64_t samples = columns * sampleCount(height, rowStep);
    // The matches needed to reach best, rounded down. A best of 0 switches the early stop off, so
    // the caller gets the full share.
    const int64_t limit = best > 0.0f ? static_cast<int64_t>(static_cast<double>(samples) * best) : 0;
    // An upper bound for the samples still to come. It is tested before the row just counted is
    // subtracted and so lies two rows too high: with 1000 samples in rows of 100, the first test
    // uses 1100 where 900 remain. The stop can come late but never too early.
    int64_t toCome = samples + columns;
    int64_t matches = 0;
    for (int y = 0; y < height; y += rowStep) {
        float px = 0.0f, py = 0.0f;
        rotation.rowStart(y, px, py);
        const uint8_t *ref = reference + pixelCount(width, y);
        for (int x = 0, ix = 0, iy = 0; x < width; x += columnStep, px += stepX, py += stepY) {
            if (nearest(px, width, ix) && nearest(py, height, iy))
                matches += ref[x] == bitmap[pixelCount(width, iy) + ix];
        }
        if (best > 0.0f) {
            if (toCome + matches < limit)
                break;
            toCome -= columns;
        }
    }
    // Divides by all samples even after an early stop, so an abandoned candidate returns a share
    // below best and cannot win.
    return static_cast<float>(matches) / static_cast<float>(std::max<int64_t>(1, samples));
}

int MP_UI_buildAlignmentRotate(int /*pass*/, void *scratch, const uint16_t *second, uint16_t *picture, int width,
                               int height, float /*quality*/, float /*radius*/, float /*threshold*/, int interpolate,
                               float *before, float *after, int *left, int *top, int *right, int *bottom,
                               const uint8_t *reference)
{
    SBest best{};
    return runSearch(
        "AlignRotate %f -> %f | Time:%9.2f ms \r\n", scratch, second, picture, width, height, reference, false, before,
        after,
        [&](CAlignScratch &work) {
            const uint8_t *bitmap = work.bitmap;
            const float midX = width * 0.5f, midY = height * 0.5f;
            // The score of leaving the picture as it is, counted in full. It is the first best, so
            // a rotation has to beat it, and it is also the yardstick for giving up a sweep.
            const float identity =
                MP_buildAlignmentRotateSingle(nullptr, reference, bitmap, width, height, 0.0f, midX, midY, 0.0f);
            best = SBest{identity, 0.0f, midX, midY};

            const int steps = MP_align_rotate_anglesteps;
            const int coarse = MP_AlignRotateCoarseStep(steps);
            const int d = std::max(0, MP_align_rotate_centersteps);
            // Tries (2d + 1) squared centres with two sweeps each, so d = 1 gives 9 centres and 18
            // sweeps. The middle comes first and therefore wins ties.
            for (int j = 0; j < 2 * d + 1; ++j)
                for (int i = 0; i < 2 * d + 1; ++i) {
                    float cx = 0.0f, cy = 0.0f;
                    centreCandidate(MP_AlignOffset(i), MP_AlignOffset(j), d, width, height, cx, cy);
                    for (const float sign : {-1.0f, 1.0f}) {
                        auto angleOf = [&](int step) {
                            return sign * MP_AlignRotateStepAngle(step, steps, MP_align_rotate_maxangle);
                        };
                        // Coarse pass: remembers the step of this sweep's best
                        // and gives up on a falling run far below the identity.
                        float mark = identity;
                        float previous = identity;
                        // Stays 0 if no coarse step rises above the identity. The fine pass then
                        // tries the small angles below the first coarse step.
                        int bestStep = 0;
                        int falling = 0;
                        for (int s = coarse; s <= steps; s += coarse) {
                            const float angle = angleOf(s);
                            const float v = MP_buildAlignmentRotateSingle(nullptr, reference, bitmap, width, height,
                                                                          angle, cx, cy, best.value);
                            best.offer(v, angle, cx, cy);
                            if (v > mark) {
                                mark = best.value;
                                bestStep = s;
                            }
                            falling = v < previous ? falling + 1 : 0;
                            previous = v;
                            // Needs three falls in a row and a score under 95 % of the identity's:
                            // with an identity of 0.80 the sweep ends only below 0.76. A short dip
                            // near the start does not end it.
                            if (falling > 2 && v < 0.95f * identity)
                                break;
                        }
                        // Fine pass: the steps between the coarse ones around
                        // the sweep's best.
                        for (int s = std::max(1, bestStep - (coarse - 1));
                             s <= std::min(steps, bestStep + coarse - 1); ++s) {
                            // Multiples of the coarse step have been covered by the coarse pass.
                            // With a spacing of 3 and a best step of 6, this pass scores 4, 5, 7
                            // and 8.
                            if (s % coarse == 0)
                                continue;
                            const float angle = angleOf(s);
                            best.offer(MP_buildAlignmentRotateSingle(nullptr, reference, bitmap, width, height, angle,
                                                                     cx, cy, best.value),
                                       angle, cx, cy);
                        }
                    }
                }

            // An angle of up to 0.0001 degrees counts as no rotation; that includes the identity
            // still being the best.
            if (std::fabs(best.transform * 180.0f / kPi) <= 0.0001f)
                return false;
            // The copy has to hold the picture first, because rotatePicture writes only the pixels
            // whose source lies inside.
            std::memcpy(work.copy, picture, pixelCount(width, height) * 3 * sizeof(uint16_t));
            rotatePicture(picture, work.copy, width, height, SRotation(best.transform, best.cx, best.cy, width, height),
                          interpolate);
            return true;
        },
        [&] {
            // The valid region from the mapped corners.
            const SRotation rotation(best.transform, best.cx, best.cy, width, height);
            const float w = static_cast<float>(width), h = static_cast<float>(height);
            float x00, y00, x0h, y0h, xw0, yw0, xwh, ywh;
            rotation.map(0.0f, 0.0f, x00, y00);
            rotation.map(0.0f, h, x0h, y0h);
            rotation.map(w, 0.0f, xw0, yw0);
            rotation.map(w, h, xwh, ywh);
            // Takes the inner one of the two mapped corners on each side, and the picture's own
            // edge where that lies outside. About the middle of 1000 x 1000 with a sine of 0.02,
            // the left corners map to about 10 and -10 and the right ones to 1010 and 990, giving
            // roughly 10 to 990.
            const float l = std::max(x00, x0h), r = std::min(xw0, xwh);
            const float t = std::max(y00, yw0), b = std::min(y0h, ywh);
            setRegion(left, top, right, bottom, l > 0.0f ? static_cast<int>(l) : 0,
                      t > 0.0f ? static_cast<int>(t) : 0, r < w ? static_cast<int>(r) : width,
                      b < h ? static_cast<int>(b) : height);
        });
}

// ---------------------------------------------------------------------------
// Zoom

float MP_buildAlignmentZoomSingle(int *columns, const uint8_t *reference, const uint8_t *bitmap, int width,
                                  int height, float zoom, float cx, float cy, float best)
{
    if (!reference || !bitmap || width < 1 || height < 1)
        return 0.0f;
    const auto [columnStep, rowStep] =
        centredGrid(cx, cy, width, height, MP_align_zoom_abtastrateC, MP_align_zoom_abtastrate);
    // The table takes one entry per sampled column, so a width below its size cannot overrun it.
    // The caller must supply MP_ALIGN_ZOOM_COLUMNS entries.
    if (!columns || width >= MP_ALIGN_ZOOM_COLUMNS || height >= MP_ALIGN_ZOOM_COLUMNS)
        return zoomCongruencePerSample(reference, bitmap, width, height, zoom, cx, cy, columnStep, rowStep);

    // The run of sampled columns mapped inside: reference column first + i x
    // step compares with mapped column columns[i].
    const float step = zoom * static_cast<float>(columnStep);
    float mapped = cx + (0.0f - cx) * zoom;
    int first = -1;
    int run = 0;
    for (int x = 0, ix = 0; x < width; x += columnStep, mapped += step) {
        if (!nearest(mapped, width, ix)) {
            // Relies on a positive zoom, with which mapped grows from left to right: a refused
            // position above 0 lies past the right edge, and so do all later ones.
            if (mapped > 0.0f)
                break; // right of the picture: the run has ended
            continue;  // left of the picture
        }
        // For width 100, centre 50, zoom 1.2 and step 10, column 0 maps to -10 and is skipped.
        // Column 10 maps to 2, so first is 10 and columns[0] is 2.
        if (first < 0)
            first = x;
        columns[run++] = ix;
    }

    int64_t total = 0;
    for (int y = 0, iy = 0; y < height; y += rowStep)
        if (nearest(cy + (static_cast<float>(y) - cy) * zoom, height, iy))
            total += run;
    // Also covers a run of 0, where first is still -1 and must not be used as an offset.
    if (total == 0)
        return 0.0f;

    // The most mismatches a candidate may have and still reach best: with best 0.75 and 1000
    // samples it is 250, and the 251st ends the scan after its row. The result divides by the full
    // total, so it then lies below best.
    const int64_t allowed =
        best > 0.0f ? static_cast<int64_t>((1.0f - best) * static_cast<float>(total)) : total;
    int64_t matches = 0;
    int64_t mismatches = 0;
    for (int y = 0, iy = 0; y < height && mismatches <= allowed; y += rowStep) {
        if (!nearest(cy + (static_cast<float>(y) - cy) * zoom, height, iy))
            continue;
        const uint8_t *ref = reference + pixelCount(width, y) + first;
        const uint8_t *pic = bitmap + pixelCount(width, iy);
        int rowMatches = 0;
        for (int i = 0; i < run; ++i)
            rowMatches += ref[static_cast<size_t>(i) * columnStep] == pic[columns[i]];
        matches += rowMatches;
        mismatches += run - rowMatches;
    }
    return static_cast<float>(matches) / static_cast<float>(total);
}

int MP_UI_buildAlignmentZoom(int /*pass*/, void *scratch, const uint16_t *second, uint16_t *picture, int width,
                             int height, float /*quality*/, float /*radius*/, int interpolate, float *before,
                             float *after, int *left, int *top, int *right, int *bottom, const uint8_t *reference)
{
    // Filled by the find callback and read again by the accept callback for the region.
    SBest best{};
    return runSearch(
        "AlignZoom   %f -> %f | Time:%9.2f ms \r\n", scratch, second, picture, width, height, reference, false, before,
        after,
        [&](CAlignScratch &work) {
            // The column table belongs to this call alone.
            std::unique_ptr<int, decltype(&std::free)> table(
                static_cast<int *>(MP_Malloc(MP_ALIGN_ZOOM_COLUMNS * sizeof(int))), &std::free);
            int *columns = table.get(); // null: the slower measure without the table
            const uint8_t *bitmap = work.bitmap;
            const float midX = width * 0.5f, midY = height * 0.5f;
            best = SBest{MP_buildAlignmentZoomSingle(columns, reference, bitmap, width, height, 1.0f, midX, midY, 0.0f),
                         1.0f, midX, midY};

            // At least 1, because it divides both the coarse and the fine spacing.
            const int steps = std::max(1, MP_align_zoom_steps);
            const float unit = MP_align_zoom_percent / static_cast<float>(steps);
            const int d = std::max(0, MP_align_zoom_centersteps);
            for (int j = 0; j < 2 * d + 1; ++j)
                for (int i = 0; i < 2 * d + 1; ++i) {
                    float cx = 0.0f, cy = 0.0f;
                    centreCandidate(MP_AlignOffset(i), MP_AlignOffset(j), d, width, height, cx, cy);
                    // Starts at 1 because offset 0 is zoom 1, which was scored above and is the
                    // same picture for every centre.
                    for (int k = 1; k < 2 * steps + 1; ++k) {
                        const float zoom = 1.0f - static_cast<float>(MP_AlignOffset(k)) * unit;
                        best.offer(
                            MP_buildAlignmentZoomSingle(columns, reference, bitmap, width, height, zoom, cx, cy,
                                                        best.value),
                            zoom, cx, cy);
                    }
                }

            // Fine pass about the best centre, between the coarse zooms.
            const float coarseZoom = best.transform;
            // Starts from the fixed coarseZoom, because offer() may change best.transform during
            // the loop. With 4 steps and a unit of 0.01 the fine spacing is 0.0025 and reaches
            // 0.0075 to either side, short of the neighbouring coarse zooms. One step leaves
            // nothing to refine.
            for (int k = 1; k < 2 * steps - 1; ++k) {
                const float zoom = coarseZoom - static_cast<float>(MP_AlignOffset(k)) * unit / static_cast<float>(steps);
                best.offer(MP_buildAlignmentZoomSingle(columns, reference, bitmap, width, height, zoom, best.cx, best.cy,
                                                       best.value),
                           zoom, best.cx, best.cy);
            }

            if (std::fabs(best.transform - 1.0f) <= 0.0001f)
                return false;
            // Positions mapped outside keep the untransformed pixel.
            std::memcpy(work.copy, picture, pixelCount(width, height) * 3 * sizeof(uint16_t));
            zoomPicture(picture, work.copy, width, height, best.transform, best.cx, best.cy, interpolate);
            return true;
        },
        [&] {
            const float z = best.transform;
            // With a zoom of 1 or less the positions are drawn towards the centre and no border
            // arises, so the caller's region values stay untouched.
            if (z <= 1.0f)
                return;
            // With width 1000, centre 500 and zoom 1.1 the region runs from 50 to 950. The exact
            // border would be about 45.5 wide, so the region stays within the pixels that were
            // really mapped.
            setRegion(left, top, right, bottom, static_cast<int>(best.cx * (z - 1.0f)),
                      static_cast<int>(best.cy * (z - 1.0f)),
                      width - static_cast<int>((static_cast<float>(width) - best.cx) * (z - 1.0f)),
                      height - static_cast<int>((static_cast<float>(height) - best.cy) * (z - 1.0f)));
        });
}
