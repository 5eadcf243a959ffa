#!/usr/bin/python3
"""Independent least-squares fits of stroke points, for the recognition tests.

usage: shape_oracle.py line|circle|ellipse|rect POINTS
POINTS holds "x y [group]" lines. Prints the fitted parameters on one line:
  line: x0 y0 x1 y1 (the first and last point projected onto the total least-squares line)
  circle: cx cy r (algebraic fit)
  ellipse: cx cy rmajor rminor angle (direct least-squares conic; angle of the major axis in
           degrees, counter-clockwise with y up, 0..180)
  rect: x y for each of the four corners (lines fitted to each group, adjacent ones intersected)
"""
import sys
import numpy as np

mode, path = sys.argv[1], sys.argv[2]
rows = [list(map(float, l.split())) for l in open(path) if l.strip()]
pts = np.array([r[:2] for r in rows])


def tls_line(p):
    m = p.mean(axis=0)
    _, _, vt = np.linalg.svd(p - m)
    return m, vt[0]


if mode == "line":
    m, d = tls_line(pts)
    a = m + d * np.dot(pts[0] - m, d)
    b = m + d * np.dot(pts[-1] - m, d)
    print(a[0], a[1], b[0], b[1])
elif mode == "circle":
    x, y = pts[:, 0], pts[:, 1]
    A = np.column_stack([x, y, np.ones_like(x)])
    sol, *_ = np.linalg.lstsq(A, -(x * x + y * y), rcond=None)
    cx, cy = -sol[0] / 2, -sol[1] / 2
    print(cx, cy, np.sqrt(cx * cx + cy * cy - sol[2]))
elif mode == "ellipse":
    m = pts.mean(axis=0)
    x, y = (pts - m).T
    D = np.column_stack([x * x, x * y, y * y, x, y, np.ones_like(x)])
    S = D.T @ D
    C = np.zeros((6, 6))
    C[0, 2] = C[2, 0] = 2
    C[1, 1] = -1
    w, v = np.linalg.eig(np.linalg.solve(S, C))
    w, v = np.real(w), np.real(v)
    k = [i for i in range(6) if w[i] > 0 and np.isfinite(w[i])][0]
    a, b, c, d, e, f = v[:, k]
    den = b * b - 4 * a * c
    x0 = (2 * c * d - b * e) / den
    y0 = (2 * a * e - b * d) / den
    F = a * x0 * x0 + b * x0 * y0 + c * y0 * y0 + d * x0 + e * y0 + f
    M = np.array([[a, b / 2], [b / 2, c]]) / -F
    lw, lv = np.linalg.eigh(M)
    radii = 1 / np.sqrt(lw)  # lw ascending: radii descending
    major = lv[:, 0]
    angle = np.degrees(np.arctan2(-major[1], major[0])) % 180
    print(x0 + m[0], y0 + m[1], radii[0], radii[1], angle)
elif mode == "rect":
    groups = sorted(set(int(r[2]) for r in rows))
    lines = [tls_line(np.array([r[:2] for r in rows if int(r[2]) == g])) for g in groups]
    out = []
    for i in range(4):
        (p, d), (q, e) = lines[i - 1], lines[i]
        t = np.linalg.solve(np.column_stack([d, -e]), q - p)
        c = p + d * t[0]
        out += [c[0], c[1]]
    print(*out)
