// The metadata of an exposure: the text rules on tags put into a bitmap in
// memory, and the whole road through files the tests write with FreeImage.

#include "engine/core/MP_calc_settings.h"
#include "model/exposure.h"
#include "model/imagefile/tiffexif.h"
#include "tests/model/imagefixtures.h"
#include "tests/model/modeltestsupport.h"

#include <FreeImage.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>

namespace
{
// Checks how CExposure turns image tags into plain fields, a capture time in seconds and one HTML
// table per metadata model. The in-memory tests hang text tags on a tiny bitmap and call
// ParseMetadata, ParseExif or SetDateTime directly, so no file format takes part. The file tests
// write a picture into a CFixtureFolder, set m_sFilePath and let LoadExif or GetExif do the whole
// way. Expected tables are put together from kTableStart and Row and mostly compared as whole
// texts, so a change to the table's markup has to be made here as well.
BitmapPtr SmallBitmap() { return BitmapPtr(FreeImage_Allocate(2, 2, 24)); }

// A text tag as a file reader would leave it: key and text, an optional
// description, and the terminating zero only when asked for.
void AddTextTag(FIBITMAP *bitmap, int model, const char *key, const char *text, const char *description = nullptr,
                bool terminated = true)
{
    FITAG *tag = FreeImage_CreateTag();
    // A failed ASSERT leaves this helper but not the calling test, which then goes on with a
    // bitmap that lacks the tag.
    ASSERT_NE(tag, nullptr);
    // "F8" gives 3 with the terminating zero and 2 without it. The second form stands for files
    // that store a text without its end mark.
    const DWORD length = static_cast<DWORD>(std::strlen(text) + (terminated ? 1 : 0));
    FreeImage_SetTagKey(tag, key);
    FreeImage_SetTagType(tag, FIDT_ASCII);
    FreeImage_SetTagCount(tag, length);
    FreeImage_SetTagLength(tag, length);
    // FreeImage copies the value by the type, count and length set so far, so these three have to
    // come first.
    FreeImage_SetTagValue(tag, text);
    if (description)
        FreeImage_SetTagDescription(tag, description);
    // The bitmap gets its own copy of the tag, so the one created here still has to be deleted
    // below.
    FreeImage_SetMetadata(static_cast<FREE_IMAGE_MDMODEL>(model), bitmap, key, tag);
    FreeImage_DeleteTag(tag);
}

// One table row exactly as the exposure is expected to write it. The texts go in unchanged, so
// callers pass them already escaped, and "&nbsp;" where a tag has no description.
QString Row(const QString &key, const QString &value, const QString &description)
{
    // The three-text form of arg() replaces all places in one pass, so a "%2" inside a key or
    // value would not be taken for a placeholder.
    return QStringLiteral("<TR><TD width=\"125\">%1</TD><TD width=\"200\">%2</TD><TD width=\"200\">%3</TD></TR>")
        .arg(key, value, description);
}

const QString kTableStart = QStringLiteral("<table border=\"0\" cellspacing=\"0\" cellpadding=\"2\">");

// The tags of a typical camera JPEG.
std::vector<SExifTag> CameraTags()
{
    // Each entry gives the directory (0 main, 1 advanced, 2 GPS), the tag number, the EXIF type,
    // the numbers and the text. Type 2 is text, 3 a short and 5 a fraction given as numerator and
    // denominator: {10, 2500} is 1/250 second, and the latitude's last pair 3050/100 is 30.50
    // seconds.
    return {
        {0, 0x010F, 2, {}, "Canon"},
        {0, 0x0110, 2, {}, "EOS 5D"},
        {0, 0x0132, 2, {}, "2011:05:06 07:08:09"},
        {0, 0x011A, 5, {240, 1}, {}},
        {0, 0x011B, 5, {240, 1}, {}},
        {1, 0x829A, 5, {10, 2500}, {}},
        {1, 0x8827, 3, {400}, {}},
        {1, 0x9003, 2, {}, "2011:05:04 03:02:01"},
        {2, 0x0001, 2, {}, "N"},
        {2, 0x0002, 5, {12, 1, 12, 1, 3050, 100}, {}},
        {2, 0x0003, 2, {}, "E"},
        {2, 0x0004, 5, {8, 1, 30, 1, 0, 1}, {}},
    };
}

// Writes a JPEG that carries the tags as a real EXIF block, so a test reads them back through
// FreeImage's own parser with its keys and descriptions. Returns false as soon as one step fails,
// and the later steps are then not run.
bool SaveJpeg(const QString &path, const std::vector<SExifTag> &tags)
{
    BitmapPtr bitmap(MakeMarkedBitmap(16, 16));
    return bitmap && AttachExifBlock(bitmap.get(), MakeExifBlock(tags)) &&
           FreeImage_Save(FIF_JPEG, bitmap.get(), QFile::encodeName(path).constData(), 0);
}

// Writes a small picture with the single comment "Hallo Welt" in the given format. False means
// that no bitmap could be made or that saving failed.
bool SaveWithComment(const QString &path, FREE_IMAGE_FORMAT format)
{
    BitmapPtr bitmap(MakeMarkedBitmap(8, 8));
    // GIF holds palette pictures only, so the colours are reduced first. The new bitmap is made
    // before reset() frees the old one.
    if (format == FIF_GIF)
        bitmap.reset(FreeImage_ColorQuantize(bitmap.get(), FIQ_WUQUANT));
    // Catches both a failed allocation and a failed colour reduction.
    if (!bitmap)
        return false;
    // The comment is added after the possible exchange of the bitmap, so it surely sits on the one
    // that is saved.
    AddTextTag(bitmap.get(), FIMD_COMMENTS, "Comment", "Hallo Welt");
    return FreeImage_Save(format, bitmap.get(), QFile::encodeName(path).constData(), 0);
}

// Sets the engine's diagnostic switch for a scope.
class CDiagnostics
{
public:
    // The old value is read in the initializer list, before the body overwrites it.
    explicit CDiagnostics(int on) : m_previous(MP_UI_GetShowExecuteKernelOutput())
    {
        MP_UI_SetShowExecuteKernelOutput(on);
    }
    // Runs on a failed ASSERT too, so a failing test does not leave the switch changed for the
    // tests after it.
    ~CDiagnostics() { MP_UI_SetShowExecuteKernelOutput(m_previous); }

private:
    int m_previous;
};
} // namespace

