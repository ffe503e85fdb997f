#!/usr/bin/env bash
# Resident memory of the remote at rest with every window open: started in a fresh program
# folder whose ip.dat points at the simulated console on 127.0.0.151 (HTTP on 80, FTP on 21),
# OK in the configuration window, the panel unrolled, "Connect", then the skin chooser, the log
# window and the FTP window opened by clicks on the remote's buttons (pixel positions are the
# controls' twips / 15). VmRSS is read once all of them have settled.
#
#   bench/memory/run.sh [BUILD_DIR] [RUNS]      (defaults: build-bench, 3)
#
# Prints one tab-separated figure row (bench/lib/common.sh, bench_figure). Needs root for the
# ports and the echo (bench/run runs it so). VR_MEMORY_SCREENSHOT=FILE saves the screen of the
# first run with everything open.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
build=$(realpath "${1:-$bench_root/build-bench}")
runs=${2:-3}
address=127.0.0.151
trap bench_cleanup EXIT
bench_session "$0" "$build" "$runs"

cmake --build "$build" --target vimbra-remote >/dev/null
work=$(mktemp -d "$BENCH_WORKDIR/memory.XXXXXX")
bench_start_sim "$work" "$address" --ftp --ftp-root "$work/console" --request-log "$work/requests.log"

# Centres of the remote's controls, in pixels of its client area.
expand_button=(155 9)
connect_label=(151 72)
log_label=(34 224)
ftp_label=(93 224)
skin_label=(152 224)

height_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p'; }
wait_for() { # SECONDS COMMAND...: until COMMAND succeeds
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 20))); do "$@" && return 0; sleep 0.05; done
  return 1
}
unrolled() { [ "$(height_of "$1")" -gt 100 ]; }
requested() { grep -q "GET $1" "$work/requests.log" 2>/dev/null; }
unroll() { # REMOTE: the panel open, whatever it was
  local remote=$1
  wait_for 5 bench_settled_height "$remote"
  unrolled "$remote" && return 0
  bench_click "$remote" "${expand_button[@]}"
  wait_for 5 unrolled "$remote"
  wait_for 5 bench_settled_height "$remote"
}
# The panel animation has ended when two readings 100 ms apart agree.
bench_settled_height() { local a; a=$(height_of "$1"); sleep 0.1; [ "$a" = "$(height_of "$1")" ]; }

one_run() { # RUN: prints the resident set in KiB
  local run=$1 folder="$work/program-$1" pid remote
  bench_program_folder "$folder" "$build" "$address" xbox
  : >"$work/requests.log"
  "$folder/vimbra-remote" >"$work/program-$run.log" 2>&1 &
  pid=$!
  bench_track "$pid"
  local config
  config=$(bench_window_by_title 'Vimbra Remote v2.0: Configuration') || { bench_note "no configuration window"; return 1; }
  xdotool windowactivate --sync "$config" key Return
  remote=$(bench_window_by_title 'Vimbra Remote') || { bench_note "no remote window"; return 1; }
  unroll "$remote"
  bench_click "$remote" "${connect_label[@]}"
  wait_for 10 requested /status.html || { bench_note "the remote never asked for the status page"; return 1; }
  sleep 0.5 # the status poll runs every 100 ms
  bench_click "$remote" "${skin_label[@]}"
  bench_window_by_title 'RV5 Vimbra Remote v2.0: Skin' >/dev/null || { bench_note "no skin chooser"; return 1; }
  unroll "$remote"
  bench_click "$remote" "${log_label[@]}"
  bench_window_by_title 'RV5 Vimbra Remote v2.0: Vimbra Log' >/dev/null || { bench_note "no log window"; return 1; }
  wait_for 10 requested /log.html || bench_note "the log window never asked for the log page"
  unroll "$remote"
  bench_click "$remote" "${ftp_label[@]}"
  bench_window_by_title 'RV5 Vimbra Remote v2.0: FTP' >/dev/null || { bench_note "no FTP window"; return 1; }
  sleep 3 # the FTP window connects 250 ms after it opens, then lists the console's root
  xdotool mousemove 640 900
  sleep 1
  if [ "$run" = 1 ] && [ -n "${VR_MEMORY_SCREENSHOT:-}" ]; then
    import -window root "$VR_MEMORY_SCREENSHOT"
  fi
  kill -0 "$pid" 2>/dev/null || { bench_note "the remote ended"; return 1; }
  local title
  for title in 'Vimbra Remote' 'RV5 Vimbra Remote v2.0: Skin' 'RV5 Vimbra Remote v2.0: Vimbra Log' 'RV5 Vimbra Remote v2.0: FTP'; do
    bench_window_by_title "$title" 1 >/dev/null || { bench_note "\"$title\" is no longer shown"; return 1; }
  done
  bench_rss_kib "$pid"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

values=()
for run in $(seq "$runs"); do
  if kib=$(one_run "$run"); then
    values+=("$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')")
  else
    bench_note "memory run $run failed; see $work"
  fi
done
bench_figure "resident memory idle, all windows open" MiB "${values[*]:-}" - ours "<" 80 \
  "VmRSS with the remote, skin chooser, log and FTP windows open"
