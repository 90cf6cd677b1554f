// The sequence player's pictures: the blended frame with its weights shown
// as transparency or brightness, and the film strip of thumbnails.

#include "engine/core/MP_calc_toolviews.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// Arguments of one blend, shared read-only by all its row tasks. Sizes are positive, pointers are
// set and mode is 0..2 by the time the tasks see it.
struct SSequenceBlendBlock
{
    int sourceWidth;
    int sourceHeight;
    const uint16_t *frameA;
    const uint16_t *weightA;
    const int16_t *adjustA;
    const uint16_t *frameB;
    const uint16_t *weightB;
    const int16_t *adjustB;
    int outputWidth;
    int outputHeight;
    uint32_t *target;
    int mode;
    int blend;         // f, 0..256: share of frame B
    int weightDisplay; // g, 0..255: how strongly the weight shows
    int halfWidth;     // mode 2: columns left of this show transparency, the others brightness
    int background[3]; // background channels, lowest bit cleared
};

// A fraction argument held to 0..1; NaN counts as 0.
inline float UnitFraction(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// The combined weight the fusion gives a pixel: the weight plus twice the
// manual-weight table entry of its adjustment, never below 0.
inline int CombinedWeight(uint16_t weight, int16_t adjust)
{
    // The offset maps the signed adjustment -32768..32767 to table entries 0..65535. Negative
    // entries lower the weight, hence the floor at 0; positive ones can lift the sum above 65535.
    return std::max(0, static_cast<int>(weight) + 2 * MP_mwtemp_table[static_cast<int>(adjust) + 32768]);
}

inline int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

} // namespace

// Renders the output rows First() to End() - 1. It reads the shared block and writes only the
// target rows of its own range, so tasks with separate ranges need no lock.
void MP_task_UI_previewSequenceBlend(TaskFuncParams params)
{
    const auto &b = *static_cast<const SSequenceBlendBlock *>(params.block);
    const int f = b.blend;
    const int g = b.weightDisplay;
    for (int j = params.First(); j < params.End(); ++j) {
        // The row is found in single precision, where rounding could reach sourceHeight; the
        // minimum keeps the read inside the frame.
        const int sy = std::min(static_cast<int>(static_cast<float>(j) / static_cast<float>(b.outputHeight)
                                                 * static_cast<float>(b.sourceHeight)),
                                b.sourceHeight - 1);
        const size_t sourceRow = static_cast<size_t>(sy) * static_cast<size_t>(b.sourceWidth);
        uint32_t *out = b.target + static_cast<size_t>(j) * static_cast<size_t>(b.outputWidth);
        for (int k = 0; k < b.outputWidth; ++k) {
            // The product can pass 32 bits, hence the 64-bit step. As k stays below outputWidth,
            // the quotient stays below sourceWidth and needs no clamp.
            const int sx = static_cast<int>(static_cast<int64_t>(k) * b.sourceWidth / b.outputWidth);
            const size_t index = sourceRow + static_cast<size_t>(sx);
            const uint16_t *pa = b.frameA + index * 3;
            const uint16_t *pb = b.frameB + index * 3;
            // Blends the two weights by f and scales them so that 256 stands for full weight: two
            // weights of 32768 give h = 128, two of 65535 give 255. Manual adjustments can push h
            // above 256.
            const int h = (f * CombinedWeight(b.weightB[index], b.adjustB[index])
                           + (256 - f) * CombinedWeight(b.weightA[index], b.adjustA[index]))
                        >> 16;
            const bool transparency = b.mode == 0 || (b.mode == 2 && k < b.halfWidth);
            // Checkerboard of 8 x 8 pixel cells: cell (0, 0) takes the full background, its direct
            // neighbours half of it.
            const bool fullCell = ((k >> 3) & 1) == ((j >> 3) & 1);
            int rgb[3];
            for (int ch = 0; ch < 3; ++ch) {
                // 16-bit blend of the frames; f = 0 or 256 returns the sample of frame A or B
                // unchanged.
                const int c = (f * pb[ch] + (256 - f) * pa[ch]) >> 8;
                if (transparency) {
                    const int cell = fullCell ? b.background[ch] : b.background[ch] >> 1;
                    // The factor 256 lifts the background byte to the 16-bit scale of c. With c =
                    // 40000, h = 128 and cell = 64, d is 28192; g = 255 then shows (255 * 28192 +
                    // 40000) >> 16 = 110.
                    const int d = (c * h + (256 - h) * cell * 256) >> 8;
                    // Weights above 1 (h > 256) push d past the 16-bit range
                    // on either side; the display level is held to a byte.
                    rgb[ch] = ClampByte((g * d + (256 - g) * c) >> 16);
                } else {
                    // Brightness is one and a half times the weight: h = 171 gives m = 256 and
                    // leaves c as it is, lower weights darken and higher ones brighten. Neither c
                    // nor m can be negative here, so only the upper limit is held.
                    const int m = (h * 3) >> 1;
                    rgb[ch] = std::min(255, (g * ((c * m) >> 8) + (256 - g) * c) >> 16);
                }
            }
            out[k] = 0xFF000000u | (static_cast<uint32_t>(rgb[0]) << 16) | (static_cast<uint32_t>(rgb[1]) << 8)
                   | static_cast<uint32_t>(rgb[2]);
        }
    }
}

