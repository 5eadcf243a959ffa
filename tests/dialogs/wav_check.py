#!/usr/bin/env python3
"""Describes a WAV file as python's wave module reads it, and its RIFF chunks as they stand.

Prints one line: channels rate sample-width-bytes frames fmt-size fmt-tag data-size riff-size file-size
"""
import struct
import sys
import wave

path = sys.argv[1]
with wave.open(path, "rb") as w:
    channels, width, rate, frames = w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()
data = open(path, "rb").read()
assert data[0:4] == b"RIFF" and data[8:12] == b"WAVE", "not a RIFF WAVE file"
riff_size = struct.unpack_from("<I", data, 4)[0]
at, fmt_size, fmt_tag, data_size = 12, -1, -1, -1
while at + 8 <= len(data):
    code, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
    if code == b"fmt ":
        fmt_size, fmt_tag = size, struct.unpack_from("<H", data, at + 8)[0]
    elif code == b"data":
        data_size = size
    at += 8 + size + (size & 1)
print(channels, rate, width, frames, fmt_size, fmt_tag, data_size, riff_size, len(data))
