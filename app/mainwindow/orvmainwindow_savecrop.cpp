// Crop, aspect fit and caption of a picture about to be saved.

#include "app/mainwindow/orvmainwindow_savecrop.h"

#include "engine/core/MP_calc_toolviews.h"
#include "engine/core/MP_taskparams.h"
#include "engine/core/MP_taskstages.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <mutex>
#include <new>

namespace {

void printTiming(const QElapsedTimer &timer, const char *step)
{
    std::cout << timer.elapsed() << " ms - " << step << std::endl;
}

struct SCutCopyBlock
{
    const SCutPicture *cut;
    uint16_t *copy;
};

void CopyCutRows(TaskFuncParams params)
{
    const auto &b = *static_cast<const SCutCopyBlock *>(params.block);
    const size_t row = size_t(b.cut->width) * 3;
    for (int y = params.First(); y < params.End(); ++y)
        std::copy_n(b.cut->Row(y), row, b.copy + size_t(y) * row);
}

// The box's margin around the text rows minY..maxY.
int BoxMargin(int minY, int maxY) { return std::max(2, int(std::pow((maxY - minY) / 6.0, 0.8)) + 1); }

// The caption picture: painted at the cut's size (or an f-th of it, with the
// cut's pixel (x, y) reading its pixel (x sw / cw, y sh / ch)), black where
// there is no text. The rows' tasks merge their bounds under the lock.
struct SCaptionScanBlock
{
    uchar *bits = nullptr;
    qsizetype bytesPerLine = 0;
    int sw = 0, sh = 0, cw = 0, ch = 0, f = 1;
    std::mutex lock;
    int minX = 0, maxX = -1, minY = 0, maxY = -1;

    QRgb *ImageLine(int iy) const { return reinterpret_cast<QRgb *>(bits + iy * bytesPerLine); }
    const QRgb *Line(int y) const { return ImageLine(f == 1 ? y : int(int64_t(y) * sh / ch)); }
    int Column(int x) const { return f == 1 ? x : int(int64_t(x) * sw / cw); }
};

bool IsCaptionPixel(QRgb p) { return (qRed(p) | qGreen(p) | qBlue(p)) != 0; }

void FillBlackRows(TaskFuncParams params)
{
    const auto &b = *static_cast<const SCaptionScanBlock *>(params.block);
    for (int y = params.First(); y < params.End(); ++y)
        std::fill_n(b.ImageLine(y), b.sw, qRgb(0, 0, 0));
}

void FindCaptionBounds(TaskFuncParams params)
{
    auto &b = *static_cast<SCaptionScanBlock *>(params.block);
    int minX = b.cw, maxX = -1, minY = b.ch, maxY = -1;
    for (int y = params.First(); y < params.End(); ++y) {
        const QRgb *line = b.Line(y);
        int first = 0;
        while (first < b.cw && !IsCaptionPixel(line[b.Column(first)]))
            ++first;
        if (first == b.cw)
            continue;
        int last = b.cw - 1;
        while (!IsCaptionPixel(line[b.Column(last)]))
            --last;
        minX = std::min(minX, first);
        maxX = std::max(maxX, last);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (maxY < 0)
        return;
    const std::lock_guard<std::mutex> guard(b.lock);
    b.minX = std::min(b.minX, minX);
    b.maxX = std::max(b.maxX, maxX);
    b.minY = std::min(b.minY, minY);
    b.maxY = std::max(b.maxY, maxY);
}

} // namespace

bool CutAndCaptionPicture(const uint16_t *picture, int width, int height, const SCropData &crop,
                          const std::function<void(QImage &, const SCropData &)> &painter, SCutPicture &result,
                          bool *memoryFailed)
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

    // The cut reads the picture's rows; only the rows the caption changes
    // are copied, into the band, and the caption burnt into that copy.
    const bool caption = !crop.m_strSubTitle.isEmpty();
    SCutPicture cut;
    cut.source = picture + (size_t(y0) * width + x0) * 3;
    cut.sourceWidth = width;
    cut.width = cw;
    cut.height = ch;

