// Writing a 16-bit working picture as an image file: the format chosen by the
// path's ending, the options' compression settings, crop and caption, and
// the master file's metadata.

#include "app/mainwindow/orvmainwindow.h"
#include "engine/core/stagedfile.h"

#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"
#include "app/frame/orvprogresswindow.h"
#include "app/frame/orvslider.h"
#include "app/mainwindow/orvmainwindow_savecrop.h"
#include "app/crop/orvcropwindow.h"
#include "app/mainwindow/imagewriter.h"
#include "app/options/orvoptionswindow.h"
#include "engine/core/MP_calc_freeimage.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/series/MP_calc_mergef32.h"
#include "engine/series/MP_hdrdata.h"
#include "model/imagefile/bitmaprows.h"
#include "model/cameradata.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/imagefile/imagefile.h"
#include "model/imagefile/imagefile_write.h"
#include "model/imagefile/pngdeflate.h"
#include "model/imagefile/tiffdirectory.h"
#include "model/imagefile/tiffexif.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryFile>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

namespace {

constexpr unsigned kSaveCategory = 4;

enum class ESampleKind
{
    e8Bit,
    e16Bit,
    eFloat,
};

enum class EFlagSource
{
    eNone,
    eTiff,
    ePng,
    eJpeg,
    eExr,
};

struct SFormatGroup
{
    const char *ending;
    ESampleKind samples;
    FREE_IMAGE_FORMAT format;
    EFlagSource flags;
    const char *progressText;
    bool metadata;
    bool thumbnail;
};

// The ending is compared case-sensitively with the end of the path; no path
// ends with two of them (".tiff" does not end with ".tif").
constexpr SFormatGroup kFormatGroups[] = {
    {".tif", ESampleKind::e8Bit, FIF_TIFF, EFlagSource::eTiff, "wird als 8-Bit .tif gespeichert.", true, true},
    {".pn8", ESampleKind::e8Bit, FIF_PNG, EFlagSource::ePng, "wird als 8-Bit .png gespeichert.", true, false},
    {".jpg", ESampleKind::e8Bit, FIF_JPEG, EFlagSource::eJpeg, "wird als 8-Bit .jpg gespeichert.", true, true},
    {".tiff", ESampleKind::e16Bit, FIF_TIFF, EFlagSource::eTiff, "wird als 16-Bit .tiff gespeichert.", true, true},
    {".png", ESampleKind::e16Bit, FIF_PNG, EFlagSource::ePng, "wird als 16-Bit .png gespeichert.", true, false},
    {".jp2", ESampleKind::e16Bit, FIF_JP2, EFlagSource::eNone, "wird als 16-Bit .jp2 gespeichert.", true, false},
    {".ppm", ESampleKind::e16Bit, FIF_PPMRAW, EFlagSource::eNone, "wird als 16-Bit .ppm gespeichert.", false, false},
    {".hdr", ESampleKind::eFloat, FIF_HDR, EFlagSource::eNone, "wird als HDR .hdr gespeichert.", false, false},
    {".exr", ESampleKind::eFloat, FIF_EXR, EFlagSource::eExr, "wird als OpenEXR .exr gespeichert.", false, false},
    {".tif16", ESampleKind::e16Bit, FIF_TIFF, EFlagSource::eTiff, "wird als 16-Bit .tif gespeichert.", true, true},
    {".tif32", ESampleKind::eFloat, FIF_TIFF, EFlagSource::eTiff, "wird als 32-Bit .tif32 gespeichert.", true, false},
    {".pfm", ESampleKind::eFloat, FIF_PFM, EFlagSource::eNone, "wird als 32-Bit .pfm gespeichert.", false, false},
};

const SFormatGroup *FormatGroupOf(const QString &path)
{
    for (const SFormatGroup &group : kFormatGroups)
        if (path.endsWith(QLatin1String(group.ending), Qt::CaseSensitive))
            return &group;
    return nullptr;
}

// ".pn8", ".tif16" and ".tif32" name the sample form only: the file gets the
// ordinary ending, and nothing else in the path changes.
QString TargetPathOf(const QString &path, const SFormatGroup &group)
{
    const QString ending = QLatin1String(group.ending);
    if (ending == QLatin1String(".pn8"))
        return path.left(path.size() - 4) + QStringLiteral(".png");
    if (ending == QLatin1String(".tif16") || ending == QLatin1String(".tif32"))
        return path.left(path.size() - 6) + QStringLiteral(".tif");
    return path;
}

std::atomic<OrvMainWindow::ImageWriteFault> g_imageWriteFault{nullptr};
OrvMainWindow::CaptionPainter &CaptionPainterSlot()
{
    static OrvMainWindow::CaptionPainter painter;
    return painter;
}

using ImageWriter::CBitmap;

int ComboIndex(const GUI::CComboBox *combo) { return combo ? combo->currentIndex() : -1; }
bool Checked(const QCheckBox *box) { return box && box->isChecked(); }

int SaveFlags(const SFormatGroup &group, int quality, const ImageWriter::SSaveOptions &options)
{
    switch (group.flags) {
    case EFlagSource::eTiff:
        switch (options.tiffCompression) {
        case 0: return TIFF_NONE;
        case 1: return TIFF_PACKBITS;
        case 2: return TIFF_DEFLATE;
        case 3: return TIFF_LZW;
        default: return TIFF_DEFAULT;
        }
    case EFlagSource::ePng: {
        if (MP_UI_GetShowPreviewGenerationMode() && QLatin1String(group.ending) == QLatin1String(".pn8"))
            return PNG_Z_NO_COMPRESSION;
        int flags = 0;
        switch (options.pngCompression) {
        case 0: flags = PNG_Z_NO_COMPRESSION; break;
        case 1: flags = PNG_Z_BEST_SPEED; break;
        case 2: flags = PNG_Z_DEFAULT_COMPRESSION; break;
        case 3: flags = PNG_Z_BEST_COMPRESSION; break;
        default: flags = 0; break;
        }
        if (options.pngInterlaced)
            flags |= PNG_INTERLACED;
        return flags;
    }
    case EFlagSource::eJpeg: {
        int q = quality;
        if (q < 1 || q > 99)
            q = static_cast<int>(std::clamp(options.jpegQuality * 90.0f + 10.0f, 1.0f, 100.0f));
        q = std::clamp(q, 1, 100);
        int flags = q;
        if (options.jpegOptimized)
            flags |= JPEG_OPTIMIZE;
        if (options.jpegProgressive)
            flags |= JPEG_PROGRESSIVE;
        return flags;
    }
    case EFlagSource::eExr:
        return EXR_NONE;
    case EFlagSource::eNone:
        break;
    }
    return 0;
}

void PostProgress(float progress) { OrvProgressThread::AddMessage(kSaveCategory, progress); }

// The rows are converted on the engine's pool; progress as the rows go.
void Fill8Bit(FIBITMAP *bitmap, const SCutPicture &picture)
{
    const int width = picture.width, height = picture.height;
    FillBitmapRows(
        bitmap,
        [&picture, width, height](int k, unsigned char *scanline) {
            const uint16_t *src = picture.Row(height - 1 - k);
            for (int x = 0; x < width; ++x, src += 3, scanline += 3) {
                scanline[FI_RGBA_RED] = BYTE(src[0] >> 8);
                scanline[FI_RGBA_GREEN] = BYTE(src[1] >> 8);
                scanline[FI_RGBA_BLUE] = BYTE(src[2] >> 8);
            }
        },
        [height](int k) { PostProgress(float(k) / float(height) * 0.5f); });
}

// The rows are copied on the engine's pool; progress as the rows go.
void Fill16Bit(FIBITMAP *bitmap, const SCutPicture &picture)
{
    const int width = picture.width, height = picture.height;
    FillBitmapRows(
        bitmap,
        [&picture, width, height](int k, unsigned char *scanline) {
            std::memcpy(scanline, picture.Row(height - 1 - k), size_t(width) * 6);
        },
        [height](int k) { PostProgress(float(k) / float(height) * 0.5f); });
}

// The working picture was turned upright when it was read, so an orientation
// tag copied from the master would turn it a second time in a viewer; and the
// dimension tags must describe the picture written, not the master.
void SetShortTag(FIBITMAP *bitmap, FREE_IMAGE_MDMODEL model, const char *key, WORD id, DWORD value, bool asLong)
{
    FITAG *tag = FreeImage_CreateTag();
    if (!tag)
        return;
    FreeImage_SetTagKey(tag, key);
    FreeImage_SetTagID(tag, id);
    if (asLong) {
        FreeImage_SetTagType(tag, FIDT_LONG);
        FreeImage_SetTagCount(tag, 1);
        FreeImage_SetTagLength(tag, 4);
        FreeImage_SetTagValue(tag, &value);
    } else {
        const WORD v = WORD(value);
        FreeImage_SetTagType(tag, FIDT_SHORT);
        FreeImage_SetTagCount(tag, 1);
        FreeImage_SetTagLength(tag, 2);
        FreeImage_SetTagValue(tag, &v);
    }
    FreeImage_SetMetadata(model, bitmap, key, tag);
    FreeImage_DeleteTag(tag);
}

// The raw EXIF block (what the JPEG writer stores) carries the same tags,
// and the camera's thumbnail of the unedited photo (the JPEG writer stores a
// thumbnail of the result beside it): the tags are changed in place, in the
// block's own byte order, and the camera's thumbnail goes.
void PatchRawExif(FIBITMAP *bitmap, int width, int height)
{
    CExifBlock block = CExifBlock::Of(bitmap);
    if (!block.IsValid())
        return;
    block.SetNumber(false, TiffTag::kOrientation, 1);
    block.SetNumber(false, TiffTag::kWidth, uint32_t(width));
    block.SetNumber(false, TiffTag::kLength, uint32_t(height));
    block.SetNumber(true, 0xA002, uint32_t(width));  // PixelXDimension
    block.SetNumber(true, 0xA003, uint32_t(height)); // PixelYDimension
    block.DropThumbnail();
    block.StoreIn(bitmap);
}

void AlignTagsWithPicture(FIBITMAP *bitmap, int width, int height)
{
    FITAG *tag = nullptr;
    if (FreeImage_GetMetadata(FIMD_EXIF_MAIN, bitmap, "Orientation", &tag) && tag)
        SetShortTag(bitmap, FIMD_EXIF_MAIN, "Orientation", 0x0112, 1, false);
    for (const auto &[key, id, value] : {std::tuple{"PixelXDimension", WORD(0xA002), width},
                                         std::tuple{"PixelYDimension", WORD(0xA003), height}}) {
        tag = nullptr;
        if (FreeImage_GetMetadata(FIMD_EXIF_EXIF, bitmap, key, &tag) && tag)
            SetShortTag(bitmap, FIMD_EXIF_EXIF, key, id, DWORD(value), true);
    }
    for (const auto &[key, id, value] :
         {std::tuple{"ImageWidth", WORD(0x0100), width}, std::tuple{"ImageLength", WORD(0x0101), height}}) {
        tag = nullptr;
        if (FreeImage_GetMetadata(FIMD_EXIF_MAIN, bitmap, key, &tag) && tag)
            SetShortTag(bitmap, FIMD_EXIF_MAIN, key, id, DWORD(value), true);
    }
    PatchRawExif(bitmap, width, height);
}

bool RenameOver(const QString &from, const QString &to)
{
    // rename(2) replaces the target in one step; QFile::rename refuses to.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The float picture fused anew from the open series, at float precision,
// into bitmap. Only when the series' working pictures (preview or full size,
// as the options select) have exactly the size being saved; otherwise false
// and the caller converts the 16-bit picture instead.
bool FuseSeriesIntoBitmap(const CExposureSeries *series, FIBITMAP *bitmap, int width, int height)
{
    if (!series)
        return false;
    const bool preview = COptions::getInstance()->m_bUsePreviewBuffers;
    const int seriesWidth = preview ? series->m_iPreviewWidth : series->m_iWidth;
    const int seriesHeight = preview ? series->m_iPreviewHeight : series->m_iHeight;
    if (seriesWidth != width || seriesHeight != height)
        return false;
    auto picture = [preview](const CExposure *e) { return preview ? e->m_pusPreviewBuffer : e->m_pusBuffer; };
    auto sizeAgrees = [&](const CExposure *e) {
        return picture(e) && (preview ? e->m_iPreviewWidth == width && e->m_iPreviewHeight == height
                                      : e->m_iWidth == width && e->m_iHeight == height);
    };
    MP_HDR_DATA data;
    std::memset(&data, 0, sizeof data);
    data.width = width;
    data.height = height;
    data.previewscalingfactor = 1.0f;
    data.fibitmap = bitmap;
    QVector<const CExposure *> active;
    for (const CExposure *e : series->m_vecExposures)
        if (e->m_bActive)
            active.push_back(e);
    if (active.isEmpty())
        return false;
    const CExposure *first = active.front();
    if (!sizeAgrees(first))
        return false;
    data.exposure[0] = picture(first);
    data.aweight[0] = preview ? first->m_pusAWeightPreview : first->m_pusAWeight;
    data.mweight[0] = preview ? first->m_pusMWeightPreview : first->m_pusMWeight;
    const CExposure *source = nullptr;
    for (const CExposure *e : active)
        if (e->m_bMaster)
            source = e;
    if (!source)
        for (const CExposure *e : active)
            if (e->m_fExposureValue < 0.5f)
                source = e;
    if (!source)
        source = active[active.size() / 2];
    if (!sizeAgrees(source))
        return false;
    data.master = picture(source);
    return MP_UI_calcHDRfusionIntegralf32toFiBitmap(&data, 0, height, int(kSaveCategory)) == 0;
}

QString Translated(const char *text) { return QCoreApplication::translate("OrvMainWindow", text); }

} // namespace

namespace ImageWriter
{
void SBitmapDeleter::operator()(FIBITMAP *bitmap) const
{
    if (bitmap)
        FreeImage_Unload(bitmap);
}

QString TargetPath(const QString &path)
{
    const SFormatGroup *group = FormatGroupOf(path);
    return group ? TargetPathOf(path, *group) : path;
}

CBitmap LoadMaster(const QString &masterPath)
{
    if (masterPath.isEmpty())
        return {};
    const int format = ImageFileFormat(masterPath);
    if (format < 0 || CheckImageFile(masterPath, format) != EImageFileCheck::eOk)
        return {};
    // Only the metadata and the colour profile are taken: the pixels, whose
    // decoding costs most of a second on a large photo, are left unread.
    int flags = format == FIF_RAW ? RAW_PREVIEW : 0;
    if (FreeImage_FIFSupportsNoPixels(FREE_IMAGE_FORMAT(format)))
        flags |= FIF_LOAD_NOPIXELS;
    CBitmap master(LoadFreeImageFile(format, masterPath, flags, {}));
    if (format == FIF_RAW) {
        MarkRawDecodeUpright(master.get());
        AttachTiffCameraTags(master.get(), masterPath);
    } else if (format == FIF_PNG) {
        AttachExifStructure(master.get(), PngExifStructure(masterPath));
    }
    if (master && MP_UI_GetShowExecuteKernelOutput()) {
        std::cout << "Load Master to CloneMetaData: " << masterPath.toStdString() << std::endl;
        if (const FIICCPROFILE *icc = FreeImage_GetICCProfile(master.get()); icc && icc->size > 0)
            std::cout << "ICC Profile in " << masterPath.toStdString() << " -> Size: " << icc->size << std::endl;
    }
    return master;
}

void ApplyMasterMetadata(FIBITMAP *bitmap, FIBITMAP *master, const QString &masterPath, int format, int width,
                         int height, const CExposureSeries *series)
{
    if (!bitmap || !master)
        return;
    FreeImage_CloneMetadata(bitmap, master);
    // The result keeps the colours of the photo only with its profile
    // (an Adobe RGB photo read as sRGB looks dull).
    if (FreeImage_FIFSupportsICCProfiles(FREE_IMAGE_FORMAT(format))) {
        QByteArray profile = ImageFileProfile(masterPath, ImageFileFormat(masterPath), master);
        if (!profile.isEmpty())
            FreeImage_CreateICCProfile(bitmap, profile.data(), long(profile.size()));
    }
    AlignTagsWithPicture(bitmap, width, height);
    int dpi = 300;
    OrvMainWindow::SetFreeImageDpi(bitmap, dpi);
    if (series && series->m_pMaster) {
        dpi = series->m_pMaster->m_iDestDPI;
        OrvMainWindow::SetFreeImageDpi(bitmap, dpi);
    }
    OrvMainWindow::add_tags(bitmap);
}

void ApplyCameraData(FIBITMAP *bitmap, const SCameraData &camera, int format)
{
    if (!bitmap || camera.IsEmpty())
        return;
    SetCameraTags(bitmap, camera);
    if (format != FIF_JPEG)
        return;
    // The JPEG writer stores the raw EXIF block alone. A JPEG master's block
    // names the same camera already and keeps what the tags cannot carry
    // (the maker's notes): only the numbers that may differ from the master
    // file's (an exposure series' own times) are set in it. Without a block
    // one is made of the tags, also when the block lacks one of them.
    CExifBlock block = CExifBlock::Of(bitmap);
    const SRational time = ExposureTimeRational(camera.exposureTime);
    if (block.IsValid() &&
        (camera.iso <= 0 || block.SetNumber(true, 0x8827, uint32_t(camera.iso))) && // ISOSpeedRatings
        (time.denominator == 0 || block.SetRational(true, 0x829A, time.numerator, time.denominator))) {
        block.StoreIn(bitmap);
        return;
    }
    const QByteArray tiff = ExifStructureOfTags(bitmap);
    if (!tiff.isEmpty())
        CExifBlock(QByteArray("Exif\0\0", 6) + tiff).StoreIn(bitmap);
}

bool WriteBitmapAtomically(FIBITMAP *bitmap, int fileFormat, const QString &target, int flags, QString *reason,
                           const Commit &commit, const Turn &turn)
{
    const auto failed = [reason](const QString &why) {
        if (reason)
            *reason = why.isEmpty() ? Translated("das Bild konnte nicht kodiert werden") : why;
        return false;
    };
    const auto format = FREE_IMAGE_FORMAT(fileFormat);
    const QFileInfo info(target);
    if (info.fileName().isEmpty())
        return failed(Translated("kein Dateiname"));
    if (!info.dir().exists())
        return failed(Translated("der Ordner existiert nicht"));
    // A JPEG's encoder, one core's work, runs before the turn; its bytes
    // are written after it.
    QByteArray encoded;
    const bool encodeFirst = turn && format == FIF_JPEG;
    if (encodeFirst && !EncodeFreeImage(format, bitmap, flags, encoded))
        return failed(QString());
    if (turn && !turn()) {
        if (reason)
            reason->clear();
        return false;
    }
    StagedFile::RemoveStaleStaging(target);
    // The temporary file goes with the object on every failure below.
    QTemporaryFile temporary(info.dir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(info.fileName())));
    if (!temporary.open())
        return failed(temporary.errorString());
    temporary.close();
    const QString temporaryPath = temporary.fileName();
    // Each writer reports a write the disk did not take whole: FreeImage's
    // own writers do not, and a cut file must never take the target's name.
    QString why;
    if (format == FIF_TIFF) {
        // A TIFF gets the camera metadata and IPTC records FreeImage's TIFF
        // writer drops or cuts short.
        const ETiffSave saved = SaveTiffFile(bitmap, temporaryPath, flags, &why);
        if (saved == ETiffSave::eFailed)
            return failed(why);
        if (saved == ETiffSave::eWithoutMetadata)
            qWarning("%s: the camera metadata could not be added", QFile::encodeName(temporaryPath).constData());
    } else if (format == FIF_PNG && SavePngWithParallelDeflate(bitmap, temporaryPath, flags, &why)) {
        // Deflated in parallel.
    } else if (!why.isEmpty()) {
        return failed(why); // the disk failed the parallel writer
    } else if (encodeFirst ? !SaveEncodedFile(encoded, temporaryPath, &why)
                           : !SaveFreeImageFile(format, bitmap, temporaryPath, flags, &why)) {
        return failed(why);
    }
    // FreeImage's PNG writer stores no EXIF.
    if (format == FIF_PNG) {
        const QByteArray exif = ExifStructureOfTags(bitmap);
        if (!exif.isEmpty() && !AddPngExifChunk(temporaryPath, exif))
            qWarning("%s: the camera metadata could not be added", QFile::encodeName(temporaryPath).constData());
    }
    const auto fault = g_imageWriteFault.load();
    if (fault && fault(temporaryPath, target))
        return failed(Translated("Schreibfehler"));
    // A file of the target's name that stays is no model for the new one.
    const QFile::Permissions permissions =
        QFile::exists(target) && !commit ? QFile::permissions(target)
                              : (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                 QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(temporaryPath, permissions);
    // The picture is on the disk before it takes the target's name, and the
    // name before the save counts as done. A disk that reports its write
    // errors only at the sync fails here.
    if (!StagedFile::SyncFile(temporaryPath))
        return failed(qt_error_string(errno));
    if (!(commit ? commit(temporaryPath, target) : RenameOver(temporaryPath, target)))
        return failed(qt_error_string(errno));
    temporary.setAutoRemove(false);
    StagedFile::SyncFolderOf(target);
    return true;
}

} // namespace ImageWriter

OrvMainWindow::ImageWriteFault OrvMainWindow::SetImageWriteFault(ImageWriteFault fail)
{
    return g_imageWriteFault.exchange(fail);
}

void OrvMainWindow::SetCaptionPainter(CaptionPainter painter) { CaptionPainterSlot() = std::move(painter); }

void OrvMainWindow::SetFreeImageDpi(FIBITMAP *bitmap, int dpi)
{
    if (!bitmap)
        return;
    const unsigned dpm = static_cast<unsigned>(static_cast<float>(dpi) / 0.0254f);
    FreeImage_SetDotsPerMeterX(bitmap, dpm);
    FreeImage_SetDotsPerMeterY(bitmap, dpm);
}

void OrvMainWindow::add_tag(int model, FIBITMAP *bitmap, const char *key, const char *value)
{
    if (!bitmap || !key || !value)
        return;
    FITAG *tag = FreeImage_CreateTag();
    if (!tag)
        return;
    const DWORD length = static_cast<DWORD>(std::strlen(value) + 1);
    FreeImage_SetTagKey(tag, key);
    FreeImage_SetTagType(tag, FIDT_ASCII);
    FreeImage_SetTagLength(tag, length);
    FreeImage_SetTagCount(tag, length);
    FreeImage_SetTagValue(tag, value);
    FreeImage_SetMetadata(static_cast<FREE_IMAGE_MDMODEL>(model), bitmap, key, tag);
    FreeImage_DeleteTag(tag);
}

void OrvMainWindow::add_tags(FIBITMAP *bitmap)
{
    const QByteArray program = QCoreApplication::translate("Program", "VERSION_NAME ACUTIX").toLatin1();
    const QByteArray version = QStringLiteral("%1 %2")
                                   .arg(QCoreApplication::translate("Program", "ACUTIX VERSION_PRO"),
                                        QCoreApplication::translate("Program", "V1.19.02653"))
                                   .toLatin1();
    add_tag(FIMD_IPTC, bitmap, "OriginatingProgram", program.constData());
    add_tag(FIMD_IPTC, bitmap, "ProgramVersion", version.constData());
}

ImageWriter::SSaveOptions OrvMainWindow::SaveOptionsNow() const
{
    ImageWriter::SSaveOptions options;
    const OrvOptionsWindow *window = m_pOptionsWindow;
    if (!window)
        return options;
    options.tiffCompression = ComboIndex(window->m_pFFtifCompressionComboBox);
    options.pngCompression = ComboIndex(window->m_pFFpngCompressionComboBox);
    options.pngInterlaced = Checked(window->m_pFFpngInterlaceCheckBox);
    if (window->m_pFFjpgQualitySlider)
        options.jpegQuality = window->m_pFFjpgQualitySlider->GetValueF();
    options.jpegOptimized = Checked(window->m_pFFjpgOptimizeCheckBox);
    options.jpegProgressive = Checked(window->m_pFFjpgProgressiveCheckBox);
    return options;
}

bool OrvMainWindow::SaveImageFile(const QString &path, unsigned short *buffer, int quality, bool hdr, int width,
                                  int height, const QString &masterPath, SCropData *crop, const SCameraData *camera)
{
    m_strLastSaveError.clear();
    SImageFileRequest request;
    request.path = path;
    request.buffer = buffer;
    request.quality = quality;
    request.hdr = hdr;
    request.width = width;
    request.height = height;
    request.masterPath = masterPath;
    request.crop = crop;
    // The caption is laid out as the saving crop window shows it, unless a
    // painter was set in its place.
    request.captionPainter = CaptionPainterSlot();
    if (!request.captionPainter && m_pCropWindow && crop) {
        request.captionPainter = [window = m_pCropWindow](QImage &image, const SCropData &data) {
            QPainter p(&image);
            window->DrawText(p, data);
        };
    }
    request.series = m_pExposureSeries;
    if (camera)
        request.camera = *camera;
    else if (const CExposure *photo = m_pExposureSeries ? m_pExposureSeries->m_pMaster : nullptr;
             photo && !masterPath.isEmpty() && photo->m_sFilePath == masterPath)
        request.camera = CameraDataOf(*photo);
    request.options = SaveOptionsNow();
    // The engine's scratch buffer goes before the picture is built: the
    // document's save needs the memory.
    MP_ClearBuffer();
    return WriteImageFile(request, &m_strLastSaveError);
}

bool OrvMainWindow::WriteImageFile(const SImageFileRequest &request, QString *error)
{
    QString reason;
    const auto fail = [&](const QString &text, float progress = -1.0f) {
        reason = text;
        if (progress < 0.0f)
            OrvProgressThread::AddMessage(kSaveCategory, reason, eMESSAGE_ERROR);
        else
            OrvProgressThread::AddMessage(kSaveCategory, reason, eMESSAGE_ERROR, progress);
        if (error)
            *error = reason;
        return false;
    };
    const QString &path = request.path;
    int width = request.width;
    int height = request.height;
    const SCropData *crop = request.crop;
    RouteTiffMessages();
    const SFormatGroup *group = FormatGroupOf(path);
    if (!group)
        return fail(Translated("Das Dateiformat von %1 wird nicht unterstützt: erlaubt sind "
                               ".tif, .tiff, .jpg, .png, .jp2, .ppm, .hdr, .exr und .pfm.")
                        .arg(path));
    if (!request.buffer || width < 1 || height < 1)
        return fail(Translated("Kein Bild zum Speichern vorhanden."));

    // Crop and caption read the caller's buffer and copy only what they
    // change (the caption's rows); the buffer itself is only read. The float
    // conversion takes the cut as one picture.
    const uint16_t *buffer = request.buffer;
    SCutPicture rows;
    rows.source = buffer;
    rows.sourceWidth = rows.width = width;
    rows.height = height;
    const uint16_t *picture = buffer;
    std::unique_ptr<uint16_t[]> cropped;
    if (crop) {
        int cw = 0, ch = 0;
        bool memoryFailed = false;
        const auto &painter = request.captionPainter;
        const bool cut = group->samples == ESampleKind::eFloat
                             ? CropAndCaptionPicture(buffer, width, height, *crop, painter, cropped, cw, ch,
                                                     &memoryFailed)
                             : CutAndCaptionPicture(buffer, width, height, *crop, painter, rows, &memoryFailed);
        if (cut) {
            if (cropped) {
                picture = cropped.get();
            } else {
                cw = rows.width;
                ch = rows.height;
            }
            width = cw;
            height = ch;
        } else {
            // Nothing of the photo is lost: the whole picture is saved.
            OrvProgressThread::AddMessage(
                kSaveCategory,
                memoryFailed ? Translated("Nicht genug Arbeitsspeicher für den Bildbeschnitt verfügbar.")
                             : Translated("Der Bildausschnitt ist leer; das ganze Bild wird gespeichert."),
                eMESSAGE_NORMAL);
        }
    } else if (MP_UI_GetShowExecuteKernelOutput()) {
        std::cout << "CropData=NULL" << std::endl;
    }

    CBitmap master;
    if (group->metadata)
        master = ImageWriter::LoadMaster(request.masterPath);

    // The 8- and 16-bit rows are all written before they are read: no zero
    // fill, which would touch every fresh page on this thread.
    MP_Buffer<unsigned char> pixels; // outlives the bitmap over it
    CBitmap bitmap;
    switch (group->samples) {
    case ESampleKind::e8Bit:
        bitmap.reset(AllocateUnfilledRgb8Bitmap(width, height, pixels));
        break;
    case ESampleKind::e16Bit: bitmap.reset(AllocateUnfilledRgb16Bitmap(width, height, pixels)); break;
    case ESampleKind::eFloat: bitmap.reset(FreeImage_AllocateT(FIT_RGBF, width, height)); break;
    }
    if (!bitmap)
        return fail(Translated("Nicht genug Arbeitsspeicher zum Speichern verfügbar."), 1.0f);
    switch (group->samples) {
    case ESampleKind::e8Bit: Fill8Bit(bitmap.get(), rows); break;
    case ESampleKind::e16Bit: Fill16Bit(bitmap.get(), rows); break;
    case ESampleKind::eFloat:
        if (request.hdr && !crop && FuseSeriesIntoBitmap(request.series, bitmap.get(), width, height))
            break;
        if (MP_own_FreeImage_torgbf(width, height, bitmap.get(), picture) != 0)
            return fail(Translated("Nicht genug Arbeitsspeicher zum Speichern verfügbar."), 1.0f);
        break;
    }

    PostProgress(0.5f);

    if (master)
        ImageWriter::ApplyMasterMetadata(bitmap.get(), master.get(), request.masterPath, group->format, width, height,
                                         request.series);
    if (group->metadata)
        ImageWriter::ApplyCameraData(bitmap.get(), request.camera, group->format);

    if (group->thumbnail) {
        if (FIBITMAP *thumbnail = MakeThumbnailInBands(bitmap.get(), 100)) {
            FreeImage_SetThumbnail(bitmap.get(), thumbnail);
            FreeImage_Unload(thumbnail);
        }
    }

    const int flags = SaveFlags(*group, request.quality, request.options);
    const QString target = TargetPathOf(path, *group);
    // Both lines name the file the user sees, not the writer's name for its
    // form (".pn8", ".tif16", ".tif32").
    QString why;
    bool refused = false;
    ImageWriter::Turn turn;
    if (request.turn)
        turn = [&] {
            refused = !request.turn();
            return !refused;
        };
    if (!ImageWriter::WriteBitmapAtomically(bitmap.get(), group->format, target, flags, &why, request.commit, turn)) {
        // Refused its turn, the save leaves nothing and has nothing to say.
        if (refused) {
            if (error)
                error->clear();
            return false;
        }
        return fail(Translated("Dateifehler:") + QLatin1Char(' ') + target + QLatin1Char(' ') +
                    Translated("konnte nicht erstellt werden") + QStringLiteral(": ") + why);
    }
    // Said only of a file that is there: a failed write says so instead.
    OrvProgressThread::AddMessage(kSaveCategory, target + QLatin1Char(' ') + Translated(group->progressText),
                                  eMESSAGE_NORMAL);
    OrvProgressThread::AddMessage(kSaveCategory, Translated("Speichern erfolgreich"), eMESSAGE_NORMAL, 1.0f);
    return true;
}
