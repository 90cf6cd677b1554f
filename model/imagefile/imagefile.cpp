#include "model/imagefile/imagefile.h"

#include "engine/core/MP_calc_settings.h"
#include "model/imagefile/freeimagemessages.h"
#include "model/rawdecoder.h"
#include "model/imagefile/tiffdirectory.h"
#include "model/imagefile/tiffexif.h"

#include <FreeImage.h>
#include <tiffio.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
constexpr WORD kOrientationTag = TiffTag::kOrientation;

// The EXIF orientation of the bitmap (1 to 8), 0 when it has none.
int ExifOrientation(FIBITMAP *bitmap)
{
    FITAG *tag = nullptr;
    if (!FreeImage_GetMetadata(FIMD_EXIF_MAIN, bitmap, "Orientation", &tag) || !tag)
        return 0;
    const void *value = FreeImage_GetTagValue(tag);
    if (!value || FreeImage_GetTagCount(tag) < 1)
        return 0;
    switch (FreeImage_GetTagType(tag)) {
    case FIDT_SHORT:
        return *static_cast<const WORD *>(value);
    case FIDT_LONG:
        return static_cast<int>(*static_cast<const DWORD *>(value));
    default:
        return 0;
    }
}

// Sets the orientation in the raw APP1 block too: a JPEG saved from the
// bitmap carries that block, and must not tell viewers to turn upright
// pixels once more.
void SetRawExifOrientationUpright(FIBITMAP *bitmap)
{
    CExifBlock block = CExifBlock::Of(bitmap);
    if (block.SetNumber(false, kOrientationTag, 1))
        block.StoreIn(bitmap);
}

void SetExifOrientation(FIBITMAP *bitmap, WORD orientation)
{
    FITAG *tag = FreeImage_CreateTag();
    if (!tag)
        return;
    if (FreeImage_SetTagKey(tag, "Orientation") && FreeImage_SetTagID(tag, kOrientationTag) &&
        FreeImage_SetTagType(tag, FIDT_SHORT) && FreeImage_SetTagCount(tag, 1) &&
        FreeImage_SetTagLength(tag, sizeof(WORD)) && FreeImage_SetTagValue(tag, &orientation))
        FreeImage_SetMetadata(FIMD_EXIF_MAIN, bitmap, "Orientation", tag);
    FreeImage_DeleteTag(tag);
}

// Marks the bitmap's pixels as upright, so that no later step (and no file
// saved from it) turns them again.
void SetExifOrientationUpright(FIBITMAP *bitmap)
{
    if (ExifOrientation(bitmap) <= 1)
        return;
    SetExifOrientation(bitmap, 1);
    SetRawExifOrientationUpright(bitmap);
}

// The orientation tag of a TIFF file's first directory, 0 without one.
// FreeImage's TIFF reader leaves this tag out of the bitmap's metadata, so
// scanned or camera TIFFs would never be turned upright.
int TiffFileOrientation(const QString &path)
{
    QFile file(path);
    if (!IsRegularFile(path) || !file.open(QIODevice::ReadOnly))
        return 0;
    const CTiffStructure tiff = CTiffStructure::OfFile(file);
    const std::optional<CTiffStructure::SDirectory> first = tiff.ReadDirectory(tiff.FirstDirectory());
    const CTiffStructure::SEntry *entry = first ? first->Find(kOrientationTag) : nullptr;
    if (!entry || entry->type != 3 || entry->count != 1)
        return 0;
    return static_cast<int>(tiff.FirstNumber(*entry).value_or(0));
}

// FreeImage's TIFF reader and writer look up every EXIF tag they know in a
// directory whose field table has none of them, and libtiff reports each
// lookup as an internal error: 58 lines for every TIFF with EXIF that is
// opened or saved, none of which says anything about the file. Only that
// lookup's complaint is dropped; libtiff's other messages are shown.
bool IsTiffFieldLookupComplaint(const char *module, const char *format)
{
    static const char kLookup[] = "Internal error, unknown tag";
    return module && std::strcmp(module, "TIFFFieldWithTag") == 0 &&
           std::strncmp(format, kLookup, sizeof kLookup - 1) == 0;
}

void ForwardTiffMessage(const char *module, const char *format, va_list arguments)
{
    if (!MP_UI_GetShowExecuteKernelOutput() || !format || IsTiffFieldLookupComplaint(module, format))
        return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, arguments);
    char line[1100];
    std::snprintf(line, sizeof line, "%s%s%s", module ? module : "", module ? ": " : "", text);
    // Shown only: FreeImage's TIFF reader reports the failures that matter
    // itself, and these warnings must not fail a read.
    ShowFreeImageMessage(FIF_TIFF, line);
}

} // namespace

void RouteTiffMessages()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetWarningHandler(ForwardTiffMessage);
        TIFFSetErrorHandler(ForwardTiffMessage);
    });
}

bool IsRegularFile(const QString &path)
{
    // QFileInfo follows symbolic links and tells regular files from pipes,
    // sockets and devices by the file's type, without opening it.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

int ImageFileFormat(const QString &path)
{
    RouteTiffMessages();
    if (!IsRegularFile(path))
        return -1;
    const QByteArray name = QFile::encodeName(path);
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(name.constData(), 0);
    if (fif == FIF_UNKNOWN)
        fif = FreeImage_GetFIFFromFilename(name.constData());
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif))
        return -1;
    return fif;
}

