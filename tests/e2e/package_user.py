"""The installed package's program, started by an ordinary user from its command.

Run by package_check.py as a user made for the test, at a desktop of its own (private-desktop.sh),
inside a network namespace that allows nobody an unprivileged ICMP socket. The program's folder
/usr/lib/vimbra-remote cannot be written, so its settings live in ~/.config/vimbra-remote/ip.dat:
the test puts the console's address there, confirms the configuration window, unrolls the remote,
checks that it is painted with its installed skin, and presses Connect: the status line must read
"Connected", which needs the echo the package's capability allows. The cross ends the program.

    package_user.py --out DIR --address 127.0.0.102
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
from desktop import Failure, px  # noqa: E402

COMMAND = "/usr/bin/vimbra-remote"
SKIN = "/usr/lib/vimbra-remote/skins/RV5/main.jpg"
BACKGROUND_ONLY = (0, px(270), px(2805), px(960 - 270))
STATUS = (120, 990, 1695, 255)


def status(program, remote):
    window = program.window("Vimbra Remote")
    left, top, _, _ = d.geometry(remote)
    for label in window.find_all("status bar"):
        x, y, _, _ = label.extents()
        if (abs(x - left - px(STATUS[0])) <= 1 and abs(y - top - px(STATUS[1])) <= 1):
            return label.text()
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True)
    parser.add_argument("--address", required=True)
    args = parser.parse_args()
    octets = args.address.split(".")
    settings = os.path.join(os.environ["XDG_CONFIG_HOME"], "vimbra-remote", "ip.dat")
    os.makedirs(os.path.dirname(settings))
    d.write_text_records(settings, {1: octets[0], 2: octets[1], 3: octets[2], 4: octets[3],
                                    5: "xbox", 6: "package-check", 9: 0})
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("AT_SPI_BUS_ADDRESS", None)
    elsewhere = tempfile.mkdtemp(prefix="vimbra-package-cwd-")
    with open(os.path.join(args.out, "program.log"), "w") as log:
        process = subprocess.Popen([COMMAND], cwd=elsewhere, env=env, stdout=log, stderr=subprocess.STDOUT)
    program = d.Program(process.pid)
    try:
        config = d.wait_window("Vimbra Remote v2.0: Configuration", process.pid)
        d.click_twips(config, (120 + 2040, 225 + 2040, 1215, 255))  # OK
        remote = d.wait_window("Vimbra Remote", process.pid)
        left, top, _, _ = d.geometry(remote)
        if (left, top) != (d.screen_size()[0] - px(2805) - px(820), 0):
            raise Failure(f"the remote is at {(left, top)}")
        d.click_twips(remote, (2175, 15, 300, 240))  # unroll
        d.wait_until("the remote to unroll", lambda: d.geometry(remote)[3] == px(3570), 5)
        d.move_pointer_away()
        shot = d.screenshot(os.path.join(args.out, "package-remote.png"), remote)
        if d.mean_difference(shot, SKIN, BACKGROUND_ONLY) > 12:
            raise Failure("the installed remote is not painted with its RV5 skin")
        d.wait_until('the status line to read "Not Connected"',
                     lambda: status(program, remote) == "Not Connected", 10)
        d.click_twips(remote, (1845 + 15, 960 + 15, 810, 255))  # Connect
        d.wait_until('the status line to read "Connected"', lambda: status(program, remote) == "Connected", 10)
        d.move_pointer_away()
        d.screenshot(os.path.join(args.out, "package-remote-connected.png"), remote)
        d.click_twips(remote, (2490, 15, 300, 240))  # the cross
        code = process.wait(10)
        if code != 0:
            raise Failure(f"the installed program ended with exit code {code}")
        records = d.read_records(settings)
        if d.text_record(records, 4) != octets[3] or d.text_record(records, 6):
            raise Failure(f"{settings} holds {[d.text_record(records, n) for n in range(1, 7)]}")
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAILED: {failure}")
        d.screenshot(os.path.join(args.out, "package-failure.png"))
        return 1
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(elsewhere, ignore_errors=True)
    print("An ordinary user's installed program keeps its settings under ~/.config and connects.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
