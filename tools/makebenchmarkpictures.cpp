// Draws the pictures of the benchmark window: the benchmark picture
// "Benchmark1.png" (five 512 x 512 scenes side by side, 2560 x 512), the
// tachometer's dial "Tacho.png" (63 x 63) and the rating stars
// "Star000.png" to "Star100.png" (empty, a quarter, a half, three quarters and
// a full star). The build runs this tool and compiles the pictures into the
// program, so they are never kept in the repository.
//
// The measured operators sharpen, lift haze and contrast, so every scene
// carries fine detail, hard edges and smooth gradients. No text is drawn:
// the pictures must not depend on the fonts of the build machine, and the
// noise comes from a fixed-seed generator, so every build draws the same
// pixels.
//
// Usage: acutix-makebenchmarkpictures OUTPUT_FOLDER

#include "tools/toolarguments.h"
#include <QtCore/QDir>
#include <QtCore/QtMath>
#include <QtGui/QConicalGradient>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace
{
constexpr int kScene = 512;
constexpr int kScenes = 5;
constexpr int kDial = 63;
constexpr int kStar = 20;

// A small linear congruential generator: the same numbers on every machine.
class CNoise
{
public:
    explicit CNoise(uint32_t seed) : m_uState(seed) {}
    double Next()
    {
        m_uState = m_uState * 1664525u + 1013904223u;
        return static_cast<double>(m_uState >> 8) / static_cast<double>(1u << 24);
    }
    double In(double low, double high) { return low + (high - low) * Next(); }

private:
    uint32_t m_uState;
};

// Adds a little grain to a region, as a camera's sensor would.
void AddGrain(QImage& image, const QRect& area, int strength, uint32_t seed)
{
    CNoise noise(seed);
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            const int d = static_cast<int>(noise.In(-strength, strength));
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255), qBound(0, qBlue(c) + d, 255));
        }
    }
}

// Scene 1, blur and shake: a test chart of a spoke target, a zone plate, line
// gratings of one to four pixels and checkerboards.
void DrawChart(QPainter& painter, QImage& image, int left)
{
    QLinearGradient background(left, 0, left + kScene, kScene);
    background.setColorAt(0.0, QColor(210, 210, 204));
    background.setColorAt(1.0, QColor(120, 124, 130));
    painter.fillRect(QRect(left, 0, kScene, kScene), background);

    // Spoke target: 36 black wedges.
    const QPointF star(left + 128, 128);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 250, 250));
    painter.drawEllipse(star, 112, 112);
    painter.setBrush(QColor(16, 16, 16));
    for (int i = 0; i < 36; ++i) {
        const double a0 = 2.0 * M_PI * i / 36.0;
        const double a1 = a0 + M_PI / 36.0;
        QPainterPath wedge;
        wedge.moveTo(star);
        wedge.lineTo(star + QPointF(std::cos(a0), std::sin(a0)) * 110.0);
        wedge.lineTo(star + QPointF(std::cos(a1), std::sin(a1)) * 110.0);
        wedge.closeSubpath();
        painter.drawPath(wedge);
    }

    // Zone plate: rings that grow finer outwards, computed per pixel.
    painter.end();
    for (int y = 16; y < 240; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = left + 272; x < left + 496; ++x) {
            const double dx = x - (left + 384), dy = y - 128;
            const double r2 = dx * dx + dy * dy;
            if (r2 > 110.0 * 110.0)
                continue;
            const int v = static_cast<int>(127.5 + 127.5 * std::cos(r2 * M_PI / 220.0));
            line[x] = qRgb(v, v, v);
        }
    }
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Gratings of 1, 2, 3 and 4 pixels, horizontal and vertical.
    for (int w = 1; w <= 4; ++w) {
        const int x0 = left + 16 + (w - 1) * 60;
        for (int x = 0; x < 48; x += 2 * w)
            painter.fillRect(QRect(x0 + x, 260, w, 100), QColor(20, 20, 20));
        for (int y = 0; y < 100; y += 2 * w)
            painter.fillRect(QRect(x0, 380 + y, 48, w), QColor(20, 20, 20));
    }

    // Checkerboards of 2, 4 and 8 pixels.
    for (int i = 0; i < 3; ++i) {
        const int cell = 2 << i;
        const int x0 = left + 264 + i * 82;
        for (int y = 0; y < 72; y += cell)
            for (int x = 0; x < 72; x += cell)
                painter.fillRect(QRect(x0 + x, 264 + y, cell, cell),
                                 ((x / cell + y / cell) % 2) ? QColor(240, 240, 236) : QColor(30, 30, 34));
    }

    // Grey steps and colour patches.
    for (int i = 0; i < 12; ++i) {
        const int v = 10 + i * 22;
        painter.fillRect(QRect(left + 264 + i * 20, 352, 20, 40), QColor(v, v, v));
    }
    const QColor patches[] = {QColor(200, 30, 30), QColor(30, 170, 40), QColor(30, 60, 200),
                              QColor(230, 200, 30), QColor(200, 40, 180), QColor(30, 190, 200)};
    for (int i = 0; i < 6; ++i)
        painter.fillRect(QRect(left + 264 + i * 40, 404, 36, 36), patches[i]);

    // Fine slanted lines, the hardest case for a sharpener.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(10, 10, 10), 0.8));
    for (int i = 0; i < 24; ++i)
        painter.drawLine(QPointF(left + 264 + i * 10, 452), QPointF(left + 300 + i * 10, 500));
}

