#pragma once
// One picture of the open document and the buffers every picture holder has.
//
// IExposure is the base of everything that holds a picture as a full-size and
// a preview working buffer (exposures and the series). CExposure is one image
// of the document, a loaded file or a synthetic re-exposure of it, with its
// weight maps and metadata; CExposureBatch is the lighter variant the batch
// window uses.
//
// Pictures are interleaved 16-bit RGB (RGB48), rows from the top; weight maps
// hold one 16-bit value per pixel, the automatic map unsigned, the manual map
// signed with 0 meaning no manual change. Buffers come from MP_Malloc and are
// owned by their object. The manual maps survive every reallocation and are
// zeroed only at their first clearing, so that weights painted by the user
// survive reloads.
//
// An exposure has no lock: it is used by one thread at a time, or by series
// jobs that touch only their own exposure.

#include "model/rawloadsettings.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdint>

struct FIBITMAP;

class IExposure
{
public:
    IExposure();
    virtual ~IExposure();
    IExposure(const IExposure &) = delete;
    IExposure &operator=(const IExposure &) = delete;

    // Allocates both RGB buffers for the sizes set before, makes sure the
    // shared display buffer holds a picture of the full size, then clears
    // through the virtual ClearBuffer. False (after the memory message) when
    // an allocation fails; what was allocated stays owned by the object.
    virtual bool CreateBuffer();
    // Zeroes both RGB buffers over their sizes.
    virtual void ClearBuffer();

    // Posts "Es steht nicht genügend Arbeitsspeicher zur Verfügung." as an
    // error of progress category 0.
    static void SendOutOfMemMessage();

    // Fits a requested box (in/out) to an image of imageWidth x imageHeight:
    // no box (width <= 0) gives the image size and false unless a height was
    // asked for; a box larger than the image in either direction gives the
    // image size; otherwise the box shrinks to the image's aspect ratio.
    static bool GetScaledSize(int &width, int &height, unsigned int imageWidth, unsigned int imageHeight);
    // The same against the preview size when the options ask for preview
    // buffers, else against the full size.
    bool GetScaledSize(int &width, int &height) const;

    // The shared display buffer: ARGB32 values into which pictures and
    // histograms are rendered. Grows (its contents lost) when a picture needs
    // more than it holds, so no picture is ever written past its end; null
    // when the growth fails. Lives until the last IExposure is destroyed.
    static uint32_t *DisplayBuffer(size_t pixels);
    static size_t DisplayBufferPixels();
    // Number of living IExposure objects.
    static unsigned int Instances();
    // width x height, 0 when either is not positive.
    static size_t PixelCount(int width, int height);

    int m_iWidth = -1;
    int m_iHeight = -1;
    uint16_t *m_pusBuffer = nullptr;
    int m_iPreviewWidth = -1;
    int m_iPreviewHeight = -1;
    uint16_t *m_pusPreviewBuffer = nullptr;

    // Frame colour of the last rendered picture (red, green, blue).
    static unsigned char sm_pbBackgroundColor[3];

    // ---- display pictures (exposure_pictures.cpp) ------------------------
    // Pictures are rendered directly at their size into the shared display
    // buffer and copied out as images: the caller makes the pixmap on the GUI
    // thread. Each is null when the buffer it reads is absent or a size has
    // no area.

    // The whole RGB48 buffer of width x height scaled to the target size
    // (held to the display limits of MP_UI_CalcImageSize), with the HDR
    // gamma when the options window shows pictures with it.
    static QImage CreatePicture(const uint16_t *buffer, unsigned int width, unsigned int height,
                                unsigned int targetWidth, unsigned int targetHeight);
    // This object's picture fitted into the box. Pictures with a side below
    // 500 come from the preview buffer whatever the preview option says. No
    // box (both sides <= 0): the picture at the option's own size, and its
    // mean border colour becomes the frame colour.
    QImage CreatePicture(int width, int height) const;

