// The combined pre-pass of a freshly decoded RAW picture: a light noise
// step in the 3 x 3 neighbourhood, the dark-area optimisation, white-balance
// gains and the colour-space matrices, in one pass.
#include "engine/operators/colour/MP_calccl_colour.h"
#include "engine/operators/MP_calccl_colourrun.h"

#include "engine/core/MP_calc_settings.h"

#include <cstring>

namespace {

// Turns each source pixel into three output levels, row by row, through a scratch picture. The
// entry function takes the engine lock, loads the settings into the shared task block and starts
// the row task, so the block must be filled before the pass runs. The task reads only source rows
// and writes only scratch rows. The scratch picture is copied to the destination once the pass
// reports success.
constexpr int kMatrixInRow = 3;
constexpr int kMatrixOutRow = 4;

// The luminance of the neighbourhood step: fixed point, weights x 16383,
// products in 64 bits.
struct SFixedWeights
{
    // Three 14-bit weights times 16-bit samples can exceed 32 bits when summed, hence int64_t.
    int64_t r, g, b;
    int64_t operator()(const uint16_t *s) const { return (r * s[0] + g * s[1] + b * s[2]) >> 14; }
};

// Row-major 3 x 3 product in place. The results wait in a, b and c because every row needs the old
// v.
inline void multiply(const float *m, float v[3])
{
    const float a = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
    const float b = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
    const float c = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
    v[0] = a;
    v[1] = b;
    v[2] = c;
}

} // namespace

