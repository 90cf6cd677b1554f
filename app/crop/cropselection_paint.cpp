// Drawing of the crop frame: outline, help lines, golden spiral, centre mark
// and handles.

#include "app/crop/croplabel.h"
#include "app/crop/cropselection.h"
#include "app/crop/cropsettings.h"
#include "app/frame/GUI_Drawing.h"
#include "helper/helper_math.h"

#include "engine/core/MP_calc_settings.h"

#include <QtGui/QPainter>

using Helper::MathClamp;
using Helper::MathRound;

namespace {

const QColor s_HelpLineColor(0xC0, 0xC0, 0xC0);
const QColor s_FrameLineColor(0xA0, 0xA0, 0xA4);

} // namespace

void CCropSelection::OnPaint(QPainter &painter)
{
    if (m_rcFrame.IsEmpty())
        return;
    // fromRgba reads the alpha from the top byte, so that byte is set to opaque whatever the
    // returned colour holds there.
    const QRgb line = static_cast<QRgb>(MP_UI_GetLineColor(1)) | 0xFF000000u;
    painter.setPen(QPen(QColor::fromRgba(line), 1, Qt::DashDotLine));
    painter.setBrush(Qt::NoBrush);
    const int l = m_rcSelection.Left(), t = m_rcSelection.Top();
    const int r = m_rcSelection.Right(), b = m_rcSelection.Bottom();
    painter.drawLine(l, t, r, t);
    painter.drawLine(l, t, l, b);
    painter.drawLine(r, b, r, t);
    painter.drawLine(r, b, l, b);
    DrawHelper(painter);
    // During a drag, a move by the centre included, the handles are left out and do not cover the
    // picture.
    if (!IsHandleActive())
        for (const CCropHandle *h : m_pHandles)
            h->OnPaint(painter);
}

void CCropSelection::DrawHelper(QPainter &painter)
{
    const SCropData &data = CropData();
    if (data.m_bShowCenter)
        DrawCenter(painter, data);
    if (data.m_iHelperType == 1)
        DrawHelpLines(painter, data);
    else if (data.m_iHelperType == 2)
        DrawHelpSpiral(painter, data);
}

