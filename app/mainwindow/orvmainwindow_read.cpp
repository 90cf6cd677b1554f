// Reading image files outside the opening road, and writing and reading sets
// of buffer files.
//
// The file checks, the loading rules and the EXIF rotation are the image
// model's (model/imagefile/imagefile.h); the buffer files are the frame's
// (helper/helper_buffers.h). What this file adds is the window's side:
// the scaled readers with their progress window, and the result codes the
// callers report.

#include "app/mainwindow/orvmainwindow.h"

#include "helper/helper_buffers.h"
#include "app/frame/orvprogresswindow.h"
#include "model/exposure.h"
#include "model/imagefile/imagefile.h"
#include "model/rawloadsettings.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <new>

namespace {

std::atomic<OrvMainWindow::BitmapScaler> s_bitmapScaler{nullptr};

FIBITMAP *ScaleBitmap(FIBITMAP *bitmap, int width, int height)
{
    if (const OrvMainWindow::BitmapScaler scaler = s_bitmapScaler.load())
        return scaler(bitmap, width, height);
    return FreeImage_Rescale(bitmap, width, height, FILTER_CATMULLROM);
}

// Pixel types the model's RGB48 conversion knows; any other would leave its
// destination unwritten.
bool ConvertibleToRGB16(FIBITMAP *bitmap)
{
    switch (FreeImage_GetImageType(bitmap)) {
    case FIT_BITMAP:
    case FIT_UINT16:
    case FIT_FLOAT:
    case FIT_RGB16:
    case FIT_RGBA16:
    case FIT_RGBF:
    case FIT_RGBAF:
        return true;
    default:
        return false;
    }
}

// A target size the caller's buffer could really have: a series never
// holds more pixels, and FreeImage would be asked for a bitmap of that size.
bool TargetSizeFits(int width, int height)
{
    return static_cast<int64_t>(width) * static_cast<int64_t>(height) <= kMaxImagePixels;
}

// The progress window of one buffer read; ends with the read.
class CReadProgress
{
public:
    CReadProgress() : m_Thread(1, 0)
    {
        OrvProgressThread::OpenCategory(1, false);
        OrvProgressThread::SetTitle(ePROGRESS_TITLE_LOAD_IMAGE);
        Step(0.0f);
    }
    ~CReadProgress()
    {
        Step(1.0f);
        m_Thread.Quit();
    }
    CReadProgress(const CReadProgress &) = delete;
    CReadProgress &operator=(const CReadProgress &) = delete;

    static void Step(float progress) { OrvProgressThread::AddMessage(1, progress); }

private:
    OrvProgressThread m_Thread;
};

struct SBitmapUnloader
{
    void operator()(FIBITMAP *bitmap) const
    {
        if (bitmap)
            FreeImage_Unload(bitmap);
    }
};
using BitmapHandle = std::unique_ptr<FIBITMAP, SBitmapUnloader>;

// The buffer-file set of one save or load, filled from the five lists.
class CBufferFileSet : public Helper::CImageBufferIOBase
{
public:
    // The number of entries that name a buffer.
    int Fill(int count, const QString *paths, unsigned char *const *buffers, const int *widths, const int *heights,
             const int *bytesPerPixel)
    {
        int used = 0;
        for (int i = 0; i < count; ++i) {
            AddIOBuffer(paths[i], buffers[i], widths[i], heights[i], bytesPerPixel[i]);
            if (buffers[i])
                ++used;
        }
        return used;
    }
};

enum class EBufferFileDirection
{
    eSave,
    eLoad,
};

int RunBufferFiles(EBufferFileDirection direction, int count, const QString *paths, unsigned char *const *buffers,
                   const int *widths, const int *heights, const int *bytesPerPixel)
{
    std::cout << (direction == EBufferFileDirection::eSave ? "MT_SaveDataBuffer" : "MT_LoadDataBuffer")
              << std::flush;
    QElapsedTimer timer;
    timer.start();

    int result = 0;
    if (!paths || !buffers || !widths || !heights || !bytesPerPixel) {
        result = OrvMainWindow::MP_ZEROPOINTER;
    } else {
        CBufferFileSet set;
        // A set of only empty entries has nothing to write or read.
        if (count > 0 && set.Fill(count, paths, buffers, widths, heights, bytesPerPixel) > 0) {
            try {
                if (direction == EBufferFileDirection::eSave)
                    set.tSaveIOBuffer();
                else
                    set.tLoadIOBuffer();
            } catch (const Helper::CExceptionIOFailure &) {
                result = 1;
            } catch (const Helper::CExceptionInvalidParameter &) {
                result = 1;
            } catch (const std::bad_alloc &) {
                result = 1;
            }
        }
    }

    std::cout << " - Error:" << result << " - Time: " << timer.nsecsElapsed() / 1.0e6 << " ms" << std::endl;
    return result;
}

} // namespace

OrvMainWindow::BitmapScaler OrvMainWindow::SetBitmapScaler(BitmapScaler scaler)
{
    return s_bitmapScaler.exchange(scaler);
}

