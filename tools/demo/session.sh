#!/usr/bin/env bash
# The demo's desktop session, on its own session bus (inside.sh starts it): a credential store
# of its own holding the simulated console's password under the program's usual entry, the
# desktop's accessibility bus handed on, and then the program.
#
#   session.sh DEMO_FOLDER PASSWORD SOURCE_FOLDER [A11Y_ADDRESS IS_ENABLED SCREEN_READER_ENABLED]
set -uo pipefail
demo=$1 password=$2 source_dir=$3
tell() { printf "%s\n" "$@" >&2; }

# The keyring daemon takes its name on the bus a moment after it has answered.
store_answers() {
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2> /dev/null |
      grep -q "boolean true" && return 0
    sleep 0.1
  done
  echo "no credential store took its name on the session bus" >> "$demo/keyring.err"
  return 1
}
# The keyring is unlocked with a fixed word, not a secret: it holds only the simulated
# console's password and goes with the demo folder.
if keyring=$(printf "vimbra-demo" | gnome-keyring-daemon --unlock --components=secrets 2> "$demo/keyring.err") \
   && eval "$keyring" && store_answers \
   && printf "%s" "$password" | secret-tool store --label="Vimbra Remote" \
        server "Vimbra Remote" user "dashboard password" type plaintext 2>> "$demo/keyring.err"; then
  export GNOME_KEYRING_CONTROL
else
  tell "demo: the demo credential store did not start ($(tr "\n" " " < "$demo/keyring.err"))." \
       "The password box of the configuration window stays empty, and OK says why the password" \
       "cannot be kept; the simulated console password is $password."
fi
# The toolkit finds the accessibility bus through the session bus, which is this private one.
if [ $# -gt 3 ]; then
  coproc a11y_bus { exec /usr/bin/python3 "$source_dir/tools/demo/a11y_bus.py" "${@:4}" 2>&1; }
  ready=
  read -r -t 10 ready <&"${a11y_bus[0]}" && [ "$ready" = ready ] ||
    tell "demo: the accessibility bus could not be handed on ($ready); screen readers will" \
         "not see the program in the demo."
fi
# The FTP window's PC side starts in the folder the program starts in.
cd "$demo/pc" && exec "$demo/program/vimbra-remote"
