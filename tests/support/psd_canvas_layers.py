"""Writes an 8-bit RGB PSD whose layers may reach far past its canvas, small on disk and quick.

Usage: psd_canvas_layers.py OUT.psd WIDTH HEIGHT [--cut] LAYER...
LAYER is LEFT,TOP,WIDTH,HEIGHT, or LEFT,TOP,WIDTH,HEIGHT/LEFT,TOP,WIDTH,HEIGHT for a layer with a
mask of the second rectangle. Every channel is ZIP data; a layer (and a mask) holds a pattern where
it meets the canvas and zeros everywhere else, so that a layer of 16000 x 16000 takes some 250 KB
a channel. With --cut each layer and mask is cut to the canvas first: the same pixels where it
meets the canvas, nothing beyond. Layer N's pattern at canvas pixel (x, y):
  R = 3x + 5y + 40N, G = 7x + y + 90N, B = x + 11y + 17N, A = 255 for N = 0, else 5x + 3y + 60N,
  its mask M = 9x + 2y + 30N
(each modulo 256); a mask's colour outside its rectangle is 255. The merged image is black (RLE).
"""
import struct
import sys
import zlib

import numpy

ADLER_BASE = 65521


ZERO_UNIT_BYTES = 1 << 20


def deflate_piece(data, level):
    """Raw deflate of data ending on a full flush: pieces may follow one another in any order."""
    packer = zlib.compressobj(level, zlib.DEFLATED, -15)
    return packer.compress(data) + packer.flush(zlib.Z_FULL_FLUSH)


ZERO_UNIT = deflate_piece(bytes(ZERO_UNIT_BYTES), 9)


class zip_plane:
    """A zlib stream of one channel: runs of zeros are one compressed piece repeated, so that a
    channel costs the time and room of its pattern."""

    def __init__(self):
        self.pieces = [b"\x78\x01"]
        self.a, self.b = 1, 0

    def zeros(self, count):
        if count <= 0:
            return
        whole, rest = divmod(count, ZERO_UNIT_BYTES)
        self.pieces.extend([ZERO_UNIT] * whole)
        if rest:
            self.pieces.append(deflate_piece(bytes(rest), 9))
        # Adler-32 over zeros: the sum stays, the sum of sums grows by it once a byte.
        self.b = (self.b + count * self.a) % ADLER_BASE

    def rows(self, data):
        self.pieces.append(deflate_piece(data, 1))
        value = zlib.adler32(data, (self.b << 16) | self.a)
        self.a, self.b = value & 0xFFFF, value >> 16

    def finish(self):
        packer = zlib.compressobj(6, zlib.DEFLATED, -15)
        return b"".join(self.pieces) + packer.flush() + struct.pack(">I", (self.b << 16) | self.a)


def pattern(index, channel, xs, ys):
    # Bytes wrap modulo 256 by themselves.
    x, y = (xs % 256).astype(numpy.uint8)[None, :], (ys % 256).astype(numpy.uint8)[:, None]
    if channel == 3 and index == 0:
        return numpy.full((len(ys), len(xs)), 255, numpy.uint8)
    a, b, c = [(3, 5, 40), (7, 1, 90), (1, 11, 17), (5, 3, 60), (9, 2, 30)][channel]
    return x * numpy.uint8(a) + y * numpy.uint8(b) + numpy.uint8(c * index % 256)


def channel_data(index, channel, layer, canvas):
    left, top, width, height = layer
    cw, ch = canvas
    x0, x1 = max(left, 0), min(left + width, cw)
    y0, y1 = max(top, 0), min(top + height, ch)
    plane = zip_plane()
    if x0 >= x1 or y0 >= y1:
        plane.zeros(width * height)
        return plane.finish()
    plane.zeros((y0 - top) * width)
    block = numpy.zeros((y1 - y0, width), numpy.uint8)
    block[:, x0 - left : x1 - left] = pattern(index, channel, numpy.arange(x0, x1), numpy.arange(y0, y1))
    plane.rows(block.tobytes())
    plane.zeros((top + height - y1) * width)
    return plane.finish()


def box(text):
    return tuple(int(v) for v in text.split(","))


def cut_to(rectangle, canvas):
    left, top, width, height = rectangle
    x0, x1 = max(left, 0), min(left + width, canvas[0])
    y0, y1 = max(top, 0), min(top + height, canvas[1])
    return (x0, y0, max(x1 - x0, 0), max(y1 - y0, 0))


def main():
    out, cw, ch = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rest = sys.argv[4:]
    cut = bool(rest) and rest[0] == "--cut"
    layers, masks = [], []
    for argument in rest[1:] if cut else rest:
        parts = argument.split("/")
        layers.append(box(parts[0]))
        masks.append(box(parts[1]) if len(parts) > 1 else None)
    if cut:
        layers = [cut_to(layer, (cw, ch)) for layer in layers]
        masks = [cut_to(mask, (cw, ch)) if mask else None for mask in masks]

    records, data = b"", b""
    for index, layer in enumerate(layers):
        left, top, width, height = layer
        mask = masks[index]
        channels = [(-1, 3), (0, 0), (1, 1), (2, 2)] + ([(-2, 4)] if mask else [])
        lengths = []
        for _, channel in channels:
            body = struct.pack(">H", 2) + channel_data(index, channel, mask if channel == 4 else layer, (cw, ch))
            lengths.append(len(body))
            data += body
        name = b"L%d" % index
        name_field = bytes([len(name)]) + name
        name_field += bytes(-len(name_field) % 4)
        mask_data = b""
        if mask:
            m_left, m_top, m_width, m_height = mask
            # The short form: rectangle, default colour 255, no flags, two padding bytes.
            mask_data = struct.pack(">iiiiBBH", m_top, m_left, m_top + m_height, m_left + m_width, 255, 0, 0)
        extra = struct.pack(">I", len(mask_data)) + mask_data + struct.pack(">I", 0) + name_field
        records += struct.pack(">iiiiH", top, left, top + height, left + width, len(channels))
        for (channel_id, _), length in zip(channels, lengths):
            records += struct.pack(">hI", channel_id, length)
        records += b"8BIMnorm" + bytes([255, 0, 0, 0]) + struct.pack(">I", len(extra)) + extra
    info = struct.pack(">h", len(layers)) + records + data
    info += bytes(len(info) % 2)
    section = struct.pack(">I", len(info)) + info + struct.pack(">I", 0)

    # The merged image: black rows, RLE (a count table, then 128 bytes a run).
    runs, left_over = divmod(cw, 128)
    row = b"\x81\x00" * runs + (bytes([257 - left_over, 0]) if left_over > 1 else b"\x00\x00" * left_over)
    merged = struct.pack(">H", 1) + struct.pack(">H", len(row)) * (3 * ch) + row * (3 * ch)

    header = b"8BPS" + struct.pack(">H", 1) + bytes(6) + struct.pack(">HIIHH", 3, ch, cw, 8, 3)
    with open(out, "wb") as f:
        f.write(header + struct.pack(">I", 0) + struct.pack(">I", 0) + struct.pack(">I", len(section)) + section + merged)


if __name__ == "__main__":
    main()
