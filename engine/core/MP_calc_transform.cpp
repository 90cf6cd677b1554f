#include "engine/core/MP_calc_transform.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_interpol.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// Operators call these transforms in the middle of their own stages, so the
// tasks read this block instead of the operators' one.
struct STransformBlock
{
    int width = 0;
    int height = 0;
    uint16_t *picture = nullptr; // mirror and flip, RGB48
    uint8_t *bitmap = nullptr;   // mirror and flip, one byte per pixel

    // Rotation
    const uint16_t *source = nullptr;
    uint16_t *target = nullptr;    // the working picture
    float turnOffset = 0.0f;       // added to every angle
    float twistRate = 0.0f;        // radian per pixel of source radius
    float radiusScale = 0.0f;      // source radius per target radius
    float centreX = 0.0f;
    float centreY = 0.0f;
};

STransformBlock s_block;

// Rows the rotation's tasks have written; a task dropped on a cancel request
// leaves a gap that must not reach the target.
std::atomic<int64_t> s_rotatedRows{0};

constexpr float kPi = 3.1415927f;
constexpr int kSineEntries = 65536;
constexpr int kQuarterTurn = 16384;       // table entries per quarter turn
constexpr float kEntriesPerRadian = 10430.378f;

size_t PixelCount(int width, int height) { return static_cast<size_t>(width) * static_cast<size_t>(height); }

bool Cancelled() { return MP_UI_GetIsCalculatingCancelRequest() != 0; }

template <typename Pixel, int Channels>
void MirrorRows(Pixel *picture, int width, int first, int end)
{
    const size_t stride = static_cast<size_t>(width) * Channels;
    for (int y = first; y < end; ++y) {
        Pixel *left = picture + static_cast<size_t>(y) * stride;
        Pixel *right = left + stride - Channels;
        for (int x = 0; x < width / 2; ++x, left += Channels, right -= Channels)
            std::swap_ranges(left, left + Channels, right);
    }
}

template <typename Pixel, int Channels>
void FlipRows(Pixel *picture, int width, int height, int first, int end)
{
    const size_t stride = static_cast<size_t>(width) * Channels;
    for (int y = first; y < end; ++y) {
        Pixel *top = picture + static_cast<size_t>(y) * stride;
        Pixel *bottom = picture + static_cast<size_t>(height - 1 - y) * stride;
        std::swap_ranges(top, top + stride, bottom);
    }
}

// Starts a mirror or flip stage over `rows` rows of the block's picture.
void RunInPlaceStage(MP_TaskFunction task, int rows)
{
    MP_RunRowStage(task, MP_MakeTaskParams(&s_block, nullptr), rows);
    s_block = STransformBlock();
}

// Source position of target pixel (x, y); false when the angle is not finite
// (a zoom of -1 or a NaN centre), where no position exists.
inline bool SourcePosition(const STransformBlock &block, float x, float y, float *sx, float *sy)
{
    const float dx = x - block.centreX;
    const float dy = y - block.centreY;
    const float rho = std::sqrt(dx * dx + dy * dy) * block.radiusScale;
    const float theta = std::atan2(dy, dx) + block.turnOffset + block.twistRate * rho;
    float sine, cosine;
    if (!MP_SineTableLookup(MP_temp_table, theta, &sine, &cosine))
        return false;
    *sx = block.centreX - sine * rho;
    *sy = block.centreY + cosine * rho;
    return true;
}

// The sine table every rotation leaves in MP_temp_table, computed once.
const float *SineTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(kSineEntries);
        for (int i = 0; i < kSineEntries; ++i)
            t[static_cast<size_t>(i)] = std::sin(static_cast<float>(i) * (1.0f / 65535.0f) * 2.0f * kPi);
        return t;
    }();
    return table.data();
}

// The last complete rotation. Operators turn the same texture by the same
// settings on every run while other sliders move, and turning a texture
// costs many times what comparing it does. The result depends on nothing but
// the source's samples, its size and the settings (the sine table is fixed),
// so a repeated call copies the kept result, bit for bit what turning again
// gives. Used under the engine lock only.
class CRotationMemo
{
public:
    // Pictures up to this size are kept (two copies: source and result);
    // the textures operators turn are a few megabytes.
    static constexpr size_t kLargestBytes = size_t{16} << 20;

    bool Find(int width, int height, int seamless, const float (&settings)[5], const uint16_t *source,
              size_t samples) const
    {
        return m_valid && width == m_width && height == m_height && seamless == m_seamless
               && std::memcmp(settings, m_settings, sizeof m_settings) == 0
               && std::memcmp(source, m_source.data(), samples * sizeof(uint16_t)) == 0;
    }
    const uint16_t *Result() const { return m_result.data(); }

