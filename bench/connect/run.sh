#!/bin/sh
# Builds and runs the connect benchmark: the time from a click on "Connect" to "Connected"
# against the simulated console on 127.0.0.55, next to the least the remote's timers allow.
#
#   bench/connect/run.sh [BUILD_DIR] [RUNS [ADDRESS]]     (defaults: build, 20)
#
# With ADDRESS the benchmark uses the console already serving there instead of its own (bench/run
# passes the console host at the end of its shaped link).
#
# The simulator needs port 80 and the echo an ICMP socket: run as root (as on CI), or let the
# script use a private network namespace (user namespaces) where both are allowed.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-20}
shift $(( $# < 2 ? $# : 2 ))

cmake --build "$build" --target bench_connect >/dev/null
export QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1 QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=96
export VR_SOURCE_DIR="$root"
program="$build/bench/connect/bench_connect"
if [ "$(id -u)" -eq 0 ]; then
  exec "$program" "$runs" "$@"
fi
exec "$root/tests/probe/run-in-netns.sh" --ping-group "0 0" -- "$program" "$runs" "$@"
