#!/usr/bin/env python3
"""Checks a scattered picture against its source, whatever random numbers moved its pixels.

A scatter of radius R copies each pixel from 0..R-1 pixels to the right and 0..R-1 below it (or
keeps it); N passes move it at most N*(R-1) each way. Usage: scatter_oracle.py BEFORE.ppm
AFTER.ppm REACH. Prints the number of pixels of AFTER that are no pixel of BEFORE within REACH
to the right and below, and the number of pixels that changed.
"""
import sys

from adjust_oracle import read_ppm


def pixel_rows(path):
    """Width, height and rows of (r, g, b) byte triples of a binary PPM, read by adjust_oracle."""
    width, height, pixels = read_ppm(path)
    return width, height, [[bytes(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                           for y in range(height)]


def main():
    bw, bh, before = pixel_rows(sys.argv[1])
    aw, ah, after = pixel_rows(sys.argv[2])
    reach = int(sys.argv[3])
    if (bw, bh) != (aw, ah):
        sys.exit("the pictures differ in size")
    unexplained = changed = 0
    for y in range(ah):
        for x in range(aw):
            p = after[y][x]
            if p != before[y][x]:
                changed += 1
            if not any(before[y + dy][x + dx] == p
                       for dy in range(min(reach, bh - 1 - y) + 1) for dx in range(min(reach, bw - 1 - x) + 1)):
                unexplained += 1
    print(unexplained, changed)


main()
