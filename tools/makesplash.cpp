// Draws the start-up picture shown while the program starts
// ("images/acutixstartuppro.png" below the installation folder), and with
// --startpage the product picture of the start page that the information
// docks show while no image is open ("images/acutixbackpro.png"). The build
// runs this tool, so the pictures are never kept in the repository.
//
// Usage: acutix-makesplash OUTPUT.png
//        acutix-makesplash --startpage OUTPUT.png

#include "tools/toolarguments.h"
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QtMath>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>

#include <cstdio>
#include <cstring>

namespace
{
constexpr int kWidth = 560;
constexpr int kHeight = 320;

// A lens aperture of six blades: a hexagonal opening inside a ring, the
// program's mark.
void DrawAperture(QPainter& painter, const QPointF& centre, double radius)
{
    QRadialGradient ringGradient(centre, radius);
    ringGradient.setColorAt(0.0, QColor(70, 92, 120));
    ringGradient.setColorAt(1.0, QColor(28, 36, 48));
    painter.setPen(QPen(QColor(150, 176, 205), 3.0));
    painter.setBrush(ringGradient);
    painter.drawEllipse(centre, radius, radius);

    constexpr int kBlades = 6;
    const double inner = radius * 0.42;
    for (int i = 0; i < kBlades; ++i) {
        const double a0 = qDegreesToRadians(60.0 * i + 15.0);
        const double a1 = qDegreesToRadians(60.0 * (i + 1) + 15.0);
        QPainterPath blade;
        blade.moveTo(centre + QPointF(std::cos(a0), std::sin(a0)) * inner);
        blade.lineTo(centre + QPointF(std::cos(a0 + 0.5), std::sin(a0 + 0.5)) * (radius - 4.0));
        blade.lineTo(centre + QPointF(std::cos(a1 + 0.5), std::sin(a1 + 0.5)) * (radius - 4.0));
        blade.lineTo(centre + QPointF(std::cos(a1), std::sin(a1)) * inner);
        blade.closeSubpath();
        const int shade = 60 + 14 * i;
        painter.setPen(QPen(QColor(20, 26, 34), 1.5));
        painter.setBrush(QColor(shade, shade + 12, shade + 28));
        painter.drawPath(blade);
    }

    QRadialGradient light(centre, inner);
    light.setColorAt(0.0, QColor(255, 236, 190));
    light.setColorAt(1.0, QColor(240, 150, 60));
    QPolygonF opening;
    for (int i = 0; i < kBlades; ++i) {
        const double a = qDegreesToRadians(60.0 * i + 15.0);
        opening << centre + QPointF(std::cos(a), std::sin(a)) * inner;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(light);
    painter.drawPolygon(opening);
}

// "Acutix" in bold light grey over the edition "Pro" in the warm colour of
// the opening.
void DrawProductName(QPainter& painter, const QRectF& titleRect, int titleSize, const QRectF& editionRect,
                     int editionSize)
{
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(titleSize);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(236, 240, 246));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Acutix"));

    QFont edition(QStringLiteral("DejaVu Sans"));
    edition.setPixelSize(editionSize);
    painter.setFont(edition);
    painter.setPen(QColor(240, 150, 60));
    painter.drawText(editionRect, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Pro"));
}

QImage DrawSplash()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, 0, kHeight);
    background.setColorAt(0.0, QColor(36, 44, 58));
    background.setColorAt(0.65, QColor(18, 22, 30));
    background.setColorAt(1.0, QColor(10, 12, 16));
    painter.fillRect(image.rect(), background);

    // A thin horizon line in the warm colour of the opening.
    painter.setPen(QPen(QColor(240, 150, 60, 160), 1.0));
    painter.drawLine(QPointF(40, 212.5), QPointF(kWidth - 40, 212.5));

    DrawAperture(painter, QPointF(118, 118), 70.0);

    DrawProductName(painter, QRectF(210, 64, kWidth - 220, 70), 54, QRectF(212, 128, kWidth - 220, 34), 26);

    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(14);
    painter.setFont(subtitle);
    painter.setPen(QColor(160, 172, 188));
    painter.drawText(QRectF(212, 166, kWidth - 220, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("HDR and photo finishing"));
    painter.end();
    return image;
}

// The start page shows the picture on the interface's background colour,
// which the user's style chooses, bright or dark: the mark and the name sit
// on a dark plate of their own, and the rest stays transparent.
QImage DrawStartPage()
{
    constexpr int kPageWidth = 440;
    constexpr int kPageHeight = 200;
    QImage image(kPageWidth, kPageHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient plate(0, 0, 0, kPageHeight);
    plate.setColorAt(0.0, QColor(36, 44, 58, 230));
    plate.setColorAt(1.0, QColor(14, 17, 23, 230));
    painter.setPen(QPen(QColor(240, 150, 60, 140), 1.5));
    painter.setBrush(plate);
    painter.drawRoundedRect(QRectF(1, 1, kPageWidth - 2, kPageHeight - 2), 18, 18);

    DrawAperture(painter, QPointF(100, 100), 62.0);

    DrawProductName(painter, QRectF(186, 40, kPageWidth - 196, 66), 50, QRectF(188, 108, kPageWidth - 196, 34), 24);
    painter.end();
    return image;
}
} // namespace

int main(int argc, char** argv)
{
    static const char usage[] = "usage: acutix-makesplash [--startpage] OUTPUT.png\n";
    if (toolargs::RefuseUnknownOption(argc, argv, usage, {"--startpage"}))
        return 2;
    const bool startPage = argc == 3 && std::strcmp(argv[1], "--startpage") == 0;
    if (argc != 2 && !startPage) {
        std::fputs(usage, stderr);
        return 2;
    }
    // Text needs a GUI application for its fonts; no display is wanted.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    const char* output = argv[argc - 1];
    const QString strOutput = QString::fromLocal8Bit(output);
    QDir().mkpath(QFileInfo(strOutput).absolutePath());
    if (!(startPage ? DrawStartPage() : DrawSplash()).save(strOutput, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", output);
        return 1;
    }
    return 0;
}
