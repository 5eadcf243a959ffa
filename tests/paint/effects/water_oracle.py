#!/usr/bin/python3
"""An independent water drop, for the distortion tests.

usage: water_oracle.py BEFORE.png AFTER.png X Y RADIUS
Ripples BEFORE as a drop of RADIUS at (X, Y): heights -128 inside the radius, RADIUS + 8 steps
of new = ((up + down + left + right) >> 1) - new, new -= new >> 5 over the rows and columns
within RADIUS / 2 + RADIUS + 8 of the centre (leaving a one-pixel frame of the picture), then
each pixel there takes the colour of the pixel displaced by the height differences around it.
Prints the number of pixels where AFTER differs from that.
"""
import sys

import numpy as np
from PIL import Image

before = np.asarray(Image.open(sys.argv[1]).convert("RGB")).astype(np.int64)
after = np.asarray(Image.open(sys.argv[2]).convert("RGB")).astype(np.int64)
x, y, r = (int(v) for v in sys.argv[3:6])
h, w, _ = before.shape
reach = r // 2 + r + 8
rows = range(max(y - reach, 1), min(y + reach, h - 1))
cols = range(max(x - reach, 1), min(x + reach, w - 1))
current = np.zeros((h, w), dtype=np.int64)
yy, xx = np.mgrid[0:h, 0:w]
current[(xx - x) ** 2 + (yy - y) ** 2 < r * r] = -128
new = np.zeros((h, w), dtype=np.int64)
for _ in range(r + 8):
    for j in rows:
        for i in cols:
            v = ((current[j - 1, i] + current[j + 1, i] + current[j, i - 1] + current[j, i + 1]) >> 1) - new[j, i]
            new[j, i] = v - (v >> 5)
    current, new = new, current
expected = before.copy()
for j in rows:
    for i in cols:
        sx = i + current[j, i - 1] - current[j, i + 1]
        sy = j + current[j - 1, i] - current[j + 1, i]
        if 0 <= sx < w and 0 <= sy < h:
            expected[j, i] = before[sy, sx]
print(int(np.any(expected != after, axis=2).sum()))
