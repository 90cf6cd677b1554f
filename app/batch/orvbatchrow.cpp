/*
 * Loads a batch row's pictures at full size and computes its result without touching a widget.
 * RememberFilePaths notes the paths, DecodeFiles turns them into bitmaps held by a CBatchRowFiles,
 * and CalculateResult or Calculate32BitHDR pass those to LoadFullSizeSeries, which builds a new
 * series to compute from. ReleaseFullSizePictures comes last, once the result has been read.
 * Computing uses the engine or the post-processing's shared buffer, so one row computes at a time,
 * while decoding works on its own copy of the paths and can run ahead.
 */
#include "app/batch/orvbatchrow.h"

#include "app/batch/orvbatchoutput.h"
#include "engine/series/MP_calc_mergef32.h"
#include "model/exposure.h"
#include "model/imagefile/imageloader.h"
#include "model/modelprogress.h"
#include "model/postprocessing.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QSize>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// The row's texts keep the translation context of the row widget, which
// said them first.
QString RowText(const char *text)
{
    return QCoreApplication::translate("OrvBatchExposureWidget", text);
}

} // namespace

CBatchRowFiles::~CBatchRowFiles()
{
    Release();
}

CBatchRowFiles::CBatchRowFiles(CBatchRowFiles &&other) noexcept
    : m_vecEntries(std::move(other.m_vecEntries))
{
    // Two objects must not hold the same bitmaps, as each destructor unloads what its entries
    // point to; the source is therefore left empty.
    other.m_vecEntries.clear();
}

CBatchRowFiles &CBatchRowFiles::operator=(CBatchRowFiles &&other) noexcept
{
    if (this != &other) {
        // The bitmaps held so far are unloaded before their pointers are overwritten, or they
        // would leak. The self-assignment test keeps this from freeing the very entries that are
        // to be moved.
        Release();
        m_vecEntries = std::move(other.m_vecEntries);
        other.m_vecEntries.clear();
    }
    return *this;
}

qint64 CBatchRowFiles::Bytes() const
{
    qint64 bytes = 0;
    // The pitch is the length of a stored line with its padding, so this counts memory rather than
    // visible pixels. Both factors are widened to 64 bits before the product, which a large float
    // picture could push past 32 bits. Entries without a bitmap add nothing.
    for (const SExposure &entry : m_vecEntries)
        if (entry.m_pBitmap)
            bytes += qint64(FreeImage_GetPitch(entry.m_pBitmap)) * qint64(FreeImage_GetHeight(entry.m_pBitmap));
    return bytes;
}

// Unloads the bitmaps still held and forgets the entries, paths included. A second call finds an
// empty list and does nothing. An entry whose bitmap was taken must have a null pointer by now, or
// the bitmap would be freed under its new owner.
void CBatchRowFiles::Release()
{
    for (SExposure &entry : m_vecEntries) {
        if (entry.m_pBitmap)
            FreeImage_Unload(entry.m_pBitmap);
        entry.m_pBitmap = nullptr;
    }
    m_vecEntries.clear();
}

CBatchRow::CBatchRow()
    : m_pExposureSeries(std::make_unique<CExposureSeries>(false))
{
}

CBatchRow::~CBatchRow() = default;

qsizetype CBatchRow::PictureCount() const
{
    return m_pExposureSeries ? m_pExposureSeries->m_vecExposures.size() : 0;
}

bool CBatchRow::AddExposure(CExposureBatch *exposure)
{
    if (!m_pExposureSeries || !exposure)
        return false;
    const qsizetype before = m_pExposureSeries->m_vecExposures.size();
    m_pExposureSeries->AddExposure(exposure);
    return m_pExposureSeries->m_vecExposures.size() > before;
}

CExposure *CBatchRow::RemoveExposure(qsizetype index, bool deletePicture)
{
    if (!m_pExposureSeries || index < 0 || index >= m_pExposureSeries->m_vecExposures.size())
        return nullptr;
    // The pointer is read before Remove, since the index no longer leads to this picture
    // afterwards. With deletePicture set it would dangle, so null is returned then.
    CExposure *exposure = m_pExposureSeries->m_vecExposures.at(index);
    m_pExposureSeries->Remove(exposure, deletePicture, true);
    return deletePicture ? nullptr : exposure;
}

void CBatchRow::DeleteSeries()
{
    m_pExposureSeries.reset();
}

float CBatchRow::CalculateMatch(CExposureBatch *exposure)
{
    return m_pExposureSeries ? m_pExposureSeries->CalcCongruence(exposure) : 0.0f;
}

