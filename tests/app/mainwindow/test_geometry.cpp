// Geometry edits of the open series through the window: the crop rectangle
// from relative crop data, the crop command with its minimum-size warning,
// and rotate, flip and mirror, also in filter-plug-in mode.

#include "helper/options.h"
#include "app/mainwindow/orvmainwindow_savecrop.h"
#include "app/crop/croplabel.h"
#include "app/crop/orvcropwindow.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/localedit/OrvStencilPainter.h"
#include "app/views/orvexposuredockwidget.h"
#include "app/tools/orvstatistic.h"
#include "tests/support/modalwindows.h"
#include "tests/app/mainwindow/previewfixture.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace previewfixture;

namespace {

class GeometryTest : public PreviewWindowTest
{
protected:
    void TearDown() override
    {
        OrvMainWindow::SetInterpreterRoads({});
        OrvMainWindow::SetCropWindowQuestion({});
        PreviewWindowTest::TearDown();
    }

    // A document series of w x h without exposures: the rectangle arithmetic
    // reads only its size.
    void SizedSeries(int w, int h)
    {
        m_pWindow->m_pExposureSeries = new CExposureSeries(true);
        m_pWindow->m_pExposureSeries->m_iWidth = w;
        m_pWindow->m_pExposureSeries->m_iHeight = h;
    }

    // Records the boxes the interpreter's message road would show.
    void RecordMessages()
    {
        OrvMainWindow::SInterpreterRoads roads;
        roads.showMessage = [this](const QString &, const QString &text) { m_Messages << text; };
        OrvMainWindow::SetInterpreterRoads(roads);
    }

