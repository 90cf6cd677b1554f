#pragma once
// The image writer's crop and caption: cuts a saved picture to the crop
// window's rectangle and burns its caption in.

#include "app/crop/cropsettings.h"

#include <cstdint>
#include <functional>
#include <memory>

class QImage;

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