void CBatchRow::RunPostProcessing(CPostProcessing &preset, bool preview)
{
    if (!m_pExposureSeries)
        return;
    CExposureSeries &series = *m_pExposureSeries;
    const QSize size =
        preview ? QSize(series.m_iPreviewWidth, series.m_iPreviewHeight) : QSize(series.m_iWidth, series.m_iHeight);
    unsigned short *source = preview ? series.m_pusPreviewBuffer : series.m_pusBuffer;
    if (!source || size.width() <= 0 || size.height() <= 0)
        return;
    preset.SetAccordingExposureSeries(&series);
    CPostProcessing::InitBuffer(source, size, size, preview);
    // Process gets the full-size width and height for a preview too; the flag tells it which pass
    // runs. qMax keeps a negative size from turning into a huge unsigned number.
    preset.Process(static_cast<unsigned int>(qMax(series.m_iWidth, 0)),
                   static_cast<unsigned int>(qMax(series.m_iHeight, 0)), preview);
    // The row may replace or delete its series later, so the preset is not left tied to it.
    preset.SetAccordingExposureSeries(nullptr);
}

void CBatchRow::RememberFilePaths()
{
    m_vecFilePaths.clear();
    if (!m_pExposureSeries)
        return;
    // A null picture still gets an entry, with an empty path, so that entry i stays picture i of
    // the series.
    for (const CExposure *exposure : std::as_const(m_pExposureSeries->m_vecExposures)) {
        SExposure entry;
        entry.m_strPath = exposure ? exposure->m_sFilePath : QString();
        m_vecFilePaths.append(entry);
    }
}

CBatchRowFiles CBatchRow::DecodeFiles() const
{
    // The series' own load reads with this loader and these settings; a
    // series given the pictures decoded takes them as they are.
    QVector<SExposure> entries = m_vecFilePaths;
    CImageLoader loader;
    for (const SExposure &entry : std::as_const(entries))
        if (!entry.m_strPath.isEmpty())
            loader.Enqueue(entry.m_strPath, true);
    loader.Load();
    // Counts the files handed to the loader, not the entries, because empty paths were not
    // enqueued. With the paths a, empty, c the loader has two results: entry 0 takes result 0,
    // entry 1 is skipped and entry 2 takes result 1. Each bitmap taken is nulled in the loader, so
    // that it has one owner.
    qsizetype next = 0;
    for (SExposure &entry : entries) {
        if (entry.m_strPath.isEmpty())
            continue;
        if (next < loader.m_vecBitmaps.size()) {
            entry.m_pBitmap = loader.m_vecBitmaps[next];
            loader.m_vecBitmaps[next] = nullptr;
        }
        if (next < loader.m_vecLuminances.size())
            entry.m_fLuminance = loader.m_vecLuminances[next];
        ++next;
    }
    return CBatchRowFiles(std::move(entries));
}

bool CBatchRow::LoadFullSizeSeries(const SBatchRowChoices &choices, CBatchRowFiles *files)
{
    // The row's former series is destroyed here, so no pointer to its pictures may be used after
    // this call. The kernel name and its values are set before AddSeries, which merges with them.
    m_pExposureSeries = std::make_unique<CExposureSeries>(false);
    m_pExposureSeries->m_strKernelName = choices.fusion.strKernelName;
    std::memcpy(&m_pExposureSeries->m_fParameters[0][0], choices.fusion.afParameters.data(),
                qMin(sizeof m_pExposureSeries->m_fParameters, sizeof choices.fusion.afParameters));
    ModelProgress::AddMessage(BatchOutput::kProgressCategory,
                              RowText("Bildvorbereitung") + QStringLiteral(": ") + choices.title,
                              ModelProgress::kNormal);
    // The run reads the full-size result only; a later preview of the row
    // merges at preview size as before.
    m_pExposureSeries->m_bFullSizeMergeOnly = true;
    if (files) {
        // The series takes the bitmaps; a file that gave none it reads
        // again and refuses as its own load does.
        m_pExposureSeries->AddSeries(files->Entries());
        files->Release();
    } else {
        // AddSeries gets a copy, so the remembered paths stay as they are for another run.
        QVector<SExposure> paths = m_vecFilePaths;
        m_pExposureSeries->AddSeries(paths);
    }
    m_pExposureSeries->m_bFullSizeMergeOnly = false;
    if (!m_pExposureSeries->m_vecExposures.isEmpty())
        return true;
    ModelProgress::AddMessage(BatchOutput::kProgressCategory, RowText("Belichtungsreihe konnte nicht geladen werden."),
                              ModelProgress::kWarning);
    return false;
}