void MP_Task_calcPixelCombinedPrePass(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int width = block->width;
    const int height = block->height;
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    const float s = block->local_strength;
    const bool local = s >= 0.0f;
    const float s4 = s * s * s * s;
    // Lower strength raises the gain, from 1 at s = 1 to 11 at s = 0, so smoothing is confined to
    // flatter areas. At s = 0 localMix is also 0 and the pixel stays unchanged.
    const float spreadGain = 1.0f + 10.0f * (1.0f - s4);
    const float localMix = local ? MP_pow(s, 0.25f) : 0.0f;
    const float f = block->shadow_weight;
    const float *v = block->channel_factor;
    const float n = (v[0] + v[1] + v[2]) * 0.33333f + 1.0f;
    // A factor lowers its own channel against the mean of all three: factors 0.3, 0, 0 give gains
    // of about 0.8, 1.1, 1.1, and all zeros give 1.
    const float gains[3] = {n - v[0], n - v[1], n - v[2]};
    const bool panorama = MP_UI_GetPanoramaMode() != 0;
    const SFixedWeights fixed{MP_TruncToInt(16383.0f * p->lumr), MP_TruncToInt(16383.0f * p->lumg),
                              MP_TruncToInt(16383.0f * p->lumb)};
    const int radius = block->radius;
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *row = block->SourceRow(y);
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < width; ++x, d += dstStep) {
            const uint16_t *px = row + static_cast<size_t>(x) * srcStep;
            float c[3] = {static_cast<float>(px[0]), static_cast<float>(px[1]), static_cast<float>(px[2])};
            float m = (p->lumr * c[0] + p->lumg * c[1] + p->lumb * c[2]) * MP_INV65535;
            if (local) {
                int64_t lmax = -1, lmin = INT64_MAX, sum = 0, count = 0;
                for (int dy = -radius; dy <= radius; ++dy) {
                    const int yy = y + dy;
                    // Rows beyond the picture are left out, not repeated, so count rather than a
                    // fixed 9 must divide the sum. Without panorama a corner pixel averages 4
                    // samples.
                    if (yy < 0 || yy >= height)
                        continue;
                    const uint16_t *nrow = block->SourceRow(yy);
                    for (int dx = -radius; dx <= radius; ++dx) {
                        int xx = x + dx;
                        if (panorama)
                            xx = MP_WrapColumn(xx, width);
                        else if (xx < 0 || xx >= width)
                            continue;
                        const int64_t l = fixed(nrow + static_cast<size_t>(xx) * srcStep);
                        lmax = l > lmax ? l : lmax;
                        lmin = l < lmin ? l : lmin;
                        sum += l;
                        ++count;
                    }
                }
                // A perfectly flat neighbourhood has nothing to smooth and skips the step.
                if (lmax > lmin) {
                    const float spread = static_cast<float>(lmax - lmin) * MP_INV65535 * spreadGain;
                    // q is the pull toward the mean. A luminance range of 13107 levels is 0.2: at
                    // s = 1 q is 0.8, while at s = 0.5 the gain 10.375 lifts the spread past 1, q
                    // becomes 0 and the edge is kept.
                    const float q = 1.0f - (spread < 1.0f ? spread : 1.0f);
                    const float mean = static_cast<float>(sum) / static_cast<float>(count);
                    const float own = static_cast<float>(MP_TruncToInt(65535.0f * m)) * MP_INV65535;
                    // One factor for all three channels moves the luminance and keeps their
                    // ratios. The 0.001 prevents division by zero on black pixels.
                    const float k = (mean * MP_INV65535) / (own + 0.001f);
                    for (float &ch : c)
                        ch = ((1.0f - q) * ch + q * k * ch) * localMix + (1.0f - localMix) * ch;
                    // The shadow test below must see the smoothed pixel, so its luminance is
                    // computed again.
                    m = (p->lumr * c[0] + p->lumg * c[1] + p->lumb * c[2]) * MP_INV65535;
                }
            }
            if (m >= 0.5f) {
                for (int i = 0; i < 3; ++i)
                    c[i] *= gains[i];
            } else {
                // Shadows move toward their own grey: the luminance enters on
                // the channels' scale, so a grey pixel stays where it is.
                const float o = 2.0f * (0.5f - m);
                // o2 falls to 0 as m nears 0.5, so both branches meet without a step. At m = 0.25
                // it is 0.25: a grey sample of 16384 gives 12288 + 4096, again 16384.
                const float o2 = o * o;
                const float grey = o2 * 65535.0f * m;
                for (int i = 0; i < 3; ++i) {
                    const float shadow = c[i] * (1.0f - o2) + grey;
                    c[i] = (shadow * f + (1.0f - f) * c[i]) * gains[i];
                }
            }
            // The order matters, and values are not clamped between the two matrices.
            multiply(p->p[kMatrixInRow], c);
            multiply(p->p[kMatrixOutRow], c);
            d[0] = MP_StoreLevel(c[0]);
            d[1] = MP_StoreLevel(c[1]);
            d[2] = MP_StoreLevel(c[2]);
        }
    }
}

int MP_calcPixelCombinedPrePass(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                                unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const size_t bytes = static_cast<size_t>(width) * height * dstItemSize;
    // Neighbours are read from the source while rows are being written, so results go to a
    // separate buffer.
    auto *scratch = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!scratch)
        return -1;
    const int h = static_cast<int>(height);
    if (width == 0 || h <= 0)
        return 0;
    STaskParamsV &block = TaskParamsV;
    block.SetPictures(width, height, src, scratch, srcItemSize, dstItemSize);
    block.radius = 1;
    // A negative (or unreadable) strength switches the neighbourhood step off.
    const float s = p->p[0][0];
    // The cap at 1 keeps s4 at or below 1; above it spreadGain could turn negative and push q past
    // 1.
    block.local_strength = s >= 0.0f ? (s < 1.0f ? s : 1.0f) : -1.0f;
    block.shadow_weight = MP_ColourSliderValue(p, 1);
    for (int i = 0; i < 3; ++i)
        block.channel_factor[i] = p->p[2][i];
    // A cancelled pass has dropped rows of the scratch picture: the
    // destination keeps the picture as it was.
    if (!MP_RunColourMainPass(MP_Task_calcPixelCombinedPrePass, MP_MakeTaskParams(&block, p), h, 0))
        return 0;
    MP_RunCopyStage(dst, scratch, bytes);
    return 0;
}
