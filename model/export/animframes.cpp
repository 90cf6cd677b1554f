// The frames of the before/after animation: composition by row ranges on the
// engine's tasks, the effect passes by kernel name, the resampling and the
// target sizes of the two exports.

#include "model/export/animframes.h"

#include "model/postprocessing_runsupport.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <QtCore/QTime>

#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr float kPi = 3.1415927f;
// The share cut from each side when Render is asked to cut the margin: a picture 1000 wide keeps
// columns 30 to 970.
constexpr float kMargin = 0.03f;

// These names serve twice: RunKernel gets them to find the kernel, and SetEffectRows compares them
// to choose which values to fill. A new kernel needs a branch there as well.
const char *const kRaytrace = "MP_calcPixel3draytrace";
const char *const kLight = "MP_calcPixel3dlight";
const char *const kFocal = "MP_calcPixel3dfocallength";
const char *const kRotation = "MP_calcPixel3drotation";
const char *const kStereo = "MP_calcPixel3dstereo";

// Holds the replaceable clock behind Now. While it is empty, Now uses the system time.
CAnimFrames::Clock &ClockSlot()
{
    static CAnimFrames::Clock clock;
    return clock;
}

// One composition stage: rows [first, end) of out take columns 0 .. split-1
// from left and the rest from right.
struct SComposeBlock
{
    // All three buffers have the same size, with 3 values per pixel and no padding between rows.
    // out must not overlap the other two, since rows are copied with memcpy.
    const uint16_t *left;
    const uint16_t *right;
    uint16_t *out;
    int width;
    int split;
};

void ComposeRows(TaskFuncParams params)
{
    const auto *block = static_cast<const SComposeBlock *>(params.block);
    const size_t rowValues = size_t(block->width) * 3;
    // With width 1000 and split 200, each row takes its first 600 values from left and the other
    // 2400 from right. A split of 0 takes the whole row from right.
    const size_t leftValues = size_t(block->split) * 3;
    for (int y = params.First(); y < params.End(); ++y) {
        const size_t row = size_t(y) * rowValues;
        if (leftValues)
            std::memcpy(block->out + row, block->left + row, leftValues * sizeof(uint16_t));
        std::memcpy(block->out + row + leftValues, block->right + row + leftValues,
                    (rowValues - leftValues) * sizeof(uint16_t));
    }
}

void ClearChannelRows(TaskFuncParams params)
{
    // The block is the frame itself; the width travels in spare3 and the channel index, 0 to 2, in
    // the extra integer. RunEffectPasses has to fill both.
    auto *frame = static_cast<uint16_t *>(params.block);
    const int width = int(params.spare3);
    const int channel = params.ExtraInt();
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *p = frame + size_t(y) * width * 3 + channel;
        for (int x = 0; x < width; ++x, p += 3)
            *p = 0;
    }
}

bool Has(int flags, int bit) { return (flags & bit) != 0; }

} // namespace

// The split moves in fifths of the width: for width 1000, frames 1 to 4 give 200, 400, 600 and
// 800, and frames 10 to 13 give the same again. Any other frame gives 0, meaning that one picture
// fills it. The product is 64-bit so that a large width cannot overflow it.
int CAnimFrames::SplitColumn(int frame, int width)
{
    if (frame >= 1 && frame <= 4)
        return int((int64_t(frame) * width) / 5);
    if (frame >= 10 && frame <= 13)
        return int((int64_t(frame - 9) * width) / 5);
    return 0;
}

void CAnimFrames::Compose(const uint16_t *before, const uint16_t *after, int width, int height, int frame,
                          uint16_t *out)
{
    SComposeBlock block{};
    // Right of the split: the picture before up to frame 4, the result after.
    block.right = RightShowsResult(frame) ? after : before;
    block.left = RightShowsResult(frame) ? before : after;
    block.out = out;
    block.width = width;
    block.split = SplitColumn(frame, width);
    // The tasks read block through its address on this stack, so the stage has to be complete
    // before Compose returns.
    MP_RunRowStage(ComposeRows, MP_MakeTaskParams(&block, nullptr), height);
}

// The order of the list is the order of the passes, each working on the result of the one before.
// Bit 8 of the light selector chooses the ray-traced kernel over the plain one. Rotation is asked
// for by the low four bits only and takes the place of the stereo kernel, getting the stereo
// setting as one of its values instead.
std::vector<const char *> CAnimFrames::EffectKernels(const SAnimSettings &s)
{
    std::vector<const char *> kernels;
    if (s.lightSelector != 0)
        kernels.push_back(Has(s.lightSelector, 8) ? kRaytrace : kLight);
    if (s.focalSelector != 0)
        kernels.push_back(kFocal);
    if (s.rotationSelector & 0xF)
        kernels.push_back(kRotation);
    else if (s.stereoMode != 0)
        kernels.push_back(kStereo);
    return kernels;
}

