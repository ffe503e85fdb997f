"""The program as a screen reader meets it, against the simulated console.

Every window is opened in turn (the configuration window, the remote rolled up and unrolled,
the log window, the FTP window, the skin chooser) and every control that can take the keyboard
focus must have a role and a human name: never empty, never one of the names the controls have
inside the program ("Dir1", "File1", "BtnDown" ...). The remote's buttons must be push buttons
named by their captions, disabled while they are, and the decoration (faces, image holders,
shadows, the title strip) must not be there at all.

The remote is worked only through the actions the accessibility interface offers, as a screen
reader or a switch device works it: the expand button's press unrolls the panel (and renames
it "Roll up"), Connect's press gives "Connected" against the simulator, announced as the status
line changes, and the launchers' presses open their windows. The cross's press ends the program.

    access.py --exe PATH --source DIR --out DIR [--address 127.0.0.100]
"""

import os
import sys

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
import session  # noqa: E402
from desktop import Failure  # noqa: E402
from session import CONFIGURATION, FTP, LOG, REMOTE, SKIN, USER, PASSWORD  # noqa: E402

# The names the controls have inside the program, which must never reach a screen reader. The
# remote's "Connect" label shares its caption with the configuration window's OK button's
# internal name; the caption is what the remote's button is rightly called.
CONTROL_NAMES = {
    # configuration window
    "LblURL", "ConnectFrame", "LblIP", "IP1", "IP2", "IP3", "IP4", "dot", "LblUserName",
    "LblXboxPassword", "XboxUserName", "XboxPassword", "LblOS", "OSWin2k", "OSWinXP",
    "cmdFind", "FrmFind", "LblFindStatus", "LstFound", "cmdCancelFind",
    # remote
    "LblVShadow", "v", "BtnDown", "BtnClose", "PicConnect", "LblConnect", "LblConnectShadow",
    "LblConnectionStatus", "PicOpenTray", "LblOpenTray", "PicCloseTray", "LblCloseTray",
    "PicReboot", "LblReboot", "PicShutdown", "LblPower", "PicViewLog", "LblViewLog",
    "PicStartFTP", "LblStartFTP", "PicSkin", "LblSkin", "XboxControl", "IP_Status", "FtpOn",
    "BtnDown1", "BtnDown2", "PicButtonOn", "PicButtonOff", "PicConnectOn", "PicConnectOff",
    "PicMiniButtonOn", "PicMiniButtonOff",
    # FTP window
    "FTPMENU", "T_MODE", "QUIT", "FrmXbox", "TreeView1", "FrmPc", "Drive1", "Dir1", "File1",
    "cmdPut", "cmdGet", "Arrow01", "Arrow02", "ImageList1",
    # log window
    "WebBrowser",
    # skin chooser
    "Dir", "SkinsFrame", "LblChangeSkin", "SkinBrowser", "LblTextColour", "CmbTextColour",
    "Description",
}
NAMELESS_ROLES = {"unknown", "invalid", "filler", "redundant object"}

# The remote's buttons as a screen reader lists them, top to bottom.
REMOTE_BUTTONS = ["Unroll", "Close", "Connect", "Open DVD Tray", "Close DVD Tray", "Reboot Xbox",
                  "Shutdown Xbox", "Log", "FTP", "Skin"]
CONSOLE_BUTTONS = {"Open DVD Tray", "Close DVD Tray", "Reboot Xbox", "Shutdown Xbox", "Log", "FTP"}


def check_every_focusable_control(window, what):
    """Fails unless each control of the window that can take the focus has a role and a human
    name; returns how many there were."""
    count = 0
    for element in window.descendants():
        if element is window or not element.showing or not element.focusable:
            continue
        count += 1
        if element.role in NAMELESS_ROLES:
            raise Failure(f"{what}: a focusable {element.role} named {element.name!r}")
        if not element.name.strip():
            raise Failure(f"{what}: a focusable {element.role} has no name")
        if element.name in CONTROL_NAMES:
            raise Failure(f"{what}: a {element.role} is called by its control name {element.name!r}")
    if count == 0:
        raise Failure(f"{what}: no control can take the focus")
    return count


