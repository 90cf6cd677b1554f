#!/usr/bin/env python3
"""Draws icons of the application's icon theme "silk" (16 x 16, RGBA PNG)
into resources/icons/silk/16/<name>.png.

The icons are simple shapes with anti-aliased edges (each pixel takes the
share of its sample points that fall inside a shape). The arrows of the
collapsible panels are light, for the dark panels of the default theme, with a
faint shadow below; their "_Changed" forms, shown while a panel holds modified
settings, take the red of the toolkit's modified marks and a dot. The build does not run this script: run it after changing a
drawing and commit the pictures.

Usage:
    make_icons.py [OUTPUT_FOLDER] [--preview]

OUTPUT_FOLDER defaults to resources/icons/silk/16 of this repository;
--preview also prints each picture as text.
"""

import math
import os
import sys

from pngdraw import (REPOSITORY, capsule, disc, generate, intersection, mirrored_vertically, png, ring,
                     shifted, union)

SIZE = 16
SAMPLES = 4  # per pixel and axis

TRANSPARENT = (0, 0, 0, 0)
ARROW = (222, 222, 222, 255)
MODIFIED = (236, 72, 52, 255)
SHADOW = (0, 0, 0, 90)
HELP_BLUE = (52, 112, 196, 255)
HELP_RIM = (30, 72, 140, 255)
WHITE = (255, 255, 255, 255)


# ---------------------------------------------------------------------------
# Canvas

class Canvas:
    def __init__(self, size=SIZE):
        self.size = size
        self.pixels = [[TRANSPARENT] * size for _ in range(size)]

    def coverage(self, shape, x, y):
        step = 1.0 / SAMPLES
        inside = sum(shape(x + (i + 0.5) * step, y + (j + 0.5) * step)
                     for i in range(SAMPLES) for j in range(SAMPLES))
        return inside / (SAMPLES * SAMPLES)

    def layer(self, shape, colour):
        """Paints the shape over what is there, edges blended by coverage."""
        r, g, b, a = colour
        for y in range(self.size):
            for x in range(self.size):
                cover = self.coverage(shape, x, y)
                if cover == 0.0:
                    continue
                top = cover * a / 255.0
                br, bg, bb, ba = self.pixels[y][x]
                below = ba / 255.0 * (1.0 - top)
                alpha = top + below
                mix = lambda t, s: round((t * top + s * below) / alpha)
                self.pixels[y][x] = (mix(r, br), mix(g, bg), mix(b, bb), round(alpha * 255))

    def png(self):
        return png(self.pixels)

    def text(self):
        shades = " .:-=+*#%@"
        return "\n".join("".join(shades[min(9, p[3] * 10 // 256)] for p in row) for row in self.pixels)


# ---------------------------------------------------------------------------
# Drawings

def chevron_up():
    """A chevron pointing up, centred in the picture."""
    left, tip, right = (3.5, 10.5), (8.0, 6.0), (12.5, 10.5)
    return union(capsule(*left, *tip, 2.2), capsule(*tip, *right, 2.2))


def arrow(up, modified):
    """The chevron; a modified one holds a dot in its hollow, which marks the
    panel also for eyes that do not tell the colours apart."""
    shape = chevron_up()
    if modified:
        shape = union(shape, disc(8.0, 11.4, 1.5))
    return shape if up else mirrored_vertically(shape, SIZE)


def draw_arrow(c, up, modified):
    shape = arrow(up, modified)
    c.layer(shifted(shape, 0.0, 1.0), SHADOW)
    c.layer(shape, MODIFIED if modified else ARROW)


def draw_help(c):
    # A blue badge with a white question mark.
    c.layer(disc(8, 8, 7.6), HELP_RIM)
    c.layer(disc(8, 8, 6.7), HELP_BLUE)
    cx, cy, r = 8.0, 6.1, 2.4
    # The hook runs from the left over the top to the lower right, where the
    # stem takes over.
    hook = intersection(ring(cx, cy, r, 1.9),
                        lambda x, y: math.degrees(math.atan2(y - cy, x - cx)) <= 45.0)
    end_x, end_y = cx + r * math.cos(math.radians(45)), cy + r * math.sin(math.radians(45))
    stem = union(capsule(end_x, end_y, 8.0, 9.2, 1.9), capsule(8.0, 9.2, 8.0, 9.9, 1.9))
    c.layer(union(hook, stem), WHITE)
    c.layer(disc(8.0, 12.4, 1.2), WHITE)


DRAWINGS = [
    ("CollapsableArrowUp", lambda c: draw_arrow(c, up=True, modified=False)),
    ("CollapsableArrowDown", lambda c: draw_arrow(c, up=False, modified=False)),
    ("CollapsableArrowUp_Changed", lambda c: draw_arrow(c, up=True, modified=True)),
    ("CollapsableArrowDown_Changed", lambda c: draw_arrow(c, up=False, modified=True)),
    ("help", draw_help),
]


def main(argv):
    return generate(argv, os.path.join(REPOSITORY, "resources", "icons", "silk", "16"), DRAWINGS, Canvas, "%s.png")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
