// The exposure series loads image files: one image becomes the master, a
// second is never added, small pictures are refused; and the whole road from
// an image file to the merged working picture, also on a worker thread.

#include "helper/options.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_utils.h"
#include "engine/core/MP_params.h"
#include "engine/core/openclmanager.h"
#include "model/exposureseries.h"
#include "model/serieshost.h"
#include "tests/model/imagefixtures.h"
#include "tests/model/modeltestsupport.h"

#include <FreeImage.h>
#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

// Runs the exposure series on pictures written to a fixture folder or built in memory and checks
// what it keeps, reports and merges. The tests set up their recorders before the series, so that
// loading and tearing down both happen while the recorders are in place. The later tests go
// through one helper that loads a file, copies the buffers out while the series still lives, and
// works out the sharpened preview to expect. The last test repeats that load on a second thread
// while the first keeps the engine busy.
class CMergeRecordingHost : public ISeriesHost
{
public:
    // Install hands back the host that was active before, and the destructor puts it back. Hosts
    // must therefore end in the reverse order of their creation, which local variables do by
    // themselves.
    CMergeRecordingHost() : m_pPrevious(SeriesHost::Install(this)) {}
    ~CMergeRecordingHost() override { SeriesHost::Install(m_pPrevious); }

    void MergeStarted() override
    {
        // The merge may report from a worker thread while the test thread owns this object, so the
        // counter and the list are touched only under the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_merges;
    }
    void FitToScreenOnFirstCalculation() override {}
    void MergeFinished() override {}
    void HandleStatistic(const QString &key, double value) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_statistics.push_back({key, value});
    }
    // Supplies no picture, so nothing a test sees loaded can have come from this host.
    FIBITMAP *LoadImageToFiBitmap(const QString &, float *) override { return nullptr; }

    int Merges() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_merges;
    }
    // Returns a copy made under the lock, so the caller can walk through it while further values
    // are still being reported.
    std::vector<std::pair<QString, double>> Statistics() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statistics;
    }

private:
    mutable std::mutex m_mutex;
    int m_merges = 0;
    std::vector<std::pair<QString, double>> m_statistics;
    // Declared last so that it is initialised last: Install makes this object reachable, and by
    // then the mutex, the counter and the list already exist.
    ISeriesHost *m_pPrevious;
};

// An exposure built by hand, with buffers of its size, so that a merge the
// series runs on it has pictures to work with.
FIBITMAP *MakeBitmap(int width, int height)
{
    FIBITMAP *bitmap = FreeImage_Allocate(width, height, 24);
    // Each row gets one byte value for all three channels, a grey from 40 to 139 that repeats
    // every 100 rows: row 0 has 40, row 99 has 139, row 100 has 40 again. The pitch includes the
    // padding bytes at the row's end.
    for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); ++y)
        std::memset(FreeImage_GetScanLine(bitmap, y), static_cast<int>(40 + y % 100), FreeImage_GetPitch(bitmap));
    return bitmap;
}

std::vector<uint16_t> Picture(const uint16_t *buffer, int width, int height)
{
    // A missing buffer or size becomes an empty vector, which the tests can tell from a real
    // picture with empty().
    if (!buffer || width <= 0 || height <= 0)
        return {};
    // Three 16-bit values per pixel, so 640 x 512 gives 983040 values. The cast comes first so
    // that the product is formed in size_t and not in int.
    return std::vector<uint16_t>(buffer, buffer + static_cast<size_t>(width) * height * 3);
}

// The light sharpening the merge gives the preview picture.
std::vector<uint16_t> SharpenedLikeTheMerge(const uint16_t *preview, int width, int height)
{
    // Works on a copy, because the caller still compares the unsharpened preview with the result.
    std::vector<uint16_t> picture = Picture(preview, width, height);
    MP_Params p;
    MP_ClearParams(&p);
    p.p[0][0] = 0.4f;
    const float curve[12] = {0.0f, 0.0f, 0.2f, 0.8f, 0.4f, 1.0f, 0.6f, 1.0f, 0.8f, 0.8f, 1.0f, 0.0f};
    // Twelve floats go into the row p[1], so that row must have room for at least twelve.
    std::copy(std::begin(curve), std::end(curve), p.p[1]);
    p.p[2][0] = 0.0f;
    p.p[2][1] = 100.0f;
    // These values are read from the current settings and not written down here, so the expected
    // picture follows them. They must be the same as during the merge, or the comparison of
    // previews fails for no fault of the series.
    p.previewscalingfactor = MP_UI_GetPreviewScalingFactor();
    p.loopstep = MP_UI_GetLoopstep();
    p.kernel_exponent = MP_UI_GetKernelExponent();
    MP_UI_GetLuminanzConvRGB(&p.lumr, &p.lumg, &p.lumb);
    // The copy is both source and destination, so the sharpened values replace it in place.
    OpenCLManager::getInstance()->executeKernel("MP_calcPixelSharpen", static_cast<unsigned>(width),
                                                static_cast<unsigned>(height), picture.data(), picture.data(), 6, 6,
                                                &p, -1, 0.0f, 0.0f, true, true);
    return picture;
}

