#!/usr/bin/env python3
"""Draws icons of the application's icon theme "silk" (16 x 16, RGBA PNG)
into resources/icons/silk/16/<name>.png.

The icons are simple shapes with anti-aliased edges (each pixel takes the
share of its sample points that fall inside a shape). The arrows of the
collapsible panels are light, for the dark panels of the default theme, with a
faint shadow below; their "_Changed" forms, shown while a panel holds modified
settings, take the red of the toolkit's modified marks and a dot. The build does not run this script: run it after changing a
drawing and commit the pictures.

The main window's icons are drawn a second time at 32 x 32 into
resources/icons/silk/32 for the tool bars (and the gradient presets, for the
large buttons of the gradient window), and the pictures of the
application style sheet (check-box indicators, combo-box arrows) go to
resources/styles/pictures.

Usage:
    make_icons.py [THEME_FOLDER [STYLE_PICTURE_FOLDER]] [--preview]

THEME_FOLDER defaults to resources/icons/silk of this repository (pictures
into its "16" and "32"); --preview also prints each picture as text.
"""

import math
import os
import sys

from pngdraw import (REPOSITORY, box, capsule, disc, generate, intersection, mirrored_vertically, png, polygon,
                     ring, shifted, union)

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
    """A picture of size x size pixels; the drawings use the coordinates of a
    16 x 16 picture, which a larger canvas scales up."""

    def __init__(self, size=SIZE):
        self.size = size
        self.scale = size / SIZE
        self.pixels = [[TRANSPARENT] * size for _ in range(size)]

    def coverage(self, shape, x, y):
        step = 1.0 / SAMPLES
        k = self.scale
        inside = sum(shape((x + (i + 0.5) * step) / k, (y + (j + 0.5) * step) / k)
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


# ---------------------------------------------------------------------------
# The main window's icons: menus, actions, tool bars and style menus. Each is
# a small pictogram of one or two parts with a dark rim, so it reads on the
# light and the dark styles alike.

RIM = (40, 44, 52, 255)
PAPER = (248, 248, 244, 255)
PAPER_SHADE = (214, 218, 224, 255)
SKY = (120, 180, 236, 255)
HILL = (74, 150, 72, 255)
SUN = (250, 204, 60, 255)
BLUE = (52, 112, 196, 255)
GREEN = (60, 160, 70, 255)
RED = (214, 58, 48, 255)
ORANGE = (236, 140, 40, 255)
YELLOW = (244, 200, 70, 255)
FOLDER = (232, 184, 84, 255)
FOLDER_DARK = (196, 142, 52, 255)
GREY = (150, 154, 162, 255)
DARK = (70, 74, 84, 255)
METAL_ICON = (196, 200, 208, 255)


def rect(x0, y0, x1, y1):
    """The area x0 <= x < x1, y0 <= y < y1 (pixel edges, not pixels)."""
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def framed(c, x0, y0, x1, y1, fill, rim=RIM, width=1.0):
    c.layer(rect(x0, y0, x1, y1), rim)
    c.layer(rect(x0 + width, y0 + width, x1 - width, y1 - width), fill)


def framed_disc(c, cx, cy, r, fill, rim=RIM):
    c.layer(disc(cx, cy, r), rim)
    c.layer(disc(cx, cy, r - 1.0), fill)


def photo(c, x0, y0, x1, y1):
    """A landscape picture: sky, sun and a green hill."""
    framed(c, x0, y0, x1, y1, SKY)
    inner = rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1)
    h = y1 - y0
    c.layer(intersection(inner, disc(x1 - 3.5, y0 + 3.5, 1.5)), SUN)
    hill = polygon([(x0 + 1, y1 - 1), (x0 + 1, y0 + h * 0.7), (x0 + (x1 - x0) * 0.4, y0 + h * 0.4),
                    (x1 - 1, y0 + h * 0.75), (x1 - 1, y1 - 1)])
    c.layer(intersection(inner, hill), HILL)


def page(c, x0=3, y0=1, x1=13, y1=15, fill=PAPER):
    """A sheet with a folded corner."""
    fold = 3.0
    outline = polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)])
    inner = polygon([(x0 + 1, y0 + 1), (x1 - fold - 0.4, y0 + 1), (x1 - 1, y0 + fold + 0.4),
                     (x1 - 1, y1 - 1), (x0 + 1, y1 - 1)])
    c.layer(outline, RIM)
    c.layer(inner, fill)
    c.layer(polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]), PAPER_SHADE)


def arrow_right(c, x0, y, x1, colour, width=2.2, head=3.0):
    c.layer(union(capsule(x0, y, x1 - 1.0, y, width),
                  polygon([(x1 - head, y - head), (x1 + 0.5, y), (x1 - head, y + head)])), colour)


def arrow_down(c, x, y0, y1, colour, width=2.2, head=3.0):
    c.layer(union(capsule(x, y0, x, y1 - 1.0, width),
                  polygon([(x - head, y1 - head), (x, y1 + 0.5), (x + head, y1 - head)])), colour)


def plus_badge(c, cx, cy, colour=GREEN):
    framed_disc(c, cx, cy, 3.6, colour)
    c.layer(union(capsule(cx - 1.6, cy, cx + 1.6, cy, 1.2), capsule(cx, cy - 1.6, cx, cy + 1.6, 1.2)), WHITE)


def minus_badge(c, cx, cy, colour=RED):
    framed_disc(c, cx, cy, 3.6, colour)
    c.layer(capsule(cx - 1.6, cy, cx + 1.6, cy, 1.3), WHITE)


def info_badge(c, cx, cy, r, colour=BLUE):
    framed_disc(c, cx, cy, r, colour)
    c.layer(disc(cx, cy - r * 0.45, r * 0.17), WHITE)
    c.layer(capsule(cx, cy - r * 0.05, cx, cy + r * 0.5, r * 0.28), WHITE)


def floppy(c, x0=2, y0=2, x1=14, y1=14, body=BLUE):
    c.layer(polygon([(x0, y0), (x1 - 2, y0), (x1, y0 + 2), (x1, y1), (x0, y1)]), RIM)
    c.layer(polygon([(x0 + 1, y0 + 1), (x1 - 2.4, y0 + 1), (x1 - 1, y0 + 2.4), (x1 - 1, y1 - 1),
                     (x0 + 1, y1 - 1)]), body)
    w = x1 - x0
    c.layer(rect(x0 + w * 0.25, y0 + 1, x1 - w * 0.3, y0 + 5), METAL_ICON)
    c.layer(rect(x1 - w * 0.45, y0 + 1.7, x1 - w * 0.35, y0 + 4.3), DARK)
    c.layer(rect(x0 + 2.5, y1 - 6, x1 - 2.5, y1 - 1), PAPER)
    c.layer(rect(x0 + 3.5, y1 - 4.6, x1 - 3.5, y1 - 4.0), PAPER_SHADE)
    c.layer(rect(x0 + 3.5, y1 - 3.0, x1 - 3.5, y1 - 2.4), PAPER_SHADE)


def folder(c, open_=False):
    c.layer(polygon([(1, 3), (6, 3), (7.5, 4.5), (15, 4.5), (15, 14), (1, 14)]), RIM)
    c.layer(polygon([(2, 4), (5.6, 4), (7.1, 5.5), (14, 5.5), (14, 13), (2, 13)]), FOLDER_DARK)
    if open_:
        c.layer(polygon([(3.2, 7), (16, 7), (13.6, 14), (0.6, 14)]), RIM)
        c.layer(polygon([(4, 8), (14.6, 8), (12.9, 13), (2.1, 13)]), FOLDER)
    else:
        c.layer(rect(1, 6.5, 15, 14), RIM)
        c.layer(rect(2, 7.5, 14, 13), FOLDER)


def pencil(c):
    c.layer(capsule(8.5, 14.5, 14.5, 8.5, 3.6), RIM)
    c.layer(capsule(9.6, 13.4, 14.0, 9.0, 1.8), YELLOW)
    c.layer(polygon([(7.0, 15.8), (7.6, 12.6), (10.2, 15.2)]), DARK)


def curved_arrow(c, colour, back=True):
    """A half turn ending in an arrow head: undo (back) or redo."""
    cx, cy, r = 8.5, 9.0, 4.2
    arc = intersection(ring(cx, cy, r, 2.2), lambda x, y: y <= cy + 0.4 or x >= cx)
    if not back:
        arc = intersection(ring(cx, cy, r, 2.2), lambda x, y: y <= cy + 0.4 or x <= cx)
    hx = cx - r if back else cx + r
    head = polygon([(hx - 3.4, cy), (hx + 3.4, cy), (hx, cy + 4.0)])
    c.layer(shifted(union(arc, head), 0.0, 0.8), (0, 0, 0, 70))
    c.layer(union(arc, head), colour)


def letter_a(size, cx=8.0, base=14.0):
    """A capital A of the given height, standing on the base line."""
    half = size * 0.42
    top = base - size
    w = max(1.4, size * 0.17)
    bar_y = base - size * 0.38
    return union(capsule(cx - half, base, cx, top, w), capsule(cx, top, cx + half, base, w),
                 capsule(cx - half * 0.55, bar_y, cx + half * 0.55, bar_y, w * 0.8))


def draw_new_project(c):
    # The start page: a house.
    c.layer(polygon([(8, 1.2), (15.2, 8), (13, 8), (13, 15), (3, 15), (3, 8), (0.8, 8)]), RIM)
    c.layer(polygon([(8, 2.6), (13.2, 7.6), (12, 7.6), (12, 14), (4, 14), (4, 7.6), (2.8, 7.6)]), PAPER)
    c.layer(polygon([(8, 1.2), (15.2, 8), (13.6, 8), (8, 2.8), (2.4, 8), (0.8, 8)]), RED)
    c.layer(rect(6.5, 9.5, 9.5, 14), BLUE)


def draw_load_image(c):
    photo(c, 1, 1, 14, 11)
    arrow_down(c, 11.5, 8, 14, GREEN, width=2.4, head=2.6)


def draw_batch_browser(c):
    for x, y in ((1, 1), (8.5, 1), (1, 8.5), (8.5, 8.5)):
        photo(c, x, y, x + 6.5, y + 6.5)


def draw_history(c):
    framed_disc(c, 8, 8, 7.3, PAPER)
    c.layer(capsule(8, 8, 8, 3.6, 1.5), DARK)
    c.layer(capsule(8, 8, 11.2, 9.8, 1.5), DARK)
    c.layer(disc(8, 8, 1.1), RED)


def draw_save_result_image(c):
    photo(c, 1, 1, 13, 10)
    floppy(c, 7, 7, 15.5, 15.5)


def draw_send_to(c):
    photo(c, 1, 1, 12, 11)
    arrow_right(c, 6, 12.5, 15, ORANGE, width=2.6, head=3.2)


def draw_exposure_series(c):
    for i, shade in enumerate(((60, 70, 90, 255), (120, 150, 190, 255), (200, 225, 250, 255))):
        o = i * 3.0
        framed(c, 1 + o, 1 + o, 10 + o, 10 + o, shade)


def draw_open_project(c):
    folder(c, open_=True)


def draw_save_project(c):
    floppy(c)


def draw_save_project_as(c):
    floppy(c, 1, 1, 12.5, 12.5)
    pencil(c)


def draw_program_quit(c):
    framed_disc(c, 8, 8, 7.3, RED)
    c.layer(union(capsule(5.2, 5.2, 10.8, 10.8, 2.0), capsule(10.8, 5.2, 5.2, 10.8, 2.0)), WHITE)


def sliders(c, knobs):
    for i, k in enumerate(knobs):
        y = 3.5 + i * 4.5
        c.layer(capsule(2, y, 14, y, 1.6), GREY)
        framed(c, k - 1.6, y - 2.2, k + 1.6, y + 2.2, METAL_ICON)


def draw_raw_adjust(c):
    sliders(c, (5, 10.5, 7.5))


def draw_post_processing(c):
    # A magic wand with sparkles.
    c.layer(capsule(2.5, 13.5, 10, 6, 3.0), RIM)
    c.layer(capsule(3.2, 12.8, 9.4, 6.6, 1.4), DARK)
    c.layer(capsule(8.3, 7.7, 9.4, 6.6, 1.4), WHITE)
    for cx, cy, r in ((12.5, 3.5, 2.6), (6.5, 3.0, 1.6), (13.0, 9.5, 1.6)):
        star = union(polygon([(cx - r, cy), (cx, cy - 0.35 * r), (cx + r, cy), (cx, cy + 0.35 * r)]),
                     polygon([(cx, cy - r), (cx + 0.35 * r, cy), (cx, cy + r), (cx - 0.35 * r, cy)]))
        c.layer(star, YELLOW)


def camera(c, lens=SKY):
    c.layer(rect(4.5, 2.5, 9.5, 5), RIM)
    framed(c, 1, 4, 15, 14, GREY)
    c.layer(rect(11.5, 5.5, 13.5, 7), SUN)
    framed_disc(c, 8, 9, 3.6, DARK)
    c.layer(disc(8, 9, 1.9), lens)


def draw_show_exif(c):
    camera(c)
    info_badge(c, 12.2, 12.2, 3.6)


def draw_histogram(c):
    framed(c, 0.5, 1, 15.5, 15, PAPER)
    for i, h in enumerate((3, 6, 9, 11, 8, 5, 7, 4, 2)):
        x = 2 + i * 1.35
        c.layer(rect(x, 14 - h, x + 1.1, 14), DARK)


def draw_hide_interface(c):
    framed(c, 1, 2, 15, 14, SKY)
    c.layer(rect(2, 3, 14, 5), DARK)
    corner = [(4, 6.5, 4, 9, 6.5, 6.5), (12, 6.5, 12, 9, 9.5, 6.5)]
    for x, y, _, y2, x2, _ in corner:
        c.layer(union(capsule(x, y, x, y2, 1.3), capsule(x, y, x2, y, 1.3)), WHITE)
    c.layer(union(capsule(4, 12, 4, 10, 1.3), capsule(4, 12, 6.5, 12, 1.3),
                  capsule(12, 12, 12, 10, 1.3), capsule(12, 12, 9.5, 12, 1.3)), WHITE)


# Base colours of the seven fixed styles, as their swatches show them.
STYLE_SWATCHES = [(88, 85, 101), (100, 97, 75), (101, 101, 101), (191, 191, 191),
                  (79, 79, 100), (100, 69, 69), (100, 84, 70)]


def draw_style_swatch(rgb):
    def draw(c):
        r, g, b = rgb
        framed(c, 1, 1, 15, 15, (r, g, b, 255))
        c.layer(rect(2, 2, 14, 6), (min(255, int(r * 1.3)), min(255, int(g * 1.3)), min(255, int(b * 1.3)), 255))
        c.layer(rect(2, 10, 14, 14), (int(r * 0.5), int(g * 0.5), int(b * 0.5), 255))
    return draw


