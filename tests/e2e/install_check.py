"""The installed program, as someone who ran `cmake --install` finds it.

Installs the build into a fresh prefix and checks what the desktop needs: the portable folder
with the program and its skins, the command in bin/ pointing into it, a desktop entry that
passes desktop-file-validate and starts that command, and the icons under hicolor at the sizes
their folders name. Then starts the program through that command from another folder, as a
desktop would, and checks that the remote it shows is painted with its shipped skin.

    install_check.py --build DIR --source DIR --out DIR
"""

import argparse
import configparser
import os
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # the source tree stays as checked out
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
from desktop import Failure, px  # noqa: E402

FOLDER = "lib/vimbra-remote"
SKIN_FILES = ("main.jpg", "buttonon.jpg", "buttonoff.jpg", "connecton.jpg", "connectoff.jpg",
              "minibuttonon.jpg", "minibuttonoff.jpg")
BACKGROUND_ONLY = (0, px(270), px(2805), px(960 - 270))  # pixels of the remote's skin picture
ICONS = {"256x256": (256, 256), "48x48": (48, 48)}


def install(build, prefix):
    result = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise Failure("cmake --install failed:\n" + result.stdout + result.stderr)


def check_files(source, prefix):
    program = os.path.join(prefix, FOLDER, "vimbra-remote")
    for executable in (program, os.path.join(prefix, FOLDER, "vimbra-remote-echo")):
        if not (os.path.isfile(executable) and os.access(executable, os.X_OK)):
            raise Failure(f"no executable program at {executable}")
    for skin in sorted(os.listdir(os.path.join(source, "assets", "skins"))):
        for name in SKIN_FILES:
            if not os.path.isfile(os.path.join(prefix, FOLDER, "skins", skin, name)):
                raise Failure(f"the installed skin {skin} lacks {name}")
    command = os.path.join(prefix, "bin", "vimbra-remote")
    if not os.path.islink(command):
        raise Failure(f"{command} is not a symbolic link")
    if os.path.isabs(os.readlink(command)):
        raise Failure(f"{command} points at an absolute path; a moved prefix would break it")
    if os.path.realpath(command) != os.path.realpath(program):
        raise Failure(f"{command} points at {os.path.realpath(command)}, not {program}")
    for folder, size in ICONS.items():
        icon = os.path.join(prefix, "share", "icons", "hicolor", folder, "apps", "vimbra-remote.png")
        if not os.path.isfile(icon):
            raise Failure(f"no icon {icon}")
        measured = subprocess.run(["identify", "-format", "%w %h", icon], capture_output=True,
                                  text=True, check=True, timeout=20).stdout.split()
        if tuple(map(int, measured)) != size:
            raise Failure(f"{icon} is {measured}, not {size}")
    return command


def check_desktop_entry(prefix, command):
    entry = os.path.join(prefix, "share", "applications", "vimbra-remote.desktop")
    if not os.path.isfile(entry):
        raise Failure(f"no desktop entry {entry}")
    validator = shutil.which("desktop-file-validate")
    if validator:
        result = subprocess.run([validator, entry], capture_output=True, text=True, timeout=20)
        if result.returncode != 0 or result.stdout.strip():
            raise Failure("desktop-file-validate: " + result.stdout + result.stderr)
    else:
        print("desktop-file-validate is missing (package desktop-file-utils): format not checked")
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(entry, encoding="utf-8")
    values = parser["Desktop Entry"]
    wanted = {"Type": "Application", "Name": "Vimbra Remote", "Icon": "vimbra-remote",
              "Terminal": "false"}
    for name, value in wanted.items():
        if values.get(name) != value:
            raise Failure(f"the desktop entry's {name} is {values.get(name)!r}, not {value!r}")
    if values.get("Exec") != command:
        raise Failure(f"the desktop entry starts {values.get('Exec')!r}, not {command!r}")


def check_start(prefix, command, out):
    """Starts the installed program with settings that need only OK, and looks at the remote."""
    folder = os.path.join(prefix, FOLDER)
    d.write_text_records(os.path.join(folder, "ip.dat"),
                         {1: "127", 2: "0", 3: "0", 4: "101", 5: "xbox", 6: "install-check", 9: 0})
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)
    elsewhere = tempfile.mkdtemp(prefix="vimbra-install-cwd-")
    with open(os.path.join(out, "program.log"), "w") as log:
        process = subprocess.Popen([command], cwd=elsewhere, env=env, stdout=log,
                                   stderr=subprocess.STDOUT)
    try:
        config = d.wait_window("Vimbra Remote v2.0: Configuration", process.pid)
        d.click_twips(config, (120 + 2040, 225 + 2040, 1215, 255))  # OK
        remote = d.wait_window("Vimbra Remote", process.pid)
        screen_width = d.screen_size()[0]
        left, top, width, height = d.geometry(remote)
        if (left, top) != (screen_width - px(2805) - px(820), 0):
            raise Failure(f"the remote is at {(left, top)}")
        d.click_twips(remote, (2175, 15, 300, 240))  # unroll, to see the whole skin
        d.wait_until("the remote to unroll", lambda: d.geometry(remote)[3] == px(3570), 5)
        d.move_pointer_away()
        shot = d.screenshot(os.path.join(out, "installed-remote.png"), remote)
        skin = os.path.join(folder, "skins", "RV5", "main.jpg")
        # Between the title strip and the status line only the skin's background shows.
        if d.mean_difference(shot, skin, BACKGROUND_ONLY) > 12:
            raise Failure("the installed remote is not painted with its RV5 skin")
        d.click_twips(remote, (2490, 15, 300, 240))  # the cross
        code = process.wait(10)
        if code != 0:
            raise Failure(f"the installed program ended with exit code {code}")
        records = d.read_records(os.path.join(folder, "ip.dat"))
        if d.text_record(records, 6):
            raise Failure("OK left the password in ip.dat instead of the credential store")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        shutil.rmtree(elsewhere, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    problem = d.environment_problem()
    if problem:
        print("SKIPPED: " + problem)
        return 77
    os.makedirs(args.out, exist_ok=True)
    prefix = tempfile.mkdtemp(prefix="vimbra-prefix-")
    try:
        install(args.build, prefix)
        command = check_files(args.source, prefix)
        check_desktop_entry(prefix, command)
        check_start(prefix, command, args.out)
    except (Failure, subprocess.TimeoutExpired) as failure:
        print(f"FAILED: {failure}")
        return 1
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
    print("The installed program starts from its command with its skins.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
