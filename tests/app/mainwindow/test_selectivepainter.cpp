// Local editing as the photographer does it, headless in the real main
// window: the dock's painter button opens the painter on the photo, a
// "darker" stroke is painted with mouse events and the window closed; the
// main preview is darker under the stroke only, the saved result carries it
// at full size, the painter's undo and paste act on it, a project keeps the
// mask across "Neues Projekt", and "Undopunkt holen" brings it back after it
// was cleared; the series crop cuts the mask with the picture.

#include "app/mainwindow/orvmainwindow.h"

#include "app/crop/croplabel.h"
#include "app/crop/orvcropwindow.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/localedit/OrvStencilPainter.h"
#include "app/localedit/SRCompareWindow.h"
#include "app/views/orvimagepreview.h"
#include "helper/options.h"
#include "engine/core/MP_calccl_dispatch.h"
#include "model/exposure.h"
#include "model/exposureseries.h"
#include "model/postprocessing.h"
#include "tests/support/modalwindows.h"
#include "tests/app/mainwindow/painterstroke.h"
#include "tests/app/mainwindow/programdriver.h"
#include "tests/app/mainwindow/resultprobe.h"
#include "tests/model/imagefixtures.h"
#include "tests/support/temporaryhome.h"
#include "tests/support/usagereports.h"

#include <FreeImage.h>
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

int ResultAt(OrvMainWindow &window, int x, int y)
{
    return resultprobe::ResultAt(window, x, y, kWidth, kHeight);
}

using resultprobe::RedAt;

// The marked test picture as a JPEG in the folder; empty when it could not
// be written.
QString WriteMarkedPhoto(CFixtureFolder &folder, int width, int height)
{
    const QString photo = folder.Path(QStringLiteral("photo.jpg"));
    BitmapPtr source(MakeMarkedBitmap(width, height));
    if (!source || !SaveFixture(source.get(), FIF_JPEG, photo, JPEG_QUALITYSUPERB))
        return QString();
    return photo;
}

// The real main window on the marked photo, in a home folder of its own.
struct SPhotoWindow
{
    SPhotoWindow()
    {
        MP_RegisterEngineOperators();
        photo = WriteMarkedPhoto(folder, kWidth, kHeight);
        if (!photo.isEmpty())
            window = std::make_unique<OrvMainWindow>(0, photo, QStringLiteral("Linux (x64 Client)"));
    }
    bool IsOpen() const { return home.isValid() && window && window->m_pExposureSeries; }

    CTemporaryHome home;
    CFixtureFolder folder;
    QString photo;
    std::unique_ptr<OrvMainWindow> window;
};

