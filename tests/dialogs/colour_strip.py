#!/usr/bin/env python3
"""The colour the picker gives for a point of its colour table and a place on its strip.

usage: colour_strip.py TABLE.bmp X Y POSITION [X Y POSITION ...]
Prints one line "R G B" per point. The table is a 24-bit BMP; the strip is as wide as the
table. Its left half runs from white to the table colour, its right half from the colour to
black, computed in single precision and truncated:
  column d < h:      255 - d * (255 - c) / h          (h = width // 2)
  column h + k:      c - k * c / (width - h)
  the last column:   black
"""
import struct
import sys


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def read_bmp24(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise SystemExit(path + " is not a BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    if bits != 24:
        raise SystemExit(path + " is not a 24-bit BMP")
    stride = (width * 3 + 3) // 4 * 4
    rows = abs(height)

    def pixel(x, y):
        row = rows - 1 - y if height > 0 else y
        at = offset + row * stride + x * 3
        b, g, r = data[at], data[at + 1], data[at + 2]
        return r, g, b

    return width, rows, pixel


def strip_channel(c, width, column):
    if column >= width - 1:
        return 0
    h = width // 2
    if column < h:
        v = f32(f32(255.0) - f32(f32(f32(column) * f32(255 - c)) / f32(h)))
    else:
        k = column - h
        v = f32(f32(c) - f32(f32(f32(k) * f32(c)) / f32(width - h)))
    return max(0, min(255, int(v)))


def main():
    width, height, pixel = read_bmp24(sys.argv[1])
    numbers = [int(a) for a in sys.argv[2:]]
    for i in range(0, len(numbers) - 2, 3):
        x, y, position = numbers[i:i + 3]
        colour = pixel(x, y)
        print(" ".join(str(strip_channel(c, width, position)) for c in colour))


main()
