#pragma once
// The batch run's worker: computes every checked row at full size, one after
// another from the last row to the first, and saves each result into the
// target folder under a name no file takes (orvbatchoutput.h).
//
// Everything the run needs of the window is taken on the GUI thread before
// the thread starts (SJob): the target folder, the format and the ending its
// files are written under, the HDR mode, the rows with their checked state,
// titles, fusion operator and a copy of the post-processing preset, and the
// writer with the save options of that moment. The thread reads no control;
// it calls the rows' full-size calculations, which work on the series each
// row owns, and reports through the progress facility and the queued signal
// removeBatchExposure, sent once it is done with a row.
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
    };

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
    void ProcessRow(const SRow &row);
    // The one save step of a computed result.
    void Save(const QString &title, SResult &result);
    void NotSaved(const QString &name, const QString &reason);

    SJob m_Job;
    std::shared_ptr<std::atomic<bool>> m_pCancelRequested;
    QStringList m_listSaved;
    QStringList m_listFailed;
    int m_iDone = 0;
};
