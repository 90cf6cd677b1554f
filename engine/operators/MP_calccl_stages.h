#pragma once
// The stage scheme shared by the sharpening, detail and noise operators.
//
// An entry reads its rows, gets its buffers, prepares its region shapes and
// then runs its stages one after the other on the engine's shared splitters
// (MP_taskstages.h): the luminance stage and other row stages over the rows,
// table stages over 0..65536, the kernel-row stage over the rows -r..r of a
// windowed kernel, and the main pass in row blocks with either the full main
// task (layer method, opacity, region shapes) or the reduced / split main task
// (neutral blend). Everything here works in place on the process-wide task
// block TaskParamsV and the shared tables; nothing allocates per task.

#include "engine/core/MP_calc_atomic.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <atomic>
#include <cstdint>

// Largest kernel offset the weight table localexp can hold.
constexpr int MP_KERNEL_REACH = 500;

// Radius, sampling step and norm of a windowed operator, derived from its
// radius slider p[0][0]. The radius is limited to MP_KERNEL_REACH.
struct MP_WindowKernel
{
    int radius = 1;
    int step = 1;
    float norm = 32767.5f;
};

// How an operator turns its radius slider into a kernel. The standard rule:
// r0 = trunc(scale x s / divisor x previewscalingfactor x
// unit_kernel_multiplier) with scale 500, the step from MP_calcLoopstep and
// r cut to a multiple of the step. A fixed step replaces MP_calcLoopstep
// (loopstep is then not read); a radius that comes out at 0 or below then
// becomes 1 with step 1. In every rule a radius below 1 becomes 1 with norm
// 32767.5, otherwise norm = 65535 / (r x 2r); an operator whose weight is
// to fall to exp(-1) at the radius asks for 65535 / r^2 instead (65535 for a
// radius raised to 1). The slider s is p[0][0] held to
// 0..1 (MP_SliderFraction): a preset with slider 10 costs and looks like
// slider 1.
struct MP_KernelRule
{
    float scale = 500.0f;
    float divisor = 1.0f; // applied to scale x p[0][0] before the multipliers
    int fixedStep = 0;    // 0: MP_calcLoopstep
    bool radiusSquaredNorm = false; // norm 65535 / r^2 instead of 65535 / (2 r^2)
};
MP_WindowKernel MP_calcWindowKernel(const MP_Params *p, const MP_KernelRule &rule = {});

// Fills entries 65536 + j and 65536 - j of a two-sided table of
// MP_DOUBLE_TABLE_SIZE entries with value(j) for j = first..end-1 (a table
// stage's range within 0..65536; index 65536 has no entry above the centre and
// is skipped), so that a difference d of two 16-bit values reads the value of
// |d| at 65536 + d.
template <typename F>
inline void MP_FillTwoSidedTable(float *table, int first, int end, F &&value)
{
    end = end < 65536 ? end : 65536;
    for (int j = first; j < end; ++j) {
        const float v = value(j);
        table[65536 + j] = v;
        table[65536 - j] = v;
    }
}

// Half width of kernel row dy (lx[dy + 500]), limited to MP_KERNEL_REACH, so
// that every offset a window visits lies inside localexp.
inline int MP_KernelHalfWidth(const MP_Params *p, int dy)
{
    const int h = p->lx[dy + MP_KERNEL_REACH];
    return h < 0 ? 0 : (h > MP_KERNEL_REACH ? MP_KERNEL_REACH : h);
}

// Column x wrapped into 0..width-1 by a true modulo: any offset, also one
// larger than the picture, lands inside it.
inline int MP_WrapColumn(int x, int width)
{
    const int m = x % width;
    return m < 0 ? m + width : m;
}

// True when the main pass needs the full main task: a layer method other than
// normal, an opacity below 100 % or region shapes.
bool MP_IsFullBlend(const MP_Params *p, int layerRow);

// Sets layer_method and opacity of the block from the layer row.
void MP_SetLayerFields(STaskParamsV &block, const MP_Params *p, int layerRow);

// Layer composite: the blend of a separately drawn effect picture over the
// source by layer method, opacity and region shapes, the last pass of every
// operator that draws its effect on its own (and the final blend of the
// composite operators). From block.source and the effect picture
// block.working (the destination's layout) into block.destination, with the
// block's layer method and opacity and the region shapes of the geometry row
// in word 0 (TaskFuncParams::ExtraInt). A pixel outside every region is its
// source through the output conversion. Operators name their instances of
// this body after themselves (MP_TaskLayer_calcPixel..., MP_Taskblend_...).
void MP_TaskLayerComposite(TaskFuncParams params);

// Luminance stage task: block.luminance[y * width + x] =
// (wR R + wG G + wB B) >> 14 with w = trunc(16384 * lum) of the record in
// word 5, over the rows of the task, read from block.source.
void MP_TaskPreLum_calcPixelStages(TaskFuncParams params);

// Kernel-row stage task: for the kernel rows dy = first - radius .. end - 1 -
// radius of its range, fills localexp[dy + 500][dx + 500] for every dx a window
// row can visit with MP_exp_table[min(trunc((dx^2 + dy^2) * norm), 65535)];
// radius and norm come from the block, lx_max from the record.
void MP_TaskPreKernel_calcPixelStages(TaskFuncParams params);