void CAnimFrames::SetEffectRows(MP_Params &r, const char *kernel, const SAnimSettings &s, int frame)
{
    // Both angles start at 0 and make one full turn over kFrameCount frames, b in the opposite
    // direction. The frame after the last would equal frame 0, so the animation repeats without a
    // jump.
    const float a = float(frame) / float(kFrameCount) * 2.0f * kPi;
    const float b = -float(frame) / float(kFrameCount) * 2.0f * kPi;
    // Writes the layer row behind the kernel's own values and clears the one after it. The record
    // is shared by the passes of a frame, and rows further down keep what an earlier pass put
    // there.
    const auto finish = [&r](int layerRow) {
        PostProcessingRun::SetLayer(r, layerRow, 0.0f, 100.0f);
        PostProcessingRun::ClearRow(r, layerRow + 1);
    };
    const int L = s.lightSelector;
    const int F = s.focalSelector;
    const int R = s.rotationSelector;
    if (std::strcmp(kernel, kRaytrace) == 0) {
        r.p[0][0] = 1.0f;
        r.p[1][0] = Has(L, 4) ? 0.5f * std::sin(a - kPi / 2.0f) : 0.0f;
        r.p[2][0] = 0.5f;
        r.p[3][0] = 0.0f;
        r.p[4][0] = 0.3f;
        r.p[5][0] = 0.75f;
        // A selector bit sets its value moving, and without the bit the value rests at 0.5. A
        // quarter of the way through, with both bits set, the pair is (1, 0.5).
        r.p[6][0] = Has(L, 1) ? 0.5f * std::sin(a) + 0.5f : 0.5f;
        r.p[6][1] = Has(L, 2) ? 0.5f * std::cos(a) + 0.5f : 0.5f;
        r.p[7][2] = r.p[7][3] = r.p[7][4] = 1.0f;
        finish(8);
    } else if (std::strcmp(kernel, kLight) == 0) {
        r.p[0][0] = 1.0f;
        // Starts at 0, reaches 1 halfway through and returns. The ray-traced branch uses the same
        // wave without the offset, from -0.5 to 0.5.
        r.p[1][0] = Has(L, 4) ? 0.5f * std::sin(a - kPi / 2.0f) + 0.5f : 0.0f;
        r.p[2][0] = 0.5f;
        r.p[3][0] = Has(L, 1) ? 0.75f * std::sin(a) + 0.75f : 0.5f;
        r.p[3][1] = Has(L, 2) ? 0.75f * std::cos(a) + 0.75f : 0.5f;
        r.p[4][2] = r.p[4][3] = r.p[4][4] = 1.0f;
        finish(5);
    } else if (std::strcmp(kernel, kFocal) == 0) {
        // The shift of a quarter turn makes this start at 1 and fall to 0 halfway through.
        r.p[0][0] = Has(F, 4) ? 0.5f * std::sin(a + kPi / 2.0f) + 0.5f : 0.0f;
        r.p[1][0] = 1.0f;
        r.p[2][0] = Has(F, 1) ? 0.6f * std::sin(b) + 0.6f : 0.5f;
        r.p[2][1] = Has(F, 2) ? 0.6f * std::cos(b) + 0.6f : 0.5f;
        finish(3);
    } else if (std::strcmp(kernel, kRotation) == 0) {
        // Falls evenly from 0.5 at frame 0 through 0 at the halfway point to just above -0.5 at
        // the last frame. Axes without their bit stay at 0.5.
        const float m = 0.5f - float(frame) / float(kFrameCount);
        r.p[0][0] = Has(R, 1) ? m : 0.5f;
        r.p[1][0] = Has(R, 2) ? m : 0.5f;
        r.p[2][0] = Has(R, 4) ? m : 0.5f;
        r.p[3][0] = Has(R, 8) ? 0.3f * std::sin(b) + 0.5f : 0.1f;
        r.p[4][0] = 0.4f;
        r.p[5][0] = s.stereoMode != 0 ? 1.0f : 0.0f;
        // 0x40 wins when both bits are set. Neither bit asks for the rotation kernel by itself, so
        // they matter only together with one of the low four.
        r.p[6][0] = Has(R, 0x40) ? 1.0f : (Has(R, 0x20) ? 0.5f : 0.0f);
        r.p[7][0] = Has(R, 0x80) ? 1.0f : 0.0f;
        finish(8);
    } else if (std::strcmp(kernel, kStereo) == 0) {
        r.p[0][0] = 0.5f;
        r.p[1][0] = 1.0f;
        r.p[2][0] = 0.5f;
        r.p[3][0] = 0.25f;
        finish(4);
    }
}

