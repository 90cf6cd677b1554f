#include "model/alignmentthreads.h"

#include "helper/helper_buffers.h"
#include "engine/core/MP_calc_blur.h"
#include "engine/core/MP_calc_compress.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/series/MP_calc_align.h"
#include "engine/series/MP_calc_alignmesh.h"
#include "engine/series/MP_calc_alignstart.h"
#include "engine/series/MP_calc_deghost.h"
#include "engine/series/MP_calc_merge.h"
#include "engine/series/MP_calc_stack.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/serieshost.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
// The stages of the picture coding; other bits of the flag word name none.
constexpr int kCodingStages =
    MP_COMPRESS_BYTEPLANES | MP_COMPRESS_DELTA | MP_COMPRESS_DCT | MP_COMPRESS_DCTGROUPED;

// count x itemBytes as the length argument of the buffer files, false when
// it does not fit (the files take an unsigned length).
bool FileLength(size_t count, size_t itemBytes, unsigned &length)
{
    if (itemBytes != 0 && count > UINT_MAX / itemBytes)
        return false;
    length = static_cast<unsigned>(count * itemBytes);
    return true;
}

// --- alignment -------------------------------------------------------------

// The searches that report a region start from the whole picture; the
// search narrows it to the part that stays covered.
void PresetRegion(CAlignmentThread &job)
{
    job.m_iX0 = 0;
    job.m_iY0 = 0;
    job.m_iX1 = job.m_iWidth;
    job.m_iY1 = job.m_iHeight;
}

int AlignScroll(CAlignmentThread &job)
{
    return MP_UI_buildAlignmentScroll(job.m_pBuffer, job.m_pSource, job.m_pDestination, job.m_iWidth, job.m_iHeight,
                                      &job.m_fCongruenceBefore, job.m_fQuality, job.m_fRadius,
                                      &job.m_fCongruenceAfter, &job.m_iX0, &job.m_iY0, &job.m_iX1, &job.m_iY1,
                                      job.m_pReferenceBitmap);
}

int AlignRotate(CAlignmentThread &job)
{
    return MP_UI_buildAlignmentRotate(job.m_iStep, job.m_pBuffer, job.m_pSource, job.m_pDestination, job.m_iWidth,
                                      job.m_iHeight, job.m_fQuality, 0.1f, job.m_fThreshold, job.m_iInterpolation,
                                      &job.m_fCongruenceBefore, &job.m_fCongruenceAfter, &job.m_iX0, &job.m_iY0,
                                      &job.m_iX1, &job.m_iY1, job.m_pReferenceBitmap);
}

int AlignZoom(CAlignmentThread &job)
{
    return MP_UI_buildAlignmentZoom(job.m_iStep, job.m_pBuffer, job.m_pSource, job.m_pDestination, job.m_iWidth,
                                    job.m_iHeight, job.m_fQuality, 0.1f, job.m_iInterpolation,
                                    &job.m_fCongruenceBefore, &job.m_fCongruenceAfter, &job.m_iX0, &job.m_iY0,
                                    &job.m_iX1, &job.m_iY1, job.m_pReferenceBitmap);
}

// Image stacking aligns each picture in one job: the shift, repeated while
// it still moves the picture (three times at most), then rotation and zoom.
int AlignStack(CAlignmentThread &job)
{
    PresetRegion(job);
    for (int pass = 0; pass < 3; ++pass) {
        if (AlignScroll(job) == MP_ALIGN_NO_CHANGE)
            break;
    }
    AlignRotate(job);
    return AlignZoom(job);
}

// --- preview and maps ------------------------------------------------------

// The preview picture and preview manual map scaled down from the whole
// full-size buffers.
void RebuildPreview(CExposure *exposure)
{
    if (!exposure)
        return;
    const float width = static_cast<float>(exposure->m_iWidth);
    const float height = static_cast<float>(exposure->m_iHeight);
    const float previewWidth = static_cast<float>(exposure->m_iPreviewWidth);
    const float previewHeight = static_cast<float>(exposure->m_iPreviewHeight);
    MP_UI_zoomPreviewPicture(exposure->m_pusBuffer, exposure->m_pusPreviewBuffer, previewWidth, previewHeight,
                             previewWidth, width, height, 0.0f, 0.0f, width, height);
    MP_UI_zoomPreviewWeightmapInterpolateLowQuantize(exposure->m_pusMWeight, exposure->m_pusMWeightPreview,
                                                     previewWidth, previewHeight, previewWidth, width, height, 0.0f,
                                                     0.0f, width, height);
}

