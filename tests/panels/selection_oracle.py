#!/usr/bin/python3
"""An independent rasteriser of the selection pages' shapes, for the selection tests.

usage: selection_oracle.py WIDTH HEIGHT OFFSET_X OFFSET_Y CASES OUT.raw

The document is WIDTH x HEIGHT; a view point (x, y) is the document pixel (x - OFFSET_X,
y - OFFSET_Y). Each line of CASES is one case: a combine mode (replace, add, subtract,
intersect), then " | " and the shape already selected, then " | " and the shape drawn over it
(for replace the old shape still has to be given). A shape is, in view coordinates:
  rect SX SY CX CY        the rectangle dragged from S to C (C's row and column excluded)
  ellipse SX SY CX CY     centred on S, radii |C - S| per axis
  roundrect SX SY CX CY   centred on S, half sizes |C - S|, corner min(|dx| / 4, |dy| / 4)
  triangle|star|hexagon SX SY CX CY   a regular figure about S with a vertex under C (the
                          star's every other point at half the distance)
  lasso X Y X Y ...       the closed polygon through the pointer positions
  bezier X Y X Y ...      anchors clicked: cubic segments with control points at a third and two
                          thirds of each chord, closed back to the first anchor
For each case OUT.raw receives WIDTH x HEIGHT bytes, row by row: 1 where the result holds the
pixel whole, 0 where it does not hold it at all, 2 within 2 pixels of an outline, where rounding
may go either way, and within 4 pixels of an outline, where a soft edge may reach, 3 outside
(not held whole) and 4 inside (held at least in part).
"""
import math
import sys

import numpy as np

W, H, OX, OY = (int(v) for v in sys.argv[1:5])
cases = [l.rstrip("\n") for l in open(sys.argv[5]) if l.strip()]
out = open(sys.argv[6], "wb")



def disc(radius):
    """Points of a disc around a pixel: a band is where they disagree."""
    points = [(0.0, 0.0)]
    steps = max(2, int(math.ceil(radius / 0.75)))
    for i in range(1, steps + 1):
        r = radius * i / steps
        for k in range(16):
            a = k * math.pi / 8
            points.append((r * math.cos(a), r * math.sin(a)))
    return points


narrow, wide = disc(2.0), disc(4.0)

ys, xs = np.mgrid[0:H, 0:W].astype(np.float64)


def polygon_inside(points):
    """Even-odd test of the point grid (document coordinates) against a closed polygon."""
    def inside(dx, dy):
        result = np.zeros((H, W), bool)
        px = xs[0] + dx
        n = len(points)
        for i in range(n):
            x0, y0 = points[i]
            x1, y1 = points[(i + 1) % n]
            if y0 == y1:
                continue
            low, high = min(y0, y1), max(y0, y1)
            # Only the rows an edge spans can cross it: those (and one more each side, for the
            # rounding of row + dy) are tested, as every row would be.
            first = max(0, int(math.floor(low - dy)) - 1)
            last = min(H, int(math.ceil(high - dy)) + 1)
            if first >= last:
                continue
            py = ys[first:last, :1] + dy
            crosses = (py >= low) & (py < high)
            xcross = x0 + (py - y0) * (x1 - x0) / (y1 - y0)
            result[first:last] ^= crosses & (px < xcross)
        return result
    return inside


def regular(s, c, vertices, star):
    dx, dy = c[0] - s[0], s[1] - c[1]
    r = math.hypot(c[0] - s[0], c[1] - s[1])
    a0 = math.atan2(dy, dx) % (2 * math.pi)
    pts = []
    for k in range(vertices):
        rk = r * 0.5 if star and k % 2 else r
        a = a0 + k * 2 * math.pi / vertices
        pts.append((s[0] + rk * math.cos(a), s[1] - rk * math.sin(a)))
    return pts


