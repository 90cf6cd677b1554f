#!/usr/bin/python3
"""OpenCV's peer of bench_plugins: a 24 MP (6000 x 4000) 16-bit RGB picture
written with cv2.imwrite as a 16-bit PPM and read back with cv2.imread, on
tmpfs.

    /usr/bin/python3 bench/opencv_ppm.py [--runs N] [--folder /dev/shm]

Prints one line per measurement:
    opencv  operation  width x height  median_ms
Needs python3-opencv and python3-numpy (Debian packages).
"""
import argparse
import os
import statistics
import tempfile
import time

import cv2
import numpy as np


def median_ms(fn, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        times.append((time.perf_counter() - start) * 1000.0)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--folder", default="/dev/shm")
    args = parser.parse_args()
    width, height = 6000, 4000
    # The same kind of content as bench_plugins: every sample different.
    index = np.arange(width * height * 3, dtype=np.uint64)
    img = (((index * 2654435761) >> 7) % 32769 * 2).astype(np.uint16).reshape(height, width, 3)
    with tempfile.TemporaryDirectory(dir=args.folder) as folder:
        path = os.path.join(folder, "peer.ppm")
        write = median_ms(lambda: cv2.imwrite(path, img), args.runs)
        size = os.path.getsize(path)
        read = median_ms(lambda: cv2.imread(path, cv2.IMREAD_UNCHANGED), args.runs)
        back = cv2.imread(path, cv2.IMREAD_UNCHANGED)
        assert back is not None and back.dtype == np.uint16 and back.shape == img.shape, "no 16-bit PPM"
    print(f"opencv  imwrite_ppm16  {width} x {height}  {write:.0f}  ({size} bytes)")
    print(f"opencv  imread_ppm16  {width} x {height}  {read:.0f}")


if __name__ == "__main__":
    main()
