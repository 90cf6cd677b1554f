// The region-shape view: the list operations (cycling the selection, adding,
// duplicating, deleting, inverting, the 32-shape limit), the picker
// exchange, what is handed to the engine in each display mode, and the
// rendering limits (a view of no picture, no pointer without a picture).

#include "tests/app/crop/geometryfixture.h"

#include <QtTest/QSignalSpy>

#include <algorithm>
#include <cstring>

using namespace geometrytest;

namespace {

class GeometryLabelTest : public GeometryViewTest
{
protected:
    // Places n shapes in slots 0 to n - 1, even slots positive and odd ones negative, with centres
    // at x 0.1, 0.3, 0.5 and so on. The distinct centres identify a shape after it has moved to
    // another slot. Up to five fit inside the picture; a sixth would start at 1.1.
    void Fill(unsigned int n)
    {
        for (unsigned int i = 0; i < n; ++i)
            Place(i, i % 2 == 0, 0.1f + 0.2f * float(i), 0.5f, 0.05f, 0.05f);
    }
};

TEST_F(GeometryLabelTest, SelectOtherCyclesThroughTheShapesInUse)
{
    Fill(3);
    struct SCase
    {
        unsigned int selected; // kNone: nothing selected
        bool next;
        unsigned int expected;
    } const cases[] = {
        {2, true, 0}, {0, false, 2}, {1, true, 2}, {1, false, 0},
        {CGeometryLabel::kNone, true, 0}, {CGeometryLabel::kNone, false, 2},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << (c.next ? " next" : " previous"));
        // SelectGeometry(kNone) selects nothing, so the previous row's selection is dropped first.
        // Otherwise the kNone rows would not start from an empty selection.
        m_pView->DeselectGeometries();
        m_pView->SelectGeometry(c.selected);
        m_pView->SelectOther(c.next);
        // With three shapes the cycle closes at both ends: next after 2 is 0, previous before 0 is
        // 2. From no selection, next starts at the lowest shape and previous at the highest.
        EXPECT_EQ(m_pView->GetSelectedGeometry(), c.expected);
    }
    // A free slot and slots beyond 31 select nothing.
    m_pView->DeselectGeometries();
    m_pView->SelectGeometry(3);
    m_pView->SelectGeometry(32);
    m_pView->SelectGeometry(CGeometryLabel::kNone);
    EXPECT_FALSE(m_pView->IsGeometrySelected());
    // Without shapes nothing happens.
    for (unsigned int i = 0; i < 3; ++i)
        m_pView->Geometry(i)->Reset();
    // With no shape left, the search has to end by itself, and kNone stands for "no slot" in the
    // answer as it does in the calls.
    m_pView->SelectOther(true);
    EXPECT_EQ(m_pView->GetHighestUsedGeometry(), CGeometryLabel::kNone);
}

TEST_F(GeometryLabelTest, DeletingShiftsTheLaterShapesDown)
{
    Fill(4);
    // The centres are read before the deletion because the slots stay and the data moves:
    // afterwards the same slot numbers describe other shapes.
    const float cx2 = m_pView->Geometry(2)->GetData().m_fCenterX;
    const float cx3 = m_pView->Geometry(3)->GetData().m_fCenterX;
    m_pView->SelectGeometry(1);
    m_pView->DeleteSelectedGeometry();
    EXPECT_EQ(m_pView->GetNumGeometries(), 3u);
    EXPECT_FLOAT_EQ(m_pView->Geometry(1)->GetData().m_fCenterX, cx2);
    EXPECT_FLOAT_EQ(m_pView->Geometry(2)->GetData().m_fCenterX, cx3);
    // The deleted shape in slot 1 was negative. Positive here proves that the type moved down from
    // slot 2 along with the centre.
    EXPECT_EQ(m_pView->Geometry(1)->GetData().m_uiType, SGeometryData::ePOSITIVE);
    EXPECT_FALSE(m_pView->Geometry(3)->IsInUse());
    // The selection lands on the last shape still in use, not on the one that moved into the freed
    // slot 1.
    EXPECT_EQ(m_pView->GetSelectedGeometry(), 2u);
    // Deleting without a selection does nothing.
    m_pView->DeselectGeometries();
    m_pView->DeleteSelectedGeometry();
    EXPECT_EQ(m_pView->GetNumGeometries(), 3u);
}

