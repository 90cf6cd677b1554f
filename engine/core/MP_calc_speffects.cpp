/*
 * Applies painted effects to the result picture, working in place slot after slot.
 * MP_UI_CalcSPEffects finds the area the brush reaches, copies the source there, then runs the
 * composite, texture and standard slots, each reading what the one before it wrote. A standard
 * effect passes from its public wrapper through RunEffect into an SBlock, and RunRows spreads the
 * block's rows over tasks. The coordinate maps and one work buffer stay allocated between calls
 * and are used under the engine lock. A state variable records what the work buffer holds, so the
 * luminance, gradient or blurred copy a slot needs must be built before its effect runs.
 */
#include "engine/core/MP_calc_speffects.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_speffects_detail.h"
#include "engine/core/MP_calc_speffects_lanes.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

using namespace SPEffects;

void SSePa_Data::Reset()
{
    // The constructor makes the struct non-trivial, so the cast to void * keeps compilers from
    // warning. The members are plain numbers and pointers, for which zero bytes are a valid empty
    // state.
    std::memset(static_cast<void *>(this), 0, sizeof *this);
    // Zero would be a real position, the top left corner, whereas a negative coordinate makes
    // MP_CalcSPArea choose the whole picture.
    iBrushPosX = -1;
    iBrushPosY = -1;
    // Index 0 is a usable texture, so "none" needs a value outside 0..1023.
    for (int32_t &index : aiTextureIdx)
        index = -1;
}

