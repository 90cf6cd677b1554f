// The painting of a stencil and its circles. It draws through the shadowed
// drawing functions of the program's widgets and is built with the window,
// so that the stencils and their list stay free of widgets.

#include "app/localedit/Stencil.h"

#include "app/frame/GUI_Drawing.h"

#include <QtCore/QLine>
#include <QtGui/QPainter>

#include <algorithm>

namespace {

constexpr int kShadowWidth = 2;

QPoint Rounded(const QPointF &p)
{
    return p.toPoint();
}

} // namespace

void CStencilElement::OnPaint(QPainter &painter) const
{
    painter.save();
    painter.setPen(Pen());
    painter.setBrush(Qt::NoBrush);
    const QPoint centre = Rounded(Pos());
    if (m_pStencil->View()->IsStencilEditEnabled()) {
        const int R = int(Radius());
        if (m_eType == eDESTINATION) {
            GUI::DrawShadowedEllipse(painter, centre, R, kShadowWidth);
        } else {
            for (int k = 0; k < 8; ++k)
                GUI::DrawShadowedArc(painter, centre, R, -11 + 45 * k, 22, kShadowWidth);
            if (!m_pStencil->GetData().bFindBestMatch) {
                // Placed by hand or without a match: strokes from the corners.
                for (const QPoint corner : {QPoint(-R, -R), QPoint(R, -R), QPoint(-R, R), QPoint(R, R)})
                    GUI::DrawShadowedLine(painter, QLine(centre + corner, centre + corner / 2), kShadowWidth);
            }
        }
    } else {
        GUI::DrawShadowedCross(painter, QPointF(centre), fCROSS_SIZE, kShadowWidth);
    }
    painter.restore();
}

void CStencil::OnPaint(QPainter &painter) const
{
    if (!m_bValid)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF src = SrcPos();
    const QPointF dst = DstPos();
    QLineF line(src, dst);
    if (m_pLabel->IsStencilEditEnabled()) {
        const double R = Radius();
        const double length = line.length();
        if (length > 0.0) {
            const QPointF unit = (dst - src) / length;
            const QPointF start = src + unit * R;
            line = QLineF(start, start + unit * std::max(0.0, length - 2.0 * R));
        }
    }
    if (m_pLabel->ShowSources() || IsMouseOver() || IsSelected()) {
        painter.setPen(LinePen());
        GUI::DrawShadowedLine(painter, line.toLine(), kShadowWidth);
        m_pElements[1]->OnPaint(painter);
    }
    m_pElements[0]->OnPaint(painter);
    painter.restore();
}
