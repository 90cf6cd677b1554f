// The preset's operator chain: every active operator in list order, with its
// optional smoothing pass before and black/white points after, the
// multi-pass forms of the tone-mapping and HD denoising kernels, and the
// device upload/read-back flags that keep the picture on an OpenCL device
// between neighbouring device kernels.

#include "model/postprocessing.h"
#include "model/postprocessing_runsupport.h"

#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calccl_registry.h"
#include "model/exposureseries.h"

#include <cmath>
#include <cstring>

using namespace PostProcessingRun;

namespace
{
// The names are compared by exact text in RunMainKernel and passed to RunKernel and
// KernelRunsOnCpu, so a changed letter would silently turn a multi-pass form into a single pass.
const char kLocalContrast[] = "MP_calcPixelLocalContrast";
const char kBWPoint[] = "MP_calcPixelbwpoint";
const char kDeNoiseLumHD[] = "MP_calcPixelDeNoiseLumHD";
const char kDeNoiseLumUHD[] = "MP_calcPixelDeNoiseLumUHD";
const char kDeNoiseLumIterHD[] = "MP_calcPixelDeNoiseLumIterHD";
const char kSubSharpen[] = "MP_calcPixelSubSharpen";
const char kSubDeNoiseAverage[] = "MP_calcPixelSubDeNoiseAverage";

// Geometry tables see one black pixel when the series has no depth map.
uint16_t s_blackPixel[3] = {0, 0, 0};

// Caps the group count at the rows a run may fill: an operator with 17 groups gives 11, and groups
// 11 to 16 take no part.
int RecordGroups(const SOperator &op)
{
    return std::min(op.ParameterCount(), static_cast<int>(SOperator::kMaxRecordGroups));
}

// The caller keeps group below ParameterCount(), as the vector access is unchecked.
// MP_MAX_PARAMETERSETS must not exceed SParameter::kValueCount, or the copy would read past the
// group.
void CopyGroup(const SOperator &op, int group, float *row)
{
    std::memcpy(row, op.Parameters[static_cast<size_t>(group)].pfValues, sizeof(float) * MP_MAX_PARAMETERSETS);
}

// Group g into row g, at most eleven groups; rows past the groups stay.
void CopyGroupsToRows(const SOperator &op, float (*rows)[MP_MAX_PARAMETERSETS])
{
    const int groups = RecordGroups(op);
    for (int g = 0; g < groups; ++g)
        CopyGroup(op, g, rows[g]);
}

void CopyRow(float *to, const float *from)
{
    std::memcpy(to, from, sizeof(float) * MP_MAX_PARAMETERSETS);
}

// What one operator's kernel calls share.
struct SOperatorRun
{
    const char *kernel;
    const QSize &size;
    unsigned short *buffer;
    const unsigned short *beforeChain;
    MP_Params &record;
    MP_Params &saved;                               // the multi-pass forms' copy of the record
    const float (*groups)[MP_MAX_PARAMETERSETS];    // the operator's groups as rows
    bool full;
    float base;                                     // progress at the kernel's start
    float rest;                                     // progress share of the kernel
    bool upload;
    bool readBack;
};

// Previews run without progress reports; only full-size runs get the reporting category.
int Category(bool full)
{
    return full ? kProgressCategory : kNoProgress;
}

// Runs the tone-mapping kernel once, repeats it M times with damped parameters, then alternates
// sharpening and denoising T times and closes with one more sharpening. All passes work in place
// on the same buffer, so their order determines the picture.
void RunToneMapping(SOperatorRun &run)
{
    MP_Params &r = run.record;
    const int M = MP_UI_GetTonemappingMultipleMode();
    const int iterations = MP_UI_GetTM3dIterations();
    // The 3D detail passes divide by n; from 33 iterations on n is no longer
    // positive and the passes are left out.
    const float n = static_cast<float>(iterations)
                  * (1.7f + (static_cast<float>(iterations) - 2.0f) / -18.0f);
    const int T = iterations > 0 && n > 0.0f ? iterations : 0;
    // One progress step: 20 go to the first pass and its M repeats, 2 to each detail iteration and
    // 1 to the closing pass. With M = 2 and T = 3 there are 27 steps, and the first pass takes 18
    // of them.
    const float q = run.rest / static_cast<float>(2 * T + 21);
    const int category = Category(run.full);
    auto start = [&](float steps) { return run.full ? run.base + steps * q : 0.0f; };
    auto delta = [&](float steps) { return run.full ? steps * q : 0.0f; };

    // Taken before the repeats below, which set both source values to 0; the detail passes use it
    // as their first parameter.
    const float L = MP_max(r.p[3][0], r.p[4][0]);
    if (M > 0) {
        const float b = r.p[1][0];
        // Lowers values between 0 and 1 and leaves both ends where they are: 0.5 becomes 0.25 +
        // 0.5 * 0.153, about 0.326.
        r.p[1][0] = b * (1.0f - b) + b * std::pow(b, 2.71f);
    }
    RunKernel(run.kernel, run.size, run.buffer, run.buffer, &r, category, start(0.0f),
              delta(static_cast<float>(20 - M)), run.upload, T > 0 || M != 0 ? false : run.readBack);

    // The repeats run with the adaptive mode off, and the old value is put back before the detail
    // passes. Any new exit between the two setter calls would have to restore it too. The old
    // value also decides the transfers of the later passes.
    const int adaptiveMode = MP_UI_GetAdaptiveLumPerPixelMode();
    MP_UI_SetAdaptiveLumPerPixelMode(0);
    const bool a = adaptiveMode != 0;
    for (int c = 0; c < M; ++c) {
        r.p[0][0] = 0.0f;
        // The record is not reset between repeats, so the value closes in on 0.5 by half the
        // distance each time: 0.9 gives 0.7, then 0.6.
        r.p[1][0] = 0.5f * r.p[1][0] + 0.25f;
        r.p[3][0] = 0.0f;
        r.p[4][0] = 0.0f;
        CopyRow(r.p[7], run.groups[7]);
        // Without the adaptive mode only the operator's last pass hands the picture back, and this
        // is the last one only when no detail passes follow.
        const bool readBack = a || (run.readBack && c == M - 1 && T == 0);
        RunKernel(run.kernel, run.size, run.buffer, run.buffer, &r, category,
                  start(static_cast<float>(20 - M + c)), delta(1.0f), a, readBack);
    }
    MP_UI_SetAdaptiveLumPerPixelMode(adaptiveMode);

    if (T > 0) {
        for (int j = 1; j <= T; ++j) {
            r.p[0][0] = L;
            // The second parameter grows with the iteration. For T = 3, n is 3 * 1.644 = 4.93,
            // which gives about 0.20, 0.41 and 0.61; the closing pass below does not set it again.
            r.p[1][0] = static_cast<float>(j) / n;
            CopyRow(r.p[2], run.groups[7]);
            RunKernel(kSubSharpen, run.size, run.buffer, run.buffer, &r, category,
                      start(static_cast<float>(20 + 2 * (j - 1))), delta(1.0f), a, a);
            CopyRow(r.p[2], run.groups[7]);
            RunKernel(kSubDeNoiseAverage, run.size, run.buffer, run.buffer, &r, category,
                      start(static_cast<float>(21 + 2 * (j - 1))), delta(1.0f), a, a);
        }
        CopyRow(r.p[2], run.groups[7]);
        RunKernel(kSubSharpen, run.size, run.buffer, run.buffer, &r, category, start(static_cast<float>(2 * T + 21)),
                  delta(1.0f), a, run.readBack || a);
    }
}

// Two passes of the same kernel, the second one weaker. Called only for full-size runs, which is
// why it reports progress without asking run.full.
void RunDeNoiseLumHD(SOperatorRun &run)
{
    MP_Params &r = run.record;
    run.saved = r;
    // The first pass writes its result at blend mode 0 and 100 percent opacity. The operator's own
    // layer values come back with the saved record, so they act once, in the second pass.
    SetLayer(r, 3, 0.0f, 100.0f);
    RunKernel(run.kernel, run.size, run.buffer, run.buffer, &r, kProgressCategory, run.base, 0.75f * run.rest,
              run.upload, false);
    r = run.saved;
    // Reduced from the saved values, not from those of the first pass: 0.6 becomes 0.2 here, and
    // 0.8 in the next row becomes 0.4.
    r.p[0][0] = 0.33333f * r.p[0][0];
    r.p[1][0] = 0.5f * r.p[1][0];
    RunKernel(run.kernel, run.size, run.buffer, run.buffer, &r, kProgressCategory, run.base + 0.75f * run.rest,
              0.25f * run.rest, false, run.readBack);
}

void RunDeNoiseLumUHD(SOperatorRun &run)
{
    MP_Params &r = run.record;
    // The second pass is the HD kernel: the picture moves between device and
    // host only when the two kernels run in different places.
    const bool x = KernelRunsOnCpu(kDeNoiseLumUHD) != KernelRunsOnCpu(kDeNoiseLumHD);
    // Same scheme as RunDeNoiseLumHD, but the second pass switches to the HD kernel, and x serves
    // both as the read-back of the first pass and as the upload of the second.
    run.saved = r;
    SetLayer(r, 3, 0.0f, 100.0f);
    RunKernel(kDeNoiseLumUHD, run.size, run.buffer, run.buffer, &r, kProgressCategory, run.base, 0.75f * run.rest,
              run.upload, x);
    r = run.saved;
    r.p[0][0] = 0.33333f * r.p[0][0];
    // Maps 0..1 to 0.25..1, so 0.4 becomes 0.55; the HD pass never gets less than 0.25 from a
    // slider fraction.
    r.p[1][0] = 0.75f * r.p[1][0] + 0.25f;
    RunKernel(kDeNoiseLumHD, run.size, run.buffer, run.buffer, &r, kProgressCategory, run.base + 0.75f * run.rest,
              0.25f * run.rest, x, run.readBack);
}

// Repeats the kernel with falling strength until the wanted count is reached or the strength is
// too small to matter. The first pass alone may upload and the last alone may read back.
void RunDeNoiseLumIterHD(SOperatorRun &run)
{
    MP_Params &r = run.record;
    run.saved = r;
    // Slider values are fractions; the count is kept to the slider's range
    // so that a damaged value cannot ask for millions of passes.
    const float passesWanted = 199.0f * r.p[2][0] + 1.0f;
    // Positions 0, 0.5 and 1 ask for 1, 100 and 200 passes. A negative or NaN position fails the
    // comparison and gives 0, which still leaves P at one pass.
    const int c = passesWanted >= 1.0f ? static_cast<int>(MP_min(passesWanted, 200.0f)) : 0;
    float rho = r.p[0][0];
    float sigma = r.p[1][0];
    int P = 1;
    if (c >= 1) {
        P = 0;
        float strength = rho;
        for (int j = 1; j <= c; ++j) {
            // P becomes the last pass whose strength is above 0.001. A strength of 0.1 with 200
            // passes wanted stops at 133; one that starts at or below 0.001 gets a single pass.
            if (strength > 0.001f)
                P = j;
            strength *= 0.9659f;
        }
        if (P == 0)
            P = 1;
    }
    // Pass j starts at j shares, so the first share is skipped and the last pass ends exactly at
    // base + rest: with P = 3 the passes start at 1/4, 2/4 and 3/4.
    const float share = run.rest / static_cast<float>(P + 1);
    for (int j = 1; j <= P; ++j) {
        // Starting from the saved record undoes the layer override of the pass before, so the last
        // pass blends with the operator's own layer. rho and sigma live outside the record because
        // they carry over from pass to pass.
        r = run.saved;
        r.p[0][0] = rho;
        r.p[1][0] = sigma;
        if (j < P)
            SetLayer(r, 4, 0.0f, 100.0f);
        const float start = run.base + static_cast<float>(j) * share;
        RunKernel(run.kernel, run.size, run.buffer, run.buffer, &r, kProgressCategory, start, share,
                  j == 1 ? run.upload : false, j == P ? run.readBack : false);
        ReportProgress(start);
        rho *= 0.9659f;
        sigma *= 0.5f;
    }
}

// The one form whose source is not the working buffer: it reads the picture from before the chain
// and writes into the current one.
void RunOriginalBlend(SOperatorRun &run)
{
    // Without the copy of the picture before the chain the kernel has no
    // source: it is left out.
    if (!run.beforeChain)
        return;
    RunKernel(run.kernel, run.size, run.beforeChain, run.buffer, &run.record, Category(run.full),
              run.full ? run.base : 0.0f, run.full ? run.rest : 0.0f, run.upload, run.readBack);
}

// Picks the form in which a kernel runs. The tone-mapping and original-blend forms apply to
// previews too; the multi-pass denoising forms are for full size only, and a preview runs those
// kernels once through the plain call at the end.
void RunMainKernel(SOperatorRun &run)
{
    if (!CPostProcessing::IsKernelBuilt(run.kernel)) {
        // Logged once for the operator; its multi-pass forms are left out with it.
        RunKernel(run.kernel, run.size, run.buffer, run.buffer, &run.record, kNoProgress, 0.0f, 0.0f, false, false);
        return;
    }
    if (MP_UI_checkKernelIsTonemapping(run.kernel)) {
        RunToneMapping(run);
        return;
    }
    if (MP_UI_checkKernelIsOriginalBlend(run.kernel)) {
        RunOriginalBlend(run);
        return;
    }
    if (run.full) {
        if (std::strcmp(run.kernel, kDeNoiseLumHD) == 0) {
            RunDeNoiseLumHD(run);
            return;
        }
        if (std::strcmp(run.kernel, kDeNoiseLumUHD) == 0) {
            RunDeNoiseLumUHD(run);
            return;
        }
        if (std::strcmp(run.kernel, kDeNoiseLumIterHD) == 0) {
            RunDeNoiseLumIterHD(run);
            return;
        }
    }
    RunKernel(run.kernel, run.size, run.buffer, run.buffer, &run.record, Category(run.full),
              run.full ? run.base : 0.0f, run.full ? run.rest : 0.0f, run.upload, run.readBack);
}
} // namespace

