"""Writes a flat PSD file with psd-tools (used as a black box) from a PNG picture.

Usage: psd_tools_writer.py OUT.psd COMPRESSION PICTURE.png
COMPRESSION is raw, rle, zip or zip-prediction (the merged image's compression).
"""
import sys

from PIL import Image
from psd_tools import PSDImage
from psd_tools.constants import Compression

COMPRESSIONS = {
    "raw": Compression.RAW,
    "rle": Compression.RLE,
    "zip": Compression.ZIP,
    "zip-prediction": Compression.ZIP_WITH_PREDICTION,
}


def main():
    out, compression, picture = sys.argv[1], sys.argv[2], sys.argv[3]
    PSDImage.frompil(Image.open(picture), compression=COMPRESSIONS[compression]).save(out)


if __name__ == "__main__":
    main()
