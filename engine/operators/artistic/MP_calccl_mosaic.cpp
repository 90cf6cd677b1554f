/*
 * Rebuilds a picture from small tiles, cut either from a theme texture or from the picture itself.
 * runMosaic shrinks the pieces to cell size and stores them in several gammas, the picture's own
 * also turned, through mosaic_createblock. One task per row of cells then finds the closest stored
 * tile for each cell, tints it towards the cell's mean colour and writes it to a working buffer.
 * Tasks share the tile store and read it without changing it, so it must be complete before they
 * are queued. The destination is written last, by a layer step or a plain copy.
 */
#include "engine/operators/artistic/MP_calccl_artistic.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int kLayerRow = 3;
constexpr int kGeometryRow = 4;
constexpr int kExponentCount = 5;
// Levels are taken as 0 to 1, so exponents under 1 brighten and those over 1 darken: 0.25 becomes
// 0.5 with exponent 0.5 and 0.0625 with exponent 2.
constexpr float kExponents[kExponentCount] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
constexpr int kThemePieces = 6;
constexpr int kThemeTiles = kThemePieces * kThemePieces * kExponentCount; // 180
// Ten by ten rectangles with five exponents and four orientations fill 2,000 tiles, so a further
// exponent or orientation needs a larger store.
constexpr int kPhotoTiles = 2020; // 20 per rectangle, at most 10 x 10 rectangles

enum class EOrientation
{
    Same,
    UpsideDown,
    LeftRight,
    HalfTurn,
};

inline uint16_t gammaLevel(uint16_t c, float p)
{
    // The constant is 1 / 65535. The result is cut, not rounded: 16384 with exponent 0.5 gives
    // about 32767.7 and stores 32767.
    return static_cast<uint16_t>(static_cast<int>(MP_pow(static_cast<float>(c) * 1.5259022e-05f, p) * 65535.0f));
}

// Source pixel (x, y) with every channel through level() to its place in
// the variant's orientation.
template <typename Level>
void writeVariant(int w, int h, const uint16_t *src, uint16_t *dst, EOrientation o, Level level)
{
    // A half turn is both reversals at once: in a 5 x 5 tile, pixel (0, 1) goes to (4, 3). The
    // source is read while the destination is written, so the two must not overlap.
    const bool turnRows = o == EOrientation::UpsideDown || o == EOrientation::HalfTurn;
    const bool turnColumns = o == EOrientation::LeftRight || o == EOrientation::HalfTurn;
    for (int y = 0; y < h; ++y) {
        const int ty = turnRows ? h - 1 - y : y;
        const uint16_t *s = src + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x, s += 3) {
            const int tx = turnColumns ? w - 1 - x : x;
            uint16_t *d = dst + (static_cast<size_t>(ty) * w + tx) * 3;
            d[0] = level(s[0]);
            d[1] = level(s[1]);
            d[2] = level(s[2]);
        }
    }
}

template <EOrientation O>
void variant(int w, int h, const uint16_t *src, uint16_t *dst, float p)
{
    // Empty sizes and null pointers leave the destination untouched.
    if (w > 0 && h > 0 && src && dst)
        writeVariant(w, h, src, dst, O, [p](uint16_t c) { return gammaLevel(c, p); });
}

// Sum of |a - b| over n values: the matching's inner loop, eight values at
// a time. A cell row is 3 x 0.03 x the picture width values, far below the
// 262,144 at which a lane or the sum could overflow.
inline uint32_t rowDifference(const uint16_t *a, const uint16_t *b, int n)
{
    MP_v8i lanes = {0, 0, 0, 0, 0, 0, 0, 0};
    int i = 0;
    for (; i + MP_V8 <= n; i += MP_V8) {
        const MP_v8i d = MP_LoadU16Lanes(a + i) - MP_LoadU16Lanes(b + i);
        // The comparison and the choice work lane by lane, giving eight absolute values.
        lanes += d < 0 ? -d : d;
    }
    uint32_t sum = 0;
    for (int k = 0; k < MP_V8; ++k)
        sum += static_cast<uint32_t>(lanes[k]);
    // Takes the values left over from the groups of eight: for n = 99, the last 3.
    for (; i < n; ++i) {
        const int d = static_cast<int>(a[i]) - static_cast<int>(b[i]);
        sum += static_cast<uint32_t>(d < 0 ? -d : d);
    }
    return sum;
}

} // namespace

