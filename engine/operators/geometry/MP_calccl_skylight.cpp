// Light in the sky: the rainbow arc, the lightning flash and the polar-light
// curtains.

#include "engine/operators/geometry/MP_calccl_lightfx.h"

#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_calccl_pixel.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"
#include "engine/operators/MP_calccl_stages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Adds three light effects to 16-bit pictures; each entry takes the engine lock, turns sliders
// into a static run record and starts row tasks that read it. The rainbow colours a pixel from its
// distance and angle to a centre. The flash walks a branching random path serially into a float
// light buffer, adds that to the picture, then blurs it and adds it again as a halo. The polar
// light hangs curtains along a line, drawn by tasks on separate rows. The records and this counter
// of nested streak calls are shared, so runs must not overlap.
int flashes = 0;

namespace {

constexpr float kPi = 3.14159265f;

// --- Rainbow ------------------------------------------------------------------------

constexpr int kRainbowLayerRow = 6;
constexpr int kRainbowGeometryRow = 7;

// Index of the last spectrum entry; positions along the band run from 0 to 22, and both end
// entries are black so the arc fades out at its inner and outer edge.
constexpr int kSpectrumLast = 22;
constexpr unsigned char kSpectrum[kSpectrumLast + 1][3] = {
    {0, 0, 0},       {135, 2, 127},   {125, 6, 182},   {69, 21, 228},   {18, 57, 244},   {8, 118, 249},
    {4, 183, 238},   {5, 229, 203},   {9, 248, 143},   {27, 253, 78},   {70, 254, 31},   {135, 254, 10},
    {196, 252, 5},   {235, 247, 4},   {250, 234, 4},   {253, 209, 4},   {254, 172, 5},   {254, 126, 11},
    {253, 83, 19},   {253, 49, 25},   {250, 26, 21},   {176, 12, 12},   {0, 0, 0},
};

// Filled by the entry before the row tasks start and only read by them, so the rows need no
// locking.
struct SRainbowRun
{
    int width = 0;
    int height = 0;
    const uint16_t *source = nullptr;
    uint16_t *destination = nullptr;
    // Steps count 16-bit values, not bytes: a pixel of 6 bytes gives 3.
    size_t sourceStep = 3;
    size_t destinationStep = 3;
    float intensity = 0.0f;
    float size = 0.0f;
    // Relative inner radius of the band; the outer one is 2 - rho, so the band lies evenly around
    // size times the longer picture side.
    float rho = 0.99f;
    // The arc's limits as fractions of a half turn: it runs from a0 to 1 - e0.
    float a0 = 0.0f;
    float e0 = 0.0f;
    float centre[2] = {0.5f, 0.5f};
    int layerMethod = 0;
    float opacity = 1.0f;
};
SRainbowRun s_rainbow;

// A power of a base that rounding may have pushed a hair below 0.
inline float softPow(float base, float e) { return std::pow(std::max(base, 0.0f), e); }

// Full adds the shape opacity and the layer blend; the reduced form compiles both out and stores
// the lit pixel directly. Both read the brightness table, which has to be filled first.
template <bool Full>
void rainbowRows(TaskFuncParams params)
{
    const SRainbowRun &run = s_rainbow;
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const float dmax = static_cast<float>(std::max(run.width, run.height));
    const float r1 = run.size * dmax * run.rho;
    const float r2 = run.size * dmax * (2.0f - run.rho);
    const float r1s = r1 * r1;
    const float r2s = r2 * r2;
    // A size of 0 makes both radii 0. The fallback of 1 avoids the division, and no pixel passes
    // the strict band test then.
    const float inv2 = r2s > 0.0f ? 1.0f / r2s : 1.0f;
    const float span = 2.0f - 2.0f * run.rho;
    const float invSpan = span > 0.0f ? 1.0f / span : 1.0f;
    const float cx = run.centre[0] * static_cast<float>(run.width);
    // The centre sits 0.3 of the height below the chosen point, so the point lies up inside the
    // arc rather than at its centre.
    const float cy = (run.centre[1] + 0.3f) * static_cast<float>(run.height);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = run.source + static_cast<size_t>(y) * static_cast<size_t>(run.width) * run.sourceStep;
        uint16_t *d =
            run.destination + static_cast<size_t>(y) * static_cast<size_t>(run.width) * run.destinationStep;
        const float dy = cy - static_cast<float>(y);
        for (int x = 0; x < run.width; ++x, s += run.sourceStep, d += run.destinationStep) {
            float o = 1.0f;
            if constexpr (Full) {
                if (p->geometry_needed != 0) {
                    o = MP_calcGeometryMethodOpacity(x, y, run.width, run.height, kRainbowGeometryRow, p);
                    // Written as a negated test so that a NaN opacity also takes this path; the
                    // source pixel still has to be written because the destination may be another
                    // buffer.
                    if (!(o > 0.0f)) {
                        MP_WriteSourcePixel(s, d);
                        continue;
                    }
                }
            }
            const MP_RGBf c = MP_LoadPixel(s);
            const float dx = cx - static_cast<float>(x);
            const float m = dx * dx + dy * dy;
            MP_RGBf result = c;
            // Comparing squared distances spares pixels outside the band the square root and the
            // arc tangent.
            bool inside = r1s < m && m < r2s;
            float alpha = 0.0f;
            if (inside) {
                // Both differences are centre minus pixel, so alpha is 0 to the left of the
                // centre, 0.5 straight above it and 1 to the right. Below the centre it is
                // negative, which a lower limit of 0 or more rejects.
                alpha = std::atan2(dy, dx) / kPi;
                inside = run.a0 <= alpha && alpha <= 1.0f - run.e0;
            }
            if (inside) {
                // Maps the band to 0..1 from its inner to its outer edge. With rho 0.75, a pixel
                // at the middle radius has a root of 0.8, so t = (0.8 * 1.25 - 0.75) / 0.5 = 0.5.
                const float t = (std::sqrt(m * inv2) * (2.0f - run.rho) - run.rho) * invSpan;
                // An exponent between 0.94 and 1.06 that drifts along the arc. It bends each half
                // of the band around its middle, so the colours shift slightly while t = 0, 0.5
                // and 1 stay in place.
                const float g = (std::sin(6.35f * kPi * alpha) + std::cos(5.39f * kPi * alpha)) * 0.03f + 1.0f;
                const float u = t > 0.5f ? 0.5f + 0.5f * softPow((t - 0.5f) * 2.0f, g)
                                         : 0.5f - 0.5f * softPow((0.5f - t) * 2.0f, g);
                const float v = 22.0f * u;
                // The factor 0.0909091 is about 1 / 11, so the argument climbs from 0 at the edges
                // to 1 at v = 11, and the table turns that triangle into a curve with exponent
                // 0.85.
                float b = MP_temp2_table[MP_TruncToIndex((1.0f - std::fabs(v - 11.0f) * 0.0909091f) * 65535.0f,
                                                         MP_TABLE_SIZE)];
                float S[3];
                MP_RainbowSpectrum(v, &S[0], &S[1], &S[2]);
                // The first and last tenth of a half turn fade in and out. With a0 = 0.2, alpha
                // 0.25 gives a base of 0.5 and a factor of about 0.59; at the limit itself the
                // factor is 0.
                if (alpha < run.a0 + 0.1f)
                    b *= softPow((alpha - run.a0) * 10.0f, 0.75f);
                if (alpha > 0.9f - run.e0)
                    b *= softPow(1.0f - 10.0f * (alpha - (0.9f - run.e0)), 0.75f);
                // Share of grey mixed into the colour: the waves move it between 0.01 and 0.59
                // along the arc, and b lowers it towards the edges.
                const float A = ((std::cos(5.73f * kPi * alpha) + std::sin(7.31f * kPi * alpha)) * 0.5f * 0.29f + 0.3f)
                              * b;
                const float gain = b * run.intensity;
                result = MP_RGBf{c.r + (S[0] * (1.0f - A) + 0.5f * A) * gain,
                                 c.g + (S[1] * (1.0f - A) + 0.5f * A) * gain,
                                 c.b + (S[2] * (1.0f - A) + 0.5f * A) * gain};
            }
            if constexpr (Full) {
                // Only the upper end needs holding before the blend, since the added light can
                // push a channel past 1.
                result = MP_RGBf{std::min(result.r, 1.0f), std::min(result.g, 1.0f), std::min(result.b, 1.0f)};
                MP_FinishPixel(s, result, run.layerMethod, run.opacity, o, d);
            } else {
                MP_StorePixel(d, result);
            }
        }
    }
}

