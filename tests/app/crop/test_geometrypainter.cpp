// The region-geometry editor run as the dock runs it, modally on a picker:
// the outcomes of Show, the enabled controls, the write-back after each
// finished edit (and none during a slider drag), the reset with its safety
// question answered through the seam, and the display modes.

#include "app/crop/geometrylabel.h"
#include "app/crop/orvgeometrypainter.h"
#include "app/frame/orvslider.h"
#include "app/postprocessing/orvpositionpicker.h"
#include "tests/app/crop/geometryfixture.h"
#include "tests/support/gui_input.h"
#include "tests/support/modalwindows.h"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <functional>

using namespace geometrytest;

namespace {

// Each test gets a new painter and a new picker. Show does not return until the editor is closed,
// so everything done to the open editor is passed as an action to Run, and checks after Run see
// the state left behind by closing.
class GeometryPainterTest : public ::testing::Test
{
protected:
    static constexpr int kW = 320;
    static constexpr int kH = 200;

    void SetUp() override
    {
        m_Picture = Gradient(kW, kH);
        // The painter gets its picture through this callback, which hands out the fixture's own
        // buffer and its size. The buffer has to stay filled and in place for as long as the
        // painter may ask.
        m_pPainter = std::make_unique<CGeometryPainter>(nullptr, [this](int *w, int *h) -> unsigned short * {
            *w = kW;
            *h = kH;
            return m_Picture.data();
        });
        m_pPicker = std::make_unique<OrvPositionPicker>(OrvPositionPicker::eGeometry, QStringLiteral("g"), nullptr);
    }
    // The question belongs to the class and not to one painter, so it would outlive the test. The
    // one set by the reset test refers to local variables that no longer exist by then.
    void TearDown() override { CGeometryPainter::SetResetQuestion({}); }

    // findChild returns null for an unknown name, and the callers use the result unchecked, so a
    // renamed button ends the test run with a crash rather than a failed check.
    QPushButton *Button(const char *name) const
    {
        return m_pPainter->findChild<QPushButton *>(QLatin1String(name));
    }

    // Runs Show and acts on the editor once it is shown; the action ends the
    // editor itself.
    bool Run(const std::function<void(CGeometryPainter &)> &action, OrvPositionPicker *picker = nullptr)
    {
        // This object has to exist before Show is called and live until it returns: Show blocks,
        // so nothing after it could operate the editor.
        const TestModal::CShownWindows<CGeometryPainter> shown(action, TestModal::eFirst);
        return m_pPainter->Show(picker ? picker : m_pPicker.get(), QStringLiteral("Tonemapping Fattal"));
    }

    // Writes positive shapes into slots 0 to n - 1 and leaves higher slots alone. The centres run
    // 0.15, 0.45, 0.75; from slot 3 on the value passes 1 and is outside the picture's range,
    // which matters little to tests that only count shapes.
    void Shapes(unsigned int n)
    {
        for (unsigned int i = 0; i < n; ++i)
            m_pPicker->SetGeometry(1, 0.1f, 0.1f, 0.5f, 0.5f, 1.0f, 0.15f + 0.3f * float(i), 0.5f, i);
    }

