#!/usr/bin/python3
"""An independent noise texture, for the noise tests.

usage: noise_oracle.py BEFORE.png AFTER.png RRGGBB SCALE OCTAVES OPACITY
The lattice noise of (x, y) hashes n = x + 57 y in wrapping 32-bit integers: n ^= n << 13,
v = (n (15731 n + 789221) - 771171059) & 0x7fffffff, value ((1 - v / 2^30) + 1) / 2; it is
smoothed over the 3 x 3 neighbours (1/4, sides 1/8, corners 1/16) and, at the pixel's own
integer coordinates, summed over the octaves at doubling frequencies with weights (scale / 8)^i
and averaged. Each pixel of an opaque picture moves towards the colour by that strength times
the opacity. Prints the number of channels of AFTER that differ from this by more than 1.
"""
import sys

import numpy as np
from PIL import Image

before = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(np.float64)
after = np.asarray(Image.open(sys.argv[2]).convert("RGB")).astype(np.float64)
colour = np.array([int(sys.argv[3][i:i + 2], 16) for i in (0, 2, 4)], dtype=np.float64)
scale, octaves, opacity = int(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6])
h, w, _ = before.shape
M = 0xFFFFFFFF


def value(x, y):
    n = (x + 57 * y) & M
    n = (n ^ (n << 13)) & M
    v = ((n * ((n * 15731 + 789221) & M)) - 771171059) & 0x7FFFFFFF
    return min(1.0, max(0.0, ((1 - v / 2.0 ** 30) + 1) / 2))


def smooth(x, y):
    sides = value(x, y + 1) + value(x, y - 1) + value(x - 1, y) + value(x + 1, y)
    corners = value(x - 1, y + 1) + value(x - 1, y - 1) + value(x + 1, y - 1) + value(x + 1, y + 1)
    return value(x, y) / 4 + sides / 8 + corners / 16


persistence = scale / 8
bad = 0
for y in range(h):
    for x in range(w):
        strength = sum(smooth(x << i, y << i) * persistence ** i for i in range(octaves)) / octaves
        o = min(1.0, max(0.0, strength * opacity))
        expected = before[y, x] + o * (colour - before[y, x])
        bad += int(np.sum(np.abs(expected - after[y, x]) > 1))
print(bad)
