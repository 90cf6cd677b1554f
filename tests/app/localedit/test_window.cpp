// The selective painter window on its own, offscreen, with a host that hands
// it a generated 600 x 400 picture: how it opens and closes, its painting
// view's zoom and mapping, the panels' states, and strokes painted with
// mouse events into the selected mask.

#include "app/frame/GUI_ButtonGroup.h"
#include "app/frame/GUI_ComboBox.h"
#include "app/frame/GUI_HideCapsule.h"
#include "app/frame/GUI_OpacityWidgets.h"
#include "app/frame/GUI_PushButton.h"
#include "app/frame/GUI_Slider.h"
#include "app/localedit/SePa_Image.h"
#include "app/localedit/SePa_MaskControls.h"
#include "app/localedit/SePa_MaskDisplayControls.h"
#include "app/localedit/SePa_PaintControls.h"
#include "app/localedit/SePa_Panels.h"
#include "app/localedit/SePa_Selector.h"
#include "app/localedit/SelectivePainter.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/inifile.h"
#include "model/modelprogress.h"
#include "tests/app/localedit/fakepainterwindow.h"
#include "tests/support/enginestart.h"
#include "tests/support/gui_input.h"
#include "tests/support/messageboxes.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QShortcut>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Each test gets a fresh window whose host callbacks read the fixture's buffers and flags, then
// checks masks, rendered pixels and control states after simulated input. Steps that need the open
// window go through ShowAnd, which queues them on a zero timer and enters the blocking Show; they
// have to close the window before Show can return. Masks outlive an opening, so some checks run
// after it. ViewPointOf turns picture pixels into mouse positions, so that painting and MaskAt can
// name the same pixel. A derived fixture enables further mask types before the window is built and
// adds a file dialog and a picture loader with settable results.
constexpr int kWidth = 600;
constexpr int kHeight = 400;

// Base fixture: it owns the picture buffers and the window. The host callbacks hand out raw
// pointers into the buffers, so these must keep their size while the window lives.
class PainterWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Three interleaved 16-bit channels per pixel: 600 x 400 x 3 = 720000 values.
        m_Source.resize(size_t(kWidth) * kHeight * 3);
        m_HDR.resize(m_Source.size());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c = 0; c < 3; ++c) {
                    const size_t i = (size_t(y) * kWidth + x) * 3 + c;
                    // A ramp to the right with a fixed step between channels. The largest value is
                    // 30000 + 20 * 599 + 500 * 2 = 42980, so nothing wraps in 16 bits, and there
                    // is room both to darken and to brighten.
                    m_Source[i] = uint16_t(30000 + 20 * x + 500 * c);
                    m_HDR[i] = m_Source[i];
                }
        m_pWindow = std::make_unique<CSelectivePainter>(nullptr, false);
        CSelectivePainter::SHost host;
        // The callbacks capture the fixture, not its current values, so a test can change
        // m_bHasPicture or m_bAsk after SetUp and the next call sees it. Without a picture they
        // return a default metric.
        host.sourceImage = [this] {
            return m_bHasPicture ? Helper::SImageMetric(m_Source.data(), Helper::CSize(kWidth, kHeight))
                                 : Helper::SImageMetric();
        };
        host.hdrImage = [this] {
            return m_bHasPicture ? Helper::SImageMetric(m_HDR.data(), Helper::CSize(kWidth, kHeight))
                                 : Helper::SImageMetric();
        };
        host.askBeforeRemoving = [this] { return m_bAsk; };
        m_pWindow->SetHost(std::move(host));
    }
    // The window goes first, while the buffers and flags its host callbacks refer to still exist.
    void TearDown() override { m_pWindow.reset(); }

    // Shows the window and runs steps inside its modal loop; the last step
    // closes it. Returns what Show returned.
    bool ShowAnd(std::function<void()> steps)
    {
        // The timer has to be queued before Show, because Show does not return until the window
        // closes. With zero delay it fires once the modal event loop runs. The window is its
        // context object, so the steps are dropped if the window is destroyed first.
        QTimer::singleShot(0, m_pWindow.get(), [steps] { steps(); });
        return m_pWindow->Show();
    }

    CSePa_Image &View() { return *m_pWindow->ImageView(); }
    CSePa_PaintControls &Paint() { return *m_pWindow->PaintControls(); }
    CSePa_MaskControls &Masks() { return *m_pWindow->MaskControls(); }

    // Chooses an effect by its place in the chooser and switches it on.
    void ChooseAndActivate(int place)
    {
        // The selection comes first because the activate button acts on the mask that is selected
        // at the moment of the click.
        Masks().SubTypeSelector()->setCurrentIndex(place);
        Masks().ActivateButton()->click();
    }

    // A left-button stroke in view coordinates.
    void Stroke(const std::vector<QPoint> &points)
    {
        // The pointer is moved to the start before the press, as a real mouse would be. The loop
        // then sends the first point again as a move with the button down, which adds no distance
        // to the stroke.
        TestInput::SendMouse(&View(), QEvent::MouseMove, points.front());
        TestInput::SendMouse(&View(), QEvent::MouseButtonPress, points.front());
        for (const QPoint &p : points)
            TestInput::SendMouse(&View(), QEvent::MouseMove, p);
        TestInput::SendMouse(&View(), QEvent::MouseButtonRelease, points.back());
    }

    // The view point that shows the picture pixel (x, y).
    QPoint ViewPointOf(int x, int y)
    {
        const Helper::CRect &r = View().PaintingRect();
        // Adding 0.5 aims at the middle of the picture pixel before scaling, so that the cut to
        // whole numbers stays inside it where possible. In a painting rectangle 300 wide, pixel
        // 200 gives 200.5 * 300 / 600 = 100.25, so 100 from the left edge. The rectangle is read
        // on each call, so the result follows the current zoom.
        return QPoint(r.left + int((x + 0.5) * r.Width() / kWidth), r.top + int((y + 0.5) * r.Height() / kHeight));
    }

    unsigned short MaskAt(int x, int y)
    {
        // Reads the mask selected at the time of the call, in picture coordinates; the masks must
        // have been created by an opening, and x and y must lie inside the picture.
        return *m_pWindow->MaskContainer().AccessSelectedMask().Pixel(x, y);
    }

    // Both buffers hold the same values, so the normal and the HDR picture agree. The painted
    // result is compared with m_Source.
    std::vector<uint16_t> m_Source, m_HDR;
    // Cleared by a test to make both image callbacks return an invalid picture.
    bool m_bHasPicture = true;
    // The answer the host gives when the window wants to know whether to ask before removing a
    // mask.
    bool m_bAsk = false;
    // Declared last, so it would be destroyed before the buffers even without TearDown.
    std::unique_ptr<CSelectivePainter> m_pWindow;
};