    // Histogram picture of an RGB48 buffer, at most as large as the buffer;
    // the flags choose the luminance, red, green and blue curves and the
    // cumulative form. The frame colour becomes the neutral grey.
    static QImage CreateHistogramPicture(const uint16_t *buffer, unsigned int width, unsigned int height,
                                         unsigned int targetWidth, unsigned int targetHeight, bool luminance,
                                         bool red, bool green, bool blue, bool cumulative);
    // The histogram of this object's picture; both sides negative ask for
    // the buffer's own size. Small histograms come from the preview buffer.
    QImage CreateHistogramPicture(int width, int height, bool luminance, bool red, bool green, bool blue,
                                  bool cumulative) const;
    // The frame colour becomes the mean border colour of an ARGB32 picture.
    static void SetBackgroundColorFromPicture(const QImage &picture);

protected:
    // The preview size the engine's preview rule gives for the full size,
    // with the given preview size in megapixels.
    void SetPreviewSizeFor(float megapixels);
    // The pixel buffers of this object's sizes, each null when the size is
    // not positive or the allocation fails.
    static uint16_t *AllocatePicture(int width, int height, int channels);
    static void FreeBuffer(uint16_t *&buffer);
    static void FreeBuffer(int16_t *&buffer);
};

// The EXIF record: per FreeImage metadata model (0 comments, 1 EXIF main, 2
// EXIF advanced, 3 GPS, 4 maker note, 5 interoperability, 6 IPTC, 8 GeoTIFF)
// the category's title and an HTML table of its tags.
struct SExifData
{
    QMap<unsigned int, QString> m_mapCategory;
    QMap<unsigned int, QString> m_mapTable;
};

class CExposure : public IExposure
{
public:
    CExposure();
    ~CExposure() override;

    bool CreateBuffer() override;
    void ClearBuffer() override;

    // Takes the path and the sizes from a loaded bitmap (no reference to it
    // is kept); the preview size follows the engine's preview rule. A null
    // bitmap posts "Datei konnte nicht geladen werden." and gives false.
    virtual bool Load(const QString &path, FIBITMAP *bitmap);
    // Creates the buffers and converts the bitmap, which the exposure owns
    // (and unloads) from this call on.
    virtual bool Prepare(FIBITMAP *bitmap, float previewLuminance);
    // The conversion with RAW matching, the RAW pre-pass and the preview;
    // unloads the bitmap and sets the caller's pointer to null.
    virtual bool ConvertToExposure(FIBITMAP *&bitmap, float previewLuminance);

    // Matches a RAW decode to the average luminance of its embedded preview;
    // nothing for a negative value or not a number.
    void ReExposeRAWPrv(float previewLuminance);
    // Re-exposes both RGB buffers from m_fExposureValue to ev.
    void ReExpose(float ev);
    // Reads the file again and converts it as on a first load; the manual
    // weight maps stay. On every failure the current picture stays.
    bool Reload();
    // Makes the exposure a re-exposed copy of master; with a null master turns
    // it back into a loaded exposure by reloading its file.
    bool Synthetic(const CExposure *master, float ev);
    // Recomputes the preview size and reallocates the preview buffers (the
    // preview picture and automatic map are left for the caller to fill).
    void RecalcPreview();

    // Geometric transformations in place, of the full and preview RGB buffers
    // and manual maps. Without scratch memory nothing changes.
    void Flip();
    void Mirror();
    void RotateRight();
    void RotateLeft();
    // Crops to [x0, x1) x [y0, y1); a rectangle outside the picture is cut
    // to it, and one with no area changes nothing.
    void Resize(int x0, int y0, int x1, int y1, bool rebuildPreview);

    static QString ExtractFileName(const QString &path);
    void SetFilePath(const QString &path);

    // Any FreeImage bitmap into RGB48 (destination of the bitmap's size). The
    // threaded form runs on the engine's task pool.
    static void own_FreeImage_ConvertToRGB16(FIBITMAP *bitmap, uint16_t *destination, bool threaded);

