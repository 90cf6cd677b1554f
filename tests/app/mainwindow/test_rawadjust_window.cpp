// The RAW adjustment end to end in the real main window: a camera DNG opened
// as the document, the RAW adjust values of a typical development handed to
// UpdateRAWAdjust, and every loaded exposure, its preview and the synthetic
// exposures derived from it afterwards.
#include "helper/options.h"
#include "app/mainwindow/orvmainwindow.h"
#include "engine/core/MP_calc_display.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/rawmoduledata.h"
#include "model/serieshost.h"
#include "app/frame/GUI_OpacityWidgets.h"
#include "app/localedit/SelectivePainter.h"
#include "app/options/orvoptionswindow.h"
#include "app/raw/rawmodule.h"
#include "app/raw/rawmodulecontrols.h"
#include "app/raw/rawmoduleimage.h"
#include "app/raw/rawmoduleprofile.h"
#include "engine/core/inifile.h"
#include "tests/support/gui_input.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/app/mainwindow/painterstroke.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/dngwriter.h"
#include "tests/support/temporaryhome.h"
#include "tests/support/waitfor.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using S = SRawModuleData;

// Every value at its neutral point.
SRawModuleData NeutralDevelopment()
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
    return d;
}

// Noise 0.3, colour clouds 0.2, clarity 0.4, intensity 0.6, sharpen 0.3 and
// a lens correction; everything else neutral.
SRawModuleData TypicalDevelopment()
{
    SRawModuleData d = NeutralDevelopment();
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

// The main window on a camera DNG of 640 x 512, with the home folder, the
// loading settings and the save question of a test.
class RawAdjustInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MP_UI_Init("", 2);
        MP_RegisterEngineOperators();
        ASSERT_TRUE(m_Home.isValid());
        m_bPreviewBuffers = COptions::getInstance()->m_bUsePreviewBuffers;
        COptions::getInstance()->m_bUsePreviewBuffers = false;
        m_iOnLoad = MP_UI_GetRawDevOnLoadMode();
        MP_UI_SetRawDevOnLoadMode(0);
        OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
    }
    void TearDown() override
    {
        OrvMainWindow::SetSaveProjectQuestion({});
        MP_UI_SetRawDevOnLoadMode(m_iOnLoad);
        COptions::getInstance()->m_bUsePreviewBuffers = m_bPreviewBuffers;
        EXPECT_TRUE(m_Presser.Log().isEmpty()) << m_Presser.Log().toStdString();
    }
    // Writes the DNG (a smooth test mosaic unless it has one) and opens it
    // in a new main window.
    std::unique_ptr<OrvMainWindow> OpenDng(const QString &name, SDngFile dng)
    {
        auto window = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
        const QString path = m_Files.Path(name);
        dng.width = 640;
        dng.height = 512;
        if (!dng.mosaic)
            dng.mosaic = [](int x, int y) {
                return static_cast<uint16_t>(9000 + 40 * x + 30 * y + ((x * 7 + y * 13) % 11) * 300);
            };
        EXPECT_TRUE(WriteDng(path, dng));
        window->loadImage(path);
        return window;
    }

    CTemporaryHome m_Home;
    CFixtureFolder m_Files;
    CContinuePresser m_Presser;

private:
    bool m_bPreviewBuffers = false;
    int m_iOnLoad = 0;
};

TEST_F(RawAdjustInWindow, ATypicalDevelopmentChangesEveryExposureAndItsPreview)
{
    {
        auto window = OpenDng(QStringLiteral("IMG_0075.dng"), SDngFile());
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
}

// The weighted centre of a picture's bright block (green above the
// threshold) or of a mask's painted pixels.
struct SCentre
{
    double x = 0.0, y = 0.0, weight = 0.0;
};

SCentre BrightCentre(const uint16_t *picture, int width, int height, int threshold)
{
    SCentre c;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int g = picture[(size_t(y) * width + x) * 3 + 1];
            if (g > threshold) {
                c.x += x;
                c.y += y;
                c.weight += 1.0;
            }
        }
    if (c.weight > 0.0) {
        c.x /= c.weight;
        c.y /= c.weight;
    }
    return c;
}

SCentre MaskCentre(const CSePa_MaskBuffer &mask)
{
    SCentre c;
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) {
            const double v = *mask.Pixel(x, y);
            c.x += v * x;
            c.y += v * y;
            c.weight += v;
        }
    if (c.weight > 0.0) {
        c.x /= c.weight;
        c.y /= c.weight;
    }
    return c;
}

