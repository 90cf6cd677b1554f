#!/usr/bin/python3
"""OpenCV's 16-bit Bayer demosaic of the mosaic that bench_rawdevelopment's
DNG holds (6000 x 4000, RGGB, site value (12000 + 100 x + 50 y) mod 65536),
timed in process: the floor of a RAW decode, to read beside
BM_DecodeCfaDng and BM_OpenCfaDng.

    /usr/bin/python3 bench/opencv_rawpeer.py [--runs N] [--width W] [--height H]

Prints one line per thread count (every core, then 1):
    opencv  cvtColor_BayerRG2BGR_16u  width x height  threads  median_ms
Needs python3-opencv and python3-numpy (Debian packages).
"""
import argparse
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from opencv_peers import median_ms  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--width", type=int, default=6000)
    parser.add_argument("--height", type=int, default=4000)
    args = parser.parse_args()
    ys, xs = np.mgrid[0:args.height, 0:args.width]
    mosaic = ((12000 + 100 * xs + 50 * ys) % 65536).astype(np.uint16)
    for threads in (os.cpu_count() or 1, 1):
        cv2.setNumThreads(threads)
        ms = median_ms(lambda: cv2.cvtColor(mosaic, cv2.COLOR_BayerRG2BGR), args.runs)
        print("opencv  cvtColor_BayerRG2BGR_16u  %d x %d  %d  %.1f" % (args.width, args.height, threads, ms))


if __name__ == "__main__":
    main()
