# Shared helpers of the benchmark scripts (sourced, not run). Every process a helper starts is
# remembered and ended by bench_cleanup, which the scripts run on exit. All traffic stays on
# loopback addresses or on the shaped link between the two namespaces bench/run makes
# (bench/lib/link.sh), whose console end is the only other address a script may use.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
bench_pids=()

bench_note() { printf '%s\n' "$*" >&2; }

# bench_track PID: end PID (and what it started in its own process group) at cleanup.
bench_track() { bench_pids+=("$1"); }

bench_cleanup() {
  local pid
  for pid in "${bench_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${bench_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  bench_pids=()
}

# bench_require_loopback ADDRESS: the benchmarks never talk to anything but 127.0.0.0/8, or
# the console end of this run's own shaped link.
bench_require_loopback() {
  case "$1" in
    127.*) ;;
    "${BENCH_LINK_CONSOLE:-127.}")
      [ -n "${BENCH_CONSOLE_NS:-}" ] && [ -e "/run/netns/$BENCH_CONSOLE_NS" ] && return 0
      bench_note "refusing $1: not inside this run's own link"; exit 2 ;;
    *) bench_note "refusing $1: benchmarks use loopback addresses only"; exit 2 ;;
  esac
}

# bench_start_x WORKDIR: an Xvfb server with openbox; exports DISPLAY.
bench_start_x() {
  local workdir=$1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
  bench_track $!
  bench_xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$workdir/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(cat "$workdir/display")"
  openbox >"$workdir/openbox.log" 2>&1 &
  bench_track $!
  bench_wm_pid=$!
  # openbox owns the screen once it has set the supporting-manager property on the root.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
}

# bench_start_sim WORKDIR ADDRESS [console_sim options...]: the simulated console on ADDRESS
# (ports 80 and 21 unless the options say otherwise); waits for its ready line, which is left
# in WORKDIR/sim-ADDRESS.ready. The console end of the shaped link is served from the console
# host's namespace.
bench_start_sim() {
  local workdir=$1 address=$2 host=()
  shift 2
  bench_require_loopback "$address"
  if [ "$address" = "${BENCH_LINK_CONSOLE:-}" ]; then
    host=(ip netns exec "$BENCH_CONSOLE_NS")
    set -- --allow-namespace "$@"
  fi
  "${host[@]}" /usr/bin/python3 "$bench_root/tools/console_sim" --address "$address" --parent-pid $$ --max-seconds 3600 "$@" \
    >"$workdir/sim-$address.ready" 2>"$workdir/sim-$address.log" &
  bench_track $!
  for _ in $(seq 100); do
    grep -q '^ready' "$workdir/sim-$address.ready" 2>/dev/null && return 0
    sleep 0.05
  done
  bench_note "the simulated console on $address did not start:"
  cat "$workdir/sim-$address.log" >&2
  return 1
}

# bench_program_folder DIR BUILD ADDRESS [PASSWORD]: a fresh program folder with the remote's
# executable, its skins and an ip.dat for the console on ADDRESS (user "xbox"). A PASSWORD goes
# into record 6, the way earlier versions kept it, so that no keyring entry is needed before
# the first OK; without one the password is looked up in the keyring.
bench_program_folder() {
  local dir=$1 build=$2 address=$3 password=${4:-}
  mkdir -p "$dir"
  cp "$build/src/app/vimbra-remote" "$dir/"
  cp -r "$build/src/app/skins" "$dir/skins"
  /usr/bin/python3 - "$dir/ip.dat" "$address" "$password" <<'PY'
import struct, sys
path, address, password = sys.argv[1:4]
records = address.split(".") + ["xbox", password, "", ""]
data = b""
for text in records:
    raw = text.encode("cp1252")
    data += (struct.pack("<h", len(raw)) + raw).ljust(128, b"\0")
data += struct.pack("<h", 0).ljust(128, b"\0")
open(path, "wb").write(data)
PY
}

