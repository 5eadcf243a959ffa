#!/usr/bin/env bash
# Times our stream coders, bitmap blocks, GIF codec, adjustments and filters against the nearest
# outside tools on the same 1920 x 1080 picture, in the same run, and prints the ratio (their
# time / our time: above 1 means we are faster):
#   LZARI and bitmap blocks   pigz (zlib and gzip streams) and python's zlib, in process
#   GIF, adjustments, filters ImageMagick's convert with the closest operator
# Whole commands are timed on the same files; each tool's start-up, measured on a 1 x 1
# picture, is taken off. The in-process numbers of bench/codec_bench.cpp follow.
# Usage: bench/codec_vs_tools.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/bin/codec_bench" ] || [ ! -x "$build/bin/moxtool" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOX_BENCHMARKS=ON >/dev/null
    cmake --build "$build" --target moxtool codec_bench >/dev/null
fi
command -v pigz >/dev/null || { echo "pigz is missing: scripts/deps installs it" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$build/bin/moxtool" "$work" <<'PY'
import sys, zlib
sys.path.insert(0, "bench")
from side_by_side import run, timed, timed_call
moxtool, work = sys.argv[1], sys.argv[2]

# The picture: smooth gradients with a little noise, made once by ImageMagick.
run(f"convert -size 1920x1080 gradient:'#c03010'-'#1050d0' -attenuate 0.3 +noise Uniform -depth 8 BMP3:{work}/in.bmp")
run(f"convert {work}/in.bmp PNG24:{work}/in.png")
run(f"convert -size 256x1 gradient:black-'#ff8000' -depth 8 PNG24:{work}/palette.png")
run(f"convert -size 1x1 xc:white BMP3:{work}/one.bmp")
run(f"{moxtool} image convert {work}/in.bmp {work}/in.gif")
raw = open(f"{work}/in.bmp", "rb").read()
ours_start = timed(f"{moxtool} image info {work}/one.bmp")
magick_start = timed(f"convert {work}/one.bmp null:")
pigz_start = timed(f"pigz -c {work}/one.bmp >/dev/null")

print(f"{'work':38} {'ours ms':>9} {'theirs ms':>10} {'ratio':>7}  theirs")
def row(name, ours, theirs_ms, tool):
    print(f"{name:38} {ours*1000:9.1f} {theirs_ms*1000:10.1f} {theirs_ms/ours:7.2f}  {tool}")

run(f"{moxtool} lzari pack {work}/in.bmp {work}/in.lz")
a = max(timed(f"{moxtool} lzari pack {work}/in.bmp {work}/o.lz") - ours_start, 1e-4)
b = max(timed(f"pigz -6 -c {work}/in.bmp > {work}/o.gz") - pigz_start, 1e-4)
row("LZARI pack (BMP file)", a, b, "pigz -6")
row("", a, timed_call(lambda: zlib.compress(raw, 6)), "python zlib.compress")
a = max(timed(f"{moxtool} lzari unpack {work}/in.lz {work}/o.bin") - ours_start, 1e-4)
run(f"pigz -6 -c {work}/in.bmp > {work}/in.gz")
b = max(timed(f"pigz -d -c {work}/in.gz > {work}/o.bin") - pigz_start, 1e-4)
packed = zlib.compress(raw, 6)
row("LZARI unpack", a, b, "pigz -d")
row("", a, timed_call(lambda: zlib.decompress(packed)), "python zlib.decompress")
a = max(timed(f"{moxtool} block pack {work}/in.bmp {work}/o.blk") - ours_start, 1e-4)
b = max(timed(f"pigz -z -6 -c {work}/in.bmp > {work}/o.zz") - pigz_start, 1e-4)
row("block pack (BMP in, zlib block out)", a, b, "pigz -z (zlib stream)")
run(f"{moxtool} block pack {work}/in.bmp {work}/in.blk")
a = max(timed(f"{moxtool} block unpack {work}/in.blk {work}/o.bmp") - ours_start, 1e-4)
b = max(timed(f"convert {work}/in.bmp BMP3:{work}/t.bmp") - magick_start, 1e-4)
row("block unpack (BMP out)", a, b, "convert BMP to BMP")

a = max(timed(f"{moxtool} image convert {work}/in.bmp {work}/o.gif") - ours_start, 1e-4)
b = max(timed(f"convert {work}/in.bmp -ordered-dither o8x8,6 {work}/t.gif") - magick_start, 1e-4)
row("GIF encode (ordered dither)", a, b, "convert -ordered-dither o8x8,6")
a = max(timed(f"{moxtool} image info {work}/in.gif") - ours_start, 1e-4)
b = max(timed(f"convert {work}/in.gif null:") - magick_start, 1e-4)
row("GIF decode", a, b, "convert GIF null:")

filters = [
    ("grey", "grey", "-colorspace gray"),
    ("threshold", "threshold", "-colorspace gray -threshold 50%"),
    ("hue/saturation/value", "hsv 40 10 -10", "-modulate 90,110,122"),
    ("brightness/contrast", "brightness-contrast 20 30", "-brightness-contrast 20x30"),
    ("channel percent", "channel-percent 10 20 -30", "-channel R -evaluate multiply 1.1 -channel G -evaluate multiply 1.2 -channel B -evaluate multiply 0.7 +channel"),
    ("brightness", "brightness 30", "-evaluate multiply 1.3"),
    ("invert", "invert", "-negate"),
    ("gradient map", f"gradient-map {work}/palette.png 0 255", f"{work}/palette.png -clut"),
    ("replace colour", "replace-colour 646464 FF0000 60", "-fuzz 20% -fill red -opaque '#646464'"),
    ("channel offset", "channel-offset 10 -20 30", "-channel R -evaluate add 10 -channel G -evaluate subtract 20 -channel B -evaluate add 30 +channel"),
    ("auto levels", "auto-levels", "-auto-level"),
    ("mosaic 8", "mosaic 8", "-scale 12.5% -scale 800%"),
    ("scatter 5", "scatter 5 1", "-spread 5"),
    ("convolve 3x3 blur", "convolve 3 3 1 0 " + " ".join(["0.11111"] * 9), "-convolve '1,1,1,1,1,1,1,1,1' "),
]
for name, ours, theirs in filters:
    a = max(timed(f"{moxtool} adjust {ours} {work}/in.bmp {work}/o.bmp") - ours_start, 1e-4)
    b = max(timed(f"convert {work}/in.bmp {theirs} BMP3:{work}/t.bmp") - magick_start, 1e-4)
    row(name + " (BMP in/out)", a, b, "convert " + theirs.replace(work + "/", ""))
print(f"(start-up taken off: moxtool {ours_start*1000:.1f} ms, convert {magick_start*1000:.1f} ms, pigz {pigz_start*1000:.1f} ms)")
PY
echo
"$build/bin/codec_bench" --benchmark_min_time=0.2