unsigned short *CBatchRow::CalculateResult(const SBatchRowChoices &choices, QString *failure, CBatchRowFiles *files)
{
    // The load failure is set as the reason in advance, so an early return leaves it standing; a
    // failed operator replaces it and success clears it.
    if (failure)
        *failure = RowText("Belichtungsreihe konnte nicht geladen werden.");
    if (!LoadFullSizeSeries(choices, files))
        return nullptr;
    ModelProgress::AddMessage(BatchOutput::kProgressCategory,
                              RowText("Post Processing") + QStringLiteral(": ") + choices.title,
                              ModelProgress::kNormal);
    if (!choices.preset)
        return nullptr;
    // The run's own copy: every row starts from the preset as chosen.
    CPostProcessing preset(*choices.preset);
    RunPostProcessing(preset, false);
    if (!preset.FailedOperator().isEmpty()) {
        const QString reason = RowText("Operator fehlgeschlagen: %1").arg(preset.FailedOperator());
        ModelProgress::AddMessage(BatchOutput::kProgressCategory, choices.title + QStringLiteral(": ") + reason,
                                  ModelProgress::kError);
        if (failure)
            *failure = reason;
        return nullptr;
    }
    if (failure)
        failure->clear();
    // This is the shared buffer itself, not a copy: the caller must not free it, and has to take
    // the pixels out before the next row's run writes over them.
    return CPostProcessing::GetBuffer();
}

FIBITMAP *CBatchRow::Calculate32BitHDR(const SBatchRowChoices &choices, CBatchRowFiles *files)
{
    if (!LoadFullSizeSeries(choices, files))
        return nullptr;
    CExposureSeries &series = *m_pExposureSeries;
    QVector<CExposure *> active;
    for (CExposure *exposure : std::as_const(series.m_vecExposures))
        if (exposure && exposure->m_bActive)
            active.append(exposure);
    // The picture to merge from: the marked master, else the last dark
    // active picture, else the middle one. A series with no active picture
    // has nothing to merge.
    const CExposure *master = nullptr;
    for (const CExposure *exposure : std::as_const(series.m_vecExposures))
        if (exposure && exposure->m_bMaster)
            master = exposure;
    // Neither this loop nor the one for the marked master stops at a hit, so the last match
    // counts. With average luminances 0.2, 0.4 and 0.8 and no marked master, the picture at 0.4 is
    // taken. With 0.6, 0.7, 0.8 and 0.9 none is dark, and index 4 / 2 = 2, the picture at 0.8, is
    // used.
    if (!master)
        for (const CExposure *exposure : std::as_const(active))
            if (exposure->m_fAvgLuminance < 0.5f)
                master = exposure;
    if (!master && !active.isEmpty())
        master = active.at(active.size() / 2);
    if (!master || active.isEmpty()) {
        ModelProgress::AddMessage(BatchOutput::kProgressCategory,
                                  RowText("Belichtungsreihe konnte nicht geladen werden."), ModelProgress::kWarning);
        return nullptr;
    }
    // FreeImage takes the depth from the type FIT_RGBF, three floats per pixel; the 8 has no
    // effect for it.
    FIBITMAP *bitmap = FreeImage_AllocateT(FIT_RGBF, series.m_iWidth, series.m_iHeight, 8);
    if (!bitmap)
        return nullptr;
    MP_HDR_DATA data;
    // Fields not set below are then null or 0 instead of whatever the stack held.
    std::memset(&data, 0, sizeof data);
    data.width = series.m_iWidth;
    data.height = series.m_iHeight;
    data.fibitmap = bitmap;
    data.previewscalingfactor = 0.5f;
    // The record carries one picture slot: the first active picture.
    const CExposure *first = active.first();
    data.exposure[0] = first->m_pusBuffer;
    data.aweight[0] = first->m_pusAWeight;
    data.mweight[0] = first->m_pusMWeight;
    data.master = master->m_pusBuffer;
    if (MP_UI_calcHDRfusionIntegralf32toFiBitmap(&data, 0, series.m_iHeight, 4) != 0) {
        // On an engine error the bitmap has not reached the caller yet, so it is unloaded here.
        FreeImage_Unload(bitmap);
        return nullptr;
    }
    return bitmap;
}

void CBatchRow::ReleaseFullSizePictures()
{
    if (!m_pExposureSeries)
        return;
    CExposureSeries &series = *m_pExposureSeries;
    for (CExposure *exposure : std::as_const(series.m_vecExposures)) {
        if (!exposure)
            continue;
        // The pointers are nulled as they are freed, so a second call does nothing more, and a
        // full-size RunPostProcessing returns early on the null m_pusBuffer. These buffers must
        // come from malloc or its kin to match free.
        std::free(exposure->m_pusBuffer);
        exposure->m_pusBuffer = nullptr;
        std::free(exposure->m_pusAWeight);
        exposure->m_pusAWeight = nullptr;
        std::free(exposure->m_pusMWeight);
        exposure->m_pusMWeight = nullptr;
        // A map made again is fresh memory: it is cleared then.
        exposure->m_bMWeightCleared = false;
    }
    std::free(series.m_pusBuffer);
    series.m_pusBuffer = nullptr;
}