def draw_style_free(c):
    framed_disc(c, 8, 8, 7.3, WHITE)
    colours = [RED, ORANGE, YELLOW, GREEN, SKY, BLUE, (150, 80, 190, 255)]
    n = len(colours)
    for i, colour in enumerate(colours):
        a0, a1 = 2 * math.pi * i / n, 2 * math.pi * (i + 1) / n

        def sector(x, y, a0=a0, a1=a1):
            a = math.atan2(y - 8, x - 8) % (2 * math.pi)
            return a0 <= a < a1 and math.hypot(x - 8, y - 8) <= 6.3
        c.layer(sector, colour)
    c.layer(disc(8, 8, 2.0), WHITE)


def draw_font_size(size):
    def draw(c):
        c.layer(shifted(letter_a(size), 0.0, 0.7), (0, 0, 0, 70))
        c.layer(letter_a(size), BLUE)
    return draw


def draw_font_menu(c):
    c.layer(letter_a(12, cx=6.0, base=12.0), BLUE)
    c.layer(letter_a(6, cx=12.5, base=12.0), BLUE)
    c.layer(rect(1, 13.5, 15, 15), GREY)


def draw_style_menu(c):
    # A painter's palette.
    c.layer(disc(8, 8.5, 7.2), RIM)
    c.layer(disc(8, 8.5, 6.2), (226, 196, 150, 255))
    c.layer(disc(10.5, 11.5, 1.9), RIM)
    c.layer(disc(10.5, 11.5, 1.2), WHITE)
    for (x, y), colour in zip(((5, 6), (8.5, 4.5), (12, 6.5), (4.8, 10)), (RED, YELLOW, BLUE, GREEN)):
        c.layer(disc(x, y, 1.5), colour)


def draw_frame_colour(c):
    c.layer(rect(1, 1, 15, 15), RIM)
    c.layer(rect(2, 2, 14, 14), WHITE)
    c.layer(rect(4, 4, 12, 12), RIM)
    c.layer(rect(5, 5, 11, 11), SKY)


def draw_reset_windows(c):
    framed(c, 1, 1, 11, 9, PAPER)
    c.layer(rect(2, 2, 10, 3.5), BLUE)
    framed(c, 5, 5, 15, 13, PAPER)
    c.layer(rect(6, 6, 14, 7.5), BLUE)
    curved_arrow_small = intersection(ring(5.5, 11.5, 3.2, 1.6), lambda x, y: x <= 5.5 or y >= 11.5)
    c.layer(union(curved_arrow_small, polygon([(5.5, 6.6), (5.5, 10.4), (8.3, 8.5)])), GREEN)


def draw_batch(c):
    for o in (0, 2.5, 5):
        page(c, 1 + o, 1 + o * 0.6, 10 + o, 12 + o * 0.6)
    c.layer(union(capsule(8, 10, 12, 10, 1.2), capsule(8, 12, 12, 12, 1.2)), GREY)


def draw_raw_development(c):
    # A strip of film.
    c.layer(rect(1, 3, 15, 13), RIM)
    c.layer(rect(1, 3, 15, 13), (60, 44, 30, 255))
    for i in range(5):
        x = 1.6 + i * 2.8
        c.layer(rect(x, 3.7, x + 1.4, 4.9), PAPER)
        c.layer(rect(x, 11.1, x + 1.4, 12.3), PAPER)
    c.layer(rect(2.5, 5.8, 7.5, 10.2), ORANGE)
    c.layer(rect(8.5, 5.8, 13.5, 10.2), (246, 170, 90, 255))


def draw_benchmark(c):
    # A speedometer.
    c.layer(intersection(disc(8, 10, 7.2), lambda x, y: y <= 12.5), RIM)
    c.layer(intersection(disc(8, 10, 6.2), lambda x, y: y <= 11.5), PAPER)
    c.layer(intersection(ring(8, 10, 5.0, 1.4), lambda x, y: y <= 10 and x >= 10.5), RED)
    c.layer(intersection(ring(8, 10, 5.0, 1.4), lambda x, y: y <= 10 and x < 10.5), GREEN)
    c.layer(capsule(8, 10, 11.6, 5.8, 1.4), DARK)
    c.layer(disc(8, 10, 1.5), DARK)


def draw_undo_save(c):
    curved_arrow(c, BLUE)
    plus_badge(c, 12, 12)


def draw_undo_load(c):
    curved_arrow(c, BLUE)


# Digits of three by five pixels, row by row, for counts drawn into icons.
COUNT_GLYPHS = {
    "0": "111101101101111", "1": "010110010010111", "2": "111001111100111", "3": "111001111001111",
    "4": "101101111001001", "5": "111100111001111", "6": "111100111101111", "7": "111001010010010",
    "8": "111101111101111", "9": "111101111001111", "+": "000010111010000",
}


def draw_undo_load_count(text):
    """The undo-load arrow with the number of undo points in a red badge at
    the bottom right."""
    def draw(c):
        draw_undo_load(c)
        left = 16 - (len(text) * 4 + 1)
        c.layer(box(left, 9, 15, 15), RED)
        cells = [box(left + 1 + k * 4 + i % 3, 10 + i // 3, left + 1 + k * 4 + i % 3, 10 + i // 3)
                 for k, ch in enumerate(text) for i, bit in enumerate(COUNT_GLYPHS[ch]) if bit == "1"]
        c.layer(union(*cells), WHITE)
    return draw


def draw_timeline(c):
    c.layer(capsule(1.5, 9, 14.5, 9, 1.4), DARK)
    for x in (3, 8, 13):
        framed_disc(c, x, 9, 2.4, ORANGE)
    c.layer(polygon([(6, 2), (10, 2), (8, 5.5)]), RED)


def draw_web(c):
    framed_disc(c, 8, 8, 7.3, SKY)
    lines = union(lambda x, y: abs((x - 8) ** 2 / 9.0 + (y - 8) ** 2 / 40.0 - 1.0) <= 0.16
                  and math.hypot(x - 8, y - 8) <= 6.3,
                  lambda x, y: abs(x - 8) <= 0.5 and math.hypot(x - 8, y - 8) <= 6.3,
                  lambda x, y: abs(y - 8) <= 0.5 and math.hypot(x - 8, y - 8) <= 6.3,
                  lambda x, y: abs(y - 4.8) <= 0.45 and math.hypot(x - 8, y - 8) <= 6.3,
                  lambda x, y: abs(y - 11.2) <= 0.45 and math.hypot(x - 8, y - 8) <= 6.3)
    c.layer(lines, BLUE)


def draw_shortcut_window(c):
    framed(c, 0.5, 3, 15.5, 13, METAL_ICON)
    for row, y in enumerate((4.6, 7.1)):
        for i in range(6):
            x = 1.8 + i * 2.2 + (0.8 if row else 0)
            c.layer(rect(x, y, x + 1.6, y + 1.7), WHITE)
    c.layer(rect(4, 9.8, 12, 11.5), WHITE)


def draw_raw_format_window(c):
    camera(c, lens=ORANGE)


def draw_about(c):
    info_badge(c, 8, 8, 7.4)


def puzzle(c, colour):
    piece = union(rect(2, 4, 12, 14), disc(7, 3.6, 2.0), disc(12.2, 9, 2.0))
    c.layer(piece, RIM)
    c.layer(union(rect(3, 5, 11, 13), disc(7, 3.6, 1.1), disc(12.2, 9, 1.1)), colour)


def draw_addon_import(c):
    puzzle(c, SKY)
    plus_badge(c, 12, 12)


def draw_addon_remove(c):
    puzzle(c, SKY)
    minus_badge(c, 12, 12)


def draw_addon_info(c):
    puzzle(c, SKY)
    info_badge(c, 12, 12, 3.6)


def draw_send_to_family(c):
    draw_maker_logo(c, small=True)
    arrow_right(c, 1.5, 12.5, 15, ORANGE, width=2.6, head=3.2)


def draw_compare_window(c):
    photo(c, 1, 2, 15, 14)
    c.layer(rect(8, 3, 14, 13), (0, 0, 0, 110))
    c.layer(rect(7.5, 1, 8.5, 15), WHITE)


def draw_example(number):
    def draw(c):
        page(c)
        for i in range(number):
            framed_disc(c, 8, 5.5 + i * 3.2, 1.5, ORANGE)
    return draw


def draw_print(c):
    framed(c, 4, 1, 12, 6, PAPER)
    framed(c, 1, 5, 15, 12, GREY)
    c.layer(rect(12, 7, 13.5, 8), GREEN)
    framed(c, 4, 9, 12, 15, PAPER)
    c.layer(union(rect(5.5, 11, 10.5, 11.6), rect(5.5, 12.6, 10.5, 13.2)), PAPER_SHADE)


def draw_sequence_player(c):
    framed(c, 1, 2, 15, 14, DARK)
    for x in (2, 13):
        for y in (3.5, 6.5, 9.5, 12):
            c.layer(rect(x, y - 0.5, x + 1, y + 0.5), PAPER)
    c.layer(polygon([(6, 5), (11.5, 8), (6, 11)]), WHITE)


def draw_panorama(c):
    photo(c, 0, 4, 16, 12)


def draw_statistic(c):
    framed_disc(c, 8, 8, 7.3, BLUE)

    def slice_(x, y):
        a = math.degrees(math.atan2(y - 8, x - 8))
        return -90 <= a <= 30 and math.hypot(x - 8, y - 8) <= 6.3

    def slice2(x, y):
        a = math.degrees(math.atan2(y - 8, x - 8))
        return 30 < a <= 140 and math.hypot(x - 8, y - 8) <= 6.3
    c.layer(slice_, ORANGE)
    c.layer(slice2, GREEN)


def draw_maker_logo(c, small=False):
    # The maker's mark: a white V on an orange disc.
    r = 5.2 if small else 7.4
    cx, cy = (6.0, 6.0) if small else (8.0, 8.0)
    framed_disc(c, cx, cy, r, ORANGE)
    k = r / 7.4
    c.layer(union(capsule(cx - 3.3 * k, cy - 3.0 * k, cx, cy + 3.4 * k, 2.0 * k),
                  capsule(cx, cy + 3.4 * k, cx + 3.3 * k, cy - 3.0 * k, 2.0 * k)), WHITE)


def draw_maker_news(c):
    draw_maker_logo(c)
    framed_disc(c, 12.8, 3.2, 3.0, RED)
    c.layer(capsule(12.8, 1.9, 12.8, 3.4, 1.0), WHITE)
    c.layer(disc(12.8, 4.7, 0.6), WHITE)


def draw_menu_project(c):
    folder(c)


SHELL_DRAWINGS = [
    ("newProject", draw_new_project),
    ("loadImage", draw_load_image),
    ("batchbrowser", draw_batch_browser),
    ("History", draw_history),
    ("saveResultImage", draw_save_result_image),
    ("sendResultImageTo_menu", draw_send_to),
    ("BelichtungsreiheErzeugen", draw_exposure_series),
    ("openProject", draw_open_project),
    ("saveProject", draw_save_project),
    ("saveProjectAs", draw_save_project_as),
    ("ProgramQuit", draw_program_quit),
    ("RAWadjust", draw_raw_adjust),
    ("postProcessing", draw_post_processing),
    ("showExifInfo", draw_show_exif),
    ("histogramm", draw_histogram),
    ("HideInterface", draw_hide_interface),
    ("StyleSheetFree", draw_style_free),
] + [("StyleSheet%d" % (i + 1), draw_style_swatch(rgb)) for i, rgb in enumerate(STYLE_SWATCHES)] + [
    ("FontSize1", draw_font_size(7)),
    ("FontSize2", draw_font_size(10)),
    ("FontSize3", draw_font_size(13)),
    ("FrameColor", draw_frame_colour),
    ("ResetWindowPositions", draw_reset_windows),
    ("batch", draw_batch),
    ("rawdevelopment", draw_raw_development),
    ("Benchmark", draw_benchmark),
    ("UndoSpeichern", draw_undo_save),
    ("Timeline", draw_timeline),
    ("Web", draw_web),
    ("ShortCutWindow", draw_shortcut_window),
    ("RawFormatWindow", draw_raw_format_window),
    ("About", draw_about),
    ("AddonImport", draw_addon_import),
    ("AddonRemove", draw_addon_remove),
    ("AddonInfo", draw_addon_info),
    ("sendResultImageToVeltro", draw_send_to_family),
    ("CompareWindow", draw_compare_window),
    ("Example1", draw_example(1)),
    ("Example2", draw_example(2)),
    ("Example3", draw_example(3)),
    ("ErgebnisbildDrucken", draw_print),
    ("UndoLaden", draw_undo_load),
] + [("UndoLaden%02d" % n, draw_undo_load_count(str(n))) for n in range(1, 11)] + [
    ("UndoLaden10p", draw_undo_load_count("10+")),
    ("SequencePlayer", draw_sequence_player),
    ("panorama", draw_panorama),
    ("Statistic", draw_statistic),
    ("Velmora", draw_maker_logo),
    ("VelmoraNews", draw_maker_news),
    ("menuProject", draw_menu_project),
    ("StyleMenu", draw_style_menu),
    ("FontMenu", draw_font_menu),
]


# ---------------------------------------------------------------------------
# The post-processing docks: sharpening categories and methods, the colour
# choices of the noise reduction and the preset tiles' commands. They sit on
# the dark panels, so the shapes are light or coloured with a dark rim.

CYAN = (60, 200, 214, 255)
VIOLET = (150, 80, 190, 255)
SKIN = (236, 196, 160, 255)
LIGHT = (222, 222, 222, 255)
MIST = (214, 224, 236, 200)


def star(cx, cy, r):
    return union(polygon([(cx - r, cy), (cx, cy - 0.35 * r), (cx + r, cy), (cx, cy + 0.35 * r)]),
                 polygon([(cx, cy - r), (cx + 0.35 * r, cy), (cx, cy + r), (cx - 0.35 * r, cy)]))


def sharp_edge(c, x0=1, y0=1, x1=15, y1=15):
    """A dark and a light field meeting at a crisp diagonal, the edge lit."""
    framed(c, x0, y0, x1, y1, (46, 50, 58, 255))
    inner = rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1)
    c.layer(intersection(inner, polygon([(x0 + 1, y1 - 1), (x1 - 1, y0 + 1), (x1 - 1, y1 - 1)])), PAPER)
    c.layer(intersection(inner, capsule(x0 + 1, y1 - 1, x1 - 1, y0 + 1, 1.2)), SKY)


