#pragma once
// Reads or checks a list of image files in parallel, one thread per file, at
// most as many at a time as the machine has cores.
//
// Checking tells whether a file is an image at all (the result is the check
// marker); loading produces a FreeImage bitmap, turned upright by its EXIF
// orientation when the settings ask for it, and for a camera RAW file the
// average luminance of its embedded preview. Every file is outside input: a
// file that is no image, is damaged, or declares more pixels than it can hold
// or than a series can take gives a null result and an error message, never
// a crash, an endless read or a huge allocation.

#include "helper/handoverthread.h"
#include "model/rawloadsettings.h"

#include <QtCore/QString>
#include <QtCore/QVector>

#include <atomic>
#include <functional>

struct FIBITMAP;

// The result of a file queued for checking that is a readable image. It is
// not a bitmap: callers compare with it and never use it as one.
inline FIBITMAP *const kImageCheckMarker = reinterpret_cast<FIBITMAP *>(1);

class CLoadThread : public CHandOverThread
{
public:
    CLoadThread(const QString &path, bool load, const SRawLoadSettings &settings = RawLoadSettings());
    ~CLoadThread() override;

    // Replaces the settings snapshot; only before the thread starts.
    void SetSettings(const SRawLoadSettings &settings) { m_Settings = settings; }
    // Called from the thread whenever its read has come a hundredth further;
    // only before the thread starts.
    void SetReadObserver(std::function<void()> observer) { m_ReadObserver = std::move(observer); }
    // The share of its file the thread has read, 0 to 1 (0 for small files).
    float ReadShare() const { return m_fReadShare.load(); }

    QString m_sFilePath;
    bool m_bLoad;
    FIBITMAP *m_pBitmap = nullptr;
    float m_fPreviewLuminance = -1.0f;

protected:
    void Work() override;

private:
    SRawLoadSettings m_Settings;
    std::function<void()> m_ReadObserver;
    std::atomic<float> m_fReadShare{0.0f};
};

class CImageLoader
{
public:
    CImageLoader();
    ~CImageLoader();
    CImageLoader(const CImageLoader &) = delete;
    CImageLoader &operator=(const CImageLoader &) = delete;

    void Enqueue(const QString &path, bool load);
    // Runs every queued file in batches of m_iMaxThreads, appends the results
    // in queue order and deletes the threads. The settings are taken once,
    // here, on the calling thread.
    void Load();
    bool AllFinished() const;
    bool HasNext() const;
    // Posts the share of the queue done: finished threads count whole,
    // running ones by the share of their file read (a large picture takes
    // seconds to decode).
    void UpdateProgressBar();
    void DestroyThreads();

    int m_iMaxThreads;
    QVector<CLoadThread *> m_vecThreads;
    QVector<FIBITMAP *> m_vecBitmaps;
    QVector<float> m_vecLuminances;

private:
    float DoneShare() const;
    // From a loading thread whose read has come further.
    void PostReadProgress();

    // The largest share posted during the running Load.
    std::atomic<float> m_fPostedShare{0.0f};
};
