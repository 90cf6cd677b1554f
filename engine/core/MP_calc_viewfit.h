#pragma once
// How a picture of W x H pixels is fitted into a view of VW x VH pixels,
// keeping its aspect ratio and centred, and the view's background around it.
// Shared by the preview views and the tool-window views.

#include <cstdint>

struct MP_ViewFit
{
    int left = 0;
    int top = 0;
    int right = 0;  // exclusive
    int bottom = 0; // exclusive
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// FW = int(VH x W / H) in single precision. When VW < FW the picture fills
// the width: top = (VH - int(H x VW / W)) / 2 (at least 0), bottom = top +
// int(H x VW / W), left 0, right VW. Otherwise it fills the height: left =
// (VW - FW) / 2 (at least 0), right = left + FW, top 0, bottom VH. Bounds are
// clamped to the view. A picture or view without area gives an empty fit.
inline MP_ViewFit MP_FitPictureToView(int viewWidth, int viewHeight, int width, int height)
{
    MP_ViewFit fit;
    if (viewWidth <= 0 || viewHeight <= 0 || width <= 0 || height <= 0)
        return fit;
    const auto clamp = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    const int fittedWidth = static_cast<int>(static_cast<float>(viewHeight) * static_cast<float>(width)
                                             / static_cast<float>(height));
    if (viewWidth < fittedWidth) {
        const int fittedHeight = static_cast<int>(static_cast<float>(height) * static_cast<float>(viewWidth)
                                                  / static_cast<float>(width));
        int top = (viewHeight - fittedHeight) / 2;
        top = top < 0 ? 0 : top;
        fit.top = clamp(top, viewHeight);
        fit.bottom = clamp(top + fittedHeight, viewHeight);
        fit.left = 0;
        fit.right = viewWidth;
    } else {
        int left = (viewWidth - fittedWidth) / 2;
        left = left < 0 ? 0 : left;
        fit.left = clamp(left, viewWidth);
        fit.right = clamp(left + fittedWidth, viewWidth);
        fit.top = 0;
        fit.bottom = viewHeight;
    }
    return fit;
}

// The view's background (MP_UI_GetBackgroundColor, opaque) on every pixel of
// the view outside the fitted rectangle; pitch in pixels.
void MP_FillViewBackground(uint32_t *target, int viewWidth, int viewHeight, int pitch, const MP_ViewFit &fit);
