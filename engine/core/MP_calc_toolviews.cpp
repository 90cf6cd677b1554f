/*
 * Turns 16-bit pictures and texture slots into opaque 32-bit view pixels for the crop, texture,
 * panorama and comparison views, and darkens a picture in place around caption text. An entry
 * point checks its arguments, works out the geometry once, stores it in a block on its stack and
 * hands the block and a row count to MP_RunRowStage. The matching task function casts the block
 * back and computes the rows from First() to End(), counted from the top of its work area. Tasks
 * only read the block and write separate rows, so they need no order among themselves.
 */
#include "engine/core/MP_calc_toolviews.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_viewfit.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

// Channels must already be 0..255: nothing is masked, so a larger value would spill into the
// channel above it. For example 255, 128, 0 packs to 0xFFFF8000.
inline uint32_t Argb(int r, int g, int b)
{
    return kOpaque | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

inline uint32_t Grey(int v) { return Argb(v, v, v); }

// The factors are widened before multiplying, because row times pitch can exceed an int: 50,000 x
// 50,000 is 2.5 billion. Both must be non-negative. The unit is pixels, so callers multiply by 3
// for interleaved RGB.
inline size_t Offset(int row, int pitch) { return static_cast<size_t>(row) * static_cast<size_t>(pitch); }

// A crop fraction held to 0..1; NaN counts as 0.
inline float CropFraction(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// ---------------------------------------------------------------------------
// Task blocks, one per renderer; each lives on its entry point's stack for
// the duration of the stage.

struct SCropViewBlock
{
    const uint16_t *picture;
    int width;
    int height;
    uint32_t *target;
    int pitch;
    MP_ViewFit fit;
    // View coordinates of the crop frame. The edge pixels themselves count as outside; colour is
    // kept strictly between them.
    int edgeLeft;
    int edgeTop;
    int edgeRight;
    int edgeBottom;
};

// The rectangle is in picture pixels, while the mask has its own origin at (maskLeft, maskTop).
// The task indexes both without further checks, so the rectangle must already lie inside the mask
// and the picture's columns.
struct SShadowBlock
{
    uint16_t *picture;
    const uint16_t *mask;
    int pitch;
    int maskWidth;
    int maskHeight;
    int maskLeft;
    int maskTop;
    int x0; // work rectangle, x1 exclusive; rows start at y0
    int x1;
    int y0;
};

// The slot's values as read once on entry, so that all rows work with the same pointer, sizes and
// type.
struct STextureViewBlock
{
    const void *texture;
    int textureWidth;
    int textureHeight;
    bool eightBit;
    int type;
    uint32_t *target;
    int pitch;
    MP_ViewFit fit;
};

struct SPanoramaBlock
{
    const uint16_t *panorama;
    int panoramaWidth;
    int panoramaHeight;
    uint32_t *target;
    int viewWidth;
    int viewHeight;
    int pitch;
    int blockSize;
    float corners[4][3]; // view directions of the top-left, top-right, bottom-left, bottom-right corner
};

struct SSRCompareBlock
{
    // A copy of the caller's record. The pixel buffers it points to are not copied and must stay
    // valid until the stage has ended.
    MP_SRCOMPARE_DATA data;
    float step;      // region fraction per target column
    float rowExtent; // viewBottom - viewTop
};

} // namespace

// ---------------------------------------------------------------------------
// Crop view

void MP_task_previewCropView(TaskFuncParams params)
{
    const auto &b = *static_cast<const SCropViewBlock *>(params.block);
    const float pw = static_cast<float>(b.fit.Width());
    const float ph = static_cast<float>(b.fit.Height());
    for (int y = b.fit.top + params.First(); y < b.fit.top + params.End(); ++y) {
        // Nearest source row by truncation: with 4 view rows for 8 picture rows the rows 0, 2, 4
        // and 6 are taken. The minimum catches a float product that rounds up to the full height.
        const int sy = std::min(static_cast<int>(static_cast<float>(y - b.fit.top) / ph * static_cast<float>(b.height)),
                                b.height - 1);
        const uint16_t *sourceRow = b.picture + Offset(sy, b.width) * 3;
        uint32_t *out = b.target + Offset(y, b.pitch);
        const bool outsideRow = y <= b.edgeTop || y >= b.edgeBottom;
        for (int x = b.fit.left; x < b.fit.right; ++x) {
            const int sx = std::min(
                static_cast<int>(static_cast<float>(x - b.fit.left) / pw * static_cast<float>(b.width)), b.width - 1);
            const uint16_t *p = sourceRow + static_cast<size_t>(sx) * 3;
            const int r = p[0] >> 8;
            const int g = p[1] >> 8;
            const int bl = p[2] >> 8;
            // Outside the crop the pixel becomes a dimmed grey with green weighted double. Halving
            // after adding 32 squeezes the range to 16..143, so black stays visible as dark grey
            // and white is clearly darker than inside.
            if (outsideRow || x <= b.edgeLeft || x >= b.edgeRight)
                out[x] = Grey((((r + 2 * g + bl) >> 2) + 32) >> 1);
            else
                out[x] = Argb(r, g, bl);
        }
    }
}

// Works in two ways: it reports where the picture lies in the view, or it also draws it. Returns 0
// when there is nothing to show, otherwise 1, also when the fitted rectangle has no area and only
// the background is requested. The target holds viewWidth x viewHeight pixels without padding.
int MP_UI_previewCropView(int viewWidth, int viewHeight, uint32_t *target, int width, int height,
                          const uint16_t *picture, float cropLeft, float cropTop, float cropRight, float cropBottom,
                          float *outLeft, float *outTop, float *outRight, float *outBottom)
{
    float *const outputs[4] = {outLeft, outTop, outRight, outBottom};
    // Without a picture (or a view or picture without area) there is no
    // rectangle to report.
    if (!target || !picture || viewWidth <= 0 || viewHeight <= 0 || width <= 0 || height <= 0) {
        // -1 cannot be mistaken for a position, as real ones are fractions of the view. Each
        // output may be null on its own.
        for (float *o : outputs)
            if (o)
                *o = -1.0f;
        return 0;
    }

    const MP_ViewFit fit = MP_FitPictureToView(viewWidth, viewHeight, width, height);
    const float vw = static_cast<float>(viewWidth);
    const float vh = static_cast<float>(viewHeight);
    // The fitted rectangle as fractions of the view: a left edge at pixel 100 of an 800 pixel wide
    // view gives 0.125. Right and bottom are exclusive ends.
    const float fractions[4] = {static_cast<float>(fit.left) / vw, static_cast<float>(fit.top) / vh,
                                static_cast<float>(fit.right) / vw, static_cast<float>(fit.bottom) / vh};
    for (int i = 0; i < 4; ++i)
        if (outputs[i])
            *outputs[i] = fractions[i];
    // A caller that passes these three pointers only wants the rectangle, and the target stays
    // untouched. outBottom has no say in this choice, so a drawing call must leave at least one of
    // the three null.
    if (outLeft && outTop && outRight)
        return 1;

    // Comes before the area check, so that a fit too thin to hold a picture still gets its
    // background.
    MP_FillViewBackground(target, viewWidth, viewHeight, viewWidth, fit);
    if (fit.Width() <= 0 || fit.Height() <= 0)
        return 1;

    const float cl = CropFraction(cropLeft);
    const float ct = CropFraction(cropTop);
    const float cr = CropFraction(cropRight);
    const float cb = CropFraction(cropBottom);
    const float pw1 = static_cast<float>(fit.Width() - 1);
    const float ph1 = static_cast<float>(fit.Height() - 1);

    SCropViewBlock block;
    block.picture = picture;
    block.width = width;
    block.height = height;
    block.target = target;
    block.pitch = viewWidth;
    block.fit = fit;
    // Fractions run over the pixel distance from first to last column, hence the width minus 1. An
    // edge at or past the middle moves one pixel outwards. With a fit 101 pixels wide starting at
    // 0, left and right both at 0.5 give the edges 49 and 51, so column 50 keeps its colour
    // instead of the crop vanishing.
    block.edgeLeft = fit.left + MP_f2int(pw1 * cl) - (cl >= 0.5f ? 1 : 0);
    block.edgeTop = fit.top + MP_f2int(ph1 * ct) - (ct >= 0.5f ? 1 : 0);
    block.edgeRight = fit.left + MP_f2int(pw1 * cr) + (cr <= 0.5f ? 1 : 0);
    block.edgeBottom = fit.top + MP_f2int(ph1 * cb) + (cb <= 0.5f ? 1 : 0);
    MP_RunRowStage(MP_task_previewCropView, MP_MakeTaskParams(&block, nullptr), fit.Height());
    return 1;
}

// ---------------------------------------------------------------------------
// Caption shadow

namespace {

constexpr int kShadowRadius = MP_CROP_VIEW_SHADOW_RADIUS;

// Only the first channel of a mask pixel decides; any value other than 0 is text. The position is
// in mask coordinates and must lie inside the mask.
inline bool IsText(const SShadowBlock &b, int mx, int my)
{
    return b.mask[(Offset(my, b.maskWidth) + static_cast<size_t>(mx)) * 3] != 0;
}

} // namespace

void MP_task_calcCropViewShadowedText(TaskFuncParams params)
{
    // A box count over the mask: the more text pixels surround a picture pixel, the darker it
    // becomes. The mask is only read and a picture pixel depends on no other picture pixel, so
    // working in place gives the same result in any row order.
    const auto &b = *static_cast<const SShadowBlock *>(params.block);
    for (int y = b.y0 + params.First(); y < b.y0 + params.End(); ++y) {
        const int my = y - b.maskTop;
        // The window is cut at the mask's border, so it holds fewer pixels there.
        const int wy0 = std::max(0, my - kShadowRadius);
        const int wy1 = std::min(b.maskHeight - 1, my + kShadowRadius);
        uint16_t *row = b.picture + Offset(y, b.pitch) * 3;
        for (int x = b.x0; x < b.x1; ++x) {
            const int mx = x - b.maskLeft;
            // Pixels under the text itself are left alone; only their surroundings are darkened.
            if (IsText(b, mx, my))
                continue;
            const int wx0 = std::max(0, mx - kShadowRadius);
            const int wx1 = std::min(b.maskWidth - 1, mx + kShadowRadius);
            int text = 0;
            for (int wy = wy0; wy <= wy1; ++wy)
                for (int wx = wx0; wx <= wx1; ++wx)
                    text += IsText(b, wx, wy) ? 1 : 0;
            if (text == 0)
                continue;
            // The pixels really in the window, so the shadow does not weaken at the mask's border.
            // With 25 pixels of which 5 are text the factor is 20 * 256 / 25 = 204, and a channel
            // of 1000 becomes 796. At least one pixel is text here and the centre is not, so the
            // factor stays below 256 and above 0 for any window of fewer than 256 pixels.
            const int n = (wx1 - wx0 + 1) * (wy1 - wy0 + 1);
            // int((n - t) / n * 256): the integer quotient is the same value,
            // exact also where the float form lands on a whole number.
            const uint32_t factor = static_cast<uint32_t>((n - text) * 256 / n);
            uint16_t *p = row + static_cast<size_t>(x) * 3;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint16_t>((p[c] * factor) >> 8);
        }
    }
}

// Returns -2 for a missing buffer and 0 otherwise, also when nothing was darkened. The picture's
// number of rows is not an argument: the caller must choose text and mask rectangles that end
// within it.
int MP_UI_calcCropViewShadowedText(uint16_t *picture, const uint16_t *mask, int pitch, int maskWidth,
                                   int maskHeight, int textLeft, int textRight, int textTop, int textBottom,
                                   int maskLeft, int maskRight, int maskTop, int maskBottom)
{
    if (!picture || !mask)
        return -2;
    if (pitch <= 0 || maskWidth <= 0 || maskHeight <= 0)
        return 0;
    // The work rectangle, as the caption window places it; then held to what
    // the mask and the picture really hold, so that a rectangle given wider
    // than the mask never reads or writes outside them.
    const auto grow = [](int lo, int hi, int from, int to) {
        // Widens the text range by the shadow radius and holds it to the mask rectangle. When from
        // is greater than to the result is to, a case for which std::clamp defines no result.
        return std::pair<int, int>{std::min(std::max(lo - kShadowRadius, from), to),
                                   std::min(std::max(hi + kShadowRadius, from), to)};
    };
    auto [x0, x1] = grow(textLeft, textRight, maskLeft, maskRight);
    auto [y0, y1] = grow(textTop, textBottom, maskTop, maskBottom);
    // In 64 bits, because a position plus a size may exceed an int. The later casts back are in
    // range, since the minimum includes an int.
    const int64_t maskEndX = static_cast<int64_t>(maskLeft) + maskWidth;
    const int64_t maskEndY = static_cast<int64_t>(maskTop) + maskHeight;
    x0 = std::max({x0, maskLeft, 0});
    y0 = std::max({y0, maskTop, 0});
    x1 = static_cast<int>(std::min<int64_t>({x1, maskEndX, pitch}));
    y1 = static_cast<int>(std::min<int64_t>(y1, maskEndY));
    // Text wholly outside the mask or the picture's columns leaves an empty or reversed range,
    // which must not reach the stage as a row count.
    if (x1 <= x0 || y1 <= y0)
        return 0;

    SShadowBlock block;
    block.picture = picture;
    block.mask = mask;
    block.pitch = pitch;
    block.maskWidth = maskWidth;
    block.maskHeight = maskHeight;
    block.maskLeft = maskLeft;
    block.maskTop = maskTop;
    block.x0 = x0;
    block.x1 = x1;
    block.y0 = y0;
    MP_RunRowStage(MP_task_calcCropViewShadowedText, MP_MakeTaskParams(&block, nullptr), y1 - y0);
    return 0;
}

// ---------------------------------------------------------------------------
// Texture thumbnails

namespace {

// 65280 is the smallest 16-bit value whose high byte is 255, so the test asks for full red and
// blue at 8-bit precision.
constexpr int kKeyLimit = 65279; // magenta above this (with green 0) is the transparent key

inline void NearestTexel(const STextureViewBlock &b, float x, float y, int *r, int *g, int *bl)
{
    if (b.eightBit)
        MP_tex2D8intToInt(b.textureWidth, b.textureHeight, static_cast<const uint8_t *>(b.texture), r, g, bl, x, y);
    else
        MP_tex2D16intToInt(b.textureWidth, b.textureHeight, static_cast<const uint16_t *>(b.texture), r, g, bl, x, y);
}

} // namespace

void MP_task_previewTextureView(TaskFuncParams params)
{
    const auto &b = *static_cast<const STextureViewBlock *>(params.block);
    const float tw = static_cast<float>(b.textureWidth);
    const float th = static_cast<float>(b.textureHeight);
    // Dividing by one more than the fitted size keeps the last coordinate below the texture's end:
    // 255 columns over 512 texels step by 2, and the last one reads at 508.
    const float pw1 = static_cast<float>(b.fit.Width() + 1);
    const float ph1 = static_cast<float>(b.fit.Height() + 1);
    for (int y = b.fit.top + params.First(); y < b.fit.top + params.End(); ++y) {
        const float ty = static_cast<float>(y - b.fit.top) * th / ph1;
        uint32_t *out = b.target + Offset(y, b.pitch);
        for (int x = b.fit.left; x < b.fit.right; ++x) {
            const float tx = static_cast<float>(x - b.fit.left) * tw / pw1;
            int r = 0;
            int g = 0;
            int bl = 0;
            switch (b.type) {
            // Only the green channel is shown, as grey and with bilinear filtering; the other
            // types take the nearest texel.
            case 0: {
                const int green = b.eightBit
                                    ? MP_tex2D8intBilinearGreenToInt(b.textureWidth, b.textureHeight,
                                                                     static_cast<const uint8_t *>(b.texture), tx, ty)
                                    : MP_tex2D16intBilinearGreenToInt(b.textureWidth, b.textureHeight,
                                                                      static_cast<const uint16_t *>(b.texture), tx, ty);
                out[x] = Grey(green >> 8);
                break;
            }
            case 2:
                NearestTexel(b, tx, ty, &r, &g, &bl);
                // Lifts and halves the range so that dark values stay visible: 0 is shown as 63,
                // 32767 as 127 and 65535 as 191.
                out[x] = Argb((r + 32767) >> 9, (g + 32767) >> 9, (bl + 32767) >> 9);
                break;
            case 3:
                NearestTexel(b, tx, ty, &r, &g, &bl);
                // The mean of red and green in one shift: 8 bits to reach display range, 1 for the
                // division by two. Blue is ignored.
                out[x] = Grey((r + g) >> 9);
                break;
            default: // 1, and any type the loader does not know
                NearestTexel(b, tx, ty, &r, &g, &bl);
                if (r > kKeyLimit && g == 0 && bl > kKeyLimit) {
                    // Transparent texels show a checkerboard of 8 x 8 pixel cells. It is tied to
                    // view coordinates, so the cells keep their size whatever the texture's scale:
                    // (3, 3) is dark and (9, 3) light.
                    const bool sameCell = ((x & 15) <= 7) == ((y & 15) <= 7);
                    out[x] = Grey(sameCell ? 0x2F : 0x4F);
                } else {
                    out[x] = Argb(r >> 8, g >> 8, bl >> 8);
                }
                break;
            }
        }
    }
}

// Returns 0 when there is no target or the slot holds no usable texture, and 1 otherwise, even for
// a view without area, where nothing is drawn.
int MP_UI_previewTextureView(int viewWidth, int viewHeight, uint32_t *target, int slot)
{
    const void *texture = MP_UI_GetTexturePointer(slot);
    if (!target || !texture)
        return 0;
    const int tw = MP_UI_GetTextureSizeX(slot);
    const int th = MP_UI_GetTextureSizeY(slot);
    if (tw <= 0 || th <= 0)
        return 0;
    if (viewWidth <= 0 || viewHeight <= 0)
        return 1;

    const MP_ViewFit fit = MP_FitPictureToView(viewWidth, viewHeight, tw, th);
    MP_FillViewBackground(target, viewWidth, viewHeight, viewWidth, fit);
    if (fit.Width() <= 0 || fit.Height() <= 0)
        return 1;

    STextureViewBlock block;
    block.texture = texture;
    block.textureWidth = tw;
    block.textureHeight = th;
    block.eightBit = MP_UI_GetTextureItemsize(slot) == 3;
    block.type = MP_UI_GetTextureTyp(slot);
    block.target = target;
    block.pitch = viewWidth;
    block.fit = fit;
    MP_RunRowStage(MP_task_previewTextureView, MP_MakeTaskParams(&block, nullptr), fit.Height());
    return 1;
}

// ---------------------------------------------------------------------------
// Panorama view

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
// Must stay a multiple of every block size that MP_MT_CalcPanoramaView can choose, or blocks would
// be cut at band ends.
constexpr int kPanoramaBand = 32; // tasks cover whole bands of this many rows

// A position in panorama pixels with fraction. The column may equal the full width, which
// PanoramaPixel wraps to 0.
struct SPanoramaPosition
{
    float column;
    float row;
};

// The panorama position seen by view pixel (column, row): the corner
// directions blended bilinearly, first along the top and bottom edges, then
// between them.
inline SPanoramaPosition PanoramaPosition(const SPanoramaBlock &b, int column, int row)
{
    // Callers also pass positions beyond the last pixel, for the far corners of clipped blocks;
    // the blend then simply extrapolates.
    const float u = static_cast<float>(column) / static_cast<float>(b.viewWidth);
    const float v = static_cast<float>(row) / static_cast<float>(b.viewHeight);
    float d[3];
    for (int c = 0; c < 3; ++c) {
        const float top = (1.0f - u) * b.corners[0][c] + u * b.corners[1][c];
        const float bottom = (1.0f - u) * b.corners[2][c] + u * b.corners[3][c];
        d[c] = (1.0f - v) * top + v * bottom;
    }
    // Not 0 for the corners built by the entry point: they lie on a plane 0.7 away from the eye,
    // and blending stays on that plane.
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Rounding can carry |Y| / length a hair past 1, where asin has no value.
    const float sine = std::clamp(d[1] / length, -1.0f, 1.0f);
    // Longitude gives the column and latitude the row. Straight up, a sine of 1, is row 0 and the
    // horizon is half the height. A direction along +Z has the angle pi / 2 and lands at a quarter
    // of the width.
    return SPanoramaPosition{static_cast<float>(b.panoramaWidth) * (0.5f - std::atan2(d[2], d[0]) / kTwoPi),
                             static_cast<float>(b.panoramaHeight) * (0.5f - std::asin(sine) / kPi)};
}

inline uint32_t PanoramaPixel(const SPanoramaBlock &b, int column, int row)
{
    // Columns wrap around and rows stop at the poles. The remainder keeps the sign of a negative
    // column, hence the correction: -3 in a width of 4096 becomes 4093.
    column %= b.panoramaWidth;
    if (column < 0)
        column += b.panoramaWidth;
    row = std::clamp(row, 0, b.panoramaHeight - 1);
    const uint16_t *p = b.panorama + (Offset(row, b.panoramaWidth) + static_cast<size_t>(column)) * 3;
    return Argb(p[0] >> 8, p[1] >> 8, p[2] >> 8);
}

inline uint32_t ExactPanoramaPixel(const SPanoramaBlock &b, int column, int row)
{
    const SPanoramaPosition p = PanoramaPosition(b, column, row);
    const MP_RGBf s = MP_tex2D16intSeemless(b.panoramaWidth, b.panoramaHeight, b.panorama, p.column, p.row);
    return Argb(static_cast<int>(s.r * 65535.0f) >> 8, static_cast<int>(s.g * 65535.0f) >> 8,
                static_cast<int>(s.b * 65535.0f) >> 8);
}

// Whether a block with these corner positions may be filled by stepping: all
// on one side of the seam and away from both poles.
inline bool SteppingAllowed(const SPanoramaBlock &b, const SPanoramaPosition (&p)[4])
{
    float lo = p[0].column;
    float hi = p[0].column;
    for (const SPanoramaPosition &q : p) {
        lo = std::min(lo, q.column);
        hi = std::max(hi, q.column);
    }
    // Corners on both sides of the seam differ by nearly the whole width, such as 10 and 4090 of
    // 4096, and stepping between them would run backwards through the entire panorama. Written as
    // a negated comparison so that a NaN also refuses stepping.
    if (!(hi - lo < static_cast<float>(b.panoramaWidth) * 0.5f))
        return false;
    // Near a pole the column turns quickly within a few pixels, which a straight step cannot
    // follow. For a height of 2000 only rows between 100 and 1900 may be stepped.
    const float rowLo = static_cast<float>(b.panoramaHeight) * 0.05f;
    const float rowHi = static_cast<float>(b.panoramaHeight) * 0.95f;
    for (const SPanoramaPosition &q : p)
        if (!(q.row > rowLo && q.row < rowHi))
            return false;
    return true;
}

// Fills one block, by linear steps between exactly computed corners where that is close enough,
// otherwise pixel by pixel. rowEnd is exclusive and keeps the block within its task's rows.
void DrawPanoramaBlock(const SPanoramaBlock &b, int bx, int by, int rowEnd)
{
    const int size = b.blockSize;
    // The last block of a row (or band) may reach past the view: clip it.
    const int w = std::min(size, b.viewWidth - bx);
    const int h = std::min({size, rowEnd - by, b.viewHeight - by});
    const SPanoramaPosition corners[4] = {PanoramaPosition(b, bx, by), PanoramaPosition(b, bx + size, by),
                                          PanoramaPosition(b, bx, by + size),
                                          PanoramaPosition(b, bx + size, by + size)};
    if (SteppingAllowed(b, corners)) {
        // The corners lie a full block apart even when the block is clipped, so the divisor is the
        // full size and not w or h. Columns 100 and 148 across 16 pixels give steps of 3.
        const float steps = static_cast<float>(size);
        const SPanoramaPosition across{(corners[1].column - corners[0].column) / steps,
                                       (corners[1].row - corners[0].row) / steps};
        const SPanoramaPosition down{(corners[2].column - corners[0].column) / steps,
                                     (corners[2].row - corners[0].row) / steps};
        // Each block starts again from an exact corner, so rounding and the error of the straight
        // steps do not build up across the view.
        SPanoramaPosition start = corners[0];
        for (int j = 0; j < h; ++j) {
            uint32_t *out = b.target + Offset(by + j, b.pitch) + bx;
            SPanoramaPosition p = start;
            for (int i = 0; i < w; ++i) {
                out[i] = PanoramaPixel(b, MP_TruncToInt(p.column), MP_TruncToInt(p.row));
                p.column += across.column;
                p.row += across.row;
            }
            start.column += down.column;
            start.row += down.row;
        }
        return;
    }
    for (int j = 0; j < h; ++j) {
        uint32_t *out = b.target + Offset(by + j, b.pitch) + bx;
        for (int i = 0; i < w; ++i)
            out[i] = ExactPanoramaPixel(b, bx + i, by + j);
    }
}

} // namespace

