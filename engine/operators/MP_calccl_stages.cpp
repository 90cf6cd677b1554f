/*
 * Turns a radius slider into a sampling kernel, fills the tables a windowed operator reads, and
 * runs its main pass as tasks with progress messages. MP_WindowedFrame::Begin comes first: it
 * derives the kernel, gets the buffers, prepares the region shapes and fills the process-wide
 * TaskParamsV, through which the tasks receive pictures, radius and norm. The luminance and
 * kernel-row stages must be complete before a main task reads block.luminance or localexp. Since
 * the block and localexp are shared by the whole process, two operators must not be in these
 * stages at once.
 */
#include "engine/operators/MP_calccl_stages.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_simd.h"
#include "engine/core/MP_calc_tables.h"
#include "engine/core/MP_calccl_curves.h"
#include "engine/core/MP_calccl_geometry.h"
#include "engine/core/MP_calccl_layer.h"
#include "engine/core/MP_taskstages.h"
#include "engine/core/kernelthreads.h"

#include <algorithm>
#include <cstring>
#include <limits>

MP_WindowKernel MP_calcWindowKernel(const MP_Params *p, const MP_KernelRule &rule)
{
    // The slider is a fraction: a preset's 10 sizes (and costs) the window
    // of 1, so that every operator and the dispatcher's window outline
    // (MP_UI_getKernelSize) agree on one kernel.
    float slider = rule.scale * MP_SliderFraction(p->p[0][0]);
    if (rule.divisor != 1.0f)
        slider /= rule.divisor;
    // A damaged preview scale or kernel unit (infinity) must not overflow the
    // step rule; every radius that rule can see stays as it is.
    constexpr int kLargestRadiusIn = 1 << 20;
    const int r0 = std::clamp(MP_TruncToInt(slider * p->previewscalingfactor * static_cast<float>(p->unit_kernel_multiplier)),
                              -kLargestRadiusIn, kLargestRadiusIn);
    MP_WindowKernel k;
    k.step = rule.fixedStep > 0 ? rule.fixedStep : std::max(1, MP_calcLoopstep(p->loopstep, r0, p));
    // Cutting r0 to the step grid lets a window that starts at -r land on offset 0: r0 = 50 with
    // step 4 gives r = 48, and -48, -44, ... passes through 0.
    int r = r0 - r0 % k.step;
    // A fixed step of 4 with r0 = 3 gives r = 0, which becomes radius 1 below. Keeping step 4
    // there would visit offset -1 alone and miss the centre.
    if (rule.fixedStep > 0 && r <= 0)
        k.step = 1;
    // A radius beyond the weight table would write past localexp.
    r = std::min(r, MP_KERNEL_REACH);
    if (r < 1) {
        k.radius = 1;
        k.norm = rule.radiusSquaredNorm ? 65535.0f : 32767.5f;
    } else {
        k.radius = r;
        const float fr = static_cast<float>(r);
        // For r = 48 the standard norm is 65535 / 4608 = 14.22, so squared distance 2304 lands at
        // index 32767, the middle of the exp table. The squared rule gives 28.44 and reaches the
        // table's end at the radius.
        k.norm = rule.radiusSquaredNorm ? 65535.0f / (fr * fr) : 65535.0f / (fr * (fr + fr));
    }
    return k;
}

bool MP_IsFullBlend(const MP_Params *p, int layerRow)
{
    // The method is truncated first, so 0.9 still counts as normal, and so does a negative value.
    return static_cast<float>(MP_TruncToInt(p->p[layerRow][0])) > 0.0f || p->p[layerRow][1] * 0.01f < 1.0f
        || p->geometry_needed != 0;
}

// Call this after MP_WindowedFrame::Begin, which resets the whole block and would wipe both
// fields. The opacity goes from percent to a fraction without being limited.
void MP_SetLayerFields(STaskParamsV &block, const MP_Params *p, int layerRow)
{
    block.layer_method = MP_TruncToInt(p->p[layerRow][0]);
    block.opacity = p->p[layerRow][1] * 0.01f;
}