def head(c, cx=8.0, top=2.5, fill=SKIN, shirt=BLUE):
    """Head and shoulders."""
    c.layer(intersection(disc(cx, 17.5, 6.6), rect(0, 10, 16, 16)), RIM)
    c.layer(intersection(disc(cx, 17.5, 5.6), rect(0, 11, 16, 16)), shirt)
    framed_disc(c, cx, top + 3.4, 3.6, fill)


def draw_sharpen_all(c):
    for (x, y), colour in zip(((1, 1), (8.5, 1), (1, 8.5), (8.5, 8.5)), (SKY, HILL, ORANGE, VIOLET)):
        framed(c, x, y, x + 6.5, y + 6.5, colour)


def draw_sharpen_general(c):
    sharp_edge(c)


def draw_sharpen_haze(c):
    framed(c, 1, 1, 15, 15, SKY)
    inner = rect(2, 2, 14, 14)
    c.layer(intersection(inner, disc(10.5, 6.0, 2.6)), SUN)
    c.layer(intersection(inner, polygon([(2, 14), (2, 10), (6, 7.5), (10, 10.5), (14, 9), (14, 14)])), HILL)
    for y in (5.0, 8.5, 12.0):
        c.layer(intersection(inner, capsule(1, y, 15, y, 1.1)), MIST)


def draw_sharpen_shake(c):
    # The camera twice, the ghost a step aside, with motion strokes.
    c.layer(rect(3.5, 4.5, 14.5, 12.5), (222, 222, 222, 110))
    c.layer(rect(5.5, 3, 9, 5), RIM)
    framed(c, 5, 4.5, 15, 12.5, GREY)
    framed_disc(c, 10, 8.5, 2.8, DARK)
    c.layer(disc(10, 8.5, 1.4), SKY)
    for y in (5.5, 8.5, 11.5):
        c.layer(capsule(0.8, y, 2.6, y, 1.1), LIGHT)


def draw_sharpen_portrait(c):
    head(c)


def draw_sharpen_landscape(c):
    framed(c, 1, 2, 15, 14, SKY)
    inner = rect(2, 3, 14, 13)
    c.layer(intersection(inner, disc(11.5, 5.5, 1.7)), SUN)
    c.layer(intersection(inner, polygon([(2, 13), (2, 10.5), (6, 5.5), (9, 9), (11, 7.5), (14, 11), (14, 13)])),
            (120, 128, 140, 255))
    c.layer(intersection(inner, polygon([(6, 5.5), (7.3, 7.1), (6, 6.8), (4.9, 6.9)])), WHITE)
    c.layer(intersection(inner, polygon([(2, 13), (2, 11.5), (8, 10.5), (14, 12), (14, 13)])), HILL)


def draw_sharpen_looks(c):
    photo(c, 1, 3, 13, 14)
    c.layer(star(12.0, 4.0, 3.4), YELLOW)


def draw_sharpen_type_general(c):
    sharp_edge(c, 2, 2, 14, 14)


def draw_sharpen_type_deblur(c):
    # A soft spot on the left turned into a crisp one on the right.
    c.layer(disc(4.0, 8, 3.8), (222, 222, 222, 60))
    c.layer(disc(4.0, 8, 2.9), (222, 222, 222, 110))
    c.layer(disc(4.0, 8, 1.9), (222, 222, 222, 170))
    c.layer(union(capsule(7.6, 5.6, 9.4, 8, 1.3), capsule(9.4, 8, 7.6, 10.4, 1.3)), LIGHT)
    framed_disc(c, 12.6, 8, 3.0, WHITE)


def draw_sharpen_type_portrait(c):
    framed(c, 1, 1, 15, 15, (70, 84, 104, 255))
    c.layer(intersection(rect(2, 2, 14, 14), disc(8, 17.0, 5.6)), BLUE)
    c.layer(disc(8, 6.6, 3.1), SKIN)


def draw_sharpen_auto(c):
    # A magic wand: the setting chosen automatically.
    c.layer(capsule(2.5, 13.5, 9.5, 6.5, 3.0), RIM)
    c.layer(capsule(3.2, 12.8, 8.9, 7.1, 1.4), DARK)
    c.layer(capsule(7.8, 8.2, 8.9, 7.1, 1.4), WHITE)
    c.layer(star(12.0, 4.0, 3.6), YELLOW)
    c.layer(star(5.0, 3.5, 1.8), WHITE)


def draw_denoise_auto(c):
    # The average of all colours: a disc split into light and dark grey.
    framed_disc(c, 8, 8, 7.0, (200, 200, 200, 255))
    c.layer(intersection(disc(8, 8, 6.0), lambda x, y: x >= 8), (110, 110, 110, 255))


def draw_denoise_eye(c):
    almond = intersection(disc(8, 13.5, 9.0), disc(8, 2.5, 9.0))
    c.layer(almond, RIM)
    c.layer(intersection(disc(8, 13.5, 8.0), disc(8, 2.5, 8.0)), WHITE)
    c.layer(disc(8, 8, 2.9), (70, 130, 200, 255))
    c.layer(disc(8, 8, 1.4), (20, 20, 24, 255))
    c.layer(disc(8.9, 7.1, 0.6), WHITE)


def draw_colour_dot(colour):
    def draw(c):
        framed_disc(c, 8, 8, 6.0, colour)
        # A soft highlight, so the dot reads as a drop of paint.
        c.layer(disc(6.4, 6.2, 1.4), (255, 255, 255, 90))
    return draw


def turning_arrow(cx, cy, r, width, clockwise=True):
    """A circle open beside its top, the top end an arrow head turning
    clockwise (to the right) or back (to the left)."""
    def outside_gap(x, y):
        a = math.degrees(math.atan2(cy - y, x - cx))
        return not (25.0 < a < 90.0 if clockwise else 90.0 < a < 155.0)
    arc = intersection(ring(cx, cy, r, width), outside_gap)
    d = 1.0 if clockwise else -1.0
    h = width * 1.4
    head_ = polygon([(cx - d * 0.4, cy - r - h), (cx + d * (h + 0.3), cy - r), (cx - d * 0.4, cy - r + h)])
    return union(arc, head_)


def draw_reset_optimizer(c):
    shape = turning_arrow(8.0, 8.8, 5.0, 2.2)
    c.layer(shifted(shape, 0.0, 0.8), SHADOW)
    c.layer(shape, LIGHT)


def draw_preset_copy(c):
    page(c, 1, 1, 10, 12)
    page(c, 5, 4, 14, 15)
    plus_badge(c, 11.5, 11.5)


def draw_preset_to_default(c):
    page(c, 1, 1, 11, 15)
    shape = turning_arrow(10.8, 10.8, 3.4, 1.8, clockwise=False)
    c.layer(shifted(shape, 0.0, 0.7), SHADOW)
    c.layer(shape, GREEN)


def draw_preset_save(c):
    floppy(c)


def draw_preset_edit(c):
    framed(c, 1, 4, 13, 11, PAPER)
    c.layer(capsule(3.5, 7.5, 8.5, 7.5, 1.2), GREY)
    pencil(c)


def draw_preset_combine(c):
    # Two presets added into one.
    page(c, 1, 1, 9, 11)
    page(c, 7, 5, 15, 15)
    plus_badge(c, 5.0, 11.0, BLUE)


def draw_preset_combine_add(c):
    # The plus between preset A and preset B.
    plus = union(capsule(3.0, 8.0, 13.0, 8.0, 1.8), capsule(8.0, 3.0, 8.0, 13.0, 1.8))
    c.layer(shifted(plus, 0.0, 0.8), SHADOW)
    c.layer(plus, GREEN)


def draw_preset_delete(c):
    # A waste bin.
    c.layer(rect(3, 2.5, 13, 5), RIM)
    c.layer(rect(4, 3.2, 12, 4.3), GREY)
    c.layer(rect(6.5, 1, 9.5, 3), RIM)
    c.layer(polygon([(3.5, 5), (12.5, 5), (11.6, 15), (4.4, 15)]), RIM)
    c.layer(polygon([(4.6, 5.8), (11.4, 5.8), (10.7, 14), (5.3, 14)]), METAL_ICON)
    for x in (6.4, 8.0, 9.6):
        c.layer(capsule(x, 7.3, x, 12.5, 0.9), DARK)


def draw_point_of_interest(c):
    # A target: the point the processing centres on.
    c.layer(ring(8, 8, 6.2, 1.6), RIM)
    c.layer(ring(8, 8, 5.6, 0.9), WHITE)
    c.layer(disc(8, 8, 2.2), RED)


def draw_poi_reset(c):
    # The target's dot with the turning arrow of the resets around it.
    shape = turning_arrow(8.0, 8.8, 5.0, 2.2)
    c.layer(shifted(shape, 0.0, 0.8), SHADOW)
    c.layer(shape, LIGHT)
    c.layer(disc(8, 8.8, 1.6), RED)


def draw_poi_on_save_remove(c):
    # A disk with the target struck out: saved without the point.
    floppy(c)
    c.layer(disc(11.5, 11.5, 3.6), RIM)
    c.layer(disc(11.5, 11.5, 2.8), WHITE)
    c.layer(disc(11.5, 11.5, 1.2), RED)
    c.layer(capsule(8.6, 14.4, 14.4, 8.6, 0.7), DARK)


def draw_selective_painter_open(c):
    # A photo with the brush that paints the local masks.
    photo(c, 1, 2, 13, 12)
    pencil(c)


def draw_selective_painter_optimize(c):
    # A mask, half kept and half painted, with the upward arrow of refining.
    c.layer(rect(1, 3, 12, 14), RIM)
    c.layer(polygon([(2, 4), (11, 4), (2, 13)]), PAPER)
    c.layer(polygon([(11, 4), (11, 13), (2, 13)]), GREY)
    c.layer(union(capsule(13.0, 14.0, 13.0, 5.0, 1.8), polygon([(10.2, 5.6), (13.0, 1.6), (15.8, 5.6)])), GREEN)


def draw_stencil_view(c):
    # An eye: whether the painted corrections are seen in the result.
    eye = intersection(disc(8, 13.5, 9.0), disc(8, 2.5, 9.0))
    c.layer(eye, RIM)
    c.layer(intersection(disc(8, 13.5, 8.0), disc(8, 2.5, 8.0)), WHITE)
    c.layer(disc(8, 8, 2.9), BLUE)
    c.layer(disc(8, 8, 1.3), RIM)


def draw_anim_web(c):
    # A globe with the play sign of an animation.
    framed_disc(c, 7, 7, 6.0, SKY)
    c.layer(intersection(disc(7, 7, 5.0), ring(7, 7, 2.6, 0.8)), BLUE)
    c.layer(intersection(disc(7, 7, 5.0), capsule(1.5, 7, 12.5, 7, 0.8)), BLUE)
    c.layer(polygon([(9, 8), (15.5, 11.75), (9, 15.5)]), RIM)
    c.layer(polygon([(10, 9.7), (13.6, 11.75), (10, 13.8)]), GREEN)


def draw_pipette(c):
    # A dropper held slanted, its tip on a drop of colour.
    c.layer(capsule(4.0, 12.0, 10.5, 5.5, 2.6), RIM)
    c.layer(capsule(4.4, 11.6, 10.2, 5.8, 1.4), PAPER)
    c.layer(capsule(10.0, 6.0, 13.0, 3.0, 3.6), RIM)
    c.layer(capsule(10.2, 5.8, 12.8, 3.2, 2.2), DARK)
    c.layer(capsule(2.2, 13.8, 4.2, 11.8, 1.2), RIM)
    c.layer(disc(2.6, 13.4, 1.6), RED)


def draw_position_picker(c):
    # Cross hairs over the target: a point taken from the image.
    c.layer(ring(8, 8, 4.6, 1.4), RIM)
    c.layer(ring(8, 8, 4.6, 0.6), WHITE)
    for shape in (box(7, 0, 8, 5), box(7, 11, 8, 15), box(0, 7, 5, 8), box(11, 7, 15, 8)):
        c.layer(shape, LIGHT)
    c.layer(disc(8, 8, 1.6), RED)


def curve_card(c):
    # A small curve on a card, the picture of a tone curve.
    framed(c, 1.5, 1.5, 11.5, 11.5, PAPER)
    c.layer(union(capsule(3, 10, 6, 7.5, 1.1), capsule(6, 7.5, 10, 3, 1.1)), BLUE)


def draw_spline_to_clipboard(c):
    curve_card(c)
    arrow_right(c, 8, 12.5, 15.5, GREEN, 2.0, 2.8)


def draw_spline_from_clipboard(c):
    curve_card(c)
    c.layer(union(capsule(15.0, 12.5, 9.0, 12.5, 2.0), polygon([(10.8, 9.7), (7.5, 12.5), (10.8, 15.3)])), GREEN)


def draw_spline_save(c):
    floppy(c, 4, 4, 16, 16)
    c.layer(union(capsule(0.8, 9, 3.2, 5, 1.1), capsule(3.2, 5, 6.5, 1.2, 1.1)), RED)


def draw_spline_load(c):
    folder(c, True)
    c.layer(union(capsule(5, 12, 8, 9.5, 1.1), capsule(8, 9.5, 12, 6, 1.1)), RED)


def draw_plugin_send_to(c):
    # The picture goes back to the program it came from.
    photo(c, 4, 1, 15, 11)
    c.layer(rect(4.5, 11.6, 12.5, 13.8), GREEN)
    c.layer(polygon([(0.8, 12.7), (5.2, 9.2), (5.2, 16.2)]), GREEN)


def draw_plugin_cancel(c):
    # A red stop with a white cross: ends without a result.
    c.layer(disc(8, 8, 7.0), RIM)
    c.layer(disc(8, 8, 6.1), RED)
    c.layer(capsule(5.2, 5.2, 10.8, 10.8, 2.0), WHITE)
    c.layer(capsule(5.2, 10.8, 10.8, 5.2, 2.0), WHITE)


# --- optimizer area and structure assistant ---------------------------------

def draw_browser(c):
    # A mosaic of four variants: the variant browser.
    for x0, y0, fill in ((1, 2, SKY), (8.5, 2, SUN), (1, 8.5, HILL), (8.5, 8.5, (236, 140, 40, 255))):
        framed(c, x0, y0, x0 + 6.5, y0 + 5.5, fill)


def draw_optimizer(mark):
    """A small picture with the optimizer's own sign below right."""
    def draw(c):
        photo(c, 1, 1, 12, 10)
        mark(c)
    return draw


def mark_denoise(c):
    framed_disc(c, 11.5, 11.5, 4.2, PAPER)
    for x, y in ((10.0, 10.2), (12.8, 10.6), (11.0, 13.0), (13.2, 12.9)):
        c.layer(disc(x, y, 0.7), GREY)


