#pragma once
// Selective-painting effects: every active mask of a data block applied to
// its picture (engine/core/MP_calc_spdata.h).
//
// MP_UI_CalcSPEffects copies the source picture into the result over the
// area to compute (the whole picture, or around the brush) and applies the
// composite masks, the texture masks and then the standard masks in the slot
// order 7, 0, 1, 2, 8, 9, 5, 3, 4, 10, 11, 6. A pixel's strength is its mask
// value times the slot's intensity; masks of another size than the picture
// are looked up at the truncated scaled position. Every effect runs as a row
// stage of the task engine under the engine lock.

#include "engine/core/MP_calc_spdata.h"

#include <cstdint>

// Results of the local-editing engine functions.
enum : int
{
    MP_SUCCESS = 0,
    MP_OUTOFMEMORY = -1,
    MP_ZEROPOINTER = -2,
    MP_CANCELLED = -3,   // the engine's cancel request dropped tasks: rows keep older values
    MP_NORESOLUTION = -7,
    MP_NOPATH = -8,
};

// The whole computation. MP_ZEROPOINTER for no block or a missing picture,
// MP_OUTOFMEMORY when the maps or the work buffer cannot be had (nothing
// changed then), MP_CANCELLED when a cancel request was raised during the
// call. Without a mask size of at least 1 x 1, or without a slot that has a
// mask, is switched on and has an intensity above 0, nothing is allocated
// and only the copy of the source into the result is made.
int MP_UI_CalcSPEffects(const SSePa_Data *data);

// The area a call computes, in picture pixels, ends excluded: the whole
// picture for a negative brush position, else the brush window of
// trunc(512 x size) mask pixels around the centre, scaled to the picture.
struct MP_SPArea
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
MP_SPArea MP_CalcSPArea(const SSePa_Data &data);

// The effect entries: rows y0..y1 and columns x0..x1 (ends excluded) of the
// result picture, in place, with the picture-to-mask column and row maps.
// Slots 6 to 9 read the prepared work buffer (luminance map or blurred copy).
void MP_CalcSPEffects_OriginalBlend(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
                                    const int *colmap, const int *rowmap);
void MP_CalcSPEffects_Expose_Neg(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
                                 const int *colmap, const int *rowmap);
void MP_CalcSPEffects_Expose(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                             const int *rowmap);
void MP_CalcSPEffects_ColorIntensity(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
                                     const int *colmap, const int *rowmap);
void MP_CalcSPEffects_ColorIntensity_Neg(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
                                         const int *colmap, const int *rowmap);
void MP_CalcSPEffects_OriginalColor(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
                                    const int *colmap, const int *rowmap);
void MP_CalcSPEffects_Sharpen(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                              const int *rowmap, const uint16_t *work);
void MP_CalcSPEffects_Blur(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                           const int *rowmap, const uint16_t *work);
void MP_CalcSPEffects_Details(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                              const int *rowmap, const uint16_t *work);
void MP_CalcSPEffects_Details_Neg(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
                                  const int *colmap, const int *rowmap, const uint16_t *work);
void MP_CalcSPEffects_Contrast(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                               const int *rowmap);
void MP_CalcSPEffects_Contrast_Neg(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1,
                                   const int *colmap, const int *rowmap);

// Luminance map (c0 + c1 + c2) x 5461 >> 14 of the result picture into
// work[y x width + x], over the area widened by margin and cut to the picture.
void MP_CalcSPLuminanceMap(const SSePa_Data *d, uint16_t *work, int x0, int y0, int x1, int y1, int margin);

// Composite masks: the slot's tone table into MP_itemp_table, then the
// composite picture blended in under the mask.
void MP_Pre_CalcSPEffects_Composite(const SSePa_Data *d, int slot);
void MP_CalcSPEffects_Composite(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, const int *colmap,
                                const int *rowmap);

// Texture masks. The gradient map (two values per pixel) follows the
// luminance map in the work buffer; the shading table goes to MP_temp_table;
// the relief map of the slot's texture into the engine's scratch buffer
// (null when it or the texture is missing).
void MP_CalcGradientFromLuminanceMap(const SSePa_Data *d, uint16_t *work, int x0, int y0, int x1, int y1,
                                     int margin);
void MP_Pre_CalcSPEffects_Texture(const SSePa_Data *d, int slot);
uint8_t *MPPreUV_CalcSPEffects_Texture(const SSePa_Data *d, int slot);
void MP_CalcSPEffects_Texture(const SSePa_Data *d, int slot, int x0, int y0, int x1, int y1, int width, int height,
                              const int *colmap, const int *rowmap, const uint16_t *work, const uint8_t *relief);

// Frees the kept work buffer of the effects (engine release).
void MP_ReleaseSPEffectsBuffers();
