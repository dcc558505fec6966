#!/usr/bin/env python3
"""How long a relaunch takes to show the discover grid, for catalogues of several sizes.

For each size: the fake brand server serves a generated catalogue of that many classes; the
application signs in as the demo member and syncs them all; then it is ended and started again
on the same data folder, and the time from the start to a grid with tiles in the accessibility
tree is taken. Run under its own bus like the tour:

    dbus-run-session -- python3 -B grid_launch_time.py --app build/bin/pulsetide \\
        --server build/bin/brand-server --source . --output /tmp/out --classes 25 1000
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import tour
from atspi_driver import App, TourError


class CatalogueTour(tour.Tour):
    """The tour's display, server and application, the server with a generated catalogue."""

    def __init__(self, args, work, classes):
        self.classes = classes
        super().__init__(args, work)

    def _spawn(self, command, **kwargs):
        if command and command[0] == self.args.server:
            command = command + ["--classes", str(self.classes)]
        return super()._spawn(command, **kwargs)


def grid_list(app):
    """The grid (the one list of the discover screen) once it has tiles, else None."""
    frame = app.frame()
    stack = [frame] if frame is not None else []
    while stack:
        node = stack.pop()
        if node.getRoleName() == "list":
            return node if node.childCount > 0 else None
        stack.extend(tour._children(node))
    return None


def measure(args, classes):
    work = tempfile.mkdtemp(prefix="pulsetide-grid.")
    run = None
    try:
        run = CatalogueTour(args, work, classes)
        app = run.app
        app.press(app.find("push button", "Sign in"))
        app.type_into(app.find("text", "E-mail"), tour.DEMO_EMAIL)
        app.type_into(app.find("password text", "Password"), tour.DEMO_PASSWORD)
        app.press(app.find("push button", "Sign in"))
        app.wait_until(lambda: (grid_list(app) or 0) and grid_list(app).childCount >= classes,
                       "all %d classes in the grid" % classes, timeout=600)
        time.sleep(2)  # the syncs settle
        run.quit_app()

        started = time.monotonic()
        run.app_process = run._start_app()
        run.app = App(run.app_process.pid)
        App._wait(lambda: grid_list(run.app), 120, "the grid after the relaunch")
        shown = time.monotonic() - started
        run.screenshot("relaunch-%d" % classes)
        run.quit_app()
        return shown
    finally:
        if run:
            run.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = tour.arguments()
    parser.add_argument("--classes", type=int, nargs="+", default=[25, 1000])
    parser.add_argument("--repeat", type=int, default=1)
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    times = {}
    for _ in range(args.repeat):
        for classes in args.classes:
            times.setdefault(classes, []).append(measure(args, classes))
            print("%d classes: grid after %.2f s" % (classes, times[classes][-1]), flush=True)
    for classes, seen in times.items():
        print("%d classes: %s s" % (classes, ", ".join("%.2f" % t for t in seen)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
