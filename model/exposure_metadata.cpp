// The metadata of an exposure's file: an HTML table per FreeImage metadata
// category for the EXIF dock, and the handful of values other parts use
// (camera, ISO, resolution, exposure time, capture time, GPS position).
//
// The file is opened again for it the first time somebody asks, so loading a
// series does not pay for metadata nobody looks at.

#include "model/exposure.h"

#include "model/cameradata.h"
#include "model/imagefile/imagefile.h"

#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"

#include <FreeImage.h>

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{
bool Diagnostics() { return MP_UI_GetShowExecuteKernelOutput() != 0; }

// FreeImage_TagToString answers in one buffer shared by the whole process;
// the text is copied out under this lock before anybody else may convert.
std::mutex &TagTextLock()
{
    static std::mutex lock;
    return lock;
}

// Tag texts are nominally ASCII, but cameras and editors write UTF-8 as well
// as Latin-1; UTF-8 is taken when the bytes are valid UTF-8.
QString FromTagBytes(const char *bytes, qsizetype length)
{
    const QByteArray raw(bytes, length);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(raw);
    return decoder.hasError() ? QString::fromLatin1(raw) : text;
}

QString TagText(int model, FITAG *tag)
{
    std::lock_guard<std::mutex> guard(TagTextLock());
    const char *text = FreeImage_TagToString(static_cast<FREE_IMAGE_MDMODEL>(model), tag, nullptr);
    return text ? FromTagBytes(text, static_cast<qsizetype>(std::strlen(text))) : QString();
}

// The raw value of a text tag, read no further than the tag's length: a
// damaged file need not end its text with a zero.
QString RawTagText(FITAG *tag)
{
    const char *value = static_cast<const char *>(FreeImage_GetTagValue(tag));
    if (!value)
        return QString();
    const size_t length = FreeImage_GetTagLength(tag);
    const void *end = std::memchr(value, 0, length);
    return FromTagBytes(value, static_cast<qsizetype>(end ? static_cast<const char *>(end) - value : length));
}

// The shutter speeds cameras actually offer; a reciprocal computed from a
// rational in single precision lands next to them (1/250 gives 249).
struct SShutterSeries
{
    int first;
    int last;
    int step;
    int tolerance;
};
constexpr SShutterSeries kShutterSeries[] = {
    {10, 100, 5, 2}, {100, 200, 10, 4}, {200, 500, 25, 12}, {500, 1000, 50, 24}, {1000, 10000, 500, 249},
};

// (int) of a float, saturated: a damaged file's fraction may not overflow.
int TruncateToInt(float value)
{
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    return value >= kLimit ? static_cast<int>(kLimit) : static_cast<int>(value);
}

int SnapToShutterSeries(int n)
{
    for (const SShutterSeries &series : kShutterSeries)
        for (int s = series.first; s <= series.last; s += series.step)
            if (s - series.tolerance <= n && n <= s + series.tolerance)
                n = s;
    return n;
}

// A date field: digits only, so that blanks, signs and damaged bytes give no
// date rather than a wrong one.
bool ParseDateField(const QString &text, int &value)
{
    if (text.isEmpty() || text.size() > 4)
        return false;
    value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return true;
}

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Seconds since 1980-01-01 00:00:00 of an EXIF date "YYYY:MM:DD HH:MM:SS",
// every fourth year a leap year; -1 for text that is no such date.
int64_t SecondsSince1980(QString text)
{
    text.replace(QLatin1Char(' '), QLatin1Char(':'));
    // Taken from the right: seconds, minutes, hours, day, month, year.
    int fields[6];
    for (int &field : fields) {
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (!ParseDateField(text.mid(colon + 1), field))
            return -1;
        text.truncate(colon < 0 ? 0 : colon);
    }
    const int second = fields[0], minute = fields[1], hour = fields[2];
    const int day = fields[3], month = fields[4], year = fields[5];
    if (year < 1980 || year > 2054)
        return -1;
    const bool leapYear = year % 4 == 0;
    if (month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return -1;
    const int monthLength = kMonthDays[month - 1] + (month == 2 && leapYear ? 1 : 0);
    if (day < 1 || day > monthLength)
        return -1;

    int64_t days = 365 * static_cast<int64_t>(year - 1980) + day - 1;
    for (int y = 1980; y < year; ++y)
        if (y % 4 == 0)
            ++days;
    for (int m = 1; m < month; ++m)
        days += kMonthDays[m - 1];
    if (leapYear && month >= 3)
        ++days;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

// The integer before the first separator; the text loses it and the
// separator. Without the separator the whole rest is taken.
int TakeLeading(QString &text, QLatin1Char separator)
{
    const qsizetype at = text.indexOf(separator);
    const int value = text.left(at < 0 ? text.size() : at).toInt();
    text = at < 0 ? QString() : text.mid(at + 1);
    return value;
}

// "degrees:minutes:seconds.hundredths" as decimal degrees, "%.8f".
QString DecimalDegrees(const QString &position)
{
    if (position.isEmpty())
        return QString();
    QString rest = position;
    const int degrees = TakeLeading(rest, QLatin1Char(':'));
    const int minutes = TakeLeading(rest, QLatin1Char(':'));
    const int seconds = TakeLeading(rest, QLatin1Char('.'));
    const int hundredths = rest.toInt();
    const float value = static_cast<float>(degrees) + static_cast<float>(minutes) / 60.0f +
                        static_cast<float>(seconds) / 3600.0f + static_cast<float>(hundredths) / 360000.0f;
    return QString::asprintf("%.8f", value);
}

struct SCategory
{
    int model;
    const char *title;
};
// The order is the order of the dock's sections. XMP is not shown. The dock
// translates the titles it knows.
constexpr SCategory kCategories[] = {
    {FIMD_COMMENTS, "Comments"},
    {FIMD_EXIF_MAIN, QT_TRANSLATE_NOOP("OrvExifDockwidget", "Exif - main info")},
    {FIMD_EXIF_EXIF, QT_TRANSLATE_NOOP("OrvExifDockwidget", "Exif - advanced info")},
    {FIMD_EXIF_GPS, "Exif GPS"},
    {FIMD_EXIF_INTEROP, "Exif interoperability"},
    {FIMD_EXIF_MAKERNOTE, nullptr}, // titled after the camera maker
    {FIMD_IPTC, "IPTC/NAA"},
    {FIMD_GEOTIFF, "GEOTIFF"},
};
} // namespace

SExifData *CExposure::GetExif()
{
    if (!m_bExifLoaded)
        LoadExif();
    return &m_Exif;
}

void CExposure::LoadExif()
{
    const double start = MP_UI_GetActualTime();
    m_Exif.m_mapCategory.clear();
    m_Exif.m_mapTable.clear();

    // The file is outside input like every picture: only a regular file is
    // looked at (FreeImage's own detection would wait forever on a named
    // pipe), and it is read only when its header holds up.
    const auto format = static_cast<FREE_IMAGE_FORMAT>(ImageFileFormat(m_sFilePath));
    if (format != FIF_UNKNOWN && CheckImageFile(m_sFilePath, format) == EImageFileCheck::eOk) {
        FIBITMAP *bitmap = nullptr;
        switch (format) {
        case FIF_JPEG:
        case FIF_TIFF:
        case FIF_PNG:
        case FIF_GIF:
            // The metadata comes with the header; the pixels are not needed.
            bitmap = LoadFreeImageFile(format, m_sFilePath,
                                       FreeImage_FIFSupportsNoPixels(format) ? FIF_LOAD_NOPIXELS : 0, {});
            // FreeImage's PNG reader leaves the eXIf chunk unread.
            if (bitmap && format == FIF_PNG)
                AttachExifStructure(bitmap, PngExifStructure(m_sFilePath));
            break;
        case FIF_RAW:
            // The decoder's header read carries the camera's EXIF data from
            // the embedded preview. Asking for the preview itself would make
            // the decoder decode a file without one in full.
            bitmap = LoadFreeImageFile(format, m_sFilePath, FIF_LOAD_NOPIXELS, {});
            MarkRawDecodeUpright(bitmap);
            // The camera of a TIFF-based RAW file stands in its own first
            // directory, whatever the preview carries.
            AttachTiffCameraTags(bitmap, m_sFilePath);
            break;
        default:
            // Other formats carry nothing the dock shows; decoding them
            // would cost a full read of the picture.
            break;
        }
        if (bitmap) {
            ParseExif(bitmap);
            FreeImage_Unload(bitmap);
        }
    }

    // Also after a failure, so that a file without metadata is not read on
    // every request.
    m_bExifLoaded = true;
    if (Diagnostics())
        std::printf("%11.4f ms LoadExif()\n", MP_UI_CalcTimeDifference(start));
}

void CExposure::ParseExif(FIBITMAP *bitmap)
{
    // What saved images get when the file names no resolution.
    m_iSourceDPI = 300;
    m_iDestDPI = 300;
    for (const SCategory &category : kCategories) {
        if (FreeImage_GetMetadataCount(static_cast<FREE_IMAGE_MDMODEL>(category.model), bitmap) == 0)
            continue;
        if (category.title) {
            ParseMetadata(bitmap, category.title, category.model);
            continue;
        }
        // Maker notes are a camera maker's private format; without the maker
        // the section could not be told apart from any other.
        FITAG *make = nullptr;
        if (FreeImage_GetMetadata(FIMD_EXIF_MAIN, bitmap, "Make", &make) && make) {
            const QString title = TagText(FIMD_EXIF_MAIN, make) + QStringLiteral(" Makernote");
            ParseMetadata(bitmap, title.toUtf8().constData(), category.model);
        }
    }
}

void CExposure::ParseMetadata(FIBITMAP *bitmap, const char *title, int model)
{
    const auto mdModel = static_cast<FREE_IMAGE_MDMODEL>(model);
    QString categoryTitle;
    QString table;
    FITAG *tag = nullptr;
    FIMETADATA *search = FreeImage_FindFirstMetadata(mdModel, bitmap, &tag);
    if (search) {
        categoryTitle = QString::fromUtf8(title);
        table = QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"2\">");
        do {
            const QString text = TagText(model, tag);
            const char *keyBytes = FreeImage_GetTagKey(tag);
            const QString key = keyBytes ? QString::fromUtf8(keyBytes) : QString();
            QString value = text;

            if (key == QLatin1String("ExposureTime")) {
                // "num/den unit", or "number unit" without a fraction.
                const qsizetype slash = value.indexOf(QLatin1Char('/'));
                const qsizetype blank = value.lastIndexOf(QLatin1Char(' '));
                const int numerator = slash < 0 ? 0 : value.left(slash).toInt();
                const qsizetype denStart = slash + 1;
                const qsizetype denEnd = blank < denStart ? value.size() : blank;
                const int denominator = value.mid(denStart, denEnd - denStart).toInt();
                const QString unit = blank < 0 ? QString() : value.mid(blank + 1);
                if (numerator > 0 && denominator > 0) {
                    const float t = static_cast<float>(numerator) / static_cast<float>(denominator);
                    if (t < 1.0f)
                        value = QString::asprintf("1/%i ", SnapToShutterSeries(TruncateToInt(1.0f / t))) + unit;
                    else
                        value = QString::asprintf("%i ", TruncateToInt(t)) + unit;
                }
                if (numerator == 0)
                    m_fExposureTime = static_cast<float>(denominator);
                else if (denominator == 0)
                    m_fExposureTime = 0.0f;
                else
                    m_fExposureTime = static_cast<float>(numerator) / static_cast<float>(denominator);
            } else if (key == QLatin1String("XResolution") || key == QLatin1String("YResolution")) {
                const int dpi = value.toInt();
                m_iSourceDPI = dpi;
                m_iDestDPI = dpi;
                if (Diagnostics())
                    std::printf("%s found: %s|%d\n", keyBytes, value.toUtf8().constData(), dpi);
            } else if (key == QLatin1String("ISOSpeedRatings") || key == QLatin1String("Tag 0x8832")) {
                m_iISOSpeedRatings = value.toInt();
            } else if (key == QLatin1String("Make")) {
                m_sCameraMaker = value;
            } else if (key == QLatin1String("Model")) {
                m_sCameraModel = value;
            } else if (key == QLatin1String("DateTime")) {
                m_sDateTime = value;
            } else if (key == QLatin1String("DateTimeOriginal")) {
                m_sDateTimeOriginal = value;
            } else if (key == QLatin1String("GPSLatitudeRef")) {
                SetGPSData(value, QString(), QString(), QString());
            } else if (key == QLatin1String("GPSLongitudeRef")) {
                SetGPSData(QString(), value, QString(), QString());
            } else if (key == QLatin1String("GPSLatitude")) {
                SetGPSData(QString(), QString(), value, QString());
            } else if (key == QLatin1String("GPSLongitude")) {
                SetGPSData(QString(), QString(), QString(), value);
            }

            // Keys, values and descriptions are the file's text: escaped, so
            // that markup in them is shown as written and never rendered
            // (a tag text may hold "<img src=...>" or a link).
            const char *description = FreeImage_GetTagDescription(tag);
            if (description)
                table += QStringLiteral("<TR><TD width=\"125\">%1</TD><TD width=\"200\">%2</TD>"
                                        "<TD width=\"200\">%3</TD></TR>")
                             .arg(key.toHtmlEscaped(), value.toHtmlEscaped(),
                                  QString::fromUtf8(description).toHtmlEscaped());
            else
                table += QStringLiteral("<TR><TD width=\"125\">%1</TD><TD width=\"200\">%2</TD>"
                                        "<TD width=\"200\">&nbsp;</TD></TR>")
                             .arg(key.toHtmlEscaped(), text.toHtmlEscaped());
        } while (FreeImage_FindNextMetadata(search, &tag));
        table += QStringLiteral("</table>");
        FreeImage_FindCloseMetadata(search);
    }
    m_Exif.m_mapCategory[static_cast<unsigned int>(model)] = categoryTitle;
    m_Exif.m_mapTable[static_cast<unsigned int>(model)] = table;
}

void CExposure::SetDateTime(FIBITMAP *bitmap)
{
    FITAG *tag = nullptr;
    if (!bitmap || !FreeImage_GetMetadata(FIMD_EXIF_MAIN, bitmap, "DateTime", &tag) || !tag) {
        m_iDateTime = -1;
        return;
    }
    m_iDateTime = SecondsSince1980(RawTagText(tag));
}

QString CExposure::GetGPSNSvalue() const { return DecimalDegrees(m_sGPSLatitude); }

QString CExposure::GetGPSWEvalue() const { return DecimalDegrees(m_sGPSLongitude); }

void CExposure::SetGPSData(const QString &latitudeRef, const QString &longitudeRef, const QString &latitude,
                           const QString &longitude)
{
    if (!latitudeRef.isEmpty())
        m_sGPSLatitudeRef = latitudeRef;
    if (!longitudeRef.isEmpty())
        m_sGPSLongitudeRef = longitudeRef;
    if (!latitude.isEmpty())
        m_sGPSLatitude = latitude;
    if (!longitude.isEmpty())
        m_sGPSLongitude = longitude;
}
