#!/usr/bin/env python3
"""The end-to-end tour: the real pulsetide binary against the fake brand server on a virtual
X display, driven only through its accessibility tree.

Run by run-tour (under its own session bus); each step leaves a screenshot in the output
folder and the accessibility audit of the screen it reached. To add a step, write a function
decorated with @step("what the member does") after the ones it follows.
"""

import argparse
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import traceback

import pyatspi
from gi.repository import Gio, GLib

from atspi_driver import App, TourError
from xwd_png import save_png

DEMO_EMAIL = "demo@pulsetide.test"
DEMO_PASSWORD = "pulsetide-demo"
RESET_LINK = "pulsetidedemo-debug://reset/demo-reset-token"
# A member whose subscription has run out: the class's downloads lead to the unlock screen.
LAPSED_EMAIL = "lapsed@pulsetide.test"
LAPSED_PASSWORD = "pulsetide-lapsed"
# A class whose playlist comes with it (its tracks sync) and that has several routines.
CLASS_NAME = "Stretch 31"
# Bytes a second the server sends media at: its tracks take a few seconds, so that the
# download's progress can be seen moving.
MEDIA_RATE = 8000
# A class whose playlist is open: the member picks its tracks from a list.
OPEN_CLASS_NAME = "Balance 5"
TIME = re.compile(r"^\d+:\d\d$")
# The mini player's button, as a screen reader names it.
MINI_PLAYER = "Open the player"
# The video player's time left, beside its scrubber.
REMAINING = re.compile(r"^-\d+:\d\d$")

STEPS = []


def step(title):
    def register(function):
        STEPS.append((title, function))
        return function
    return register


# --- The steps -----------------------------------------------------------------------------

@step("launch signed out: the welcome screen offers sign-in")
def welcome(tour):
    tour.app.find("push button", "Sign in")


@step("open the sign-in form")
def sign_in_form(tour):
    tour.app.press(tour.app.find("push button", "Sign in"))
    tour.app.find("text", "E-mail")
    tour.app.find("password text", "Password")


@step("ask for a password reset: the check-your-e-mail screen")
def request_reset(tour):
    tour.app.type_into(tour.app.find("text", "E-mail"), DEMO_EMAIL)
    tour.app.press(tour.app.find("push button", "Forgot your password?"))
    tour.app.find("label", "Check your e-mail")
    tour.app.find("push button", "Close")


@step("close it: back on the sign-in form, the e-mail kept")
def back_to_sign_in(tour):
    tour.app.press(tour.app.find("push button", "Close"))
    field = tour.app.find("text", "E-mail")
    tour.app.wait_until(lambda: field.queryText().getText(0, -1) == DEMO_EMAIL,
                        "the e-mail address to stay in its field")


@step("sign in with the demo member: the first screen of the program")
def sign_in(tour):
    tour.app.type_into(tour.app.find("password text", "Password"), DEMO_PASSWORD)
    tour.app.press(tour.app.find("push button", "Sign in"))
    tour.app.wait_gone("password text", "Password", timeout=45)
    tour.app.wait_gone("push button", "Sign in")


@step("open the reset link: the set-password screen")
def open_reset_link(tour):
    tour.hand_over(RESET_LINK)
    tour.app.find("password text", "Choose a new password")


@step("set a new password: the success alert")
def set_password(tour):
    tour.app.type_into(tour.app.find("password text", "Choose a new password"), DEMO_PASSWORD)
    tour.app.press(tour.app.find("push button", "Set password"))
    tour.app.find("alert", timeout=45)


@step("close the alert: back where the link found the member")
def close_alert(tour):
    alert = tour.app.find("alert")
    buttons = [n for n in tour.app.shown_nodes()
               if n.getRoleName() == "push button" and _inside(n, alert)]
    if not buttons:
        raise TourError("the alert has no button:\n" + tour.app.dump())
    tour.app.press(buttons[0])
    tour.app.wait_gone("alert")
    tour.app.wait_gone("password text", "Choose a new password")


