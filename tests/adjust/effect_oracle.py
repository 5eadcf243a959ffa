#!/usr/bin/env python3
"""The filter, blur and noise effects of the adjustment tab on an opaque picture, written from
their formulas (kernels, sampling lines, noise hash) in 32-bit floats where the effects use them.

    effect_oracle.py NAME [ARGS] IN.ppm OUT.ppm [TIMES]

NAME: filter CODE (codes 0..12) | edge TYPE | motion DISTANCE ANGLE | spin STEPS |
      noise RRGGBB SCALE OCTAVES OPACITY | noise PATTERN.ppm SCALE OCTAVES OPACITY |
      grey-map LOW HIGH
TIMES (default 1) applies the effect that often, each pass on the result of the one before. A
noise with a pattern paints the pattern's pixel (x mod its width, y mod its height) instead of
the colour. The grey map is the gradient map through the strip from black at LOW to white at
HIGH (level 255 (M - LOW) / (HIGH - LOW), M the pixel's largest channel; black outside).
Pictures are binary PPM (P6, maxval 255); the whole picture is the layer, without a selection.
"""
import ctypes
import math
import sys

import numpy as np

F = np.float32
LIBM = ctypes.CDLL("libm.so.6")
LIBM.cosf.restype = LIBM.sinf.restype = ctypes.c_float
LIBM.cosf.argtypes = LIBM.sinf.argtypes = [ctypes.c_float]
PI = F(3.1415925)

# (width, height, rows, scale, offset, grey afterwards) of filter codes 0..12.
FILTERS = [
    (5, 5, "-4 -3 -2 -1 0 / -3 0 0 0 1 / -2 0 0 0 2 / -1 0 0 0 3 / 0 1 2 3 4", 1, 0, True),
    (5, 5, "-1 -1 -1 -1 0 / -1 -1 -1 0 1 / -1 -1 0 1 1 / -1 0 1 1 1 / 0 1 1 1 1", 1, 0, True),
    (5, 5, "-11 -9 -13 -8 0 / -12 -11 -10 0 11 / -10 -9 1 9 10 / -9 0 11 10 11 / 0 11 10 9 10", 1, 0, True),
    (5, 5, "-5 -2 0 0 0 / -2 0 0 0 0 / 0 0 0 0 2 / 0 0 0 0 -2 / 0 0 0 2 6", 1, 0, True),
    (3, 3, "1 1 0 / 1 0 -1 / 0 -1 -1", 1, 128, True),
    (3, 3, "-1 0 0 / 0 0 0 / 0 0 2", 1, 0, False),
    (5, 5, "0 0 0 0 0 / 0 1 1 1 0 / 0 1 -7 1 0 / 0 1 1 1 0 / 0 0 0 0 0", 1, 0, False),
    (3, 3, "0.05 0.15 0.05 / 0.15 0.2 0.15 / 0.05 0.15 0.05", 1, 0, False),
    (3, 3, "-4 -4 -4 / -4 20 0 / -4 0 0", 1, 0, True),
    (3, 3, "0 -1 0 / -1 5 -1 / 0 -1 0", 1, 0, False),
    (3, 3, "1 1 1 / 1 1 1 / 1 1 1", 1 / 9, 0, False),
    (3, 3, "1 2 1 / 2 4 2 / 1 2 1", 1 / 16, 0, False),
    (3, 3, "-1 -1 -1 / -1 9 -1 / -1 -1 -1", 1, 0, True),
]
# Edge types 0..8: scale 1, offset 0, grey afterwards.
EDGES = [
    (3, 3, "-1 0 1 / -2 0 2 / -1 0 1"),
    (3, 3, "-1 -1.4142 -1 / 0 0 0 / 1 1.4142 1"),
    (3, 3, "-1 0 1 / -1.4142 0 1.4142 / -1 0 1"),
    (3, 3, "-1 -1.4142 -1 / 0 0 0 / 1 1.4142 1"),
    (5, 5, "-2 -4 -4 -4 -2 / -4 0 8 0 -4 / -4 8 24 8 -4 / -4 0 8 0 -4 / -2 -4 -4 -4 -2"),
    (5, 5, "1 1 1 1 1 / 1 0 0 0 1 / 1 0 -23 0 1 / 1 0 0 0 1 / 1 1 1 1 1"),
    (3, 3, "-2 -2 -2 / -2 16 -2 / -2 -2 -2"),
    (5, 5, "0 1 2 1 0 / 1 2 3 2 0 / 2 3 -35 3 2 / 1 2 3 2 1 / 0 1 2 1 0"),
    (3, 3, "0 -2 0 / -2 8 -2 / 0 -2 0"),
]


