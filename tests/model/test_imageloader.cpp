/*
 * Runs the image loader end to end on picture files that each test builds for itself. Files go in
 * with Enqueue, Load works through the queue on threads, and the results are then read by queue
 * position from m_vecBitmaps and m_vecLuminances. A null bitmap means the file was refused, the
 * check marker means it passed without being decoded, and a luminance of -1 means no value was
 * found. What the user would see is taken from a progress recorder, which has to exist before Load
 * runs. Decoded bitmaps are left for the test to free.
 */
#include "model/imagefile/imageloader.h"

#include "model/imagefile/imagefile_progress.h"
#include "model/rawloadsettings.h"
#include "tests/model/imagefixtures.h"
#include "tests/model/modeltestsupport.h"

#include <FreeImage.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Saves a marked bitmap as PNG. The result is kept in a variable so that the bitmap is freed
// whether or not saving worked.
bool WritePng(const QString &path, int width, int height)
{
    FIBITMAP *bitmap = MakeMarkedBitmap(width, height);
    const bool ok = SaveFixture(bitmap, FIF_PNG, path);
    FreeImage_Unload(bitmap);
    return ok;
}

// Frees the decoded pictures but skips refused files and the check marker, which stands for a
// passed check and is no decoded picture. The loader keeps the old pointers afterwards, so call
// this last and once per loader.
void UnloadResults(CImageLoader &loader)
{
    for (FIBITMAP *bitmap : loader.m_vecBitmaps)
        if (bitmap && bitmap != kImageCheckMarker)
            FreeImage_Unload(bitmap);
}

} // namespace

// With nothing queued, the loader counts as finished even before Load, and Load still opens its
// category and posts its message and title.
TEST(ImageLoader, EmptyQueuePostsStartAndTitleOnly)
{
    CRecordingProgress progress;
    CImageLoader loader;
    EXPECT_TRUE(loader.AllFinished());
    loader.Load();
    EXPECT_TRUE(loader.m_vecBitmaps.isEmpty());
    EXPECT_TRUE(loader.m_vecLuminances.isEmpty());
    EXPECT_FALSE(loader.HasNext());

    const auto entries = progress.Entries();
    // Exactly three entries: without files no progress share is reported. The check is fatal
    // because the lines below index into the list.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].kind, CRecordingProgress::eOpenCategory);
    EXPECT_EQ(entries[0].category, 1u);
    EXPECT_EQ(entries[1].kind, CRecordingProgress::eMessage);
    EXPECT_EQ(entries[1].text, QString("Ladevorgang"));
    EXPECT_EQ(entries[1].type, 0u);
    EXPECT_EQ(entries[2].kind, CRecordingProgress::eTitle);
    EXPECT_EQ(entries[2].text, QString("Bilder laden"));
}