// --- Loading ---

TEST(ExposureSeriesAddSeries, OneImageBecomesTheMasterAndReleasesTheReserve)
{
    CFixtureFolder folder;
    const QString path = folder.Path(QStringLiteral("single.jpg"));
    ASSERT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, 640, 512, JPEG_QUALITYSUPERB));
    CRecordingProgress progress;
    CMergeRecordingHost host;
    CExposureSeries series(false);

    QVector<SExposure> list(1);
    list[0].m_strPath = path;
    series.AddSeries(list);

    // Must stop the test on failure, since the next line reads element 0.
    ASSERT_EQ(series.m_vecExposures.size(), 1);
    CExposure *exposure = series.m_vecExposures[0];
    EXPECT_EQ(series.m_pMaster, exposure);
    EXPECT_TRUE(exposure->m_bMaster);
    EXPECT_EQ(series.m_iWidth, 640);
    EXPECT_EQ(series.m_iHeight, 512);
    EXPECT_EQ(series.m_iPreviewWidth, exposure->m_iPreviewWidth);
    EXPECT_EQ(series.GetFileName(0), QStringLiteral("single.jpg"));
    // The entry in the caller's own list must not point to a picture after loading, because the
    // series has taken it over.
    EXPECT_EQ(list[0].m_pBitmap, nullptr);
    // The reserve buffer serves only during loading: afterwards it is gone and its count of uses
    // is back at zero.
    EXPECT_EQ(series.m_pDummyBuffer, nullptr);
    EXPECT_EQ(series.m_iDummyBufferUses, 0);

    const auto statistics = host.Statistics();
    // One load gives exactly one value, the area in pixels: 640 x 512 = 327680.
    ASSERT_EQ(statistics.size(), 1u);
    EXPECT_EQ(statistics[0].first, QStringLiteral("m_iLargestImageLoaded"));
    EXPECT_EQ(statistics[0].second, 640.0 * 512.0);

    // The series has room for one picture, so the notice that it is full comes with the very first
    // image, although nothing was turned away. Both messages are searched for in the whole log, so
    // their order does not matter.
    bool warned = false;
    bool prepared = false;
    for (const auto &e : progress.Entries()) {
        if (e.kind == CRecordingProgress::eMessage && e.category == 2 && e.type == 1 &&
            e.text == QStringLiteral("Die maximale Anzahl ladbarer Bilddateien ist erreicht."))
            warned = true;
        if (e.kind == CRecordingProgress::eMessage && e.category == 2 && e.type == 0 &&
            e.text == QStringLiteral("single.jpg: Bild wird vorbereitet"))
            prepared = true;
    }
    EXPECT_TRUE(warned);
    EXPECT_TRUE(prepared);
    // Being full counts as a warning only. An error would mean that a picture was left out.
    EXPECT_TRUE(progress.Messages(ModelProgress::kError).empty());
}