// ---------------------------------------------------------------------------
// Exposure time: the shown text and the value in seconds

TEST(ExposureMetadata, ExposureTimeIsSnappedToTheShutterSeries)
{
    // The shown text and the seconds part ways on purpose: 1/1999 is shown as 1/2000 but counts as
    // 1/1999 second, and 5/2 is shown as "2 sec" but counts as 2.5. A zero denominator or a text
    // without a number keeps its wording and gives 0 seconds.
    struct SCase
    {
        const char *text;
        const char *shown;
        // In the two largest cases 2147483647 becomes 2147483648 in single precision, one more
        // than an int holds. The shown 2147483520 is the next smaller float, 2^31 - 128.
        float seconds;
    } const cases[] = {
        // 1/t of 1/250 is 249 in single precision.
        {"1/250 sec", "1/250 sec", 0.004f},
        {"10/2500 sec", "1/250 sec", 0.004f},
        {"1/1999 sec", "1/2000 sec", 1.0f / 1999.0f},
        {"1/98 sec", "1/100 sec", 1.0f / 98.0f},
        {"1/3 sec", "1/3 sec", 1.0f / 3.0f},
        {"2/1 sec", "2 sec", 2.0f},
        {"5/2 sec", "2 sec", 2.5f},
        // Without a fraction the text stays and the number is the seconds.
        {"2 sec", "2 sec", 2.0f},
        {"1/0 sec", "1/0 sec", 0.0f},
        // Fractions beyond what an int holds are cut, not overflowed.
        {"1/2147483647 sec", "1/2147483520 sec", 1.0f / 2147483647.0f},
        {"2147483647/1 sec", "2147483520 sec", 2147483647.0f},
        {"unbekannt", "unbekannt", 0.0f},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.text);
        BitmapPtr bitmap = SmallBitmap();
        // The description is needed here, because without one the table shows the text as the file
        // has it and the snapping would not be visible.
        AddTextTag(bitmap.get(), FIMD_EXIF_EXIF, "ExposureTime", c.text, "Exposure time");
        CExposure exposure;
        exposure.ParseMetadata(bitmap.get(), "Exif - advanced info", FIMD_EXIF_EXIF);
        EXPECT_FLOAT_EQ(exposure.m_fExposureTime, c.seconds);
        // Comparing the whole table also proves that the tag gives one row and no more.
        EXPECT_EQ(exposure.m_Exif.m_mapTable.value(FIMD_EXIF_EXIF),
                  kTableStart + Row("ExposureTime", c.shown, "Exposure time") + "</table>");
    }
}

// ---------------------------------------------------------------------------
// The table and the values taken from tags

TEST(ExposureMetadata, TableRowsShowTheRewrittenValueOnlyWithADescription)
{
    BitmapPtr bitmap = SmallBitmap();
    // No description: the row keeps "10/2500 sec" although the field still gets the value of the
    // fraction, 0.004.
    AddTextTag(bitmap.get(), FIMD_EXIF_EXIF, "ExposureTime", "10/2500 sec");
    AddTextTag(bitmap.get(), FIMD_EXIF_EXIF, "FNumber", "F8", "The F number");
    CExposure exposure;
    exposure.ParseMetadata(bitmap.get(), "Exif - advanced info", FIMD_EXIF_EXIF);

    EXPECT_EQ(exposure.m_Exif.m_mapCategory.value(FIMD_EXIF_EXIF), QStringLiteral("Exif - advanced info"));
    // The rows follow the order of the keys, so ExposureTime comes before FNumber.
    EXPECT_EQ(exposure.m_Exif.m_mapTable.value(FIMD_EXIF_EXIF),
              kTableStart + Row("ExposureTime", "10/2500 sec", "&nbsp;") + Row("FNumber", "F8", "The F number") +
                  "</table>");
    EXPECT_FLOAT_EQ(exposure.m_fExposureTime, 0.004f);
}

