#!/usr/bin/python3
"""OpenCV's counterpart of one row of bench/peer_ratios.sh, timed in process
on the given 16-bit RGB TIFF with every core:

    /usr/bin/python3 bench/opencv_rows.py ROW PICTURE.tif [RUNS]

Prints the median of RUNS runs (after one warm-up) in milliseconds. ROW is one
of: rotate (warpAffine, 3.6 degrees, zoom 1.1, bilinear), perspective
(warpPerspective of a keystone, bilinear), undistort (initUndistortRectifyMap
of a slight barrel + remap, bilinear), clahe (CLAHE on the 16-bit L of float
Lab and back to RGB), median3 (medianBlur 3), tiff (uncompressed imwrite +
imread), pngwrite and pngread (imwrite at OpenCV's default level, imread),
jpegprogressiveread (imread of a progressive 8-bit JPEG at quality 95).
Needs python3-opencv and python3-numpy (Debian packages).
"""
import os
import statistics
import sys
import tempfile
import time

import cv2
import numpy as np


def rows(img, folder):
    h, w = img.shape[:2]
    rotation = cv2.getRotationMatrix2D((w / 2.0, h / 2.0), 3.6, 1.1)
    src = np.float32([[0, 0], [w, 0], [w, h], [0, h]])
    dst = np.float32([[w * 0.05, 0], [w * 0.95, 0], [w, h], [0, h]])
    keystone = cv2.getPerspectiveTransform(src, dst)
    camera = np.array([[w, 0, w / 2.0], [0, w, h / 2.0], [0, 0, 1]], np.float64)
    barrel = np.array([-0.1, 0.01, 0, 0, 0], np.float64)
    clahe = cv2.createCLAHE(clipLimit=2.0, tileGridSize=(8, 8))
    tiff = os.path.join(folder, "cv.tif")
    png = os.path.join(folder, "cv.png")
    progressive = os.path.join(folder, "cv_progressive.jpg")

    def undistort():
        map1, map2 = cv2.initUndistortRectifyMap(camera, barrel, None, camera, (w, h), cv2.CV_16SC2)
        return cv2.remap(img, map1, map2, cv2.INTER_LINEAR)

    def clahe16():
        lab = cv2.cvtColor(img.astype(np.float32) * (1 / 65535), cv2.COLOR_BGR2Lab)
        lab[..., 0] = clahe.apply((lab[..., 0] * 655.35).astype(np.uint16)).astype(np.float32) * (1 / 655.35)
        return (cv2.cvtColor(lab, cv2.COLOR_Lab2BGR) * 65535).astype(np.uint16)

    def tiff_round_trip():
        cv2.imwrite(tiff, img, [cv2.IMWRITE_TIFF_COMPRESSION, 1])
        return cv2.imread(tiff, cv2.IMREAD_UNCHANGED)

    cv2.imwrite(png, img)
    eight = (img >> 8).astype(np.uint8)
    cv2.imwrite(progressive, eight, [cv2.IMWRITE_JPEG_QUALITY, 95, cv2.IMWRITE_JPEG_PROGRESSIVE, 1])
    return {
        "rotate": lambda: cv2.warpAffine(img, rotation, (w, h), flags=cv2.INTER_LINEAR),
        "perspective": lambda: cv2.warpPerspective(img, keystone, (w, h), flags=cv2.INTER_LINEAR),
        "undistort": undistort,
        "clahe": clahe16,
        "median3": lambda: cv2.medianBlur(img, 3),
        "tiff": tiff_round_trip,
        "pngwrite": lambda: cv2.imwrite(png, img),
        "pngread": lambda: cv2.imread(png, cv2.IMREAD_UNCHANGED),
        "jpegprogressiveread": lambda: cv2.imread(progressive, cv2.IMREAD_COLOR),
    }


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    row, path = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    img = cv2.imread(path, cv2.IMREAD_UNCHANGED)
    if img is None or img.dtype != np.uint16 or img.ndim != 3:
        print(f"cannot read {path} as a 16-bit colour picture", file=sys.stderr)
        return 1
    cv2.setNumThreads(-1)
    with tempfile.TemporaryDirectory() as folder:
        table = rows(img, folder)
        if row not in table:
            print(f"unknown row {row}", file=sys.stderr)
            return 2
        fn = table[row]
        fn()
        times = []
        for _ in range(runs):
            start = time.perf_counter()
            fn()
            times.append((time.perf_counter() - start) * 1000.0)
    print(f"{statistics.median(times):.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