void mosaic_gamma(int w, int h, const uint16_t *src, uint16_t *dst, float p)
{
    variant<EOrientation::Same>(w, h, src, dst, p);
}
// Reverses the order of the rows, so the picture stands on its head; the left-right turn is
// mosaic_flip.
void mosaic_mirror(int w, int h, const uint16_t *src, uint16_t *dst, float p)
{
    variant<EOrientation::UpsideDown>(w, h, src, dst, p);
}
void mosaic_flip(int w, int h, const uint16_t *src, uint16_t *dst, float p)
{
    variant<EOrientation::LeftRight>(w, h, src, dst, p);
}
void mosaic_mirrorflip(int w, int h, const uint16_t *src, uint16_t *dst, float p)
{
    variant<EOrientation::HalfTurn>(w, h, src, dst, p);
}

// Shrinks one rectangle, given as fractions of the picture, to w x h and stores its variants from
// tile index first on. It returns the next free index, to be passed in as first for the following
// rectangle, or -1 if scaling fails. The store must have room for 5 tiles, or 20 with
// orientations.
int mosaic_createblock(int first, int w, int h, int pictureWidth, int pictureHeight, size_t stride, float x0,
                       float y0, float x1, float y1, const uint16_t *picture, uint16_t *scratch, uint16_t *store,
                       bool orientations, const uint16_t *levels)
{
    // A rectangle narrower than a pixel scales to nothing: its tile is black.
    std::memset(scratch, 0, static_cast<size_t>(w) * h * 3 * sizeof(uint16_t));
    const float pw = static_cast<float>(pictureWidth);
    const float ph = static_cast<float>(pictureHeight);
    if (MP_MT_zoomPreviewPicture(picture, scratch, static_cast<float>(w), static_cast<float>(h), static_cast<float>(w),
                                 pw, ph, pw * x0, ph * y0, pw * x1, ph * y1)
        != 0)
        return -1;
    const EOrientation turns[] = {EOrientation::Same, EOrientation::UpsideDown, EOrientation::LeftRight,
                                  EOrientation::HalfTurn};
    const int variants = orientations ? 4 : 1;
    int next = first;
    for (int e = 0; e < kExponentCount; ++e) {
        // Orientation runs fastest: from first = 20, exponent 2 with orientation 3 lands at 20 + 2
        // * 4 + 3 = 31. The order counts, as the cell pass keeps the earlier tile on equal sums.
        for (int v = 0; v < variants; ++v, ++next) {
            uint16_t *tile = store + static_cast<size_t>(next) * stride;
            // The table must hold 65536 entries per exponent in the order of kExponents; without
            // one the same levels are worked out pixel by pixel.
            if (levels) {
                const uint16_t *table = levels + static_cast<size_t>(e) * 65536;
                writeVariant(w, h, scratch, tile, turns[v], [table](uint16_t c) { return table[c]; });
            } else {
                const float p = kExponents[e];
                writeVariant(w, h, scratch, tile, turns[v], [p](uint16_t c) { return gammaLevel(c, p); });
            }
        }
    }
    return next;
}

// Handles one row of cells starting at params.First(). The height comes from the tile and the
// picture, not from the end of the range, so the caller has to step by exactly one tile height.
MP_HOT_TASK void MP_Task_calcPixelFotoMosaik(TaskFuncParams params)
{
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int w = block->width;
    const int tw = block->tile_width;
    const int th = block->tile_height;
    const size_t stride = static_cast<size_t>(tw) * th * 3;
    const float f = block->colour_adaption;
    const int y0 = params.First();
    const int rows = std::min(th, block->height - y0);
    if (rows <= 0 || y0 < 0)
        return;
    for (int x0 = 0; x0 < w; x0 += tw) {
        // Cells at the right and bottom edges may be cut short; they are matched and filled from
        // the tile's top left part.
        const int columns = std::min(tw, w - x0);
        // The tile with the smallest sum of differences, the earlier one on
        // equal sums; a tile is left as soon as its sum reaches the best.
        int64_t best = INT_MAX;
        int choice = 0;
        for (int t = 0; t < block->tile_count; ++t) {
            const uint16_t *tile = block->tiles + static_cast<size_t>(t) * stride;
            int64_t score = 0;
            // Each row's sum loses its low 8 bits, which keeps the score small; a row that differs
            // by less than 256 in total counts as equal.
            for (int j = 0; j < rows && score < best; ++j)
                score += rowDifference(block->SourcePixel(x0, y0 + j), tile + static_cast<size_t>(j) * tw * 3,
                                       columns * 3)
                       >> 8;
            if (score < best) {
                best = score;
                choice = t;
            }
        }
        // 64 bits, because a bright cell of more than 65,537 pixels would overflow 32.
        uint64_t sums[3] = {0, 0, 0};
        for (int j = 0; j < rows; ++j) {
            const uint16_t *s = block->SourcePixel(x0, y0 + j);
            for (int c = 0; c < columns * 3; c += 3) {
                sums[0] += s[c];
                sums[1] += s[c + 1];
                sums[2] += s[c + 2];
            }
        }
        const float count = static_cast<float>(rows * columns);
        int mean[3];
        for (int c = 0; c < 3; ++c)
            mean[c] = static_cast<int>(static_cast<float>(sums[c]) / count);
        // The floor keeps a black cell from dividing by zero; its means are 0, so the tinted
        // colour stays black.
        const float brightness =
            std::max(0.001f, static_cast<float>(mean[0] + mean[1] + mean[2]) / 3.0f / 65535.0f);
        const uint16_t *tile = block->tiles + static_cast<size_t>(choice) * stride;
        for (int j = 0; j < rows; ++j) {
            const uint16_t *q = tile + static_cast<size_t>(j) * tw * 3;
            uint16_t *d = block->working + (static_cast<size_t>(y0 + j) * w + x0) * 3;
            for (int c = 0; c < columns * 3; c += 3) {
                const float M = static_cast<float>(q[c] + q[c + 1] + q[c + 2]) / 3.0f / 65535.0f;
                for (int k = 0; k < 3; ++k) {
                    // Gives the cell's mean colour the tile pixel's brightness. Means (30000,
                    // 20000, 10000) average 20000, so a grey tile pixel of 40000 doubles them to
                    // (60000, 40000, 20000). With f = 0.5 the stored pixel is then about (50000,
                    // 40000, 30000).
                    const float coloured = std::min(65535.0f, static_cast<float>(mean[k]) * M / brightness);
                    d[c + k] = static_cast<uint16_t>(
                        static_cast<int>(coloured * f + static_cast<float>(q[c + k]) * (1.0f - f)));
                }
            }
        }
    }
}

