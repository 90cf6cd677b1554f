#pragma once
// What the crop window hands to the image writer: the part of the picture to
// keep, its aspect ratio and the caption burnt into the saved file.

#include "app/frame/helper_types.h"

#include <QtCore/QString>

struct SCropData
{
    // The whole picture, no aspect, no caption.
    SCropData() { rectRelative.Set(0.0f, 0.0f, 1.0f, 1.0f); }

    bool bCropUsed = false;                     // not consulted by the writer: a given crop always crops
    Helper::SRangedRectRel rectRelative;        // Left, Right, Top, Bottom in 0..1
    float fAspectRatio = 0.0f;                  // width / height; 0 or less is free
    QString strText;                            // caption; empty is none
    bool bTextBackground = false;               // darken a box behind the caption
    bool bTextTop = false;                      // caption position, for the painter
    int iFontSizeIndex = 0;                     // for the painter
    QString strFontName;                        // for the painter
};

#include <cstdint>
#include <functional>
#include <vector>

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
                           std::vector<uint16_t> &result, int &resultWidth, int &resultHeight,
                           bool *memoryFailed = nullptr);