// --- Flash ----------------------------------------------------------------------------

constexpr int kFlashLayerRow = 8;
constexpr int kFlashGeometryRow = 9;
// A streak starts branches only while at most this many calls are active, which bounds the
// recursion at 300 nested calls.
constexpr int kFlashDepthLimit = 299;

// Serves two phases: the progress fields belong to the serial walk, the picture pointers and the
// factor to the row stages. The entry changes source and factor between stages, which is possible
// only because each stage has ended by then.
struct SFlashRun
{
    int width = 0;
    int height = 0;
    const uint16_t *source = nullptr;
    uint16_t *work = nullptr;
    uint16_t *destination = nullptr;
    const float *light = nullptr;
    float factor = 1.0f;
    // Progress of the main streak while the bolt is generated.
    float mainLife = 1.0f;
    // Life the main streak still has. Branches leave it alone, so progress does not jump back
    // while they are drawn.
    float mainLeft = 1.0f;
    int steps = 0;
};
SFlashRun s_flash;

// Times the stages of the flash while the kernel output is on.
class CFlashTimer
{
public:
    CFlashTimer() : m_on(MP_UI_GetShowExecuteKernelOutput() != 0), m_start(MP_UI_GetActualTime()) {}
    void restart() { m_start = MP_UI_GetActualTime(); }
    // Prints the time since the last restart and restarts, so each line covers one stage. The
    // restart happens with output off too.
    void line(const char *what)
    {
        if (m_on)
            std::printf("%8.2f ms %s\r\n", MP_UI_CalcTimeDifference(m_start), what);
        restart();
    }

private:
    bool m_on;
    double m_start;
};

// Maps the low 15 bits to -1 up to just under 1: 0 gives -1, 16384 gives 0 and 32767 gives about
// 0.99994.
inline float unitSwing(int r) { return static_cast<float>((r & 0x7FFF) - 16384) / 16384.0f; }

