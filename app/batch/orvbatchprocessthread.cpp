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

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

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

// One row on its way from the engine to the writer, in row order: a checked
// row with its result or the reason it has none, or an unchecked row, which
// is only passed on.
struct OrvBatchProcessThread::SFinishedRow
{
    int index = -1;
    bool checked = false;
    SResult result;
    QString failure;
    // The row object keeps the series the result's master picture lives in
    // until the writer is done with it.
    std::shared_ptr<CBatchRow> row;
    // The copy of a 16-bit result, out of the run's buffers.
    unsigned short *buffer = nullptr;
};

// The stages' common state: the rows decoded ahead, the rows finished for
// the writer, the result buffers, and the stop that ends every stage.
class OrvBatchProcessThread::CPipeline
{
public:
    explicit CPipeline(std::vector<int> order)
        : m_vecOrder(std::move(order))
        , m_vecDecoded(m_vecOrder.size())
    {
    }
    ~CPipeline()
    {
        for (const SBuffer &buffer : m_vecFree)
            std::free(buffer.pointer);
        for (const SBuffer &buffer : m_vecLent)
            std::free(buffer.pointer);
    }

    // Reader: the next row to decode (its place in the order), or -1 when
    // there is none or the run stops. Waits while kDecodedAhead rows are
    // decoded or in decoding ahead of the engine.
    int NextToDecode()
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] {
            return m_bStop || m_iNextDecode >= int(m_vecOrder.size()) ||
                   m_iNextDecode < m_iEngineAt + OrvBatchProcessThread::kDecodedAhead;
        });
        if (m_bStop || m_iNextDecode >= int(m_vecOrder.size()))
            return -1;
        return m_iNextDecode++;
    }
    void Decoded(int place, CBatchRowFiles files)
    {
        {
            const std::lock_guard lock(m_Mutex);
            m_vecDecoded[size_t(place)].files = std::move(files);
            m_vecDecoded[size_t(place)].ready = true;
        }
        m_Changed.notify_all();
    }
    // Engine: the decoded files of the row at place, once a reader has them;
    // false when the run stops first.
    bool TakeDecoded(int place, CBatchRowFiles &files)
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_bStop || m_vecDecoded[size_t(place)].ready; });
        if (m_bStop)
            return false;
        files = std::move(m_vecDecoded[size_t(place)].files);
        m_vecDecoded[size_t(place)].ready = false;
        m_iEngineAt = place + 1;
        lock.unlock();
        m_Changed.notify_all();
        return true;
    }
    // Engine: hands a row on, waiting while kResultsWaiting + 1 rows wait
    // for a writer or are saved (as many as with one writer); false (the
    // row dropped) when the run stops first.
    bool Finished(SFinishedRow row)
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] {
            return m_bStop || int(m_Finished.size()) + m_iWriting < OrvBatchProcessThread::kResultsWaiting + 1;
        });
        if (m_bStop) {
            lock.unlock();
            Drop(row);
            return false;
        }
        m_Finished.push_back(std::move(row));
        lock.unlock();
        m_Changed.notify_all();
        return true;
    }
    // Engine: no more rows come.
    void EndOfRows()
    {
        {
            const std::lock_guard lock(m_Mutex);
            m_bEnd = true;
        }
        m_Changed.notify_all();
    }
    // Writer: the next row in order with its turn's number, or false when
    // the rows have ended or the run stops.
    bool NextFinished(SFinishedRow &row, int &turn)
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_bStop || m_bEnd || !m_Finished.empty(); });
        if (m_bStop || m_Finished.empty())
            return false;
        row = std::move(m_Finished.front());
        m_Finished.pop_front();
        turn = m_iHandedOut++;
        ++m_iWriting;
        lock.unlock();
        m_Changed.notify_all();
        return true;
    }
    // Writer: the row taken last is done with, its result gone.
    void Written()
    {
        {
            const std::lock_guard lock(m_Mutex);
            --m_iWriting;
        }
        m_Changed.notify_all();
    }
    // Writer: waits until every row before turn is done; false when the run
    // stopped first.
    bool AwaitTurn(int turn)
    {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_bStop || m_iTurn == turn; });
        return m_iTurn == turn;
    }
    // Writer: the row of turn is done; the next row's turn comes, or with
    // stop set, the run stops instead.
    void PassTurn(int turn, bool stop)
    {
        if (stop) {
            Stop();
            return;
        }
        {
            const std::lock_guard lock(m_Mutex);
            if (m_iTurn == turn)
                m_iTurn = turn + 1;
        }
        m_Changed.notify_all();
    }
    // Every stage ends after the piece of work it is in; what waits in the
    // queues is dropped.
    void Stop()
    {
        std::deque<SFinishedRow> dropped;
        {
            const std::lock_guard lock(m_Mutex);
            m_bStop = true;
            dropped.swap(m_Finished);
            for (SDecoded &decoded : m_vecDecoded)
                decoded.files.Release();
        }
        m_Changed.notify_all();
        for (SFinishedRow &row : dropped)
            Drop(row);
    }
    bool Stopped() const
    {
        const std::lock_guard lock(m_Mutex);
        return m_bStop;
    }

    // A result buffer of values 16-bit values, kept for the run: a row's
    // copy goes into a buffer an earlier row used, whose pages are touched
    // already. Null when the memory is not there.
    unsigned short *TakeBuffer(size_t values)
    {
        std::unique_lock lock(m_Mutex);
        const auto fits = std::find_if(m_vecFree.begin(), m_vecFree.end(),
                                       [values](const SBuffer &buffer) { return buffer.values >= values; });
        if (fits != m_vecFree.end()) {
            const SBuffer taken = *fits;
            m_vecFree.erase(fits);
            m_vecLent.push_back(taken);
            return taken.pointer;
        }
        // None is large enough: one too small goes, so that the run keeps no
        // more buffers than rows are in flight.
        if (!m_vecFree.empty()) {
            std::free(m_vecFree.back().pointer);
            m_vecFree.pop_back();
        }
        lock.unlock();
        auto *pointer = static_cast<unsigned short *>(MP_Malloc(values * sizeof(unsigned short)));
        if (!pointer)
            return nullptr;
        lock.lock();
        m_vecLent.push_back({pointer, values});
        return pointer;
    }
    void GiveBuffer(unsigned short *pointer)
    {
        if (!pointer)
            return;
        const std::lock_guard lock(m_Mutex);
        const auto lent = std::find_if(m_vecLent.begin(), m_vecLent.end(),
                                       [pointer](const SBuffer &buffer) { return buffer.pointer == pointer; });
        if (lent == m_vecLent.end())
            return;
        m_vecFree.push_back(*lent);
        m_vecLent.erase(lent);
    }
    // A row that is not saved: its float bitmap and its buffer go.
    void Drop(SFinishedRow &row)
    {
        if (row.result.bitmap)
            FreeImage_Unload(row.result.bitmap);
        row.result.bitmap = nullptr;
        GiveBuffer(row.buffer);
        row.buffer = nullptr;
        row.result.buffer = nullptr;
    }

