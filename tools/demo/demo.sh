#!/usr/bin/env bash
# The whole program against a simulated console, for a first look without one:
#
#   tools/demo/demo.sh PROGRAM        (./run.sh --demo builds the program and calls this)
#
# Makes a demo folder of its own (a copy of the program folder with settings that point at the
# simulated console, the console's sample disk, a home folder and a credential store), starts the
# console simulator and the program in private namespaces, and removes the folder again when the
# program closes. Nothing outside the demo folder is written: not the user's ip.dat, not the
# user's credential store, not the machine's network (see inside.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)

tell() { printf '%s\n' "$@" >&2; }
give_up() { tell "$@"; exit 1; }

[ $# -eq 1 ] || give_up "usage: $0 PROGRAM"
program=$1
skins=$(dirname "$program")/skins
[ -x "$program" ] && [ -d "$skins" ] || give_up "demo: no program with its skins at $program"

for tool in unshare ip dbus-run-session gnome-keyring-daemon secret-tool; do
  command -v "$tool" > /dev/null || give_up "demo: $tool is missing; tools/setup.sh installs it."
done
/usr/bin/python3 -c 'import pyftpdlib' 2> /dev/null ||
  give_up "demo: the console simulator needs python3-pyftpdlib; tools/setup.sh installs it."

# --- the display ----------------------------------------------------------------------------
[ -n "${DISPLAY:-}" ] || give_up \
  "demo: there is no X display here (DISPLAY is empty): the program is a desktop program." \
  "On a machine without a screen run the demo inside a virtual X server, for example:" \
  "  Xvfb :5 -screen 0 1280x1024x24 & DISPLAY=:5 openbox & DISPLAY=:5 ./run.sh --demo"
[ -d /tmp/.X11-unix ] || give_up \
  "demo: there is no folder /tmp/.X11-unix, where X clients look for their X server's socket;" \
  "the demo lays its way to your display over it. Make it (sudo install -d -m 1777 /tmp/.X11-unix)."

# --- the accessibility bus -------------------------------------------------------------------
# The program's session bus in the demo is a private one (for the credential store, see
# inside.sh), where the toolkit would not find the desktop's accessibility bus: it is looked up
# here and handed on. A bus on an abstract socket cannot be reached from the demo's network.
a11y=()
a11y_address=${AT_SPI_BUS_ADDRESS:-}
if [ -z "$a11y_address" ] && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  a11y_address=$(timeout 5 dbus-send --session --print-reply=literal --dest=org.a11y.Bus \
                   /org/a11y/bus org.a11y.Bus.GetAddress 2> /dev/null | tr -d " ") || a11y_address=
fi
a11y_state() {
  if timeout 5 dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
       org.freedesktop.DBus.Properties.Get string:org.a11y.Status "string:$1" 2> /dev/null |
       grep -q "boolean true"; then echo true; else echo false; fi
}
case "$a11y_address" in
  unix:path=*) a11y=("$a11y_address" "$(a11y_state IsEnabled)" "$(a11y_state ScreenReaderEnabled)") ;;
  "") ;;
  *) tell "demo: the desktop's accessibility bus ($a11y_address) cannot be reached from the demo's" \
          "own network, so screen readers will not see the program in the demo." ;;
esac

# --- the namespaces ---------------------------------------------------------------------------
# The simulated console serves ports 80 and 21 and answers the echo, so it runs with the program
# in a network namespace of its own, which holds only loopback: it never listens on the machine's
# network, and no other program meets it. A pid namespace around both makes sure that when the
# program ends, everything the demo started ends with it.
if [ "$(id -u)" -eq 0 ]; then
  namespaces=(unshare --net --pid --fork --kill-child --mount-proc)
  as_user=()
else
  # An ordinary user gets the privileges for that in a user namespace of their own...
  namespaces=(unshare --user --map-root-user --net --pid --fork --kill-child --mount-proc)
  if ! problem=$("${namespaces[@]}" -- true 2>&1); then
    hint="  sudo sysctl -w user.max_user_namespaces=15000"
    if [ "$(cat /proc/sys/kernel/apparmor_restrict_unprivileged_userns 2> /dev/null)" = 1 ]; then
      hint="  sudo sysctl -w kernel.apparmor_restrict_unprivileged_userns=0"
    elif [ "$(cat /proc/sys/kernel/unprivileged_userns_clone 2> /dev/null)" = 0 ]; then
      hint="  sudo sysctl -w kernel.unprivileged_userns_clone=1"
    fi
    give_up "demo: this machine does not let ordinary users make private namespaces ($problem)." \
      "The demo needs one for the simulated console's ports 80 and 21 and its echo. Either" \
      "allow them (until the next boot; a file in /etc/sysctl.d/ keeps it):" "$hint" \
      "or run the demo as root, handing it your display:" \
      "  sudo DISPLAY=\$DISPLAY XAUTHORITY=\${XAUTHORITY:-\$HOME/.Xauthority} ./run.sh --demo"
  fi
  # ...and, inside it, runs as themselves again: the desktop's D-Bus services (the
  # accessibility bus) let in only connections of their own user, which root inside a user
  # namespace is not to them.
  as_user=()
  if unshare --help | grep -q -- --map-user; then
    as_user=(unshare --user "--map-user=$(id -u)" "--map-group=$(id -g)" --)
  fi