TEST(SelectivePainterEndToEnd, ADarkerStrokeReachesPreviewResultAndProject)
{
    SPhotoWindow opened;
    ASSERT_TRUE(opened.IsOpen());
    OrvMainWindow &window = *opened.window;
    CFixtureFolder &folder = opened.folder;
    ASSERT_NE(window.m_pSelectivePainter, nullptr);
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    ASSERT_TRUE(dock->m_pSelectivePainterOpenButton->isEnabled()) << "the window hands the dock its painter";

    const int underBefore = ResultAt(window, 300, 300);
    const int farBefore = ResultAt(window, 700, 80);
    ASSERT_GT(underBefore, 0);

    resultprobe::CResultSaver saver(window, folder);
    auto save = [&](const QString &name) { return saver.Save(name); };
    const BitmapPtr before = save(QStringLiteral("before.tiff"));
    ASSERT_TRUE(before);

    CUsageReports usage;
    CSelectivePainter *painter = window.m_pSelectivePainter;
    auto inPainter = [&](const std::function<void()> &steps) { InPainter(window, steps); };
    auto maskAt = [&](int x, int y) { return int(*painter->MaskContainer().AccessSelectedMask().Pixel(x, y)); };
    bool painted = false;
    bool undone = false;
    bool pasted = false;
    inPainter([&] {
        painted = PaintDarkerStrokeInPainter(*painter, kWidth, kHeight, 300, 220, 380);
        // The painter's undo takes the stroke back; the copy taken before
        // it pastes it again.
        painter->MaskControls()->CopyButton()->click();
        painter->MaskControls()->UndoButton()->click();
        undone = maskAt(300, 300) == 0;
        painter->MaskControls()->PasteButton()->click();
        pasted = maskAt(300, 300) > 0 && maskAt(700, 80) == 0;
        painter->PageControls()->CloseButton()->click();
    });
    ASSERT_TRUE(painted);
    EXPECT_TRUE(undone);
    EXPECT_TRUE(pasted);
    EXPECT_EQ(usage.Take().filter(QStringLiteral("m_iSelectivePaintWindowOpened")),
              QStringList{QStringLiteral("m_iSelectivePaintWindowOpened=1")});

    // The main preview: darker under the stroke, unchanged far from it.
    EXPECT_LT(ResultAt(window, 300, 300), underBefore - 500);
    EXPECT_NEAR(ResultAt(window, 700, 80), farBefore, 2);

    // "Ergebnisbild speichern..." writes the effect at full size.
    const BitmapPtr after = save(QStringLiteral("after.tiff"));
    ASSERT_TRUE(after);
    EXPECT_EQ(FreeImage_GetWidth(after.get()), unsigned(kWidth));
    EXPECT_EQ(FreeImage_GetHeight(after.get()), unsigned(kHeight));
    EXPECT_LT(RedAt(after.get(), 300, 300), RedAt(before.get(), 300, 300) - 500);
    EXPECT_NEAR(RedAt(after.get(), 700, 80), RedAt(before.get(), 700, 80), 2);

    // The project keeps the mask; "Neues Projekt" empties it, opening brings it back.
    const QString project = folder.Path(QStringLiteral("Local.acutixProject"));
    ASSERT_TRUE(window.SaveProjectFromFilePath(project));
    window.SetProjectChanged(false);
    ASSERT_TRUE(window.newProject());
    EXPECT_FALSE(painter->MaskContainer().IsCreated());
    window.openProject(project);
    ASSERT_TRUE(painter->MaskContainer().IsCreated());
    const CSePa_MaskDescription darker = DarkerMask();
    EXPECT_GT(*painter->MaskContainer().AccessMask(darker).Pixel(300, 300), 0);
    EXPECT_TRUE(painter->MaskContainer().GetParam(darker).bActive);

    // "Undopunkt holen" brings back the masks of the undo point after the
    // mask was cleared in the painter.
    window.m_pSetUndoAct->trigger();
    bool cleared = false;
    inPainter([&] {
        painter->MaskControls()->SubTypeSelector()->setCurrentIndex(1);
        painter->MaskControls()->ClearButton()->click();
        cleared = maskAt(300, 300) == 0;
        painter->PageControls()->CloseButton()->click();
    });
    ASSERT_TRUE(cleared);
    EXPECT_EQ(*painter->MaskContainer().AccessMask(darker).Pixel(300, 300), 0);
    const int clearedResult = ResultAt(window, 300, 300);
    ASSERT_TRUE(window.m_pGetUndoAct->isEnabled());
    window.m_pGetUndoAct->trigger();
    EXPECT_GT(*painter->MaskContainer().AccessMask(darker).Pixel(300, 300), 0);
    EXPECT_LT(ResultAt(window, 300, 300), clearedResult - 500);
}

// The painter and the correction window opened and closed without a change
// leave a saved project saved, though the dock recomputes around each; a
// stroke in the painter marks it changed.
TEST(SelectivePainterEndToEnd, OpeningAndClosingWithoutAChangeLeavesTheProjectSaved)
{
    SPhotoWindow opened;
    ASSERT_TRUE(opened.IsOpen());
    OrvMainWindow &window = *opened.window;
    CFixtureFolder &folder = opened.folder;
    OrvPostProcessingDockWidget *dock = window.m_pPostProcessingDockWidget;
    CSelectivePainter *painter = window.m_pSelectivePainter;
    CStencilPainter *stencils = window.m_pStencilPainter;
    const QString project = folder.Path(QStringLiteral("Quiet.acutixProject"));
    ASSERT_TRUE(window.SaveProjectFromFilePath(project));
    ASSERT_FALSE(window.m_bProjectChanged);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        bool opened = false;
        InPainter(window, [&] {
            opened = true;
            painter->PageControls()->CloseButton()->click();
        });
        ASSERT_TRUE(opened);
        EXPECT_FALSE(window.m_bProjectChanged) << "painter";

        TestModal::CShownWindows<CStencilPainter> finish([](CStencilPainter &w) { w.FinishButton()->click(); }, TestModal::eFirst);
        dock->m_pStencilOpenButton->click();
        ASSERT_EQ(finish.Shown(), 1);
        EXPECT_EQ(stencils->GetNumStencils(), 0u);
        EXPECT_FALSE(window.m_bProjectChanged) << "correction window";
    }

    ASSERT_TRUE(PaintDarkerStroke(window, kWidth, kHeight, 300, 220, 380));
    EXPECT_TRUE(window.m_bProjectChanged);
}

