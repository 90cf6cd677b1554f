/*
 * Does the batch window's file work off the GUI thread: a walk collects the paths, a load turns
 * one path into a bitmap or a reason for failure, and a third thread paces the preview requests.
 * Walk and load leave their results in the thread object to be read after the end, while preview
 * requests go out as signals. Stopping is cooperative, through a shared counter for the walk and a
 * flag for the previews.
 */
#include "app/batch/orvbatchloadthread.h"

#include "app/batch/orvbatchscan.h"
#include "model/imagefile/freeimagemessages.h"
#include "model/imagefile/imagefile_progress.h"

#include <FreeImage.h>

#include <algorithm>

int BatchJpegRequestedSize(qint64 width, qint64 height)
{
    const qint64 shorter = std::min(width, height);
    const qint64 longer = std::max(width, height);
    if (shorter <= 0)
        return 0;
    // The longer side that keeps the shorter one at the series' 500 pixels.
    const qint64 keepsShorter = (longer * kBatchMinimumSide + shorter - 1) / shorter;
    // 6000 x 4000 needs 750 to keep the shorter side at 500, so 1000 wins; a 12000 x 3000 panorama
    // needs 2000. The cap is there because the caller shifts the value into the upper 16 bits of
    // the load flags.
    return int(std::min<qint64>(std::max<qint64>(kBatchJpegSide, keepsShorter), 0xFFFF));
}

FIBITMAP *LoadBatchBitmap(const QString &path, bool rotate, EImageFileCheck *check)
{
    auto fail = [check](EImageFileCheck reason) -> FIBITMAP * {
        if (check)
            *check = reason;
        return nullptr;
    };
    if (check)
        *check = EImageFileCheck::eOk;
    const int format = ImageFileFormat(path);
    if (format < 0)
        return fail(EImageFileCheck::eNotAnImage);
    if (const EImageFileCheck header = CheckImageFile(path, format); header != EImageFileCheck::eOk)
        return fail(header);

    const auto fif = static_cast<FREE_IMAGE_FORMAT>(format);
    // The declared size, before any pixel is decoded. A RAW file's header
    // names the sensor, which is what its decoder would allocate without a
    // preview.
    qint64 width = 0;
    qint64 height = 0;
    // A format without header-only loading skips the pixel limit here and leaves both sides at 0.
    if (FreeImage_FIFSupportsNoPixels(fif)) {
        FIBITMAP *header = LoadFreeImageFile(format, path, FIF_LOAD_NOPIXELS, {});
        if (!header)
            return fail(EImageFileCheck::eDamaged);
        width = FreeImage_GetWidth(header);
        height = FreeImage_GetHeight(header);
        FreeImage_Unload(header);
        if (width * height > BatchScan::kMaxBatchPixels)
            return fail(EImageFileCheck::eTooLarge);
    }

    int flags = 0;
    if (fif == FIF_JPEG)
        flags = JPEG_FAST | (BatchJpegRequestedSize(width, height) << 16);
    else if (fif == FIF_RAW)
        flags = RAW_PREVIEW;
    FIBITMAP *bitmap = nullptr;
    {
        const CFreeImageMessages messages;
        bitmap = LoadFreeImageFile(format, path, flags, {});
        // FreeImage can report damage and still return a bitmap, which has to be unloaded before
        // failing.
        if (messages.Failed()) {
            if (bitmap)
                FreeImage_Unload(bitmap);
            return fail(EImageFileCheck::eDamaged);
        }
    }
    if (!bitmap)
        return fail(EImageFileCheck::eDamaged);
    // The RAW decoder hands its preview back upright and keeps the tag: a
    // second turn would lay portrait pictures on their side.
    if (fif != FIF_RAW)
        bitmap = RotateFreeImageByExifOrientation(bitmap, rotate);
    return bitmap;
}

OrvBatchLoadThread::~OrvBatchLoadThread()
{
    // Work may still be writing m_pBitmap; freeing before it ends would race with it or leak the
    // picture.
    wait();
    FreeBitmap();
}

void OrvBatchLoadThread::FreeBitmap()
{
    if (m_pBitmap)
        FreeImage_Unload(m_pBitmap);
    m_pBitmap = nullptr;
}

void OrvBatchLoadThread::Work()
{
    m_pBitmap = LoadBatchBitmap(m_strFilePath, m_bRotate, &m_eCheck);
}

// The start value is read through the member, since the argument has been moved from. This relies
// on m_pGeneration being declared before m_uiGeneration.
OrvBatchScanThread::OrvBatchScanThread(const QString &folder, bool recursive,
                                       std::shared_ptr<std::atomic<unsigned int>> generation)
    : m_strFolder(folder), m_bRecursive(recursive), m_pGeneration(std::move(generation)),
      m_uiGeneration(m_pGeneration->load())
{
}

void OrvBatchScanThread::Work()
{
    const std::optional<QStringList> files = BatchScan::ListFiles(
        m_strFolder, m_bRecursive, [this] { return m_pGeneration->load() != m_uiGeneration; });
    // An empty folder counts as completed with an empty list; a missing list means the walk was
    // cut short.
    m_bCompleted = files.has_value();
    if (files)
        m_listFiles = *files;
}

OrvBatchPreviewsThread::OrvBatchPreviewsThread(unsigned int count, unsigned int runId)
    : m_uiCount(count), m_uiRunId(runId)
{
}

void OrvBatchPreviewsThread::Work()
{
    for (unsigned int i = 0; i < m_uiCount; ++i) {
        if (m_bStop.load())
            return;
        emit calculatePreview(i, m_uiRunId);
        // The result is ignored: answer or timeout, the loop goes on. Stop sets its flag before
        // releasing, so a woken wait finds it on the next pass.
        m_Answered.tryAcquire(1, kAnswerWaitMs);
    }
}
