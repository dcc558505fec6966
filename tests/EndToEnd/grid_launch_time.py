#!/usr/bin/env python3
"""How long a relaunch takes to show the discover grid, for catalogues of several sizes.

For each size the fake brand server serves a generated catalogue of that many classes, and the
application signs in as the demo member and syncs them all. Then, in rounds that take the sizes
in turn (so that a busier moment of the machine falls on all of them alike), each application
is ended and started again on its data folder, and the time from the start to a grid showing a
tile in the accessibility tree is taken. Prints every relaunch, then the medians and the ratio
of each size's median to the first size's. Run through run-tour, for its bus and display:

    tests/EndToEnd/run-tour --script grid_launch_time.py --app build/bin/pulsetide \\
        --server build/bin/brand-server --source . --output /tmp/out --classes 25 1000
"""

import os
import shutil
import statistics
import sys
import tempfile
import time

import tour
from atspi_driver import App, TourError, _children, _showing

# How often the relaunch's accessibility tree is looked at: well under the times measured.
POLL_SECONDS = 0.05


class CatalogueTour(tour.Tour):
    """The tour's display, server and application, the server with a generated catalogue."""

    def __init__(self, args, work, classes):
        self.classes = classes
        super().__init__(args, work)

    def _spawn(self, command, **kwargs):
        if command and command[0] == self.args.server:
            command = command + ["--classes", str(self.classes)]
        return super()._spawn(command, **kwargs)


def grid(app):
    """The discover screen's grid (the window's list), or None before it is there."""
    frame = app.frame()
    stack = [frame] if frame is not None else []
    while stack:
        node = stack.pop()
        if node.getRoleName() == "list":
            return node
        stack.extend(_children(node))
    return None


def tile_shown(app):
    """Whether the grid shows a tile: its first child is on screen."""
    found = grid(app)
    first = found.getChildAtIndex(0) if found is not None and found.childCount > 0 else None
    return first is not None and _showing(first)


def signed_in_and_synced(args, classes):
    """A tour whose application has signed in and holds every class of the catalogue."""
    work = tempfile.mkdtemp(prefix="pulsetide-grid.")
    run = None
    try:
        run = CatalogueTour(args, work, classes)
        app = run.app
        app.press(app.find("push button", "Sign in"))
        # Until the push ends, the welcome screen's Sign in shows too, and comes first.
        app.wait_until(lambda: len(app.find_all("push button", "Sign in")) == 1,
                       "the sign-in form alone")
        app.type_into(app.find("text", "E-mail"), tour.DEMO_EMAIL)
        app.type_into(app.find("password text", "Password"), tour.DEMO_PASSWORD)
        app.press(app.find("push button", "Sign in"))
        app.wait_until(lambda: grid(app).childCount >= classes,
                       "all %d classes in the grid" % classes, timeout=600)
        time.sleep(2)  # the syncs settle
        return run
    except BaseException:
        if run:
            run.close()
        shutil.rmtree(work, ignore_errors=True)
        raise


def relaunch(run):
    """Seconds from starting the application again to its grid showing a tile."""
    run.quit_app()
    started = time.monotonic()
    run.app_process = run._start_app()
    try:
        run.app = App(run.app_process.pid, timeout=120, interval=POLL_SECONDS)
        App._wait(lambda: tile_shown(run.app), 120, "the grid after the relaunch",
                  interval=POLL_SECONDS)
    except TourError as error:
        code = run.app_process.poll()
        raise TourError("%s (the application %s)" % (
            error, "is still running" if code is None else "exited with %d" % code))
    return time.monotonic() - started


def main():
    parser = tour.arguments()
    parser.add_argument("--classes", type=int, nargs="+", default=[25, 1000])
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    runs = {}
    try:
        for classes in args.classes:
            runs[classes] = signed_in_and_synced(args, classes)
        times = {classes: [] for classes in args.classes}
        for _ in range(args.repeat):
            for classes, run in runs.items():
                times[classes].append(relaunch(run))
                print("%d classes: grid after %.2f s" % (classes, times[classes][-1]), flush=True)
        for classes, run in runs.items():
            run.screenshot("relaunch-%d" % classes)
        base = statistics.median(times[args.classes[0]])
        for classes, seen in times.items():
            median = statistics.median(seen)
            print("%d classes: median %.2f s (%s), %.2fx the %d classes' median"
                  % (classes, median, ", ".join("%.2f" % t for t in seen), median / base,
                     args.classes[0]), flush=True)
    finally:
        for run in runs.values():
            run.close()
            shutil.rmtree(run.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