// A dab painted on a small bright spot off the centre of a camera DNG; the
// lens correction of the RAW adjustment moves the spot, and the mask must
// move with it by the same amount. Spot and dab are small, so that the
// correction's curvature moves their centres alike.
TEST_F(RawAdjustInWindow, APaintedMaskMovesWithThePictureUnderTheLensCorrection)
{
    // Dark, with a bright spot up and to the right of the centre.
    SDngFile dng;
    dng.mosaic = [](int x, int y) {
        return static_cast<uint16_t>(x >= 458 && x < 482 && y >= 98 && y < 122 ? 40000 : 4000);
    };
    auto window = OpenDng(QStringLiteral("IMG_0077.dng"), dng);
    CExposureSeries *series = window->m_pExposureSeries;
    ASSERT_NE(series, nullptr);
    const int w = series->m_iWidth, h = series->m_iHeight;
    ASSERT_NE(series->m_pMaster, nullptr);
    const uint16_t *picture = series->m_pMaster->m_pusBuffer;
    const int dark = picture[(size_t(h - 20) * w + 20) * 3 + 1];
    const int bright = picture[(size_t(110) * w + 470) * 3 + 1];
    ASSERT_GT(bright, dark + 4000);
    const int threshold = (dark + bright) / 2;

    ASSERT_TRUE(PaintDarkerStroke(*window, w, h, 110, 470, 470));
    const CSePa_MaskBuffer &mask = window->m_pSelectivePainter->MaskContainer().AccessMask(DarkerMask());
    ASSERT_EQ(mask.Width(), w);
    ASSERT_EQ(mask.Height(), h);
    const SCentre blockBefore = BrightCentre(picture, w, h, threshold);
    const SCentre strokeBefore = MaskCentre(mask);
    ASSERT_GT(strokeBefore.weight, 0.0);
    const std::vector<unsigned short> maskBefore = MaskSamples(mask);

    SRawModuleData lens = NeutralDevelopment();
    lens.SetValue(S::eDISTORTION_LENS, 0.7f);
    window->UpdateRAWAdjust(lens.m_RawAdjust);

    ASSERT_EQ(series->m_iWidth, w);
    ASSERT_EQ(series->m_iHeight, h);
    const CSePa_MaskBuffer &moved = window->m_pSelectivePainter->MaskContainer().AccessMask(DarkerMask());
    ASSERT_EQ(moved.Width(), w);
    ASSERT_EQ(moved.Height(), h);
    EXPECT_NE(MaskSamples(moved), maskBefore);
    const SCentre blockAfter = BrightCentre(series->m_pMaster->m_pusBuffer, w, h, threshold);
    const SCentre strokeAfter = MaskCentre(moved);
    const double blockDx = blockAfter.x - blockBefore.x, blockDy = blockAfter.y - blockBefore.y;
    const double strokeDx = strokeAfter.x - strokeBefore.x, strokeDy = strokeAfter.y - strokeBefore.y;
    // The correction moves the spot by pixels, and the dab alike.
    EXPECT_GT(std::hypot(blockDx, blockDy), 1.5) << blockDx << " " << blockDy;
    EXPECT_NEAR(strokeDx, blockDx, 1.0) << "block " << blockDx << " stroke " << strokeDx;
    EXPECT_NEAR(strokeDy, blockDy, 1.0) << "block " << blockDy << " stroke " << strokeDy;
}

using TestWait::WaitFor;

bool CalculationsDone(const CRawModule *module)
{
    return CRawModuleLabel::g_pCalcThread == nullptr && !module->Image()->NeedsCalc();
}