// Scene 2, haze: a sky, a sun and mountain ridges that fade into the haze,
// trees and grass in front.
void DrawLandscape(QPainter& painter, QImage& image, int left)
{
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0.0, QColor(120, 160, 205));
    sky.setColorAt(1.0, QColor(222, 226, 228));
    painter.fillRect(QRect(left, 0, kScene, 300), sky);

    QRadialGradient sun(QPointF(left + 380, 90), 60);
    sun.setColorAt(0.0, QColor(255, 250, 230));
    sun.setColorAt(0.35, QColor(255, 240, 200));
    sun.setColorAt(1.0, QColor(255, 240, 200, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sun);
    painter.drawEllipse(QPointF(left + 380, 90), 60, 60);

    const QColor haze(214, 218, 222);
    const QColor rock[] = {QColor(96, 110, 130), QColor(80, 96, 100), QColor(70, 88, 70), QColor(52, 70, 40)};
    for (int ridge = 0; ridge < 4; ++ridge) {
        const double base = 190.0 + ridge * 55.0;
        const double mix = 0.65 - ridge * 0.2; // far ridges lie deep in the haze
        QPainterPath path;
        path.moveTo(left, kScene);
        for (int x = 0; x <= kScene; x += 2) {
            const double y = base - 40.0 * std::sin(x * 0.011 + ridge * 1.7) - 18.0 * std::sin(x * 0.043 + ridge)
                             - 6.0 * std::sin(x * 0.19 + 2.0 * ridge);
            path.lineTo(left + x, y);
        }
        path.lineTo(left + kScene, kScene);
        path.closeSubpath();
        const QColor& c = rock[ridge];
        painter.setBrush(QColor(static_cast<int>(c.red() * (1 - mix) + haze.red() * mix),
                                static_cast<int>(c.green() * (1 - mix) + haze.green() * mix),
                                static_cast<int>(c.blue() * (1 - mix) + haze.blue() * mix)));
        painter.drawPath(path);
    }

    // Trees: dark triangles with a trunk.
    CNoise noise(7);
    for (int i = 0; i < 40; ++i) {
        const double x = left + noise.In(4, kScene - 4);
        const double y = noise.In(400, 470);
        const double h = noise.In(18, 46);
        QPolygonF tree;
        tree << QPointF(x, y - h) << QPointF(x - h * 0.28, y) << QPointF(x + h * 0.28, y);
        painter.setBrush(QColor(28, static_cast<int>(noise.In(50, 80)), 30));
        painter.drawPolygon(tree);
        painter.fillRect(QRectF(x - 1, y, 2, 5), QColor(60, 40, 20));
    }
    // Grass: thin blades.
    painter.setPen(QPen(QColor(90, 120, 50), 1.0));
    for (int i = 0; i < 900; ++i) {
        const double x = left + noise.In(0, kScene);
        const double y = noise.In(470, kScene);
        painter.drawLine(QPointF(x, y), QPointF(x + noise.In(-3, 3), y - noise.In(4, 12)));
    }
    painter.end();
    AddGrain(image, QRect(left, 0, kScene, kScene), 3, 11);
    painter.begin(&image);
}

