#pragma once
// The worker threads of the batch window: one load thread per picture file,
// the walk over the source folder, and the thread that asks for one preview
// per row. None of them touches a widget; each hands its result back through
// its finished() or its signal, which arrive queued in the GUI thread.

#include "helper/handoverthread.h"
#include "model/imagefile/imagefile.h"

#include <QtCore/QSemaphore>
#include <QtCore/QStringList>
#include <QtCore/QThread>

#include <atomic>
#include <memory>

struct FIBITMAP;

// The rows work on preview-size pictures (0.1 MP): a JPEG is decoded
// reduced, in libjpeg's steps of 1/2, 1/4 and 1/8, down to the smallest size
// whose longer side is at least kBatchJpegSide and whose shorter side keeps
// the kBatchMinimumSide pixels a series needs.
constexpr qint64 kBatchJpegSide = 1000;
constexpr qint64 kBatchMinimumSide = 500;
// The requested longer side handed to FreeImage's JPEG reader for a picture
// of width x height (0: the whole picture).
int BatchJpegRequestedSize(qint64 width, qint64 height);

// Loads a picture the way the batch reads files: the model's format and
// header checks first, then a file announcing more than
// BatchScan::kMaxBatchPixels pixels is refused (eTooLarge) before any pixel
// is decoded; JPEG files decode in FreeImage's fast mode, reduced as above,
// and camera RAW files give their embedded preview; damage FreeImage reports
// while it reads fails the load (eDamaged). The picture is turned by its EXIF
// orientation when rotate is set, except a RAW preview, which the decoder
// returns upright already. Null on failure, with the reason in check.
FIBITMAP *LoadBatchBitmap(const QString &path, bool rotate, EImageFileCheck *check);

class OrvBatchLoadThread : public CHandOverThread
{
    Q_OBJECT

public:
    OrvBatchLoadThread() = default;
    ~OrvBatchLoadThread() override;

    // Unloads the picture the thread still holds.
    void FreeBitmap();

    QString m_strFilePath;
    FIBITMAP *m_pBitmap = nullptr;
    float m_fLuminanceHint = -1.0f;
    // Taken on the GUI thread before the start: the automatic rotation of
    // the RAW development settings.
    bool m_bRotate = false;
    // Why the file gave no picture (eOk when it gave one, or FreeImage failed
    // without a word).
    EImageFileCheck m_eCheck = EImageFileCheck::eOk;
    // Set by the window once it took the thread's result.
    bool m_bHandled = false;

protected:
    void Work() override;
};

// The walk over the source folder (BatchScan::ListFiles) off the GUI thread.
// A newer walk of the window raises the shared generation; an older walk
// sees it and ends without a list.
class OrvBatchScanThread : public CHandOverThread
{
    Q_OBJECT

public:
    OrvBatchScanThread(const QString &folder, bool recursive, std::shared_ptr<std::atomic<unsigned int>> generation);

    unsigned int Generation() const { return m_uiGeneration; }
    // False when a newer walk ended this one early.
    bool Completed() const { return m_bCompleted; }
    const QStringList &Files() const { return m_listFiles; }

protected:
    void Work() override;

private:
    const QString m_strFolder;
    const bool m_bRecursive;
    const std::shared_ptr<std::atomic<unsigned int>> m_pGeneration;
    const unsigned int m_uiGeneration;
    bool m_bCompleted = false;
    QStringList m_listFiles;
};

// Emits one request per row, in row order, and does no image work itself.
class OrvBatchPreviewsThread : public CHandOverThread
{
    Q_OBJECT

public:
    // runId tells the requests and the end notice of this run from those of
    // a run stopped before, which may still wait in the GUI thread's queue.
    OrvBatchPreviewsThread(unsigned int count, unsigned int runId);

    unsigned int RunId() const { return m_uiRunId; }

    // The window has carried out a request: the next one is posted only
    // then, so that requests never pile up in the window's queue ahead of
    // the user's input (each is a row's whole computation). A window that
    // does not answer within kAnswerWaitMs (busy elsewhere, or waiting for
    // this thread) gets the next request anyway.
    void Answered() { m_Answered.release(); }
    // Ends the run at its next request; a wait for an answer ends at once.
    void Stop()
    {
        m_bStop.store(true);
        m_Answered.release();
    }

    static constexpr int kAnswerWaitMs = 100;

    const unsigned int m_uiCount;
    std::atomic<bool> m_bStop{false};

signals:
    void calculatePreview(quint32 index, quint32 runId);

protected:
    void Work() override;

private:
    const unsigned int m_uiRunId;
    QSemaphore m_Answered;
};
