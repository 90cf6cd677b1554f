#pragma once
// The batch run's worker: computes every checked row at full size, from the
// last row to the first, and saves each result into the target folder under
// a name no file takes (orvbatchoutput.h).
//
// Everything the run needs of the window is taken on the GUI thread before
// the thread starts (SJob): the target folder, the format and the ending its
// files are written under, the HDR mode, the rows (their row objects, never
// their widgets) with their checked state, titles, fusion operator and a
// copy of the post-processing preset, and the writer with the save options of
// that moment. The thread reads no control and reports through the progress
// facility and the queued signal removeBatchExposure, sent once it is done
// with a row.
//
// The run is a small pipeline, so that reading and writing files, which use
// one core each, overlap the engine, which uses them all: reader threads
// read and decode the files of the next rows (at most kDecodedAhead rows
// ahead of the engine), this thread computes one row at a time under the
// engine lock as before, and writer threads save the finished results (at
// most kResultsWaiting + 1 of them wait or are saved at once). Several
// writers work at once only where the save takes its turn
// (SBatchResult::turn) before it stages anything; the turns go in row order, and each row is named, committed,
// listed and reported in its turn. The rows are computed, saved, named and
// listed in the same order as one after the other, so every file and every
// list comes out as it did. A cancel takes effect where it did: the row whose
// turn it is is finished, and no later row reaches the disk; what was read,
// computed or encoded ahead of it is dropped.
//
// A 16-bit result and a 32-bit one go through the same save step (Save):
// the name, the message, the writer with the commit that never replaces a
// file, the lists of files saved and not saved.

#include "app/batch/orvbatchrow.h"
#include "helper/handoverthread.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <atomic>
#include <functional>
#include <memory>

struct FIBITMAP;
class CExposure;

// One row's finished result as the save step hands it to the writer: the
// 16-bit picture (HDR mode 0) or the float bitmap (HDR mode 1; the writer
// does not release it), its size, the row's master picture (its file's
// metadata and its camera data go into the output; null without one), the
// path whose ending names the format (the target folder, the title and the
// format's extension), and the commit that moves the finished staged file
// to its name.
struct SBatchResult
{
    QString formatPath;
    int width = 0;
    int height = 0;
    unsigned short *buffer = nullptr;
    FIBITMAP *bitmap = nullptr;
    const CExposure *master = nullptr;
    std::function<bool(const QString &staged, const QString &target)> commit;
    // Waits until every earlier row is done, then names the row's file in
    // the progress window. A writer that saves beside others
    // (SJob::concurrentSaves above one) calls it once it has done what it
    // can without the disk and stages nothing when it says false: the run
    // stopped before this row. Called again, it gives the same answer.
    std::function<bool()> turn;
};

class OrvBatchProcessThread : public CHandOverThread
{
    Q_OBJECT

public:
    using SResult = SBatchResult;
    // The writer, called on the process thread, so it reads no control:
    // true when the file was written and committed, else false with the
    // reason when it has one.
    using SaveResult = std::function<bool(const SResult &result, QString *error)>;

    struct SRow
    {
        std::shared_ptr<CBatchRow> row;
        bool checked = false;
        SBatchRowChoices choices;
    };
    struct SJob
    {
        QString targetFolder;
        // The format's extension (the format list's data, ".tif32") and the
        // ending its files are written under (".tif").
        QString extension;
        QString fileEnding;
        int hdrMode = 0;
        QVector<SRow> rows;
        SaveResult saveResult;
        // How many results are saved at once; above one, saveResult must
        // take the result's turn before it stages anything.
        int concurrentSaves = 1;
    };

    // Rows decoded ahead of the one the engine computes, and computed rows
    // waiting for a writer beyond one being saved (with several writers,
    // the rows being saved count too): with the rows in work of each stage,
    // at most kDecodedAhead + 1 + kResultsWaiting + 1 photos are in memory
    // at once.
    static constexpr int kReaders = 2;
    static constexpr int kDecodedAhead = 2;
    static constexpr int kResultsWaiting = 2;
    // Results a writer that takes its turn saves at once: their encoders
    // overlap, while names, lists and notices still come in row order.
    static constexpr int kConcurrentSaves = 3;

    OrvBatchProcessThread(SJob job, std::shared_ptr<std::atomic<bool>> cancelRequested);
    ~OrvBatchProcessThread() override;

    // After the run (wait() returned): the files written and the files that
    // failed, each failure with its reason.
    const QStringList &SavedFiles() const { return m_listSaved; }
    const QStringList &FailedFiles() const { return m_listFailed; }
    // The checked rows handled, saved or not (fewer than checked after a
    // cancel).
    int RowsDone() const { return m_iDone; }

signals:
    void removeBatchExposure(quint32 index);

protected:
    void Work() override;

private:
    struct SFinishedRow;
    class CPipeline;

    // The engine's part of a checked row: the series from the decoded files,
    // the result computed and, for a 16-bit result, copied out of the
    // post-processing's shared buffer into buffer.
    void ComputeRow(const SRow &row, CBatchRowFiles &files, SFinishedRow &finished, CPipeline &pipeline);
    // The writer's part of a row: the save (or the note why there is none),
    // the count and the row's notice to the window, all of it but the save's
    // work without the disk in the row's turn; false when the run stopped
    // before it (the row is dropped).
    bool FinishRow(SFinishedRow &finished, const std::function<bool()> &turn, int total, double runStart);
    // The one save step of a computed result; false as FinishRow.
    bool Save(const QString &title, SResult &result, const std::function<bool()> &turn);
    void NotSaved(const QString &name, const QString &reason);

    SJob m_Job;
    std::shared_ptr<std::atomic<bool>> m_pCancelRequested;
    QStringList m_listSaved;
    QStringList m_listFailed;
    int m_iDone = 0;
};
