"""The demo as a newcomer runs it: `./run.sh --demo`, nothing typed.

Starts `./run.sh --demo` (which starts its own simulated console), finds the configuration
window filled in for that console with the password from the demo's credential store, presses
OK, unrolls the remote, connects, opens the FTP window and a folder of the console's sample
disk in it, and closes the program with the remote's cross. Afterwards no process of the demo
runs any more, its network namespace is gone, its temporary folder is removed, and the
desktop's own credential store still holds the password it held before, untouched.

With --throwaway-user (as root) the same runs as an ordinary user: an account the test adds
and removes again, through setpriv, at a private desktop session of that user's own.

    demo_check.py --source DIR --build DIR --out DIR [--throwaway-user]
"""

import argparse
import os
import pwd
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
import session as s  # noqa: E402
from desktop import Failure  # noqa: E402

ADDRESS = "127.0.0.2"
USER_PASSWORD = "users-own-Secret9"  # the desktop user's own dashboard password
PRIVATE_DESKTOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "private-desktop.sh")


def processes():
    """{pid: (uid, argv, network namespace or None)} of every process that runs (an ended one
    that its parent has not yet collected runs no more)."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                argv = [a.decode("utf-8", "replace") for a in cmdline.read().split(b"\0") if a]
            with open(f"/proc/{entry}/status") as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
            if fields["State"].split()[0] in ("Z", "X"):
                continue
            uid = int(fields["Uid"].split()[0])
        except (OSError, KeyError, ValueError):
            continue
        try:
            net = os.readlink(f"/proc/{entry}/ns/net")
        except OSError:
            net = None
        found[int(entry)] = (uid, argv, net)
    return found


def keyring_entries(server):
    """The secrets the desktop's credential store holds for `server`, as secret-tool shows them."""
    result = subprocess.run(["secret-tool", "search", "--all", "--unlock", "server", server],
                            capture_output=True, text=True, timeout=20)
    return [line.split(" = ", 1)[1] for line in result.stdout.splitlines()
            if line.startswith("secret = ")]