// Five files with two threads at a time: each batch is started, then joined
// as a whole (one progress report per finished thread) before the next.
TEST(ImageLoader, BatchesOfMaxThreadsJoinedAsAWholeResultsInQueueOrder)
{
    CFixtureFolder folder;
    CImageLoader loader;
    // Five files at two threads each make batches of 2, 2 and 1.
    loader.m_iMaxThreads = 2;
    // Sizes that differ, the largest first, so the later ones finish first.
    const int widths[5] = {900, 11, 600, 13, 14};
    for (int i = 0; i < 5; ++i) {
        const QString path = folder.Path(QString("bild%1.png").arg(i));
        ASSERT_TRUE(WritePng(path, widths[i], 300));
        loader.Enqueue(path, true);
    }
    // A queued file counts as unfinished although no thread has been started for it yet.
    EXPECT_TRUE(loader.HasNext());
    EXPECT_FALSE(loader.AllFinished());

    CRecordingProgress progress;
    loader.Load();
    EXPECT_FALSE(loader.HasNext());
    // Load takes its threads off the list once they are joined, so none is left when it returns.
    EXPECT_TRUE(loader.m_vecThreads.isEmpty());

    // Boils the recorded entries down to one letter each, S for a started file and P for a
    // progress report, so that the order of starts and joins can be compared as a single string.
    std::string pattern;
    std::vector<float> shares;
    std::vector<QString> started;
    for (const auto &e : progress.Entries()) {
        if (e.kind == CRecordingProgress::eMessage && e.text.startsWith("Lade Bild: ")) {
            pattern += 'S';
            started.push_back(e.text);
        } else if (e.kind == CRecordingProgress::eProgress) {
            pattern += 'P';
            shares.push_back(e.progress);
        }
    }
    // Reads as SSPP, SSPP, SP. If a freed slot were filled at once, an S would turn up between the
    // two P of a batch.
    EXPECT_EQ(pattern, "SSPPSSPPSP");
    ASSERT_EQ(shares.size(), 5u);
    // After each batch's last wait exactly its files and those before have
    // ended: nothing of the next batch ran early.
    EXPECT_FLOAT_EQ(shares[1], 2 / 5.0f);
    EXPECT_FLOAT_EQ(shares[3], 4 / 5.0f);
    EXPECT_FLOAT_EQ(shares[4], 1.0f);
    // The first report of a batch depends on timing: when the first wait returns, the second
    // thread may still be running or may have ended too. So shares[0] can be 0.2 or already 0.4,
    // and can only be held against the share that closes the batch.
    EXPECT_LE(shares[0], shares[1]);
    EXPECT_GE(shares[2], shares[1]);
    ASSERT_EQ(started.size(), 5u);
    EXPECT_EQ(started[0], QString("Lade Bild: bild0.png"));

    // Results are stored by queue position and not by finishing order, so the wide, slow bild0.png
    // must still be found at index 0. The distinct widths tell the files apart.
    ASSERT_EQ(loader.m_vecBitmaps.size(), 5);
    ASSERT_EQ(loader.m_vecLuminances.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(loader.m_vecBitmaps[i], nullptr);
        EXPECT_EQ(FreeImage_GetWidth(loader.m_vecBitmaps[i]), static_cast<unsigned>(widths[i]));
        EXPECT_EQ(loader.m_vecLuminances[i], -1.0f);
    }
    EXPECT_EQ(progress.Messages(ModelProgress::kError).size(), 0u);
    UnloadResults(loader);
}

// Passing false to Enqueue asks for a check alone. The content decides and not the name: the same
// shopping list is refused as notiz.txt and as notiz.jpg. The PPM has a valid header for 20000 x
// 20000 pixels, about 1.2 GB at three bytes each, but no pixel data, and is refused with a message
// of its own.
TEST(ImageLoader, CheckModeGivesMarkerOrErrorWithoutDecoding)
{
    CFixtureFolder folder;
    const QString jpeg = folder.Path("foto.jpg");
    ASSERT_TRUE(WriteOrientedJpeg(jpeg, 32, 16, 1));
    struct SCase
    {
        QString name;
        QByteArray bytes;
        bool image;
    };
    const SCase cases[] = {
        {"foto.jpg", ReadBytes(jpeg), true},
        {"notiz.txt", "Einkaufsliste: Milch, Brot\n", false},
        {"notiz.jpg", "Einkaufsliste: Milch, Brot\n", false},
        {"leer.png", QByteArray(), false},
        {"riesig.ppm", "P6\n20000 20000\n255\n", false},
    };
    CImageLoader loader;
    for (const SCase &c : cases) {
        // For foto.jpg this writes back the same bytes, which were read when the table was built.
        ASSERT_TRUE(WriteBytes(folder.Path(c.name), c.bytes));
        loader.Enqueue(folder.Path(c.name), false);
    }
    CRecordingProgress progress;
    loader.Load();
    ASSERT_EQ(loader.m_vecBitmaps.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const SCase &c = cases[i];
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(loader.m_vecBitmaps[i], c.image ? kImageCheckMarker : nullptr);
        EXPECT_EQ(loader.m_vecLuminances[i], -1.0f);
    }
    EXPECT_EQ(progress.CountMessagesEndingWith("Prüfe Datei: foto.jpg", ModelProgress::kNormal), 1);
    EXPECT_EQ(progress.CountMessagesEndingWith("notiz.txt: Datei ist kein Bild", ModelProgress::kError), 1);
    EXPECT_EQ(progress.CountMessagesEndingWith("notiz.jpg: Datei ist kein Bild", ModelProgress::kError), 1);
    EXPECT_EQ(progress.CountMessagesEndingWith("leer.png: Datei ist kein Bild", ModelProgress::kError), 1);
    const auto errors = progress.Messages(ModelProgress::kError);
    // Three files that are no picture plus the oversized one, so no file is reported twice and the
    // good JPEG causes no error.
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(), [](const QString &t) { return t.startsWith("riesig.ppm: "); }),
              1);
}

