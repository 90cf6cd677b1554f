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
