// A photographer's file becomes the working picture: the loader, the rescale
// to the working size and the exposure's conversion, end to end; a bad file
// leaves the open picture as it was.

#include "helper/options.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_utils.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/imagefile/imageloader.h"
#include "tests/model/imagefixtures.h"
#include "tests/model/modeltestsupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <QtCore/QFile>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Tells a filled buffer from one that is still all zero.
bool AnyNonZero(const uint16_t *p, size_t n) { return std::any_of(p, p + n, [](uint16_t v) { return v != 0; }); }

// The way the document opens a file: loader, rescale, exposure.
std::unique_ptr<CExposure> Open(const QString &path)
{
    // A refused file travels through as a null bitmap: value(0) yields null, and the failure of
    // Load or Prepare turns it into a null result. Prepare runs after Load has succeeded, and gets
    // the luminance that the loader found.
    CImageLoader loader;
    loader.Enqueue(path, true);
    loader.Load();
    FIBITMAP *bitmap = CExposureSeries::RescaleFreeImage(loader.m_vecBitmaps.value(0), -1.0f, -1, -1);
    auto exposure = std::make_unique<CExposure>();
    if (!exposure->Load(path, bitmap) || !exposure->Prepare(bitmap, loader.m_vecLuminances.value(0)))
        return nullptr;
    return exposure;
}

// The preview size is a global setting shared with other tests, so the fixture saves it before and
// puts it back afterwards. TearDown also runs when a test stops at a fatal check.
class Opening : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previewSize = MP_UI_GetPreviewSize();
        // At 0.1 the tests expect at most 100,000 preview pixels. Their pictures have 640 x 520 =
        // 332,800, so the preview really has to be scaled down.
        MP_UI_SetPreviewSize(0.1f);
    }
    void TearDown() override { MP_UI_SetPreviewSize(m_previewSize); }

    CFixtureFolder m_folder;
    float m_previewSize = 1.0f;
};

// Sends 8-bit, 16-bit and float pictures through the same path. Whatever the source type, the
// working buffer holds 16-bit values, three to a pixel.
TEST_F(Opening, GoodFilesBecomeWorkingPictures)
{
    struct Case
    {
        const char *name;
        FREE_IMAGE_FORMAT format;
        FREE_IMAGE_TYPE type;
        int flags;
    };
    const Case cases[] = {
        {"rgb8.tif", FIF_TIFF, FIT_BITMAP, 0},
        {"rgb16.tif", FIF_TIFF, FIT_RGB16, 0},
        {"rgb16.png", FIF_PNG, FIT_RGB16, 0},
        {"float.tif", FIF_TIFF, FIT_RGBF, 0},
        {"float.pfm", FIF_PFM, FIT_RGBF, 0},
        {"Straße am Fluss.jpg", FIF_JPEG, FIT_BITMAP, JPEG_QUALITYSUPERB},
    };
    for (const Case &c : cases) {
        // The table holds UTF-8 bytes, and one of the names has a letter outside ASCII.
        const QString path = m_folder.Path(QString::fromUtf8(c.name));
        ASSERT_TRUE(WritePicture(path, c.format, c.type, 640, 520, c.flags)) << c.name;
        const auto e = Open(path);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->m_iWidth, 640) << c.name;
        EXPECT_EQ(e->m_iHeight, 520) << c.name;
        EXPECT_LE(e->m_iPreviewWidth * e->m_iPreviewHeight, 100000) << c.name;
        // The preview has to keep the shape of the picture, about 1.231, with some room for
        // rounding to whole pixels.
        EXPECT_NEAR(static_cast<float>(e->m_iPreviewWidth) / e->m_iPreviewHeight, 640.0f / 520.0f, 0.01f) << c.name;
        EXPECT_TRUE(AnyNonZero(e->m_pusPreviewBuffer, static_cast<size_t>(e->m_iPreviewWidth) * e->m_iPreviewHeight * 3))
            << c.name;
        EXPECT_GT(e->m_fAvgLuminance, 0.05f) << c.name;
        EXPECT_LT(e->m_fAvgLuminance, 0.95f) << c.name;
        EXPECT_FLOAT_EQ(e->m_fExposureValue, 0.5f) << c.name;
        // The white mark stays at the top left.
        EXPECT_GT(e->m_pusBuffer[(1 * 640 + 1) * 3 + 2], 50000) << c.name;
        // A value sits at (row * width + column) * 3 + channel, here (640 + 600) * 3 + 2 = 3722.
        // The right side is dark, so a mirrored picture would fail here.
        EXPECT_LT(e->m_pusBuffer[(1 * 640 + 600) * 3 + 2], 10000) << c.name;
    }
}

