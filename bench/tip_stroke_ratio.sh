#!/usr/bin/env bash
# Stroke cost per pixel of travel of every textured-tip and bitmap-tip pen at its smallest,
# middle and largest size, beside the raster brush with dabs of the same diameter, from one run
# of bench/tip_bench. Usage: bench/tip_stroke_ratio.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/bin/tip_bench" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOX_BENCHMARKS=ON >/dev/null
    cmake --build "$build" --target tip_bench mox_stock >/dev/null
fi
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$build/bin/tip_bench" --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
raster = {}
tips = []
for r in runs:
    parts = r["name"].split("/")
    if parts[0] == "RasterStroke":
        raster[int(parts[1])] = r["s/px"]
    elif parts[0] == "TipStroke":
        tips.append((parts[1], int(parts[2]), r["s/px"]))
print("%-8s %8s %14s %14s %8s" % ("pen", "diameter", "tip ns/px", "raster ns/px", "ratio"))
for name, diameter, cost in tips:
    other = raster.get(diameter)
    print("%-8s %8d %14.1f %14.1f %8.2f" % (name, diameter, cost * 1e9, other * 1e9 if other else float("nan"),
                                            cost / other if other else float("nan")))
print("ratio: the tip pen's time per pixel of travel over the raster brush's at the same diameter")
PY