TEST_F(GeometryLabelTest, AddDuplicateAndTheThirtyTwoShapeLimit)
{
    QSignalSpy selected(m_pView->Geometry(0), &CGeometry::SigSelectionChanged);
    m_pView->AddGeometry(false);
    EXPECT_EQ(selected.count(), 1);
    const CGeometry *g = m_pView->Geometry(0);
    // A new shape starts in the middle of the picture with radii of a quarter; false makes it type
    // 2, negative.
    EXPECT_EQ(g->GetData().ToRecord(), (SGeometryData::Record{2, 0.25f, 0.25f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f}));
    EXPECT_EQ(g->State(), CGeometry::eSELECTED);

    SGeometryData d = g->GetData();
    d.m_fCenterX = 0.1f;
    d.m_fRadiusX = 0.05f;
    d.m_fSharpness = 0.9f;
    m_pView->SetSelectedData(d);
    m_pView->DuplicateSelectedGeometry();
    const CGeometry *copy = m_pView->Geometry(1);
    // The copy takes over the radius 0.05 and the sharpness 0.9 but not the centre: the original
    // lies at x 0.1, the copy at 0.5.
    EXPECT_EQ(copy->GetData().ToRecord(), (SGeometryData::Record{2, 0.05f, 0.25f, 0.9f, 0.5f, 1.0f, 0.5f, 0.5f}));
    EXPECT_EQ(m_pView->GetSelectedGeometry(), 1u);
    EXPECT_EQ(g->State(), CGeometry::eIDLE);

    // Thirty more shapes fill slots 2 to 31, and the last one added holds the selection.
    // DuplicateSelectedGeometry below therefore has a source and can be stopped only by the
    // missing free slot.
    for (unsigned int i = 2; i < CGeometryLabel::kGeometries; ++i)
        m_pView->AddGeometry(true);
    ASSERT_EQ(m_pView->GetNumGeometries(), 32u);
    EXPECT_FALSE(m_pView->IsGeometryUnused());
    float before[CGeometryLabel::kValues];
    OrvPositionPicker picker(OrvPositionPicker::eGeometry, QStringLiteral("g"), nullptr);
    m_pView->GetGeometries(&picker);
    picker.GetValues(before);
    m_pView->AddGeometry(true);
    m_pView->DuplicateSelectedGeometry();
    m_pView->GetGeometries(&picker);
    float after[CGeometryLabel::kValues];
    picker.GetValues(after);
    // The whole list is compared byte by byte, so a refused add or duplicate may not touch a
    // single value in any slot, free or used.
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(m_pView->GetSelectedGeometry(), 31u);
}

TEST_F(GeometryLabelTest, InvertingKeepsStateAndSelection)
{
    Fill(3);
    m_pView->SelectGeometry(0);
    // The spy is attached after the selection so that its count starts at zero and shows only what
    // inverting sends.
    QSignalSpy selected(m_pView->Geometry(0), &CGeometry::SigSelectionChanged);
    m_pView->InvertSelectedGeometry();
    EXPECT_EQ(m_pView->Geometry(0)->GetData().m_uiType, SGeometryData::eNEGATIVE);
    EXPECT_EQ(m_pView->Geometry(0)->State(), CGeometry::eSELECTED);
    EXPECT_EQ(selected.count(), 0);
    // Slot 0 was inverted by itself just before, so it goes back to positive. Slot 1 turns from
    // negative to positive and slot 2 from positive to negative.
    m_pView->InvertAll();
    EXPECT_EQ(m_pView->Geometry(0)->GetData().m_uiType, SGeometryData::ePOSITIVE);
    EXPECT_EQ(m_pView->Geometry(1)->GetData().m_uiType, SGeometryData::ePOSITIVE);
    EXPECT_EQ(m_pView->Geometry(2)->GetData().m_uiType, SGeometryData::eNEGATIVE);
    m_pView->InvertGeometry(5);  // free
    m_pView->InvertGeometry(40); // beyond the list
    // Inverting a free slot must not bring it into use; there is no opposite of free.
    EXPECT_FALSE(m_pView->Geometry(5)->IsInUse());

    EXPECT_EQ(m_pView->GetSelectedData().m_fCenterX.Get(), m_pView->Geometry(0)->GetData().m_fCenterX.Get());
    m_pView->DeselectGeometries();
    // Without a selection the caller gets a free record of zeros, so it can read the result
    // without asking first but has to check the type before using the values.
    EXPECT_EQ(m_pView->GetSelectedData().m_uiType, SGeometryData::eFREE);
    EXPECT_EQ(m_pView->GetSelectedData().m_fCenterX.Get(), 0.0f);
}

TEST_F(GeometryLabelTest, PickerExchangeLeavesNothingSelected)
{
    Fill(3);
    m_pView->SelectGeometry(2);
    OrvPositionPicker picker(OrvPositionPicker::eGeometry, QStringLiteral("g"), nullptr);
    m_pView->GetGeometries(&picker);
    m_pView->Geometry(1)->Reset();
    // Loading brings slot 1 back, since the picker was filled before the reset. The selection of
    // slot 2 is dropped although that shape returns unchanged.
    m_pView->SetGeometries(&picker);
    EXPECT_EQ(m_pView->GetNumGeometries(), 3u);
    EXPECT_FALSE(m_pView->IsGeometrySelected());
    // Without a picker nothing changes.
    m_pView->SetGeometries(nullptr);
    m_pView->GetGeometries(nullptr);
    EXPECT_EQ(m_pView->GetNumGeometries(), 3u);
}

