"""Writes one small picture file of each kind named on the command line into a folder.

usage: picture_kinds.py FOLDER

Every file is 8 x 6 pixels. PIL writes the kinds it can write; the rest are put together here
byte by byte (PNG chunks with zlib, BMP, TGA, PCX, TIFF and PSD headers), so that each file is
what its format says and differs from an accepted file in one thing only.
"""
import os
import struct
import sys
import zlib

from PIL import Image

W, H = 8, 6


def colour_picture():
    im = Image.new('RGB', (W, H))
    im.putdata([(x * 30, y * 40, 200 - x * 10) for y in range(H) for x in range(W)])
    return im


# ---- PNG, chunk by chunk ----------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(colour_type, depth):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    row_bytes = (W * channels * depth + 7) // 8
    rows = b''.join(b'\0' + bytes((y * 37 + i * 11) & 0xFF for i in range(row_bytes)) for y in range(H))
    out = b'\x89PNG\r\n\x1a\n' + png_chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, depth, colour_type, 0, 0, 0))
    if colour_type == 3:
        # An entry for every index the depth can hold.
        out += png_chunk(b'PLTE', bytes(i * 5 & 0xFF for i in range(3 << depth)))
    return out + png_chunk(b'IDAT', zlib.compress(rows)) + png_chunk(b'IEND', b'')


# ---- BMP: a file header and an info header of the given size ----------------------------------

def bmp(header_size, bits, compression=0, pixels=None):
    stride = (W * bits + 31) // 32 * 4
    palette = bytes(4 * (1 << bits)) if bits <= 8 else b''
    data = pixels if pixels is not None else bytes(stride * H)
    if header_size == 12:
        info = struct.pack('<IHHHH', 12, W, H, 1, bits)
        palette = bytes(3 * (1 << bits)) if bits <= 8 else b''
    else:
        info = struct.pack('<IiiHHIIiiII', header_size, W, H, 1, bits, compression, len(data), 2835, 2835, 0, 0)
        info += bytes(header_size - 40)
    offset = 14 + len(info) + len(palette)
    return b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset) + info + palette + data


# ---- TGA: the 18-byte header, then a colour map and pixels of the given sizes -----------------