def mark_tonal_value(c):
    framed_disc(c, 11.5, 11.5, 4.2, (30, 30, 30, 255))
    c.layer(intersection(disc(11.5, 11.5, 3.2), rect(11.5, 0, 16, 16)), PAPER)


def mark_clarity(c):
    framed_disc(c, 11.5, 11.5, 4.2, PAPER)
    c.layer(polygon([(8.8, 13.8), (11.5, 8.6), (14.2, 13.8)]), RIM)


def mark_colour(c):
    framed_disc(c, 11.5, 11.5, 4.2, RED)
    c.layer(intersection(disc(11.5, 11.5, 3.2), rect(11.5, 0, 16, 11.5)), GREEN)
    c.layer(intersection(disc(11.5, 11.5, 3.2), rect(0, 11.5, 16, 16)), BLUE)


def mark_sharpness(c):
    framed_disc(c, 11.5, 11.5, 4.2, PAPER)
    c.layer(star(11.5, 11.5, 2.8), RIM)


def draw_structure_type(top, bottom, accent):
    """Two bands of the scene's classes and an accent: a kind of scene."""
    def draw(c):
        framed(c, 1, 2, 15, 14, top)
        c.layer(rect(2, 8.5, 14, 13), bottom)
        accent(c)
    return draw


def accent_sun(c):
    c.layer(disc(11.5, 5.2, 1.6), SUN)


def accent_roofs(c):
    c.layer(polygon([(3, 8.6), (5.5, 5), (8, 8.6)]), RED)
    c.layer(polygon([(8, 8.6), (10.5, 4.5), (13, 8.6)]), RED)


def accent_wave(c):
    c.layer(capsule(3, 10.5, 13, 10.5, 1.0), PAPER)


def accent_blossoms(c):
    for x in (4.5, 8, 11.5):
        c.layer(disc(x, 8, 1.6), (220, 70, 110, 255))


def accent_trees(c):
    for x in (4.5, 8, 11.5):
        c.layer(polygon([(x - 2, 9), (x, 4), (x + 2, 9)]), (40, 110, 50, 255))


def accent_dune(c):
    c.layer(disc(12, 5, 1.5), SUN)


def accent_peak(c):
    c.layer(polygon([(2, 12), (8, 4), (14, 12)]), (120, 128, 140, 255))
    c.layer(polygon([(6.4, 6), (8, 4), (9.6, 6)]), WHITE)


def accent_sharpness(c):
    c.layer(rect(2, 3, 8, 13), (230, 230, 230, 255))
    for x in (3, 5, 7):
        c.layer(rect(x, 3, x + 1, 13), RIM)


def accent_luminance(c):
    for i, shade in enumerate(((250, 250, 250, 255), (160, 160, 160, 255), (60, 60, 60, 255))):
        c.layer(rect(2 + i * 4, 3, 6 + i * 4, 13), shade)


def accent_saturation(c):
    for i, colour in enumerate((RED, (200, 150, 120, 255), (170, 170, 170, 255))):
        c.layer(rect(2 + i * 4, 3, 6 + i * 4, 13), colour)


def draw_structure_show(c):
    # An eye over the classes: shows what was recognised.
    c.layer(polygon([(1, 8), (5, 4), (11, 4), (15, 8), (11, 12), (5, 12)]), RIM)
    c.layer(polygon([(2.4, 8), (5.6, 5), (10.4, 5), (13.6, 8), (10.4, 11), (5.6, 11)]), PAPER)
    c.layer(disc(8, 8, 2.6), GREEN)
    c.layer(disc(8, 8, 1.2), RIM)


def draw_structure_set_value(c):
    # A slider pushed to one end.
    c.layer(capsule(2, 8, 14, 8, 1.6), GREY)
    framed(c, 10.5, 4, 14.5, 12, METAL_ICON)


STRUCTURE_DRAWINGS = [
    ("OrvBrowser", draw_browser),
    ("OptimizerEntrauschen", draw_optimizer(mark_denoise)),
    ("OptimizerTonwert", draw_optimizer(mark_tonal_value)),
    ("OptimizerKlarheity", draw_optimizer(mark_clarity)),
    ("OptimizerColor", draw_optimizer(mark_colour)),
    ("OptimizerScharf", draw_optimizer(mark_sharpness)),
    ("StrukturTyp_01_Wiese", draw_structure_type(SKY, HILL, accent_sun)),
    ("StrukturTyp_02_Altstadt", draw_structure_type(SKY, (200, 170, 130, 255), accent_roofs)),
    ("StrukturTyp_03_Strand", draw_structure_type(SKY, (230, 200, 130, 255), accent_wave)),
    ("StrukturTyp_04_Blume", draw_structure_type(SKY, HILL, accent_blossoms)),
    ("StrukturTyp_05_Wald", draw_structure_type(SKY, (200, 120, 60, 255), accent_trees)),
    ("StrukturTyp_06_Wuste", draw_structure_type(SKY, (220, 170, 100, 255), accent_dune)),
    ("StrukturTyp_07_Schneeberg", draw_structure_type(SKY, WHITE, accent_peak)),
    ("StrukturTyp_08_Sharpness", draw_structure_type((120, 120, 120, 255), (120, 120, 120, 255), accent_sharpness)),
    ("StrukturTyp_09_Luminanz", draw_structure_type((120, 120, 120, 255), (120, 120, 120, 255), accent_luminance)),
    ("StrukturTyp_10_Saturation",
     draw_structure_type((120, 120, 120, 255), (120, 120, 120, 255), accent_saturation)),
    ("StructureShowDetection", draw_structure_show),
    ("StrukturSetValue", draw_structure_set_value),
]


def film_strip(c, x0, y0, x1, y1):
    """An upright strip of film: dark, with a row of holes down each side."""
    c.layer(rect(x0, y0, x1, y1), (36, 36, 40, 255))
    c.layer(rect(x0 + 2.2, y0 + 1.2, x1 - 2.2, y1 - 1.2), (196, 140, 72, 255))
    y = y0 + 1.0
    while y + 1.2 <= y1:
        c.layer(rect(x0 + 0.6, y, x0 + 1.5, y + 1.2), LIGHT)
        c.layer(rect(x1 - 1.5, y, x1 - 0.6, y + 1.2), LIGHT)
        y += 2.4


def draw_film_type_to_default(c):
    # The film look taken off: a strip with the turning arrow of the resets.
    film_strip(c, 1, 1, 9, 15)
    c.layer(turning_arrow(10.8, 10.0, 3.6, 1.7), ARROW)


def right_arrow(x0, x1, y):
    return union(capsule(x0, y, x1 - 2.0, y, 0.9), polygon([(x1 - 3.0, y - 2.6), (x1, y), (x1 - 3.0, y + 2.6)]))


def draw_film_type_pre(c):
    # The film look first, then the preset's operators.
    film_strip(c, 0.5, 2, 6.5, 14)
    c.layer(right_arrow(7.5, 15.5, 8.0), ARROW)


def draw_film_type_post(c):
    # The preset's operators first, then the film look.
    c.layer(right_arrow(0.5, 8.5, 8.0), ARROW)
    film_strip(c, 9.5, 2, 15.5, 14)


def draw_colour_filter(colour):
    def draw(c):
        # A square filter glass in its mount, with a glint.
        framed(c, 1.5, 1.5, 14.5, 14.5, colour, rim=RIM, width=1.5)
        c.layer(polygon([(3.2, 9.0), (9.0, 3.2), (10.6, 3.2), (3.2, 10.6)]), (255, 255, 255, 110))
    return draw


def draw_colour_filter_reset(c):
    framed(c, 1.5, 1.5, 14.5, 14.5, (120, 124, 130, 255), rim=RIM, width=1.5)
    c.layer(turning_arrow(8.0, 8.8, 4.2, 1.9), ARROW)


def hue_colour(angle):
    """The toning colour of a hue angle (0..1) on the corners the colour tones use."""
    corners = [(1, 0.1, 0.1), (1, 1, 0.1), (0.1, 1, 0.1), (0.1, 1, 1), (0.1, 0.1, 1), (1, 0.1, 1)]
    t = 6.0 * angle
    k = int(t) % 6
    f = t - math.floor(t)
    mix = [corners[k][i] * (1 - f) + corners[(k + 1) % 6][i] * f for i in range(3)]
    return tuple(int(v * 255) for v in mix)


def draw_colour_toning(angle, saturation):
    def draw(c):
        # A grey picture toned: the light tones take the toning colour.
        tone = hue_colour(angle)
        grey = 128
        light = tuple(int(grey + (v - grey) * (0.4 + saturation)) for v in tone)
        light = tuple(max(0, min(255, v)) for v in light)
        framed(c, 1, 2, 15, 14, (64, 64, 64, 255))
        c.layer(rect(2, 3, 14, 13), (72, 72, 72, 255))
        c.layer(polygon([(2, 13), (2, 8), (6, 5), (10, 8.5), (14, 6), (14, 13)]), light + (255,))
        c.layer(disc(11.5, 5.2, 1.4), (240, 240, 240, 255))
    return draw


PANEL_DRAWINGS = [
    ("SharpenCat1", draw_sharpen_all),
    ("SharpenCat2", draw_sharpen_general),
    ("SharpenCat3", draw_sharpen_haze),
    ("SharpenCat4", draw_sharpen_shake),
    ("SharpenCat5", draw_sharpen_portrait),
    ("SharpenCat6", draw_sharpen_landscape),
    ("SharpenCat7", draw_sharpen_looks),
    ("SharpenTyp1", draw_sharpen_type_general),
    ("SharpenTyp2", draw_sharpen_type_deblur),
    ("SharpenTyp3", draw_sharpen_type_portrait),
    ("SharpenAutoDeBlur", draw_sharpen_auto),
    ("DeNoiseRGB_Auto", draw_denoise_auto),
    ("DeNoiseRGB_Eye", draw_denoise_eye),
    ("DeNoiseRGB_weiss", draw_colour_dot((240, 240, 240, 255))),
    ("DeNoiseRGB_rot", draw_colour_dot(RED)),
    ("DeNoiseRGB_orange", draw_colour_dot(ORANGE)),
    ("DeNoiseRGB_gelb", draw_colour_dot((246, 220, 60, 255))),
    ("DeNoiseRGB_grun", draw_colour_dot(GREEN)),
    ("DeNoiseRGB_cyan", draw_colour_dot(CYAN)),
    ("DeNoiseRGB_blau", draw_colour_dot(BLUE)),
    ("DeNoiseRGB_violett", draw_colour_dot(VIOLET)),
    ("ResetOptimizer", draw_reset_optimizer),
    ("PointOfInterest", draw_point_of_interest),
    ("POIReset", draw_poi_reset),
    ("POIOnSaveRemove", draw_poi_on_save_remove),
    ("SP_open", draw_selective_painter_open),
    ("SP_optimize", draw_selective_painter_optimize),
    ("StencilView", draw_stencil_view),
    ("AnimWeb", draw_anim_web),
    ("Pipette", draw_pipette),
    ("PositionPicker", draw_position_picker),
    ("Spline_toClipboard", draw_spline_to_clipboard),
    ("Spline_fromClipboard", draw_spline_from_clipboard),
    ("Spline_save", draw_spline_save),
    ("Spline_load", draw_spline_load),
    ("PluginSendTo", draw_plugin_send_to),
    ("PluginCancel", draw_plugin_cancel),
    ("PresetCopy", draw_preset_copy),
    ("PresetToDefault", draw_preset_to_default),
    ("PresetSave", draw_preset_save),
    ("PresetEdit", draw_preset_edit),
    ("PresetDelete", draw_preset_delete),
    ("PresetCombine", draw_preset_combine),
    ("PresetCombineAdd", draw_preset_combine_add),
    ("FilmTypeToDefault", draw_film_type_to_default),
    ("FilmTypPre", draw_film_type_pre),
    ("FilmTypPost", draw_film_type_post),
    ("FarbfilterToDefault", draw_colour_filter_reset),
    ("Farbfilter_weiss", draw_colour_filter((240, 240, 240, 255))),
    ("Farbfilter_rot", draw_colour_filter(RED)),
    ("Farbfilter_orange", draw_colour_filter(ORANGE)),
    ("Farbfilter_gelb", draw_colour_filter((246, 220, 60, 255))),
    ("Farbfilter_grun", draw_colour_filter(GREEN)),
    ("Farbfilter_cyan", draw_colour_filter(CYAN)),
    ("Farbfilter_blau", draw_colour_filter(BLUE)),
    ("Farbfilter_violett", draw_colour_filter(VIOLET)),
    ("Farbtonung1", draw_colour_toning(0.0556, 0.5)),
    ("Farbtonung2", draw_colour_toning(0.65, 0.75)),
    ("Farbtonung3", draw_colour_toning(0.3, 0.4)),
    ("Farbtonung4", draw_colour_toning(0.5, 0.6)),
    ("Farbtonung5", draw_colour_toning(0.4, 0.6)),
    ("Farbtonung6", draw_colour_toning(0.75, 0.4)),
    ("Farbtonung7", draw_colour_toning(0.16, 0.4)),
    ("Farbtonung8", draw_colour_toning(0.0, 0.35)),
]


# ---------------------------------------------------------------------------
# Pictures of the application style sheet: check-box indicators in four
# states and the combo-box arrow, neutral greys that sit on every style.

BOX_STATES = {
    "": ((92, 96, 104, 255), (228, 230, 234, 255), (40, 44, 52, 255)),
    "_hover": ((60, 140, 220, 255), (240, 244, 250, 255), (30, 90, 170, 255)),
    "_pressed": ((30, 90, 170, 255), (196, 204, 216, 255), (20, 60, 120, 255)),
    "_disabled": ((140, 142, 146, 160), (190, 192, 196, 160), (120, 122, 126, 160)),
}


def draw_check_box(checked, state):
    rim, face, mark = BOX_STATES[state]

    def draw(c):
        framed(c, 1.5, 1.5, 14.5, 14.5, face, rim)
        if checked:
            c.layer(union(capsule(4.3, 8.2, 7.0, 11.0, 2.0), capsule(7.0, 11.0, 11.8, 4.8, 2.0)), mark)
    return draw


def draw_combo_arrow(on):
    def draw(c):
        colour = (255, 255, 255, 255) if on else (220, 222, 226, 255)
        tip_y = 11.0 if on else 10.5
        c.layer(shifted(polygon([(4, 6), (12, 6), (8, tip_y)]), 0.0, 0.8), (0, 0, 0, 90))
        c.layer(polygon([(4, 6), (12, 6), (8, tip_y)]), colour)
    return draw


