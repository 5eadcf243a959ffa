#!/usr/bin/env bash
# Stroke cost per pixel of travel of every textured-tip and bitmap-tip pen at its smallest,
# middle and largest size, beside the raster brush with dabs of the same diameter, from one run
# of bench/tip_bench pinned to one core: five runs each, the median and the range, and the ratio
# of the medians. Usage: bench/tip_stroke_ratio.sh [BUILD] [CORE] [FILTER]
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
raster, tips = {}, {}
for r in runs:
    if r.get("run_type") == "aggregate":
        continue
    parts = r["name"].split("/")
    if parts[0] == "RasterStroke":
        raster.setdefault(int(parts[1]), []).append(r["s/px"] * 1e9)
    elif parts[0] == "TipStroke":
        tips.setdefault((parts[1], int(parts[2])), []).append(r["s/px"] * 1e9)
def cell(values):
    return "%.0f (%.0f-%.0f)" % (statistics.median(values), min(values), max(values))
print("%-8s %8s %22s %22s %7s" % ("pen", "diameter", "tip ns/px", "raster ns/px", "ratio"))
for (name, diameter), values in tips.items():
    other = raster.get(diameter)
    ratio = statistics.median(values) / statistics.median(other) if other else float("nan")
    print("%-8s %8d %22s %22s %7.2f" % (name, diameter, cell(values), cell(other) if other else "-", ratio))
print("ns/px: the time per pixel of travel, median (range) of five runs; ratio: the tip pen's median over the")
print("raster brush's at the same diameter")
PY