def tga(image_type, depth, map_type=0, map_length=0, map_bits=0, descriptor=0x20):
    header = struct.pack('<BBBHHBHHHHBB', 0, map_type, image_type, 0, map_length, map_bits, 0, 0, W, H, depth,
                         descriptor)
    colour_map = bytes(map_length * ((map_bits + 7) // 8))
    return header + colour_map + bytes(W * H * ((depth + 7) // 8))


# ---- PCX: the 128-byte header and run-length lines --------------------------------------------

def pcx(bits, planes, palette256=False):
    bytes_per_line = (W * bits + 7) // 8
    bytes_per_line += bytes_per_line % 2
    header = bytearray(128)
    header[0:4] = bytes((10, 5, 1, bits))
    header[4:12] = struct.pack('<HHHH', 0, 0, W - 1, H - 1)
    header[65] = planes
    header[66:68] = struct.pack('<H', bytes_per_line)
    header[68:70] = struct.pack('<H', 1)
    line = b''
    for _ in range(planes):
        line += bytes((0xC0 | bytes_per_line, 0x11))
    out = bytes(header) + line * H
    if palette256:
        out += b'\x0c' + bytes(range(256)) * 3
    return out


# ---- TIFF: one directory, one strip of the samples given --------------------------------------

def tiff(bits, samples, photometric, compression=1, planar=1, predictor=1):
    # Chunky samples make one strip; planar ones a strip for each sample.
    strips = samples if planar == 2 else 1
    strip_bytes = (W * bits * (1 if planar == 2 else samples) + 7) // 8 * H
    tags = [(256, 3, [W]), (257, 3, [H]), (258, 3, [bits] * samples), (259, 3, [compression]),
            (262, 3, [photometric]), (273, 4, None), (277, 3, [samples]), (278, 3, [H]),
            (279, 4, [strip_bytes] * strips), (284, 3, [planar])]
    if predictor != 1:
        tags.append((317, 3, [predictor]))
    # The directory, then the lists too long for their entries, then the strips.
    at = 8 + 2 + 12 * len(tags) + 4
    lists = b''
    data_at = at + 2 * samples + 8 * strips + 8
    entries = b''
    for tag, kind, values in tags:
        if values is None:
            values = [data_at + i * strip_bytes for i in range(strips)]
        packed = struct.pack('<%d%s' % (len(values), 'H' if kind == 3 else 'I'), *values)
        if len(packed) <= 4:
            entries += struct.pack('<HHI', tag, kind, len(values)) + packed + bytes(4 - len(packed))
        else:
            entries += struct.pack('<HHII', tag, kind, len(values), at + len(lists))
            lists += packed
    lists += bytes(data_at - at - len(lists))
    data = bytes((i * 7) & 0xFF for i in range(strip_bytes * strips))
    return b'II*\0' + struct.pack('<IH', 8, len(tags)) + entries + b'\0\0\0\0' + lists + data


# ---- PSD: the header, three empty sections, a raw merged image --------------------------------

def psd(version, channels, depth, mode):
    header = b'8BPS' + struct.pack('>H6xHIIHH', version, channels, H, W, depth, mode)
    size = 4 if version == 1 else 8
    sections = struct.pack('>I', 0) * 2 + bytes(size)
    return header + sections + struct.pack('>H', 0) + bytes(channels * W * H * depth // 8)


def pil(mode, **options):
    def save(path):
        picture = colour_picture()
        # PIL turns colour into 16-bit grey only by way of 32-bit integers.
        picture = picture.convert('I').convert(mode) if mode == 'I;16' else picture.convert(mode)
        picture.save(path, **options)
    return save


def pil_palette(bits):
    def save(path):
        colour_picture().convert('P', palette=Image.ADAPTIVE, colors=1 << bits).save(path, bits=bits)
    return save


def raw(data):
    def save(path):
        with open(path, 'wb') as out:
            out.write(data)
    return save


KINDS = {
    # PNG
    'png-palette-8.png': raw(png(3, 8)),
    'png-grey-8.png': raw(png(0, 8)),
    'png-rgb-8.png': raw(png(2, 8)),
    'png-rgba-8.png': raw(png(6, 8)),
    'png-palette-4.png': pil_palette(4),
    'png-palette-2.png': raw(png(3, 2)),
    'png-palette-1.png': raw(png(3, 1)),
    'png-grey-1.png': pil('1'),
    'png-grey-4.png': raw(png(0, 4)),
    'png-grey-16.png': raw(png(0, 16)),
    'png-rgb-16.png': raw(png(2, 16)),
    'png-rgba-16.png': raw(png(6, 16)),
    'png-grey-alpha.png': pil('LA'),
    # JPEG
    'jpeg-colour.jpg': pil('RGB'),
    'jpeg-grey.jpg': pil('L'),
    'jpeg-cmyk.jpg': pil('CMYK'),
    # BMP
    'bmp-24.bmp': raw(bmp(40, 24)),
    'bmp-pil.bmp': pil('RGB'),
    'bmp-os2.bmp': raw(bmp(12, 24)),
    'bmp-v4.bmp': raw(bmp(108, 24)),
    'bmp-v5.bmp': raw(bmp(124, 24)),
    'bmp-2bit.bmp': raw(bmp(40, 2)),
    'bmp-jpeg.bmp': raw(bmp(40, 0, 4, b'\xff\xd8\xff\xd9')),
    'bmp-png.bmp': raw(bmp(40, 0, 5, png(2, 8))),
    # TIFF
    'tiff-rgb.tif': raw(tiff(8, 3, 2)),
    'tiff-pil.tif': pil('RGB'),
    'tiff-packbits.tif': pil('RGB', compression='packbits'),
    'tiff-lzw.tif': pil('RGB', compression='tiff_lzw'),
    'tiff-deflate.tif': pil('RGB', compression='tiff_adobe_deflate'),
    'tiff-jpeg.tif': pil('RGB', compression='jpeg'),
    'tiff-fax.tif': pil('1', compression='group4'),
    'tiff-predictor.tif': raw(tiff(8, 3, 2, predictor=2)),
    'tiff-planes.tif': raw(tiff(8, 3, 2, planar=2)),
    'tiff-grey-16.tif': pil('I;16'),
    'tiff-rgb-16.tif': raw(tiff(16, 3, 2)),
    'tiff-grey-2.tif': raw(tiff(2, 1, 1)),
    'tiff-cmyk.tif': pil('CMYK'),
    'tiff-ycbcr.tif': raw(tiff(8, 3, 6)),
    'tiff-lab.tif': raw(tiff(8, 3, 8)),
    'tiff-long-name.tiff': raw(tiff(8, 3, 2)),
    # TGA
    'tga-24.tga': raw(tga(2, 24)),
    'tga-pil.tga': pil('RGB'),
    'tga-pil-rle.tga': pil('RGB', compression='tga_rle'),
    'tga-huffman.tga': raw(tga(32, 8, 1, 256, 24)),
    'tga-huffman-quadtree.tga': raw(tga(33, 8, 1, 256, 24)),
    'tga-16bit-indices.tga': raw(tga(1, 16, 1, 256, 24)),
    'tga-grey-16.tga': raw(tga(3, 16)),
    'tga-8bit-colour.tga': raw(tga(2, 8)),
    # PCX
    'pcx-pil.pcx': pil('RGB'),
    'pcx-256.pcx': raw(pcx(8, 1, palette256=True)),
    'pcx-2bit.pcx': raw(pcx(2, 1)),
    'pcx-4bit.pcx': raw(pcx(4, 1)),
    'pcx-two-planes.pcx': raw(pcx(1, 2)),
    'pcx-32bit.pcx': raw(pcx(8, 4)),
    # PSD read as a picture
    'psd-rgb-8.psd': raw(psd(1, 3, 8, 3)),
    'psd-rgb-16.psd': raw(psd(1, 3, 16, 3)),
    'psd-grey.psd': raw(psd(1, 1, 8, 1)),
    'psd-cmyk.psd': raw(psd(1, 4, 8, 4)),
    'psd-large.psd': raw(psd(2, 3, 8, 3)),
    # Names the loader does not know
    'jpeg-colour.jpe': pil('RGB', format='JPEG'),
    'png-rgb-8.webp': raw(png(2, 8)),
}


def main():
    folder = sys.argv[1]
    for name, save in KINDS.items():
        save(os.path.join(folder, name))


if __name__ == '__main__':
    main()