// The user's road: a camera DNG opened, the RAW adjust window opened from
// the Edit menu's action, a slider dragged, "Anwenden" pressed. The window
// computes its previews, the series is developed with its values, the undo
// point holds the document as it was and the camera's profile keeps the new
// value.
TEST_F(RawAdjustInWindow, ASliderMovedInTheRealWindowReachesThePictureTheUndoPointAndTheProfile)
{
    {
        SDngFile dng;
        dng.make = "Canon";
        dng.model = "Canon EOS 5D";
        dng.iso = 400;
        auto window = OpenDng(QStringLiteral("IMG_0076.dng"), dng);
        CExposureSeries *series = window->m_pExposureSeries;
        ASSERT_NE(series, nullptr);
        ASSERT_NE(series->m_pMaster, nullptr);
        const QString camera = series->GetProfileName(true);
        EXPECT_EQ(camera, QStringLiteral("Canon EOS 5D - ISO 400"));
        const int w = series->m_iWidth, h = series->m_iHeight;
        const std::vector<uint16_t> before = Copy(series->m_pMaster->m_pusBuffer, w, h);
        // The options as a user left them (set quietly: the options window
        // itself only reacts to its own dialog).
        for (auto [box, checked] : {std::pair{window->m_pOptionsWindow->m_pAutoSafeBoxCheckBox, false},
                                    std::pair{window->m_pOptionsWindow->m_pAutoUndoRAWCheckBox, true}}) {
            const QSignalBlocker blocker(box);
            box->setChecked(checked);
        }
        const int undoBefore = window->m_iUndoLevel;
        ASSERT_NE(g_pRawModule, nullptr);
        ASSERT_TRUE(window->m_pRawModuleAct->isEnabled());

        SRawModuleData applied;
        bool driven = false;
        // The undo point runs event loops of its own first: the driver starts
        // once the window shows.
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            CRawModule *module = g_pRawModule;
            if (!module->isVisible())
                return;
            driver.stop();
            // At show: the camera's profile written, selected, the first
            // preview computed.
            ASSERT_TRUE(WaitFor([module] { return CalculationsDone(module); }));
            EXPECT_TRUE(QFile::exists(CRawModuleProfile::GetDirName() + camera + QStringLiteral(".prf")));
            EXPECT_TRUE(module->ProfileControls()->CurrentProfile().IsSet());
            EXPECT_EQ(module->ProfileControls()->CurrentProfile().m_Data.m_strName, camera);
            EXPECT_EQ(module->Image()->ShownImage(), 2);
            EXPECT_FALSE(module->ApplyButton()->isEnabled());

            // The colour intensity slider, dragged to the right.
            CRawModuleControls *controls = module->Controls();
            CRawModuleSlider *slider = nullptr;
            for (CRawModuleSlider *s : controls->m_Sliders)
                if (s->m_Desc.m_eValue == S::eCOLOR_INTENSITY)
                    slider = s;
            ASSERT_NE(slider, nullptr);
            controls->m_Groups[controls->GetGroupIdx(slider->m_Desc.m_iGroup)]->Collapse(true);
            QCoreApplication::processEvents();
            QSlider *groove = slider->GetSlider();
            ASSERT_GT(groove->width(), 50);
            const QPoint handle = TestInput::HandleCentre(*groove);
            TestInput::SendMouse(groove, QEvent::MouseButtonPress, handle);
            TestInput::SendMouse(groove, QEvent::MouseMove, handle + QPoint(40, 0));
            // Nothing is written while the knob is held.
            EXPECT_TRUE(module->m_Data.AreSettingsEqual(controls->m_DefaultData));
            TestInput::SendMouse(groove, QEvent::MouseButtonRelease, handle + QPoint(40, 0));
            EXPECT_GT(module->m_Data.GetValue(S::eCOLOR_INTENSITY),
                      controls->m_DefaultData.GetValue(S::eCOLOR_INTENSITY));
            EXPECT_TRUE(module->Image()->NeedsCalc());
            ASSERT_TRUE(WaitFor([module] { return CalculationsDone(module); }));
            // The preview holds the values run by hand on the exposure's
            // preview.
            const CExposure *master = series->m_pMaster;
            const int pw = master->m_iPreviewWidth, ph = master->m_iPreviewHeight;
            std::vector<uint16_t> preview = Copy(master->m_pusPreviewBuffer, pw, ph);
            std::vector<uint16_t> expected(preview.size());
            series->CalcRAWAdjustOnBuffer(module->m_Data.m_RawAdjust, unsigned(pw), unsigned(ph), preview.data(),
                                          expected.data(), -1, 0.0f, 1.0f, 1.0f);
            EXPECT_TRUE(Same(CRawModuleImage::g_usImageBuffer.Data(), expected));
            EXPECT_TRUE(module->ApplyButton()->isEnabled());
            applied = module->m_Data;
            driven = true;
            module->ApplyButton()->click();
        });
        driver.start();
        window->m_pRawModuleAct->trigger();
        driver.stop();
        ASSERT_TRUE(driven);
        EXPECT_FALSE(g_pRawModule->isVisible());

        // The full-size picture equals the chain run by hand.
        std::vector<uint16_t> source = before;
        std::vector<uint16_t> expected(before.size());
        series->CalcRAWAdjustOnBuffer(applied.m_RawAdjust, unsigned(w), unsigned(h), source.data(), expected.data(),
                                      -1, 0.0f, 1.0f, 1.0f);
        EXPECT_TRUE(Same(series->m_pMaster->m_pusBuffer, expected));
        EXPECT_FALSE(Same(series->m_pMaster->m_pusBuffer, before));
        // The undo point was set before the window opened.
        EXPECT_GT(window->m_iUndoLevel, undoBefore);
        // Closed with safety queries off: the new value is in the profile.
        CIniFile profile;
        ASSERT_TRUE(profile.Read(CRawModuleProfile::GetDirName() + camera + QStringLiteral(".prf")));
        EXPECT_NEAR(profile.Value(QStringLiteral("Param/") + applied.GetValueName(S::eCOLOR_INTENSITY)).toFloat(),
                    applied.GetValue(S::eCOLOR_INTENSITY), 1e-6f);
        // A new document closes the window controlled; it is hidden already.
        EXPECT_EQ(CRawModuleLabel::g_pCalcThread, nullptr);
    }
}

} // namespace
