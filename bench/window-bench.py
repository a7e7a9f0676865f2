#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""The archive window against `quillane-tool open` on one archive, side by side, in one run.

Times `quillane-tool open ARCHIVE` (the mirror written, the process gone), then starts the
window on the same archive with QUILLANE_TIMING set and times it from launch until its tree's
rows are first painted ("on screen"); prints both and their ratio (target: at most 1.2x).
Then it works the window as a user would, with xdotool: opens folders in the tree (Right
arrow), pages through it, types a search one keystroke at a time, widens the search again,
and pages, jumps and turns the wheel in the All Files list. Each action's "input to paint"
time comes from the window's own timing lines (src/app/window/ViewTiming); the script prints
the worst and the median per action (target: under 100 ms each).

With --edits it then edits: deletes the tree's first top-level folder (on d, 10,000 files)
with the Delete key, searches (the list catches up with the edit), undoes the delete, redoes
and undoes it again, and searches once more, waiting for each paint; these are printed
per key and not counted in the target.

By default the archive is d of bench/scale-bench.py (100,000 tiny files in deep folders),
made by nulib2 in the work folder the first time (that takes nulib2 over 20 minutes; pass
--archive to time another one, e.g. one `quillane-tool add` made).

Usage: bench/window-bench.py [--build DIR] [--work DIR] [--archive FILE] [--display :N]
       [--screenshot FILE] [--rounds N] [--edits]
