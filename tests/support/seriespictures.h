#pragma once
// Pictures for the exposure-series tests: a deterministic textured scene with
// enough structure for median-threshold alignment, a copy one stop darker,
// and known global transforms of a picture.
//
// Transform conventions (x right, y down, so a positive angle turns the
// content clockwise on screen): each transform moves the picture's content,
// and the alignment searches find the same numbers when they undo it.
//   ShiftedPicture(p, dx, dy):       out(x, y) = p(x - dx, y - dy)
//   RotatedPicture(p, a, cx, cy):    out(q) = p(c + R(-a) (q - c))
//   ZoomedPicture(p, z, cx, cy):     out(q) = p(c + (q - c) / z)
// Positions outside the source repeat its edge pixels.

#include "tests/support/testpicture.h"

#include <cstdint>
#include <vector>

namespace testsupport {

// Smooth seeded blobs, rectangles, discs and a few straight edges over a
// gentle gradient, plus a little fine noise; every channel in 2,000..60,000
// so that a copy one stop darker keeps all brightness steps.
CPicture SeriesScene(int width, int height, unsigned seed);

// Every channel halved (truncated): the same scene one stop darker.
CPicture OneStopDarker(const CPicture &picture);

// Content moved by (dx, dy) whole pixels; the uncovered border repeats the
// edge pixels.
CPicture ShiftedPicture(const CPicture &picture, int dx, int dy);

// Content rotated by angle (radians) about (cx, cy), bilinear.
CPicture RotatedPicture(const CPicture &picture, double angle, double cx, double cy);

// Content scaled by zoom about (cx, cy), bilinear.
CPicture ZoomedPicture(const CPicture &picture, double zoom, double cx, double cy);

// The smoothed four-level median-threshold bitmap of a picture, as the
// alignment searches expect their reference.
std::vector<uint8_t> ReferenceBitmap(const CPicture &picture);

} // namespace testsupport