void MP_TaskLayer_calcPixelThemeMosaik(TaskFuncParams params) { MP_TaskLayerComposite(params); }
void MP_TaskLayer_calcPixelFotoMosaik(TaskFuncParams params) { MP_TaskLayerComposite(params); }

namespace {

// The two mosaics: the tile set from the theme texture or from the picture,
// then the cell pass and the layer step they share.
int runMosaic(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
              unsigned dstItemSize, MP_Params *p, bool theme)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    MP_TextureView texture;
    if (theme) {
        // A texture under 6 x 6 would give empty pieces.
        texture = MP_GetTextureView(MP_ChooseTextureSlot(540, 2, p->p[0][0]), 6);
        if (!texture || texture.width < kThemePieces || texture.height < kThemePieces)
            return -1;
    }
    if (w <= 0 || h <= 0)
        return 0;
    // The tile code steps through packed triples of 16-bit channels, so other pixel sizes are
    // refused.
    if (srcItemSize != 6 || dstItemSize != 6)
        return -1;

    // A higher slider means smaller cells: from 3% of the picture's side down to 0.4% for the
    // theme or 0.8% for the photo.
    const float s = theme ? (1.0f - MP_SliderFraction(p->p[1][0])) * 0.026f + 0.004f
                          : (1.0f - MP_SliderFraction(p->p[0][0])) * 0.022f + 0.008f;
    int tw = static_cast<int>(static_cast<float>(w) * s);
    int th = static_cast<int>(static_cast<float>(h) * s);
    // Cells are at least 5 pixels a side: a width of 1000 at 0.4% would give 4.
    tw = tw <= 4 ? 5 : tw;
    th = th <= 4 ? 5 : th;
    const size_t stride = static_cast<size_t>(tw) * th * 3;
    // The 0.001 offsets rounding down, so that a full slider reaches 10. A slider at 0.5 gives
    // 5.509, hence 5 x 5 rectangles and 500 tiles.
    const int rectangles =
        theme ? kThemePieces : std::clamp(MP_TruncToInt(9.0f * (MP_SliderFraction(p->p[1][0]) + 0.001f) + 1.0f), 1, 10);
    // The division drops the remainder: a texture 100 texels wide gives pieces of 16 and leaves
    // the last 4 columns unused.
    const int pieceWidth = texture.width / kThemePieces;
    const int pieceHeight = texture.height / kThemePieces;