// Adds one soft disc of light. U is the radius after the shapes have thinned it, A the radius
// before, V the brightness. Sums are not limited here, so overlapping discs add up in the float
// buffer.
void stamp(float *light, int width, int height, int px, int py, float U, float A, float V, const float *colour)
{
    // A disc that the shapes thin from 1 or more to below one pixel is dropped, while a branch
    // that is thin by itself still lights its single centre pixel, where k = 0 and the weight is
    // 1.
    if (!(U > 0.0f) || !(MP_TruncToInt(U) >= 1 || A < 1.0f))
        return;
    const int k = MP_TruncToInt(U);
    const float inv = 1.0f / (U * U);
    // In 64 bits: a streak may wander far outside the picture.
    const int y0 = static_cast<int>(std::max<int64_t>(int64_t{py} - k, 0));
    // For a centre far outside the picture the end falls before the start and the loops do not
    // run.
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t{py} + k, height - 1));
    const int x0 = static_cast<int>(std::max<int64_t>(int64_t{px} - k, 0));
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t{px} + k, width - 1));
    for (int qy = y0; qy <= y1; ++qy) {
        const float ddy = static_cast<float>(qy - py);
        float *row = light + static_cast<size_t>(qy) * static_cast<size_t>(width) * 3;
        for (int qx = x0; qx <= x1; ++qx) {
            const float ddx = static_cast<float>(qx - px);
            const float d = (ddx * ddx + ddy * ddy) * inv;
            // The bounding square has corners beyond the radius; without this test the even power
            // below would make the weight grow again out there.
            if (!(d < 1.0f))
                continue;
            const float q = (1.0f - d) * (1.0f - d);
            // The weight is (1 - d) to the fourth power. With radius 2, a pixel one step away has
            // d = 0.25 and gets 0.75^4, about 0.32.
            const float weight = q * q;
            float *l = row + static_cast<size_t>(qx) * 3;
            l[0] += colour[0] * V * weight;
            l[1] += colour[1] * V * weight;
            l[2] += colour[2] * V * weight;
        }
    }
}

// The false form writes source plus factor times light into work and runs twice, the second time
// with work as its own source. The true form blends work over the original into the destination.
template <bool Layer>
void flashRows(TaskFuncParams params)
{
    const SFlashRun &run = s_flash;
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const int method = MP_TruncToInt(p->p[kFlashLayerRow][0]);
    const float opacity = p->p[kFlashLayerRow][1] * 0.01f;
    for (int y = params.First(); y < params.End(); ++y) {
        const size_t row = static_cast<size_t>(y) * static_cast<size_t>(run.width) * 3;
        if constexpr (Layer) {
            const uint16_t *s = run.source + row;
            const uint16_t *e = run.work + row;
            uint16_t *d = run.destination + row;
            for (int x = 0; x < run.width; ++x, s += 3, e += 3, d += 3) {
                // The shapes thinned the streaks already; here they only
                // keep the pixels outside every shape, which the aura and a
                // layer method would otherwise reach, as they are.
                const float o = p->geometry_needed != 0
                                    ? MP_calcGeometryMethodOpacity(x, y, run.width, run.height, kFlashGeometryRow, p)
                                    : 1.0f;
                MP_FinishPixel(s, MP_LoadPixel(e), method, opacity, o > 0.0f ? 1.0f : 0.0f, d);
            }
        } else {
            const uint16_t *s = run.source + row;
            const float *l = run.light + row;
            uint16_t *d = run.work + row;
            // Each value depends only on the same index, so source and work may be the same
            // buffer, as they are in the halo pass.
            for (int i = 0; i < run.width * 3; ++i)
                d[i] = MP_StoreChannel(static_cast<float>(s[i]) * MP_INV65535 + run.factor * l[i]);
        }
    }
}

// --- Polar light ----------------------------------------------------------------------

constexpr int kPolarLayerRow = 6;
constexpr int kPolarGeometryRow = 7;
constexpr int kPolarReach = 1 << 26;
// Brightness down a curtain from top to bottom: a slow rise to the peak at entry 10, then a sharp
// fall at the lower edge. Twelve intervals need 13 points.
constexpr int kCurtain[13] = {1, 7, 18, 35, 56, 81, 102, 119, 134, 145, 152, 112, 1};

// Everything here must be set before the row bound is computed, because curtainStep derives both
// the bound and the drawing from it.
struct SPolarRun
{
    int width = 0;
    int height = 0;
    uint16_t *destination = nullptr;
    // Number of steps along the line as a float; the loops run to its ceiling, and the fade uses
    // it unrounded.
    float steps = 1.0f; // Ns
    float fx1 = 0, fx2 = 0, fh1 = 0, fh2 = 0, fb1 = 0, fb2 = 0, fb3 = 0, fy1 = 0, fy2 = 0;
    float waviness = 0.0f; // e
    float curtain = 0.0f;  // d
    float brightness = 0.0f; // W
    float x1 = 0, y1 = 0, dx = 0, dy = 0;
    float colour[3] = {0, 0, 0};
};
SPolarRun s_polar;

// Where step i hangs its curtain: the column position F, the top row and
// the height. The entry bounds the rows with the same numbers the tasks
// draw with, so no drawn row falls outside the bound.
struct SCurtainStep
{
    float t;
    float D;
    float F;
    int top;
    int height;
    float profileStep;
};