// Runs every kernel as the program does and counts them.
class CCountingExecutor : public IKernelExecutor
{
public:
    CCountingExecutor()
        : m_pPrevious(PostProcessingSeams::RegisterExecutor(this))
    {
    }
    ~CCountingExecutor() override
    {
        PostProcessingSeams::RegisterExecutor(m_pPrevious == PostProcessingSeams::DefaultExecutor() ? nullptr
                                                                                                    : m_pPrevious);
    }
    int executeKernel(const char *name, unsigned width, unsigned height, const uint16_t *src, uint16_t *dst,
                      unsigned srcItemSize, unsigned dstItemSize, MP_Params *p, int category, float progressStart,
                      float progressDelta, bool upload, bool readBack) override
    {
        ++kernels;
        return m_pPrevious->executeKernel(name, width, height, src, dst, srcItemSize, dstItemSize, p, category,
                                          progressStart, progressDelta, upload, readBack);
    }
    int kernels = 0;

private:
    IKernelExecutor *m_pPrevious;
};

// What one opening of the painter computed before the window showed, and the
// picture it opened on.
struct SOpening
{
    int kernels = -1;
    std::vector<unsigned short> source;
};

SOpening OpenAndClose(OrvMainWindow &window, CCountingExecutor &counter)
{
    SOpening opening;
    counter.kernels = 0;
    CSelectivePainter *painter = window.m_pSelectivePainter;
    InPainter(window, [&] {
        opening.kernels = counter.kernels;
        const Helper::SImageMetric source = painter->GetSourceImage();
        if (source.IsValid())
            opening.source.assign(source.m_pBuffer,
                                  source.m_pBuffer + size_t(source.m_Size.width) * source.m_Size.height * 3);
        painter->PageControls()->CloseButton()->click();
    });
    return opening;
}

// Opened again on the unchanged photo the painter takes the result of its
// last opening without computing it; a changed setting or another photo
// computes it again.
TEST(SelectivePainterEndToEnd, OpenedAgainOnAnUnchangedPhotoItTakesTheKeptResult)
{
    SPhotoWindow opened;
    ASSERT_TRUE(opened.IsOpen());
    OrvMainWindow &window = *opened.window;
    // The reduced preview, which the dock switches to full size for the painter.
    ASSERT_TRUE(COptions::getInstance()->m_bUsePreviewBuffers);
    CCountingExecutor counter;

    const SOpening first = OpenAndClose(window, counter);
    ASSERT_GT(first.kernels, 0) << "the first opening computes";
    ASSERT_EQ(first.source.size(), size_t(kWidth) * kHeight * 3);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const SOpening again = OpenAndClose(window, counter);
        EXPECT_EQ(again.kernels, 0) << "nothing computed";
        EXPECT_TRUE(again.source == first.source);
    }

    // A changed setting of the dock computes again, and its picture is kept.
    ASSERT_TRUE(DragSlider(SharpenBrightnessSlider(window)));
    const SOpening changed = OpenAndClose(window, counter);
    EXPECT_GT(changed.kernels, 0);
    EXPECT_FALSE(changed.source == first.source);
    const SOpening afterChange = OpenAndClose(window, counter);
    EXPECT_EQ(afterChange.kernels, 0);
    EXPECT_TRUE(afterChange.source == changed.source);

    // Another photo is another document: computed again.
    const QString other = opened.folder.Path(QStringLiteral("other.jpg"));
    BitmapPtr picture(MakeMarkedBitmap(kWidth, kHeight));
    ASSERT_TRUE(picture);
    FreeImage_Invert(picture.get());
    ASSERT_TRUE(SaveFixture(picture.get(), FIF_JPEG, other, JPEG_QUALITYSUPERB));
    window.SetProjectChanged(false);
    window.loadImage(other);
    ASSERT_NE(window.m_pExposureSeries, nullptr);
    const SOpening otherPhoto = OpenAndClose(window, counter);
    EXPECT_GT(otherPhoto.kernels, 0);
    EXPECT_FALSE(otherPhoto.source == changed.source);
}