    // Picture of the automatic weight map and the manual one over it, of
    // the size the preview option chooses, fitted into the box (no box: the
    // maps' own size, and the frame colour follows the picture's border).
    QImage CreatePictureFromWeightmap(int width, int height) const;

    // Metadata, read lazily from the file.
    SExifData *GetExif();
    void LoadExif();
    void ParseExif(FIBITMAP *bitmap);
    void ParseMetadata(FIBITMAP *bitmap, const char *title, int model);
    void SetDateTime(FIBITMAP *bitmap);
    QString GetGPSNSvalue() const;
    QString GetGPSWEvalue() const;
    void SetISOSpeedRatings(int value) { m_iISOSpeedRatings = value; }
    void SetSourceDPIValue(int value) { m_iSourceDPI = value; }
    void SetDestDPIValue(int value) { m_iDestDPI = value; }
    void SetExposureTime(float value) { m_fExposureTime = value; }
    void SetCameraMaker(const QString &value) { m_sCameraMaker = value; }
    void SetCameraModel(const QString &value) { m_sCameraModel = value; }
    void SetDateTimeString(const QString &value) { m_sDateTime = value; }
    void SetDateTimeOriginalString(const QString &value) { m_sDateTimeOriginal = value; }
    void SetGPSData(const QString &latitudeRef, const QString &longitudeRef, const QString &latitude,
                    const QString &longitude);

    QString m_sFilePath;
    QString m_sFileName;
    SExifData m_Exif;
    bool m_bExifLoaded = false;
    float m_fAvgLuminance = 0.0f;
    float m_fGlobalWeight = 0.5f;
    // Capture time in seconds since 1980-01-01 00:00:00, -1 when unknown.
    int64_t m_iDateTime = -1;
    int m_iISOSpeedRatings = -1;
    int m_iSourceDPI = 300;
    int m_iDestDPI = 300;
    QString m_sCameraMaker;
    QString m_sCameraModel;
    float m_fExposureTime = 0.0f;
    QString m_sGPSLatitudeRef;
    QString m_sGPSLongitudeRef;
    QString m_sGPSLatitude;
    QString m_sGPSLongitude;
    QString m_sDateTime;
    QString m_sDateTimeOriginal;
    uint16_t *m_pusAWeight = nullptr;
    int16_t *m_pusMWeight = nullptr;
    uint16_t *m_pusAWeightPreview = nullptr;
    int16_t *m_pusMWeightPreview = nullptr;
    bool m_bMWeightCleared = false;
    bool m_bMaster = false;
    bool m_bDark = false;
    bool m_bFlat = false;
    bool m_bActive = true;
    bool m_bSynthetic = false;
    float m_fExposureValue = 0.5f;
    bool m_bSyntheticFromPreview = false;

protected:
    // Pixels the manual maps were allocated for: a map kept across a
    // reallocation must still cover the picture.
    size_t m_uiMWeightPixels = 0;
    size_t m_uiMWeightPreviewPixels = 0;

    // The RAW development pre-pass of steps hot pixels to colour space over
    // the full buffer, as the settings ask.
    void RunRawPrePass(const SRawLoadSettings &settings);
    // Runs an operator by kernel name on the full buffer in place.
    int RunOnFullBuffer(const char *kernel, struct MP_Params *params);
    // Frees the RGB buffers and the automatic maps (the manual maps stay).
    void FreePictureBuffers();
    // Frees and allocates the three preview buffers for the preview size;
    // their contents are left to the caller.
    void ReallocatePreviewBuffers();
};

class CExposureBatch : public CExposure
{
public:
    CExposureBatch() = default;
    ~CExposureBatch() override = default;

    bool CreateBuffer() override;
    void ClearBuffer() override;
    bool Load(const QString &path, FIBITMAP *bitmap) override;
    bool Prepare(FIBITMAP *bitmap, float previewLuminance) override;
    bool ConvertToExposure(FIBITMAP *&bitmap, float previewLuminance) override;
};
