#include "model/imagefile.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "model/exposure.h"

#include <FreeImage.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace
{
constexpr WORD kOrientationTag = 0x0112;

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
    FITAG *raw = nullptr;
    if (!FreeImage_GetMetadata(FIMD_EXIF_RAW, bitmap, "ExifRaw", &raw) || !raw)
        return;
    const auto *bytes = static_cast<const unsigned char *>(FreeImage_GetTagValue(raw));
    const DWORD length = FreeImage_GetTagLength(raw);
    if (!bytes || length < 6 + 8)
        return;
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[length]);
    if (!copy)
        return;
    std::memcpy(copy.get(), bytes, length);
    unsigned char *tiff = copy.get() + 6; // after "Exif\0\0"
    const size_t size = length - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return;
    auto get16 = [&](size_t at) -> unsigned {
        return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1];
    };
    auto get32 = [&](size_t at) -> size_t {
        return little ? size_t(tiff[at]) | (size_t(tiff[at + 1]) << 8) | (size_t(tiff[at + 2]) << 16) |
                            (size_t(tiff[at + 3]) << 24)
                      : (size_t(tiff[at]) << 24) | (size_t(tiff[at + 1]) << 16) | (size_t(tiff[at + 2]) << 8) |
                            size_t(tiff[at + 3]);
    };
    const size_t ifd = get32(4);
    if (ifd > size - 2)
        return;
    const size_t entries = get16(ifd);
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = ifd + 2 + 12 * i;
        if (at > size - 12)
            return;
        if (get16(at) == kOrientationTag && get16(at + 2) == 3 && get32(at + 4) == 1) {
            tiff[at + 8] = little ? 1 : 0;
            tiff[at + 9] = little ? 0 : 1;
            FITAG *tag = FreeImage_CloneTag(raw);
            if (tag) {
                FreeImage_SetTagValue(tag, copy.get());
                FreeImage_SetMetadata(FIMD_EXIF_RAW, bitmap, "ExifRaw", tag);
                FreeImage_DeleteTag(tag);
            }
            return;
        }
    }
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
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(8);
    if (head.size() != 8)
        return 0;
    const bool little = head.startsWith("II*");
    if (!little && !head.startsWith(QByteArray("MM\0*", 4)))
        return 0;
    auto get = [little](const QByteArray &b, int at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint32_t byte = static_cast<unsigned char>(b[at + (little ? bytes - 1 - i : i)]);
            v = (v << 8) | byte;
        }
        return v;
    };
    const uint32_t ifd = get(head, 4, 4);
    if (!file.seek(ifd))
        return 0;
    const QByteArray countBytes = file.read(2);
    if (countBytes.size() != 2)
        return 0;
    const QByteArray entries = file.read(12 * static_cast<qint64>(get(countBytes, 0, 2)));
    for (int at = 0; at + 12 <= entries.size(); at += 12)
        if (get(entries, at, 2) == kOrientationTag && get(entries, at + 2, 2) == 3 && get(entries, at + 4, 4) == 1)
            return static_cast<int>(get(entries, at + 8, 2));
    return 0;
}

// The average luminance of a RAW file's embedded preview (or of FreeImage's
// small display decode when it has none); not a number when there is none.
float RawPreviewLuminance(const QByteArray &name)
{
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    FIBITMAP *preview = FreeImage_Load(FIF_RAW, name.constData(), RAW_PREVIEW);
    if (!preview)
        return kNone;
    const int64_t width = FreeImage_GetWidth(preview);
    const int64_t height = FreeImage_GetHeight(preview);
    float luminance = kNone;
    if (width > 0 && height > 0 && width * height <= kMaxImagePixels) {
        std::unique_ptr<uint16_t[]> scratch(new (std::nothrow) uint16_t[static_cast<size_t>(width * height * 3)]);
        if (scratch) {
            CExposure::own_FreeImage_ConvertToRGB16(preview, scratch.get(), false);
            luminance = MP_UI_GetAverageLuminance(scratch.get(), static_cast<float>(width),
                                                  static_cast<float>(height));
        }
    }
    FreeImage_Unload(preview);
    return luminance;
}
} // namespace

int ImageFileFormat(const QString &path)
{
    // Only plain files: reading a pipe or a device named like a picture
    // would block or never end.
    if (!QFileInfo(path).isFile())
        return -1;
    const QByteArray name = QFile::encodeName(path);
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(name.constData(), 0);
    if (fif == FIF_UNKNOWN)
        fif = FreeImage_GetFIFFromFilename(name.constData());
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif))
        return -1;
    return fif;
}

QString ImageFileCheckMessage(EImageFileCheck check)
{
    switch (check) {
    case EImageFileCheck::eOk:
        return QString();
    case EImageFileCheck::eNotAnImage:
        return QCoreApplication::translate("CLoadThread", "Datei ist kein Bild");
    case EImageFileCheck::eDamaged:
        return QCoreApplication::translate("CLoadThread", "Datei ist beschädigt oder unvollständig");
    case EImageFileCheck::eTooLarge:
        return QCoreApplication::translate("CLoadThread", "Bild ist zu groß");
    }
    return QString();
}

FIBITMAP *LoadImageFile(const QString &path, float *previewLuminance, EImageFileCheck *check)
{
    if (previewLuminance)
        *previewLuminance = -1.0f;
    if (check)
        *check = EImageFileCheck::eOk;
    const int format = ImageFileFormat(path);
    const EImageFileCheck fileCheck = format < 0 ? EImageFileCheck::eNotAnImage : CheckImageFile(path, format);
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
    else if (fif == FIF_RAW && previewLuminance)
        *previewLuminance = RawPreviewLuminance(name);

    QElapsedTimer timer;
    timer.start();
    FIBITMAP *bitmap = FreeImage_Load(fif, name.constData(), flags);
    if (MP_UI_GetShowExecuteKernelOutput())
        std::printf("%6.2f ms Load: %s\n", timer.nsecsElapsed() / 1.0e6, name.constData());

    // FreeImage has turned the pixels already; the tag must say so.
    if (bitmap && (flags & JPEG_EXIFROTATE))
        SetExifOrientationUpright(bitmap);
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
