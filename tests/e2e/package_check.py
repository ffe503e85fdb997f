"""The Debian package, as someone who installs it with apt finds it.

Builds the package from the build's install target with `cpack -G DEB`, checks what it
declares (its dependencies, among them the libcurl the program loads only at run time), and
installs it on this machine with `apt-get install ./vimbra-remote_*.deb`. Then checks what the
desktop and the user see: the desktop entry, the icons, the AppStream metainfo (appstreamcli
validate), the manual page vimbra-remote(1), and the capability that lets the program send its
echo (its echo helper's, not its own). An ordinary user made for the test (removed again afterwards) starts the installed
program from its command at a desktop of their own (package_user.py): it finds its skins,
keeps its settings under ~/.config, and Connect reaches the simulated console although this
network namespace allows nobody an unprivileged ICMP socket. Last, the package is purged and
nothing of it may be left on the machine.

The package goes into the machine's own /usr, so the package is always removed again, even
when a check fails, and only one run at a time on the machine installs it (a lock file). The
test is skipped, saying why, where apt and dpkg cannot be used: not root, no apt-get, or the
package installed already by someone else.

    package_check.py --build DIR --source DIR --out DIR [--address 127.0.0.102]
"""

import argparse
import fcntl
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
from desktop import Failure  # noqa: E402

PACKAGE = "vimbra-remote"
PROGRAM = "/usr/lib/vimbra-remote/vimbra-remote"
HELPER = "/usr/lib/vimbra-remote/vimbra-remote-echo"
LOCK = "/run/lock/vimbra-remote-package-test.lock"
APT_ENV = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
APT_OPTIONS = ["-o", "DPkg::Lock::Timeout=600", "-y", "-q"]
# What the package must declare, beyond what dpkg-shlibdeps finds.
DECLARED = ("libqt6widgets6", "libqt6network6", "libqt6keychain1", "libcurl4 (>= 7.66.0)",
            "fonts-liberation2 | fonts-dejavu-core", "libcap2-bin")
INSTALLED = ("/usr/bin/vimbra-remote", PROGRAM, HELPER, "/usr/lib/vimbra-remote/skins/RV5/main.jpg",
             "/usr/lib/vimbra-remote/skins/RV5/main@2x.jpg",
             "/usr/share/applications/vimbra-remote.desktop",
             "/usr/share/icons/hicolor/256x256/apps/vimbra-remote.png",
             "/usr/share/icons/hicolor/48x48/apps/vimbra-remote.png",
             "/usr/share/metainfo/org.vimbra.VimbraRemote.metainfo.xml",
             "/usr/share/man/man1/vimbra-remote.1.gz")


def run(args, timeout=300, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kwargs)
    if result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout


def installed():
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True,
                            text=True, timeout=60)
    return result.returncode == 0 and "installed" in result.stdout.split()


def why_not_here():
    if os.geteuid() != 0:
        return "the package test installs into /usr with apt-get and must run as root"
    for tool in ("apt-get", "dpkg", "dpkg-deb", "cpack", "setpriv", "useradd", "userdel", "getcap"):
        if not shutil.which(tool):
            return f"{tool} is missing, so the package cannot be built, installed or checked here"
    return None


def build_package(build, folder):
    run(["cpack", "-G", "DEB", "-B", folder, "--config", os.path.join(build, "CPackConfig.cmake")])
    debs = [name for name in os.listdir(folder) if name.startswith(PACKAGE + "_") and name.endswith(".deb")]
    if len(debs) != 1:
        raise Failure(f"cpack made {debs}, not one {PACKAGE}_*.deb")
    deb = os.path.join(folder, debs[0])
    depends = run(["dpkg-deb", "-f", deb, "Depends"])
    declared = [part.strip() for part in depends.split(",")]
    for wanted in DECLARED:
        if not any(part == wanted or part.startswith(wanted + " ") for part in declared):
            raise Failure(f"the package does not depend on {wanted}: Depends: {depends.strip()}")
    print(f"built {debs[0]}: Depends: {depends.strip()}")
    return deb


