#!/usr/bin/env bash
# The demo inside its namespaces (demo.sh makes them): the simulated console, a desktop session
# of the demo's own with its own credential store, and the program.
#
#   inside.sh DEMO_FOLDER SOURCE_FOLDER [A11Y_ADDRESS IS_ENABLED SCREEN_READER_ENABLED]
#
# This shell is the first process of the demo's pid namespace: when it ends, the kernel ends
# everything else the demo started (the simulator, the session bus, the keyring).
set -uo pipefail
demo=$1
source_dir=$2
a11y=("${@:3}")   # the desktop's accessibility bus, when demo.sh found one to hand on
address=127.0.0.2
password=xbox   # the simulator's; it guards nothing but the simulated console

tell() { printf '%s\n' "$@" >&2; }

# The first process of a pid namespace ignores signals it has no handler for.
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The home folder and every per-user folder move into the demo folder, so what the program, the
# toolkit and the keyring write stays there. The X server's key stays where it was.
if [ -z "${XAUTHORITY:-}" ] && [ -f "${HOME:-/nonexistent}/.Xauthority" ]; then
  export XAUTHORITY=$HOME/.Xauthority
fi
export HOME=$demo/home XDG_CONFIG_HOME=$demo/home/.config XDG_DATA_HOME=$demo/home/.local/share
export XDG_CACHE_HOME=$demo/home/.cache XDG_STATE_HOME=$demo/home/.local/state
export XDG_RUNTIME_DIR=$demo/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The desktop's own session bus and keyring stay out: the demo's password goes to a store of
# its own under the program's usual entry, and the user's stored password is never touched.
unset DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
# The program draws through X (the runtime folder that a Wayland display lives in has moved).
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

/usr/bin/python3 "$source_dir/tools/console_sim" --address "$address" --ftp \
  --ftp-root "$demo/console" --ftp-sample-disk --ftp-user xbox --ftp-password "$password" \
  --max-seconds 0 --request-log "$demo/console-requests.log" \
  > "$demo/console.out" 2> "$demo/console.err" &
console=$!
for _ in $(seq 100); do
  grep -q '^ready' "$demo/console.out" && break
  kill -0 "$console" 2> /dev/null || break
  sleep 0.1
done
if ! grep -q '^ready' "$demo/console.out"; then
  tell "demo: the simulated console did not start:" "$(cat "$demo/console.err")"
  exit 1
fi

# A session bus of the demo's own, listening in the demo folder (the address escapes what a
# D-Bus address and the XML around it cannot hold).
bus_folder=$(/usr/bin/python3 -c 'import sys, urllib.parse
print(urllib.parse.quote(sys.argv[1], safe="/-_.*"))' "$XDG_RUNTIME_DIR")
cat > "$demo/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$bus_folder</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

dbus-run-session --config-file="$demo/bus.conf" -- \
  bash "$source_dir/tools/demo/session.sh" "$demo" "$password" "$source_dir" "${a11y[@]}" \
  2> >(grep -v -e "Failed to set fd limit" -e "Activating service" -e "Successfully activated" >&2)
status=$?
kill "$console" 2> /dev/null
wait "$console" 2> /dev/null
exit "$status"