# bench_window_by_title TITLE [SECONDS]: the id of the visible window with exactly TITLE.
bench_window_by_title() {
  local title=$1 seconds=${2:-20} id
  for _ in $(seq $((seconds * 20))); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# bench_click WINDOW X Y: a left click at pixel X, Y of WINDOW's client area, with WINDOW
# raised first so that no other window takes the click.
bench_click() {
  xdotool windowraise "$1" mousemove --window "$1" "$2" "$3" click 1
}

# bench_rss_kib PID: resident set size in KiB.
bench_rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
bench_hwm_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# bench_stats VALUE...: "median min max count" of the values.
bench_stats() {
  printf '%s\n' "$@" | /usr/bin/python3 -c '
import statistics, sys
v = [float(x) for x in sys.stdin.read().split()]
print("%g %g %g %d" % (statistics.median(v), min(v), max(v), len(v)) if v else "nan nan nan 0")'
}

# bench_figure NAME UNIT "OURS..." "PEER..." RATIO_KIND TARGET_OP TARGET [NOTE]
#   One row of the results table, written to $BENCH_RESULTS (or stdout) as tab-separated
#   fields, the first of them where it was measured ($BENCH_WHERE: "loopback", "link" or
#   "local" when no network is involved). OURS and PEER are the values of the runs, separated
#   by spaces (PEER may be "-"). OURS "pending" marks a figure the program cannot make yet: the
#   row shows the peer and says so in NOTE, with neither a pass nor a miss. RATIO_KIND says how
#   the ratio is formed from the two medians: "ours/peer", "peer/ours" (a throughput from
#   times), "ours-peer" (a growth) or "ours" (no peer: the figure itself). The figure passes
#   when the ratio TARGET_OP (one of < <= > >=) TARGET.
bench_figure() {
  local name=$1 unit=$2 ours=$3 peer=$4 kind=$5 op=$6 target=$7 note=${8:-}
  local out=${BENCH_RESULTS:-/dev/stdout}
  /usr/bin/python3 - "${BENCH_WHERE:-loopback}" "$name" "$unit" "$ours" "$peer" "$kind" "$op" "$target" "$note" >>"$out" <<'PY'
import statistics, sys
where, name, unit, ours, peer, kind, op, target, note = sys.argv[1:10]
def stats(text):
    v = [float(x) for x in text.split()] if text.strip() not in ("", "-", "pending") else []
    return (statistics.median(v), min(v), max(v), len(v)) if v else None
fmt = lambda x: "%.3g" % x if abs(x) < 1000 else "%.0f" % x
def fields(s):
    return [fmt(s[0]), fmt(s[1]), fmt(s[2]), str(s[3])] if s else ["-", "-", "-", "0"]
o, p = stats(ours), stats(peer)
if o is None:
    result = "pending" if ours.strip() == "pending" else "MISS"
    print("\t".join([where, name, unit] + fields(None) + fields(p) + ["-", op + " " + target, result, note or "no measurement"]))
    sys.exit()
if kind == "ours/peer":
    ratio = o[0] / p[0]
elif kind == "peer/ours":
    ratio = p[0] / o[0]
elif kind == "ours-peer":
    ratio = o[0] - p[0]
else:
    ratio = o[0]
t = float(target)
ok = {"<": ratio < t, "<=": ratio <= t, ">": ratio > t, ">=": ratio >= t}[op]
row = [where, name, unit] + fields(o) + fields(p)
row += ["%.3f" % ratio if kind != "ours" else fmt(ratio), "%s %s" % (op, target), "pass" if ok else "MISS", note]
print("\t".join(row))
PY
}

# bench_session "$0" ARGS...: makes sure the script runs inside a private desktop session: its
# own home folder, a D-Bus session bus with an unlocked gnome-keyring (where the remote keeps
# the password) and an Xvfb server with openbox. Re-runs the script inside one when needed;
# inside, sets BENCH_WORKDIR to the session's scratch folder.
bench_session() {
  local script=$1
  shift
  if [ "${BENCH_SESSION:-}" != 1 ]; then
    local workdir status=0
    workdir=$(mktemp -d "${TMPDIR:-/tmp}/vimbra-bench.XXXXXX")
    export HOME="$workdir/home" XDG_DATA_HOME="$workdir/home/.local/share" XDG_CONFIG_HOME="$workdir/home/.config"
    export XDG_RUNTIME_DIR="$workdir/runtime" XDG_CACHE_HOME="$workdir/home/.cache"
    mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
    BENCH_SESSION=1 BENCH_WORKDIR=$workdir BENCH_NEED_X=1 dbus-run-session -- "$script" "$@" || status=$?
    rm -rf "$workdir"
    exit $status
  fi
  if [ -z "${GNOME_KEYRING_CONTROL:-}" ]; then
    eval "$(printf 'vimbra-bench' | gnome-keyring-daemon --unlock --components=secrets)"
    export GNOME_KEYRING_CONTROL
    # The daemon forks away from us: remember it by the pid it reported.
    [ -n "${GNOME_KEYRING_PID:-}" ] && bench_track "$GNOME_KEYRING_PID"
  fi
  if [ "${BENCH_NEED_X:-}" = 1 ]; then
    bench_start_x "$BENCH_WORKDIR"
    export BENCH_NEED_X=0
  fi
}

# bench_sample_start NAME DEVICE COUNTER INTERVAL / bench_sample_stop: the bytes through
# DEVICE (its rx_bytes or tx_bytes) every INTERVAL seconds while a copy runs, into
# $BENCH_PLOT_DIR/NAME.tsv for the throughput plots (nothing without BENCH_PLOT_DIR).
bench_sample_pid=""
bench_sample_start() {
  [ -n "${BENCH_PLOT_DIR:-}" ] || return 0
  local out="$BENCH_PLOT_DIR/$1.tsv"
  mkdir -p "$BENCH_PLOT_DIR"
  rm -f "$out"
  /usr/bin/python3 "$bench_root/bench/lib/sample_bytes.py" "$out" "$4" "$2" "$3" </dev/null >/dev/null &
  bench_sample_pid=$!
  bench_track "$bench_sample_pid"
  for _ in $(seq 100); do [ -s "$out" ] && return 0; sleep 0.01; done
}
bench_sample_stop() {
  [ -n "$bench_sample_pid" ] || return 0
  kill "$bench_sample_pid" 2>/dev/null || true
  wait "$bench_sample_pid" 2>/dev/null || true
  bench_sample_pid=""
}