@step("the discover grid shows the demo catalogue")
def discover(tour):
    wanted = {c["name"] for c in tour.catalogue()}
    tour.app.wait_until(lambda: wanted <= {n.name for n in tour.app.find_all("list item")},
                        "a tile for every class of the demo catalogue")


@step("open a class: its detail offers Sync")
def open_class(tour):
    tour.app.press(tour.app.find("list item", CLASS_NAME))
    tour.app.find("label", CLASS_NAME)
    tour.app.find("push button", "Sync")


@step("Sync downloads its tracks: the progress moves and the files appear")
def sync_tracks(tour):
    downloads = os.path.join(tour.home, "Documents", "Downloads")
    tour.app.press(tour.app.find("push button", "Sync"))
    bar = tour.app.find("progress bar")
    seen = set()

    def progressed():
        seen.add(round(bar.queryValue().currentValue, 3))
        return len([v for v in seen if 0 < v < 1]) >= 2
    tour.app.wait_until(progressed, "the progress to move (seen %s)" % sorted(seen))
    tour.screenshot(tour.step_name + "-progress")
    tour.app.find("push button", "Play", timeout=60)
    files = [name for name in _files_under(downloads) if os.path.getsize(name) > 0]
    if len(files) < len(tour.playlist_of(CLASS_NAME)["tracks"]):
        raise TourError("only %d track files under %s: %s" % (len(files), downloads, files))


@step("Play: the player shows the track and its time moves")
def play(tour):
    tracks = tour.playlist_of(CLASS_NAME)["tracks"]
    tour.app.press(tour.app.find("push button", "Play"))
    tour.app.find("label", "1. " + tracks[0]["title"])
    tour.app.find("slider", "Position in the track")
    tour.app.wait_until(lambda: any(TIME.match(n.name) and n.name != "0:00"
                                    for n in tour.app.find_all("label")),
                        "the track's time to move")


@step("next track: the player moves on to the playlist's second track")
def next_track(tour):
    tracks = tour.playlist_of(CLASS_NAME)["tracks"]
    tour.app.press(tour.app.find("push button", "Next track"))
    tour.app.find("label", "2. " + tracks[1]["title"])


# The demo's odd routines come with a guide: open the second, turn to the third.
@step("back on the class, open its second routine")
def open_routine(tour):
    tour.app.press(tour.app.find("push button", "Back"))
    row = tour.app.wait_until(lambda: next((n for n in tour.app.find_all("list item")
                                            if n.name.startswith("2, Round 2")), None),
                              "the class's second routine")
    tour.app.press(row)
    tour.app.find("label", "Round 2")
    tour.app.find("page tab list")


@step("swipe to the next routine with the pager's next-page action")
def next_routine(tour):
    tour.app.act(tour.app.find("page tab list"), "Next Page")
    tour.app.find("label", "Round 3")
    tour.app.wait_gone("label", "Round 2")


@step("swipe back with the pointer, across the guide row: the previous routine, no guide")
def swipe_back_across_guide(tour):
    row = tour.app.find("list item", "\u2139, About Round 3")
    tour.swipe_across(row, +1)
    tour.app.find("label", "Round 2")
    tour.app.wait_gone("label", "Round 3")
    if tour.app.find_all("label", "About Round 3"):
        raise TourError("the swipe opened the guide")


@step("swipe forward with the pointer, across an exercise row: the next routine")
def swipe_forward_across_exercise(tour):
    rows = [n for n in tour.app.find_all("list item") if "Round" not in (n.name or "")]
    if not rows:
        raise TourError("the routine page shows no exercise row:\n" + tour.app.dump())
    tour.swipe_across(rows[0], -1)
    tour.app.find("label", "Round 3")
    tour.app.wait_gone("label", "Round 2")


@step("open the routine's guide")
def open_guide(tour):
    tour.app.press(tour.app.find("list item", "\u2139, About Round 3"))
    tour.app.find("label", "About Round 3")
    tour.app.find("push button", "Play video")


