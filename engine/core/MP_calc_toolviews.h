#pragma once
// The pictures of the tool windows: the crop window's view, the caption
// shadow burnt into a saved picture, texture thumbnails, the panorama
// viewer's perspective view, the super-resolution compare view, and the
// sequence player's blended frame and film strip.
//
// Every renderer reads the engine's RGB48 pictures and writes ARGB
// (0xAARRGGBB, alpha 0xFF), except the caption shadow, which darkens an RGB48
// picture in place. Pictures are fitted into views with MP_FitPictureToView
// and get the view background around them (MP_calc_viewfit.h). The threaded
// renderers cut their rows with the engine's row split and return when every
// task has ended; they run on the GUI thread, one at a time.
//
// Results follow the engine's drawing functions: -2 for a null picture
// pointer, -1 when a working buffer cannot be had. A size that is not
// positive draws nothing.

#include "engine/core/kernelthreads.h"

#include <cstdint>

// The record of the super-resolution compare window. The window owns it and
// fills it before each rendering; the engine only reads it (and writes the
// target's pixels). The original picture is interpolated on request; the
// zoomed (super-resolved) picture is always sampled bilinearly.
struct MP_SRCOMPARE_DATA
{
    const uint16_t *original = nullptr; // RGB48
    int originalWidth = 0;
    int originalHeight = 0;
    const uint16_t *zoomed = nullptr;   // RGB48
    int zoomedWidth = 0;
    int zoomedHeight = 0;
    uint32_t *target = nullptr;         // ARGB, row pitch = targetWidth
    int targetWidth = 0;
    int targetHeight = 0;
    int split = 0;                      // target column where the two sides meet
    float viewTop = 0.0f;               // the shown region as fractions 0..1 of each picture
    float viewLeft = 0.0f;
    float viewBottom = 1.0f;
    float viewRight = 1.0f;
    int displayMode = 0;                // 0..3, see MP_UI_CalcSRCompareViewBitmap
    int interpolation = 0;              // 1: the original is interpolated; else its nearest pixel
    float initialCenterX = 0.5f;        // the window's own: the first view centre (relative)
    float initialCenterY = 0.5f;
};

// ---------------------------------------------------------------------------
// Crop window

// Fits the picture into the view and dims what lies outside the crop
// rectangle (crop values are fractions 0..1 of the picture; NaN counts as 0
// and values are held to 0..1). Crop edges in view columns, r = nearest
// integer with halves away from zero:
//   left   = fit.left + r((PW - 1) x cropLeft)   - (cropLeft >= 0.5)
//   top    = fit.top  + r((PH - 1) x cropTop)    - (cropTop >= 0.5)
//   right  = fit.left + r((PW - 1) x cropRight)  + (cropRight <= 0.5)
//   bottom = fit.top  + r((PH - 1) x cropBottom) + (cropBottom <= 0.5)
// A pixel with x <= left, x >= right, y <= top or y >= bottom shows grey
// (((R + 2G + B) >> 2) + 32) >> 1 of its high bytes.
// The given outputs receive the fitted rectangle as fractions of the view.
// With outLeft, outTop and outRight all given, nothing is drawn (the window
// only asks for the rectangle). A null target or picture writes -1 to every
// given output and returns 0; otherwise the result is 1.
int MP_UI_previewCropView(int viewWidth, int viewHeight, uint32_t *target, int width, int height,
                          const uint16_t *picture, float cropLeft, float cropTop, float cropRight, float cropBottom,
                          float *outLeft = nullptr, float *outTop = nullptr, float *outRight = nullptr,
                          float *outBottom = nullptr);

// Darkens the picture around a caption so that the text stays readable. The
// mask (RGB48, maskWidth x maskHeight) lies at (maskLeft, maskTop) of the
// picture; a mask pixel with a red value other than 0 is text. The work
// rectangle is the text rectangle grown by the radius (5) and held to the
// mask rectangle (right and bottom exclusive; also held to the mask's own
// size and to the picture's pitch). A pixel there that is not text is scaled
// by int((n - t) / n x 256) >> 8, with n mask pixels in the 11 x 11 window
// around it (clipped to the mask) of which t are text. A mask reaching twice
// the radius beyond the text (or to the picture's edge) therefore gives what
// a mask of the whole picture gives. Returns 0, or -2 for a null pointer.
constexpr int MP_CROP_VIEW_SHADOW_RADIUS = 5;
int MP_UI_calcCropViewShadowedText(uint16_t *picture, const uint16_t *mask, int pitch, int maskWidth,
                                   int maskHeight, int textLeft, int textRight, int textTop, int textBottom,
                                   int maskLeft, int maskRight, int maskTop, int maskBottom);

// ---------------------------------------------------------------------------
// Texture thumbnails

