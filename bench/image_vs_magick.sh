#!/usr/bin/env bash
# Times our picture codecs and geometry against ImageMagick on the same 1920 x 1080 picture, in
# the same run, and prints the ratio (ImageMagick time / our time: above 1 means we are faster).
#
# Both sides run as whole commands (moxtool and convert) on the same files; the start-up time of
# each tool, measured on a 1 x 1 picture, is taken off, so what remains is the work itself.
# The in-process numbers of bench/image_bench.cpp follow. Usage: bench/image_vs_magick.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/bin/image_bench" ] || [ ! -x "$build/bin/moxtool" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOX_BENCHMARKS=ON >/dev/null
    cmake --build "$build" --target moxtool image_bench >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$build/bin/moxtool" "$work" <<'PY'
import sys
sys.path.insert(0, "bench")
import side_by_side
from side_by_side import run
moxtool, work = sys.argv[1], sys.argv[2]
def timed(cmd):
    return side_by_side.timed(cmd, 7)

# The picture: smooth gradients with a little noise, made once by ImageMagick.
run(f"convert -size 1920x1080 gradient:'#c03010'-'#1050d0' -attenuate 0.3 +noise Uniform -depth 8 BMP3:{work}/in.bmp")
run(f"convert {work}/in.bmp PNG24:{work}/in.png && convert {work}/in.bmp -quality 95 {work}/in.jpg")
run(f"convert -size 1x1 xc:white BMP3:{work}/one.bmp")
ours_start = timed(f"{moxtool} image info {work}/one.bmp")
theirs_start = timed(f"convert {work}/one.bmp null:")

cases = [
    ("BMP decode", f"{moxtool} image info {work}/in.bmp", f"convert {work}/in.bmp null:"),
    ("PNG decode", f"{moxtool} image info {work}/in.png", f"convert {work}/in.png null:"),
    ("JPEG decode", f"{moxtool} image info {work}/in.jpg", f"convert {work}/in.jpg null:"),
    ("BMP decode+encode", f"{moxtool} image convert {work}/in.bmp {work}/o.bmp", f"convert {work}/in.bmp BMP3:{work}/t.bmp"),
    ("BMP to PNG", f"{moxtool} image convert {work}/in.bmp {work}/o.png", f"convert {work}/in.bmp PNG24:{work}/t.png"),
    ("BMP to JPEG", f"{moxtool} image convert {work}/in.bmp {work}/o.jpg", f"convert {work}/in.bmp -quality 100 {work}/t.jpg"),
    # Ours is bilinear: ImageMagick's Triangle filter is the same work (its default is Lanczos).
    ("resize to 1280x720 (BMP in/out)", f"{moxtool} image op resize {work}/in.bmp {work}/o.bmp 1280 720",
     f"convert {work}/in.bmp -filter Triangle -resize '1280x720!' BMP3:{work}/t.bmp"),
    ("rotate 30 degrees (BMP in/out)", f"{moxtool} image op rotate {work}/in.bmp {work}/o.bmp 30 00ff00",
     f"convert {work}/in.bmp -background '#00ff00' -rotate -30 BMP3:{work}/t.bmp"),
]
print(f"{'work':34} {'ours ms':>9} {'ImageMagick ms':>15} {'ratio':>7}")
for name, ours, theirs in cases:
    a = max(timed(ours) - ours_start, 1e-4)
    b = max(timed(theirs) - theirs_start, 1e-4)
    print(f"{name:34} {a*1000:9.1f} {b*1000:15.1f} {b/a:7.2f}")
print(f"(start-up taken off: moxtool {ours_start*1000:.1f} ms, convert {theirs_start*1000:.1f} ms)")
PY
echo
"$build/bin/image_bench" --benchmark_min_time=0.2
