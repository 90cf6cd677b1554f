// Turning, flipping, mirroring and cropping a series, and the name of its
// result file.

#include "engine/core/MP_calc_settings.h"
#include "model/exposureseries.h"
#include "model/serieshost.h"
#include "tests/model/modeltestsupport.h"
#include "tests/model/seriesfixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// A picture whose every pixel tells where it came from.
uint16_t Code(int x, int y, int channel) { return static_cast<uint16_t>((x * 7 + y * 131 + channel * 3) & 0xFFFF); }

// Channels lie interleaved, three 16-bit values per pixel, row by row from the top. In a picture
// 600 wide, pixel (2, 1), channel 1 gets 14 + 131 + 3 = 148 and lies at index (600 + 2) * 3 + 1 =
// 1807. Codes wrap at 65536, so two distant pixels can share one.
CExposure *MakeExposure(int width, int height)
{
    CExposure *e = seriesfixtures::MakeSizedExposure(width, height);
    // ASSERT_NE would not compile in a function that returns a value, and EXPECT_NE carries on
    // after a failure. The check below therefore keeps the fill loop off a null pointer.
    EXPECT_NE(e, nullptr);
    if (!e)
        return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                e->m_pusBuffer[(static_cast<size_t>(y) * width + x) * 3 + c] = Code(x, y, c);
    return e;
}

// A series whose own sizes are set by hand (the exposures may be smaller:
// the series' arithmetic does not depend on them).
std::unique_ptr<CExposureSeries> MakeSeries(int width, int height, int previewWidth, int previewHeight,
                                            int exposureWidth, int exposureHeight)
{
    auto series = std::make_unique<CExposureSeries>(false);
    series->m_vecExposures.append(MakeExposure(exposureWidth, exposureHeight));
    // These are plain assignments: no result buffer is allocated here, so m_pusBuffer stays null
    // until a test calls CreateBuffer.
    series->m_iWidth = width;
    series->m_iHeight = height;
    series->m_iPreviewWidth = previewWidth;
    series->m_iPreviewHeight = previewHeight;
    return series;
}

// The row stride is the exposure's present width, so the same call reads correctly before and
// after a turn or crop. There is no bounds check: callers must pass coordinates inside the current
// size.
uint16_t At(const CExposure &e, int x, int y, int c)
{
    return e.m_pusBuffer[(static_cast<size_t>(y) * e.m_iWidth + x) * 3 + c];
}

struct SSizes
{
    int w, h, pw, ph;
    // The defaulted comparison covers the full and the preview size at once, and a member added
    // later joins it by itself.
    bool operator==(const SSizes &) const = default;
};

// Taking the base class lets one helper read both a series and a single exposure. The result is a
// copy, so it can be kept as the state before a transform.
SSizes SizesOf(const IExposure &e) { return {e.m_iWidth, e.m_iHeight, e.m_iPreviewWidth, e.m_iPreviewHeight}; }

// Changes the process-wide series settings for one scope. The destructor puts them back even when
// a failed ASSERT leaves the test early, so the application name cannot leak into later tests.
class CSourceApplicationScope
{
public:
    explicit CSourceApplicationScope(const QString &application) : m_saved(SeriesSettings())
    {
        // Starting from the saved copy keeps every setting but the application name as it was.
        SSeriesSettings settings = m_saved;
        settings.sourceApplication = application;
        SetSeriesSettings(settings);
    }
    ~CSourceApplicationScope() { SetSeriesSettings(m_saved); }

private:
    SSeriesSettings m_saved;
};
} // namespace

