#!/usr/bin/env python3
"""Expected alpha of one brush dab, computed from the dab formula alone.

A dab centred at (x, y) with radius r, hardness h, aspect ratio q and angle t (degrees):
each pixel is measured at its centre (px + 0.5, py + 0.5), turned by t and squeezed by q across
the angle, giving its squared distance rr from the centre in units of the radius. Outside
(rr > 1) nothing is painted. Inside, the opacity is o for h = 1, else o * (rr + 1 - rr / h) up to
rr = h, and o * h / (1 - h) * (1 - rr) beyond, falling to 0 at the rim.

Painting that opacity over a transparent pixel gives alpha floor(opacity * 255); erasing it from
a fully opaque pixel gives floor((1 - opacity) * 255), or 0 when nothing is left.

Usage: dab_oracle.py CASES_FILE, one dab a line:
    WIDTH HEIGHT X Y RADIUS OPAQUE HARDNESS RATIO ANGLE paint|erase
For each, prints HEIGHT lines of WIDTH "alpha:edge" pairs and then an empty line; edge is 1 where
the pixel lies so close to the rim or to the hardness knee that single-precision rounding may put
it on either side.
"""
import math
import sys

PI = 3.1415925  # the program's value of pi


def dab(words):
    w, h = int(words[0]), int(words[1])
    x, y, radius, opaque, hardness, ratio, angle = map(float, words[2:9])
    erase = words[9] == "erase"
    a = angle / 360.0 * 2.0 * PI
    rows = []
    for py in range(h):
        row = []
        for px in range(w):
            yy = py + 0.5 - y
            xx = px + 0.5 - x
            yyr = (yy * math.cos(a) - xx * math.sin(a)) * ratio
            xxr = yy * math.sin(a) + xx * math.cos(a)
            rr = (yyr * yyr + xxr * xxr) / (radius * radius)
            edge = abs(rr - 1.0) < 1e-4 or abs(rr - hardness) < 1e-4
            if rr > 1.0:
                o = 0.0
            elif hardness >= 1.0:
                o = opaque
            elif rr < hardness:
                o = opaque * (rr + 1.0 - rr / hardness)
            else:
                o = opaque * hardness / (1.0 - hardness) * (1.0 - rr)
            if erase:
                value = 255 if o <= 0.0 else (0 if o >= 1.0 else math.floor((1.0 - o) * 255.0))
            else:
                value = math.floor(o * 255.0)
            row.append("%d:%d" % (value, 1 if edge else 0))
        rows.append(" ".join(row))
    print("\n".join(rows))
    print()


def main():
    with open(sys.argv[1]) as cases:
        for line in cases:
            if line.strip():
                dab(line.split())


if __name__ == "__main__":
    main()
