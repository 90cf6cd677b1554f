#include "app/batch/orvbatchprocessthread.h"

#include "app/batch/orvbatchrow.h"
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
            m_iDone = ++done;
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
    SResult result;
    if (m_Job.hdrMode != 0) {
        result.bitmap = CalculateLocked([&] { return row.row->Calculate32BitHDR(row.choices); });
        if (!result.bitmap) {
            ModelProgress::AddMessage(BatchOutput::kProgressCategory, Tr("Zu wenig Arbeitsspeicher"), ModelProgress::kError);
            NotSaved(title + m_Job.fileEnding, Tr("Zu wenig Arbeitsspeicher"));
            return;
        }
    } else {
        QString failure;
        result.buffer = CalculateLocked([&] { return row.row->CalculateResult(row.choices, &failure); });
        if (!result.buffer) {
            // The row has said why in the progress window; the list at the
            // end names it too.
            NotSaved(title + m_Job.fileEnding, failure);
            return;
        }
    }
    if (const CExposureSeries *series = row.row->Series()) {
        result.width = series->m_iWidth;
        result.height = series->m_iHeight;
        result.master = MasterOf(series);
    }
    // A float TIFF holds the photo's camera data too (the other float
    // formats keep none).
    if (result.bitmap && result.master)
        SetCameraTags(result.bitmap, CameraDataOf(*result.master));
    Save(title, result);
    if (result.bitmap)
        FreeImage_Unload(result.bitmap);
}

void OrvBatchProcessThread::Save(const QString &title, SResult &result)
{
    const QString &folder = m_Job.targetFolder;
    const QString &ending = m_Job.fileEnding;
    // The name the file is most likely to get; the commit takes the next
    // free one should it be taken by then.
    const QString expected = BatchOutput::FreePath(folder, title, ending);
    ModelProgress::AddMessage(BatchOutput::kProgressCategory,
                              Tr("Speichere") + QLatin1Char(' ') + QFileInfo(expected).fileName(),
                              ModelProgress::kNormal);
    result.formatPath = folder + QLatin1Char('/') + title + m_Job.extension;
    QString committed;
    QString commitError;
    result.commit = [&](const QString &staged, const QString &) {
        committed = BatchOutput::CommitResult(staged, folder, title, ending, &commitError);
        return !committed.isEmpty();
    };
    QString error;
    const bool ok = m_Job.saveResult && result.width > 0 && result.height > 0 && m_Job.saveResult(result, &error) &&
                    !committed.isEmpty();
    if (ok) {
        m_listSaved << committed;
        return;
    }
    if (!commitError.isEmpty())
        error = commitError;
    const QString name = QFileInfo(expected.isEmpty() ? folder + QLatin1Char('/') + title + ending : expected).fileName();
    const QString entry = name + (error.isEmpty() ? QString() : QStringLiteral(": ") + error);
    m_listFailed << entry;
    ModelProgress::AddMessage(BatchOutput::kProgressCategory, Tr("Speichern fehlgeschlagen") + QLatin1Char(' ') + entry,
                              ModelProgress::kError);
}

void OrvBatchProcessThread::NotSaved(const QString &name, const QString &reason)
{
    m_listFailed << name + QStringLiteral(": ") + reason;
}
