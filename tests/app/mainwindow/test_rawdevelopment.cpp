// The RAW development options in the real main window, driven through its
// widgets: the Extras entry opens the dialog, a light source and the confirm
// button publish the options, a camera DNG opened with white balance and
// colour space on gets exactly the pre-pass those options ask for, and with
// "Fenster immer anzeigen" on the dialog comes before the document opens.

#include "app/mainwindow/orvmainwindow.h"

#include "app/operatordock/orvoperatordockwidget.h"

#include "app/frame/GUI_ComboBox.h"
#include "helper/options.h"
#include "app/options/orvoptionswindow.h"
#include "app/raw/orvrawdevelopmentwindow.h"
#include "app/tools/orvstatistic.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_start.h"
#include "engine/core/MP_calc_statistics.h"
#include "engine/core/MP_calc_temperature.h"
#include "engine/core/MP_params.h"
#include "engine/operators/colour/MP_calccl_colour.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/imagefile/imagefile.h"
#include "model/rawloadsettings.h"
#include "tests/app/mainwindow/continuepresser.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/dngwriter.h"
#include "tests/support/gui_input.h"
#include "tests/support/temporaryhome.h"

#include <FreeImage.h>

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace {

class RawDevelopmentInWindowTest : public ::testing::Test
{
protected:
    // The operators the pre-pass runs.
    static void SetUpTestSuite() { MP_UI_Init("", 2); }

    void SetUp() override
    {
        ASSERT_TRUE(m_Home.isValid());
        m_Saved = RawLoadSettings();
        m_bPreview = COptions::getInstance()->m_bUsePreviewBuffers;
        COptions::getInstance()->m_bUsePreviewBuffers = false;
        m_iAskForSave = MP_UI_GetAskForSaveProjectMode();
        m_iOnLoad = MP_UI_GetRawDevOnLoadMode();
        m_iDiagnostics = MP_UI_GetShowExecuteKernelOutput();
        OrvMainWindow::SetSaveProjectQuestion([] { return 0; });
        m_pWindow = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
        m_pDialog = m_pWindow->m_pRAWDevelopmentWindow;
        ASSERT_NE(m_pDialog, nullptr);
    }
    void TearDown() override
    {
        m_pWindow.reset();
        OrvMainWindow::SetSaveProjectQuestion({});
        MP_UI_SetAskForSaveProjectMode(m_iAskForSave);
        MP_UI_SetRawDevOnLoadMode(m_iOnLoad);
        MP_UI_SetShowExecuteKernelOutput(m_iDiagnostics);
        COptions::getInstance()->m_bUsePreviewBuffers = m_bPreview;
        SetRawLoadSettings(m_Saved);
        EXPECT_TRUE(m_Presser.Log().isEmpty()) << m_Presser.Log().toStdString();
    }

    // Runs work once the dialog is shown modally; it must end the dialog.
    void WhenShown(std::function<void()> work)
    {
        auto *timer = new QTimer(m_pWindow.get());
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, work] {
            if (QApplication::activeModalWidget() != m_pDialog || !m_pDialog->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            m_bShownWithoutDocument = m_pWindow->m_pExposureSeries == nullptr;
            work();
        });
        timer->start(10);
    }
    void Click(QWidget *widget, QPoint at = QPoint(-1, -1))
    {
        if (at.x() < 0)
            at = widget->rect().center();
        TestInput::SendMouse(widget, QEvent::MouseButtonPress, at);
        TestInput::SendMouse(widget, QEvent::MouseButtonRelease, at);
    }
    // What a user does: switch a group on with the keyboard.
    void SwitchOn(QGroupBox *group)
    {
        if (!group->isChecked())
            TestInput::SendKey(group, Qt::Key_Space);
        EXPECT_TRUE(group->isChecked()) << group->title().toStdString();
    }
    // The dialog run from its action with choose's settings and confirmed,
    // then the file opened as the document with them: its master exposure.
    void Develop(const QString &path, const std::function<void()> &choose, const CExposure *&opened)
    {
        WhenShown([&] {
            choose();
            Click(m_pDialog->ConfirmButton());
        });
        m_pWindow->m_pRawDevelopmentAct->trigger();
        ASSERT_TRUE(m_pDialog->Confirmed());
        m_pWindow->loadImage(path);
        ASSERT_NE(m_pWindow->m_pExposureSeries, nullptr);
        opened = m_pWindow->m_pExposureSeries->m_pMaster;
        ASSERT_NE(opened, nullptr);
        ASSERT_NE(opened->m_pusBuffer, nullptr);
    }
    void ChooseLight(const QString &name)
    {
        QListWidget *list = m_pDialog->WhiteBalanceListWidget();
        const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        Click(list->viewport(), list->visualItemRect(items.first()).center());
        EXPECT_EQ(list->currentItem(), items.first());
    }
    QAction *ExtrasEntry() const
    {
        for (QAction *action : m_pWindow->m_pExtrasMenu->actions())
            if (action->text() == QStringLiteral("RAW-Entwicklung acutix..."))
                return action;
        return nullptr;
    }

    CTemporaryHome m_Home;
    CFixtureFolder m_Files;
    CContinuePresser m_Presser;
    SRawLoadSettings m_Saved;
    bool m_bPreview = false;
    int m_iAskForSave = 1;
    int m_iOnLoad = 1;
    int m_iDiagnostics = 0;
    std::unique_ptr<OrvMainWindow> m_pWindow;
    OrvRAWDevelopmentWindow *m_pDialog = nullptr;
    bool m_bShownWithoutDocument = false;
};

