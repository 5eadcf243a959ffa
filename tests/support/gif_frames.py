"""Writes an animated GIF for the tests, quickly (ImageMagick takes minutes for many frames).

usage: gif_frames.py OUT WIDTH HEIGHT FRAMES DELAY_MS

Each frame is a different colour with a white square moving across it; every frame is whole
(disposal 1, nothing cut down to what changed), without transparency, looping for ever.
"""
import sys

from PIL import Image, ImageDraw


def main():
    out, width, height, count, delay = sys.argv[1], *map(int, sys.argv[2:6])
    side = max(1, min(10, width // 2, height // 2))
    frames = []
    for i in range(count):
        frame = Image.new('RGB', (width, height), ((i * 53) % 256, (i * 97) % 256, 180))
        x = (i * 4) % max(1, width - side)
        top = (height - side) // 2
        ImageDraw.Draw(frame).rectangle([x, top, x + side - 1, top + side - 1], fill='white')
        frames.append(frame.convert('P', palette=Image.ADAPTIVE, colors=4))
    frames[0].save(out, save_all=True, append_images=frames[1:], duration=delay, loop=0, disposal=1, optimize=False)


if __name__ == '__main__':
    main()