// Keeps the proportions and fits the picture into the canvas, first by width and then by height.
// Without a wanted width t the picture takes the full canvas width, even if that enlarges it.
// Heights are cut to whole numbers, so a very flat picture can get height 0, which Allocate
// refuses.
QSize CAnimFrames::VideoTargetSize(int width, int height, int t)
{
    if (width < 1 || height < 1)
        return {};
    int w = 0;
    int h = 0;
    if (t <= 0) {
        w = kCanvasWidth;
        h = int(float(height) * float(kCanvasWidth) / float(width));
    } else {
        w = t;
        h = int(float(height) * float(t) / float(width));
        if (t > kCanvasWidth) {
            h = int(float(h) * float(kCanvasWidth) / float(t));
            w = kCanvasWidth;
        }
    }
    // A tall picture still exceeds the canvas after the width was settled, so the width shrinks by
    // the same factor as the height.
    if (h > kCanvasHeight) {
        w = int(float(w) * float(kCanvasHeight) / float(h));
        h = kCanvasHeight;
    }
    w = std::min(w, kCanvasWidth);
    return {w, h};
}

// A wanted width t is taken as it is, with no upper limit. Otherwise large pictures shrink to 1280
// wide, or 1024 high if taller than wide: 4000 x 3000 gives 1280 x 960 and 3000 x 4000 gives 768 x
// 1024. Smaller ones keep their size, and a square counts as wide.
QSize CAnimFrames::WebTargetSize(int width, int height, int t)
{
    if (width < 1 || height < 1)
        return {};
    if (t > 0)
        return {t, int(float(height) * float(t) / float(width))};
    if (width < height && height > 1024)
        return {int(float(width) * 1024.0f / float(height)), 1024};
    if (width >= height && width > 1280)
        return {1280, int(float(height) * 1280.0f / float(width))};
    return {width, height};
}

void CAnimFrames::PlaceOnCanvas(const uint16_t *frame, int w, int h, uint16_t *canvas)
{
    // Clearing the whole canvas makes the borders black and removes what an earlier frame of
    // another size left there.
    std::memset(canvas, 0, size_t(kCanvasWidth) * kCanvasHeight * 3 * sizeof(uint16_t));
    w = std::min(w, kCanvasWidth);
    h = std::min(h, kCanvasHeight);
    // Centres the frame; with an odd remainder the extra column or row falls to the right or
    // bottom, so 5 spare columns become 2 and 3.
    const int x0 = (kCanvasWidth - w) / 2;
    const int y0 = (kCanvasHeight - h) / 2;
    for (int y = 0; y < h; ++y)
        std::memcpy(canvas + (size_t(y0 + y) * kCanvasWidth + x0) * 3, frame + size_t(y) * w * 3,
                    size_t(w) * 3 * sizeof(uint16_t));
}

QString CAnimFrames::NameStem(const QString &product, const QString &separator, const QDateTime &moment)
{
    const QDate date = moment.date();
    QString time = moment.time().toString(Qt::TextDate);
    // The colons go because some file systems forbid them in names: 14:30:05 becomes 143005.
    time.remove(QLatin1Char(':'));
    return product + separator + QString::asprintf("%04d%02d%02d", date.year(), date.month(), date.day()) +
           QLatin1Char('_') + time;
}

void CAnimFrames::SetClock(Clock clock) { ClockSlot() = std::move(clock); }

QDateTime CAnimFrames::Now() { return ClockSlot() ? ClockSlot()() : QDateTime::currentDateTime(); }

// Keeps only the pointers to the two pictures, so the caller has to keep both alive and at this
// size as long as frames are rendered.
CAnimFrames::CAnimFrames(const uint16_t *before, const uint16_t *after, int width, int height,
                         SAnimSettings settings, SAnimSeriesInfo series)
    : m_pBefore(before), m_pAfter(after), m_iWidth(width), m_iHeight(height), m_Settings(std::move(settings)),
      m_Series(series)
{
}

bool CAnimFrames::Allocate(QSize target)
{
    // The old buffers go first, so after any failure Render finds no buffer and returns null
    // instead of using one of the wrong size.
    m_Composed.reset();
    m_Scaled.reset();
    if (!m_pBefore || !m_pAfter || m_iWidth < 1 || m_iHeight < 1 || target.width() < 1 || target.height() < 1)
        return false;
    // The composed frame has the size of the source pictures and the scaled one that of the
    // target; Render resamples from the first into the second.
    m_Composed = MP_Malloc16(size_t(m_iWidth) * size_t(m_iHeight) * 3);
    m_Scaled = MP_Malloc16(size_t(target.width()) * size_t(target.height()) * 3);
    if (!m_Composed || !m_Scaled) {
        m_Composed.reset();
        m_Scaled.reset();
        return false;
    }
    m_Target = target;
    return true;
}