TEST_F(RawDevelopmentInWindowTest, TheExtrasEntryOpensTheDialogAndNoonAndConfirmPublish)
{
    EXPECT_EQ(g_pRAWDevelopment, m_pDialog);
    EXPECT_TRUE(m_pDialog->objectName().isEmpty());
    QAction *entry = ExtrasEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry, m_pWindow->m_pRawDevelopmentAct);
    EXPECT_TRUE(entry->isEnabled());
    MP_UI_SetShowExecuteKernelOutput(1);
    bool modal = false;
    WhenShown([&] {
        modal = m_pDialog->isModal();
        SwitchOn(m_pDialog->WhiteBalanceGroupBox());
        ChooseLight(QStringLiteral("Mittagssonne"));
        Click(m_pDialog->ConfirmButton());
    });
    testing::internal::CaptureStdout();
    entry->trigger();
    const std::string out = testing::internal::GetCapturedStdout();
    MP_UI_SetShowExecuteKernelOutput(0);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(m_pDialog->isVisible());
    EXPECT_TRUE(m_pDialog->Confirmed());
    EXPECT_NE(out.find("rawDevelopment: 1"), std::string::npos) << out;
    const SRawLoadSettings published = RawLoadSettings();
    EXPECT_TRUE(published.whiteBalanceGroup);
    EXPECT_FLOAT_EQ(published.whiteBalanceTemperature, 5700.0f);
    EXPECT_TRUE(QFile::exists(m_Home.UserFolder() + QStringLiteral("rawdev.ini")));

    // Escape ends it unconfirmed.
    WhenShown([&] { TestInput::SendKey(m_pDialog, Qt::Key_Escape); });
    testing::internal::CaptureStdout();
    MP_UI_SetShowExecuteKernelOutput(1);
    EXPECT_FALSE(m_pWindow->rawDevelopment());
    MP_UI_SetShowExecuteKernelOutput(0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("rawDevelopment: 0"), std::string::npos);
}

