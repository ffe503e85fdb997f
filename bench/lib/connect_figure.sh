#!/usr/bin/env bash
# The click-to-"Connected" figure for bench/run, from bench/connect/run.sh: every run's time
# from the click on "Connect" to "Connected", next to the least the remote's rules allow in the
# same run (the 250 ms check timer, the echo's round trip and the status page's load as
# measured, plus the at most 100 ms until the status poll's next tick).
#
#   bench/lib/connect_figure.sh [BUILD_DIR] [RUNS]      (defaults: build-bench, 20)
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$(realpath "${1:-$bench_root/build-bench}")
runs=${2:-20}
script="$bench_root/bench/connect/run.sh"
name='click on Connect to "Connected"'
if [ ! -x "$script" ]; then
  bench_figure "$name" ms "" - ours "<=" 1.2 "bench/connect/run.sh is missing"
  exit 0
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$script" "$build" "$runs" >"$out" 2>/dev/null || true
# Rows of the run table: run number, then click-to-Connected first.
ours=$(awk '/^run +click-to-Connected/ { table = 1; next } table && /^ *[0-9]+ +[0-9.]+/ { printf "%s ", $2 } /^$/ { table = 0 }' "$out")
least=$(sed -n 's/^least allowed:.* = \([0-9.]*\) ms at most.*/\1/p' "$out")
bench_figure "$name" ms "$ours" "${least:--}" ours/peer "<=" 1.2 \
  "peer: 250 ms + echo + page (measured) + 100 ms poll = ${least:-?} ms"