FIBITMAP *OrvMainWindow::LoadImageToFiBitmap(QString path, float *previewLuminance)
{
    return LoadImageToFiBitmap(path, previewLuminance, nullptr);
}

FIBITMAP *OrvMainWindow::LoadImageToFiBitmap(const QString &path, float *previewLuminance, QString *error)
{
    if (error)
        error->clear();
    EImageFileCheck check = EImageFileCheck::eOk;
    FIBITMAP *bitmap = LoadImageFile(path, previewLuminance, &check);
    // A RAW file whose preview could not be read has no luminance either,
    // and a file that gave no bitmap reports none: callers use the
    // luminance only together with the bitmap.
    if (previewLuminance && (std::isnan(*previewLuminance) || !bitmap))
        *previewLuminance = -1.0f;
    if (!bitmap && error)
        *error = check != EImageFileCheck::eOk
                     ? ImageFileCheckMessage(check)
                     : QCoreApplication::translate("OrvMainWindow", "Datei konnte nicht gelesen werden");
    return bitmap;
}

FIBITMAP *OrvMainWindow::RotateFreeImageByExifOrientation(FIBITMAP *bitmap)
{
    return ::RotateFreeImageByExifOrientation(bitmap, RawLoadSettings().orientation);
}

int OrvMainWindow::LoadImageToRGB48Buffer(const QString &path, int width, int height, unsigned short *target,
                                          int *sourceWidth, int *sourceHeight)
{
    if (!target)
        return MP_ZEROPOINTER;
    if (width < 1 || height < 1)
        return MP_NORESOLUTION;
    if (path.isEmpty())
        return MP_NOPATH;
    if (!TargetSizeFits(width, height))
        return MP_OUTOFMEMORY;

    CReadProgress progress;
    const BitmapHandle bitmap(LoadImageToFiBitmap(path, nullptr, nullptr));
    CReadProgress::Step(0.7f);
    if (!bitmap)
        return MP_OUTOFMEMORY;
    if (sourceWidth)
        *sourceWidth = static_cast<int>(FreeImage_GetWidth(bitmap.get()));
    if (sourceHeight)
        *sourceHeight = static_cast<int>(FreeImage_GetHeight(bitmap.get()));

    const BitmapHandle scaled(ScaleBitmap(bitmap.get(), width, height));
    CReadProgress::Step(0.9f);
    if (!scaled || FreeImage_GetWidth(scaled.get()) != static_cast<unsigned>(width) ||
        FreeImage_GetHeight(scaled.get()) != static_cast<unsigned>(height) || !ConvertibleToRGB16(scaled.get()))
        return MP_OUTOFMEMORY;
    CExposure::own_FreeImage_ConvertToRGB16(scaled.get(), target, false);
    CReadProgress::Step(0.99f);
    return MP_SUCCESS;
}

int OrvMainWindow::LoadImageToGrey16Buffer(const QString &path, int width, int height, unsigned short *target)
{
    if (!target)
        return MP_ZEROPOINTER;
    if (width < 1 || height < 1)
        return MP_NORESOLUTION;
    if (path.isEmpty())
        return MP_NOPATH;
    if (!TargetSizeFits(width, height))
        return MP_OUTOFMEMORY;

    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::unique_ptr<uint16_t[]> rgb(new (std::nothrow) uint16_t[pixels * 3]);

    CReadProgress progress;
    const BitmapHandle bitmap(LoadImageToFiBitmap(path, nullptr, nullptr));
    CReadProgress::Step(0.7f);
    if (!bitmap || !rgb)
        return MP_OUTOFMEMORY;

    const BitmapHandle scaled(ScaleBitmap(bitmap.get(), width, height));
    CReadProgress::Step(0.9f);
    if (!scaled || FreeImage_GetWidth(scaled.get()) != static_cast<unsigned>(width) ||
        FreeImage_GetHeight(scaled.get()) != static_cast<unsigned>(height) || !ConvertibleToRGB16(scaled.get()))
        return MP_OUTOFMEMORY;
    CExposure::own_FreeImage_ConvertToRGB16(scaled.get(), rgb.get(), false);
    CReadProgress::Step(0.97f);
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned sum = unsigned(rgb[3 * i]) + unsigned(rgb[3 * i + 1]) + unsigned(rgb[3 * i + 2]);
        target[i] = static_cast<unsigned short>(sum / 3);
    }
    CReadProgress::Step(0.99f);
    return MP_SUCCESS;
}

int OrvMainWindow::MT_SaveDataBuffer(int count, const QString *paths, unsigned char *const *buffers,
                                     const int *widths, const int *heights, const int *bytesPerPixel)
{
    return RunBufferFiles(EBufferFileDirection::eSave, count, paths, buffers, widths, heights, bytesPerPixel);
}

int OrvMainWindow::MT_LoadDataBuffer(int count, const QString *paths, unsigned char *const *buffers,
                                     const int *widths, const int *heights, const int *bytesPerPixel)
{
    return RunBufferFiles(EBufferFileDirection::eLoad, count, paths, buffers, widths, heights, bytesPerPixel);
}