// Checks the arguments, turns the fractions into integer shares and runs the row tasks over the
// whole output. Null pointers are tested before the sizes, so they give -2 even for an empty
// picture; an empty size returns 0 with the target untouched.
int MP_UI_previewSequenceBlend(int sourceWidth, int sourceHeight, const uint16_t *frameA, const uint16_t *weightA,
                               const int16_t *adjustA, const uint16_t *frameB, float position, float weightDisplay,
                               const uint16_t *weightB, const int16_t *adjustB, int outputWidth, int outputHeight,
                               uint32_t *target, int mode, int smooth)
{
    if (!frameA || !weightA || !adjustA || !frameB || !weightB || !adjustB || !target)
        return -2;
    if (sourceWidth <= 0 || sourceHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return 0;

    const float p = UnitFraction(position);
    SSequenceBlendBlock block;
    block.sourceWidth = sourceWidth;
    block.sourceHeight = sourceHeight;
    block.frameA = frameA;
    block.weightA = weightA;
    block.adjustA = adjustA;
    block.frameB = frameB;
    block.weightB = weightB;
    block.adjustB = adjustB;
    block.outputWidth = outputWidth;
    block.outputHeight = outputHeight;
    block.target = target;
    block.mode = std::clamp(mode, 0, 2);
    // Only smooth == 1 crossfades, for example p = 0.3 gives f = 76. Otherwise one frame is shown
    // alone, and the switch to frame B comes at p = 0.5.
    block.blend = smooth == 1 ? static_cast<int>(p * 256.0f) : (p < 0.5f ? 0 : 256);
    // g ends at 255 while the mix counts to 256, so even at full strength 1/256 of the plain blend
    // remains.
    block.weightDisplay = static_cast<int>(UnitFraction(weightDisplay) * 255.0f);
    // An odd width gives the extra column to the brightness half: 101 columns split into 50 and
    // 51.
    block.halfWidth = outputWidth / 2;
    const int background = MP_UI_GetBackgroundColor();
    // With the lowest bit cleared, the darker checker cells are exactly half the lighter ones:
    // 0x2F becomes 0x2E, and its half is 0x17.
    block.background[0] = (background >> 16) & 0xFE;
    block.background[1] = (background >> 8) & 0xFE;
    block.background[2] = background & 0xFE;
    // The block lives in this stack frame, so no task may still use it when the function returns.
    MP_RunRowStage(MP_task_UI_previewSequenceBlend, MP_MakeTaskParams(&block, nullptr), outputHeight);
    return 0;
}

// ---------------------------------------------------------------------------
// Film strip

namespace {

constexpr uint16_t kStripGrey = 0x2E00;
constexpr int kPerforationRows = 7;
// Thumbnails wider than this cannot be described exactly by the resampler's
// single-precision region values; such a strip is refused like a buffer that
// cannot be had.
constexpr int64_t kMaxThumbnailWidth = int64_t{1} << 24;

// Lets the strip buffers free themselves on every early return below.
struct SFreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
using CBuffer = std::unique_ptr<uint16_t, SFreeDeleter>;

// Room for three 16-bit samples per pixel. A count that is not positive, or whose byte size would
// overflow size_t, gives an empty pointer just as a failed allocation does, so callers test only
// for null.
CBuffer AllocateSamples(int64_t pixels)
{
    if (pixels <= 0 || static_cast<uint64_t>(pixels) > std::numeric_limits<size_t>::max() / 6)
        return CBuffer();
    return CBuffer(static_cast<uint16_t *>(MP_Malloc(static_cast<size_t>(pixels) * 6)));
}

// Scales the whole frame to one thumbnail. The thumbnail width is passed twice, as output width
// and as row pitch, so its rows lie without gaps, as the copy into the strip expects.
int ZoomFrame(const uint16_t *frame, uint16_t *thumbnail, int frameWidth, int frameHeight, int thumbWidth,
              int stripHeight)
{
    const float tw = static_cast<float>(thumbWidth);
    return MP_MT_zoomPreviewPicture(frame, thumbnail, tw, static_cast<float>(stripHeight), tw,
                                    static_cast<float>(frameWidth), static_cast<float>(frameHeight), 0.0f, 0.0f,
                                    static_cast<float>(frameWidth), static_cast<float>(frameHeight));
}

// Paints the film edges in grey on the first and last seven rows. Holes are three rows high and
// four columns wide in every eight; they are skipped, not painted, so the thumbnails show through
// and must already be in the strip.
void Perforate(uint16_t *strip, int stripWidth, int stripHeight)
{
    for (int r = 0; r < kPerforationRows; ++r) {
        const bool holes = r >= 3 && r <= 5;
        for (const int y : {r, stripHeight - 1 - r}) {
            // A strip of fewer than seven rows has no room for the whole band, so rows beyond it
            // are dropped.
            if (y < 0 || y >= stripHeight)
                continue;
            uint16_t *row = strip + static_cast<size_t>(y) * static_cast<size_t>(stripWidth) * 3;
            for (int x = 0; x < stripWidth; ++x) {
                const int m = x & 7;
                if (holes && m >= 2 && m <= 5)
                    continue;
                row[static_cast<size_t>(x) * 3] = kStripGrey;
                row[static_cast<size_t>(x) * 3 + 1] = kStripGrey;
                row[static_cast<size_t>(x) * 3 + 2] = kStripGrey;
            }
        }
    }
}

} // namespace

// Builds the strip in a private 16-bit buffer and converts it to the target as the very last step,
// so an error result leaves the target as it was.
int MP_UI_previewSequenceTimeline(int frameWidth, int frameHeight, int stripWidth, int stripHeight, int frameCount,
                                  const uint16_t *const *frames, uint32_t *target, int smooth)
{
    // Tested before the pointers: an empty sequence may come with a null frame list.
    if (frameCount <= 0)
        return 0;
    if (!frames || !target)
        return -2;
    if (frameWidth <= 0 || frameHeight <= 0 || stripWidth <= 0 || stripHeight <= 0)
        return 0;
    for (int i = 0; i < frameCount; ++i)
        if (!frames[i])
            return -2;

    // A frame far taller than wide would give thumbnails of width 0 (and a
    // division by zero below): they are at least one column wide.
    const int64_t thumbWidth64 = std::max<int64_t>(1, int64_t{frameWidth} * stripHeight / frameHeight);
    if (thumbWidth64 > kMaxThumbnailWidth)
        return -1;
    const int thumbWidth = static_cast<int>(thumbWidth64);
    // As many whole thumbnails as fit, but at least one: 1920 x 1080 frames on a 90-row strip are
    // 160 wide, so 1000 columns take 6.
    const int count = std::max(1, stripWidth / thumbWidth);
    const bool mixFrames = smooth == 1;

    const int64_t thumbPixels = thumbWidth64 * stripHeight;
    CBuffer strip = AllocateSamples(int64_t{stripWidth} * stripHeight);
    CBuffer thumbnail = AllocateSamples(thumbPixels);
    CBuffer second = mixFrames ? AllocateSamples(thumbPixels) : CBuffer();
    if (!strip || !thumbnail || (mixFrames && !second))
        return -1;

    uint16_t *s = strip.get();
    // Columns that no thumbnail covers keep this grey as gaps between the pictures.
    std::fill(s, s + static_cast<size_t>(stripWidth) * static_cast<size_t>(stripHeight) * 3, kStripGrey);

    // The first thumbnail starts at column 0 and the last ends at the right edge: six of 160 in
    // 1000 columns start 840 / 5 = 168 apart. A single thumbnail wider than the strip makes spread
    // negative, but i = 0 still gives v = 0, and its right part is cut off.
    const float spread = static_cast<float>(stripWidth - thumbWidth);
    const float gaps = static_cast<float>(std::max(1, count - 1));
    for (int i = 0; i < count; ++i) {
        const int v = static_cast<int>(static_cast<float>(i) / gaps * spread);
        if (!mixFrames) {
            // The thumbnail's left column picks the frame: with 50 frames, column 840 of 1000
            // shows frame 42, so the last thumbnail need not show the last frame.
            const int64_t index = std::min<int64_t>(frameCount - 1, int64_t{v} * frameCount / stripWidth);
            if (ZoomFrame(frames[index], thumbnail.get(), frameWidth, frameHeight, thumbWidth, stripHeight) != 0)
                return -1;
        } else {
            // Fractional frame position: 50 frames and column 840 of 1000 give 41.16, so frames 41
            // and 42 are mixed with c = 40 of 256. The limits on a and next keep both inside the
            // list; a single frame is mixed with itself.
            const float w = static_cast<float>(v) * static_cast<float>(std::max(1, frameCount - 1))
                          / static_cast<float>(stripWidth);
            const int whole = static_cast<int>(w);
            const int a = std::min(frameCount - 1, whole);
            const int next = std::min(frameCount - 1, whole + 1);
            const int c = static_cast<int>((w - static_cast<float>(a)) * 256.0f);
            if (ZoomFrame(frames[a], thumbnail.get(), frameWidth, frameHeight, thumbWidth, stripHeight) != 0
                || ZoomFrame(frames[next], second.get(), frameWidth, frameHeight, thumbWidth, stripHeight) != 0)
                return -1;
            uint16_t *t = thumbnail.get();
            const uint16_t *u = second.get();
            // The mix overwrites the first thumbnail, so both modes copy from the same buffer
            // below.
            for (size_t k = 0; k < static_cast<size_t>(thumbPixels) * 3; ++k)
                t[k] = static_cast<uint16_t>((t[k] * (256 - c) + c * u[k]) >> 8);
        }
        // Columns outside the strip are skipped.
        const int columns = std::min(thumbWidth, stripWidth - v);
        if (v < 0 || columns <= 0)
            continue;
        for (int y = 0; y < stripHeight; ++y) {
            const uint16_t *from = thumbnail.get() + static_cast<size_t>(y) * static_cast<size_t>(thumbWidth) * 3;
            uint16_t *to = s + (static_cast<size_t>(y) * static_cast<size_t>(stripWidth) + static_cast<size_t>(v)) * 3;
            std::copy(from, from + static_cast<size_t>(columns) * 3, to);
        }
    }

    Perforate(s, stripWidth, stripHeight);
    MP_UI_ConvertRGB48toARGB8888(stripWidth, stripHeight, s, target);
    return 0;
}