// Key, value and description are the file's text and reach the dock as HTML:
// markup in them is escaped, so it shows as written and is never rendered.
TEST(ExposureMetadata, MarkupInKeysValuesAndDescriptionsIsEscaped)
{
    BitmapPtr bitmap = SmallBitmap();
    // Markup stands in all three columns at once, with quotes and an ampersand, so a column that
    // skips the escaping is noticed.
    AddTextTag(bitmap.get(), FIMD_COMMENTS, "<a href=\"https://example.org/\">Link</a>", "<img src=x>",
               "<b>fett</b> & mehr");
    // The "&nbsp;" of the missing description is the table's own markup and must stay unescaped,
    // while the value beside it is escaped. In key order '<' (0x3C) comes before 'C' (0x43), which
    // puts the link's row first.
    AddTextTag(bitmap.get(), FIMD_COMMENTS, "Comment", "<b>ohne</b> Beschreibung");
    CExposure exposure;
    exposure.ParseMetadata(bitmap.get(), "Comments", FIMD_COMMENTS);
    // FreeImage keeps the tags of a model sorted by key.
    EXPECT_EQ(exposure.m_Exif.m_mapTable.value(FIMD_COMMENTS),
              kTableStart +
                  Row("&lt;a href=&quot;https://example.org/&quot;&gt;Link&lt;/a&gt;", "&lt;img src=x&gt;",
                      "&lt;b&gt;fett&lt;/b&gt; &amp; mehr") +
                  Row("Comment", "&lt;b&gt;ohne&lt;/b&gt; Beschreibung", "&nbsp;") + "</table>");
}

// Called directly, ParseMetadata makes an entry even for a model without tags. ParseExif leaves
// such models out of the maps, as the category test shows.
TEST(ExposureMetadata, ParseMetadataOfAModelWithoutTagsStoresEmptyTexts)
{
    BitmapPtr bitmap = SmallBitmap();
    CExposure exposure;
    exposure.ParseMetadata(bitmap.get(), "IPTC/NAA", FIMD_IPTC);
    // value() gives an empty string for a missing key as well, so the entry's presence is checked
    // before its text.
    ASSERT_TRUE(exposure.m_Exif.m_mapCategory.contains(FIMD_IPTC));
    EXPECT_TRUE(exposure.m_Exif.m_mapCategory.value(FIMD_IPTC).isEmpty());
    EXPECT_TRUE(exposure.m_Exif.m_mapTable.value(FIMD_IPTC).isEmpty());
}

// All tags sit on one bitmap but in three models, so a single ParseExif call has to collect the
// fields from main, advanced and GPS data.
TEST(ExposureMetadata, TagsFillTheExposureFields)
{
    struct SCase
    {
        int model;
        const char *key;
        const char *text;
    } const tags[] = {
        {FIMD_EXIF_MAIN, "Make", "NIKON CORPORATION"},
        {FIMD_EXIF_MAIN, "Model", "NIKON D700"},
        {FIMD_EXIF_MAIN, "DateTime", "2012:01:02 03:04:05"},
        {FIMD_EXIF_MAIN, "XResolution", "72"},
        {FIMD_EXIF_EXIF, "DateTimeOriginal", "2012:01:01 00:00:00"},
        {FIMD_EXIF_EXIF, "ISOSpeedRatings", "1600"},
        {FIMD_EXIF_GPS, "GPSLatitudeRef", "S"},
        {FIMD_EXIF_GPS, "GPSLatitude", "33:51:35.90"},
        {FIMD_EXIF_GPS, "GPSLongitudeRef", "W"},
        {FIMD_EXIF_GPS, "GPSLongitude", "70:40:0.00"},
    };
    BitmapPtr bitmap = SmallBitmap();
    for (const SCase &t : tags)
        AddTextTag(bitmap.get(), t.model, t.key, t.text);
    CExposure exposure;
    exposure.ParseExif(bitmap.get());

    EXPECT_EQ(exposure.m_sCameraMaker, QStringLiteral("NIKON CORPORATION"));
    EXPECT_EQ(exposure.m_sCameraModel, QStringLiteral("NIKON D700"));
    EXPECT_EQ(exposure.m_sDateTime, QStringLiteral("2012:01:02 03:04:05"));
    EXPECT_EQ(exposure.m_sDateTimeOriginal, QStringLiteral("2012:01:01 00:00:00"));
    // One XResolution tag sets both the source and the destination resolution.
    EXPECT_EQ(exposure.m_iSourceDPI, 72);
    EXPECT_EQ(exposure.m_iDestDPI, 72);
    EXPECT_EQ(exposure.m_iISOSpeedRatings, 1600);
    EXPECT_EQ(exposure.m_sGPSLatitudeRef, QStringLiteral("S"));
    EXPECT_EQ(exposure.m_sGPSLongitudeRef, QStringLiteral("W"));
    // The position stays in the file's form of degrees, minutes and seconds. The conversion to
    // decimal degrees happens in the Get functions.
    EXPECT_EQ(exposure.m_sGPSLatitude, QStringLiteral("33:51:35.90"));
    EXPECT_EQ(exposure.m_sGPSLongitude, QStringLiteral("70:40:0.00"));
    // The capture time comes from SetDateTime only.
    EXPECT_EQ(exposure.m_iDateTime, -1);
}