TEST(ExposureSeriesAddSeries, SecondImageIsNeverAdded)
{
    CFixtureFolder folder;
    const QString first = folder.Path(QStringLiteral("first.jpg"));
    const QString second = folder.Path(QStringLiteral("second.tif"));
    ASSERT_TRUE(WritePicture(first, FIF_JPEG, FIT_BITMAP, 640, 512, JPEG_QUALITYSUPERB));
    ASSERT_TRUE(WritePicture(second, FIF_TIFF, FIT_RGB16, 700, 520));
    CRecordingProgress progress;
    CExposureSeries series(false);

    // The middle entry keeps its default, an empty path, to show that a gap neither ends the
    // loading nor takes the one place.
    QVector<SExposure> list(3);
    list[0].m_strPath = first;
    list[2].m_strPath = second; // an empty path between them is skipped
    series.AddSeries(list);

    ASSERT_EQ(series.m_vecExposures.size(), 1);
    EXPECT_EQ(series.GetFileName(0), QStringLiteral("first.jpg"));
    EXPECT_EQ(series.m_iWidth, 640);
    EXPECT_EQ(list[2].m_pBitmap, nullptr);
    // The warning comes once for the whole list, not once more for the picture that found no room.
    EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral("Die maximale Anzahl ladbarer Bilddateien ist erreicht."),
                                               ModelProgress::kWarning),
              1);
    // This error sets the case apart from a list with a single image: there the series is full as
    // well, but nothing is left over.
    EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral("Es konnten nicht alle Bilder geladen werden."),
                                               ModelProgress::kError),
              1);
    // The progress counts positions in the whole list, empty paths included.
    std::vector<float> steps;
    for (const auto &e : progress.Entries())
        if (e.kind == CRecordingProgress::eProgress && e.category == 2)
            steps.push_back(e.progress);
    ASSERT_FALSE(steps.empty());
    // The first entry is position 1 of 3. If empty paths were left out of the count, the value
    // would be 1/2.
    EXPECT_FLOAT_EQ(steps.front(), 1.0f / 3.0f);
}

TEST(ExposureSeriesAddSeries, PicturesHandedInAreTakenOverWithoutReadingTheFilesAgain)
{
    CFixtureFolder folder;
    const QString first = folder.Path(QStringLiteral("first.jpg"));
    const QString second = folder.Path(QStringLiteral("second.jpg"));
    ASSERT_TRUE(WritePicture(first, FIF_JPEG, FIT_BITMAP, 640, 512, JPEG_QUALITYSUPERB));
    ASSERT_TRUE(WritePicture(second, FIF_JPEG, FIT_BITMAP, 640, 512, JPEG_QUALITYSUPERB));
    CRecordingProgress progress;
    CExposureSeries series(false);

    QVector<SExposure> list(2);
    for (int i = 0; i < 2; ++i) {
        list[i].m_strPath = i == 0 ? first : second;
        // The test decodes the file itself and passes the picture on in m_pBitmap. After AddSeries
        // it must not unload it, as the series is then the owner.
        list[i].m_pBitmap = FreeImage_Load(FIF_JPEG, QFile::encodeName(list[i].m_strPath).constData(), 0);
        ASSERT_NE(list[i].m_pBitmap, nullptr);
        list[i].m_fLuminance = 0.25f;
    }
    // Gone from the disk: the series can only use what it was handed.
    ASSERT_TRUE(QFile::remove(first));
    ASSERT_TRUE(QFile::remove(second));

    series.AddSeries(list);

    ASSERT_EQ(series.m_vecExposures.size(), 1);
    EXPECT_EQ(series.GetFileName(0), QStringLiteral("first.jpg"));
    EXPECT_EQ(series.m_iWidth, 640);
    EXPECT_EQ(series.m_iHeight, 512);
    // Both pictures are the series' now, also the one it had no room for
    // (the sanitizer's leak check watches the second).
    EXPECT_EQ(list[0].m_pBitmap, nullptr);
    EXPECT_EQ(list[1].m_pBitmap, nullptr);
    // A picture left over is reported in the same way whether it was handed in or named by its
    // path only.
    EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral("Es konnten nicht alle Bilder geladen werden."),
                                               ModelProgress::kError),
              1);
}