// The window starts in the reduced preview, from which the dock switches to
// the full-size buffers for the painter and back after it. Working at full
// size the dock only switches the masks off: the second opening takes the
// kept result there too, and the mode stays.
TEST(SelectivePainterEndToEnd, AtFullSizeTheSecondOpeningTakesTheKeptResultToo)
{
    SPhotoWindow opened;
    ASSERT_TRUE(opened.IsOpen());
    OrvMainWindow &window = *opened.window;
    QPushButton *previewMode = window.m_pImagePreview->m_pPreviewModeButton;
    ASSERT_TRUE(previewMode->isChecked());
    previewMode->toggle();
    ASSERT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
    CCountingExecutor counter;

    const SOpening first = OpenAndClose(window, counter);
    ASSERT_GT(first.kernels, 0);
    ASSERT_EQ(first.source.size(), size_t(kWidth) * kHeight * 3);
    EXPECT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
    const SOpening again = OpenAndClose(window, counter);
    EXPECT_EQ(again.kernels, 0);
    EXPECT_TRUE(again.source == first.source);
    EXPECT_FALSE(COptions::getInstance()->m_bUsePreviewBuffers);
    previewMode->toggle();
}

// A new project (as a second instance's open request starts one) closes the
// compare window under program control, and the painter even while its
// texture selector shows; the masks are cleared after it.
TEST(SelectivePainterEndToEnd, ANewProjectClosesTheCompareWindowAndThePainterOverItsSelector)
{
    MP_RegisterEngineOperators();
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder folder;
    const QString photo = WriteMarkedPhoto(folder, kWidth, kHeight);
    ASSERT_FALSE(photo.isEmpty());
    OrvMainWindow window(0, photo, QStringLiteral("Linux (x64 Client)"));
    ASSERT_NE(window.m_pExposureSeries, nullptr);
    auto *compare = window.findChild<CSRCompareWindow *>(QStringLiteral("super_resolution_compare_window"));
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(compare, window.m_pSRCompareWindow);

    // The compare window over a copy of the result (nothing opens it in the
    // program yet).
    int width = 0;
    int height = 0;
    const unsigned short *result = window.GetActualResultBuffer(&width, &height);
    ASSERT_NE(result, nullptr);
    const std::vector<uint16_t> zoomed(result, result + size_t(width) * height * 3);
    MP_SRCOMPARE_DATA data;
    data.zoomed = zoomed.data();
    data.zoomedWidth = width;
    data.zoomedHeight = height;
    data.original = zoomed.data();
    data.originalWidth = width;
    data.originalHeight = height;
    bool shown = false;
    const TestModal::CShownWindows<QWidget> comparing(
        [&](QWidget &shownWindow) {
            if (&shownWindow != compare)
                return;
            shown = compare->isVisible();
            window.SetProjectChanged(false);
            window.newProject();
        });
    EXPECT_EQ(compare->Show(data), GUI::CDialog::eCONTROLLED_CLOSED);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(compare->isVisible());

    // The painter with its selector open.
    window.loadImage(photo);
    ASSERT_NE(window.m_pExposureSeries, nullptr);
    CSelectivePainter *painter = window.m_pSelectivePainter;
    bool selectorShown = false;
    const TestModal::CShownWindows<CSelectivePainter> painting(
        [&](CSelectivePainter &shownPainter) {
            EXPECT_EQ(&shownPainter, painter);
            painter->MaskControls()->ActivateButton()->click();
            painter->CentralControls()->OnOpenSelector(-1);
            selectorShown = !painter->CentralControls()->IsImageActive();
            window.SetProjectChanged(false);
            window.newProject();
        },
        TestModal::eFirst);
    window.m_pPostProcessingDockWidget->m_pSelectivePainterOpenButton->click();
    EXPECT_TRUE(selectorShown);
    EXPECT_FALSE(painter->isVisible());
    EXPECT_TRUE(painter->CentralControls()->IsImageActive());
    EXPECT_FALSE(painter->MaskContainer().IsCreated());
    EXPECT_EQ(window.m_pExposureSeries, nullptr);
}