// Each case carries one tag, and the fields are filled beforehand. Maker and exposure time survive
// when the file lacks them, while a resolution set earlier is replaced by 300. The key "Exposure"
// must not be taken for ExposureTime.
TEST(ExposureMetadata, SingleValueTagsAndFieldsTheFileDoesNotCarry)
{
    struct SCase
    {
        const char *key;
        const char *text;
        // -1 means that no speed tag was found, 0 that there was one whose text is not a number,
        // such as "kein".
        int iso;
        int dpi;
    } const cases[] = {
        {"Tag 0x8832", "3200", 3200, 300},
        {"ISOSpeedRatings", "kein", 0, 300},
        {"YResolution", "180", -1, 180},
        {"Exposure", "123", -1, 300},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.key);
        BitmapPtr bitmap = SmallBitmap();
        AddTextTag(bitmap.get(), FIMD_EXIF_EXIF, c.key, c.text);
        CExposure exposure;
        // 96 is none of the expected resolutions, so a value that was merely left over cannot
        // pass.
        exposure.m_iSourceDPI = 96;
        exposure.m_iDestDPI = 96;
        exposure.m_sCameraMaker = QStringLiteral("vorher");
        exposure.m_fExposureTime = 0.5f;
        exposure.ParseExif(bitmap.get());
        EXPECT_EQ(exposure.m_iISOSpeedRatings, c.iso);
        EXPECT_EQ(exposure.m_iSourceDPI, c.dpi);
        EXPECT_EQ(exposure.m_iDestDPI, c.dpi);
        EXPECT_EQ(exposure.m_sCameraMaker, QStringLiteral("vorher"));
        EXPECT_FLOAT_EQ(exposure.m_fExposureTime, 0.5f);
    }
}

// Decides which models ParseExif enters into the two maps. The maker note depends on the main
// data: its title is made with the maker's name, "Canon Makernote", and without a maker the model
// is left out.
TEST(ExposureMetadata, CategoriesAreReadOnlyForModelsWithTags)
{
    struct SCase
    {
        const char *name;
        std::vector<int> models; // each gets one tag
        bool make;
        // Title by model number. The same keys are expected in the map of tables, so both maps
        // must always be filled together.
        QMap<unsigned int, QString> titles;
    };
    const SCase cases[] = {
        {"main only", {}, true, {{1, "Exif - main info"}}},
        {"maker note with maker", {FIMD_EXIF_MAKERNOTE}, true, {{1, "Exif - main info"}, {4, "Canon Makernote"}}},
        {"maker note without maker", {FIMD_EXIF_MAKERNOTE}, false, {}},
        {"xmp and custom are not read", {FIMD_XMP, FIMD_CUSTOM}, false, {}},
        {"every other category",
         {FIMD_COMMENTS, FIMD_EXIF_EXIF, FIMD_EXIF_GPS, FIMD_EXIF_INTEROP, FIMD_IPTC, FIMD_GEOTIFF},
         false,
         {{0, "Comments"},
          {2, "Exif - advanced info"},
          {3, "Exif GPS"},
          {5, "Exif interoperability"},
          {6, "IPTC/NAA"},
          {8, "GEOTIFF"}}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        BitmapPtr bitmap = SmallBitmap();
        if (c.make)
            AddTextTag(bitmap.get(), FIMD_EXIF_MAIN, "Make", "Canon");
        for (int model : c.models)
            AddTextTag(bitmap.get(), model, "Eintrag", "Wert");
        CExposure exposure;
        exposure.ParseExif(bitmap.get());
        // The whole map is compared, so a category too many fails just like a missing one.
        EXPECT_EQ(exposure.m_Exif.m_mapCategory, c.titles);
        EXPECT_EQ(exposure.m_Exif.m_mapTable.keys(), c.titles.keys());
    }
}

// ---------------------------------------------------------------------------
// Capture time

TEST(ExposureMetadata, DateTimeGivesSecondsSince1980OrMinusOne)
{
    // The accepted years run from 1980 to 2054, with cases right at and just outside both ends.
    // Months, days, hours, minutes and seconds are each taken past their limits, including days
    // that exist in other months or in leap years only.
    struct SCase
    {
        const char *text;
        // 5184000 is 60 days of 86400 seconds: 31 in January and 29 in February, as 1980 is a leap
        // year. 2048:01:19 03:14:08 is exactly 2^31 seconds after the start of 1980, the first
        // value that a signed 32-bit number could not hold.
        int64_t seconds;
    } const cases[] = {
        {"1980:01:01 00:00:00", 0},
        {"1980:03:01 00:00:00", 5184000},
        {"1981:01:01 00:00:00", 31622400},
        {"1984:02:29 12:00:00", -2}, // -2: compare with the calendar
        {"2011:05:06 07:08:09", -2},
        {"2048:01:19 03:14:08", -2},
        {"2050:06:15 12:30:45", -2},
        {"2054:12:31 23:59:59", -2},
        {"1979:12:31 23:59:59", -1},
        {"2055:01:01 00:00:00", -1},
        {"2011:00:06 07:08:09", -1},
        {"2011:13:06 07:08:09", -1},
        {"2011:05:32 07:08:09", -1},
        {"2011:04:31 07:08:09", -1},
        {"1981:02:29 07:08:09", -1},
        {"2011:05:00 07:08:09", -1},
        {"2011:05:06 24:00:00", -1},
        {"2011:05:06 23:60:00", -1},
        {"2011:05:06 23:59:60", -1},
        {"2011:05:06 07:08", -1},
        {"2011:05:06 -7:08:09", -1},
        {"    :  :     :  :  ", -1},
        {"kein Datum", -1},
        {"", -1},
    };
    // UTC has no daylight saving time, so the differences are whole calendar days plus the time of
    // day, whatever zone the machine is set to.
    const QDateTime epoch(QDate(1980, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.text);
        int64_t expected = c.seconds;
        if (c.seconds == -2) {
            const QString text = QString::fromLatin1(c.text);
            // The date takes the first 10 characters and the time starts at index 11, after the
            // blank. Qt's calendar serves as a second, independent calculation.
            const QDateTime time(QDate::fromString(text.left(10), "yyyy:MM:dd"),
                                 QTime::fromString(text.mid(11), "HH:mm:ss"), QTimeZone::utc());
            // secsTo() gives 0 for an invalid time, so a mistyped case would otherwise compare
            // with a wrong number.
            ASSERT_TRUE(time.isValid());
            expected = epoch.secsTo(time);
        }
        BitmapPtr bitmap = SmallBitmap();
        AddTextTag(bitmap.get(), FIMD_EXIF_MAIN, "DateTime", c.text);
        CExposure exposure;
        // A starting value that no case expects shows that SetDateTime writes -1 itself when it
        // fails.
        exposure.m_iDateTime = 12345;
        exposure.SetDateTime(bitmap.get());
        EXPECT_EQ(exposure.m_iDateTime, expected);
    }
}

TEST(ExposureMetadata, DateTimeWithoutTagOrTerminatingZero)
{
    CExposure exposure;
    exposure.m_iDateTime = 12345;
    BitmapPtr none = SmallBitmap();
    AddTextTag(none.get(), FIMD_EXIF_EXIF, "DateTime", "1980:03:01 00:00:00"); // not the main directory
    // The same text in the advanced model does not count: the time is reset to -1 rather than left
    // at 12345.
    exposure.SetDateTime(none.get());
    EXPECT_EQ(exposure.m_iDateTime, -1);

    BitmapPtr open = SmallBitmap();
    // The tag's length is 19 here and not 20. The last digit of the seconds must still be read,
    // and nothing behind it.
    AddTextTag(open.get(), FIMD_EXIF_MAIN, "DateTime", "1980:03:01 00:00:00", nullptr, false);
    exposure.SetDateTime(open.get());
    EXPECT_EQ(exposure.m_iDateTime, 5184000);
    // Neither touches the record.
    EXPECT_TRUE(exposure.m_Exif.m_mapCategory.isEmpty());
}

// ---------------------------------------------------------------------------
// GPS

TEST(ExposureMetadata, GpsTextsBecomeUnsignedDecimalDegrees)
{
    // The signs do not depend on the references: "S" and "W" still give positive degrees. A text
    // of zeros gives a number, an empty text stays empty, so "no position" differs from the
    // position 0, 0.
    struct SCase
    {
        const char *text;
        // 12 + 12/60 + 30.5/3600 is 12.20847222. The expected 12.20847225 is the nearest
        // single-precision number, so a change to double would change the text.
        const char *degrees;
    } const cases[] = {
        {"12:12:30.50", "12.20847225"},
        {"8:30:0.00", "8.50000000"},
        {"0:0:0.00", "0.00000000"},
        {"", ""},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.text);
        CExposure exposure;
        exposure.SetGPSData("S", "W", c.text, c.text);
        EXPECT_EQ(exposure.GetGPSNSvalue(), QString(c.degrees));
        EXPECT_EQ(exposure.GetGPSWEvalue(), QString(c.degrees));
    }
}