TEST(ExposureSeriesAddSeries, NothingToLoadOrNoReserveChangesNothing)
{
    struct SCase
    {
        const char *name;
        QVector<SExposure> list;
        bool refuseReserve;
        int memoryErrors;
    };
    QVector<SExposure> emptyPaths(2);
    QVector<SExposure> missingFile(1);
    // The path is not empty, so this list does ask for something to be loaded. The file need not
    // exist, since the expected outcome is the message about memory.
    missingFile[0].m_strPath = QStringLiteral("/nonexistent/never.jpg");
    const SCase cases[] = {
        {"empty list", {}, false, 0},
        {"only empty paths", emptyPaths, false, 0},
        {"reserve refused", missingFile, true, 1},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingProgress progress;
        CMergeRecordingHost host;
        CExposureSeries series(false);
        // A series that already holds an exposure keeps it as it was.
        auto *kept = new CExposure;
        // CreateBuffer takes no arguments and can only go by the object's own fields, so the sizes
        // have to be set before it is called.
        kept->m_iWidth = 600;
        kept->m_iHeight = 500;
        kept->m_iPreviewWidth = 300;
        kept->m_iPreviewHeight = 250;
        ASSERT_TRUE(kept->CreateBuffer());
        kept->m_fAvgLuminance = 0.4f;
        // From here on the exposure belongs to the series, and the test never deletes it. It has
        // to be in the series before it is made the master.
        series.AddExposure(kept);
        series.SetMaster(kept);
        // AddSeries may change the entries it is given, while the cases are constant, so each
        // round passes a copy.
        QVector<SExposure> list = c.list;
        {
            // The refusal lasts only for this block and is lifted before the checks. In the other
            // cases the pointer is null and the reserve can be had as usual.
            std::unique_ptr<CRefuseReserve> refusal(c.refuseReserve ? new CRefuseReserve : nullptr);
            series.AddSeries(list);
        }
        ASSERT_EQ(series.m_vecExposures.size(), 1);
        EXPECT_EQ(series.m_vecExposures[0], kept);
        EXPECT_EQ(series.m_pMaster, kept);
        EXPECT_EQ(series.m_pDummyBuffer, nullptr);
        EXPECT_EQ(series.m_iDummyBufferUses, 0);
        // The host was in place before the exposure was added, so this also shows that AddExposure
        // and SetMaster started no merge.
        EXPECT_EQ(host.Merges(), 0);
        EXPECT_TRUE(host.Statistics().empty());
        EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral("Es steht nicht genug Arbeitsspeicher zur Verfügung."),
                                                   ModelProgress::kError),
                  c.memoryErrors);
    }
}

TEST(ExposureSeriesAdd, SmallPicturesAreRefusedAndAFullSeriesTakesNoMore)
{
    struct SCase
    {
        int width;
        int height;
        bool accepted;
    };
    // Both sides must reach 500, and the area does not help: 499 x 2000 is refused, while 500 x
    // 500 lies exactly on the limit and is taken.
    const SCase cases[] = {{499, 2000, false}, {2000, 499, false}, {499, 499, false}, {500, 500, true}, {640, 512, true}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CRecordingProgress progress;
        CExposureSeries series(false);
        SExposure entry;
        // No file has to exist here, because the picture is handed in. The path only provides the
        // name that the message begins with.
        entry.m_strPath = QStringLiteral("/pictures/small.png");
        entry.m_pBitmap = MakeBitmap(c.width, c.height);

        EXPECT_EQ(series.Add(entry), c.accepted);
        EXPECT_EQ(series.m_vecExposures.size(), c.accepted ? 1 : 0);
        // A refused picture must leave no trace, so the size of the series stays at zero.
        EXPECT_EQ(series.m_iWidth, c.accepted ? c.width : 0);
        EXPECT_EQ(series.m_iHeight, c.accepted ? c.height : 0);
        // Counted instead of merely noticed, so that a refusal reported twice fails too. Add
        // reports it in category 1, whereas AddSeries uses category 2 for its own messages.
        int refusals = 0;
        for (const auto &e : progress.Entries())
            if (e.kind == CRecordingProgress::eMessage && e.category == 1 && e.type == 2 &&
                e.text == QStringLiteral("small.png: Die geladene Bilddatei hat eine zu geringe Auflösung."))
                ++refusals;
        EXPECT_EQ(refusals, c.accepted ? 0 : 1);
        if (!c.accepted)
            continue;

        // A full series returns true, warns in category 0 and changes nothing.
        CExposure *held = series.m_vecExposures[0];
        SExposure another;
        another.m_strPath = QStringLiteral("/pictures/another.png");
        another.m_pBitmap = MakeBitmap(c.width, c.height);
        // True does not mean that the picture was added. A caller who needs to know has to look at
        // the number of exposures.
        EXPECT_TRUE(series.Add(another));
        ASSERT_EQ(series.m_vecExposures.size(), 1);
        // Comparing the pointer shows that the first exposure was not exchanged for the new one,
        // which the count alone would not reveal.
        EXPECT_EQ(series.m_vecExposures[0], held);
        bool warned = false;
        for (const auto &e : progress.Entries())
            warned |= e.kind == CRecordingProgress::eMessage && e.category == 0 && e.type == 1 &&
                      e.text == QStringLiteral("Die maximale Anzahl ladbarer Bilddateien ist erreicht.");
        EXPECT_TRUE(warned);
    }
}

