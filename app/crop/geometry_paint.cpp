// The overlay of a region shape: its dashed box and dimension lines while it
// is hovered or selected, the centre mark (pulsing while idle) and the size
// handles while it is selected or resized.

#include "app/crop/geometry.h"

#include "app/crop/geometrylabel.h"
#include "app/frame/GUI_Drawing.h"
#include "helper/helper_math.h"

#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <cmath>

namespace {

// The arms of a corner handle, for the top-left corner.
constexpr int kCornerDx[11] = {-1, 7, 9, 9, 7, 3, 3, 1, -1, -3, -3};
// Paired by index with the array above, so both must keep the same length and order. The first
// point is (-1, -3); the arms reach 9 pixels right and down, towards the inside of the box.
constexpr int kCornerDy[11] = {-3, -3, -1, 1, 3, 3, 7, 9, 9, 7, -1};
// The vertical bar of a left or right side handle and the horizontal bar of
// a top or bottom one.
constexpr int kVerticalDx[8] = {-3, -1, 1, 3, 3, 1, -1, -3};
constexpr int kVerticalDy[8] = {-7, -9, -9, -7, 7, 9, 9, 7};
constexpr int kHorizontalDx[8] = {-9, -7, 7, 9, 9, 7, -7, -9};
// This is the vertical bar turned a quarter: 9 pixels either way along x and 3 along y. Both bars
// are symmetric about the handle's position, so DrawSide() needs no mirroring.
constexpr int kHorizontalDy[8] = {-1, -3, -3, -1, 1, 3, 3, 1};

const QColor kPositive(128, 255, 128);
const QColor kNegative(255, 128, 128);
const QColor kHandleFill(160, 160, 160);
const QColor kHandleRim(32, 32, 32);

// A dash length that QPen accepts for any side length.
qreal Dash(int length, int divisor)
{
    // The lower limit keeps the dash above zero for a side of length 0. A side of 640 gives 10
    // with divisor 64 and 20 with divisor 32.
    return std::max(static_cast<qreal>(length) / divisor, 1.0 / 64.0);
}

} // namespace

QColor CGeometry::GetColor() const
{
    if (m_Data.m_uiType == SGeometryData::ePOSITIVE)
        return kPositive;
    if (m_Data.m_uiType == SGeometryData::eNEGATIVE)
        return kNegative;
    return QColor(0, 0, 0);
}

// The range test relies on the order of the state enumerators from eHOVERED to eRESIZING. White
// also serves as the signal to draw: DrawBoundery() and DrawDimension() return on any other
// colour.
QColor CGeometry::GetLineColor() const
{
    return m_uiState >= eHOVERED && m_uiState <= eRESIZING ? QColor(255, 255, 255) : QColor(0, 0, 0);
}

// Outside eIDLE the colours are constant. While idle, fill and rim pulse half a cycle apart: t =
// 500 gives phases 0.25 and 0.75, t = 1500 gives 0.75 and 0.25. At exactly t = 0 the rim phase is
// 0 instead of 0.5. Either output pointer may be null.
void CGeometry::CenterColors(float t, QColor *pRim, QColor *pFill) const
{
    QColor rim(0, 0, 0);
    QColor fill = GetColor();
    if (m_uiState == eIDLE) {
        const float phase = t / 2000.0f;
        fill = Helper::MathCycle(QColor(64, 64, 64), GetColor(), phase);
        float rimPhase = 0.0f;
        if (t != 0.0f) {
            const float shifted = phase + 0.5f;
            rimPhase = shifted - std::floor(shifted);
        }
        rim = Helper::MathCycle(QColor(0, 0, 0), QColor(128, 128, 128), rimPhase);
    }
    if (pRim)
        *pRim = rim;
    if (pFill)
        *pFill = fill;
}

void CGeometry::OnPaint(QPainter &painter) const
{
    if (!IsInUse() || !m_pView->ShowGeometries())
        return;
    // The order is the stacking order: the handles come last and lie over the box, the lines and
    // the centre mark.
    painter.save();
    DrawBoundery(painter);
    DrawDimension(painter);
    DrawCenter(painter);
    DrawSizeControls(painter);
    painter.restore();
}