@step("back to discover")
def back_to_discover(tour):
    # Guide, routine pager, class detail: one Back each.
    for _ in range(3):
        tour.app.press(tour.app.find("push button", "Back"))
        time.sleep(0.5)  # the pop's animation
    tour.app.find("push button", "Settings")
    tour.app.find("list item", CLASS_NAME)
    tour.app.wait_gone("push button", "Back")


@step("a class far down the grid, out of view, is found by its name and opens")
def open_far_class(tour):
    # The oldest release is the grid's last tile, well below what the window shows.
    far = min(tour.catalogue(), key=lambda c: (c["release_date"], c["id"]))["name"]
    tile = tour.app.find("list item", far)
    window = tour.app.extents()
    box = tile.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if box.y < window[1] + window[3]:
        raise TourError("%r is not out of view (at %d, the window ends at %d)"
                        % (far, box.y, window[1] + window[3]))
    tour.app.press(tile)
    tour.app.find("label", far)
    tour.screenshot(tour.step_name + "-detail")
    tour.app.press(tour.app.find("push button", "Back"))
    tour.app.find("push button", "Settings")
    tour.app.wait_gone("push button", "Back")


@step("open a class with an open playlist and sync it: its detail offers Playlist")
def open_playlist_class(tour):
    tour.app.press(tour.app.find("list item", OPEN_CLASS_NAME))
    tour.app.find("label", OPEN_CLASS_NAME)
    tour.app.press(tour.app.find("push button", "Sync"))
    tour.app.find("push button", "Playlist", timeout=60)


@step("Playlist: the open playlist's tracks to choose from")
def open_playlist(tour):
    tracks = tour.playlist_of(OPEN_CLASS_NAME)["tracks"]
    tour.app.press(tour.app.find("push button", "Playlist"))
    tour.app.wait_until(lambda: all(any(track["title"] in (n.name or "")
                                        for n in tour.app.find_all("list item"))
                                    for track in tracks),
                        "a row for every track of the playlist")
    tour.app.wait_gone("push button", "Playlist")


@step("back on the class, Watch: the video player plays the routines' videos")
def watch(tour):
    tour.app.press(tour.app.find("push button", "Back"))
    tour.app.press(tour.app.find("push button", "Watch"))
    tour.app.find("push button", "Done")
    tour.app.find("slider", "Position")
    # The first video arrives and plays: the time left of it counts down.
    seen = set()

    def counting_down():
        seen.update(n.name for n in tour.app.find_all("label") if REMAINING.match(n.name))
        return len(seen) >= 2
    tour.app.wait_until(counting_down, "the video's remaining time to count down")


@step("Done: back on the class, then back to discover")
def close_video(tour):
    tour.app.press(tour.app.find("push button", "Done"))
    tour.app.wait_gone("push button", "Done")
    tour.app.press(tour.app.find("push button", "Back"))
    tour.app.find("push button", "Settings")
    tour.app.wait_gone("push button", "Back")


@step("settings: the member's account, About and Sign Out")
def settings(tour):
    tour.app.press(tour.app.find("push button", "Settings"))
    tour.app.find("label", "Settings")
    tour.app.find("label", DEMO_EMAIL)
    tour.app.find("list item", "Sign Out")
    tour.app.wait_gone("list item", CLASS_NAME)


@step("about: the version, Privacy and Terms")
def about(tour):
    tour.app.press(tour.app.find("list item", "About"))
    tour.app.find("label", "About")
    tour.app.find("list item", "Privacy")
    tour.app.find("list item", "Terms")
    tour.app.wait_gone("list item", "Sign Out")


def _version_row(tour):
    return next((n for n in tour.app.find_all("list item") if n.name.startswith("Version")), None)


@step("version history")
def version_history(tour):
    tour.app.press(tour.app.wait_until(lambda: _version_row(tour), "the version row"))
    tour.app.wait_gone("list item", "Privacy")


