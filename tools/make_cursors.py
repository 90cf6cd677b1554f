#!/usr/bin/env python3
"""Draws the application's fourteen cursor pictures (32 x 32, RGBA PNG) into
resources/cursors/Cursor_<name>.png.

The pictures are simple shapes, each part filled and given a one-pixel dark
edge so that the cursor stays visible on light and dark pictures alike. The
hot spots are fixed in the program (app/frame/orvcursor.cpp); each drawing
puts the working point of its tool on that hot spot. The build does not run
this script: run it after changing a drawing and commit the pictures.

Usage:
    make_cursors.py [OUTPUT_FOLDER] [--preview]

OUTPUT_FOLDER defaults to resources/cursors of this repository; --preview
also prints each picture as text.
"""

import math
import os
import sys

from pngdraw import REPOSITORY, box, capsule, disc, generate, minus, png, polygon, ring, scaled, union

SIZE = 32

TRANSPARENT = (0, 0, 0, 0)
EDGE = (20, 20, 20, 255)
WHITE = (255, 255, 255, 255)
GLASS = (205, 232, 250, 255)
LIQUID = (40, 110, 220, 255)
RUBBER = (70, 70, 70, 255)
METAL = (175, 180, 188, 255)
WOOD = (190, 125, 70, 255)
PAINT = (40, 110, 220, 255)
SKIN = (245, 210, 175, 255)
PINK = (240, 150, 165, 255)
SLEEVE = (80, 120, 215, 255)
RED = (220, 40, 40, 255)


# ---------------------------------------------------------------------------
# Canvas: a pixel belongs to a shape when its centre does, so the edges stay
# hard and the outlines exactly one pixel wide.

