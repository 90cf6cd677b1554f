#pragma once
// Brush dabs on signed 16-bit maps (one value per pixel, rows packed), such
// as the manual-weight maps of an exposure series.
//
// A dab is a paraboloid over a disc: about strength x 32,767 at the centre and
// 0 at the rim, added to the map and clamped to -32,767..32,767. Positions and
// radii are in map pixels; the centre and the radius are truncated to whole
// pixels for the disc, while the float radius scales the height.
//
// Dabs keep no state and use no shared buffer: they may run on any thread and
// on several threads at once, as long as no two of them work on one map.

#include <cstdint>

// One dab of the given brush type. Every type draws the circular dab; the
// program never selects another shape.
//
// The strength is clamped to -1..1 (NaN counts as 0). Nothing changes for a
// null map, a non-positive size, a dab whose square lies wholly outside the
// map, or a non-finite position or radius (and positions or radii beyond
// +-2^30, which no map reaches). A dab partly outside changes only the pixels
// inside. A radius below 1 changes nothing.
void MP_BrushPaintType(int width, int height, int16_t *map, float x, float y, float radius, float strength,
                       int brushType);

// One dab of the engine's current brush type (MP_UI_GetBrushTypeMode).
void MP_UI_BrushPaint(int width, int height, int16_t *map, float x, float y, float radius, float strength);

// Pulls the map towards its local 71 x 71 mean inside the dab at (x, y):
// fully at the centre, not at all at the rim. The window around the dab
// repeats the border rows; its columns repeat the border too, or wrap
// around in the painter's panorama mode. The last row and column reached by
// the dab's ranges (clamp(iy + r), clamp(ix + c)) are never changed. Nothing
// changes for a null map, a radius below 1 or when the window cannot be had.
// May run on several threads at once on different maps.
void MP_UI_BrushSmooth(int width, int height, int16_t *map, float x, float y, float radius);

// The brush-cursor picture: width x height pixels of alpha << 24 | red << 16
// | green << 8 | blue, a disc of radius max(width, height) / 2 whose alpha
// falls from 31 x opacity at the centre to opacity at the rim. Rebuilt only
// when one of its values (or the engine's brush type) changed. GUI thread.
void MP_UI_BrushGenerateToBuffer(int width, int height, int red, int green, int blue, float opacity);
// The kept cursor picture (null when none or when it could not be had) and
// its size.
const uint32_t *MP_UI_GetBrushBuffer();
int MP_UI_GetBrushBufferWidth();
int MP_UI_GetBrushBufferHeight();
// Frees the cursor picture (engine release).
void MP_UI_ReleaseBrushBuffer();

// Fills the engine start's release slots of the brush-cursor picture and of
// the mask-creation buffer (a slot already filled is kept).
void MP_RegisterBrushServices();
