#include "app/localedit/StencilGeometry.h"

#include <algorithm>
#include <utility>

namespace
{
// The pixel that the stencil copy takes for a relative position on a side of
// size pixels (its single-precision product, truncated), held to the side.
int PixelOf(double rel, int size)
{
    const float product = static_cast<float>(size) * static_cast<float>(rel);
    if (!(product > 0.0f)) // also NaN
        return 0;
    if (product >= static_cast<float>(size))
        return size - 1;
    return static_cast<int>(product);
}

// The relative position of a pixel's centre: safe against the copy's
// single-precision truncation on any side a picture can have.
double CentreOf(int pixel, int size) { return (static_cast<double>(pixel) + 0.5) / static_cast<double>(size); }

struct SPixel
{
    int x;
    int y;
};
} // namespace

std::optional<SStencilData> StencilAfterGeometryEdit(const SStencilData &data, EStencilGeometryEdit edit, int width,
                                                     int height, const Helper::CRect &rect)
{
    if (width <= 0 || height <= 0)
        return data;
    int newWidth = width, newHeight = height;
    switch (edit) {
    case EStencilGeometryEdit::eCROP:
        newWidth = rect.right - rect.left;
        newHeight = rect.bottom - rect.top;
        if (newWidth <= 0 || newHeight <= 0)
            return data;
        break;
    case EStencilGeometryEdit::eROTATE_LEFT:
    case EStencilGeometryEdit::eROTATE_RIGHT: std::swap(newWidth, newHeight); break;
    case EStencilGeometryEdit::eMIRROR:
    case EStencilGeometryEdit::eFLIP: break;
    }
    // The same moves as the pictures' buffers: a clockwise turn takes (x, y)
    // to (height - 1 - y, x), an anticlockwise one to (y, width - 1 - x).
    const auto move = [&](SPixel p) -> SPixel {
        switch (edit) {
        case EStencilGeometryEdit::eCROP: return {p.x - rect.left, p.y - rect.top};
        case EStencilGeometryEdit::eMIRROR: return {width - 1 - p.x, p.y};
        case EStencilGeometryEdit::eFLIP: return {p.x, height - 1 - p.y};
        case EStencilGeometryEdit::eROTATE_LEFT: return {p.y, width - 1 - p.x};
        case EStencilGeometryEdit::eROTATE_RIGHT: return {height - 1 - p.y, p.x};
        }
        return p;
    };
    const auto inside = [&](SPixel p) { return p.x >= 0 && p.x < newWidth && p.y >= 0 && p.y < newHeight; };

    const SPixel dst = move({PixelOf(data.dDstX, width), PixelOf(data.dDstY, height)});
    if (!inside(dst))
        return std::nullopt;
    SPixel src = move({PixelOf(data.dSrcX, width), PixelOf(data.dSrcY, height)});
    SStencilData moved = data;
    if (!inside(src)) {
        src.x = std::clamp(src.x, 0, newWidth - 1);
        src.y = std::clamp(src.y, 0, newHeight - 1);
        moved.bFindBestMatch = true;
    }
    moved.dDstX = CentreOf(dst.x, newWidth);
    moved.dDstY = CentreOf(dst.y, newHeight);
    moved.dSrcX = CentreOf(src.x, newWidth);
    moved.dSrcY = CentreOf(src.y, newHeight);
    const float shorter = static_cast<float>(std::min(width, height));
    const float newShorter = static_cast<float>(std::min(newWidth, newHeight));
    moved.fRadiusRel = std::clamp(data.fRadiusRel * shorter / newShorter, SStencilData::fRADIUS_REL_MIN,
                                  SStencilData::fRADIUS_REL_MAX);
    return moved;
}
