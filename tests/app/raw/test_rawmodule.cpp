// The RAW adjust window and its background calculation: one thread at a
// time, a newer request superseding a running calculation, results on the
// exposure they were computed for, the input block, a close under program
// control during a run, and what the window hands over.

#include "rawmodulefixture.h"

#include "app/raw/rawmodulecontrols.h"
#include "app/raw/rawmoduleexposure.h"
#include "app/raw/rawmoduleimage.h"
#include "app/raw/rawmodulepanels.h"
#include "app/raw/rawmoduleprofile.h"
#include "engine/core/MP_calc_display.h"
#include "tests/support/gui_input.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cstring>

namespace {

using namespace rawmoduletest;
using S = SRawModuleData;

// The tests compare pictures in two ways. CentreOf against Display checks one pixel, which is
// enough because the test exposures are flat colours. ByHand with PreviewHolds checks the whole
// developed buffer, value by value, and so tells apart two adjustments of the same exposure.
class RawModule : public CRawModuleFixture
{
protected:
    // The colour at the middle of a label's picture.
    static QColor CentreOf(const QLabel *label)
    {
        // A label without a picture gives a null image. The invalid QColor returned for it equals
        // no colour from Display, so the comparison fails cleanly and no pixel is read from an
        // empty image.
        const QImage image = label->pixmap().toImage();
        return image.isNull() ? QColor() : QColor(image.pixel(image.width() / 2, image.height() / 2));
    }
    static QColor Display(SColor c)
    {
        // The expected colour runs through the engine's own 16 to 8 bit conversion, so its
        // rounding is part of the expectation. The alpha byte plays no part: QColor::fromRgb here
        // and the QColor constructor in CentreOf both ignore it.
        uint16_t rgb[3] = {c.r, c.g, c.b};
        uint32_t argb = 0;
        MP_UI_ConvertRGB48toARGB8888(1, 1, rgb, &argb);
        return QColor::fromRgb(argb);
    }
    // The window's adjustment with a stronger colour (its profile's name and
    // hash stay).
    SRawModuleData Stronger() const
    {
        // Works on a copy. The window keeps its values until the test assigns the result to
        // m_Data, and the picture follows only after an update request.
        SRawModuleData d = m_pWindow->m_Data;
        d.SetValue(S::eCOLOR_INTENSITY, 0.9f);
        d.SetValue(S::eEXPOSE_CONTRAST, 0.8f);
        return d;
    }
    // The preview of the exposure developed by hand.
    std::vector<uint16_t> ByHand(int exposure, const SRawModuleData &data) const
    {
        // Takes the preview buffer and not the full one, as the window does in preview mode. The
        // buffer holds three 16-bit values per pixel, so 200 x 100 pixels are 60000 values. The
        // calculation gets a copy of them, which leaves the exposure's own pixels untouched.
        const CExposure *e = m_pSeries->m_vecExposures[exposure];
        const size_t n = size_t(e->m_iPreviewWidth) * size_t(e->m_iPreviewHeight) * 3;
        std::vector<uint16_t> source(e->m_pusPreviewBuffer, e->m_pusPreviewBuffer + n);
        std::vector<uint16_t> result(n);
        m_pSeries->CalcRAWAdjustOnBuffer(data.m_RawAdjust, unsigned(e->m_iPreviewWidth),
                                         unsigned(e->m_iPreviewHeight), source.data(), result.data(), -1, 0.0f, 1.0f,
                                         1.0f);
        return result;
    }
    static bool PreviewHolds(const std::vector<uint16_t> &expected)
    {
        // The buffer is static and thus shared by the preview objects, so it must be compared
        // after WaitIdle() and before the next request. It can be larger than the picture: the
        // capacity test comes first to keep memcmp inside it, and only the expected length is
        // compared.
        const Helper::CGrowingBuffer<unsigned short> &buffer = CRawModuleImage::g_usImageBuffer;
        return buffer.Capacity() >= expected.size() &&
               std::memcmp(buffer.Data(), expected.data(), expected.size() * sizeof(uint16_t)) == 0;
    }
};

TEST_F(RawModule, ShowWithoutSeriesOrExposuresShowsNothing)
{
    m_pWindow->Show();
    EXPECT_FALSE(m_pWindow->isVisible());
    // A series that exists but holds no exposure is a case of its own beside the missing series,
    // and it must keep the window closed in the same way.
    m_pSeries = std::make_unique<CExposureSeries>(false);
    m_pWindow->Show();
    EXPECT_FALSE(m_pWindow->isVisible());
    EXPECT_TRUE(m_Accepted.empty());
}

TEST_F(RawModule, AtShowTheCameraProfileIsSelectedAndTheFirstPreviewComputed)
{
    MakeSeries({{30000, 20000, 10000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(m_pWindow->ProfileControls()->CurrentProfile().IsSet());
        // 2 stands for the computed result and 1 for the source, which a pressed right button
        // shows. With default values both have the same flat colour, so the colour check below
        // could not tell them apart by itself.
        EXPECT_EQ(m_pWindow->Image()->ShownImage(), 2);
        EXPECT_EQ(CentreOf(m_pWindow->Image()), Display({30000, 20000, 10000}));
        // Defaults: nothing to apply or reset.
        EXPECT_FALSE(m_pWindow->ApplyButton()->isEnabled());
        EXPECT_FALSE(m_pWindow->ResetToDefaultsButton()->isEnabled());
        EXPECT_TRUE(m_pWindow->CloseButton()->isEnabled());
        // One real exposure: the strip stays hidden.
        EXPECT_FALSE(m_pWindow->ExposureStrip()->isVisible());
    });
}

TEST_F(RawModule, ANewerRequestSupersedesTheRunningCalculation)
{
    MakeSeries({{30000, 20000, 10000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        CRawModuleImage *image = m_pWindow->Image();
        const SRawModuleData older = m_pWindow->m_Data;
        const SRawModuleData newer = Stronger();
        // A request starts a run; a second one comes before its end is seen.
        image->Update(true, 0, older);
        // The test is only meaningful if the first run is still counted as active here. Otherwise
        // the second request would simply start a run of its own and nothing would be superseded.
        ASSERT_TRUE(image->IsCalculating());
        // The window's data changes together with the request, so a round that starts later from
        // the window's values works with the same numbers as the request itself.
        m_pWindow->m_Data = newer;
        image->Update(true, 0, newer);
        EXPECT_TRUE(image->IsCalculating()); // never a second thread
        // The older run's end: not shown, the label waits on, and the next
        // round computes the newer values.
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(PreviewHolds(ByHand(0, newer)));
        // Guards the comparison above: if the stronger values left this colour unchanged, the
        // older and the newer result would be equal and the buffer check would prove nothing.
        EXPECT_NE(CentreOf(image), Display({30000, 20000, 10000}));
    });
}

TEST_F(RawModule, OnlyOneThreadRunsAndThePreviewGoesFirst)
{
    // Three exposures give the strip thumbnails to compute besides the preview, so several labels
    // compete for the one thread.
    MakeSeries({{30000, 20000, 10000}, {10000, 20000, 30000}, {20000, 20000, 20000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        m_pWindow->m_Data = Stronger();
        m_pWindow->Update(CRawModule::eUPDATE_ALL);
        CRawModuleExposureSeries *strip = m_pWindow->ExposureStrip();
        // Checked straight after the request, without waiting in between: the preview holds the
        // thread while every thumbnail in the strip still has to wait.
        EXPECT_TRUE(m_pWindow->Image()->IsCalculating());
        for (unsigned i = 0; i < strip->GetNumExposures(); ++i)
            EXPECT_FALSE(strip->Exposure(int(i))->Label()->IsCalculating()) << i;
        EXPECT_TRUE(m_pWindow->AreControlsDisabled());
        // The engine's user block goes along with the window's own input block: 1 during the run,
        // and back to 0 once the preview and the thumbnails are done.
        EXPECT_EQ(MP_UI_GetBlockUserMode(), 1);
        ASSERT_TRUE(WaitIdle());
        EXPECT_FALSE(m_pWindow->AreControlsDisabled());
        EXPECT_EQ(MP_UI_GetBlockUserMode(), 0);
    });
}

TEST_F(RawModule, ResultsLandOnTheExposureTheyWereComputedFor)
{
    // The three colours are the same three numbers in different orders. A result that lands on the
    // wrong label therefore shows a wrong colour, even if its brightness would look plausible.
    const std::vector<SColor> colors = {{30000, 20000, 10000}, {10000, 20000, 30000}, {20000, 30000, 10000}};
    // The master is the last exposure, not the first, so a selection that merely stays at index 0
    // cannot pass.
    MakeSeries(colors, 2);
    RunShown([this, &colors] {
        ASSERT_TRUE(WaitIdle());
        CRawModuleExposureSeries *strip = m_pWindow->ExposureStrip();
        ASSERT_TRUE(strip->isVisible());
        ASSERT_EQ(strip->GetNumExposures(), 3u);
        // The master (third) is selected, scrolled into view, and the
        // preview shows it.
        EXPECT_EQ(strip->GetSelectedExposureIdx(), 2);
        EXPECT_FALSE(strip->Exposure(2)->visibleRegion().isEmpty());
        EXPECT_EQ(CentreOf(m_pWindow->Image()), Display(colors[2]));
        for (int i = 0; i < 3; ++i) {
            const CRawModuleExposureLabel *label = strip->Exposure(i)->Label();
            // A label scrolled out of the strip's view may still be waiting for its calculation,
            // so only the visible ones are held to a result.
            if (label->visibleRegion().isEmpty())
                continue;
            EXPECT_EQ(CentreOf(label), Display(colors[size_t(i)])) << i;
            EXPECT_EQ(label->CalcSourceIdx(), unsigned(i));
        }
        // A click on the first entry: the preview follows that exposure.
        TestInput::SendMouse(strip->Exposure(0), QEvent::MouseButtonPress, QPoint(5, 5));
        // The selection changes within the mouse press itself. The preview needs another
        // calculation, so its source index and colour are checked after WaitIdle().
        EXPECT_EQ(strip->GetSelectedExposureIdx(), 0);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(m_pWindow->Image()->CalcSourceIdx(), 0u);
        EXPECT_EQ(CentreOf(m_pWindow->Image()), Display(colors[0]));
    });
}

TEST_F(RawModule, ThumbnailsWorkOnTheReducedCopy)
{
    struct SCase
    {
        int previewWidth, previewHeight, workWidth, workHeight;
    };
    // The cases fit a height limit of 120 pixels with the aspect kept. 1200 x 900 is reduced by
    // 900 / 120 = 7.5, which gives 1200 / 7.5 = 160 across; 1200 x 800 gives 180. A copy 100
    // pixels high is below the limit and keeps its size, although it is wider than the others.
    const SCase cases[] = {{1200, 800, 180, 120}, {1200, 900, 160, 120}, {200, 100, 200, 100}};
    for (const SCase &c : cases) {
        m_pSeries = std::make_unique<CExposureSeries>(false);
        // Two exposures are needed because the strip stays hidden for a single one. The full
        // picture is twice the preview in each direction, so a calculation that took the full
        // buffer by mistake would show up in the sizes below.
        for (int i = 0; i < 2; ++i)
            m_pSeries->AddExposure(FlatExposure(c.previewWidth * 2, c.previewHeight * 2, {20000, 20000, 20000},
                                                QStringLiteral("IMG_%1.dng").arg(i), c.previewWidth,
                                                c.previewHeight));
        m_pSeries->SetMaster(m_pSeries->m_vecExposures[0]);
        RunShown([this, &c] {
            ASSERT_TRUE(WaitIdle());
            const CRawModuleExposureLabel *label = m_pWindow->ExposureStrip()->Exposure(0)->Label();
            EXPECT_EQ(label->CalcImage().m_Size, QSize(c.workWidth, c.workHeight)) << c.previewWidth;
            // The large preview works on the whole preview buffer; the reduction applies to the
            // thumbnail alone.
            EXPECT_EQ(m_pWindow->Image()->CalcImage().m_Size, QSize(c.previewWidth, c.previewHeight));
        });
    }
}

TEST_F(RawModule, AProgramCloseDuringACalculationWaitsAndLiftsTheBlock)
{
    MakeSeries({{30000, 20000, 10000}, {10000, 20000, 30000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        m_pWindow->m_Data = Stronger();
        m_pWindow->Update(CRawModule::eUPDATE_ALL);
        // Makes sure that the close below really meets a running thread. Without it the test would
        // pass even if the close never had to wait.
        ASSERT_NE(CRawModuleLabel::g_pCalcThread, nullptr);
        ASSERT_TRUE(m_pWindow->AreControlsDisabled());
        // A shortcut key during the run reaches nothing.
        TestInput::SendKey(m_pWindow->Image(), Qt::Key_Plus, QStringLiteral("+"));
        m_pWindow->CloseControlled();
    });
    EXPECT_FALSE(m_pWindow->isVisible());
    // The same window object is opened again below, so the close must leave no thread, block, wait
    // cursor, strip entry or picture behind. The accepted list stays empty although m_Data was
    // changed: a close by the program counts as no acceptance.
    EXPECT_EQ(CRawModuleLabel::g_pCalcThread, nullptr);
    EXPECT_FALSE(m_pWindow->AreControlsDisabled());
    EXPECT_EQ(MP_UI_GetBlockUserMode(), 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(m_pWindow->ExposureStrip()->GetNumExposures(), 0u);
    EXPECT_TRUE(m_pWindow->Image()->pixmap().isNull());
    EXPECT_TRUE(m_Accepted.empty());
    // Nothing waits on: the next opening computes again.
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(m_pWindow->Image()->ShownImage(), 2);
    });
}

TEST_F(RawModule, TheInputBlockSwallowsInputButLetsTheAbortReceiverThrough)
{
    MakeSeries({{30000, 20000, 10000}});
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        // The edit field stands for any other child of the window. Its text shows whether a key
        // got through, and as a child it is deleted together with the window.
        auto *edit = new QLineEdit(m_pWindow.get());
        edit->show();
        int aborts = 0;
        QObject::connect(m_pWindow.get(), &CRawModule::SigAbort, [&aborts] { ++aborts; });

        // The first call names the preview as the receiver whose mouse presses pass. The second
        // one is refused because the block is already in force, and it does not replace the
        // receiver: the press on the preview further down still arrives.
        ASSERT_TRUE(m_pWindow->DisableControls(m_pWindow->Image()));
        EXPECT_FALSE(m_pWindow->DisableControls(nullptr));
        TestInput::SendKey(edit, Qt::Key_A, QStringLiteral("a"));
        EXPECT_TRUE(edit->text().isEmpty());
        // Escape and the close button do nothing.
        TestInput::SendKey(m_pWindow.get(), Qt::Key_Escape);
        m_pWindow->reject();
        EXPECT_TRUE(m_pWindow->isVisible());
        // A press on the receiver passes; one elsewhere aborts the pick.
        CRawModuleImage *image = m_pWindow->Image();
        TestInput::SendMouse(edit, QEvent::MouseButtonPress, QPoint(2, 2));
        EXPECT_EQ(aborts, 1);
        // Sent straight to the preview at a point outside it. What counts is which widget receives
        // the press, not where it lies, and the abort count must stay at 1.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(-50, -50), QPointF(-50, -50), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(image, &press);
        EXPECT_EQ(image->ShownImage(), 1); // the right button showed the source
        EXPECT_EQ(aborts, 1);
        m_pWindow->EnableControls();
        // The same key now arrives, which shows that the block had swallowed it before and that
        // the field was able to take input.
        TestInput::SendKey(edit, Qt::Key_A, QStringLiteral("a"));
        EXPECT_EQ(edit->text(), QStringLiteral("a"));
    });
}

TEST_F(RawModule, AcceptHandsTheSlotsOverRejectNothing)
{
    MakeSeries({{30000, 20000, 10000}});
    // Filled inside the run and compared after it, because Apply closes the window and the values
    // are handed over by then.
    SRawModuleData expected;
    RunShown([this, &expected] {
        ASSERT_TRUE(WaitIdle());
        m_pWindow->m_Data = Stronger();
        m_pWindow->Update(CRawModule::eUPDATE_ALL);
        ASSERT_TRUE(WaitIdle());
        // click() has no effect on a disabled Qt button, so the state is checked before Apply is
        // pressed.
        EXPECT_TRUE(m_pWindow->ApplyButton()->isEnabled());
        expected = m_pWindow->m_Data;
        m_pWindow->ApplyButton()->click();
    });
    ASSERT_EQ(m_Accepted.size(), 1u);
    // Only the adjustment block is handed over, not the whole SRawModuleData with the profile's
    // name and hash. It must match byte for byte.
    EXPECT_EQ(std::memcmp(&m_Accepted[0], &expected.m_RawAdjust, sizeof(MP_RAWADJUST_DATA)), 0);
    EXPECT_TRUE(m_pWindow->Image()->pixmap().isNull());

    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        m_pWindow->CloseButton()->click();
    });
    // The second opening ends with the close button and adds nothing; the one entry is still that
    // of Apply.
    EXPECT_EQ(m_Accepted.size(), 1u);
}