// A file that is not there is named as missing, not as no picture; a link
// that leads nowhere is missing too.
TEST(ImageLoader, AMissingFileIsNamedAsNotFound)
{
    CFixtureFolder folder;
    // The target weg.jpg is never created, so the link itself exists but leads nowhere.
    ASSERT_TRUE(QFile::link(folder.Path("weg.jpg"), folder.Path("verwaist.jpg")));
    // Checking and loading must give the same answer for a missing file.
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "load" : "check");
        CImageLoader loader;
        loader.Enqueue(folder.Path("fehlt.jpg"), load);
        loader.Enqueue(folder.Path("verwaist.jpg"), load);
        CRecordingProgress progress;
        loader.Load();
        ASSERT_EQ(loader.m_vecBitmaps.size(), 2);
        EXPECT_EQ(loader.m_vecBitmaps[0], nullptr);
        EXPECT_EQ(loader.m_vecBitmaps[1], nullptr);
        EXPECT_EQ(progress.CountMessagesEndingWith("fehlt.jpg: Datei nicht gefunden", ModelProgress::kError), 1);
        EXPECT_EQ(progress.CountMessagesEndingWith("verwaist.jpg: Datei nicht gefunden", ModelProgress::kError), 1);
        // The two messages exclude each other: a missing file must not also be called no picture.
        EXPECT_EQ(progress.CountMessagesEndingWith("Datei ist kein Bild", ModelProgress::kError), 0);
    }
}

// A named pipe, a folder or a device named like a picture is refused at once
// with the usual message, whether it is checked or loaded.
TEST(ImageLoader, SpecialFilesAreNoImages)
{
    CFixtureFolder folder;
    const QString pipe = folder.Path("pipe.jpg");
    // Opening a named pipe for reading normally blocks until a writer comes along, so the loader
    // has to recognise it before it tries to read.
    ASSERT_TRUE(MakeNamedPipe(pipe));
    ASSERT_TRUE(QDir(folder.Path(QString())).mkdir("ordner.jpg"));
    // This device delivers zero bytes without end; reading it to the end of the file would never
    // finish.
    ASSERT_TRUE(QFile::link("/dev/zero", folder.Path("geraet.jpg")));
    ASSERT_TRUE(WriteOrientedJpeg(folder.Path("foto.jpg"), 32, 16, 1));
    ASSERT_TRUE(QFile::link(folder.Path("foto.jpg"), folder.Path("verweis.jpg")));

    const char *const special[] = {"pipe.jpg", "ordner.jpg", "geraet.jpg"};
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "load" : "check");
        CImageLoader loader;
        for (const char *name : special)
            loader.Enqueue(folder.Path(name), load);
        loader.Enqueue(folder.Path("verweis.jpg"), load);
        CRecordingProgress progress;
        // Load runs inside the helper because a loader stuck on the pipe would otherwise hang the
        // whole test run instead of failing this test.
        EXPECT_TRUE(EndsWithoutWaitingOnPipe(pipe, [&loader] { loader.Load(); }));
        ASSERT_EQ(loader.m_vecBitmaps.size(), 4);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(special[i]);
            EXPECT_EQ(loader.m_vecBitmaps[i], nullptr);
            EXPECT_EQ(progress.CountMessagesEndingWith(QString(special[i]) + ": Datei ist kein Bild",
                                                       ModelProgress::kError),
                      1);
        }
        // A link to a picture is as good as the picture.
        ASSERT_NE(loader.m_vecBitmaps[3], nullptr);
        // Loading gives the real bitmap, 32 pixels wide like the link's target, while checking
        // gives just the marker.
        if (load)
            EXPECT_EQ(FreeImage_GetWidth(loader.m_vecBitmaps[3]), 32u);
        else
            EXPECT_EQ(loader.m_vecBitmaps[3], kImageCheckMarker);
        // One error for each special file and none for the link to the good picture.
        EXPECT_EQ(progress.Messages(ModelProgress::kError).size(), 3u);
        UnloadResults(loader);
    }
}