void MP_TaskLayerComposite(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int geometryRow = params.ExtraInt();
    const size_t srcStep = block->SourceStep();
    const size_t dstStep = block->DestinationStep();
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        // The effect picture is tightly packed in the destination's pixel layout, hence dstStep
        // here and in the advance of e.
        const uint16_t *e = block->working + static_cast<size_t>(y) * static_cast<size_t>(block->width) * dstStep;
        uint16_t *d = block->DestinationRow(y);
        for (int x = 0; x < block->width; ++x, s += srcStep, e += dstStep, d += dstStep) {
            const float t = p->geometry_needed != 0
                              ? MP_calcGeometryMethodOpacity(x, y, block->width, block->height, geometryRow, p)
                              : 1.0f;
            MP_FinishPixel(s, MP_LoadPixel(e), block->layer_method, block->opacity, t, d);
        }
    }
}

MP_SplitSegments MP_calcSplitSegments(const MP_Params *p, int width, int radius)
{
    int reach = std::max(0, static_cast<int>(p->lx_max));
    const int r = std::clamp(radius, 0, MP_KERNEL_REACH);
    for (int dy = -r; dy <= r; ++dy)
        reach = std::max(reach, MP_KernelHalfWidth(p, dy));
    // A picture narrower than 2 reach + 1 has no interior: the right segment
    // then starts where the left one ends, and neither passes the width.
    MP_SplitSegments s;
    s.left = std::min(reach, width);
    // With reach 10 and width 100 the interior is columns 10..88, whose windows end at 98 at most.
    // With width 15, left is 10 and width - reach - 1 is 4, so the maximum keeps rightStart at 10.
    s.rightStart = std::max(s.left, width - reach - 1);
    return s;
}

MP_HOT_TASK void MP_TaskPreLum_calcPixelStages(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    // Weights are 14-bit fixed point and lose their fractions: 0.3, 0.59 and 0.11 become 4915,
    // 9666 and 1802, together 16383, so white (65535) comes out as 65531.
    const int64_t wr = MP_TruncToInt(16384.0f * p->lumr);
    const int64_t wg = MP_TruncToInt(16384.0f * p->lumg);
    const int64_t wb = MP_TruncToInt(16384.0f * p->lumb);
    const size_t srcStep = block->SourceStep();
    // The vector path reads three adjacent values per pixel, so any other source step takes the
    // scalar loop for the whole row.
    const bool lanes = srcStep == 3 && MP_PackedLumLanesFit(wr, wg, wb);
    for (int y = params.First(); y < params.End(); ++y) {
        const uint16_t *s = block->SourceRow(y);
        uint16_t *l = block->luminance + static_cast<size_t>(y) * static_cast<size_t>(block->width);
        int x = 0;
        if (lanes) {
            for (; x + MP_V8 <= block->width; x += MP_V8, s += 3 * MP_V8) {
                const MP_v8i v = MP_PackedLumLanes(s, static_cast<uint32_t>(wr), static_cast<uint32_t>(wg),
                                                   static_cast<uint32_t>(wb));
                for (int k = 0; k < MP_V8; ++k)
                    l[x + k] = static_cast<uint16_t>(v[k]);
            }
        }
        // Continues at the x and s where the vector loop stopped, for the last pixels that do not
        // fill a group of MP_V8.
        for (; x < block->width; ++x, s += srcStep)
            l[x] = static_cast<uint16_t>((wr * s[0] + wg * s[1] + wb * s[2]) >> 14);
    }
}

void MP_TaskPreKernel_calcPixelStages(TaskFuncParams params)
{
    const auto *p = static_cast<const MP_Params *>(params.aux);
    const auto *block = static_cast<const STaskParamsV *>(params.block);
    const int r = block->radius;
    // Rows of the kernel shape may be wider than the radius, so lx_max widens the filled range.
    // Entries beyond reach keep whatever an earlier kernel left there.
    const int reach = std::min(std::max(r, static_cast<int>(p->lx_max)), MP_KERNEL_REACH);
    const float norm = block->norm;
    for (int row = params.First(); row < params.End(); ++row) {
        // Row 0 stands for -block.radius, so the radius given to MP_RunKernelRowStage must equal
        // the one in the block; otherwise the wrong rows of localexp are filled.
        const int dy = row - r;
        float *weights = localexp[dy + MP_KERNEL_REACH];
        for (int dx = -reach; dx <= reach; ++dx) {
            // A radius forced to 1 keeps the norm of 1 while a caller's rows
            // may reach 500: the product then passes the int range.
            const int index = MP_TruncToIndex(static_cast<float>(dx * dx + dy * dy) * norm, MP_TABLE_SIZE);
            weights[dx + MP_KERNEL_REACH] = MP_exp_table[index];
        }
    }
}

