// Makes the example projects that "Beispiel laden" opens, at build time:
// pictures drawn here are opened in the program's own main window and saved
// as projects, so that every participant writes its part exactly as when a
// user saves. Nothing is downloaded and no picture is kept in the sources.
//
//   acutix-makeexamples FOLDER
//
// writes FOLDER/1.acutixProject .. 3.acutixProject with their data folders,
// each a photo in the post-processing view with a preset chosen:
//   1  a lakeside at dusk, the natural preset;
//   2  a mountain valley by day, the landscape preset;
//   3  the lakeside against the light, a stop darker, the relief preset.
// The pictures the examples were opened from lie in a temporary folder that
// goes when the tool ends: a project keeps its pictures in its data folder.
// The tool lies in bin/ beside the program, so that it finds the installed
// presets of the build tree; HOME points into the temporary folder meanwhile.

#include "tools/toolarguments.h"
#include "app/mainwindow/orvmainwindow.h"
#include "app/postprocessing/orvpresetgroupbox.h"
#include "app/postprocessing/orvpresetsdockwidget.h"
#include "helper/helper_utils.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "model/postprocessing.h"
#include "model/project/projectfile.h"
#include "tools/imagefile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace
{
constexpr int kWidth = 1200;
constexpr int kHeight = 800;
constexpr int kExamples = 3;

enum class EScene
{
    eLakeAtDusk,
    eValleyByDay,
};

// A ridge line across the picture: a sum of a few sine waves, seeded so
// that each scene has its own mountains.
QPainterPath Ridge(double baseY, double amplitude, double phase, int seed)
{
    QPainterPath path;
    path.moveTo(0, kHeight);
    for (int x = 0; x <= kWidth; x += 6) {
        const double t = static_cast<double>(x) / kWidth;
        const double y = baseY - amplitude * (0.55 * std::sin(6.1 * t + phase) + 0.3 * std::sin(13.7 * t + 2 * phase + seed) +
                                              0.15 * std::sin(31.0 * t + seed * 0.7));
        path.lineTo(x, y);
    }
    path.lineTo(kWidth, kHeight);
    path.closeSubpath();
    return path;
}

QImage DrawScene(EScene scene)
{
    QImage image(kWidth, kHeight, QImage::Format_RGBX64);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool dusk = scene == EScene::eLakeAtDusk;
    const double horizon = dusk ? kHeight * 0.58 : kHeight * 0.52;

    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0.0, dusk ? QColor(28, 40, 92) : QColor(58, 112, 190));
    sky.setColorAt(0.6, dusk ? QColor(150, 92, 120) : QColor(132, 176, 224));
    sky.setColorAt(1.0, dusk ? QColor(250, 168, 84) : QColor(214, 230, 244));
    // The whole picture first: where a ridge dips, the sky near the horizon
    // shows through.
    painter.fillRect(image.rect(), sky);

    const QPointF sun(kWidth * (dusk ? 0.62 : 0.8), dusk ? horizon - 40 : kHeight * 0.16);
    QRadialGradient glow(sun, dusk ? 260 : 180);
    glow.setColorAt(0.0, QColor(255, 250, 230, 255));
    glow.setColorAt(0.08, QColor(255, 236, 180, 240));
    glow.setColorAt(1.0, QColor(255, 200, 120, 0));
    painter.setBrush(glow);
    painter.drawEllipse(sun, 260, 260);

    const QColor far = dusk ? QColor(96, 70, 104) : QColor(112, 138, 170);
    const QColor near = dusk ? QColor(40, 30, 52) : QColor(58, 96, 60);
    painter.setBrush(far);
    painter.drawPath(Ridge(horizon - 30, 90, dusk ? 0.4 : 1.3, dusk ? 3 : 7));
    painter.setBrush(near);
    painter.drawPath(Ridge(horizon + (dusk ? 4 : 60), dusk ? 40 : 110, dusk ? 2.1 : 0.2, dusk ? 5 : 11));

    if (dusk) {
        // The lake mirrors the sky, darker, with the sun's path on it.
        QLinearGradient water(0, horizon, 0, kHeight);
        water.setColorAt(0.0, QColor(200, 130, 88));
        water.setColorAt(1.0, QColor(18, 24, 48));
        painter.setBrush(water);
        painter.drawRect(QRectF(0, horizon + 4, kWidth, kHeight - horizon));
        for (int i = 0; i < 26; ++i) {
            const double y = horizon + 10 + i * i * 0.55;
            const double w = 30 + i * 7.0;
            painter.setBrush(QColor(255, 214, 150, std::max(0, 200 - i * 7)));
            painter.drawRect(QRectF(sun.x() - w / 2 + std::sin(i * 1.7) * 12, y, w, 2 + i * 0.12));
        }
    } else {
        // Meadows in the valley floor and a path through them.
        QLinearGradient meadow(0, horizon + 60, 0, kHeight);
        meadow.setColorAt(0.0, QColor(92, 140, 64));
        meadow.setColorAt(1.0, QColor(46, 88, 36));
        painter.setBrush(meadow);
        painter.drawPath(Ridge(kHeight * 0.78, 20, 2.7, 13));
        QPainterPath track;
        track.moveTo(kWidth * 0.46, kHeight);
        track.cubicTo(kWidth * 0.5, kHeight * 0.9, kWidth * 0.62, kHeight * 0.84, kWidth * 0.58, kHeight * 0.72);
        painter.setPen(QPen(QColor(196, 176, 130), 9, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(track);
        painter.setPen(Qt::NoPen);
    }
    painter.end();
    return image;
}

// The drawing as a photo: 16-bit RGB with a little seeded sensor noise, and
// brightened or darkened by ev stops in linear light.
SToolPicture ToPhoto(const QImage &image, float ev)
{
    SToolPicture picture;
    picture.width = image.width();
    picture.height = image.height();
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    const float gain = std::exp2(ev);
    uint32_t seed = 20261218u;
    for (int y = 0; y < picture.height; ++y) {
        const auto *line = reinterpret_cast<const QRgba64 *>(image.constScanLine(y));
        for (int x = 0; x < picture.width; ++x) {
            const uint16_t channels[3] = {line[x].red(), line[x].green(), line[x].blue()};
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const float noise = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.008f;
                const float linear = std::pow(channels[c] / 65535.0f, 2.2f) * gain;
                const float value = std::clamp(std::pow(linear, 1.0f / 2.2f) + noise, 0.0f, 1.0f);
                picture.pixels[(static_cast<size_t>(y) * picture.width + x) * 3 + c] =
                    static_cast<uint16_t>(value * 65535.0f);
            }
        }
    }
    return picture;
}

QString WritePhoto(const QString &folder, const QString &name, EScene scene, float ev)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (!SaveToolPicture(QFile::encodeName(path).constData(), ToPhoto(DrawScene(scene), ev)))
        return {};
    return path;
}

