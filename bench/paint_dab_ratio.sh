#!/usr/bin/env bash
# Dab throughput of the raster brush engine beside a plain fill of the same pixels, from one run
# of bench/paint_bench: for each radius, dabs and megapixels a second with and without smudge
# sampling, and the ratio of the dab's time per pixel to the plain fill's (how far the engine's
# work stays above the memory limit). Usage: bench/paint_dab_ratio.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/bin/paint_bench" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMOX_BENCHMARKS=ON >/dev/null
    cmake --build "$build" --target paint_bench mox_stock >/dev/null
fi
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$build/bin/paint_bench" --benchmark_filter='BM_(Dab|PlainFill)' --benchmark_format=json --benchmark_out="$json" \
    --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
dab, fill = {}, {}
for r in runs:
    parts = r["name"].split("/")
    if parts[0] == "BM_Dab":
        dab[(int(parts[1]), int(parts[2]))] = r
    elif parts[0] == "BM_PlainFill":
        fill[int(parts[1])] = r
print("%6s %12s %10s %12s %10s %8s %8s" % ("radius", "dabs/s", "Mpix/s", "smudge d/s", "Mpix/s", "ratio", "smudge"))
for radius in sorted(fill):
    plain, smudge, f = dab[(radius, 0)], dab[(radius, 1)], fill[radius]
    print("%6d %12.0f %10.1f %12.0f %10.1f %8.1f %8.1f" % (
        radius, plain["dabs/s"], plain["Mpixels/s"], smudge["dabs/s"], smudge["Mpixels/s"],
        f["Mpixels/s"] / plain["Mpixels/s"], f["Mpixels/s"] / smudge["Mpixels/s"]))
print("ratio: plain fill megapixels a second over the dab's (1 would be the memory's speed)")
PY
