#!/usr/bin/env bash
# The work users wait for, timed as whole commands pinned to one core beside the nearest peer on
# the same files, in the same run: five runs each after one that warms the file cache, printed as
# the median and the range, and the ratio of the medians (ours / peer: below 1 means we are
# faster). Times are the processor time the command used (user and system), which a machine
# busy with other work disturbs far less than the time on the clock. The in-process rows
# (flattening and the view repaint beside pixman, the document file beside zlib, hard dabs
# beside cairo's anti-aliased circle and a plain fill of the same pixels) follow from the
# benchmark programs' processor times, pinned the same way.
# Usage: bench/speed_table.sh [BUILD] [CORE]   (BUILD holds bin/ and lib/ of a release build)
# MOX_SPEED_FIXTURES=DIR keeps the generated pictures and documents in DIR between runs;
# MOX_SPEED_ROWS=REGEX times only the rows whose names match.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
core=${2:-0}
for tool in moxtool view_render_bench document_bench paint_bench; do
    if [ ! -x "$build/bin/$tool" ]; then
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOX_BENCHMARKS=ON >/dev/null
        cmake --build "$build" --target moxtool m_file view_render_bench document_bench paint_bench mox_stock >/dev/null
        break
    fi
done
work=${MOX_SPEED_FIXTURES:-}
if [ -z "$work" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

python3 - "$build" "$work" "$core" <<'PY'
import json
import re
import os
import resource
import statistics
import subprocess
import sys

build, work, core = sys.argv[1], sys.argv[2], sys.argv[3]
moxtool = f"{build}/bin/moxtool"
pin = f"taskset -c {core}"


def run(cmd):
    subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def used():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def samples(cmd, repeat=5):
    run(f"{pin} {cmd}")
    out = []
    for _ in range(repeat):
        t = used()
        run(f"{pin} {cmd}")
        out.append(used() - t)
    return out


def shown(xs):
    if statistics.median(xs) < 0.01:  # in-process rows of short work: milliseconds
        return f"{statistics.median(xs) * 1e3:7.4f}ms ({min(xs) * 1e3:.4f}-{max(xs) * 1e3:.4f})"
    return f"{statistics.median(xs):7.3f} ({min(xs):.3f}-{max(xs):.3f})"


def make(path, cmd):
    if not os.path.exists(path):
        run(cmd)


# Fixtures, made by ImageMagick and our own importer: 20 layers of 1920 x 1080 with graded alpha
# (the bottom one opaque) as a PSD and as a document; 10 layers of 2000 x 2000 as a PSD; a
# 4000 x 3000 photo-like picture as PNG and JPEG, and a flat one for the flood fill.
layers20 = []
for i in range(20):
    path = f"{work}/l{i}.png"
    layers20.append(path)
    if i == 0:
        make(path, f"convert -size 1920x1080 gradient:'#c03010'-'#1050d0' -attenuate 0.3 +noise Uniform -depth 8 PNG32:{path}")
    else:
        turn = 90 if (i * 37) % 360 > 180 else -90
        make(path, f"convert -size 1920x1080 gradient:'#{i * 12:02x}4080'-'#10{i * 11:02x}d0' -attenuate 0.2 +noise Uniform "
                   f"\\( -size 1080x1920 gradient:'gray(0%)'-'gray(100%)' -rotate {turn} -evaluate multiply 1.3 "
                   f"-evaluate subtract {i * 1000} \\) -alpha off -compose CopyOpacity -composite -depth 8 PNG32:{path}")
make(f"{work}/layers20.psd", f"convert {layers20[0]} {' '.join(layers20)} {work}/layers20.psd")
make(f"{work}/layers20.mox", f"{moxtool} mox import {work}/layers20.psd {work}/layers20.mox")
layers10 = []
for i in range(10):
    path = f"{work}/m{i}.png"
    layers10.append(path)
    make(path, f"convert {layers20[i]} -resize '2000x2000!' PNG32:{path}")
make(f"{work}/layers10.psd", f"convert {layers10[0]} {' '.join(layers10)} {work}/layers10.psd")
make(f"{work}/photo.png", f"convert -size 4000x3000 gradient:'#c03010'-'#1050d0' -attenuate 0.3 +noise Uniform -depth 8 -type TrueColor PNG24:{work}/photo.png")
make(f"{work}/photo.jpg", f"convert {work}/photo.png -quality 92 {work}/photo.jpg")
make(f"{work}/flat.png", f"convert -size 4000x3000 xc:'#406080' -depth 8 -type TrueColor PNG24:{work}/flat.png")
# The rows measured above a plain copy read and write BMP, whose coding costs next to nothing,
# so that what remains is the work itself.
make(f"{work}/photo.bmp", f"convert {work}/photo.png BMP3:{work}/photo.bmp")
make(f"{work}/flat.bmp", f"convert {work}/flat.png BMP3:{work}/flat.bmp")
only = re.compile(os.environ.get("MOX_SPEED_ROWS", ""))

magick = "env MAGICK_THREAD_LIMIT=1 convert"
copy_ours = samples(f"{moxtool} image convert {work}/photo.bmp {work}/o.bmp")
copy_theirs = samples(f"{magick} {work}/photo.bmp BMP3:{work}/m.bmp")
# The fill writes PNG (the painting effects' output): of a flat picture, quick to code.
flat_copy_ours = samples(f"{moxtool} image convert {work}/flat.bmp {work}/o.png")
flat_copy_theirs = samples(f"{magick} {work}/flat.bmp PNG24:{work}/m.png")

rows = [
    ("flatten 20 layers 1920x1080 (mox render, with open and PNG)", f"{moxtool} mox render {work}/layers20.mox {work}/o.png",
     f"{magick} {work}/layers20.psd[1-20] -background none -flatten PNG32:{work}/m.png", None),
    ("open a 10-layer 2000x2000 PSD as a document", f"{moxtool} mox info {work}/layers10.psd",
     f"{magick} {work}/layers10.psd null:", None),
    ("3x3 convolution 4000x3000, above a plain copy",
     f"{moxtool} adjust convolve 3 3 16 0 1 2 1 2 4 2 1 2 1 {work}/photo.bmp {work}/o.bmp",
     f"{magick} {work}/photo.bmp -morphology Convolve '3x3: 0.0625,0.125,0.0625 0.125,0.25,0.125 0.0625,0.125,0.0625' BMP3:{work}/m.bmp",
     (copy_ours, copy_theirs)),
    ("flood fill of a flat 4000x3000 picture, above a plain copy",
     f"{moxtool} fx fill flood 2000 1500 0 0 '#c81e0a' '#000000' 1 1 32 {work}/flat.bmp {work}/o.png",
     f"{magick} {work}/flat.bmp -fuzz 12% -fill '#c81e0a' -draw 'color 2000,1500 floodfill' PNG24:{work}/m.png",
     (flat_copy_ours, flat_copy_theirs)),
    ("open a 20-layer 1920x1080 .mox (mox info)", f"{moxtool} mox info {work}/layers20.mox", None, None),
    ("JPEG to PNG 4000x3000", f"{moxtool} image convert {work}/photo.jpg {work}/o.png",
     f"{magick} {work}/photo.jpg PNG24:{work}/m.png", None),
]
print(f"pinned to core {core}; seconds, median (range) of 5 runs")
print(f"{'work':62} {'ours':>22} {'peer':>22} {'ratio':>6}")
for name, ours, theirs, base in rows:
    if not only.search(name):
        continue
    a = samples(ours)
    if base:
        a = [x - statistics.median(base[0]) for x in a]
    if theirs:
        b = samples(theirs)
        if base:
            b = [x - statistics.median(base[1]) for x in b]
        print(f"{name:62} {shown(a):>22} {shown(b):>22} {statistics.median(a) / statistics.median(b):6.2f}")
    else:
        print(f"{name:62} {shown(a):>22} {'':>22}")
if only.search("JPEG to PNG 4000x3000"):
    print(f"{'  PNG sizes of JPEG to PNG: ours / ImageMagick':62} "
          f"{os.path.getsize(f'{work}/o.png') / os.path.getsize(f'{work}/m.png'):>22.3f}")


def bench(program, pattern):
    out = subprocess.run(f"{pin} {build}/bin/{program} --benchmark_filter='{pattern}' --benchmark_repetitions=5 "
                         "--benchmark_format=json", shell=True, check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            scale = {"s": 1.0, "ms": 1e-3, "us": 1e-6, "ns": 1e-9}[b["time_unit"]]
            times.setdefault(b["run_name"], []).append(b["cpu_time"] * scale)
    return times


def pair(times, name, ours, peer):
    a, b = times.get(ours), times.get(peer)
    if a and b and only.search(name):
        print(f"{name:62} {shown(a):>22} {shown(b):>22} {statistics.median(a) / statistics.median(b):6.2f}")


def wanted(*names):
    return any(only.search(name) for name in names)


if wanted("flatten", "view repaint"):
    view = bench("view_render_bench", "Flatten|RenderZoom1|RenderRotated30|PixmanOver20Layers32|ReadLayerPlanes")
    pair(view, "flatten 20 layers 1920x1080 (in process) / pixman OVER 32-bit", "BM_Flatten20Layers", "BM_PixmanOver20Layers32")
    pair(view, "flatten with alpha (in process) / pixman OVER 32-bit", "BM_Flatten20LayersWithAlpha", "BM_PixmanOver20Layers32")
    pair(view, "view repaint 20 layers, zoom 1 / pixman OVER 32-bit", "BM_RenderZoom1", "BM_PixmanOver20Layers32")
    pair(view, "view repaint 20 layers, rotated 30 / pixman OVER 32-bit", "BM_RenderRotated30", "BM_PixmanOver20Layers32")
    # What bounds them: memory (every plane read once) and flattening's arithmetic in the cache.
    pair(view, "  bound: reading the 20 layers' planes / pixman OVER 32-bit", "BM_ReadLayerPlanes", "BM_PixmanOver20Layers32")
    pair(view, "  bound: flatten arithmetic in the cache / pixman OVER 32-bit", "BM_FlattenArithmeticInCache",
         "BM_PixmanOver20Layers32")
    pair(view, "  bound: the same with alpha / pixman OVER 32-bit", "BM_FlattenArithmeticInCacheWithAlpha",
         "BM_PixmanOver20Layers32")
if wanted("a 20-layer document"):
    doc = bench("document_bench", "Save|Open|Zlib")
    pair(doc, "open a 20-layer document / zlib inflating its streams", "BM_OpenDocument", "BM_ZlibInflateSameStreams")
    pair(doc, "open a 20-layer document / zlib, its blocks kept", "BM_OpenDocument", "BM_ZlibInflateHeldStreams")
    pair(doc, "save a 20-layer document / zlib deflating its streams", "BM_SaveDocument", "BM_ZlibDeflateSameStreams")
if wanted("hard dab"):
    dabs = bench("paint_bench", "DabHard|CairoCircle|PlainFill/200$")
    for radius in (50, 100, 200):
        pair(dabs, f"one hard dab, radius {radius} / cairo anti-aliased circle", f"BM_DabHard/{radius}",
             f"BM_CairoCircle/{radius}")
    pair(dabs, "one hard dab, radius 200 / plain fill of its pixels", "BM_DabHard/200", "BM_PlainFill/200")
PY
