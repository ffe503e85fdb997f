#!/usr/bin/env bash
# Runs a command as a user at a desktop of their own: on the X server of $DISPLAY, with a fresh
# home folder and a private D-Bus session whose credential store (gnome-keyring) is unlocked and
# empty, so nothing a test stores there meets another test's entries or the user's own.
# Without a display it says so and exits 77, which CTest takes for a skipped test.
#
#   private-desktop.sh COMMAND [ARGS...]
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
  echo "SKIPPED: no DISPLAY is set. The end-to-end tests use the real program on an X server;"
  echo "run them through ./test.sh, which starts Xvfb with a window manager."
  exit 77
fi
for tool in xdotool xwininfo import convert dbus-run-session gnome-keyring-daemon; do
  if ! command -v "$tool" > /dev/null; then
    echo "FAILED: $tool is missing (tools/setup.sh installs it)"
    exit 1
  fi
done

home=$(mktemp -d /tmp/vimbra-desktop.XXXXXX)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL QT_QPA_PLATFORM

# The session's bus ends with the command, and with it the keyring and accessibility services.
dbus-run-session -- bash -c '
  eval "$(printf "e2e-keyring" | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  # The accessibility bus of this session, for the program and the test alike: left to find
  # it themselves, one may take the bus another session announced on the same X server.
  AT_SPI_BUS_ADDRESS=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus \
                         /org/a11y/bus org.a11y.Bus.GetAddress | tr -d " ")
  export AT_SPI_BUS_ADDRESS
  exec "$@"
' private-desktop "$@" 2> >(grep -v -e "Failed to set fd limit" -e "Activating service" \
                                 -e "Successfully activated" -e "SpiRegistry daemon" >&2)