TEST_F(PainterWindowTest, EveryWayOfClosingGivesItsAnswer)
{
    // The close button and Escape end the opening with true, the program's
    // close with false; the masks stay for the next opening in both of the
    // first cases.
    struct SCase
    {
        const char *name;
        std::function<void(CSelectivePainter &)> close;
        bool answer;
        bool masksAfter;
    };
    // All three rows expect the mask container to exist afterwards, the controlled close included.
    const SCase cases[] = {
        {"close button", [](CSelectivePainter &w) { w.PageControls()->CloseButton()->click(); }, true, true},
        {"Escape", [](CSelectivePainter &w) { TestInput::SendKey(&w, Qt::Key_Escape); }, true, true},
        {"controlled close", [](CSelectivePainter &w) { w.CloseControlled(); }, false, true},
    };
    // One window serves all the cases, so each round after the first also shows that it can be
    // opened again after the previous way of closing.
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        bool visible = false;
        const bool answer = ShowAnd([&] {
            // Recorded inside the modal loop, because after Show has returned the window is hidden
            // again.
            visible = m_pWindow->isVisible();
            c.close(*m_pWindow);
        });
        EXPECT_TRUE(visible);
        EXPECT_EQ(answer, c.answer);
        EXPECT_FALSE(m_pWindow->isVisible());
        EXPECT_EQ(m_pWindow->MaskContainer().IsCreated(), c.masksAfter);
    }
}

TEST_F(PainterWindowTest, WithoutAResultTheCriticalBoxShowsAndNothingOpens)
{
    m_bHasPicture = false;
    // Accepts the error box as soon as it appears. The box is modal, so without an answer the call
    // to Show would wait for a user.
    TestMessageBoxes::CMessageBoxAnswerer answerer([](QMessageBox *box) { box->accept(); });
    bool opened = false;
    // The timer belongs to this test: Show returns at once when nothing
    // opens, and a timer left running would fire in a later test.
    QObject scope;
    // A safety net: if the window did open, it is closed after half a second and the checks below
    // fail, instead of the test hanging in the modal loop. The context object cancels the timer
    // when the test ends sooner.
    QTimer::singleShot(500, &scope, [&] {
        opened = m_pWindow->isVisible();
        if (opened)
            m_pWindow->OnClose();
    });
    EXPECT_FALSE(m_pWindow->Show());
    EXPECT_FALSE(opened);
    ASSERT_EQ(answerer.Texts().size(), 1);
    EXPECT_EQ(answerer.Texts().front(), QStringLiteral("A system error has occurred: System error: Invalid parameter detected.."));
    EXPECT_FALSE(m_pWindow->MaskContainer().IsCreated());
}

TEST_F(PainterWindowTest, ChooserListsTheSevenEffectsInOrder)
{
    ShowAnd([&] {
        QStringList items;
        for (int i = 0; i < Masks().SubTypeSelector()->count(); ++i)
            items << Masks().SubTypeSelector()->itemText(i);
        // The order matters as much as the names, since other tests choose an effect by its index
        // in this list.
        EXPECT_EQ(items, (QStringList{"mask_standard_originalblend", "mask_standard_expose_pos",
                                      "mask_standard_expose_neg", "mask_standard_colorize_pos",
                                      "mask_standard_colorize_neg", "mask_standard_details_pos",
                                      "mask_standard_details_neg"}));
        // Opening alone is enough to have a mask selected; no user choice is needed first.
        EXPECT_TRUE(m_pWindow->MaskContainer().IsMaskSelected());
        m_pWindow->OnClose();
    });
}