STYLE_PICTURES = [("checkbox_checked" + s, draw_check_box(True, s)) for s in BOX_STATES] + \
                 [("checkbox_unchecked" + s, draw_check_box(False, s)) for s in BOX_STATES] + [
    ("combobox_downarrow", draw_combo_arrow(False)),
    ("combobox_downarrow_on", draw_combo_arrow(True)),
]


def draw_exposure_stack(c, frames):
    """Overlapping frames from dark to bright: the exposures of one merge."""
    shades = [(60, 64, 72, 255), (120, 124, 134, 255), (186, 190, 198, 255), (244, 244, 236, 255)]
    step = 8.0 / (frames - 1)
    for i in range(frames):
        x0 = 1.0 + i * step / 1.6
        y0 = 1.0 + i * step / 1.6
        framed(c, x0, y0, x0 + 9.0, y0 + 9.0, shades[i + 4 - frames])


def draw_save_depthmap(c):
    """A disk with depth bands, near (light) to far (dark)."""
    floppy(c)
    for i, shade in enumerate([(230, 230, 230, 255), (160, 160, 160, 255), (90, 90, 90, 255)]):
        c.layer(rect(4.5 + i * 2.4, 9.0, 6.9 + i * 2.4, 13.0), shade)


# The image types of the RAW development options (kept hidden there).

def draw_type_landscape(c):
    photo(c, 1, 3, 15, 13)


def draw_type_architecture(c):
    """A house with a pointed roof and a door."""
    c.layer(polygon([(2, 8), (8, 2.5), (14, 8)]), RED)
    framed(c, 3.5, 8, 12.5, 14.5, PAPER)
    c.layer(rect(7, 10.5, 9, 14), RIM)


def draw_type_night(c):
    """A crescent moon and two stars on a dark sky."""
    framed(c, 1, 1, 15, 15, (30, 40, 80, 255))
    c.layer(intersection(disc(7, 8, 4.5), lambda x, y: (x - 9.2) ** 2 + (y - 6.5) ** 2 > 16.0), YELLOW)
    c.layer(union(star(12, 4, 1.6), star(11.5, 11.5, 1.2)), PAPER)


def draw_type_portrait(c):
    head(c)


def draw_type_vault(c):
    """A round arch on two pillars."""
    c.layer(intersection(ring(8, 9, 5.5, 2.2), rect(0, 0, 16, 9)), GREY)
    c.layer(union(rect(1.8, 9, 4.0, 15), rect(12.0, 9, 14.2, 15)), GREY)


def draw_type_interior(c):
    """A room seen from inside: floor, back wall and a window."""
    framed(c, 1, 1, 15, 15, PAPER_SHADE)
    c.layer(polygon([(1.5, 14.5), (4.5, 10.5), (11.5, 10.5), (14.5, 14.5)]), ORANGE)
    framed(c, 6, 4, 10, 8, SKY)


def draw_type_botany(c):
    """A leaf on its stem."""
    c.layer(capsule(8, 15, 8, 9, 1.2), HILL)
    c.layer(intersection(disc(4.5, 8, 6), disc(11.5, 4, 6)), HILL)


def draw_type_water(c):
    """Three waves."""
    for y in (5, 9, 13):
        for x in (2, 6, 10):
            c.layer(intersection(ring(x + 2, y + 1.5, 2.2, 1.3), rect(0, 0, 16, y + 1.5)), BLUE)


def draw_type_macro(c):
    """A magnifier over a small flower."""
    c.layer(union(*[disc(6 + dx, 6 + dy, 1.6) for dx, dy in ((-1.8, 0), (1.8, 0), (0, -1.8), (0, 1.8))]), ORANGE)
    c.layer(disc(6, 6, 1.2), YELLOW)
    c.layer(ring(6, 6, 4.6, 1.4), GREY)
    c.layer(capsule(9.5, 9.5, 14, 14, 2.2), RIM)


IMAGE_TYPE_DRAWINGS = [
    ("ImageType_01_Landschaft", draw_type_landscape),
    ("ImageType_02_Architektur", draw_type_architecture),
    ("ImageType_03_Nachtaufnahme", draw_type_night),
    ("ImageType_04_Portrait", draw_type_portrait),
    ("ImageType_05_Gewoelbe", draw_type_vault),
    ("ImageType_06_Innenraum", draw_type_interior),
    ("ImageType_07_Botanik", draw_type_botany),
    ("ImageType_08_Gewaesser", draw_type_water),
    ("ImageType_09_Makroaufnahme", draw_type_macro),
]


def draw_continue(c):
    """Go on: a green disc with a white arrow to the right."""
    framed_disc(c, 8, 8, 7, GREEN)
    arrow_right(c, 4, 8, 12, WHITE, width=2.0, head=3.4)


DRAWINGS = [
    ("CollapsableArrowUp", lambda c: draw_arrow(c, up=True, modified=False)),
    ("CollapsableArrowDown", lambda c: draw_arrow(c, up=False, modified=False)),
    ("CollapsableArrowUp_Changed", lambda c: draw_arrow(c, up=True, modified=True)),
    ("CollapsableArrowDown_Changed", lambda c: draw_arrow(c, up=False, modified=True)),
    ("help", draw_help),
    # operator dock
    ("HDRMode1", lambda c: draw_exposure_stack(c, 3)),
    ("HDRMode2", lambda c: draw_exposure_stack(c, 4)),
    ("KontextMenuToDefault", lambda c: curved_arrow(c, GREY)),
    ("TiefenkarteSpeichern", draw_save_depthmap),
    # RAW development options: confirm
    ("Continue", draw_continue),
]

# --- main image view tool bar -----------------------------------------------
from pngdraw import minus as _minus  # noqa: E402


def draw_preview_mode(on):
    def draw(c):
        framed(c, 1, 2, 15, 14, SKY if on else LIGHT)
        c.layer(rect(3, 4, 8, 8), WHITE if on else GREY)
        c.layer(rect(3, 9, 13, 12), HILL if on else GREY)
    return draw


def draw_realtime(on):
    def draw(c):
        framed_disc(c, 8, 8, 7, YELLOW if on else LIGHT)
        bolt = polygon([(9.5, 2.5), (4.5, 9), (7.8, 9), (6.5, 13.5), (11.5, 7), (8.2, 7)])
        c.layer(bolt, RED if on else GREY)
    return draw


def draw_refresh(c):
    cx, cy = 8.0, 8.0
    arc = _minus(ring(cx, cy, 5.0, 2.2), rect(8, 0, 16, 8))
    c.layer(arc, GREEN)
    c.layer(polygon([(8, 0.8), (13.5, 3.2), (8, 5.8)]), GREEN)


def draw_display_quality(c):
    framed(c, 1, 2, 15, 14, DARK)
    for i in range(3):
        for j in range(3):
            if (i + j) % 2 == 0:
                c.layer(rect(2 + i * 4, 3 + j * 3.6, 6 + i * 4, 6.6 + j * 3.6), WHITE)


def draw_border_pixel(c):
    photo(c, 1, 2, 15, 14)
    c.layer(rect(2, 3, 6, 6), RED)
    c.layer(rect(10, 10, 14, 13), BLUE)


def magnifier(c):
    c.layer(capsule(10, 10, 14.5, 14.5, 2.6), DARK)
    framed_disc(c, 6.5, 6.5, 5.5, WHITE)


def draw_zoom_1to1(c):
    magnifier(c)
    c.layer(union(capsule(4.6, 4.8, 4.6, 8.6, 1.1), capsule(8.4, 4.8, 8.4, 8.6, 1.1),
                  disc(6.5, 5.6, 0.6), disc(6.5, 7.8, 0.6)), RIM)


def draw_zoom_fit(c):
    framed(c, 1, 1, 15, 15, LIGHT)
    for (x, y, dx, dy) in [(3, 3, 1, 1), (13, 3, -1, 1), (3, 13, 1, -1), (13, 13, -1, -1)]:
        c.layer(polygon([(x, y), (x + 4 * dx, y), (x, y + 4 * dy)]), BLUE)


def draw_geometry(c):
    c.layer(polygon([(2, 14), (14, 14), (2, 2)]), RIM)
    c.layer(polygon([(3.2, 13), (11.6, 13), (3.2, 4.6)]), YELLOW)
    c.layer(polygon([(5, 11.2), (7.8, 11.2), (5, 8.4)]), WHITE)


def draw_image_crop(c):
    c.layer(union(rect(3, 0.5, 5, 13), rect(3, 11, 15.5, 13)), DARK)
    c.layer(union(rect(0.5, 3, 13, 5), rect(11, 3, 13, 15.5)), GREY)


def draw_mirror(c):
    c.layer(polygon([(1, 8), (6, 3), (6, 13)]), BLUE)
    c.layer(polygon([(15, 8), (10, 3), (10, 13)]), LIGHT)
    c.layer(rect(7.5, 1, 8.5, 15), RIM)


def draw_flip(c):
    c.layer(polygon([(8, 1), (3, 6), (13, 6)]), BLUE)
    c.layer(polygon([(8, 15), (3, 10), (13, 10)]), LIGHT)
    c.layer(rect(1, 7.5, 15, 8.5), RIM)


DRAWINGS += [
    ("PreviewMode", draw_preview_mode(True)),
    ("PreviewMode_off", draw_preview_mode(False)),
    ("RealtimeMode", draw_realtime(True)),
    ("RealtimeMode_off", draw_realtime(False)),
    ("RealtimeModeRefresh", draw_refresh),
    ("DisplayQuality", draw_display_quality),
    ("BorderPixel", draw_border_pixel),
    ("Zoom1to1", draw_zoom_1to1),
    ("ZoomFit2Screen", draw_zoom_fit),
    ("Geometrie", draw_geometry),
    ("ImageCrop", draw_image_crop),
    ("Mirror", draw_mirror),
    ("Flip", draw_flip),
    ("RotateLeft", lambda c: curved_arrow(c, BLUE, back=True)),
    ("RotateRight", lambda c: curved_arrow(c, BLUE, back=False)),
]
# --- end main image view tool bar --------------------------------------------


# --- compare dock --------------------------------------------------------------
# The picture split by the divider: the "before" side as it is, the "after"
# side shaded; the flipped forms shade the other side.


def compare_split(after_side, line):
    def draw(c):
        photo(c, 1, 2, 15, 14)
        c.layer(intersection(rect(2, 3, 14, 13), after_side), (0, 0, 0, 110))
        c.layer(line, WHITE)
    return draw


def compare_icons():
    right = lambda x, y: x >= 8.0
    below = lambda x, y: y >= 8.0
    # Diagonal 1 runs from the top-right to the bottom-left corner, diagonal 2
    # from the top-left to the bottom-right; the before side lies left of it.
    right_of_1 = lambda x, y: x + (y - 2.0) * 14.0 / 12.0 >= 15.0
    right_of_2 = lambda x, y: x - (y - 2.0) * 14.0 / 12.0 >= 1.0
    lines = {
        "CompareVertikal": (right, rect(7.5, 1, 8.5, 15)),
        "CompareHorizontal": (below, rect(1, 7.5, 15, 8.5)),
        "CompareDiagonal1": (right_of_1, capsule(14.5, 2.5, 1.5, 13.5, 1.0)),
        "CompareDiagonal2": (right_of_2, capsule(1.5, 2.5, 14.5, 13.5, 1.0)),
    }
    icons = []
    for name, (after, line) in lines.items():
        icons.append((name, compare_split(after, line)))
        icons.append((name + "Flipped", compare_split(lambda x, y, a=after: not a(x, y), line)))
    return icons


def draw_compare_flip(c):
    c.layer(polygon([(1, 5), (6, 1.5), (6, 3.8), (14, 3.8), (14, 6.2), (6, 6.2), (6, 8.5)]), BLUE)
    c.layer(polygon([(15, 11), (10, 7.5), (10, 9.8), (2, 9.8), (2, 12.2), (10, 12.2), (10, 14.5)]), LIGHT)


def luminance_ramp(c, marked):
    """A grey ramp from black to white; the marked columns carry a hatch."""
    c.layer(rect(0.5, 3.5, 15.5, 12.5), RIM)
    for i in range(14):
        grey = round(255 * i / 13)
        c.layer(rect(1 + i, 4.5, 2 + i, 11.5), (grey, grey, grey, 255))
        if marked(i):
            inverted = 255 - grey
            c.layer(intersection(rect(1 + i, 4.5, 2 + i, 11.5), lambda x, y: int(x + y) % 3 == 0),
                    (inverted, inverted, inverted, 255))


DRAWINGS += compare_icons() + [
    ("CompareBufferFlip", draw_compare_flip),
    ("CompareLuminanceSelectOnOff", lambda c: luminance_ramp(c, lambda i: i % 4 == 1)),
    ("CompareLuminanceSelect1", lambda c: luminance_ramp(c, lambda i: i in (3, 4, 9, 10))),
    ("CompareLuminanceSelect2", lambda c: luminance_ramp(c, lambda i: 4 <= i <= 9)),
    ("CompareLuminanceSelect3", lambda c: luminance_ramp(c, lambda i: i < 4 or i > 9)),
]
# --- end compare dock ----------------------------------------------------------


def draw_exposure_delete(c):
    # A photo taken out of its series.
    photo(c, 1, 2, 12, 11)
    minus_badge(c, 11.5, 11.5)


DRAWINGS += [
    ("ExposureDelete", draw_exposure_delete),
]
# --- undo timeline entries ----------------------------------------------------


def draw_timeline_load(c):
    # The undo point's picture, brought back.
    photo(c, 1, 1, 13, 11)
    # A dark rim keeps the arrow apart from the picture below it.
    c.layer(union(capsule(11.5, 6.5, 11.5, 12.5, 2.6), polygon([(8.0, 11.0), (11.5, 15.5), (15.0, 11.0)])), RIM)
    arrow_down(c, 11.5, 7.0, 14.5, BLUE, width=1.6, head=2.6)


def draw_timeline_delete(c):
    # The undo point's picture, crossed out.
    photo(c, 1, 1, 13, 11)
    framed_disc(c, 11.5, 11.5, 4.0, RED)
    c.layer(union(capsule(9.9, 9.9, 13.1, 13.1, 1.3), capsule(9.9, 13.1, 13.1, 9.9, 1.3)), WHITE)


DRAWINGS += [
    ("TimelineLoad", draw_timeline_load),
    ("TimelineDelete", draw_timeline_delete),
]
# --- end undo timeline entries ------------------------------------------------


# --- sequence player -----------------------------------------------------------
# Light arrows on the dark window: the play modes as their paths, the blend
# switch as two overlapping frames.


def play_triangle(x0, y0, x1, y1):
    return polygon([(x0, y0), (x1, (y0 + y1) / 2.0), (x0, y1)])