void BlurMap(CAlignmentThread &job)
{
    if (MP_UI_GetPainterPanoramaMode() == 1)
        MP_BlurSignedShortBufferNoClip(job.m_iWidth, job.m_iHeight, job.m_pMap, job.m_pMap, 2, 2, job.m_pParams);
    else
        MP_BlurSignedShortBuffer(job.m_iWidth, job.m_iHeight, job.m_pMap, job.m_pMap, 2, 2, job.m_pParams);
}

// --- side files of an exposure ---------------------------------------------
// The buffer files report a failure as true; so do these helpers.

// Writes the full-size picture. With buffer compression on, the picture is
// coded in a copy: the exposure's own picture stays intact whatever happens
// to the write, and other jobs may read it meanwhile. A save that must fit
// into little memory (Helper::CLowMemoryWritesScope) writes the picture as it
// is, from the exposure's own buffer: the coding's copy and working buffer
// are each as large as the picture. The reader takes the raw form as the
// uncoded picture.
bool WritePicture(const CExposure &exposure, const QString &path)
{
    const int width = exposure.m_iWidth;
    const int height = exposure.m_iHeight;
    const size_t pixels = IExposure::PixelCount(width, height);
    unsigned length = 0;
    if (!exposure.m_pusBuffer || pixels == 0 || !FileLength(pixels, 6, length))
        return true;
    if (!MP_UI_GetBufferCompressionMode() || Helper::CLowMemoryWritesScope::Active())
        return CExposureSeries::SaveDataBuffer(reinterpret_cast<const char *>(exposure.m_pusBuffer), length, path);

    const int stages = SeriesSettings().bufferCodingFlags & kCodingStages;
    auto *coded = static_cast<uint16_t *>(MP_Malloc(length));
    if (!coded)
        return true;
    std::memcpy(coded, exposure.m_pusBuffer, length);
    // The file carries no record of its coding, and the reader undoes the
    // stages asked for: a stage that could not run makes the file unreadable.
    bool failed = MP_UI_ConvertToCompress(coded, width, height, stages) != stages;
    if (!failed)
        failed = CExposureSeries::SaveDataBuffer(reinterpret_cast<const char *>(coded), length, path);
    std::free(coded);
    return failed;
}

// Reads the full-size picture; a failed read leaves it as it was.
bool ReadPicture(CExposure &exposure, const QString &path)
{
    const int width = exposure.m_iWidth;
    const int height = exposure.m_iHeight;
    const size_t pixels = IExposure::PixelCount(width, height);
    unsigned length = 0;
    if (!exposure.m_pusBuffer || pixels == 0 || !FileLength(pixels, 6, length))
        return true;
    // The coding goes with the compressed form (WritePicture), so the file's
    // own form says whether it is to be undone, whatever the compression
    // option says now: a project written before the option changed still
    // reads as the picture it holds.
    Helper::EBufferFileForm form = Helper::EBufferFileForm::eNONE;
    if (!Helper::ReadBufferFile(path, reinterpret_cast<unsigned char *>(exposure.m_pusBuffer), length, &form))
        return true;
    if (form != Helper::EBufferFileForm::eCOMPRESSED)
        return false;
    const int stages = SeriesSettings().bufferCodingFlags & kCodingStages;
    return MP_UI_ConvertFromCompress(exposure.m_pusBuffer, width, height, stages) != 0;
}

bool WriteManualMap(const CExposure &exposure, const QString &path)
{
    const size_t pixels = IExposure::PixelCount(exposure.m_iWidth, exposure.m_iHeight);
    unsigned length = 0;
    if (!exposure.m_pusMWeight || pixels == 0 || !FileLength(pixels, 2, length))
        return true;
    return CExposureSeries::SaveDataBuffer(reinterpret_cast<const char *>(exposure.m_pusMWeight), length, path);
}