def read_ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit("not a binary PPM of maxval 255")
    width, height = int(fields[1]), int(fields[2])
    return np.frombuffer(data[at + 1:at + 1 + width * height * 3], np.uint8).reshape(height, width, 3).copy()


def write_ppm(path, picture):
    height, width = picture.shape[:2]
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(picture.astype(np.uint8).tobytes())


def convolve(picture, width, height, rows, scale, offset, grey):
    """Each channel's weighted sum of the neighbourhood (outside the picture: the pixel itself),
    summed weight by weight in float, scaled when the scale is not 1, the offset added, cut to
    0..255; then grey when the kernel says so."""
    weights = [F(w) for row in rows.split("/") for w in row.split()]
    h, w = picture.shape[:2]
    ys, xs = np.mgrid[0:h, 0:w]
    sums = np.zeros(picture.shape, F)
    for j in range(height):
        for i in range(width):
            sy, sx = ys + j - height // 2, xs + i - width // 2
            inside = (sx >= 0) & (sy >= 0) & (sx < w) & (sy < h)
            sample = np.where(inside[..., None], picture[np.clip(sy, 0, h - 1), np.clip(sx, 0, w - 1)], picture)
            sums = (sums.astype(np.float64) + sample * np.float64(weights[j * width + i])).astype(F)
    if abs(scale - 1) > 0.01:
        sums = sums * F(scale)
    sums = sums + F(offset)
    out = np.where(sums > 255, 255, np.where(sums >= 0, np.trunc(sums), 0)).astype(np.uint8)
    if grey:
        level = (np.float64(F(0.299)) * out[..., 0] + np.float64(F(0.584)) * out[..., 1] +
                 np.float64(F(0.144)) * out[..., 2]).astype(F)
        level = np.where(level > 255, 255, np.trunc(level)).astype(np.uint8)
        out = np.repeat(level[..., None], 3, axis=2)
    return out


def round_half_away(v):
    return np.where(v >= 0, np.trunc(v + F(0.5)), np.trunc(v - F(0.5))).astype(np.int64)