// Asks the engine on a cleared record that holds nothing but the operator's groups, without
// picture size or measured luminance. This lets the two look-around methods below ask about
// operators whose turn has not come.
bool CPostProcessing::IsMainKernelNeeded(const SOperator &op) const
{
    MP_Params record;
    MP_ClearParams(&record);
    CopyGroupsToRows(op, record.p);
    return MP_UI_isKernelExecutionNeeded(CKernelName(op.strKernel).c_str(), &record) != 0;
}

// Tells whether the step after operator i needs the picture in host memory, which callers use as
// the read-back flag. The checks follow the order in which ProcessOperatorChain runs an operator's
// steps; a step added or moved there has to be added or moved here.
bool CPostProcessing::IsNextKernelCPU(unsigned int i) const
{
    const qsizetype count = m_Operators.size();
    for (qsizetype j = static_cast<qsizetype>(i) + 1; j < count; ++j) {
        const SOperator &op = m_Operators.at(j);
        if (!op.bActive)
            continue;
        // The operator measures the picture on the host before any of its
        // kernels runs, so the picture has to be there.
        if (op.bReadBWPoint)
            return true;
        if (op.iprecalcSmooth > 0)
            return KernelRunsOnCpu(kLocalContrast);
        if (IsMainKernelNeeded(op))
            return KernelRunsOnCpu(CKernelName(op.strKernel).c_str());
        if (op.bCalcBW)
            return true; // the black/white step measures the picture on the host first
    }
    // Nothing follows, so the finished picture has to end up in the host buffer.
    return true;
}

