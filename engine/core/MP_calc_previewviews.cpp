/*
 * Renders ARGB views of 16-bit pictures by picking one source pixel per output pixel, and draws a
 * magnifier grid of coloured cells. The colour previews turn their float arguments into an
 * SNearestRegion, which refuses bad values once, and let RenderNearest walk the output with a
 * shading function. The weight map uses the same region but its own loop, since it reads two
 * single-channel arrays. Views that read a shared engine table hold the engine lock while they
 * draw. A missing array gives -2; a region with nothing to draw gives 0 and leaves the target
 * untouched.
 */
#include "engine/core/MP_calc_previewviews.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr int kStepShift = 14;  // source columns are stepped in 14-bit fixed point
constexpr float kStepOne = 16384.0f;
constexpr uint32_t kOpaque = 0xFF000000u;

// Sizes and coordinates beyond this are refused, so that every index derived
// from them fits and float-to-int conversions stay defined.
constexpr float kMaxExtent = 536870912.0f; // 2^29

// Each channel must already be within 0..255: nothing is masked, so a larger value would spill
// into the channel above it.
inline uint32_t Argb(uint32_t r, uint32_t g, uint32_t b) { return kOpaque | (r << 16) | (g << 8) | b; }
inline uint32_t Grey(uint32_t v) { return Argb(v, v, v); }

// The nine region values of a nearest-pixel preview, checked once.
struct SNearestRegion
{
    int outWidth = 0;
    int outHeight = 0;
    int outPitch = 0;
    int srcWidth = 0;
    int srcHeight = 0;
    float outHeightF = 0.0f;
    float y0 = 0.0f;
    float y1 = 0.0f;
    int64_t columnStart = 0; // X of output column 0, 14-bit fixed point
    int64_t columnStep = 0;  // growth of X per output column

    // Source row of output row i: int(i * (y1 - y0) / height + y0), held to the source.
    int SourceRow(int i) const
    {
        // Computed anew from i for every row, so rounding does not add up down the picture.
        return MP_TruncToIndex(static_cast<float>(i) * (y1 - y0) / outHeightF + y0, srcHeight);
    }
    // Source column of fixed-point position X, held to the source.
    int SourceColumn(int64_t X) const
    {
        // X can reach 2^29 x 2^14 = 2^43, hence the 64 bits. The shift rounds down, so positions
        // just left of the source become -1 and are held to column 0.
        const int64_t c = X >> kStepShift;
        return c < 0 ? 0 : (c >= srcWidth ? srcWidth - 1 : static_cast<int>(c));
    }
    size_t TargetRow(int i) const { return static_cast<size_t>(i) * static_cast<size_t>(outPitch); }
    size_t SourceOffset(int row, int column) const
    {
        // Source rows are packed, three channels per pixel; only the target has a pitch.
        return (static_cast<size_t>(row) * static_cast<size_t>(srcWidth) + static_cast<size_t>(column)) * 3;
    }
};

// False when there is nothing to draw: a size that is not positive (or
// absurd), a pitch below the width, or values that are not finite.
bool MakeNearestRegion(float outWidth, float outHeight, float outPitch, float srcWidth, float srcHeight, float x0,
                       float y0, float x1, float y1, SNearestRegion *region)
{
    // Has to run before the casts below, as converting NaN or an oversized float to int is
    // undefined.
    for (float v : {outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1}) {
        if (!std::isfinite(v) || std::fabs(v) > kMaxExtent)
            return false;
    }
    SNearestRegion &r = *region;
    r.outWidth = static_cast<int>(outWidth);
    r.outHeight = static_cast<int>(outHeight);
    r.outPitch = static_cast<int>(outPitch);
    r.srcWidth = static_cast<int>(srcWidth);
    r.srcHeight = static_cast<int>(srcHeight);
    // Tested after truncation, so a width of 0.5 counts as 0 and is refused. This also rules out a
    // zero divisor in the column step and in SourceRow.
    if (r.outWidth <= 0 || r.outHeight <= 0 || r.srcWidth <= 0 || r.srcHeight <= 0 || r.outPitch < r.outWidth)
        return false;
    r.outHeightF = outHeight;
    r.y0 = y0;
    r.y1 = y1;
    r.columnStart = static_cast<int64_t>(x0 * kStepOne);
    // For x0 = 100, x1 = 600 and an output width of 200 the step is 2.5 x 16384 = 40960; output
    // column 3 lies at 107.5 and takes source column 107. Cutting the step to an integer loses
    // less than 1/16384 of a source pixel per column.
    r.columnStep = static_cast<int64_t>((x1 - x0) / outWidth * kStepOne);
    return true;
}

