"""Drawing kit of the picture generators (make_cursors.py, make_icons.py):
shapes as predicates on a point, and a writer of 8-bit RGBA PNG files.

A shape answers whether a point (x, y) in pixel units lies inside it; pixel
(i, j) spans i..i+1 and j..j+1, so its centre is (i + 0.5, j + 0.5). A
generator either samples a shape at pixel centres (hard edges, as the cursors
want) or at several points per pixel (anti-aliased edges, as the icons want).
Pure Python, so the pictures can be redrawn anywhere without extra packages.
"""

import math
import os
import struct
import zlib

# The repository this folder belongs to.
REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# ---------------------------------------------------------------------------
# Shapes

def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def capsule(x0, y0, x1, y1, width):
    """A thick line with round ends."""
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return math.hypot(x - px, y - py) <= width / 2
    return inside


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def box(x0, y0, x1, y1):
    """Pixels x0..x1 and y0..y1, both inclusive."""
    return lambda x, y: x0 <= x < x1 + 1 and y0 <= y < y1 + 1


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


def intersection(*shapes):
    return lambda x, y: all(s(x, y) for s in shapes)


def scaled(shape, factor, ox=0.0, oy=0.0):
    """The shape drawn smaller (or larger) about the origin, then moved."""
    return lambda x, y: shape((x - ox) / factor, (y - oy) / factor)


def shifted(shape, dx, dy):
    return lambda x, y: shape(x - dx, y - dy)


def mirrored_vertically(shape, height):
    """The shape upside down within a picture of that height."""
    return lambda x, y: shape(x, height - y)


# ---------------------------------------------------------------------------
# PNG

def png(pixels):
    """The PNG file of rows of (red, green, blue, alpha) pixels, 8 bits each."""
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------------------
# Command line

def generate(argv, default_folder, drawings, make_canvas, file_name):
    """Runs a generator's command line, [OUTPUT_FOLDER] [--preview]: draws each
    (name, draw) of drawings on a fresh canvas and writes it as file_name % name
    into the folder; --preview also prints each canvas as text."""
    preview = "--preview" in argv
    args = [a for a in argv[1:] if a != "--preview"]
    folder = args[0] if args else default_folder
    os.makedirs(folder, exist_ok=True)
    for name, draw in drawings:
        canvas = make_canvas()
        draw(canvas)
        with open(os.path.join(folder, file_name % name), "wb") as f:
            f.write(canvas.png())
        if preview:
            print(name)
            print(canvas.text())
            print()
    return 0
