#!/usr/bin/env bash
# Start-up and resident memory of the program in a real window under Xvfb (1920 x 1080 x 24),
# beside a minimal GTK 3 window (python's GObject bindings, when installed). Each run starts the
# release moxmain of BUILD with a fresh home, settings and data folder, the tests' programs
# first on PATH, and its developer's record on (MOX_DEVELOPER_LOG): the record's lines are
# timed as they appear. Five runs after one that warms the file cache, median and range:
#  - start-up: from starting the program to the display's first frame of the main window
#    ("frame main"), without the time start-up only waited for the splash's least time on the
#    screen (from "splash wait" to "splash done"); also the whole time and the processor time
#    the program (with the children it waited for) used until that frame;
#  - resident memory (VmRSS) with the empty 800 x 600 document, once the program is idle (its
#    processor time stands still for half a second).
# Usage: bench/startup_memory.sh [BUILD]   (BUILD holds bin/, lib/ and share/mox/ of a release build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
if [ ! -x "$build/bin/moxmain" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" --target moxmain mox_stock >/dev/null
fi
PATH="$PWD/tests/support/bin:$PATH" exec xvfb-run -a -s '-screen 0 1920x1080x24' python3 - "$build" <<'PY'
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1]
moxmain = f"{build}/bin/moxmain"
tick = os.sysconf("SC_CLK_TCK")


def processor_seconds(pid):
    # User and system time of the process and of the children it waited for.
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return sum(int(x) for x in fields[11:15]) / tick


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def wait_idle(pid, limit=20.0):
    end = time.monotonic() + limit
    last = processor_seconds(pid)
    while time.monotonic() < end:
        time.sleep(0.5)
        now = processor_seconds(pid)
        if now == last:
            return
        last = now


def fresh_world(home):
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CONFIG_HOME=f"{home}/config",
               XDG_RUNTIME_DIR=f"{home}/run", MOX_DEVELOPER_LOG="1")
    os.makedirs(f"{home}/run", mode=0o700)
    return env


def run_ours():
    home = tempfile.mkdtemp(prefix="mox-startup-")
    try:
        env = fresh_world(home)
        log = f"{home}/data/mox/TEMP/developer.log"
        seen = {}
        start = time.monotonic()
        program = subprocess.Popen([moxmain], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cpu = None
        while "frame" not in seen and time.monotonic() - start < 60 and program.poll() is None:
            try:
                with open(log) as f:
                    for line in f:
                        words = line.split()
                        key = "frame" if words[:2] == ["frame", "main"] else " ".join(words[:2])
                        if key not in seen:
                            seen[key] = time.monotonic() - start
                            if key == "frame":
                                cpu = processor_seconds(program.pid)
            except FileNotFoundError:
                pass
            time.sleep(0.001)
        if "frame" not in seen:
            raise SystemExit("moxmain showed no main window within 60 s")
        held = seen.get("splash done", 0) - seen.get("splash wait", 0)
        wait_idle(program.pid)
        rss = resident_mb(program.pid)
        subprocess.run([moxmain, "-close"], env=env, check=False)
        try:
            program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
        return seen["frame"] - held, seen["frame"], cpu, rss
    finally:
        shutil.rmtree(home, ignore_errors=True)


PEER = r'''
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk, GLib
w = Gtk.Window()
w.set_default_size(1920, 1080)
def painted(clock):
    print("frame", flush=True)
w.connect("realize", lambda *_: w.get_frame_clock().connect("after-paint", painted))
w.connect("destroy", Gtk.main_quit)
w.show_all()
GLib.timeout_add(int(sys.argv[1]), Gtk.main_quit)
Gtk.main()
'''


def peer_python():
    for python in ("/usr/bin/python3", shutil.which("python3")):
        if python and subprocess.run([python, "-c", "import gi; gi.require_version('Gtk', '3.0')"],
                                     capture_output=True).returncode == 0:
            return python
    return None


def run_peer(python):
    home = tempfile.mkdtemp(prefix="gtk-startup-")
    try:
        env = fresh_world(home)
        start = time.monotonic()
        peer = subprocess.Popen([python, "-c", PEER, "30000"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        peer.stdout.readline()
        shown = time.monotonic() - start
        cpu = processor_seconds(peer.pid)
        wait_idle(peer.pid, 3.0)
        rss = resident_mb(peer.pid)
        peer.terminate()
        peer.wait()
        return shown, shown, cpu, rss
    finally:
        shutil.rmtree(home, ignore_errors=True)


def shown(xs, unit=""):
    return f"{statistics.median(xs):7.3f}{unit} ({min(xs):.3f}-{max(xs):.3f})"


def five(run, *args):
    run(*args)
    results = [run(*args) for _ in range(5)]
    return [list(column) for column in zip(*results)]


ours = five(run_ours)
python = peer_python()
theirs = five(run_peer, python) if python else None
rows = [("start-up to the main window's first frame, without the splash's hold (s)", 0),
        ("  the whole time to that frame, the splash's hold included (s)", 1),
        ("  processor time until that frame (s)", 2),
        ("resident memory, idle with the empty 800x600 document (MB)", 3)]
print("Xvfb 1920x1080x24; median (range) of 5 runs; peer: a minimal GTK 3 window of python's GObject bindings")
print(f"{'work':74} {'ours':>24} {'peer':>24} {'ratio':>6}")
for name, column in rows:
    a = ours[column]
    if theirs and column != 1:
        b = theirs[column]
        print(f"{name:74} {shown(a):>24} {shown(b):>24} {statistics.median(a) / statistics.median(b):6.2f}")
    else:
        print(f"{name:74} {shown(a):>24}")
PY