// Walks the output pixels, handing each one's source pixel to shade(), which
// returns the ARGB value.
template <typename Shade>
void RenderNearest(const SNearestRegion &r, const uint16_t *source, uint32_t *target, Shade shade)
{
    // Pixels between outWidth and outPitch are not written, so a view can be drawn into part of a
    // wider target.
    for (int i = 0; i < r.outHeight; ++i) {
        const size_t sourceRow = r.SourceOffset(r.SourceRow(i), 0);
        uint32_t *out = target + r.TargetRow(i);
        int64_t X = r.columnStart;
        for (int j = 0; j < r.outWidth; ++j, X += r.columnStep)
            out[j] = shade(source + sourceRow + static_cast<size_t>(r.SourceColumn(X)) * 3);
    }
}

// Clipping marks: bright pixels from yellow to red, dark ones from blue to
// magenta, the rest grey.
inline uint32_t ClippingMark(const uint16_t *s)
{
    // Green counts twice, so sum is four times a weighted mean and at most 262140.
    const uint32_t sum = static_cast<uint32_t>(s[0]) + 2u * s[1] + s[2];
    const uint32_t q = sum >> 2;
    // The mask turns the wrapped difference into a falling ramp: at q = 0xE000 sum >> 7 is 1792
    // and green is 255, yellow; at full white it is 2047 and green is 0, red.
    if (q > 0xDFFFu)
        return Argb(255u, static_cast<uint32_t>(255 - static_cast<int>(sum >> 7)) & 0xFFu, 0u);
    // In this range sum >> 10 runs from 32 to 223, the high byte of the mean.
    if (q > 0x1FFFu)
        return Grey(sum >> 10);
    // Here sum is at most 32767, so sum >> 7 fits a byte: black gives pure blue, the upper end
    // magenta.
    return Argb(sum >> 7, 0u, 255u);
}

inline uint32_t HighBytes(const uint16_t *s)
{
    return Argb(static_cast<uint32_t>(s[0]) >> 8, static_cast<uint32_t>(s[1]) >> 8, static_cast<uint32_t>(s[2]) >> 8);
}

} // namespace

// ---------------------------------------------------------------------------
// Display gamma

void MP_UI_BuildDisplayGammaTable()
{
    // MP_UI_previewColor calls this while it already holds a CEngineLocker, so the lock has to
    // allow being taken twice by one thread.
    CEngineLocker lock;
    float gamma = MP_UI_GetHDRGammaValue();
    // Only NaN differs from itself; it is replaced by 1, which leaves the picture unchanged,
    // before the range is limited.
    if (!(gamma == gamma))
        gamma = 1.0f;
    gamma = MP_clamp(gamma, 0.01f, 9.99f);
    MP_itemp_table[0] = 0; // 0^gamma
    for (int i = 1; i < MP_TABLE_SIZE; ++i) {
        const float v = MP_pow(static_cast<float>(i) / 65535.0f, gamma) * 65535.0f;
        // Entries must stay within 16 bits, because the preview shifts them by 8 and packs the
        // result as a byte.
        MP_itemp_table[i] = MP_iclamp(MP_TruncToInt(v), 0, 65535);
    }
}

// ---------------------------------------------------------------------------
// Nearest-pixel previews

int MP_UI_previewColor(const uint16_t *source, uint32_t *target, int gammaFlag, float outWidth, float outHeight,
                       float outPitch, float srcWidth, float srcHeight, float x0, float y0, float x1, float y1)
{
    if (!source || !target)
        return -2;
    SNearestRegion r;
    if (!MakeNearestRegion(outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1, &r))
        return 0;

    CEngineLocker lock; // the gamma table is shared with the engine's operators
    // The clipping marks take precedence: while that mode is on, gammaFlag has no effect.
    if (MP_UI_GetLimitPixelMode()) {
        RenderNearest(r, source, target, ClippingMark);
    } else if (gammaFlag) {
        // Rebuilt on every call because the table is shared and may hold something else by now.
        // The lock has to span both the build and the drawing.
        MP_UI_BuildDisplayGammaTable();
        const int *table = MP_itemp_table;
        RenderNearest(r, source, target, [table](const uint16_t *s) {
            return Argb(static_cast<uint32_t>(table[s[0]]) >> 8, static_cast<uint32_t>(table[s[1]]) >> 8,
                        static_cast<uint32_t>(table[s[2]]) >> 8);
        });
    } else {
        RenderNearest(r, source, target, HighBytes);
    }
    return 0;
}

