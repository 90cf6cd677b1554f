// Bokeh blur and bokeh lights: every pixel of a reduced working copy becomes
// the brightness-weighted mean of the pixels under an aperture shape centred
// on it, so that bright points spread into outlined discs; the enlarged
// result is blended over the full-size picture (as a blur, or added as
// light).

#include "engine/operators/geometry/MP_calccl_blurs.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_textures.h"
#include "engine/core/MP_calc_transform.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_interpol.h"
#include "engine/operators/geometry/MP_calccl_geometryframe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace geometryframe;

namespace {

// Runs both operators through one routine, runBokeh, which lays out the shape as a byte mask,
// shrinks the picture and then runs its stages in a fixed order: power tables, weight records,
// gathering, blending, copying. Each stage reads what the one before it wrote. The tasks find
// their values in an SGeometryBlur reached through the shared task block, while MP_temp_table and
// MP_temp2_table carry the powers from the table stage to the later ones. The destination is
// written by the last stage alone, so an earlier return leaves it as it was.
constexpr float kInv = 1.5259022e-5f;
constexpr int kLayerRow = 6;
constexpr int kShapeRow = 7;
// Extents are single bytes: the widest shape whose "no column" value (its
// width) still fits.
constexpr int kWidestShape = 255;
// A mask value from which a shape column counts as inside.
constexpr int kInside = 9;

const SGeometryBlur *Values(const TaskFuncParams &params) { return Block(params)->geometry_blur; }

// Fills three areas laid end to end in shape: width * height mask bytes, then height left extents,
// then height right extents. The half turn sends a texel to the opposite corner: in a 4 x 4 shape,
// texel (0, 0) lands in byte 15.
void prepareShape(const uint16_t *turned, uint8_t *shape, int width, int height)
{
    if (height < 1 || width < 1)
        return;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            shape[(height - 1 - row) * width + (width - 1 - col)] =
                static_cast<uint8_t>(turned[(static_cast<size_t>(row) * width + col) * 3 + 1] >> 8);
    uint8_t *left = shape + static_cast<size_t>(width) * height;
    uint8_t *right = left + height;
    for (int row = 0; row < height; ++row) {
        const uint8_t *m = shape + static_cast<size_t>(row) * width;
        // A row with no inside column keeps first = width, which gatherPixel tests to skip the
        // row. Bytes 0, 12, 200, 3 give first 1 and last 2.
        int first = width, last = 0;
        for (int col = 0; col < width; ++col)
            if (m[col] >= kInside) {
                first = std::min(first, col);
                last = col;
            }
        left[row] = static_cast<uint8_t>(first);
        right[row] = static_cast<uint8_t>(last);
    }
}

// Entry i becomes (i / 65535) to the power of exponent. An exponent of 0 makes all entries 1,
// entry 0 included, so the weighted mean turns into a plain one; a positive exponent gives black
// no weight at all.
void weightTable(TaskFuncParams params, float *table, float exponent)
{
    const int end = MP_imin(params.End(), MP_TABLE_SIZE);
    for (int i = params.First(); i < end; ++i)
        table[i] = std::pow(static_cast<float>(i) * kInv, exponent);
}

// The record of every working pixel: R, G, B and its brightness weight.
void weightRows(TaskFuncParams params)
{
    const MP_Params *p = Record(params);
    const SGeometryBlur &v = *Values(params);
    // The luminance factors become fixed point with 14 fraction bits. Factors 0.25, 0.5, 0.25 give
    // 4096, 8192, 4096, and a pixel (100, 200, 300) then sums to 3276800, which shifted by 14 is
    // 200.
    const int64_t wr = MP_TruncToInt(16384.0f * p->lumr);
    const int64_t wg = MP_TruncToInt(16384.0f * p->lumg);
    const int64_t wb = MP_TruncToInt(16384.0f * p->lumb);
    float *weights = const_cast<float *>(v.weights);
    for (int y = params.First(); y < params.End(); ++y) {
        for (int x = 0; x < v.work_width; ++x) {
            const size_t i = static_cast<size_t>(y) * v.work_width + x;
            const uint16_t *s = v.work_source + i * 3;
            // The clamp keeps the table index in range even when the three factors do not add up
            // to 1.
            const int64_t lum = std::clamp<int64_t>((wr * s[0] + wg * s[1] + wb * s[2]) >> 14, 0, 65535);
            float *w = weights + i * 4;
            w[0] = s[0];
            w[1] = s[1];
            w[2] = s[2];
            // Reads the power table, so the table stage must have finished before the rows start.
            w[3] = MP_temp_table[lum];
        }
    }
}

// The gathered colour of working pixel (x, y), or the working source when
// the shape is below two pixels or covers no weight.
void gatherPixel(const MP_Params *p, const SGeometryBlur &v, int x, int y)
{
    const int W = v.work_width;
    const int H = v.work_height;
    const size_t index = static_cast<size_t>(y) * W + x;
    const uint16_t *s = v.work_source + index * 3;
    uint16_t *d = v.work_result + index * 3;
    const float o = p->geometry_needed != 0 ? MP_calcGeometryMethodOpacity(x, y, W, H, kShapeRow, p) : 1.0f;
    const int tw = v.shape_width;
    const int th = v.shape_height;
    // Side of the square window in working pixels, rounded down to even so that J is exactly half
    // of it. The region weight o enters squared, so the shape shrinks towards the border of a
    // region: at o = 0.5 it has a quarter of its size.
    const int D = MP_TruncToInt(static_cast<float>(tw) * o * o * v.size_factor) & ~1;
    if (D < 2) {
        MP_CopyPixel(s, d);
        return;
    }
    const int J = D / 2;
    // Window columns P to K - 1 lie inside the picture. With W = 100 and J = 10, x = 3 gives P =
    // 7, which is picture column 0, and x = 95 gives K = 15, whose last column 14 is picture
    // column 99. The rows are clipped in the same way.
    const int P = std::max(0, J - x);
    const int K = x + J > W ? W + J - x : D;
    const int firstRow = std::max(0, J - y);
    const int endRow = y + J > H ? H + J - y : D;
    // Mask columns and rows per window pixel; S and U are the mask columns at the two clipped
    // ends.
    const float O = static_cast<float>(tw) * (1.0f / static_cast<float>(D));
    const float V = static_cast<float>(th) * (1.0f / static_cast<float>(D));
    const int S = MP_TruncToInt(static_cast<float>(P) * O);
    const int U = MP_TruncToInt(static_cast<float>(K) * O);
    // R is the mask step with 16 fraction bits and Winv its inverse with 15. For tw = 128 and D =
    // 64 the step is 2, R is 131072 and Winv is 16384, or one half.
    const int64_t R = MP_TruncToInt(65536.0f * O);
    const int64_t Winv = 2147483648LL / std::max<int64_t>(R, 1);
    const uint8_t *mask = v.shape;
    const uint8_t *left = mask + static_cast<size_t>(tw) * th;
    const uint8_t *right = left + th;
    // Sums of the differences from the pixel itself: the same mean, and a
    // flat neighbourhood gives back its colour exactly.
    const float cr = s[0], cg = s[1], cb = s[2];
    float sr = 0.0f, sg = 0.0f, sb = 0.0f, total = 0.0f;
    for (int j = firstRow; j < endRow; ++j) {
        // The cap keeps the last row inside the mask should the float product round up to th.
        const int tr = std::min(MP_TruncToInt(static_cast<float>(j) * V), th - 1);
        const int a = left[tr];
        if (a >= tw)
            continue;
        const int b = right[tr];
        int k0 = P;
        int t0 = S;
        // Skips the empty columns left of the outline. With a step of 2, S = 0 and a = 10, k0
        // moves on by 10 * 16384 >> 15 = 5 and t0 becomes 10.
        if (S < a) {
            k0 = P + static_cast<int>(((a - S) * Winv) >> 15);
            t0 = MP_TruncToInt(static_cast<float>(k0) * O);
        }
        // Trims the right side likewise: K = 64, U = 128 and b = 117 take off 11 * 16384 >> 15 =
        // 5, leaving k1 = 59. If clipping has cut the outline away, k1 does not exceed k0 and the
        // row adds nothing.
        int k1 = K;
        if (b < U)
            k1 = K - static_cast<int>((Winv * (U - b)) >> 15);
        const uint8_t *maskRow = mask + static_cast<size_t>(tr) * tw;
        const float *w = v.weights + (static_cast<size_t>(y - J + j) * W + (x - J)) * 4;
        const int64_t start = static_cast<int64_t>(t0) * 65536;
        for (int k = k0; k < k1; ++k) {
            // The mask column is computed afresh from k instead of being summed up, so rounding
            // does not build up along the row beyond that of R itself.
            const int tc = std::min(static_cast<int>((start + (k - k0) * R) >> 16), tw - 1);
            const float *n = w + static_cast<size_t>(k) * 4;
            const float weight = static_cast<float>(maskRow[tc]) * n[3];
            sr += weight * (n[0] - cr);
            sg += weight * (n[1] - cg);
            sb += weight * (n[2] - cb);
            total += weight;
        }
    }
    const MP_RGBf source = MP_LoadPixel(s);
    MP_RGBf c = source;
    // The total is 0 when, for example, all covered pixels are black under a positive exponent;
    // the division is then skipped and the source colour stays.
    if (total > 0.0f) {
        const float f = 1.0f / total;
        c = MP_RGBf{(cr + sr * f) * kInv, (cg + sg * f) * kInv, (cb + sb * f) * kInv};
    }
    if (o < 1.0f)
        c = MP_calcGeometryMethodBlend(source, c, o);
    MP_StorePixel(d, c);
}

// Shares the work by columns: part 1 of 4 takes columns 1, 5, 9 and so on. A pixel writes only its
// own place in work_result, so the parts do not disturb each other. The lower bound of 1 on the
// stride keeps the loop advancing.
void gatherColumns(TaskFuncParams params)
{
    const MP_Params *p = Record(params);
    const SGeometryBlur &v = *Values(params);
    const int stride = MP_imax(params.PartCount(), 1);
    for (int y = params.First(); y < params.End(); ++y)
        for (int x = params.PartIndex(); x < v.work_width; x += stride)
            gatherPixel(p, v, x, y);
}

// Blends the enlarged work_result over the full-size source. Light selects at compile time whether
// the gathered colour replaces the source or brightens it.
template <bool Light>
void blendColumns(TaskFuncParams params)
{
    const MP_Params *p = Record(params);
    const STaskParamsV *block = Block(params);
    const SGeometryBlur &v = *Values(params);
    const int stride = MP_imax(params.PartCount(), 1);
    const float c = v.saturation;
    const float L = v.light;
    const float sx = static_cast<float>(v.work_width) / static_cast<float>(block->width);
    const float sy = static_cast<float>(v.work_height) / static_cast<float>(block->height);
    for (int y = params.First(); y < params.End(); ++y) {
        for (int x = params.PartIndex(); x < block->width; x += stride) {
            const uint16_t *s = block->SourcePixel(x, y);
            uint16_t *d = block->DestinationPixel(x, y);
            const float o = ShapeWeight(p, block, x, y);
            // Written as a negated comparison so that a NaN weight also takes the source pixel.
            if (!(o > 0.0f)) {
                MP_WriteSourcePixel(s, d);
                continue;
            }
            const float kept = p->geometry_needed != 0 ? 1.0f - o : 0.0f;
            const MP_RGBf b = MP_tex2D16intBilinear(v.work_width, v.work_height, v.work_result, sx * static_cast<float>(x),
                                                    static_cast<float>(y) * sy);
            // The grey share of the gathered colour. c = 0 leaves the colour alone, c = 1 turns it
            // fully grey, and a negative c pushes the channels away from their mean.
            const float m = (b.r + b.g + b.b) * 0.3333f * c;
            const MP_RGBf src = MP_LoadPixel(s);
            const auto channel = [&](float sv, float bv) {
                const float e = sv * kept + (bv * (1.0f - c) + m) * o;
                if constexpr (!Light) {
                    return e;
                } else {
                    // Power of the source channel from the second table, which only the light
                    // operator fills.
                    const float t = MP_temp2_table[MP_TruncToIndex(65535.0f * sv, MP_TABLE_SIZE)];
                    // A screen blend of e and the source plus e * t. With sv = e = 0.5 and an
                    // exponent of 10, lit is 0.5 + 0.25 + 0.0005, about 0.75. Where e is 0, lit
                    // equals the source, so a dark surrounding adds nothing.
                    const float lit = e + ((1.0f - e) * sv + e * t);
                    return std::min(1.0f, sv * (1.0f - L) + lit * L);
                }
            };
            MP_FinishPixel(s, MP_RGBf{channel(src.r, b.r), channel(src.g, b.g), channel(src.b, b.b)},
                           block->layer_method, block->opacity, o, d);
        }
    }
}

// The common entry of both operators.
int runBokeh(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
             unsigned dstItemSize, MP_Params *p, bool light)
{
    // Held for the whole run, because the tables, the scratch buffer and TaskParamsV are shared.
    CEngineLocker lock;
    if (width == 0 || height == 0)
        return 0;
    // The working copy is made by the packed resampler.
    if (srcItemSize != 6)
        return -1;
    const int slot = light ? MP_ChooseTextureSlot(660, 17, p->p[0][0]) : MP_ChooseTextureSlot(68, 31, p->p[0][0]);
    const MP_TextureView texture = MP_GetTextureView(slot, 6);
    if (!texture || texture.width != texture.height || texture.width > kWidestShape)
        return -1;
    const int tw = texture.width;
    const int th = texture.height;
    const float s = std::clamp(0.2f * MP_SliderFraction(p->p[5][0]) + 0.3f, 0.01f, 1.0f);
    // At least one pixel each way, so a tiny picture still has a working copy.
    const int W2 = std::max(1, MP_TruncToInt(s * static_cast<float>(width)));
    const int H2 = std::max(1, MP_TruncToInt(s * static_cast<float>(height)));
    const size_t work = static_cast<size_t>(W2) * static_cast<size_t>(H2);

    MP_Buffer16 turned = MP_Malloc16(static_cast<size_t>(tw) * th * 3);
    // Two extra rows of tw bytes hold the two extents of th bytes each; this adds up only because
    // the shape is square.
    MP_Buffer<uint8_t> shape = MP_MallocArray<uint8_t>(static_cast<size_t>(tw) * (th + 2));
    // The engine's scratch buffer holds the weights of the working size and
    // then the blended picture, which reaches the destination only when the
    // blend was not cancelled.
    const size_t weightBytes = work * 4 * sizeof(float);
    const size_t pictureBytes = static_cast<size_t>(dstItemSize) * width * height;
    auto *scratch = static_cast<unsigned char *>(MP_UpdateBuffer(weightBytes + pictureBytes));
    MP_Buffer16 workSource = MP_Malloc16(work * 3);
    MP_Buffer16 workResult = MP_Malloc16(work * 3);
    if (!turned || !shape || !scratch || !workSource || !workResult)
        return -1;
    auto *weights = reinterpret_cast<float *>(scratch);
    auto *blended = reinterpret_cast<uint16_t *>(scratch + weightBytes);
    // A shape that cannot be turned has no defined outline: the operator
    // stops before it touches the destination.
    if (MP_UI_RotateBuffer(tw, th, texture.Texels16(), turned.get(), 0, 1.0f - p->p[2][0] - 0.0166f, 0.0f, 0.0f,
                           0.5f, 0.5f) != 0)
        return -1;
    if (light)
        MP_prepare_calcPixelBokehLight(turned.get(), shape.get(), tw, th);
    else
        MP_prepare_calcPixelBokehBlur(turned.get(), shape.get(), tw, th);
    if (MP_MT_zoomPreviewPicture(src, workSource.get(), static_cast<float>(W2), static_cast<float>(H2),
                                 static_cast<float>(W2), static_cast<float>(width), static_cast<float>(height), 0.0f,
                                 0.0f, static_cast<float>(width), static_cast<float>(height)) != 0)
        return -1;

    const float h = MP_SliderFraction(p->p[3][0]);
    SGeometryBlur v;
    v.work_width = W2;
    v.work_height = H2;
    // The factor s keeps the shape's share of the picture the same at any working scale. A size
    // fraction of 0.5, preview factor 1 and s = 0.4 give 1.0, so a shape 100 wide covers 100
    // working pixels, or 250 at full size.
    v.size_factor = MP_SliderFraction(p->p[1][0]) * p->previewscalingfactor * 5.0f * s;
    v.shape_width = tw;
    v.shape_height = th;
    v.shape = shape.get();
    v.weights = weights;
    v.work_source = workSource.get();
    v.work_result = workResult.get();
    // Maps the slider fraction 0..1 to 1..-1, so 0.5 gives 0 and leaves the colours unchanged.
    v.saturation = (1.0f - MP_SliderFraction(p->p[4][0])) * 2.0f - 1.0f;
    v.light = light ? h : 0.0f;
    v.amount = light ? 4.0f * h : 2.0f * h; // the brightness weight's exponent
    v.keep = 9.0f * h + 1.0f;               // the light's exponent

    // The region shapes are prepared for the working size first and for the
    // full size afterwards, each time from the caller's row.
    float shapes[MP_MAX_PARAMETERSETS];
    std::memcpy(shapes, p->p[kShapeRow], sizeof shapes);
    const auto restoreShapes = [&] { std::memcpy(p->p[kShapeRow], shapes, sizeof shapes); };
    if (MP_calcPrepareGeometry(W2, H2, kShapeRow, p) != 0)
        return -1;
    STaskParamsV &block = TaskParamsV;
    block = STaskParamsV{};
    // The block describes the full-size picture and writes into the scratch area, not dst. The
    // gathering takes its sizes from v instead.
    block.SetPictures(width, height, src, blended, srcItemSize, dstItemSize);
    block.geometry_row = kShapeRow;
    MP_SetLayerFields(block, p, kLayerRow);
    // The tasks read v through this pointer, so v and the buffers it points to must live until the
    // last stage has returned.
    block.geometry_blur = &v;
    const TaskFuncParams params = MP_MakeTaskParams(&block, p);
    MP_RunTableStage(light ? MP_TaskPre1_calcPixelBokehLight : MP_TaskPre1_calcPixelBokehBlur, params);
    MP_RunRowStage(light ? MP_TaskPre2_calcPixelBokehLight : MP_TaskPre2_calcPixelBokehBlur, params, H2);
    MP_RunColumnSetBlockStage(light ? MP_Task_calcPixelBokehLight : MP_Task_calcPixelBokehBlur, params, H2, 1);
    // Comes before the cancel test, so a run cancelled during gathering also hands the caller's
    // row back.
    restoreShapes();
    if (Cancelled())
        return MP_RESULT_CANCELLED;
    // The blend asks for region weights at full-size positions, hence the second preparation.
    if (MP_calcPrepareGeometry(static_cast<int>(width), static_cast<int>(height), kShapeRow, p) != 0)
        return -1;
    MP_RunColumnSetBlockStage(light ? MP_TaskBlend_calcPixelBokehLight : MP_TaskBlend_calcPixelBokehBlur, params,
                              static_cast<int>(height), 1);
    if (Cancelled())
        return MP_RESULT_CANCELLED;
    MP_RunCopyStage(dst, blended, pictureBytes);
    return 0;
}

} // namespace