void CGeometry::DrawBoundery(QPainter &painter) const
{
    const QColor line = GetLineColor();
    if (line != QColor(255, 255, 255))
        return;
    painter.save();
    // White in difference mode inverts what lies below, so the lines stand out on bright and dark
    // pictures alike. A hovered shape gets plain white.
    if (m_uiState != eHOVERED)
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.setBrush(Qt::NoBrush);
    const Helper::SRangedRect<int> d = GetDimension();
    const auto pen = [&](int length) {
        QPen p(line);
        p.setWidth(1);
        // Dash and gap scale with the side, so their number stays about the same at any size: a
        // width of 640 gives dashes of 10 and gaps of 20. Width and height therefore need separate
        // pens.
        p.setDashPattern({Dash(length, 64), Dash(length, 32)});
        return p;
    };
    painter.setPen(pen(d.Width()));
    painter.drawLine(d.Left(), d.Top(), d.Right(), d.Top());
    // Opposite sides are drawn in opposite directions, which makes the dash pattern symmetric
    // about the middle of the box.
    painter.drawLine(d.Right(), d.Bottom(), d.Left(), d.Bottom());
    painter.setPen(pen(d.Height()));
    painter.drawLine(d.Left(), d.Top(), d.Left(), d.Bottom());
    painter.drawLine(d.Right(), d.Bottom(), d.Right(), d.Top());
    painter.restore();
}

void CGeometry::DrawDimension(QPainter &painter) const
{
    const QColor line = GetLineColor();
    if (line != QColor(255, 255, 255))
        return;
    painter.save();
    if (m_uiState != eHOVERED)
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.setBrush(Qt::NoBrush);
    QPen pen(line, 1, Qt::DotLine);
    painter.setPen(pen);
    const Helper::SRangedRect<int> d = GetDimension();
    const QPoint c = GetCenter();
    // Each line starts at the centre, so the dots run outwards from there even when the two halves
    // differ in length.
    painter.drawLine(c, QPoint(d.Left(), c.y()));
    painter.drawLine(c, QPoint(d.Right(), c.y()));
    painter.drawLine(c, QPoint(c.x(), d.Top()));
    painter.drawLine(c, QPoint(c.x(), d.Bottom()));
    painter.restore();
}

void CGeometry::DrawCenter(QPainter &painter) const
{
    QColor rim, fill;
    CenterColors(m_pView->CycleTime(), &rim, &fill);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const QPoint c = GetCenter();
    // The discs are painted from large to small; what the next one leaves uncovered remains
    // visible as a ring.
    painter.setBrush(rim);
    GUI::DrawEllipse(painter, c, 5);
    painter.setBrush(fill);
    GUI::DrawEllipse(painter, c, 4);
    painter.setBrush(fill.lighter(120));
    GUI::DrawEllipse(painter, c, 2);
    painter.restore();
}

void CGeometry::DrawSizeControls(QPainter &painter) const
{
    if (m_uiState != eSELECTED && m_uiState != eRESIZING)
        return;
    m_pSizeControl->Draw(painter);
}

void CSizeHandle::Draw(QPainter &painter) const
{
    if (!m_bVisible)
        return;
    painter.save();
    painter.setBrush(m_bMouseOver ? QColor(255, 255, 255) : kHandleFill);
    painter.setPen(QPen(kHandleRim, 1, Qt::SolidLine));
    // A corner has a horizontal and a vertical bit set; with just one of the two it is a side
    // handle.
    const bool corner = (m_uiAlignment & (eLEFT | eRIGHT)) && (m_uiAlignment & (eTOP | eBOTTOM));
    if (corner)
        DrawCorner(painter);
    else
        DrawSide(painter);
    painter.restore();
}

void CSizeHandle::DrawCorner(QPainter &painter) const
{
    // The table describes the top-left corner; a right handle mirrors x and a bottom handle
    // mirrors y. For a bottom-right handle at (200, 100) the entry (9, -1) becomes (191, 101).
    const int sx = (m_uiAlignment & eRIGHT) ? -1 : 1;
    const int sy = (m_uiAlignment & eBOTTOM) ? -1 : 1;
    QPoint points[11];
    for (int i = 0; i < 11; ++i)
        points[i] = QPoint(m_Pos.x() + sx * kCornerDx[i], m_Pos.y() + sy * kCornerDy[i]);
    GUI::DrawPolygon(painter, points, 11);
}

void CSizeHandle::DrawSide(QPainter &painter) const
{
    const bool vertical = (m_uiAlignment & (eLEFT | eRIGHT)) != 0;
    QPoint points[8];
    for (int i = 0; i < 8; ++i) {
        const int dx = vertical ? kVerticalDx[i] : kHorizontalDx[i];
        const int dy = vertical ? kVerticalDy[i] : kHorizontalDy[i];
        points[i] = QPoint(m_Pos.x() + dx, m_Pos.y() + dy);
    }
    GUI::DrawPolygon(painter, points, 8);
}