void MP_task_CalcPanoramaView(TaskFuncParams params)
{
    const auto &b = *static_cast<const SPanoramaBlock *>(params.block);
    // Task ends are cut down to whole bands, so blocks never straddle tasks.
    const int first = params.First() / kPanoramaBand * kPanoramaBand;
    // Both ends are rounded alike, so neighbours still meet: a task ending at row 100 stops at 96,
    // and the one beginning at 100 starts at 96.
    const int end = params.End() / kPanoramaBand * kPanoramaBand;
    for (int by = first; by < end; by += b.blockSize)
        for (int bx = 0; bx < b.viewWidth; bx += b.blockSize)
            DrawPanoramaBlock(b, bx, by, end);
}

// Angles are in radians and targetPitch counts pixels. Returns -2 for a missing buffer and 0
// otherwise, so 0 does not prove that anything was drawn: sizes without area, a pitch below the
// view width and unusable camera values also end there.
int MP_MT_CalcPanoramaView(int viewWidth, int viewHeight, int targetPitch, int panoramaWidth, int panoramaHeight,
                           const uint16_t *panorama, float yaw, float pitch, float zoom, uint32_t *target)
{
    if (!panorama || !target)
        return -2;
    if (viewWidth <= 0 || viewHeight <= 0 || targetPitch < viewWidth || panoramaWidth <= 0 || panoramaHeight <= 0)
        return 0;
    // A zoom of 0 would divide by zero below, and a NaN or infinity would spread into every corner
    // direction.
    if (!std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(zoom) || zoom == 0.0f)
        return 0;

    SPanoramaBlock block;
    block.panorama = panorama;
    block.panoramaWidth = panoramaWidth;
    block.panoramaHeight = panoramaHeight;
    block.target = target;
    block.viewWidth = viewWidth;
    block.viewHeight = viewHeight;
    block.pitch = targetPitch;
    // Larger views use larger blocks, which need fewer exact corner computations per pixel.
    block.blockSize = viewWidth >= 1600 ? 32 : 16;

    const float ca = std::cos(yaw);
    const float sa = std::sin(yaw);
    const float cb = std::cos(pitch);
    const float sb = std::sin(pitch);
    const float iz = 1.0f / zoom;
    // The view is a window at distance 0.7, 2 / zoom wide and 1 / zoom high. Zoom 1 therefore
    // covers about 110 degrees across and zoom 2 about 71. The 2:1 shape does not follow the
    // view's own proportions.
    const float camera[4][3] = {{-iz, -0.5f * iz, 0.7f}, {iz, -0.5f * iz, 0.7f}, {-iz, 0.5f * iz, 0.7f},
                                {iz, 0.5f * iz, 0.7f}};
    for (int k = 0; k < 4; ++k) {
        const float x = camera[k][0];
        const float y = camera[k][1];
        const float z = camera[k][2];
        // Tilts by pitch, then turns by yaw. Y is negated because camera rows count downwards
        // while the directions point up: without rotation the top corners get a positive Y and so
        // the smaller panorama rows.
        block.corners[k][0] = ca * x + sb * sa * y - cb * sa * z;
        block.corners[k][1] = -cb * y - sb * z;
        block.corners[k][2] = sa * x - sb * ca * y + cb * ca * z;
    }
    MP_RunRowStage(MP_task_CalcPanoramaView, MP_MakeTaskParams(&block, nullptr), viewHeight);
    return 0;
}

