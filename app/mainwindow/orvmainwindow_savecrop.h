#pragma once
// The image writer's crop and caption: cuts a saved picture to the crop
// window's rectangle and burns its caption in.

#include "app/crop/cropsettings.h"

#include <cstdint>
#include <functional>
#include <memory>

class QImage;

// A cut of an RGB48 picture with its caption burnt in. Its rows are the
// picture's own (read in place) except the band of rows the caption changes,
// which is held apart; the cut's memory is the picture's as long as it lives.
struct SCutPicture
{
    const uint16_t *source = nullptr; // the cut's top-left pixel in the picture
    int sourceWidth = 0;              // the picture's row length in pixels
    int width = 0, height = 0;
    std::unique_ptr<uint16_t[]> band; // rows bandTop .. bandTop + bandRows - 1
    int bandTop = 0, bandRows = 0;

    // Row y (0 .. height - 1) of the cut, width pixels.
    const uint16_t *Row(int y) const;
};

// The cut of CropAndCaptionPicture without a copy of the rows the caption
// leaves alone; false (memoryFailed set when memory ran out) as there.
bool CutAndCaptionPicture(const uint16_t *picture, int width, int height, const SCropData &crop,
                          const std::function<void(QImage &, const SCropData &)> &painter, SCutPicture &result,
                          bool *memoryFailed = nullptr);

// Cuts the w x h RGB48 picture to the crop's rectangle, fitted to its aspect
// ratio, and burns the caption in (white text at about 70 %, a shadow around
// it and the optional darker box). The caption mask is painted by painter at
// the size of the cut, at most 16383 pixels a side; an absent painter or one
// that leaves the mask black draws nothing. False when the rectangle is empty
// or memory ran out (memoryFailed then set): the caller saves the whole
// picture.
bool CropAndCaptionPicture(const uint16_t *picture, int width, int height, const SCropData &crop,
                           const std::function<void(QImage &, const SCropData &)> &painter,
                           std::unique_ptr<uint16_t[]> &result, int &resultWidth, int &resultHeight,
                           bool *memoryFailed = nullptr);