    QStringList m_Messages;
};

SCropData Crop(float left, float right, float top, float bottom, float ratio)
{
    SCropData crop;
    crop.m_rcCropRel.Set(left, top, right, bottom);
    crop.m_fAspectRatio = ratio;
    return crop;
}

TEST_F(GeometryTest, CropRectangleTable)
{
    struct SRow
    {
        const char *name;
        int w, h;
        float left, right, top, bottom, ratio;
        qint32 x1, x2, y1, y2, result;
        const char *corrected; // the "Corrected:" line, empty when none is written
    };
    const SRow rows[] = {
        // 100..200 x 80..160 grows to 0..500 both ways, held at the left and top.
        {"too small", 1000, 800, 0.1f, 0.2f, 0.1f, 0.2f, 0.0f, 0, 500, 0, 500, -9, ""},
        // 1.0005 counts as square: 1000 x 800 becomes 800 x 800 around the centre.
        {"almost square", 1000, 800, 0.0f, 1.0f, 0.0f, 1.0f, 1.0005f, 100, 900, 0, 800, 0,
         "Corrected: 100,0 - 900,800 - s(1000,800)"},
        // Ratio 2 halves the height of 400 x 400 before the minimum grows it.
        {"ratio 2", 1000, 1000, 0.1f, 0.5f, 0.1f, 0.5f, 2.0f, 50, 550, 50, 550, -9,
         "Corrected: 100,200 - 500,400 - s(1000,1000)"},
        // A picture narrower than the minimum: the loop ends at its width.
        {"narrow picture", 300, 1000, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0, 300, 0, 1000, -9, ""},
    };
    for (const SRow &row : rows) {
        SCOPED_TRACE(row.name);
        delete m_pWindow->m_pExposureSeries;
        m_pWindow->m_pExposureSeries = nullptr;
        SizedSeries(row.w, row.h);
        SCropData crop = Crop(row.left, row.right, row.top, row.bottom, row.ratio);
        qint32 x1 = -1, x2 = -1, y1 = -1, y2 = -1;
        testing::internal::CaptureStdout();
        const qint32 result = m_pWindow->CalcCropRectCoordsFromCropData(&crop, &x1, &x2, &y1, &y2);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(x1, row.x1);
        EXPECT_EQ(x2, row.x2);
        EXPECT_EQ(y1, row.y1);
        EXPECT_EQ(y2, row.y2);
        if (*row.corrected)
            EXPECT_NE(log.find(row.corrected), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("Corrected:"), std::string::npos) << log;
    }
}

TEST_F(GeometryTest, CropRectangleWithoutSeriesOrData)
{
    SCropData crop;
    qint32 x1 = -1, x2 = -1, y1 = -1, y2 = -1;
    EXPECT_EQ(m_pWindow->CalcCropRectCoordsFromCropData(&crop, &x1, &x2, &y1, &y2), -2);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(x2, 500);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(y2, 500);
    SizedSeries(1000, 800);
    EXPECT_EQ(m_pWindow->CalcCropRectCoordsFromCropData(nullptr, nullptr, &x2, nullptr, nullptr), -2);
}

TEST_F(GeometryTest, RotationRefusedInFilterModeFlipAllowed)
{
    OpenDocument();
    RecordMessages();
    m_pWindow->m_strPluginType = QStringLiteral("FILTER");
    CExposure *exposure = m_pWindow->m_pExposureSeries->m_vecExposures.front();
    const uint16_t topLeft = exposure->m_pusBuffer[0];
    const uint16_t bottomLeft = exposure->m_pusBuffer[size_t(kHeight - 1) * kWidth * 3];
    ASSERT_NE(topLeft, bottomLeft);

    for (void (OrvMainWindow::*rotate)() : {&OrvMainWindow::RotateLeft, &OrvMainWindow::RotateRight}) {
        m_Messages.clear();
        (m_pWindow.get()->*rotate)();
        EXPECT_EQ(m_Messages, QStringList{OrvMainWindow::FilterPluginModeText(0)});
        EXPECT_EQ(m_pWindow->m_pExposureSeries->m_iWidth, kWidth);
        EXPECT_EQ(exposure->m_iWidth, kWidth);
        EXPECT_EQ(exposure->m_pusBuffer[0], topLeft);
    }

    m_Messages.clear();
    m_pWindow->Flip();
    EXPECT_TRUE(m_Messages.isEmpty());
    EXPECT_EQ(exposure->m_pusBuffer[0], bottomLeft);
    EXPECT_TRUE(m_pWindow->m_bProjectChanged);
}

TEST_F(GeometryTest, NonSquareRotationSwapsEveryBufferSize)
{
    OpenDocument();
    CExposureSeries &series = *m_pWindow->m_pExposureSeries;
    CExposure *exposure = series.m_vecExposures.front();
    const int previewWidth = series.m_iPreviewWidth;
    const int previewHeight = series.m_iPreviewHeight;
    ASSERT_NE(previewWidth, previewHeight);
    const uint16_t topLeft = exposure->m_pusBuffer[0];
    m_Runs.clear();

    // The preview's button road.
    emit m_pWindow->m_pImagePreview->SigRotateRight();

    EXPECT_EQ(series.m_iWidth, kHeight);
    EXPECT_EQ(series.m_iHeight, kWidth);
    EXPECT_EQ(series.m_iPreviewWidth, previewHeight);
    EXPECT_EQ(series.m_iPreviewHeight, previewWidth);
    for (CExposure *e : series.m_vecExposures) {
        EXPECT_EQ(e->m_iWidth, kHeight);
        EXPECT_EQ(e->m_iHeight, kWidth);
        EXPECT_EQ(e->m_iPreviewWidth, previewHeight);
        EXPECT_EQ(e->m_iPreviewHeight, previewWidth);
    }
    // Turned clockwise: the top-left pixel is now the top-right one.
    EXPECT_EQ(exposure->m_pusBuffer[size_t(kHeight - 1) * 3], topLeft);
    // The series was merged again for the new geometry.
    EXPECT_GE(Count(OrvMainWindow::EComputation::eMERGE), 1);

    emit m_pWindow->m_pImagePreview->SigRotateLeft();
    EXPECT_EQ(series.m_iWidth, kWidth);
    EXPECT_EQ(exposure->m_pusBuffer[0], topLeft);
}

TEST_F(GeometryTest, CropCommandWarnsAndCropsEveryExposure)
{
    OpenDocument();
    RecordMessages();
    // The crop window's answers: cancelled first, then 0.1..0.2 accepted.
    int asked = 0;
    OrvMainWindow::SetCropWindowQuestion([&asked](SCropData &crop) {
        ++asked;
        crop = Crop(0.1f, 0.2f, 0.1f, 0.2f, 0.0f);
        return asked > 1;
    });
    m_pWindow->OnImageCrop();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_pWindow->m_pExposureSeries->m_iWidth, kWidth);
    // Opening the crop window counts, whether it is cancelled or not.
    const auto opened = [this] {
        return m_pWindow->m_pOrvStatistic->Value(QStringLiteral("m_iOriginalImageCropOpened"));
    };
    EXPECT_EQ(opened(), 1);