TEST(ExposureSeriesAdd, NullBitmapIsRefusedWithoutMemoryMessage)
{
    CRecordingProgress progress;
    CExposureSeries series(false);
    SExposure entry;
    entry.m_strPath = QStringLiteral("/pictures/broken.jpg");
    // The entry has a path but no picture. Add must fail without blaming a lack of memory, as the
    // cause lies in the picture.
    EXPECT_FALSE(series.Add(entry));
    EXPECT_TRUE(series.m_vecExposures.isEmpty());
    EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral("Es steht nicht genug Arbeitsspeicher zur Verfügung."),
                                               ModelProgress::kError),
              0);
}

// Add refuses 499 x 2000 when it is handed such a bitmap directly. Loading the same size from a
// file through AddSeries enlarges it first, so it passes the limit.
TEST(ExposureSeriesAddSeries, NarrowPictureIsScaledUpAndAccepted)
{
    CFixtureFolder folder;
    const QString path = folder.Path(QStringLiteral("narrow.tif"));
    ASSERT_TRUE(WritePicture(path, FIF_TIFF, FIT_RGB16, 499, 2000));
    CRecordingProgress progress;
    CExposureSeries series(false);
    QVector<SExposure> list(1);
    list[0].m_strPath = path;
    series.AddSeries(list);

    ASSERT_EQ(series.m_vecExposures.size(), 1);
    // Only lower bounds are checked, which leaves the exact enlarged size open.
    EXPECT_GE(series.m_iWidth, 500);
    EXPECT_GE(series.m_iHeight, 2000);
    EXPECT_EQ(progress.CountMessagesEndingWith(QStringLiteral("Die geladene Bilddatei hat eine zu geringe Auflösung."),
                                               ModelProgress::kError),
              0);
}

// --- From a file to the working picture (needs the merge) ---

struct SLoadedSeries
{
    // Copies, not pointers, because the series and its buffers are gone when the helper returns.
    std::vector<uint16_t> full;
    std::vector<uint16_t> preview;
    std::vector<uint16_t> masterFull;
    std::vector<uint16_t> masterPreview;
    std::vector<uint16_t> expectedPreview;
    int exposures = 0;
    bool masterFlag = false;
};

SLoadedSeries LoadThroughSeries(const QString &path)
{
    SLoadedSeries out;
    CExposureSeries series(false);
    QVector<SExposure> list(1);
    list[0].m_strPath = path;
    series.AddSeries(list);
    out.exposures = static_cast<int>(series.m_vecExposures.size());
    // Leaves with empty pictures but with the count filled in, so that the caller's check on the
    // number of exposures shows what went wrong.
    if (out.exposures != 1 || !series.m_pMaster)
        return out;
    const CExposure *master = series.m_pMaster;
    out.masterFlag = master->m_bMaster;
    // The buffers of the series hold the merged working picture, those of the master the picture
    // as loaded. Both are kept so that a test can compare them.
    out.full = Picture(series.m_pusBuffer, series.m_iWidth, series.m_iHeight);
    out.preview = Picture(series.m_pusPreviewBuffer, series.m_iPreviewWidth, series.m_iPreviewHeight);
    out.masterFull = Picture(master->m_pusBuffer, master->m_iWidth, master->m_iHeight);
    out.masterPreview = Picture(master->m_pusPreviewBuffer, master->m_iPreviewWidth, master->m_iPreviewHeight);
    out.expectedPreview = SharpenedLikeTheMerge(master->m_pusPreviewBuffer, master->m_iPreviewWidth,
                                                master->m_iPreviewHeight);
    return out;
}

