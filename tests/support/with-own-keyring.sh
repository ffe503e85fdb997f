#!/usr/bin/env bash
# Runs a test in a D-Bus session of its own, with an unlocked keyring and a home folder that
# no other test shares: a test that stores the dashboard password then neither disturbs the
# tests that run beside it nor is disturbed by them, and its home holds only what it wrote.
set -euo pipefail
dir=$(mktemp -d /tmp/vimbra-own-keyring.XXXXXX)
cleanup() { chmod -R u+rwx "$dir" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT
export HOME=$dir/home XDG_DATA_HOME=$dir/home/.local/share XDG_CONFIG_HOME=$dir/home/.config
export XDG_CACHE_HOME=$dir/home/.cache XDG_RUNTIME_DIR=$dir/runtime
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
dbus-run-session -- bash -c '
  eval "$(printf "vimbra-own-keyring" | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  exec "$@"' bash "$@"
