# Timing for the side-by-side scripts, which run from the repository root and import this with
# bench/ on their path: whole commands (or calls) as the median of several runs, after one run
# that warms the file cache.
import statistics
import subprocess
import time


def run(cmd):
    subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def timed_call(f, repeat=5):
    f()
    samples = []
    for _ in range(repeat):
        t = time.perf_counter(); f(); samples.append(time.perf_counter() - t)
    return statistics.median(samples)


def timed(cmd, repeat=5):
    return timed_call(lambda: run(cmd), repeat)