// A camera file opened with white balance and colour space on: the picture
// is the plain decode with the light's colour removed, then matched in
// brightness to its preview, then converted to the colour space, all run
// by hand; the series names the camera's profile.
TEST_F(RawDevelopmentInWindowTest, ACameraFileGetsThePrePassOfTheChosenOptions)
{
    const QString path = m_Files.Path(QStringLiteral("IMG_0400.dng"));
    SDngFile dng;
    // Large enough that the series takes it as it is.
    dng.width = 640;
    dng.height = 512;
    dng.make = "Canon";
    dng.model = "Canon EOS 5D";
    dng.iso = 400;
    dng.dateTime = "2026:03:14 09:26:53";
    ASSERT_TRUE(WriteDng(path, dng));

    // The plain decode, as the loader makes it with every option off, not
    // yet matched to its preview.
    SRawLoadSettings off;
    SetRawLoadSettings(off);
    CExposure plain;
    float luminance = -1.0f;
    {
        FIBITMAP *bitmap = LoadImageFile(path, &luminance);
        ASSERT_NE(bitmap, nullptr);
        ASSERT_TRUE(plain.Load(path, bitmap));
        ASSERT_TRUE(plain.Prepare(bitmap, -1.0f));
    }
    ASSERT_GE(luminance, 0.0f);

    const CExposure *opened = nullptr;
    ASSERT_NO_FATAL_FAILURE(Develop(path,
                                    [&] {
                                        SwitchOn(m_pDialog->WhiteBalanceGroupBox());
                                        SwitchOn(m_pDialog->ColorspaceGroupBox());
                                        ChooseLight(QStringLiteral("Mittagssonne"));
                                        m_pDialog->ColorspaceComboBox()->setCurrentIndex(2);
                                    },
                                    opened));
    const int w = plain.m_iWidth, h = plain.m_iHeight;
    ASSERT_EQ(opened->m_iWidth, w);
    ASSERT_EQ(opened->m_iHeight, h);

    // By hand: the white balance removes the colour of 5700 K light (each
    // channel divided by the light's, the gains scaled to a mean of 1; the
    // combined pass makes its gains from channel factors v as
    // mean(v) + 1 - v, here with the sides wrapping); the brightness match;
    // the colour space's matrix.
    const size_t values = size_t(w) * size_t(h) * 3;
    const std::vector<uint16_t> decoded(plain.m_pusBuffer, plain.m_pusBuffer + values);
    MP_Params p;
    MP_ClearParams(&p);
    p.loopstep = 1;
    p.kernel_exponent = MP_UI_GetKernelExponent();
    p.previewscalingfactor = 1.0f;
    MP_UI_GetLuminanzConvRGB(&p.lumr, &p.lumg, &p.lumb);
    p.p[0][0] = -1.0f;
    float light[3];
    MP_UI_GetRGBFromTemperatur(&light[0], &light[1], &light[2], 5700.0f);
    const float strongest = std::max({light[0], light[1], light[2]});
    const float gains[3] = {strongest / light[0], strongest / light[1], strongest / light[2]};
    const float mean = (gains[0] + gains[1] + gains[2]) / 3.0f;
    for (int i = 0; i < 3; ++i)
        p.p[2][i] = 2.0f - gains[i] / mean;
    std::copy(ColorSpacesRGBXYZ[0].begin(), ColorSpacesRGBXYZ[0].end(), p.p[3]);
    std::copy(ColorSpacesXYZRGB[0].begin(), ColorSpacesXYZRGB[0].end(), p.p[4]);
    const int panorama = MP_UI_GetPanoramaMode();
    MP_UI_SetPanoramaMode(1);
    ASSERT_EQ(MP_calcPixelCombinedPrePass(unsigned(w), unsigned(h), plain.m_pusBuffer, plain.m_pusBuffer, 6, 6, &p), 0);
    MP_UI_SetPanoramaMode(panorama);
    plain.ReExposeRAWPrv(luminance);
    for (int i = 0; i < 3; ++i)
        p.p[2][i] = 1.0f;
    std::copy(ColorSpacesRGBXYZ[2].begin(), ColorSpacesRGBXYZ[2].end(), p.p[3]);
    std::vector<uint16_t> expected(plain.m_pusBuffer, plain.m_pusBuffer + values);
    ASSERT_EQ(MP_calcPixelColorSpaceConversion(unsigned(w), unsigned(h), expected.data(), expected.data(), 6, 6, &p),
              0);
    size_t differ = 0;
    int most = 0;
    for (size_t i = 0; i < values; ++i)
        if (expected[i] != opened->m_pusBuffer[i]) {
            ++differ;
            most = std::max(most, std::abs(int(expected[i]) - int(opened->m_pusBuffer[i])));
        }
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), opened->m_pusBuffer)) << differ << " differ, by up to " << most;
    EXPECT_FALSE(std::equal(expected.begin(), expected.end(), decoded.begin()));

    EXPECT_EQ(m_pWindow->m_pExposureSeries->GetProfileName(false), QStringLiteral("Canon EOS 5D - ISO 400"));
    // No image type chosen: counter 0.
    EXPECT_EQ(m_pWindow->m_pOrvStatistic->Value(QStringLiteral("m_iRawDevMotiv0")), 1);
}