// The series crop through the preview's crop button: the painted mask is
// cut with the picture, so the stroke stays on the pixels it was painted on.
TEST(SelectivePainterEndToEnd, APaintedMaskIsCutWithThePictureByTheSeriesCrop)
{
    // Large enough that the cut stays above the crop's minimum size.
    constexpr int kWidth = 1200;
    constexpr int kHeight = 900;
    MP_RegisterEngineOperators();
    CTemporaryHome home;
    ASSERT_TRUE(home.isValid());
    CFixtureFolder folder;
    const QString photo = WriteMarkedPhoto(folder, kWidth, kHeight);
    ASSERT_FALSE(photo.isEmpty());
    OrvMainWindow window(0, photo, QStringLiteral("Linux (x64 Client)"));
    ASSERT_NE(window.m_pExposureSeries, nullptr);
    ASSERT_TRUE(PaintDarkerStroke(window, kWidth, kHeight, 450, 330, 570));
    CSelectivePainter *painter = window.m_pSelectivePainter;
    const CSePa_MaskBuffer &mask = painter->MaskContainer().AccessMask(DarkerMask());
    ASSERT_EQ(mask.Width(), kWidth);
    ASSERT_EQ(mask.Height(), kHeight);
    const std::vector<unsigned short> maskBefore = MaskSamples(mask);
    const CExposure *exposure = window.m_pExposureSeries->m_vecExposures.front();
    const std::vector<unsigned short> pictureBefore(exposure->m_pusBuffer,
                                                    exposure->m_pusBuffer + size_t(kWidth) * kHeight * 3);

    // 16 : 9 on the 4 : 3 photo: a band of full width, cut at top and bottom.
    QAbstractButton *button = window.m_pImagePreview->CropButton();
    ASSERT_TRUE(button->isEnabled());
    Helper::SRangedRectRel chosen;
    TestModal::CShownWindows<CCropWindow> driver([&chosen](CCropWindow &crop) {
        auto *combo = crop.findChild<GUI::CComboBox *>(QStringLiteral("aspect_presets"));
        combo->setCurrentIndex(combo->findData(QVariant::fromValue(static_cast<CAspectRatio::ERatios>(64))));
        chosen = crop.CropLabel()->GetSelectionRel();
        crop.findChild<QPushButton *>(QStringLiteral("accept"))->click();
    }, TestModal::eFirst);
    button->click();
    ASSERT_EQ(driver.Shown(), 1);
    const int w = window.m_pExposureSeries->m_iWidth;
    const int h = window.m_pExposureSeries->m_iHeight;
    ASSERT_LT(h, kHeight - 100);

    // Where the kept picture lay in the photo: the crop copies its pixels,
    // so exactly one offset near the selection gives them back.
    exposure = window.m_pExposureSeries->m_vecExposures.front();
    auto pictureAt = [&](int dx, int dy) {
        for (int y = 0; y < h; ++y)
            if (!std::equal(exposure->m_pusBuffer + size_t(y) * w * 3, exposure->m_pusBuffer + size_t(y + 1) * w * 3,
                            pictureBefore.begin() + (size_t(y + dy) * kWidth + dx) * 3))
                return false;
        return true;
    };
    const int guessX = int(chosen.Left() * kWidth), guessY = int(chosen.Top() * kHeight);
    int offsetX = -1, offsetY = -1, matches = 0;
    for (int dy = std::max(0, guessY - 6); dy <= std::min(kHeight - h, guessY + 6); ++dy)
        for (int dx = std::max(0, guessX - 6); dx <= std::min(kWidth - w, guessX + 6); ++dx)
            if (pictureAt(dx, dy)) {
                offsetX = dx;
                offsetY = dy;
                ++matches;
            }
    ASSERT_EQ(matches, 1);
    ASSERT_GT(offsetY, 100);

    // The mask has the series' size and holds the same cut.
    const CSePa_MaskBuffer &cut = painter->MaskContainer().AccessMask(DarkerMask());
    ASSERT_EQ(cut.Width(), w);
    ASSERT_EQ(cut.Height(), h);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (*cut.Pixel(x, y) != maskBefore[size_t(y + offsetY) * kWidth + x + offsetX])
                ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_GT(*cut.Pixel(450 - offsetX, 450 - offsetY), 0);
}

} // namespace