fi

# --- the demo folder --------------------------------------------------------------------------
demo=$(mktemp -d "${TMPDIR:-/tmp}/vimbra-demo.XXXXXX")
relay=
inner=
cleanup() {
  # Ending the namespaces' first process ends everything in them (see inside.sh); the kernel
  # ends them one by one, and the folder goes once the last is gone.
  if [ -n "$inner" ]; then
    first=$(cat "/proc/$inner/task/$inner/children" 2> /dev/null) || first=
    exec 2> /dev/null   # no word from the shell about the job it kills
    kill -KILL "$inner" || true
    for _ in $(seq 50); do
      [ -n "$first" ] && [ -e "/proc/${first%% *}" ] || break
      sleep 0.1
    done
  fi
  [ -z "$relay" ] || kill "$relay" 2> /dev/null || true
  chmod -R u+rwX "$demo" 2> /dev/null || true
  rm -rf "$demo"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# A copy of the program folder, as a user could make one by hand: the program keeps its settings
# in the ip.dat beside it, so this copy has settings of its own.
mkdir -p "$demo/program" "$demo/pc" "$demo/console"
cp "$program" "$demo/program/vimbra-remote"
cp -R "$skins" "$demo/program/skins"
/usr/bin/python3 "$here/settings.py" "$demo/program/ip.dat"
printf 'A file on the PC, to copy to the console.\r\n' > "$demo/pc/from the PC.txt"

# The way to the display: inside a network namespace neither an abstract socket nor a display
# over TCP (SSH's X forwarding) can be reached, and a socket file in /tmp/.X11-unix could even
# be another X server's. A relay outside reaches the display exactly as DISPLAY does here, and
# its socket folder is laid over /tmp/.X11-unix inside the demo's namespaces.
mkdir -m 700 "$demo/x11"
coproc relay_output { exec /usr/bin/python3 "$here/display_relay.py" "$DISPLAY" "$demo/x11" "$$" 2>&1; }
relay=$relay_output_PID
read -r -t 10 ready <&"${relay_output[0]}" || ready=
case "$ready" in
  "ready X"*) ;;
  *) give_up "demo: ${ready:-the X display $DISPLAY does not answer}" ;;
esac
inner_display=:${ready#ready X}
case "$DISPLAY" in
  *:*.*) inner_display=$inner_display.${DISPLAY##*.} ;;
esac
# Over TCP no shared-memory image (a passed file descriptor) can reach the server.
case "${DISPLAY%:*}" in
  ""|unix|/*) ;;
  *) export QT_XCB_NO_MITSHM=1 ;;
esac

tell "Vimbra Remote demo: a simulated console at 127.0.0.2 (user xbox, password xbox) on a" \
     "network of its own. Its settings, credential store and disk are in $demo," \
     "which goes when the program closes. In the configuration window press OK, unroll the" \
     "remote with its arrow and press Connect."

# In the background and waited for, so that Ctrl-C or a signal to this script ends the demo at
# once rather than when the program closes.
DISPLAY=$inner_display "${namespaces[@]}" -- bash -c 'ip link set lo up || exit 1
  mount --bind "$2" /tmp/.X11-unix || exit 1
  if [ "$1" != 0 ]; then
    # Inside the user namespace: the ports below 1024 and the echo for the user and group that
    # run the demo, in this network namespace only.
    sysctl -q -w net.ipv4.ip_unprivileged_port_start=0 || exit 1
    echo "0 0" > /proc/sys/net/ipv4/ping_group_range || exit 1
  fi
  shift 2
  exec "$@"' demo-namespaces "$(id -u)" "$demo/x11" "${as_user[@]}" bash "$here/inside.sh" "$demo" "$source_dir" "${a11y[@]}" &
inner=$!
status=0
wait "$inner" || status=$?
inner=
exit "$status"