namespace {

// Grow-only working memory of the effects, kept between calls: the two
// coordinate maps and the work buffer of W x H x 3 values.
struct SKept
{
    // One allocation holds both maps: W column entries, then H row entries. The counts are
    // capacities in elements and can exceed what the current picture needs.
    MP_Buffer<int> maps;
    size_t mapCount = 0;
    MP_Buffer16 work;
    size_t workCount = 0;
};
SKept &Kept()
{
    // Shared by all calls, so whoever touches it must hold CEngineLocker first, as
    // MP_UI_CalcSPEffects and MP_ReleaseSPEffectsBuffers do.
    static SKept kept;
    return kept;
}

template <typename T>
bool Grow(MP_Buffer<T> &buffer, size_t &count, size_t wanted)
{
    if (buffer && count >= wanted)
        return true;
    // The old memory goes before the new is requested, so the two do not exist side by side. The
    // contents are lost, and after a failure the buffer is empty with count 0, so the next call
    // tries again.
    buffer.reset();
    count = 0;
    buffer = MP_MallocArray<T>(wanted);
    if (!buffer)
        return false;
    count = wanted;
    return true;
}

// What the shared work buffer holds at the moment. The two details effects have separate values
// because the picture changes between them, which makes the luminance of the first stale for the
// second.
enum class EWork
{
    eNone,
    eTexture,
    eSharpenLuminance,
    eBlurredCopy,
    eDetailsLuminance,
    eDetailsNegLuminance,
};

bool Timing() { return MP_UI_GetShowExecuteKernelOutput() != 0; }

SBlock MakeBlock(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap, const int *rowmap,
                 const uint16_t *work)
{
    // Checks nothing itself: RunEffect has already verified the block, the slot and the mask. It
    // reads the standard arrays, so it does not fit composite or texture slots.
    SBlock b;
    b.d = d;
    b.slot = slot;
    b.x0 = x0;
    b.y0 = y0;
    b.x1 = x1;
    b.y1 = y1;
    b.colmap = colmap;
    b.rowmap = rowmap;
    b.mask = d->apStandardMask[slot];
    b.work = work;
    b.intensity = IntensityWord(d->afStandardIntensity[slot]);
    return b;
}

// The per-pixel loop shared by the standard effects: op(pixel, m, s, a, x, y)
// for every pixel of the task's rows whose mask value passes `when`.
template <typename Op>
void ForEachMasked(const TaskFuncParams &p, Op op)
{
    const SBlock &b = *static_cast<const SBlock *>(p.block);
    int first = 0, end = 0;
    // Yields this task's share of the block as picture rows first..end-1. Each task writes to its
    // own rows, so the tasks need no locking among themselves.
    TaskRows(p, b, &first, &end);
    for (int y = first; y < end; ++y) {
        uint16_t *pixel = ResultPixel(*b.d, b.x0, y);
        for (int x = b.x0; x < b.x1; ++x, pixel += 3) {
            const int m = MaskAt(b, x, y);
            if (m == 0)
                continue;
            // One product gives both weights: s in steps of 1/16384 and a as a fraction. With an
            // intensity word of 16384, mask 65535 gives 1073725440, so s = 16383 and a = 1.0; mask
            // 32768 gives s = 8192 and a of about 0.5. The product fits an int up to a word of
            // 32768.
            const int mi = m * b.intensity;
            op(pixel, mi >> 16, static_cast<float>(mi >> 14) * (1.0f / 65535.0f), x, y);
        }
    }
}

// (v (16384 - s) + t s) >> 14: v moved toward t by s / 16384.
template <typename I>
I Mix(I v, I t, I s)
{
    // For s in 0..16384 the weights add up to 16384, so 16-bit values stay in range and the sum
    // fits 32 bits. Example: v 1000, t 3000, s 8192 gives 2000. At s = 16383 the target is just
    // missed: 0 toward 65535 ends at 65531.
    return (v * (16384 - s) + t * s) >> 14;
}

// Blends the result toward the merged picture at the same pixel. That picture is indexed with the
// image width and not through the maps, so it must have the size of the result.
MP_HOT_TASK void MP_Task_CalcSPEffects_OriginalBlend(TaskFuncParams p)
{
    const SBlock &b = *static_cast<const SBlock *>(p.block);
    const SSePa_Data &d = *b.d;
    ForEachMaskedLanes(p, [&](auto &r, auto &g, auto &bl, auto s, auto, int x, int y) {
        // The temporaries take the type of r, so one body serves whichever lane type the loop
        // passes in.
        std::decay_t<decltype(r)> hr, hg, hb;
        LoadRGB(d.pHDRImage + (static_cast<size_t>(y) * d.iImageWidth + x) * 3, hr, hg, hb);
        r = Mix(r, hr, s);
        g = Mix(g, hg, s);
        bl = Mix(bl, hb, s);
    });
}

// Darkens by blending toward (0.999 f)^4. At a = 1 a value of 32768 becomes 4079 and white becomes
// 65273. With a in 0..1 the outcome cannot leave 0..1, so there is no clamp.
template <typename I, typename F>
I ExposeNegChannel(I v, F a)
{
    const F f = ToFloat(v) * (1.0f / 65535.0f);
    const F q = (0.999f * f) * (0.999f * f);
    return Truncate((q * q * a + f * (1.0f - a)) * 65535.0f);
}

MP_HOT_TASK void MP_Task_CalcSPEffects_Expose_Neg(TaskFuncParams p)
{
    ForEachMaskedLanes(p, [](auto &r, auto &g, auto &b, auto, auto a, int, int) {
        r = ExposeNegChannel(r, a);
        g = ExposeNegChannel(g, a);
        b = ExposeNegChannel(b, a);
    });
}

template <typename I, typename F>
I ExposeChannel(I v, F a)
{
    const F f = ToFloat(v) * (1.0f / 65535.0f);
    // The scale and offset map black to entry 65 and white to entry 65535, so the lookup stays
    // inside a table of 65536 entries and black does not read entry 0.
    const F q = GatherBy(MP_qurt_table, (f * 0.999f + 0.001f) * 65535.0f, [](float t) { return static_cast<int>(t); });
    return Truncate((a * q + f * (1.0f - a)) * 65535.0f);
}

MP_HOT_TASK void MP_Task_CalcSPEffects_Expose(TaskFuncParams p)
{
    ForEachMaskedLanes(p, [](auto &r, auto &g, auto &b, auto, auto a, int, int) {
        r = ExposeChannel(r, a);
        g = ExposeChannel(g, a);
        b = ExposeChannel(b, a);
    });
}

// Pushes each channel away from the grey mean by up to twice its distance. Example: 30000, 20000,
// 10000 at s = 8192 has the mean 20000 and becomes 40000, 20000, 0. The result can leave the
// 16-bit range, hence the clamp.
MP_HOT_TASK void MP_Task_CalcSPEffects_ColorIntensity(TaskFuncParams p)
{
    ForEachMaskedLanes(p, [](auto &r, auto &g, auto &b, auto s, auto, int, int) {
        const auto avg = (r + g + b) / 3;
        r = ClampChannel(r + 2 * (((r - avg) * s) >> 14));
        g = ClampChannel(g + 2 * (((g - avg) * s) >> 14));
        b = ClampChannel(b + 2 * (((b - avg) * s) >> 14));
    });
}

MP_HOT_TASK void MP_Task_CalcSPEffects_ColorIntensity_Neg(TaskFuncParams p)
{
    ForEachMaskedLanes(p, [](auto &r, auto &g, auto &b, auto s, auto, int, int) {
        // The mean must be taken before r is overwritten, since all three channels move toward the
        // same value. Both ends of the blend are in range, so no clamp is needed.
        const auto avg = (r + g + b) / 3;
        r = Mix(r, avg, s);
        g = Mix(g, avg, s);
        b = Mix(b, avg, s);
    });
}

// Gives the pixel the channel proportions of the merged picture while keeping its own channel sum.
// Example: 10000, 10000, 10000 against 40000, 20000, 0 has the sum ratio 0.5 and, near full
// weight, becomes about 20000, 10000, 0.
void MP_Task_CalcSPEffects_OriginalColor(TaskFuncParams p)
{
    const SBlock &b = *static_cast<const SBlock *>(p.block);
    const SSePa_Data &d = *b.d;
    ForEachMasked(p, [&](uint16_t *v, int s, float, int x, int y) {
        // A non-zero mask can still give s = 0: with an intensity word of 16384 the mask values 1
        // to 3 do. The return only moves on to the next pixel.
        if (s <= 0)
            return;
        const uint16_t *h = d.pHDRImage + (static_cast<size_t>(y) * d.iImageWidth + x) * 3;
        const float w = static_cast<float>(4 * s) * (1.0f / 65535.0f);
        const float sv = static_cast<float>(v[0]) + static_cast<float>(v[1]) + static_cast<float>(v[2]);
        const float sh = static_cast<float>(h[0]) + static_cast<float>(h[1]) + static_cast<float>(h[2]);
        // The 0.001 keeps a black reference from dividing by zero. Its channels are 0 as well, so
        // such a pixel simply fades toward black by w.
        const float f = (sv + 0.001f) / (sh + 0.001f) * w;
        for (int c = 0; c < 3; ++c) {
            const float value = static_cast<float>(h[c]) * f + static_cast<float>(v[c]) * (1.0f - w);
            // Keeping the sum can overshoot: a white pixel against a pure red reference asks for
            // three times full red. Nothing here is negative, so only the top is limited.
            v[c] = value > 65535.0f ? 65535 : static_cast<uint16_t>(value);
        }
    });
}

// Raises or lowers a pixel according to its place between the darkest and brightest of its 3 x 3
// neighbourhood. The neighbours come from the luminance map in work, not from the picture, so
// pixels already sharpened do not influence the next ones.
void MP_Task_CalcSPEffects_Sharpen(TaskFuncParams p)
{
    const SBlock &b = *static_cast<const SBlock *>(p.block);
    const int w = b.d->iImageWidth;
    const int h = b.d->iImageHeight;
    const uint16_t *lum = b.work;
    ForEachMasked(p, [&](uint16_t *v, int, float a, int x, int y) {
        const int l = lum[static_cast<size_t>(y) * w + x];
        int mx = 0, mn = 65535;
        for (int dy = -1; dy <= 1; ++dy) {
            // Clamping the coordinates repeats the border pixels, so the window stays inside the
            // picture at its edges.
            const size_t row = static_cast<size_t>(MP_iclamp(y + dy, 0, h - 1)) * w;
            for (int dx = -1; dx <= 1; ++dx) {
                const int n = lum[row + MP_iclamp(x + dx, 0, w - 1)];
                mx = std::max(mx, n);
                mn = std::min(mn, n);
            }
        }
        // A black centre has no defined factor: the pixel becomes black.
        if (l == 0) {
            v[0] = v[1] = v[2] = 0;
            return;
        }
        float r = static_cast<float>(v[0]) * (1.0f / 65535.0f);
        float g = static_cast<float>(v[1]) * (1.0f / 65535.0f);
        float bl = static_cast<float>(v[2]) * (1.0f / 65535.0f);
        if (mx - mn > 0) {
            // The strength grows with local contrast and reaches its limit of 1.5 at a range of
            // about 3277, a twentieth of full scale.
            float dd = static_cast<float>(mx - mn) * 0.00045777066f;
            if (dd > 1.5f)
                dd = 1.5f;
            const float e = 1.0f - dd;
            const float lf = static_cast<float>(l);
            // The divisor cannot be 0, as l is non-zero here and mx is not below mn. Example at a
            // = 1 with mn 20000 and mx 40000, so dd = 1.5: a centre of 40000 gets a factor of
            // about 1.22, one of 20000 about 0.65, which widens the step between them.
            const float factor =
                1.0f - a +
                a * (e + dd * (lf - static_cast<float>(mn / 2)) /
                             (static_cast<float>(mx / 2 + 32768 - mn / 2) * (lf * (1.0f / 65535.0f))));
            r *= factor;
            g *= factor;
            bl *= factor;
        }
        v[0] = ClampWord(r);
        v[1] = ClampWord(g);
        v[2] = ClampWord(bl);
    });
}

// Expects work to hold a blurred RGB copy of the picture at full image width, three values per
// pixel, unlike the other effects here that read one value per pixel.
MP_HOT_TASK void MP_Task_CalcSPEffects_Blur(TaskFuncParams p)
{
    const SBlock &b = *static_cast<const SBlock *>(p.block);
    const int w = b.d->iImageWidth;
    ForEachMaskedLanes(p, [&](auto &r, auto &g, auto &bl, auto s, auto, int x, int y) {
        std::decay_t<decltype(r)> tr, tg, tb;
        LoadRGB(b.work + (static_cast<size_t>(y) * w + x) * 3, tr, tg, tb);
        r = Mix(r, tr, s);
        g = Mix(g, tg, s);
        bl = Mix(bl, tb, s);
    });
}

// q = 1 / (L / 65535 + 0.001) of the details effects for every luminance L,
// the same single-precision expression, built once.
const float *DetailsReciprocal()
{
    // Each task asks for the table, and C++ guarantees that a local static is initialised once
    // while other threads wait. The 65536 entries cover every 16-bit index; the values run from
    // 1000 at black down to about 0.999 at white.
    static const std::vector<float> table = [] {
        std::vector<float> t(65536);
        for (int l = 0; l < 65536; ++l)
            t[l] = 1.0f / (static_cast<float>(l) * (1.0f / 65535.0f) + 0.001f);
        return t;
    }();
    return table.data();
}

// The channels as the details effects read them: at least one level.
template <typename I>
FloatLanes<I> DetailChannel(I v)
{
    return AtLeast(1.0f / 65535.0f, ToFloat(v) * (1.0f / 65535.0f));
}

template <typename I, typename F>
void WriteDetail(I &r, I &g, I &b, F fr, F fg, F fb, F gg, F w)
{
    // A single factor scales all three channels, so their proportions hold up to the final Word.
    // It is the mean of the gained channels after Unit over the mean w before: if Unit changes
    // nothing, w 0.5 and gain 1.2 give about 1.198.
    const F k = (Unit(fr * gg) + Unit(fg * gg) + Unit(fb * gg)) * 0.33333f / (w + 0.001f);
    r = Word(fr * k);
    g = Word(fg * k);
    b = Word(fb * k);
}

// Strengthens local differences. w * q compares the pixel's brightness with its blurred
// surroundings: at about 1 the gain stays near 1, above it the pixel is lifted, below it lowered.
MP_HOT_TASK void MP_Task_CalcSPEffects_Details(TaskFuncParams p)
{
    const SBlock &blk = *static_cast<const SBlock *>(p.block);
    const int width = blk.d->iImageWidth;
    const float *reciprocal = DetailsReciprocal();
    ForEachMaskedLanes(p, [&](auto &R, auto &G, auto &B, auto, auto a, int x, int y) {
        using F = decltype(a);
        const F r = DetailChannel(R), g = DetailChannel(G), b = DetailChannel(B);
        const F w = (g + r + b) * 0.33333f;
        const F q = Gather(reciprocal, blk.work + static_cast<size_t>(y) * width + x, F{});
        const F dd = w * q * a + (1.0f - a);
        const F e1 = (w * dd * q * a + (1.0f - a)) * dd;
        // e shrinks as the brightness change grows, so f damps large jumps, and am fades the
        // effect out toward black and white. Example: w 0.5, q 2.5, a 1 gives dd 1.25, e1 1.953, e
        // 0.523 and a gain of about 1.50.
        const F e = 1.0f - Magnitude(w - AtMostOne(e1 * w));
        const F f = (1.0f - e) + e * e1;
        const F am = 1.0f - 4.0f * (0.5f - w) * (0.5f - w);
        const F gg = (1.0f - am) + am * f;
        WriteDetail(R, G, B, r, g, b, gg, w);
    });
}

// The counterpart that flattens local differences: a pixel brighter than its surroundings gets a
// gain below 1. Example: w 0.5, q 2.5, a 1 gives dd 0.75 and a gain of about 0.80. The weight am
// falls linearly from mid grey to 0 at black and white.
MP_HOT_TASK void MP_Task_CalcSPEffects_Details_Neg(TaskFuncParams p)
{
    const SBlock &blk = *static_cast<const SBlock *>(p.block);
    const int width = blk.d->iImageWidth;
    const float *reciprocal = DetailsReciprocal();
    ForEachMaskedLanes(p, [&](auto &R, auto &G, auto &B, auto, auto a, int x, int y) {
        using F = decltype(a);
        const F r = DetailChannel(R), g = DetailChannel(G), b = DetailChannel(B);
        const F w = (g + r + b) * 0.333333f;
        const F q = Gather(reciprocal, blk.work + static_cast<size_t>(y) * width + x, F{});
        const F dd = (a + 1.0f) - w * q * a;
        const F am = 1.0f - 2.0f * Magnitude(0.5f - w);
        const F gg = (1.0f - am) + ((a + 1.0f) - dd * w * q * a) * dd * am;
        WriteDetail(R, G, B, r, g, b, gg, w);
    });
}

// Stretches the distance from mid level 32767 by 1 + s / 16384, at most about double. Example at s
// = 8192: 40000 becomes 43616, while 10000 would fall to -1384 and is clamped. The products fit 32
// bits for s up to 16384.
MP_HOT_TASK void MP_Task_CalcSPEffects_Contrast(TaskFuncParams p)
{
    ForEachMaskedLanes(p, [](auto &r, auto &g, auto &b, auto s, auto, int, int) {
        r = ClampChannel((((r - 32767) * (16384 + s)) >> 14) + 32767);
        g = ClampChannel((((g - 32767) * (16384 + s)) >> 14) + 32767);
        b = ClampChannel((((b - 32767) * (16384 + s)) >> 14) + 32767);
    });
}

// Shrinks the distance from 32767 instead. At s = 8192 a value of 40000 becomes 36383; at s =
// 16383 all values end within two levels of the middle.
MP_HOT_TASK void MP_Task_CalcSPEffects_Contrast_Neg(TaskFuncParams p)
{
    ForEachMaskedLanes(p, [](auto &r, auto &g, auto &b, auto s, auto, int, int) {
        r = ClampChannel((((r - 32767) * (16384 - s)) >> 14) + 32767);
        g = ClampChannel((((g - 32767) * (16384 - s)) >> 14) + 32767);
        b = ClampChannel((((b - 32767) * (16384 - s)) >> 14) + 32767);
    });
}

void MP_Task_CalcSPLuminanceMap(TaskFuncParams p)
{
    const SBlock &b = *static_cast<const SBlock *>(p.block);
    int first = 0, end = 0;
    TaskRows(p, b, &first, &end);
    const SSePa_Data &d = *b.d;
    for (int y = first; y < end; ++y) {
        const uint16_t *v = ResultPixel(d, b.x0, y);
        uint16_t *out = b.workOut + static_cast<size_t>(y) * d.iImageWidth + b.x0;
        // 5461 / 16384 stands in for a third without a division, so white gives 65531 rather than
        // 65535. The sum is read from the result picture, so the map reflects the slots that have
        // already run.
        for (int x = b.x0; x < b.x1; ++x, v += 3)
            *out++ = static_cast<uint16_t>(((v[0] + v[1] + v[2]) * 5461) >> 14);
    }
}

void RunEffect(MP_TaskFunction task, const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
               const int *colmap, const int *rowmap, const uint16_t *work = nullptr)
{
    // An unusable request is dropped silently. The maps and work are not checked here, so the
    // caller must supply those the effect reads.
    if (!d || slot < 0 || slot >= kSePaStandardSlots || !d->apStandardMask[slot] || x1 <= x0 || y1 <= y0)
        return;
    // The block lives on this stack frame, so no task may still use it once RunRows returns.
    SBlock b = MakeBlock(d, slot, x0, y0, x1, y1, colmap, rowmap, work);
    RunRows(task, b);
}

} // namespace

