"""Whole folders copied both ways in the FTP window, as a user at a desktop does it.

Against the simulated console: a folder of the console (a subfolder two levels deep, an empty
folder, names with spaces and letters beyond ASCII, an empty file) is clicked in the tree and
copied to the PC with Copy To PC; then a folder of the PC (the same kinds of entries) is opened
in the PC's folder list (a click, the arrows and Enter), a folder of the tree clicked, and the folder copied
to the console with the FTP menu's Copy Folder To Xbox (opened with F10). Both trees are then
compared byte for byte, and the console's request log must show each upload going to a
temporary name renamed when whole, and no temporary or partial file left on either side.

    ftp_folders.py --exe PATH --source DIR --out DIR [--address 127.0.0.107]
"""

import hashlib
import os
import random
import re
import sys

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
import keyboard  # noqa: E402
import session  # noqa: E402
from desktop import Failure  # noqa: E402
from session import FTP, FTP_CONTROLS, REMOTE, REMOTE_CONTROLS  # noqa: E402

# (path, size in bytes); a path ending in "/" is a folder.
CONSOLE_TREE = [
    ("Save Tree/Se\u00f1or \u00d1and\u00fa.sav", 5000),
    ("Save Tree/empty.txt", 0),
    ("Save Tree/Level 1/data file.bin", 120000),
    ("Save Tree/Level 1/Deep/\u00e9tat.dat", 700),
    ("Save Tree/Empty Folder/", 0),
]
PC_TREE = [
    ("Upload Tree/Gr\u00f6\u00dfe 1.bin", 9000),
    ("Upload Tree/empty.txt", 0),
    ("Upload Tree/Sub Folder/\u00dcber file.dat", 64000),
    ("Upload Tree/Sub Folder/Deeper/x.bin", 100),
    ("Upload Tree/Empty/", 0),
]


def lay_out(root, entries, seed):
    rng = random.Random(seed)
    for path, size in entries:
        full = os.path.join(root, path)
        if path.endswith("/"):
            os.makedirs(full, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as out:
            out.write(rng.randbytes(size))


def tree(root):
    """Every folder and file below `root`, relative, each file with its bytes' digest."""
    entries = {}
    for folder, folders, files in os.walk(root):
        for name in folders:
            entries[os.path.relpath(os.path.join(folder, name), root) + "/"] = "folder"
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                entries[os.path.relpath(os.path.join(folder, name), root)] = hashlib.sha256(f.read()).hexdigest()
    return entries


def folder_entry(name):
    """A folder in the PC's folder list, indented there by its depth."""
    return re.compile(r"\s*" + re.escape(name))


def same_tree(a, b):
    return os.path.isdir(a) and os.path.isdir(b) and tree(a) == tree(b)


def leftovers(root):
    return [path for path in tree(root) if ".part" in path or "~upload-" in path]


class FolderSession(keyboard.KeyboardSession):
    def scenario(self):
        lay_out(self.sim.root, CONSOLE_TREE, 21)
        lay_out(self.pc, PC_TREE, 22)
        self.configure()
        self.unroll_and_connect()
        self.copy_folders()
        self.close_everything_by_pointer()

    def copy_folders(self):
        self.step("open the FTP window; the console's folders show in the tree")
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["LblStartFTP"], "push button", "FTP")
        ftp = self.window(FTP)
        self.wait_height(session.COLLAPSED)
        address = self.args.address
        window = self.accessible(FTP)
        menu = window.find("menu bar").extents()[3]
        folder = window.wait_for("table cell", f"{address}/Save Tree")

        self.step("click the folder Save Tree, then Copy To PC: the whole folder comes over")
        self.click_element(ftp, folder)
        d.wait_until("Save Tree to be chosen", lambda: self.selected(FTP, "table cell", f"{address}/Save Tree"))
        self.press(ftp, FTP, FTP_CONTROLS["cmdGet"], "push button", "Copy To PC", (0, menu))
        console_tree = os.path.join(self.sim.root, "Save Tree")
        pc_copy = os.path.join(self.pc, "Save Tree")
        d.wait_until("Save Tree on the PC, byte for byte", lambda: same_tree(console_tree, pc_copy), 30)
        if leftovers(self.pc):
            raise Failure(f"the download left {leftovers(self.pc)} on the PC")
        # The PC's folder list shows what came, without being asked to.
        d.wait_until("Save Tree in the PC's folders", lambda: self.accessible(FTP).find_all(
            "list item", folder_entry("Save Tree"), showing_only=False))

        self.step("in the PC's folders click pc, Down to Upload Tree and Enter; click the folder E "
                  "of the tree; F10 and Copy Folder To Xbox")
        self.click_element(ftp, self.accessible(FTP).find("list item", folder_entry("pc")))
        self.press_until("Down", "Upload Tree to be chosen",
                         lambda: self.selected(FTP, "list item", folder_entry("Upload Tree")))
        self.keys("Return")
        self.accessible(FTP).wait_for("list item", "Gr\u00f6\u00dfe 1.bin")
        self.click_element(ftp, self.accessible(FTP).find("table cell", f"{address}/E"))
        d.wait_until("E to be chosen", lambda: self.selected(FTP, "table cell", f"{address}/E"))
        self.keys("F10")
        item = d.wait_until("the FTP menu to open", lambda: [
            e for e in self.accessible(FTP).find_all("menu item", "Copy Folder To Xbox") if e.extents()[2] > 0])[0]
        self.shot("ftp-folders-menu.png", ftp)
        self.click_element(ftp, item)
        pc_tree = os.path.join(self.pc, "Upload Tree")
        console_copy = os.path.join(self.sim.root, "E", "Upload Tree")
        d.wait_until("Upload Tree on the console, byte for byte", lambda: same_tree(pc_tree, console_copy), 30)
        if leftovers(self.sim.root):
            raise Failure(f"the upload left {leftovers(self.sim.root)} on the console")
        # The tree reads the folder it copied into anew.
        self.accessible(FTP).wait_for("table cell", f"{address}/E/Upload Tree")

        self.step("the console saw every file of the upload go to a temporary name, renamed when whole")
        requests = self.sim.requests()
        stored = [r for r in requests if r.startswith("STOR ")]
        renamed = [r for r in requests if r.startswith("RNTO ")]
        files = [p for p, _ in PC_TREE if not p.endswith("/")]
        if len(stored) != len(files) or any("~upload-" not in r for r in stored):
            raise Failure(f"the uploads were stored as {stored}")
        if sorted(r[len("RNTO "):] for r in renamed) != sorted(os.path.basename(p) for p in files):
            raise Failure(f"the uploads were renamed to {renamed}")
        made = [r for r in requests if r.startswith("MKD ")]
        if sorted(made) != ["MKD Deeper", "MKD Empty", "MKD Sub Folder", "MKD Upload Tree"]:
            raise Failure(f"the console was asked to make {made}")
        d.move_pointer_away()
        self.shot("ftp-folders-window.png", ftp)
        self.ftp = ftp

    def close_everything_by_pointer(self):
        self.step("the FTP window's close box, then the remote's cross, end the program")
        d.close_with_window_manager(self.ftp)
        d.wait_window_gone(self.ftp)
        self.wait_height(session.EXPANDED)
        self.press(self.remote, REMOTE, REMOTE_CONTROLS["BtnClose"], "push button", "Close")
        code = self.wait_exit()
        if code != 0:
            raise Failure(f"the program ended with exit code {code}")


if __name__ == "__main__":
    sys.exit(session.main(FolderSession, __doc__, "Folders went both ways through the FTP window."))
