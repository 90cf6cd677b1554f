// The compare dock's views (compare view and luminance bar) and the
// region-shape editor's geometry view, declared in MP_calc_previewviews.h.

#include "engine/core/MP_calc_previewviews.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calc_viewfit.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr float kMarkHalfWidth = 0.045454547f; // 1/22: the band around lo and hi of marker mode 1

// Each channel must be within 0..255; a larger value would spill into its neighbour.
inline uint32_t Argb(uint32_t r, uint32_t g, uint32_t b) { return kOpaque | (r << 16) | (g << 8) | b; }
inline uint32_t Grey(uint32_t v) { return Argb(v, v, v); }

// Pictures are refused beyond this side, so that every index and product of
// the views fits in an int (the sampling positions stay exact in floats too).
constexpr int kMaxSide = 1 << 24;

// Float positions turned into view columns and rows: truncated, and held far
// outside any view (but well inside int) so that sums with view offsets stay
// defined for absurd or non-finite divider points.
inline int ViewPosition(int base, float offset)
{
    // The sum is formed in 64 bits, since the base plus an offset near the int limits could
    // overflow before the clamp is reached.
    constexpr int64_t kFar = int64_t{1} << 30;
    const int64_t v = static_cast<int64_t>(base) + MP_TruncToInt(offset);
    return static_cast<int>(v < -kFar ? -kFar : (v > kFar ? kFar : v));
}

bool ValidSizes(int viewWidth, int viewHeight, int width, int height)
{
    return viewWidth > 0 && viewHeight > 0 && width > 0 && height > 0 && viewWidth <= kMaxSide
        && viewHeight <= kMaxSide && width <= kMaxSide && height <= kMaxSide;
}

// Writes the four fractions of a fitted rectangle to the outputs given.
void WriteFractions(float l, float t, float r, float b, float *left, float *top, float *right, float *bottom)
{
    // Each output is optional; a null pointer is skipped.
    if (left)
        *left = l;
    if (top)
        *top = t;
    if (right)
        *right = r;
    if (bottom)
        *bottom = b;
}

// ---------------------------------------------------------------------------
// Compare view

struct SCompareBlock
{
    // All row tasks share this block and only read it; through target each writes its own view
    // rows, so the tasks need no lock among themselves. The pointers are borrowed and must outlive
    // the stage.
    uint32_t *target = nullptr;
    int viewWidth = 0;
    MP_ViewFit fit;
    int width = 0;  // picture size
    int height = 0;
    const uint16_t *first = nullptr;
    const uint16_t *second = nullptr;
    bool firstGamma = false;
    bool secondGamma = false;
    bool colour = false;
    const int *split = nullptr;   // per fitted row: first column of the second picture, left..right - 1
    const int *columns = nullptr; // per fitted column: source column
    const int *gamma = nullptr;   // display-gamma table
    const int *marks = nullptr;   // luminance mark flags
};

// Split column of view row y before the clamp to the fitted columns.
struct SDivider
{
    enum EKind { Vertical, Slanted, Horizontal };
    EKind kind = Horizontal;
    int upperRow = 0; // ry
    int vertical = 0; // split of the vertical divider
    float L = 0.0f;   // slanted: columns at the two points and the row factor
    float K = 0.0f;
    float f = 1.0f;
    int left = 0;
    int right = 0;

    // Columns left of the result show the first picture, the others the second. The result may lie
    // outside the fitted columns, so the caller clamps it.
    int SplitAt(int y) const
    {
        switch (kind) {
        case Vertical:
            return vertical;
        case Slanted: {
            // t is 0 at the upper point and runs on beyond both points, which extends the line
            // over the full height. With upperRow 10, f = 0.1, L = 100 and K = 200, row 15 gives t
            // = 0.5 and column 150.
            const float t = static_cast<float>(y - upperRow) * f;
            return MP_TruncToInt((1.0f - t) * L + t * K);
        }
        case Horizontal:
            break;
        }
        // After the caller's clamp to right - 1, a row above the divider shows the first picture
        // in all but its last column, and a row from the divider down shows the second throughout.
        return y < upperRow ? right : left;
    }
};