// Scene 3, brilliance: a colour wheel, rainbow bands, overlapping translucent
// discs and a dull, low-contrast corner for the equalisation.
void DrawColours(QPainter& painter, QImage& image, int left)
{
    painter.fillRect(QRect(left, 0, kScene, kScene), QColor(40, 40, 46));

    QLinearGradient rainbow(left, 0, left + kScene, 0);
    const QColor bands[] = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, Qt::magenta, Qt::red};
    for (int i = 0; i < 7; ++i)
        rainbow.setColorAt(i / 6.0, bands[i]);
    painter.fillRect(QRect(left, 0, kScene, 48), rainbow);
    QLinearGradient dark(0, 48, 0, 96);
    dark.setColorAt(0.0, QColor(0, 0, 0, 0));
    dark.setColorAt(1.0, QColor(0, 0, 0, 255));
    painter.fillRect(QRect(left, 48, kScene, 48), rainbow);
    painter.fillRect(QRect(left, 48, kScene, 48), dark);

    QConicalGradient wheel(QPointF(left + 160, 260), 0);
    for (int i = 0; i < 7; ++i)
        wheel.setColorAt(i / 6.0, bands[i]);
    painter.setPen(QPen(QColor(230, 230, 230), 2));
    painter.setBrush(wheel);
    painter.drawEllipse(QPointF(left + 160, 260), 130, 130);
    QRadialGradient centre(QPointF(left + 160, 260), 130);
    centre.setColorAt(0.0, QColor(255, 255, 255, 255));
    centre.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(centre);
    painter.drawEllipse(QPointF(left + 160, 260), 130, 130);

    CNoise noise(23);
    for (int i = 0; i < 26; ++i) {
        const QColor c = QColor::fromHsvF(noise.Next(), noise.In(0.5, 1.0), noise.In(0.6, 1.0), 0.55);
        painter.setBrush(c);
        painter.setPen(QPen(c.darker(160), 1.5));
        const double r = noise.In(12, 46);
        painter.drawEllipse(QPointF(left + noise.In(320, 500), noise.In(110, 330)), r, r);
    }

    // A dull corner: a muddy gradient with faint structure.
    QLinearGradient mud(left, 400, left + kScene, kScene);
    mud.setColorAt(0.0, QColor(104, 100, 92));
    mud.setColorAt(1.0, QColor(132, 126, 116));
    painter.fillRect(QRect(left, 400, kScene, 112), mud);
    painter.setPen(QPen(QColor(120, 114, 104), 1.0));
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 60; ++i) {
        const double x = left + noise.In(0, kScene);
        const double y = noise.In(404, 508);
        painter.drawEllipse(QPointF(x, y), noise.In(2, 14), noise.In(2, 8));
    }
    painter.end();
    AddGrain(image, QRect(left, 0, kScene, kScene), 2, 29);
    painter.begin(&image);
}

