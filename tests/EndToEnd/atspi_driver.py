"""Drives the application the way an assistive technology does: through the AT-SPI tree.

Controls are found by role and name, pressed with their accessible action and typed into with
the editable-text interface; nothing is clicked at a screen position. audit() holds every
visited screen to the rules of tests/Support/AccessibilityAudit.h.
"""

import re
import time
import unicodedata

import pyatspi
from gi.repository import GLib

# Roles of controls a member operates; a node with one of them (or focusable, or with an
# action that does something) must be a real control.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "text", "password text",
    "slider", "spin button", "combo box", "link", "menu item",
}
# Containers may take focus (a list does) without being named or having an action.
CONTAINER_ROLES = {"list", "page tab list", "tool bar", "frame", "dialog", "alert", "window"}
POSING_ROLES = {"filler", "panel", "unknown", "invalid"}
PASSIVE_ACTIONS = {"SetFocus", "Increase", "Decrease"}

_IDENTIFIER = re.compile(r"^[a-z][a-z0-9]*([A-Z][A-Za-z0-9]*)+$|^[A-Za-z0-9]+([._][A-Za-z0-9]+)+$")


class TourError(AssertionError):
    pass


def is_readable_name(name):
    """A letter or digit (not only icon-font glyphs or symbols), and no identifier."""
    name = (name or "").strip()
    has_words = any(unicodedata.category(c)[0] in "LN" for c in name)
    return has_words and not _IDENTIFIER.match(name)


def _actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def _showing(node):
    state = node.getState()
    return state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_VISIBLE)


def _children(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child


def describe(node):
    return "%s %r" % (node.getRoleName(), node.name)


class App:
    """The running application's accessible tree, found by its process id."""

    def __init__(self, pid, timeout=60, interval=0.2):
        self.pid = pid
        self.root = self._wait(self._find_application, timeout, "the application on the bus",
                               interval=interval)

    def _find_application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in _children(desktop):
            try:
                if app.get_process_id() == self.pid:
                    app.set_cache_mask(pyatspi.Atspi.Cache.NONE)
                    return app
            except Exception:  # an application that went away meanwhile
                continue
        return None

    @staticmethod
    def _wait(probe, timeout, what, explain=lambda: "", interval=0.2):
        """Polls probe every interval seconds until it answers something true; explain() tells
        what was there instead."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                found = probe()
            except Exception:  # the tree changed under the walk; look again
                found = None
            if found:
                return found
            if time.monotonic() > deadline:
                raise TourError("timed out waiting for %s\n%s" % (what, explain()))
            time.sleep(interval)

    def frame(self):
        self.root.clear_cache()
        for window in _children(self.root):
            if window.getRoleName() in ("frame", "window"):
                return window
        return None

    def shown_nodes(self):
        """Every shown node under the window, depth first."""
        frame = self.frame()
        if frame is None:
            return
        stack = [frame]
        while stack:
            node = stack.pop()
            if not _showing(node):
                continue
            yield node
            stack.extend(reversed(list(_children(node))))

    def find_all(self, role, name=None):
        return [n for n in self.shown_nodes()
                if n.getRoleName() == role and (name is None or n.name == name)]

    def find(self, role, name=None, timeout=30):
        what = "%s %r" % (role, name) if name is not None else role
        return self._wait(lambda: next(iter(self.find_all(role, name)), None), timeout, what,
                          self.dump)

    def wait_gone(self, role, name=None, timeout=30):
        what = "%s %r to go" % (role, name)
        self._wait(lambda: not self.find_all(role, name), timeout, what)

    def wait_until(self, probe, what, timeout=30):
        return self._wait(probe, timeout, what)

    def press(self, node):
        """Runs the node's press (or toggle) action, as a screen reader's activation does."""
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in ("Press", "Toggle"):
            if wanted in names:
                if not self._do_action(action, names.index(wanted)):
                    raise TourError("the action of %s failed" % describe(node))
                return
        raise TourError("%s has no press action (only %s)" % (describe(node), names))

    def act(self, node, wanted):
        """Runs the node's action of that name (a pager's "Next Page")."""
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if wanted not in names:
            raise TourError("%s has no action %r (only %s)" % (describe(node), wanted, names))
        if not self._do_action(action, names.index(wanted)):
            raise TourError("the action %r of %s failed" % (wanted, describe(node)))

    @staticmethod
    def _do_action(action, index):
        """The action's answer; an application still busy with the action when the bus stops
        waiting for its reply (a slow, instrumented build) has taken it, as a screen reader
        assumes: the steps' own waits see what it did."""
        try:
            return action.doAction(index)
        except GLib.GError as error:
            if "Did not receive a reply" not in str(error):
                raise
            return True

    def type_into(self, node, text):
        node.queryEditableText().setTextContents(text)

    def extents(self):
        frame = self.frame()
        if frame is None:
            return None
        box = frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (box.x, box.y, box.width, box.height)

    def audit(self):
        """Every shown control that can be activated: a role other than filler or panel, a
        readable name and an action. Answers the problems found."""
        problems = []
        for node in self.shown_nodes():
            role = node.getRoleName()
            actions = _actions(node)
            activating = any(a not in PASSIVE_ACTIONS for a in actions)
            focusable = node.getState().contains(pyatspi.STATE_FOCUSABLE)
            if not (activating or focusable or role in CONTROL_ROLES):
                continue
            if role in POSING_ROLES and not activating and node.childCount > 0:
                continue  # a scroll area takes focus to scroll what it holds
            if role in POSING_ROLES:
                problems.append("%s: a control posing as a container" % describe(node))
            elif role not in CONTAINER_ROLES:
                if not is_readable_name(node.name):
                    problems.append("%s: no readable name" % describe(node))
                if not actions:
                    problems.append("%s: no action" % describe(node))
        return problems

    def dump(self):
        lines = []
        try:
            frame = self.frame()
            stack = [(frame, 0)] if frame is not None else []
            while stack:
                node, depth = stack.pop()
                shown = "" if _showing(node) else " (hidden)"
                lines.append("  " * depth + describe(node) + " %s%s" % (_actions(node), shown))
                stack.extend((c, depth + 1) for c in reversed(list(_children(node))))
        except Exception as error:  # a dump is only an aid
            lines.append("(tree changed while dumping: %s)" % error)
        return "\n".join(lines)
