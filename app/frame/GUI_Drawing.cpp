/*
 * Draws small marks, text and polygons through a QPainter, with text, layout, mouse and pixmap
 * helpers beside them. The shadowed functions pass their shape as a lambda to one template, which
 * calls it with offset (1, 1) and then (0, 0), so the plain arc, circle and cross functions serve
 * both passes. Nothing is kept between calls; painter state changed on the way is restored before
 * returning.
 */
#include "app/frame/GUI_Drawing.h"

#include "helper/helper_math.h"

#include <QtCore/QLineF>
#include <QtCore/QRectF>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPen>
#include <QtGui/QPixmap>
#include <QtGui/QPolygon>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>

namespace GUI {

namespace {

// Draws the shape once moved by (1, 1) with the shadow pen, then in place with
// the painter's own pen; the painter's state is kept round both.
template <typename DrawShape>
void DrawWithShadow(QPainter &painter, int penWidth, DrawShape drawShape)
{
    painter.save();
    const QPen pen = painter.pen();
    QPen shadowPen = pen;
    shadowPen.setColor(QColor::fromRgb(kShadowColor));
    if (penWidth > 0)
        shadowPen.setWidth(penWidth);
    painter.setPen(shadowPen);
    drawShape(QPoint(1, 1));
    painter.setPen(pen);
    drawShape(QPoint(0, 0));
    painter.restore();
}

// Angles in degrees to the painter's sixteenths of a degree.
constexpr int kAngleUnit = 16;

} // namespace

void DrawArc(QPainter &painter, const QPoint &centre, int radius, int startAngle, int spanAngle)
{
    if (radius < 1)
        return;
    // The extra 1 centres the arc on the middle of the centre pixel: centre 10 and radius 5 give 5
    // to 16, whose middle is 10.5.
    const QRectF rect(centre.x() - radius, centre.y() - radius, 2 * radius + 1, 2 * radius + 1);
    painter.drawArc(rect, startAngle * kAngleUnit, spanAngle * kAngleUnit);
}

void DrawShadowedArc(QPainter &painter, const QPoint &centre, int radius, int startAngle, int spanAngle,
                     int penWidth)
{
    DrawWithShadow(painter, penWidth, [&](const QPoint &offset) {
        DrawArc(painter, centre + offset, radius, startAngle, spanAngle);
    });
}

void DrawShadowedArc(QPainter &painter, const QRect &rect, int startAngle, int spanAngle, int penWidth)
{
    DrawWithShadow(painter, penWidth, [&](const QPoint &offset) {
        const QRect moved = rect.translated(offset);
        painter.drawArc(QRectF(moved.left(), moved.top(), moved.width(), moved.height()), startAngle * kAngleUnit,
                        spanAngle * kAngleUnit);
    });
}

void DrawEllipse(QPainter &painter, const QPoint &centre, int radius)
{
    if (radius < 1)
        return;
    // A QRect built from two corners includes both, so centre 10 and radius 5 cover 5 to 15, 11
    // wide as in DrawArc.
    painter.drawEllipse(QRect(QPoint(centre.x() - radius, centre.y() - radius),
                              QPoint(centre.x() + radius, centre.y() + radius)));
}

void DrawShadowedEllipse(QPainter &painter, const QPoint &centre, int radius, int penWidth)
{
    DrawWithShadow(painter, penWidth,
                   [&](const QPoint &offset) { DrawEllipse(painter, centre + offset, radius); });
}

void DrawShadowedText(QPainter &painter, int x, int y, const QString &text)
{
    DrawWithShadow(painter, 0, [&](const QPoint &offset) {
        painter.drawText(QPointF(x + offset.x(), y + offset.y()), text);
    });
}

void DrawShadowedLine(QPainter &painter, const QLine &line, int penWidth)
{
    DrawWithShadow(painter, penWidth, [&](const QPoint &offset) { painter.drawLine(line.translated(offset)); });
}

void DrawCross(QPainter &painter, const QPointF &centre, float size)
{
    const float x = static_cast<float>(Helper::MathRound(static_cast<float>(centre.x())));
    const float y = static_cast<float>(Helper::MathRound(static_cast<float>(centre.y())));
    const float d = size / 2.0f;
    painter.drawLine(QLineF(x - d, y - d, x + d, y + d));
    painter.drawLine(QLineF(x + d, y - d, x - d, y + d));
}

void DrawShadowedCross(QPainter &painter, const QPointF &centre, float size, int penWidth)
{
    DrawWithShadow(painter, penWidth,
                   [&](const QPoint &offset) { DrawCross(painter, centre + QPointF(offset), size); });
}

void DrawRectange(QPainter &painter, const QRect &rect)
{
    // Past this check, a width of 10 from x = 0 is drawn 9 wide, which a one-pixel pen strokes
    // over pixels 0 to 9.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // A stroked rectangle is one pen width larger than its geometry.
    painter.drawRect(QRect(rect.topLeft(), QPoint(rect.right() - 1, rect.bottom() - 1)));
}

void DrawPolygon(QPainter &painter, const QPoint *points, unsigned int count)
{
    if (!points || count == 0)
        return;
    painter.save();
    const QPolygon outline(QList<QPoint>(points, points + count));
    // The body moves one pixel into the shape so that the outline does not
    // hide its first row and column, but no vertex may leave the outline.
    QPolygon body = outline.translated(1, 1);
    // For the square (0, 0), (10, 0), (10, 10), (0, 10) only the first corner moves, to (1, 1);
    // the others would land outside and fall back to their outline points.
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (!outline.containsPoint(body.at(i), Qt::OddEvenFill))
            body[i] = outline.at(i);
    }
    const QPen pen = painter.pen();
    // Fill and stroke are separate passes because they use different points; the fill goes first
    // so that the outline ends up on top.
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(body, Qt::OddEvenFill);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(outline, Qt::OddEvenFill);
    painter.restore();
}

