#!/usr/bin/env bash
# Sets everything up and starts the program: installs the Debian packages that are missing,
# builds (in build/), and opens the configuration window.
#
#   ./run.sh           the program, with your settings
#   ./run.sh --demo    the program against a simulated console, with settings of its own
#                      (tools/demo/demo.sh); VR_DEMO_BUILD=DIR uses the program already built
#                      in DIR instead of building
set -euo pipefail
cd "$(dirname "$0")"
demo=no
case "${1:-}" in
  "") ;;
  --demo) demo=yes ;;
  *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
esac
bash tools/setup.sh
build=${VR_DEMO_BUILD:-}
if [ "$demo" = no ] || [ -z "$build" ]; then
  build=build
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build build -j "$(nproc)" --target vimbra-remote
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
There is no display here: the program is a desktop program and needs a window system.
It is built as build/src/app/vimbra-remote. To try it on a machine without a screen, run it
inside a virtual X server and look at it with a screenshot or a VNC viewer, for example:

  Xvfb :5 -screen 0 1280x1024x24 & DISPLAY=:5 openbox & DISPLAY=:5 ./run.sh --demo

(The password is kept in your desktop's credential store; without a desktop session start one
with: dbus-run-session -- bash, then: echo -n secret | gnome-keyring-daemon --unlock --components=secrets)
MSG
  exit 1
fi
if [ "$demo" = yes ]; then
  exec tools/demo/demo.sh "$build/src/app/vimbra-remote"
fi
exec build/src/app/vimbra-remote
