#include "engine/series/MP_calc_deghost.h"

#include "engine/core/MP_calc_brush.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/series/MP_calc_luminance14.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kLuminanceBins = MP_LUMINANCE14_BINS;
constexpr int kMeasureBins = 256;

// Every dab of the motion mask gets brush type 0 handed to it rather than set
// in the engine's global: the deghost jobs of one series run side by side, and
// a job that set and restored the global type would change it under another
// job that is still painting.
constexpr int kDeGhostBrushType = 0;

// A picture whose levels lie outside this band is too dark or too bright to
// be judged.
constexpr float kLowestLevel = 0.02f;
constexpr float kHighestLevel = 0.98f;

// A block with this share of uncertain pixels or more is never a ghost.
constexpr float kMostUncertain = 0.65f;

constexpr int kBlockSizes[] = {16, 14, 12, 10, 8, 6, 4};
constexpr int kFineBlockSizes[] = {16, 14, 12, 10, 8, 6, 4, 2, 1};

struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};

using SWeights = MP_Luminance14Weights;

int ClampedMethod(int method) { return method >= 0 && method <= 3 ? method : 0; }

// The brightness measure of a local method, 0..255.
int LocalMeasure(const uint16_t *p, int method, const SWeights &w)
{
    switch (method) {
    case 1:
        return (p[0] + 2 * p[1] + p[2]) >> 10;
    case 2:
        return std::max({p[0], p[1], p[2]}) >> 8;
    case 3:
        return (std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]})) >> 8;
    default:
        return static_cast<int>(std::clamp<int64_t>(MP_WeightedSum14(p, w) >> 22, 0, kMeasureBins - 1));
    }
}

// Code of a pixel with measure m between the levels of its neighbourhood.
uint8_t LocalCode(int method, int m, int lower, int upper)
{
    if (method == 0) {
        // Very dark pixels are noise rather than structure, and very bright
        // ones may be clipped: neither is trusted as lying above the median.
        uint8_t code = (m >= lower || m <= 8) ? MP_DEGHOST_UNCERTAIN : MP_DEGHOST_BELOW;
        if (m > upper && m <= 247)
            code = MP_DEGHOST_ABOVE;
        return code;
    }
    if (m > upper)
        return MP_DEGHOST_ABOVE;
    return m >= lower ? MP_DEGHOST_UNCERTAIN : MP_DEGHOST_BELOW;
}

// Local bitmap with a sliding histogram: moving the diamond one column to the
// right drops its left rim and adds the new right rim, one sample per row.
// measure(x, y) gives the method's measure of a pixel.
template <class Measure>
void LocalBitmap(const Measure &measure, int method, uint8_t *bitmap, int width, int height)
{
    const int r = MP_DeGhostLocalRadius(method);
    std::array<int, kMeasureBins> hist;
    for (int y = 0; y < height; ++y) {
        const int rowFirst = std::max(0, y - r);
        const int rowLast = std::min(height - 1, y + r);
        hist.fill(0);
        int u = 0;
        for (int yy = rowFirst; yy <= rowLast; ++yy) {
            const int half = r - std::abs(yy - y);
            for (int xx = 0; xx <= std::min(width - 1, half); ++xx) {
                ++hist[measure(xx, yy)];
                ++u;
            }
        }
        uint8_t *out = bitmap + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int lowerTarget = 45 * u / 100;
            const int upperTarget = 55 * u / 100;
            // The whole neighbourhood lies in the bins, and upperTarget < u:
            // both walks end at bin 255 at the latest.
            int bin = 0;
            int cumulative = hist[0];
            while (cumulative <= lowerTarget)
                cumulative += hist[++bin];
            const int lower = bin;
            while (cumulative <= upperTarget)
                cumulative += hist[++bin];
            out[x] = LocalCode(method, measure(x, y), lower, bin);

            if (x + 1 == width)
                break;
            for (int yy = rowFirst; yy <= rowLast; ++yy) {
                const int half = r - std::abs(yy - y);
                if (x - half >= 0) {
                    --hist[measure(x - half, yy)];
                    --u;
                }
                if (x + 1 + half < width) {
                    ++hist[measure(x + 1 + half, yy)];
                    ++u;
                }
            }
        }
    }
}