    void Keep(int width, int height, int seamless, const float (&settings)[5], const uint16_t *source,
              const uint16_t *result, size_t samples)
    {
        m_valid = false;
        if (samples * sizeof(uint16_t) > kLargestBytes)
            return;
        try {
            m_source.assign(source, source + samples);
            m_result.assign(result, result + samples);
        } catch (const std::bad_alloc &) {
            m_source = {};
            m_result = {};
            return;
        }
        m_width = width;
        m_height = height;
        m_seamless = seamless;
        std::memcpy(m_settings, settings, sizeof m_settings);
        m_valid = true;
    }

private:
    bool m_valid = false;
    int m_width = 0;
    int m_height = 0;
    int m_seamless = 0;
    float m_settings[5] = {};
    std::vector<uint16_t> m_source;
    std::vector<uint16_t> m_result;
};

CRotationMemo s_lastRotation;

inline void StoreSample(uint16_t *pixel, int r, int g, int b)
{
    pixel[0] = static_cast<uint16_t>(r);
    pixel[1] = static_cast<uint16_t>(g);
    pixel[2] = static_cast<uint16_t>(b);
}

} // namespace

// --- mirror and flip -------------------------------------------------------

void MP_MT_task_MirrorImageBuffer_ushort3(TaskFuncParams params)
{
    if (Cancelled())
        return;
    const auto &block = *static_cast<const STransformBlock *>(params.block);
    MirrorRows<uint16_t, 3>(block.picture, block.width, params.First(), params.End());
}

void MP_MT_task_FlipImageBuffer_ushort3(TaskFuncParams params)
{
    if (Cancelled())
        return;
    const auto &block = *static_cast<const STransformBlock *>(params.block);
    FlipRows<uint16_t, 3>(block.picture, block.width, block.height, params.First(), params.End());
}

void MP_MT_task_MirrorImageBuffer_uchar(TaskFuncParams params)
{
    if (Cancelled())
        return;
    const auto &block = *static_cast<const STransformBlock *>(params.block);
    MirrorRows<uint8_t, 1>(block.bitmap, block.width, params.First(), params.End());
}

void MP_MT_task_FlipImageBuffer_uchar(TaskFuncParams params)
{
    if (Cancelled())
        return;
    const auto &block = *static_cast<const STransformBlock *>(params.block);
    FlipRows<uint8_t, 1>(block.bitmap, block.width, block.height, params.First(), params.End());
}

void MP_MT_MirrorImageBuffer_ushort3(uint16_t *picture, int width, int height)
{
    if (!picture || width < 1 || height < 1)
        return;
    CEngineLocker lock;
    s_block.picture = picture;
    s_block.width = width;
    s_block.height = height;
    RunInPlaceStage(MP_MT_task_MirrorImageBuffer_ushort3, height);
}

void MP_MT_FlipImageBuffer_ushort3(uint16_t *picture, int width, int height)
{
    if (!picture || width < 1 || height < 1)
        return;
    CEngineLocker lock;
    s_block.picture = picture;
    s_block.width = width;
    s_block.height = height;
    // Each task swaps its rows with their partners in the lower half.
    RunInPlaceStage(MP_MT_task_FlipImageBuffer_ushort3, height / 2);
}

void MP_MT_MirrorImageBuffer_uchar(uint8_t *bitmap, int width, int height)
{
    if (!bitmap || width < 1 || height < 1)
        return;
    CEngineLocker lock;
    s_block.bitmap = bitmap;
    s_block.width = width;
    s_block.height = height;
    RunInPlaceStage(MP_MT_task_MirrorImageBuffer_uchar, height);
}

void MP_MT_FlipImageBuffer_uchar(uint8_t *bitmap, int width, int height)
{
    if (!bitmap || width < 1 || height < 1)
        return;
    CEngineLocker lock;
    s_block.bitmap = bitmap;
    s_block.width = width;
    s_block.height = height;
    RunInPlaceStage(MP_MT_task_FlipImageBuffer_uchar, height / 2);
}

// --- rotation ----------------------------------------------------------------

bool MP_SineTableLookup(const float *table, float angle, float *sine, float *cosine)
{
    const float index = angle * kEntriesPerRadian;
    if (!(std::fabs(index) < 2.0e9f))
        return false;
    // The low 16 bits of the two's complement are the index modulo 65,536 for
    // negative angles too.
    const int i = static_cast<int>(index) & (kSineEntries - 1);
    *sine = table[i];
    *cosine = table[(i + kQuarterTurn) & (kSineEntries - 1)];
    return true;
}

void MP_TaskPre1_RotateBuffer(TaskFuncParams params)
{
    const int first = std::max(0, params.First());
    const int end = std::min(kSineEntries, params.End());
    if (end > first)
        std::memcpy(MP_temp_table + first, SineTable() + first, static_cast<size_t>(end - first) * sizeof(float));
}