TEST_F(GeometryLabelTest, RecordsHandedToTheEngineFollowTheDisplayMode)
{
    Fill(3);
    CGeometryPainter &painter = *m_pPainter;
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    // The painter shows its shapes only while the pointer is over it, so without this event the
    // display modes below would have nothing to show.
    QCoreApplication::sendEvent(&painter, &enter);
    ASSERT_TRUE(painter.ShowGeometries());
    // The values lie in one flat array, eight to a slot with the type first, so a slot counts as
    // handed over when the value at i * 8 is not 0.
    const auto used = [this] {
        unsigned int n = 0;
        for (unsigned int i = 0; i < CGeometryLabel::kGeometries; ++i)
            n += m_pView->Values()[i * 8] != 0.0f ? 1u : 0u;
        return n;
    };
    painter.OnDisplayGeometriesChanged(2);
    EXPECT_EQ(used(), 3u);
    EXPECT_EQ(m_pView->Values()[1 * 8], 2.0f);
    painter.OnDisplayGeometriesChanged(1);
    m_pView->SelectGeometry(2);
    Hover(m_pView, m_pView->Geometry(0)->GetCenter());
    // Mode 1 hands over the selected shape 2 and the hovered shape 0. Shape 1 still exists but its
    // type is written as 0, so this array must not be mistaken for the stored list.
    EXPECT_EQ(used(), 2u);
    EXPECT_EQ(m_pView->Values()[1 * 8], 0.0f);
    EXPECT_EQ(m_pView->Values()[0 * 8], 1.0f);
    EXPECT_EQ(m_pView->Values()[2 * 8], 1.0f);
}

TEST_F(GeometryLabelTest, TheSameShapesRenderTheSamePictureEveryTime)
{
    Fill(3);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(m_pPainter.get(), &enter);
    m_pPainter->OnDisplayGeometriesChanged(2);
    const QImage first = m_pView->pixmap().toImage();
    // Two more renderings of unchanged shapes: anything a run left behind in the picture or the
    // working data would add up and make the third image differ from the first.
    m_pView->Update();
    m_pView->Update();
    const QImage third = m_pView->pixmap().toImage();
    EXPECT_EQ(first, third);
    // The mask shows: the picture differs from one without shapes.
    m_pPainter->OnDisplayGeometriesChanged(0);
    EXPECT_NE(m_pView->pixmap().toImage(), first);
}

TEST_F(GeometryLabelTest, NoPictureNoPointerAndTooSmallViews)
{
    struct SCase
    {
        QSize view;
        bool rendered;
    } const cases[] = {{QSize(10, 10), false}, {QSize(11, 200), true}, {QSize(200, 10), false}, {QSize(11, 11), true}};
    // Both sides need at least 11 px. The frame takes 5 px at each edge, so 10 leaves no room for
    // a picture and 11 leaves a single pixel. Each row builds its own painter, so no earlier
    // pixmap can pass for a result.
    for (const SCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.width() << " x " << c.view.height());
        CGeometryPainter painter(nullptr, [this](int *w, int *h) -> unsigned short * {
            *w = kW;
            *h = kH;
            return m_Picture.data();
        });
        CGeometryLabel *view = painter.View();
        view->resize(c.view);
        view->SetWorkingSize(QSize(kW, kH));
        view->Update();
        EXPECT_EQ(!view->pixmap().isNull(), c.rendered);
    }

    // A result of another size than the working size renders nothing.
    CGeometryPainter painter(nullptr, [this](int *w, int *h) -> unsigned short * {
        *w = kW;
        *h = kH;
        return m_Picture.data();
    });
    CGeometryLabel *view = painter.View();
    view->resize(300, 300);
    // The callback reports kH rows while the view expects one fewer. Reading the buffer with the
    // wrong size would shift or overrun the picture, so the result is refused as a whole.
    view->SetWorkingSize(QSize(kW, kH - 1));
    view->Update();
    EXPECT_TRUE(view->pixmap().isNull());

    // Without a picture the pointer reaches no shape, and time stands still.
    view->Geometry(0)->SetDefaults(true);
    QSignalSpy updates(view, &CGeometryLabel::SigUpdate);
    // The middle of the 300 x 300 view, where a default shape's centre would be if there were a
    // picture. The press is refused for want of one, not for missing the shape.
    Hover(view, QPoint(150, 150));
    Mouse(view, QEvent::MouseButtonPress, QPoint(150, 150));
    EXPECT_EQ(view->Geometry(0)->State(), CGeometry::eIDLE);
    EXPECT_EQ(updates.count(), 0);
    view->OnTimer(500.0f);
    EXPECT_EQ(view->CycleTime(), 0.0f);
}

TEST_F(GeometryLabelTest, CycleTimeWrapsAtTwoSeconds)
{
    m_pView->OnTimer(1500.0f);
    EXPECT_FLOAT_EQ(m_pView->CycleTime(), 1500.0f);
    // 1500 + 700 = 2200, less the period of 2000, leaves 200.
    m_pView->OnTimer(700.0f);
    EXPECT_FLOAT_EQ(m_pView->CycleTime(), 200.0f);
    // A negative step wraps as well: 200 - 500 = -300, plus 2000 gives 1700. A plain remainder
    // would keep the minus sign in C++.
    m_pView->OnTimer(-500.0f);
    EXPECT_FLOAT_EQ(m_pView->CycleTime(), 1700.0f);
}

} // namespace
