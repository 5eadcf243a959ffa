"""Reads a PSD file with psd-tools (used as a black box) and reports what it sees.

Usage: psd_tools_probe.py FILE.psd OUTDIR
Prints "size W H DEPTH", then per layer "layer INDEX OPACITY VISIBLE LEFT TOP RIGHT BOTTOM";
writes each layer's pixels as OUTDIR/layer_N.png, the stored merged image as OUTDIR/merged.png
and psd-tools' own composite of the layers as OUTDIR/composite.png (all RGBA).
"""
import os
import sys

from psd_tools import PSDImage


def main():
    path, out = sys.argv[1], sys.argv[2]
    psd = PSDImage.open(path)
    print("size %d %d %d" % (psd.width, psd.height, psd.depth))
    for index, layer in enumerate(psd):
        left, top, right, bottom = layer.bbox
        print("layer %d %d %d %d %d %d %d" % (index, layer.opacity, int(bool(layer.visible)), left, top, right, bottom))
        image = layer.topil()
        if image is not None:
            image.convert("RGBA").save(os.path.join(out, "layer_%d.png" % index))
    psd.topil().convert("RGBA").save(os.path.join(out, "merged.png"))
    psd.composite(force=True).convert("RGBA").save(os.path.join(out, "composite.png"))


if __name__ == "__main__":
    main()
