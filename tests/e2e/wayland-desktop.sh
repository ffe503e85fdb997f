#!/usr/bin/env bash
# Runs a command as a user at a Wayland desktop of their own: GNOME's compositor (mutter) without
# a screen (headless) on virtual monitors, with XWayland as GNOME starts it or without, a fresh
# home folder and a private D-Bus session with an empty unlocked credential store and the
# accessibility bus. The command gets the session's WAYLAND_DISPLAY (and DISPLAY and XAUTHORITY
# for XWayland); its exit code is this script's. Without mutter it says so and exits 77, which
# CTest takes for a skipped test.
#
#   wayland-desktop.sh [--no-xwayland] [--monitor WxH]... COMMAND [ARGS...]
set -euo pipefail

xwayland=1
monitors=()
while (($#)); do
  case "$1" in
    --no-xwayland) xwayland=0; shift ;;
    --monitor) monitors+=(--virtual-monitor "$2"); shift 2 ;;
    *) break ;;
  esac
done
((${#monitors[@]})) || monitors=(--virtual-monitor 1280x1024)

for tool in mutter dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIPPED: $tool is missing (tools/setup.sh installs it)"
    exit 77
  fi
done
if ((xwayland)) && ! command -v Xwayland > /dev/null; then
  echo "SKIPPED: Xwayland is missing (tools/setup.sh installs the package xwayland)"
  exit 77
fi

home=$(mktemp -d /tmp/vimbra-wayland.XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY XAUTHORITY
export XDG_SESSION_TYPE=wayland

options=(--wayland --headless --wayland-display=vimbra-wayland-0 "${monitors[@]}")
((xwayland)) || options+=(--no-x11)
# mutter runs the command itself, with the session's displays set, and ends with it; the
# command's own exit code comes back through a file.
status="$home/status"
dbus-run-session -- bash -c '
  eval "$(printf "e2e-keyring" | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  AT_SPI_BUS_ADDRESS=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus \
                         /org/a11y/bus org.a11y.Bus.GetAddress | tr -d " ")
  export AT_SPI_BUS_ADDRESS
  status=$1
  shift
  mutter "$@"
' wayland-desktop "$status" "${options[@]}" -- bash -c 'code=0; "$@" || code=$?; echo "$code" > "$0"' "$status" "$@" \
  > "$home/mutter.log" 2>&1 || true
if [ ! -s "$status" ]; then
  echo "FAILED: the Wayland desktop did not run the command:"
  cat "$home/mutter.log"
  exit 1
fi
grep -v -e "^libmutter-Message" -e "WARNING" -e "Window manager warning" -e "fd limit" -e "Activating" \
  -e "Successfully activated" -e "SpiRegistry" -e "glamor" -e "^$" -e "ALSA lib" "$home/mutter.log" || true
exit "$(cat "$status")"