void SPEffects::RunRows(MP_TaskFunction task, SBlock &b)
{
    if (b.y1 <= b.y0)
        return;
    // The stage counts rows from 0 to the block's height; TaskRows turns a task's share back into
    // picture rows.
    MP_RunRowStage(task, MP_MakeTaskParams(&b, nullptr), b.y1 - b.y0);
}

void SPEffects::RunOnWidenedArea(MP_TaskFunction task, const SSePa_Data *d, uint16_t *work, int x0, int y0, int x1,
                                 int y1, int margin)
{
    if (!d || !work)
        return;
    SBlock b;
    b.d = d;
    b.workOut = work;
    // The extra border gives later neighbour reads and blurs real values beyond the area. Example:
    // columns 100..200 with margin 20 become 80..220; near an edge the border is cut off at the
    // picture.
    b.x0 = std::max(0, x0 - margin);
    b.x1 = std::min(d->iImageWidth, x1 + margin);
    b.y0 = std::max(0, y0 - margin);
    b.y1 = std::min(d->iImageHeight, y1 + margin);
    if (b.x1 <= b.x0)
        return;
    RunRows(task, b);
}

MP_SPArea MP_CalcSPArea(const SSePa_Data &d)
{
    const int W = d.iImageWidth, H = d.iImageHeight, mW = d.iMaskWidth, mH = d.iMaskHeight;
    MP_SPArea area;
    if (W <= 0 || H <= 0)
        return area;
    // One negative coordinate is enough to select the whole picture, and so is a missing mask
    // size, which would otherwise be a divisor below.
    if (d.iBrushPosX < 0 || d.iBrushPosY < 0 || mW <= 0 || mH <= 0) {
        area.x1 = W;
        area.y1 = H;
        return area;
    }
    // Sizes beyond the 1024-pixel window reach the whole mask anyway.
    const float size = d.fBrushSize >= 0.0f ? std::min(d.fBrushSize, 4.0f) : 0.0f;
    // The area is the square around the brush, scaled from mask to picture pixels. Example: mask
    // width 1024, picture width 4096, column 200 and size 0.125 give r = 64, mask columns 136..264
    // and picture columns 544..1056. Size 0 at a valid position gives an empty area; a NaN size
    // counts as 0.
    const int r = static_cast<int>(size * 512.0f);
    const int mx0 = MP_iclamp(d.iBrushPosX - r, 0, mW), mx1 = MP_iclamp(d.iBrushPosX + r, 0, mW);
    const int my0 = MP_iclamp(d.iBrushPosY - r, 0, mH), my1 = MP_iclamp(d.iBrushPosY + r, 0, mH);
    const float fW = static_cast<float>(W), fH = static_cast<float>(H);
    area.x0 = MP_iclamp(static_cast<int>(static_cast<float>(mx0) / static_cast<float>(mW) * fW), 0, W);
    area.x1 = MP_iclamp(static_cast<int>(fW * (static_cast<float>(mx1) / static_cast<float>(mW))), 0, W);
    area.y0 = MP_iclamp(static_cast<int>(static_cast<float>(my0) / static_cast<float>(mH) * fH), 0, H);
    area.y1 = MP_iclamp(static_cast<int>(fH * (static_cast<float>(my1) / static_cast<float>(mH))), 0, H);
    return area;
}