TEST_F(RawModule, ResetToDefaultsAsksAndTakesTheDefaults)
{
    MakeSeries({{30000, 20000, 10000}});
    m_bSafetyQueries = true;
    RunShown([this] {
        ASSERT_TRUE(WaitIdle());
        m_pWindow->m_Data = Stronger();
        m_pWindow->Update(CRawModule::eUPDATE_ALL);
        ASSERT_TRUE(WaitIdle());
        // First the answer is no and then yes, on the same changed values, so both ways out of the
        // question start from the same state.
        m_bAnswerYes = false;
        m_pWindow->ResetToDefaultsButton()->click();
        // value(0) returns an empty string if no question was asked, so the check fails instead of
        // reading beyond the list.
        EXPECT_EQ(m_Questions.value(0), QStringLiteral("Einstellungen zurücksetzen"));
        EXPECT_FALSE(m_pWindow->m_Data.AreSettingsEqual(m_pWindow->Controls()->m_DefaultData));
        m_bAnswerYes = true;
        m_pWindow->ResetToDefaultsButton()->click();
        // The data takes the defaults within the click. The Apply button is checked only after the
        // recalculation has ended.
        EXPECT_TRUE(m_pWindow->m_Data.AreSettingsEqual(m_pWindow->Controls()->m_DefaultData));
        ASSERT_TRUE(WaitIdle());
        EXPECT_FALSE(m_pWindow->ApplyButton()->isEnabled());
        // No change against the profile: closing asks nothing more.
        m_Questions.clear();
        m_pWindow->CloseButton()->click();
        EXPECT_TRUE(m_Questions.isEmpty());
    });
}

