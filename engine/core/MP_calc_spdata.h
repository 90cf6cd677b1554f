#pragma once
// The selective-painting data block: everything MP_UI_CalcSPEffects needs of
// the painter's masks, their switches, intensities and parameters, the
// pictures and the brush, in one flat structure that its users copy by value.
//
// Pictures are interleaved 16-bit RGB, rows of iImageWidth pixels; masks one
// 16-bit value per pixel (0 no effect, 65535 full effect), rows of
// iMaskWidth values; composite pictures RGB at the mask size. The block owns
// nothing: the buffers belong to the painter's containers and the callers.
// Every parameter holds its absolute value.

#include <cstdint>

inline constexpr int kSePaStandardSlots = 12;
inline constexpr int kSePaCompositeSlots = 4;
inline constexpr int kSePaTextureSlots = 16;

struct SSePa_Data
{
    int32_t iBrushPosX;   // brush centre column in mask pixels; negative: whole picture
    int32_t iBrushPosY;   // brush centre row in mask pixels; negative: whole picture
    float fBrushSize;     // the brush reaches trunc(512 x size) mask pixels from its centre
    int32_t iImageWidth;
    int32_t iImageHeight;
    uint16_t *pHDRImage;    // the merged picture before post-processing (slots 0 and 5)
    uint16_t *pSourceImage; // the picture the masks act on
    uint16_t *pResultImage; // receives the result; may be pSourceImage
    int32_t iMaskWidth;     // of every mask and composite picture
    int32_t iMaskHeight;

    uint16_t *apStandardMask[kSePaStandardSlots];
    int32_t aiStandardActive[kSePaStandardSlots];
    float afStandardIntensity[kSePaStandardSlots];

    uint16_t *apCompositeMask[kSePaCompositeSlots];
    uint16_t *apCompositeImage[kSePaCompositeSlots];
    int32_t aiCompositeActive[kSePaCompositeSlots];
    float afCompositeIntensity[kSePaCompositeSlots];
    float afCompositeZoom[kSePaCompositeSlots];      // 0.5..1.5
    float afCompositeScrollH[kSePaCompositeSlots];   // -1..1
    float afCompositeScrollV[kSePaCompositeSlots];   // -1..1
    int32_t aiCompositeTiling[kSePaCompositeSlots];
    float afCompositeLuminance[kSePaCompositeSlots]; // 0.1..1.9
    int32_t aiCompositeAutoAspect[kSePaCompositeSlots];
    float afCompositeAspect[kSePaCompositeSlots];    // 0.1..1.9
    int32_t aiCompositeOriginalWidth[kSePaCompositeSlots];
    int32_t aiCompositeOriginalHeight[kSePaCompositeSlots];

    uint16_t *apTextureMask[kSePaTextureSlots];
    int32_t aiTextureActive[kSePaTextureSlots];
    float afTextureIntensity[kSePaTextureSlots];
    int32_t aiTextureIdx[kSePaTextureSlots];            // engine texture 0..1023, -1 none
    float afTextureScale[kSePaTextureSlots];            // 1..10
    float afTextureSpecularity[kSePaTextureSlots];      // 1..256
    float afTextureLuminance[kSePaTextureSlots];        // 0..2
    float afTextureImageStructure[kSePaTextureSlots];   // 0..2
    float afTextureDistortH[kSePaTextureSlots];         // -1..1
    float afTextureDistortV[kSePaTextureSlots];         // -1..1
    float afTextureColorSource[kSePaTextureSlots];      // 0 picture's colour .. 1 texture's

    SSePa_Data() { Reset(); }

    // Brush -1, -1 of size 0, no pictures and no masks, every flag and value
    // 0, every texture index -1.
    void Reset();

    // Any size type with width and height members (Helper::CSize).
    template <typename TSize>
    void SetImageResolution(const TSize &size)
    {
        iImageWidth = size.width;
        iImageHeight = size.height;
    }
    template <typename TSize>
    void SetMaskResolution(const TSize &size)
    {
        iMaskWidth = size.width;
        iMaskHeight = size.height;
    }
    // Takes a brush's image position and relative size (SSePa_Brush); an
    // empty brush gives -1, -1 and size 0.
    template <typename TBrush>
    void SetBrush(const TBrush &brush)
    {
        iBrushPosX = brush.ptImage.x;
        iBrushPosY = brush.ptImage.y;
        fBrushSize = brush.fSizeRel;
    }
};