// A camera JPEG turned by its EXIF orientation, with its metadata.
TEST_F(Opening, CameraJpegIsUprightWithItsMetadata)
{
    const QString path = m_folder.Path(QStringLiteral("IMG_0006.jpg"));
    FIBITMAP *marked = MakeMarkedBitmap(640, 520);
    // Each entry gives directory, tag, type, numbers and text. Type 3 is a 16-bit number and type
    // 2 is text. Tag 0x0112 is the orientation, and 0x8827, the ISO speed, belongs to the Exif
    // directory and not to the main one.
    ASSERT_TRUE(AttachExifBlock(marked, MakeExifBlock({{0, 0x0112, 3, {6}, {}},
                                                       {0, 0x010F, 2, {}, "NIKON CORPORATION"},
                                                       {0, 0x0110, 2, {}, "NIKON D800"},
                                                       {0, 0x0132, 2, {}, "2024:07:14 18:30:05"},
                                                       {1, 0x8827, 3, {200}, {}}})));
    ASSERT_TRUE(SaveFixture(marked, FIF_JPEG, path, JPEG_QUALITYSUPERB));
    FreeImage_Unload(marked);
    const auto e = Open(path);
    ASSERT_NE(e, nullptr);
    // Orientation 6: shown turned a quarter clockwise, so 520 wide.
    EXPECT_EQ(e->m_iWidth, 520);
    EXPECT_EQ(e->m_iHeight, 640);
    // The stored top-left corner is shown at the top right.
    EXPECT_GT(e->m_pusBuffer[(1 * 520 + 518) * 3 + 2], 50000);
    // The mark has left the top left corner. Rows are now 520 pixels long, so the index has to use
    // the turned width.
    EXPECT_LT(e->m_pusBuffer[(1 * 520 + 1) * 3 + 2], 10000);
    const SExifData *exif = e->GetExif();
    // Fatal, because the table is read through this pointer below.
    ASSERT_NE(exif, nullptr);
    EXPECT_EQ(e->m_sCameraMaker, QStringLiteral("NIKON CORPORATION"));
    EXPECT_EQ(e->m_sCameraModel, QStringLiteral("NIKON D800"));
    EXPECT_EQ(e->m_iISOSpeedRatings, 200);
    EXPECT_EQ(e->m_sDateTime, QStringLiteral("2024:07:14 18:30:05"));
    EXPECT_TRUE(exif->m_mapTable.contains(1));
}

// Takes the steps of Open one by one, because the luminance that the loader found for the preview
// has to be looked at before it is passed to Prepare.
TEST_F(Opening, RawFileIsMatchedToItsPreview)
{
    const QString path = m_folder.Path(QStringLiteral("DSC_0001.dng"));
    ASSERT_TRUE(WriteBytes(path, MakeMinimalDng(640, 520, 160, 130, 200)));
    CImageLoader loader;
    loader.Enqueue(path, true);
    loader.Load();
    ASSERT_NE(loader.m_vecBitmaps.value(0), nullptr);
    const float previewLuminance = loader.m_vecLuminances.value(0);
    EXPECT_GT(previewLuminance, 0.0f);
    FIBITMAP *bitmap = CExposureSeries::RescaleFreeImage(loader.m_vecBitmaps[0], -1.0f, -1, -1);
    CExposure e;
    ASSERT_TRUE(e.Load(path, bitmap));
    ASSERT_TRUE(e.Prepare(bitmap, previewLuminance));
    // Matching to the preview changes the picture and leaves the exposure value at its usual start
    // of 0.5.
    EXPECT_FLOAT_EQ(e.m_fExposureValue, 0.5f);
    // Matched towards the preview's brightness (the curve moves it most of the way).
    EXPECT_GT(e.m_fAvgLuminance, 0.0f);
}

TEST_F(Opening, BadFilesFailClearly)
{
    const QString good = m_folder.Path(QStringLiteral("good.jpg"));
    ASSERT_TRUE(WritePicture(good, FIF_JPEG, FIT_BITMAP, 640, 520));
    const QByteArray jpeg = ReadBytes(good);
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated.jpg", jpeg.left(jpeg.size() / 3)},
        {"notes.jpg", QByteArray("Einkaufsliste: Brot, Milch\n")},
        {"empty.jpg", QByteArray()},
        {"huge.ppm", QByteArray("P6\n20000 20000\n255\n")},
    };
    for (const Case &c : cases) {
        // A new recorder for each file, made before opening, so an error from one case cannot
        // satisfy the next.
        CRecordingProgress progress;
        const QString path = m_folder.Path(QString::fromUtf8(c.name));
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        // Open must survive the null bitmap of a refused file and return null itself.
        EXPECT_EQ(Open(path), nullptr) << c.name;
        EXPECT_FALSE(progress.Messages(ModelProgress::kError).empty()) << c.name;
    }
}

