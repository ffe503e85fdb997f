#!/usr/bin/env bash
# Runs a test on an X server of its own (Xvfb, no window manager) and in a D-Bus session of its
# own. A test that shows the program's windows for minutes then neither takes the keyboard or
# the window titles from the end-to-end tests on the test command's shared display, nor sees
# their accessibility bus come and go while it counts the program's open descriptors.
set -euo pipefail
dir=$(mktemp -d /tmp/vimbra-own-display.XXXXXX)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$dir/display" > "$dir/xvfb.log" 2>&1 &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "with-own-display.sh: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$dir/display")"
unset QT_QPA_PLATFORM
# Not exec'd: the cleanup above must still end the X server.
dbus-run-session -- "$@"