TEST(ExposureMetadata, SetGPSDataKeepsFieldsOfEmptyArguments)
{
    CExposure exposure;
    exposure.SetGPSData("N", "E", "1:2:3.04", "5:6:7.08");
    // Each argument is judged for itself: the empty latitude parts keep the old values while both
    // longitude parts are replaced.
    exposure.SetGPSData("", "W", "", "9:9:9.09");
    EXPECT_EQ(exposure.m_sGPSLatitudeRef, QStringLiteral("N"));
    EXPECT_EQ(exposure.m_sGPSLongitudeRef, QStringLiteral("W"));
    EXPECT_EQ(exposure.m_sGPSLatitude, QStringLiteral("1:2:3.04"));
    EXPECT_EQ(exposure.m_sGPSLongitude, QStringLiteral("9:9:9.09"));
}

// ---------------------------------------------------------------------------
// Files

TEST(ExposureMetadata, LoadExifReadsACameraJpeg)
{
    CFixtureFolder folder;
    // A name that no 8-bit ASCII conversion survives.
    const QString path = folder.Path(QStringLiteral("Bäume_ß.jpg"));
    ASSERT_TRUE(SaveJpeg(path, CameraTags()));

    CExposure exposure;
    // LoadExif takes no argument. It reads the path from this field, so the field has to be set
    // first.
    exposure.m_sFilePath = path;
    exposure.LoadExif();

    EXPECT_TRUE(exposure.m_bExifLoaded);
    EXPECT_EQ(exposure.m_sCameraMaker, QStringLiteral("Canon"));
    EXPECT_EQ(exposure.m_sCameraModel, QStringLiteral("EOS 5D"));
    EXPECT_EQ(exposure.m_sDateTime, QStringLiteral("2011:05:06 07:08:09"));
    EXPECT_EQ(exposure.m_sDateTimeOriginal, QStringLiteral("2011:05:04 03:02:01"));
    EXPECT_EQ(exposure.m_iSourceDPI, 240);
    EXPECT_EQ(exposure.m_iDestDPI, 240);
    EXPECT_EQ(exposure.m_iISOSpeedRatings, 400);
    EXPECT_FLOAT_EQ(exposure.m_fExposureTime, 0.004f);
    // The three fractions 12/1, 12/1 and 3050/100 of the file must end as the same number as the
    // text "12:12:30.50" in the GPS test.
    EXPECT_EQ(exposure.GetGPSNSvalue(), QStringLiteral("12.20847225"));
    EXPECT_EQ(exposure.GetGPSWEvalue(), QStringLiteral("8.50000000"));
    EXPECT_EQ(exposure.m_sGPSLatitudeRef, QStringLiteral("N"));
    EXPECT_EQ(exposure.m_sGPSLongitudeRef, QStringLiteral("E"));

    const QMap<unsigned int, QString> titles{{1, "Exif - main info"}, {2, "Exif - advanced info"}, {3, "Exif GPS"}};
    EXPECT_EQ(exposure.m_Exif.m_mapCategory, titles);
    // The description comes from FreeImage here, not from the test. As it is present, the row
    // shows the snapped 1/250 in place of the stored 10/2500.
    EXPECT_TRUE(exposure.m_Exif.m_mapTable.value(FIMD_EXIF_EXIF)
                    .contains(Row("ExposureTime", "1/250 sec", "Exposure time")));
    EXPECT_TRUE(exposure.m_Exif.m_mapTable.value(FIMD_EXIF_MAIN).startsWith(kTableStart));
    EXPECT_TRUE(exposure.m_Exif.m_mapTable.value(FIMD_EXIF_MAIN).endsWith("</table>"));
}

