/*
 * Builds a complete TIFF-structured file in memory and can write it to disk. The preview and
 * sensor bytes are made first, because the directories record their lengths. The directories are
 * then filled with zeros where offsets belong, their sizes fix where each part starts, and the
 * real offsets are set before anything is serialised. The parts must be appended in the same order
 * in which their positions were added up, or the offsets point at the wrong bytes.
 */
#include "tests/support/dngwriter.h"

#include "tests/support/tiffwriter.h"

#include <FreeImage.h>

#include <QtCore/QFile>

namespace
{
using TiffWriter::CTiffDirectory;
using TiffWriter::Put16;
using TiffWriter::Put32;

// Encodes a picture of one colour in memory. The result stays empty when the bitmap, the memory
// stream or the encoding fails, and MakeDng then goes on with a preview of zero bytes.
QByteArray JpegOf(int width, int height, const std::array<uint8_t, 3> &colour)
{
    FIBITMAP *bitmap = FreeImage_Allocate(width, height, 24);
    if (!bitmap)
        return {};
    RGBQUAD fill{};
    fill.rgbRed = colour[0];
    fill.rgbGreen = colour[1];
    fill.rgbBlue = colour[2];
    FreeImage_FillBackground(bitmap, &fill, 0);
    QByteArray bytes;
    if (FIMEMORY *memory = FreeImage_OpenMemory()) {
        if (FreeImage_SaveToMemory(FIF_JPEG, bitmap, memory, JPEG_QUALITYSUPERB)) {
            BYTE *data = nullptr;
            DWORD size = 0;
            // The pointer obtained here belongs to the memory stream, so the bytes are copied into
            // the array before the stream is closed.
            if (FreeImage_AcquireMemory(memory, &data, &size))
                bytes = QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size));
        }
        FreeImage_CloseMemory(memory);
    }
    FreeImage_Unload(bitmap);
    return bytes;
}

void Pad(QByteArray &bytes)
{
    // TIFF wants offsets on even bytes, so an odd length gets one zero byte.
    if (bytes.size() % 2)
        bytes.append('\0');
}

// The sensor's data, little-endian, written in place.
QByteArray SensorData(const SDngFile &f)
{
    const int samples = f.data == SDngFile::EData::eCfa ? 1 : 3;
    // The first cast makes the whole product a qsizetype. The loops below must fill every byte, as
    // nothing is cleared: 64 x 48 takes 6144 bytes as a mosaic and 18432 with three samples.
    QByteArray bytes(static_cast<qsizetype>(f.width) * f.height * samples * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(bytes.data());
    auto put = [&out](uint16_t v) {
        *out++ = static_cast<unsigned char>(v & 0xFF);
        *out++ = static_cast<unsigned char>(v >> 8);
    };
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            if (samples == 1) {
                // With no callback, the site x = 2, y = 3 gets 12000 + 200 + 150 = 12350.
                put(f.mosaic ? f.mosaic(x, y) : static_cast<uint16_t>(12000 + 100 * x + 50 * y));
            } else {
                const std::array<uint16_t, 3> c = f.pixel ? f.pixel(x, y) : f.colour;
                put(c[0]), put(c[1]), put(c[2]);
            }
        }
    return bytes;
}
} // namespace

