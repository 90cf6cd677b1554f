#include "app/batch/orvbatchprocessthread.h"

#include "app/batch/orvbatchexposurewidget.h"
#include "app/batch/orvbatchoutput.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/kernelthreads.h"
#include "model/cameradata.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/modelprogress.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("OrvBatchWindow", text);
}

// The picture whose metadata the output carries: the marked master, else
// the first picture.
const CExposure *MasterOf(const CExposureSeries *series)
{
    if (!series || series->m_vecExposures.isEmpty())
        return nullptr;
    for (const CExposure *exposure : series->m_vecExposures)
        if (exposure && exposure->m_bMaster)
            return exposure;
    return series->m_vecExposures.first();
}

} // namespace

OrvBatchProcessThread::OrvBatchProcessThread(SJob job, std::shared_ptr<std::atomic<bool>> cancelRequested)
    : m_Job(std::move(job)), m_pCancelRequested(std::move(cancelRequested))
{
}

OrvBatchProcessThread::~OrvBatchProcessThread()
{
    wait();
}

void OrvBatchProcessThread::Work()
{
    int total = 0;
    for (const SRow &row : std::as_const(m_Job.rows))
        total += row.checked ? 1 : 0;
    MP_UI_SetAnimCount(0.0f);
    const int count = int(m_Job.rows.size());
    if (count == 0 || m_pCancelRequested->load())
        return;
    int done = 0;
    double elapsed = 0.0;
    for (int i = count - 1; i >= 0; --i) {
        const SRow &row = m_Job.rows.at(i);
        if (row.checked && row.row) {
            MP_UI_SetNewRandomSeed();
            MP_UI_SetAnimCount(MP_UI_GetAnimCount() + 1.0f);
            const double start = MP_UI_GetActualTime();
            ProcessRow(row);
            ++done;
            elapsed += MP_UI_CalcTimeDifference(start);
            const double remaining = elapsed * double(total - done) / double(done);
            ModelProgress::AddMessage(BatchOutput::kProgressCategory, BatchOutput::ProgressText(done, total, remaining),
                                      ModelProgress::kWarning);
        }
        emit removeBatchExposure(quint32(i));
        ModelProgress::AddProgress(BatchOutput::kProgressCategory, 1.0f - float(i) / float(count));
        if (m_pCancelRequested->load())
            break;
    }
}

namespace {

// A row's computation at full size, from loading its files to the finished
// result, is one engine operation: it sets and reads the engine's modes and
// tables (the luminance weights, the panorama mode, the diagnostics switch)
// step by step, and a tile or a preview the GUI thread computes meanwhile
// sets them too. The engine lock keeps the two from interleaving; the save
// that follows runs without it.
template <typename Calculation>
auto CalculateLocked(Calculation calculation)
{
    const CEngineLocker lock;
    return calculation();
}

} // namespace

void OrvBatchProcessThread::ProcessRow(const SRow &row)
{
    const QString &title = row.choices.title;
    QString error;
    if (m_Job.hdrMode != 0) {
        FIBITMAP *bitmap = CalculateLocked([&] { return row.row->Calculate32BitHDR(row.choices); });
        if (!bitmap) {
            ModelProgress::AddMessage(BatchOutput::kProgressCategory, Tr("Zu wenig Arbeitsspeicher"), ModelProgress::kError);
            NotSaved(title + m_Job.extension, Tr("Zu wenig Arbeitsspeicher"));
            return;
        }
        // A float TIFF holds the photo's camera data too (the other float
        // formats keep none).
        if (const CExposure *master = MasterOf(row.row->m_pExposureSeries))
            SetCameraTags(bitmap, CameraDataOf(*master));
        const QString path = BatchOutput::ReservePath(m_Job.targetFolder, title, m_Job.extension, &error);
        bool ok = false;
        if (!path.isEmpty()) {
            ModelProgress::AddMessage(BatchOutput::kProgressCategory, Tr("Speichere") + QLatin1Char(' ') + QFileInfo(path).fileName(),
                                      ModelProgress::kNormal);
            const CExposureSeries *series = row.row->m_pExposureSeries;
            ok = m_Job.saveFloat && series &&
                 m_Job.saveFloat(path, series->m_iWidth, series->m_iHeight, bitmap, &error);
        }
        FreeImage_Unload(bitmap);
        Saved(path.isEmpty() ? m_Job.targetFolder + QLatin1Char('/') + title + m_Job.extension : path, ok, error);
        return;
    }
    unsigned short *buffer = CalculateLocked([&] { return row.row->CalculateResult(row.choices); });
    if (!buffer) {
        // The row has said why in the progress window; the list at the end
        // names it too.
        NotSaved(title + m_Job.extension, Tr("Belichtungsreihe konnte nicht geladen werden."));
        return;
    }
    const QString path = BatchOutput::ReservePath(m_Job.targetFolder, title, m_Job.extension, &error);
    bool ok = false;
    if (!path.isEmpty()) {
        ModelProgress::AddMessage(BatchOutput::kProgressCategory, Tr("Speichere") + QLatin1Char(' ') + QFileInfo(path).fileName(),
                                  ModelProgress::kNormal);
        const CExposureSeries *series = row.row->m_pExposureSeries;
        ok = m_Job.saveImage && series &&
             m_Job.saveImage(path, buffer, series->m_iWidth, series->m_iHeight, MasterOf(series), &error);
    }
    Saved(path.isEmpty() ? m_Job.targetFolder + QLatin1Char('/') + title + m_Job.extension : path, ok, error);
}

void OrvBatchProcessThread::NotSaved(const QString &name, const QString &reason)
{
    m_listFailed << name + QStringLiteral(": ") + reason;
}

void OrvBatchProcessThread::Saved(const QString &path, bool ok, const QString &error)
{
    if (ok) {
        m_listSaved << path;
        return;
    }
    BatchOutput::ReleasePath(path);
    const QString entry = QFileInfo(path).fileName() + (error.isEmpty() ? QString() : QStringLiteral(": ") + error);
    m_listFailed << entry;
    ModelProgress::AddMessage(BatchOutput::kProgressCategory, Tr("Speichern fehlgeschlagen") + QLatin1Char(' ') + entry,
                              ModelProgress::kError);
}