    // Declared before the painter and therefore destroyed after it, so the buffer behind the
    // callback lasts as long as the painter does.
    std::vector<unsigned short> m_Picture;
    std::unique_ptr<CGeometryPainter> m_pPainter;
    std::unique_ptr<OrvPositionPicker> m_pPicker;
};

TEST_F(GeometryPainterTest, OutcomesOfShow)
{
    testing::internal::CaptureStdout();
    // Without a picker there is nothing to edit: Show returns at once with false and opens no
    // window, which is why this call needs no action.
    EXPECT_FALSE(m_pPainter->Show(nullptr, QStringLiteral("x")));
    EXPECT_FALSE(m_pPainter->isVisible());
    EXPECT_EQ(m_pPainter->Picker(), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("CGeometryPainter::Show() -> Return value: 0"),
              std::string::npos);

    EXPECT_TRUE(Run([](CGeometryPainter &p) { p.findChild<QPushButton *>("geometry_finish")->click(); }));
    EXPECT_EQ(m_pPainter->TitleLabel()->text(), QStringLiteral("Tonemapping Fattal"));
    // Closing the window and pressing Escape count as finishing, not as cancelling. Only
    // CloseControlled makes Show return false.
    EXPECT_TRUE(Run([](CGeometryPainter &p) { p.close(); }));          // the window's close button
    EXPECT_TRUE(Run([](CGeometryPainter &p) { TestInput::SendKey(&p, Qt::Key_Escape); }));
    EXPECT_FALSE(Run([](CGeometryPainter &p) { p.CloseControlled(); }));
    EXPECT_EQ(m_pPainter->Picker(), m_pPicker.get()); // kept after closing
    EXPECT_FALSE(m_pPainter->Refresh());               // hidden: nothing
    // Closing sets the working size back to nothing, so the next opening has to set it again
    // before the view can render.
    EXPECT_EQ(m_pPainter->View()->WorkingSize(), QSize(0, 0));
}

TEST_F(GeometryPainterTest, OpeningWithThreeShapesShowsThemUnselected)
{
    Shapes(3);
    Run([this](CGeometryPainter &p) {
        EXPECT_EQ(p.View()->WorkingSize(), QSize(kW, kH));
        EXPECT_EQ(p.View()->GetNumGeometries(), 3u);
        EXPECT_FALSE(p.View()->IsGeometrySelected());
        for (int i = 0; i < CGeometryPainter::kSliders; ++i)
            EXPECT_FALSE(p.Slider(i)->isEnabled());
        // Cycling and resetting need only shapes, and adding needs only a free slot. Duplicating,
        // deleting and the sliders act on the selected shape and stay off without one.
        EXPECT_TRUE(Button("geometry_select_next")->isEnabled());
        EXPECT_TRUE(Button("geometry_select_previous")->isEnabled());
        EXPECT_TRUE(Button("geometry_reset")->isEnabled());
        EXPECT_TRUE(Button("geometry_add_positive")->isEnabled());
        EXPECT_FALSE(Button("geometry_duplicate")->isEnabled());
        EXPECT_FALSE(Button("geometry_delete_selected")->isEnabled());
        EXPECT_TRUE(p.Refresh());
        EXPECT_FALSE(p.View()->pixmap().isNull());
        // The action has to end the editor itself; otherwise Show would not return.
        p.findChild<QPushButton *>("geometry_finish")->click();
    });
}

TEST_F(GeometryPainterTest, AddingWritesThePickerOnceAndSetsTheSliders)
{
    QSignalSpy written(m_pPicker.get(), &OrvPositionPicker::valueUpdated);
    Run([&](CGeometryPainter &p) {
        EXPECT_FALSE(Button("geometry_reset")->isEnabled());
        EXPECT_FALSE(Button("geometry_select_next")->isEnabled());
        // Moves a slider while no shape is selected. This must not write to the picker, which the
        // count of 1 below confirms, nor may the 0.1 flow into the new shape: adding sets the
        // slider back to 0.5.
        p.Slider(1)->SetValueF(0.1f);
        Button("geometry_add_positive")->click();
        EXPECT_EQ(written.count(), 1);
        EXPECT_FLOAT_EQ(p.Slider(0)->GetValueF(), 0.5f);
        EXPECT_FLOAT_EQ(p.Slider(1)->GetValueF(), 0.5f);
        EXPECT_FLOAT_EQ(p.Slider(2)->GetValueF(), 1.0f);
        // The controls follow at the next refresh (after the recomputation).
        p.Refresh();
        EXPECT_TRUE(p.Slider(0)->isEnabled());
        EXPECT_TRUE(Button("geometry_duplicate")->isEnabled());
        p.accept();
    });
    float type = 0, rx = 0, ry = 0, s = 0, e = 0, in = 0, cx = 0, cy = 0;
    m_pPicker->GetGeometry(&type, &rx, &ry, &s, &e, &in, &cx, &cy, 0);
    // Read after the editor has closed, so this checks what the picker keeps and not what the view
    // showed.
    EXPECT_EQ(type, 1.0f);
    EXPECT_FLOAT_EQ(rx, 0.25f);
    EXPECT_FLOAT_EQ(cx, 0.5f);
}

TEST_F(GeometryPainterTest, SliderDragUpdatesThePictureAndWritesOnlyAtTheEnd)
{
    Shapes(1);
    QSignalSpy written(m_pPicker.get(), &OrvPositionPicker::valueUpdated);
    Run([&](CGeometryPainter &p) {
        p.View()->SelectGeometry(0);
        p.Refresh();
        ASSERT_TRUE(p.Slider(1)->isEnabled());
        // The handle held and moved, as a drag moves it, then let go.
        _QSlider *inner = p.Slider(1)->InnerSlider();
        // Pointer over the editor and display mode 2 together make the shape visible in the
        // picture. Without them the images before and after the drag could be equal although the
        // slider worked.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(p.mapToGlobal(QPoint(10, 10))));
        QCoreApplication::sendEvent(&p, &enter);
        p.findChild<QPushButton *>("geometry_display_2")->click();
        // While the slider counts as held, each change is an intermediate value: it goes to the
        // shape and the picture but not to the picker. The release turns the three changes into
        // one write.
        inner->setSliderDown(true);
        const QImage before = p.View()->pixmap().toImage();
        for (const int value : {60, 70, 80}) {
            inner->setValue(value);
            EXPECT_GT(p.View()->Geometry(0)->GetData().m_fSharpness, 0.5f);
        }
        EXPECT_NE(p.View()->pixmap().toImage(), before); // the picture followed
        EXPECT_EQ(written.count(), 0);
        inner->setSliderDown(false);
        EXPECT_EQ(written.count(), 1);
        p.accept();
    });
    float type = 0, rx = 0, ry = 0, s = 0, e = 0, in = 0, cx = 0, cy = 0;
    m_pPicker->GetGeometry(&type, &rx, &ry, &s, &e, &in, &cx, &cy, 0);
    EXPECT_GT(s, 0.5f);
    // The write-back stores the whole record, so the values that no slider was moved for must come
    // through unchanged.
    EXPECT_FLOAT_EQ(cx, 0.15f); // centre and radii kept
    EXPECT_FLOAT_EQ(rx, 0.1f);
}

TEST_F(GeometryPainterTest, WithThirtyTwoShapesAddAndDuplicateAreDisabled)
{
    Shapes(32);
    Run([&](CGeometryPainter &p) {
        // With a shape selected, the disabled duplicate button can only be due to the full list.
        p.View()->SelectGeometry(4);
        p.Refresh();
        EXPECT_FALSE(Button("geometry_add_positive")->isEnabled());
        EXPECT_FALSE(Button("geometry_add_negative")->isEnabled());
        EXPECT_FALSE(Button("geometry_duplicate")->isEnabled());
        EXPECT_TRUE(Button("geometry_delete_selected")->isEnabled());
        Button("geometry_delete_selected")->click();
        p.Refresh();
        // One deletion frees a slot, and adding becomes possible again once the refresh has
        // brought the buttons up to date.
        EXPECT_EQ(p.View()->GetNumGeometries(), 31u);
        EXPECT_TRUE(Button("geometry_add_positive")->isEnabled());
        p.accept();
    });
    // Starts at 1 so that the expected 0 must really have been read. The shape deleted was number
    // 4, but the slot that becomes free is the last, 31, because the later shapes move down. Null
    // is passed for the values not wanted.
    float type = 1.0f;
    m_pPicker->GetGeometry(&type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 31);
    EXPECT_EQ(type, 0.0f);
}

TEST_F(GeometryPainterTest, ResetAsksAndNeinKeepsEverything)
{
    Shapes(2);
    struct SCase
    {
        bool answer;
        unsigned int shapesAfter;
        int writes;
    } const cases[] = {{false, 2, 0}, {true, 0, 1}};
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.answer);
        // Refilled for each row, as a confirmed reset empties the picker. The spy below is created
        // after this, so it counts only what the editor writes.
        Shapes(2);
        int asked = 0;
        // The answer comes from this function instead of a dialog, which would wait for a user. It
        // refers to the row's own variables and is replaced in the next row.
        CGeometryPainter::SetResetQuestion([&] {
            ++asked;
            return c.answer;
        });
        QSignalSpy written(m_pPicker.get(), &OrvPositionPicker::valueUpdated);
        Run([&](CGeometryPainter &p) {
            Button("geometry_reset")->click();
            EXPECT_EQ(p.View()->GetNumGeometries(), c.shapesAfter);
            p.accept();
        });
        EXPECT_EQ(asked, 1);
        // A confirmed reset is reported once for the whole list, not once per shape; a refused one
        // is not reported at all.
        EXPECT_EQ(written.count(), c.writes);
        float type = 0;
        m_pPicker->GetGeometry(&type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
        EXPECT_EQ(type, c.answer ? 0.0f : 1.0f);
    }
}

