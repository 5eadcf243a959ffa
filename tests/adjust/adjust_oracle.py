#!/usr/bin/env python3
"""The colour adjustments of the adjustment tab, written from their integer formulas.

    adjust_oracle.py NAME [ARGS] IN.ppm OUT.ppm

NAME: hsv HUE SAT VAL | brightness-contrast B C | channel-percent R G B |
      channel-offset R G B | replace-colour RRGGBB RRGGBB TOLERANCE | invert
Pictures are binary PPM (P6, maxval 255); every pixel is adjusted.
"""
import sys


def div(a, b):
    """Integer division that truncates toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else v


def rgb_to_hsv(r, g, b):
    v, m = max(r, g, b), min(r, g, b)
    if v == 0:
        return 180, 0, 0
    s = div((v - m) * 255, v)
    if s == 0:
        return 180, 0, v
    d = v - m
    if r == v:
        h = div((g - b) * 60, d)
    elif g == v:
        h = div((b - r) * 60, d) + 120
    else:
        h = div((r - g) * 60, d) + 240
    if h < 0:
        h += 360
    return h, s, v


def hsv_to_rgb(h, s, v):
    if s == 0:
        return v, v, v
    if h == 360:
        h = 0
    k, f = div(h, 60), h % 60
    p = v - div(s * v, 255)
    if k in (1, 3, 5):
        q = v - div(f * s * v, 15300)
    else:
        t = v - div((60 - f) * s * v, 15300)
    return [(v, t, p) if k == 0 else None, (q, v, p) if k == 1 else None, (p, v, t) if k == 2 else None,
            (p, q, v) if k == 3 else None, (t, p, v) if k == 4 else None, (v, p, q) if k == 5 else None][k]


def hsv(h, s, v):
    h %= 360
    if h == 0 and s == 0 and v == 0:
        # Nothing to shift: the pixels stay as they are (the round trip is not exact).
        return lambda r, g, b: (r, g, b)
    ds, dv = div(s * 255, 100), div(v * 255, 100)

    def one(r, g, b):
        H, S, V = rgb_to_hsv(r, g, b)
        H += h
        if H > 360:
            H = (H - 361) % 360 + 1
        if S != 0:
            S = clamp(S + ds)
        V = clamp(V + dv)
        return hsv_to_rgb(H, S, V)
    return one


def brightness_contrast(a, c):
    def byte(v):
        if a != 0:
            w = v if a < 0 else 255 - v
            v = clamp(v + div(a * w, 100))
        if c != 0:
            v = clamp(div((c + 100) * (v - 128), 100) + 128)
        return v
    return lambda r, g, b: (byte(r), byte(g), byte(b))


def channel_percent(pr, pg, pb):
    def ch(v, p):
        return clamp(v + div(p * v, 100)) if p != 0 else v
    return lambda r, g, b: (ch(r, pr), ch(g, pg), ch(b, pb))


def channel_offset(dr, dg, db):
    return lambda r, g, b: (clamp(r + dr), clamp(g + dg), clamp(b + db))


def replace_colour(key, new, tolerance):
    kr, kg, kb = (key >> 16) & 255, (key >> 8) & 255, key & 255
    nr, ng, nb = (new >> 16) & 255, (new >> 8) & 255, new & 255
    limit = tolerance * (1 if tolerance < 64 else 2 if tolerance < 192 else 3)

    def one(r, g, b):
        if abs(r - kr) + abs(g - kg) + abs(b - kb) <= limit:
            return nr, ng, nb
        return r, g, b
    return one


def invert():
    return lambda r, g, b: (255 - r, 255 - g, 255 - b)


def read_ppm(path):
    data = open(path, 'rb').read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b'#':
            pos = data.index(b'\n', pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b'P6' or int(fields[3]) != 255:
        sys.exit('only binary 8-bit PPM')
    w, h = int(fields[1]), int(fields[2])
    return w, h, bytearray(data[pos + 1:pos + 1 + w * h * 3])


def main(argv):
    name, args, src, dst = argv[1], argv[2:-2], argv[-2], argv[-1]
    if name == 'replace-colour':
        fn = replace_colour(int(args[0], 16), int(args[1], 16), int(args[2]))
    else:
        table = {'hsv': hsv, 'brightness-contrast': brightness_contrast, 'channel-percent': channel_percent,
                 'channel-offset': channel_offset, 'invert': invert}
        fn = table[name](*[int(a) for a in args])
    w, h, pixels = read_ppm(src)
    for i in range(0, len(pixels), 3):
        pixels[i], pixels[i + 1], pixels[i + 2] = fn(pixels[i], pixels[i + 1], pixels[i + 2])
    with open(dst, 'wb') as out:
        out.write(b'P6\n%d %d\n255\n' % (w, h) + bytes(pixels))


if __name__ == '__main__':
    main(sys.argv)
