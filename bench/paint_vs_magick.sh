#!/usr/bin/env bash
# Times the painting engine's flood fill (4096 x 4096), filters, edge kernels, blurs, distortions,
# noise and light (1920 x 1080) against the nearest ImageMagick operations (a tool scripts/deps
# installs), in the same run, and prints the ratio (their time / our time: above 1 means we are
# faster). Both sides run as whole commands on the same PNG files, so each time includes the
# tool's start-up and PNG coding, shown on the first row by a copy that does nothing. The in-process numbers of bench/paint_effects_bench and
# bench/paint_distort_bench follow.
# Usage: bench/paint_vs_magick.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/bin/paint_effects_bench" ] || [ ! -x "$build/bin/paint_distort_bench" ] || [ ! -x "$build/bin/moxtool" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOX_BENCHMARKS=ON >/dev/null
    cmake --build "$build" --target moxtool paint_effects_bench paint_distort_bench >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$build/bin/moxtool" "$work" <<'PY'
import sys
sys.path.insert(0, "bench")
from side_by_side import run, timed
moxtool, work = sys.argv[1], sys.argv[2]

run(f"convert -size 1920x1080 gradient:'#c03010'-'#1050d0' -attenuate 0.3 +noise Uniform -depth 8 -type TrueColor PNG24:{work}/in.png")
run(f"convert -size 4096x4096 xc:'#406080' -depth 8 -type TrueColor PNG24:{work}/big.png")

def kernel(rows):
    return ";".join(",".join(r.split()) for r in rows.split("/"))

cases = [
    ("copy (start-up and coding)", f"{moxtool} fx filter 99 {work}/in.png {work}/o.png",
     f"convert {work}/in.png PNG24:{work}/m.png", None, False),
    ("flood fill 4096x4096", f"{moxtool} fx fill flood 2048 2048 0 0 '#c81e0a' '#000000' 1 1 32 {work}/big.png {work}/o.png",
     f"convert {work}/big.png -fuzz 12% -fill '#c81e0a' -draw 'color 2048,2048 floodfill' PNG24:{work}/m.png", None, True),
    ("emboss (filter 4)", f"{moxtool} fx filter 4 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -morphology Convolve '3x3: -1,-1,0 -1,0,1 0,1,1' PNG24:{work}/m.png",
     None, False),
    ("5x5 kernel (filter 2)", f"{moxtool} fx filter 2 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -morphology Convolve '5x5: 10,9,10,11,0 11,10,11,0,-9 10,9,1,-9,-10 11,0,-10,-11,-12 0,-8,-13,-9,-11' PNG24:{work}/m.png",
     None, False),
    ("gaussian (filter 11)", f"{moxtool} fx filter 11 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -morphology Convolve '3x3: 0.0625,0.125,0.0625 0.125,0.25,0.125 0.0625,0.125,0.0625' PNG24:{work}/m.png",
     None, False),
    ("edge 0 (Sobel)", f"{moxtool} fx edge 0 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -morphology Convolve Sobel PNG24:{work}/m.png", None, False),
    ("mosaic (filter 14)", f"{moxtool} fx filter 14 4 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -scale 25% -scale 400% PNG24:{work}/m.png", None, False),
    ("scatter (filter 15)", f"{moxtool} fx filter 15 4 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -spread 4 PNG24:{work}/m.png", None, False),
    ("motion blur 5", f"{moxtool} fx motion 5 30 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -motion-blur 0x3+30 PNG24:{work}/m.png", None, False),
    ("spin blur 5", f"{moxtool} fx spin 5 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -radial-blur 3 PNG24:{work}/m.png", None, False),
    ("lens r400 x2 (implode)", f"{moxtool} fx lens 960 541 400 0.5 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -implode -0.5 PNG24:{work}/m.png", None, False),
    ("warp 1500px r100 (swirl)", f"{moxtool} fx warp 100 200 540 1700 540 1 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -swirl 90 PNG24:{work}/m.png", None, False),
    ("water drop r100 (wave)", f"{moxtool} fx drop 960 540 100 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -wave 6x40 PNG24:{work}/m.png", None, False),
    ("mesh 40 (shepards)", f"{moxtool} fx mesh 40 --seed 1 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -distort Shepards '480,270 490,280 1440,270 1430,260 480,810 470,815 1440,810 1450,800' PNG24:{work}/m.png",
     None, False),
    ("noise texture (+noise)", f"{moxtool} fx noise '#ffffff' 6 3 0.8 {work}/in.png {work}/o.png",
     f"convert {work}/in.png -attenuate 0.8 +noise Random PNG24:{work}/m.png", None, False),
    ("point light 300 (radial plus)", f"{moxtool} fx light 960 540 300 1 '#ffe6b4' 1 --seed 1 {work}/in.png {work}/o.png",
     f"convert {work}/in.png \\( -size 600x600 radial-gradient:'#ffe6b4'-black \\) -gravity center -compose plus -composite PNG24:{work}/m.png",
     None, False),
]
print(f"{'operation':28} {'ours ms':>9} {'magick ms':>10} {'ratio':>6}")
for name, ours, magick, _, big in cases:
    o = timed(ours, 3 if big else 5)
    m = timed(magick, 3 if big else 5)
    print(f"{name:28} {o*1000:9.1f} {m*1000:10.1f} {m/o:6.2f}")
PY
"$build/bin/paint_effects_bench" --benchmark_min_time=0.2
"$build/bin/paint_distort_bench" --benchmark_min_time=0.2
