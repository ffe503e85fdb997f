#!/usr/bin/env bash
# The click-to-"Connected" figure for bench/run, from bench/connect/run.sh: every run's time
# from the click on "Connect" to "Connected", next to the least the remote's rules allow in the
# same run (the 250 ms check timer, the echo's round trip and the status page's load as
# measured, plus the at most 100 ms until the status poll's next tick).
#
#   bench/lib/connect_figure.sh [BUILD_DIR] [RUNS] [WHERE]      (defaults: build-bench, 20, loopback)
#
# WHERE "loopback" lets the benchmark start its own console on loopback; "link" uses a
# simulated console on the console host at the far end of bench/run's shaped link.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$(realpath "${1:-$bench_root/build-bench}")
runs=${2:-20}
where=${3:-loopback}
export BENCH_WHERE=$where
trap bench_cleanup EXIT
console=()
if [ "$where" = link ]; then
  sim=$(mktemp -d "${BENCH_WORKDIR:-/tmp}/connect.XXXXXX")
  trap 'bench_cleanup; rm -rf "$sim"' EXIT
  bench_start_sim "$sim" "${BENCH_LINK_CONSOLE:?bench/run makes the link}"
  console=("$BENCH_LINK_CONSOLE")
fi
script="$bench_root/bench/connect/run.sh"
name='click on Connect to "Connected"'
if [ ! -x "$script" ]; then
  bench_figure "$name" ms "" - ours "<=" 1.2 "bench/connect/run.sh is missing"
  exit 0
fi
out=$(mktemp)
trap 'bench_cleanup; rm -f "$out"; [ -z "${sim:-}" ] || rm -rf "$sim"' EXIT
"$script" "$build" "$runs" "${console[@]}" >"$out" 2>/dev/null || true
# Rows of the run table: run number, then click-to-Connected first.
ours=$(awk '/^run +click-to-Connected/ { table = 1; next } table && /^ *[0-9]+ +[0-9.]+/ { printf "%s ", $2 } /^$/ { table = 0 }' "$out")
least=$(sed -n 's/^least allowed:.* = \([0-9.]*\) ms at most.*/\1/p' "$out")
bench_figure "$name" ms "$ours" "${least:--}" ours/peer "<=" 1.2 \
  "peer: 250 ms + echo + page (measured) + 100 ms poll = ${least:-?} ms"