// Turns two points, given as fractions of the picture, into a divider in view pixels. The first
// point must be the upper one; the caller swaps them if needed.
SDivider MakeDivider(const MP_ViewFit &fit, float x0, float y0, float x1, float y1)
{
    SDivider d;
    d.left = fit.left;
    d.right = fit.right;
    // One less than the size, so that fraction 1 lands on the last column or row and not behind
    // it.
    const float IW = static_cast<float>(fit.Width() - 1);
    const float IH = static_cast<float>(fit.Height() - 1);
    d.upperRow = ViewPosition(fit.top, IH * y0);
    const float dy = std::fabs(y1 - y0);
    const float dx = std::fabs(x1 - x0);
    // The height difference decides first: points at most 0.01 apart in y give a horizontal
    // divider whatever their x, so two coinciding points do too.
    if (dy > 0.01f && dx <= 0.01f) {
        d.kind = SDivider::Vertical;
        d.vertical = ViewPosition(fit.left, IW * x0);
    } else if (dy > 0.01f) {
        d.kind = SDivider::Slanted;
        d.L = static_cast<float>(ViewPosition(fit.left, IW * x0));
        d.K = static_cast<float>(ViewPosition(fit.left, IW * x1));
        // The row before the lower point is where t reaches 1: rows 10 and 21 give D = 10. In a
        // small view the points can fall on the same or adjacent rows, and D <= 0 then keeps f at
        // 1 instead of dividing by zero.
        const int64_t D = static_cast<int64_t>(ViewPosition(fit.top, IH * y1)) - d.upperRow - 1;
        d.f = D > 0 ? 1.0f / static_cast<float>(D) : 1.0f;
    } else {
        // Also the form for coordinates that are not numbers.
        d.kind = SDivider::Horizontal;
    }
    return d;
}

// Fills the first 65,536 entries of MP_itemp2_table with the flags of the
// 16-bit luminance levels that the marker mode marks.
void BuildViewMarks(int mode, float lo, float hi)
{
    // This table is shared with the engine's operators, so the caller must hold the engine lock
    // from here until the rows are drawn.
    int *marks = MP_itemp2_table;
    const auto level = [](float v) { return MP_TruncToInt(v * 65535.0f); };
    // With lo = 0.25 the bounds are 13,404 and 19,362; mode 1 compares strictly, so levels 13,405
    // to 19,361 are marked.
    const int loBelow = level(lo - kMarkHalfWidth);
    const int loAbove = level(lo + kMarkHalfWidth);
    const int hiBelow = level(hi - kMarkHalfWidth);
    const int hiAbove = level(hi + kMarkHalfWidth);
    const int loLevel = level(lo);
    const int hiLevel = level(hi);
    for (int k = 0; k < MP_TABLE_SIZE; ++k) {
        bool marked = false;
        switch (mode) {
        case 1:
            marked = (loBelow < k && k < loAbove) || (hiBelow < k && k < hiAbove);
            break;
        case 2:
            marked = loLevel <= k && k <= hiLevel;
            break;
        case 3:
            // Not the exact complement of mode 2: with lo below hi, the levels loLevel and hiLevel
            // themselves are marked in both modes.
            marked = k <= loLevel || k >= hiLevel;
            break;
        default:
            break;
        }
        // Written for every level, also in modes that mark nothing, because the table may still
        // hold values from another use.
        marks[k] = marked ? 1 : 0;
    }
}

} // namespace