private:
    struct SDecoded
    {
        CBatchRowFiles files;
        bool ready = false;
    };
    struct SBuffer
    {
        unsigned short *pointer = nullptr;
        size_t values = 0;
    };

    const std::vector<int> m_vecOrder;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<SDecoded> m_vecDecoded;
    int m_iNextDecode = 0;
    int m_iEngineAt = 0;
    std::deque<SFinishedRow> m_Finished;
    int m_iHandedOut = 0; // rows taken by the writers
    int m_iWriting = 0;   // rows with a writer now
    int m_iTurn = 0;      // the row in its turn, counted as they were taken
    bool m_bEnd = false;
    bool m_bStop = false;
    std::vector<SBuffer> m_vecFree;
    std::vector<SBuffer> m_vecLent;
};

OrvBatchProcessThread::OrvBatchProcessThread(SJob job, std::shared_ptr<std::atomic<bool>> cancelRequested)
    : m_Job(std::move(job))
    , m_pCancelRequested(std::move(cancelRequested))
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

    // The checked rows in the order they are computed.
    std::vector<int> order;
    std::vector<int> placeOf(size_t(count), -1);
    for (int i = count - 1; i >= 0; --i) {
        const SRow &row = m_Job.rows.at(i);
        if (row.checked && row.row) {
            placeOf[size_t(i)] = int(order.size());
            order.push_back(i);
        }
    }
    CPipeline pipeline(order);

    std::vector<std::thread> readers;
    for (int k = 0; k < kReaders && k < int(order.size()); ++k)
        readers.emplace_back([this, &pipeline, &order] {
            for (int place = pipeline.NextToDecode(); place >= 0; place = pipeline.NextToDecode())
                pipeline.Decoded(place, m_Job.rows.at(order[size_t(place)]).row->DecodeFiles());
        });

    const double runStart = MP_UI_GetActualTime();
    std::vector<std::thread> writers;
    for (int k = 0; k < std::max(1, m_Job.concurrentSaves); ++k)
        writers.emplace_back([this, &pipeline, total, runStart] {
            SFinishedRow finished;
            int turn = 0;
            while (pipeline.NextFinished(finished, turn)) {
                int answer = -1; // the turn not asked yet
                const std::function<bool()> inTurn = [&] {
                    if (answer < 0)
                        answer = pipeline.AwaitTurn(turn) ? 1 : 0;
                    return answer == 1;
                };
                const bool done = FinishRow(finished, inTurn, total, runStart);
                pipeline.Drop(finished);
                pipeline.Written();
                if (!done)
                    break;
                // As between rows one after the other: the row saved was the
                // last, nothing after it reaches the disk.
                pipeline.PassTurn(turn, m_pCancelRequested->load());
            }
        });

    for (int i = count - 1; i >= 0; --i) {
        // No row starts after a cancel.
        if (i < count - 1 && m_pCancelRequested->load())
            break;
        const SRow &row = m_Job.rows.at(i);
        SFinishedRow finished;
        finished.index = i;
        finished.checked = row.checked && row.row;
        if (finished.checked) {
            CBatchRowFiles files;
            if (!pipeline.TakeDecoded(placeOf[size_t(i)], files))
                break;
            MP_UI_SetNewRandomSeed();
            MP_UI_SetAnimCount(MP_UI_GetAnimCount() + 1.0f);
            ComputeRow(row, files, finished, pipeline);
        }
        if (!pipeline.Finished(std::move(finished)))
            break;
    }
    pipeline.EndOfRows();
    for (std::thread &writer : writers)
        writer.join();
    pipeline.Stop();
    for (std::thread &reader : readers)
        reader.join();
}