TEST(SeriesTransform, RotationsSwapSizesAndTurnEveryExposure)
{
    auto series = MakeSeries(6000, 4000, 1500, 1000, 600, 500);
    // This reference is used through all four turns, so a rotation has to change the exposure
    // object itself and not put a new one into the list.
    const CExposure &e = *series->m_vecExposures.first();

    EXPECT_EQ(series->RotateRight(), 0);
    EXPECT_EQ(SizesOf(*series), (SSizes{4000, 6000, 1000, 1500}));
    // Both sizes are asserted because At uses the width as its stride: with wrong sizes the reads
    // below could leave the buffer. For example, old pixel (321, 123) is looked up at (499 - 123,
    // 321) = (376, 321).
    ASSERT_EQ(e.m_iWidth, 500);
    ASSERT_EQ(e.m_iHeight, 600);
    // Clockwise: the old (x, y) lands at (oldHeight - 1 - y, x).
    for (const auto &[x, y] : {std::pair{0, 0}, std::pair{599, 0}, std::pair{0, 499}, std::pair{321, 123}})
        EXPECT_EQ(At(e, 499 - y, x, 1), Code(x, y, 1)) << x << "," << y;

    EXPECT_EQ(series->RotateRight(), 0);
    EXPECT_EQ(SizesOf(*series), (SSizes{6000, 4000, 1500, 1000}));
    // Two right turns leave the picture upside down at its old size, and two left turns undo that.
    // Sizes alone cannot show the difference, hence the pixel comparison that follows.
    EXPECT_EQ(series->RotateLeft(), 0);
    EXPECT_EQ(series->RotateLeft(), 0);
    EXPECT_EQ(SizesOf(*series), (SSizes{6000, 4000, 1500, 1000}));
    // Two turns each way give the picture back.
    for (int y = 0; y < 500; y += 37)
        for (int x = 0; x < 600; x += 41)
            ASSERT_EQ(At(e, x, y, 2), Code(x, y, 2));
}

