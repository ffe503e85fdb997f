"""The remote on an X server of two screens side by side (Xinerama), as a desk with two monitors.

Run on an X server of its own (x-server.sh) with a smaller primary screen on the left and a
larger one on the right, and a window manager; the remote must open at the top right of the primary screen, not
at the top right of the whole desktop. (A monitor that goes away is tested on the Wayland
desktop, wayland_check.py, whose compositor can switch one off.)

    screens_check.py --exe PATH --out DIR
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

PRIMARY = (1024, 768)  # x-server.sh --xinerama --screen 1024x768 --screen 1280x1024


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="vimbra-screens-")
    process = None
    try:
        program_folder = os.path.join(folder, "program")
        os.makedirs(program_folder)
        shutil.copy2(args.exe, program_folder)
        shutil.copytree(os.path.join(os.path.dirname(args.exe), "skins"), os.path.join(program_folder, "skins"))
        d.write_text_records(os.path.join(program_folder, "ip.dat"),
                             {1: "127", 2: "0", 3: "0", 4: "104", 5: "xbox", 6: "screens-check", 9: 1})
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        with open(os.path.join(args.out, "screens.log"), "w") as log:
            process = subprocess.Popen([os.path.join(program_folder, os.path.basename(args.exe))],
                                       cwd=program_folder, env=env, stdout=log, stderr=subprocess.STDOUT)
        config = d.wait_window("Vimbra Remote v2.0: Configuration", process.pid, 15)
        d.click_twips(config, (120 + 2040, 225 + 2040, 1215, 255))  # OK, with "Windows XP" stored
        remote = d.wait_window("Vimbra Remote", process.pid)
        place = d.geometry(remote)[:2]
        wanted = (PRIMARY[0] - px(2805) - px(1080), px(60))
        if place != wanted:
            raise Failure(f"the remote is at {place}, not at the top right of the primary screen {wanted}")
        d.screenshot(os.path.join(args.out, "two-screens.png"))
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        if process and process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(folder, ignore_errors=True)
    print("On two screens the remote opens at the top right of the primary one.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