void MP_CalcSPEffects_OriginalBlend(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                                    const int *rowmap)
{
    RunEffect(MP_Task_CalcSPEffects_OriginalBlend, d, slot, x0, y0, x1, y1, colmap, rowmap);
}
void MP_CalcSPEffects_Expose_Neg(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                                 const int *rowmap)
{
    RunEffect(MP_Task_CalcSPEffects_Expose_Neg, d, slot, x0, y0, x1, y1, colmap, rowmap);
}
void MP_CalcSPEffects_Expose(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                             const int *rowmap)
{
    RunEffect(MP_Task_CalcSPEffects_Expose, d, slot, x0, y0, x1, y1, colmap, rowmap);
}
void MP_CalcSPEffects_ColorIntensity(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
                                     const int *colmap, const int *rowmap)
{
    RunEffect(MP_Task_CalcSPEffects_ColorIntensity, d, slot, x0, y0, x1, y1, colmap, rowmap);
}
void MP_CalcSPEffects_ColorIntensity_Neg(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
                                         const int *colmap, const int *rowmap)
{
    RunEffect(MP_Task_CalcSPEffects_ColorIntensity_Neg, d, slot, x0, y0, x1, y1, colmap, rowmap);
}
void MP_CalcSPEffects_OriginalColor(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
                                    const int *colmap, const int *rowmap)
{
    RunEffect(MP_Task_CalcSPEffects_OriginalColor, d, slot, x0, y0, x1, y1, colmap, rowmap);
}
// work must hold the luminance of the area plus one pixel around it, one value per pixel in rows
// of the image width.
void MP_CalcSPEffects_Sharpen(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                              const int *rowmap, const uint16_t *work)
{
    RunEffect(MP_Task_CalcSPEffects_Sharpen, d, slot, x0, y0, x1, y1, colmap, rowmap, work);
}
void MP_CalcSPEffects_Blur(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                           const int *rowmap, const uint16_t *work)
{
    RunEffect(MP_Task_CalcSPEffects_Blur, d, slot, x0, y0, x1, y1, colmap, rowmap, work);
}
// work must hold the blurred luminance, one value per pixel; the same goes for the negative
// variant.
void MP_CalcSPEffects_Details(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                              const int *rowmap, const uint16_t *work)
{
    RunEffect(MP_Task_CalcSPEffects_Details, d, slot, x0, y0, x1, y1, colmap, rowmap, work);
}
void MP_CalcSPEffects_Details_Neg(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
                                  const int *colmap, const int *rowmap, const uint16_t *work)
{
    RunEffect(MP_Task_CalcSPEffects_Details_Neg, d, slot, x0, y0, x1, y1, colmap, rowmap, work);
}
void MP_CalcSPEffects_Contrast(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                               const int *rowmap)
{
    RunEffect(MP_Task_CalcSPEffects_Contrast, d, slot, x0, y0, x1, y1, colmap, rowmap);
}
void MP_CalcSPEffects_Contrast_Neg(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
                                   const int *colmap, const int *rowmap)
{
    RunEffect(MP_Task_CalcSPEffects_Contrast_Neg, d, slot, x0, y0, x1, y1, colmap, rowmap);
}