// One dab, and in panorama mode its copies one map width to the left and to
// the right, so that a ghost near one side also reaches the other.
void PaintWrapped(int width, int height, int16_t *map, float x, float y, float radius, float strength,
                  bool panorama)
{
    MP_BrushPaintType(width, height, map, x, y, radius, strength, kDeGhostBrushType);
    if (panorama) {
        MP_BrushPaintType(width, height, map, x - static_cast<float>(width), y, radius, strength, kDeGhostBrushType);
        MP_BrushPaintType(width, height, map, x + static_cast<float>(width), y, radius, strength, kDeGhostBrushType);
    }
}

} // namespace

float MP_DeGhostErrorThreshold(bool localBitmap, float strength)
{
    return (localBitmap ? 0.18f : 0.14f) - 0.06f * strength;
}

float MP_DeGhostBrushRadius(int blockSize)
{
    return std::pow(static_cast<float>(blockSize) / 16.0f, 0.8f) * 66.0f;
}

bool MP_DeGhostIsGhostBlock(int conflicts, int uncertain, int total, float error)
{
    if (total <= 0)
        return false;
    const float n = static_cast<float>(total);
    return static_cast<float>(conflicts) / n > error && static_cast<float>(uncertain) / n < kMostUncertain;
}

int MP_DeGhostLocalRadius(int method)
{
    constexpr int kRadius[] = {4, 6, 5, 4};
    return kRadius[ClampedMethod(method)];
}

void MP_convertToDeGhostMTB(const uint16_t *picture, uint8_t *bitmap, int width, int height, float *lower,
                            float *upper)
{
    float lowerLevel = 0.0f;
    float upperLevel = 1.0f;
    if (picture && bitmap && width > 0 && height > 0) {
        const SWeights w = MP_CurrentLuminance14Weights();
        MP_Luminance14Histogram hist;
        const int64_t samples = MP_FillLuminance14Histogram(picture, width, height, MP_Luminance14Step(width),
                                                            MP_Luminance14Step(height), w, hist);
        // A level is the bin i after which the cumulative count reaches the
        // target in bin i + 1.
        const int64_t upperTarget = 55 * samples / 100;
        const int64_t lowerTarget = 45 * samples / 100;
        int64_t cumulative = 0;
        for (int i = 0; i < kLuminanceBins - 1; ++i) {
            cumulative += hist[i];
            const int64_t next = cumulative + hist[i + 1];
            if (cumulative < lowerTarget && lowerTarget <= next)
                lowerLevel = static_cast<float>(i) / 16383.0f;
            if (cumulative < upperTarget && upperTarget <= next)
                upperLevel = static_cast<float>(i) / 16383.0f;
        }

        const int t45 = static_cast<int>(lowerLevel * 16383.0f);
        const int t55 = static_cast<int>(16383.0f * upperLevel);
        const size_t count = static_cast<size_t>(width) * height;
        for (size_t i = 0; i < count; ++i) {
            const int l = MP_Luminance14(picture + i * 3, w);
            bitmap[i] = l > t55 ? MP_DEGHOST_ABOVE : (l >= t45 ? MP_DEGHOST_UNCERTAIN : MP_DEGHOST_BELOW);
        }
    }
    if (lower)
        *lower = lowerLevel;
    if (upper)
        *upper = upperLevel;
}

void MP_convertToDeGhostMTBlocal(const uint16_t *picture, uint8_t *bitmap, int width, int height, float *lower,
                                 float *upper)
{
    if (lower)
        *lower = 0.45f;
    if (upper)
        *upper = 0.55f;
    if (!picture || !bitmap || width <= 0 || height <= 0)
        return;

    const int method = ClampedMethod(MP_UI_GetDeGhostLocalMethod());
    const SWeights w = MP_CurrentLuminance14Weights();
    const size_t count = static_cast<size_t>(width) * height;
    std::unique_ptr<uint8_t, FreeDeleter> measures(static_cast<uint8_t *>(MP_Malloc(count)));
    if (measures) {
        uint8_t *m = measures.get();
        for (size_t i = 0; i < count; ++i)
            m[i] = static_cast<uint8_t>(LocalMeasure(picture + i * 3, method, w));
        LocalBitmap([m, width](int x, int y) { return m[static_cast<size_t>(y) * width + x]; }, method, bitmap,
                    width, height);
    } else {
        LocalBitmap(
            [=](int x, int y) {
                return LocalMeasure(picture + (static_cast<size_t>(y) * width + x) * 3, method, w);
            },
            method, bitmap, width, height);
    }
}

