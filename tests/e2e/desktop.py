"""What the end-to-end tests need to use the program as a person at a desktop would.

The program is driven only through the screen: the pointer and the keyboard of the X server
(xdotool), at the places the windows' layouts give for their controls. What the user sees is
read back three ways: screenshots (ImageMagick), the texts and states the program offers to
assistive technology (AT-SPI, the desktop's accessibility interface), and the window manager's
view of each window (title, place, size). Every wait here is bounded.

Positions in the layouts are twips: 15 twips are one pixel at 96 dots per inch. On a desktop
scaled to 200 % (VR_E2E_SCALE=2) each of those pixels is two by two pixels of the screen.
"""

import os
import re
import struct
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

TWIPS_PER_PIXEL = 15
# Screen pixels per pixel of the layouts: the desktop's scale, as Qt applies it (whole pixels of
# the layout first, then scaled).
SCALE = int(os.environ.get("VR_E2E_SCALE", "1"))


class Failure(AssertionError):
    """A check of what the user sees failed."""


def px(twips):
    return SCALE * round(twips / TWIPS_PER_PIXEL)


def centre(left, top, width, height):
    """The pixel at the middle of a control given in twips, relative to its window."""
    return round(SCALE * (left + width / 2) / TWIPS_PER_PIXEL), round(SCALE * (top + height / 2) / TWIPS_PER_PIXEL)


def wait_until(what, condition, timeout=10.0, interval=0.05):
    """Polls `condition` until it gives something true, which it returns; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except (Failure, gi.repository.GLib.Error, subprocess.SubprocessError) as error:
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise Failure(f"waited {timeout:g} s for {what}{detail}")
        time.sleep(interval)


# --- the X server: windows, pointer, keyboard, screen ---------------------------------------

def xdotool(*args, timeout=10.0):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True,
                            timeout=timeout)
    if result.returncode != 0 and args[0] != "search":
        raise Failure(f"xdotool {' '.join(map(str, args))}: {result.stderr.strip()}")
    return result.stdout


def find_windows(title_regex, pid=None):
    """Ids of the visible windows whose title matches (anchored), of one process if given."""
    args = ["search", "--onlyvisible", "--name", title_regex]
    if pid is not None:
        args[1:1] = ["--all", "--pid", pid]  # every condition, not any
    return [int(line) for line in xdotool(*args).split()]


def wait_window(title, pid=None, timeout=10.0):
    """The one visible window titled exactly `title`."""
    regex = "^" + re.escape(title) + "$"
    ids = wait_until(f'the window "{title}"', lambda: find_windows(regex, pid), timeout)
    return ids[0]


def wait_window_gone(window_id, timeout=10.0):
    def gone():
        result = subprocess.run(["xdotool", "getwindowname", str(window_id)],
                                capture_output=True, timeout=5)
        if result.returncode != 0:
            return True
        visible = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                 capture_output=True, text=True, timeout=5).stdout.split()
        return str(window_id) not in visible
    wait_until(f"window {window_id} to close", gone, timeout)


def geometry(window_id, frame=False):
    """(left, top, width, height) of the window's own area on the screen, in pixels, or of
    the window manager's frame around it.

    Read with xwininfo: under a window manager that puts a frame around the window, xdotool's
    own geometry adds the window's place inside its frame to its place on the screen."""
    output = subprocess.run(["xwininfo", "-id", str(window_id)], capture_output=True, text=True,
                            timeout=10)
    if output.returncode != 0:
        raise Failure(f"window {window_id} is gone: {output.stderr.strip()}")
    values = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):"
                             r"\s*(-?\d+)", output.stdout, re.MULTILINE))
    left, top = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
    width, height = int(values["Width"]), int(values["Height"])
    if frame:
        extents = subprocess.run(["xprop", "-id", str(window_id), "_NET_FRAME_EXTENTS"],
                                 capture_output=True, text=True, timeout=10).stdout
        numbers = [int(n) for n in re.findall(r"\d+", extents.partition("=")[2])]
        if len(numbers) == 4:
            frame_left, frame_right, frame_top, frame_bottom = numbers
            left, top = left - frame_left, top - frame_top
            width, height = width + frame_left + frame_right, height + frame_top + frame_bottom
    return left, top, width, height


def active_window_title():
    """The title of the window that has the keyboard."""
    return subprocess.run(["xdotool", "getactivewindow", "getwindowname"], capture_output=True,
                          text=True, timeout=10).stdout.strip()


def screen_size():
    width, height = xdotool("getdisplaygeometry").split()
    return int(width), int(height)


def click(window_id, x, y, button=1, repeat=1):
    """Moves the pointer to (x, y) of the window's area and clicks there."""
    left, top, _, _ = geometry(window_id)
    xdotool("mousemove", left + x, top + y)
    time.sleep(0.05)
    xdotool("click", "--repeat", repeat, "--delay", 80, button)
    time.sleep(0.05)