    TestModal::CShownWindows<QMessageBox> warning([](QMessageBox &box) {
        for (QAbstractButton *button : box.buttons())
            if (button->text() == QStringLiteral("Ok"))
                button->click();
    }, TestModal::eFirst);
    m_pWindow->OnImageCrop();
    EXPECT_EQ(warning.Shown(), 1);
    EXPECT_EQ(warning.Title(), QStringLiteral("Warnung"));
    // 60..120 x 52..104 grown to the minimum, held at the left and top.
    EXPECT_EQ(m_pWindow->m_pExposureSeries->m_iWidth, 500);
    EXPECT_EQ(m_pWindow->m_pExposureSeries->m_iHeight, 500);
    for (CExposure *e : m_pWindow->m_pExposureSeries->m_vecExposures) {
        EXPECT_EQ(e->m_iWidth, 500);
        EXPECT_EQ(e->m_iHeight, 500);
    }
    EXPECT_EQ(opened(), 2);

    // Filter-plug-in mode refuses before the crop window is asked.
    m_pWindow->m_strPluginType = QStringLiteral("FILTER");
    m_pWindow->OnImageCrop();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(m_Messages, QStringList{OrvMainWindow::FilterPluginModeText(0)});
    EXPECT_EQ(opened(), 2);
}

TEST_F(GeometryTest, MirrorSwapsLeftAndRightInEveryBuffer)
{
    OpenDocument();
    CExposure *exposure = m_pWindow->m_pExposureSeries->m_vecExposures.front();
    const int previewWidth = exposure->m_iPreviewWidth;
    const std::vector<uint16_t> full = seriesfixtures::Copy(exposure->m_pusBuffer, kWidth, kHeight);
    const std::vector<uint16_t> preview =
        seriesfixtures::Copy(exposure->m_pusPreviewBuffer, previewWidth, exposure->m_iPreviewHeight);
    const auto at = [](const std::vector<uint16_t> &picture, int width, int x, int y, int c) {
        return picture[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)];
    };
    ASSERT_NE(at(full, kWidth, 0, 7, 1), at(full, kWidth, kWidth - 1, 7, 1));

    emit m_pWindow->m_pImagePreview->SigMirror();
    const std::vector<uint16_t> mirrored = seriesfixtures::Copy(exposure->m_pusBuffer, kWidth, kHeight);
    const std::vector<uint16_t> mirroredPreview =
        seriesfixtures::Copy(exposure->m_pusPreviewBuffer, previewWidth, exposure->m_iPreviewHeight);
    for (const int y : {0, 7, kHeight - 1})
        for (const int x : {0, 1, kWidth / 2, kWidth - 1})
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(at(mirrored, kWidth, x, y, c), at(full, kWidth, kWidth - 1 - x, y, c)) << x << "," << y;
    EXPECT_EQ(at(mirroredPreview, previewWidth, 0, 3, 0), at(preview, previewWidth, previewWidth - 1, 3, 0));
    EXPECT_EQ(m_pWindow->m_pExposureSeries->m_iWidth, kWidth);

    // Twice is the picture as it was.
    m_pWindow->Mirror();
    EXPECT_TRUE(seriesfixtures::Equal(exposure->m_pusBuffer, full));
}

// The edits' own road through the post-processing view: with real-time off
// the shown result waits for the refresh button, which must stay usable.
TEST_F(GeometryTest, AnEditWithRealTimeOffLeavesTheRefreshButtonUsable)
{
    OpenDocument();
    SelectPreset(0);
    struct SCase
    {
        bool realTime;
        bool refreshEnabled;
    };
    for (const SCase c : {SCase{false, true}, SCase{true, false}}) {
        SCOPED_TRACE(c.realTime);
        COptions::getInstance()->m_bAutoRecalculate = c.realTime;
        m_pWindow->m_pImagePreview->SetRefreshButtonEnabled(true);
        const int height = m_pWindow->m_pExposureSeries->m_iHeight;
        m_Runs.clear();
        m_pWindow->RotateRight();
        EXPECT_EQ(m_pWindow->m_pExposureSeries->m_iWidth, height);
        EXPECT_GE(Count(OrvMainWindow::EComputation::eMERGE), 1);
        EXPECT_EQ(RefreshEnabled(), c.refreshEnabled);
    }
}