// The margin must cover the reach of whatever reads the map next: 1 for the sharpen window, the
// blur radius when the map is blurred afterwards.
void MP_CalcSPLuminanceMap(const SSePa_Data *d, uint16_t *work, int x0, int y0, int x1, int y1, int margin)
{
    RunOnWidenedArea(MP_Task_CalcSPLuminanceMap, d, work, x0, y0, x1, y1, margin);
}

void MP_ReleaseSPEffectsBuffers()
{
    // The lock waits for a running calculation, which holds pointers into these buffers until it
    // returns.
    CEngineLocker lock;
    SKept &kept = Kept();
    kept.maps.reset();
    kept.mapCount = 0;
    kept.work.reset();
    kept.workCount = 0;
}

namespace {

// Only the exact value 1 counts as active, and a NaN intensity fails the comparison.
bool SlotRuns(const uint16_t *mask, int active, float intensity) { return mask && active == 1 && intensity > 0.0f; }

// These conditions must match those in the loops of MP_UI_CalcSPEffects: a slot missed here would
// be skipped by the early return when it is the only one.
bool AnySlotRuns(const SSePa_Data &d)
{
    for (int i = 0; i < kSePaCompositeSlots; ++i)
        if (SlotRuns(d.apCompositeMask[i], d.aiCompositeActive[i], d.afCompositeIntensity[i]) && d.apCompositeImage[i])
            return true;
    for (int i = 0; i < kSePaTextureSlots; ++i)
        if (SlotRuns(d.apTextureMask[i], d.aiTextureActive[i], d.afTextureIntensity[i]) && d.aiTextureIdx[i] >= 0 &&
            d.aiTextureIdx[i] <= 1023)
            return true;
    for (int i = 0; i < kSePaStandardSlots; ++i)
        if (SlotRuns(d.apStandardMask[i], d.aiStandardActive[i], d.afStandardIntensity[i]))
            return true;
    return false;
}

void CopyArea(const SSePa_Data &d, const MP_SPArea &a)
{
    // The width test also keeps a negative difference from turning into a huge byte count. Result
    // and source must be the same picture or not overlap at all, as memcpy requires.
    if (d.pResultImage == d.pSourceImage || a.x1 <= a.x0)
        return;
    const size_t rowBytes = static_cast<size_t>(a.x1 - a.x0) * 3 * sizeof(uint16_t);
    for (int y = a.y0; y < a.y1; ++y) {
        const size_t offset = (static_cast<size_t>(y) * d.iImageWidth + a.x0) * 3;
        std::memcpy(d.pResultImage + offset, d.pSourceImage + offset, rowBytes);
    }
}

void TimingLine(const char *text, double start)
{
    if (Timing())
        std::printf("%6.2f ms - %s \r\n", MP_UI_CalcTimeDifference(start), text);
}

} // namespace