void CCropSelection::DrawCenter(QPainter &painter, const SCropData &data) const
{
    const int l = m_rcSelection.Left(), t = m_rcSelection.Top();
    const int r = m_rcSelection.Right(), b = m_rcSelection.Bottom();
    // The middle is rounded half up: edges at 10 and 21 give 15.5 and so 16.
    const QPoint c(static_cast<int>(std::floor((l + r) / 2.0 + 0.5)), static_cast<int>(std::floor((t + b) / 2.0 + 0.5)));
    const int m = std::min(std::abs(b - t), std::abs(r - l));
    // Together with help lines or a spiral the mark needs a shorter side above 95 pixels; without
    // a helper it is drawn at any size.
    if (data.m_iHelperType != 0 && m <= 95)
        return;
    painter.setPen(QPen(s_HelpLineColor, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    GUI::DrawShadowedEllipse(painter, c, 6, 2);
}

void CCropSelection::DrawHelpLines(QPainter &painter, const SCropData &data) const
{
    if (data.m_fHelperRatio <= 0.0f)
        return;
    // The two lines of each axis sit at the ratio and at its complement, both held between a tenth
    // and nine tenths. A ratio of 0.618 on a width of 300 gives offsets of 185 and 115; at 0.5 the
    // two lines fall together.
    const float a = MathClamp(data.m_fHelperRatio, 0.1f, 0.9f);
    const float b = MathClamp(1.0f - data.m_fHelperRatio, 0.1f, 0.9f);
    const int l = m_rcSelection.Left(), t = m_rcSelection.Top();
    const int r = m_rcSelection.Right(), bo = m_rcSelection.Bottom();
    const float w = static_cast<float>(std::max(r - l, 0));
    const float h = static_cast<float>(std::max(bo - t, 0));
    const int x1 = l + MathRound(a * w), x2 = l + MathRound(b * w);
    const int y1 = t + MathRound(a * h), y2 = t + MathRound(b * h);
    painter.setPen(QPen(s_HelpLineColor, 1, Qt::DashLine));
    GUI::DrawShadowedLine(painter, QLine(x1, t, x1, bo), -1);
    GUI::DrawShadowedLine(painter, QLine(x2, t, x2, bo), -1);
    GUI::DrawShadowedLine(painter, QLine(l, y1, r, y1), -1);
    GUI::DrawShadowedLine(painter, QLine(l, y2, r, y2), -1);
}

void CCropSelection::DrawHelpSpiral(QPainter &painter, const SCropData &data)
{
    const int w = m_rcSelection.Width();
    const int h = m_rcSelection.Height();
    if (w < 1 || h < 1)
        return;
    // A wide selection starts with an upright cut (0), a tall one with a level cut (1). From start
    // 0, a ratio of 0.97 keeps 0 and 0.94 changes to 1; after that only a ratio above 1.05 changes
    // back.
    const float r = static_cast<float>(w) / static_cast<float>(h);
    // A ratio near 1 keeps the start it had, so the spiral does not flip back
    // and forth while the selection is dragged through the square.
    if (m_iSpiralStart == 0)
        m_iSpiralStart = r < 1.0f - fSPIRAL_FLIP_MARGIN ? 1 : 0;
    else if (m_iSpiralStart == 1)
        m_iSpiralStart = r <= 1.0f + fSPIRAL_FLIP_MARGIN ? 1 : 0;
    else
        m_iSpiralStart = r < 1.0f ? 1 : 0;
    // DrawSegmentFrame skips the lines noted here, so lists kept from the last paint would leave
    // the new one without its frames.
    m_vecLinesX.clear();
    m_vecLinesY.clear();
    DrawSpiralSegment(m_iSpiralStart, painter, m_rcSelection, data, 0);
}

// Cuts at a column that belongs to both parts, so neighbouring frames share one line. For rc from
// 0 to 100 and a share of 0.382, x is 38: the first part is 0 to 38 and the second 38 to 100.
QRect CCropSelection::GetVerticalPortion(const QRect &rc, float fShare, bool bFirst) const
{
    const int x = MathClamp(rc.left() + MathRound(static_cast<float>(std::max(rc.right() - rc.left(), 0)) * fShare),
                            rc.left(), rc.right());
    return bFirst ? QRect(QPoint(rc.left(), rc.top()), QPoint(x, rc.bottom()))
                  : QRect(QPoint(x, rc.top()), QPoint(rc.right(), rc.bottom()));
}

QRect CCropSelection::GetHorizontalPortion(const QRect &rc, float fShare, bool bFirst) const
{
    const int y = MathClamp(rc.top() + MathRound(static_cast<float>(std::max(rc.bottom() - rc.top(), 0)) * fShare),
                            rc.top(), rc.bottom());
    return bFirst ? QRect(QPoint(rc.left(), rc.top()), QPoint(rc.right(), y))
                  : QRect(QPoint(rc.left(), y), QPoint(rc.right(), rc.bottom()));
}

// Cuts rc into a, which gets an arc, and b, which is cut again in the next direction. Without
// flips a lies at the left, top, right and bottom for iDir 0 to 3, so the pieces wind inwards. It
// ends when a side falls below the minimum, or after 32 levels.
void CCropSelection::DrawSpiralSegment(int iDir, QPainter &painter, const QRect &rc, const SCropData &data,
                                       unsigned int uiDepth)
{
    if (rc.left() > rc.right() || rc.top() > rc.bottom() || data.m_fHelperRatio <= 0.0f || uiDepth > 31)
        return;
    if (static_cast<float>(std::min(rc.right() + 1 - rc.left(), rc.bottom() + 1 - rc.top())) < fSPIRAL_SEGMENT_MIN)
        return;
    const float t1 = MathClamp(data.m_fHelperRatio, 0.1f, 0.9f);
    const float t2 = MathClamp(1.0f - data.m_fHelperRatio, 0.1f, 0.9f);
    const bool flip = (iDir == 0 || iDir == 2) ? data.m_bHelperFlipX : data.m_bHelperFlipY;
    QRect a, b;
    switch (iDir) {
    case 0:
        // A flip gives the mirror image of the cut. With a helper ratio of 0.382 and rc from 0 to
        // 100, t2 is 0.618, so a is 0 to 62 and b 62 to 100; flipped, a is 38 to 100 and b 0 to
        // 38.
        a = flip ? GetVerticalPortion(rc, t1, false) : GetVerticalPortion(rc, t2, true);
        b = flip ? GetVerticalPortion(rc, t1, true) : GetVerticalPortion(rc, t2, false);
        break;
    case 1:
        a = flip ? GetHorizontalPortion(rc, t1, false) : GetHorizontalPortion(rc, t2, true);
        b = flip ? GetHorizontalPortion(rc, t1, true) : GetHorizontalPortion(rc, t2, false);
        break;
    case 2:
        a = flip ? GetVerticalPortion(rc, t2, true) : GetVerticalPortion(rc, t1, false);
        b = flip ? GetVerticalPortion(rc, t2, false) : GetVerticalPortion(rc, t1, true);
        break;
    default:
        a = flip ? GetHorizontalPortion(rc, t2, true) : GetHorizontalPortion(rc, t1, false);
        b = flip ? GetHorizontalPortion(rc, t2, false) : GetHorizontalPortion(rc, t1, true);
        break;
    }
    const bool fx = data.m_bHelperFlipX, fy = data.m_bHelperFlipY;
    // f turns the arc's quadrant to match the flips. With X alone, direction 0 becomes 1 and 1
    // becomes 0; with Y alone, direction 0 gives -1, which loops to 3. Both flips together make
    // half a turn.
    int f = 0;
    if (fx && fy)
        f = 2;
    else if (iDir == 0 || iDir == 2)
        f = fx ? 1 : fy ? -1 : 0;
    else
        f = fy ? 1 : fx ? -1 : 0;
    if (a.left() > a.right() || a.top() > a.bottom())
        return;
    if (data.m_bHelperSpiralFrames) {
        DrawSegmentFrame(painter, b);
        DrawSegmentFrame(painter, a);
    }
    DrawSpiralArc(painter, a, Helper::MathLoop(iDir + f, 0, 3));
    DrawSpiralSegment(Helper::MathLoop(iDir + 1, 0, 3), painter, b, data, uiDepth + 1);
}

// rc holds one quarter of an ellipse about twice its size: quadrant 0 is the upper left, 1 the
// upper right, 2 the lower right and 3 the lower left. s_Dx and s_Dy shift the ellipse to put that
// quarter on rc, and s_K picks the matching start angle. For rc.left() 10, w 10 and quadrant 0 the
// ellipse spans 10 to 28.
void CCropSelection::DrawSpiralArc(QPainter &painter, const QRect &rc, int iQuadrant) const
{
    const int w = rc.right() + 1 - rc.left();
    const int h = rc.bottom() + 1 - rc.top();
    static const int s_Dx[4] = {0, -1, -1, 0};
    static const int s_Dy[4] = {0, 0, -1, -1};
    static const int s_K[4] = {1, 0, 3, 2};
    const int q = MathClamp(iQuadrant, 0, 3);
    const QPoint tl(rc.left() + s_Dx[q] * w, rc.top() + s_Dy[q] * h);
    const QRect ellipse(tl, QPoint(tl.x() + 2 * w - 2, tl.y() + 2 * h - 2));
    painter.setPen(QPen(s_HelpLineColor, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    GUI::DrawShadowedArc(painter, ellipse, s_K[q] * 90, 90, -1);
}

void CCropSelection::DrawSegmentFrame(QPainter &painter, const QRect &rc)
{
    painter.setPen(QPen(s_FrameLineColor, 1, Qt::DotLine));
    // The two parts of a cut share an edge, and a second dotted line over the first could fill its
    // gaps. Lines are told apart by their coordinate alone.
    const auto once = [](QVector<int> &list, int v) {
        if (list.contains(v))
            return false;
        list.append(v);
        return true;
    };
    if (once(m_vecLinesY, rc.top()))
        painter.drawLine(rc.left(), rc.top(), rc.right(), rc.top());
    if (once(m_vecLinesX, rc.right()))
        painter.drawLine(rc.right(), rc.top(), rc.right(), rc.bottom());
    if (once(m_vecLinesY, rc.bottom()))
        painter.drawLine(rc.right(), rc.bottom(), rc.left(), rc.bottom());
    if (once(m_vecLinesX, rc.left()))
        painter.drawLine(rc.left(), rc.bottom(), rc.left(), rc.top());
}

// ---------------------------------------------------------------------------

void CCropHandle::OnPaint(QPainter &painter) const
{
    if (!m_bEnabled || m_uiAlignment == eCENTER)
        return;
    if (m_bHit) {
        painter.setPen(QPen(QColor(64, 64, 64), 1, Qt::SolidLine));
        painter.setBrush(QBrush(QColor(255, 255, 255), Qt::SolidPattern));
    } else {
        painter.setPen(QPen(QColor(32, 32, 32), 1, Qt::SolidLine));
        painter.setBrush(QBrush(QColor(160, 160, 160), Qt::SolidPattern));
    }
    switch (m_uiAlignment) {
    case eLEFT | eTOP:
        DrawCorner(painter, 1, 1);
        break;
    case eTOP | eRIGHT:
        DrawCorner(painter, -1, 1);
        break;
    case eRIGHT | eBOTTOM:
        DrawCorner(painter, -1, -1);
        break;
    case eLEFT | eBOTTOM:
        DrawCorner(painter, 1, -1);
        break;
    case eLEFT:
    case eRIGHT:
        DrawSide(painter, false);
        break;
    case eTOP:
    case eBOTTOM:
        DrawSide(painter, true);
        break;
    default:
        break;
    }
}

// The points form an L for the top-left corner with both arms running into the selection; sx and
// sy mirror it for the other corners. With s 4 and L 12 it spans -4 to 12 on both axes, and its
// inner corner is at (4, 4).
void CCropHandle::DrawCorner(QPainter &painter, int sx, int sy) const
{
    const int s = m_pSelection->HandleSize();
    const int L = m_pSelection->HandleSizeLarge();
    const int X[11] = {-(s - 2), L - 2, L, L, L - 2, s, s, s - 2, -(s - 2), -s, -s};
    const int Y[11] = {-s, -s, -(s - 2), s - 2, s, s, L - 2, L, L, L - 2, -(s - 2)};
    QPoint points[11];
    for (int i = 0; i < 11; ++i)
        points[i] = m_Pos + QPoint(sx * X[i], sy * Y[i]);
    GUI::DrawPolygon(painter, points, 11);
}

// With s 4 and L 12 the bar is 24 long and 8 thick, centred on m_Pos, so half of its thickness
// lies outside the selection.
void CCropHandle::DrawSide(QPainter &painter, bool bHorizontal) const
{
    const int s = m_pSelection->HandleSize();
    const int L = m_pSelection->HandleSizeLarge();
    // A bar 2 x L long and 2 x s thick with 2-pixel chamfers, lying or upright.
    const int HX[8] = {-L, -(L - 2), L - 2, L, L, L - 2, -(L - 2), -L};
    const int HY[8] = {-(s - 2), -s, -s, -(s - 2), s - 2, s, s, s - 2};
    const int VX[8] = {-s, -(s - 2), s - 2, s, s, s - 2, -(s - 2), -s};
    const int VY[8] = {-(L - 2), -L, -L, -(L - 2), L - 2, L, L, L - 2};
    QPoint points[8];
    for (int i = 0; i < 8; ++i)
        points[i] = m_Pos + (bHorizontal ? QPoint(HX[i], HY[i]) : QPoint(VX[i], VY[i]));
    GUI::DrawPolygon(painter, points, 8);
}