TEST_F(PainterWindowTest, ZoomAndMapping)
{
    ShowAnd([&] {
        CSePa_Image &view = View();
        // At 1.0 the picture fits, centred, and the centre cannot move.
        EXPECT_FLOAT_EQ(view.ZoomFactor(), 1.0f);
        // An off-centre request at factor 1.0 is pulled back to (0.5, 0.5), because the whole
        // picture is already visible.
        view.SetZoomParam(QPointF(0.1, 0.9), 1.0f);
        EXPECT_DOUBLE_EQ(view.ZoomCenter().x(), 0.5);
        EXPECT_DOUBLE_EQ(view.ZoomCenter().y(), 0.5);
        EXPECT_NEAR(view.ZoomAera().width, 1.0, 0.01);
        const Helper::CRect painting = view.PaintingRect();
        ASSERT_TRUE(painting.IsValid());
        // Beside the picture gives the edge pixel; negative gives (-1, -1).
        const Helper::CPoint beside = view.GetImagePos(Helper::CPoint(painting.right + 3, painting.bottom + 3));
        // Points right of and below the picture are clamped to the last column and row, here (599,
        // 399), so a stroke leaving the picture still has a valid pixel.
        EXPECT_EQ(beside, Helper::CPoint(kWidth - 1, kHeight - 1));
        // One negative coordinate is enough to make both results -1, although the other one, 10,
        // is an ordinary position.
        EXPECT_EQ(view.GetImagePos(Helper::CPoint(-1, 10)), Helper::CPoint(-1, -1));
        const Helper::CPoint centre = view.GetImagePos(Helper::CPoint(ViewPointOf(300, 200)));
        // The tolerance covers the rounding to whole view pixels, which can span more than one
        // picture pixel when the picture is shown reduced.
        EXPECT_NEAR(centre.x, 300, 2);
        EXPECT_NEAR(centre.y, 200, 2);
        // The wheel steps by 1.1 up to the maximum and back to 1.0.
        view.OnWheel(1);
        EXPECT_FLOAT_EQ(view.ZoomFactor(), 1.1f);
        // 200 steps of 1.1 would multiply the factor by more than a hundred million, so this ends
        // at the limit whatever the view size. The way back overshoots in the same manner and has
        // to stop at exactly 1.0.
        for (int i = 0; i < 200; ++i)
            view.OnWheel(1);
        EXPECT_FLOAT_EQ(view.ZoomFactor(), view.GetZoomFactorMax());
        for (int i = 0; i < 200; ++i)
            view.OnWheel(-1);
        EXPECT_FLOAT_EQ(view.ZoomFactor(), 1.0f);
        // A double click toggles 1:1 around the point and back.
        view.OnDoubleClick(QPointF(0.25, 0.25));
        // The second double click uses the same point, so the return to 1.0 comes from the toggle
        // and not from a different position.
        EXPECT_TRUE(view.Is1To1Zoom());
        view.OnDoubleClick(QPointF(0.25, 0.25));
        EXPECT_FLOAT_EQ(view.ZoomFactor(), 1.0f);
        // The zoom slider: 0 the whole picture, 1 ten view pixels per pixel.
        GUI::CSlider *slider = m_pWindow->MainControls()->ZoomSlider();
        // The slider counts from 0 to 100 where the zoom position runs from 0 to 1, so 100 stands
        // for position 1.
        slider->SetValue(100);
        EXPECT_NEAR(view.Scale(), 10.0f, 0.05f);
        slider->SetValue(0);
        EXPECT_FLOAT_EQ(view.ZoomFactor(), 1.0f);
        m_pWindow->OnClose();
    });
}

TEST_F(PainterWindowTest, PaintControlsFollowTheMode)
{
    // Offscreen the window is 720 px wide: narrow gaps.
    EXPECT_EQ(Paint().GroupGap(), 0);
    EXPECT_EQ(Paint().SliderGap(), 10);
    struct SCase
    {
        int button;
        CSePa_Painter::EMode mode;
        quint32 flags;
    };
    // Each row ties a button index to a painter mode and a flag value. Index -1 stands for no
    // button pressed and gives eNone with no flags.
    const SCase cases[] = {{0, CSePa_Painter::eAdd, 0x04},      {1, CSePa_Painter::eAddClip, 0x04},
                           {2, CSePa_Painter::eSubtract, 0x04}, {3, CSePa_Painter::eSubtractClip, 0x04},
                           {4, CSePa_Painter::eSmooth, 0x04},   {5, CSePa_Painter::ePick, 0x08},
                           {6, CSePa_Painter::eFill, 0},        {-1, CSePa_Painter::eNone, 0}};
    for (const SCase &c : cases) {
        EXPECT_EQ(CSePa_PaintControls::ModeOfButton(c.button), c.mode) << c.button;
        EXPECT_EQ(CSePa_PaintControls::FlagsOfButton(c.button), c.flags) << c.button;
    }
    // Index 5 still maps to a mode and flags in the table above, yet it has no widget. Code that
    // walks the button indices has to expect a null pointer here.
    EXPECT_EQ(Paint().EditButton(5), nullptr) << "no pick button";
    ShowAnd([&] {
        GUI::CPushButton *add = Paint().EditButton(0);
        ASSERT_TRUE(add->isEnabled()) << "a mask is selected";
        add->click();
        EXPECT_EQ(m_pWindow->Painter().Mode(), CSePa_Painter::eAdd);
        // Draw modes show the brush sliders; fill shows only the opacity.
        EXPECT_TRUE(Paint().Slider(0, 0)->isVisible());
        EXPECT_TRUE(Paint().Slider(3, 0)->isVisible());
        Paint().EditButton(6)->click();
        EXPECT_EQ(m_pWindow->Painter().Mode(), CSePa_Painter::eFill);
        EXPECT_FALSE(Paint().Slider(0, 0)->isVisible());
        EXPECT_TRUE(Paint().Slider(1, 0)->isVisible());
        EXPECT_FALSE(Paint().Slider(3, 0)->isVisible());
        // Pressing the checked button again ends the mode.
        Paint().EditButton(6)->click();
        EXPECT_EQ(m_pWindow->Painter().Mode(), CSePa_Painter::eNone);
        EXPECT_FALSE(Paint().Slider(1, 0)->isVisible());
        m_pWindow->OnClose();
    });
}

