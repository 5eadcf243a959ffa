#!/usr/bin/env bash
# Stroke cost per pixel of travel of every textured-tip and bitmap-tip pen at its smallest,
# middle and largest size, beside the raster brush with dabs of the same diameter, from one run
# of bench/tip_bench pinned to one core: five runs each, the median and the range, and the ratio
# of the medians; beside each pen the floor of its cost, a disc of its diameter blended at its
# spacing with nothing else worked out. Usage: bench/tip_stroke_ratio.sh [BUILD] [CORE] [FILTER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
core=${2:-0}
filter=${3:-.}
if [ ! -x "$build/bin/tip_bench" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOX_BENCHMARKS=ON >/dev/null
    cmake --build "$build" --target tip_bench mox_stock >/dev/null
fi
json=$(mktemp)
trap 'rm -f "$json"' EXIT
taskset -c "$core" "$build/bin/tip_bench" --benchmark_filter="$filter" --benchmark_repetitions=5 \
    --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
raster, tips, floors = {}, {}, {}
for r in runs:
    if r.get("run_type") == "aggregate":
        continue
    parts = r["name"].split("/")
    value = r["s/px"] * 1e9
    if parts[0] == "RasterStroke":
        raster.setdefault(int(parts[1]), []).append(value)
    elif parts[0] == "TipStroke":
        tips.setdefault((parts[1], int(parts[2])), []).append(value)
    elif parts[0] == "BlendFloor":
        floors.setdefault((parts[1], int(parts[2])), []).append(value)
def cell(values):
    return "%.0f (%.0f-%.0f)" % (statistics.median(values), min(values), max(values)) if values else "-"
def ratio(a, b):
    return statistics.median(a) / statistics.median(b) if a and b else float("nan")
print("%-8s %8s %20s %20s %20s %6s %6s" % ("pen", "diameter", "tip ns/px", "raster ns/px", "floor ns/px", "ratio", "floor"))
for (name, diameter), values in tips.items():
    other, floor = raster.get(diameter), floors.get((name, diameter))
    print("%-8s %8d %20s %20s %20s %6.2f %6.2f" % (name, diameter, cell(values), cell(other), cell(floor),
                                                  ratio(values, other), ratio(floor, other)))
print("ns/px: the time per pixel of travel, median (range) of five runs; ratio: the tip pen's median over the")
print("raster brush's at the same diameter; floor: blending alone (a disc of the diameter at the pen's spacing)")
print("over the raster brush")
PY
