#!/usr/bin/env bash
# Times a search for consoles on a /24 with two consoles, against the same search done by
# nmap -sn -n (host discovery, without its reverse DNS, which alone takes 15 s here as nmap's
# resolver waits out the PC's silent name server) followed by curl for the status page of
# every host it found up, six at a time: the floor, one round of discovery plus one page. Both run on the PC of the
# test network (tests/support/console-lan.sh: namespaces of their own, nothing reaches any
# other network), in turns, with the PC's neighbour table emptied before each, as for a
# search started cold.
#
#   bench/find/run.sh [BUILD_DIR] [RUNS]      (defaults: build, 10)
#
# Prints one line per run: "run N: ours MS ms, peer MS ms". Needs root.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-10}
[ "$(id -u)" -eq 0 ] || { echo "bench/find/run.sh needs root (network namespaces)" >&2; exit 2; }
command -v nmap >/dev/null || { echo "bench/find/run.sh needs nmap (tools/setup.sh installs it)" >&2; exit 2; }
cmake --build "$build" --target bench_find >/dev/null
export QT_QPA_PLATFORM=offscreen
exec "$root/tests/support/console-lan.sh" -- /bin/bash -c '
  set -euo pipefail
  program=$1 runs=$2
  title="<title>Vimbra dashboard - Status</title>"
  ms_since() { awk -v a="$1" -v b="$(date +%s%N)" "BEGIN { printf \"%.1f\", (b - a) / 1e6 }"; }
  for run in $(seq "$runs"); do
    ip neigh flush all
    ours=$("$program" 2 | sed -n "s/^search: \([0-9.]*\) ms, 2 consoles, echoes$/\1/p")
    [ -n "$ours" ] || { echo "run $run: the search did not find the two consoles" >&2; exit 1; }
    ip neigh flush all
    start=$(date +%s%N)
    found=$(nmap -sn -n -oG - "$VR_LAN_NETWORK" | awk "/Status: Up/ { print \$2 }" |
      xargs -P 6 -I{} curl -s -m 2 -o - "http://{}/status.html" | grep -c -F "$title" || true)
    peer=$(ms_since "$start")
    [ "$found" = 2 ] || { echo "run $run: nmap and curl found $found consoles, not 2" >&2; exit 1; }
    echo "run $run: ours $ours ms, peer $peer ms"
  done' bash "$build/bench/find/bench_find" "$runs"
