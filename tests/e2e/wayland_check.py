"""The program on a Wayland desktop: GNOME's compositor with XWayland, or without it.

    wayland_check.py --exe PATH --source DIR --out DIR --case xwayland|chosen|no-xwayland

xwayland (two monitors, the primary on the left): started with nothing chosen, the program runs
on XWayland by itself (its windows are X windows); the remote opens at the top right of the
primary monitor and stays above a normal window maximized over it, which still leaves a click on
the remote's expand button to the remote; when the other monitor becomes the primary one the
remote moves there, and when that monitor is switched off (as if unplugged) it comes back to the
top right of the one left.
chosen: QT_QPA_PLATFORM=wayland is kept: the configuration window opens on Wayland itself.
no-xwayland: no X server answers, so a message box says that the program needs XWayland and
why, and after its OK the program ends without opening a window.

Run inside wayland-desktop.sh. The monitors are changed through the compositor's display
configuration interface on the session's D-Bus, as the desktop's settings do.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
from desktop import Failure, px  # noqa: E402
from gi.repository import Gio, GLib  # noqa: E402

CONFIGURATION = "Vimbra Remote v2.0: Configuration"
NEEDS_XWAYLAND = (
    "Vimbra Remote needs XWayland to run on this Wayland desktop. On Wayland a program can "
    "neither place its own window nor keep it above other windows, so the remote could not "
    "stay at the top right of the screen; through XWayland it can. Install XWayland (the "
    "package xwayland) or turn on X11 support in your desktop, then start Vimbra Remote again.")
REMOTE_WIDTH = px(2805)
GAP_9X = px(820)  # the "Windows 9x/Me/2k" placement: top 0, 820 twips from the right edge


class DisplayConfig:
    """The compositor's monitors, as GNOME's display settings change them."""

    NAME = "org.gnome.Mutter.DisplayConfig"

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def _call(self, method, parameters=None):
        return self.bus.call_sync(self.NAME, "/org/gnome/Mutter/DisplayConfig", self.NAME, method,
                                  parameters, None, Gio.DBusCallFlags.NONE, -1, None)

    def state(self):
        serial, monitors, logical, _ = self._call("GetCurrentState").unpack()
        modes = {}
        for (connector, vendor, product, number), monitor_modes, _ in monitors:
            # A monitor switched off has no current mode: it comes back in its preferred one.
            chosen = [mode[0] for mode in monitor_modes if mode[6].get("is-current")]
            chosen += [mode[0] for mode in monitor_modes if mode[6].get("is-preferred")]
            modes[connector] = ((connector, vendor, product, number), (chosen or [monitor_modes[0][0]])[0])
        return serial, modes, logical

    def apply(self, layout):
        """Lays out monitors as [(connector, x, y, primary)]; the others are switched off."""
        serial, modes, _ = self.state()
        logical = [(x, y, 1.0, 0, primary, [(connector, modes[connector][1], {})])
                   for connector, x, y, primary in layout]
        config = GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, logical, {}))
        self._call("ApplyMonitorsConfig", config)


def start(exe, out, name, extra_env=None):
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("AT_SPI_BUS_ADDRESS", None)  # Qt finds the session's accessibility bus itself
    env.pop("QT_QPA_PLATFORM", None)
    env.update(extra_env or {})
    work = tempfile.mkdtemp(prefix="vimbra-wayland-program-")
    shutil.copy2(exe, work)
    shutil.copytree(os.path.join(os.path.dirname(exe), "skins"), os.path.join(work, "skins"))
    d.write_text_records(os.path.join(work, "ip.dat"),
                         {1: "127", 2: "0", 3: "0", 4: "103", 5: "xbox", 6: "wayland-check", 9: 0})
    log = open(os.path.join(out, name + ".log"), "w")
    process = subprocess.Popen([os.path.join(work, os.path.basename(exe))], cwd=work, env=env,
                               stdout=log, stderr=subprocess.STDOUT)
    return process, d.Program(process.pid), work


def press_ok(program):
    window = program.window(CONFIGURATION, 15)
    window.find(role="push button", name="OK").node.get_action_iface().do_action(0)  # noqa


def x_windows_of(pid):
    return d.find_windows(".*", pid)


def stacking():
    """The X server's top-level windows from the bottom to the top, as the compositor stacks them."""
    output = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True,
                            timeout=10, check=True).stdout
    ids = [int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+)", output, re.MULTILINE)]
    return list(reversed(ids))  # xwininfo lists the top one first