// Both stages compute each row on its own: their rows go out in stripes.
void MP_RunLuminanceStage(TaskFuncParams params, int height)
{
    MP_RunStripedRowStage(MP_TaskPreLum_calcPixelStages, params, height);
}

void MP_RunKernelRowStage(TaskFuncParams params, int radius)
{
    radius = std::clamp(radius, 0, MP_KERNEL_REACH);
    // Rows 0..2r of the stage are kernel rows -r..r: every row belongs to
    // exactly one task, so no two tasks write the same row.
    // A kernel row costs about as much as a handful of picture pixels: the
    // rows go out in stripes of 64 (a small kernel stays on the calling thread).
    MP_RunStripedRowStage(MP_TaskPreKernel_calcPixelStages, params, 2 * radius + 1, 64);
}

namespace {

// Turns the splitter's callbacks into work: Range hands out one task per row range, BlockDone
// closes the block. It changes the range in its own copy of the parameters, so the caller's stay
// as they were.
class CMainPassQueuer : public IStageVisitor
{
public:
    CMainPassQueuer(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery)
        : m_task(task), m_params(params), m_height(height), m_every(std::max(1, reportEvery))
    {
    }

    void Range(int first, int end) override
    {
        m_params.SetRange(first, end);
        C_AddTaskOrRun(m_task, m_params);
    }

    void BlockDone(int block, int end) override
    {
        // Waiting before the message keeps progress from running ahead of finished rows. With
        // start 0.2, delta 0.5 and height 1000, a block ending at row 200 reports 0.3.
        C_WaitTasks();
        if (block % m_every == 0 && m_height > 0)
            C_AddMessage(_category,
                         _progressstart + static_cast<float>(end) / static_cast<float>(m_height) * _progressdelta);
    }

private:
    MP_TaskFunction m_task;
    TaskFuncParams m_params;
    int m_height;
    int m_every;
};

} // namespace

namespace {

// Bytes [first, end) of dst copied from src, or cleared where src is null.
struct SCopyJob
{
    unsigned char *dst;
    const unsigned char *src;
    size_t bytes;

    void Piece(size_t first, size_t end) const
    {
        if (src)
            std::memcpy(dst + first, src + first, end - first);
        else
            std::memset(dst + first, 0, end - first);
    }
};

// Piece n starts at byte n times this size. A job of at most one piece runs directly on the
// calling thread.
constexpr size_t kCopyPiece = size_t{1} << 16;

void copyPiecesTask(TaskFuncParams params)
{
    const auto *job = static_cast<const SCopyJob *>(params.block);
    const size_t first = static_cast<size_t>(std::max(params.First(), 0)) * kCopyPiece;
    // The last piece is cut to the job's size: 200000 bytes make 4 pieces, and piece 3 covers
    // bytes 196608..199999. Negative row numbers are raised to 0 before the cast, which would turn
    // them into huge offsets.
    const size_t end = std::min(static_cast<size_t>(std::max(params.End(), 0)) * kCopyPiece, job->bytes);
    if (first < end)
        job->Piece(first, end);
}

// The job in the tasks of a row stage over its 64 KiB pieces; whole also
// when a cancel request drops some of the tasks.
void runPieces(SCopyJob job)
{
    const size_t pieces = (job.bytes + kCopyPiece - 1) / kCopyPiece;
    if (pieces <= 1 || pieces > static_cast<size_t>(std::numeric_limits<int>::max())) {
        if (job.bytes > 0)
            job.Piece(0, job.bytes);
        return;
    }
    // The tasks hold the address of this function's own job, so none of them may still be running
    // when it returns.
    MP_RunRowStage(copyPiecesTask, MP_MakeTaskParams(&job, nullptr), static_cast<int>(pieces));
    // Repeating the job over finished pieces writes the same bytes again, provided src has not
    // changed since.
    if (MP_UI_GetIsCalculatingCancelRequest() != 0)
        job.Piece(0, job.bytes);
}

} // namespace