TEST_F(RawModule, TheProgressRingFollowsTheCalculation)
{
    // The window is not shown and nothing is calculated. The progress is a global value that the
    // test sets itself, and the ring is drawn directly onto a canvas.
    CRawModuleImage *image = m_pWindow->Image();
    image->resize(200, 200);
    struct SCase
    {
        float progress;
        bool white;
    };
    // 1/360 is a single degree of the circle. The filled part then starts at 12 o'clock and is far
    // from the tested point, which turns white only when the circle is nearly complete.
    for (const SCase &c : {SCase{0.0f, false}, SCase{1.0f / 360.0f, false}, SCase{1.0f, true}}) {
        MP_UI_ResetGlobalCalculationProgress();
        MP_UI_SetGlobalCalculationProgress(c.progress);
        QImage canvas(200, 200, QImage::Format_RGB32);
        // Grey is neither of the ring's colours, so a ring that was not drawn at all fails in each
        // case.
        canvas.fill(QColor(128, 128, 128));
        {
            // The inner block ends the painter before the canvas is read.
            QPainter painter(&canvas);
            image->DrawInnerProgress(painter, 30);
        }
        const QPoint centre((image->contentsRect().left() + image->contentsRect().right()) / 2,
                            (image->contentsRect().top() + image->contentsRect().bottom()) / 2);
        // Inside the 6-pixel ring, left of 12 o'clock (the end of a pie).
        const QColor ring(canvas.pixel(centre.x() - 4, centre.y() - 26));
        EXPECT_EQ(ring == QColor(Qt::white), c.white) << c.progress;
        EXPECT_EQ(ring == QColor(Qt::black), !c.white) << c.progress;
    }
    MP_UI_ResetGlobalCalculationProgress();
}