    const size_t pixels = static_cast<size_t>(width) * height;
    auto *result = static_cast<uint16_t *>(MP_UpdateBuffer(pixels * 6));
    MP_Buffer16 store = MP_Malloc16(static_cast<size_t>(theme ? kThemeTiles : kPhotoTiles) * stride);
    MP_Buffer16 scratch = MP_Malloc16(stride);
    MP_Buffer16 levels = MP_Malloc16(static_cast<size_t>(kExponentCount) * 65536);
    // The photo mosaic cuts no pieces but still asks for one element, so that the null test below
    // serves both kinds.
    MP_Buffer16 piece = MP_Malloc16(theme ? static_cast<size_t>(pieceWidth) * pieceHeight * 3 : 1);
    if (!result || !store || !scratch || !levels || !piece)
        return -1;
    // Working out 327,680 levels once spares a power call for every channel of every stored tile.
    for (int e = 0; e < kExponentCount; ++e)
        for (int c = 0; c < 65536; ++c)
            levels.get()[static_cast<size_t>(e) * 65536 + c] = gammaLevel(static_cast<uint16_t>(c), kExponents[e]);

    // Holds the next free index and also the error state: a -1 from mosaic_createblock ends both
    // loops.
    int tiles = 0;
    for (int i = 0; i < rectangles && tiles >= 0; ++i) {
        for (int j = 0; j < rectangles && tiles >= 0; ++j) {
            if (theme) {
                // The scaler is given a width and no row stride, so the piece is first copied out
                // into a packed picture of its own.
                for (int y = 0; y < pieceHeight; ++y)
                    std::memcpy(piece.get() + static_cast<size_t>(y) * pieceWidth * 3,
                                texture.Texels16()
                                    + (static_cast<size_t>(i * pieceHeight + y) * texture.width + j * pieceWidth) * 3,
                                static_cast<size_t>(pieceWidth) * 3 * sizeof(uint16_t));
                tiles = mosaic_createblock(tiles, tw, th, pieceWidth, pieceHeight, stride, 0.0f, 0.0f, 1.0f, 1.0f,
                                           piece.get(), scratch.get(), store.get(), false, levels.get());
            } else {
                const float m = static_cast<float>(rectangles);
                tiles = mosaic_createblock(tiles, tw, th, w, h, stride, static_cast<float>(j) / m,
                                           static_cast<float>(i) / m, static_cast<float>(j + 1) / m,
                                           static_cast<float>(i + 1) / m, src, scratch.get(), store.get(), true,
                                           levels.get());
            }
        }
    }
    if (tiles < 0)
        return -1;

    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, dst, srcItemSize, dstItemSize);
    block.working = result;
    block.tiles = store.get();
    block.tile_count = tiles;
    block.tile_width = tw;
    block.tile_height = th;
    block.colour_adaption = MP_SliderFraction(p->p[2][0]);
    TaskFuncParams params = MP_MakeTaskParams(&block, p);
    const int n = MP_UI_GetIdealThreadCount();
    int queued = 0;
    for (int y0 = 0; y0 < h; y0 += th) {
        // Ranges start at multiples of the tile height, so tasks write separate rows of the result
        // and need no lock among themselves.
        params.SetRange(y0, std::min(h, y0 + th));
        C_AddTask(MP_Task_calcPixelFotoMosaik, params);
        // Waiting after each batch of n tasks lets the progress message follow finished work.
        if (++queued % n == 0) {
            C_WaitTasks();
            C_AddMessage(_category, _progressstart + static_cast<float>(y0) / static_cast<float>(h) * _progressdelta);
        }
    }
    // Collects the last, incomplete batch: with 34 rows of cells and n = 8, the final 2. The
    // result must not be read before this.
    C_WaitTasks();

    if (MP_calcPrepareGeometry(w, h, kGeometryRow, p) != 0)
        return -1;
    // A cancelled pass leaves cells unwritten: the destination keeps what it held.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return 0;
    // The layer step blends with the settings of row 3; without it the finished mosaic is copied
    // over as it is.
    if (MP_IsFullBlend(p, kLayerRow)) {
        MP_SetLayerFields(block, p, kLayerRow);
        // Clears the range left by the last row of cells before the stage sets out its own blocks.
        params.SetRange(0, 0);
        params.SetExtraInt(kGeometryRow);
        MP_RunBlockStage(theme ? MP_TaskLayer_calcPixelThemeMosaik : MP_TaskLayer_calcPixelFotoMosaik, params, h,
                         false);
    } else {
        MP_RunCopyStage(dst, result, pixels * 6);
    }
    C_AddMessage(_category, _progressstart + _progressdelta);
    return 0;
}

} // namespace

// Row 0 chooses the texture here and row 1 the cell size; in the photo mosaic row 0 is the cell
// size and row 1 the number of rectangles.
int MP_calcPixelThemeMosaik(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                            unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runMosaic(width, height, src, dst, srcItemSize, dstItemSize, p, true);
}

int MP_calcPixelFotoMosaik(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runMosaic(width, height, src, dst, srcItemSize, dstItemSize, p, false);
}