// Chooses the preset tile of the presets dock whose file is fileName.
bool ChoosePreset(OrvMainWindow &window, const QString &fileName)
{
    OrvPresetsDockWidget *dock = window.m_pPresetsDockWidget;
    if (!dock)
        return false;
    for (int i = 0; i < dock->GetPresetGroupBoxCount(); ++i) {
        OrvPresetGroupBox *tile = dock->GetPresetGroupBox(static_cast<unsigned int>(i));
        if (tile && tile->m_pPostProcessing &&
            QFileInfo(tile->m_pPostProcessing->m_strSettingsPath).fileName() == fileName) {
            dock->LabelClicked(tile);
            return true;
        }
    }
    return false;
}

// Removes what an earlier run wrote, and only that.
void RemoveEarlierExamples(const QString &folder)
{
    for (int i = 1; i <= kExamples; ++i) {
        const QString project = folder + QStringLiteral("/%1").arg(i) + ProjectFile::ProjectEnding();
        QFile::remove(project);
        ProjectFile::RemoveDir(ProjectFile::DataFolder(project), {folder});
    }
}

bool SaveExample(OrvMainWindow &window, const QString &folder, int number)
{
    if (!window.m_pExposureSeries) {
        std::fprintf(stderr, "example %d: the pictures did not open\n", number);
        return false;
    }
    window.m_strProjectPath = folder + QStringLiteral("/%1").arg(number) + ProjectFile::ProjectEnding();
    if (!window.saveProjectFile()) {
        std::fprintf(stderr, "example %d: the project was not written\n", number);
        return false;
    }
    std::printf("%s\n", qPrintable(window.m_strProjectPath));
    return true;
}

