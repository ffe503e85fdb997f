#!/usr/bin/env bash
# Runs a command at a desktop scaled to 200 %, as a laptop with a dense screen has it: an X
# server of its own at 192 dots per inch whose Xft.dpi resource says so (the setting desktops
# make for their scale, from which Qt takes its scale factor), a window manager, and the
# private session of private-desktop.sh. The command sees VR_E2E_SCALE=2.
#
#   dense-desktop.sh COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

for tool in Xvfb xrdb openbox; do
  if ! command -v "$tool" > /dev/null; then
    echo "FAILED: $tool is missing (tools/setup.sh installs it)"
    exit 1
  fi
done

folder=$(mktemp -d /tmp/vimbra-dense.XXXXXX)
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

# -noreset: the resource set below must outlive its setter, the first client to leave.
Xvfb -displayfd 3 -screen 0 2560x2048x24 -dpi 192 -nolisten tcp -noreset 3> "$folder/display" > "$folder/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$folder/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$folder/display")"
echo "Xft.dpi: 192" > "$folder/resources"
xrdb -nocpp -merge "$folder/resources"
openbox > "$folder/openbox.log" 2>&1 &
wm_pid=$!
export VR_E2E_SCALE=2
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI
"$here/private-desktop.sh" "$@"
