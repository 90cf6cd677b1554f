/*
 * Paints the background around a fitted picture and leaves the pixels inside the rectangle as they
 * are; an empty fit gets the background on the whole view.
 */
#include "engine/core/MP_calc_viewfit.h"

#include "engine/core/MP_calc_settings.h"

void MP_FillViewBackground(uint32_t *target, int viewWidth, int viewHeight, int pitch, const MP_ViewFit &fit)
{
    if (!target)
        return;
    const uint32_t background = 0xFF000000u | (static_cast<uint32_t>(MP_UI_GetBackgroundColor()) & 0x00FFFFFFu);
    for (int y = 0; y < viewHeight; ++y) {
        // Widened before multiplying, so a large view's offset cannot overflow int.
        uint32_t *row = target + static_cast<size_t>(y) * static_cast<size_t>(pitch);
        const bool pictureRow = y >= fit.top && y < fit.bottom;
        for (int x = 0; x < viewWidth; ++x)
            if (!pictureRow || x < fit.left || x >= fit.right)
                row[x] = background;
    }
}
