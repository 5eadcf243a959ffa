#!/usr/bin/env python3
"""Walks a Mox document (tags 1048 and 1063) on its own and inflates every picture block with
python's zlib; each packed bitmap is written as a BMP file (the 14-byte file header put in
front) so that ImageMagick can judge it. Prints one line per block: FILE KIND.

usage: mox_blocks.py DOCUMENT OUTDIR
"""
import struct
import sys
import zlib


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise SystemExit("cut short at %d" % self.pos)
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def i16(self):
        return struct.unpack("<h", self.take(2))[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]


def block(r):
    tag = r.i16()
    if tag != -4:
        raise SystemExit("block tag %d, the writer makes only -4" % tag)
    unpacked = r.i32()
    packed = r.i32()
    data = r.take(packed)
    dib = data if packed == unpacked else zlib.decompress(data)
    if len(dib) != unpacked:
        raise SystemExit("block inflates to %d bytes, not %d" % (len(dib), unpacked))
    return dib


def write_bmp(dib, path):
    header_size, _, _, _, bits = struct.unpack("<IiiHH", dib[:16])
    colours = struct.unpack("<I", dib[32:36])[0]
    palette = 4 * (colours if colours else (1 << bits if bits <= 8 else 0))
    offset = 14 + header_size + palette
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, offset) + dib)


def main():
    document, outdir = sys.argv[1], sys.argv[2]
    r = Reader(open(document, "rb").read())
    tag = r.u16()
    if tag not in (1048, 1063):
        raise SystemExit("tag %d" % tag)
    r.i32(), r.i32(), r.i32()
    layers = r.i32()
    n = 0

    def emit(kind, dib):
        nonlocal n
        path = "%s/block_%03d.bmp" % (outdir, n)
        write_bmp(dib, path)
        print(path, kind)
        n += 1

    for _ in range(layers):
        r.i32()
        r.take(4)
        if tag == 1048:
            r.take(65)
        kind = r.u16()
        r.i32(), r.i32()
        emit("image", block(r))
        if kind == 1:
            emit("alpha", block(r))
            r.take(16)
        if r.u16() != 0xFFFF:
            raise SystemExit("missing end mark")
    for _ in range(r.i32()):
        fields = struct.unpack("<8i", r.take(32))
        for _ in range(fields[2]):
            emit("frame", block(r))
            emit("mask", block(r))
    if r.i32() == 1:
        flag, length = struct.unpack("<II", r.take(8))
        r.take(length)
    if r.pos != len(r.data):
        raise SystemExit("%d bytes after the end" % (len(r.data) - r.pos))


main()