TEST(ExposureSeriesMilestone, FileBecomesTheWorkingPicture)
{
    struct SCase
    {
        const char *name;
        int format;
        int type;
        int flags;
    };
    // One 8-bit and one 16-bit source, since both must end up in the same kind of 16-bit buffer.
    const SCase cases[] = {
        {"jpeg.jpg", FIF_JPEG, FIT_BITMAP, JPEG_QUALITYSUPERB},
        {"rgb16.tif", FIF_TIFF, FIT_RGB16, 0},
    };
    CFixtureFolder folder;
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.Path(QString::fromLatin1(c.name));
        ASSERT_TRUE(WritePicture(path, c.format, c.type, 640, 512, c.flags));
        CPreviewFlag fullSize(false);
        CRecordingProgress progress;
        CMergeRecordingHost host;

        const SLoadedSeries loaded = LoadThroughSeries(path);

        ASSERT_EQ(loaded.exposures, 1);
        EXPECT_TRUE(loaded.masterFlag);
        // The load itself starts the merge, and only once. The test never asks for one.
        EXPECT_EQ(host.Merges(), 1);
        ASSERT_EQ(host.Statistics().size(), 1u);
        // Loading must leave the option as it was set before.
        EXPECT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
        ASSERT_FALSE(loaded.full.empty());
        // With a single exposure the merge has nothing to mix, so the full picture must equal the
        // master value for value. Only the preview is sharpened.
        EXPECT_TRUE(loaded.full == loaded.masterFull);
        ASSERT_FALSE(loaded.preview.empty());
        EXPECT_TRUE(loaded.preview == loaded.expectedPreview);
        // The sharpening shows on this picture.
        EXPECT_FALSE(loaded.expectedPreview == loaded.masterPreview);
        EXPECT_TRUE(progress.Messages(ModelProgress::kError).empty());
    }
}

TEST(ExposureSeriesMilestone, WorkerThreadGivesTheSamePicture)
{
    CFixtureFolder folder;
    const QString path = folder.Path(QStringLiteral("worker.tif"));
    ASSERT_TRUE(WritePicture(path, FIF_TIFF, FIT_RGB16, 640, 512));
    CPreviewFlag fullSize(false);
    CMergeRecordingHost host;

    // The reference is loaded first, on this thread and with the engine otherwise idle.
    const SLoadedSeries here = LoadThroughSeries(path);
    ASSERT_EQ(here.exposures, 1);

    // The worker loads while this thread keeps the engine busy with other
    // operators on a picture of its own.
    // The timing lines of the busy loop would fill the log; switched before
    // the worker starts and back after it has ended.
    const int kernelOutput = MP_UI_GetShowExecuteKernelOutput();
    MP_UI_SetShowExecuteKernelOutput(0);
    std::atomic<bool> done{false};
    // An ordinary object without a lock: the worker writes it, and this thread reads it only after
    // the join.
    SLoadedSeries there;
    std::thread worker([&] {
        there = LoadThroughSeries(path);
        // Set as the last step, so the busy loop goes on until the whole load, including the
        // copying, is over.
        done = true;
    });
    std::vector<uint16_t> busy(400 * 300 * 3, 20000);
    int operations = 0;
    // The body runs at least once, even if the worker has already finished. No ASSERT may stand
    // between the start of the thread and the join, because leaving the function with a joinable
    // thread ends the program.
    do {
        MP_Params p;
        MP_ClearParams(&p);
        p.p[0][0] = 0.8f;
        p.p[2][1] = 100.0f;
        MP_UI_GetLuminanzConvRGB(&p.lumr, &p.lumg, &p.lumb);
        // The buffer belongs to this thread alone, so the two threads share the engine but no
        // picture.
        OpenCLManager::getInstance()->executeKernel("MP_calcPixelSharpen", 400, 300, busy.data(), busy.data(), 6, 6,
                                                    &p, -1, 0.0f, 0.0f, true, true);
        ++operations;
    } while (!done.load());
    worker.join();
    MP_UI_SetShowExecuteKernelOutput(kernelOutput);

    EXPECT_GT(operations, 0);
    ASSERT_EQ(there.exposures, 1);
    // One merge from each load. The host installed on this thread also sees the one on the worker.
    EXPECT_EQ(host.Merges(), 2);
    ASSERT_FALSE(there.full.empty());
    // If the parallel kernel calls mixed up parameters or buffers, the two loads would differ
    // here.
    EXPECT_TRUE(there.full == here.full);
    EXPECT_TRUE(there.preview == here.preview);
    EXPECT_TRUE(there.full == there.masterFull);
}

} // namespace