int MP_CalcDeGhost(int width, int height, int fullWidth, int fullHeight, const uint16_t *picture,
                   const uint8_t *reference, float strength, int16_t *previewMap, int16_t *fullMap)
{
    if (!picture || !reference || width <= 0 || height <= 0)
        return 0;
    std::unique_ptr<uint8_t, FreeDeleter> scratch(
        static_cast<uint8_t *>(MP_Malloc(static_cast<size_t>(width) * height)));
    if (!scratch)
        return -1;
    uint8_t *bitmap = scratch.get();

    const bool local = MP_UI_GetDeGhostLocalMode() != 0;
    float lower = 0.0f;
    float upper = 1.0f;
    if (local)
        MP_convertToDeGhostMTBlocal(picture, bitmap, width, height, &lower, &upper);
    else
        MP_convertToDeGhostMTB(picture, bitmap, width, height, &lower, &upper);
    const float error = MP_DeGhostErrorThreshold(local, strength);
    std::printf("DeGhost MinError: %f - mtb45: %f / mtb55: %f \r\n", error, lower, upper);

    if (lower <= kLowestLevel || lower >= kHighestLevel || upper <= kLowestLevel || upper >= kHighestLevel)
        return 0;

    const bool panorama = MP_UI_GetPainterPanoramaMode() != 0;
    const float scale = MP_UI_GetPreviewScalingFactor();
    const bool fine = MP_UI_GetDeGhostLocalMethod() == 3;
    const int *sizesBegin = fine ? std::begin(kFineBlockSizes) : std::begin(kBlockSizes);
    const int *sizesEnd = fine ? std::end(kFineBlockSizes) : std::end(kBlockSizes);

    int result = 0;
    for (const int *size = sizesBegin; size != sizesEnd; ++size) {
        const int s = *size;
        const float radius = MP_DeGhostBrushRadius(s);
        for (int y0 = 0; y0 < height; y0 += s) {
            const int y1 = std::min(height, y0 + s);
            for (int x0 = 0; x0 < width; x0 += s) {
                const int x1 = std::min(width, x0 + s);
                int conflicts = 0;
                int uncertain = 0;
                for (int y = y0; y < y1; ++y) {
                    const size_t row = static_cast<size_t>(y) * width;
                    for (int x = x0; x < x1; ++x) {
                        const uint8_t a = bitmap[row + x];
                        const uint8_t b = reference[row + x];
                        if (a == MP_DEGHOST_UNCERTAIN || b == MP_DEGHOST_UNCERTAIN)
                            ++uncertain;
                        else if (a + b == MP_DEGHOST_ABOVE) // one BELOW, the other ABOVE
                            ++conflicts;
                    }
                }
                const int total = (x1 - x0) * (y1 - y0);
                if (!MP_DeGhostIsGhostBlock(conflicts, uncertain, total, error))
                    continue;

                for (int y = y0; y < y1; ++y)
                    std::fill(bitmap + static_cast<size_t>(y) * width + x0,
                              bitmap + static_cast<size_t>(y) * width + x1, MP_DEGHOST_UNCERTAIN);

                const float dab = -strength * std::pow(static_cast<float>(conflicts) / static_cast<float>(total),
                                                        0.25f);
                const float cx = static_cast<float>(x0 + s / 2);
                const float cy = static_cast<float>(y0 + s / 2);
                PaintWrapped(width, height, previewMap, cx, cy, radius, dab, panorama);
                // A scaling factor of 0 would place the full-size dab nowhere.
                if (scale > 0.0f)
                    PaintWrapped(fullWidth, fullHeight, fullMap, cx / scale, cy / scale, radius / scale, dab,
                                 panorama);
                result = 1;
            }
        }
    }
    return result;
}
