#pragma once
// One row of the batch without its widgets: the series of the row's
// pictures, the files it remembers for the run, and the calculations on
// them (the preview-size post-processing, the full-size load and result).
// The row widget (orvbatchexposurewidget.h) shows a row object and forwards
// to it; the batch run's threads hold row objects, never widgets, so a row
// is loaded and computed on any thread.
//
// The full-size load comes in two steps, so that a run reads the next rows
// while the engine computes one: DecodeFiles reads and decodes the files
// (no engine work, any thread, several rows at once), CalculateResult or
// Calculate32BitHDR builds the series from them and computes (engine work,
// one row at a time).

#include "app/operatordock/operatorsnapshot.h"
#include "model/exposureseries.h"

#include <QtCore/QString>
#include <QtCore/QVector>

#include <memory>

class CExposure;
class CExposureBatch;
class CPostProcessing;
struct FIBITMAP;

// What a row's full-size calculation takes of the window and its docks,
// copied on the GUI thread before the batch run starts: the row's title, the
// fusion operator with its values, and a copy of the chosen post-processing
// preset of its own (the presets dock's tiles keep computing on theirs).
struct SBatchRowChoices
{
    QString title;
    SOperatorSnapshot fusion;
    std::shared_ptr<const CPostProcessing> preset;
};

// A row's files read and decoded at full size, in the row's order: each
// entry with its path and its bitmap (null for a file that gave none). The
// bitmaps are owned here until a calculation takes them; those it does not
// take go with the object.
class CBatchRowFiles
{
public:
    CBatchRowFiles() = default;
    explicit CBatchRowFiles(QVector<SExposure> entries)
        : m_vecEntries(std::move(entries))
    {
    }
    ~CBatchRowFiles();
    CBatchRowFiles(CBatchRowFiles &&other) noexcept;
    CBatchRowFiles &operator=(CBatchRowFiles &&other) noexcept;
    CBatchRowFiles(const CBatchRowFiles &) = delete;
    CBatchRowFiles &operator=(const CBatchRowFiles &) = delete;

    QVector<SExposure> &Entries() { return m_vecEntries; }
    const QVector<SExposure> &Entries() const { return m_vecEntries; }
    // The decoded pixels held, in bytes (what a run keeps ahead of the
    // engine).
    qint64 Bytes() const;
    void Release();

private:
    QVector<SExposure> m_vecEntries;
};

class CBatchRow
{
public:
    // A row with a new, empty series of its own (not the document's).
    CBatchRow();
    ~CBatchRow();
    CBatchRow(const CBatchRow &) = delete;
    CBatchRow &operator=(const CBatchRow &) = delete;

    // The row's series, owned; null after DeleteSeries.
    CExposureSeries *Series() const { return m_pExposureSeries.get(); }
    qsizetype PictureCount() const;

    // Takes the picture when the series does (true: its picture count grew);
    // otherwise the caller keeps it.
    bool AddExposure(CExposureBatch *exposure);
    // Takes picture index out of the series; returns it when it was not
    // deleted, else null (also for an index outside the series).
    CExposure *RemoveExposure(qsizetype index, bool deletePicture);
    void DeleteSeries();
    float CalculateMatch(CExposureBatch *exposure);

    // Runs preset over the series' picture of the size asked for into the
    // post-processing's shared buffer of that size.
    void RunPostProcessing(CPostProcessing &preset, bool preview);

    // The paths of the series' pictures, in series order, for the run.
    void RememberFilePaths();
    const QVector<SExposure> &FilePaths() const { return m_vecFilePaths; }

    // The remembered files read and decoded at full size, as the series'
    // own load reads them; no engine work.
    CBatchRowFiles DecodeFiles() const;

    // The full-size post-processed result (the shared result buffer of the
    // post-processing) or null; the 32-bit fusion as a float bitmap the
    // caller owns, or null. Any thread: they read no control, only the
    // choices given and the files remembered, or those decoded already when
    // files is given (its bitmaps are taken). The caller switches the
    // options' preview flag off first. A result that an operator of the
    // preset failed to compute is no result: null, with the reason in
    // failure (which names the operator).
    unsigned short *CalculateResult(const SBatchRowChoices &choices, QString *failure = nullptr,
                                    CBatchRowFiles *files = nullptr);
    FIBITMAP *Calculate32BitHDR(const SBatchRowChoices &choices, CBatchRowFiles *files = nullptr);

    // Frees the full-size pictures and weight maps of the series once its
    // result is out of them; the pictures' previews and metadata (paths,
    // camera data) stay. A finished row waits for the writer with only what
    // the writer reads.
    void ReleaseFullSizePictures();

private:
    // The full-size series made again from the files with the operator
    // chosen; false when nothing loaded.
    bool LoadFullSizeSeries(const SBatchRowChoices &choices, CBatchRowFiles *files);

    std::unique_ptr<CExposureSeries> m_pExposureSeries;
    QVector<SExposure> m_vecFilePaths;
};