// ---------------------------------------------------------------------------
// Super-resolution compare view

void MP_task_CalcSRCompareViewBitmap(TaskFuncParams params)
{
    const auto &b = *static_cast<const SSRCompareBlock *>(params.block);
    const MP_SRCOMPARE_DATA &d = b.data;
    const int s = d.split;
    const float aw = static_cast<float>(d.originalWidth);
    const float ah = static_cast<float>(d.originalHeight);
    const float bw = static_cast<float>(d.zoomedWidth);
    const float bh = static_cast<float>(d.zoomedHeight);
    // Which side shows the zoomed picture, and whether the right side starts
    // again from the region's left edge.
    const bool zoomedLeft = d.displayMode != 1 && d.displayMode != 3;
    // Without side by side both halves continue one image across the split. With it, both show the
    // region from its left edge: at a split of 400, target column 500 shows region column 100
    // instead of 500. Any mode other than 1, 2 or 3 acts like 0.
    const bool sideBySide = d.displayMode == 2 || d.displayMode == 3;
    for (int i = params.First(); i < params.End(); ++i) {
        const float ty = d.viewTop + static_cast<float>(i) * b.rowExtent / static_cast<float>(d.targetHeight);
        const float ay = ah * ty;
        const int nearestRow = MP_TruncToIndex(ay, d.originalHeight);
        uint32_t *out = d.target + Offset(i, d.targetWidth);
        for (int j = 0; j < d.targetWidth; ++j) {
            const bool left = j < s;
            const int column = sideBySide && !left ? j - s : j;
            // A fraction of the whole picture, not a pixel, so the same value addresses both
            // pictures although their sizes differ: 0.35 is column 700 of 2000 and 2800 of 8000.
            const float fraction = d.viewLeft + static_cast<float>(column) * b.step;
            int r = 0;
            int g = 0;
            int bl = 0;
            // True for the left side when it shows the zoomed picture and for the right side when
            // the left does not, so one test serves both arrangements.
            if (left == zoomedLeft) {
                MP_tex2D16intBilinearToInt(d.zoomedWidth, d.zoomedHeight, d.zoomed, &r, &g, &bl, bw * fraction,
                                           bh * ty);
            } else if (d.interpolation == 1) {
                uint16_t v[3];
                MP_tex2D16intAlignToUShort(d.originalWidth, d.originalHeight, d.original, v, aw * fraction - 0.5f,
                                           ay - 0.5f);
                r = v[0];
                g = v[1];
                bl = v[2];
            } else {
                const int nearestColumn = MP_TruncToIndex(aw * fraction, d.originalWidth);
                const uint16_t *p =
                    d.original + (Offset(nearestRow, d.originalWidth) + static_cast<size_t>(nearestColumn)) * 3;
                r = p[0];
                g = p[1];
                bl = p[2];
            }
            out[j] = Argb(r >> 8, g >> 8, bl >> 8);
        }
    }
}

// Returns -2 when the record or one of its buffers is missing and 0 otherwise. Target rows follow
// each other without padding, as the task uses targetWidth as pitch.
int MP_UI_CalcSRCompareViewBitmap(const MP_SRCOMPARE_DATA *data)
{
    if (!data || !data->target || !data->original || !data->zoomed)
        return -2;
    if (data->targetWidth <= 0 || data->targetHeight <= 0 || data->originalWidth <= 0 || data->originalHeight <= 0
        || data->zoomedWidth <= 0 || data->zoomedHeight <= 0)
        return 0;
    SSRCompareBlock block;
    block.data = *data;
    // The region is spread over the full target width in every mode: 0.25 to 0.75 over 1000
    // columns gives 0.0005 per column. Side by side, each half therefore shows only the part of
    // the region that fits its columns, at unchanged scale.
    block.step = (data->viewRight - data->viewLeft) / static_cast<float>(data->targetWidth);
    block.rowExtent = data->viewBottom - data->viewTop;
    MP_RunRowStage(MP_task_CalcSRCompareViewBitmap, MP_MakeTaskParams(&block, nullptr), data->targetHeight);
    return 0;
}