// Both operators lay out their shape identically; only the texture slots differ.
void MP_prepare_calcPixelBokehBlur(const uint16_t *turned, uint8_t *shape, int width, int height)
{
    prepareShape(turned, shape, width, height);
}
void MP_prepare_calcPixelBokehLight(const uint16_t *turned, uint8_t *shape, int width, int height)
{
    prepareShape(turned, shape, width, height);
}

void MP_TaskPre1_calcPixelBokehBlur(TaskFuncParams params) { weightTable(params, MP_temp_table, Values(params)->amount); }
// The first table weights the gathering, the second shapes the added light. The second must stay
// untouched until the blend has run.
void MP_TaskPre1_calcPixelBokehLight(TaskFuncParams params)
{
    weightTable(params, MP_temp_table, Values(params)->amount);
    weightTable(params, MP_temp2_table, Values(params)->keep);
}
void MP_TaskPre2_calcPixelBokehBlur(TaskFuncParams params) { weightRows(params); }
void MP_TaskPre2_calcPixelBokehLight(TaskFuncParams params) { weightRows(params); }
// Gathering is the same for both operators; what differs is the exponent already worked into the
// weight records.
void MP_Task_calcPixelBokehBlur(TaskFuncParams params) { gatherColumns(params); }
void MP_Task_calcPixelBokehLight(TaskFuncParams params) { gatherColumns(params); }
void MP_TaskBlend_calcPixelBokehBlur(TaskFuncParams params) { blendColumns<false>(params); }
void MP_TaskBlend_calcPixelBokehLight(TaskFuncParams params) { blendColumns<true>(params); }

int MP_calcPixelBokehBlur(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                          unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runBokeh(width, height, src, dst, srcItemSize, dstItemSize, p, false);
}

int MP_calcPixelBokehLight(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    return runBokeh(width, height, src, dst, srcItemSize, dstItemSize, p, true);
}

void MP_RegisterBokehOperators()
{
    MP_RegisterKernel("MP_calcPixelBokehBlur", MP_calcPixelBokehBlur);
    MP_RegisterKernel("MP_calcPixelBokehLight", MP_calcPixelBokehLight);
}
