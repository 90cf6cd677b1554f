// The double-precision references of the non-local-means operators (see
// nlmreference.h).
#include "tests/support/nlmreference.h"

#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_taskparams.h"
#include "tests/support/operatorkit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace testsupport {

namespace {

// One position of the patch relative to its centre, with its Gaussian weight. The weights are left
// unnormalised; callers divide by their sum G.
struct SPatchOffset
{
    int dx, dy;
    double g;
};

// The window and weights one pixel's references share.
struct SNlmSetting
{
    // Patch radius and search radius, both taken from the shape's tables at the quality index.
    int K, L;
    double filterWidth;
    double push;
    double opacity;
};

SNlmSetting settingOf(const MP_Params &p, const SNlmShape &shape)
{
    // The index in single precision, as the slider value is a float.
    const float t = 9.0f * p.p[shape.qualityRow][0] + 0.1f;
    // Quality 0.3 gives t = 2.8 and index 2; quality 1 gives 9.1 and index 9. The added 0.1 keeps
    // a slider meant to hit k/9 from dropping an entry through rounding. The negated comparison
    // also sends a NaN to index 0.
    const int index = !(t > 0.0f) ? 0 : (t >= 9.0f ? 9 : static_cast<int>(t));
    const double s = p.p[shape.strengthRow][0], f = p.previewscalingfactor;
    // ADD_FAILURE marks the test as failed but does not stop it, so the setting is still returned.
    if (p.p[shape.layerRow][0] != 0.0f)
        ADD_FAILURE() << "the references know the normal layer method only";
    // The filter width grows with the square of the strength. At preview factor 1 the scaling term
    // is 1, at 0.75 it is 0.75 * (1 - 0.5) = 0.375; a factor above 1 would make the root NaN. The
    // small constant keeps the width above 0 for the division in weightOf: at strength 0
    // practically nothing but candidates of step 0 still count.
    return {shape.tables.patch[index], shape.tables.search[index],
            0.000001 + shape.filterFactor * s * s * f * (1.0 - std::sqrt(1.0 - f)), shape.push,
            p.p[shape.layerRow][1] * 0.01};
}

double weightOf(double j, double filterWidth)
{
    // The clamp also serves stepSpread, which asks for step -1 when the distance lies in step 0:
    // it gets the weight of step 0, hence no spread.
    const double u = std::clamp(j, 0.0, 65535.0) / 65535.0;
    return std::exp(-u * u / (filterWidth * filterWidth));
}

// The diamond patch of radius K around (x, y), clipped to the picture; G is
// the sum of its weights.
std::vector<SPatchOffset> clippedPatch(int x, int y, int w, int h, int K, double &G)
{
    std::vector<SPatchOffset> patch;
    G = 0.0;
    // With K = 1 an inner pixel gets five offsets and G = 1 + 4 * exp(-1), about 2.47; a corner
    // pixel keeps three and G is about 1.74. The centre is always in, so G is at least 1 for any K
    // from 0 up.
    for (int dy = -K; dy <= K; ++dy)
        for (int dx = -K; dx <= K; ++dx)
            if (std::abs(dx) + std::abs(dy) <= K && x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h) {
                patch.push_back({dx, dy, std::exp(-(dx * dx + dy * dy) / 1.0)});
                G += patch.back().g;
            }
    return patch;
}

// True when the patch moved to (xc, yc) lies inside the picture.
bool patchInside(const std::vector<SPatchOffset> &patch, int xc, int yc, int w, int h)
{
    // The patch was clipped at the reference pixel, and a candidate must hold that same shape
    // completely. Both patches are then compared offset by offset under one G.
    for (const SPatchOffset &o : patch)
        if (xc + o.dx < 0 || xc + o.dx >= w || yc + o.dy < 0 || yc + o.dy >= h)
            return false;
    return true;
}

// Weight of the scaled distance and how far the weight of a neighbouring
// step may lie from it when the distance is within `error` of the step.
double stepSpread(double scaled, double error, double filterWidth, double &weight)
{
    // Weights depend on the whole step below the distance, so a tiny rounding difference can pick
    // another weight. For scaled = 7.9995 and error = 0.001 the step is 7, but 8 is within reach,
    // so the spread is the difference between the weights of 7 and 8. If both neighbours are in
    // reach, the larger difference counts.
    const double j = std::floor(scaled);
    weight = weightOf(j, filterWidth);
    double spread = 0.0;
    if (scaled - j < error)
        spread = std::max(spread, std::abs(weightOf(j - 1.0, filterWidth) - weight));
    if (j + 1.0 - scaled < error)
        spread = std::max(spread, std::abs(weightOf(j + 1.0, filterWidth) - weight));
    return spread;
}

// Calls f(xc, yc) for every candidate of pixel (x, y): within the diamond
// window of radius L, its patch inside the picture.
template <typename F>
void forEachCandidate(const std::vector<SPatchOffset> &patch, int x, int y, int L, int w, int h, F f)
{
    // The pixel itself is always among the candidates for L from 0 up, because its own patch was
    // clipped to fit. Its distance is 0 and its weight 1, so the callers' weight sums cannot be 0.
    for (int yc = std::max(0, y - L); yc <= std::min(h - 1, y + L); ++yc)
        for (int xc = std::max(0, x - L); xc <= std::min(w - 1, x + L); ++xc)
            if (std::abs(xc - x) + std::abs(yc - y) <= L && patchInside(patch, xc, yc, w, h))
                f(xc, yc);
}

double luminanceOf(const CPicture &src, const MP_Params &p, int x, int y)
{
    return p.lumr * (src.at(x, y, 0) / 65535.0) + p.lumg * (src.at(x, y, 1) / 65535.0)
         + p.lumb * (src.at(x, y, 2) / 65535.0);
}

// Mix factor v: the curve at the pixel's luminance index.
double mixFactor(const MP_Params &p, int curveRow, double luminance)
{
    // The mask keeps the index within 16 bits by wrapping, not by clamping: luminance 1 gives
    // 65535, while 1.00002 gives 65536 and wraps to 0.
    const int index = static_cast<int>(std::floor(65535.0 * luminance)) & 0xFFFF;
    // The row interleaves six pairs of values; the spline call takes the six first members, then
    // the six second ones.
    const float *k = p.p[curveRow];
    return MP_cubicSpline(1, static_cast<float>(index) * (1.0f / 65535.0f), k[0], k[2], k[4], k[6], k[8], k[10],
                          k[1], k[3], k[5], k[7], k[9], k[11]);
}

// r = c + push v (m - c), blended by the opacity, as a 16-bit level.
uint16_t outputLevel(double c, double m, double v, const SNlmSetting &s)
{
    // With c = 0.5, m = 0.3, push and v at 1, r is 0.3, and opacity 0.5 brings it back to 0.4. A
    // push above 1 can carry r outside 0 to 1; the last line cuts it off. The level is truncated,
    // not rounded: 0.5 becomes 32767.
    double r = c + s.push * v * (m - c);
    if (s.opacity < 1.0)
        r = std::clamp(c + (r - c) * s.opacity, 0.0, 1.0);
    return static_cast<uint16_t>(r <= 0.0 ? 0 : (r >= 1.0 ? 65535 : static_cast<int>(65535.0 * r)));
}

} // namespace

