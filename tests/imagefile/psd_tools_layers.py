"""Reads a PSD file with psd-tools (used as a black box) and writes each layer as it lies on the
canvas: OUTDIR/layer_N.rgba holds canvas-size rows of R, G, B, A bytes, top row first, the layer's
pixels at their place and transparent black elsewhere (raw, so that a large canvas is quick).

Usage: psd_tools_layers.py FILE.psd OUTDIR
Prints "size W H" and "layers N".
"""
import os
import sys

from PIL import Image
from psd_tools import PSDImage


def main():
    path, out = sys.argv[1], sys.argv[2]
    psd = PSDImage.open(path)
    print("size %d %d" % (psd.width, psd.height))
    layers = list(psd)
    print("layers %d" % len(layers))
    for index, layer in enumerate(layers):
        canvas = Image.new("RGBA", (psd.width, psd.height), (0, 0, 0, 0))
        image = layer.topil()
        if image is not None:
            left, top, _, _ = layer.bbox
            canvas.paste(image.convert("RGBA"), (left, top))
        with open(os.path.join(out, "layer_%d.rgba" % index), "wb") as f:
            f.write(canvas.tobytes())


if __name__ == "__main__":
    main()
