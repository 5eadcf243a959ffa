#!/usr/bin/env python3
"""Plays seeded random input into the program's real window, then checks that it still obeys.

A developer's script, not part of the suite (it runs for several minutes). It starts its own
X server (the tests' xvfb-run) with a window manager (openbox) and a second window to move the
focus to, starts moxmain on a white 400 x 300 picture in a world of its own, and plays EVENTS
random events into it with xdotool: keys with and without Shift, Ctrl or Alt, the focus moved
away and back (by the window manager's Alt+Tab and by activating the other window), clicks and
quick double presses and drags on the picture, and the file chooser opened with Ctrl+O and
cancelled (Ctrl+S on the imported picture, Escape). While the button is held on the picture it
also presses keys (the brackets, Ctrl+Z, Ctrl+R) and opens boxes (Ctrl+M, Ctrl+Q), lets the
button go in the box and closes it with Escape; and it switches the keyboard between the us and
de layouts (setxkbmap), typing AltGr characters under de and tapping its dead keys (^ and ´, sent
by their hardware codes through the build's shell_raw_keys, since xdotool names keys by what they
type), after which the next keys compose or go on as shortcuts. Shortcuts that end the session or
leave the program's window for good (quit, print, help, New, Open, and Save outside the chooser
event, the menus' Alt letters, the strip's window buttons) are not played.

Then, with every key let go, the foreground set to black and the background to white through
the swatches' colour box (Alt with a click picks a colour, white from the white picture as often
as not), the pen's texture chooser back on the plain colour (Home; Page Up, Page Down and End step it),
the view fitted again by the strip's reset button (Alt+F13 and Alt+F14 turn it), and the layer
filled white again (Ctrl+D, Ctrl+Del), on the us layout, it checks that moves without a button
paint nothing, that a plain drag paints, and that a plain x
and a plain z after it leave the stroke (they would cut it or undo it if Ctrl were still
believed held).

    tests/shell/random_input.py [--build BUILD] [--seed N] [--events N] [--shots N] [--trace]

--shots N keeps a screenshot every N events and --trace the events played (events.txt), in the
world's folder, to find the event after which something went wrong.

Prints a summary and "result: pass" or "result: fail (...)"; the exit status is 0 on a pass.
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))

# The picture is 400 x 300 in the middle of a 1920 x 1080 screen.
PICTURE = (760, 390, 1160, 690)
PLAIN_KEYS = [chr(c) for c in range(ord('a'), ord('z') + 1)] + [str(d) for d in range(10)] + [
    "bracketleft", "bracketright", "Left", "Right", "Up", "Down", "Prior", "Next", "Home", "End", "space",
    "Escape", "Return", "Delete", "BackSpace", "Tab", "minus", "equal", "comma", "period", "slash",
    "semicolon", "apostrophe", "Shift_L", "Control_L", "Alt_L"]
CTRL_KEYS = ["z", "y", "x", "c", "v", "a", "i", "d", "r", "Delete", "Left", "Right", "Up", "Down"]
ALT_KEYS = ["bracketleft", "bracketright", "Delete", "F13", "F14"]
SHIFT_KEYS = ["v", "bracketleft", "bracketright", "a", "Left"]
# Keys pressed while the button is held: some work mid-stroke, some open a box.
HELD_KEYS = ["bracketleft", "bracketright", "ctrl+z", "ctrl+r"]
BOX_KEYS = ["ctrl+m", "ctrl+q"]
# AltGr characters of the de layout (@ € [ ] { } \ ~).
ALTGR_KEYS = ["q", "e", "8", "9", "7", "0", "ssharp", "plus"]
# The dead keys of the de layout by their hardware codes: ^ (at the US grave's place) and ´ (at
# the US equal's place, the ] of the keyboard model).
DEAD_KEYS = ["49", "21"]


def run(*words, check=False):
    return subprocess.run(list(words), capture_output=True, text=True, check=check)


def xdo(*words):
    return run("xdotool", *words)


class session:
    def __init__(self, build, folder):
        self.build = build
        self.folder = folder
        self.record = os.path.join(folder, "data/mox/TEMP/developer.log")
        self.env = dict(os.environ, HOME=folder, XDG_DATA_HOME=os.path.join(folder, "data"),
                        XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_RUNTIME_DIR=os.path.join(folder, "run"),
                        MOX_DEVELOPER_LOG="1", SANE_CONFIG_DIR=os.path.join(SOURCE, "tests/support/sane/none"))
        os.makedirs(os.path.join(folder, "run"), mode=0o700, exist_ok=True)
        self.moxmain = os.path.join(build, "bin/moxmain")
        self.raw_keys = os.path.join(build, "bin/shell_raw_keys")

    def start(self):
        config = os.path.join(self.folder, "openbox.xml")
        with open(config, "w") as f:
            f.write('<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc">\n'
                    ' <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n'
                    ' <keyboard><keybind key="A-Tab"><action name="NextWindow"><dialog>no</dialog><finalactions>'
                    '<action name="Focus"/><action name="Raise"/></finalactions></action></keybind></keyboard>\n'
                    ' <mouse><context name="Client"><mousebind button="Left" action="Press"><action name="Focus"/>'
                    '<action name="Raise"/></mousebind></context></mouse>\n</openbox_config>\n')
        self.wm = subprocess.Popen(["openbox", "--sm-disable", "--config-file", config], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: "window id" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout, 30)
        self.other = subprocess.Popen(["xmessage", "-geometry", "300x80+40+900", "the other window"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        picture = os.path.join(self.folder, "white.png")
        run("convert", "-size", "400x300", "xc:white", "-type", "TrueColor", "PNG24:" + picture, check=True)
        self.program = subprocess.Popen([self.moxmain, picture], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(self.folder, "stderr.txt"), "w"))
        wait_for(lambda: self.windows() >= 1 and "document " in self.log(), 120)
        self.win = self.window_ids()[-1]
        self.other_win = wait_for(lambda: (xdo("search", "--onlyvisible", "--class", "Xmessage").stdout.split()
                                           or [None])[0], 30)
        if not self.other_win:
            raise SystemExit("the other window did not show")
        wait_for(lambda: pixel(960, 540) == "FFFFFF", 60)
        time.sleep(2)

    def window_ids(self):
        return xdo("search", "--onlyvisible", "--pid", str(self.program.pid)).stdout.split()

    def windows(self):
        return len(self.window_ids())

    def log(self):
        try:
            with open(self.record) as f:
                return f.read()
        except OSError:
            return ""

    def running(self):
        return self.program.poll() is None

    def close(self):
        if self.running():
            run(self.moxmain, "-close")
            try:
                self.program.wait(30)
            except subprocess.TimeoutExpired:
                self.program.kill()
        for p in (self.other, self.wm):
            p.terminate()
            p.wait()


def wait_for(condition, seconds):
    end = time.time() + seconds
    while time.time() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    return None


def pixel(x, y):
    shot = subprocess.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "png:-"], capture_output=True).stdout
    out = subprocess.run(["convert", "-", "-alpha", "off", "-format", "%[hex:p{0,0}]", "info:"], input=shot,
                         capture_output=True)
    return out.stdout.decode().strip()


def dark_pixels(x0, y0, x1, y1):
    """The number of dark pixels of the screen in the rectangle."""
    shot = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (x1 - x0, y1 - y0, x0, y0), "png:-"],
                          capture_output=True).stdout
    out = subprocess.run(["convert", "-", "-colorspace", "gray", "-threshold", "50%", "-negate", "-format",
                          "%[fx:mean*w*h]", "info:"], input=shot, capture_output=True)
    return int(round(float(out.stdout.decode().strip() or "0")))


# The foreground and background swatches of the board, and the tool strip's button that fits
# the view.
FORE_SWATCH = (218, 1005)
BACK_SWATCH = (252, 1038)
VIEW_RESET = (872, 15)


def set_colour(swatch, value):
    """Opens the colour box of a swatch and types the value for red, green and blue (the box
    opens with the red value selected, Tab selects the next) and Return."""
    xdo("mousemove", str(swatch[0]), str(swatch[1]), "click", "1")
    time.sleep(1)
    xdo("type", "--delay", "50", value)
    for _ in range(2):
        xdo("key", "Tab")
        xdo("type", "--delay", "50", value)
    time.sleep(0.3)
    xdo("key", "Return")
    time.sleep(0.5)


def random_point(rng):
    return rng.randint(PICTURE[0] + 5, PICTURE[2] - 5), rng.randint(PICTURE[1] + 5, PICTURE[3] - 5)


def play(s, rng, count, shots=0, trace=None):
    """Plays count events; returns the kinds played with their counts. With shots, keeps a
    screenshot every that many events; with trace, writes each event's xdotool words there."""
    played = {}
    batch = []
    layout = "us"

    def flush():
        if batch:
            xdo(*batch)
            batch.clear()

    for n in range(count):
        kind = rng.choices(["plain", "ctrl", "alt", "shift", "click", "double", "drag", "focus", "alt-tab", "chooser",
                            "held-key", "held-box", "layout", "altgr", "dead"],
                           weights=[40, 12, 8, 5, 12, 8, 10, 2, 2, 1, 4, 2, 1, 3, 3])[0]
        if kind in ("altgr", "dead") and layout != "de":
            kind = "plain"
        played[kind] = played.get(kind, 0) + 1
        start = len(batch)
        if kind == "plain":
            batch += ["key", rng.choice(PLAIN_KEYS)]
        elif kind in ("ctrl", "alt", "shift"):
            keys = {"ctrl": CTRL_KEYS, "alt": ALT_KEYS, "shift": SHIFT_KEYS}[kind]
            batch += ["key", kind + "+" + rng.choice(keys)]
        elif kind == "click":
            x, y = random_point(rng)
            batch += ["mousemove", str(x), str(y), "click", "1"]
        elif kind == "double":
            x, y = random_point(rng)
            batch += ["mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1"]
        elif kind == "altgr":
            batch += ["key", "ISO_Level3_Shift+" + rng.choice(ALTGR_KEYS)]
        elif kind == "dead":
            flush()
            run(s.raw_keys, rng.choice(DEAD_KEYS))
        elif kind == "held-key":
            x, y = random_point(rng)
            batch += ["mousemove", str(x), str(y), "mousedown", "1"]
            x, y = random_point(rng)
            batch += ["sleep", "0.02", "mousemove", str(x), str(y), "key", rng.choice(HELD_KEYS)]
            x, y = random_point(rng)
            batch += ["sleep", "0.02", "mousemove", str(x), str(y), "mouseup", "1"]
        elif kind == "drag":
            x, y = random_point(rng)
            batch += ["mousemove", str(x), str(y), "mousedown", "1"]
            for _ in range(rng.randint(1, 5)):
                x, y = random_point(rng)
                batch += ["sleep", "0.02", "mousemove", str(x), str(y)]
            batch += ["mouseup", "1"]
        else:
            flush()
            if kind == "focus":
                xdo("windowactivate", "--sync", s.other_win)
                time.sleep(0.2)
                xdo("windowactivate", "--sync", s.win)
            elif kind == "alt-tab":
                for _ in range(2):
                    xdo("keydown", "alt")
                    time.sleep(0.1)
                    xdo("key", "Tab")
                    time.sleep(0.1)
                    xdo("keyup", "alt")
                    time.sleep(0.3)
            elif kind == "held-box":
                # The button let go in the box, Escape, then moves without a button.
                x, y = random_point(rng)
                xdo("mousemove", str(x), str(y), "mousedown", "1")
                x, y = random_point(rng)
                xdo("mousemove", str(x), str(y), "key", rng.choice(BOX_KEYS))
                time.sleep(0.3)
                xdo("mouseup", "1", "sleep", "0.1", "key", "Escape")
                for _ in range(rng.randint(1, 3)):
                    x, y = random_point(rng)
                    xdo("mousemove", str(x), str(y))
            elif kind == "layout":
                layout = "de" if layout == "us" else "us"
                run("setxkbmap", layout)
            elif kind == "chooser":
                # The picture came from a PNG: saving it asks where, in the file chooser (while
                # there are changes to save).
                before = s.windows()
                xdo("key", "ctrl+s")
                if wait_for(lambda: s.windows() > before, 5):
                    played["chooser shown"] = played.get("chooser shown", 0) + 1
                    time.sleep(0.5)
                    xdo("key", "Escape")
                    wait_for(lambda: s.windows() <= before, 20)
            time.sleep(0.2)
        if trace:
            trace.write("%d %s %s\n" % (n + 1, kind, " ".join(batch[start:])))
        batch += ["sleep", "0.01"]
        if len(batch) > 60:
            flush()
        if shots and (n + 1) % shots == 0:
            flush()
            time.sleep(0.5)
            run("import", "-window", "root", os.path.join(s.folder, "shot_%05d.png" % (n + 1)))
        if n % 500 == 499:
            flush()
            if not s.running():
                return played, n + 1
            # A dialog the keys opened stays until Escape; let the program catch up.
            time.sleep(0.3)
    flush()
    run("setxkbmap", "us")
    return played, count


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--seed", type=int, default=37)
    parser.add_argument("--events", type=int, default=10000)
    parser.add_argument("--shots", type=int, default=0, help="keep a screenshot every N events")
    parser.add_argument("--trace", action="store_true", help="write the events played to events.txt")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        xvfb = os.path.join(SOURCE, "tests/support/bin/xvfb-run")
        os.execv(xvfb, [xvfb, "-a", "-s", "-screen 0 1920x1080x24", sys.executable] + sys.argv)
    folder = tempfile.mkdtemp(prefix="mox-random-input-")
    s = session(os.path.abspath(args.build), folder)
    s.start()
    rng = random.Random(args.seed)
    started = time.time()
    trace = open(os.path.join(folder, "events.txt"), "w") if args.trace else None
    played, done = play(s, rng, args.events, args.shots, trace)
    if trace:
        trace.close()
    seconds = time.time() - started
    failures = []
    if not s.running():
        failures.append("the program ended during the events (exit %s)" % s.program.poll())
    else:
        # Every key let go; dialogs, menus and a floating paste closed; the window focused; the
        # layer white again without a selection.
        xdo("keyup", "shift", "ctrl", "alt", "ISO_Level3_Shift")
        xdo("windowactivate", "--sync", s.win)
        for _ in range(4):
            xdo("key", "Escape")
            time.sleep(0.5)
        # Alt with a click picks the colour under the pointer, and the random events pick white
        # from the white picture now and then, so the colours are set as a painter would: the
        # swatch clicked, the values typed into the colour box.
        set_colour(FORE_SWATCH, "0")
        set_colour(BACK_SWATCH, "255")
        # Page Up, Page Down and End step the pen page's texture chooser, and a texture's light
        # colours are not the foreground's: Home chooses the plain colour again.
        xdo("key", "Home")
        time.sleep(0.5)
        # Alt+F13 and Alt+F14 turn the view: the strip's reset button fits the picture to the
        # window again, unturned.
        xdo("mousemove", str(VIEW_RESET[0]), str(VIEW_RESET[1]), "click", "1")
        time.sleep(1)
        run("import", "-window", "root", os.path.join(folder, "colours_set.png"))
        xdo("mousemove", "960", "1050")
        xdo("key", "ctrl+d")
        time.sleep(0.3)
        xdo("key", "ctrl+Delete")
        time.sleep(2)
        before_moves = dark_pixels(*PICTURE)
        # Moves without a button across the picture, ending off it.
        for point in ((800, 420), (900, 480), (1000, 540), (1100, 650), (960, 1050)):
            xdo("mousemove", str(point[0]), str(point[1]))
            time.sleep(0.05)
        time.sleep(2)
        before = dark_pixels(*PICTURE)
        run("import", "-window", "root", os.path.join(folder, "before_drag.png"))
        if before > before_moves + 20:
            failures.append("moves without a button painted (%d dark pixels before, %d after)" % (before_moves, before))
        xdo("mousemove", "820", "450", "mousedown", "1", "sleep", "0.05", "mousemove", "900", "500", "sleep", "0.05",
            "mousemove", "1000", "560", "sleep", "0.05", "mousemove", "1100", "630", "sleep", "0.05", "mouseup", "1")
        # The pointer leaves the picture, so that the image cursor is not counted as ink.
        xdo("mousemove", "960", "1050")
        time.sleep(2)
        painted = dark_pixels(*PICTURE)
        run("import", "-window", "root", os.path.join(folder, "after_drag.png"))
        if painted <= before + 50:
            failures.append("a plain drag painted nothing (%d dark pixels before, %d after)" % (before, painted))
        keys_before = s.log().count("key 88\n")
        xdo("key", "x", "sleep", "0.5", "key", "z")
        wait_for(lambda: s.log().count("key 88\n") > keys_before, 10)
        time.sleep(2)
        after_letters = dark_pixels(*PICTURE)
        run("import", "-window", "root", os.path.join(folder, "after_letters.png"))
        if after_letters < painted - 20:
            failures.append("a plain x or z took the stroke away (%d dark pixels, %d before)" % (after_letters, painted))
        if s.log().count("key 88\n") <= keys_before:
            failures.append("the plain x never arrived")
        print("dark pixels: %d before the plain moves, %d after them, %d after the drag, %d after x and z" %
              (before_moves, before, painted, after_letters))
    s.close()
    print("seed %d, %d events in %.0f s: %s" % (args.seed, done, seconds,
                                               ", ".join("%s %d" % (k, v) for k, v in sorted(played.items()))))
    print("keys received: %d" % s.log().count("\nkey "))
    print("world kept in " + folder)
    print("result: " + ("pass" if not failures else "fail (" + "; ".join(failures) + ")"))
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
