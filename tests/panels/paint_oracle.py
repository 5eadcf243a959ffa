#!/usr/bin/env python3
"""Oracles of the paint tool tests, written from the painting program's own description of the
tools and read by ImageMagick, independently of the program's code.

  shape KIND X0 Y0 X1 Y1 [ctrl]   the outline of a drag shape (press, pointer) as an ImageMagick
                                  -draw primitive on one line, then its vertices, one "x y" a line
                                  (triangle, star and hexagon: the figures with one vertex under
                                  the pointer, their angle steps as the selection pages give them)
  ink OURS THEIRS RADIUS          how much of the ink of each picture lies within RADIUS pixels
                                  of ink in the other: "ours_in_theirs theirs_in_ours"
  on_ink PICTURE RADIUS X Y ...   the points that have no ink within RADIUS (none: "ok")
  bbox PICTURE [LEVEL]            the bounding box of the pixels darker than LEVEL: "l t r b"
                                  (right and bottom exclusive), "none" without any
  coat PICTURE OPACITY            one coat of black at the opacity over white, worked out as a
                                  blend works it out in single precision and truncated, then the
                                  darkest pixel of the picture and how many are darker than one
                                  coat: "coat darkest darker"
  ring PICTURE                    a least-squares circle through the ink: "cx cy r worst share"
                                  (worst: the largest distance of an ink pixel from the circle;
                                  share: the part of the circle's length that has ink near it)
  radial W H X Y DX DY FIRST SECOND   a radial gradient as an ImageMagick -fx expression
  linear W H X Y DX DY FIRST SECOND   a linear gradient as an ImageMagick -fx expression
"""
import math
import struct
import subprocess
import sys


def grey(path):
    """Width, height and rows of 0..255 grey values of a picture, through ImageMagick."""
    data = subprocess.run(["convert", path, "-alpha", "remove", "-colorspace", "gray", "-depth", "8", "pgm:-"],
                          check=True, capture_output=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] != b"\n":
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    w, h = int(fields[1]), int(fields[2])
    rows = [data[pos + y * w: pos + (y + 1) * w] for y in range(h)]
    return w, h, rows


def ink_set(path, level):
    w, h, rows = grey(path)
    return w, h, {(x, y) for y in range(h) for x in range(w) if rows[y][x] < level}


def single(v):
    """The nearest single-precision value, as the shapes take their angle steps."""
    return struct.unpack("f", struct.pack("f", v))[0]


def vec_angle(dx, dy_up):
    """The direction in single precision; along the axes the program's own constants."""
    if dx == 0:
        return 0.0 if dy_up == 0 else single(1.5707963) if dy_up > 0 else single(4.712389)
    if dy_up == 0:
        return 0.0 if dx > 0 else single(3.1415925)
    a = math.atan2(dy_up, dx)
    return single(a + 2 * math.pi if a < 0 else a)