def draw_sequence_play(c):
    c.layer(play_triangle(4, 2.5, 13, 13.5), GREEN)


def draw_sequence_forward(c):
    c.layer(play_triangle(2, 4, 8, 12), LIGHT)
    c.layer(play_triangle(8, 4, 14, 12), LIGHT)


def draw_sequence_backward(c):
    c.layer(polygon([(14, 4), (8, 8), (14, 12)]), LIGHT)
    c.layer(polygon([(8, 4), (2, 8), (8, 12)]), LIGHT)


def draw_sequence_flip_flop(c):
    c.layer(rect(5, 7.25, 11, 8.75), LIGHT)
    c.layer(polygon([(1, 8), (6, 4), (6, 12)]), LIGHT)
    c.layer(polygon([(15, 8), (10, 4), (10, 12)]), LIGHT)


def draw_sequence_blend(c):
    c.layer(rect(1, 2, 11, 11), RIM)
    c.layer(rect(2, 3, 10, 10), BLUE)
    c.layer(rect(5, 5, 15, 14), RIM)
    c.layer(rect(6, 6, 14, 13), (120, 180, 236, 170))


DRAWINGS += [
    ("SequencePlay", draw_sequence_play),
    ("SequenceForward", draw_sequence_forward),
    ("SequenceBackward", draw_sequence_backward),
    ("SequenceFlipFlop", draw_sequence_flip_flop),
    ("SequenceEnableBlend", draw_sequence_blend),
]
# --- end sequence player -------------------------------------------------------


# --- panorama viewer: a mouse with the direction its drag turns inverted ------

def mouse(c, cx, top, bottom):
    c.layer(capsule(cx, top + 2.6, cx, bottom - 2.6, 6.4), RIM)
    c.layer(capsule(cx, top + 2.6, cx, bottom - 2.6, 4.8), METAL_ICON)
    c.layer(rect(cx - 0.45, top + 0.6, cx + 0.45, top + 3.6), RIM)


def draw_mouse_invert_vertical(c):
    mouse(c, 4.5, 3, 13)
    c.layer(capsule(11.5, 4.5, 11.5, 11.5, 1.6), BLUE)
    c.layer(polygon([(8.5, 5.5), (11.5, 1), (14.5, 5.5)]), BLUE)
    c.layer(polygon([(8.5, 10.5), (11.5, 15), (14.5, 10.5)]), BLUE)


def draw_mouse_invert_horizontal(c):
    mouse(c, 8, 0.5, 9)
    c.layer(capsule(4.5, 12.5, 11.5, 12.5, 1.6), BLUE)
    c.layer(polygon([(5.5, 9.5), (1, 12.5), (5.5, 15.5)]), BLUE)
    c.layer(polygon([(10.5, 9.5), (15, 12.5), (10.5, 15.5)]), BLUE)


DRAWINGS += [
    ("MouseInvertVertikal", draw_mouse_invert_vertical),
    ("MouseInvertHorizontal", draw_mouse_invert_horizontal),
]
# --- end panorama viewer --------------------------------------------------------
# --- operator stack of the post-processing dock ---------------------------------
# The chosen-operator list's menu and buttons, the category filter, the row
# icons of the layer blend and the page buttons. The category squares take
# the colours of the operator lists' categories, made opaque.

FILTER_COLOURS = {
    "Enhance": (220, 200, 40, 255),
    "Geometry": (90, 190, 60, 255),
    "Luminance": (40, 190, 160, 255),
    "Color": (60, 100, 230, 255),
    "Smooth": (160, 70, 220, 255),
    "Artistic": (220, 60, 150, 255),
}


def list_lines(c, colour=LIGHT):
    for y in (3.5, 8.0, 12.5):
        c.layer(capsule(6.5, y, 14.0, y, 1.6), colour)


def check_mark(c, x, y, colour=GREEN, size=1.0):
    c.layer(union(capsule(x - 2.2 * size, y, x - 0.6 * size, y + 1.8 * size, 1.6),
                  capsule(x - 0.6 * size, y + 1.8 * size, x + 2.6 * size, y - 2.0 * size, 1.6)), colour)


def cross_mark(c, cx, cy, r, colour=RED):
    c.layer(union(capsule(cx - r, cy - r, cx + r, cy + r, 1.8), capsule(cx - r, cy + r, cx + r, cy - r, 1.8)), colour)


def draw_filter_all(active):
    def draw(c):
        list_lines(c)
        if active:
            check_mark(c, 3.0, 8.0)
        else:
            c.layer(capsule(1.2, 8.0, 4.6, 8.0, 1.8), RED)
    return draw


def draw_filter_category(part, active):
    def draw(c):
        colour = FILTER_COLOURS[part] if active else (96, 100, 108, 255)
        framed(c, 2, 2, 14, 14, colour)
        if active:
            check_mark(c, 7.6, 8.2, WHITE)
    return draw


def draw_stack_list(states):
    def draw(c):
        for i, on in enumerate(states):
            y = 1.5 + 4.5 * i
            framed(c, 1, y, 5.5, y + 4.0, GREEN if on else (110, 114, 122, 255))
            c.layer(capsule(7.5, y + 2.0, 14.5, y + 2.0, 1.5), LIGHT if on else (130, 134, 142, 255))
    return draw


def draw_menu_active(c):
    framed(c, 3, 3, 13, 13, (110, 114, 122, 255))


def draw_menu_inactive(c):
    framed(c, 3, 3, 13, 13, GREEN)
    check_mark(c, 7.8, 8.2, WHITE)


def draw_menu_duplicate(c):
    page(c, 1, 1, 10, 12)
    page(c, 6, 4, 15, 15)


def draw_menu_top(c):
    c.layer(rect(2, 1.5, 14, 3.5), LIGHT)
    c.layer(union(capsule(8, 7.0, 8, 14.5, 2.2), polygon([(4.0, 8.5), (8, 4.0), (12.0, 8.5)])), BLUE)


def draw_menu_bottom(c):
    c.layer(rect(2, 12.5, 14, 14.5), LIGHT)
    arrow_down(c, 8, 1.5, 11.0, BLUE)


def draw_menu_delete(c):
    cross_mark(c, 8, 8, 4.5)


def draw_menu_delete_all(c):
    list_lines(c)
    cross_mark(c, 4.5, 11.0, 3.0)


def draw_menu_add(c):
    list_lines(c)
    plus_badge(c, 4.5, 11.0)


def layers(c, top):
    framed(c, 1, 1, 11, 11, (120, 124, 132, 255))
    framed(c, 5, 5, 15, 15, top)


def draw_layer(top, selective=False, impossible=False):
    def draw(c):
        layers(c, top)
        if selective:
            framed_disc(c, 12.0, 12.0, 3.0, ORANGE)
        if impossible:
            cross_mark(c, 10.0, 10.0, 3.6)
    return draw


def draw_texture_select(c):
    c.layer(rect(1, 1, 15, 15), RIM)
    for j in range(4):
        for i in range(4):
            colour = (200, 170, 120, 255) if (i + j) % 2 else (120, 90, 60, 255)
            c.layer(rect(1.5 + 3.25 * i, 1.5 + 3.25 * j, 1.5 + 3.25 * (i + 1), 1.5 + 3.25 * (j + 1)), colour)


def draw_radius_display(c):
    c.layer(ring(8, 8, 6.5, 1.5), LIGHT)
    c.layer(capsule(8, 8, 13.5, 8, 1.4), ORANGE)
    c.layer(disc(8, 8, 1.6), ORANGE)


def region(c):
    c.layer(ring(7, 7, 5.5, 1.6), SKY)


def draw_geometry_edit(c):
    region(c)
    pencil(c)


def draw_geometry_copy(c):
    c.layer(ring(6, 6, 4.5, 1.4), SKY)
    c.layer(ring(10, 10, 4.5, 1.4), LIGHT)


def draw_geometry_paste(c):
    framed(c, 3, 2, 13, 15, FOLDER)
    c.layer(rect(6, 1, 10, 4), DARK)
    c.layer(ring(8, 9.5, 3.2, 1.3), SKY)


def draw_geometry_delete(c):
    region(c)
    cross_mark(c, 11, 11, 3.2)


DRAWINGS += [
    ("FilterListAllActive", draw_filter_all(True)),
    ("FilterListAllInActive", draw_filter_all(False)),
] + [("FilterList%s%s" % (part, "Active" if on else "InActive"), draw_filter_category(part, on))
     for part in FILTER_COLOURS for on in (True, False)] + [
    ("StacklistAllActive", draw_stack_list((True, True, True))),
    ("StacklistUptothis", draw_stack_list((True, True, False))),
    ("StacklistOnlythis", draw_stack_list((False, True, False))),
    ("StacklistAllInActive", draw_stack_list((False, False, False))),
    ("KontextMenuActive", draw_menu_active),
    ("KontextMenuInactive", draw_menu_inactive),
    ("KontextMenuDuplicate", draw_menu_duplicate),
    ("KontextMenuTop", draw_menu_top),
    ("KontextMenuBottom", draw_menu_bottom),
    ("KontextMenuDelete", draw_menu_delete),
    ("KontextMenuDeleteAll", draw_menu_delete_all),
    ("KontextMenuTMadd", draw_menu_add),
    ("Layer_00_normal", draw_layer((200, 204, 210, 255))),
    ("Layer_01_lighten", draw_layer(YELLOW)),
    ("Layer_00_normal+selective", draw_layer((200, 204, 210, 255), selective=True)),
    ("Layer_01_lighten+selective", draw_layer(YELLOW, selective=True)),
    ("Layer_xx_impossible", draw_layer((200, 204, 210, 255), impossible=True)),
    ("TextureSelect", draw_texture_select),
    ("RadiusDisplay", draw_radius_display),
    ("GeometryEdit", draw_geometry_edit),
    ("GeometryCopy", draw_geometry_copy),
    ("GeometryPaste", draw_geometry_paste),
    ("GeometryDelete", draw_geometry_delete),
]
# --- end operator stack ---------------------------------------------------------


# ---------------------------------------------------------------------------
# The crop window: help lines, centre mark, spiral flips and the caption.

def crop_frame(c):
    """The picture being framed, with its frame."""
    framed(c, 1, 2, 15, 14, (236, 238, 242, 255), rim=DARK)


def draw_crop_format_reset(c):
    crop_frame(c)
    c.layer(intersection(ring(8, 8, 3.6, 1.4), union(rect(0, 0, 8, 16), rect(0, 8, 16, 16))), BLUE)
    c.layer(polygon([(8, 2.6), (11, 4.4), (8, 6.2)]), BLUE)


def draw_crop_helplines(kind):
    def draw(c):
        crop_frame(c)
        if kind == "golden":
            cuts = (6.3, 9.7)
        elif kind == "thirds":
            cuts = (5.7, 10.3)
        else:
            return
        for x in cuts:
            c.layer(rect(x - 0.5, 3, x + 0.5, 13), GREY)
        for y in (2 + 12 * (cuts[0] - 1) / 14, 2 + 12 * (cuts[1] - 1) / 14):
            c.layer(rect(2, y - 0.5, 14, y + 0.5), GREY)
    return draw


def spiral(c, flip_x=False, flip_y=False):
    """Two quarter arcs of the golden spiral in the frame."""
    def mirrored(shape):
        return lambda x, y: shape(16 - x if flip_x else x, 16 - y if flip_y else y)
    c.layer(mirrored(intersection(ring(9.5, 13, 7.5, 1.2), rect(2, 3, 9.5, 13))), ORANGE)
    c.layer(mirrored(intersection(ring(9.5, 8.4, 3.0, 1.2), rect(9.5, 3, 14, 8.4))), ORANGE)


def draw_crop_spiral(c):
    crop_frame(c)
    spiral(c)


def draw_crop_center(c):
    crop_frame(c)
    c.layer(ring(8, 8, 3.0, 1.2), DARK)
    c.layer(disc(8, 8, 0.9), DARK)


def draw_crop_flip(horizontal):
    def draw(c):
        crop_frame(c)
        spiral(c, flip_x=horizontal, flip_y=not horizontal)
        if horizontal:
            c.layer(union(capsule(4, 8, 12, 8, 1.2), polygon([(2.5, 8), (5, 6), (5, 10)]),
                          polygon([(13.5, 8), (11, 6), (11, 10)])), BLUE)
        else:
            c.layer(union(capsule(8, 4.5, 8, 11.5, 1.2), polygon([(8, 3), (6, 5.5), (10, 5.5)]),
                          polygon([(8, 13), (6, 10.5), (10, 10.5)])), BLUE)
    return draw


def caption_text(c, size, base):
    c.layer(letter_a(size, 8.0, base), DARK)


def draw_crop_text_background(c):
    c.layer(rect(1, 3, 15, 13), (64, 64, 64, 200))
    c.layer(letter_a(8.0, 8.0, 12.0), WHITE)


def draw_crop_text_size(size):
    def draw(c):
        caption_text(c, size, 14.0)
    return draw


def draw_crop_text_position(top):
    def draw(c):
        crop_frame(c)
        c.layer(rect(3, 3.5 if top else 10.5, 13, 5.5 if top else 12.5), DARK)
    return draw


DRAWINGS += [
    ("CropFormatReset", draw_crop_format_reset),
    ("CropHelplines_None", draw_crop_helplines("none")),
    ("CropHelplines_GoldenerSchnitt", draw_crop_helplines("golden")),
    ("CropHelplines_Drittel", draw_crop_helplines("thirds")),
    ("CropHelplines_GoldenSpiral", draw_crop_spiral),
    ("CropHelpLines_Center", draw_crop_center),
    ("CropHelplines_flipX", draw_crop_flip(True)),
    ("CropHelplines_flipY", draw_crop_flip(False)),
    ("CropTextBackground", draw_crop_text_background),
    ("CropTextSmall", draw_crop_text_size(6.0)),
    ("CropTextMedium", draw_crop_text_size(9.0)),
    ("CropTextLarge", draw_crop_text_size(13.0)),
    ("CropTextBottom", draw_crop_text_position(False)),
    ("CropTextTop", draw_crop_text_position(True)),
]


# ---------------------------------------------------------------------------
# The region-geometry editor: soft ellipses in the shape colours of the
# editor (positive green, negative red) over a light picture.

SHAPE_POSITIVE = (90, 190, 100, 255)
SHAPE_NEGATIVE = (214, 90, 80, 255)


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def ellipse_ring(cx, cy, rx, ry, width):
    return _minus(ellipse(cx, cy, rx, ry), ellipse(cx, cy, rx - width, ry - width))


def shape_mark(c, cx, cy, rx, ry, colour):
    c.layer(ellipse(cx, cy, rx, ry), colour[:3] + (110,))
    c.layer(ellipse_ring(cx, cy, rx, ry, 1.2), colour)


