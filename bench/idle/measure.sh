#!/usr/bin/env bash
# What the remote costs while it idles: the program, connected to a simulated console and
# unrolled, with all its timers running, under Xvfb and openbox. Reads the CPU time of the
# program and of the X server (and of the window manager) from /proc/<pid>/stat over a
# window of SECONDS, first for Xvfb and openbox alone (the baseline), then with the program.
#
#   bench/idle/measure.sh [BUILD_DIR] [SECONDS]     (defaults: build, 30)
#
# VR_IDLE_SKIP_BASELINE=1 skips the baseline; VR_IDLE_SCREENSHOT=FILE saves the screen before the
# program's window. Needs root or a private network namespace for the simulator's port 80 and the echo; all
# traffic stays on 127.0.0.75. The keyring, settings and program folder are private to the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
seconds=${2:-30}
address=127.0.0.75

if [ "${VR_IDLE_INNER:-}" != 1 ]; then
  cmake --build "$build" --target vimbra-remote > /dev/null
  workdir=$(mktemp -d /tmp/vimbra-idle.XXXXXX)
  export HOME="$workdir/home" XDG_DATA_HOME="$workdir/home/.local/share" XDG_CONFIG_HOME="$workdir/home/.config"
  export XDG_RUNTIME_DIR="$workdir/runtime" VR_IDLE_INNER=1 VR_IDLE_WORKDIR="$workdir"
  mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  status=0
  dbus-run-session -- "$0" "$build" "$seconds" || status=$?
  rm -rf "$workdir"
  exit $status
fi

workdir=$VR_IDLE_WORKDIR
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
eval "$(printf 'vimbra-idle' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL

# CPU time of a process (all its threads), in clock ticks: utime + stime of /proc/<pid>/stat.
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# The same from the scheduler's own count, in nanoseconds, summed over the threads alive.
nanos() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { print n + 0 }'; }
# Percent of one core that the processes used between two readings, over $seconds.
percent() { awk -v a="$1" -v b="$2" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.3f", (b - a) * 100 / hz / s }'; }

measure() { # label pid...
  local label=$1; shift
  local watched=("$@") before=() after=() nbefore=() nafter=() pid i
  for pid in "${watched[@]}"; do before+=("$(ticks "$pid")"); nbefore+=("$(nanos "$pid")"); done
  sleep "$seconds"
  for pid in "${watched[@]}"; do after+=("$(ticks "$pid")"); nafter+=("$(nanos "$pid")"); done
  for i in "${!watched[@]}"; do
    printf '%s\t%-14s %s%%  (schedstat %s%%)\n' "$label" "$(cat "/proc/${watched[$i]}/comm")" \
      "$(percent "${before[$i]}" "${after[$i]}")" \
      "$(awk -v a="${nbefore[$i]}" -v b="${nafter[$i]}" -v s="$seconds" 'BEGIN { printf "%.3f", (b - a) / 1e7 / s }')"
  done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$workdir/display" > "$workdir/xvfb.log" 2>&1 &
xvfb=$!; pids+=("$xvfb")
for _ in $(seq 50); do [ -s "$workdir/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$workdir/display")"
openbox > "$workdir/openbox.log" 2>&1 &
wm=$!; pids+=("$wm")
sleep 2

echo "# ${seconds} s windows, percent of one core ($(nproc) cores, CLK_TCK $hz)"
[ "${VR_IDLE_SKIP_BASELINE:-}" = 1 ] || measure baseline "$xvfb" "$wm"

# The program folder: the executable, its skins and settings pointing at the simulator, with
# the password as an earlier version kept it, so that OK moves it into the keyring.
program="$workdir/program"
mkdir -p "$program"
cp "$build/src/app/vimbra-remote" "$program/"
cp -r "$build/src/app/skins" "$program/skins"
/usr/bin/python3 - "$program/ip.dat" "$address" <<'PY'
import struct, sys
path, address = sys.argv[1], sys.argv[2]
records = address.split(".") + ["xbox", "xbox", "", ""]
data = b""
for text in records:
    raw = text.encode("cp1252")
    data += (struct.pack("<H", len(raw)) + raw).ljust(128, b"\0")
data += struct.pack("<h", 0).ljust(128, b"\0")
open(path, "wb").write(data)
PY

/usr/bin/python3 "$root/tools/console_sim" --address "$address" --parent-pid $$ \
  --request-log "$workdir/requests.log" > "$workdir/sim.log" 2>&1 &
pids+=("$!")
for _ in $(seq 50); do grep -q '^ready' "$workdir/sim.log" && break; sleep 0.1; done

"$program/vimbra-remote" > "$workdir/program.log" 2>&1 &
app=$!; pids+=("$app")
# A visible window of that name, once there is one (a search may trip over a window that
# vanishes while it looks, so it is simply tried again).
find_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.2
  done
  echo "no window named $1 appeared" >&2
  return 1
}
config=$(find_window 'Vimbra Remote v2.0: Configuration')
xdotool windowactivate --sync "$config" key Return
# Qt's invisible group leader carries the same name; the remote is the visible one.
remote=$(find_window '^Vimbra Remote$')
sleep 1
# Unroll the panel (the expand button), then Connect, then move the pointer away.
xdotool mousemove --window "$remote" 155 9 click 1
sleep 1
xdotool mousemove --window "$remote" 151 73 click 1
sleep 2
xdotool mousemove 600 700
if ! grep -q 'GET /status.html' "$workdir/requests.log" 2>/dev/null; then
  echo "the remote did not connect (no status page requested); measuring anyway" >&2
fi
if [ -n "${VR_IDLE_SCREENSHOT:-}" ]; then
  import -window root "$VR_IDLE_SCREENSHOT"
fi
sleep 3
measure program "$app" "$xvfb" "$wm"