// Tells whether the step before operator i left the picture in host memory, which callers use as
// the upload flag. It walks backwards and checks the steps of an operator in reverse run order:
// black and white points, main kernel, smoothing.
bool CPostProcessing::IsLastKernelCPU(unsigned int i) const
{
    const qsizetype count = m_Operators.size();
    // An index past the end starts at the last operator; index 0 skips the loop.
    for (qsizetype j = std::min(static_cast<qsizetype>(i), count) - 1; j >= 0; --j) {
        const SOperator &op = m_Operators.at(j);
        if (!op.bActive)
            continue;
        if (op.bCalcBW)
            return KernelRunsOnCpu(kBWPoint);
        if (IsMainKernelNeeded(op))
            return KernelRunsOnCpu(CKernelName(op.strKernel).c_str());
        if (op.iprecalcSmooth > 0)
            return KernelRunsOnCpu(kLocalContrast);
    }
    // No kernel ran before, so the picture is still only in the host buffer and has to be
    // uploaded.
    return true;
}

void CPostProcessing::ProcessOperatorChain(unsigned int fullWidth, unsigned int fullHeight, bool preview,
                                           unsigned short *buffer, const QSize &size,
                                           const unsigned short *beforeChain)
{
    if (!buffer || size.width() <= 0 || size.height() <= 0)
        return;
    int active = 0;
    for (const SOperator &op : m_Operators)
        active += op.bActive ? 1 : 0;
    // Also keeps the divisions by the active count below from dividing by zero.
    if (active == 0)
        return;

    const bool full = !preview;
    const float A = static_cast<float>(active);
    const float w = static_cast<float>(size.width());
    const float h = static_cast<float>(size.height());
    MP_Params record;
    MP_Params saved;
    float groups[MP_MAX_PARAMETER][MP_MAX_PARAMETERSETS];
    int done = 0;

    for (qsizetype i = 0; i < m_Operators.size(); ++i) {
        const SOperator &op = m_Operators.at(i);
        if (!op.bActive)
            continue;
        const int failuresBefore = KernelFailureCount();
        const unsigned index = static_cast<unsigned>(i);
        // Must live through the whole turn of the loop, as SOperatorRun keeps only the pointer to
        // its text.
        const CKernelName kernel(op.strKernel);
        const int k = MP_UI_getKernelGeometryIndex(kernel.c_str());
        const int groupCount = op.ParameterCount();

        // Rows without a group have to read as zero: the tone-mapping passes copy row 7 even when
        // the operator has fewer than eight groups.
        std::memset(groups, 0, sizeof(groups));
        CopyGroupsToRows(op, groups);

        InitRecord(record, fullWidth, fullHeight, size);
        // Reads the host buffer, which is current here because IsNextKernelCPU made the kernel
        // before hand the picture back for an operator with this flag.
        if (op.bReadBWPoint)
            MP_UI_GetMinMaxLuminance(buffer, &record.lummin, &record.lummax, w, h);

        // Steers only the transfer flags of the steps around the main kernel; RunMainKernel is
        // called either way.
        const bool mainNeeded = IsMainKernelNeeded(op);
        float share = 0.0f;
        const bool smoothing = op.iprecalcSmooth > 0;
        if (smoothing) {
            ClearRows(record);
            record.p[0][0] = 0.05f;
            record.p[1][0] = 0.0f;
            SetCurve(record, 2, 1.0f, 1.0f, 1.0f, 1.0f, 0.8f, 1.0f);
            SetLayer(record, 3, 0.0f, 100.0f);
            // The smoothing is confined like the operator itself: the geometry group goes to row
            // 4, and the second value of the group before it replaces the 100 percent opacity,
            // while the blend mode stays 0. With the geometry in group 0 there is no group before
            // it, and with a negative index row 4 stays as cleared.
            if (k > 0) {
                if (k - 1 < groupCount)
                    record.p[3][1] = op.Parameters[static_cast<size_t>(k - 1)].pfValues[1];
                if (k < groupCount && k < SOperator::kMaxRecordGroups)
                    CopyGroup(op, k, record.p[4]);
            } else if (k == 0 && groupCount > 0) {
                CopyGroup(op, 0, record.p[4]);
            }
            bool readBack;
            if (mainNeeded)
                readBack = KernelRunsOnCpu(kernel.c_str());
            else if (op.bCalcBW)
                readBack = true; // the black/white step measures the picture on the host
            else
                readBack = IsNextKernelCPU(index);
            RunKernel(kLocalContrast, size, buffer, buffer, &record, full ? kProgressCategory : kNoProgress,
                      full ? static_cast<float>(done) / A : 0.0f, full ? 0.5f / A : 0.0f, IsLastKernelCPU(index),
                      readBack);
            // Smoothing takes the first half of the operator's progress. As the second of four
            // operators it covers 0.25 to 0.375 and the main kernel 0.375 to 0.5.
            share = 0.5f;
        }

        // Has to come after the smoothing pass, which used rows 0 to 4 of the same record for its
        // own parameters.
        CopyGroupsToRows(op, record.p);
        if (full)
            ReportOperator(op.strDisplayName, (static_cast<float>(done) + share) / A);

        const bool upload = smoothing ? KernelRunsOnCpu(kLocalContrast) : IsLastKernelCPU(index);
        // Black and white points are measured on the host right after the
        // kernel, so the kernel hands the picture back.
        const bool readBack = op.bCalcBW ? true : IsNextKernelCPU(index);

        const CExposureSeries *according = m_pAccordingExposureSeries;
        // The map is borrowed from the series, not copied. An unusable one is replaced by a 1 x 1
        // picture, so the record has a valid pointer and nonzero sizes in either case.
        if (according && according->m_pDepthMap && according->m_iDepthMapWidth > 0
            && according->m_iDepthMapHeight > 0) {
            record.depthmapwidth = according->m_iDepthMapWidth;
            record.depthmapheight = according->m_iDepthMapHeight;
            record.depthmap = according->m_pDepthMap;
        } else {
            record.depthmapwidth = 1;
            record.depthmapheight = 1;
            record.depthmap = s_blackPixel;
        }

        SOperatorRun run{kernel.c_str(), size,  buffer, beforeChain, record, saved, groups, full,
                         (static_cast<float>(done) + share) / A, (1.0f - share) / A, upload, readBack};
        RunMainKernel(run);

        if (op.bCalcBW) {
            // The picture comes from whichever step of this operator ran last, or from an earlier
            // operator when neither smoothing nor the main kernel was needed.
            bool bwUpload;
            if (mainNeeded)
                bwUpload = KernelRunsOnCpu(kernel.c_str());
            else if (!smoothing)
                bwUpload = IsLastKernelCPU(index);
            else
                bwUpload = KernelRunsOnCpu(kLocalContrast);
            ClearRows(record);
            // Measured again because the main kernel has changed the picture since any earlier
            // measurement; its forced read-back makes the host buffer current.
            MP_UI_GetMinMaxLuminance(buffer, &record.lummin, &record.lummax, w, h);
            RunKernel(kBWPoint, size, buffer, buffer, &record, kNoProgress, 0.0f, 0.0f, bwUpload,
                      IsNextKernelCPU(index));
        }
        // The chain goes on, as the preview does; whoever saves the picture
        // learns that it is not the preset's.
        if (KernelFailureCount() != failuresBefore && m_strFailedOperator.isEmpty())
            m_strFailedOperator = op.strDisplayName.isEmpty() ? op.strKernel : op.strDisplayName;

        // Counts active operators only, unlike i, so that progress reaches exactly 1 after the
        // last one.
        ++done;
        if (full)
            ReportProgress(static_cast<float>(done) / A);
    }
}