// The dust repairs follow each edit of the picture pixel for pixel, as its
// buffers and the painted masks do, and the pipeline gets the moved record.
// Expected centres are worked by hand: the pixel a position falls on
// (trunc of size x position) moved by the edit, taken at its centre.
TEST_F(GeometryTest, StencilRepairsFollowEveryEdit)
{
    OpenDocument(); // 600 x 520
    CStencilPainter &stencils = *m_pWindow->m_pStencilPainter;
    // A repair at destination (0.25, 0.1) from source (0.75, 0.5).
    const auto place = [&stencils] {
        stencils.Clear();
        SStencilData data;
        data.bFindBestMatch = false;
        data.dDstX = 0.25;
        data.dDstY = 0.1;
        data.dSrcX = 0.75;
        data.dSrcY = 0.5;
        stencils.SetStencilData(0, data);
    };
    struct SCase
    {
        const char *name;
        std::function<void()> edit;
        double dstX, dstY, srcX, srcY;
    };
    const SCase cases[] = {
        // 600 x 520: destination pixel (150, 52), source (450, 260).
        {"mirror", [this] { emit m_pWindow->m_pImagePreview->SigMirror(); }, 449.5 / 600, 52.5 / 520, 149.5 / 600,
         260.5 / 520},
        {"flip", [this] { emit m_pWindow->m_pImagePreview->SigFlip(); }, 150.5 / 600, 467.5 / 520, 450.5 / 600,
         259.5 / 520},
        // Clockwise, (x, y) to (519 - y, x) on 520 x 600.
        {"rotate right", [this] { emit m_pWindow->m_pImagePreview->SigRotateRight(); }, 467.5 / 520, 150.5 / 600,
         259.5 / 520, 450.5 / 600},
        // Now 520 x 600: destination pixel (130, 60), source (390, 300);
        // anticlockwise, (x, y) to (y, 519 - x) on 600 x 520.
        {"rotate left", [this] { emit m_pWindow->m_pImagePreview->SigRotateLeft(); }, 60.5 / 600, 389.5 / 520,
         300.5 / 600, 129.5 / 520},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        place();
        c.edit();
        ASSERT_EQ(stencils.GetNumStencils(), 1u);
        const SStencilData &moved = stencils.GetStencilData(0);
        EXPECT_NEAR(moved.dDstX, c.dstX, 1e-9);
        EXPECT_NEAR(moved.dDstY, c.dstY, 1e-9);
        EXPECT_NEAR(moved.dSrcX, c.srcX, 1e-9);
        EXPECT_NEAR(moved.dSrcY, c.srcY, 1e-9);
        EXPECT_FLOAT_EQ(moved.fRadiusRel, 0.025f); // the shorter side stays 520
        EXPECT_FALSE(moved.bFindBestMatch);
        SStencilRawData raw;
        stencils.GetStencilRawData(raw);
        ASSERT_EQ(raw.uiCount, 1u);
        EXPECT_FLOAT_EQ(raw.afDstX[0], float(c.dstX));
        EXPECT_FLOAT_EQ(raw.afSrcY[0], float(c.srcY));
    }
    ASSERT_EQ(m_pWindow->m_pExposureSeries->m_iWidth, 600);

    // A crop to columns 75..580 (0.125 to 0.96875 of 600), all rows.
    OrvMainWindow::SetCropWindowQuestion([](SCropData &crop) {
        crop = Crop(0.125f, 0.96875f, 0.0f, 1.0f, 0.0f);
        return true;
    });
    place();
    SStencilData cut; // its destination (pixel 37) is cut away
    cut.dDstX = 0.0625;
    stencils.SetStencilData(1, cut);
    SStencilData sourceCut; // destination kept, source (pixel 18) cut away
    sourceCut.bFindBestMatch = false;
    sourceCut.dDstX = 0.5;
    sourceCut.dSrcX = 0.03125;
    stencils.SetStencilData(2, sourceCut);
    m_pWindow->OnImageCrop();
    ASSERT_EQ(m_pWindow->m_pExposureSeries->m_iWidth, 506);
    ASSERT_EQ(stencils.GetNumStencils(), 2u);
    const SStencilData &kept = stencils.GetStencilData(0);
    EXPECT_NEAR(kept.dDstX, 75.5 / 506, 1e-9);
    EXPECT_NEAR(kept.dDstY, 52.5 / 520, 1e-9);
    EXPECT_NEAR(kept.dSrcX, 375.5 / 506, 1e-9);
    EXPECT_NEAR(kept.dSrcY, 260.5 / 520, 1e-9);
    // 13 pixels of 520 stay 13 pixels of the new shorter side 506.
    EXPECT_NEAR(kept.fRadiusRel, 13.0f / 506.0f, 1e-6f);
    const SStencilData &searched = stencils.GetStencilData(1);
    EXPECT_NEAR(searched.dDstX, 225.5 / 506, 1e-9);
    EXPECT_NEAR(searched.dSrcX, 0.5 / 506, 1e-9);
    EXPECT_TRUE(searched.bFindBestMatch); // searched again with the others
    SStencilRawData raw;
    stencils.GetStencilRawData(raw);
    EXPECT_EQ(raw.uiCount, 2u);
    EXPECT_FLOAT_EQ(raw.afDstX[0], float(75.5 / 506));
}

