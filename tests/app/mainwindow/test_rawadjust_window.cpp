// The RAW adjustment end to end in the real main window: a camera DNG opened
// as the document, the RAW adjust values of a typical development handed to
// UpdateRAWAdjust, and every loaded exposure, its preview and the synthetic
// exposures derived from it afterwards.
#include "helper/options.h"
#include "app/mainwindow/orvmainwindow.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/rawmoduledata.h"
#include "model/serieshost.h"
#include "app/localedit/SelectivePainter.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/dngwriter.h"
#include "tests/support/temporaryhome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using S = SRawModuleData;

// Noise 0.3, colour clouds 0.2, clarity 0.4, intensity 0.6, sharpen 0.3 and
// a lens correction; everything else neutral.
SRawModuleData TypicalDevelopment()
{
    SRawModuleData d;
    for (int i = 0; i < S::iNUM_FLOAT_VALUES; ++i)
        d.SetValue(static_cast<S::EValueFloat>(i), 0.5f);
    for (S::EValueFloat v : {S::eDENOISE_NOISE, S::eDENOISE_COLORCLOUDS, S::eDENOISE_BANDING, S::eDENOISE_SMOOTH,
                             S::eDENOISE_HOTPIXEL, S::eDENOISE_SHARPEN, S::eEXPOSE_BRILLIANCE, S::eEXPOSE_BLACKPOINT,
                             S::eCOLOR_ABERRATION, S::eFX_FOG, S::eFX_HIGHLIGHTS, S::eFX_SEPIA, S::eFX_GRAIN})
        d.SetValue(v, 0.0f);
    d.SetValue(S::eEXPOSE_WHITEPOINT, 1.0f);
    d.SetValue(S::eDETAIL_MICRODETAIL, 0.25f);
    d.SetValue(S::eWHITEBALANCE_TEMPERATURE, 0.3481481f);
    d.SetValue(S::eDENOISE_NOISE, 0.3f);
    d.SetValue(S::eDENOISE_COLORCLOUDS, 0.2f);
    d.SetValue(S::eDETAIL_CLARITY, 0.4f);
    d.SetValue(S::eCOLOR_INTENSITY, 0.6f);
    d.SetValue(S::eDENOISE_SHARPEN, 0.3f);
    d.SetValue(S::eDISTORTION_LENS, 0.6f);
    return d;
}

std::vector<uint16_t> Copy(const uint16_t *picture, int width, int height)
{
    return std::vector<uint16_t>(picture, picture + static_cast<size_t>(width) * height * 3);
}

bool Same(const uint16_t *picture, const std::vector<uint16_t> &copy)
{
    return std::equal(copy.begin(), copy.end(), picture);
}

TEST(RawAdjustInWindow, ATypicalDevelopmentChangesEveryExposureAndItsPreview)
{
    MP_UI_Init("", 2);
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder files;
    CContinuePresser presser;
    const bool previewBuffers = COptions::getInstance()->m_bUsePreviewBuffers;
    COptions::getInstance()->m_bUsePreviewBuffers = false;
    const int onLoad = MP_UI_GetRawDevOnLoadMode();
    MP_UI_SetRawDevOnLoadMode(0);
    OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
    {
        auto window = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
        const QString path = files.Path(QStringLiteral("IMG_0075.dng"));
        SDngFile dng;
        dng.width = 640;
        dng.height = 512;
        dng.mosaic = [](int x, int y) {
            return static_cast<uint16_t>(9000 + 40 * x + 30 * y + ((x * 7 + y * 13) % 11) * 300);
        };
        ASSERT_TRUE(WriteDng(path, dng));
        window->loadImage(path);
        CExposureSeries *series = window->m_pExposureSeries;
        ASSERT_NE(series, nullptr);
        CExposure *master = series->m_pMaster;
        ASSERT_NE(master, nullptr);
        ASSERT_NE(master->m_pusBuffer, nullptr);
        ASSERT_NE(master->m_pusPreviewBuffer, nullptr);
        // A synthetic exposure derived from the master, as a re-exposure adds.
        auto *synthetic = new CExposure;
        ASSERT_TRUE(synthetic->Synthetic(master, 1.0f));
        series->AddExposure(synthetic);

        const int w = series->m_iWidth, h = series->m_iHeight;
        const int pw = series->m_iPreviewWidth, ph = series->m_iPreviewHeight;
        const std::vector<uint16_t> before = Copy(master->m_pusBuffer, w, h);
        const std::vector<uint16_t> previewBefore = Copy(master->m_pusPreviewBuffer, pw, ph);
        const std::vector<uint16_t> syntheticBefore = Copy(synthetic->m_pusBuffer, w, h);

        // The series reaches the painter's own masks, so a lens correction
        // moves them with the picture.
        SSePa_Data painter;
        ASSERT_NE(SeriesHost::Installed(), nullptr);
        ASSERT_TRUE(SeriesHost::Installed()->GetSelectivePainterData(painter));
        const SSePa_Data &own = window->m_pSelectivePainter->GetData();
        EXPECT_EQ(painter.iMaskWidth, own.iMaskWidth);
        EXPECT_EQ(painter.iMaskHeight, own.iMaskHeight);
        for (int i = 0; i < kSePaStandardSlots; ++i)
            EXPECT_EQ(painter.apStandardMask[i], own.apStandardMask[i]) << "mask " << i;

        window->UpdateRAWAdjust(TypicalDevelopment().m_RawAdjust);

        master = series->m_pMaster;
        EXPECT_FALSE(Same(master->m_pusBuffer, before));
        EXPECT_FALSE(Same(master->m_pusPreviewBuffer, previewBefore));
        std::vector<uint16_t> resampled(static_cast<size_t>(pw) * ph * 3);
        MP_MT_zoomPreviewPicture(master->m_pusBuffer, resampled.data(), float(pw), float(ph), float(pw), float(w),
                                 float(h), 0, 0, float(w), float(h));
        EXPECT_TRUE(Same(master->m_pusPreviewBuffer, resampled));
        // The synthetic exposure was derived again from the developed master.
        EXPECT_FALSE(Same(synthetic->m_pusBuffer, syntheticBefore));
        CExposure fresh;
        ASSERT_TRUE(fresh.Synthetic(master, 1.0f));
        EXPECT_TRUE(Same(synthetic->m_pusBuffer, Copy(fresh.m_pusBuffer, w, h)));
    }
    OrvMainWindow::SetSaveProjectQuestion({});
    MP_UI_SetRawDevOnLoadMode(onLoad);
    COptions::getInstance()->m_bUsePreviewBuffers = previewBuffers;
    EXPECT_TRUE(presser.Log().isEmpty()) << presser.Log().toStdString();
}

} // namespace