def shape(kind, x0, y0, x1, y1, ctrl):
    dx, dy = x1 - x0, y1 - y0
    if kind == "line":
        if ctrl:
            x1, y1 = (x0, y1) if abs(dx) < abs(dy) else (x1, y0)
        pts = [(x0, y0), (x1, y1)]
        return "line %d,%d %d,%d" % (x0, y0, x1, y1), pts
    if kind == "rectangle":
        if ctrl:
            side = min(abs(dx), abs(dy))
            dx, dy = math.copysign(side, dx), math.copysign(side, dy)
        pts = [(x0, y0), (x0 + dx, y0), (x0 + dx, y0 + dy), (x0, y0 + dy), (x0, y0)]
    elif kind == "ellipse":
        rx, ry = abs(dx), abs(dy)
        if ctrl:
            rx = ry = min(rx, ry)
        pts = [(x0 + rx * math.cos(t / 32 * math.pi), y0 + ry * math.sin(t / 32 * math.pi)) for t in range(64)]
        return "ellipse %d,%d %d,%d 0,360" % (x0, y0, rx, ry), [(int(x), int(y)) for x, y in pts]
    elif kind == "roundrect":
        w, h = abs(dx), abs(dy)
        r = min(w // 4, h // 4)
        return ("roundrectangle %d,%d %d,%d %d,%d" % (x0 - w, y0 - h, x0 + w, y0 + h, r, r),
                [(x0 - w + r + 1, y0 - h), (x0, y0 + h), (x0 + w, y0), (x0 - w, y0)])
    else:
        # The regular figures of the selection and draw pages: the angle steps between vertices
        # are 2.0943949222564697, 0.6283184885978699 and 1.0471974611282349 (the single-precision
        # values of 2 pi / 3, pi / 5 and pi / 3 with pi taken as 3.1415925), summed step by step
        # in double precision from the pointer's direction; coordinates truncate toward zero.
        count, step = {"triangle": (3, 2.0943949222564697), "star": (10, 0.6283184885978699),
                       "hexagon": (6, 1.0471974611282349)}[kind]
        radius = math.sqrt(dx * dx + dy * dy)
        a = vec_angle(dx, -dy)
        pts = []
        for i in range(count):
            r = radius * 0.5 if kind == "star" and i % 2 else radius
            pts.append((math.trunc(x0 + r * math.cos(a)), math.trunc(y0 - r * math.sin(a))))
            a += step
        pts.append(pts[0])
    return "polyline " + " ".join("%d,%d" % p for p in pts), [(int(x), int(y)) for x, y in pts]


def near(point, ink, radius):
    x, y = point
    return any((x + i, y + j) in ink for i in range(-radius, radius + 1) for j in range(-radius, radius + 1))


def main(argv):
    cmd = argv[1]
    if cmd == "shape":
        draw, pts = shape(argv[2], *[int(v) for v in argv[3:7]], len(argv) > 7 and argv[7] == "ctrl")
        print(draw)
        for x, y in pts:
            print(x, y)
    elif cmd == "ink":
        _, _, ours = ink_set(argv[2], 160)
        _, _, theirs = ink_set(argv[3], 200)
        radius = int(argv[4])
        a = sum(1 for p in ours if near(p, theirs, radius)) / max(len(ours), 1)
        b = sum(1 for p in theirs if near(p, ours, radius)) / max(len(theirs), 1)
        print("%.4f %.4f %d %d" % (a, b, len(ours), len(theirs)))
    elif cmd == "on_ink":
        _, _, ink = ink_set(argv[2], 160)
        radius = int(argv[3])
        values = [int(v) for v in argv[4:]]
        missing = [(values[i], values[i + 1]) for i in range(0, len(values), 2)
                   if not near((values[i], values[i + 1]), ink, radius)]
        print("ok" if not missing else " ".join("%d,%d" % p for p in missing))
    elif cmd == "bbox":
        level = int(argv[3]) if len(argv) > 3 else 160
        _, _, ink = ink_set(argv[2], level)
        if not ink:
            print("none")
        else:
            xs = [p[0] for p in ink]
            ys = [p[1] for p in ink]
            print(min(xs), min(ys), max(xs) + 1, max(ys) + 1)
    elif cmd == "coat":
        o = single(float(argv[3]))
        # o (N - C) + C with N = 0 and C = 255, each step rounded to single precision.
        coat = int(single(single(o * single(0.0 - 255.0)) + 255.0))
        _, _, rows = grey(argv[2])
        values = [v for row in rows for v in row]
        print(coat, min(values), sum(1 for v in values if v < coat))
    elif cmd == "ring":
        _, _, ink = ink_set(argv[2], 160)
        pts = list(ink)
        n = len(pts)
        # Algebraic circle fit: x^2 + y^2 + D x + E y + F = 0 by least squares (normal equations).
        sx = sum(p[0] for p in pts); sy = sum(p[1] for p in pts)
        sxx = sum(p[0] * p[0] for p in pts); syy = sum(p[1] * p[1] for p in pts); sxy = sum(p[0] * p[1] for p in pts)
        sz = sum(p[0] * p[0] + p[1] * p[1] for p in pts)
        szx = sum((p[0] * p[0] + p[1] * p[1]) * p[0] for p in pts)
        szy = sum((p[0] * p[0] + p[1] * p[1]) * p[1] for p in pts)
        m = [[sxx, sxy, sx, -szx], [sxy, syy, sy, -szy], [sx, sy, n, -sz]]
        for c in range(3):
            pivot = max(range(c, 3), key=lambda r: abs(m[r][c]))
            m[c], m[pivot] = m[pivot], m[c]
            for r in range(3):
                if r != c:
                    f = m[r][c] / m[c][c]
                    m[r] = [m[r][k] - f * m[c][k] for k in range(4)]
        d, e, f = (m[i][3] / m[i][i] for i in range(3))
        cx, cy = -d / 2, -e / 2
        r = math.sqrt(cx * cx + cy * cy - f)
        worst = max(abs(math.hypot(p[0] - cx, p[1] - cy) - r) for p in pts)
        samples = 360
        covered = sum(1 for k in range(samples)
                      if near((int(round(cx + r * math.cos(2 * math.pi * k / samples))),
                               int(round(cy + r * math.sin(2 * math.pi * k / samples)))), ink, 1))
        print("%.2f %.2f %.2f %.2f %.4f" % (cx, cy, r, worst, covered / samples))
    elif cmd in ("radial", "linear"):
        w, h, x, y, dx, dy = (int(v) for v in argv[2:8])
        first, second = argv[8], argv[9]
        # Colours as #rrggbb: the mix t * first + (1 - t) * second in each channel.
        a = [int(first[i:i + 2], 16) / 255 for i in (1, 3, 5)]
        b = [int(second[i:i + 2], 16) / 255 for i in (1, 3, 5)]
        # ImageMagick works an expression out afresh for every pixel, at a cost that grows with its
        # length: t appears once, and the linear one is written as an affine function of i and j.
        if cmd == "radial":
            if dx == 0:
                dx = w - x
            if dy == 0:
                dy = h - y
            radius = max(1.0, math.hypot(dx, dy))
            t = "max(0,1-hypot(i-%d,j-%d)/%.9g)" % (x, y, radius)
        else:
            # 1 - ((i - x) * ux + (j - y) * uy) / length
            length = max(1.0, math.hypot(dx, dy))
            ux, uy = dx / length / length, dy / length / length
            terms = "".join("-%s*%.12g" % (v, u) for v, u in (("i", ux), ("j", uy)) if u != 0)
            t = "min(1,max(0,%.12g%s))" % (1 + x * ux + y * uy, terms)
        # t * first + (1 - t) * second
        channels = ["%.9g+%s*%.9g" % (b[k], t, a[k] - b[k]) for k in range(3)]
        print(";".join(channels))


if __name__ == "__main__":
    main(sys.argv)
