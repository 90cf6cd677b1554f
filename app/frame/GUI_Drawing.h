#pragma once
// Painter, text, layout and mouse helpers shared by the application's windows.
//
// The drawing helpers draw with the painter's current pen and brush. The
// shadowed ones first draw the shape in the shadow colour one pixel right and
// one pixel down, then the shape itself, so that marks stay readable on light
// and dark pictures alike; they leave the painter as they found it.

#include <QtCore/QLine>
#include <QtCore/QPoint>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/Qt>
#include <QtGui/QColor>

#include <cstdint>

class QFont;
class QGridLayout;
class QHBoxLayout;
class QPainter;
class QPixmap;
class QVBoxLayout;

namespace GUI {

// Colour of the shadows of the shadowed drawing helpers.
inline constexpr QRgb kShadowColor = 0x2E2E2E;

// Arc of the circle round the centre; angles in degrees. Nothing for a radius
// below 1.
void DrawArc(QPainter &painter, const QPoint &centre, int radius, int startAngle, int spanAngle);
// A pen width above 0 applies to the shadow only; the shape keeps the pen's.
void DrawShadowedArc(QPainter &painter, const QPoint &centre, int radius, int startAngle, int spanAngle,
                     int penWidth);
void DrawShadowedArc(QPainter &painter, const QRect &rect, int startAngle, int spanAngle, int penWidth);
// Circle round the centre; nothing for a radius below 1.
void DrawEllipse(QPainter &painter, const QPoint &centre, int radius);
void DrawShadowedEllipse(QPainter &painter, const QPoint &centre, int radius, int penWidth);
// (x, y) is the start of the text's base line.
void DrawShadowedText(QPainter &painter, int x, int y, const QString &text);
void DrawShadowedLine(QPainter &painter, const QLine &line, int penWidth);
// An X of the given size round the centre, rounded to whole pixels.
void DrawCross(QPainter &painter, const QPointF &centre, float size);
void DrawShadowedCross(QPainter &painter, const QPointF &centre, float size, int penWidth);
// The outline on the rectangle's own border pixels; nothing for an empty
// rectangle.
void DrawRectange(QPainter &painter, const QRect &rect);
// The polygon filled with the brush and outlined with the pen. The body is
// shifted one pixel into the shape where that keeps it inside the outline.
void DrawPolygon(QPainter &painter, const QPoint *points, unsigned int count);

// The first n / 2 and the last n - n / 2 characters of the text round the
// marker; the text itself when it has at most n characters; empty for n <= 1.
QString SplitString(const QString &text, const QString &marker, int n);
// The longest split of the text that fits into the width in the font, with a
// margin of one average character on either side.
QString TruncateString(const QString &text, const QString &marker, const QFont &font, int width);
// "512 MB", "1.5 GB": the size in MB below 1000 MB, in GB above.
QString CreateMemorySizeString(std::uint64_t bytes);

// The application's spacing of layouts and its allowance for text sizes.
void AdjustLayout(QGridLayout *layout);
void AdjustLayout(QHBoxLayout *layout);
void AdjustLayout(QVBoxLayout *layout);
int AdjustHeight(int height);
int AdjustWidth(int width);

// The left button acts, the right button asks for the context.
bool IsActionButton(Qt::MouseButton button);
bool IsContextButton(Qt::MouseButton button);
bool IsActionButtonPressed(Qt::MouseButtons buttons);
bool IsContextButtonPressed(Qt::MouseButtons buttons);

// Set and not null.
bool IsPixmapValid(const QPixmap *pixmap);
bool IsPixmapValid(const QPixmap &pixmap);

// A pixmap with its own copy of width x height opaque 0xFFRRGGBB words (the
// engine's display buffers). A raster pixmap made from an RGB32 image over
// foreign memory goes on reading that memory, which the next picture
// overwrites or a growing buffer frees. Null for an empty area.
QPixmap PixmapFromRgb32(const void *pixels, int width, int height);

} // namespace GUI