@step("back on about, privacy")
def privacy(tour):
    tour.app.press(tour.app.find("push button", "Back"))
    tour.app.press(tour.app.find("list item", "Privacy"))
    tour.app.wait_gone("list item", "Terms")
    tour.app.find("label", "Privacy")


@step("back to discover, play the synced class again and leave the player: the mini player")
def music_on_discover(tour):
    # Privacy, about, settings: one Back each.
    for _ in range(3):
        tour.app.press(tour.app.find("push button", "Back"))
        time.sleep(0.5)  # the pop's animation
    tour.app.press(tour.app.find("list item", CLASS_NAME))
    tour.app.press(tour.app.find("push button", "Play"))
    tour.app.find("slider", "Position in the track")
    tour.app.press(tour.app.find("push button", "Back"))
    tour.app.find("push button", MINI_PLAYER)
    tour.app.press(tour.app.find("push button", "Back"))
    tour.app.find("push button", "Settings")
    tour.app.find("push button", MINI_PLAYER)
    tour.app.wait_until(lambda: tour.playback_status() == "Playing", "the music to play")


@step("settings while the music plays, sign out")
def sign_out(tour):
    tour.app.press(tour.app.find("push button", "Settings"))
    tour.app.press(tour.app.find("list item", "Sign Out"))
    tour.app.find("dialog", "Do you want to sign out?")
    # The class's tracks last seconds: it must still play when the member confirms.
    if tour.playback_status() != "Playing":
        raise TourError("the music no longer plays (%s)" % tour.playback_status())


@step("confirm: the welcome screen offers sign-in; the account keeps its e-mail, not its token")
def signed_out(tour):
    dialog = tour.app.find("dialog", "Do you want to sign out?")
    tour.app.press(next(n for n in tour.app.find_all("push button", "Sign Out")
                        if _inside(n, dialog)))
    tour.app.find("push button", "Sign in", timeout=45)
    tour.app.wait_gone("dialog")
    accounts = tour.app.wait_until(lambda: _signed_out_accounts(tour.home),
                                   "the account row to lose its token")
    if [row[0] for row in accounts] != [DEMO_EMAIL]:
        raise TourError("the account rows are %r" % accounts)
    # The music stopped with the sign-out, and the mini player did not come back over the
    # welcome screen (its refreshes come every tenth of a second: give it a few).
    tour.app.wait_until(lambda: tour.playback_status() == "Stopped", "the music to stop")
    time.sleep(1)
    tour.app.wait_gone("push button", MINI_PLAYER)


@step("sign in as a member whose subscription has lapsed")
def sign_in_lapsed(tour):
    welcome_button = tour.app.find("push button", "Sign in")
    tour.app.press(welcome_button)
    # The form's button has the same name: wait until the welcome screen's has gone.
    tour.app.wait_until(lambda: welcome_button not in tour.app.find_all("push button", "Sign in"),
                        "the welcome screen to give way to the form")
    tour.app.type_into(tour.app.find("text", "E-mail"), LAPSED_EMAIL)
    tour.app.type_into(tour.app.find("password text", "Password"), LAPSED_PASSWORD)
    tour.app.press(tour.app.find("push button", "Sign in"))
    tour.app.wait_gone("password text", "Password", timeout=45)
    tour.app.find("list item", CLASS_NAME)


@step("open a class and ask for its tracks: the unlock screen")
def unlock(tour):
    tour.app.press(tour.app.find("list item", CLASS_NAME))
    tour.app.find("label", CLASS_NAME)
    action = tour.app.wait_until(lambda: next(iter(tour.app.find_all("push button", "Sync") +
                                                   tour.app.find_all("push button", "Play")),
                                              None),
                                 "the class's Sync or Play")
    tour.app.press(action)
    tour.app.find("label", tour.unlock_title_of(CLASS_NAME))
    tour.app.wait_gone("label", CLASS_NAME)


@step("back from the unlock screen: the class again")
def leave_unlock(tour):
    tour.app.press(tour.app.find("push button", "Back"))
    tour.app.find("label", CLASS_NAME)
    tour.app.wait_gone("label", tour.unlock_title_of(CLASS_NAME))