// Each candidate gets a single weight, from luminance distances, which all three channels share.
// The candidates are kept in a list because the tolerance measures their colours against the mean,
// which is known only after all of them have been summed.
SNlmReference NlmLumReference(const CPicture &src, const MP_Params &p, const SNlmShape &shape)
{
    const int w = src.width, h = src.height;
    const SNlmSetting s = settingOf(p, shape);
    const auto ch = [&](int x, int y, int c) { return src.at(x, y, c) / 65535.0; };
    const auto lum = [&](int x, int y) { return luminanceOf(src, p, x, y); };
    struct Candidate { double w, spread; int x, y; };
    std::vector<Candidate> candidates;
    // Every tolerance starts at one level, and the uncertainty of the weights is added to it.
    SNlmReference ref{CPicture(w, h), std::vector<int>(static_cast<size_t>(w) * h * 3, 1)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double G = 0.0;
            const std::vector<SPatchOffset> patch = clippedPatch(x, y, w, h, s.K, G);
            double sw = 0.0, sum[3] = {0.0, 0.0, 0.0};
            candidates.clear();
            forEachCandidate(patch, x, y, s.L, w, h, [&](int xc, int yc) {
                double D = 0.0, error = 0.0;
                for (const SPatchOffset &o : patch) {
                    const double d = lum(xc + o.dx, yc + o.dy) - lum(x + o.dx, y + o.dy);
                    D += o.g * d * d;
                    // First-order error of a squared difference: a shift of 1e-7 in d changes d *
                    // d by 2 * |d| * 1e-7, and a relative rounding error of 1e-6 comes on top.
                    error += o.g * (2.0 * std::abs(d) * 1e-7 + d * d * 1e-6);
                }
                // D / G is the weighted mean square difference. If every patch pixel differs by
                // 0.01 it is 0.0001, which scales to 6.55 and falls in step 6.
                const double scaled = D * 65535.0 / G;
                // rounding in single precision may reach the next step down or up
                error = error * 65535.0 / G + 1e-6 * scaled;
                double wt = 0.0;
                const double spread = stepSpread(scaled, error, s.filterWidth, wt);
                candidates.push_back({wt, spread, xc, yc});
                sw += wt;
                for (int c = 0; c < 3; ++c)
                    sum[c] += wt * ch(xc, yc, c);
            });
            const double v = mixFactor(p, shape.curveRow, lum(x, y));
            for (int c = 0; c < 3; ++c) {
                const double m = sum[c] / sw;
                double spread = 0.0, spreadWeight = 0.0;
                for (const Candidate &k : candidates) {
                    spread += k.spread * std::abs(ch(k.x, k.y, c) - m);
                    spreadWeight += k.spread;
                }
                // Changing the weights by up to their spreads moves the mean by at most the sum of
                // spread times distance from the mean, divided by the smallest possible weight
                // sum. The floor of 1e-12 keeps that divisor positive when the spreads outweigh
                // the sum. A bound of 0.00005 is 3.28 levels, so the tolerance becomes 1 + 3 = 4.
                const double bound = std::abs(s.push) * v * spread / std::max(sw - spreadWeight, 1e-12);
                const size_t at = (static_cast<size_t>(y) * w + x) * 3 + c;
                ref.tolerance[at] += static_cast<int>(std::floor(bound * 65535.0 + 1e-3));
                ref.picture.pixels[at] = outputLevel(ch(x, y, c), m, v, s);
            }
        }
    return ref;
}