inline SCurtainStep curtainStep(const SPolarRun &run, int i)
{
    SCurtainStep c;
    c.t = static_cast<float>(i) / run.steps;
    c.D = kPi * c.t * run.waviness;
    // The column follows the base line from x1 by dx, with two sines that move it by up to 5 and 3
    // percent of dx. At step 0 both are 0.
    c.F = run.dx * c.t + run.x1 + run.dx * std::sin(c.D * run.fx1) * 0.05f + std::sin(c.D * run.fx2) * run.dx * 0.03f;
    // Rows and heights far beyond any picture are held where their sums
    // cannot overflow; no curtain of a base line near the picture gets there.
    const int Y = std::clamp(MP_TruncToInt(run.dy * c.t + run.y1), -kPolarReach, kPolarReach);
    const float h = static_cast<float>(run.height);
    // Curtains get shorter as the base line goes down: the last factor is 1 at row 0 and 0.2 at
    // the bottom. With 1,000 rows, Y = 500, curtain 1 and both sines 0 the height is about 0.7 *
    // 1000 * 0.6 = 420.
    int Hc = MP_TruncToInt((0.1f * std::sin(c.D * run.fh1) + 0.05f * std::sin(c.D * run.fh2) + 0.7f) * run.curtain * h
                           * (static_cast<float>(Y) * (1.0f / h) * (-0.8f) + 1.0f));
    Hc = std::min(Hc, kPolarReach);
    int half = 0;
    // A base line far below the picture makes the height zero or negative; one row is kept so the
    // division stays defined.
    if (Hc < 1) {
        Hc = 1;
        c.profileStep = 12.0f;
    } else {
        // Spreads the 12 profile intervals over the height, so a row index below the height gives
        // a profile position below 12.
        c.profileStep = 12.0f / static_cast<float>(Hc);
        half = Hc >> 1;
    }
    c.height = Hc;
    // Centres the curtain on the base line plus a small vertical wave. The clamp keeps this sum,
    // and the later sum of top and height, within int.
    c.top = Y
          + std::clamp(MP_TruncToInt((run.dy * std::sin(c.D * run.fy1) * 0.05f + std::sin(c.D * run.fy2) * run.dy * 0.03f) * 0.5f
                          * run.waviness), -kPolarReach, kPolarReach)
          - half;
    return c;
}

inline int stepCount(const SPolarRun &run) { return static_cast<int>(std::ceil(run.steps)); }

// Each task walks all steps and draws only the parts in its own rows. As the skip decisions do not
// depend on the rows, all tasks pick the same steps and the curtains join at the borders; separate
// rows also make the additions to the destination free of races.
void polarRows(TaskFuncParams params)
{
    const SPolarRun &run = s_polar;
    const int r0 = params.First();
    const int r1 = params.End();
    const float Ns = run.steps;
    // Starts beyond any usable column on the side the line comes from, so the first step passes.
    float last = run.dx > 0.0f ? -1e9f : (run.dx < 0.0f ? 1e9f : 0.0f);
    const int n = stepCount(run);
    for (int i = 0; i < n; ++i) {
        const SCurtainStep c = curtainStep(run, i);
        // Where the sines make the path turn back, its steps are skipped until it passes the
        // furthest column reached, so a fold does not light the same columns again. A vertical
        // line, with dx 0, has no such test.
        if ((run.dx > 0.0f && !(c.F > last)) || (run.dx < 0.0f && !(c.F < last)))
            continue;
        const int Hx = MP_TruncToInt(c.F);
        // The light is split over Hx and Hx + 1, so the last column cannot be a left neighbour.
        if (Hx <= 0 || Hx >= run.width - 1)
            continue;
        // Moved on before the brightness test, so a step that turns out too dark still counts as
        // passed.
        last = c.F;
        const float mid = 0.5f * Ns;
        const float q = std::fabs(mid - static_cast<float>(i)) / mid;
        // Fades the ends of the line: 0 at step 0, 0.75 a quarter of the way along and 1 in the
        // middle.
        const float fade = 1.0f - q * q;
        // The three waves move the base brightness of 0.4 between 0.1 and 0.7 before the fade is
        // applied.
        const float K = fade
                      * (0.05f * std::sin(c.D * run.fb3) + 0.15f * std::sin(c.D * run.fb1)
                         + 0.1f * std::sin(c.D * run.fb2) + 0.4f);
        if (!(K * run.brightness > 0.05f))
            continue;
        // The part of F after the point goes to the right column and the rest to the left one, so
        // the curtain moves smoothly between pixels.
        const float phi = c.F - static_cast<float>(Hx);
        int right[3], left[3];
        for (int ch = 0; ch < 3; ++ch) {
            const float A = run.colour[ch] * run.brightness * K * 256.0f;
            right[ch] = MP_TruncToInt(A * phi);
            left[ch] = MP_TruncToInt(A * (1.0f - phi));
        }
        // Starts at the first curtain row that is inside both the picture and this task's range;
        // top can be negative.
        for (int j = std::max(0, r0 - c.top); j < c.height && c.top + j < r1; ++j) {
            const float a = static_cast<float>(j) * c.profileStep;
            // Held to 11 because the interpolation reads entry k + 1 and the table ends at 12.
            const int k = std::min(MP_TruncToInt(a), 11);
            const int frac = MP_TruncToInt((a - static_cast<float>(k)) * 256.0f);
            const int v = (256 - frac) * kCurtain[k] + frac * kCurtain[k + 1];
            uint16_t *px = run.destination
                         + (static_cast<size_t>(c.top + j) * static_cast<size_t>(run.width) + static_cast<size_t>(Hx))
                               * 3;
            for (int ch = 0; ch < 3; ++ch) {
                // Both factors carry a scale of 256, which the shift by 16 removes. A left value
                // of 2,560 and a profile of 152 give 2560 * 38912 >> 16 = 1520; the sum stops at
                // 65535 instead of wrapping.
                px[ch] = static_cast<uint16_t>(std::min(65535, px[ch] + ((left[ch] * v) >> 16)));
                px[3 + ch] = static_cast<uint16_t>(std::min(65535, px[3 + ch] + ((right[ch] * v) >> 16)));
            }
        }
    }
}

} // namespace

