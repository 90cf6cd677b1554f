#pragma once
// The open document: one loaded image as its master exposure and the working
// picture merged from it.

#include "model/rawloadsettings.h"

struct FIBITMAP;

// The size a freshly loaded bitmap is brought to before it becomes an
// exposure.
struct SRescaleSize
{
    float width;
    float height;
    int reductionSteps; // how often the 715.827882 MP limit took 0.5 %
};

class CExposureSeries
{
public:
    // Brings a freshly loaded bitmap to the working size: scale above 0 is a
    // linear factor, at or below 0 the settings' scaling percentage (of the
    // pixel count) is used; the smaller side is raised to 500.25 pixels
    // keeping the aspect ratio, and the area is held below 715.827882 MP.
    // width and height both above 0 force that size. Returns the bitmap itself
    // when the size changes by less than a pixel or the rescale fails, else
    // the new bitmap (with the old one's metadata; the old one is unloaded).
    // A null bitmap gives null. Reads no series state.
    static FIBITMAP *RescaleFreeImage(FIBITMAP *bitmap, float scale, int width, int height,
                                      const SRawLoadSettings &settings = RawLoadSettings());
    // The target size of RescaleFreeImage for a bitmap of bitmapWidth x
    // bitmapHeight, without the forced size.
    static SRescaleSize RescaleTargetSize(unsigned int bitmapWidth, unsigned int bitmapHeight, float scale,
                                          double scalePercent);
};