// Unlike the luminance reference, each channel has its own distances and weights; only the mix
// factor is shared. The uncertainty is measured from the pixel's own value V, known beforehand, so
// one pass over the candidates is enough and no list is kept.
SNlmReference NlmColourReference(const CPicture &src, const MP_Params &p, const SNlmShape &shape)
{
    const int w = src.width, h = src.height;
    const SNlmSetting s = settingOf(p, shape);
    const auto ch = [&](int x, int y, int c) { return src.at(x, y, c) / 65535.0; };
    SNlmReference ref{CPicture(w, h), std::vector<int>(static_cast<size_t>(w) * h * 3, 1)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double G = 0.0;
            const std::vector<SPatchOffset> patch = clippedPatch(x, y, w, h, s.K, G);
            const double v = mixFactor(p, shape.curveRow, luminanceOf(src, p, x, y));
            for (int c = 0; c < 3; ++c) {
                const double V = ch(x, y, c);
                double sw = 0.0, sum = 0.0, uncertain = 0.0;
                forEachCandidate(patch, x, y, s.L, w, h, [&](int xc, int yc) {
                    double D = 0.0;
                    for (const SPatchOffset &o : patch) {
                        const double d = ch(xc + o.dx, yc + o.dy, c) - ch(x + o.dx, y + o.dy, c);
                        D += o.g * d * d;
                    }
                    const double scaled = D * 65535.0 / G;
                    double wt = 0.0;
                    // The allowance here is a flat estimate, not summed over the patch: a distance
                    // of 200 steps may be off by 0.003.
                    const double spread = stepSpread(scaled, 1e-5 * scaled + 1e-3, s.filterWidth, wt);
                    sw += wt;
                    sum += wt * ch(xc, yc, c);
                    uncertain += spread * std::abs(ch(xc, yc, c) - V);
                });
                const size_t at = (static_cast<size_t>(y) * w + x) * 3 + c;
                ref.picture.pixels[at] = outputLevel(V, sum / sw, v, s);
                // Rounding up gives at least 2 as soon as any weight is uncertain and v is above
                // 0; without uncertainty the tolerance stays 1.
                ref.tolerance[at] = 1 + static_cast<int>(std::ceil(65535.0 * v * 2.0 * uncertain / sw));
            }
        }
    return ref;
}