QSize PictureSizeInFile(const QString &path)
{
    const int format = ImageFileFormat(path);
    if (format < 0 || !FreeImage_FIFSupportsNoPixels(static_cast<FREE_IMAGE_FORMAT>(format)))
        return {};
    const CFreeImageMessages messages;
    FIBITMAP *header = LoadFreeImageFile(format, path, FIF_LOAD_NOPIXELS, {});
    if (!header)
        return {};
    const QSize size(static_cast<int>(FreeImage_GetWidth(header)), static_cast<int>(FreeImage_GetHeight(header)));
    FreeImage_Unload(header);
    return messages.Failed() ? QSize() : size;
}

EImageFileCheck UnreadableFileCheck(const QString &path)
{
    // A dangling link counts as missing: there is no file to look at.
    return QFileInfo::exists(path) ? EImageFileCheck::eNotAnImage : EImageFileCheck::eNotFound;
}

QString ImageFileCheckMessage(EImageFileCheck check)
{
    switch (check) {
    case EImageFileCheck::eOk:
        return QString();
    case EImageFileCheck::eNotFound:
        return QCoreApplication::translate("CLoadThread", "Datei nicht gefunden");
    case EImageFileCheck::eNotAnImage:
        return QCoreApplication::translate("CLoadThread", "Datei ist kein Bild");
    case EImageFileCheck::eDamaged:
        return QCoreApplication::translate("CLoadThread", "Datei ist beschädigt oder unvollständig");
    case EImageFileCheck::eTooLarge:
        return QCoreApplication::translate("CLoadThread", "Bild ist zu groß");
    }
    return QString();
}

FIBITMAP *LoadImageFile(const QString &path, float *previewLuminance, EImageFileCheck *check,
                        const ImageReadProgress &progress)
{
    if (previewLuminance)
        *previewLuminance = -1.0f;
    if (check)
        *check = EImageFileCheck::eOk;
    const int format = ImageFileFormat(path);
    const EImageFileCheck fileCheck = format < 0 ? UnreadableFileCheck(path) : CheckImageFile(path, format);
    if (fileCheck != EImageFileCheck::eOk) {
        if (check)
            *check = fileCheck;
        return nullptr;
    }

    const auto fif = static_cast<FREE_IMAGE_FORMAT>(format);
    const QByteArray name = QFile::encodeName(path);
    int flags = 0;
    if (fif == FIF_JPEG)
        flags = JPEG_ACCURATE | JPEG_EXIFROTATE;

    QElapsedTimer timer;
    timer.start();
    FIBITMAP *bitmap = nullptr;
    bool damaged = false;
    if (fif == FIF_RAW) {
        // The decode and the preview's luminance come from one run of the
        // decoder's own process.
        const SRawDecode decode = DecodeRawFile(path, progress);
        if (!decode.bitmap && decode.check != EImageFileCheck::eOk) {
            if (check)
                *check = decode.check;
            return nullptr;
        }
        bitmap = decode.bitmap;
        if (previewLuminance)
            *previewLuminance = decode.previewLuminance;
    } else {
        // A reader that reports damage often still hands back a picture,
        // padded with whatever its buffers held.
        const CFreeImageMessages messages;
        bitmap = LoadFreeImageFile(fif, path, flags, progress);
        damaged = messages.Failed();
    }
    if (MP_UI_GetShowExecuteKernelOutput())
        std::printf("%6.2f ms Load: %s\n", timer.nsecsElapsed() / 1.0e6, name.constData());
    if (damaged) {
        if (bitmap)
            FreeImage_Unload(bitmap);
        if (check)
            *check = EImageFileCheck::eDamaged;
        return nullptr;
    }

    // FreeImage has turned the pixels already; the tag must say so.
    if (bitmap && (flags & JPEG_EXIFROTATE))
        SetExifOrientationUpright(bitmap);
    if (bitmap && fif == FIF_RAW)
        MarkRawDecodeUpright(bitmap);
    if (bitmap && fif == FIF_TIFF && ExifOrientation(bitmap) == 0)
        if (const int orientation = TiffFileOrientation(path); orientation >= 1 && orientation <= 8)
            SetExifOrientation(bitmap, static_cast<WORD>(orientation));
    return bitmap;
}

FIBITMAP *RotateFreeImageByExifOrientation(FIBITMAP *bitmap, bool enabled)
{
    if (!bitmap || !enabled)
        return bitmap;
    // FreeImage_Rotate turns counter-clockwise for positive angles. EXIF 6
    // means the stored picture must be turned a quarter clockwise for
    // display, 8 a quarter counter-clockwise, 3 half a turn. The mirrored
    // orientations are left as they are.
    double angle = 0.0;
    switch (ExifOrientation(bitmap)) {
    case 3:
        angle = 180.0;
        break;
    case 6:
        angle = -90.0;
        break;
    case 8:
        angle = 90.0;
        break;
    default:
        return bitmap;
    }
    FIBITMAP *turned = FreeImage_Rotate(bitmap, angle, nullptr);
    if (!turned)
        return bitmap;
    FreeImage_Unload(bitmap);
    SetExifOrientationUpright(turned);
    return turned;
}

void MarkRawDecodeUpright(FIBITMAP *bitmap)
{
    if (bitmap)
        SetExifOrientationUpright(bitmap);
}

QByteArray ImageFileProfile(const QString &path, int format, FIBITMAP *bitmap)
{
    if (format != FIF_TIFF) {
        const FIICCPROFILE *icc = bitmap ? FreeImage_GetICCProfile(bitmap) : nullptr;
        return icc && icc->data && icc->size > 0 ? QByteArray(static_cast<const char *>(icc->data), int(icc->size))
                                                 : QByteArray();
    }
    QFile file(path);
    if (!IsRegularFile(path) || !file.open(QIODevice::ReadOnly))
        return {};
    return TiffProfile(CTiffStructure::OfFile(file));
}