// An empty picture counts as success. A failed blur does not stop the remaining slots; it is
// remembered in result and reported at the end, unless a cancel request takes precedence.
int MP_UI_CalcSPEffects(const SSePa_Data *data)
{
    const double start = MP_UI_GetActualTime();
    if (!data || !data->pHDRImage || !data->pSourceImage || !data->pResultImage)
        return MP_ZEROPOINTER;
    const SSePa_Data &d = *data;
    const int W = d.iImageWidth, H = d.iImageHeight, mW = d.iMaskWidth, mH = d.iMaskHeight;
    if (W <= 0 || H <= 0)
        return MP_SUCCESS;

    CEngineLocker lock;
    const MP_SPArea area = MP_CalcSPArea(d);
    const int x0 = area.x0, y0 = area.y0, x1 = area.x1, y1 = area.y1;

    // Without a mask size or without a slot to run there is nothing to map:
    // the maps and the work buffer are not needed.
    if (mW < 1 || mH < 1 || !AnySlotRuns(d)) {
        // The caller still gets the plain source in the area, so effects from an earlier run
        // vanish there when the last slot is switched off.
        CopyArea(d, area);
        return MP_SUCCESS;
    }

    SKept &kept = Kept();
    const size_t pixels = static_cast<size_t>(W) * static_cast<size_t>(H);
    // Three values per pixel suit the blurred RGB copy; the luminance maps use a third of that. A
    // failure returns before the result picture is touched.
    if (!Grow(kept.maps, kept.mapCount, static_cast<size_t>(W) + static_cast<size_t>(H)) ||
        !Grow(kept.work, kept.workCount, pixels * 3))
        return MP_OUTOFMEMORY;
    int *colmap = kept.maps.get();
    int *rowmap = colmap + W;
    uint16_t *work = kept.work.get();

    const float fmW = static_cast<float>(mW), fmH = static_cast<float>(mH);
    // Example: picture width 4000 and mask width 1000 map column 2003 to 500. The clamp keeps a
    // rounded-up quotient from pointing past the last mask column.
    for (int x = 0; x < W; ++x)
        colmap[x] = MP_iclamp(static_cast<int>((static_cast<float>(x) * fmW) / static_cast<float>(W)), 0, mW - 1);
    for (int y = 0; y < H; ++y)
        rowmap[y] = MP_iclamp(static_cast<int>((static_cast<float>(y) * fmH) / static_cast<float>(H)), 0, mH - 1);

    // Must precede all slots, since they modify the result in place.
    CopyArea(d, area);
    int result = MP_SUCCESS;
    // Starts empty on each call because the kept buffer may still hold data of another picture.
    EWork state = EWork::eNone;

    for (int i = 0; i < kSePaCompositeSlots; ++i) {
        if (!SlotRuns(d.apCompositeMask[i], d.aiCompositeActive[i], d.afCompositeIntensity[i]) ||
            !d.apCompositeImage[i])
            continue;
        double t = MP_UI_GetActualTime();
        MP_Pre_CalcSPEffects_Composite(&d, i);
        if (Timing())
            std::printf("%6.2f ms - Composite create table \r\n", MP_UI_CalcTimeDifference(t));
        t = MP_UI_GetActualTime();
        MP_CalcSPEffects_Composite(&d, i, x0, y0, x1, y1, colmap, rowmap);
        if (Timing())
            std::printf("%6.2f ms - Compositemask: %d - Active: %d - Scale:%f - Scroll H:%f V:%f \r\n",
                        MP_UI_CalcTimeDifference(t), i, d.aiCompositeActive[i],
                        static_cast<double>(d.afCompositeZoom[i]), static_cast<double>(d.afCompositeScrollH[i]),
                        static_cast<double>(d.afCompositeScrollV[i]));
    }

    for (int i = 0; i < kSePaTextureSlots; ++i) {
        if (!SlotRuns(d.apTextureMask[i], d.aiTextureActive[i], d.afTextureIntensity[i]) || d.aiTextureIdx[i] < 0 ||
            d.aiTextureIdx[i] > 1023)
            continue;
        double t = MP_UI_GetActualTime();
        // The gradient is built for the first running texture and reused by the others, so they
        // all see the relief of the picture as the composites left it, not each other's changes.
        if (state != EWork::eTexture) {
            // The radius is 2 percent of the longer side, for example 80 for 4010 pixels.
            const int r = static_cast<int>(static_cast<float>(MP_imax(W, H)) * 0.02f);
            MP_CalcSPLuminanceMap(&d, work, x0, y0, x1, y1, r);
            if (MP_MT_BlurUnsignedShortBufferKernelSize(r, 2, W, H, work, work, 2, 2) != 0)
                result = MP_OUTOFMEMORY;
            MP_CalcGradientFromLuminanceMap(&d, work, x0, y0, x1, y1, 1);
            state = EWork::eTexture;
            if (Timing())
                std::printf("%6.2f ms - Luminance Gradient Table \r\n", MP_UI_CalcTimeDifference(t));
        }
        t = MP_UI_GetActualTime();
        MP_Pre_CalcSPEffects_Texture(&d, i);
        if (Timing())
            std::printf("%6.2f ms - Phongtable \r\n", MP_UI_CalcTimeDifference(t));
        t = MP_UI_GetActualTime();
        const uint8_t *relief = MPPreUV_CalcSPEffects_Texture(&d, i);
        if (Timing())
            std::printf("%6.2f ms - Create UV-Map \r\n", MP_UI_CalcTimeDifference(t));
        t = MP_UI_GetActualTime();
        MP_CalcSPEffects_Texture(&d, i, x0, y0, x1, y1, W, H, colmap, rowmap, work, relief);
        if (Timing())
            std::printf("%6.2f ms - Texturemask: %d - Index:%d - Scale:%f - Phong:%f \r\n",
                        MP_UI_CalcTimeDifference(t), i, d.aiTextureIdx[i], static_cast<double>(d.afTextureScale[i]),
                        static_cast<double>(d.afTextureSpecularity[i]));
    }

    // The order shapes the result, as each effect reads its predecessor's output. Blur comes first
    // because it blends toward a copy of the source and would wash out earlier effects; sharpen
    // comes last so that it works on the finished tones.
    static constexpr int kOrder[kSePaStandardSlots] = {7, 0, 1, 2, 8, 9, 5, 3, 4, 10, 11, 6};
    for (const int slot : kOrder) {
        if (!SlotRuns(d.apStandardMask[slot], d.aiStandardActive[slot], d.afStandardIntensity[slot]))
            continue;
        const double t = MP_UI_GetActualTime();
        switch (slot) {
        case 0: MP_CalcSPEffects_OriginalBlend(&d, slot, x0, y0, x1, y1, colmap, rowmap); break;
        case 1: MP_CalcSPEffects_Expose_Neg(&d, slot, x0, y0, x1, y1, colmap, rowmap); break;
        case 2: MP_CalcSPEffects_Expose(&d, slot, x0, y0, x1, y1, colmap, rowmap); break;
        case 3: MP_CalcSPEffects_ColorIntensity(&d, slot, x0, y0, x1, y1, colmap, rowmap); break;
        case 4: MP_CalcSPEffects_ColorIntensity_Neg(&d, slot, x0, y0, x1, y1, colmap, rowmap); break;
        case 5: MP_CalcSPEffects_OriginalColor(&d, slot, x0, y0, x1, y1, colmap, rowmap); break;
        case 6:
            if (state != EWork::eSharpenLuminance) {
                MP_CalcSPLuminanceMap(&d, work, x0, y0, x1, y1, 1);
                state = EWork::eSharpenLuminance;
            }
            MP_CalcSPEffects_Sharpen(&d, slot, x0, y0, x1, y1, colmap, rowmap, work);
            break;
        case 7:
            if (state != EWork::eBlurredCopy) {
                state = EWork::eBlurredCopy;
                // Reads the whole source picture, because a separate result picture has been
                // filled only inside the area. Composite and texture changes therefore enter the
                // blur only when both pointers name the same picture.
                if (MP_MT_BlurUnsignedShort3BufferKernelSizeFrom(MP_imax(W, H) / 10, 2, W, H, d.pSourceImage, work) !=
                    0) {
                    // The buffer cannot be relied on after a failure, so its state is cleared. The
                    // break leaves the switch only: this effect is skipped and the next slot goes
                    // on.
                    state = EWork::eNone;
                    result = MP_OUTOFMEMORY;
                    break;
                }
            }
            MP_CalcSPEffects_Blur(&d, slot, x0, y0, x1, y1, colmap, rowmap, work);
            break;
        case 8:
        case 9: {
            const EWork own = slot == 8 ? EWork::eDetailsLuminance : EWork::eDetailsNegLuminance;
            if (state != own) {
                // At least 3, so that small pictures still get a real neighbourhood: a longer side
                // of 100 would give only 2.
                const int r = std::max(3, static_cast<int>(MP_max(static_cast<float>(W), static_cast<float>(H)) * 0.02f));
                MP_CalcSPLuminanceMap(&d, work, x0, y0, x1, y1, r);
                state = own;
                if (MP_MT_BlurUnsignedShortBufferKernelSize(r, 3, W, H, work, work, 2, 2) != 0) {
                    state = EWork::eNone;
                    result = MP_OUTOFMEMORY;
                    break;
                }
            }
            if (slot == 8)
                MP_CalcSPEffects_Details(&d, slot, x0, y0, x1, y1, colmap, rowmap, work);
            else
                MP_CalcSPEffects_Details_Neg(&d, slot, x0, y0, x1, y1, colmap, rowmap, work);
            break;
        }
        case 10: MP_CalcSPEffects_Contrast(&d, slot, x0, y0, x1, y1, colmap, rowmap); break;
        case 11: MP_CalcSPEffects_Contrast_Neg(&d, slot, x0, y0, x1, y1, colmap, rowmap); break;
        default: break;
        }
        // Indexed by slot number, not by position in kOrder.
        static const char *const kNames[kSePaStandardSlots] = {
            "OriginalBlend", "Expose_Neg", "Expose", "ColorIntensity", "ColorIntensity_Neg", "OriginalColor",
            "Sharpen",       "Blur",       "Details", "Details_Neg",   "Contrast",           "Contrast_Neg"};
        TimingLine(kNames[slot], t);
    }

    if (Timing())
        std::printf("%6.2f ms - MP_UI_CalcSPEffects Full \r\n", MP_UI_CalcTimeDifference(start));
    // Tasks dropped by a cancel request left rows unprocessed: the caller
    // must not take the picture as done.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return MP_CANCELLED;
    return result;
}