// Fits texture slot `slot` into the view; view pixel (x, y) samples the
// texture at ((x - left) x TW / (PW + 1), (y - top) x TH / (PH + 1)), 8-bit
// samplers for item size 3, 16-bit otherwise. By the slot's type:
//   0  bilinear green, opaque grey (value >> 8)
//   1  nearest colour; magenta (R, B > 65,279, G = 0) is the transparent key
//      and shows a checkerboard of 8-pixel cells, grey 0x2F and 0x4F
//   2  nearest, each channel (value + 32,767) >> 9
//   3  nearest, grey (R + G) >> 9
// A type outside 0..3 shows as type 1. Returns 1, or 0 when the target or
// the slot's data is null (or the slot has no area).
int MP_UI_previewTextureView(int viewWidth, int viewHeight, uint32_t *target, int slot);

// ---------------------------------------------------------------------------
// Panorama viewer

// A perspective view of an equirectangular panorama (longitude across the
// width, latitude down the height) for a camera turned by yaw and pitch
// (radians) with the given zoom. The view is drawn in square blocks (32
// pixels when the view is 1,600 or more wide, else 16): a block whose corners
// lie on one side of the seam (their columns spanning less than half the
// panorama) and away from the poles (rows strictly inside 5 %..95 %) is
// filled by stepping linearly from its corners' panorama positions; any other
// block maps every pixel exactly. Blocks are clipped to the view. Only whole
// bands of 32 rows are drawn: rows from the last multiple of 32 on keep their
// content. Target rows are targetPitch pixels apart (at least viewWidth).
// Returns 0; -2 for a null pointer; nothing is drawn for a zoom of 0 or an
// angle or zoom that is not finite.
int MP_MT_CalcPanoramaView(int viewWidth, int viewHeight, int targetPitch, int panoramaWidth, int panoramaHeight,
                           const uint16_t *panorama, float yaw, float pitch, float zoom, uint32_t *target);

// ---------------------------------------------------------------------------
// Super-resolution compare window

// Renders the record's target. Row i shows the region row
// viewTop + i x (viewBottom - viewTop) / targetHeight; with
// step = (viewRight - viewLeft) / targetWidth and s = split, column j shows
//   mode 0  the zoomed picture at viewLeft + j x step for j < s, the original
//           at the same fraction from s on (one view, divided);
//   mode 1  the same with the sides swapped;
//   mode 2  the zoomed picture left of s, the original from s on at
//           viewLeft + (j - s) x step (the same region twice, side by side);
//   mode 3  as mode 2 with the sides swapped.
// A mode outside 0..3 renders as mode 0. Returns 0, or -2 when the record,
// its target or one of its pictures is null.
int MP_UI_CalcSRCompareViewBitmap(const MP_SRCOMPARE_DATA *data);

// ---------------------------------------------------------------------------
// Sequence player

// One output frame blended from frames A and B (RGB48, sourceWidth x
// sourceHeight), each with its weight map (unsigned) and manual adjustment
// map (signed), nearest-pixel resampled to outputWidth x outputHeight.
// Blend factor f = int(position x 256) with `smooth`, else 0 below 0.5 and
// 256 from 0.5 on. The blended weight shows, by weightDisplay 0..1, as
// transparency over a checkerboard of the background colour (mode 0, and the
// left half of mode 2) or as brightness (mode 1, and the right half of
// mode 2). Adjustments go through MP_mwtemp_table as the fusion reads them.
// Returns 0, or -2 when a pointer is null.
int MP_UI_previewSequenceBlend(int sourceWidth, int sourceHeight, const uint16_t *frameA, const uint16_t *weightA,
                               const int16_t *adjustA, const uint16_t *frameB, float position, float weightDisplay,
                               const uint16_t *weightB, const int16_t *adjustB, int outputWidth, int outputHeight,
                               uint32_t *target, int mode, int smooth);

// The film strip: n = max(1, stripWidth / tw) thumbnails of width
// tw = frameWidth x stripHeight / frameHeight, spread evenly from column 0 to
// stripWidth - tw, each showing the frame at its position (two neighbouring
// frames mixed with `smooth`), over grey 0x2E with perforated borders of 7
// rows at the top and bottom. A thumbnail wider than the strip is drawn at
// column 0 and cut at the strip's edge. With 0 frames nothing is drawn.
// Returns 0, -2 for a null target or frame list (or a null frame among
// those shown), -1 when its buffers cannot be had.
int MP_UI_previewSequenceTimeline(int frameWidth, int frameHeight, int stripWidth, int stripHeight, int frameCount,
                                  const uint16_t *const *frames, uint32_t *target, int smooth);

// ---------------------------------------------------------------------------
// Tasks: each handles the rows [First(), End()) of the block its entry point
// passes in word 6.

void MP_task_previewCropView(TaskFuncParams params);
void MP_task_calcCropViewShadowedText(TaskFuncParams params);
void MP_task_previewTextureView(TaskFuncParams params);
void MP_task_CalcPanoramaView(TaskFuncParams params);
void MP_task_CalcSRCompareViewBitmap(TaskFuncParams params);
void MP_task_UI_previewSequenceBlend(TaskFuncParams params);