def line_blur(picture, n, cx, cy, weight_of):
    """The mean of the samples on the line through each pixel, k = -n .. n steps of (cx, cy) (the
    offsets accumulated in float and rounded half away from zero), each weighing weight_of(k);
    samples outside the picture count for nothing; the mean is rounded, halves up."""
    h, w = picture.shape[:2]
    ys, xs = np.mgrid[0:h, 0:w]
    total = np.zeros(picture.shape, np.int64)
    weights = np.zeros((h, w), np.int64)
    ox, oy = (F(-n) * cx).astype(F), (F(-n) * cy).astype(F)
    for k in range(-n, n + 1):
        weight = weight_of(k)
        if weight > 0:
            sx, sy = xs + round_half_away(ox), ys + round_half_away(oy)
            inside = (sx >= 0) & (sy >= 0) & (sx < w) & (sy < h)
            sample = picture[np.clip(sy, 0, h - 1), np.clip(sx, 0, w - 1)].astype(np.int64)
            total += np.where(inside[..., None], sample * weight, 0)
            weights += np.where(inside, weight, 0)
        ox, oy = (ox + cx).astype(F), (oy + cy).astype(F)
    weights = np.maximum(weights, 1)[..., None]
    return ((2 * total + weights) // (2 * weights)).astype(np.uint8)


def motion(picture, distance, angle):
    t = F(F(angle) * PI) / F(180)
    cx, cy = F(LIBM.cosf(t)), F(-LIBM.sinf(t))
    h, w = picture.shape[:2]
    return line_blur(picture, distance, np.full((h, w), cx, F), np.full((h, w), cy, F), lambda k: 1)


def vec_angle(dx, dy):
    """The angle of (dx, dy) in [0, 2 pi), single precision."""
    if dx == 0:
        return F(0) if dy == 0 else F(1.5707963) if dy > 0 else F(4.712389)
    if dx > 0:
        if dy == 0:
            return F(0)
        a = F(math.atan(F(dy) / F(dx)))
        return F(a + F(6.283185)) if dy < 0 else a
    if dy == 0:
        return PI
    if dy > 0:
        return F(F(math.atan(F(-dx) / F(dy))) + F(1.5707963))
    return F(F(math.atan(F(dy) / F(dx))) + PI)


def spin(picture, steps):
    """Along the line from the centre (width / 2, height / 2) through each pixel; a sample k steps
    away weighs steps - |k|."""
    h, w = picture.shape[:2]
    cx, cy = np.zeros((h, w), F), np.zeros((h, w), F)
    centre_x, centre_y = w // 2, h // 2
    for y in range(h):
        for x in range(w):
            p = vec_angle(x - centre_x, centre_y - y)
            cx[y, x], cy[y, x] = LIBM.cosf(p), -F(LIBM.sinf(p))
    return line_blur(picture, steps, cx, cy, lambda k: steps - abs(k))


def noise_value(x, y):
    n = (x + 57 * y).astype(np.int32)
    n = n ^ (n << np.int32(13))
    with np.errstate(over="ignore"):
        v = (n * (n * np.int32(15731) + np.int32(789221)) - np.int32(771171059)) & np.int32(0x7FFFFFFF)
    value = ((F(1) - v.astype(F) / F(2 ** 30)) + F(1)) / F(2)
    return np.clip(value, F(0), F(1)).astype(F)


def noise_smooth(x, y):
    v = noise_value
    corners = v(x - 1, y + 1) + v(x - 1, y - 1) + v(x + 1, y - 1) + v(x + 1, y + 1)
    sides = v(x, y + 1) + v(x, y - 1) + v(x - 1, y) + v(x + 1, y)
    return (v(x, y) / F(4) + sides / F(8) + corners / F(16)).astype(F)


def noise(picture, colour, scale, octaves, opacity):
    """Perlin noise at the pixels' integer coordinates (every octave lands on lattice points, where
    the cosine blend weighs the lattice value alone) paints the colour (RRGGBB, or a pattern's
    path) over each pixel with strength x opacity: C + o (N - C), truncated."""
    h, w = picture.shape[:2]
    ys, xs = np.mgrid[0:h, 0:w].astype(np.int32)
    persistence = F(F(scale) / F(8))
    total, amplitude, frequency = np.zeros((h, w), F), F(1), 1
    for _ in range(octaves):
        total = (total + noise_smooth(xs * frequency, ys * frequency) * amplitude).astype(F)
        amplitude, frequency = F(amplitude * persistence), frequency * 2
    strength = (total / F(octaves)).astype(F)
    o = (strength * F(opacity)).astype(F)[..., None]
    if colour.endswith(".ppm"):
        pattern = read_ppm(colour).astype(np.int32)
        new = pattern[ys % pattern.shape[0], xs % pattern.shape[1]]
    else:
        new = np.array([int(colour[i:i + 2], 16) for i in (0, 2, 4)], np.int32)
    old = picture.astype(np.int32)
    return np.trunc(o * (new - old).astype(F) + old.astype(F)).astype(np.uint8)


def grey_map(picture, low, high):
    """Each pixel whose largest channel M lies in low..high becomes the strip's level at M."""
    largest = picture.max(axis=2).astype(np.int64)
    levels = np.array([255 * (i - low) // (high - low) if low <= i <= high else 0 for i in range(256)], np.int64)
    inside = ((largest >= low) & (largest <= high))[..., None]
    return np.where(inside, levels[largest][..., None], picture).astype(np.uint8)


def main():
    args = sys.argv[1:]
    name = args[0]
    counts = {"filter": 1, "edge": 1, "motion": 2, "spin": 1, "noise": 4, "grey-map": 2}
    if name not in counts or len(args) < counts[name] + 3:
        sys.exit(__doc__)
    values = args[1:1 + counts[name]]
    source, target = args[1 + counts[name]], args[2 + counts[name]]
    times = int(args[3 + counts[name]]) if len(args) > 3 + counts[name] else 1
    picture = read_ppm(source)
    for _ in range(times):
        if name == "filter":
            picture = convolve(picture, *FILTERS[int(values[0])])
        elif name == "edge":
            picture = convolve(picture, *EDGES[int(values[0])], 1, 0, True)
        elif name == "motion":
            picture = motion(picture, int(values[0]), int(values[1]))
        elif name == "spin":
            picture = spin(picture, int(values[0]))
        elif name == "grey-map":
            picture = grey_map(picture, int(values[0]), int(values[1]))
        else:
            picture = noise(picture, values[0].lstrip("#"), int(values[1]), int(values[2]), float(values[3]))
    write_ppm(target, picture)


if __name__ == "__main__":
    main()