// Draws one range of fitted rows. Everything that depends only on the row or only on the column
// was worked out beforehand, so a pixel costs table lookups and a few integer steps.
void MP_task_previewCompareView(TaskFuncParams params)
{
    const auto &b = *static_cast<const SCompareBlock *>(params.block);
    const int left = b.fit.left;
    const int pictureWidth = b.fit.Width();
    for (int row = params.First(); row < params.End(); ++row) {
        const int y = b.fit.top + row;
        // Source row int((y - top) / PH * H), in single precision.
        const int sourceRow = MP_TruncToIndex(static_cast<float>(row) / static_cast<float>(b.fit.Height())
                                                  * static_cast<float>(b.height),
                                              b.height);
        const size_t sourceOffset = static_cast<size_t>(sourceRow) * static_cast<size_t>(b.width) * 3;
        const int split = b.split[row];
        uint32_t *out = b.target + static_cast<size_t>(y) * static_cast<size_t>(b.viewWidth);
        for (int i = 0; i < pictureWidth; ++i) {
            const int x = left + i;
            const bool second = x >= split;
            // One offset serves both pictures, so they must have the same size and layout, three
            // values per pixel with rows packed.
            const uint16_t *s = (second ? b.second : b.first) + sourceOffset + static_cast<size_t>(b.columns[i]) * 3;
            const bool gamma = second ? b.secondGamma : b.firstGamma;
            // Luminance is (R + 2G + B) / 4 of the stored values, before any display gamma. White
            // gives 65,535, so the index stays within the table.
            const bool marked = b.marks[(static_cast<int>(s[0]) + 2 * s[1] + s[2]) >> 2] != 0;
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = (gamma ? b.gamma[s[k]] : static_cast<int>(s[k])) >> 8;
            // Inverts the pixels on two crossing sets of diagonals, 6 in each 4 x 4 block. The
            // test uses view coordinates, so the pattern runs on unbroken across the divider.
            if (marked && ((x & 3) == (y & 3) || ((x + y) & 3) == 2)) {
                for (int &v : c)
                    v = 255 - v;
            }
            if (b.colour) {
                out[x] = Argb(static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]), static_cast<uint32_t>(c[2]));
            } else {
                // An equal-weight mean, taken after the inversion, so marks show in the grey
                // display as well.
                out[x] = Grey(static_cast<uint32_t>((c[0] + c[1] + c[2]) / 3));
            }
        }
    }
}

// Gives the fitted rectangle as fractions of the view, from the same fit that the drawing uses.
// Unusable sizes give four zeros, and the return value is 1 either way.
int MP_UI_previewCompareViewCalcValues(int viewWidth, int viewHeight, int width, int height, float *left,
                                       float *top, float *right, float *bottom)
{
    if (!ValidSizes(viewWidth, viewHeight, width, height)) {
        WriteFractions(0.0f, 0.0f, 0.0f, 0.0f, left, top, right, bottom);
        return 1;
    }
    const MP_ViewFit fit = MP_FitPictureToView(viewWidth, viewHeight, width, height);
    const float vw = static_cast<float>(viewWidth);
    const float vh = static_cast<float>(viewHeight);
    WriteFractions(static_cast<float>(fit.left) / vw, static_cast<float>(fit.top) / vh,
                   static_cast<float>(fit.right) / vw, static_cast<float>(fit.bottom) / vh, left, top, right,
                   bottom);
    return 1;
}