namespace {

// A row's computation at full size, from building its series to the
// finished result, is one engine operation: it sets and reads the engine's
// modes and tables (the luminance weights, the panorama mode, the
// diagnostics switch) step by step, and a tile or a preview the GUI thread
// computes meanwhile sets them too. The engine lock keeps the two from
// interleaving; the reading before and the save after run without it.
template <typename Calculation>
auto CalculateLocked(Calculation calculation)
{
    const CEngineLocker lock;
    return calculation();
}

} // namespace

void OrvBatchProcessThread::ComputeRow(const SRow &row, CBatchRowFiles &files, SFinishedRow &finished,
                                       CPipeline &pipeline)
{
    SResult &result = finished.result;
    finished.row = row.row;
    if (m_Job.hdrMode != 0) {
        result.bitmap = CalculateLocked([&] { return row.row->Calculate32BitHDR(row.choices, &files); });
        if (!result.bitmap) {
            ModelProgress::AddMessage(BatchOutput::kProgressCategory, Tr("Zu wenig Arbeitsspeicher"),
                                      ModelProgress::kError);
            finished.failure = Tr("Zu wenig Arbeitsspeicher");
            return;
        }
    } else {
        // The shared result buffer is the next row's as soon as the lock
        // goes: the writer gets a copy, made while the lock is held.
        result.buffer = CalculateLocked([&]() -> unsigned short * {
            const unsigned short *shared = row.row->CalculateResult(row.choices, &finished.failure, &files);
            const CExposureSeries *series = row.row->Series();
            if (!shared || !series)
                return nullptr;
            const size_t values = size_t(qMax(series->m_iWidth, 0)) * size_t(qMax(series->m_iHeight, 0)) * 3;
            finished.buffer = pipeline.TakeBuffer(values);
            if (!finished.buffer) {
                finished.failure = Tr("Zu wenig Arbeitsspeicher");
                return nullptr;
            }
            MP_CopyMemory(finished.buffer, shared, values * sizeof(unsigned short));
            return finished.buffer;
        });
        // Without a result the row has said why in the progress window; the
        // list at the end names it too.
        if (!result.buffer)
            return;
    }
    // The row waits for the writer with its result and its pictures'
    // metadata only, so that the rows in flight stay within the memory a
    // run may take.
    row.row->ReleaseFullSizePictures();
    if (const CExposureSeries *series = row.row->Series()) {
        result.width = series->m_iWidth;
        result.height = series->m_iHeight;
        result.master = MasterOf(series);
    }
    // A float TIFF holds the photo's camera data too (the other float
    // formats keep none).
    if (result.bitmap && result.master)
        SetCameraTags(result.bitmap, CameraDataOf(*result.master));
}