def check_installed(out):
    for path in INSTALLED:
        if not os.path.exists(path):
            raise Failure(f"the installed package has no {path}")
    if os.path.realpath("/usr/bin/vimbra-remote") != PROGRAM:
        raise Failure(f"/usr/bin/vimbra-remote leads to {os.path.realpath('/usr/bin/vimbra-remote')}")
    # The echo helper may send an echo for an ordinary user; the program itself holds no
    # capability, as one would cost it the desktop's D-Bus session and the credential store.
    capabilities = run(["getcap", HELPER]).strip()
    if "cap_net_raw=ep" not in capabilities:
        raise Failure(f"the installed echo helper has not the capability to send an echo: {capabilities!r}")
    if run(["getcap", PROGRAM]).strip():
        raise Failure(f"the installed program holds capabilities: {run(['getcap', PROGRAM]).strip()}")
    validator = shutil.which("desktop-file-validate")
    if validator:
        report = run([validator, "/usr/share/applications/vimbra-remote.desktop"])
        if report.strip():
            raise Failure("desktop-file-validate: " + report)
    run(["appstreamcli", "validate", "--no-net", "/usr/share/metainfo/org.vimbra.VimbraRemote.metainfo.xml"])
    manual = run(["man", "-w", "vimbra-remote"]).strip()
    if manual != "/usr/share/man/man1/vimbra-remote.1.gz":
        raise Failure(f"man finds the manual page at {manual!r}")
    rendered = subprocess.run(["man", "--warnings", "-P", "cat", "vimbra-remote"], capture_output=True,
                              text=True, timeout=60, env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
    with open(os.path.join(out, "vimbra-remote.1.txt"), "w") as text:
        text.write(rendered.stdout)
    if rendered.returncode != 0 or rendered.stderr.strip() or "vimbra-remote - remote control" not in " ".join(rendered.stdout.split()):
        raise Failure("the manual page does not render cleanly:\n" + rendered.stderr)


class ThrowawayUser:
    """An ordinary user with a home folder of its own, removed again with its home."""

    def __init__(self):
        self.name = f"vrpkg{os.getpid() % 100000}"
        self.home = tempfile.mkdtemp(prefix="vimbra-package-home-")
        run(["useradd", "--system", "--user-group", "--no-create-home", "--home-dir", self.home,
             "--shell", "/usr/sbin/nologin", self.name])
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid
        os.chown(self.home, self.uid, self.gid)
        os.chmod(self.home, 0o700)

    def run(self, args, out, timeout=180):
        """Runs a command as this user on an X server of its own in this network namespace
        (the test's own, where the desktop's X server of the test command is out of reach)."""
        env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "USER": self.name, "LOGNAME": self.name,
               "LANG": "C.UTF-8", "TMPDIR": "/tmp"}
        x_server = os.path.join(os.path.dirname(os.path.abspath(__file__)), "x-server.sh")
        return subprocess.run([x_server, "--wm", "setpriv", f"--reuid={self.uid}", f"--regid={self.gid}",
                               "--clear-groups", "--", *args], env=env, timeout=timeout, cwd=self.home,
                              stdout=out, stderr=subprocess.STDOUT)

    def processes(self):
        """The ids of the processes this user still runs (a keyring daemon of its session)."""
        pids = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.stat(os.path.join("/proc", entry)).st_uid == self.uid:
                        pids.append(int(entry))
                except FileNotFoundError:
                    pass
        return pids

    def remove(self):
        for pid in self.processes():
            try:
                os.kill(pid, 9)
            except ProcessLookupError:
                pass
        run(["userdel", self.name], timeout=60)
        shutil.rmtree(self.home, ignore_errors=True)


def check_as_user(source, out, address):
    here = os.path.dirname(os.path.abspath(__file__))
    sim = subprocess.Popen(["/usr/bin/python3", os.path.join(source, "tools", "console_sim"),
                            "--address", address, "--max-seconds", "240"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    user = None
    try:
        ready = sim.stdout.readline()
        if not ready.startswith("ready"):
            raise Failure("the console simulator did not start: " + ready + sim.stderr.read())
        user = ThrowawayUser()
        shots = tempfile.mkdtemp(prefix="vimbra-package-out-")
        os.chmod(shots, 0o777)
        with open(os.path.join(out, "user.log"), "w") as log:
            result = user.run([os.path.join(here, "private-desktop.sh"), "/usr/bin/python3",
                               os.path.join(here, "package_user.py"), "--out", shots,
                               "--address", address], log)
        for name in os.listdir(shots):
            shutil.copy(os.path.join(shots, name), out)
        shutil.rmtree(shots, ignore_errors=True)
        with open(os.path.join(out, "user.log")) as log:
            print(log.read(), end="")
        if result.returncode != 0:
            raise Failure(f"the installed program failed for an ordinary user (exit {result.returncode})")
        if os.path.exists("/usr/lib/vimbra-remote/ip.dat"):
            raise Failure("the program wrote its settings into /usr/lib/vimbra-remote")
    finally:
        if user:
            user.remove()
        sim.terminate()
        try:
            sim.wait(5)
        except subprocess.TimeoutExpired:
            sim.kill()


def purge(files):
    run(["apt-get", *APT_OPTIONS, "purge", PACKAGE], env=APT_ENV)
    if installed():
        raise Failure("the package is still installed after apt-get purge")
    left = [path for path in files if os.path.lexists(path) and not os.path.isdir(path)]
    left += [path for path in ("/usr/lib/vimbra-remote",) if os.path.lexists(path)]
    if left:
        raise Failure(f"apt-get purge left {left}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--address", default="127.0.0.102")
    args = parser.parse_args()
    problem = why_not_here()
    if problem:
        print("SKIPPED: " + problem)
        return 77
    os.makedirs(args.out, exist_ok=True)
    for old in os.listdir(args.out):
        if old.endswith((".png", ".log", ".txt")):
            os.remove(os.path.join(args.out, old))
    with open(LOCK, "w") as lock:
        started = time.monotonic()
        fcntl.flock(lock, fcntl.LOCK_EX)  # another run on this machine installs it meanwhile
        if time.monotonic() - started > 1:
            print(f"waited {time.monotonic() - started:.0f} s for another run's package test")
        if installed():
            print(f"SKIPPED: {PACKAGE} is installed on this machine already; the test would remove it")
            return 77
        folder = tempfile.mkdtemp(prefix="vimbra-package-")
        files = []
        try:
            deb = build_package(args.build, folder)
            # Every dependency is on the machine already (tools/setup.sh); the test's network
            # namespace has no way out, so nothing could be fetched.
            run(["apt-get", *APT_OPTIONS, "install", "./" + os.path.basename(deb)], cwd=folder, env=APT_ENV)
            files = run(["dpkg", "-L", PACKAGE]).split()
            check_installed(args.out)
            check_as_user(args.source, args.out, args.address)
            purge(files)
        except (Failure, subprocess.TimeoutExpired) as failure:
            print(f"FAILED: {failure}")
            return 1
        finally:
            if installed():
                subprocess.run(["apt-get", *APT_OPTIONS, "purge", PACKAGE], env=APT_ENV,
                               capture_output=True, timeout=600)
            shutil.rmtree(folder, ignore_errors=True)
    print("The package installs, runs for an ordinary user, sends its echo and leaves nothing behind.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
