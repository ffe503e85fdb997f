"""Whole folders copied both ways in the FTP window, as a user at a desktop does it.

Against the simulated console, whose copies move at 512 KiB/s so that a job can be watched: a
folder of the console (a subfolder two levels deep, an empty folder, names with spaces and
letters beyond ASCII, an empty file, a file of 4 MiB) is clicked in the tree and copied to the
PC with Copy To PC, its progress display read through the accessibility interface while it
runs. Copied again with the large file cut short on the PC, the job asks about it once, offering
Resume; Resume continues it (REST on the console). Then a folder of the PC (the same kinds of
entries, and a named pipe that cannot be copied) is opened in the PC's folder list (a click, the
arrows and Enter), a folder of the tree clicked, and the folder copied to the console with the
FTP menu's Copy Folder To Xbox (opened with F10); the pipe is listed once at the end, the rest
copied. Both trees are compared byte for byte, the console's request log must show each upload
going to a temporary name renamed when whole, and no temporary or partial file may be left on
either side. The job's windows are kept as screenshots (--docs DIR, or VR_WRITE_DOCS=1 as
tools/screenshots.sh sets it, copies them into docs/).

    ftp_folders.py --exe PATH --source DIR --out DIR [--address 127.0.0.107] [--docs DIR]
"""

import hashlib
import os
import random
import re
import shutil
import stat
import sys
import time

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
    ("Save Tree/Level 1/Movie.wmv", 4 * 1024 * 1024),
]
RATE = 512 * 1024  # bytes a second, each copy: the large file takes seconds
# The screenshots the README shows (--docs).
DOCUMENTED = {"ftp-job-progress.png", "ftp-job-question.png", "ftp-job-failures.png", "ftp-window-menu.png"}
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
    """Every folder and regular file below `root`, relative, each file with its bytes' digest
    (anything else, such as a pipe, is left out: it cannot be copied)."""
    entries = {}
    for folder, folders, files in os.walk(root):
        for name in folders:
            entries[os.path.relpath(os.path.join(folder, name), root) + "/"] = "folder"
        for name in files:
            path = os.path.join(folder, name)
            if not stat.S_ISREG(os.lstat(path).st_mode):
                continue
            with open(path, "rb") as f:
                entries[os.path.relpath(path, root)] = hashlib.sha256(f.read()).hexdigest()
    return entries


def folder_entry(name):
    """A folder in the PC's folder list, indented there by its depth."""
    return re.compile(r"\s*" + re.escape(name))


def same_tree(a, b):
    return os.path.isdir(a) and os.path.isdir(b) and tree(a) == tree(b)


def leftovers(root):
    return [path for path in tree(root) if ".part" in path or "~upload-" in path]