QString SplitString(const QString &text, const QString &marker, int n)
{
    // Tested before n <= 1, so a one-character text survives n = 1.
    if (n >= text.size())
        return text;
    if (n <= 1)
        return QString();
    // An odd n gives the extra character to the end: "abcdefgh" with n = 5 keeps "ab" and "fgh".
    // The marker's length is not counted in n.
    return text.left(n / 2) + marker + text.right(n - n / 2);
}

QString TruncateString(const QString &text, const QString &marker, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    const int available = width - 2 * metrics.averageCharWidth();
    if (available <= 0)
        return QString();
    // Starts at the full length, so a text that fits comes back unchanged. Each step drops one
    // character until the split fits; if even one character on each side of the marker is too
    // wide, n = 1 yields an empty string, which fits.
    for (qsizetype n = text.size(); n >= 0; --n) {
        const QString candidate = SplitString(text, marker, static_cast<int>(n));
        if (metrics.horizontalAdvance(candidate) <= available)
            return candidate;
    }
    return QString();
}

QString CreateMemorySizeString(std::uint64_t bytes)
{
    float size = static_cast<float>(bytes) * (1.0f / 1048576.0f);
    QString unit = QStringLiteral("MB");
    // The limit is 1000 although the divisor is 1024, so 1000 MB turns into about 0.98 GB before
    // rounding.
    if (size >= 1000.0f) {
        size *= 1.0f / 1024.0f;
        unit = QStringLiteral("GB");
    }
    size = Helper::MathRound(size, 1);
    return QStringLiteral("%1 %2").arg(QString::number(static_cast<double>(size), 'g', 6), unit);
}

void AdjustLayout(QGridLayout *layout)
{
    if (layout)
        layout->setSpacing(20);
}

void AdjustLayout(QHBoxLayout *layout)
{
    if (layout)
        layout->setSpacing(20);
}

void AdjustLayout(QVBoxLayout *layout)
{
    if (layout)
        layout->setSpacing(4);
}

int AdjustHeight(int height)
{
    return Helper::MathRound(static_cast<float>(height) * 1.3f);
}

int AdjustWidth(int width)
{
    // The 6 is added after scaling, so it is the same for every width: 100 becomes 136.
    return Helper::MathRound(static_cast<float>(width) * 1.3f) + 6;
}

bool IsActionButton(Qt::MouseButton button)
{
    return button == Qt::LeftButton;
}

bool IsContextButton(Qt::MouseButton button)
{
    return button == Qt::RightButton;
}

bool IsActionButtonPressed(Qt::MouseButtons buttons)
{
    // Still true while other buttons are held as well, unlike the equality test for a single
    // button.
    return buttons.testFlag(Qt::LeftButton);
}

bool IsContextButtonPressed(Qt::MouseButtons buttons)
{
    return buttons.testFlag(Qt::RightButton);
}

bool IsPixmapValid(const QPixmap *pixmap)
{
    return pixmap && !pixmap->isNull();
}

bool IsPixmapValid(const QPixmap &pixmap)
{
    return !pixmap.isNull();
}

QPixmap PixmapFromRgb32(const void *pixels, int width, int height)
{
    if (!pixels || width < 1 || height < 1)
        return QPixmap();
    // Rows lie packed, width * 4 bytes apart, so the buffer must hold width * height * 4 readable
    // bytes during the call.
    const QImage image(static_cast<const uchar *>(pixels), width, height, width * 4, QImage::Format_RGB32);
    return QPixmap::fromImage(image.copy());
}

} // namespace GUI