def click_twips(window_id, rect, offset=(0, 0)):
    x, y = centre(*rect)
    click(window_id, x + offset[0], y + offset[1])


def move_pointer_away():
    xdotool("mousemove", 0, 0)


def type_text(text):
    xdotool("type", "--delay", 30, text)


def key(*names, window_id=None):
    if window_id is not None:
        xdotool("windowactivate", "--sync", window_id, timeout=10)
    xdotool("key", "--delay", 50, *names)


def close_with_window_manager(window_id):
    """Closes a window as its close box does: the window manager's close key on the window."""
    key("alt+F4", window_id=window_id)


def screenshot(path, window_id=None, frame=False):
    """The screen as the user sees it, or the part a window (with its frame) covers."""
    subprocess.run(["import", "-window", "root", path], check=True, timeout=20,
                   capture_output=True)
    if window_id is not None:
        left, top, width, height = geometry(window_id, frame)
        subprocess.run(["convert", path, "-crop", f"{width}x{height}+{left}+{top}", "+repage",
                        path], check=True, timeout=20)
    return path


def pixels(path, rect=None):
    """Rows of (r, g, b) of an image, or of a rectangle (left, top, width, height) of it."""
    args = ["convert", path]
    if rect is not None:
        left, top, width, height = rect
        args += ["-crop", f"{width}x{height}+{left}+{top}", "+repage"]
    if rect is not None:
        width = rect[2]
    else:
        width = int(subprocess.run(["identify", "-format", "%w", path], capture_output=True,
                                   text=True, check=True, timeout=20).stdout)
    raw = subprocess.run(args + ["-depth", "8", "rgb:-"], capture_output=True, check=True,
                         timeout=20).stdout
    row_bytes = width * 3
    return [[tuple(raw[r + c:r + c + 3]) for c in range(0, row_bytes, 3)]
            for r in range(0, len(raw), row_bytes)]


def mean_colour(path, rect=None):
    rows = pixels(path, rect)
    count = sum(len(row) for row in rows)
    return tuple(sum(p[i] for row in rows for p in row) / count for i in range(3))


def colour_distance(a, b):
    return sum((x - y) ** 2 for x, y in zip(a, b)) ** 0.5


def mean_difference(path, other, rect):
    """The mean difference per colour channel of two images over the same rectangle (0 to 255)."""
    a, b = pixels(path, rect), pixels(other, rect)
    total = sum(abs(x - y) for row_a, row_b in zip(a, b) for p, q in zip(row_a, row_b)
                for x, y in zip(p, q))
    return total / (3 * rect[2] * rect[3])


def count_pixels(path, rect, predicate):
    return sum(1 for row in pixels(path, rect) for p in row if predicate(p))


# --- what the program tells assistive technology --------------------------------------------

Atspi.set_timeout(3000, 15000)


class Accessible:
    """One of the program's user-interface elements as assistive technology sees it."""

    def __init__(self, node):
        self.node = node

    @property
    def role(self):
        return self.node.get_role_name()

    @property
    def name(self):
        return self.node.get_name() or ""

    def text(self):
        text = self.node.get_text_iface()
        if text is None:
            return self.name
        return text.get_text(0, text.get_character_count())

    def length(self):
        """How many characters the element holds; for a password box, though it tells none."""
        text = self.node.get_text_iface()
        return 0 if text is None else text.get_character_count()

    def has_state(self, state):
        return self.node.get_state_set().contains(state)

    @property
    def enabled(self):
        return self.has_state(Atspi.StateType.ENABLED)

    @property
    def showing(self):
        return self.has_state(Atspi.StateType.SHOWING)

    @property
    def checked(self):
        return self.has_state(Atspi.StateType.CHECKED)

    @property
    def focusable(self):
        return self.has_state(Atspi.StateType.FOCUSABLE)

    @property
    def focused(self):
        return self.has_state(Atspi.StateType.FOCUSED)

    def actions(self):
        """The names of the actions the element offers ("Press", "SetFocus", ...)."""
        return [self.node.get_action_name(i) for i in range(self.node.get_n_actions())]

    def do(self, action):
        """Does one of the element's actions, as a screen reader or a switch device does."""
        names = self.actions()
        if action not in names:
            raise Failure(f"{self.role} {self.name!r} offers no {action!r} action, only {names}")
        if not self.node.do_action(names.index(action)):
            raise Failure(f"{self.role} {self.name!r} refused its {action!r} action")

    def extents(self):
        """(left, top, width, height) on the screen, in pixels.

        Qt 6.4 tells assistive technology its device-independent pixels, not the screen's: on
        a desktop scaled to 200 % they are scaled here to the screen's."""
        box = self.node.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
        return box.x * SCALE, box.y * SCALE, box.width * SCALE, box.height * SCALE

    def children(self):
        return [Accessible(self.node.get_child_at_index(i))
                for i in range(self.node.get_child_count())]

    def descendants(self):
        stack = [self]
        while stack:
            item = stack.pop()
            yield item
            try:
                stack.extend(reversed(item.children()))
            except gi.repository.GLib.Error:
                pass

    def find_all(self, role=None, name=None, showing_only=True):
        found = []
        for item in self.descendants():
            if item is self:
                continue
            if role is not None and item.role != role:
                continue
            if name is not None and (name.fullmatch(item.name) is None if isinstance(name, re.Pattern)
                                     else item.name != name):
                continue
            if showing_only and not item.showing:
                continue
            found.append(item)
        return found

    def find(self, role=None, name=None, showing_only=True):
        found = self.find_all(role, name, showing_only)
        if not found:
            raise Failure(f"no {role or 'element'} named {name!r} in {self.name!r}")
        return found[0]

    def wait_for(self, role=None, name=None, timeout=10.0):
        return wait_until(f"{role or 'element'} {name!r} in {self.name!r}",
                          lambda: self.find_all(role, name), timeout)[0]


