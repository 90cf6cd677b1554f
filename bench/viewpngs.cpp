// Writes PNGs of the engine's view renderers, for looking at them: the
// position picker's box in its five modes, a histogram, the compare view and
// the panorama view, drawn from the generated test picture.
//
// Usage: acutix-viewpngs DIR

#include "engine/core/MP_calc.h"
#include "engine/core/MP_calc_draw.h"
#include "engine/core/MP_calc_histogram.h"
#include "engine/core/MP_calc_previewviews.h"
#include "engine/core/MP_calc_toolviews.h"
#include "tools/imagefile.h"

#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtGui/QImage>

#include <cstdio>
#include <vector>

namespace
{
bool Save(const QString &dir, const char *name, const std::vector<uint32_t> &argb, int width, int height)
{
    const QImage image(reinterpret_cast<const uchar *>(argb.data()), width, height, width * 4,
                       QImage::Format_ARGB32);
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    const bool ok = image.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    return ok;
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
    bool ok = true;

    const int pw = 1224, ph = 816;
    const SToolPicture picture = MakeToolTestPicture(pw, ph);

    // The position box in its five modes, 200 x 150, over the picture.
    const int bw = 200, bh = 150;
    std::vector<uint32_t> box(static_cast<size_t>(bw) * bh);
    const float point[12] = {0.4f, 0.35f, 0.75f, 0.6f, 0.2f, 0.8f, 0, 0, 0, 0, 0, 0};
    const float spline[12] = {0.0f, 0.0f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.85f, 1.0f, 1.0f};
    const float colour[12] = {0.3f, 0.6f, 0.9f, 0.55f, 0.2f, 0, 0, 0, 0, 0, 0, 0};
    struct SMode
    {
        const char *name;
        const float *values;
        int mode;
    } modes[] = {{"positionbox_point.png", point, 0},  {"positionbox_twopoints.png", point, 1},
                 {"positionbox_threepoints.png", point, 2}, {"positionbox_spline.png", spline, 3},
                 {"positionbox_colour.png", colour, 4}};
    for (const SMode &m : modes) {
        MP_UI_positionBox(pw, ph, picture.pixels.data(), bw, bh, box.data(), m.values, 0x2E00, 0x2E00, 0x2E00, false,
                          m.mode != 4, m.mode == 0, m.mode == 1, m.mode == 2, m.mode == 3, m.mode == 4, 0, 0,
                          m.mode == 3);
        ok = Save(dir, m.name, box, bw, bh) && ok;
    }

    // The histogram, 256 x 120, all channels and the full grid.
    std::vector<uint32_t> histogram(256 * 120);
    MP_UI_calcHistogram(picture.pixels.data(), histogram.data(), 256, pw, ph, 256, 120, 1, 1, 1, 1, 0, 1);
    ok = Save(dir, "histogram.png", histogram, 256, 120) && ok;

    // The compare view, 640 x 480: the picture against its darker copy, a
    // slanted divider and the shadows marked.
    std::vector<uint16_t> darker(picture.pixels.size());
    for (size_t i = 0; i < darker.size(); ++i)
        darker[i] = static_cast<uint16_t>(picture.pixels[i] / 2);
    std::vector<uint32_t> compare(640 * 480);
    MP_UI_previewCompareViewLumMode(640, 480, compare.data(), pw, ph, picture.pixels.data(), 0.4f, 0.0f, 0.6f, 1.0f,
                                    0.1f, 0.9f, darker.data(), 0, 0, 0, 3, 1);
    ok = Save(dir, "compareview.png", compare, 640, 480) && ok;

    // The panorama view, 640 x 384, of the picture taken as an equirectangular
    // panorama.
    std::vector<uint32_t> panorama(640 * 384);
    MP_MT_CalcPanoramaView(640, 384, 640, pw, ph, picture.pixels.data(), 0.6f, 0.2f, 1.0f, panorama.data());
    ok = Save(dir, "panoramaview.png", panorama, 640, 384) && ok;

    MP_UI_Release();
    return ok ? 0 : 1;
}