(--rounds: how many times each of the two is timed, in turn; the medians are compared)
Needs: an X display (Xvfb :N -screen 0 1400x900x24), xdotool, a build with the window
(build/default by default). Not part of the tests.
"""
import argparse
import importlib.util
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def scale_bench():
    spec = importlib.util.spec_from_file_location("scale_bench", os.path.join(ROOT, "bench", "scale-bench.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def find(build, name):
    for place in (os.path.join(build, "bin", name), os.path.join(build, "tools", name, name),
                  os.path.join(build, "src", "app", name)):
        if os.path.exists(place):
            return os.path.abspath(place)
    sys.exit("window-bench: no %s in %s (build it first)" % (name, build))


class Window:
    """The window process and its timing lines."""

    def __init__(self, program, archive, scratch, display):
        self.log = os.path.join(scratch, "state", "Quillane", "messages.log")
        env = dict(os.environ, QUILLANE_TIMING="1", DISPLAY=display, TMPDIR=scratch,
                   XDG_STATE_HOME=os.path.join(scratch, "state"),
                   XDG_CONFIG_HOME=os.path.join(scratch, "config"),
                   XDG_CACHE_HOME=os.path.join(scratch, "cache"))
        self.display = display
        self.start = time.monotonic()
        self.process = subprocess.Popen([program, archive], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.seen = 0

    def lines(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for(self, pattern, timeout):
        """Seconds from launch until a log line matches pattern."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                sys.exit("window-bench: the window ended (%d)" % self.process.returncode)
            if any(re.search(pattern, line) for line in self.lines()):
                return time.monotonic() - self.start
            time.sleep(0.01)
        sys.exit("window-bench: no %r within %d s" % (pattern, timeout))

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=dict(os.environ, DISPLAY=self.display),
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def action(self, keys, settle=0.4, wait=0):
        """Input-to-paint times (ms) of the timing lines the keys caused, and (key, times).
        With wait, each key waits up to that many seconds for its first timing line, then
        settle seconds more."""
        times, detail = [], []
        for key in keys:
            before = len(self.lines())
            if key.startswith("mouse:"):
                x, y = key[6:].split(",")
                self.xdotool("mousemove", x, y, "click", "1")
            elif key.startswith("wheel"):
                self.xdotool("click", "5" if key == "wheel-down" else "4")
            elif key.startswith("type:"):
                self.xdotool("type", "--delay", "0", key[5:])
            else:
                self.xdotool("key", key)
            deadline = time.monotonic() + wait
            while time.monotonic() < deadline and not any(
                    "input to paint" in line for line in self.lines()[before:]):
                time.sleep(0.02)
            time.sleep(settle)
            these = []
            for line in self.lines()[before:]:
                m = re.search(r"timing: (\w+) input to paint ([0-9.]+) ms", line)
                if m:
                    these.append(float(m.group(2)))
            times += these
            detail.append((key, these))
        return times, detail

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGKILL)
        self.process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--work", default="/tmp/quillane-window-bench")
    parser.add_argument("--archive")
    parser.add_argument("--display", default=os.environ.get("DISPLAY", ""))
    parser.add_argument("--screenshot")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--edits", action="store_true",
                        help="also time a large delete, its Undo and Redo, and searches after them")
    args = parser.parse_args()
    if not args.display:
        sys.exit("window-bench: give --display (an Xvfb of your own)")
    for tool in ("xdotool", "nulib2"):
        if not shutil.which(tool):
            sys.exit("window-bench: %s is needed" % tool)
    tool, window_program = find(args.build, "quillane-tool"), find(args.build, "quillane")
    os.makedirs(args.work, exist_ok=True)
    archive = args.archive
    if not archive:
        archive = os.path.join(args.work, "d.shk")
        if not os.path.exists(archive):
            files = os.path.join(args.work, "files-d")
            bench = scale_bench()
            if not os.path.isdir(files):
                bench.generate("d", files)
            print("nulib2 -aer d (over 20 minutes) ...", file=sys.stderr)
            subprocess.run(["nulib2", "-aer", archive, "."], cwd=files, check=True,
                           stdout=subprocess.DEVNULL)
    archive = os.path.abspath(archive)
    scratch = os.path.join(args.work, "scratch")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    print("cores: %d; archive %s" % (os.cpu_count(), archive))

    # Both timed in turn, several times: under load single wall times swing widely.
    opens, shows = [], []
    window = None
    for round_ in range(args.rounds):
        start = time.monotonic()
        subprocess.run([tool, "open", archive], env=dict(os.environ, TMPDIR=scratch), check=True,
                       stdout=subprocess.DEVNULL)
        opens.append(time.monotonic() - start)
        shutil.rmtree(scratch)
        os.makedirs(scratch)
        window = Window(window_program, archive, scratch, args.display)
        shows.append(window.wait_for(r"timing: tree paint", 1800))
        print("round %d: quillane-tool open %.2fs, window on screen %.2fs (%.2fx)" % (
            round_ + 1, opens[-1], shows[-1], shows[-1] / opens[-1]))
        if round_ + 1 < args.rounds:
            window.stop()
            shutil.rmtree(scratch)
            os.makedirs(scratch)
    try:
        opened, shown = statistics.median(opens), statistics.median(shows)
        print("%-34s %8.2fs (median of %d)" % ("quillane-tool open", opened, len(opens)))
        print("%-34s %8.2fs (median of %d)" % ("window on screen (launch to rows)", shown,
                                               len(shows)))
        print("%-34s %8.2fx  target 1.20x  %s" % ("ratio", shown / opened,
                                                  "met" if shown / opened <= 1.2 else "NOT met"))
        # The list of every file is filled once the window is up; let that finish.
        window.wait_for(r"timing: list: reset", 300)
        time.sleep(1)
        # Positions in the window, which comes up at the top left of the screen: the first row
        # of the tree or the list, and the All Files tab.
        row, tab = ("mouse:60,146", "mouse:108,103")
        actions = [
            ("tree: open folders (Right)", [row, "Right", "Down", "Right", "Down", "Right",
                                            "Down", "Right", "Down", "Right"]),
            ("tree: Page Down / End / Home", ["Next", "Next", "End", "Home"]),
            ("tree: wheel", ["wheel-down"] * 4 + ["wheel-up"] * 2),
            ("search: keystrokes T, 0, 4", ["ctrl+f", "type:T", "type:0", "type:4"]),
            ("search: widen (BackSpace)", ["BackSpace", "BackSpace"]),
            ("list: Page Down / End / Home", [row, "Next", "Next", "End", "Home"]),
            ("list: wheel", ["wheel-down"] * 4 + ["wheel-up"] * 2),
            ("All Files, no search: keys", ["ctrl+f", "BackSpace", tab, row, "Next", "End",
                                            "Home"]),
            ("All Files, no search: wheel", ["wheel-down"] * 4 + ["wheel-up"] * 2),
        ]
        worst_all = 0.0
        for name, keys in actions:
            times, detail = window.action(keys)
            if not times:
                print("%-38s no timing lines (the keys did not reach a view)" % name)
                continue
            worst = max(times)
            worst_all = max(worst_all, worst)
            print("%-38s worst %7.1f ms  median %7.1f ms  (%d paints)  %s" % (
                name, worst, statistics.median(times), len(times),
                "met" if worst < 100 else "NOT met"))
            print("    " + ", ".join("%s %s" % (key, "/".join("%.0f" % t for t in these) or "-")
                                     for key, these in detail))
        print("%-38s worst %7.1f ms  target under 100 ms  %s" % (
            "every action", worst_all, "met" if worst_all < 100 else "NOT met"))
        if args.edits:
            # A search cleared again brings back the tree; a click there selects the first row
            # (Home and Left: the first top-level folder, closed).
            to_tree = ["ctrl+f", "type:x", "BackSpace", row, "Home", "Left"]
            window.action(to_tree)
            # (name, keys, seconds each key may take to its paint)
            edits = [
                ("delete the first folder (Delete)", ["Delete"], 60),
                ("search after it: T (list catches up)", ["ctrl+f", "type:T"], 5),
                ("back to the tree", ["BackSpace", row, "Home"], 2),
                ("Undo the delete", ["ctrl+z"], 60),
                ("Redo it", ["ctrl+shift+z"], 60),
                ("Undo it again", ["ctrl+z"], 60),
                ("search after Undo: T", ["ctrl+f", "type:T"], 5),
                ("search cleared", ["BackSpace"], 2),
            ]
            for name, keys, wait in edits:
                _, detail = window.action(keys, settle=0.5, wait=wait)
                print("%-38s %s" % (name, ", ".join(
                    "%s %s" % (key, "/".join("%.0f" % t for t in these) or "-")
                    for key, these in detail)))
        if args.screenshot:
            subprocess.run(["import", "-display", args.display, "-window", "root", args.screenshot],
                           check=False)
    finally:
        window.stop()
        if os.path.exists(window.log):
            shutil.copy(window.log, os.path.join(args.work, "window-timing.log"))
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
