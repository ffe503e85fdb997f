#!/usr/bin/env bash
# Sets everything up and starts the program: installs the Debian packages that are missing,
# builds (in build/), and opens the configuration window.
set -euo pipefail
cd "$(dirname "$0")"
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$(nproc)" --target vimbra-remote
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
There is no display here: the program is a desktop program and needs a window system.
It is built as build/src/app/vimbra-remote. To try it on a machine without a screen, run it
inside a virtual X server and look at it with a screenshot or a VNC viewer, for example:

  Xvfb :5 -screen 0 1280x1024x24 & DISPLAY=:5 openbox & DISPLAY=:5 build/src/app/vimbra-remote

(The password is kept in your desktop's credential store; without a desktop session start one
with: dbus-run-session -- bash, then: echo -n secret | gnome-keyring-daemon --unlock --components=secrets)
MSG
  exit 1
fi
exec build/src/app/vimbra-remote