int MP_UI_previewCompareViewLumMode(int viewWidth, int viewHeight, uint32_t *target, int width, int height,
                                    const uint16_t *before, float x0, float y0, float x1, float y1, float lo,
                                    float hi, const uint16_t *after, int gammaBefore, int gammaAfter, int swap,
                                    int markerMode, int colour)
{
    if (!target || !before || !after)
        return 0;
    if (!ValidSizes(viewWidth, viewHeight, width, height))
        return 0;
    // MakeDivider expects the upper point first; whole points are exchanged, so the line stays the
    // same.
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // The marker and gamma tables are shared with the engine's operators.
    CEngineLocker lock;
    const MP_ViewFit fit = MP_FitPictureToView(viewWidth, viewHeight, width, height);
    const int pictureWidth = fit.Width();
    const int pictureHeight = fit.Height();

    // One table per call: the split column of each fitted row, then the
    // source column of each fitted column.
    int *rowTable = nullptr;
    if (pictureWidth > 0 && pictureHeight > 0) {
        // Allocated before anything is drawn, so that a failure returns 0 with the target
        // untouched.
        rowTable = static_cast<int *>(
            MP_Malloc((static_cast<size_t>(pictureHeight) + static_cast<size_t>(pictureWidth)) * sizeof(int)));
        if (!rowTable)
            return 0;
    }
    MP_FillViewBackground(target, viewWidth, viewHeight, viewWidth, fit);
    // No table at this point means an empty fitted rectangle: the background is the whole result
    // and counts as success.
    if (!rowTable)
        return 1;

    int *split = rowTable;
    int *columns = rowTable + pictureHeight;
    const SDivider divider = MakeDivider(fit, x0, y0, x1, y1);
    for (int row = 0; row < pictureHeight; ++row)
        split[row] = MP_iclamp(divider.SplitAt(fit.top + row), fit.left, fit.right - 1);
    // The product can exceed an int, hence 64 bits. For width 6,000 shown in 800 columns, column
    // 799 reads source column 5,992; the result stays below width.
    for (int i = 0; i < pictureWidth; ++i)
        columns[i] = static_cast<int>(static_cast<int64_t>(i) * width / pictureWidth);

    BuildViewMarks(markerMode, lo, hi);
    // The rows read the gamma table only for a picture whose flag is set, so with both flags off
    // it need not be built.
    if (gammaBefore || gammaAfter)
        MP_UI_BuildDisplayGammaTable();

    SCompareBlock block;
    block.target = target;
    block.viewWidth = viewWidth;
    block.fit = fit;
    block.width = width;
    block.height = height;
    // The gamma flags below are exchanged along with the pictures, so each picture keeps its own
    // setting when the sides change.
    block.first = swap ? after : before;
    block.second = swap ? before : after;
    block.firstGamma = (swap ? gammaAfter : gammaBefore) != 0;
    block.secondGamma = (swap ? gammaBefore : gammaAfter) != 0;
    block.colour = colour != 0;
    block.split = split;
    block.columns = columns;
    block.gamma = MP_itemp_table;
    block.marks = MP_itemp2_table;
    // The block is on this stack and the row table is freed right after, so this relies on the
    // stage having finished every row when it returns.
    MP_RunRowStage(MP_task_previewCompareView, MP_MakeTaskParams(&block, nullptr), pictureHeight);
    std::free(rowTable);
    return 1;
}

// ---------------------------------------------------------------------------
// Luminance bar

