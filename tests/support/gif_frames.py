"""Writes an animated GIF for the tests, quickly (ImageMagick takes minutes for many frames).

usage: gif_frames.py OUT WIDTH HEIGHT FRAMES DELAY_MS [flat]

Each frame is a different colour with a white square moving across it; every frame is whole
(disposal 1, nothing cut down to what changed), without transparency, looping for ever.

With "flat" every frame is one colour alone, frames taking turns between two colours (the first
0x3060C0, the second 0xC06030): PIL encodes those two, and the file repeats their blocks, so that
hundreds of large frames take seconds to make and a few kilobytes each on disk.
"""
import io
import sys

from PIL import Image, ImageDraw

FLAT_COLOURS = ((0x30, 0x60, 0xC0), (0xC0, 0x60, 0x30))


def moving_square_frames(width, height, count):
    side = max(1, min(10, width // 2, height // 2))
    frames = []
    for i in range(count):
        frame = Image.new('RGB', (width, height), ((i * 53) % 256, (i * 97) % 256, 180))
        x = (i * 4) % max(1, width - side)
        top = (height - side) // 2
        ImageDraw.Draw(frame).rectangle([x, top, x + side - 1, top + side - 1], fill='white')
        frames.append(frame.convert('P', palette=Image.ADAPTIVE, colors=4))
    return frames


def skip_sub_blocks(data, at):
    while data[at]:
        at += data[at] + 1
    return at + 1


def frame_blocks(data):
    """The bytes before the first frame, and each frame's blocks (its extensions and its image)."""
    at = 13
    if data[10] & 0x80:
        at += 3 << ((data[10] & 7) + 1)
    preamble_end = None
    frames, start = [], at
    while data[at] != 0x3B:
        if data[at] == 0x21:
            if data[at + 1] == 0xF9 and preamble_end is None:
                preamble_end = start = at
            at = skip_sub_blocks(data, at + 2)
        elif data[at] == 0x2C:
            packed = data[at + 9]
            at += 10
            if packed & 0x80:
                at += 3 << ((packed & 7) + 1)
            at = skip_sub_blocks(data, at + 1)
            frames.append(data[start:at])
            start = at
        else:
            raise ValueError('unexpected block %d' % data[at])
    return data[:preamble_end], frames


def write_flat(out, width, height, count, delay):
    two = [Image.new('RGB', (width, height), colour) for colour in FLAT_COLOURS]
    encoded = io.BytesIO()
    two[0].save(encoded, 'GIF', save_all=True, append_images=two[1:], duration=delay, loop=0, disposal=1,
                optimize=False)
    preamble, frames = frame_blocks(encoded.getvalue())
    if len(frames) != 2:
        raise ValueError('PIL wrote %d frames' % len(frames))
    with open(out, 'wb') as f:
        f.write(preamble)
        for i in range(count):
            f.write(frames[i % 2])
        f.write(b';')


def main():
    out, width, height, count, delay = sys.argv[1], *map(int, sys.argv[2:6])
    if len(sys.argv) > 6 and sys.argv[6] == 'flat':
        write_flat(out, width, height, count, delay)
        return
    frames = moving_square_frames(width, height, count)
    frames[0].save(out, save_all=True, append_images=frames[1:], duration=delay, loop=0, disposal=1, optimize=False)


if __name__ == '__main__':
    main()