// --- Rainbow ------------------------------------------------------------------------

void MP_RainbowSpectrum(float v, float *r, float *g, float *b)
{
    // Entry k + 1 must exist where v reaches 22 in floats: the index is held
    // to 0..21 and the fraction then reaches 1 at the last entry.
    const int k = std::clamp(MP_TruncToInt(v), 0, kSpectrumLast - 1);
    // Weight of the upper entry. For v = 1.5, k is 1 and red becomes (135 * 0.5 + 125 * 0.5) /
    // 256, about 0.51.
    const float f = std::clamp(v - static_cast<float>(k), 0.0f, 1.0f);
    const float keep = 1.0f - f;
    *r = (static_cast<float>(kSpectrum[k][0]) * keep + static_cast<float>(kSpectrum[k + 1][0]) * f) / 256.0f;
    *g = (static_cast<float>(kSpectrum[k][1]) * keep + static_cast<float>(kSpectrum[k + 1][1]) * f) / 256.0f;
    *b = (static_cast<float>(kSpectrum[k][2]) * keep + static_cast<float>(kSpectrum[k + 1][2]) * f) / 256.0f;
}

// Fills the curve that rainbowRows looks up for its brightness across the band. The range is cut
// to the table's size, so a larger task range cannot write past it.
void MP_TaskPre1_calcPixelRegenbogen(TaskFuncParams params)
{
    const int end = std::min(params.End(), MP_TABLE_SIZE);
    for (int i = std::max(params.First(), 0); i < end; ++i)
        MP_temp2_table[i] = std::pow(static_cast<float>(i) / 65535.0f, 0.85f);
}

void MP_Task_calcPixelRegenbogenReduced(TaskFuncParams params) { rainbowRows<false>(params); }
void MP_Task_calcPixelRegenbogen(TaskFuncParams params) { rainbowRows<true>(params); }

int MP_calcPixelRegenbogen(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (MP_calcPrepareGeometry(w, h, kRainbowGeometryRow, p) != 0)
        return -1;
    SRainbowRun &run = s_rainbow;
    run = SRainbowRun{};
    const TaskFuncParams params = MP_MakeTaskParams(&run, p);
    // Has to finish before the main pass, whose tasks read the table. It does not use the run
    // record, which is filled only afterwards.
    MP_RunTableStage(MP_TaskPre1_calcPixelRegenbogen, params);
    run.width = w;
    run.height = h;
    run.source = src;
    run.destination = dst;
    run.sourceStep = srcItemSize / sizeof(uint16_t);
    run.destinationStep = dstItemSize / sizeof(uint16_t);
    run.intensity = MP_SliderFraction(p->p[0][0]);
    run.size = MP_SliderFraction(p->p[1][0]);
    // Slider fraction 0 gives 0.99, a thin band, and 1 gives 0.75, a wide one. It stays below 1,
    // so the band has a width to divide by.
    run.rho = 1.0f - (0.01f + 0.24f * MP_SliderFraction(p->p[2][0]));
    run.a0 = 0.4f * MP_SliderFraction(p->p[3][0]);
    // Fraction 0 gives 0.4 and ends the arc at 0.6 of the half turn; fraction 1 gives 0 and lets
    // it reach the right side.
    run.e0 = 0.5f - (0.4f * MP_SliderFraction(p->p[4][0]) + 0.1f);
    run.centre[0] = p->p[5][0];
    run.centre[1] = p->p[5][1];
    run.layerMethod = MP_TruncToInt(p->p[kRainbowLayerRow][0]);
    run.opacity = p->p[kRainbowLayerRow][1] * 0.01f;
    MP_RunMainPass(MP_IsFullBlend(p, kRainbowLayerRow) ? MP_Task_calcPixelRegenbogen
                                                         : MP_Task_calcPixelRegenbogenReduced,
                   params, h, 8);
    return MP_UI_GetIsCalculatingCancelRequest() ? MP_RESULT_CANCELLED : 0;
}

// --- Flash ----------------------------------------------------------------------------