// Scene 4, portrait: a soft background, a face with soft skin, eyes with an
// iris pattern, many fine hairs and a woven cloth.
void DrawPortrait(QPainter& painter, QImage& image, int left)
{
    QRadialGradient background(QPointF(left + 256, 200), 360);
    background.setColorAt(0.0, QColor(120, 140, 150));
    background.setColorAt(1.0, QColor(30, 40, 50));
    painter.fillRect(QRect(left, 0, kScene, kScene), background);
    CNoise noise(41);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {
        const QPointF c(left + noise.In(0, kScene), noise.In(0, 300));
        const double r = noise.In(14, 40);
        QRadialGradient bokeh(c, r);
        bokeh.setColorAt(0.0, QColor(255, 230, 180, 90));
        bokeh.setColorAt(1.0, QColor(255, 230, 180, 0));
        painter.setBrush(bokeh);
        painter.drawEllipse(c, r, r);
    }

    // Hair behind the face.
    painter.setBrush(QColor(58, 38, 24));
    painter.drawEllipse(QPointF(left + 256, 200), 150, 170);

    // Neck, cloth and face.
    painter.setBrush(QColor(210, 160, 130));
    painter.drawRect(QRectF(left + 222, 300, 68, 90));
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int y = 380; y < kScene; ++y)
        for (int x = 0; x < kScene; x += 1) {
            const bool warp = ((x / 3) + (y / 3)) % 2 == 0;
            const int v = warp ? 70 + (x * 7 + y * 3) % 11 : 40 + (x * 5 + y * 11) % 9;
            painter.setPen(QColor(v, v / 2 + 10, v + 40));
            painter.drawPoint(left + x, y);
        }
    painter.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient skin(QPointF(left + 236, 190), 150);
    skin.setColorAt(0.0, QColor(240, 200, 170));
    skin.setColorAt(0.7, QColor(214, 164, 132));
    skin.setColorAt(1.0, QColor(170, 120, 96));
    painter.setPen(Qt::NoPen);
    painter.setBrush(skin);
    painter.drawEllipse(QPointF(left + 256, 210), 108, 136);

    // Eyes: white, an iris with radial fibres, the pupil and a catch light.
    for (int side = -1; side <= 1; side += 2) {
        const QPointF eye(left + 256 + side * 44, 190);
        painter.setBrush(QColor(245, 242, 236));
        painter.drawEllipse(eye, 22, 11);
        painter.setBrush(QColor(70, 110, 90));
        painter.drawEllipse(eye, 10, 10);
        painter.setPen(QPen(QColor(40, 70, 50), 0.7));
        for (int i = 0; i < 24; ++i) {
            const double a = 2.0 * M_PI * i / 24.0;
            painter.drawLine(eye + QPointF(std::cos(a), std::sin(a)) * 4.0,
                             eye + QPointF(std::cos(a), std::sin(a)) * 9.5);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(10, 10, 10));
        painter.drawEllipse(eye, 4, 4);
        painter.setBrush(QColor(255, 255, 255));
        painter.drawEllipse(eye + QPointF(2.5, -2.5), 1.6, 1.6);
        // Brows and lashes.
        painter.setPen(QPen(QColor(60, 40, 28), 1.0));
        for (int i = 0; i < 18; ++i) {
            const double x = eye.x() - 24 + i * 2.8;
            painter.drawLine(QPointF(x, eye.y() - 24 - std::sin(i / 17.0 * M_PI) * 5),
                             QPointF(x + 3, eye.y() - 28 - std::sin(i / 17.0 * M_PI) * 5));
        }
        for (int i = 0; i < 12; ++i) {
            const double x = eye.x() - 18 + i * 3.2;
            painter.drawLine(QPointF(x, eye.y() - 9), QPointF(x - 1, eye.y() - 13));
        }
        painter.setPen(Qt::NoPen);
    }
    // Nose shadow and lips.
    QLinearGradient nose(left + 248, 0, left + 268, 0);
    nose.setColorAt(0.0, QColor(180, 130, 104, 0));
    nose.setColorAt(1.0, QColor(180, 130, 104, 160));
    painter.setBrush(nose);
    painter.drawRect(QRectF(left + 250, 200, 14, 50));
    painter.setBrush(QColor(170, 70, 70));
    QPainterPath lips;
    lips.moveTo(left + 222, 284);
    lips.cubicTo(left + 240, 270, left + 272, 270, left + 290, 284);
    lips.cubicTo(left + 272, 300, left + 240, 300, left + 222, 284);
    painter.drawPath(lips);

    // Strands of hair over the forehead and at the sides.
    for (int i = 0; i < 420; ++i) {
        const double x0 = left + noise.In(140, 372);
        const double y0 = noise.In(36, 80);
        const double side = x0 < left + 256 ? -1.0 : 1.0;
        QPainterPath strand;
        strand.moveTo(x0, y0);
        strand.cubicTo(x0 + side * noise.In(10, 40), y0 + noise.In(30, 60), x0 + side * noise.In(40, 90),
                       y0 + noise.In(80, 160), x0 + side * noise.In(60, 110), y0 + noise.In(150, 290));
        painter.setPen(QPen(QColor(static_cast<int>(noise.In(50, 120)), static_cast<int>(noise.In(30, 80)), 20),
                            noise.In(0.4, 1.1)));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(strand);
    }
    painter.end();
    AddGrain(image, QRect(left, 0, kScene, kScene), 4, 43);
    painter.begin(&image);
}