    QElapsedTimer timer;
    timer.start();
    // The caption's pixels in the cut's coordinates: their bounds, and a mask
    // of them reaching twice the shadow's radius beyond those bounds (that is
    // all of the cut the shadow reads).
    int minX = cw, maxX = -1, minY = ch, maxY = -1;
    int maskLeft = 0, maskTop = 0, maskWidth = 0, maskHeight = 0;
    std::vector<uint16_t> mask;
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
            SCaptionScanBlock scan;
            scan.bits = image.bits();
            scan.bytesPerLine = image.bytesPerLine();
            scan.sw = sw;
            scan.sh = sh;
            scan.cw = cw;
            scan.ch = ch;
            scan.f = f;
            MP_RunRowStage(FillBlackRows, MP_MakeTaskParams(&scan, nullptr), sh);
            if (painter)
                painter(image, crop);
            scan.bits = image.bits(); // the painter may have detached the image
            scan.minX = cw;
            scan.minY = ch;
            MP_RunRowStage(FindCaptionBounds, MP_MakeTaskParams(&scan, nullptr), ch);
            minX = scan.minX;
            maxX = scan.maxX;
            minY = scan.minY;
            maxY = scan.maxY;
            if (minX <= maxX && minY <= maxY) {
                const int reach = 2 * MP_CROP_VIEW_SHADOW_RADIUS;
                maskLeft = std::max(0, minX - reach);
                maskTop = std::max(0, minY - reach);
                maskWidth = std::min(cw, maxX + 1 + reach) - maskLeft;
                maskHeight = std::min(ch, maxY + 1 + reach) - maskTop;
                try {
                    mask.assign(size_t(maskWidth) * maskHeight * 3, 0);
                } catch (const std::bad_alloc &) {
                    if (memoryFailed)
                        *memoryFailed = true;
                    return false;
                }
                for (int y = minY; y <= maxY; ++y) {
                    const QRgb *line = scan.Line(y);
                    uint16_t *m = mask.data() + size_t(y - maskTop) * maskWidth * 3;
                    for (int x = minX; x <= maxX; ++x)
                        if (IsCaptionPixel(line[scan.Column(x)])) {
                            uint16_t *p = m + size_t(x - maskLeft) * 3;
                            p[0] = p[1] = p[2] = 65535;
                        }
                }
            }
        }
        // The rows the shadow, the box (its margin and four growing passes)
        // and the text reach.
        if (minX <= maxX && minY <= maxY) {
            const int reach = std::max(2 * MP_CROP_VIEW_SHADOW_RADIUS, BoxMargin(minY, maxY) + 4);
            cut.bandTop = std::max(0, minY - reach);
            cut.bandRows = std::min(ch, maxY + 1 + reach) - cut.bandTop;
            try {
                cut.band = std::make_unique_for_overwrite<uint16_t[]>(size_t(cw) * cut.bandRows * 3);
            } catch (const std::bad_alloc &) {
                if (memoryFailed)
                    *memoryFailed = true;
                return false;
            }
            for (int y = 0; y < cut.bandRows; ++y)
                std::copy_n(cut.source + size_t(cut.bandTop + y) * width * 3, size_t(cw) * 3,
                            cut.band.get() + size_t(y) * cw * 3);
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
            // The band is the picture here: its rows are the cut's from bandTop.
            const int top = cut.bandTop;
            MP_UI_calcCropViewShadowedText(cut.band.get(), mask.data(), cw, maskWidth, maskHeight, minX, maxX,
                                           minY - top, maxY - top, maskLeft, maskLeft + maskWidth, maskTop - top,
                                           maskTop - top + maskHeight);
            printTiming(timer, "Paint Text Shadows");
            if (crop.m_bTextBackground) {
                const int m = BoxMargin(minY, maxY);
                int L = minX - m, R = maxX + m, T = minY - m, B = maxY + m;
                for (int pass = 0; pass < 4; ++pass) {
                    L = std::max(L, 0);
                    T = std::max(T, 0);
                    R = std::min(R, cw - 1);
                    B = std::min(B, ch - 1);
                    for (int y = T; y < B; ++y) {
                        uint16_t *p = cut.band.get() + (size_t(y - top) * cw + L) * 3;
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
                uint16_t *row = cut.band.get() + size_t(y - top) * cw * 3;
                const uint16_t *m = mask.data() + (size_t(y - maskTop) * maskWidth + (minX - maskLeft)) * 3;
                for (int x = minX * 3; x <= maxX * 3; x += 3, m += 3)
                    if (m[0])
                        for (int c = 0; c < 3; ++c)
                            row[x + c] = uint16_t((uint32_t(row[x + c]) * 76 + uint32_t(m[c]) * 180) >> 8);
            }
        }
        printTiming(timer, "Paint Text Background");
    }

    printTiming(timer, "Copy Text to Image");
    result = std::move(cut);
    return true;
}

const uint16_t *SCutPicture::Row(int y) const
{
    if (band && y >= bandTop && y < bandTop + bandRows)
        return band.get() + size_t(y - bandTop) * width * 3;
    return source + size_t(y) * sourceWidth * 3;
}

bool CropAndCaptionPicture(const uint16_t *picture, int width, int height, const SCropData &crop,
                           const std::function<void(QImage &, const SCropData &)> &painter,
                           std::unique_ptr<uint16_t[]> &result, int &resultWidth, int &resultHeight, bool *memoryFailed)
{
    SCutPicture cut;
    if (!CutAndCaptionPicture(picture, width, height, crop, painter, cut, memoryFailed))
        return false;
    // Copied over row ranges, into memory that the copy is the first to touch.
    std::unique_ptr<uint16_t[]> copy;
    try {
        copy = std::make_unique_for_overwrite<uint16_t[]>(size_t(cut.width) * cut.height * 3);
    } catch (const std::bad_alloc &) {
        if (memoryFailed)
            *memoryFailed = true;
        return false;
    }
    SCutCopyBlock block{&cut, copy.get()};
    MP_RunRowStage(CopyCutRows, MP_MakeTaskParams(&block, nullptr), cut.height);
    result = std::move(copy);
    resultWidth = cut.width;
    resultHeight = cut.height;
    return true;
}