bool OrvBatchProcessThread::FinishRow(SFinishedRow &finished, const std::function<bool()> &turn, int total,
                                      double runStart)
{
    if (finished.checked && (finished.result.buffer || finished.result.bitmap)) {
        if (!Save(m_Job.rows.at(finished.index).choices.title, finished.result, turn))
            return false;
    } else if (!turn()) {
        return false;
    }
    if (finished.checked) {
        if (!finished.result.buffer && !finished.result.bitmap)
            NotSaved(m_Job.rows.at(finished.index).choices.title + m_Job.fileEnding, finished.failure);
        const int done = ++m_iDone;
        const double elapsed = MP_UI_CalcTimeDifference(runStart);
        const double remaining = elapsed * double(total - done) / double(done);
        ModelProgress::AddMessage(BatchOutput::kProgressCategory, BatchOutput::ProgressText(done, total, remaining),
                                  ModelProgress::kWarning);
    }
    emit removeBatchExposure(quint32(finished.index));
    const int count = int(m_Job.rows.size());
    ModelProgress::AddProgress(BatchOutput::kProgressCategory, 1.0f - float(finished.index) / float(count));
    return true;
}

bool OrvBatchProcessThread::Save(const QString &title, SResult &result, const std::function<bool()> &turn)
{
    const QString &folder = m_Job.targetFolder;
    const QString &ending = m_Job.fileEnding;
    QString expected;
    bool named = false;
    result.turn = [&] {
        if (!turn())
            return false;
        if (!named) {
            // The name the file is most likely to get, once every earlier
            // row has taken its own; the commit takes the next free one
            // should it be taken by then.
            named = true;
            expected = BatchOutput::FreePath(folder, title, ending);
            ModelProgress::AddMessage(BatchOutput::kProgressCategory,
                                      Tr("Speichere") + QLatin1Char(' ') + QFileInfo(expected).fileName(),
                                      ModelProgress::kNormal);
        }
        return true;
    };
    // A writer that saves alone has its turn before it starts.
    if (m_Job.concurrentSaves <= 1 && !result.turn())
        return false;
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
    // A save that failed before its turn reports in its turn; one whose turn
    // never came staged nothing.
    if (!result.turn())
        return false;
    if (ok) {
        m_listSaved << committed;
        return true;
    }
    if (!commitError.isEmpty())
        error = commitError;
    const QString name =
        QFileInfo(expected.isEmpty() ? folder + QLatin1Char('/') + title + ending : expected).fileName();
    const QString entry = name + (error.isEmpty() ? QString() : QStringLiteral(": ") + error);
    m_listFailed << entry;
    ModelProgress::AddMessage(BatchOutput::kProgressCategory, Tr("Speichern fehlgeschlagen") + QLatin1Char(' ') + entry,
                              ModelProgress::kError);
    return true;
}

void OrvBatchProcessThread::NotSaved(const QString &name, const QString &reason)
{
    m_listFailed << name + QStringLiteral(": ") + reason;
}
