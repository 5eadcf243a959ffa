#!/usr/bin/python3
"""An independent motion and spin blur, for the blur tests.

usage: blur_oracle.py BEFORE.png AFTER.png motion DISTANCE ANGLE [X1 Y1 X2 Y2]
       blur_oracle.py BEFORE.png AFTER.png spin STEPS [X1 Y1 X2 Y2]
Each pixel of the area (the picture, or the rectangle [X1, X2) x [Y1, Y2) of it) becomes a
weighted mean of the samples at k steps along a line through it, k = -n .. n. The step is
(cos t, -sin t) in single precision, t = ANGLE x pi / 180 for the motion blur (pi = 3.1415925)
and the angle of the pixel seen from the picture's centre (W / 2, H / 2) for the spin blur; the
offsets start at -n times the step and grow by the step, in single precision, and are rounded
half away from zero. Motion samples weigh 1 each, spin samples n - |k|.

A sample outside the picture counts for nothing. The colour is the mean over the samples that
are not transparent, the alpha the mean over all samples in the picture, both rounded to the
nearest level with halves up; when no sample has colour, or the alpha comes to 0, the pixel
becomes transparent white. In the motion blur of a picture with alpha, a transparent sample
lying within n (inclusive) of the last pixel written (at first: the area's top-left corner,
transparent black) stands for that pixel's colour and alpha. Pixels outside the area keep their
values.

Prints the number of pixels of AFTER that differ from this, then the first few of them.
"""
import ctypes
import ctypes.util
import math
import sys

import numpy as np
from PIL import Image

f32 = np.float32
libm = ctypes.CDLL(ctypes.util.find_library("m"))
for name in ("cosf", "sinf"):
    getattr(libm, name).restype = ctypes.c_float
    getattr(libm, name).argtypes = [ctypes.c_float]
PI = f32(3.1415925)


def cos32(a):
    return f32(libm.cosf(float(a)))


def sin32(a):
    return f32(libm.sinf(float(a)))


def vec_angle(dx, dy):
    """The angle of (dx, dy) in [0, 2 pi), single precision, y pointing up."""
    if dx == 0:
        return f32(0) if dy == 0 else f32(1.5707963) if dy > 0 else f32(4.712389)
    if dx > 0:
        if dy == 0:
            return f32(0)
        a = f32(math.atan(float(f32(dy) / f32(dx))))
        return a + f32(6.283185) if dy < 0 else a
    if dy == 0:
        return PI
    if dy > 0:
        return f32(math.atan(float(f32(-dx) / f32(dy)))) + f32(1.5707963)
    return f32(math.atan(float(f32(dy) / f32(dx)))) + PI


def round_half_away(v):
    return int(v + f32(0.5)) if v >= 0 else int(v - f32(0.5))


def offsets(n, cx, cy):
    ox, oy = f32(-n) * cx, f32(-n) * cy
    for k in range(-n, n + 1):
        yield k, round_half_away(ox), round_half_away(oy)
        ox, oy = ox + cx, oy + cy


def mean(total, weight):
    return (2 * total + weight) // (2 * weight)


def load(path):
    picture = Image.open(path)
    has_alpha = picture.mode in ("RGBA", "LA") or "transparency" in picture.info
    pixels = np.asarray(picture.convert("RGBA")).astype(np.int64)
    if not has_alpha:
        pixels[:, :, 3] = 255
    return pixels, has_alpha


def blur(before, has_alpha, kind, n, angle, area):
    h, w, _ = before.shape
    out = before.copy()
    left, top, right, bottom = area
    if kind == "motion":
        t = f32(f32(angle) * PI) / f32(180)
        step = (cos32(t), -sin32(t))
    last, last_at = (0, 0, 0, 0), (left, top)
    for y in range(top, bottom):
        for x in range(left, right):
            if kind == "spin":
                p = vec_angle(x - w // 2, h // 2 - y)
                step = (cos32(p), -sin32(p))
            sums, colour_weight, alpha_sum, alpha_weight = [0, 0, 0], 0, 0, 0
            for k, ix, iy in offsets(n, *step):
                weight = 1 if kind == "motion" else n - abs(k)
                sx, sy = x + ix, y + iy
                if weight <= 0 or not (0 <= sx < w and 0 <= sy < h):
                    continue
                sample = tuple(int(v) for v in before[sy, sx])
                if (kind == "motion" and has_alpha and sample[3] == 0 and
                        (sx - last_at[0]) ** 2 + (sy - last_at[1]) ** 2 <= n * n):
                    sample = last
                alpha_sum += sample[3] * weight
                alpha_weight += weight
                if sample[3] == 0:
                    continue
                for c in range(3):
                    sums[c] += sample[c] * weight
                colour_weight += weight
            alpha = mean(alpha_sum, alpha_weight) if has_alpha and alpha_weight else 255
            if colour_weight == 0 or alpha == 0:
                out[y, x] = (255, 255, 255, 0)
                continue
            out[y, x] = [mean(s, colour_weight) for s in sums] + [alpha]
            last, last_at = tuple(int(v) for v in out[y, x]), (x, y)
    return out


def main():
    before, has_alpha = load(sys.argv[1])
    after, _ = load(sys.argv[2])
    kind = sys.argv[3]
    n = min(int(sys.argv[4]), 100)
    angle = int(sys.argv[5]) if kind == "motion" else 0
    rest = [int(v) for v in sys.argv[6 if kind == "motion" else 5:]]
    h, w, _ = before.shape
    area = (max(0, rest[0]), max(0, rest[1]), min(w, rest[2]), min(h, rest[3])) if rest else (0, 0, w, h)
    expected = blur(before, has_alpha, kind, n, angle, area)
    wrong = np.argwhere(np.any(expected != after, axis=2))
    print(len(wrong))
    for y, x in wrong[:5]:
        print(f"({x}, {y}) expected {list(expected[y, x])} got {list(after[y, x])}")


main()