// Declaring the light a photo was taken in removes its cast: a grey patch
// lit at 3000 K, in a DNG and in a 16-bit TIFF, comes out grey with
// "Glühbirne 200 Watt"; a daylight grey DNG developed for candle light turns
// cooler (more blue than red), for shade warmer.
TEST_F(RawDevelopmentInWindowTest, ALightSourceRemovesItsCast)
{
    float bulb[3];
    MP_UI_GetRGBFromTemperatur(&bulb[0], &bulb[1], &bulb[2], 3000.0f);
    const float strongest = std::max({bulb[0], bulb[1], bulb[2]});
    const auto lit = [&](int c) { return uint16_t(std::lround(30000.0f * bulb[c] / strongest)); };
    struct SCase
    {
        const char *light;
        std::array<uint16_t, 3> patch;
        bool tiff;
        int expected; // 0 grey, -1 cooler, +1 warmer
    };
    const SCase cases[] = {
        {"Glühbirne 200 Watt", {lit(0), lit(1), lit(2)}, false, 0},
        {"Glühbirne 200 Watt", {lit(0), lit(1), lit(2)}, true, 0},
        {"Kerzenschein", {20000, 20000, 20000}, false, -1},
        {"Blauer Himmel (Schatten)", {20000, 20000, 20000}, false, +1},
    };
    int n = 0;
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.light);
        SCOPED_TRACE(c.tiff ? "tiff" : "dng");
        QString path;
        if (c.tiff) {
            path = m_Files.Path(QStringLiteral("patch%1.tiff").arg(++n));
            FIBITMAP *bitmap = FreeImage_AllocateT(FIT_RGB16, 640, 512);
            ASSERT_NE(bitmap, nullptr);
            for (unsigned y = 0; y < 512; ++y) {
                auto *row = reinterpret_cast<FIRGB16 *>(FreeImage_GetScanLine(bitmap, y));
                for (unsigned x = 0; x < 640; ++x)
                    row[x] = {c.patch[0], c.patch[1], c.patch[2]};
            }
            ASSERT_TRUE(FreeImage_Save(FIF_TIFF, bitmap, QFile::encodeName(path).constData(), TIFF_NONE));
            FreeImage_Unload(bitmap);
        } else {
            path = m_Files.Path(QStringLiteral("daylight%1.dng").arg(++n));
            SDngFile dng;
            dng.data = SDngFile::EData::eLinearRaw;
            dng.width = 640;
            dng.height = 512;
            dng.colour = c.patch;
            ASSERT_TRUE(WriteDng(path, dng));
        }
        const CExposure *opened = nullptr;
        ASSERT_NO_FATAL_FAILURE(Develop(
            path,
            [&] {
                SwitchOn(m_pDialog->WhiteBalanceGroupBox());
                ChooseLight(QString::fromUtf8(c.light));
            },
            opened));
        double sum[3] = {};
        const size_t pixels = size_t(opened->m_iWidth) * size_t(opened->m_iHeight);
        for (size_t i = 0; i < pixels; ++i)
            for (int k = 0; k < 3; ++k)
                sum[k] += opened->m_pusBuffer[3 * i + size_t(k)];
        const double r = sum[0] / double(pixels), g = sum[1] / double(pixels), b = sum[2] / double(pixels);
        ASSERT_GT(g, 1000.0);
        if (c.expected == 0) {
            EXPECT_NEAR(r / g, 1.0, 0.02) << r << " " << g << " " << b;
            EXPECT_NEAR(b / g, 1.0, 0.02) << r << " " << g << " " << b;
        } else if (c.expected < 0) {
            EXPECT_GT(b, 1.05 * r) << r << " " << g << " " << b;
        } else {
            EXPECT_GT(r, 1.05 * b) << r << " " << g << " " << b;
        }
    }
}

// With "Fenster immer anzeigen" on, a new document asks first: confirmed it
// opens, ended otherwise it does not.
TEST_F(RawDevelopmentInWindowTest, OnLoadTheDialogComesBeforeTheDocument)
{
    const QString path = m_Files.Path(QStringLiteral("trip.jpg"));
    ASSERT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, 320, 256, JPEG_QUALITYSUPERB));
    MP_UI_SetRawDevOnLoadMode(1);
    m_pDialog->ShowAgainCheckBox()->setChecked(true);
    m_pDialog->Typ4Button()->click();

    WhenShown([&] { TestInput::SendKey(m_pDialog, Qt::Key_Escape); });
    m_pWindow->loadImage(path);
    EXPECT_TRUE(m_bShownWithoutDocument);
    EXPECT_EQ(m_pWindow->m_pExposureSeries, nullptr);

    m_bShownWithoutDocument = false;
    WhenShown([&] { Click(m_pDialog->ConfirmButton()); });
    m_pWindow->loadImage(path);
    EXPECT_TRUE(m_bShownWithoutDocument);
    ASSERT_NE(m_pWindow->m_pExposureSeries, nullptr);
    EXPECT_EQ(m_pWindow->m_pOrvStatistic->Value(QStringLiteral("m_iRawDevMotiv4")), 1);

    // Without the switch, or with the mode off, no dialog: a load goes on.
    ASSERT_TRUE(m_pWindow->newProject());
    m_pDialog->ShowAgainCheckBox()->setChecked(false);
    m_pWindow->loadImage(path);
    EXPECT_NE(m_pWindow->m_pExposureSeries, nullptr);
    ASSERT_TRUE(m_pWindow->newProject());
    m_pDialog->ShowAgainCheckBox()->setChecked(true);
    MP_UI_SetRawDevOnLoadMode(0);
    m_pWindow->loadImage(path);
    EXPECT_NE(m_pWindow->m_pExposureSeries, nullptr);
}

