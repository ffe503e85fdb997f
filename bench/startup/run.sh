#!/usr/bin/env bash
# Start-up time: from starting the remote to its configuration window being mapped on the X
# server, next to the smallest Qt Widgets program that shows one window of the same size, and
# next to that program showing the same kinds of controls with text, all under the same Xvfb
# and openbox. hyperfine times `mapwait`, which starts the program,
# waits for the X server's map notification of the window and ends the program at once.
#
#   bench/startup/run.sh [BUILD_DIR] [RUNS]      (defaults: build-bench, 20)
#
# Prints two tab-separated figure rows (bench/lib/common.sh, bench_figure); bench/run puts it
# in its table. Needs no network.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
build=$(realpath "${1:-$bench_root/build-bench}")
runs=${2:-20}
trap bench_cleanup EXIT
bench_session "$0" "$build" "$runs"

cmake -S "$bench_root/bench/startup" -B "$build/bench-startup" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/bench-startup" >/dev/null
cmake --build "$build" --target vimbra-remote >/dev/null
tools="$build/bench-startup"
work=$(mktemp -d "$BENCH_WORKDIR/startup.XXXXXX")
# The remote's folder with settings as a user has them (the password looked up in the keyring);
# the configuration window is what it shows first. Its address is never contacted here.
bench_program_folder "$work/program" "$build" 127.0.0.150

hyperfine -N --style none --warmup 2 --runs "$runs" --export-json "$work/startup.json" \
  -n remote "$tools/mapwait 'Vimbra Remote v2.0: Configuration' $work/program/vimbra-remote" \
  -n minimal "$tools/mapwait 'Minimal Qt window' $tools/minimal_window" \
  -n form "$tools/mapwait 'Minimal Qt window' $tools/minimal_window --form" >&2

times() {
  /usr/bin/python3 -c 'import json, sys
r = {x["command"]: x["times"] for x in json.load(open(sys.argv[1]))["results"]}
print(" ".join("%.2f" % (t * 1000) for t in r[sys.argv[2]]))' "$work/startup.json" "$1"
}
bench_figure "start to configuration window shown" ms "$(times remote)" "$(times minimal)" \
  ours/peer "<=" 1.5 "peer: a minimal Qt Widgets program showing one window"
bench_figure "start to configuration window shown, next to a window with text" ms "$(times remote)" "$(times form)" \
  ours/peer "<=" 1.5 "peer: the minimal program with the configuration window's labels, boxes and buttons"
