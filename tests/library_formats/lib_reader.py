#!/usr/bin/env python3
"""An independent reader of the library's files, written from their layouts.

    lib_reader.py FILE [UNPACKED_DIR | --covered]

FILE is a ".pam" animation record or a ".gir" character set. The script decodes every frame
itself (tagged bitmap blocks: int16 tag -4, uint32 unpacked size, uint32 packed size, then the
packed bitmap, zlib-compressed unless both sizes are equal; the packed bitmap is a 40-byte
BITMAPINFOHEADER, its palette and bottom-up rows padded to 4 bytes) and prints what the file
holds. With UNPACKED_DIR it compares every frame with the PNG that "moxtool lib unpack" wrote
there, read through ImageMagick: the alpha everywhere and the colours wherever the alpha is not 0.
With --covered it prints the box of the pixels any frame covers (alpha above 20, the pixels a
placed animation draws) as "covered LEFT,TOP,RIGHT,BOTTOM" (right and bottom exclusive).
Exits non-zero on anything that does not check out.
"""
import os
import re
import struct
import subprocess
import sys
import zlib


class Bad(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise Bad("cut short at %d" % self.pos)
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def i16(self):
        return struct.unpack("<h", self.take(2))[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]


def read_block(r):
    """A tagged bitmap block -> (width, height, bits, pixels) with pixels as rows top-down:
    (r, g, b) tuples for 24 bits, grey values for 8 bits."""
    tag = r.i16()
    if tag != -4:
        raise Bad("unexpected block tag %d" % tag)
    unpacked, packed = r.u32(), r.u32()
    body = r.take(packed)
    raw = body if packed == unpacked else zlib.decompress(body)
    if len(raw) != unpacked:
        raise Bad("block size mismatch")
    (size, width, height, planes, bits, compression, _image, _xppm, _yppm, used,
     _important) = struct.unpack("<IiiHHIIiiII", raw[:40])
    if size != 40 or width <= 0 or height <= 0 or planes != 1 or compression != 0:
        raise Bad("not a plain bitmap")
    if bits == 24:
        palette = 0
    elif bits == 8:
        palette = (used or 256) * 4
    else:
        raise Bad("unexpected depth %d" % bits)
    stride = (width * bits // 8 + 3) // 4 * 4
    rows_start = 40 + palette
    if len(raw) != rows_start + stride * height:
        raise Bad("rows do not fill the block")
    rows = []
    for y in range(height):
        row = raw[rows_start + (height - 1 - y) * stride:][:stride]
        if bits == 24:
            rows.append([(row[3 * x + 2], row[3 * x + 1], row[3 * x]) for x in range(width)])
        else:
            pal = raw[40:40 + palette]
            # A grey palette: the index is the value.
            rows.append([pal[4 * row[x]] for x in range(width)])
    return width, height, bits, rows


def read_strip(r):
    """A one-frame alpha strip -> dict with offsets, size, box and its runs."""
    start = r.pos
    magic = r.i16()
    r.u16()
    fields = [r.i32() for _ in range(10)]
    counts = []
    for _ in range(30):
        counts.append(r.i32())
        r.i32()
    if magic != 550:
        raise Bad("strip magic %d" % magic)
    x_off, y_off, fw, h, bl, bt, br, bb, frames, total = fields
    if frames != 1:
        raise Bad("a character frame's strip holds %d frames" % frames)
    runs = []
    for _ in range(counts[0]):
        x, y, n = r.u16(), r.u16(), r.u16()
        v = r.take(2)[0]
        if y >= h or x + n > fw or n == 0 or v <= 20:
            raise Bad("run outside its frame")
        runs.append((x, y, n, v))
    assert r.pos - start == 284 + 8 * counts[0]
    return dict(x=x_off, y=y_off, w=fw, h=h, box=(bl, bt, br, bb), total=total, runs=runs)


def read_pam(data):
    r = Reader(data)
    delay, tick, count, current, x, y, w, h = [r.i32() for _ in range(8)]
    if not 1 <= count <= 100:
        raise Bad("frame count %d" % count)
    frames = []
    for _ in range(count):
        iw, ih, ib, image = read_block(r)
        mw, mh, mb, mask = read_block(r)
        if (iw, ih, ib, mw, mh, mb) != (w, h, 24, w, h, 8):
            raise Bad("frame of another size or depth")
        frames.append([[image[yy][xx] + (mask[yy][xx],) for xx in range(w)] for yy in range(h)])
    if r.pos != len(data):
        raise Bad("bytes after the record")
    info = "animation: %d frames of %d x %d, delay %d, tick %d, current frame %d, at %d,%d" % (
        count, w, h, delay, tick, current, x, y)
    return info, frames


def read_gir(data):
    r = Reader(data)
    if r.u16() != 551:
        raise Bad("not a character set")
    n, mw, mh = r.i32(), r.i32(), r.i32()
    if not 0 <= n <= 30:
        raise Bad("action count %d" % n)
    counts = [r.i32() for _ in range(n)]
    widths = [r.i32() for _ in range(n)]
    heights = [r.i32() for _ in range(n)]
    delays = [r.i32() for _ in range(n)]
    frames = {}
    for a in range(n):
        if not 1 <= counts[a] <= 100 or widths[a] > mw or heights[a] > mh:
            raise Bad("action %d does not fit the set" % a)
        for f in range(counts[a]):
            iw, ih, ib, image = read_block(r)
            s = read_strip(r)
            if ib != 24 or (iw, ih) != (s["w"], s["h"]):
                raise Bad("frame image and strip differ")
            if s["x"] < 0 or s["y"] < 0 or s["x"] + s["w"] > widths[a] or s["y"] + s["h"] > heights[a]:
                raise Bad("strip outside its frame")
            full = [[(255, 255, 255, 0)] * widths[a] for _ in range(heights[a])]
            for (x, y, length, v) in s["runs"]:
                for k in range(length):
                    full[s["y"] + y][s["x"] + x + k] = image[y][x + k] + (v,)
            frames[(a, f)] = full
    if r.pos != len(data):
        raise Bad("bytes after the last frame")
    info = "character set: %d actions, largest %d x %d, frames %s, delays %s" % (n, mw, mh, counts, delays)
    return info, frames


def png_rgba(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True).stdout.split()
    w, h = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    return [[tuple(raw[4 * (y * w + x):4 * (y * w + x) + 4]) for x in range(w)] for y in range(h)]


def same(ours, theirs):
    if len(ours) != len(theirs) or len(ours[0]) != len(theirs[0]):
        return False
    for row_a, row_b in zip(ours, theirs):
        for a, b in zip(row_a, row_b):
            if a[3] != b[3] or (a[3] and a[:3] != b[:3]):
                return False
    return True


def main():
    path = sys.argv[1]
    data = open(path, "rb").read()
    number = int((re.match(r"\d*", os.path.basename(path)).group(0)) or 0)
    try:
        if path.endswith(".pam"):
            info, frames = read_pam(data)
            names = {k: "%03d$%02d.png" % (number, k) for k in range(len(frames))}
            frames = dict(enumerate(frames))
        else:
            info, frames = read_gir(data)
            names = {k: "%02d%02d%02d.png" % (number, k[0], k[1]) for k in frames}
    except (Bad, zlib.error, struct.error) as e:
        print("refused: %s" % e)
        return 1
    print(info)
    if len(sys.argv) > 2 and sys.argv[2] == "--covered":
        left, top, right, bottom = None, None, None, None
        for frame in frames.values():
            for y, row in enumerate(frame):
                xs = [x for x, pixel in enumerate(row) if pixel[3] > 20]
                if xs:
                    left = xs[0] if left is None else min(left, xs[0])
                    right = xs[-1] + 1 if right is None else max(right, xs[-1] + 1)
                    top = y if top is None else min(top, y)
                    bottom = y + 1 if bottom is None else max(bottom, y + 1)
        if left is None:
            print("covered nothing")
            return 1
        print("covered %d,%d,%d,%d" % (left, top, right, bottom))
    elif len(sys.argv) > 2:
        for key in sorted(frames):
            if not same(frames[key], png_rgba(os.path.join(sys.argv[2], names[key]))):
                print("frame %s differs from %s" % (key, names[key]))
                return 1
        print("frames match: %d" % len(frames))
    return 0


if __name__ == "__main__":
    sys.exit(main())