// The series crop as the user runs it: the preview's crop button opens the
// series' crop window, a 16 : 9 selection is taken, and the series has the
// selection's size.
TEST_F(GeometryTest, TheCropButtonCropsTheSeriesToTheSelection)
{
    OpenDocument(1200, 900);
    // The HDR view: the series' picture is the one the crop window frames.
    m_pWindow->m_pExposureSeriesDock->show();
    int pw = 0, ph = 0;
    ASSERT_NE(m_pWindow->GetActualResultBuffer(&pw, &ph), nullptr);
    QAbstractButton *button = m_pWindow->m_pImagePreview->CropButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    Helper::SRangedRectRel chosen;
    TestModal::CShownWindows<CCropWindow> driver([&chosen](CCropWindow &window) {
        EXPECT_EQ(window.objectName(), QStringLiteral("crop_window_es"));
        auto *combo = window.findChild<GUI::CComboBox *>(QStringLiteral("aspect_presets"));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(combo->findData(QVariant::fromValue(static_cast<CAspectRatio::ERatios>(64))));
        chosen = window.CropLabel()->GetSelectionRel();
        auto *take = window.findChild<QPushButton *>(QStringLiteral("accept"));
        ASSERT_NE(take, nullptr);
        EXPECT_TRUE(take->isEnabled());
        take->click();
    }, TestModal::eFirst);
    button->click();
    ASSERT_EQ(driver.Shown(), 1);
    const int w = m_pWindow->m_pExposureSeries->m_iWidth;
    const int h = m_pWindow->m_pExposureSeries->m_iHeight;
    // The selection lies on view pixels (about 2 picture pixels each here);
    // the series is then fitted to the exact ratio.
    EXPECT_NEAR(w, (chosen.Right() - chosen.Left()) * 1200.0f, 5.0f);
    EXPECT_NEAR(h, (chosen.Bottom() - chosen.Top()) * 900.0f, 5.0f);
    EXPECT_NEAR(float(w) / float(h), 16.0f / 9.0f, 0.01f);
    for (CExposure *e : m_pWindow->m_pExposureSeries->m_vecExposures) {
        EXPECT_EQ(e->m_iWidth, w);
        EXPECT_EQ(e->m_iHeight, h);
    }

    // Cancelled: the series stays as it is.
    TestModal::CShownWindows<CCropWindow> cancel([](CCropWindow &window) {
        auto *combo = window.findChild<GUI::CComboBox *>(QStringLiteral("aspect_presets"));
        combo->setCurrentIndex(combo->findData(QVariant::fromValue(static_cast<CAspectRatio::ERatios>(21))));
        window.findChild<QPushButton *>(QStringLiteral("cancel"))->click();
    }, TestModal::eFirst);
    button->click();
    ASSERT_EQ(cancel.Shown(), 1);
    EXPECT_EQ(m_pWindow->m_pExposureSeries->m_iWidth, w);
}

} // namespace