bool ReadManualMap(CExposure &exposure, const QString &path)
{
    const size_t pixels = IExposure::PixelCount(exposure.m_iWidth, exposure.m_iHeight);
    unsigned length = 0;
    if (!exposure.m_pusMWeight || pixels == 0 || !FileLength(pixels, 2, length))
        return true;
    return CExposureSeries::LoadDataBuffer(reinterpret_cast<char *>(exposure.m_pusMWeight), length, path);
}

// A synthetic exposure's picture is derived from the master again after
// loading, so only its manual map is stored.
int SaveExposure(const CAlignmentThread &job)
{
    if (!job.m_pExposure)
        return 1;
    int failed = 0;
    if (!job.m_pExposure->m_bSynthetic)
        failed |= WritePicture(*job.m_pExposure, job.m_strFileName) ? 1 : 0;
    failed |= WriteManualMap(*job.m_pExposure, job.m_strFileName2) ? 1 : 0;
    return failed;
}

int LoadExposure(const CAlignmentThread &job)
{
    if (!job.m_pExposure)
        return 1;
    int failed = 0;
    if (!job.m_pExposure->m_bSynthetic)
        failed |= ReadPicture(*job.m_pExposure, job.m_strFileName) ? 1 : 0;
    failed |= ReadManualMap(*job.m_pExposure, job.m_strFileName2) ? 1 : 0;
    return failed;
}

// --- data buffers ----------------------------------------------------------

// The byte length of the job's data buffer; false for a negative size or
// one the files cannot take.
bool DataBufferLength(const CAlignmentThread &job, unsigned &length)
{
    if (job.m_iWidth < 0 || job.m_iHeight < 0 || job.m_iBytesPerPixel < 0)
        return false;
    const size_t pixels = static_cast<size_t>(job.m_iWidth) * static_cast<size_t>(job.m_iHeight);
    if (job.m_iWidth != 0 && pixels / static_cast<size_t>(job.m_iWidth) != static_cast<size_t>(job.m_iHeight))
        return false;
    return FileLength(pixels, static_cast<size_t>(job.m_iBytesPerPixel), length);
}

int SaveBuffer(const CAlignmentThread &job)
{
    unsigned length = 0;
    if (!job.m_pBuffer || !DataBufferLength(job, length))
        return 1;
    return CExposureSeries::SaveDataBuffer(reinterpret_cast<const char *>(job.m_pBuffer), length, job.m_strPath) ? 1
                                                                                                                : 0;
}