// A null src does not fail: it selects the clearing branch of SCopyJob::Piece and zeroes dst.
void MP_RunCopyStage(void *dst, const void *src, size_t bytes)
{
    runPieces({static_cast<unsigned char *>(dst), static_cast<const unsigned char *>(src), bytes});
}

void MP_RunClearStage(void *dst, size_t bytes) { runPieces({static_cast<unsigned char *>(dst), nullptr, bytes}); }

void MP_RunMainPass(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery, int taskRows)
{
    CEngineLocker lock;
    CMainPassQueuer queuer(task, params, height, reportEvery);
    MP_SplitBlockStage(height, MP_UI_GetIdealThreadCount(), queuer, taskRows);
    // BlockDone has already waited for each block it closed; this covers any range queued after
    // the last such call.
    C_WaitTasks();
}

bool MP_RunStripedMainPass(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery, int taskRows)
{
    return MP_RunStripedBlockStage(task, params, height, std::max(1, reportEvery), taskRows);
}

namespace {

// Walks the same kind of block split as CMainPassQueuer but queues nothing and waits for nothing,
// so only the messages remain.
class CMainPassReporter : public IStageVisitor
{
public:
    CMainPassReporter(int height, int reportEvery) : m_height(height), m_every(std::max(1, reportEvery)) {}

    void Range(int, int) override {}

    void BlockDone(int block, int end) override
    {
        if (block % m_every == 0 && m_height > 0)
            C_AddMessage(_category,
                         _progressstart + static_cast<float>(end) / static_cast<float>(m_height) * _progressdelta);
    }

private:
    int m_height;
    int m_every;
};

} // namespace

void MP_ReportMainPassProgress(int height, int reportEvery)
{
    CEngineLocker lock;
    CMainPassReporter reporter(height, reportEvery);
    // Uses the default taskRows, so it mirrors an MP_RunMainPass call that leaves that argument
    // out.
    MP_SplitBlockStage(height, MP_UI_GetIdealThreadCount(), reporter);
}

bool MP_WindowedFrame::Begin(unsigned width, unsigned height, const uint16_t *source, unsigned sourceItemSize,
                             unsigned dstItemSize, MP_Params *p, int geometryRow, EBuffers order,
                             const MP_KernelRule &rule, int luminancePlanes)
{
    // Widening before the multiplication matters: 70000 x 70000 pixels exceed a 32-bit unsigned.
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    kernel = MP_calcWindowKernel(p, rule);
    auto askScratch = [&] {
        scratch = static_cast<uint16_t *>(MP_UpdateBuffer(static_cast<size_t>(dstItemSize) * pixels));
        return scratch != nullptr;
    };
    auto askLuminance = [&] {
        luminance = MP_Malloc16(pixels * static_cast<size_t>(luminancePlanes));
        return luminance != nullptr;
    };
    switch (order) {
    case EBuffers::LuminanceFirst:
        if (!askLuminance() || !askScratch())
            return false;
        break;
    case EBuffers::ScratchFirst:
        if (!askScratch() || !askLuminance())
            return false;
        break;
    case EBuffers::ScratchAndLuminance: {
        // Storing both results first makes sure the luminance buffer is asked for even when the
        // scratch request failed; a direct || would skip it.
        const bool hasScratch = askScratch();
        const bool hasLuminance = askLuminance();
        if (!hasScratch || !hasLuminance)
            return false;
        break;
    }
    }
    if (MP_calcPrepareGeometry(static_cast<int>(width), static_cast<int>(height), geometryRow, p) != 0)
        return false;

    block = &TaskParamsV;
    *block = STaskParamsV{};
    // The destination is the scratch picture, not the caller's dst, so the entry has to copy the
    // result out after its main pass.
    block->SetPictures(width, height, source, scratch, sourceItemSize, dstItemSize);
    block->luminance = luminance.get();
    block->radius = kernel.radius;
    block->step = kernel.step;
    block->norm = kernel.norm;
    return true;
}
