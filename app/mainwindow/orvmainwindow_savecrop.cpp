// Crop, aspect fit and caption of a picture about to be saved.

#include "app/mainwindow/orvmainwindow_savecrop.h"

#include "engine/core/MP_calc_toolviews.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <new>

namespace {

void printTiming(const QElapsedTimer &timer, const char *step)
{
    std::cout << timer.elapsed() << " ms - " << step << std::endl;
}

} // namespace

bool CropAndCaptionPicture(const uint16_t *picture, int width, int height, const SCropData &crop,
                           const std::function<void(QImage &, const SCropData &)> &painter,
                           std::vector<uint16_t> &result, int &resultWidth, int &resultHeight, bool *memoryFailed)
{
    if (memoryFailed)
        *memoryFailed = false;
    if (!picture || width < 1 || height < 1)
        return false;
    const auto &r = crop.m_rcCropRel;
    int x0 = std::clamp(static_cast<int>(r.Left() * width), 0, width - 1);
    int x1 = std::clamp(static_cast<int>(width * r.Right()), 1, width);
    int y0 = std::clamp(static_cast<int>(r.Top() * height), 0, height - 1);
    int y1 = std::clamp(static_cast<int>(height * r.Bottom()), 1, height);

    const float ratio = crop.m_fAspectRatio;
    if (ratio > 0.0f && x1 > x0 && y1 > y0) {
        std::cout << "Initial Ratio: " << double(x1 - x0) / double(y1 - y0) << std::endl;
        const double dx = x1 - x0, dy = y1 - y0, cx = (x0 + x1) / 2.0, cy = (y0 + y1) / 2.0;
        if (std::fabs(ratio - 1.0f) < 0.001f) {
            if (dx > dy) {
                x0 = int(cx - 0.5 * dy);
                x1 = int(cx + 0.5 * dy);
            } else if (dy > dx) {
                y0 = int(cy - 0.5 * dx);
                y1 = int(cy + 0.5 * dx);
            }
        } else {
            const double q = dx / dy;
            if (q > ratio) {
                x0 = int(cx - 0.5 * dy * ratio);
                x1 = int(cx + 0.5 * dy * ratio);
            } else if (q < ratio) {
                y0 = int(cy - 0.5 * dx / ratio);
                y1 = int(cy + 0.5 * dx / ratio);
            }
        }
        if (x0 < 0) { x1 -= x0; x0 = 0; }
        if (x1 > width) { x0 -= x1 - width; x1 = width; }
        if (y0 < 0) { y1 -= y0; y0 = 0; }
        if (y1 > height) { y0 -= y1 - height; y1 = height; }
        x0 = std::clamp(x0, 0, width);
        x1 = std::clamp(x1, 0, width);
        y0 = std::clamp(y0, 0, height);
        y1 = std::clamp(y1, 0, height);
        if (y1 > y0)
            std::cout << "Final Ratio: " << double(x1 - x0) / double(y1 - y0) << std::endl;
    }
    const int cw = x1 - x0, ch = y1 - y0;
    if (cw < 1 || ch < 1)
        return false;

    // The cut is copied once and the caption burnt into that copy; the mask
    // of the caption's pixels is needed only when there is a caption.
    const bool caption = !crop.m_strSubTitle.isEmpty();
    std::vector<uint16_t> mask, cut;
    try {
        cut.resize(size_t(cw) * ch * 3);
        if (caption)
            mask.assign(size_t(cw) * ch * 3, 0);
    } catch (const std::bad_alloc &) {
        if (memoryFailed)
            *memoryFailed = true;
        return false;
    }
    for (int y = 0; y < ch; ++y)
        std::copy_n(picture + (size_t(y + y0) * width + x0) * 3, size_t(cw) * 3, cut.data() + size_t(y) * cw * 3);

    QElapsedTimer timer;
    timer.start();
    // The caption's pixels in the cut's coordinates, and their bounds.
    int minX = cw, maxX = -1, minY = ch, maxY = -1;
    if (caption) {
        int f = 1, sw = cw, sh = ch;
        while (sw > 16383 || sh > 16383) {
            sw /= 2;
            sh /= 2;
            f *= 2;
        }
        sw = std::max(sw, 1);
        sh = std::max(sh, 1);
        std::cout << "QImage scaling Faktor: " << f << " - " << sw << "," << sh << std::endl;
        QImage image(sw, sh, QImage::Format_RGB32);
        if (!image.isNull()) {
            image.fill(Qt::black);
            if (painter)
                painter(image, crop);
            for (int y = 0; y < ch; ++y) {
                const int iy = f == 1 ? y : int(int64_t(y) * sh / ch);
                const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(iy));
                uint16_t *m = mask.data() + size_t(y) * cw * 3;
                for (int x = 0; x < cw; ++x) {
                    const int ix = f == 1 ? x : int(int64_t(x) * sw / cw);
                    const QRgb p = line[ix];
                    if (qRed(p) | qGreen(p) | qBlue(p)) {
                        m[x * 3] = m[x * 3 + 1] = m[x * 3 + 2] = 65535;
                        minX = std::min(minX, x);
                        maxX = std::max(maxX, x);
                        minY = std::min(minY, y);
                        maxY = std::max(maxY, y);
                    }
                }
            }
        }
        std::cout << "CropData.m_strSubTitle=" << crop.m_strSubTitle.toStdString() << std::endl;
        printTiming(timer, "Paint subtitle to QImage");
    }
    std::cout << "Crop Dimension: " << width << "," << height << " to " << cw << "," << ch << std::endl;

    if (caption) {
        std::cout << timer.elapsed() << " ms - Find minimum rectangle of Text (" << minX + x0 << "," << minY + y0
                  << ")-(" << maxX + x0 << "," << maxY + y0 << ")" << std::endl;
        // Without a single text pixel there is nothing to set off: no shadow
        // and no box, the cut stays as it was.
        if (minX <= maxX && minY <= maxY) {
            MP_UI_calcCropViewShadowedText(cut.data(), mask.data(), cw, cw, ch, minX, maxX, minY, maxY, 0, cw, 0, ch);
            printTiming(timer, "Paint Text Shadows");
            if (crop.m_bTextBackground) {
                const int m = std::max(2, int(std::pow((maxY - minY) / 6.0, 0.8)) + 1);
                int L = minX - m, R = maxX + m, T = minY - m, B = maxY + m;
                for (int pass = 0; pass < 4; ++pass) {
                    L = std::max(L, 0);
                    T = std::max(T, 0);
                    R = std::min(R, cw - 1);
                    B = std::min(B, ch - 1);
                    for (int y = T; y < B; ++y) {
                        uint16_t *p = cut.data() + (size_t(y) * cw + L) * 3;
                        for (int x = L; x < R; ++x, p += 3)
                            for (int c = 0; c < 3; ++c)
                                p[c] = uint16_t((uint32_t(p[c]) * 240) >> 8);
                    }
                    --L;
                    ++R;
                    --T;
                    ++B;
                }
            }
            // The caption itself, white at about 70 % over the picture; only
            // its bounds hold text pixels.
            for (int y = minY; y <= maxY; ++y) {
                uint16_t *row = cut.data() + size_t(y) * cw * 3;
                const uint16_t *m = mask.data() + size_t(y) * cw * 3;
                for (int x = minX * 3; x <= maxX * 3; x += 3)
                    if (m[x])
                        for (int c = 0; c < 3; ++c)
                            row[x + c] = uint16_t((uint32_t(row[x + c]) * 76 + uint32_t(m[x + c]) * 180) >> 8);
            }
        }
        printTiming(timer, "Paint Text Background");
    }

    printTiming(timer, "Copy Text to Image");
    result.swap(cut);
    resultWidth = cw;
    resultHeight = ch;
    return true;
}
