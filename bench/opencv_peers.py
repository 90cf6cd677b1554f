#!/usr/bin/python3
"""OpenCV's counterparts of our geometry, blur, colour, artistic and texture operators, timed in
process (no file I/O), so that bench_geometry, bench_colour and the operator
table can be read beside them.

    /usr/bin/python3 bench/opencv_peers.py PICTURE.tif [PICTURE.tif ...]
        [--runs N] [--radius R ...] [--angle DEG] [--inpaint]

Prints one line per measurement:
    opencv  operation  width x height  threads  median_ms
"threads" is every core and then 1. The pictures are 16-bit RGB TIFFs such as
the ones `acutix-operatorbench --make-photo` writes. Needs python3-opencv and
python3-numpy (Debian packages).
"""
import argparse
import os
import statistics
import sys
import time

import cv2
import numpy as np


def median_ms(fn, runs):
    fn()  # warm-up, not counted
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        times.append((time.perf_counter() - start) * 1000.0)
    return statistics.median(times)


def measurements(img, radii, angle):
    h, w = img.shape[:2]
    centre = (w / 2.0, h / 2.0)
    rotation = cv2.getRotationMatrix2D(centre, angle, 1.0)
    # A keystone comparable to the perspective operator's at its preset.
    src = np.float32([[0, 0], [w, 0], [w, h], [0, h]])
    dst = np.float32([[w * 0.05, 0], [w * 0.95, 0], [w, h], [0, h]])
    keystone = cv2.getPerspectiveTransform(src, dst)
    # A smooth displacement field for remap (a wave of 2 % of the height).
    ys, xs = np.mgrid[0:h, 0:w].astype(np.float32)
    map_x = xs + 0.02 * h * np.sin(ys * (2.0 * np.pi / max(h, 1)))
    map_y = ys.copy()
    as_float = img.astype(np.float32) * (1.0 / 65535.0)

    # A texture laid over the picture (the overlays' peer): a 512 x 512 tile
    # repeated to the picture's size beforehand, mixed in by one weighted sum.
    tile = cv2.resize(img, (512, 512), interpolation=cv2.INTER_AREA)
    texture = np.tile(tile, (h // 512 + 1, w // 512 + 1, 1))[:h, :w].copy()
    # The stone structure turns its 512 x 512 texture with wrap-around.
    tile_rotation = cv2.getRotationMatrix2D((256.0, 256.0), 36.0, 1.0)

    def hsv_round_trip():
        hsv = cv2.cvtColor(as_float, cv2.COLOR_BGR2HSV)
        return cv2.cvtColor(hsv, cv2.COLOR_HSV2BGR)

    yield "warpAffine_rotate_linear", lambda: cv2.warpAffine(img, rotation, (w, h), flags=cv2.INTER_LINEAR)
    yield "warpPerspective_linear", lambda: cv2.warpPerspective(img, keystone, (w, h), flags=cv2.INTER_LINEAR)
    yield "remap_linear", lambda: cv2.remap(img, map_x, map_y, cv2.INTER_LINEAR)
    yield "cvtColor_hsv_round_trip_float32", hsv_round_trip
    yield "gaussian_sigma_2", lambda: cv2.GaussianBlur(img, (0, 0), 2.0)
    # The selective painter's mask operations on the mask bench_localedit
    # uses: the picture's green channel as a 16-bit mask. One pass of a 3 x 3
    # erosion or dilation, and the fill of the region below the level
    # 32768 - 192 that is 4-connected to the centre.
    mask = np.ascontiguousarray(img[:, :, 1])
    kernel = np.ones((3, 3), np.uint8)
    region = np.where(mask < 32768 - 192, 0, 255).astype(np.uint8)

    def fill_region():
        work = region.copy()
        cv2.floodFill(work, None, (w // 2, h // 2), 128, 0, 0, 4)
        return work

    yield "erode_3x3_mask16", lambda: cv2.erode(mask, kernel)
    yield "dilate_3x3_mask16", lambda: cv2.dilate(mask, kernel)
    yield "floodFill_mask_region", fill_region
    # Drawing, relief and painting peers. pencilSketch and the mean-shift
    # filter take 8-bit colour pictures only: the conversion is made once,
    # outside the timing.
    img8 = (img >> 8).astype(np.uint8)
    emboss = np.array([[-2.0, -1.0, 0.0], [-1.0, 1.0, 1.0], [0.0, 1.0, 2.0]], dtype=np.float32)
    yield "pencilSketch_8bit", lambda: cv2.pencilSketch(img8, sigma_s=60, sigma_r=0.07, shade_factor=0.05)
    yield "pyrMeanShiftFiltering_8bit_sp10_sr20", lambda: cv2.pyrMeanShiftFiltering(img8, 10, 20)
    yield "filter2D_emboss_3x3", lambda: cv2.filter2D(img, -1, emboss)
    yield "addWeighted_texture", lambda: cv2.addWeighted(img, 0.6, texture, 0.4, 0.0)
    yield "warpAffine_rotate_texture_512_wrap", lambda: cv2.warpAffine(
        tile, tile_rotation, (512, 512), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_WRAP)
    # Posterize and C64 peers: a 65,536-entry table applied to every channel
    # (cv2.LUT takes 8-bit pictures only, so the 16-bit table is numpy's
    # indexing) and cv2.LUT on the 8-bit picture. Oil paint beside
    # xphoto.oilPainting (8-bit, where the contrib modules are installed).
    # Dithering and polygons have no OpenCV counterpart.
    table16 = (np.arange(65536, dtype=np.uint32) * 3 // 4).astype(np.uint16)
    table8 = (np.arange(256, dtype=np.uint32) * 3 // 4).astype(np.uint8)
    yield "lut_16bit_numpy", lambda: table16[img]
    yield "LUT_8bit", lambda: cv2.LUT(img8, table8)
    if hasattr(cv2, "xphoto") and hasattr(cv2.xphoto, "oilPainting"):
        yield "xphoto_oilPainting_8bit_size5_ratio1", lambda: cv2.xphoto.oilPainting(img8, 5, 1)
    # Chalk and paintbrush beside the edge-preserving stylization (8-bit
    # only); the streak glows (Kirlian, smoke, fire) beside a gradient pass
    # with a blur: Sobel in x and y on the 16-bit picture as floats, their
    # magnitude, and a Gaussian of sigma 5 over it. Hatching, halftone,
    # pointillism and dissolve have no OpenCV counterpart.
    yield "stylization_8bit_s60_r045", lambda: cv2.stylization(img8, sigma_s=60, sigma_r=0.45)

    def sobel_blur():
        gx = cv2.Sobel(as_float, cv2.CV_32F, 1, 0, ksize=3)
        gy = cv2.Sobel(as_float, cv2.CV_32F, 0, 1, ksize=3)
        return cv2.GaussianBlur(cv2.magnitude(gx, gy), (0, 0), 5.0)

    yield "sobel_xy_magnitude_gaussian_5_float32", sobel_blur
    for r in radii:
        # A box of radius r is 2r + 1 wide; the Gaussian of the same reach
        # has sigma r / 3.
        size = 2 * r + 1
        yield f"boxFilter_radius_{r}", lambda size=size: cv2.boxFilter(img, -1, (size, size))
        yield f"gaussian_radius_{r}", lambda r=r: cv2.GaussianBlur(img, (0, 0), max(r / 3.0, 0.1))


def stencil_spots(n, w, h):
    """The spots of bench_stencil: radius 0.025 of the shorter side."""
    r = int(0.025 * min(w, h))
    spots = []
    for i in range(n):
        x = 0.05 + 0.9 * ((i * 37) % 100) / 100.0
        y = 0.05 + 0.9 * ((i * 61) % 100) / 100.0
        spots.append((int(w * x), int(h * y), r))
    return spots


def inpaint_measurements(img):
    """cv2.inpaint (Telea) of the stencil benchmark's 3 and 200 spots, the
    peer of MP_UI_StencilCopyAll. OpenCV inpaints 3-channel pictures in
    8 bits only, so the picture is reduced to 8 bits first (not timed)."""
    h, w = img.shape[:2]
    img8 = (img >> 8).astype(np.uint8)
    for n in (3, 200):
        mask = np.zeros((h, w), np.uint8)
        for x, y, r in stencil_spots(n, w, h):
            cv2.circle(mask, (x, y), r, 255, -1)
        yield f"inpaint_telea_{n}_spots", lambda mask=mask: cv2.inpaint(img8, mask, 3, cv2.INPAINT_TELEA)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("pictures", nargs="+")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--radius", type=int, action="append", default=[])
    parser.add_argument("--angle", type=float, default=5.0)
    parser.add_argument("--inpaint", action="store_true",
                        help="time only cv2.inpaint of the stencil benchmark's spots")
    args = parser.parse_args()
    radii = args.radius or [10, 100]
    cores = len(os.sched_getaffinity(0)) or 1
    for path in args.pictures:
        img = cv2.imread(path, cv2.IMREAD_UNCHANGED)
        if img is None or img.dtype != np.uint16 or img.ndim != 3:
            print(f"cannot read {path} as a 16-bit colour picture", file=sys.stderr)
            return 1
        h, w = img.shape[:2]
        # All cores first: with TBB underneath, a limit of one thread cannot be
        # raised again within the process.
        for threads in (cores, 1):
            cv2.setNumThreads(threads)
            chosen = inpaint_measurements(img) if args.inpaint else measurements(img, radii, args.angle)
            for name, fn in chosen:
                print(f"opencv\t{name}\t{w}x{h}\t{threads}\t{median_ms(fn, args.runs):.1f}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
