#!/usr/bin/env bash
# The idle-CPU figure for bench/run, from bench/idle/measure.sh: the share of one core that the
# remote (unrolled and connected, every timer running) and the X server with its window
# manager use together over SECONDS, next to what the X server and window manager use without
# the program in the same run, for comparison. Repeats the measurement RUNS times.
#
#   bench/lib/idle_figure.sh [BUILD_DIR] [RUNS] [SECONDS]      (defaults: build-bench, 3, 30)
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$(realpath "${1:-$bench_root/build-bench}")
runs=${2:-3}
seconds=${3:-30}
script="$bench_root/bench/idle/measure.sh"
name="CPU while idle, expanded and connected, ${seconds} s, program and X server"
if [ ! -x "$script" ]; then
  bench_figure "$name" "% core" "" - ours "<" 0.5 "bench/idle/measure.sh is missing"
  exit 0
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
with=() without=() notes=""
for _ in $(seq "$runs"); do
  # measure.sh makes its own session (D-Bus, keyring, X server): run it outside ours.
  env -u BENCH_SESSION -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL \
    "$script" "$build" "$seconds" >"$out" 2>&1 || true
  grep -q 'did not connect' "$out" && notes="the remote did not connect in some runs; "
  base=$(awk -F'\t' '$1 == "baseline" { split($2, f, " "); sub(/%/, "", f[2]); s += f[2]; n++ } END { if (n) print s }' "$out")
  prog=$(awk -F'\t' '$1 == "program" { split($2, f, " "); sub(/%/, "", f[2]); s += f[2]; n++ } END { if (n) print s }' "$out")
  if [ -n "$base" ] && [ -n "$prog" ]; then
    with+=("$prog")
    without+=("$base")
  fi
done
bench_figure "$name" "% core" "${with[*]:-}" "${without[*]:-}" ours "<" 0.5 \
  "${notes}ours: program + Xvfb + openbox; peer: Xvfb + openbox without the program"