TEST_F(PainterWindowTest, AStrokeMarksItsPixelsDarkensThemAndUndoTakesItBack)
{
    ShowAnd([&] {
        ChooseAndActivate(1); // "darker"
        Paint().EditButton(0)->click();
        // The points run along row 200 from column 150 to 300, so pixel (200, 200) lies on the
        // stroke and (550, 50) is far from it.
        const std::vector<QPoint> stroke = {ViewPointOf(150, 200), ViewPointOf(200, 200), ViewPointOf(250, 200),
                                            ViewPointOf(300, 200)};
        Stroke(stroke);
        EXPECT_GT(MaskAt(200, 200), 0);
        EXPECT_EQ(MaskAt(550, 50), 0);
        const Helper::SImageMetric result = m_pWindow->Painter().GetDestImage();
        ASSERT_TRUE(result.IsValid());
        // Reads the first of the three channels. In the source that is 30000 + 20 * 200 = 34000 at
        // (200, 200) and 41000 at (550, 50).
        const auto at = [&](const uint16_t *p, int x, int y) { return p[(size_t(y) * kWidth + x) * 3]; };
        EXPECT_LT(at(result.m_pBuffer, 200, 200), at(m_Source.data(), 200, 200)) << "darker under the stroke";
        // Equality is exact: where the mask is 0, the effect must pass the source value through
        // without any rounding difference.
        EXPECT_EQ(at(result.m_pBuffer, 550, 50), at(m_Source.data(), 550, 50)) << "unchanged away from it";
        EXPECT_FALSE(View().DisplayImage().isNull());

        // The painter's undo restores the mask as it was before the stroke.
        ASSERT_TRUE(Masks().UndoButton()->isEnabled());
        // The stroke began on an empty mask, so undoing it has to bring the pixel back to 0, not
        // merely lower it.
        Masks().UndoButton()->click();
        EXPECT_EQ(MaskAt(200, 200), 0);
        EXPECT_FALSE(Masks().UndoButton()->isEnabled()) << "one step only";
        m_pWindow->OnClose();
    });
    // Closing hands the block over: the darker mask is on.
    EXPECT_EQ(m_pWindow->GetData().iMaskWidth, kWidth);
}

// A quick drag: 30 pointer moves across the whole picture, 20 picture
// pixels apart, with a brush narrower than that. The stroke is one line
// along the row, not a row of separate dabs.
TEST_F(PainterWindowTest, AQuickDragPaintsOneContinuousStroke)
{
    ShowAnd([&] {
        ChooseAndActivate(1); // "darker"
        Paint().EditButton(0)->click();
        Paint().Slider(0, 0)->SetValueFloat(0.1f);
        // The brush size in picture pixels follows from the slider value. The upper bound of 14
        // keeps it below the 20 pixel spacing of the moves, so separate dabs would leave gaps and
        // the test could tell them from a line.
        const int size = Paint().GetPaintParam().GetBrushSize();
        ASSERT_GE(size, 4);
        ASSERT_LE(size, 14);
        std::vector<QPoint> stroke;
        // 31 points give 30 moves. The last would be 30 * 20 = 600, one past the picture, and is
        // held at column 599.
        for (int i = 0; i <= 30; ++i)
            stroke.push_back(ViewPointOf(std::min(i * 20, kWidth - 1), 200));
        // Guards the setup: if the view were very small, neighbouring points would almost coincide
        // and the test would prove nothing about fast movement.
        ASSERT_GE(stroke.back().x() - stroke.front().x(), 300) << "a quick drag across the view";
        Stroke(stroke);
        int gaps = 0;
        // Every column of row 200 is examined, the first and last included, so the stroke must
        // also reach both edges of the picture.
        for (int x = 0; x < kWidth; ++x)
            gaps += MaskAt(x, 200) == 0 ? 1 : 0;
        EXPECT_EQ(gaps, 0);
        // With a brush of size 10 this is row 230. The limit of 14 keeps the row at 234 or less,
        // well inside the 400 rows.
        EXPECT_EQ(MaskAt(300, 200 + size + 20), 0) << "the stroke stays on its row";
        m_pWindow->OnClose();
    });
}