// The models the file does not fill must be missing from both maps, not present with empty texts.
TEST(ExposureMetadata, JpegWithMainDataOnlyGetsOneEntry)
{
    CFixtureFolder folder;
    const QString path = folder.Path("main.jpg");
    ASSERT_TRUE(SaveJpeg(path, {{0, 0x010F, 2, {}, "Pentax"}}));
    CExposure exposure;
    exposure.m_sFilePath = path;
    exposure.LoadExif();
    EXPECT_EQ(exposure.m_Exif.m_mapCategory.keys(), QList<unsigned int>{1});
    EXPECT_EQ(exposure.m_Exif.m_mapTable.keys(), QList<unsigned int>{1});
    // No resolution in the file: what saved images get by default.
    EXPECT_EQ(exposure.m_iSourceDPI, 300);
}

TEST(ExposureMetadata, PngAndGifAreOpenedForTheirComments)
{
    CFixtureFolder folder;
    const FREE_IMAGE_FORMAT formats[] = {FIF_PNG, FIF_GIF};
    for (FREE_IMAGE_FORMAT format : formats) {
        SCOPED_TRACE(format);
        const QString path = folder.Path(QString("comment.%1").arg(format == FIF_PNG ? "png" : "gif"));
        ASSERT_TRUE(SaveWithComment(path, format));
        CExposure exposure;
        exposure.m_sFilePath = path;
        exposure.LoadExif();
        // The extra parentheses keep the preprocessor from splitting the macro's argument at the
        // comma inside the template's angle brackets.
        EXPECT_EQ(exposure.m_Exif.m_mapCategory, (QMap<unsigned int, QString>{{0, "Comments"}}));
        // The angle brackets belong to the table cell, so the value has to fill the cell
        // completely.
        EXPECT_TRUE(exposure.m_Exif.m_mapTable.value(FIMD_COMMENTS).contains(">Hallo Welt<"));
    }
}

// Whatever the reason for the failure, the outcome is the same: old entries are cleared, the
// record counts as loaded, and fields such as the resolution are left alone.
TEST(ExposureMetadata, UnreadableFilesLeaveAnEmptyRecordMarkedLoaded)
{
    CFixtureFolder folder;
    ASSERT_TRUE(WriteBytes(folder.Path("notiz.txt"), "kein Bild"));
    ASSERT_TRUE(WriteBytes(folder.Path("kaputt.jpg"), "kein Bild, nur der Name"));
    // The length 14 is given because the bytes contain zeros, at which the plain constructor would
    // stop. The literal is split after \x40 since the E of "Exif" would otherwise be read as
    // another hex digit. The segment announces 0x40 = 64 bytes, but the file ends long before
    // that.
    ASSERT_TRUE(WriteBytes(folder.Path("abgeschnitten.jpg"), QByteArray("\xFF\xD8\xFF\xE1\x00\x40" "Exif\0\0II", 14)));
    {
        BitmapPtr bitmap(MakeMarkedBitmap(8, 8));
        AddTextTag(bitmap.get(), FIMD_COMMENTS, "Comment", "nicht gelesen");
        // A proper picture, unlike the other files, but of a format from which no record is
        // expected.
        ASSERT_TRUE(FreeImage_Save(FIF_PPMRAW, bitmap.get(), QFile::encodeName(folder.Path("bild.ppm")), 0));
    }
    // "fehlt.jpg" is never written, and the last entry is an exposure without any path.
    const QString paths[] = {
        folder.Path("notiz.txt"), folder.Path("kaputt.jpg"), folder.Path("abgeschnitten.jpg"),
        folder.Path("fehlt.jpg"), folder.Path("bild.ppm"),     QString(),
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        CExposure exposure;
        exposure.m_sFilePath = path;
        // Entries of an earlier load must not survive a failed one, or the dock would show another
        // file's data.
        exposure.m_Exif.m_mapCategory[1] = "alt";
        exposure.m_Exif.m_mapTable[1] = "alt";
        exposure.m_iSourceDPI = 72;
        exposure.LoadExif();
        EXPECT_TRUE(exposure.m_bExifLoaded);
        EXPECT_TRUE(exposure.m_Exif.m_mapCategory.isEmpty());
        EXPECT_TRUE(exposure.m_Exif.m_mapTable.isEmpty());
        // 72 stays here, whereas a picture that can be read but has no resolution gets 300.
        EXPECT_EQ(exposure.m_iSourceDPI, 72);
    }
}

