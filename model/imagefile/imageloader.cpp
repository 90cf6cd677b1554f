#include "model/imagefile/imageloader.h"

#include "model/exposure.h"
#include "model/imagefile/imagefile.h"
#include "model/modelprogress.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

CLoadThread::CLoadThread(const QString &path, bool load, const SRawLoadSettings &settings)
    : m_sFilePath(path), m_bLoad(load), m_Settings(settings)
{
}

CLoadThread::~CLoadThread()
{
    // A thread is deleted only after it ended; waiting here keeps a loader
    // destroyed early (an exception in its caller) from deleting a running one.
    wait();
}

void CLoadThread::Work()
{
    EImageFileCheck check = EImageFileCheck::eOk;
    if (!m_bLoad) {
        const int format = ImageFileFormat(m_sFilePath);
        check = format < 0 ? UnreadableFileCheck(m_sFilePath) : CheckImageFile(m_sFilePath, format);
        if (check == EImageFileCheck::eOk)
            m_pBitmap = kImageCheckMarker;
    } else {
        float luminance = -1.0f;
        const ImageReadProgress progress = [this](float share) {
            m_fReadShare.store(share);
            if (m_ReadObserver)
                m_ReadObserver();
        };
        FIBITMAP *bitmap = LoadImageFile(m_sFilePath, &luminance, &check, progress);
        m_fPreviewLuminance = luminance;
        m_pBitmap = RotateFreeImageByExifOrientation(bitmap, m_Settings.orientation);
        // A file that passed the header check and still gave no picture is
        // damaged past its header; the user learns which one.
        if (!bitmap && check == EImageFileCheck::eOk)
            check = EImageFileCheck::eDamaged;
    }
    if (check != EImageFileCheck::eOk) {
        const QString message = CExposure::ExtractFileName(m_sFilePath) + ": " + ImageFileCheckMessage(check);
        // Also for the log: the progress window is gone once it was clicked.
        std::printf("%s\n", message.toUtf8().constData());
        std::fflush(stdout);
        ModelProgress::AddMessage(1, message, ModelProgress::kError);
    }
}

CImageLoader::CImageLoader() : m_iMaxThreads(QThread::idealThreadCount()) {}

CImageLoader::~CImageLoader()
{
    DestroyThreads();
    m_vecBitmaps.clear();
    m_vecLuminances.clear();
}

void CImageLoader::Enqueue(const QString &path, bool load)
{
    m_vecThreads.append(new CLoadThread(path, load, RawLoadSettings()));
}

void CImageLoader::Load()
{
    ModelProgress::OpenCategory(1, false);
    ModelProgress::AddMessage(1, QCoreApplication::translate("CImageLoader", "Ladevorgang"), ModelProgress::kNormal);
    ModelProgress::SetTitle(QCoreApplication::translate("ProgressWindowTitle", "Bilder laden"));

    // One snapshot for the whole list, so that every file of one load sees
    // the same settings.
    const SRawLoadSettings settings = RawLoadSettings();
    m_fPostedShare.store(0.0f);
    for (CLoadThread *thread : m_vecThreads)
        if (thread && !thread->isRunning() && !thread->isFinished()) {
            thread->SetSettings(settings);
            thread->SetReadObserver([this] { PostReadProgress(); });
        }

    QVector<CLoadThread *> batch;
    while (!AllFinished()) {
        batch.clear();
        for (CLoadThread *thread : m_vecThreads) {
            if (m_iMaxThreads > 0 && batch.size() >= m_iMaxThreads)
                break;
            if (!thread || thread->isRunning() || thread->isFinished())
                continue;
            const QString action = thread->m_bLoad ? QCoreApplication::translate("CImageLoader", "Lade Bild")
                                                   : QCoreApplication::translate("CImageLoader", "Prüfe Datei");
            ModelProgress::AddMessage(1, action + ": " + CExposure::ExtractFileName(thread->m_sFilePath),
                                      ModelProgress::kNormal);
            thread->start(QThread::InheritPriority);
            batch.append(thread);
        }
        // The whole batch ends before the next one starts. Every started
        // thread is waited for, even one that has ended already, so that each
        // posts its share of the progress exactly once.
        bool anyEnded = false;
        for (CLoadThread *thread : batch) {
            thread->wait();
            anyEnded = anyEnded || thread->isFinished();
            UpdateProgressBar();
        }
        // When the system refuses new threads, the files left give null
        // results instead of an endless retry.
        if (!anyEnded)
            break;
    }

    for (CLoadThread *thread : m_vecThreads) {
        m_vecBitmaps.append(thread ? thread->m_pBitmap : nullptr);
        m_vecLuminances.append(thread ? thread->m_fPreviewLuminance : -1.0f);
    }
    DestroyThreads();
}

bool CImageLoader::AllFinished() const
{
    for (const CLoadThread *thread : m_vecThreads)
        if (thread && !thread->isFinished())
            return false;
    return true;
}

bool CImageLoader::HasNext() const
{
    for (const CLoadThread *thread : m_vecThreads)
        if (thread && !thread->isRunning() && !thread->isFinished())
            return true;
    return false;
}

void CImageLoader::UpdateProgressBar()
{
    if (m_vecThreads.isEmpty())
        return;
    const float share = DoneShare();
    float posted = m_fPostedShare.load();
    while (share > posted && !m_fPostedShare.compare_exchange_weak(posted, share)) {
    }
    ModelProgress::AddProgress(1, share);
}

float CImageLoader::DoneShare() const
{
    // The read is most of a decode, not all of it: a running thread stays
    // below its whole share until it has ended.
    constexpr float kReadWeight = 0.9f;
    float done = 0.0f;
    for (const CLoadThread *thread : m_vecThreads) {
        if (!thread || thread->isFinished())
            done += 1.0f;
        else if (thread->isRunning())
            done += kReadWeight * thread->ReadShare();
    }
    return done / static_cast<float>(m_vecThreads.size());
}

void CImageLoader::PostReadProgress()
{
    // Several threads read at once: only a share above every one posted so
    // far goes out, so the bar does not step back.
    const float share = DoneShare();
    float posted = m_fPostedShare.load();
    do {
        if (share <= posted)
            return;
    } while (!m_fPostedShare.compare_exchange_weak(posted, share));
    ModelProgress::AddProgress(1, share);
}

void CImageLoader::DestroyThreads()
{
    qDeleteAll(m_vecThreads);
    m_vecThreads.clear();
}