def draw_geometry_add(positive):
    def draw(c):
        shape_mark(c, 7, 7.5, 5.5, 4.5, SHAPE_POSITIVE if positive else SHAPE_NEGATIVE)
        if positive:
            plus_badge(c, 11.5, 11.5)
        else:
            minus_badge(c, 11.5, 11.5)
    return draw


def draw_geometry_invert(c):
    c.layer(intersection(ellipse(8, 8, 6, 5), rect(0, 0, 8, 16)), SHAPE_POSITIVE)
    c.layer(intersection(ellipse(8, 8, 6, 5), rect(8, 0, 16, 16)), SHAPE_NEGATIVE)
    c.layer(ellipse_ring(8, 8, 6, 5, 1.0), DARK)


def draw_geometry_duplicate(c):
    shape_mark(c, 6, 6, 4.5, 3.5, SHAPE_POSITIVE)
    shape_mark(c, 10, 10, 4.5, 3.5, SHAPE_POSITIVE)


def draw_geometry_single_delete(c):
    shape_mark(c, 7, 7, 5.5, 4.5, SHAPE_POSITIVE)
    c.layer(union(capsule(9.5, 9.5, 14, 14, 1.8), capsule(14, 9.5, 9.5, 14, 1.8)), RED)


def draw_geometry_invert_all(c):
    for cx, cy in ((5, 5), (11, 11)):
        c.layer(intersection(ellipse(cx, cy, 4, 3.4), rect(0, 0, cx, 16)), SHAPE_POSITIVE)
        c.layer(intersection(ellipse(cx, cy, 4, 3.4), rect(cx, 0, 16, 16)), SHAPE_NEGATIVE)
        c.layer(ellipse_ring(cx, cy, 4, 3.4, 0.9), DARK)


def draw_geometry_show(count):
    def draw(c):
        crop_frame(c)
        marks = [(8, 8, 4, 3)] if count == 1 else [(5, 6, 2.6, 2.2), (10.5, 6.5, 2.6, 2.2), (7.5, 10.5, 3, 2)]
        for cx, cy, rx, ry in marks[:count]:
            shape_mark(c, cx, cy, rx, ry, SHAPE_POSITIVE)
        if count == 0:
            c.layer(capsule(4, 11, 12, 5, 1.2), GREY)
    return draw


def draw_geometry_select(forward):
    def draw(c):
        shape_mark(c, 8, 8, 6.5, 5.5, SHAPE_POSITIVE)
        if forward:
            c.layer(polygon([(5.5, 4), (12, 8), (5.5, 12)]), WHITE)
        else:
            c.layer(polygon([(10.5, 4), (4, 8), (10.5, 12)]), WHITE)
    return draw


DRAWINGS += [
    ("GeometryAddPositive", draw_geometry_add(True)),
    ("GeometryAddNegative", draw_geometry_add(False)),
    ("GeometryInvert", draw_geometry_invert),
    ("GeometryDuplicate", draw_geometry_duplicate),
    ("GeometrySingleDelete", draw_geometry_single_delete),
    ("GeometryInvertAll", draw_geometry_invert_all),
    ("GeometryShowNone", draw_geometry_show(0)),
    ("GeometryShowSingle", draw_geometry_show(1)),
    ("GeometryShowAll", draw_geometry_show(3)),
    ("GeometrySelectNext", draw_geometry_select(True)),
    ("GeometrySelectPrevious", draw_geometry_select(False)),
]


# ---------------------------------------------------------------------------
# The gradient window's 56 presets: eight colour ramps in seven shapes.
# Preset i takes ramp i % 8 and shape i // 8, so that each of the window's
# seven rows of eight buttons shows one shape in all ramps.

GRADIENT_RAMPS = [
    [(0, 0, 0), (255, 255, 255)],
    [(20, 40, 120), (250, 200, 90)],
    [(60, 10, 80), (240, 110, 60), (255, 230, 150)],
    [(10, 60, 40), (150, 210, 120)],
    [(120, 20, 20), (255, 180, 120)],
    [(10, 90, 160), (230, 245, 255)],
    [(255, 120, 0), (255, 0, 120), (90, 0, 200)],
    [(40, 40, 40), (180, 160, 120), (250, 245, 230)],
]


def ramp_colour(stops, t):
    t = min(1.0, max(0.0, t))
    pos = t * (len(stops) - 1)
    i = min(int(pos), len(stops) - 2)
    f = pos - i
    a, b = stops[i], stops[i + 1]
    return tuple(round(a[k] + (b[k] - a[k]) * f) for k in range(3)) + (255,)


GRADIENT_SHAPES = [
    lambda x, y: x,                                    # left to right
    lambda x, y: y,                                    # top to bottom
    lambda x, y: (x + y) / 2,                          # diagonal
    lambda x, y: (1 - x + y) / 2,                      # the other diagonal
    lambda x, y: min(1.0, math.hypot(x - 0.5, y - 0.5) / 0.7071),  # radial
    lambda x, y: 1 - abs(2 * x - 1),                   # mirrored
    lambda x, y: (math.atan2(y - 0.5, x - 0.5) / math.pi + 1) / 2,  # conical
]