// Tags as damaged files carried them, in every container the dock reads:
// EXIF and IPTC of a JPEG, EXIF of a TIFF, a PNG text whose keyword is markup.
TEST(ExposureMetadata, MarkupFromFilesReachesTheTablesEscaped)
{
    const char *image = "<img src=x>";
    const char *link = "<a href=\"https://example.org/\">Seite</a>";
    const char *bold = "<b>fett</b>";
    const std::vector<SExifTag> tags = {
        {0, 0x010E, 2, {}, bold},  // ImageDescription
        {0, 0x010F, 2, {}, image}, // Make
        {0, 0x0110, 2, {}, link},  // Model
    };
    CFixtureFolder folder;

    const QString jpeg = folder.Path("markup.jpg");
    {
        BitmapPtr bitmap(MakeMarkedBitmap(16, 16));
        // The EXIF texts travel as one raw block, while the IPTC caption below is an ordinary
        // FreeImage tag that is turned into file data on saving.
        ASSERT_TRUE(AttachExifBlock(bitmap.get(), MakeExifBlock(tags)));
        FITAG *caption = FreeImage_CreateTag();
        ASSERT_NE(caption, nullptr);
        const DWORD length = static_cast<DWORD>(std::strlen(link) + 1);
        FreeImage_SetTagKey(caption, "Caption-Abstract");
        // AddTextTag sets no tag number, but IPTC data in a file names its entries by number and
        // not by key. This is why the tag is built by hand.
        FreeImage_SetTagID(caption, 0x0278);
        FreeImage_SetTagType(caption, FIDT_ASCII);
        FreeImage_SetTagCount(caption, length);
        FreeImage_SetTagLength(caption, length);
        FreeImage_SetTagValue(caption, link);
        FreeImage_SetMetadata(FIMD_IPTC, bitmap.get(), "Caption-Abstract", caption);
        FreeImage_DeleteTag(caption);
        ASSERT_TRUE(FreeImage_Save(FIF_JPEG, bitmap.get(), QFile::encodeName(jpeg).constData(), 0));
    }
    const QString tiff = folder.Path("markup.tif");
    {
        BitmapPtr bitmap(MakeMarkedBitmap(16, 16));
        // The TIFF is first written without the tags. AppendMetadataToTiff adds them afterwards to
        // the existing file, so this order is fixed.
        ASSERT_TRUE(FreeImage_Save(FIF_TIFF, bitmap.get(), QFile::encodeName(tiff).constData(), TIFF_NONE));
        // This bitmap is never saved. It just carries the tags to AppendMetadataToTiff.
        BitmapPtr source(MakeMarkedBitmap(16, 16));
        // All three tuples need the same type for the list to compile, hence the WORD around each
        // number.
        for (const auto &[key, id, text] : {std::tuple{"Make", WORD(0x010F), image},
                                            std::tuple{"Model", WORD(0x0110), link},
                                            std::tuple{"ImageDescription", WORD(0x010E), bold}}) {
            FITAG *tag = FreeImage_CreateTag();
            ASSERT_NE(tag, nullptr);
            const DWORD length = static_cast<DWORD>(std::strlen(text) + 1);
            FreeImage_SetTagKey(tag, key);
            FreeImage_SetTagID(tag, id);
            FreeImage_SetTagType(tag, FIDT_ASCII);
            FreeImage_SetTagCount(tag, length);
            FreeImage_SetTagLength(tag, length);
            FreeImage_SetTagValue(tag, text);
            FreeImage_SetMetadata(FIMD_EXIF_MAIN, source.get(), key, tag);
            FreeImage_DeleteTag(tag);
        }
        ASSERT_TRUE(AppendMetadataToTiff(tiff, source.get()));
    }
    const QString png = folder.Path("markup.png");
    {
        BitmapPtr bitmap(MakeMarkedBitmap(8, 8));
        // The markup is the key here, so the escaping of the first column is tested with a keyword
        // that went through a file.
        AddTextTag(bitmap.get(), FIMD_COMMENTS, bold, image);
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap.get(), QFile::encodeName(png).constData(), 0));
    }

    struct SCase
    {
        QString path;
        int model;
        std::vector<QString> shown; // escaped texts the table must hold
    };
    // The escaped forms are written out by hand, so the test does not rely on the escaping it
    // checks.
    const QString escapedImage = QStringLiteral("&lt;img src=x&gt;");
    const QString escapedLink = QStringLiteral("&lt;a href=&quot;https://example.org/&quot;&gt;Seite&lt;/a&gt;");
    const QString escapedBold = QStringLiteral("&lt;b&gt;fett&lt;/b&gt;");
    const SCase cases[] = {
        {jpeg, FIMD_EXIF_MAIN, {escapedImage, escapedLink, escapedBold}},
        {jpeg, FIMD_IPTC, {escapedLink}},
        {tiff, FIMD_EXIF_MAIN, {escapedImage, escapedLink, escapedBold}},
        {png, FIMD_COMMENTS, {escapedBold, escapedImage}},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 model %2").arg(QFileInfo(c.path).fileName()).arg(c.model).toStdString());
        CExposure exposure;
        exposure.m_sFilePath = c.path;
        exposure.LoadExif();
        const QString table = exposure.m_Exif.m_mapTable.value(static_cast<unsigned int>(c.model));
        // An empty table would pass all the checks for missing markup below, so the test stops
        // here if the model was not read.
        ASSERT_TRUE(table.startsWith(kTableStart));
        for (const QString &text : c.shown)
            EXPECT_TRUE(table.contains(QStringLiteral(">") + text + QStringLiteral("<"))) << table.toStdString();
        // None of these tags belongs to the table's own markup, so finding one means that text
        // from the file got through unescaped.
        for (const char *markup : {"<img", "<a ", "<b>", "</b>", "</a>"})
            EXPECT_FALSE(table.contains(QLatin1String(markup), Qt::CaseInsensitive)) << markup;
        // The fields keep the text itself.
        if (c.model == FIMD_EXIF_MAIN) {
            // Escaping belongs to the table alone. Were it applied to the fields as well, the
            // maker would read "&lt;img src=x&gt;".
            EXPECT_EQ(exposure.m_sCameraMaker, QString::fromLatin1(image));
            EXPECT_EQ(exposure.m_sCameraModel, QString::fromLatin1(link));
        }
    }
}

