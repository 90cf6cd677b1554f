#pragma once
// The batch run's worker: computes every checked row at full size, one after
// another from the last row to the first, and saves each result into the
// target folder under a reserved name (orvbatchoutput.h).
//
// Everything the run needs of the window is taken on the GUI thread before
// the thread starts (SJob): the target folder, the extension, the HDR mode,
// the rows with their checked state, titles, fusion operator and a copy of
// the post-processing preset, and the writers with the save options of that
// moment. The thread reads no control; it calls the rows' full-size
// calculations, which work on the series each row owns, and reports through
// the progress facility and the queued signal removeBatchExposure, sent once
// it is done with a row.

#include "app/batch/orvbatchexposurewidget.h"
#include "helper/handoverthread.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVector>

#include <atomic>
#include <functional>
#include <memory>

struct FIBITMAP;
class CExposure;

class OrvBatchProcessThread : public CHandOverThread
{
    Q_OBJECT

public:
    // The writers (called on the process thread, so they read no control):
    // true when the file was written, else false with the reason. saveImage
    // gets an interleaved 16-bit RGB result and the row's master picture
    // (its file's metadata and its camera data go into the output; null
    // without one), saveFloat a float RGB bitmap it does not release.
    using SaveImage = std::function<bool(const QString &path, unsigned short *buffer, int width, int height,
                                         const CExposure *master, QString *error)>;
    using SaveFloat = std::function<bool(const QString &path, int width, int height, FIBITMAP *bitmap,
                                         QString *error)>;

    struct SRow
    {
        OrvBatchExposureWidget *row = nullptr;
        bool checked = false;
        SBatchRowChoices choices;
    };
    struct SJob
    {
        QString targetFolder;
        QString extension;
        int hdrMode = 0;
        QVector<SRow> rows;
        SaveImage saveImage;
        SaveFloat saveFloat;
    };

    OrvBatchProcessThread(SJob job, std::shared_ptr<std::atomic<bool>> cancelRequested);
    ~OrvBatchProcessThread() override;

    // After the run (wait() returned): the files written and the files that
    // failed, each failure with its reason.
    const QStringList &SavedFiles() const { return m_listSaved; }
    const QStringList &FailedFiles() const { return m_listFailed; }

signals:
    void removeBatchExposure(quint32 index);

protected:
    void Work() override;

private:
    void ProcessRow(const SRow &row);
    void Saved(const QString &path, bool ok, const QString &error);
    void NotSaved(const QString &name, const QString &reason);

    SJob m_Job;
    std::shared_ptr<std::atomic<bool>> m_pCancelRequested;
    QStringList m_listSaved;
    QStringList m_listFailed;
};