class AccessSession(session.Session):
    def scenario(self):
        d.write_text_records(os.path.join(self.app, "ip.dat"),
                             dict(zip(range(1, 6), self.args.address.split(".") + [USER])))
        announcements = d.NameChanges()
        try:
            self.configure()
            self.remote_as_a_screen_reader_finds_it()
            self.connect_through_actions(announcements)
            self.companion_windows()
            self.close_through_action()
        finally:
            announcements.close()

    def configure(self):
        self.step("the configuration window: every box is named by its caption")
        self.start_program()
        config = self.window(CONFIGURATION)
        window = self.accessible(CONFIGURATION)
        check_every_focusable_control(window, "the configuration window")

        self.step("Find's press shows its panel: the outcome is a status, the list is named")
        window.find("push button", "Find").do("Press")
        # Only loopback here: the search ends at once and says so.
        close = self.accessible(CONFIGURATION).wait_for("push button", "Close")
        window = self.accessible(CONFIGURATION)
        if not window.find("status bar").name.strip():
            raise Failure("the search's outcome is not told as a status")
        window.find("list", "Consoles found")
        check_every_focusable_control(window, "the configuration window with its Find panel")
        close.do("Press")
        d.wait_until("the Find panel to close",
                     lambda: not self.accessible(CONFIGURATION).find_all("list", "Consoles found"))

        window = self.accessible(CONFIGURATION)
        box = window.find("password text", "Vimbra Password")
        box.do("SetFocus")
        d.wait_until("the password box to take the focus", lambda: self.accessible(CONFIGURATION)
                     .find("password text", "Vimbra Password").focused)
        d.type_text(PASSWORD)
        self.accessible(CONFIGURATION).find("push button", "OK").do("Press")
        self.remote = self.window(REMOTE)
        d.wait_window_gone(config)

    def remote_buttons(self):
        return self.accessible(REMOTE).find_all("push button")

    def remote_as_a_screen_reader_finds_it(self):
        self.step("the remote: ten push buttons named by their captions, nothing decorative")
        window = self.accessible(REMOTE)
        names = [b.name for b in self.remote_buttons()]
        if names != REMOTE_BUTTONS:
            raise Failure(f"the remote's buttons are {names}")
        check_every_focusable_control(window, "the rolled-up remote")
        shown = [(e.role, e.name) for e in window.children()]
        roles = {role for role, _ in shown}
        if roles - {"push button", "status bar", "label"}:
            raise Failure(f"the remote shows more than buttons, its status and address: {shown}")
        # The status line and its shadow say the same; only the status line is there.
        statuses = window.find_all("status bar")
        if len(statuses) != 1 or any(name == statuses[0].name for role, name in shown if role == "label"):
            raise Failure(f"the remote's status line is not one status element: {shown}")

        self.step("the expand button's press unrolls the panel and renames the button")
        window.find("push button", "Unroll").do("Press")
        self.wait_height(session.EXPANDED)
        d.wait_until('the expand button to be called "Roll up"',
                     lambda: self.accessible(REMOTE).find_all("push button", "Roll up"))
        self.wait_status("Not Connected")
        for button in self.remote_buttons():
            wanted = button.name not in CONSOLE_BUTTONS
            if button.enabled != wanted:
                raise Failure(f'"{button.name}" is {"enabled" if button.enabled else "disabled"} '
                              f'before Connect')
            if wanted != ("Press" in button.actions()):
                raise Failure(f'"{button.name}" offers {button.actions()} while '
                              f'{"enabled" if wanted else "disabled"}')
        check_every_focusable_control(self.accessible(REMOTE), "the unrolled remote")

    def connect_through_actions(self, announcements):
        self.step("Connect's press gives \"Connected\", and the status line announces it")
        announcements.pump()
        announcements.heard.clear()
        self.accessible(REMOTE).find("push button", "Connect").do("Press")
        announcements.wait_for("status bar", "Connected")
        self.wait_status("Connected")
        self.sim.wait_request("GET /status.html")
        heard = [name for role, name in announcements.pump() if role == "status bar"]
        if heard[-1:] != ["Connected"] or any(name not in ("Connected", "Not Connected") for name in heard):
            raise Failure(f"the status line announced {heard}")

    def companion_windows(self):
        self.step("the log window: its page is named, and Escape closes it")
        self.accessible(REMOTE).find("push button", "Log").do("Press")
        log = self.window(LOG)
        self.wait_height(session.COLLAPSED)
        page = self.accessible(LOG).wait_for(None, "Dashboard log")
        d.wait_until("the log page", lambda: "Dashboard log" in page.text())
        check_every_focusable_control(self.accessible(LOG), "the log window")
        d.key("Escape", window_id=log)
        d.wait_window_gone(log)
        self.wait_height(session.EXPANDED)

        self.step("the FTP window: tree, lists, buttons and menu have names")
        self.accessible(REMOTE).find("push button", "FTP").do("Press")
        ftp = self.window(FTP)
        window = self.accessible(FTP)
        window.wait_for("table cell", f"{self.args.address}/game.xbe")
        check_every_focusable_control(self.accessible(FTP), "the FTP window")
        for role, name in (("tree", "Xbox folders and files"), ("list", "PC folders"),
                           ("list", "PC files"), ("push button", "Copy To Xbox"),
                           ("push button", "Copy To PC"), ("menu item", "FTP")):
            window.find(role, name)
        # On this desktop a drop-down list is called by the entry it shows, here the drive.
        drives = window.find("panel", "PC").find("combo box")
        if drives.name not in [e.name for e in drives.find_all("list item", showing_only=False)]:
            raise Failure(f"the drive list is called {drives.name!r}")
        # The arrows between the frames are decoration: no image is there, named or not.
        images = window.find_all("image")
        if images:
            raise Failure(f"the FTP window shows images: {[e.name for e in images]}")
        d.close_with_window_manager(ftp)
        d.wait_window_gone(ftp)
        self.wait_height(session.EXPANDED)

        self.step("the skin chooser: the lists are named by their captions")
        self.accessible(REMOTE).find("push button", "Skin").do("Press")
        chooser = self.window(SKIN)
        window = self.accessible(SKIN)
        check_every_focusable_control(window, "the skin chooser")
        # The colour list shows no colour yet, so it is called by its caption.
        for role, name in (("list", "Skin folders"), ("list", "Available Skins"),
                           ("combo box", "Text Colour"), ("text", "Skin description")):
            window.find(role, name)
        d.key("Escape", window_id=chooser)
        d.wait_window_gone(chooser)

    def close_through_action(self):
        self.step("the cross's press closes every window and ends the program")
        self.accessible(REMOTE).find("push button", "Close").do("Press")
        code = self.wait_exit()
        if code != 0:
            raise Failure(f"the program ended with exit code {code}")


if __name__ == "__main__":
    sys.exit(session.main(AccessSession, __doc__, "A screen reader finds and works every control."))