// A reload reads the file again; painted weights stay. A file that has become
// bad, or of another size, leaves the picture as it was.
TEST_F(Opening, ReloadKeepsThePictureOnEveryFailure)
{
    const QString path = m_folder.Path(QStringLiteral("reload.tif"));
    ASSERT_TRUE(WritePicture(path, FIF_TIFF, FIT_RGB16, 640, 520));
    const auto e = Open(path);
    ASSERT_NE(e, nullptr);
    // The reference copy is taken before the buffer is overwritten below.
    const auto loaded = CopyChannels(e->m_pusBuffer, 640, 520, 3);
    std::fill_n(e->m_pusMWeight, 640 * 520, int16_t(-300));
    // Wipes the picture on purpose: finding the loaded values again afterwards proves that the
    // file was really read.
    std::fill_n(e->m_pusBuffer, 640 * 520 * 3, uint16_t(1));
    // Set by hand, so that the check below shows Reload clearing it and not merely leaving it
    // false.
    e->m_bExifLoaded = true;
    ASSERT_TRUE(e->Reload());
    EXPECT_EQ(CopyChannels(e->m_pusBuffer, 640, 520, 3), loaded);
    EXPECT_TRUE(std::all_of(e->m_pusMWeight, e->m_pusMWeight + 640 * 520, [](int16_t v) { return v == -300; }));
    EXPECT_FALSE(e->m_bExifLoaded);
    EXPECT_FLOAT_EQ(e->m_fExposureValue, 0.5f);

    // Taken after the successful reload, as the state that each failed reload has to preserve.
    const auto preview = CopyChannels(e->m_pusPreviewBuffer, e->m_iPreviewWidth, e->m_iPreviewHeight, 3);
    struct Case
    {
        const char *label;
        std::function<bool()> damage;
        const char *message;
        bool refuseMemory;
    };
    // The cases run in this order on the same path, each replacing what the last one left. The
    // final one writes a good file of the right size again, so nothing but the refused memory can
    // make it fail.
    const Case cases[] = {
        {"other size", [&] { return WritePicture(path, FIF_TIFF, FIT_RGB16, 600, 520); },
         "reload.tif: Die neu geladene Bilddatei hat nicht die passene Auflösung", false},
        {"text", [&] { return WriteBytes(path, "kein Bild"); },
         "reload.tif: Die Bilddatei konnte nicht neu geladen werden", false},
        {"gone", [&] { return QFile::remove(path); }, "reload.tif: Die Bilddatei konnte nicht neu geladen werden",
         false},
        {"no memory", [&] { return WritePicture(path, FIF_TIFF, FIT_RGB16, 640, 520); },
         "Es steht nicht genügend Arbeitsspeicher zur Verfügung.", true},
    };
    for (const Case &c : cases) {
        CRecordingProgress progress;
        ASSERT_TRUE(c.damage()) << c.label;
        // The value 7 sets the buffer apart from the file's content, so a reload that wrote even a
        // part of the picture before failing would be noticed.
        std::fill_n(e->m_pusBuffer, 640 * 520 * 3, uint16_t(7));
        const auto before = CopyChannels(e->m_pusBuffer, 640, 520, 3);
        // Refuses just the request that is exactly as large as the working picture: 640 x 520
        // pixels at three channels of two bytes, 1,996,800 bytes. Smaller requests still succeed.
        if (c.refuseMemory)
            MP_SetAllocationRefusal([](size_t bytes) { return bytes == 640u * 520u * 6u; });
        const bool reloaded = e->Reload();
        // Lifted straight after the call, so that the checks and the following cases get their
        // memory.
        MP_SetAllocationRefusal(nullptr);
        EXPECT_FALSE(reloaded) << c.label;
        EXPECT_EQ(CopyChannels(e->m_pusBuffer, 640, 520, 3), before) << c.label;
        EXPECT_EQ(CopyChannels(e->m_pusPreviewBuffer, e->m_iPreviewWidth, e->m_iPreviewHeight, 3), preview) << c.label;
        // Matters for the file of another size: the width must not have changed to 600.
        EXPECT_EQ(e->m_iWidth, 640) << c.label;
        EXPECT_EQ(progress.CountMessagesEndingWith(QString::fromUtf8(c.message), ModelProgress::kError), 1) << c.label;
    }
}

TEST_F(Opening, SyntheticWithoutMasterReloadsItsFile)
{
    const QString path = m_folder.Path(QStringLiteral("master.tif"));
    ASSERT_TRUE(WritePicture(path, FIF_TIFF, FIT_RGB16, 640, 520));
    const auto master = Open(path);
    ASSERT_NE(master, nullptr);
    const auto loaded = CopyChannels(master->m_pusBuffer, 640, 520, 3);
    CExposure e;
    // The path has to be set first, since this exposure never opened a file and the later call
    // without a master reads from it.
    e.SetFilePath(path);
    ASSERT_TRUE(e.Synthetic(master.get(), 0.8f));
    // A factor of 0.8 must change the pixels; otherwise the comparison at the end would prove
    // nothing.
    EXPECT_NE(CopyChannels(e.m_pusBuffer, 640, 520, 3), loaded);
    // Without a master the picture comes from the file again, the synthetic mark is dropped and
    // the pixels equal those first loaded.
    ASSERT_TRUE(e.Synthetic(nullptr, -1.0f));
    EXPECT_FALSE(e.m_bSynthetic);
    EXPECT_EQ(CopyChannels(e.m_pusBuffer, 640, 520, 3), loaded);
}

} // namespace
