#pragma once
// DNG files written by the tests: the only camera RAW files they have.
//
// The sensor data is 16-bit, either a colour mosaic (CFA, RGGB, which the
// decoder demosaics) or linear RGB (LinearRaw, which comes back from a full
// decode with the written values, within one level). The camera's metadata
// (maker, model, ISO, time, orientation) reaches a reader only through an
// embedded JPEG preview in the first directory, the sensor data then lying in
// a sub-directory; without a preview the file carries none. A truncated form
// cuts the file after a number of bytes.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <functional>

struct SDngFile
{
    enum class EData { eCfa, eLinearRaw };
    enum class EPreview { eNone, eRgb, eJpeg };

    EData data = EData::eCfa;
    int width = 64;
    int height = 48;
    // CFA: the value of each site; null: a soft ramp 12000 + 100 x + 50 y.
    std::function<uint16_t(int x, int y)> mosaic;
    // LinearRaw: the colour of every pixel unless pixel is set.
    std::array<uint16_t, 3> colour{16000, 4000, 8000};
    std::function<std::array<uint16_t, 3>(int x, int y)> pixel;

    // The preview: uncompressed RGB (the plain fixture) or JPEG (which
    // carries the metadata), of one colour.
    EPreview preview = EPreview::eJpeg;
    int previewWidth = 160;
    int previewHeight = 120;
    std::array<uint8_t, 3> previewColour{128, 128, 128};
    // A JPEG preview of previewWidth x previewHeight made by the caller (a
    // real picture) in place of the one-colour one.
    QByteArray previewJpeg;
    // The Compression the preview's directory declares; 0: the one its data
    // is in (7 for JPEG, 1 for RGB). Any other value makes a damaged file.
    uint16_t previewCompression = 0;

    QByteArray make = "Acutix";
    QByteArray model = "Testkamera";
    int iso = 0;            // 0: no EXIF directory
    // In the EXIF directory (with an ISO only): the capture time and the
    // exposure time as a rational; empty and 0/0 for none.
    QByteArray dateTimeOriginal;
    std::array<uint32_t, 2> exposureTime{0, 0};
    QByteArray dateTime;    // "YYYY:MM:DD HH:MM:SS"; empty: none
    int orientation = 1;    // 0: no tag

    // Cut after this many bytes; negative: whole.
    qsizetype truncateTo = -1;
};

QByteArray MakeDng(const SDngFile &file);
bool WriteDng(const QString &path, const SDngFile &file);
