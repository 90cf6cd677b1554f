#pragma once
// Bases of the views that draw a picture into a label and map the mouse onto
// it. They give the rectangles to draw into, the relative mouse position and
// the theme's background and border; the derived views do their own painting,
// zoom and mouse handling.
//
// The rectangles are computed afresh from the label's contents rectangle at
// every call, so they follow every resize. The border size only shrinks the
// safe contents rectangle, into which the views draw their picture so that it
// does not cover the border.

#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtWidgets/QLabel>

class QPainter;

namespace GUI {

// Floating-point geometry.
class CBaseLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CBaseLabel(QWidget *parent = nullptr);

    // Negative sizes are stored as 0.
    void SetBorderSize(float size);

    QRectF fContentsRect() const;
    // The contents less the border on every side; (0, 0, 0, 0) when the border
    // leaves no room.
    QRectF fSafeContentsRect() const;
    // (0, 0, width, height) of the label's pixmap; (0, 0, 0, 0) without one.
    QRectF fPixmapRect() const;
    // The position divided by the contents size, clamped to 0..1. The position
    // is not moved by the contents' origin.
    QPointF MousePosToRel(const QPoint &pos) const;

    // The theme's background colour; black when the theme gives none.
    QColor BackgroundColor() const;
    // A one-pixel line in the theme's border colour on the inclusive edges of
    // the contents rectangle; nothing when the theme gives no border colour.
    void DrawBorder(QPainter &painter) const;

private:
    float m_fBorderSize = 0.0f;
};

// Integer geometry.
class iCBaseLabel : public QLabel
{
    Q_OBJECT

public:
    explicit iCBaseLabel(QWidget *parent = nullptr);

    // Negative sizes are stored as 0.
    void iSetBorderSize(int size);

    QRect iContentsRect() const;
    // The contents less the border on every side; QRect() when the border
    // leaves no room.
    QRect iSafeContentsRect() const;
    // (0, 0)-(width - 1, height - 1) of the label's pixmap; QRect() without one.
    QRect iPixmapRect() const;
    QPointF iMousePosToRel(const QPoint &pos) const;

    QColor iBackgroundColor() const;
    void iDrawBorder(QPainter &painter) const;

private:
    int m_iBorderSize = 0;
};

} // namespace GUI
