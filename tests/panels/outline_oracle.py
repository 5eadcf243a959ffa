#!/usr/bin/env python3
"""How closely the ink of drawn shapes follows their ideal outlines, worked out from the shapes'
own geometry (straight edges, ellipses, rounded rectangles, cubic Bezier curves), independently of
the painting program's code.

  follow PICTURE LEVEL REACH TOLERANCE JOIN SHAPES
      PICTURE holds the drawn shapes, each alone in its box; ink is every pixel darker than LEVEL
      (0..255 grey). SHAPES is a file of one shape a line:

        NAME LEFT TOP RIGHT BOTTOM KIND NUMBERS...

      with the box (right and bottom exclusive) and the outline as one of
        poly X Y X Y ...            straight edges through the points (closed when the last is
                                    the first); every point is a join
        ellipse CX CY RX RY
        roundrect CX CY HALFW HALFH R   corners of radius R inside the half sizes
        bezier X Y X Y ...          3n + 1 points: anchor, two control points, anchor, ...; the
                                    anchors are joins

      For each shape one line "NAME covered far worst": the part of the outline's length that has
      ink within REACH pixels, the number of ink pixels in the box farther than TOLERANCE from the
      outline (ink within JOIN pixels of a join does not count) and the largest such distance.
  regular FIGURE X0 Y0 X1 Y1
      the vertices (one "x y" a line, the first again at the end) of a triangle, star or hexagon
      about the press (X0, Y0) with its first vertex under the pointer (X1, Y1), as paint_oracle.py
      gives them.
"""
import math
import sys

from paint_oracle import grey, shape


def segment_samples(a, b, spacing):
    length = math.hypot(b[0] - a[0], b[1] - a[1])
    n = max(1, int(math.ceil(length / spacing)))
    return [(a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n) for i in range(n + 1)]


def outline(kind, numbers, spacing=0.5):
    """Points along the outline no more than `spacing` apart, and its joins."""
    if kind == "poly":
        pts = list(zip(numbers[0::2], numbers[1::2]))
        samples = []
        for a, b in zip(pts, pts[1:]):
            samples += segment_samples(a, b, spacing)
        return samples or pts, pts
    if kind == "ellipse":
        cx, cy, rx, ry = numbers
        n = max(16, int(2 * math.pi * max(rx, ry) / spacing))
        return [(cx + rx * math.cos(2 * math.pi * k / n), cy + ry * math.sin(2 * math.pi * k / n)) for k in range(n)], []
    if kind == "roundrect":
        cx, cy, hw, hh, r = numbers
        left, top, right, bottom = cx - hw, cy - hh, cx + hw, cy + hh
        samples = []
        for a, b in (((left + r, top), (right - r, top)), ((right, top + r), (right, bottom - r)),
                     ((right - r, bottom), (left + r, bottom)), ((left, bottom - r), (left, top + r))):
            samples += segment_samples(a, b, spacing)
        n = max(4, int(math.pi / 2 * r / spacing))
        for (ox, oy, start) in ((right - r, top + r, -90), (right - r, bottom - r, 0), (left + r, bottom - r, 90),
                                (left + r, top + r, 180)):
            for k in range(n + 1):
                t = math.radians(start + 90 * k / n)
                samples.append((ox + r * math.cos(t), oy + r * math.sin(t)))
        return samples, []
    if kind == "bezier":
        pts = list(zip(numbers[0::2], numbers[1::2]))
        samples = []
        for s in range(0, len(pts) - 3, 3):
            p0, p1, p2, p3 = pts[s:s + 4]
            length = sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in ((p0, p1), (p1, p2), (p2, p3)))
            n = max(4, int(length / spacing))
            for k in range(n + 1):
                t = k / n
                u = 1 - t
                samples.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                                u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
        return samples, pts[0::3]
    raise SystemExit("unknown outline " + kind)


def follow(picture, level, reach, tolerance, join, shapes_file):
    w, h, rows = grey(picture)
    for line in open(shapes_file):
        fields = line.split()
        if not fields:
            continue
        name = fields[0]
        left, top, right, bottom = (int(v) for v in fields[1:5])
        samples, joins = outline(fields[5], [float(v) for v in fields[6:]])
        ink = {(x, y) for y in range(max(0, top), min(h, bottom)) for x in range(max(0, left), min(w, right))
               if rows[y][x] < level}
        # The outline's length with ink near it.
        r = int(math.ceil(reach))
        covered = 0
        for (sx, sy) in samples:
            px, py = int(round(sx)), int(round(sy))
            if any((px + i, py + j) in ink and math.hypot(px + i - sx, py + j - sy) <= reach
                   for i in range(-r, r + 1) for j in range(-r, r + 1)):
                covered += 1
        # Ink far from the outline: the samples bucketed so that each pixel looks only nearby.
        cell = 8
        buckets = {}
        for (sx, sy) in samples:
            buckets.setdefault((int(sx // cell), int(sy // cell)), []).append((sx, sy))
        span = int(math.ceil(tolerance / cell)) + 1
        limit = tolerance * tolerance
        # Nearest buckets first: most ink lies by the outline and is settled at once.
        near = sorted(((i, j) for i in range(-span, span + 1) for j in range(-span, span + 1)),
                      key=lambda d: abs(d[0]) + abs(d[1]))
        far, worst = 0, 0.0
        for (x, y) in ink:
            if any(math.hypot(x - jx, y - jy) <= join for (jx, jy) in joins):
                continue
            bx, by = x // cell, y // cell
            if any((x - sx) ** 2 + (y - sy) ** 2 <= limit for (i, j) in near
                   for (sx, sy) in buckets.get((bx + i, by + j), ())):
                continue
            best = min((math.hypot(x - sx, y - sy) for (i, j) in near
                        for (sx, sy) in buckets.get((bx + i, by + j), ())), default=float("inf"))
            if best > tolerance:
                far += 1
                worst = max(worst, best if best != float("inf") else 999.0)
        print("%s %.4f %d %.1f" % (name, covered / max(len(samples), 1), far, worst))


def main(argv):
    if argv[1] == "follow":
        follow(argv[2], int(argv[3]), float(argv[4]), float(argv[5]), float(argv[6]), argv[7])
    elif argv[1] == "regular":
        for x, y in shape(argv[2], *[int(v) for v in argv[3:7]], False)[1]:
            print(x, y)


if __name__ == "__main__":
    main(sys.argv)
