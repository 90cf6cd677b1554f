/*
 * Computes the drawing rectangles, the relative mouse position and the theme colours for two label
 * bases, one in floating point and one in integers. Both classes pass the colour, border-line and
 * mouse arithmetic to the same file-local helpers; only the rectangle arithmetic is written twice.
 * The border size is the sole state added here, and nothing derived from it is cached, so a new
 * size counts from the next call on.
 */
#include "app/frame/GUI_BaseLabel.h"

#include "app/frame/GUI_Drawing.h"
#include "app/frame/guistyle.h"
#include "helper/helper_math.h"
#include "helper/helper_types.h"

#include <QtGui/QPainter>
#include <QtGui/QPen>

#include <climits>
#include <optional>

namespace GUI {

namespace {

// The theme's colour of a style code, resolved at every call so that a theme
// change shows at the next repaint; none when the theme's value is not a
// hexadecimal RGB number.
std::optional<QColor> ThemeColour(const char *code)
{
    bool ok = false;
    // The theme text is read in base 16, so ff8000 gives red 255, green 128 and blue 0, while a
    // leading # makes the conversion fail and yields no colour.
    const unsigned int rgb = ReplaceStyleSheetCodes(QLatin1String(code)).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgb(static_cast<QRgb>(rgb)); // alpha 255
}

QColor BackgroundOfTheme()
{
    return ThemeColour("STYLE_BACKGROUND").value_or(QColor(Qt::black));
}

void DrawBorderOfTheme(QPainter &painter, const QRect &contents)
{
    painter.save();
    // An empty QRect has its right edge before its left one, so without this test stray lines
    // would be drawn for a label with no room.
    if (contents.right() >= contents.left() && contents.bottom() >= contents.top()) {
        if (const std::optional<QColor> colour = ThemeColour("STYLE_BORDERCOLOR")) {
            painter.setPen(QPen(*colour, 1, Qt::SolidLine));
            painter.drawLine(contents.bottomRight(), contents.bottomLeft());
            painter.drawLine(contents.bottomRight(), contents.topRight());
            painter.drawLine(contents.topLeft(), contents.topRight());
            painter.drawLine(contents.topLeft(), contents.bottomLeft());
        }
    }
    painter.restore();
}

QPointF RelativePosition(const QPoint &pos, float width, float height)
{
    // Both sizes must be above 0, which the callers check first. With a width of 200, x = 50 gives
    // 0.25, x = -5 gives 0 and x = 250 gives 1.
    return QPointF(Helper::MathClamp(static_cast<float>(pos.x()) / width, 0.0f, 1.0f),
                   Helper::MathClamp(static_cast<float>(pos.y()) / height, 0.0f, 1.0f));
}

} // namespace

CBaseLabel::CBaseLabel(QWidget *parent) : QLabel(parent, Qt::WindowFlags())
{
}

void CBaseLabel::SetBorderSize(float size)
{
    m_fBorderSize = Helper::MathMax(size, 0.0f);
}

QRectF CBaseLabel::fContentsRect() const
{
    const QRect contents = contentsRect();
    // QRect's right and bottom are the last pixels inside, hence the + 1: edges 0 and 99 make a
    // width of 100.
    return QRectF(contents.left(), contents.top(), contents.right() - contents.left() + 1,
                  contents.bottom() - contents.top() + 1);
}

QRectF CBaseLabel::fSafeContentsRect() const
{
    const QRectF contents = fContentsRect();
    const double border = m_fBorderSize;
    // The comparison is strict, so a border that uses up the whole width or height gives the empty
    // rectangle. A width of 100 with border 3 leaves x = 3 and width 94.
    if (contents.width() > 2.0 * border && contents.height() > 2.0 * border)
        return QRectF(contents.x() + border, contents.y() + border, contents.width() - 2.0 * border,
                      contents.height() - 2.0 * border);
    return QRectF(0.0, 0.0, 0.0, 0.0);
}

QRectF CBaseLabel::fPixmapRect() const
{
    const QPixmap pixmap = this->pixmap();
    if (!IsPixmapValid(pixmap))
        return QRectF(0.0, 0.0, 0.0, 0.0);
    return QRectF(0.0, 0.0, pixmap.width(), pixmap.height());
}

QPointF CBaseLabel::MousePosToRel(const QPoint &pos) const
{
    const QRectF contents = fContentsRect();
    if (contents.width() <= 0.0 || contents.height() <= 0.0)
        return QPointF(0.0, 0.0);
    return RelativePosition(pos, static_cast<float>(contents.width()), static_cast<float>(contents.height()));
}

QColor CBaseLabel::BackgroundColor() const
{
    return BackgroundOfTheme();
}

void CBaseLabel::DrawBorder(QPainter &painter) const
{
    DrawBorderOfTheme(painter, contentsRect());
}

iCBaseLabel::iCBaseLabel(QWidget *parent) : QLabel(parent, Qt::WindowFlags())
{
}

void iCBaseLabel::iSetBorderSize(int size)
{
    m_iBorderSize = Helper::MathMax(size, 0);
}

QRect iCBaseLabel::iContentsRect() const
{
    return contentsRect();
}

QRect iCBaseLabel::iSafeContentsRect() const
{
    const QRect contents = contentsRect();
    // Twice a border beyond any widget's size must not overflow.
    const int border = Helper::MathMin(m_iBorderSize, INT_MAX / 2);
    if (!Helper::CRect(contents).IsGreater(Helper::CSize(2 * border, 2 * border)))
        return QRect();
    // Both corners are inclusive, so edges 0 and 99 with border 3 become 3 and 96, again 94
    // pixels.
    return QRect(QPoint(contents.left() + border, contents.top() + border),
                 QPoint(contents.right() - border, contents.bottom() - border));
}

QRect iCBaseLabel::iPixmapRect() const
{
    const QPixmap pixmap = this->pixmap();
    if (!IsPixmapValid(pixmap))
        return QRect();
    return QRect(0, 0, pixmap.width(), pixmap.height());
}

QPointF iCBaseLabel::iMousePosToRel(const QPoint &pos) const
{
    const QRect contents = contentsRect();
    if (!Helper::CRect(contents).IsGreater(Helper::CSize(0, 0)))
        return QPointF(0.0, 0.0);
    return RelativePosition(pos, static_cast<float>(contents.width()), static_cast<float>(contents.height()));
}

QColor iCBaseLabel::iBackgroundColor() const
{
    return BackgroundOfTheme();
}

void iCBaseLabel::iDrawBorder(QPainter &painter) const
{
    DrawBorderOfTheme(painter, contentsRect());
}

} // namespace GUI
