#!/usr/bin/env bash
# Runs a command at a desktop scaled to 200 %, as a laptop with a dense screen has it: an X
# server of its own at 192 dots per inch whose Xft.dpi resource says so (the setting desktops
# make for their scale, from which Qt takes its scale factor), a window manager, and the
# private session of private-desktop.sh. The command sees VR_E2E_SCALE=2.
#
#   dense-desktop.sh COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export VR_E2E_SCALE=2
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI
exec "$here/x-server.sh" --screen 2560x2048 --dpi 192 --xft-dpi 192 --wm "$here/private-desktop.sh" "$@"