// Scene 5, sharpness and optimising: a street of buildings with windows,
// bricks, roof edges and railings against a sky.
void DrawArchitecture(QPainter& painter, QImage& image, int left)
{
    QLinearGradient sky(0, 0, 0, 260);
    sky.setColorAt(0.0, QColor(70, 120, 190));
    sky.setColorAt(1.0, QColor(200, 215, 230));
    painter.fillRect(QRect(left, 0, kScene, kScene), sky);
    painter.setRenderHint(QPainter::Antialiasing, false);

    CNoise noise(59);
    int x = left;
    int house = 0;
    while (x < left + kScene) {
        const int width = static_cast<int>(noise.In(80, 150));
        const int top = static_cast<int>(noise.In(60, 200));
        const QColor wall = QColor::fromHsv(static_cast<int>(noise.In(10, 50)), static_cast<int>(noise.In(40, 120)),
                                            static_cast<int>(noise.In(140, 230)));
        const QRect front(x, top, width, kScene - top);
        painter.fillRect(front, wall);
        if (house % 2 == 0) {
            // Bricks: rows of 4 pixels, offset every other row.
            painter.setPen(wall.darker(140));
            for (int y = top; y < kScene; y += 4) {
                painter.drawLine(x, y, x + width - 1, y);
                const int shift = ((y - top) / 4) % 2 ? 5 : 0;
                for (int bx = x + shift; bx < x + width; bx += 10)
                    painter.drawLine(bx, y, bx, y + 3);
            }
        }
        // A pitched roof.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(110, 50, 40));
        QPolygonF roof;
        roof << QPointF(x - 2, top) << QPointF(x + width / 2.0, top - width * 0.3) << QPointF(x + width + 2, top);
        painter.drawPolygon(roof);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Windows with frames, bars and a reflection gradient.
        for (int wy = top + 20; wy + 40 < kScene - 60; wy += 56)
            for (int wx = x + 12; wx + 22 < x + width - 8; wx += 34) {
                painter.fillRect(QRect(wx - 2, wy - 2, 26, 40), QColor(245, 245, 240));
                QLinearGradient glass(wx, wy, wx + 22, wy + 36);
                glass.setColorAt(0.0, QColor(150, 190, 220));
                glass.setColorAt(1.0, QColor(30, 50, 80));
                painter.fillRect(QRect(wx, wy, 22, 36), glass);
                painter.setPen(QColor(245, 245, 240));
                painter.drawLine(wx + 11, wy, wx + 11, wy + 35);
                painter.drawLine(wx, wy + 18, wx + 21, wy + 18);
            }
        x += width;
        ++house;
    }
    // Street, railing and lamp posts.
    painter.fillRect(QRect(left, 452, kScene, 60), QColor(70, 70, 74));
    painter.setPen(QColor(230, 230, 220));
    for (int sx = left; sx < left + kScene; sx += 40)
        painter.drawLine(sx, 486, sx + 20, 486);
    painter.setPen(QColor(20, 20, 20));
    painter.drawLine(left, 430, left + kScene - 1, 430);
    for (int rx = left; rx < left + kScene; rx += 5)
        painter.drawLine(rx, 430, rx, 452);
    painter.end();
    AddGrain(image, QRect(left, 0, kScene, kScene), 2, 61);
    painter.begin(&image);
}