int MP_UI_previewColorSimple(const uint16_t *source, uint32_t *target, float outWidth, float outHeight,
                             float outPitch, float srcWidth, float srcHeight, float x0, float y0, float x1,
                             float y1)
{
    if (!source || !target)
        return -2;
    SNearestRegion r;
    if (!MakeNearestRegion(outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1, &r))
        return 0;
    // HighBytes reads no shared table, so this variant needs no lock.
    RenderNearest(r, source, target, HighBytes);
    return 0;
}

int MP_UI_previewWeightmap(const uint16_t *weights, const int16_t *adjustments, uint32_t *target, float outWidth,
                           float outHeight, float outPitch, float srcWidth, float srcHeight, float x0, float y0,
                           float x1, float y1)
{
    if (!weights || !adjustments || !target)
        return -2;
    SNearestRegion r;
    if (!MakeNearestRegion(outWidth, outHeight, outPitch, srcWidth, srcHeight, x0, y0, x1, y1, &r))
        return 0;
    CEngineLocker lock; // the fusion rebuilds MP_mwtemp_table under the lock
    for (int i = 0; i < r.outHeight; ++i) {
        // Both arrays have one value per pixel, so the offset is not multiplied by 3 as in
        // SourceOffset.
        const size_t sourceRow = static_cast<size_t>(r.SourceRow(i)) * static_cast<size_t>(r.srcWidth);
        const uint16_t *w = weights + sourceRow;
        const int16_t *e = adjustments + sourceRow;
        uint32_t *out = target + r.TargetRow(i);
        int64_t X = r.columnStart;
        for (int j = 0; j < r.outWidth; ++j, X += r.columnStep) {
            const int column = r.SourceColumn(X);
            // Adding 32768 maps the signed adjustment -32768..32767 to the table index 0..65535. A
            // weight of 32768 with a table value of 0 gives grey 128; the sum can leave 0..255
            // either way, so the next line limits it to black or white.
            const int v = (static_cast<int>(w[column]) + 2 * MP_mwtemp_table[e[column] + 32768]) >> 8;
            out[j] = v < 0 ? kOpaque : (v > 255 ? 0xFFFFFFFFu : Grey(static_cast<uint32_t>(v)));
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Pixel magnifier

int MP_UI_previewPixelGrid(int width, int height, int columns, int rows, const uint32_t *colours, uint32_t *target)
{
    if (!colours || !target)
        return -2;
    if (width <= 0 || height <= 0 || columns <= 0 || rows <= 0)
        return 0;
    // Whole pixels only: a width of 100 with 7 columns gives cells of 14 pixels and a grid of 98,
    // and the last two pixels of each row stay as they were.
    const int cellWidth = width / columns;
    const int cellHeight = height / rows;
    // More cells than pixels would give a cell size of 0, by which the row loop divides.
    if (cellWidth <= 0 || cellHeight <= 0)
        return 0;

    constexpr uint32_t kEdge = 0xFFFFFFFFu;
    constexpr uint32_t kCentreFrame = 0xFFFFFFFFu;
    constexpr uint32_t kFrame = 0xFF2E2E2Eu;
    const int gridWidth = cellWidth * columns;
    const int gridHeight = cellHeight * rows;
    // With 9 columns this is the true middle, 4; with an even count it is the cell right of the
    // middle.
    const int centreColumn = columns / 2;
    const int centreRow = rows / 2;

    for (int y = 0; y < gridHeight; ++y) {
        const int r = y / cellHeight;
        const int cy = y - r * cellHeight;
        const bool frameRow = cy == 0 || cy == cellHeight - 1;
        const bool edgeRow = y == 0 || y == gridHeight - 1;
        // Target rows are width pixels apart, not gridWidth, which can be smaller.
        uint32_t *out = target + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int c = 0; c < columns; ++c) {
            const uint32_t colour = kOpaque | colours[static_cast<size_t>(r) * static_cast<size_t>(columns) + c];
            const uint32_t frame = c == centreColumn && r == centreRow ? kCentreFrame : kFrame;
            const int first = c * cellWidth;
            for (int cx = 0; cx < cellWidth; ++cx) {
                const int x = first + cx;
                const bool frameColumn = cx == 0 || cx == cellWidth - 1;
                uint32_t v = colour;
                // Each cell draws its own one-pixel frame, so the line between two neighbours is
                // two pixels wide, and a cell of two pixels or fewer in either direction is all
                // frame. The outer border takes precedence over the cell's own frame colour.
                if (frameRow || frameColumn)
                    v = edgeRow || x == 0 || x == gridWidth - 1 ? kEdge : frame;
                out[x] = v;
            }
        }
    }
    return 0;
}
