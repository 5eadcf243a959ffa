#!/usr/bin/env python3
"""Checks a scattered picture against its source, whatever random numbers moved its pixels.

A scatter of radius R copies each pixel from 0..R-1 pixels to the right and 0..R-1 below it (or
keeps it); N passes move it at most N*(R-1) each way. Usage: scatter_oracle.py BEFORE.ppm
AFTER.ppm REACH. Prints the number of pixels of AFTER that are no pixel of BEFORE within REACH
to the right and below, and the number of pixels that changed.
"""
import sys


def read_ppm(path):
    data = open(path, "rb").read()
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] not in (b"\n", b""):
                i += 1
            continue
        start = i
        while not data[i:i + 1].isspace():
            i += 1
        fields.append(data[start:i])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit(path + ": not an 8-bit P6 picture")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[i + 1:]
    rows = [[pixels[(y * width + x) * 3:(y * width + x) * 3 + 3] for x in range(width)] for y in range(height)]
    return width, height, rows


def main():
    bw, bh, before = read_ppm(sys.argv[1])
    aw, ah, after = read_ppm(sys.argv[2])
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