TEST_F(PainterWindowTest, RemoveAsksOnlyWhenTheOptionSaysSo)
{
    struct SCase
    {
        bool ask;
        const char *answer;
        bool removed;
    };
    // The last case has no answer text because no box is expected; the null pointer would be read
    // only if one appeared, and the box count would then fail.
    const SCase cases[] = {{true, "Nein", false}, {true, "Ja", true}, {false, nullptr, true}};
    for (const SCase &c : cases) {
        // The host callback reads this flag when the window asks for it, so the same window can
        // serve all the cases.
        m_bAsk = c.ask;
        int boxes = 0;
        TestMessageBoxes::CMessageBoxAnswerer answerer([&](QMessageBox *box) {
            ++boxes;
            TestMessageBoxes::ClickButton(box, QString::fromLatin1(c.answer));
        });
        ShowAnd([&] {
            ChooseAndActivate(1);
            Paint().EditButton(0)->click();
            Stroke({ViewPointOf(100, 100), ViewPointOf(140, 100)});
            // Makes sure there is something to remove. Otherwise the check for 0 after the removal
            // would pass on an empty mask.
            ASSERT_GT(MaskAt(120, 100), 0);
            Masks().RemoveButton()->click();
            // A refused removal has to keep both the painted pixels and the active state; an
            // agreed one clears both.
            EXPECT_EQ(MaskAt(120, 100) == 0, c.removed);
            EXPECT_EQ(m_pWindow->MaskContainer().GetSelectedMaskParam().bActive, !c.removed);
            m_pWindow->OnClose();
        });
        EXPECT_EQ(boxes, c.ask ? 1 : 0);
        // The refused case leaves its mask painted and active, so the window is cleared before the
        // next case starts.
        m_pWindow->Clear();
    }
}

TEST_F(PainterWindowTest, TurnsAndFlipsKeepAMarkedPixelOnItsPicturePixel)
{
    // One short opening creates the masks at picture size; the turns and flips below then work on
    // the closed window.
    ShowAnd([&] {
        ChooseAndActivate(1);
        m_pWindow->OnClose();
    });
    // The reference is kept through all the operations, so they have to change this buffer in
    // place rather than put another object in its position.
    CSePa_MaskBuffer &mask = m_pWindow->MaskContainer().AccessSelectedMask();
    *mask.Pixel(10, 20) = 65535;
    // The pixel was written directly and not painted, so the occupied state has to be set by hand
    // as well.
    mask.Param().bOccupied = true;
    m_pWindow->RotateRight();
    EXPECT_EQ(mask.Width(), kHeight);
    // A right turn moves (x, y) to (height - 1 - y, x) and swaps width and height: (10, 20) in 600
    // x 400 goes to (379, 10) in 400 x 600.
    EXPECT_EQ(*mask.Pixel(kHeight - 1 - 20, 10), 65535);
    m_pWindow->RotateLeft();
    m_pWindow->Flip();
    m_pWindow->Flip();
    EXPECT_EQ(mask.Width(), kWidth);
    // The left turn undoes the right one and the two flips cancel each other, so the pixel is back
    // at its first position before the mirroring.
    EXPECT_EQ(*mask.Pixel(10, 20), 65535);
    m_pWindow->Mirror();
    // Mirroring changes x alone: 599 - 10 = 589.
    EXPECT_EQ(*mask.Pixel(kWidth - 1 - 10, 20), 65535);
    m_pWindow->Mirror();
    // The right and bottom edges are exclusive: 205 - 5 = 200 columns and 110 - 10 = 100 rows. The
    // marked pixel moves by the left and top edges, from (10, 20) to (5, 10).
    m_pWindow->Crop(Helper::CRect(5, 10, 205, 110));
    EXPECT_EQ(mask.Width(), 200);
    EXPECT_EQ(mask.Height(), 100);
    EXPECT_EQ(*mask.Pixel(5, 10), 65535);
}

TEST_F(PainterWindowTest, ShortcutsNeedAHelper)
{
    // Only the selector area's own Escape exists without a helper.
    m_pWindow->CreateShortcuts(nullptr);
    const QList<QShortcut *> shortcuts = m_pWindow->findChildren<QShortcut *>();
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts.front(), m_pWindow->CentralControls()->EscapeShortcut());
    // It stays disabled while the selector is closed, so that Escape reaches the window itself.
    EXPECT_FALSE(shortcuts.front()->isEnabled());
}

TEST_F(PainterWindowTest, MaskDisplayOverrideAndColours)
{
    CSePa_MaskDisplayControls &display = *m_pWindow->MaskDisplayControls();
    EXPECT_FLOAT_EQ(display.GetMaskOpacity(), 0.5f);
    // The override is a toggle on top of the normal opacity: the first call forces 0, the second
    // releases it and the earlier 0.5 returns.
    display.OnOpacityOverwriteMin();
    EXPECT_FLOAT_EQ(display.GetMaskOpacity(), 0.0f);
    display.OnOpacityOverwriteMin();
    EXPECT_FLOAT_EQ(display.GetMaskOpacity(), 0.5f);
    display.OnOpacityOverwriteMin();
    // Calling the other override while one is on replaces it; the opacity goes straight from 0 to
    // 1 and not back to 0.5.
    display.OnOpacityOverwriteMax();
    EXPECT_FLOAT_EQ(display.GetMaskOpacity(), 1.0f);
    EXPECT_EQ(CSePa_MaskDisplayControls::SliderStyle(2), QStringLiteral("stop:0 #3f3f3f, stop:1 #bf7b00"));
    EXPECT_EQ(CSePa_MaskDisplayControls::SliderStyle(7), QStringLiteral("stop:0 #3f3f3f, stop:1 #600060"));
    display.OnMaskColorChanged(1);
    EXPECT_EQ(m_pWindow->GetMaskColor(), QColor(255, 0, 0));
    // The maximum override is still on here, so this also shows that Clear drops it, besides
    // setting the colour back to white.
    m_pWindow->Clear();
    EXPECT_EQ(m_pWindow->GetMaskColor(), QColor(255, 255, 255));
    EXPECT_FALSE(display.IsOpacityOverwritten());
}

} // namespace