int LoadBuffer(const CAlignmentThread &job)
{
    unsigned length = 0;
    if (!job.m_pBuffer || !DataBufferLength(job, length))
        return 1;
    return CExposureSeries::LoadDataBuffer(reinterpret_cast<char *>(job.m_pBuffer), length, job.m_strPath) ? 1 : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// CAlignmentThread

CAlignmentThread::CAlignmentThread() = default;

CAlignmentThread::~CAlignmentThread()
{
    // A running thread must not lose its object; the scheduler joins its
    // jobs before it deletes them, so this wait is only a safety net.
    wait();
}

void CAlignmentThread::RunInCaller()
{
    run();
    m_bRanInCaller = true;
}

void CAlignmentThread::run()
{
    switch (m_eType) {
    case eALIGN_SCROLL:
        PresetRegion(*this);
        m_iResult = AlignScroll(*this);
        break;
    case eALIGN_DETAIL:
        m_iResult = MP_UI_buildAlignmentDetail(m_pBuffer, m_pSource, m_pDestination, m_iWidth, m_iHeight,
                                               m_iInterpolation, m_fQuality, m_fRadius, m_fThreshold, m_iCellSize,
                                               &m_fCongruenceBefore, &m_fCongruenceAfter, m_pReferenceBitmap);
        break;
    case eALIGN_MICRODETAIL:
        m_iResult = MP_UI_buildAlignmentMicroDetail(m_pBuffer, m_pSource, m_pDestination, m_iWidth, m_iHeight,
                                                    m_iInterpolation, &m_fCongruenceBefore, &m_fCongruenceAfter,
                                                    m_pReferenceBitmap);
        break;
    case eRESIZE:
    case eRESIZE_PREVIEW:
        if (m_pExposure)
            m_pExposure->Resize(m_iX0, m_iY0, m_iX1, m_iY1, m_eType == eRESIZE_PREVIEW);
        break;
    case eBUILD_PREVIEW:
    case eBUILD_PREVIEW_LOADED:
        RebuildPreview(m_pExposure);
        break;
    case eBLUR_MAP:
        BlurMap(*this);
        break;
    case eDEGHOST:
        // The preview manual map is signed like every manual map; the field
        // keeps the record's plain 16-bit type.
        m_iResult = MP_CalcDeGhost(m_iPreviewWidth, m_iPreviewHeight, m_iWidth, m_iHeight, m_pDestination,
                                   m_pReferenceBitmap, m_fDeGhostValue, reinterpret_cast<int16_t *>(m_pMap2), m_pMap);
        break;
    case eOPTIMIZE_EXPOSE:
        m_iResult = MP_UI_OptimizeSingleExpose(m_iWidth, m_iHeight, m_iPreviewWidth, m_iPreviewHeight, m_pSource,
                                               m_pDestination, m_fValue1, m_fValue2, m_pPreviewSource,
                                               m_pPreviewDestination);
        break;
    case eSAVE_EXPOSURE:
        m_iResult |= SaveExposure(*this);
        break;
    case eLOAD_EXPOSURE:
        m_iResult |= LoadExposure(*this);
        break;
    case eROTATE_LEFT:
        if (m_pExposure)
            m_pExposure->RotateLeft();
        break;
    case eROTATE_RIGHT:
        if (m_pExposure)
            m_pExposure->RotateRight();
        break;
    case eMIRROR:
        if (m_pExposure)
            m_pExposure->Mirror();
        break;
    case eFLIP:
        if (m_pExposure)
            m_pExposure->Flip();
        break;
    case eLUMINANCE_MAP:
        MP_UI_calcHDRLuminanceMap(m_pFusionData, m_iFirstRow, m_iEndRow);
        break;
    case eALIGN_ROTATE:
        PresetRegion(*this);
        m_iResult = AlignRotate(*this);
        break;
    case eALIGN_ZOOM:
        PresetRegion(*this);
        m_iResult = AlignZoom(*this);
        break;
    case eLOAD_IMAGE:
        if (ISeriesHost *host = SeriesHost::Installed())
            m_pBitmap = host->LoadImageToFiBitmap(m_strPath, &m_fLuminance);
        break;
    case eALIGN_STACK:
        m_iResult = AlignStack(*this);
        break;
    case eSAVE_BUFFER:
        m_iResult |= SaveBuffer(*this);
        break;
    case eLOAD_BUFFER:
        m_iResult |= LoadBuffer(*this);
        break;
    case eALIGN_NONE:
    default:
        // Not a kind of job: nothing to do.
        break;
    }
}

// ---------------------------------------------------------------------------
// CAlignmentScheduler

CAlignmentScheduler::CAlignmentScheduler(int)
    : m_iMaxRunning(MP_UI_GetUseMultithreadingMode() != 0 ? 32 : 1)
{
}

CAlignmentScheduler::~CAlignmentScheduler() { DestroyThreads(); }

CAlignmentThread *CAlignmentScheduler::Enqueue(EAlignmentType type)
{
    auto *job = new CAlignmentThread;
    job->m_eType = type;
    m_vecThreads.append(job);
    return job;
}

bool CAlignmentScheduler::AllFinished() const
{
    return std::all_of(m_vecThreads.cbegin(), m_vecThreads.cend(),
                       [](const CAlignmentThread *job) { return job->HasEnded(); });
}

void CAlignmentScheduler::Process()
{
    while (!AllFinished()) {
        // Start the next batch in queue order.
        int started = 0;
        for (CAlignmentThread *job : std::as_const(m_vecThreads)) {
            if (job->isRunning() || job->HasEnded())
                continue;
            job->start(QThread::InheritPriority);
            if (!job->isRunning() && !job->isFinished()) {
                // No thread could be created (the process is at its limit of
                // threads or memory): the work is done here rather than never.
                job->RunInCaller();
            }
            ++started;
            if (m_iMaxRunning > 0 && started >= m_iMaxRunning)
                break;
        }
        // Join the whole batch before the next one starts.
        for (CAlignmentThread *job : std::as_const(m_vecThreads)) {
            if (job->isRunning())
                job->wait();
        }
    }
}

void CAlignmentScheduler::DestroyThreads()
{
    for (CAlignmentThread *job : std::as_const(m_vecThreads)) {
        job->wait();
        delete job;
    }
    m_vecThreads.clear();
}