int MP_UI_previewCompareViewBarLumMode(int width, int height, uint32_t *target, int markerMode, int phase, float lo,
                                       float hi)
{
    if (!target || width <= 0 || height <= 0)
        return 0;

    CEngineLocker lock; // the marker table is shared with the engine's operators
    // Flags of the 8-bit levels, in the first 256 entries of MP_itemp2_table.
    int *marks = MP_itemp2_table;
    const float lo8 = lo * 255.0f;
    const float hi8 = hi * 255.0f;
    const int loBelow = MP_TruncToInt((lo - kMarkHalfWidth) * 255.0f);
    const int loAbove = MP_TruncToInt((lo + kMarkHalfWidth) * 255.0f);
    const int hiBelow = MP_TruncToInt((hi - kMarkHalfWidth) * 255.0f);
    const int hiAbove = MP_TruncToInt((hi + kMarkHalfWidth) * 255.0f);
    const int loLevel = MP_TruncToInt(lo8);
    const int hiLevel = MP_TruncToInt(hi8);
    for (int i = 0; i < 256; ++i) {
        bool marked = false;
        switch (markerMode) {
        case 1:
            marked = (loBelow < i && i < loAbove) || (hiBelow < i && i < hiAbove);
            break;
        case 2:
            // The lower bound is exclusive here, unlike in the 16-bit table. With lo = 0.25 and hi
            // = 0.75 the levels are 63 and 191: mode 2 marks 64 to 191, mode 3 marks 0 to 62 and
            // 191 to 255.
            marked = loLevel < i && i <= hiLevel;
            break;
        case 3:
            marked = i < loLevel || i >= hiLevel;
            break;
        default:
            break;
        }
        marks[i] = marked ? 1 : 0;
    }

    // The pattern phase of row 0, brought into 0..5.
    const int phase0 = static_cast<int>(((static_cast<int64_t>(phase) % 6) + 6) % 6);
    // The bar is filled column by column, as both colours depend on the column alone; the inner
    // loop only picks one of them.
    for (int i = 0; i < width; ++i) {
        // At most 254, since i stays below width, so it is a valid index into the 256 flags. In
        // mode 0 the ramp is squeezed into greys 63 to 126.
        const int A = static_cast<int>(255LL * i / width);
        const uint32_t base = markerMode == 0 ? Grey(static_cast<uint32_t>((A >> 2) + 63)) : Grey(static_cast<uint32_t>(A));
        // Tick columns int(k * width / 11), k = 1..10, except the first and last column.
        bool tick = false;
        if (i != 0 && i != width - 1) {
            for (int k = 1; k <= 10 && !tick; ++k)
                tick = static_cast<int>(static_cast<int64_t>(k) * width / 11) == i;
        }
        // Ticks run against the ramp, from 151 at the dark end down to 24 at the bright end.
        const uint32_t K = tick ? Grey(static_cast<uint32_t>((303 - A) >> 1)) : base;
        // On an unmarked column E stays the ramp grey: the pattern is invisible there, except on a
        // tick, which it breaks up.
        uint32_t E = base;
        if (marks[A]) {
            const uint32_t k = K & 0xFFu; // K is grey: one channel says all
            // Mixes 176/256 of the column's grey with 80/256 of the inverted ramp: away from ticks
            // and outside mode 0, level 200 becomes 154 and level 20 becomes 87. The weights add
            // up to 256, so the result stays within 0..255.
            E = Grey((k * 176u + static_cast<uint32_t>(255 - A) * 80u) >> 8);
        }
        const int columnPhase = i % 6;
        // Runs against columnPhase: columns 0 to 5 give 4, 3, 2, 1, 0, 5. The two diagonals cross
        // at columns 2 and 5 of each group of six, and raising phase by one moves the pattern up
        // one row.
        const int mirroredPhase = 5 - ((i + 1) % 6);
        int rowPhase = phase0;
        for (int j = 0; j < height; ++j) {
            target[static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)] =
                rowPhase == columnPhase || rowPhase == mirroredPhase ? E : K;
            rowPhase = rowPhase == 5 ? 0 : rowPhase + 1;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Geometry view

namespace {

// Three displays follow from params and prepared: no shape values shows the plain picture,
// prepared shapes mix in their opacity as grey, and values that could not be prepared only dim the
// picture.
struct SGeometryBlock
{
    uint32_t *target = nullptr;
    int viewWidth = 0;
    MP_ViewFit fit;
    int width = 0; // picture size
    int height = 0;
    const uint16_t *picture = nullptr;
    const MP_Params *params = nullptr; // null: no shape values
    bool prepared = false;             // the shapes' opacity is available
    int overlay = 0;                   // overlay strength, 0..256
};

} // namespace

void MP_task_previewGeometryView(TaskFuncParams params)
{
    const auto &b = *static_cast<const SGeometryBlock *>(params.block);
    const int pictureWidth = b.fit.Width();
    const int pictureHeight = b.fit.Height();
    // Dividing by one more than the fitted size keeps the last sample inside the picture: 1,000
    // columns shown in 99 give a step of 10 and a last position of 980.
    const float scaleX = static_cast<float>(b.width) / static_cast<float>(pictureWidth + 1);
    const float scaleY = static_cast<float>(b.height) / static_cast<float>(pictureHeight + 1);
    const int a = b.overlay;
    for (int row = params.First(); row < params.End(); ++row) {
        const int y = b.fit.top + row;
        const float sy = static_cast<float>(row) * scaleY;
        uint32_t *out = b.target + static_cast<size_t>(y) * static_cast<size_t>(b.viewWidth) + b.fit.left;
        for (int i = 0; i < pictureWidth; ++i) {
            int c[3];
            MP_tex2D16intBilinearToInt(b.width, b.height, b.picture, &c[0], &c[1], &c[2],
                                       static_cast<float>(i) * scaleX, sy);
            if (!b.params) {
                for (int &v : c)
                    v >>= 8;
            } else if (b.prepared) {
                // Evaluated in fitted view pixels, so the size passed here must be the one given
                // to MP_calcPrepareGeometry.
                const float o = MP_calcGeometryMethodOpacity(i, row, pictureWidth, pictureHeight, 0, b.params);
                const int grey = a * static_cast<int>(o * 65535.0f);
                // The shift by 17 undoes the weights' 256, brings 16 bits down to 8 and halves the
                // brightness. With a = 128, o = 1 and v = 32,768 the sum is 12,582,784 and the
                // result 95.
                for (int &v : c)
                    v = (grey + (256 - a) * v) >> 17;
            } else {
                // The same mix as for opacity 0, so at full overlay strength the picture turns
                // black.
                for (int &v : c)
                    v = ((256 - a) * v) >> 17;
            }
            out[i] = Argb(static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]), static_cast<uint32_t>(c[2]));
        }
    }
}

