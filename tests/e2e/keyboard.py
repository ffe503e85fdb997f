"""A whole session with the keyboard alone, against the simulated console.

No pointer moves and no window is activated by the test: from a fresh folder the configuration
window is filled in and confirmed, the remote unrolled with Alt+Down and connected, the log
read and closed with Escape, a file copied each way in the FTP window (the tree, the lists and
the buttons reached with Tab and the arrows, the window left through its menu with F10), a skin
and a colour picked in the skin chooser and the chooser closed with Escape, and everything
closed with the remote's cross. Before each key the test reads from the accessibility interface
which control has the focus, so the Tab order of every window is checked as it goes; what was
done is read back from the simulator's request log and FTP folder and from ip.dat.

    keyboard.py --exe PATH --source DIR --out DIR [--address 127.0.0.102]
"""

import os
import sys
import time

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
import session  # noqa: E402
from desktop import Failure  # noqa: E402
from session import CONFIGURATION, FTP, LOG, REMOTE, SKIN, USER, PASSWORD  # noqa: E402


class KeyboardSession(session.Session):
    def scenario(self):
        self.configure()
        self.unroll_and_connect()
        self.read_the_log()
        self.copy_both_ways()
        self.choose_skin_and_colour()
        self.close_everything()

    # --- helpers ----------------------------------------------------------------------------

    def wait_active(self, title):
        d.wait_until(f'"{title}" to have the keyboard', lambda: d.active_window_title() == title)

    def focused(self, title, innermost=False):
        """The control with the focus; or, inside it, the entry with the focus (a list's).

        A list's current entry says it is focused even while its list is not, so only what
        lies inside focused controls counts."""
        found = []

        def visit(element):
            for child in element.children():
                if child.focusable and child.showing:
                    if child.focused:
                        found.append(child)
                        visit(child)
                else:
                    visit(child)
        visit(self.accessible(title))
        if not found:
            return None
        return found[-1] if innermost else found[0]

    def expect_focus(self, title, role, name):
        def right():
            element = self.focused(title)
            return element is not None and element.role == role and element.name == name
        try:
            d.wait_until(f'{role} "{name}" to have the focus in "{title}"', right, timeout=3)
        except Failure:
            element = self.focused(title)
            now = f"{element.role} {element.name!r}" if element else "nothing"
            raise Failure(f'{role} "{name}" should have the focus in "{title}"; {now} has it')

    def keys(self, *names):
        d.key(*names)
        time.sleep(0.05)

    def tab_to(self, title, role, name, presses, key="Tab"):
        """Presses Tab (or Shift+Tab) `presses` times; then `name` must have the focus."""
        for _ in range(presses):
            self.keys(key)
        self.expect_focus(title, role, name)

    def press_until(self, key, what, condition, most=12):
        for _ in range(most):
            if condition():
                return
            self.keys(key)
        d.wait_until(what, condition, timeout=2)

    def selected(self, title, role, name):
        return any(e.has_state(d.Atspi.StateType.SELECTED)
                   for e in self.accessible(title).find_all(role, name))

    # --- the session ------------------------------------------------------------------------

    def configure(self):
        self.step("fill the configuration window with Tab between the boxes; Enter is OK")
        self.start_program()
        config = self.window(CONFIGURATION)
        self.wait_active(CONFIGURATION)
        self.expect_focus(CONFIGURATION, "text", "Xbox IP Address, part 1")
        octets = self.args.address.split(".")
        for text in octets + [USER]:
            d.type_text(text)
            self.keys("Tab")
        self.expect_focus(CONFIGURATION, "password text", "Vimbra Password")
        d.type_text(PASSWORD)
        self.keys("Return")
        self.remote = self.window(REMOTE)
        d.wait_window_gone(config)

    def unroll_and_connect(self):
        self.step("the remote has the keyboard; Alt+Down unrolls it, Tab and Enter connect")
        self.wait_active(REMOTE)
        self.expect_focus(REMOTE, "push button", "Unroll")
        self.keys("alt+Down")
        self.wait_height(session.EXPANDED)
        self.expect_focus(REMOTE, "push button", "Roll up")
        self.wait_status("Not Connected")
        # Only Connect and Skin can be used before the console answers.
        self.tab_to(REMOTE, "push button", "Connect", 1)
        self.tab_to(REMOTE, "push button", "Skin", 1)
        self.tab_to(REMOTE, "push button", "Close", 1)
        self.tab_to(REMOTE, "push button", "Connect", 2, key="shift+Tab")
        self.shot("keyboard-remote-connect.png", self.remote)
        self.keys("Return")
        self.wait_status("Connected")
        self.sim.wait_request("GET /status.html")

    def read_the_log(self):
        self.step("open the log with Tab and Enter; Escape closes it and the remote has the keyboard again")
        self.tab_to(REMOTE, "push button", "Log", 1)
        log_requests = self.sim.requests().count("GET /log.html")
        self.keys("Return")
        log = self.window(LOG)
        self.wait_active(LOG)
        self.wait_height(session.COLLAPSED)
        self.expect_focus(LOG, "label", "Dashboard log")
        d.wait_until("the log page", lambda: "Dashboard log" in self.focused(LOG).text())
        if self.sim.requests().count("GET /log.html") <= log_requests:
            raise Failure("the log window did not ask for the log page")
        self.keys("Escape")
        d.wait_window_gone(log)
        self.wait_active(REMOTE)
        self.wait_height(session.EXPANDED)
        # The panel rolled up over the Log button, so the focus went to the expand button.
        self.expect_focus(REMOTE, "push button", "Roll up")

    def copy_both_ways(self):
        self.step("open the FTP window; the tree has the keyboard")
        self.tab_to(REMOTE, "push button", "FTP", 7)
        self.keys("Return")
        ftp = self.window(FTP)
        self.wait_active(FTP)
        address = self.args.address
        self.accessible(FTP).wait_for("table cell", f"{address}/game.xbe")
        self.expect_focus(FTP, "tree", "Xbox folders and files")

        self.step("choose game.xbe with the arrows; Tab to Copy To PC, Enter copies it")
        self.press_until("Down", "game.xbe to be chosen",
                         lambda: self.selected(FTP, "table cell", f"{address}/game.xbe"))
        self.tab_to(FTP, "push button", "Copy To Xbox", 1)
        self.tab_to(FTP, "push button", "Copy To PC", 1)
        self.keys("Return")
        copied = os.path.join(self.pc, "game.xbe")
        d.wait_until("game.xbe on the PC", lambda: os.path.exists(copied)
                     and open(copied, "rb").read() == self.sim.game)

        self.step("choose the console's root folder and upload.bin; Copy To Xbox with Space")
        self.tab_to(FTP, "tree", "Xbox folders and files", 2, key="shift+Tab")
        self.keys("Home")
        d.wait_until("the root folder to be chosen", lambda: self.selected(FTP, "table cell", address))
        self.tab_to(FTP, "list", "PC files", 5)
        self.accessible(FTP).wait_for("list item", "game.xbe")
        self.press_until("Down", "upload.bin to be chosen",
                         lambda: self.selected(FTP, "list item", "upload.bin"))
        self.tab_to(FTP, "push button", "Copy To Xbox", 4, key="shift+Tab")
        self.keys("space")
        sent = os.path.join(self.sim.root, "upload.bin")
        d.wait_until("upload.bin on the console", lambda: os.path.exists(sent)
                     and open(sent, "rb").read() == self.upload)
        self.accessible(FTP).wait_for("table cell", f"{address}/upload.bin")
        self.shot("keyboard-ftp-window.png", ftp)

        self.step("F10 opens the FTP menu; Quit closes the window")
        self.keys("F10")
        d.wait_until("the FTP menu to open",
                     lambda: self.accessible(FTP).find_all("menu item", "Quit"))
        self.keys("Up", "Return")
        d.wait_window_gone(ftp)
        self.wait_active(REMOTE)
        self.wait_height(session.EXPANDED)
        self.expect_focus(REMOTE, "push button", "Roll up")

    def choose_skin_and_colour(self):
        self.step("open the skin chooser; Space picks Ice, the arrows pick Red, Escape closes it")
        self.tab_to(REMOTE, "push button", "Skin", 8)
        self.keys("Return")
        chooser = self.window(SKIN)
        self.wait_active(SKIN)
        self.expect_focus(SKIN, "list", "Skin folders")
        self.tab_to(SKIN, "list", "Available Skins", 1)
        self.press_until("Up", "Ice to be the current skin", lambda: self.focused(SKIN, innermost=True).name == "Ice")
        self.keys("space")
        d.wait_until("record 7 to name Ice", lambda: d.text_record(self.records(), 7) == "Ice")
        self.tab_to(SKIN, "text", "Skin description", 1)
        self.tab_to(SKIN, "combo box", "Text Colour", 1)
        self.press_until("Down", "Red to be chosen",
                         lambda: self.accessible(SKIN).find("combo box").name == "Red", most=7)
        self.keys("Escape")
        d.wait_window_gone(chooser)
        if d.text_record(self.records(), 8) != "Red":
            raise Failure(f"closing the chooser stored the colour {d.text_record(self.records(), 8)!r}")

    def close_everything(self):
        self.step("the cross, reached with Tab, ends the program")
        self.wait_active(REMOTE)
        self.expect_focus(REMOTE, "push button", "Skin")
        self.tab_to(REMOTE, "push button", "Close", 1)
        self.keys("Return")
        self.expect_clean_end_keeping("Ice", "Red")


if __name__ == "__main__":
    sys.exit(session.main(KeyboardSession, __doc__, "The whole session went by the keyboard alone."))