void MP_calcFlash(float *light, bool mainStreak, int width, int height, const MP_Params *p, float wiggle,
                  float discRadius, float life, float lifeStep, float branchChance, float branchGrowth, float x,
                  float y, float dx, float dy, float red, float green, float blue)
{
    ++flashes;
    const float ps = p->previewscalingfactor;
    const float root = std::sqrt(ps);
    const float D = 1.0f / root;
    if (life < 0.001f || !(discRadius > 0.0f)) {
        // Each way out lowers the counter again, since the depth test relies on it matching the
        // active calls.
        --flashes;
        return;
    }
    const float colour[3] = {red, green, blue};
    const float dx0 = dx;
    const float dy0 = dy;
    float M = life;
    float N = branchChance;
    SFlashRun &run = s_flash;
    while (M >= 0.001f) {
        // A cancel request ends the walk; the entry then writes nothing.
        if (MP_UI_GetIsCalculatingCancelRequest())
            break;
        // The walk is serial and can be long: every 1,024 steps of any
        // streak report how much of the main streak's life is spent.
        if (mainStreak)
            run.mainLeft = M;
        // The counter spans all streaks, so long branches report too. The walk has the first tenth
        // of the run's progress.
        if ((++run.steps & 1023) == 0)
            C_AddMessage(_category, _progressstart + 0.1f * (1.0f - run.mainLeft / run.mainLife) * _progressdelta);
        const int px = MP_TruncToInt(x * D);
        const int py = MP_TruncToInt(y * D);
        float U = discRadius;
        // The shape opacity is asked only for pixels inside the picture; a streak outside keeps
        // its full radius and may come back in.
        if (p->geometry_needed != 0 && px >= 0 && px < width && py >= 0 && py < height)
            U = discRadius * MP_calcGeometryMethodOpacity(px, py, width, height, kFlashGeometryRow, p);
        float V = M;
        // Fades the main streak in over the first 5 percent of its life. With life 1, M = 0.98
        // gives 0.02 * 0.98 / 0.05, about 0.39, and at 0.95 the value meets M, so there is no
        // jump.
        if (mainStreak && M > 0.95f * life)
            V = (life - M) * M / (0.05f * life);
        stamp(light, width, height, px, py, U, discRadius, V, colour);
        x += dx;
        y += dy;
        // The order and number of random draws shape the bolt: one draw more or less here changes
        // all that follows for the same seed.
        const float u1 = unitSwing(MP_rand());
        const float u2 = unitSwing(MP_rand());
        const float Z = 0.5f * M + 0.5f;
        // An eighth of the starting direction is mixed in at each step, which pulls the streak
        // back on course however the swings turn it. The swing shrinks with the remaining life,
        // down to half.
        dx = 0.875f * (dx + u1 * 0.5f * Z * wiggle * root) + 0.125f * dx0;
        dy = 0.875f * (dy + u2 * 0.5f * Z * wiggle * root) + 0.125f * dy0;
        M -= lifeStep;
        N += branchGrowth;
        if (flashes <= kFlashDepthLimit) {
            const int r = MP_rand() & 0x7FFF;
            // The chance rises by branchGrowth per step and starts from branchChance in each
            // streak. The entry passes 0 for it, so a new streak does not fork at once.
            if (r < MP_TruncToInt(32767.0f * N)) {
                const float f = static_cast<float>(MP_rand() & 0x7FFF) / 32767.0f * 0.25f + 0.5f;
                // The branch starts at the point already moved on, heading midway between the
                // starting and current direction. Its fixed life step of 0.001 limits a branch of
                // life 0.5 to about 500 steps.
                MP_calcFlash(light, false, width, height, p, wiggle, f * discRadius, f * M, 0.001f, branchChance,
                             branchGrowth, x, y, (dx0 + dx) * 0.5f, (dy0 + dy) * 0.5f, red, green, blue);
            }
        }
    }
    --flashes;
}

void MP_TaskAddGlow_calcPixelFlash(TaskFuncParams params) { flashRows<false>(params); }
void MP_TaskLayer_calcPixelFlash(TaskFuncParams params) { flashRows<true>(params); }