class DemoRun(s.Session):
    """The program as ./run.sh --demo starts it; the window helpers are the session test's."""

    def __init__(self, args):  # noqa: super().__init__ would start a simulator of its own
        self.args = argparse.Namespace(out=args.out, docs=None, address=ADDRESS)
        self.source, self.build = args.source, args.build
        self.tmp = args.tmp or tempfile.mkdtemp(prefix="vimbra-demo-test-")
        self.started = time.monotonic()
        self.run_sh = None
        self.process = None  # the program, once found (its pid as this test sees it)

    def window(self, title, timeout=10.0):
        # The program runs in a pid namespace of its own, so the pid it gives its windows is
        # not the one this test sees; it is the only program on this screen.
        return d.wait_window(title, None, timeout)

    def start(self):
        env = dict(os.environ)
        env.update(TMPDIR=self.tmp, VR_DEMO_BUILD=self.build, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("AT_SPI_BUS_ADDRESS", None)
        env.pop("QT_QPA_PLATFORM", None)
        self.output = open(os.path.join(self.args.out, "run-demo.log"), "w")
        self.run_sh = subprocess.Popen([os.path.join(self.source, "run.sh"), "--demo"],
                                       env=env, stdout=self.output, stderr=subprocess.STDOUT,
                                       stdin=subprocess.DEVNULL)
        folders = d.wait_until("the demo folder", lambda: [
            name for name in os.listdir(self.tmp) if name.startswith("vimbra-demo.")], 20)
        self.folder = os.path.join(self.tmp, folders[0])
        program = os.path.join(self.folder, "program", "vimbra-remote")
        pid = d.wait_until("the demo's program to start", lambda: [
            p for p, (_, argv, _) in processes().items() if argv[:1] == [program]], 30)[0]
        self.process = argparse.Namespace(pid=pid)
        self.program = d.Program(pid)
        self.network = processes()[pid][2]
        if self.network == os.readlink("/proc/self/ns/net"):
            raise Failure("the demo's program runs in this test's network namespace, not its own")

    def requests(self):
        with open(os.path.join(self.folder, "console-requests.log"), errors="replace") as log:
            return [line.rstrip("\n") for line in log]

    def run(self):
        self.step("./run.sh --demo: the configuration window comes filled in")
        self.start()
        config = self.window(s.CONFIGURATION, timeout=30)
        for name, text in zip(("IP1", "IP2", "IP3", "IP4", "XboxUserName"),
                              ADDRESS.split(".") + ["xbox"]):
            shown = self.control(config, s.CONFIGURATION, s.CONFIG[name], None, s.CONFIG_NAMES[name]).text()
            if shown != text:
                raise Failure(f"{name} shows {shown!r}, not {text!r}")
        box = self.control(config, s.CONFIGURATION, s.CONFIG["XboxPassword"], "password text",
                           s.CONFIG_NAMES["XboxPassword"])
        d.wait_until("the password from the demo's credential store", lambda: box.length() == 4)
        self.shot("demo-configuration.png", config)
        self.press(config, s.CONFIGURATION, s.CONFIG["Connect"], "push button", "OK")

        self.step("unroll the remote and connect to the demo's console")
        self.remote = self.window(s.REMOTE)
        self.press(self.remote, s.REMOTE, s.REMOTE_CONTROLS["BtnDown"], "push button", "Unroll")
        self.wait_height(s.EXPANDED)
        self.press(self.remote, s.REMOTE, s.REMOTE_CONTROLS["LblConnect"], "push button", "Connect")
        self.wait_status("Connected")
        if "GET /status.html" not in self.requests():
            raise Failure("the demo's console was not asked for its status page")

        self.step("open the FTP window and the folder E of the sample disk")
        self.press(self.remote, s.REMOTE, s.REMOTE_CONTROLS["LblStartFTP"], "push button", "FTP")
        ftp = self.window(s.FTP)
        drive = self.accessible(s.FTP).wait_for("table cell", f"{ADDRESS}/E")
        left, top, _, _ = d.geometry(ftp)
        x, y, width, height = drive.extents()
        d.click(ftp, x - left + width // 2, y - top + height // 2, repeat=2)
        for child in ("Games", "Apps", "Music"):
            self.accessible(s.FTP).wait_for("table cell", f"{ADDRESS}/E/{child}")
        d.move_pointer_away()
        time.sleep(0.2)
        self.shot("demo-ftp-window.png", ftp)

        self.step("the remote's cross ends the program, and the demo with it")
        self.press(self.remote, s.REMOTE, s.REMOTE_CONTROLS["BtnClose"], "push button", "Close")
        try:
            code = self.run_sh.wait(30)
        except subprocess.TimeoutExpired:
            raise Failure("./run.sh --demo was still running 30 s after the program closed")
        if code != 0:
            raise Failure(f"./run.sh --demo ended with exit code {code}")
        self.check_nothing_left()

    def check_nothing_left(self):
        left = [(pid, argv) for pid, (_, argv, net) in processes().items()
                if net == self.network or any(self.folder in a for a in argv)]
        if left:
            raise Failure(f"the demo left processes running: {left}")
        remaining = os.listdir(self.tmp)
        if remaining:
            raise Failure(f"the demo left files in its temporary folder: {remaining}")

    def stop(self):
        """Ends a demo that a failure left running: its own programs end with the program."""
        if self.run_sh is None or self.run_sh.poll() is not None:
            return
        if self.process is not None:
            try:
                os.kill(self.process.pid, signal.SIGTERM)
            except OSError:
                pass
        try:
            self.run_sh.wait(15)
        except subprocess.TimeoutExpired:
            self.run_sh.kill()
            self.run_sh.wait()


def demo_at_this_desktop(args):
    """The demo as the user running this test, at the desktop session the test runs in."""
    real_user = None
    if shutil.which("secret-tool"):
        # The desktop user's own password, under the very entry the program uses.
        subprocess.run(["secret-tool", "store", "--label=Vimbra Remote", "server", "Vimbra Remote",
                        "user", "dashboard password", "type", "plaintext"],
                       input=USER_PASSWORD, text=True, check=True, timeout=20)
        real_user = keyring_entries("Vimbra Remote")
    run = DemoRun(args)
    try:
        run.run()
    except BaseException:
        try:
            d.screenshot(os.path.join(args.out, "failure.png"))
            print("screen at the failure: " + os.path.join(args.out, "failure.png"))
        except Exception as error:  # the report must not hide the failure itself
            print(f"(no screenshot: {error})")
        raise
    finally:
        run.stop()
        if not args.tmp:
            shutil.rmtree(run.tmp, ignore_errors=True)
    if real_user is not None and keyring_entries("Vimbra Remote") != real_user:
        raise Failure(f"the desktop's credential store held {real_user} for the program before "
                      f"the demo and {keyring_entries('Vimbra Remote')} after it")
    for folder in (os.path.join(os.environ["HOME"], ".config", "vimbra-remote"),
                   os.path.join(os.environ["HOME"], ".local", "share", "vimbra-remote")):
        if os.path.exists(folder):
            raise Failure(f"the demo wrote {folder} outside its own folder")


def add_throwaway_user():
    """A new account of no privilege (name, uid), without a home folder; remove_user ends it."""
    name = "vrdemo" + "".join(random.choice("0123456789abcdef") for _ in range(8))
    subprocess.run(["useradd", "--system", "--user-group", "--no-create-home",
                    "--shell", "/usr/sbin/nologin", name], check=True, timeout=60)
    return name, pwd.getpwnam(name).pw_uid


def remove_user(name):
    subprocess.run(["userdel", name], timeout=60)


def readable_by(uid, *paths):
    return subprocess.run(["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "--",
                           "sh", "-c", 'for p; do [ -r "$p" ] || exit 1; done', "sh", *paths],
                          capture_output=True, timeout=20).returncode == 0


def demo_as_throwaway_user(args):
    """The whole check again as an ordinary user: a uid of no account, its own desktop session."""
    with open("/proc/self/uid_map") as uid_map:
        initial = uid_map.read().split() == ["0", "0", "4294967295"]
    if os.geteuid() != 0 or not initial:
        print("SKIPPED: becoming a throwaway user needs root outside any user namespace "
              "(./test.sh as root, as CI runs it)")
        return 77
    if not shutil.which("useradd"):
        print("FAILED: useradd is missing (package passwd)")
        return 1
    name, uid = add_throwaway_user()
    work = tempfile.mkdtemp(prefix="vimbra-demo-user-")
    os.chmod(work, 0o755)
    try:
        source, build = args.source, args.build
        program = os.path.join(build, "src", "app", "vimbra-remote")
        if not readable_by(uid, os.path.join(source, "run.sh"), os.path.join(source, "tools"),
                           program, os.path.join(build, "src", "app", "skins")):
            # The checkout is not open to other users: the user gets a copy of what the demo needs.
            source, build = os.path.join(work, "source"), os.path.join(work, "build")
            ignore = shutil.ignore_patterns("__pycache__")
            os.makedirs(source)
            shutil.copy2(os.path.join(args.source, "run.sh"), source)
            shutil.copytree(os.path.join(args.source, "tools"), os.path.join(source, "tools"),
                            ignore=ignore)
            os.makedirs(os.path.join(build, "src", "app"))
            shutil.copy2(program, os.path.join(build, "src", "app"))
            shutil.copytree(os.path.join(args.build, "src", "app", "skins"),
                            os.path.join(build, "src", "app", "skins"))
        tmp, out = os.path.join(work, "tmp"), os.path.join(work, "out")
        for folder in (tmp, out):
            os.makedirs(folder)
            os.chown(folder, uid, uid)
        print(f"as the throwaway user {name} ({uid})", flush=True)
        result = subprocess.run(
            ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "--",
             PRIVATE_DESKTOP, sys.executable, os.path.abspath(__file__), "--source", source,
             "--build", build, "--out", out, "--tmp", tmp],
            timeout=600)
        for shown in os.listdir(out):
            shutil.copy2(os.path.join(out, shown), args.out)
        if result.returncode != 0:
            return result.returncode
        left = [(pid, argv) for pid, (owner, argv, _) in processes().items() if owner == uid]
        if left:
            print(f"FAILED: the throwaway user still runs processes: {left}")
            return 1
        if os.listdir(tmp):
            print(f"FAILED: the demo left files in its temporary folder: {os.listdir(tmp)}")
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)
        remove_user(name)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True, help="the project's source folder (run.sh)")
    parser.add_argument("--build", required=True, help="the build folder whose program to show")
    parser.add_argument("--out", required=True, help="folder for screenshots and the demo's output")
    parser.add_argument("--throwaway-user", action="store_true",
                        help="run as an ordinary user the test adds and removes (needs root)")
    parser.add_argument("--tmp", help=argparse.SUPPRESS)  # the temporary folder given to the demo
    args = parser.parse_args()
    args.source, args.build = os.path.abspath(args.source), os.path.abspath(args.build)
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith((".png", ".log")):
            os.remove(os.path.join(args.out, old))
    problem = d.environment_problem()
    if problem:
        print("SKIPPED: " + problem)
        return 77
    if args.throwaway_user:
        return demo_as_throwaway_user(args)
    try:
        demo_at_this_desktop(args)
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    print("./run.sh --demo went as a newcomer expects, and left nothing behind.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
