// The whole road a photographer takes, headless: a photo handed over at
// start opens as the document with the first preset applied, one value of
// the post-processing dock changes, and "Ergebnisbild speichern..." writes
// the result, which is read back from the file.

#include "app/mainwindow/orvmainwindow.h"

#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpostprocessingdockwidget.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "model/exposureseries.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>
#include <QtGui/QAction>
#include <QtWidgets/QSlider>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Mean of the three channels of a pixel, 0..1, rows counted from the top.
double Brightness(FIBITMAP *bitmap, int x, int y)
{
    const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
    const BYTE *row = FreeImage_GetScanLine(bitmap, height - 1 - y);
    if (FreeImage_GetImageType(bitmap) == FIT_RGB16) {
        const auto *pixel = reinterpret_cast<const FIRGB16 *>(row) + x;
        return (pixel->red + pixel->green + pixel->blue) / (3.0 * 65535.0);
    }
    const int bytes = static_cast<int>(FreeImage_GetBPP(bitmap)) / 8;
    const BYTE *pixel = row + x * bytes;
    return (pixel[FI_RGBA_RED] + pixel[FI_RGBA_GREEN] + pixel[FI_RGBA_BLUE]) / (3.0 * 255.0);
}

TEST(EndToEnd, APhotoOpensIsChangedAndSavedAsTheResult)
{
    // The engine as the program starts it: every operator built.
    MP_RegisterEngineOperators();
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder folder;
    const QString photo = folder.Path(QStringLiteral("photo.jpg"));
    {
        BitmapPtr source(MakeMarkedBitmap(800, 600));
        ASSERT_TRUE(source);
        ASSERT_TRUE(AttachExifBlock(source.get(), MakeExifBlock({{0, 0x010F, 2, {}, "Acutix Testkamera"}})));
        ASSERT_TRUE(SaveFixture(source.get(), FIF_JPEG, photo, JPEG_QUALITYSUPERB));
    }

    OrvMainWindow window(0, photo, QStringLiteral("Linux (x64 Client)"));
    ASSERT_NE(window.m_pExposureSeries, nullptr);
    ASSERT_NE(window.m_pCurrentPostProcessing, nullptr) << "the selected preset runs over the new document";
    ASSERT_NE(window.m_pPostProcessingDockWidget, nullptr);

    OrvMainWindow::SetSaveResultQuestion([](const QString &) { return true; });
    QString target;
    OrvMainWindow::SetResultSaveDialog(
        [&](QWidget *, const QString &, const QString &, const QString &, const QString &) { return target; });
    ASSERT_TRUE(window.m_pSaveResultImageAct->isEnabled());
    auto save = [&](const QString &name, FREE_IMAGE_FORMAT format) {
        target = folder.Path(name);
        window.m_pSaveResultImageAct->trigger();
        return BitmapPtr(FreeImage_Load(format, target.toLocal8Bit().constData(), 0));
    };

    const BitmapPtr before = save(QStringLiteral("before.tiff"), FIF_TIFF);
    ASSERT_TRUE(before) << "no result file";

    // The user brightens the picture; the preview follows at once.
    OrvSlider *brightness = window.m_pPostProcessingDockWidget->m_pSharpenGeneralBrightnessSlider;
    ASSERT_NE(brightness, nullptr);
    brightness->InnerSlider()->setValue(70);
    EXPECT_GT(window.m_pPostProcessingDockWidget->GetSharpenGeneralBrightnessValue(), 0.8f);

    const BitmapPtr after = save(QStringLiteral("result.tiff"), FIF_TIFF);
    ASSERT_TRUE(after) << "no result file";
    EXPECT_EQ(FreeImage_GetWidth(after.get()), 800u);
    EXPECT_EQ(FreeImage_GetHeight(after.get()), 600u);
    EXPECT_EQ(FreeImage_GetImageType(after.get()), FIT_RGB16);
    // The middle of the picture comes out brighter than before the change.
    EXPECT_GT(Brightness(after.get(), 400, 300), Brightness(before.get(), 400, 300) + 0.02);

    // The camera of the source travels with the result, in the TIFF and in a
    // JPEG saved from the same document.
    FITAG *make = nullptr;
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, after.get(), "Make", &make) && make);
    EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(make)), "Acutix Testkamera");
    const BitmapPtr jpeg = save(QStringLiteral("result.jpg"), FIF_JPEG);
    ASSERT_TRUE(jpeg);
    make = nullptr;
    ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, jpeg.get(), "Make", &make) && make);
    EXPECT_STREQ(static_cast<const char *>(FreeImage_GetTagValue(make)), "Acutix Testkamera");

    OrvMainWindow::SetResultSaveDialog({});
    OrvMainWindow::SetSaveResultQuestion({});
}

} // namespace
