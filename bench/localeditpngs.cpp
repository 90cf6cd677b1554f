// Writes PNGs of the seven effects the selective painter offers, each under
// the same mask (a soft disc in the middle of the photo's preview), the mask
// itself, and a sheet of all eight side by side, for looking at them.
//
// Usage: acutix-localeditpngs DIR   (the photo of ACUTIX_BENCH_PHOTO, else a
// generated picture)

#include "bench/benchphoto.h"
#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_settings.h"
#include "engine/core/MP_calc_speffects.h"

#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
QImage ToImage(const std::vector<uint16_t> &rgb, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const uint16_t *p = rgb.data() + (static_cast<size_t>(y) * w + x) * 3;
            row[x] = qRgb(p[0] >> 8, p[1] >> 8, p[2] >> 8);
        }
    }
    return image;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    MP_UI_Init("", QThread::idealThreadCount());
    MP_UI_SetShowExecuteKernelOutput(0);

    const SToolPicture &picture = BenchPreview();
    const int w = picture.width, h = picture.height;
    std::vector<uint16_t> mask(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = std::hypot((x - w * 0.5f) / (h * 0.35f), (y - h * 0.5f) / (h * 0.35f));
            mask[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>(65535.0f * std::clamp(1.5f - d, 0.0f, 1.0f));
        }
    std::vector<uint16_t> maskPicture(mask.size() * 3);
    for (size_t i = 0; i < mask.size(); ++i)
        maskPicture[3 * i] = maskPicture[3 * i + 1] = maskPicture[3 * i + 2] = mask[i];

    // The merged picture the blend towards it reads: the photo without its
    // colour, so that the blend shows.
    std::vector<uint16_t> merged(picture.pixels.size());
    for (size_t i = 0; i < mask.size(); ++i) {
        const uint16_t *p = picture.pixels.data() + 3 * i;
        const uint16_t grey = static_cast<uint16_t>((p[0] + p[1] + p[2]) / 3);
        merged[3 * i] = merged[3 * i + 1] = merged[3 * i + 2] = grey;
    }

    struct SEffect
    {
        int slot;
        const char *name;
    };
    const SEffect effects[] = {{0, "originalblend"}, {1, "darker"},   {2, "brighter"},     {3, "morecolour"},
                               {4, "lesscolour"},    {8, "moredetail"}, {9, "lessdetail"}};
    std::vector<QImage> sheet{ToImage(picture.pixels, w, h), ToImage(maskPicture, w, h)};
    bool ok = true;
    for (const SEffect &e : effects) {
        std::vector<uint16_t> result(picture.pixels.size());
        SSePa_Data data;
        data.iImageWidth = data.iMaskWidth = w;
        data.iImageHeight = data.iMaskHeight = h;
        data.pHDRImage = merged.data();
        data.pSourceImage = const_cast<uint16_t *>(picture.pixels.data());
        data.pResultImage = result.data();
        data.apStandardMask[e.slot] = mask.data();
        data.aiStandardActive[e.slot] = 1;
        data.afStandardIntensity[e.slot] = 1.0f;
        ok = MP_UI_CalcSPEffects(&data) == MP_SUCCESS && ok;
        const QImage image = ToImage(result, w, h);
        const QString path = QDir(dir).filePath(QStringLiteral("effect_%1_%2.png").arg(e.slot).arg(QLatin1String(e.name)));
        ok = image.save(path) && ok;
        std::printf("wrote %s\n", path.toLocal8Bit().constData());
        sheet.push_back(image);
    }
    ok = sheet[1].save(QDir(dir).filePath(QStringLiteral("mask.png"))) && ok;

    // Three columns of thumbnails: photo, mask, then the seven effects.
    const int tw = w / 3, th = h / 3;
    QImage all(3 * tw, 3 * th, QImage::Format_RGB32);
    all.fill(Qt::black);
    QPainter painter(&all);
    for (size_t i = 0; i < sheet.size(); ++i)
        painter.drawImage(QRect(static_cast<int>(i % 3) * tw, static_cast<int>(i / 3) * th, tw, th), sheet[i]);
    painter.end();
    ok = all.save(QDir(dir).filePath(QStringLiteral("effects_sheet.png"))) && ok;
    MP_UI_Release();
    return ok ? 0 : 1;
}