// If true, Render has to compose even a frame that shows one picture whole, because the passes
// overwrite their input and the caller's pictures are read-only.
bool CAnimFrames::FrameChangedInPlace() const
{
    return !EffectKernels(m_Settings).empty() || m_Settings.stereoMode == 2 || m_Settings.stereoMode == 3;
}

// Lets a caller reuse the last frame. Any effect kernel rules this out, since its values can
// change with the frame. Very narrow pictures repeat too: at width 3, frame 1 splits at 3 / 5 = 0,
// just as frame 0 does.
bool CAnimFrames::RepeatsPrevious(int frame) const
{
    if (frame < 1 || frame >= kFrameCount || !EffectKernels(m_Settings).empty())
        return false;
    const int split = SplitColumn(frame, m_iWidth);
    if (split != SplitColumn(frame - 1, m_iWidth))
        return false;
    // The same split of the same two pictures, on the same sides.
    return RightShowsResult(frame) == RightShowsResult(frame - 1);
}

void CAnimFrames::RunEffectPasses(int frame)
{
    const std::vector<const char *> kernels = EffectKernels(m_Settings);
    if (!kernels.empty()) {
        MP_Params record;
        // With an open series the record gets the full picture size while the pass runs on the
        // size of these frames. The depth map is borrowed from the series and has to outlive the
        // pass.
        PostProcessingRun::InitRecord(record, unsigned(m_Series.open ? m_Series.fullWidth : m_iWidth),
                                      unsigned(m_Series.open ? m_Series.fullHeight : m_iHeight),
                                      QSize(m_iWidth, m_iHeight));
        if (m_Series.open) {
            record.depthmapwidth = m_Series.depthMapWidth;
            record.depthmapheight = m_Series.depthMapHeight;
            record.depthmap = m_Series.depthMap;
        }
        for (const char *kernel : kernels) {
            // The values have to be set anew before each kernel, since all passes share one record
            // and each kernel has its own layout. Input and output are the same buffer, which
            // chains the passes.
            SetEffectRows(record, kernel, m_Settings, frame);
            m_KernelsAsked.push_back(kernel);
            PostProcessingRun::RunKernel(kernel, QSize(m_iWidth, m_iHeight), m_Composed.get(), m_Composed.get(),
                                         &record, PostProcessingRun::kNoProgress, 0.0f, 0.0f, true, true);
        }
    }
    // Runs after the kernels so that none of them can fill the cleared channel again. Mode 2
    // clears channel 1 and mode 3 channel 2.
    if (m_Settings.stereoMode == 2 || m_Settings.stereoMode == 3) {
        TaskFuncParams params = MP_MakeTaskParams(m_Composed.get(), nullptr);
        params.SetExtraInt(m_Settings.stereoMode == 2 ? 1 : 2);
        params.spare3 = uint64_t(m_iWidth);
        MP_RunRowStage(ClearChannelRows, params, m_iHeight);
    }
}

// Returns a buffer owned by this object, which the next call overwrites. The result is null for a
// frame out of range or before a successful Allocate.
const uint16_t *CAnimFrames::Render(int frame, bool cutMargin)
{
    if (!m_Composed || frame < 0 || frame >= kFrameCount)
        return nullptr;
    // A frame that shows one picture whole and that nothing changes in
    // place is that picture: it is scaled from there, which gives the same
    // pixels without copying the picture first.
    const uint16_t *scaleFrom = nullptr;
    if (SplitColumn(frame, m_iWidth) == 0 && !FrameChangedInPlace()) {
        scaleFrom = RightShowsResult(frame) ? m_pAfter : m_pBefore;
    } else {
        Compose(m_pBefore, m_pAfter, m_iWidth, m_iHeight, frame, m_Composed.get());
        ++m_iComposed;
        RunEffectPasses(frame);
        scaleFrom = m_Composed.get();
    }

    // The margin changes only the part read from the source, not the target size, so cutting it
    // enlarges the picture slightly, by 1 / 0.94.
    const float W = float(m_iWidth);
    const float H = float(m_iHeight);
    const float x0 = cutMargin ? kMargin * W : 0.0f;
    const float y0 = cutMargin ? kMargin * H : 0.0f;
    const float x1 = cutMargin ? (1.0f - kMargin) * W : W;
    const float y1 = cutMargin ? (1.0f - kMargin) * H : H;
    MP_MT_zoomPreviewPicture(scaleFrom, m_Scaled.get(), float(m_Target.width()), float(m_Target.height()),
                             float(m_Target.width()), W, H, x0, y0, x1, y1);
    return m_Scaled.get();
}