QByteArray MakeDng(const SDngFile &f)
{
    const auto rw = static_cast<uint32_t>(f.width), rh = static_cast<uint32_t>(f.height);
    const bool cfa = f.data == SDngFile::EData::eCfa;
    const bool hasPreview = f.preview != SDngFile::EPreview::eNone;

    QByteArray previewBytes;
    // A JPEG from the caller goes in unchanged, while its directory still declares previewWidth
    // and previewHeight, so these have to match the picture.
    if (f.preview == SDngFile::EPreview::eJpeg)
        previewBytes = f.previewJpeg.isEmpty() ? JpegOf(f.previewWidth, f.previewHeight, f.previewColour)
                                               : f.previewJpeg;
    else if (f.preview == SDngFile::EPreview::eRgb)
        for (int i = 0; i < f.previewWidth * f.previewHeight; ++i)
            previewBytes.append(reinterpret_cast<const char *>(f.previewColour.data()), 3);
    const QByteArray sensor = SensorData(f);

    // The camera directory: the preview when there is one, else the sensor.
    CTiffDirectory main;
    // This directory is filled only when there is a preview, and exif only when there is an ISO.
    // Otherwise they stay empty and are left out of both the layout and the file.
    CTiffDirectory raw;
    CTiffDirectory exif;
    // Describes the sensor data in whichever directory is to hold it. All rows form a single
    // strip, so one offset, one row count and one byte count are enough; the offset (273) stays
    // zero until the layout is known.
    auto describeSensor = [&](CTiffDirectory &d) {
        d.Long(254, {0});
        d.Long(256, {rw});
        d.Long(257, {rh});
        d.Short(258, cfa ? std::vector<uint32_t>{16} : std::vector<uint32_t>{16, 16, 16});
        d.Short(259, {1});
        d.Short(262, {cfa ? 32803u : 34892u});
        d.Long(273, {0});
        d.Short(277, {cfa ? 1u : 3u});
        d.Long(278, {rh});
        d.Long(279, {static_cast<uint32_t>(sensor.size())});
        d.Short(284, {1});
        if (cfa) {
            d.Short(33421, {2, 2});
            // The explicit length is needed because the pattern starts with a zero byte, which
            // would end a plain C string at once.
            d.Bytes(33422, QByteArray("\x00\x01\x01\x02", 4));
        }
        // Black at 0 and white at 65535 span the full 16-bit range, so scaling between them leaves
        // the written values as they are.
        d.Long(50714, {0});
        d.Long(50717, {65535});
    };
    if (hasPreview) {
        const auto pw = static_cast<uint32_t>(f.previewWidth), ph = static_cast<uint32_t>(f.previewHeight);
        main.Long(254, {1}); // reduced-resolution picture
        main.Long(256, {pw});
        main.Long(257, {ph});
        main.Short(258, {8, 8, 8});
        const uint32_t written = f.preview == SDngFile::EPreview::eJpeg ? 7u : 1u;
        // An override changes only this declaration, not the preview's bytes or the colour space
        // declared next.
        main.Short(259, {f.previewCompression ? uint32_t(f.previewCompression) : written});
        main.Short(262, {f.preview == SDngFile::EPreview::eJpeg ? 6u : 2u});
        main.Long(273, {0});
        main.Short(277, {3});
        main.Long(278, {ph});
        main.Long(279, {static_cast<uint32_t>(previewBytes.size())});
        main.Short(284, {1});
        // Holds the place for the offset of the sensor's sub-directory, so that the entry already
        // counts in the size of main.
        main.Long(330, {0});
        describeSensor(raw);
    } else {
        describeSensor(main);
    }
    if (!f.make.isEmpty())
        main.Text(271, f.make.constData());
    if (!f.model.isEmpty())
        main.Text(272, f.model.constData());
    if (f.orientation > 0)
        main.Short(274, {static_cast<uint32_t>(f.orientation)});
    if (!f.dateTime.isEmpty())
        main.Text(306, f.dateTime.constData());
    if (f.iso > 0) {
        main.Long(34665, {0});
        exif.Short(34855, {static_cast<uint32_t>(f.iso)});
        // A zero denominator means no exposure time; {1, 125} is written as 1/125.
        if (f.exposureTime[1] > 0)
            exif.Rationals(33434, {f.exposureTime[0]}, f.exposureTime[1]);
        if (!f.dateTimeOriginal.isEmpty())
            exif.Text(36867, f.dateTimeOriginal.constData());
    }
    main.Bytes(50706, QByteArray("\x01\x04\x00\x00", 4));
    main.Bytes(50707, QByteArray("\x01\x01\x00\x00", 4));
    const QByteArray unique = f.make + ' ' + f.model;
    main.Text(50708, unique.constData());
    // XYZ (D65) to camera: the sRGB primaries.
    main.SignedRationals(50721, {32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570}, 10000);
    if (!cfa)
        main.Rationals(50728, {1, 1, 1}, 1);
    main.Short(50778, {21});

    // Layout: header, directories, preview, sensor data.
    const uint32_t mainAt = 8;
    // All entries have been added by now; one added later would enlarge its directory and shift
    // everything behind it.
    uint32_t at = mainAt + static_cast<uint32_t>(main.Size());
    const uint32_t rawAt = at;
    if (hasPreview)
        at += static_cast<uint32_t>(raw.Size());
    const uint32_t exifAt = at;
    if (f.iso > 0)
        at += static_cast<uint32_t>(exif.Size());
    const uint32_t previewAt = at;
    // Reserves the padding byte too: a preview of 4001 bytes takes 4002. Pad later evens out the
    // length of the whole file, which agrees with this only while previewAt is even.
    at += static_cast<uint32_t>(previewBytes.size() + previewBytes.size() % 2);
    const uint32_t sensorAt = at;
    // The first directory's strip is the preview if there is one, and the sensor data is then
    // reached through entry 330.
    if (hasPreview) {
        main.SetLong(273, previewAt);
        main.SetLong(330, rawAt);
        raw.SetLong(273, sensorAt);
    } else {
        main.SetLong(273, sensorAt);
    }
    if (f.iso > 0)
        main.SetLong(34665, exifAt);

    // Four bytes of signature and the four of the offset that follows make up the 8 that mainAt
    // counts on.
    QByteArray file("II*\0", 4);
    Put32(file, mainAt);
    file.append(main.Serialise(mainAt));
    if (hasPreview)
        file.append(raw.Serialise(rawAt));
    if (f.iso > 0)
        file.append(exif.Serialise(exifAt));
    file.append(previewBytes);
    Pad(file);
    file.append(sensor);
    // The offsets and byte counts keep their full values, so a shortened file still declares the
    // data it has lost. Zero leaves no bytes; a limit at or above the size changes nothing.
    if (f.truncateTo >= 0 && f.truncateTo < file.size())
        file.truncate(f.truncateTo);
    return file;
}

bool WriteDng(const QString &path, const SDngFile &f)
{
    QFile out(path);
    const QByteArray bytes = MakeDng(f);
    // A failed open skips the write, and a short write counts as failure too.
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}