// Five kinds of file share one queue, so a damaged one must not disturb its neighbours. The result
// indexes follow the queue: 0 raw, 1 TIFF, 2 PNG with umlauts, 3 cut JPEG, 4 cut EXR.
TEST(ImageLoader, LoadsRawTiffNonAsciiAndDamagedFiles)
{
    CFixtureFolder folder;
    const QString dng = folder.Path("kamera.dng");
    ASSERT_TRUE(WriteBytes(dng, MakeMinimalDng(64, 48, 16, 12, 200)));
    const QString tiff = folder.Path("scan.tif");
    {
        FIBITMAP *marked = MakeMarkedBitmap(20, 10);
        // The conversion returns a new bitmap and leaves the source alone, so both have to be
        // freed.
        FIBITMAP *deep = FreeImage_ConvertToType(marked, FIT_RGB16);
        ASSERT_TRUE(SaveFixture(deep, FIF_TIFF, tiff));
        FreeImage_Unload(deep);
        FreeImage_Unload(marked);
    }
    const QString umlaut = folder.Path(QString::fromUtf8("Grüße aus Köln.png"));
    ASSERT_TRUE(WritePng(umlaut, 12, 8));
    const QString truncated = folder.Path("abgebrochen.jpg");
    ASSERT_TRUE(WriteOrientedJpeg(truncated, 64, 64, 1));
    // The first 700 bytes keep the JPEG signature, so the file still looks like a JPEG from its
    // start but its picture is incomplete.
    ASSERT_TRUE(WriteBytes(truncated, ReadBytes(truncated).left(700)));
    const QString exr = folder.Path("halb.exr");
    {
        FIBITMAP *marked = MakeMarkedBitmap(40, 40);
        FIBITMAP *hdr = FreeImage_ConvertToType(marked, FIT_RGBF);
        // Saved without compression, so that cutting the file in half is sure to take away pixel
        // data.
        ASSERT_TRUE(SaveFixture(hdr, FIF_EXR, exr, EXR_NONE));
        FreeImage_Unload(hdr);
        FreeImage_Unload(marked);
        ASSERT_TRUE(WriteBytes(exr, ReadBytes(exr).left(ReadBytes(exr).size() / 2)));
    }

    CImageLoader loader;
    for (const QString &path : {dng, tiff, umlaut, truncated, exr})
        loader.Enqueue(path, true);
    CRecordingProgress progress;
    loader.Load();
    ASSERT_EQ(loader.m_vecBitmaps.size(), 5);

    ASSERT_NE(loader.m_vecBitmaps[0], nullptr);
    EXPECT_EQ(FreeImage_GetImageType(loader.m_vecBitmaps[0]), FIT_RGB16);
    const float luminance = loader.m_vecLuminances[0];
    ASSERT_TRUE(std::isfinite(luminance));
    EXPECT_GE(luminance, 0.0f);
    EXPECT_LE(luminance, 1.0f);
    // The preview is made with grey level 200, and 200 / 255 is about 0.784, so values from about
    // 0.764 to 0.804 pass.
    EXPECT_NEAR(luminance, 200.0f / 255.0f, 0.02f);

    ASSERT_NE(loader.m_vecBitmaps[1], nullptr);
    EXPECT_EQ(FreeImage_GetImageType(loader.m_vecBitmaps[1]), FIT_RGB16);
    // The TIFF keeps its 16 bits per channel like the raw file, but has no preview to measure and
    // so stays at -1.
    EXPECT_EQ(loader.m_vecLuminances[1], -1.0f);

    ASSERT_NE(loader.m_vecBitmaps[2], nullptr);
    EXPECT_EQ(FreeImage_GetWidth(loader.m_vecBitmaps[2]), 12u);

    EXPECT_EQ(loader.m_vecBitmaps[3], nullptr);
    EXPECT_EQ(loader.m_vecBitmaps[4], nullptr);
    // One error each for the cut JPEG and the cut EXR; a partly decoded picture is not handed out.
    EXPECT_EQ(progress.Messages(ModelProgress::kError).size(), 2u);
    EXPECT_EQ(progress.CountMessagesEndingWith(QString::fromUtf8("Lade Bild: Grüße aus Köln.png"), ModelProgress::kNormal),
              1);
    EXPECT_FALSE(loader.HasNext());
    UnloadResults(loader);
}

