#!/usr/bin/python3
"""OpenCV's counterpart of bench_batch's run for the JPEGs of a shoot folder:
per photo, read the JPEG, an unsharp mask (Gaussian sigma 2, amount 1.5) and
write the JPEG, timed in process with every core and with one:

    /usr/bin/python3 bench/opencv_batch.py FOLDER [QUALITY]

FOLDER is the folder `bench_batch --write-folder` writes, or any folder of
JPEGs (its "*.jpg" files; OpenCV reads no DNG). Prints one line per thread
count:
    opencv  batch_jpeg  photos  threads  read_ms  sharpen_ms  write_ms  photo_ms  total_ms
each the median over the photos, after one warm-up photo not counted, and
the whole folder's time (the sum over the photos, the warm-up left out).
QUALITY is the JPEG quality written (default 95). Needs python3-opencv and
python3-numpy (Debian packages).
"""
import glob
import os
import statistics
import sys
import tempfile
import time

import cv2


def run(files, quality, out):
    reads, sharpens, writes, photos = [], [], [], []
    for index, path in enumerate([files[0]] + files):
        start = time.perf_counter()
        img = cv2.imread(path, cv2.IMREAD_COLOR)
        read = time.perf_counter()
        blurred = cv2.GaussianBlur(img, (0, 0), 2.0)
        sharp = cv2.addWeighted(img, 2.5, blurred, -1.5, 0)
        sharpened = time.perf_counter()
        cv2.imwrite(os.path.join(out, os.path.basename(path)), sharp, [cv2.IMWRITE_JPEG_QUALITY, quality])
        end = time.perf_counter()
        if index == 0:
            continue  # warm-up
        reads.append((read - start) * 1000.0)
        sharpens.append((sharpened - read) * 1000.0)
        writes.append((end - sharpened) * 1000.0)
        photos.append((end - start) * 1000.0)
    return [statistics.median(v) for v in (reads, sharpens, writes, photos)] + [sum(photos)]


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    files = sorted(glob.glob(os.path.join(sys.argv[1], "*.jpg")))
    if not files:
        print("opencv_batch: no JPEG in " + sys.argv[1], file=sys.stderr)
        return 1
    quality = int(sys.argv[2]) if len(sys.argv) > 2 else 95
    with tempfile.TemporaryDirectory() as out:
        for threads in (cv2.getNumberOfCPUs(), 1):
            cv2.setNumThreads(threads)
            read, sharpen, write, photo, total = run(files, quality, out)
            print("opencv  batch_jpeg  %d  %d  %.1f  %.1f  %.1f  %.1f  %.1f"
                  % (len(files), threads, read, sharpen, write, photo, total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