// Only regular files are opened for their metadata: a named pipe, a folder
// or a device named like a picture gives the empty record at once.
TEST(ExposureMetadata, OnlyRegularFilesAreOpened)
{
    CFixtureFolder folder;
    const QString camera = folder.Path("kamera.jpg");
    ASSERT_TRUE(SaveJpeg(camera, CameraTags()));
    ASSERT_TRUE(MakeNamedPipe(folder.Path("pipe.jpg")));
    ASSERT_TRUE(QDir(folder.Path(QString())).mkdir("ordner.jpg"));
    ASSERT_TRUE(QFile::link("/dev/null", folder.Path("geraet.jpg")));
    // The link has a picture's name and is not a pipe itself, so the check has to look at what the
    // link leads to.
    ASSERT_TRUE(QFile::link(folder.Path("pipe.jpg"), folder.Path("verweis-pipe.tif")));
    ASSERT_TRUE(QFile::link(camera, folder.Path("verweis.jpg")));

    for (const char *name : {"pipe.jpg", "ordner.jpg", "geraet.jpg", "verweis-pipe.tif"}) {
        SCOPED_TRACE(name);
        CExposure exposure;
        exposure.m_sFilePath = folder.Path(name);
        // Opening a pipe for reading waits until someone writes to it, so a plain call could hang
        // the whole test run. The helper is given the pipe for every name, since the link ends
        // there too.
        EXPECT_TRUE(EndsWithoutWaitingOnPipe(folder.Path("pipe.jpg"), [&exposure] { exposure.LoadExif(); }));
        EXPECT_TRUE(exposure.m_bExifLoaded);
        EXPECT_TRUE(exposure.m_Exif.m_mapTable.isEmpty());
        EXPECT_TRUE(exposure.m_sCameraMaker.isEmpty());
    }
    // A link to a picture is as good as the picture.
    CExposure linked;
    linked.m_sFilePath = folder.Path("verweis.jpg");
    linked.LoadExif();
    EXPECT_EQ(linked.m_sCameraMaker, QStringLiteral("Canon"));
    // Main, advanced and GPS data, the three directories of CameraTags.
    EXPECT_EQ(linked.m_Exif.m_mapCategory.size(), 3);
}

TEST(ExposureMetadata, GetExifReadsTheFileOnce)
{
    CFixtureFolder folder;
    const QString path = folder.Path("einmal.jpg");
    ASSERT_TRUE(SaveJpeg(path, CameraTags()));
    CExposure exposure;
    exposure.m_sFilePath = path;

    SExifData *first = exposure.GetExif();
    // The result points into the exposure and is no copy. It stays valid as long as the exposure
    // lives, and a later load changes what it shows.
    ASSERT_EQ(first, &exposure.m_Exif);
    EXPECT_EQ(first->m_mapCategory.size(), 3);
    // With the file gone, a second read could not go unnoticed: it would empty the record, as the
    // end of this test shows.
    ASSERT_TRUE(QFile::remove(path));

    EXPECT_EQ(exposure.GetExif(), first);
    EXPECT_EQ(first->m_mapCategory.size(), 3);
    EXPECT_EQ(exposure.m_sCameraMaker, QStringLiteral("Canon"));

    // A reload marks the record stale; the file is gone now.
    exposure.m_bExifLoaded = false;
    EXPECT_TRUE(exposure.GetExif()->m_mapCategory.isEmpty());
    // The failed read counts as loaded again, so further calls do not keep trying the missing
    // file.
    EXPECT_TRUE(exposure.m_bExifLoaded);
}

// Loads the same file twice, first silently and then with messages. The second LoadExif reads
// again although the record is already loaded, which GetExif would not do.
TEST(ExposureMetadata, DiagnosticsReportResolutionAndTime)
{
    CFixtureFolder folder;
    const QString path = folder.Path("diagnose.jpg");
    ASSERT_TRUE(SaveJpeg(path, CameraTags()));
    CExposure exposure;
    exposure.m_sFilePath = path;

    {
        // The block ends this object before the next one is made, so the switch is back at its old
        // value when "on" stores it.
        const CDiagnostics off(0);
        testing::internal::CaptureStdout();
        exposure.LoadExif();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    const CDiagnostics on(1);
    testing::internal::CaptureStdout();
    exposure.LoadExif();
    // The capture is ended before the checks, so the messages of a failing check are not
    // swallowed.
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("XResolution found: 240|240\n"), std::string::npos);
    EXPECT_NE(output.find("YResolution found: 240|240\n"), std::string::npos);
    // The measured time differs from run to run, so just the text after the number is looked for.
    EXPECT_NE(output.find(" ms LoadExif()\n"), std::string::npos);
}