def _signed_out_accounts(home):
    """The account rows (e-mail, token), once none holds a token."""
    path = os.path.join(home, "Documents", "pulsetide.sqlite3")
    with sqlite3.connect("file:%s?mode=ro" % path, uri=True) as db:
        rows = db.execute("SELECT account, encryptedAuthenticationToken FROM Account").fetchall()
    return rows if rows and all(token is None for _, token in rows) else None


def _files_under(folder):
    for root, _, names in os.walk(folder):
        for name in names:
            yield os.path.join(root, name)


def _inside(node, ancestor):
    while node is not None:
        if node == ancestor:
            return True
        node = node.parent
    return False


# --- The machinery -------------------------------------------------------------------------

class Tour:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.processes = []
        self.step_name = ""  # the screenshot name of the step under way
        self.home = os.path.join(work, "home")
        self.bundle = os.path.join(work, "bundle")
        self.fbdir = os.path.join(work, "fb")
        os.makedirs(self.fbdir)
        self.display = self._start_display()
        self.port = self._start_server()
        self._make_bundle()
        self.app_process = self._start_app()
        self.app = App(self.app_process.pid)

    def _spawn(self, command, **kwargs):
        process = subprocess.Popen(command, **kwargs)
        self.processes.append(process)
        return process

    def _start_display(self):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x960x24",
                     "-fbdir", self.fbdir, "-nolisten", "tcp"],
                    pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise TourError("Xvfb did not start")
        return ":" + number

    def _start_server(self):
        log = open(os.path.join(self.work, "server.log"), "w")
        self._spawn([self.args.server, "--port", "0",
                     "--fixtures", os.path.join(self.args.source, "tools/brand-server/fixtures"),
                     "--media", os.path.join(self.args.source, "tools/brand-server/media"),
                     "--media-rate", str(MEDIA_RATE)],
                    stdout=log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            with open(log.name) as f:
                found = re.search(r"^listening on 127\.0\.0\.1:(\d+)$", f.read(), re.M)
            if found:
                return int(found.group(1))
            time.sleep(0.1)
        raise TourError("the brand server did not start")

    def _make_bundle(self):
        shutil.copytree(os.path.join(self.args.source, "Resources"), self.bundle)
        endpoints = os.path.join(self.bundle, "endpoints.json")
        with open(endpoints) as f:
            text = f.read()
        text = re.sub(r'"host": *"127\.0\.0\.1:\d*"', '"host": "127.0.0.1:%d"' % self.port, text)
        with open(endpoints, "w") as f:
            f.write(text)

    def _app_environment(self, platform):
        env = dict(os.environ)
        env.update({"DISPLAY": self.display, "QT_QPA_PLATFORM": platform,
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "PULSETIDE_HOME": self.home,
                    "PT_AUDIO_SINK": "fakesink sync=true"})
        return env

    def _start_app(self):
        self.app_log = open(os.path.join(self.args.output, "pulsetide.log"), "w")
        return self._spawn([self.args.app, "--home", self.home, "--bundle", self.bundle],
                           env=self._app_environment("xcb"),
                           stdout=self.app_log, stderr=subprocess.STDOUT)

    def catalogue(self):
        """The classes of the demo catalogue, as the brand server serves them."""
        path = os.path.join(self.args.source, "tools/brand-server/fixtures/essentials.json")
        with open(path) as f:
            return json.load(f)["classes"]

    def playlist_of(self, class_name):
        """The playlist the brand server serves for the class of that name."""
        playlist = next(c["playlist"]["id"] for c in self.catalogue() if c["name"] == class_name)
        path = os.path.join(self.args.source, "tools/brand-server/fixtures/playlists.json")
        with open(path) as f:
            return next(p for p in json.load(f)["playlists"] if p["id"] == playlist)

    def unlock_title_of(self, class_name):
        """The heading of the unlock screen of the program the class belongs to."""
        program = next(c["program_id"] for c in self.catalogue() if c["name"] == class_name)
        path = os.path.join(self.args.source, "tools/brand-server/fixtures/programs.json")
        with open(path) as f:
            return next(p for p in json.load(f)["programs"]
                        if p["id"] == program)["unlock_content"]["title"]

    def hand_over(self, url):
        """Opens a link as the desktop does: a second instance passes it to the running one."""
        result = subprocess.run([self.args.app, "--home", self.home, "--bundle", self.bundle, url],
                                env=self._app_environment("offscreen"), timeout=30,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if result.returncode != 0:
            raise TourError("the second instance did not hand the link over:\n" +
                            result.stdout.decode(errors="replace"))

    def swipe_across(self, node, direction):
        """Drags the real pointer across the node, through the X server as a mouse does: from
        near one edge of the window to near the other (direction -1 to the left, +1 to the
        right), at the height of the node's middle."""
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        left, top, width, height = self.app.extents()
        y = box.y + box.height // 2
        start = left + (width * 4 // 5 if direction < 0 else width // 5)
        end = left + (width // 5 if direction < 0 else width * 4 // 5)
        moves = []
        for step in range(1, 9):
            moves += ["mousemove", str(start + (end - start) * step // 8), str(y), "sleep", "0.02"]
        subprocess.run(["xdotool", "mousemove", str(start), str(y), "mousedown", "1"] + moves +
                       ["mouseup", "1"],
                       env=dict(os.environ, DISPLAY=self.display), check=True, timeout=30)

    def playback_status(self):
        """What the player tells the desktop over MPRIS: Playing, Paused or Stopped."""
        reply = Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
            "org.mpris.MediaPlayer2.pulsetide", "/org/mpris/MediaPlayer2",
            "org.freedesktop.DBus.Properties", "Get",
            GLib.Variant("(ss)", ("org.mpris.MediaPlayer2.Player", "PlaybackStatus")),
            GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def screenshot(self, name):
        path = os.path.join(self.args.output, name + ".png")
        time.sleep(0.3)  # let the last frame reach the screen
        save_png(os.path.join(self.fbdir, "Xvfb_screen0"), path, self.app.extents())
        return path

    def quit_app(self):
        """Ends the application as the desktop does, through its normal termination."""
        self.app_process.send_signal(signal.SIGTERM)
        try:
            code = self.app_process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            raise TourError("the application did not terminate within 30 s")
        if code != 0:
            raise TourError("the application exited with %d" % code)

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def arguments():
    """The programs, the source tree and the output folder a run of the tour's machinery needs."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--output", required=True)
    return parser


def main():
    parser = arguments()
    parser.add_argument("--dump", action="store_true",
                        help="print the accessible tree after each step (for writing steps)")
    args = parser.parse_args()
    shutil.rmtree(args.output, ignore_errors=True)
    os.makedirs(args.output)

    work = tempfile.mkdtemp(prefix="pulsetide-tour.")
    tour = None
    failures = []
    started = time.monotonic()
    try:
        tour = Tour(args, work)
        for number, (title, function) in enumerate(STEPS, start=1):
            name = "%02d-%s" % (number, function.__name__.replace("_", "-"))
            tour.step_name = name
            try:
                function(tour)
            finally:
                shot = tour.screenshot(name)
            problems = tour.app.audit()
            print("step %d: %s -> %s" % (number, title, os.path.basename(shot)), flush=True)
            if args.dump:
                print(tour.app.dump(), flush=True)
            for problem in problems:
                print("  accessibility: " + problem, flush=True)
            if problems:
                failures.append("%s: %d accessibility problems" % (title, len(problems)))
        tour.quit_app()
    except Exception as error:
        traceback.print_exc()
        failures.append("%s: %s" % (type(error).__name__, error))
    finally:
        if tour:
            tour.close()
        shutil.rmtree(work, ignore_errors=True)
    print("tour took %.1f s; screenshots in %s" % (time.monotonic() - started, args.output))
    if failures:
        print("FAILED:\n  " + "\n  ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
