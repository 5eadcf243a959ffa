#!/usr/bin/python3
"""An independent flood fill, for the fill and magic wand tests.

usage: flood_oracle.py PICTURE.png OUT.raw [--within SELECTION.raw] X,Y,TOLERANCE ...
For each case writes width x height bytes (1 inside the flood, 0 outside) to OUT.raw, one mask
after another. A pixel joins when it is 4-connected to the seed through joined pixels, lies
within the selection (width x height bytes, non-zero inside; everywhere without one) and
matches the seed: with a squared tolerance of 0 all of R, G, B, A equal, otherwise the grey
levels (0.299 R + 0.584 G + 0.144 B with single-precision weights, truncated, at most 255) and the alphas
each differ by at most the squared tolerance, trunc(255 (tolerance / 255)^2). A tolerance of
"any" matches every colour. The seed joins wherever it lies.
"""
import sys
from collections import deque

import numpy as np
from PIL import Image

img = np.asarray(Image.open(sys.argv[1]).convert("RGBA")).astype(np.int32)
h, w, _ = img.shape
f32 = np.float32
# single-precision weights, summed in double precision, then rounded to single precision
wr, wg, wb = (float(f32(v)) for v in (0.299, 0.584, 0.144))
grey = (wr * img[:, :, 0] + wg * img[:, :, 1] + wb * img[:, :, 2]).astype(f32)
grey = np.minimum(grey, f32(255)).astype(np.int32)
out = open(sys.argv[2], "wb")
cases = sys.argv[3:]
within = np.ones((h, w), bool)
if cases[:1] == ["--within"]:
    within = np.fromfile(cases[1], np.uint8).reshape(h, w) != 0
    cases = cases[2:]
for case in cases:
    x, y, tol = case.split(",")
    x0, y0 = int(x), int(y)
    if tol == "any":
        match = np.ones((h, w), bool)
    else:
        q = f32(int(tol)) / f32(255)
        sq = int(f32(255) * (q * q))
        if sq == 0:
            match = np.all(img == img[y0, x0], axis=2)
        else:
            match = (np.abs(grey - grey[y0, x0]) <= sq) & (np.abs(img[:, :, 3] - img[y0, x0, 3]) <= sq)
    match &= within
    mask = np.zeros((h, w), np.uint8)
    mask[y0, x0] = 1
    todo = deque([(x0, y0)])
    while todo:
        x, y = todo.popleft()
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if 0 <= nx < w and 0 <= ny < h and not mask[ny, nx] and match[ny, nx]:
                mask[ny, nx] = 1
                todo.append((nx, ny))
    out.write(mask.tobytes())
