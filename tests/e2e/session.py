"""A whole session with the program, as a user at a desktop has it, against the simulated console.

From a fresh folder holding only the executable and its skins: the configuration window is
filled in and confirmed, the remote unrolled and connected, the tray opened, the console
rebooted and connected again, the log read, a file copied each way in the FTP window, the
connection check run while the FTP window is open (which closes it), a skin and a colour
picked, and everything closed with the remote's cross. A second start must find the settings,
the password, the skin and the colour kept.

The program is driven only by the pointer and the keyboard at the places of its controls;
what it shows is read from the screen, from the accessibility interface and from the window
manager, and what the console received from the simulator's request log and its FTP folder.

    session.py --exe PATH --source DIR --out DIR [--address 127.0.0.100] [--docs DIR]
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
from desktop import Failure, px  # noqa: E402

CONFIGURATION = "Vimbra Remote v2.0: Configuration"
REMOTE = "Vimbra Remote"
LOG = "RV5 Vimbra Remote v2.0: Vimbra Log"
FTP = "RV5 Vimbra Remote v2.0: FTP"
SKIN = "RV5 Vimbra Remote v2.0: Skin"

# The screenshots of the windows at their main moments that the README shows (--docs).
DOCUMENTED = {"session-configuration.png", "session-remote-collapsed.png",
              "session-remote-connected.png", "session-log-window.png", "session-ftp-window.png",
              "session-skin-chooser.png", "session-remote-ice.png"}

USER = "xbox"
PASSWORD = "e2e-Secret7"  # differs from the user name, so a stray copy in ip.dat shows

# Controls as the windows are laid out (left, top, width, height in twips, relative to the
# window's client area; a frame's children already moved by the frame's place).
CONFIG_FRAME = (120, 225)


def in_frame(frame, left, top, width, height):
    return frame[0] + left, frame[1] + top, width, height


CONFIG = {
    "IP1": in_frame(CONFIG_FRAME, 240, 480, 495, 315),
    "IP2": in_frame(CONFIG_FRAME, 960, 480, 495, 315),
    "IP3": in_frame(CONFIG_FRAME, 1680, 480, 495, 315),
    "IP4": in_frame(CONFIG_FRAME, 2400, 480, 495, 315),
    "XboxUserName": in_frame(CONFIG_FRAME, 240, 1080, 1455, 315),
    "XboxPassword": in_frame(CONFIG_FRAME, 1800, 1080, 1455, 315),
    "OSWinXP": in_frame(CONFIG_FRAME, 240, 1960, 1455, 270),
    "Connect": in_frame(CONFIG_FRAME, 2040, 2040, 1215, 255),
}
# What assistive technology calls the configuration window's boxes.
CONFIG_NAMES = {"IP1": "Xbox IP Address, part 1", "IP2": "Xbox IP Address, part 2",
                "IP3": "Xbox IP Address, part 3", "IP4": "Xbox IP Address, part 4",
                "XboxUserName": "Vimbra Username", "XboxPassword": "Vimbra Password"}

# The remote's buttons; a label inside a picture box sits 15 twips into it.
REMOTE_CONTROLS = {
    "BtnDown": (2175, 15, 300, 240),
    "BtnClose": (2490, 15, 300, 240),
    "LblConnect": (1845 + 15, 960 + 15, 810, 255),
    "LblConnectionStatus": (120, 990, 1695, 255),
    "LblOpenTray": (120 + 15, 1320 + 15, 2535, 375),
    "LblReboot": (120 + 15, 2280 + 15, 2535, 375),
    "LblViewLog": (120 + 15, 3240 + 15, 765, 255),
    "LblStartFTP": (1005 + 15, 3240 + 15, 765, 255),
    "LblSkin": (1890 + 15, 3240 + 15, 765, 255),
    "v": (30, 30, 2295, 255),
}
# The labels that need the console, with their captions.
CONSOLE_LABELS = {"LblStartFTP": "FTP", "LblViewLog": "Log", "LblOpenTray": "Open DVD Tray",
                  "LblCloseTray": "Close DVD Tray", "LblReboot": "Reboot Xbox",
                  "LblPower": "Shutdown Xbox"}
REMOTE_WIDTH = 2805
COLLAPSED = 270
EXPANDED = 3570  # the animation's exact end, 100-twip steps from 270

FTP_CONTROLS = {"cmdPut": (155, 2280, 1215, 255), "cmdGet": (6145, 2280, 1215, 255)}
SKIN_FRAME = (120, 120)
SKIN_CONTROLS = {"CmbTextColour": in_frame(SKIN_FRAME, 120, 1515, 2655, 315)}


class Simulator:
    """The simulated console on one loopback address, with HTTP, FTP and a request log."""

    def __init__(self, source, address, folder, extra=()):
        self.log_path = os.path.join(folder, "requests.log")
        self.root = os.path.join(folder, "console")
        os.makedirs(os.path.join(self.root, "E"))
        self.game = bytes(random.Random(7).randbytes(70001))
        with open(os.path.join(self.root, "game.xbe"), "wb") as out:
            out.write(self.game)
        self.events = []
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(source, "tools", "console_sim"),
             "--address", address, "--ftp", "--ftp-root", self.root,
             "--ftp-user", USER, "--ftp-password", PASSWORD,
             "--request-log", self.log_path, "--reboot-seconds", "2", "--max-seconds", "300",
             *extra],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        ready = self.process.stdout.readline()
        if not ready.startswith("ready"):
            raise Failure("the console simulator did not start: " + ready
                          + self.process.stderr.read())
        threading.Thread(target=self._read_events, daemon=True).start()

    def _read_events(self):
        for line in self.process.stdout:
            self.events.append(line.strip())

    def requests(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return [line.rstrip("\n") for line in log]

    def wait_request(self, line, timeout=5.0):
        d.wait_until(f'the console to receive "{line}"', lambda: line in self.requests(), timeout)

    def wait_event(self, event, timeout=10.0):
        d.wait_until(f'the console to report "{event}"', lambda: event in self.events, timeout)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()


class Session:
    # Switches of the simulated console beyond the usual ones, for a session that needs them.
    simulator_args = ()

    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="vimbra-e2e-")
        self.app = os.path.join(self.work, "program")
        self.pc = os.path.join(self.work, "pc")
        os.makedirs(self.app)
        os.makedirs(self.pc)
        # The fresh folder: the executable and its skins, nothing else.
        shutil.copy2(args.exe, self.app)
        shutil.copytree(os.path.join(os.path.dirname(args.exe), "skins"),
                        os.path.join(self.app, "skins"))
        self.exe = os.path.join(self.app, os.path.basename(args.exe))
        self.upload = bytes(random.Random(11).randbytes(30011))
        with open(os.path.join(self.pc, "upload.bin"), "wb") as out:
            out.write(self.upload)
        self.sim = Simulator(args.source, args.address, self.work, self.simulator_args)
        self.process = None
        self.program = None
        self.started = time.monotonic()
        os.makedirs(args.out, exist_ok=True)
        for old in os.listdir(args.out):
            if old.endswith((".png", ".log")):
                os.remove(os.path.join(args.out, old))

    # --- running the program ----------------------------------------------------------------

    def start_program(self):
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        # Qt offers its windows to assistive technology only when asked; this asks.
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # Qt finds the session's accessibility bus itself; told its address, it stays silent.
        env.pop("AT_SPI_BUS_ADDRESS", None)
        self.program_log = open(os.path.join(self.args.out, "program.log"), "a")
        # The FTP window's local browser starts in the program's current folder.
        self.process = subprocess.Popen([self.exe], cwd=self.pc, env=env,
                                        stdout=self.program_log, stderr=subprocess.STDOUT)
        self.program = d.Program(self.process.pid)

    def window(self, title, timeout=10.0):
        return d.wait_window(title, self.process.pid, timeout)

    def accessible(self, title):
        return self.program.window(title)

    def wait_exit(self, timeout=10.0):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program was still running {timeout:g} s after its last window "
                          "closed")

    def step(self, text):
        print(f"[{time.monotonic() - self.started:6.1f} s] {text}", flush=True)

    def shot(self, name, window_id, frame=True):
        path = os.path.join(self.args.out, name)
        d.screenshot(path, window_id, frame=frame)
        if self.args.docs and name in DOCUMENTED:
            shutil.copy2(path, os.path.join(self.args.docs, self.args.docs_prefix + name))
        return path

    # --- helpers for the windows ------------------------------------------------------------

    def click_element(self, window_id, element):
        left, top, _, _ = d.geometry(window_id)
        x, y, width, height = element.extents()
        d.click(window_id, x - left + width // 2, y - top + height // 2)

    def control(self, window_id, title, rect, role=None, name=None, offset=(0, 0)):
        """The control at `rect`, checked to lie where the layout puts it."""
        left, top, _, _ = d.geometry(window_id)
        expected = (left + px(rect[0]) + offset[0], top + px(rect[1]) + offset[1],
                    px(rect[2]), px(rect[3]))
        window = self.accessible(title)
        candidates = window.find_all(role, name)
        for element in candidates:
            actual = element.extents()
            if all(abs(a - e) <= 1 for a, e in zip(actual, expected)):
                return element
            # An option button tells only the part that takes clicks: its circle and caption.
            if element.role == "radio button" and inside(actual, expected):
                return element
        found = [(c.role, c.name, c.extents()) for c in candidates]
        raise Failure(f"no {role or 'control'} {name!r} of {title!r} at {expected}; found {found}")

    def press(self, window_id, title, rect, role=None, name=None, offset=(0, 0)):
        self.control(window_id, title, rect, role, name, offset)
        d.click_twips(window_id, rect, offset)

    def remote_height(self):
        return d.geometry(self.remote)[3]

    def wait_height(self, twips, timeout=5.0):
        d.wait_until(f"the remote to be {twips} twips high",
                     lambda: abs(self.remote_height() - px(twips)) <= 1, timeout)

    def status(self):
        return self.control(self.remote, REMOTE, REMOTE_CONTROLS["LblConnectionStatus"],
                            "status bar").text()

    def wait_status(self, text, timeout=10.0):
        d.wait_until(f'the status line to read "{text}"', lambda: self.status() == text, timeout)
        window = self.accessible(REMOTE)
        wanted = text == "Connected"
        for caption in CONSOLE_LABELS.values():
            labels = window.find_all("push button", caption)
            if not labels:
                raise Failure(f'the remote shows no "{caption}"')
            if labels[0].enabled != wanted:
                raise Failure(f'"{caption}" is {"disabled" if wanted else "enabled"} while the '
                              f'status line reads "{text}"')

    def title_pixels(self, path, colour):
        """How many pixels of the remote's title text are of the given colour."""
        rect = REMOTE_CONTROLS["v"]
        box = (px(rect[0]), px(rect[1]), px(rect[2]), px(rect[3]))
        return d.count_pixels(path, box, colour)

    def skin_distance(self, path, skin):
        """How far the remote's look is from a skin's own background picture, where only that
        picture shows: the unrolled remote between its title strip and its status line."""
        # On a desktop scaled to 200 % the skin's double-size picture shows, where it has one.
        picture = os.path.join(self.app, "skins", skin, "main.jpg")
        sharper = os.path.join(self.app, "skins", skin, f"main@{d.SCALE}x.jpg")
        if d.SCALE > 1 and os.path.exists(sharper):
            picture = sharper
        return d.mean_difference(path, picture, (0, px(COLLAPSED), px(REMOTE_WIDTH), px(960 - COLLAPSED)))

    def shows_skin(self, path, skin):
        others = [name for name in os.listdir(os.path.join(self.app, "skins")) if name != skin]
        near = self.skin_distance(path, skin)
        return near <= 12 and all(self.skin_distance(path, other) > near for other in others)

    def records(self):
        return d.read_records(os.path.join(self.app, "ip.dat"))

    # --- the session ------------------------------------------------------------------------

    def first_run(self):
        self.step("start from a fresh folder")
        self.start_program()
        config = self.window(CONFIGURATION)
        screen_width, screen_height = d.screen_size()
        left, top, width, height = d.geometry(config)
        if abs(left + width / 2 - screen_width / 2) > 2 or abs(top + height / 2 - screen_height / 2) > 25 * d.SCALE:
            raise Failure(f"the configuration window is not centred: {(left, top, width, height)}")
        if (width, height) != (px(3600), px(2805)):
            raise Failure(f"the configuration window is {width}x{height} pixels")
        window = self.accessible(CONFIGURATION)
        for name in ("IP1", "IP2", "IP3", "IP4", "XboxUserName", "XboxPassword"):
            box = self.control(config, CONFIGURATION, CONFIG[name], None, CONFIG_NAMES[name])
            if box.length():
                raise Failure(f"{name} holds {box.length()} characters without any settings")
        if not window.find("radio button", "Windows 9x/Me/2k").checked:
            raise Failure('"Windows 9x/Me/2k" is not selected at first')

        self.step("fill the configuration window; OK with the password still empty does nothing")
        octets = self.args.address.split(".")
        for name, text in zip(("IP1", "IP2", "IP3", "IP4", "XboxUserName"), octets + [USER]):
            self.press(config, CONFIGURATION, CONFIG[name], None, CONFIG_NAMES[name])
            d.type_text(text)
        self.press(config, CONFIGURATION, CONFIG["OSWinXP"], "radio button", "Windows XP")
        self.press(config, CONFIGURATION, CONFIG["Connect"], "push button", "OK")
        time.sleep(0.5)
        if d.find_windows("^" + REMOTE + "$", self.process.pid):
            raise Failure("OK opened the remote while the password box was empty")
        self.press(config, CONFIGURATION, CONFIG["XboxPassword"], "password text", CONFIG_NAMES["XboxPassword"])
        d.type_text(PASSWORD)
        box = self.accessible(CONFIGURATION).find("password text", CONFIG_NAMES["XboxPassword"])
        if PASSWORD in box.text() or box.length() != len(PASSWORD):
            raise Failure(f"the password box holds {box.length()} characters: {box.text()!r}")
        self.shot("session-configuration.png", config)
        self.press(config, CONFIGURATION, CONFIG["Connect"], "push button", "OK")

        self.step("the remote appears at the top right; ip.dat holds the settings")
        self.remote = self.window(REMOTE)
        d.wait_window_gone(config)
        left, top, width, height = d.geometry(self.remote)
        expected = (screen_width - px(REMOTE_WIDTH) - px(1080), px(60), px(REMOTE_WIDTH), px(COLLAPSED))
        if abs(left - expected[0]) > 1 or top != expected[1] or (width, height) != expected[2:]:
            raise Failure(f"the remote is at {(left, top, width, height)}, not {expected}")
        records = self.records()
        stored = [d.text_record(records, n) for n in range(1, 7)] + [d.integer_record(records, 9)]
        if stored != octets + [USER, "", 1]:
            raise Failure(f"ip.dat holds {stored}")
        with open(os.path.join(self.app, "ip.dat"), "rb") as settings:
            if PASSWORD.encode() in settings.read():
                raise Failure("ip.dat holds the password in clear text")
        self.shot("session-remote-collapsed.png", self.remote)

        self.step("unroll the remote and connect")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["BtnDown"], "push button", "Unroll")
        self.wait_height(EXPANDED)
        self.wait_status("Not Connected")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["LblConnect"], "push button", "Connect")
        self.wait_status("Connected")
        self.sim.wait_request("GET /status.html")
        d.move_pointer_away()
        time.sleep(0.2)
        self.shot("session-remote-connected.png", self.remote)

        self.step("open the tray")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["LblOpenTray"], "push button", "Open DVD Tray")
        self.sim.wait_request("GET /trayeject.html")

        self.step("reboot: the status line drops; connect again once the console is back")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["LblReboot"], "push button", "Reboot Xbox")
        self.sim.wait_request("GET /reboot.html")
        self.wait_status("Not Connected")
        self.sim.wait_event("down")
        self.sim.wait_event("up", timeout=10)
        status_requests = self.sim.requests().count("GET /status.html")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["LblConnect"], "push button", "Connect")
        self.wait_status("Connected")
        if self.sim.requests().count("GET /status.html") <= status_requests:
            raise Failure("the second Connect did not ask for the status page")

        self.step("open the log: the remote rolls up; closing the log unrolls it")
        # The tray command loaded the log window hidden, which asked for the log page; showing
        # the window now shows that page without asking again.
        log_requests = self.sim.requests().count("GET /log.html")
        if log_requests < 1:
            raise Failure("the tray command's hidden log window did not ask for the log page")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["LblViewLog"], "push button", "Log")
        log = self.window(LOG)
        self.wait_height(COLLAPSED)
        left, top, width, height = d.geometry(log)
        if (width, height) != (px(6615), px(3615)):
            raise Failure(f"the log window is {width}x{height} pixels")
        page = d.wait_until("the log page in the log window", lambda: [
            e for e in self.accessible(LOG).descendants()
            if "Dashboard log" in e.text() and "login from 127.0.0.1 & session opened" in e.text()])
        if not page:
            raise Failure("the log window does not show the log page")
        if self.sim.requests().count("GET /log.html") != log_requests:
            raise Failure("showing the loaded log window asked for the log page again")
        self.shot("session-log-window.png", log)
        d.close_with_window_manager(log)
        d.wait_window_gone(log)
        self.wait_height(EXPANDED)

        self.step("open the FTP window and copy a file each way")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["LblStartFTP"], "push button", "FTP")
        ftp = self.window(FTP)
        self.wait_height(COLLAPSED)
        address = self.args.address
        ftp_window = self.accessible(FTP)
        menu = ftp_window.find("menu bar").extents()[3]
        game = ftp_window.wait_for("table cell", f"{address}/game.xbe")
        self.sim.wait_request(f"USER {USER}")
        self.click_element(ftp, game)
        self.press(ftp, FTP, FTP_CONTROLS["cmdGet"], "push button", "Copy To PC", (0, menu))
        copied = os.path.join(self.pc, "game.xbe")
        d.wait_until("game.xbe on the PC", lambda: os.path.exists(copied)
                     and open(copied, "rb").read() == self.sim.game)
        self.accessible(FTP).wait_for("list item", "game.xbe")
        self.click_element(ftp, self.accessible(FTP).find("table cell", address))
        self.click_element(ftp, self.accessible(FTP).find("list item", "upload.bin"))
        self.press(ftp, FTP, FTP_CONTROLS["cmdPut"], "push button", "Copy To Xbox", (0, menu))
        sent = os.path.join(self.sim.root, "upload.bin")
        d.wait_until("upload.bin on the console", lambda: os.path.exists(sent)
                     and open(sent, "rb").read() == self.upload)
        self.accessible(FTP).wait_for("table cell", f"{address}/upload.bin")
        d.move_pointer_away()
        time.sleep(0.2)
        self.shot("session-ftp-window.png", ftp)

        self.step("a connection check while the FTP window is open closes it")
        if d.active_window_title() != FTP:
            raise Failure(f'"{d.active_window_title()}" has the keyboard, not the FTP window')
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["BtnDown"], "push button", "Unroll")
        # Clicked, the remote takes the keyboard from the FTP window.
        d.wait_until("the remote to have the keyboard", lambda: d.active_window_title() == REMOTE)
        self.wait_height(EXPANDED)
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["LblConnect"], "push button", "Connect")
        d.wait_window_gone(ftp, timeout=3)
        self.wait_height(COLLAPSED)  # the FTP window rolls the remote up as it closes
        self.wait_status("Connected")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["BtnDown"], "push button", "Unroll")
        self.wait_height(EXPANDED)

        self.step("pick a colour and a skin in the skin chooser")
        before = self.shot("session-remote-before-skin.png", self.remote, frame=False)
        if self.title_pixels(before, is_red) > 0:
            raise Failure("the title is red before any colour was picked")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["LblSkin"], "push button", "Skin")
        chooser = self.window(SKIN)
        skins = self.accessible(SKIN)
        listed = [e.name for e in skins.find_all("list item") if e.name in ("Ice", "RV5")]
        if sorted(listed) != ["Ice", "RV5"]:
            raise Failure(f"the skin chooser lists {listed}")
        self.press(chooser, SKIN, SKIN_CONTROLS["CmbTextColour"], "combo box")
        red = d.wait_until("the colour list to open",
                           lambda: [e for e in self.accessible(SKIN).find_all("list item", "Red")
                                    if e.extents()[1] > 0])[0]
        self.click_element(chooser, red)
        self.click_element(chooser, self.accessible(SKIN).find("list item", "Ice"))
        d.wait_until("record 7 to name Ice", lambda: d.text_record(self.records(), 7) == "Ice")
        d.move_pointer_away()

        def looks_ice_and_red():
            path = self.shot("session-remote-ice.png", self.remote, frame=False)
            return self.shows_skin(path, "Ice") and self.title_pixels(path, is_red) > 40
        d.wait_until("the remote to show the Ice skin with a red title", looks_ice_and_red, 5)
        self.shot("session-skin-chooser.png", chooser)

        self.step("the remote's cross closes every window (the chooser stores its colour)")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["BtnClose"], "push button", "Close")
        self.expect_clean_end_keeping("Ice", "Red")

    def expect_clean_end_keeping(self, skin, colour):
        """The program ends well, and ip.dat holds the skin and the colour picked."""
        code = self.wait_exit()
        if code != 0:
            raise Failure(f"the program ended with exit code {code}")
        records = self.records()
        if (d.text_record(records, 7), d.text_record(records, 8)) != (skin, colour):
            raise Failure(f"ip.dat holds skin {d.text_record(records, 7)!r} and colour "
                          f"{d.text_record(records, 8)!r}")

    def second_run(self):
        self.step("start again: the settings, password, skin and colour are kept")
        self.start_program()
        config = self.window(CONFIGURATION)
        window = self.accessible(CONFIGURATION)
        octets = self.args.address.split(".")
        for name, text in zip(("IP1", "IP2", "IP3", "IP4", "XboxUserName"), octets + [USER]):
            box = self.control(config, CONFIGURATION, CONFIG[name], None, CONFIG_NAMES[name])
            if box.text() != text:
                raise Failure(f"{name} shows {box.text()!r}, not {text!r}")
        box = window.find("password text", CONFIG_NAMES["XboxPassword"])
        if box.length() != len(PASSWORD) or PASSWORD in box.text():
            raise Failure(f"the password box holds {box.length()} characters after a restart")
        if not window.find("radio button", "Windows XP").checked:
            raise Failure('"Windows XP" is not selected again')
        self.press(config, CONFIGURATION, CONFIG["Connect"], "push button", "OK")
        self.remote = self.window(REMOTE)
        path = self.shot("session-remote-restarted.png", self.remote, frame=False)
        if self.title_pixels(path, is_red) <= 40:
            raise Failure("the restarted remote's title is not red")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["BtnDown"], "push button", "Unroll")
        self.wait_height(EXPANDED)
        d.move_pointer_away()
        path = self.shot("session-remote-restarted.png", self.remote, frame=False)
        if not self.shows_skin(path, "Ice"):
            raise Failure("the restarted remote does not show the Ice skin")

        self.step("the kept password logs in to the console's FTP server")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["LblConnect"], "push button", "Connect")
        self.wait_status("Connected")
        logins = self.sim.requests().count(f"USER {USER}")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["LblStartFTP"], "push button", "FTP")
        ftp = self.window(FTP)
        self.accessible(FTP).wait_for("table cell", f"{self.args.address}/upload.bin")
        if self.sim.requests().count(f"USER {USER}") <= logins:
            raise Failure("the FTP window did not log in again")
        self.wait_height(COLLAPSED)

        self.step("closing the FTP window with its close box unrolls the remote again")
        d.close_with_window_manager(ftp)
        d.wait_window_gone(ftp)
        self.wait_height(EXPANDED)

        self.step("the cross with the log window open ends the program")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["LblViewLog"], "push button", "Log")
        log = self.window(LOG)
        self.wait_height(COLLAPSED)
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["BtnClose"], "push button", "Close")
        d.wait_window_gone(log)
        code = self.wait_exit()
        if code != 0:
            raise Failure(f"the program ended with exit code {code}")

    def scenario(self):
        self.first_run()
        self.second_run()

    def run(self):
        try:
            self.scenario()
            self.step("done")
        except BaseException:
            try:
                d.screenshot(os.path.join(self.args.out, "failure.png"))
                print("screen at the failure: " + os.path.join(self.args.out, "failure.png"))
            except Exception as error:  # the report must not hide the failure itself
                print(f"(no screenshot: {error})")
            raise
        finally:
            if self.process is not None and self.process.poll() is None:
                self.process.send_signal(signal.SIGTERM)
                try:
                    self.process.wait(5)
                except subprocess.TimeoutExpired:
                    self.process.kill()
            self.sim.stop()
            shutil.rmtree(self.work, ignore_errors=True)


def inside(inner, outer):
    return (inner[0] >= outer[0] and inner[1] >= outer[1]
            and inner[0] + inner[2] <= outer[0] + outer[2] + 1
            and inner[1] + inner[3] <= outer[1] + outer[3] + 1)


def is_red(pixel):
    r, g, b = pixel
    return r > 180 and g < 90 and b < 90


def main(session_class=Session, description=__doc__, success="The whole session went as a user expects."):
    parser = argparse.ArgumentParser(description=description,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True, help="the built executable (skins/ beside it)")
    parser.add_argument("--source", required=True, help="the project's source folder")
    parser.add_argument("--out", required=True, help="folder for screenshots and the program's output")
    parser.add_argument("--address", default="127.0.0.100", help="loopback address of the console")
    parser.add_argument("--docs", help="also copy the screenshots into this folder")
    parser.add_argument("--docs-prefix", default="", help="put this before their names there")
    args = parser.parse_args()
    problem = d.environment_problem()
    if problem:
        print("SKIPPED: " + problem)
        return 77
    if not args.address.startswith("127."):
        print("the simulated console must be on a loopback address (127.x.y.z)")
        return 2
    try:
        session_class(args).run()
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    print(success)
    return 0


if __name__ == "__main__":
    sys.exit(main())
