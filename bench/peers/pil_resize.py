#!/usr/bin/env python3
"""Times Pillow's resize with BICUBIC (Pillow has no Mitchell filter) on the benchmark page, as
bench/compare's peer. One untimed warm-up call, then one line "ms <milliseconds>" per timed call.
Single-threaded.

    pil_resize.py PAGE.ppm WIDTH HEIGHT ITERATIONS
"""
import sys
import time

from PIL import Image


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: pil_resize.py PAGE.ppm WIDTH HEIGHT ITERATIONS")
    page = Image.open(sys.argv[1])
    page.load()
    size = (int(sys.argv[2]), int(sys.argv[3]))
    iterations = int(sys.argv[4])
    print(f"pillow {Image.__version__} threads 1")
    for i in range(iterations + 1):
        start = time.perf_counter()
        page.resize(size, Image.BICUBIC)
        stop = time.perf_counter()
        if i > 0:
            print(f"ms {(stop - start) * 1000:.3f}")


if __name__ == "__main__":
    main()