TEST_F(GeometryPainterTest, EditingActionsWriteBackAndCarryOverTheDisplayMode)
{
    Shapes(2);
    QSignalSpy written(m_pPicker.get(), &OrvPositionPicker::valueUpdated);
    Run([&](CGeometryPainter &p) {
        // The controls follow each recomputation's refresh.
        p.View()->SelectGeometry(0);
        // Selecting alone does not enable the buttons, and a click on a disabled button does
        // nothing. Leaving out a refresh would silently skip the edit that follows.
        p.Refresh();
        Button("geometry_invert_selected")->click();
        p.Refresh();
        Button("geometry_duplicate")->click();
        p.Refresh();
        Button("geometry_invert_all")->click();
        p.Refresh();
        EXPECT_EQ(written.count(), 3);
        Button("geometry_select_previous")->click();
        // Duplicating selected the copy in slot 2, so previous leads to slot 1.
        EXPECT_EQ(p.View()->GetSelectedGeometry(), 1u);
        EXPECT_EQ(written.count(), 3); // selecting writes nothing
        p.findChild<QPushButton *>("geometry_display_2")->click();
        EXPECT_EQ(p.DisplayGeometriesMode(), 2u);
        p.accept();
    });
    float types[3] = {};
    // The types start as 1, 1. Inverting slot 0 gives 2, 1; duplicating it gives 2, 1, 2;
    // inverting all gives 1, 2, 1.
    for (unsigned int i = 0; i < 3; ++i)
        m_pPicker->GetGeometry(&types[i], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, i);
    EXPECT_EQ(types[0], 1.0f); // inverted twice
    EXPECT_EQ(types[1], 2.0f);
    EXPECT_EQ(types[2], 1.0f); // the copy of the inverted one, inverted back
    // Reopened: mode kept, shapes reloaded with none selected.
    Run([&](CGeometryPainter &p) {
        // The mode belongs to the painter and survives closing, while the shapes are loaded anew
        // from the picker and come up without a selection.
        EXPECT_EQ(p.DisplayGeometriesMode(), 2u);
        EXPECT_FALSE(p.View()->IsGeometrySelected());
        p.accept();
    });
}

TEST_F(GeometryPainterTest, ShapesShowOnlyWhileThePointerIsOverTheEditor)
{
    Shapes(1);
    Run([&](CGeometryPainter &p) {
        // An open editor does not assume that the pointer is over it; it waits for the enter
        // event.
        EXPECT_FALSE(p.ShowGeometries());
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(p.mapToGlobal(QPoint(10, 10))));
        QCoreApplication::sendEvent(&p, &enter);
        EXPECT_TRUE(p.ShowGeometries());
        // Onto a child: the cursor is still inside the window.
        QCursor::setPos(p.geometry().center());
        // Qt also sends a leave event when the pointer goes from a window onto one of its
        // children, so the event alone does not prove that the pointer is gone. The cursor's
        // position has to decide.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&p, &leave);
        // Not every platform lets a program move the cursor, so the check runs only if the move
        // took effect.
        if (QCursor::pos() == p.geometry().center()) {
            EXPECT_TRUE(p.ShowGeometries());
        }
        QCursor::setPos(p.geometry().bottomRight() + QPoint(50, 50));
        QCoreApplication::sendEvent(&p, &leave);
        EXPECT_FALSE(p.ShowGeometries());
        p.accept();
    });
}

} // namespace