class FolderSession(keyboard.KeyboardSession):
    simulator_args = ("--ftp-rate", str(RATE))

    def scenario(self):
        lay_out(self.sim.root, CONSOLE_TREE, 21)
        lay_out(self.pc, PC_TREE, 22)
        os.mkfifo(os.path.join(self.pc, "Upload Tree", "Sub Folder", "pipe"))
        self.configure()
        self.unroll_and_connect()
        self.copy_folders()
        self.close_everything_by_pointer()

    def shot(self, name, window_id, frame=True):
        path = super().shot(name, window_id, frame)
        # tools/screenshots.sh asks for the README's pictures with VR_WRITE_DOCS=1.
        docs = self.args.docs or (os.path.join(self.args.source, "docs") if os.environ.get("VR_WRITE_DOCS") == "1" else None)
        if docs and name in DOCUMENTED:
            shutil.copy2(path, os.path.join(docs, name))
        return path

    def job_window(self, name, timeout=10.0):
        """A window of the job, found by the name it gives assistive technology (a pattern),
        and its X window (titled as the remote is, so told from it by its id)."""
        def lookup():
            for window in self.program.application().children():
                if window.showing and name.fullmatch(window.name):
                    return window
            return None
        accessible = d.wait_until(f"the window {name.pattern!r}", lookup, timeout)
        ids = d.wait_until("its X window", lambda: [
            i for i in d.find_windows("^Vimbra Remote$", self.process.pid) if i != self.remote])
        return accessible, ids[0]

    def labels(self, window):
        return [e.name for e in window.find_all("label")]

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

        self.step("the job's progress display says what it copies, to the eye and to a screen reader")
        caption = "Copying 5 files and 4 folders to the PC"
        progress, progress_id = self.job_window(re.compile(re.escape(caption)))
        d.wait_until("the progress display to name the large file", lambda: (
            "Save Tree/Level 1/Movie.wmv" in self.labels(progress)
            and any(re.fullmatch(r"File [1-5] of 5", label) for label in self.labels(progress))
            and any(re.fullmatch(r"[0-9.]+ (KiB|MiB) of 4\.1 MiB", label) for label in self.labels(progress))))
        if [b.name for b in progress.find_all("push button")] != ["Skip", "Cancel"]:
            raise Failure(f"the progress display offers {[b.name for b in progress.find_all('push button')]}")
        time.sleep(0.3)
        self.shot("ftp-job-progress.png", progress_id)
        console_tree = os.path.join(self.sim.root, "Save Tree")
        pc_copy = os.path.join(self.pc, "Save Tree")
        d.wait_until("Save Tree on the PC, byte for byte", lambda: same_tree(console_tree, pc_copy), 30)
        d.wait_window_gone(progress_id)
        if leftovers(self.pc):
            raise Failure(f"the download left {leftovers(self.pc)} on the PC")

        self.step("copied again with the large file cut short on the PC: one question, Resume goes on from there")
        shutil.rmtree(pc_copy)
        movie = os.path.join(pc_copy, "Level 1", "Movie.wmv")
        os.makedirs(os.path.dirname(movie))
        with open(os.path.join(console_tree, "Level 1", "Movie.wmv"), "rb") as whole, open(movie, "wb") as part:
            part.write(whole.read(1024 * 1024))
        self.click_element(ftp, self.accessible(FTP).find("table cell", f"{address}/Save Tree"))
        self.press(ftp, FTP, FTP_CONTROLS["cmdGet"], "push button", "Copy To PC", (0, menu))
        question, question_id = self.job_window(re.compile(re.escape('"Save Tree/Level 1/Movie.wmv" is on the PC already.')))
        buttons = [b.name for b in question.find_all("push button")]
        if buttons != ["Overwrite", "Resume", "Skip"]:
            raise Failure(f"the question offers {buttons}")
        if not question.find_all("check box", "Do the same for the rest"):
            raise Failure('the question has no "Do the same for the rest"')
        d.move_pointer_away()
        self.shot("ftp-job-question.png", question_id)
        self.click_element(question_id, question.find("push button", "Resume"))
        d.wait_until("Save Tree on the PC again, byte for byte", lambda: same_tree(console_tree, pc_copy), 30)
        if "REST 1048576" not in self.sim.requests():
            raise Failure("the console saw no REST 1048576 for the resumed file")
        d.wait_until("the job to end", lambda: not [
            i for i in d.find_windows("^Vimbra Remote$", self.process.pid) if i != self.remote])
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
        self.shot("ftp-window-menu.png", ftp)
        self.click_element(ftp, item)

        self.step("at the end of the job, the pipe is listed as not copied; the rest is on the console")
        failures, failures_id = self.job_window(re.compile(r"1 of 5 files and 4 folders were not copied:"), 30)
        rows = [e.name for e in failures.find_all("table cell")]
        if rows != ["Upload Tree/Sub Folder/pipe", "it is not a regular file"]:
            raise Failure(f"the list of what failed shows {rows}")
        self.shot("ftp-job-failures.png", failures_id)
        self.click_element(failures_id, failures.find("push button", "OK"))
        d.wait_window_gone(failures_id)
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