::testing::AssertionResult MatchesNlmLumReference(const CPicture &result, const CPicture &src, const MP_Params &p,
                                                  const SNlmShape &shape)
{
    const SNlmReference ref = NlmLumReference(src, p, shape);
    const size_t widened = static_cast<size_t>(
        std::count_if(ref.tolerance.begin(), ref.tolerance.end(), [](int t) { return t > 1; }));
    // A reference with wide tolerances would prove little, so more than 5 % widened values fail
    // the comparison: of 300 values 15 may be widened, 16 may not.
    if (widened * 20 > ref.tolerance.size())
        return ::testing::AssertionFailure() << widened << " widened tolerances";
    // The index runs over the result but also reads the reference, which has the source's size, so
    // both pictures must have the same dimensions.
    for (size_t i = 0; i < result.pixels.size(); ++i) {
        const int d = std::abs(static_cast<int>(result.pixels[i]) - static_cast<int>(ref.picture.pixels[i]));
        // Tested before the difference, so a value whose tolerance exceeds 16 levels fails even if
        // it matches exactly.
        if (ref.tolerance[i] > 16)
            return ::testing::AssertionFailure() << "tolerance " << ref.tolerance[i] << " at value " << i;
        if (d > ref.tolerance[i])
            return ::testing::AssertionFailure()
                   << "value " << i << " (pixel " << i / 3 % src.width << "," << i / 3 / src.width << ") differs by "
                   << d << ", tolerance " << ref.tolerance[i];
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult MatchesNlmColourReference(const CPicture &result, const CPicture &src, const MP_Params &p,
                                                     const SNlmShape &shape)
{
    // Tolerances are not limited in size here. Instead, the differences that really exceed one
    // level are counted, and at most 2 % of the values may have one.
    const SNlmReference ref = NlmColourReference(src, p, shape);
    size_t stepCases = 0;
    for (size_t i = 0; i < result.pixels.size(); ++i) {
        const int d = std::abs(static_cast<int>(result.pixels[i]) - static_cast<int>(ref.picture.pixels[i]));
        if (d > ref.tolerance[i])
            return ::testing::AssertionFailure()
                   << "value " << i << " (pixel " << i / 3 % src.width << "," << i / 3 / src.width << ") differs by "
                   << d << ", tolerance " << ref.tolerance[i];
        stepCases += d > 1;
    }
    // Beyond the conversion's level only where a weight sits on a step.
    if (stepCases * 50 > result.pixels.size())
        return ::testing::AssertionFailure() << stepCases << " values beyond one level";
    return ::testing::AssertionSuccess();
}

uint16_t NlmConverted(uint16_t v)
{
    // The arithmetic has to stay in single precision and the cast has to truncate: a product that
    // lands just below a whole level loses one, and the expected pictures must show the same loss.
    const float c = static_cast<float>(v) * 1.52590219e-05f;
    return static_cast<uint16_t>(static_cast<int>(65535.0f * c));
}

CPicture NlmConvertedPicture(const CPicture &src)
{
    CPicture out = src;
    for (uint16_t &v : out.pixels)
        v = NlmConverted(v);
    return out;
}

namespace {

// The sink is a plain function without a context argument, so the reports are gathered in a
// global.
std::vector<float> g_progress;
void recordProgress(int, float progress) { g_progress.push_back(progress); }

size_t g_refusedBytes = 0;
// Returning true refuses the request. The match is on the exact size, so any other buffer of that
// size is refused as well.
bool refuseMaskBuffer(size_t bytes) { return bytes == g_refusedBytes; }

} // namespace

// Runs the kernel twice: once through the kit to see that it succeeds, then directly with the sink
// installed. Clearing the list in between leaves the reports of the second run alone.
std::vector<float> NlmProgressOf(const char *kernel, const CPicture &src, MP_Params &p)
{
    CPicture dst(src.width, src.height);
    EXPECT_EQ(RunOperator(kernel, src, dst, p), 0);
    MP_SetProgressSink(recordProgress);
    g_progress.clear();
    EXPECT_EQ(MP_UI_executeKernel(kernel, src.width, src.height, src.data(), dst.data(), 6, 6, &p, 0, 0.5f, 0.25f),
              0);
    // The sink stays set until it is replaced, so without this later runs would go on writing to
    // the list.
    MP_SetProgressSink(nullptr);
    return g_progress;
}

// Calls the blend task directly on a grey picture of one pixel, so its arithmetic can be checked
// without running an operator. The block points at the local arrays, which therefore have to
// outlive the call.
std::array<uint16_t, 3> NlmMaskBlendPixel(MP_TaskFunction blend, uint16_t source, uint16_t processed,
                                          uint16_t mask, float gain)
{
    uint16_t src[3] = {source, source, source};
    uint16_t second[3] = {processed, processed, processed};
    uint16_t maskValue[1] = {mask};
    std::array<uint16_t, 3> dst{};
    STaskParamsV block;
    block.SetPictures(1, 1, src, dst.data(), 6, 6);
    block.second_picture = second;
    block.mask = maskValue;
    block.mask_gain = gain;
    MP_Params p{};
    TaskFuncParams params = MP_MakeTaskParams(&block, &p);
    params.SetRange(0, 1);
    blend(params);
    return dst;
}

void SetNlmMaskedRows(MP_Params *p, float strength, float blur, float invert, float show)
{
    SetOperatorDefaults(p, 8);
    p->p[0][0] = strength;
    p->p[1][0] = 0.3f;
    p->p[2][0] = 0.8f;
    p->p[3][0] = blur;
    p->p[4][0] = 0.5f;
    p->p[5][0] = invert;
    p->p[6][0] = show;
    SetCurve(p, 7, 1.0f);
}

int RunWithMaskBufferRefused(const char *kernel, const CPicture &src, CPicture &dst, MP_Params &p)
{
    // One 16-bit value per pixel: 64 by 48 pixels make 6144 bytes. A three-channel buffer of the
    // same picture is three times as large and passes. Widening before the multiplication avoids
    // an int overflow.
    g_refusedBytes = static_cast<size_t>(src.width) * static_cast<size_t>(src.height) * 2;
    MP_SetAllocationRefusal(refuseMaskBuffer);
    const int result = RunOperator(kernel, src, dst, p);
    MP_SetAllocationRefusal(nullptr);
    return result;
}

SNlmMaskedMoves NlmMaskedMoves(const CPicture &src, const CPicture &processed, const CPicture &dst, double reach)
{
    SNlmMaskedMoves moves;
    for (size_t i = 0; i < src.pixels.size(); ++i) {
        const double s = src.pixels[i], t = processed.pixels[i], d = dst.pixels[i];
        // For s = 1000, t = 1200 and reach 1.75 the result may lie from 999 to 1351. Taking min
        // and max handles a processed value below the source: t = 800 allows 649 to 1001.
        const double lo = std::min(s, s + reach * (t - s)) - 1.0, hi = std::max(s, s + reach * (t - s)) + 1.0;
        // Once the flag is false this branch is skipped, so firstOutside keeps the first offending
        // index.
        if (moves.withinReach && (d < std::max(0.0, lo) || d > std::min(65535.0, hi))) {
            moves.withinReach = false;
            moves.firstOutside = i;
        }
        // The three counts overlap. With s = 1000 and t = 1200, d = 1100 counts as moved and
        // partly; d = 1300 counts as beyond too, since 300 exceeds 202.
        moves.moved += std::abs(d - s) > 1.0;
        moves.partly += std::abs(d - t) > 2.0 && std::abs(d - s) > 1.0;
        moves.beyond += std::abs(d - s) > std::abs(t - s) + 2.0;
    }
    return moves;
}

} // namespace testsupport