class Canvas:
    def __init__(self):
        self.pixels = [[TRANSPARENT] * SIZE for _ in range(SIZE)]

    def mask(self, shape):
        return [[shape(x + 0.5, y + 0.5) for x in range(SIZE)] for y in range(SIZE)]

    def layer(self, shape, fill, edge=EDGE):
        """Fills the shape; its own boundary pixels (also at the picture's
        border) get the edge colour. Later layers cover earlier ones."""
        m = self.mask(shape)
        for y in range(SIZE):
            for x in range(SIZE):
                if not m[y][x]:
                    continue
                boundary = False
                for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                    if not (0 <= nx < SIZE and 0 <= ny < SIZE) or not m[ny][nx]:
                        boundary = True
                        break
                self.pixels[y][x] = edge if boundary else fill

    def ink(self, shape, colour=EDGE):
        m = self.mask(shape)
        for y in range(SIZE):
            for x in range(SIZE):
                if m[y][x]:
                    self.pixels[y][x] = colour

    def outlined_ink(self, shape, colour=EDGE, halo=WHITE):
        """Thin shapes: the shape in the ink colour with a one-pixel halo
        around it (the halo is cut off at the picture's border)."""
        m = self.mask(shape)
        for y in range(SIZE):
            for x in range(SIZE):
                if m[y][x]:
                    self.pixels[y][x] = colour
                elif any(0 <= x + dx < SIZE and 0 <= y + dy < SIZE and m[y + dy][x + dx]
                         for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    self.pixels[y][x] = halo

    def png(self):
        return png(self.pixels)

    def text(self):
        marks = {TRANSPARENT: ".", EDGE: "#", WHITE: "o"}
        return "\n".join("".join(marks.get(p, "+") for p in row) for row in self.pixels)


# ---------------------------------------------------------------------------
# Drawings. Each takes a canvas and draws one cursor; the comment names the
# hot spot the program uses.

def draw_arrow(c, factor=1.0):
    # Hot spot 0, 0: the arrow's tip.
    arrow = polygon([(0, 0), (0, 22.5), (5.2, 17.6), (9, 26.5), (12.8, 24.8), (9.2, 16.2), (16.5, 16)])
    c.layer(scaled(arrow, factor), WHITE)


def draw_pipette(c):
    # Hot spot 0, 31: the tip of the glass.
    c.layer(capsule(0.5, 31.5, 4, 28, 2.2), GLASS)
    c.layer(capsule(2.5, 29.5, 16, 16, 5), GLASS)
    c.ink(capsule(4, 28, 13, 19, 1.6), LIQUID)
    c.layer(capsule(18, 11, 26, 5.5, 7), RUBBER)
    c.layer(disc(25, 6.5, 5.5), RUBBER)
    c.layer(capsule(13, 14, 19, 20, 4), METAL)


def hand_palm():
    return union(box(4, 8, 15, 14), disc(7, 14, 3.2), disc(12, 14, 3.2), box(6, 14, 13, 17))


def draw_open_hand(c):
    # Hot spot 8, 8: the middle of the palm's upper edge.
    for x, top in ((5, 3.5), (8.5, 1.5), (12, 2.5), (15.2, 5)):
        c.layer(capsule(x, top, x, 11, 3.6), WHITE)
    c.layer(capsule(1.8, 8.5, 5, 14, 3.6), WHITE)
    c.layer(hand_palm(), WHITE)


def draw_closed_hand(c):
    # Hot spot 8, 8: the middle of the fist.
    for x in (5.5, 8.8, 12.1, 15.2):
        c.layer(disc(x, 6.3, 2.2), WHITE)
    c.layer(union(box(4, 6, 16, 13), disc(7, 13, 3.5), disc(13, 13, 3.5), box(6, 13, 14, 16)), WHITE)
    c.ink(capsule(5, 11, 9.5, 11.5, 1.0))
    for x in (8.2, 11.5):
        c.ink(box(int(x), 6, int(x), 8))


def draw_cross(c):
    # Hot spot: the centre, 16, 16.
    for shape in (box(1, 15, 12, 17), box(20, 15, 30, 17), box(15, 1, 17, 12), box(15, 20, 17, 30)):
        c.layer(shape, WHITE)
    c.ink(box(16, 16, 16, 16))


def brush(factor=1.0):
    bristles = polygon([(0, 0), (3, 9.5), (7, 12.5), (12.5, 7), (9.5, 3)])
    ferrule = capsule(9.5, 9.5, 14, 14, 7)
    handle = capsule(14, 14, 28, 28, 4.5)
    return [(scaled(handle, factor), WOOD), (scaled(ferrule, factor), METAL), (scaled(bristles, factor), PAINT)]


def stamp(c):
    # The stamp variants put a round print beside the tool.
    c.layer(ring(23.5, 23.5, 6, 3), WHITE)
    c.ink(disc(23.5, 23.5, 1.2))


def draw_paint(c, factor=1.0):
    # Hot spot 0, 0: the brush's tip.
    for shape, colour in brush(factor):
        c.layer(shape, colour)


def draw_paint_stamp(c):
    draw_paint(c, 0.6)
    stamp(c)


def draw_smooth(c, factor=1.0):
    # Hot spot 0, 0: the fingertip that smooths.
    c.layer(scaled(disc(20, 20, 8), factor), SKIN)
    c.layer(scaled(capsule(2.5, 2.5, 15, 15, 6), factor), SKIN)
    c.layer(scaled(polygon([(1.5, 4), (4, 1.5), (7, 4.5), (4.5, 7)]), factor), WHITE)


def draw_smooth_stamp(c):
    draw_smooth(c, 0.6)
    stamp(c)


def draw_deghost(c):
    # Hot spot 0, 0: a small arrow's tip points at the ghost to remove.
    draw_arrow(c, 0.55)
    body = union(disc(22, 18, 7.5), box(15, 18, 29, 27))
    hem = union(disc(17, 29, 1.8), disc(22, 29, 1.8), disc(27, 29, 1.8))
    c.layer(minus(body, hem), WHITE)
    c.ink(box(19, 16, 20, 18))
    c.ink(box(24, 16, 25, 18))
    c.ink(capsule(13.5, 30.5, 30.5, 11.5, 2.2), RED)


def eraser(factor=1.0):
    tip = polygon([(0, 0), (0, 5.5), (9, 14.5), (14.5, 9), (5.5, 0)])
    sleeve = polygon([(8, 13.5), (13.5, 8), (26, 20.5), (20.5, 26)])
    return [(scaled(sleeve, factor), SLEEVE), (scaled(tip, factor), PINK)]


def draw_clear(c, factor=1.0):
    # Hot spot 0, 0: the eraser's working corner.
    for shape, colour in eraser(factor):
        c.layer(shape, colour)


def draw_clear_stamp(c):
    draw_clear(c, 0.6)
    stamp(c)


def arrow_head(tip_x, tip_y, dx, dy, length):
    """A solid head on the pixel grid: the tip pixel, then rows that widen by
    one pixel on each side per step back from it."""
    def inside(x, y):
        px, py = math.floor(x) - tip_x, math.floor(y) - tip_y
        along = -(px * dx + py * dy)
        across = abs(px * dy - py * dx)
        return 0 <= along <= length and across <= along
    return inside


def draw_drag_direction(c):
    # Hot spot 8, 8: the centre of the four arrows.
    c.outlined_ink(union(
        box(1, 8, 15, 8), box(8, 1, 8, 15),
        arrow_head(1, 8, -1, 0, 2), arrow_head(15, 8, 1, 0, 2),
        arrow_head(8, 1, 0, -1, 2), arrow_head(8, 15, 0, 1, 2),
    ))


def draw_fill(c):
    # Hot spot 10, 21: the lowest point of the falling drop.
    c.layer(ring(22, 8, 6.5, 1.6), METAL)
    c.layer(polygon([(12, 11), (20.5, 2.5), (29.5, 11.5), (21, 20)]), WHITE)
    c.layer(capsule(12.5, 11.5, 20.5, 19.5, 3.2), PAINT)
    c.layer(capsule(12.5, 12.5, 10.5, 18, 2.8), PAINT)
    c.layer(disc(10.5, 19.6, 2.3), PAINT)


DRAWINGS = [
    ("Arrow", draw_arrow),
    ("Pipette", draw_pipette),
    ("ClosedHand", draw_closed_hand),
    ("OpenHand", draw_open_hand),
    ("Cross", draw_cross),
    ("Paint", draw_paint),
    ("PaintStamp", draw_paint_stamp),
    ("Smooth", draw_smooth),
    ("SmoothStamp", draw_smooth_stamp),
    ("DeGhost", draw_deghost),
    ("Clear", draw_clear),
    ("ClearStamp", draw_clear_stamp),
    ("DragDirection", draw_drag_direction),
    ("Fill", draw_fill),
]


def main(argv):
    return generate(argv, os.path.join(REPOSITORY, "resources", "cursors"), DRAWINGS, Canvas, "Cursor_%s.png")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