QImage DrawBenchmarkPicture()
{
    QImage image(kScene * kScenes, kScene, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawChart(painter, image, 0 * kScene);
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawLandscape(painter, image, 1 * kScene);
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawColours(painter, image, 2 * kScene);
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawPortrait(painter, image, 3 * kScene);
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawArchitecture(painter, image, 4 * kScene);
    painter.end();
    return image;
}

// The dial: a dark face, a scale from -120 to +120 degrees coloured red over
// yellow to green (as the needle is), ticks every 20 degrees.
QImage DrawDial()
{
    QImage image(kDial, kDial, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre(kDial / 2.0, kDial / 2.0);
    QRadialGradient face(centre, kDial / 2.0);
    face.setColorAt(0.0, QColor(70, 74, 80, 230));
    face.setColorAt(1.0, QColor(24, 26, 30, 230));
    painter.setPen(QPen(QColor(200, 204, 210), 1.5));
    painter.setBrush(face);
    painter.drawEllipse(centre, kDial / 2.0 - 1.0, kDial / 2.0 - 1.0);

    // Screen angles: 0 degrees of the needle points up, so the scale runs
    // from 210 to -30 degrees in Qt's counter-clockwise arc angles.
    for (int step = 0; step < 48; ++step) {
        const double g = step / 47.0 * 2.0;
        const QColor c = g < 1.0 ? QColor(255, static_cast<int>(255 * g), 0)
                                 : QColor(static_cast<int>(255 * (2.0 - g)), 255, 0);
        painter.setPen(QPen(c, 4.0, Qt::SolidLine, Qt::FlatCap));
        const double start = 210.0 - step * 5.0;
        painter.drawArc(QRectF(8, 8, kDial - 16, kDial - 16), static_cast<int>(start * 16), -5 * 16);
    }
    painter.setPen(QPen(QColor(235, 235, 235), 1.0));
    for (int tick = -120; tick <= 120; tick += 20) {
        const double a = qDegreesToRadians(static_cast<double>(tick));
        const QPointF dir(std::sin(a), -std::cos(a));
        painter.drawLine(centre + dir * 17.0, centre + dir * (tick % 60 == 0 ? 11.0 : 14.0));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(180, 184, 190));
    painter.drawEllipse(centre, 3.0, 3.0);
    painter.end();
    return image;
}

// A five-pointed star, filled in gold up to `fraction` of its width from the
// left and grey beyond.
QImage DrawStar(double fraction)
{
    QImage image(kStar, kStar, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF star;
    const QPointF centre(kStar / 2.0, kStar / 2.0 + 0.8);
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2 == 0) ? 9.4 : 3.9;
        const double a = -M_PI / 2.0 + i * M_PI / 5.0;
        star << centre + QPointF(std::cos(a), std::sin(a)) * r;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 150, 150));
    painter.drawPolygon(star);
    if (fraction > 0.0) {
        // The filled part spans the star's own width, not the picture's.
        const double x0 = centre.x() - 9.0;
        painter.setClipRect(QRectF(0, 0, x0 + fraction * 18.0, kStar));
        painter.setBrush(QColor(250, 190, 30));
        painter.drawPolygon(star);
        painter.setClipping(false);
    }
    painter.setPen(QPen(QColor(90, 70, 20), 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(star);
    painter.end();
    return image;
}

bool Save(const QImage& image, const QDir& folder, const char* name)
{
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    static const char usage[] = "usage: acutix-makebenchmarkpictures OUTPUT_FOLDER\n";
    if (toolargs::RefuseUnknownOption(argc, argv, usage))
        return 2;
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    static const std::string_view names[] = {"Benchmark1.png", "Tacho.png",    "Star000.png", "Star025.png",
                                             "Star050.png",    "Star075.png", "Star100.png"};
    const auto ownFile = [](const std::string& name) {
        for (const std::string_view own : names)
            if (name == own)
                return true;
        return false;
    };
    if (!toolargs::FolderHoldsOnlyOwnFiles(argv[1], ownFile))
        return 2;
    // Painting needs a GUI application; no display is wanted.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = Save(DrawBenchmarkPicture(), folder, "Benchmark1.png");
    ok = Save(DrawDial(), folder, "Tacho.png") && ok;
    ok = Save(DrawStar(0.0), folder, "Star000.png") && ok;
    ok = Save(DrawStar(0.25), folder, "Star025.png") && ok;
    ok = Save(DrawStar(0.5), folder, "Star050.png") && ok;
    ok = Save(DrawStar(0.75), folder, "Star075.png") && ok;
    ok = Save(DrawStar(1.0), folder, "Star100.png") && ok;
    return ok ? 0 : 1;
}