int MakeExamples(const QString &folder, const QString &pictures)
{
    struct SExample
    {
        const char *photo;
        EScene scene;
        float ev;
        const char *preset;
    };
    const SExample examples[kExamples] = {
        {"Seeufer.tif", EScene::eLakeAtDusk, 0.0f, "acutixpp_v3_010_natural_klare_details.ini"},
        {"Bergtal.tif", EScene::eValleyByDay, 0.0f, "acutixpp_v3_020_landscape_weite_sicht.ini"},
        {"Gegenlicht.tif", EScene::eLakeAtDusk, -1.0f, "acutixpp_v3_050_artistic_feines_relief.ini"},
    };

    auto window = std::make_unique<OrvMainWindow>(-1, QString(), QStringLiteral("Linux (x64 Client)"));
    // Set after the window took its options: examples carry no undo points,
    // and nothing is asked between them.
    MP_UI_SetSaveTimeLineMode(0);
    MP_UI_SetAskForSaveProjectMode(0);
    // The pictures in the coding the program reads them back with unless
    // the user switched it off.
    MP_UI_SetBufferCompressionMode(1);
    bool ok = true;
    for (int i = 0; i < kExamples; ++i) {
        const SExample &example = examples[i];
        const QString photo = WritePhoto(pictures, QLatin1String(example.photo), example.scene, example.ev);
        if (photo.isEmpty()) {
            std::fprintf(stderr, "%s could not be written into %s\n", example.photo, qPrintable(pictures));
            ok = false;
            continue;
        }
        window->loadImage(photo, true);
        if (window->m_pExposureSeries && !ChoosePreset(*window, QLatin1String(example.preset))) {
            std::fprintf(stderr, "example %d: the preset %s is not installed\n", i + 1, example.preset);
            ok = false;
            continue;
        }
        ok = SaveExample(*window, folder, i + 1) && ok;
    }
    window->newProject();
    window.reset();
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char **argv)
{
    static const char usage[] = "usage: acutix-makeexamples FOLDER\n";
    if (toolargs::RefuseUnknownOption(argc, argv, usage))
        return 2;
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // The earlier examples are replaced; nothing else may be there.
    const auto ownFile = [&folder](const std::string &name) {
        for (int i = 1; i <= kExamples; ++i) {
            const QString project = folder + QStringLiteral("/%1").arg(i) + ProjectFile::ProjectEnding();
            if (QString::fromStdString(name) == QFileInfo(project).fileName()
                || QString::fromStdString(name) == QFileInfo(ProjectFile::DataFolder(project)).fileName())
                return true;
        }
        return false;
    };
    if (!toolargs::FolderHoldsOnlyOwnFiles(QFile::encodeName(folder).toStdString(), ownFile))
        return 2;
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 2;
    }

    // The start of the program writes into the per-user folder: a temporary
    // one, so that the build leaves the user's home alone.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    const QByteArray textures = QFile::encodeName(Helper::InstallationFolder() + QStringLiteral("/textures/"));
    MP_UI_Init(textures.constData(), QThread::idealThreadCount());
    // The examples are the same on every machine: the CPU road.
    MP_UI_SetCalcMode(MP_CALCMODE_CPU);
    MP_UI_SetShowExecuteKernelOutput(0);

    RemoveEarlierExamples(folder);
    const QString pictures = home.path() + QStringLiteral("/pictures");
    if (!QDir().mkpath(pictures))
        return 2;
    const int result = MakeExamples(folder, pictures);
    MP_UI_Release();
    return result;
}