class Program:
    """The running program as the accessibility interface shows it, by process id."""

    def __init__(self, pid):
        self.pid = pid

    def application(self):
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == self.pid:
                    app.clear_cache()
                    return Accessible(app)
            except gi.repository.GLib.Error:
                continue
        raise Failure(f"process {self.pid} offers no accessible application")

    def window(self, title, timeout=10.0):
        def lookup():
            for window in self.application().children():
                if window.name == title and window.showing:
                    return window
            return None
        return wait_until(f'the accessible window "{title}"', lookup, timeout)


class NameChanges:
    """Every change of an element's name the program announces, as a screen reader hears them:
    (role, name) of the element at the moment the announcement arrives."""

    def __init__(self):
        self.heard = []
        self._listener = Atspi.EventListener.new(self._hear)
        self._listener.register("object:property-change:accessible-name")

    def _hear(self, event):
        try:
            self.heard.append((event.source.get_role_name(), event.source.get_name() or ""))
        except gi.repository.GLib.Error:
            pass

    def pump(self):
        """Takes in the announcements that have arrived."""
        context = gi.repository.GLib.MainContext.default()
        while context.pending():
            context.iteration(False)
        return self.heard

    def wait_for(self, role, name, timeout=10.0):
        wait_until(f'an announcement of {role} "{name}"', lambda: (role, name) in self.pump(), timeout)

    def close(self):
        self._listener.deregister("object:property-change:accessible-name")


def check_at(element, expected, what, tolerance=1):
    """Fails unless an element lies where the layout puts it (screen pixels)."""
    actual = element.extents()
    if any(abs(a - e) > tolerance for a, e in zip(actual, expected)):
        raise Failure(f"{what} is at {actual}, the layout puts it at {expected}")


# --- the settings file ----------------------------------------------------------------------

RECORD_SIZE = 128


def read_records(path):
    """ip.dat as a dict of record number to raw 128-byte record (the last may be shorter)."""
    with open(path, "rb") as settings:
        data = settings.read()
    return {1 + i // RECORD_SIZE: data[i:i + RECORD_SIZE] for i in range(0, len(data), RECORD_SIZE)}


def text_record(records, number):
    record = records.get(number, b"")
    if len(record) < 2:
        return ""
    (length,) = struct.unpack("<h", record[:2])
    return record[2:2 + length].decode("latin-1")


def integer_record(records, number):
    record = records.get(number, b"")
    return struct.unpack("<h", record[:2])[0] if len(record) >= 2 else 0


def write_text_records(path, values):
    """Writes text records {number: text} and integer records {number: int} to a new ip.dat."""
    data = bytearray()
    for number in sorted(values):
        value = values[number]
        start = (number - 1) * RECORD_SIZE
        data.extend(b"\0" * max(0, start + RECORD_SIZE - len(data)))
        if isinstance(value, int):
            payload = struct.pack("<h", value)
        else:
            encoded = value.encode("latin-1")
            payload = struct.pack("<h", len(encoded)) + encoded
        data[start:start + len(payload)] = payload
    with open(path, "wb") as settings:
        settings.write(bytes(data))


def environment_problem():
    """Why the end-to-end tests cannot run here, or None."""
    if not os.environ.get("DISPLAY"):
        return ("no DISPLAY is set: the end-to-end tests drive the real program on an X "
                "server; run them through ./test.sh, which starts Xvfb with a window manager")
    return None