namespace {

// The error lines a project save reports to its progress window.
class CProgressLines : public IModelProgress
{
public:
    void OpenCategory(unsigned int, bool) override {}
    void AddMessage(unsigned int, const QString &text, unsigned int type) override
    {
        // Other message types are ignored, so the count of lines can be compared exactly.
        if (type == ModelProgress::kError)
            errors << text;
    }
    void AddProgress(unsigned int, float) override {}
    void SetTitle(const QString &) override {}
    QStringList errors;
};

// A project save that cannot write the painter's folder says so and names
// it, and reports the failure to the project writer.
TEST_F(PainterWindowTest, AFailedProjectSaveNamesItsFolder)
{
    // A painted mask is needed first, so that the save has something to write into the folder.
    ShowAnd([&] {
        ChooseAndActivate(1);
        Paint().EditButton(0)->click();
        Stroke({ViewPointOf(100, 100), ViewPointOf(160, 100)});
        m_pWindow->OnClose();
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file where the painter's folder belongs: nothing can be written.
    QFile blocker(dir.path() + QStringLiteral("/SelectivePainter"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CProgressLines lines;
    const IModelProgress *before = ModelProgress::Install(&lines);
    CIniFile project;
    EXPECT_FALSE(m_pWindow->SaveProject(project, dir.path()));
    // The earlier receiver is put back before the next ASSERT, because a failing ASSERT leaves the
    // test at once and would keep a pointer to the local object installed.
    ModelProgress::Install(const_cast<IModelProgress *>(before));
    // Exactly one line is expected: the failure must be reported, but not once for every mask or
    // file.
    ASSERT_EQ(lines.errors.size(), 1);
    EXPECT_TRUE(lines.errors.front().contains(QStringLiteral("SelectivePainter"))) << lines.errors.front().toStdString();
    EXPECT_TRUE(m_pWindow->MaskContainer().AccessSelectedMask().IsOccupied()) << "the masks stay";
}

// ---- the selector area -------------------------------------------------------------

TEST_F(PainterWindowTest, TheSelectorAreaDisablesThePanelsAndEscapeClosesOnlyIt)
{
    bool answer = ShowAnd([&] {
        CSePa_CentralControls &central = *m_pWindow->CentralControls();
        // Texture 805 belongs to thumbnail 5, which is why that one is expected to be selected
        // below.
        central.OnOpenSelector(805);
        EXPECT_FALSE(central.IsImageActive());
        EXPECT_TRUE(central.EscapeShortcut()->isEnabled());
        EXPECT_TRUE(central.Selector()->Thumbnail(5)->IconParam().bSelected);
        EXPECT_FALSE(m_pWindow->MainControls()->isEnabled());
        EXPECT_FALSE(m_pWindow->PageControls()->isEnabled());
        EXPECT_FALSE(Masks().isEnabled());
        EXPECT_TRUE(m_pWindow->MaskDisplayControls()->isEnabled());
        // Escape (the title bar's close as well) leaves the window open.
        m_pWindow->reject();
        EXPECT_TRUE(m_pWindow->isVisible());
        // Emits the shortcut's signal directly, which tests what is connected to it without
        // depending on keyboard focus.
        central.EscapeShortcut()->activated();
        EXPECT_TRUE(central.IsImageActive());
        EXPECT_FALSE(central.EscapeShortcut()->isEnabled());
        EXPECT_TRUE(m_pWindow->MainControls()->isEnabled());
        EXPECT_TRUE(Masks().isEnabled());
        EXPECT_TRUE(m_pWindow->isVisible());
        // With the selector gone the same key now closes the window, and Show returns true as for
        // any Escape.
        TestInput::SendKey(m_pWindow.get(), Qt::Key_Escape);
    });
    EXPECT_TRUE(answer);
}

TEST_F(PainterWindowTest, AControlledCloseClosesTheSelectorAndThenTheWindow)
{
    // A new project started while the selector shows clears the masks right
    // afterwards: the window must not stay open over them.
    bool closedSelector = false;
    const bool answer = ShowAnd([&] {
        m_pWindow->CentralControls()->OnOpenSelector(-1);
        m_pWindow->CloseControlled();
        // Read inside the step, directly after the call, so the selector has to be closed by
        // CloseControlled itself and not by some later clean-up.
        closedSelector = m_pWindow->CentralControls()->IsImageActive();
    });
    EXPECT_FALSE(answer);
    EXPECT_TRUE(closedSelector);
    EXPECT_FALSE(m_pWindow->isVisible());
}

TEST_F(PainterWindowTest, WithOneEnabledTypeNoTypeButtonShowsYetTheStackHoldsFourPages)
{
    ShowAnd([&] {
        EXPECT_EQ(Masks().NumTypes(), 1u);
        EXPECT_EQ(Masks().DefaultTypeIdx(), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(Masks().TypeButton(i)->isHidden()) << i;
        // One placeholder page plus one page for each of the three types. The pages exist even for
        // types that are not enabled, so the page index of a type stays the same: type index + 1.
        EXPECT_EQ(Masks().TypeControlStack()->count(), 4);
        EXPECT_EQ(Masks().GroupBox()->title(), QStringLiteral("Mask control"));
        // A switched-off mask shows the placeholder; switched on, its page.
        EXPECT_EQ(Masks().TypeControlStack()->currentIndex(), 0);
        Masks().ActivateButton()->click();
        EXPECT_EQ(Masks().TypeControlStack()->currentIndex(), 1);
        // The first argument is the type, the second the place in its chooser. Place 12 lies
        // beyond the seven listed effects and type 5 does not exist; both give ~0u. Place 3 gives
        // 5, because places count just the listed effects while sub-type indices also count those
        // left out.
        EXPECT_EQ(Masks().MapToSubTypeIdx(0, 12), ~0u);
        EXPECT_EQ(Masks().MapToSubTypeIdx(0, 3), 5u);
        EXPECT_EQ(Masks().MapToSubTypeIdx(5, 0), ~0u);
        m_pWindow->OnClose();
    });
}

// ---- the composite and texture pages, reached through the enable hook ---------------

class PainterPagesTest : public PainterWindowTest
{
protected:
    // The hook must be in place before the base class builds the window, so that the window is set
    // up with the additional types.
    void SetUp() override
    {
        m_pEnabled = std::make_unique<CAllSubTypesEnabled>();
        PainterWindowTest::SetUp();
        // Starts from a copy of the host already set, so the picture and question callbacks of the
        // base fixture are kept when the extended host replaces it.
        CSelectivePainter::SHost host = m_pWindow->Host();
        host.imageFileDialog = [this] { return m_strChosen; };
        // Stands in for reading a file: it fills the w x h target with one recognisable value and
        // reports 1200 x 800 as the picture's own size. On a failure code it returns before
        // touching the target or the sizes.
        host.loadRGB48 = [this](const QString &, int w, int h, unsigned short *target, int *sw, int *sh) {
            if (m_iLoadResult != 0)
                return m_iLoadResult;
            std::fill(target, target + size_t(w) * h * 3, uint16_t(12345));
            *sw = 1200;
            *sh = 800;
            return 0;
        };
        m_pWindow->SetHost(std::move(host));
    }
    void TearDown() override
    {
        // The reverse of SetUp: the window is destroyed while the hook still exists.
        PainterWindowTest::TearDown();
        m_pEnabled.reset();
    }
    void ChooseType(int typeIdx)
    {
        // Checking the button in code is not a click, so the selection handler is called
        // explicitly. Activation comes last because it applies to the mask of the newly chosen
        // type.
        Masks().TypeButton(typeIdx)->setChecked(true);
        Masks().OnTypeSelected(typeIdx);
        Masks().ActivateButton()->click();
    }
    // Looks up the selected mask on every call, so it follows a change of type. The result is a
    // reference, so a value that must survive a later step has to be copied first.
    const SSePa_MaskParam &Param() { return m_pWindow->MaskContainer().GetSelectedMaskParam(); }

    std::unique_ptr<CAllSubTypesEnabled> m_pEnabled;
    // What the file dialog returns; an empty string acts as a cancelled dialog.
    QString m_strChosen = QStringLiteral("/pictures/blend.tif");
    // 0 lets the loader succeed; any other value is returned as its error code.
    int m_iLoadResult = 0;
};

TEST_F(PainterPagesTest, TwoEnabledTypesShowTheTypeButtonsAndListTheirMasks)
{
    ShowAnd([&] {
        EXPECT_EQ(Masks().NumTypes(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(Masks().TypeButton(i)->isHidden()) << i;
        EXPECT_TRUE(Masks().TypeButton(0)->isChecked());
        // With everything enabled the standard type lists 12 effects, not the seven of the normal
        // window; the composite and texture types list 4 and 16.
        EXPECT_EQ(Masks().SubTypeSelector()->count(), 12);
        Masks().OnTypeSelected(1);
        EXPECT_EQ(Masks().SubTypeSelector()->count(), 4);
        EXPECT_EQ(Masks().SubTypeSelector()->itemText(3), QStringLiteral("mask_composite_4"));
        EXPECT_EQ(m_pWindow->MaskContainer().SelectedMask().m_eType, CSePa_MaskDescription::eTYPE_COMPOSITE);
        Masks().OnTypeSelected(2);
        EXPECT_EQ(Masks().SubTypeSelector()->count(), 16);
        EXPECT_EQ(Masks().SubTypeSelector()->itemText(15), QStringLiteral("mask_texture_16"));
        // The type already chosen changes nothing.
        Masks().SubTypeSelector()->setCurrentIndex(4);
        Masks().OnTypeSelected(2);
        // Choosing the current type again must not rebuild the list, which would lose the user's
        // place in it.
        EXPECT_EQ(Masks().SubTypeSelector()->currentIndex(), 4);
        m_pWindow->OnClose();
    });
}

TEST_F(PainterPagesTest, ACompositeMaskEnablesItsControlsOnlyWithAPicture)
{
    ShowAnd([&] {
        ChooseType(1);
        EXPECT_EQ(Masks().TypeControlStack()->currentIndex(), 2);
        EXPECT_TRUE(Masks().CompositeThumbnail()->isEnabled());
        // The mask is active but has no picture yet, so there is nothing for the sliders to
        // adjust; the thumbnail stays enabled as the way to load one.
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(Masks().CompositeSlider(i)->isEnabled()) << i;
        EXPECT_FALSE(Masks().TilingButton()->isEnabled());
        EXPECT_FALSE(Masks().AutoAspectButton()->isEnabled());
        EXPECT_FALSE(Masks().CompositeDefaultsButton()->isEnabled());
        EXPECT_EQ(Masks().CompositeThumbnail()->IconTypeShown(), CSePa_Thumbnail::eICON_CHECKERBOARD);

        // F16: a picture the loader refuses stores nothing.
        m_iLoadResult = -1;
        Masks().CompositeThumbnail()->click();
        EXPECT_TRUE(Param().strCOM_ImagePath.isEmpty());
        EXPECT_FALSE(Masks().CompositeSlider(1)->isEnabled());

        m_iLoadResult = 0;
        Masks().CompositeThumbnail()->click();
        EXPECT_EQ(Param().strCOM_ImagePath, m_strChosen);
        // The loader's reported size is stored, not the size of the buffer it was asked to fill.
        EXPECT_EQ(Param().iCOM_OriginalWidth, 1200);
        EXPECT_EQ(Param().iCOM_OriginalHeight, 800);
        EXPECT_EQ(Masks().CompositeThumbnail()->IconTypeShown(), CSePa_Thumbnail::eICON_IMAGE);
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(Masks().CompositeSlider(i)->isEnabled()) << i;

        // F16 again: a later refused picture keeps the loaded one and its path.
        const QString loaded = Param().strCOM_ImagePath;
        m_strChosen = QStringLiteral("/pictures/broken.tif");
        m_iLoadResult = -1;
        Masks().CompositeThumbnail()->click();
        EXPECT_EQ(Param().strCOM_ImagePath, loaded);
        // The pixels are checked as well as the path, since a failed load could keep the old path
        // and still spoil the old picture.
        EXPECT_EQ(m_pWindow->ImageContainer().AccessCompositeImage(0).Data()[0], 12345);
        // A cancelled dialog changes nothing.
        m_strChosen.clear();
        EXPECT_FALSE(Masks().LoadImage());

        // Automatic aspect disables the aspect slider; its value stays.
        const float aspect = Param().fCOM_AspectRel;
        Masks().AutoAspectButton()->click();
        EXPECT_TRUE(Param().bCOM_AutoAspect);
        EXPECT_FALSE(Masks().CompositeSlider(0)->isEnabled());
        EXPECT_EQ(Param().fCOM_AspectRel, aspect);

        // Removing turns the picture into the checkerboard before the reset.
        Masks().RemoveButton()->click();
        // The loaded value must be gone from the buffer itself. Resetting the path and the
        // parameters alone would leave the old picture in memory.
        EXPECT_NE(m_pWindow->ImageContainer().AccessCompositeImage(0).Data()[0], 12345);
        EXPECT_TRUE(Param().strCOM_ImagePath.isEmpty());
        EXPECT_FALSE(Param().bActive);
        m_pWindow->OnClose();
    });
}

TEST_F(PainterPagesTest, TheTextureComesFromTheSelectorAndTheDefaultsButtonFollowsTheValues)
{
    ShowAnd([&] {
        ChooseType(2);
        EXPECT_EQ(Masks().TypeControlStack()->currentIndex(), 3);
        for (int i = 0; i < 7; ++i)
            EXPECT_FALSE(Masks().TextureSlider(i)->isEnabled()) << i;
        // Reset positions: 0 for scale and specularity, 75 for the vertical
        // distortion, 50 for the rest.
        const int resets[7] = {0, 0, 50, 50, 50, 75, 50};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(Masks().TextureSlider(i)->GetSlider()->GetResetValue(), resets[i]) << i;

        Masks().TextureThumbnail()->click();
        CSePa_CentralControls &central = *m_pWindow->CentralControls();
        EXPECT_FALSE(central.IsImageActive());
        // One click on a thumbnail both stores its texture and closes the selector.
        central.Selector()->Thumbnail(5)->click();
        EXPECT_TRUE(central.IsImageActive());
        EXPECT_EQ(Param().iTXT_TextureIdx, 805);
        EXPECT_EQ(Masks().TextureThumbnail()->IconParam().iTextureIdx, 805);
        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE(Masks().TextureSlider(i)->isEnabled()) << i;
        // The values still stand at their defaults after the texture is chosen, so there is
        // nothing to restore and the button stays disabled.
        EXPECT_FALSE(Masks().TextureDefaultsButton()->isEnabled());

        // The texture already set sends no update.
        int updates = 0;
        // Counts the updates sent while the same texture is chosen again. The connection is ended
        // right after the check, because the counter is a local variable and the slider changes
        // below send updates of their own.
        const QMetaObject::Connection c =
            QObject::connect(&Masks(), &CSePa_MaskControls::SigUpdate, [&](quint32) { ++updates; });
        Masks().OnTextureSelected(805);
        EXPECT_EQ(updates, 0);
        QObject::disconnect(c);

        // Slider units are hundredths of the stored value: 20 becomes 0.2. Leaving the default of
        // 0.75 is what enables the defaults button.
        Masks().TextureSlider(5)->SetValue(20);
        EXPECT_FLOAT_EQ(Param().fTXT_DistortVRel, 0.2f);
        EXPECT_TRUE(Masks().TextureDefaultsButton()->isEnabled());
        Masks().TextureDefaultsButton()->click();
        EXPECT_FLOAT_EQ(Param().fTXT_DistortVRel, 0.75f);
        // Restoring the defaults is limited to the slider values: the chosen texture and the
        // active state stay, unlike after a removal.
        EXPECT_EQ(Param().iTXT_TextureIdx, 805);
        EXPECT_TRUE(Param().bActive);
        EXPECT_FALSE(Masks().TextureDefaultsButton()->isEnabled());
        m_pWindow->OnClose();
    });
}

} // namespace
