#pragma once
// What the sources of the post-processing run share: kernel calls through
// the executor seam, the common fields of a parameter record, progress
// reports and the diagnostic lines. Internal to the model's run sources.

#include "model/postprocessing.h"

#include "engine/core/MP_params.h"

#include <QtCore/QSize>

#include <cstdint>

namespace PostProcessingRun
{
// Progress category of the run's messages and of the kernels of full runs.
constexpr int kProgressCategory = 5;
// Kernel calls that send no progress.
constexpr int kNoProgress = -1;

// Bytes of a width x height picture of 6 bytes a pixel; 0 when the size is
// not a picture or the count does not fit.
size_t PictureBytes(int width, int height);

// A kernel name as the engine takes it, without allocating: the QString's
// Latin-1 form, empty when it is 256 characters or longer.
class CKernelName
{
public:
    explicit CKernelName(const QString &name);
    const char *c_str() const { return m_name; }

private:
    char m_name[MP_KERNELNAME_BUFFER];
};

// Runs one kernel on a width x height picture through the registered
// executor, 6 bytes a pixel in and out. A kernel whose operator is not built
// is logged by name and not called (returns 0, the picture untouched).
// Progress of calls with a category is kept inside 0..1.
int RunKernel(const char *name, const QSize &size, const unsigned short *source, unsigned short *destination,
              MP_Params *record, int category, float progressStart, float progressDelta, bool upload,
              bool readBack);

// How many kernels RunKernel saw fail on this thread so far (a negative
// result other than a cancel); a chain compares the count around an operator.
int KernelFailureCount();

// Whether a kernel runs on the CPU: forced there by the engine, or not built
// (a skipped step leaves the picture on the host like a CPU step).
bool KernelRunsOnCpu(const char *name);

// Clears the record and sets the fields every run step shares: loop step,
// luminance weights, kernel exponent and the preview scale of the buffer
// against the full size.
void InitRecord(MP_Params &record, unsigned fullWidth, unsigned fullHeight, const QSize &size);

// Clears the eleven value rows.
void ClearRows(MP_Params &record);
void ClearRow(MP_Params &record, int row);
// Six curve points with x = 0, 0.2, ..., 1 and the given y values.
void SetCurve(MP_Params &record, int row, float y0, float y1, float y2, float y3, float y4, float y5);
// Blend method and opacity of a layer row.
void SetLayer(MP_Params &record, int row, float method, float opacity);

// Progress reports of the run (category 5), the value kept inside 0..1.
void ReportProgress(float progress);
void ReportOperator(const QString &name, float progress);

// Diagnostic switch and animation state as the run tests them.
bool DiagnosticsOn();
bool DiagnosticsAtOne();
bool Animating();
// Writes one line to standard output.
void WriteLine(const char *text);
void WriteTime(const char *what, double milliseconds);

// The registered selective-painting function of local editing, or null.
CPostProcessing::SelectivePaintingFunction SelectivePainting();

// The panel values of the running run: the snapshot Process took, else a
// fresh one from the registered panel, else a neutral panel.
SPostProcessingPanelValues CurrentPanelValues();

// The kept full-size result (postprocessing_kept.cpp). KeepingResults: a
// scope asks for it and the run can take part (full size, masks and
// stencils off, outside batch processing). RunStamp: what the run's result
// depends on, for a run of the preset over picture with the given panel
// values, taken before the run changes anything. TakeKeptResult copies the
// kept result into picture when its stamp and size match; KeepResult
// replaces the kept result by picture (a failed copy keeps nothing).
bool KeepingResults();
size_t RunStamp(const CPostProcessing &preset, const unsigned short *picture, const QSize &size, unsigned fullWidth,
                unsigned fullHeight, const SPostProcessingPanelValues &panel);
bool TakeKeptResult(size_t stamp, unsigned short *picture, const QSize &size);
void KeepResult(size_t stamp, const unsigned short *picture, const QSize &size);

// Holds the run's panel snapshot while it lives.
class CPanelSnapshotScope
{
public:
    explicit CPanelSnapshotScope(const SPostProcessingPanelValues &values);
    ~CPanelSnapshotScope();
    CPanelSnapshotScope(const CPanelSnapshotScope &) = delete;
    CPanelSnapshotScope &operator=(const CPanelSnapshotScope &) = delete;

private:
    const SPostProcessingPanelValues *m_pPrevious;
};
} // namespace PostProcessingRun