// The threads take the orientation switch from the snapshot of Load, and a
// JPEG that FreeImage turned while loading is not turned a second time.
TEST(ImageLoader, OrientationFollowsTheSettingsAndTurnsJpegsOnce)
{
    CFixtureFolder folder;
    const QString jpeg = folder.Path("hoch.jpg");
    // Orientation 6 asks for a quarter turn, so the stored 48 x 32 is shown as 32 x 48 and the
    // width alone tells whether the turn took place.
    ASSERT_TRUE(WriteOrientedJpeg(jpeg, 48, 32, 6));
    const QString tiff = folder.Path("hoch.tif");
    FIBITMAP *marked = MakeMarkedBitmap(48, 32);
    ASSERT_TRUE(WriteBytes(tiff, MakeOrientedTiff(marked, 6)));
    FreeImage_Unload(marked);

    CRawLoadSettingsScope guard(RawLoadSettings()); // restores what the test publishes
    for (const bool orientation : {false, true}) {
        SCOPED_TRACE(orientation);
        SRawLoadSettings settings = RawLoadSettings();
        // Publishes the opposite value first. A loader that took its settings at Enqueue would
        // then work with the wrong switch and fail the width check of the TIFF.
        settings.orientation = !orientation;
        SetRawLoadSettings(settings);
        CImageLoader loader;
        loader.Enqueue(jpeg, true);
        loader.Enqueue(tiff, true);
        settings.orientation = orientation; // published after Enqueue, before Load
        SetRawLoadSettings(settings);
        loader.Load();
        ASSERT_NE(loader.m_vecBitmaps[0], nullptr);
        ASSERT_NE(loader.m_vecBitmaps[1], nullptr);
        // The JPEG is 32 wide with either setting, because FreeImage turns it while loading. A
        // second turn would bring it back to 48.
        EXPECT_EQ(FreeImage_GetWidth(loader.m_vecBitmaps[0]), 32u);
        EXPECT_EQ(FreeImage_GetWidth(loader.m_vecBitmaps[1]), orientation ? 32u : 48u);
        UnloadResults(loader);
    }
}

// A large picture takes seconds to decode: the bar follows the read of its
// file instead of standing at 0 until the file has ended, and never steps back.
TEST(ImageLoader, ProgressMovesWhileALargeFileIsRead)
{
    CFixtureFolder folder;
    const QString path = folder.Path("gross.jpg");
    {
        // Noise compresses badly: a file of a few megabytes from a small picture.
        BitmapPtr noise(FreeImage_Allocate(1200, 900, 24));
        ASSERT_TRUE(noise);
        // A fixed seed gives the same noise, and so the same file, on every run. The unsigned
        // arithmetic wraps at 32 bits, and the top byte is taken because the low bits of such a
        // generator repeat quickly.
        uint32_t state = 1;
        for (unsigned y = 0; y < 900; ++y) {
            BYTE *row = FreeImage_GetScanLine(noise.get(), static_cast<int>(y));
            // Counts bytes and not pixels: 1200 pixels of three bytes are 3600 per row.
            for (unsigned x = 0; x < 1200 * 3; ++x) {
                state = state * 1664525u + 1013904223u;
                row[x] = static_cast<BYTE>(state >> 24);
            }
        }
        // High quality and full colour resolution keep as much of the noise as possible, and with
        // it the size of the file.
        ASSERT_TRUE(SaveFixture(noise.get(), FIF_JPEG, path, JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444));
    }
    // Guards the premise of the test: the file has to reach the size from which progress within a
    // file is expected.
    ASSERT_GE(ReadBytes(path).size(), kImageReadProgressMinimumBytes);

    CImageLoader loader;
    loader.Enqueue(path, true);
    CRecordingProgress progress;
    loader.Load();
    ASSERT_EQ(loader.m_vecBitmaps.size(), 1);
    EXPECT_NE(loader.m_vecBitmaps[0], nullptr);
    UnloadResults(loader);

    std::vector<float> shares;
    for (const auto &e : progress.Entries())
        if (e.kind == CRecordingProgress::eProgress && e.category == 1)
            shares.push_back(e.progress);
    ASSERT_FALSE(shares.empty());
    EXPECT_FLOAT_EQ(shares.back(), 1.0f);
    const auto between = std::count_if(shares.begin(), shares.end(), [](float s) { return s > 0.0f && s < 1.0f; });
    // With a single file, a report per finished file could give nothing but 1.0, so values
    // strictly between 0 and 1 must come from the reading itself.
    EXPECT_GE(between, 20);
    // Equal neighbours are allowed here; a step back is not.
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
}