int MP_calcPixelFlash(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst, unsigned srcItemSize,
                      unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    const float ps = p->previewscalingfactor;
    const float aura = MP_SliderFraction(p->p[3][0]);
    const int auraRadius = MP_TruncToInt(static_cast<float>(std::min(w, h)) * 0.45f * aura * ps);
    const size_t pixels = static_cast<size_t>(width) * height;
    // Three floats per pixel, which the stages index like the picture; other pixel sizes leave
    // this null and end in the error return below.
    auto *light = srcItemSize == 6 && dstItemSize == 6
                      ? static_cast<float *>(MP_UpdateBuffer(pixels * 3 * sizeof(float)))
                      : nullptr;
    MP_Buffer16 work = light ? MP_Malloc16(pixels * 3) : nullptr;
    if (!light || !work) {
        // Without either buffer nothing is drawn; the run still ends its
        // progress.
        C_AddMessage(_category, _progressstart + _progressdelta);
        return -1;
    }
    if (MP_calcPrepareGeometry(w, h, kFlashGeometryRow, p) != 0) {
        C_AddMessage(_category, _progressstart + _progressdelta);
        return -1;
    }
    CFlashTimer timer;
    std::memset(light, 0, pixels * 3 * sizeof(float));
    timer.line("Clear Buffer");

    // A fixed seed makes the same settings draw the same bolt, and the loop below reseeds once per
    // variant to reach another one.
    MP_UI_SetRandomSeed(0x12345678);
    const int variants = MP_TruncToInt(1000.0f * MP_SliderFraction(p->p[5][0]));
    for (int i = 0; i < variants; ++i) {
        const int a = MP_rand();
        const int b = MP_rand();
        MP_UI_SetRandomSeed((a & 0x7FFF) * 65536 + (b & 0x7FFF));
    }
    flashes = 0;
    const float E = std::sqrt(ps);
    // Lets the end points lie slightly outside the picture: 0 becomes -0.02, 0.5 stays and 1
    // becomes 1.02.
    auto widen = [](float f) { return 1.04f * f - 0.02f; };
    const float x0 = widen(p->p[6][0]) * E;
    const float y0 = widen(p->p[6][1]) * E;
    const float Dx = (widen(p->p[6][2]) * E - x0) * static_cast<float>(w);
    const float Dy = (widen(p->p[6][3]) * E - y0) * static_cast<float>(h);
    const float G = std::sqrt(Dx * Dx + Dy * Dy);
    const float life = MP_SliderFraction(p->p[1][0]);
    // Equal start and end points walk nowhere: nothing is drawn, and the
    // steps that would divide by the distance are not taken.
    if (G >= 1e-6f && std::isfinite(G)) {
        SFlashRun &run = s_flash;
        run = SFlashRun{};
        // The progress report divides by this, so it is kept above 0.
        run.mainLife = life > 0.0f ? life : 1.0f;
        const float thickness = (1.0f + 15.0f * MP_SliderFraction(p->p[0][0])) * ps;
        // At fraction 1 the branching chance grows by 0.00007 per step, so it is about 7 percent
        // after 1,000 steps.
        const float growth = std::pow(MP_SliderFraction(p->p[2][0]), 1.5f) * 0.00007f;
        // Makes the step about 0.71 pixels long whatever the distance. The life step is 0.5 over
        // the distance, so at preview factor 1 and without swings, 100 pixels and life 1 give 200
        // steps.
        const float direction = E * 0.70710677f / G;
        MP_calcFlash(light, true, w, h, p, 2.0f * MP_SliderFraction(p->p[4][0]), thickness, life, E * 0.5f / G, 0.0f,
                     growth, x0 * static_cast<float>(w), y0 * static_cast<float>(h), Dx * direction, Dy * direction,
                     MP_SliderFraction(p->p[7][2]), MP_SliderFraction(p->p[7][3]), MP_SliderFraction(p->p[7][4]));
    }
    flashes = 0;
    timer.line("Calc Streaks");
    C_AddMessage(_category, _progressstart + 0.1f * _progressdelta);

    SFlashRun &run = s_flash;
    run.width = w;
    run.height = h;
    run.source = src;
    run.work = work.get();
    run.destination = dst;
    run.light = light;
    run.factor = 1.0f;
    const TaskFuncParams params = MP_MakeTaskParams(&run, p);
    // The sharp streaks must be added before the blur, which overwrites the light buffer in place.
    MP_RunBlockStage(MP_TaskAddGlow_calcPixelFlash, params, h, false);
    timer.line("Add Streaks to Image");
    C_AddMessage(_category, _progressstart + 0.2f * _progressdelta);

    MP_MT_BlurFloat3BufferKernelSize(auraRadius, 8, w, h, light, light, 12, 12);
    timer.line("gauss-soften Aura");
    // The second pass adds the blurred light onto the picture that already has the streaks, so the
    // source moves to work.
    run.source = work.get();
    run.factor = 13.0f * aura;
    MP_RunBlockStage(MP_TaskAddGlow_calcPixelFlash, params, h, false);
    timer.line("Add Aura to Image");
    C_AddMessage(_category, _progressstart + 0.9f * _progressdelta);

    // The destination is written only below, so a cancel noticed by here leaves it as it was.
    const bool cancelled = MP_UI_GetIsCalculatingCancelRequest() != 0;
    if (!cancelled) {
        if (MP_IsFullBlend(p, kFlashLayerRow)) {
            // The halo pass left the source on work; the blend needs the unlit picture as its
            // base.
            run.source = src;
            MP_RunBlockStage(MP_TaskLayer_calcPixelFlash, params, h, false);
        } else {
            MP_RunCopyStage(dst, work.get(), pixels * 6);
        }
    }
    C_AddMessage(_category, _progressstart + _progressdelta);
    if (cancelled || MP_UI_GetIsCalculatingCancelRequest())
        return MP_RESULT_CANCELLED;
    return 0;
}

// --- Polar light ----------------------------------------------------------------------

void MP_Task_calcPixelPolarLight(TaskFuncParams params) { polarRows(params); }
void MP_TaskLayer_calcPixelPolarLight(TaskFuncParams params) { MP_TaskLayerComposite(params); }