def bezier_outline(anchors):
    anchors = anchors + [anchors[0]]
    out_pts = [anchors[0]]
    for a, p in zip(anchors, anchors[1:]):
        c1 = ((p[0] + 2 * a[0]) / 3, (p[1] + 2 * a[1]) / 3)
        c2 = ((a[0] + 2 * p[0]) / 3, (a[1] + 2 * p[1]) / 3)
        for k in range(1, 65):
            t = k / 64
            u = 1 - t
            out_pts.append((u ** 3 * a[0] + 3 * u * u * t * c1[0] + 3 * u * t * t * c2[0] + t ** 3 * p[0],
                            u ** 3 * a[1] + 3 * u * u * t * c1[1] + 3 * u * t * t * c2[1] + t ** 3 * p[1]))
    return out_pts


def shape(shape_words):
    """The inside test of a shape in document coordinates, for the grid moved by (dx, dy)."""
    words = shape_words.split()
    kind, v = words[0], [float(w) for w in words[1:]]
    to_doc = lambda p: (p[0] - OX, p[1] - OY)
    if kind == "rect":
        x0, x1 = sorted((v[0] - OX, v[2] - OX))
        y0, y1 = sorted((v[1] - OY, v[3] - OY))
        return polygon_inside([(x0, y0), (x1 - 1, y0), (x1 - 1, y1 - 1), (x0, y1 - 1)])
    if kind in ("ellipse", "roundrect"):
        cx, cy = to_doc(v[0:2])
        rx, ry = abs(v[2] - v[0]), abs(v[3] - v[1])
        if kind == "ellipse":
            return lambda dx, dy: ((xs + dx - cx) / rx) ** 2 + ((ys + dy - cy) / ry) ** 2 <= 1
        corner = min(int(rx) // 4, int(ry) // 4)
        hw, hh = max(rx, 4), max(ry, 4)
        corner = max(min(corner, min(hw, hh) - 2), 2)

        def inside(dx, dy):
            ax, ay = np.abs(xs + dx - cx), np.abs(ys + dy - cy)
            box = (ax <= hw) & (ay <= hh)
            in_corner = (ax > hw - corner) & (ay > hh - corner)
            round_ok = (ax - (hw - corner)) ** 2 + (ay - (hh - corner)) ** 2 <= corner ** 2
            return box & (~in_corner | round_ok)
        return inside
    if kind in ("triangle", "star", "hexagon"):
        n = {"triangle": 3, "star": 10, "hexagon": 6}[kind]
        return polygon_inside([to_doc(p) for p in regular(v[0:2], v[2:4], n, kind == "star")])
    points = [to_doc((v[i], v[i + 1])) for i in range(0, len(v), 2)]
    if kind == "lasso":
        return polygon_inside(points)
    if kind == "bezier":
        return polygon_inside(bezier_outline(points))
    raise SystemExit("unknown shape " + kind)


def classify(inside, ring):
    """0 out, 1 in, 2 within the band."""
    votes = np.zeros((H, W), np.int32)
    for dx, dy in ring:
        votes += inside(dx, dy).astype(np.int32)
    result = np.full((H, W), 2, np.uint8)
    result[votes == 0] = 0
    result[votes == len(ring)] = 1
    return result


def combine(mode, a, b):
    """The combined classification of two shapes' (0 out, 1 in, 2 unknown)."""
    if mode == "replace":
        return b.copy()
    known_a, known_b = a != 2, b != 2
    ia, ib = a == 1, b == 1
    if mode == "add":
        value, known = ia | ib, (known_a & known_b) | (known_a & ia) | (known_b & ib)
    elif mode == "subtract":
        value, known = ia & ~ib, (known_a & known_b) | (known_a & ~ia) | (known_b & ib)
    elif mode == "intersect":
        value, known = ia & ib, (known_a & known_b) | (known_a & ~ia) | (known_b & ~ib)
    else:
        raise SystemExit("unknown mode " + mode)
    return np.where(known, value.astype(np.uint8), 2).astype(np.uint8)


for line in cases:
    mode, old, new = (part.strip() for part in line.split("|"))
    old_shape, new_shape = shape(old), shape(new)
    near = combine(mode, classify(old_shape, narrow), classify(new_shape, narrow))
    far = combine(mode, classify(old_shape, wide), classify(new_shape, wide))
    result = np.where(far != 2, far, np.where(near == 0, 3, np.where(near == 1, 4, 2))).astype(np.uint8)
    out.write(result.tobytes())