// The operator dock's deghosting controls and the dialog's follow each
// other: a change in the dock reaches the dialog (and the loads), a
// confirmed dialog reaches the dock.
TEST_F(RawDevelopmentInWindowTest, TheOperatorDockAndTheDialogMirrorTheirDeghosting)
{
    OrvOperatorDockWidget *dock = m_pWindow->m_pOrvOperatorDock;
    EXPECT_EQ(m_pDialog->Host().deGhostPeer, dock);
    dock->DeGhostGroupBox()->setChecked(true);
    dock->DeGhostLocalComboBox()->setCurrentIndex(3);
    m_pDialog->SetDeGhostValuesFromHDROperator();
    EXPECT_TRUE(m_pDialog->DeGhostGroupBox()->isChecked());
    EXPECT_EQ(m_pDialog->DeGhostLocalComboBox()->currentIndex(), 3);
    EXPECT_EQ(RawLoadSettings().deghostLocalMethod, 3);

    WhenShown([&] {
        m_pDialog->DeGhostLocalComboBox()->setCurrentIndex(1);
        Click(m_pDialog->ConfirmButton());
    });
    m_pWindow->m_pRawDevelopmentAct->trigger();
    EXPECT_EQ(dock->DeGhostLocalComboBox()->currentIndex(), 1);
}

// Pictures handed over from outside without the import option: one picture
// loads with the six option groups off, a list of pictures with the groups
// as the user left them, and a text with the RAW development marker with
// them on; afterwards they are as before.
TEST_F(RawDevelopmentInWindowTest, HandedOverPicturesBracketTheOptionGroups)
{
    const QString first = m_Files.Path(QStringLiteral("outside.jpg"));
    const QString second = m_Files.Path(QStringLiteral("second.jpg"));
    for (const QString &path : {first, second})
        ASSERT_TRUE(WritePicture(path, FIF_JPEG, FIT_BITMAP, 320, 256, JPEG_QUALITYSUPERB));
    m_pDialog->ColorspaceGroupBox()->setChecked(true);
    m_pDialog->WhiteBalanceGroupBox()->setChecked(true);
    m_pWindow->m_pOptionsWindow->m_pAutoRawDevOnImportCheckBox->setChecked(false);
    struct SCase
    {
        const char *label;
        QString text;
        bool groupsDuringLoad;
    };
    const SCase cases[] = {
        {"one picture", first, false},
        {"two pictures", first + QLatin1Char(' ') + second, true},
        {"with the marker", QStringLiteral("-rawdevelopment ") + first, true},
    };
    for (const SCase &k : cases) {
        SCOPED_TRACE(k.label);
        SRawLoadSettings during;
        bool seen = false;
        OrvMainWindow::SInterpreterRoads roads;
        roads.openImages = [&](const QStringList &) {
            during = RawLoadSettings();
            seen = true;
            return true;
        };
        OrvMainWindow::SetInterpreterRoads(roads);
        m_pWindow->InterpretReceivedMessage(k.text, false);
        OrvMainWindow::SetInterpreterRoads({});
        ASSERT_TRUE(seen);
        EXPECT_EQ(during.colourSpaceGroup, k.groupsDuringLoad);
        EXPECT_EQ(during.whiteBalanceGroup, k.groupsDuringLoad);
        EXPECT_TRUE(m_pDialog->ColorspaceGroupBox()->isChecked());
        EXPECT_TRUE(m_pDialog->WhiteBalanceGroupBox()->isChecked());
        EXPECT_TRUE(RawLoadSettings().colourSpaceGroup);
    }
}

} // namespace