def top_level_of(window_id):
    """The child of the root window that holds `window_id` (its frame, if it has one)."""
    while True:
        output = subprocess.run(["xwininfo", "-id", str(window_id), "-children"], capture_output=True,
                                text=True, timeout=10, check=True).stdout
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", output).group(1), 16)
        root = int(re.search(r"Root window id: (0x[0-9a-f]+)", output).group(1), 16)
        if parent == root:
            return window_id
        window_id = parent


def wait_place(remote, place, what):
    d.wait_until(f"the remote at {place} ({what})", lambda: d.geometry(remote)[:2] == place, 10)


def case_xwayland(args):
    process, program, work = start(args.exe, args.out, "xwayland")
    normal = None
    try:
        config_window = d.wait_window(CONFIGURATION, process.pid, 15)
        if not config_window:
            raise Failure("the configuration window is not an X window: the program did not take XWayland")
        press_ok(program)
        remote = d.wait_window("Vimbra Remote", process.pid)
        left, top, width, height = d.geometry(remote)
        if (left, top, width, height) != (1280 - REMOTE_WIDTH - GAP_9X, 0, REMOTE_WIDTH, px(270)):
            raise Failure(f"the remote is at {(left, top, width, height)}, not at the top right of "
                          "the primary monitor")

        normal = subprocess.Popen(["xmessage", "-name", "normal-window", "-geometry", "600x400+700+0",
                                   "a normal window, maximized over the remote"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        normal_id = d.wait_until("the normal window", lambda: d.find_windows("^normal-window$"), 10)[0]
        subprocess.run(["wmctrl", "-i", "-r", str(normal_id), "-b", "add,maximized_vert,maximized_horz"],
                       check=True, timeout=10)
        d.wait_until("the normal window to be maximized", lambda: d.geometry(normal_id)[2] >= 1200, 10)
        time.sleep(0.5)
        order = stacking()
        if order.index(top_level_of(remote)) < order.index(top_level_of(normal_id)):
            raise Failure("the maximized normal window lies above the remote")
        d.click_twips(remote, (2175, 15, 300, 240))  # the expand button, where the normal window is too
        d.wait_until("the remote to unroll", lambda: d.geometry(remote)[3] == px(3570), 5)

        monitors = DisplayConfig()
        monitors.apply([("Meta-0", 0, 0, False), ("Meta-1", 1280, 0, True)])
        wait_place(remote, (1280 + 1024 - REMOTE_WIDTH - GAP_9X, 0), "the right monitor became the primary")
        monitors.apply([("Meta-0", 0, 0, True)])
        wait_place(remote, (1280 - REMOTE_WIDTH - GAP_9X, 0), "the monitor it was on was switched off")
        monitors.apply([("Meta-1", 0, 0, False), ("Meta-0", 1024, 0, True)])
        wait_place(remote, (1024 + 1280 - REMOTE_WIDTH - GAP_9X, 0), "a monitor came back on the left")
    finally:
        if normal and normal.poll() is None:
            normal.kill()
        process.kill()
        process.wait()
        shutil.rmtree(work, ignore_errors=True)


def case_chosen(args):
    process, program, work = start(args.exe, args.out, "chosen", {"QT_QPA_PLATFORM": "wayland"})
    try:
        program.window(CONFIGURATION, 15)
        if x_windows_of(process.pid):
            raise Failure("the program took XWayland although QT_QPA_PLATFORM=wayland chose Wayland")
    finally:
        process.kill()
        process.wait()
        shutil.rmtree(work, ignore_errors=True)


def case_no_xwayland(args):
    process, program, work = start(args.exe, args.out, "no-xwayland")
    try:
        def message():
            for window in program.application().children():
                for label in window.find_all("label"):
                    if label.name == NEEDS_XWAYLAND:
                        return window
            return None
        box = d.wait_until("the message that XWayland is needed", message, 15)
        if box.name != "Vimbra Remote":
            raise Failure(f"the message box is titled {box.name!r}")
        if any(w.name == CONFIGURATION for w in program.application().children()):
            raise Failure("the configuration window opened although the remote cannot be placed")
        box.find(role="push button", name="OK").node.get_action_iface().do_action(0)  # noqa
        code = process.wait(10)
        if code != 1:
            raise Failure(f"the program ended with exit code {code} after the message")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--case", required=True, choices=("xwayland", "chosen", "no-xwayland"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    try:
        {"xwayland": case_xwayland, "chosen": case_chosen, "no-xwayland": case_no_xwayland}[args.case](args)
    except (Failure, subprocess.TimeoutExpired, GLib.Error) as failure:
        print(f"FAILED ({args.case}): {failure}")
        return 1
    print(f"Wayland desktop, {args.case}: as it should be.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