TEST(SeriesTransform, FlipAndMirrorKeepSizes)
{
    struct Case
    {
        const char *name;
        int (CExposureSeries::*transform)();
        // Chooses the coordinate that is reversed in the pixel check: y for a flip, x for a
        // mirror.
        bool vertical;
    };
    const Case cases[] = {{"flip", &CExposureSeries::Flip, true}, {"mirror", &CExposureSeries::Mirror, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto series = MakeSeries(600, 500, 300, 250, 600, 500);
        const SSizes before = SizesOf(*series);
        const CExposure &e = *series->m_vecExposures.first();
        const SSizes exposureBefore = SizesOf(e);
        // The call binds tighter than the member pointer operator, so the outer parentheses are
        // required.
        EXPECT_EQ(((*series).*c.transform)(), 0);
        EXPECT_EQ(SizesOf(*series), before);
        EXPECT_EQ(SizesOf(e), exposureBefore);
        // Old pixel (10, 400) must be at (10, 99) after the flip and at (589, 400) after the
        // mirror.
        for (const auto &[x, y] : {std::pair{0, 0}, std::pair{599, 499}, std::pair{10, 400}})
            EXPECT_EQ(c.vertical ? At(e, x, 499 - y, 0) : At(e, 599 - x, y, 0), Code(x, y, 0));
    }
}

TEST(SeriesTransform, ResizeCropsClampsAndRefusesEmptyRectangles)
{
    struct Case
    {
        const char *name;
        // The second corner is exclusive: 100 to 1100 gives a width of 1000.
        int x0, y0, x1, y1;
        bool rebuildPreview;
        int result;
        int w, h;   // series size afterwards
        int ox, oy; // the picture's new origin in old coordinates
    };
    // Corners are clamped to the picture before the size is judged: -40 to 5000 becomes 0 to 1200,
    // while 1300 to 1500 leaves no width and is refused. Reversed corners are refused, not
    // swapped.
    const Case cases[] = {
        {"inside", 100, 50, 1100, 850, false, 0, 1000, 800, 100, 50},
        {"inside, preview rebuilt", 100, 50, 1100, 850, true, 0, 1000, 800, 100, 50},
        {"beyond the picture", -40, -30, 5000, 700, false, 0, 1200, 700, 0, 0},
        {"reversed corners", 900, 800, 300, 200, false, -1, 1200, 900, 0, 0},
        {"no width", 300, 100, 300, 500, false, -1, 1200, 900, 0, 0},
        {"outside", 1300, 0, 1500, 900, false, -1, 1200, 900, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto series = MakeSeries(1200, 900, 0, 0, 1200, 900);
        float pw = 0.0f, ph = 0.0f;
        // The preview size comes from the program's own calculation, because a refused resize is
        // later checked by comparing the exposure's sizes with the series' sizes, previews
        // included.
        MP_UI_calcPreviewResolution(&pw, &ph, nullptr, 1200.0f, 900.0f, MP_UI_GetPreviewSize());
        series->m_iPreviewWidth = static_cast<int>(pw);
        series->m_iPreviewHeight = static_cast<int>(ph);
        // The series' own result buffers.
        ASSERT_TRUE(series->IExposure::CreateBuffer());
        // Kept only to compare addresses: a refused resize must not have replaced the buffer.
        const uint16_t *fullBefore = series->m_pusBuffer;
        const SSizes before = SizesOf(*series);
        const size_t displayBefore = IExposure::DisplayBufferPixels();
        const CExposure &e = *series->m_vecExposures.first();

        EXPECT_EQ(series->Resize(c.x0, c.y0, c.x1, c.y1, c.rebuildPreview), c.result);
        // Refused rows end here, so their size and origin columns are never read.
        if (c.result != 0) {
            EXPECT_EQ(SizesOf(*series), before);
            EXPECT_EQ(series->m_pusBuffer, fullBefore);
            EXPECT_EQ(SizesOf(e), before);
            continue;
        }
        float epw = 0.0f, eph = 0.0f;
        MP_UI_calcPreviewResolution(&epw, &eph, nullptr, static_cast<float>(c.w), static_cast<float>(c.h),
                                    MP_UI_GetPreviewSize());
        const SSizes after{c.w, c.h, static_cast<int>(epw), static_cast<int>(eph)};
        EXPECT_EQ(SizesOf(*series), after);
        EXPECT_EQ(SizesOf(e), after);
        // New result buffers of the new sizes (the sanitizer build checks
        // their extent).
        ASSERT_NE(series->m_pusBuffer, nullptr);
        ASSERT_NE(series->m_pusPreviewBuffer, nullptr);
        // Six bytes are three 16-bit channels. Clearing the series' buffers does not disturb the
        // pixel checks below, which read the exposure's own buffer.
        std::memset(series->m_pusBuffer, 0, static_cast<size_t>(c.w) * c.h * 6);
        std::memset(series->m_pusPreviewBuffer, 0, static_cast<size_t>(after.pw) * after.ph * 6);
        // The shared display buffer is never shrunk under other holders.
        EXPECT_GE(IExposure::DisplayBufferPixels(), displayBefore);
        // In the first case the new corner (999, 799) must show old pixel (1099, 849), the last
        // one inside the exclusive corner.
        for (const auto &[x, y] : {std::pair{0, 0}, std::pair{c.w - 1, c.h - 1}, std::pair{c.w / 3, c.h / 2}})
            EXPECT_EQ(At(e, x, y, 1), Code(x + c.ox, y + c.oy, 1)) << x << "," << y;
    }
}

TEST(SeriesTransform, ResizeOfTheDocumentSizeGivesTheNamedBufferSize)
{
    auto series = MakeSeries(1200, 900, 0, 0, 1200, 900);
    series->m_iPreviewWidth = 400;
    series->m_iPreviewHeight = 300;
    // The qualified name calls the base class version directly, whatever the series overrides.
    ASSERT_TRUE(series->IExposure::CreateBuffer());
    ASSERT_EQ(series->Resize(100, 50, 1100, 850, false), 0);
    EXPECT_EQ(series->m_iWidth, 1000);
    EXPECT_EQ(series->m_iHeight, 800);
    EXPECT_EQ(IExposure::PixelCount(series->m_iWidth, series->m_iHeight) * 6, 4800000u);
    // A series without result buffers stays without.
    auto bare = MakeSeries(1200, 900, 400, 300, 1200, 900);
    ASSERT_EQ(bare->Resize(100, 50, 1100, 850, false), 0);
    EXPECT_EQ(bare->m_pusBuffer, nullptr);
    EXPECT_EQ(bare->m_pusPreviewBuffer, nullptr);
}

TEST(MergedFilename, BuildsTheResultNameFromTheLoadedNames)
{
    struct Case
    {
        const char *name;
        std::vector<const char *> files;
        // May be shorter than the file list; files without an entry count as not synthetic.
        std::vector<bool> synthetic;
        int maxLength;
        const char *application;
        const char *expected;
    };
    // Later names are cut to what differs from the first, so IMG_0102 adds only 2. The length is
    // no hard cap: a limit of 8 yields 14 characters, with three underscores before the last part.
    // Sorting ignores case, yet img_0101 and IMG_0102 keep their whole names. Only the exact
    // spelling Lightroom reverses the order.
    const Case cases[] = {
        {"three shots", {"IMG_0101.CR2", "IMG_0102.CR2", "IMG_0107.CR2"}, {}, 255, "", "IMG_0101_2_7"},
        {"three shots, short", {"IMG_0101.CR2", "IMG_0102.CR2", "IMG_0107.CR2"}, {}, 8, "", "IMG_0101_2___7"},
        {"unsorted", {"IMG_0107.CR2", "img_0101.CR2", "IMG_0102.CR2"}, {}, 255, "", "img_0101_IMG_0102_IMG_0107"},
        {"two, short", {"IMG_0101.CR2", "IMG_0102.CR2"}, {}, 3, "", "IMG_0101_2"},
        {"Lightroom order", {"IMG_0101.CR2", "IMG_0102.CR2", "IMG_0107.CR2"}, {}, 255, "Lightroom", "IMG_0107_2_1"},
        {"other application", {"IMG_0101.CR2", "IMG_0107.CR2"}, {}, 255, "lightroom", "IMG_0101_7"},
        {"one picture", {"Sunset.tif"}, {}, 255, "", "Sunset"},
        {"one picture, short", {"Sunset.tif"}, {}, 2, "", "Sunset"},
        {"dots", {"a.b.c.jpg"}, {}, 255, "", "a.b.c"},
        {"no dot", {"README"}, {}, 255, "", "README"},
        {"synthetic skipped", {"IMG_1.tif", "IMG_1+2.tif"}, {false, true}, 255, "", "IMG_1"},
        {"nothing loaded", {}, {}, 255, "", ""},
        {"only synthetic", {"IMG_1.tif"}, {true}, 255, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CSourceApplicationScope application(QString::fromLatin1(c.application));
        CExposureSeries series(false);
        for (size_t i = 0; i < c.files.size(); ++i) {
            auto *e = new CExposure;
            e->m_sFileName = QString::fromLatin1(c.files[i]);
            // The index test must come first, since the vector's operator[] does not check its
            // range.
            e->m_bSynthetic = i < c.synthetic.size() && c.synthetic[i];
            series.m_vecExposures.append(e);
        }
        EXPECT_EQ(series.GetMergedFilename(c.maxLength), QString::fromLatin1(c.expected));
        EXPECT_EQ(series.GetMergedFilename(c.maxLength, true), QString::fromLatin1(c.expected));
    }
    // A null entry is skipped, not read.
    CExposureSeries withNull(false);
    withNull.m_vecExposures.append(nullptr);
    // Qt treats a null and an empty string as equal, so either result passes.
    EXPECT_EQ(withNull.GetMergedFilename(255), QString());
    // Takes the null entry out before the series is destroyed.
    withNull.m_vecExposures.clear();
}

TEST(MergedFilename, ComparatorsIgnoreCase)
{
    // Comparing character codes would give false here, as a lies after A. Names that differ only
    // in case must be less in neither direction, as a sort requires of its comparator.
    EXPECT_TRUE(CExposureSeries::caseInsensitiveLessThan(QStringLiteral("abc"), QStringLiteral("ABD")));
    EXPECT_FALSE(CExposureSeries::caseInsensitiveLessThan(QStringLiteral("ABC"), QStringLiteral("abc")));
    EXPECT_TRUE(CExposureSeries::caseInsensitiveGreaterThan(QStringLiteral("b"), QStringLiteral("A")));
    EXPECT_FALSE(CExposureSeries::caseInsensitiveGreaterThan(QStringLiteral("a"), QStringLiteral("A")));
}