TEST_F(RawModule, TheWaitingRingNeedsRoom)
{
    MakeSeries({{30000, 20000, 10000}});
    struct SCase
    {
        bool thumbnail;
        int size;
        bool drawn;
    };
    // Each kind of label is tested at its smallest size with a ring and one pixel below it: 90 for
    // the preview, 54 for a thumbnail.
    const SCase cases[] = {{false, 90, true}, {false, 89, false}, {true, 54, true}, {true, 53, false}};
    for (const SCase &c : cases) {
        CRawModuleImage preview;
        CRawModuleExposure entry(nullptr);
        CRawModuleLabel *label = c.thumbnail ? static_cast<CRawModuleLabel *>(entry.Label()) : &preview;
        label->setFixedSize(c.size, c.size);
        label->SetNeedsCalc(true);
        // The ring does not appear together with the request, so the test waits until the label
        // reports it. Rendering earlier could find no dots for the wrong reason.
        ASSERT_TRUE(WaitFor([label] { return label->IsShowingProgress(); }, 2000));
        QImage canvas(c.size, c.size, QImage::Format_RGB32);
        canvas.fill(QColor(10, 200, 10));
        // The green ground contains no white, so a single white pixel anywhere proves a dot. The
        // search covers the whole canvas and does not depend on where the dots stand.
        label->render(&canvas);
        bool dots = false;
        for (int y = 0; y < c.size && !dots; ++y)
            for (int x = 0; x < c.size && !dots; ++x)
                dots = QColor(canvas.pixel(x, y)) == QColor(Qt::white);
        EXPECT_EQ(dots, c.drawn) << c.thumbnail << " " << c.size;
        // Withdraws the request before the label goes out of scope at the end of the round.
        label->SetNeedsCalc(false);
    }
}

} // namespace