int MP_calcPixelPolarLight(unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                           unsigned srcItemSize, unsigned dstItemSize, MP_Params *p)
{
    CEngineLocker lock;
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    if (w <= 0 || h <= 0)
        return 0;
    if (srcItemSize != 6 || dstItemSize != 6)
        return -1;
    // A pending cancel request leaves the destination as it was, also where
    // the source would be put there first.
    if (MP_UI_GetIsCalculatingCancelRequest())
        return MP_RESULT_CANCELLED;
    const size_t bytes = static_cast<size_t>(width) * height * 6;
    auto *copy = static_cast<uint16_t *>(MP_UpdateBuffer(bytes));
    if (!copy)
        return -1;
    // The light is added onto the destination's picture: a caller with
    // separate buffers gets the source put there first.
    if (MP_calcPrepareGeometry(w, h, kPolarGeometryRow, p) != 0)
        return -1;
    if (src != dst)
        MP_RunCopyStage(dst, src, bytes);
    // Keeps the picture without light, which the layer stage at the end needs as its base. It must
    // be taken before the first curtain is added.
    MP_RunCopyStage(copy, dst, bytes);

    MP_UI_SetRandomSeed(0x12345678);
    const float variation = 100.0f * MP_SliderFraction(p->p[3][0]);
    for (int i = 0; static_cast<float>(i) < variation; ++i) {
        const int a = MP_rand();
        const int b = MP_rand();
        MP_UI_SetRandomSeed(((b & 0xFFFF) << 15) + (a & 0xFFFF));
    }
    // Scales a base frequency by a random factor from 1 to about 2.24. The nine calls below take
    // their numbers in turn, so reordering them changes the curtains.
    auto frequency = [](float base) { return (1.0f + static_cast<float>(MP_rand() & 0x7FFF) / 26384.0f) * base; };
    SPolarRun &run = s_polar;
    run = SPolarRun{};
    run.fx1 = frequency(2.97f);
    run.fx2 = frequency(5.77f);
    run.fh1 = frequency(1.79f);
    run.fh2 = frequency(7.53f);
    run.fb1 = frequency(5.34f);
    run.fb2 = frequency(13.97f);
    run.fb3 = frequency(37.33f);
    run.fy1 = frequency(3.75f);
    run.fy2 = frequency(11.11f);
    run.width = w;
    run.height = h;
    run.destination = dst;
    run.brightness = 25.0f * MP_SliderFraction(p->p[0][0]);
    run.curtain = MP_SliderFraction(p->p[1][0]);
    run.waviness = 0.7f * MP_SliderFraction(p->p[2][0]);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    run.x1 = fw * p->p[4][0];
    run.y1 = fh * p->p[4][1];
    run.dx = fw * p->p[4][2] - run.x1;
    run.dy = fh * p->p[4][3] - run.y1;
    for (int c = 0; c < 3; ++c)
        run.colour[c] = MP_SliderFraction(p->p[5][2 + c]);
    // Ten steps per pixel of line length; a damaged line that is not finite
    // or far longer than the picture is held to the picture's reach.
    float steps = 10.0f * std::sqrt(run.dx * run.dx + run.dy * run.dy);
    // With a single step, i = 0 gives a fade of 0, so such a line draws nothing.
    if (!std::isfinite(steps) || !std::isfinite(run.x1) || !std::isfinite(run.y1))
        steps = 1.0f;
    // At least one step keeps the divisions by steps defined; the upper limit of 40 times width
    // plus height bounds the loop in each task.
    run.steps = std::clamp(steps, 1.0f, 10.0f * 4.0f * (fw + fh));

    // The rows the curtains can reach.
    int first = h;
    // An empty range to begin with: if no step reaches a column of the picture, first stays at h,
    // last at 0, and no task starts.
    int last = 0;
    const int n = stepCount(run);
    for (int i = 0; i < n; ++i) {
        const SCurtainStep c = curtainStep(run, i);
        const int X = MP_TruncToInt(c.F);
        // Looser than the test in polarRows, and the fold and brightness tests are left out, so
        // the bound may be too large but not too small.
        if (X < 0 || X > w - 1)
            continue;
        first = std::min(first, std::max(0, c.top));
        last = std::max(last, std::min(h, c.top + c.height));
    }
    TaskFuncParams params = MP_MakeTaskParams(&run, p);
    if (first < last) {
        const int threads = MP_UI_GetIdealThreadCount();
        const int count = last - first;
        int start = first;
        for (int k = 1; k <= threads; ++k) {
            // The last task ends exactly at last, so rounding loses no row. For 100 rows and 3
            // threads the ranges end after 33, 66 and 100 rows.
            const int end = k == threads ? last
                                         : std::min(last, first + MP_TruncToInt(static_cast<float>(k) /
                                                                               static_cast<float>(threads) *
                                                                               static_cast<float>(count)));
            // With fewer rows than threads some ranges are empty; start stays put, so the next
            // range takes over without a gap.
            if (end <= start)
                continue;
            params.SetRange(start, end);
            C_AddTask(MP_Task_calcPixelPolarLight, params);
            start = end;
        }
        // The tasks write the destination and read the shared record, so both the layer stage and
        // the return have to wait for them.
        C_WaitTasks();
    }
    if (MP_UI_GetIsCalculatingCancelRequest())
        return MP_RESULT_CANCELLED;
    if (MP_IsFullBlend(p, kPolarLayerRow)) {
        STaskParamsV &block = TaskParamsV;
        block = STaskParamsV{};
        // The unlit copy is the base and the destination, which holds the lit picture, is both
        // working picture and output.
        block.SetPictures(width, height, copy, dst, 6, 6);
        block.working = dst;
        MP_SetLayerFields(block, p, kPolarLayerRow);
        TaskFuncParams layer = MP_MakeTaskParams(&block, p);
        layer.SetExtraInt(kPolarGeometryRow);
        MP_RunBlockStage(MP_TaskLayer_calcPixelPolarLight, layer, h, false);
        if (MP_UI_GetIsCalculatingCancelRequest())
            return MP_RESULT_CANCELLED;
    }
    return 0;
}
