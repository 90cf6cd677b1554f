// The post-processing run: the two shared working buffers, the run over one
// of them (Process) and the pictures made from the result. The stages the
// run calls live in postprocessing_chain.cpp (the preset's operators),
// postprocessing_pass.cpp (the dock's sharpening and tone pass) and
// postprocessing_stages.cpp (film type, selective painting).

#include "model/postprocessing.h"
#include "model/postprocessing_runsupport.h"

#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_math.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "engine/core/MP_calccl_registry.h"
#include "engine/core/kernelthreads.h"
#include "engine/core/openclmanager.h"
#include "engine/operators/MP_calccl_nlm.h"
#include "model/exposure.h"
#include "model/modelprogress.h"
#include "model/serieshost.h"

#include <QtCore/QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

unsigned short *CPostProcessing::_s_pusBuffer = nullptr;
unsigned short *CPostProcessing::_s_pusPreviewBuffer = nullptr;
QSize CPostProcessing::_s_Size(-1, -1);
QSize CPostProcessing::_s_PreviewSize(-1, -1);

namespace
{
// The bytes each shared buffer holds. A picture of another size that fits
// reuses the buffer, whose pages are touched already: a batch of photos of
// many sizes would otherwise write every one into fresh memory, whose first
// touch costs more than the copy.
size_t s_uiBufferBytes = 0;
size_t s_uiPreviewBufferBytes = 0;

void DefaultFatalHandler(const QString &title, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    std::exit(-1);
}

bool DefaultKernelAvailability(const char *kernel)
{
    return MP_IsKernelAvailable(kernel);
}

CPostProcessing::FatalHandler s_fatalHandler = nullptr;
CPostProcessing::KernelAvailability s_kernelAvailability = nullptr;
CPostProcessing::SelectivePaintingFunction s_selectivePainting = nullptr;
CPostProcessing::StencilCopyFunction s_stencilCopy = nullptr;

const SPostProcessingPanelValues *s_pRunPanel = nullptr;

void Fatal()
{
    if (IPostProcessingHost *host = PostProcessingSeams::Host())
        host->RecoverySave();
    const QString title = QCoreApplication::translate("IExposure", "Kritischer Fehler");
    const QString text = QCoreApplication::translate("IExposure", "Es steht nicht genug Arbeitsspeicher zur Verfügung.");
    (s_fatalHandler ? s_fatalHandler : DefaultFatalHandler)(title, text);
}

// The display picture of a buffer at its own size.
QImage RenderPicture(const unsigned short *buffer, const QSize &size, bool borderFromImage)
{
    if (!buffer || size.width() <= 0 || size.height() <= 0)
        return QImage();
    const auto width = static_cast<unsigned int>(size.width());
    const auto height = static_cast<unsigned int>(size.height());
    QImage picture = IExposure::CreatePicture(buffer, width, height, width, height);
    if (borderFromImage)
        IExposure::SetBackgroundColorFromPicture(picture);
    return picture;
}

// v held to lo..hi; a value that is not a number gives hi.
float Clamp(float v, float lo, float hi)
{
    return MP_max(lo, MP_min(v, hi));
}

void SetDefaultBackground()
{
    std::memset(IExposure::sm_pbBackgroundColor, MP_DEFAULT_BORDER_GREY, sizeof(IExposure::sm_pbBackgroundColor));
}

// The picture a full run was given. The chain works in place, and an operator
// notices a cancel only between its stages, by then it may have rewritten
// nearly the whole picture: a cancelled run puts this copy back. One copy per
// run, not per operator, into a buffer that lives from run to run (a fresh one
// would cost more in first touches than the copy itself). A smaller picture
// (a batch of photos of many sizes) takes the buffer a larger one left.
unsigned short *s_runInput = nullptr;
size_t s_runInputBytes = 0;

// Copies the picture into the kept buffer; null when no buffer can be had.
// The copy runs on the pool: the run holds every core waiting meanwhile.
const unsigned short *KeepRunInput(const unsigned short *picture, size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (s_runInputBytes < bytes) {
        std::free(s_runInput);
        s_runInput = static_cast<unsigned short *>(MP_Malloc(bytes));
        s_runInputBytes = s_runInput ? bytes : 0;
        if (!s_runInput)
            return nullptr;
    }
    MP_CopyMemory(s_runInput, picture, bytes);
    return s_runInput;
}

void ReleaseRunInput()
{
    std::free(s_runInput);
    s_runInput = nullptr;
    s_runInputBytes = 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Shared helpers of the run sources

namespace PostProcessingRun
{
size_t PictureBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const size_t w = static_cast<size_t>(width);
    const size_t h = static_cast<size_t>(height);
    if (w > std::numeric_limits<size_t>::max() / 6 / h)
        return 0;
    return w * h * 6;
}

CKernelName::CKernelName(const QString &name)
{
    const qsizetype length = name.size();
    if (length > MP_MAX_KERNELNAME_LENGTH) {
        m_name[0] = '\0';
        return;
    }
    for (qsizetype i = 0; i < length; ++i)
        m_name[i] = name.at(i).toLatin1();
    m_name[length] = '\0';
}

namespace {
// Batch rows run their chains on the batch's thread, the document on the
// GUI thread: each counts its own failures.
thread_local int t_kernelFailures = 0;
} // namespace

int RunKernel(const char *name, const QSize &size, const unsigned short *source, unsigned short *destination,
              MP_Params *record, int category, float progressStart, float progressDelta, bool upload, bool readBack)
{
    if (!CPostProcessing::IsKernelBuilt(name)) {
        std::printf("CPostProcessing: operator not built, step skipped: %s\n", name ? name : "");
        std::fflush(stdout);
        return 0;
    }
    if (category >= 0) {
        progressStart = Clamp(progressStart, 0.0f, 1.0f);
        progressDelta = Clamp(progressDelta, 0.0f, 1.0f - progressStart);
    }
    const int result = PostProcessingSeams::Executor()->executeKernel(
        name, static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height()), source, destination, 6, 6,
        record, category, progressStart, progressDelta, upload, readBack);
    if (result < 0 && result != MP_RESULT_CANCELLED)
        ++t_kernelFailures;
    return result;
}

int KernelFailureCount()
{
    return t_kernelFailures;
}

bool KernelRunsOnCpu(const char *name)
{
    return !CPostProcessing::IsKernelBuilt(name) || MP_UI_checkKernelForcesCPU(name) == 1;
}

void InitRecord(MP_Params &record, unsigned fullWidth, unsigned fullHeight, const QSize &size)
{
    MP_InitOperatorRecord(&record, MP_UI_GetPreviewScalingFactorFromResolution(static_cast<int>(fullWidth),
                                                                               static_cast<int>(fullHeight),
                                                                               size.width(), size.height()));
}

void ClearRows(MP_Params &record)
{
    std::memset(record.p, 0, sizeof(record.p));
}

void ClearRow(MP_Params &record, int row)
{
    if (row >= 0 && row < MP_MAX_PARAMETER)
        std::memset(record.p[row], 0, sizeof(record.p[row]));
}

void SetCurve(MP_Params &record, int row, float y0, float y1, float y2, float y3, float y4, float y5)
{
    const float y[6] = {y0, y1, y2, y3, y4, y5};
    const float x[6] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    for (int i = 0; i < 6; ++i) {
        record.p[row][2 * i] = x[i];
        record.p[row][2 * i + 1] = y[i];
    }
}

void SetLayer(MP_Params &record, int row, float method, float opacity)
{
    record.p[row][0] = method;
    record.p[row][1] = opacity;
}

void ReportProgress(float progress)
{
    ModelProgress::AddProgress(kProgressCategory, Clamp(progress, 0.0f, 1.0f));
}

void ReportOperator(const QString &name, float progress)
{
    ModelProgress::AddMessage(kProgressCategory, name, ModelProgress::kNormal);
    ReportProgress(progress);
}

bool DiagnosticsOn()
{
    return MP_UI_GetShowExecuteKernelOutput() != 0;
}

bool DiagnosticsAtOne()
{
    return MP_UI_GetShowExecuteKernelOutput() == 1;
}

bool Animating()
{
    return MP_UI_GetAnimMode() == 1;
}

void WriteLine(const char *text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

void WriteTime(const char *what, double milliseconds)
{
    std::printf("%11.4f ms %s\n", milliseconds, what);
    std::fflush(stdout);
}

SPostProcessingPanelValues CurrentPanelValues()
{
    if (s_pRunPanel)
        return *s_pRunPanel;
    if (IPostProcessingPanel *panel = PostProcessingSeams::Panel())
        return panel->PanelValues();
    return SPostProcessingPanelValues();
}

CPanelSnapshotScope::CPanelSnapshotScope(const SPostProcessingPanelValues &values)
    : m_pPrevious(s_pRunPanel)
{
    s_pRunPanel = &values;
}

CPanelSnapshotScope::~CPanelSnapshotScope()
{
    s_pRunPanel = m_pPrevious;
}
} // namespace PostProcessingRun

// ---------------------------------------------------------------------------
// Seams of the run

CPostProcessing::FatalHandler CPostProcessing::SetFatalHandler(FatalHandler handler)
{
    FatalHandler previous = s_fatalHandler ? s_fatalHandler : DefaultFatalHandler;
    s_fatalHandler = handler;
    return previous;
}

CPostProcessing::KernelAvailability CPostProcessing::SetKernelAvailability(KernelAvailability query)
{
    KernelAvailability previous = s_kernelAvailability ? s_kernelAvailability : DefaultKernelAvailability;
    s_kernelAvailability = query;
    return previous;
}

bool CPostProcessing::IsKernelBuilt(const char *kernel)
{
    if (!kernel || !*kernel)
        return false;
    return (s_kernelAvailability ? s_kernelAvailability : DefaultKernelAvailability)(kernel);
}

CPostProcessing::SelectivePaintingFunction CPostProcessing::SetSelectivePaintingFunction(
    SelectivePaintingFunction function)
{
    SelectivePaintingFunction previous = s_selectivePainting;
    s_selectivePainting = function;
    return previous;
}

CPostProcessing::StencilCopyFunction CPostProcessing::SetStencilCopyFunction(StencilCopyFunction function)
{
    StencilCopyFunction previous = s_stencilCopy;
    s_stencilCopy = function;
    return previous;
}

CPostProcessing::SelectivePaintingFunction PostProcessingRun::SelectivePainting()
{
    return s_selectivePainting;
}

// ---------------------------------------------------------------------------
// Buffers

void CPostProcessing::InitBuffer(unsigned short *source, const QSize &sourceSize, const QSize &targetSize,
                                 bool preview)
{
    if (!source || sourceSize.width() <= 0 || sourceSize.height() <= 0)
        return;
    const double start = MP_UI_GetActualTime();

    int width = targetSize.width();
    int height = targetSize.height();
    IExposure::GetScaledSize(width, height, static_cast<unsigned>(sourceSize.width()),
                             static_cast<unsigned>(sourceSize.height()));
    const QSize fitted(width, height);

    unsigned short *&buffer = preview ? _s_pusPreviewBuffer : _s_pusBuffer;
    QSize &bufferSize = preview ? _s_PreviewSize : _s_Size;
    size_t &capacity = preview ? s_uiPreviewBufferBytes : s_uiBufferBytes;
    const size_t bytes = PostProcessingRun::PictureBytes(width, height);
    if (!buffer || bytes > capacity) {
        std::free(buffer);
        buffer = nullptr;
        capacity = 0;
        if (bytes > 0)
            buffer = static_cast<unsigned short *>(MP_Malloc(bytes));
        if (buffer)
            capacity = bytes;
        if (!buffer) {
            bufferSize = QSize(-1, -1);
            Fatal();
            return;
        }
    }

    MP_MT_zoomPreviewPicture(source, buffer, static_cast<float>(width), static_cast<float>(height),
                             static_cast<float>(width), static_cast<float>(sourceSize.width()),
                             static_cast<float>(sourceSize.height()), 0.0f, 0.0f,
                             static_cast<float>(sourceSize.width()), static_cast<float>(sourceSize.height()));
    if (PostProcessingRun::DiagnosticsAtOne()) {
        std::printf("CPostProcessing::InitBuffer - PreScale: %f\n", MP_UI_CalcTimeDifference(start));
        std::fflush(stdout);
    }
    bufferSize = fitted;
}

QImage CPostProcessing::CreatePicture(bool borderColorFromImage, bool preview)
{
    const unsigned short *buffer = preview ? _s_pusPreviewBuffer : _s_pusBuffer;
    const QSize size = preview ? _s_PreviewSize : _s_Size;
    if (!buffer)
        return QImage();
    QImage picture = RenderPicture(buffer, size, borderColorFromImage);
    if (!borderColorFromImage)
        SetDefaultBackground();
    return picture;
}

QPixmap CPostProcessing::CreatePixmap(bool borderColorFromImage, bool preview)
{
    const QImage picture = CreatePicture(borderColorFromImage, preview);
    return picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
}

QImage CPostProcessing::CreateHistogramPicture(int maxWidth, int maxHeight, bool luminance, bool red, bool green,
                                               bool blue, bool cumulative)
{
    if (!_s_pusBuffer || _s_Size.width() <= 0 || _s_Size.height() <= 0 || maxWidth <= 0 || maxHeight <= 0)
        return QImage();
    return IExposure::CreateHistogramPicture(_s_pusBuffer, static_cast<unsigned int>(_s_Size.width()),
                                             static_cast<unsigned int>(_s_Size.height()),
                                             static_cast<unsigned int>(maxWidth),
                                             static_cast<unsigned int>(maxHeight), luminance, red, green, blue,
                                             cumulative);
}

QPixmap CPostProcessing::CreateHistogram(int maxWidth, int maxHeight, bool luminance, bool red, bool green, bool blue,
                                         bool cumulative)
{
    const QImage picture = CreateHistogramPicture(maxWidth, maxHeight, luminance, red, green, blue, cumulative);
    return picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
}

unsigned short *CPostProcessing::GetBuffer()
{
    return _s_pusBuffer;
}

QSize CPostProcessing::GetBufferSize()
{
    return _s_Size;
}

void CPostProcessing::DeleteBuffer()
{
    std::free(_s_pusBuffer);
    _s_pusBuffer = nullptr;
    s_uiBufferBytes = 0;
    std::free(_s_pusPreviewBuffer);
    _s_pusPreviewBuffer = nullptr;
    s_uiPreviewBufferBytes = 0;
    ReleaseRunInput();
    ReleaseKeptResult();
}

// ---------------------------------------------------------------------------
// The run

void CPostProcessing::SetProcessData()
{
    IPostProcessingPanel *panel = PostProcessingSeams::Panel();
    if (!panel)
        return;
    const SPostProcessingPanelValues values = PostProcessingRun::CurrentPanelValues();
    m_iFilmTyp = values.filmType;
    m_fFilmIntensity = values.filmIntensity;
    m_fFilmGraining = values.filmGraining;
}

void CPostProcessing::Process(unsigned int fullWidth, unsigned int fullHeight, bool preview)
{
    using namespace PostProcessingRun;

    // The run uses the engine's shared tables, modes and the shared buffers:
    // no other engine operation may interleave with it.
    CEngineLocker lock;

    unsigned short *buffer = preview ? _s_pusPreviewBuffer : _s_pusBuffer;
    const QSize size = preview ? _s_PreviewSize : _s_Size;
    if (!buffer || size.width() <= 0 || size.height() <= 0)
        return;
    const bool full = !preview;
    IPostProcessingHost *host = PostProcessingSeams::Host();
    IPostProcessingPanel *panel = PostProcessingSeams::Panel();
    const SPostProcessingPanelValues panelValues = CurrentPanelValues();
    const CPanelSnapshotScope snapshot(panelValues);

    MP_UI_SetPOIAllowMode(full ? 1 : 0);
    const bool banners = full && DiagnosticsOn() && !Animating();

    // A full run brings the scratch buffer to the size of the largest
    // working copy its operators take (the non-local-means float copy) and
    // keeps it there until the run ends: left to the operators, it would be
    // released by local contrast and grown again on fresh memory by the first
    // non-local-means operator of every run, whose first touch costs more
    // than the operator. The buffer stays for the next full run.
    std::optional<CScratchBufferReservation> reservation;
    if (full) {
        if (banners)
            WriteLine("BEGIN");
        reservation.emplace(MP_NlmFloatCopyBytes(size.width(), size.height()));
        MP_UI_SetIsCalculatingMode(1);
        MP_UI_SetIsCalculatingCancelRequest(0);
        if (host) {
            host->FitToScreenOnFirstCalculation();
            host->RunStarted();
            host->UpdateWindowTitle();
        }
    }

    SetProcessData();
    m_strFailedOperator.clear();
    m_bTookKeptResult = false;

    // The same full-size run asked for again (the selective painter opened a
    // second time on an unchanged photo) takes the kept result. The stamp is
    // taken of everything the run reads, before it changes anything.
    const bool keeping = full && KeepingResults();
    size_t stamp = 0;
    if (keeping) {
        if (host)
            host->SetLuminanceRGBBySliderValues();
        stamp = RunStamp(*this, buffer, size, fullWidth, fullHeight, panelValues);
        if (panel && panelValues.autoColorBasis)
            MP_UI_SetLuminanceRGBFromBuffer(buffer, size.width(), size.height(), 1);
        if (TakeKeptResult(stamp, buffer, size)) {
            m_bTookKeptResult = true;
            if (DiagnosticsAtOne())
                WriteLine("CPostProcessing::Process() -> Kept result taken.");
            m_bParametersChanged = false;
            MP_UI_SetIsCalculatingMode(0);
            MP_UI_SetIsCalculatingCancelRequest(0);
            MP_UI_SetPOIAllowMode(0);
            return;
        }
    }

    const int panoramaMode = MP_UI_GetPanoramaMode();
    if (size.width() < 500 || size.height() < 500)
        MP_UI_SetPanoramaMode(0);

    const double start = MP_UI_GetActualTime();

    // Only full runs can be cancelled; they keep the picture they were given.
    const size_t bytes = PictureBytes(size.width(), size.height());
    const unsigned short *runInput = full ? KeepRunInput(buffer, bytes) : nullptr;

    // Original-blend kernels read the picture as it was before the chain: the
    // run's input, or a copy of their own.
    const unsigned short *beforeChain = nullptr;
    unsigned short *ownCopy = nullptr;
    for (const SOperator &op : m_Operators) {
        if (op.bActive && MP_UI_checkKernelIsOriginalBlend(CKernelName(op.strKernel).c_str())) {
            if (!runInput) {
                ownCopy = static_cast<unsigned short *>(MP_Malloc(bytes));
                if (ownCopy)
                    std::memcpy(ownCopy, buffer, bytes);
            }
            beforeChain = runInput ? runInput : ownCopy;
            break;
        }
    }

    if (host)
        host->SetLuminanceRGBBySliderValues();
    if (panel && panelValues.autoColorBasis)
        MP_UI_SetLuminanceRGBFromBuffer(buffer, size.width(), size.height(), 1);

    const bool filmAfterChain = MP_UI_GetFilmTypeAfterPPMode() != 0;
    if (!filmAfterChain) {
        if (banners)
            WriteLine("Prcoess Filmtype (Pre) --------------------------------------------");
        ProcessFilmType(fullWidth, fullHeight, preview, buffer, size);
    }

    if (banners)
        WriteLine("Post-Processing ---------------------------------------------------");
    ProcessOperatorChain(fullWidth, fullHeight, preview, buffer, size, beforeChain);
    ProcessSharpenPass(fullWidth, fullHeight, preview, buffer, size);

    const bool batch = MP_UI_GetIsBatchMode() != 0;
    if (panel && panelValues.hasPositionPicker && full && !batch && !Animating())
        panel->UpdatePositionPicker();

    const bool selective = full && !batch && MP_UI_GetPPSelectiveCalcMode() != 0;
    if (selective && panelValues.selectivePainterOptimize)
        ProcessSelectivePainter(buffer, size);
    if (filmAfterChain) {
        if (banners)
            WriteLine("Prcoess Filmtype (Post) -------------------------------------------");
        ProcessFilmType(fullWidth, fullHeight, preview, buffer, size);
    }
    if (selective && !panelValues.selectivePainterOptimize)
        ProcessSelectivePainter(buffer, size);

    if (MP_UI_GetPPStencilCopyMode() != 0) {
        const double stencilStart = MP_UI_GetActualTime();
        const void *stencils = host ? host->GetStencilRawData() : nullptr;
        if (stencils && s_stencilCopy)
            s_stencilCopy(stencils, size, buffer, buffer);
        if (DiagnosticsAtOne())
            WriteTime("Stencil-Paint()", MP_UI_CalcTimeDifference(stencilStart));
    }

    const bool cancelled = full && MP_UI_GetIsCalculatingCancelRequest() != 0;
    if (cancelled && runInput) {
        // A device chain may still hold its picture; read back later, it
        // would land on the picture given back here.
        OpenCLManager::getInstance()->finishDeviceChain();
        std::memcpy(buffer, runInput, bytes);
    }

    std::free(ownCopy);
    if (keeping) {
        // Only a complete result is worth keeping; an older one is stale now.
        if (!cancelled && m_strFailedOperator.isEmpty())
            KeepResult(stamp, buffer, size);
        else
            ReleaseKeptResult();
    }
    // A cancelled run leaves the result out of date.
    if (full && !cancelled)
        m_bParametersChanged = false;
    MP_UI_SetPanoramaMode(panoramaMode);

    const double elapsed = MP_UI_CalcTimeDifference(start);
    if (banners)
        WriteLine("END");
    if (DiagnosticsAtOne())
        WriteTime("Process()", elapsed);
    if (host)
        host->HandleStatistic(QStringLiteral("m_iHighestPPCalcTime"), static_cast<double>(static_cast<int>(elapsed)));

    if (full) {
        MP_UI_SetIsCalculatingMode(0);
        MP_UI_SetIsCalculatingCancelRequest(0);
    }
    MP_UI_SetPOIAllowMode(0);
}