void MP_Task_RotateBuffer(TaskFuncParams params)
{
    const auto &block = *static_cast<const STransformBlock *>(params.block);
    const float width = static_cast<float>(block.width);
    const float height = static_cast<float>(block.height);
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = block.target + PixelCount(block.width, y) * 3;
        for (int x = 0; x < block.width; ++x, out += 3) {
            float sx, sy;
            int r = 0, g = 0, b = 0;
            // The plain rotation only samples inside the picture, where the
            // 64-bit sampler reads exactly what the clamping one reads; it
            // also serves pictures beyond 2^31 samples.
            if (SourcePosition(block, static_cast<float>(x), static_cast<float>(y), &sx, &sy) && sx >= 0.0f
                && sx < width && sy >= 0.0f && sy < height)
                MP_ui64_tex2D16intBilinearToInt(block.width, block.height, block.source, &r, &g, &b, sx, sy);
            StoreSample(out, r, g, b);
        }
    }
    s_rotatedRows.fetch_add(std::max(0, params.End() - params.First()), std::memory_order_relaxed);
}

void MP_Task_RotateBufferSeemless(TaskFuncParams params)
{
    const auto &block = *static_cast<const STransformBlock *>(params.block);
    for (int y = params.First(); y < params.End(); ++y) {
        uint16_t *out = block.target + PixelCount(block.width, y) * 3;
        for (int x = 0; x < block.width; ++x, out += 3) {
            float sx, sy;
            int r = 0, g = 0, b = 0;
            if (SourcePosition(block, static_cast<float>(x), static_cast<float>(y), &sx, &sy))
                MP_tex2D16intBilinearSeemlessToInt(block.width, block.height, block.source, &r, &g, &b, sx, sy);
            StoreSample(out, r, g, b);
        }
    }
    s_rotatedRows.fetch_add(std::max(0, params.End() - params.First()), std::memory_order_relaxed);
}

int MP_UI_RotateBuffer(int width, int height, const uint16_t *source, uint16_t *target, int seamless, float turn,
                       float twist, float zoom, float centreX, float centreY)
{
    if (width < 1 || height < 1)
        return 0;
    if (!source || !target)
        return -1;
    const size_t samples = PixelCount(width, height) * 3;
    if (seamless && samples > static_cast<size_t>(std::numeric_limits<int>::max()))
        return -1;

    CEngineLocker lock;
    // Whole turns without twist and zoom are the identity; resampling would
    // blur the picture by the 0.9995 enlargement and the table's steps.
    const float turns = turn - 0.5f;
    const bool identity = turns == std::floor(turns) && twist == 0.5f && zoom == 0.0f;

    const size_t bytes = samples * sizeof(uint16_t);
    uint16_t *work = nullptr;
    if (!identity) {
        work = static_cast<uint16_t *>(MP_Malloc(bytes));
        if (!work)
            return -1;
    }

    // Callers may read the sine values after the call, identity or not.
    MP_RunTableStage(MP_TaskPre1_RotateBuffer, MP_MakeTaskParams(&s_block, nullptr), kSineEntries);

    if (identity) {
        if (source != target && !Cancelled())
            std::memmove(target, source, bytes);
        return 0;
    }

    const float settings[5] = {turn, twist, zoom, centreX, centreY};
    const int wraps = seamless ? 1 : 0;
    if (s_lastRotation.Find(width, height, wraps, settings, source, samples)) {
        if (!Cancelled())
            std::memcpy(target, s_lastRotation.Result(), bytes);
        std::free(work);
        return 0;
    }

    s_block = STransformBlock();
    s_block.width = width;
    s_block.height = height;
    s_block.source = source;
    s_block.target = work;
    s_block.turnOffset = (turn - 0.75f) * 2.0f * kPi;
    s_block.twistRate = (1.0f - twist - 0.5f) * 0.01f;
    s_block.radiusScale = 0.9995f / (1.0f + zoom);
    s_block.centreX = static_cast<float>(width) * centreX;
    s_block.centreY = static_cast<float>(height) * centreY;
    s_rotatedRows.store(0, std::memory_order_relaxed);

    // The rotation is a step inside an operator, whose own stages report the
    // progress.
    MP_RunBlockStage(seamless ? MP_Task_RotateBufferSeemless : MP_Task_RotateBuffer,
                     MP_MakeTaskParams(&s_block, nullptr), height, false);
    s_block = STransformBlock();

    if (s_rotatedRows.load(std::memory_order_relaxed) == height) {
        // Kept before the copy: the target may be the source.
        s_lastRotation.Keep(width, height, wraps, settings, source, work, samples);
        std::memcpy(target, work, bytes);
    }
    std::free(work);
    return 0;
}