// Works in floats without rounding to whole pixels. A 200 x 100 picture in a 400 x 300 view has FW
// = 600, too wide, so FH = 200 and the rectangle runs from 50 to 250, which gives the fractions 0,
// 0.167, 1 and 0.833.
int MP_UI_previewGeometryViewCalcValues(int viewWidth, int viewHeight, int width, int height, float *left,
                                        float *top, float *right, float *bottom)
{
    if (!ValidSizes(viewWidth, viewHeight, width, height)) {
        WriteFractions(0.0f, 0.0f, 0.0f, 0.0f, left, top, right, bottom);
        return 1;
    }
    const float VW = static_cast<float>(viewWidth);
    const float VH = static_cast<float>(viewHeight);
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    const float FW = W * VH / H;
    float l = 0.0f;
    float t = 0.0f;
    float r = VW;
    float b = VH;
    if (VW >= FW) {
        l = (VW - FW) * 0.5f;
        r = l + FW;
    } else {
        const float FH = H * VW / W;
        t = (VH - FH) * 0.5f;
        b = t + FH;
    }
    // The clamps take off rounding errors, so the fractions never leave 0..1.
    WriteFractions(MP_clamp(l, 0.0f, VW) / VW, MP_clamp(t, 0.0f, VH) / VH, MP_clamp(r, 0.0f, VW) / VW,
                   MP_clamp(b, 0.0f, VH) / VH, left, top, right, bottom);
    return 1;
}

int MP_UI_previewGeometryViewGeometries(int viewWidth, int viewHeight, uint32_t *target, int width, int height,
                                        const uint16_t *picture, float overlayStrength, const float *values,
                                        int count)
{
    // Checked before the lock is taken; in calculating mode the call returns 0 and leaves the
    // target as it was.
    if (MP_UI_GetIsCalculatingMode() || !target || !picture)
        return 0;
    if (!ValidSizes(viewWidth, viewHeight, width, height))
        return 0;
    // The region-shape tables are shared with the engine's operators.
    CEngineLocker lock;
    const MP_ViewFit fit = MP_FitPictureToView(viewWidth, viewHeight, width, height);
    MP_FillViewBackground(target, viewWidth, viewHeight, viewWidth, fit);
    if (fit.Width() <= 0 || fit.Height() <= 0)
        return 1;

    // The record is large (13.7 kB) and the geometry tables are process-wide
    // anyway, so it lives beside them rather than on the stack.
    static MP_Params record;
    // One record serves all calls, so it may be touched only under the lock, and it is cleared
    // each time so that values of an earlier, longer set do not remain as shapes.
    std::memset(&record, 0, sizeof(record));
    // Null values or a count of 0 or less mean no shapes; the block then gets null params and the
    // picture is shown undimmed.
    const int shapeValues = values ? MP_iclamp(count, 0, MP_MAX_PARAMETERSETS) : 0;
    bool prepared = false;
    if (shapeValues > 0) {
        std::memcpy(record.p[0], values, static_cast<size_t>(shapeValues) * sizeof(float));
        prepared = MP_calcPrepareGeometry(fit.Width(), fit.Height(), 0, &record) == 0 && record.geometry_needed > 0;
    }

    float strength = overlayStrength;
    if (!(strength > 0.0f)) // also a strength that is not a number
        strength = 0.0f;
    if (strength > 1.0f)
        strength = 1.0f;

    SGeometryBlock block;
    block.target = target;
    block.viewWidth = viewWidth;
    block.fit = fit;
    block.width = width;
    block.height = height;
    block.picture = picture;
    block.params = shapeValues > 0 ? &record : nullptr;
    block.prepared = prepared;
    // Scaled to 256 and not 255, so that a and 256 - a are weights whose sum a shift can divide
    // out; strength 0.5 gives 128.
    block.overlay = static_cast<int>(strength * 256.0f);
    MP_RunRowStage(MP_task_previewGeometryView, MP_MakeTaskParams(&block, nullptr), fit.Height());
    return 1;
}