def draw_gradient(index):
    stops = GRADIENT_RAMPS[index % len(GRADIENT_RAMPS)]
    shape = GRADIENT_SHAPES[index // len(GRADIENT_RAMPS)]

    def draw(c):
        n = c.size
        for y in range(n):
            for x in range(n):
                rim = x == 0 or y == 0 or x == n - 1 or y == n - 1
                colour = ramp_colour(stops, shape((x + 0.5) / n, (y + 0.5) / n))
                c.pixels[y][x] = (30, 30, 30, 255) if rim else colour
    return draw


# --- the batch window: its filter and mask buttons and the rows' menu ------

def draw_reset_text_filter(c):
    # The text line with the turning arrow of the resets.
    framed(c, 1, 9, 15, 15, PAPER)
    c.layer(rect(3, 11.5, 10, 12.5), DARK)
    shape = turning_arrow(8.0, 5.0, 3.8, 1.8)
    c.layer(shape, LIGHT)


def draw_batch_mask_reset(c):
    # An empty name field: the mask cleared.
    framed(c, 1, 4, 15, 12, PAPER)
    c.layer(capsule(5, 6.5, 11, 9.5, 1.4), RED)
    c.layer(capsule(5, 9.5, 11, 6.5, 1.4), RED)


def draw_batch_mask_default(c):
    # The name field with its number marks.
    framed(c, 1, 4, 15, 12, PAPER)
    for x in (4.5, 8.0, 11.5):
        c.layer(rect(x - 1.0, 6.0, x + 1.0, 10.0), DARK)


def draw_batch_series_load(c):
    # The row's picture opened as the document.
    photo(c, 1, 1, 12, 10)
    arrow_down(c, 12.0, 8.0, 14.5, GREEN, 2.0, 2.6)


def draw_batch_series_deactivate(c):
    photo(c, 1, 2, 15, 12)
    c.layer(rect(1, 2, 15, 12), (40, 40, 40, 140))
    minus_badge(c, 11.5, 11.5, GREY)


def draw_batch_series_delete(c):
    photo(c, 1, 2, 15, 12)
    minus_badge(c, 11.5, 11.5)


def draw_batch_series_new(c):
    photo(c, 1, 1, 10, 8)
    photo(c, 5, 7, 14, 14)
    plus_badge(c, 12.0, 12.0)


def draw_batch_image_cut(c):
    # Scissors over the picture.
    photo(c, 1, 1, 15, 10)
    c.layer(capsule(5, 15, 11, 6, 1.2), DARK)
    c.layer(capsule(11, 15, 5, 6, 1.2), DARK)
    c.layer(ring(5, 14, 1.8, 1.0), RED)
    c.layer(ring(11, 14, 1.8, 1.0), RED)


def draw_batch_image_paste(c):
    # The picture on a clipboard.
    framed(c, 2, 2, 14, 15, FOLDER_DARK)
    c.layer(rect(6, 1, 10, 4), METAL_ICON)
    photo(c, 4, 6, 12, 13)


def draw_batch_image_delete(c):
    photo(c, 1, 1, 13, 10)
    c.layer(capsule(9.5, 9.5, 14.5, 14.5, 1.6), RED)
    c.layer(capsule(14.5, 9.5, 9.5, 14.5, 1.6), RED)


BATCH_DRAWINGS = [
    ("ResetTextFilter", draw_reset_text_filter),
    ("BatchMaskReset", draw_batch_mask_reset),
    ("BatchMaskDefault", draw_batch_mask_default),
    ("BatchSeriesLoad", draw_batch_series_load),
    ("BatchSeriesDeactivate", draw_batch_series_deactivate),
    ("BatchSeriesDelete", draw_batch_series_delete),
    ("BatchSeriesNew", draw_batch_series_new),
    ("BatchImageCut", draw_batch_image_cut),
    ("BatchImagePaste", draw_batch_image_paste),
    ("BatchImageDelete", draw_batch_image_delete),
]


GRADIENT_DRAWINGS = [("Gradient%02d" % (i + 1), draw_gradient(i)) for i in range(56)]


# --- the selective painter: brushes, masks and their operations -------------

def brush_tip(c, colour=LIGHT):
    # A round brush with its handle.
    c.layer(capsule(9.5, 6.5, 14.5, 1.5, 2.2), FOLDER_DARK)
    c.layer(disc(7.0, 9.0, 3.2), colour)


def draw_sp_1zu1(c):
    framed(c, 1, 3, 15, 13, PAPER)
    c.layer(rect(4, 6, 5.5, 11), DARK)
    c.layer(rect(7.3, 7, 8.7, 8.4), DARK)
    c.layer(rect(7.3, 9.6, 8.7, 11), DARK)
    c.layer(rect(10.5, 6, 12, 11), DARK)


def paint_mode(badge, clip=False, smooth=False):
    def draw(c):
        c.layer(capsule(1.5, 14.0, 9.0, 11.0, 2.6), (214, 58, 48, 150) if not smooth else (120, 180, 236, 150))
        brush_tip(c, LIGHT)
        if clip:
            c.layer(rect(1, 1, 7, 2.4), YELLOW)
        if badge == "+":
            plus_badge(c, 3.5, 4.5)
        elif badge == "-":
            minus_badge(c, 3.5, 4.5)
    return draw


def draw_sp_create_mask(c):
    c.layer(capsule(3, 13, 10, 6, 2.0), GREY)
    c.layer(disc(11.5, 4.5, 2.8), LIGHT)


def draw_sp_fill_mask(c):
    c.layer(polygon([(2, 8), (8, 2), (14, 8), (8, 14)]), LIGHT)
    c.layer(disc(13.0, 12.5, 2.0), RED)


def draw_sp_mode_fill(c):
    c.layer(disc(8, 8, 6.0), LIGHT)
    c.layer(disc(8, 8, 3.0), GREY)


def draw_sp_mode_raycast(c):
    for angle in range(0, 360, 45):
        a = math.radians(angle)
        c.layer(capsule(8, 8, 8 + 6 * math.cos(a), 8 + 6 * math.sin(a), 1.2), LIGHT)


def draw_sp_from_colour(c):
    for i, colour in enumerate((RED, GREEN, BLUE)):
        c.layer(disc(5 + 3 * i, 8 + (2 if i == 1 else 0), 3.0), colour)


def draw_sp_from_luminance(c):
    for i in range(4):
        v = 60 + 60 * i
        c.layer(rect(1 + 3.5 * i, 3, 4.5 + 3.5 * i, 13), (v, v, v, 255))


def mask_square(c, fill=LIGHT):
    framed(c, 2, 2, 14, 14, fill)


def draw_sp_remove_mask(c):
    mask_square(c)
    c.layer(capsule(4, 4, 12, 12, 1.8), RED)
    c.layer(capsule(12, 4, 4, 12, 1.8), RED)


def draw_sp_undo(c):
    curved_arrow(c, LIGHT, True)


def draw_sp_mask_invert(c):
    framed(c, 2, 2, 14, 14, LIGHT)
    c.layer(polygon([(2.5, 13.5), (13.5, 2.5), (13.5, 13.5)]), DARK)


def draw_sp_mask_clear(c):
    framed(c, 2, 2, 14, 14, DARK)


def morph(grow, strong):
    def draw(c):
        framed(c, 1, 1, 15, 15, DARK)
        inner = 2.0 if grow else 4.5
        outer = 6.0 if grow else 3.0
        if strong:
            inner, outer = (1.5, 6.5) if grow else (5.0, 2.5)
        c.layer(disc(8, 8, outer), GREY)
        c.layer(disc(8, 8, inner), LIGHT)
        if grow:
            c.layer(ring(8, 8, outer, 1.0), LIGHT)
    return draw


def smooth_mask(strong):
    def draw(c):
        framed(c, 1, 1, 15, 15, DARK)
        steps = 6 if strong else 3
        for i in range(steps):
            v = 222 - i * (150 // steps)
            c.layer(ring(8, 8, 1.0 + i * (5.5 / steps), 5.5 / steps + 0.2), (v, v, v, 255))
    return draw


def draw_sp_mask_copy(c):
    framed(c, 1, 1, 10, 10, GREY)
    framed(c, 6, 6, 15, 15, LIGHT)


def draw_sp_mask_paste(c):
    framed(c, 2, 2, 14, 15, FOLDER_DARK)
    c.layer(rect(6, 1, 10, 4), METAL_ICON)
    framed(c, 5, 6, 12, 13, LIGHT)


def draw_sp_save_mask(c):
    floppy(c)


def draw_sp_load_mask(c):
    folder(c, True)


def draw_sp_mask_active(c):
    framed_disc(c, 8, 8, 5.0, GREEN)


def draw_sp_mask_inactive(c):
    framed_disc(c, 8, 8, 5.0, GREY)


def draw_sp_mode_effects(c):
    photo(c, 1, 2, 15, 14)
    c.layer(disc(10, 9, 3.0), (40, 40, 40, 140))


def draw_sp_mode_composite(c):
    photo(c, 1, 1, 11, 10)
    photo(c, 5, 6, 15, 15)


def draw_sp_tiling(c):
    for y in range(2):
        for x in range(2):
            photo(c, 1 + 7 * x, 1 + 7 * y, 7.5 + 7 * x, 7.5 + 7 * y)


def draw_sp_aspect_lock(c):
    framed(c, 1, 4, 12, 12, PAPER)
    c.layer(rect(10, 8, 15, 14), METAL_ICON)
    c.layer(ring(12.5, 7.8, 1.8, 0.9), METAL_ICON)


def draw_sp_to_default(c):
    curved_arrow(c, LIGHT, True)
    c.layer(disc(12.5, 12.5, 2.2), GREEN)


def draw_sp_mode_texture(c):
    for y in range(4):
        for x in range(4):
            if (x + y) % 2 == 0:
                c.layer(rect(1 + 3.5 * x, 1 + 3.5 * y, 4.5 + 3.5 * x, 4.5 + 3.5 * y), LIGHT)


LOCALEDIT_DRAWINGS = [
    ("SP_1zu1", draw_sp_1zu1),
    ("SP_paint_add", paint_mode("+")),
    ("SP_paint_add_clip", paint_mode("+", clip=True)),
    ("SP_paint_sub", paint_mode("-")),
    ("SP_paint_sub_clip", paint_mode("-", clip=True)),
    ("SP_paint_smooth", paint_mode(None, smooth=True)),
    ("SP_create_mask", draw_sp_create_mask),
    ("SP_fill_mask", draw_sp_fill_mask),
    ("SP_mode_fill", draw_sp_mode_fill),
    ("SP_mode_raycast", draw_sp_mode_raycast),
    ("SP_create_fromcolor", draw_sp_from_colour),
    ("SP_create_fromluminance", draw_sp_from_luminance),
    ("SP_RemoveMask", draw_sp_remove_mask),
    ("SP_Undo", draw_sp_undo),
    ("SP_MaskInvert", draw_sp_mask_invert),
    ("SP_MaskClear", draw_sp_mask_clear),
    ("SP_ErodeSmall", morph(False, False)),
    ("SP_ErodeLarge", morph(False, True)),
    ("SP_DilateSmall", morph(True, False)),
    ("SP_DilateLarge", morph(True, True)),
    ("SP_SmoothLight", smooth_mask(False)),
    ("SP_SmoothStrong", smooth_mask(True)),
    ("SP_MaskCopy", draw_sp_mask_copy),
    ("SP_MaskPaste", draw_sp_mask_paste),
    ("SP_save_mask", draw_sp_save_mask),
    ("SP_load_mask", draw_sp_load_mask),
    ("SP_MaskActive", draw_sp_mask_active),
    ("SP_MaskInActive", draw_sp_mask_inactive),
    ("SP_ModeEffects", draw_sp_mode_effects),
    ("SP_ModeComposite", draw_sp_mode_composite),
    ("SP_ModeTexture", draw_sp_mode_texture),
    ("SP_Tiling", draw_sp_tiling),
    ("SP_AspectLock", draw_sp_aspect_lock),
    ("SP_ToDefault", draw_sp_to_default),
]


# --- the stencil repair window ------------------------------------------------

def stencil_pair(c, src=GREY, dst=LIGHT):
    # A source circle and the destination circle it is copied onto.
    c.layer(ring(5.0, 10.5, 3.4, 1.2), src)
    c.layer(ring(11.0, 5.0, 3.4, 1.2), dst)


def draw_stencil_show_variation(c):
    for i in range(4):
        v = 70 + 50 * i
        c.layer(rect(1 + 3.5 * i, 2, 4.5 + 3.5 * i, 14), (v, v, v, 255))
    c.layer(ring(8, 8, 4.0, 1.2), ORANGE)


def draw_stencil_active(c):
    stencil_pair(c, GREY, GREEN)


def draw_stencil_show_sources(c):
    stencil_pair(c, YELLOW, GREY)
    c.layer(capsule(6.8, 8.7, 9.2, 6.8, 0.7), YELLOW)


def draw_stencil_recalc_all(c):
    curved_arrow(c, LIGHT, False)
    c.layer(ring(8, 9, 2.4, 1.0), ORANGE)


def draw_stencil_delete_all(c):
    stencil_pair(c, GREY, GREY)
    c.layer(capsule(2, 2, 14, 14, 1.6), RED)
    c.layer(capsule(14, 2, 2, 14, 1.6), RED)


def draw_stencil_new(c):
    c.layer(ring(7, 9, 4.5, 1.3), LIGHT)
    plus_badge(c, 12.5, 3.5)


def draw_stencil_best_match(c):
    stencil_pair(c, GREY, LIGHT)
    c.layer(ring(5.0, 10.5, 1.6, 1.0), GREEN)
    c.layer(capsule(6.5, 9.0, 9.5, 6.5, 0.8), GREEN)


def draw_stencil_delete(c):
    c.layer(ring(7, 9, 4.5, 1.3), LIGHT)
    minus_badge(c, 12.5, 3.5)


STENCIL_DRAWINGS = [
    ("StencilShowVariation", draw_stencil_show_variation),
    ("StencilActive", draw_stencil_active),
    ("StencilShowSources", draw_stencil_show_sources),
    ("StencilRecalcAll", draw_stencil_recalc_all),
    ("StencilDeleteAll", draw_stencil_delete_all),
    ("StencilNew", draw_stencil_new),
    ("StencilBestMatch", draw_stencil_best_match),
    ("StencilDelete", draw_stencil_delete),
]


# --- the super-resolution compare window ------------------------------------

def compare_mode(side_by_side, zoomed_left):
    # Two halves: the zoomed picture bright with a fine grid, the original
    # plain grey; side by side they are two framed panes, split a single
    # picture divided by a line.
    def draw(c):
        zoomed, original = (LIGHT, GREY)
        left, right = (zoomed, original) if zoomed_left else (original, zoomed)
        if side_by_side:
            framed(c, 0.5, 3, 7.5, 13, left)
            framed(c, 8.5, 3, 15.5, 13, right)
        else:
            framed(c, 0.5, 3, 15.5, 13, right)
            c.layer(rect(1.5, 4, 8, 12), left)
            c.layer(rect(7.6, 1.5, 8.6, 14.5), ORANGE)
        gx = 1.5 if zoomed_left else (9.5 if side_by_side else 8.8)
        for i in range(3):
            c.layer(rect(gx + 2 * i, 5, gx + 2 * i + 0.6, 11), (120, 124, 132, 255))
    return draw


def draw_srcompare_quality(c):
    framed(c, 1, 2, 15, 14, PAPER)
    c.layer(polygon([(8, 3.5), (9.4, 7), (13, 7.2), (10.2, 9.4), (11.2, 13), (8, 11), (4.8, 13),
                     (5.8, 9.4), (3, 7.2), (6.6, 7)]), YELLOW)


def draw_srcompare_radar(c):
    framed(c, 1, 2, 15, 14, DARK)
    framed(c, 6, 5, 11, 9, GREY, rim=WHITE)


SRCOMPARE_DRAWINGS = [("SRCompare_DisplayType_%d" % i, compare_mode(i >= 2, i % 2 == 0)) for i in range(4)] + [
    ("SRCompare_DisplayQuality", draw_srcompare_quality),
    ("SRCompare_Radar", draw_srcompare_radar),
]


# ---------------------------------------------------------------------------
# The RAW adjust window: profile bar, view options, controls and the group
# selector's categories.

def draw_auto_profile(c):
    # A camera body with a green tick: the camera's own profile.
    framed(c, 1, 4, 13, 13, DARK)
    c.layer(box(4, 2.5, 8, 4.5), RIM)
    c.layer(ring(7, 8.5, 2.6, 1.2), METAL_ICON)
    c.layer(capsule(10.2, 12.6, 12.0, 14.4, 1.6), WHITE)
    c.layer(capsule(12.0, 14.4, 15.0, 10.0, 1.6), WHITE)
    c.layer(capsule(10.2, 12.6, 12.0, 14.4, 1.0), GREEN)
    c.layer(capsule(12.0, 14.4, 15.0, 10.0, 1.0), GREEN)


def draw_reset(c):
    shape = turning_arrow(8, 8.5, 5.0, 2.0, clockwise=False)
    c.layer(shifted(shape, 0.0, 0.7), SHADOW)
    c.layer(shape, BLUE)


def draw_save(c):
    floppy(c)


def draw_raw_grid(c):
    framed(c, 1, 1, 15, 15, DARK)
    for v in (5.5, 10.5):
        c.layer(box(v - 0.5, 2, v + 0.5, 14), LIGHT)
        c.layer(box(2, v - 0.5, 14, v + 0.5), LIGHT)


def draw_raw_preview_mode(off):
    def draw(c):
        photo(c, 1, 3, 15, 13)
        if off:
            c.layer(capsule(2, 14, 14, 2, 1.8), RED)
    return draw


def draw_raw_display_quality(c):
    # Smooth against stepped: a round edge drawn finely.
    c.layer(disc(8, 8, 6.5), RIM)
    c.layer(disc(8, 8, 5.3), LIGHT)
    c.layer(intersection(disc(8, 8, 5.3), lambda x, y: x + y > 16), GREY)


def draw_raw_category(kind):
    def draw(c):
        if kind == "all":
            for x0, y0, colour in ((1, 1, BLUE), (9, 1, GREEN), (1, 9, ORANGE), (9, 9, VIOLET)):
                framed(c, x0, y0, x0 + 6, y0 + 6, colour)
        elif kind == "whitebalance":
            c.layer(capsule(8, 2.5, 8, 10, 3.4), RIM)
            c.layer(capsule(8, 3, 8, 10, 1.6), WHITE)
            c.layer(disc(8, 12, 3.2), RIM)
            c.layer(disc(8, 12, 2.2), RED)
            c.layer(capsule(8, 6.5, 8, 11, 1.2), RED)
        elif kind == "denoise":
            framed(c, 1, 1, 15, 15, DARK)
            for i in range(9):
                x = 3.5 + (i % 3) * 4.5
                y = 3.5 + (i // 3) * 4.5 + (0.8 if i % 2 else -0.5)
                c.layer(disc(x, y, 1.0), LIGHT)
        elif kind == "colorbalance":
            for cx, cy, colour in ((8, 5, RED), (5, 10.5, GREEN), (11, 10.5, BLUE)):
                c.layer(disc(cx, cy, 4.2), RIM)
                c.layer(disc(cx, cy, 3.3), colour)
        elif kind == "luminance":
            c.layer(disc(8, 8, 7), RIM)
            c.layer(disc(8, 8, 6), WHITE)
            c.layer(intersection(disc(8, 8, 6), lambda x, y: x > 8), DARK)
        elif kind == "detail":
            c.layer(capsule(10.5, 10.5, 14.5, 14.5, 2.6), RIM)
            c.layer(ring(6.5, 6.5, 4.6, 1.8), RIM)
            c.layer(disc(6.5, 6.5, 3.6), SKY)
        elif kind == "color":
            for i, colour in enumerate((RED, ORANGE, YELLOW, GREEN, CYAN, BLUE, VIOLET)):
                a0 = i * 360.0 / 7
                a1 = (i + 1) * 360.0 / 7
                c.layer(intersection(disc(8, 8, 6.8), lambda x, y, a0=a0, a1=a1:
                                     a0 <= (math.degrees(math.atan2(8 - y, x - 8)) % 360.0) < a1), colour)
            c.layer(disc(8, 8, 2.2), WHITE)
        elif kind == "palette":
            c.layer(disc(8, 8.5, 7), RIM)
            c.layer(disc(8, 8.5, 6), PAPER)
            for cx, cy, colour in ((5, 6, RED), (8.5, 4.5, YELLOW), (11.5, 7, GREEN), (10.5, 11, BLUE)):
                c.layer(disc(cx, cy, 1.5), colour)
            c.layer(disc(5.2, 10.8, 1.4), RIM)
        elif kind == "verzeichnung":
            framed(c, 1, 1, 15, 15, DARK)
            # Barrel-shaped lines: the outer ones bow outwards.
            inner = rect(2, 2, 14, 14)
            for cx, cy in ((16, 8), (0, 8), (8, 16), (8, 0)):
                c.layer(intersection(ring(cx, cy, 11.5, 1.0), inner), LIGHT)
            c.layer(box(7.5, 2, 8.5, 14), LIGHT)
            c.layer(box(2, 7.5, 14, 8.5), LIGHT)
        elif kind == "general":
            sliders(c, (4, 11, 7))
        elif kind == "fx":
            star = union(polygon([(1, 8), (8, 6), (15, 8), (8, 10)]), polygon([(8, 1), (10, 8), (8, 15), (6, 8)]))
            c.layer(star, YELLOW)
            c.layer(disc(8, 8, 1.6), WHITE)
    return draw


RAW_ADJUST_DRAWINGS = [
    ("AutoProfile", draw_auto_profile),
    ("Reset", draw_reset),
    ("Save", draw_save),
    ("RAWToDefault", draw_preset_to_default),
    ("RAWadjust_grid", draw_raw_grid),
    ("RAWPreviewMode", draw_raw_preview_mode(False)),
    ("RAWPreviewMode_off", draw_raw_preview_mode(True)),
    ("RAWDisplayQuality", draw_raw_display_quality),
    ("Raw_Cat00_All", draw_raw_category("all")),
    ("Raw_Cat01_WhiteBalance", draw_raw_category("whitebalance")),
    ("Raw_Cat02_DeNoise", draw_raw_category("denoise")),
    ("Raw_Cat03_ColorBalance", draw_raw_category("colorbalance")),
    ("Raw_Cat04_Luminance", draw_raw_category("luminance")),
    ("Raw_Cat05_Detail", draw_raw_category("detail")),
    ("Raw_Cat06_Color", draw_raw_category("color")),
    ("Raw_Cat07_Palette", draw_raw_category("palette")),
    ("Raw_Cat08_Verzeichnung", draw_raw_category("verzeichnung")),
    ("Raw_Cat09_General", draw_raw_category("general")),
    ("Raw_Cat10_FX", draw_raw_category("fx")),
]


LARGE = 32  # the larger pictures of the shell's icons, for the tool bars


def main(argv):
    preview = [a for a in argv if a == "--preview"]
    args = [a for a in argv[1:] if a != "--preview"]
    silk = args[0] if args else os.path.join(REPOSITORY, "resources", "icons", "silk")
    styles = args[1] if len(args) > 1 else os.path.join(REPOSITORY, "resources", "styles", "pictures")
    generate([argv[0], os.path.join(silk, "16")] + preview, None,
             DRAWINGS + SHELL_DRAWINGS + PANEL_DRAWINGS + STRUCTURE_DRAWINGS + BATCH_DRAWINGS + GRADIENT_DRAWINGS +
             IMAGE_TYPE_DRAWINGS + LOCALEDIT_DRAWINGS + STENCIL_DRAWINGS + SRCOMPARE_DRAWINGS +
             RAW_ADJUST_DRAWINGS,
             Canvas, "%s.png")
    generate([argv[0], os.path.join(silk, "32")] + preview, None, SHELL_DRAWINGS + GRADIENT_DRAWINGS,
             lambda: Canvas(LARGE), "%s.png")
    return generate([argv[0], styles] + preview, None, STYLE_PICTURES, Canvas, "%s.png")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