// FreeImage has one message handler for the process: a damaged file read on
// one thread must not fail the good file read beside it, nor the other way.
TEST(ImageLoader, ParallelLoadsEachGetTheirOwnResult)
{
    CFixtureFolder folder;
    const QString good = folder.Path("gut.jpg");
    const QString bad = folder.Path("abgeschnitten.jpg");
    ASSERT_TRUE(WritePicture(good, FIF_JPEG, FIT_BITMAP, 640, 480, JPEG_QUALITYSUPERB));
    const QByteArray jpeg = ReadBytes(good);
    // FF DA is the JPEG marker that starts a scan, with the coded picture data behind it. Cutting
    // halfway between it and the end leaves all headers intact: with the marker at 600 in a file
    // of 100,600 bytes, 50,600 would be kept.
    const int scan = jpeg.indexOf("\xFF\xDA");
    ASSERT_GT(scan, 0);
    // Cut in the coded data, closed with the end marker.
    ASSERT_TRUE(WriteBytes(bad, jpeg.left(scan + (jpeg.size() - scan) / 2) + QByteArray("\xFF\xD9", 2)));

    CRecordingProgress progress;
    // A mix-up between threads depends on timing and may not show in a single run, hence eight
    // rounds.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        CImageLoader loader;
        // As many threads as files, so all four belong to one batch and are read side by side.
        loader.m_iMaxThreads = 4;
        // Even positions hold the good file and odd ones the damaged one.
        for (int i = 0; i < 4; ++i)
            loader.Enqueue(i % 2 ? bad : good, true);
        loader.Load();
        ASSERT_EQ(loader.m_vecBitmaps.size(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(loader.m_vecBitmaps[i] != nullptr, i % 2 == 0) << i;
        UnloadResults(loader);
    }
    int refusals = 0;
    for (const auto &e : progress.Entries())
        if (e.kind == CRecordingProgress::eMessage && e.type == 2) {
            EXPECT_TRUE(e.text.startsWith("abgeschnitten.jpg: ")) << e.text.toStdString();
            ++refusals;
        }
    // Two damaged files in each of eight rounds, collected by one recorder across all rounds. The
    // name check above makes sure that none of the refusals is charged to the good file.
    EXPECT_EQ(refusals, 16);
}

// libjpeg reads every scan of a progressive JPEG before it can hand out even
// the picture's header, so a header-only read of one costs as much as the
// decode itself. A JPEG's check reads its frame header on its own: a
// baseline and a progressive JPEG both reach FreeImage once, for the decode.
TEST(ImageLoader, AJpegOfEitherKindIsReadByFreeImageOnce)
{
    CFixtureFolder folder;
    FIBITMAP *marked = MakeMarkedBitmap(64, 48);
    const QString baseline = folder.Path("baseline.jpg");
    const QString progressive = folder.Path("progressive.jpg");
    ASSERT_TRUE(SaveFixture(marked, FIF_JPEG, baseline, JPEG_QUALITYGOOD));
    ASSERT_TRUE(SaveFixture(marked, FIF_JPEG, progressive, JPEG_QUALITYGOOD | JPEG_PROGRESSIVE));
    FreeImage_Unload(marked);

    for (const QString &path : {baseline, progressive}) {
        SCOPED_TRACE(path.toStdString());
        std::vector<int> reads;
        // The observer notes the flags of each read that reaches FreeImage, so the length of the
        // list is the number of reads.
        SetFreeImageReadObserver([&reads](int format, int flags) {
            EXPECT_EQ(format, FIF_JPEG);
            reads.push_back(flags);
        });
        CImageLoader loader;
        loader.Enqueue(path, true);
        loader.Load();
        // Taken out before the first fatal check: the observer refers to the local list of this
        // round, which is gone once the loop body is left.
        SetFreeImageReadObserver({});
        // value() gives null for an empty vector too, so a loader without results fails here
        // instead of being indexed out of range.
        ASSERT_NE(loader.m_vecBitmaps.value(0, nullptr), nullptr);
        EXPECT_EQ(FreeImage_GetWidth(loader.m_vecBitmaps[0]), 64u);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0] & FIF_LOAD_NOPIXELS, 0) << "the one read decodes the pixels";
        UnloadResults(loader);
    }
}