// The stages. params carries words 0, 2 to 6 for all tasks of the stage.
// The luminance and kernel-row stages are striped stages
// (MP_RunStripedRowStage): each of their rows is computed on its own.
void MP_RunLuminanceStage(TaskFuncParams params, int height);
// Kernel rows -radius..radius, split into disjoint ranges.
void MP_RunKernelRowStage(TaskFuncParams params, int radius);
// Main pass in row blocks (tasks of at least taskRows rows, as the block
// stage cuts them): waits after every block and reports progress
// _progressstart + end / height * _progressdelta under _category after the
// blocks whose index is a multiple of reportEvery (1: every block).
void MP_RunMainPass(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery,
                    int taskRows = MP_BLOCK_STAGE_ROWS);
// The main pass in stripes (MP_RunStripedBlockStage): the same blocks, waits
// and progress, for a main task whose rows come out the same whichever task
// computes them. True when every row was handed to the task, false when a
// cancel request dropped a block.
bool MP_RunStripedMainPass(MP_TaskFunction task, TaskFuncParams params, int height, int reportEvery,
                           int taskRows = MP_BLOCK_STAGE_ROWS);
// The progress messages of MP_RunMainPass, with the same values in the same
// order, for an entry whose main pass ran inside an earlier stage.
void MP_ReportMainPassProgress(int height, int reportEvery);

// Copies bytes from src to dst (buffers that do not overlap) in the tasks of
// a row stage over 64 KiB pieces, so that a staged picture goes back at the
// speed of every core. The copy is whole also when a cancel request drops
// some of its tasks: the calling thread then copies again.
void MP_RunCopyStage(void *dst, const void *src, size_t bytes);
// Sets bytes of dst to 0 in the same way, so that the first touch of a
// large fresh buffer is shared by every core.
void MP_RunClearStage(void *dst, size_t bytes);

// Row offsets of the window of picture row y: dy = first, first + step, ...
// up to last (none when first > last). Outside panorama mode the first row
// is raised on the step grid until it lies inside the picture; in panorama
// mode a window that would reach above the picture starts at its first row.
struct MP_WindowRows
{
    int first;
    int last;
};
inline MP_WindowRows MP_calcWindowRows(int y, int height, int radius, int step, bool panorama)
{
    MP_WindowRows rows{-radius, y + radius < height - 1 ? radius : height - 1 - y};
    if (panorama) {
        if (y - radius < 0)
            rows.first = -y;
    } else {
        while (y + rows.first < 0)
            rows.first += step;
    }
    return rows;
}

// The three column segments of a split main task: the windows of columns
// 0..left-1 and rightStart..width-1 are clipped (or wrapped), those of the
// interior columns left..rightStart-1 never leave the picture and are used as
// they are. The reach is lx_max of the record, widened to the widest kernel
// row of the radius should a record hold wider rows. A picture narrower than
// 2 reach + 1 has no interior (rightStart == left); 0 <= left <= rightStart
// <= width always holds.
struct MP_SplitSegments
{
    int left;
    int rightStart;
};
MP_SplitSegments MP_calcSplitSegments(const MP_Params *p, int width, int radius);

// Visits the samples of the window of pixel (x, y) for the given radius and
// step: f(dx, dy, column) with column already clipped or wrapped. Rows are
// clipped at the top and bottom; columns are clipped, or wrapped in panorama
// mode. Returns the number of samples visited (0 for an empty window, which
// the caller must treat as "keep the pixel").
template <typename F>
int MP_ForEachWindowSample(const MP_Params *p, int x, int y, int width, int height, int radius, int step,
                           bool panorama, F &&f)
{
    const MP_WindowRows rows = MP_calcWindowRows(y, height, radius, step, panorama);
    int count = 0;
    for (int dy = rows.first; dy <= rows.last; dy += step) {
        const int h = MP_KernelHalfWidth(p, dy);
        if (panorama) {
            for (int dx = -h; dx <= h; dx += step, ++count)
                f(dx, dy, MP_WrapColumn(x + dx, width));
        } else {
            int first = -h;
            while (x + first < 0)
                first += step;
            const int last = h < width - 1 - x ? h : width - 1 - x;
            for (int dx = first; dx <= last; dx += step, ++count)
                f(dx, dy, x + dx);
        }
    }
    return count;
}

// The common start of a windowed operator's entry: its kernel, the scratch
// picture (MP_UpdateBuffer, dstItemSize bytes per pixel), an own luminance
// buffer (MP_Malloc16, luminancePlanes values per pixel: the luminance
// plane, and planes the operator keeps behind it), the region shapes of the
// geometry row, and the process-wide block cleared and filled with the
// pictures, the luminance and the kernel's radius, step and norm. The order in
// which the two buffers are asked for is the operator's own; Begin returns
// false as soon as one of the steps fails (the entry then returns -1), and
// the block is only touched once all of them succeeded. The luminance buffer
// lives as long as the frame.
struct MP_WindowedFrame
{
    enum class EBuffers
    {
        LuminanceFirst,      // luminance, scratch: each checked when asked for
        ScratchFirst,        // scratch, luminance: each checked when asked for
        ScratchAndLuminance, // both asked for, then checked together
    };

    MP_WindowKernel kernel;
    uint16_t *scratch = nullptr;
    MP_Buffer16 luminance;
    STaskParamsV *block = nullptr;

    bool Begin(unsigned width, unsigned height, const uint16_t *source, unsigned sourceItemSize,
               unsigned dstItemSize, MP_Params *p, int geometryRow, EBuffers order, const MP_KernelRule &rule = {},
               int luminancePlanes = 1);
};
