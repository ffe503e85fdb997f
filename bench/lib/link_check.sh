#!/usr/bin/env bash
# Checks bench/run's shaped link before anything is measured on it: the echo round trip from
# the PC host to the console host must show the 2 ms of delay each way, and a curl download
# from the simulated console the 100 Mbit/s limit. Prints the two as figure rows and exits 1
# when either does not hold (then bench/run writes no figures for the link).
#
#   bench/lib/link_check.sh [MIB]      (default 64: the size of the download)
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/link.sh"
mib=${1:-64}
export BENCH_WHERE=link
address=${BENCH_LINK_CONSOLE:?bench/run makes the link}
trap bench_cleanup EXIT
work=$(mktemp -d "${BENCH_WORKDIR:-/tmp}/link-check.XXXXXX")
trap 'bench_cleanup; rm -rf "$work"' EXIT
bench_start_sim "$work" "$address" --http-port 0 --ftp --ftp-port 0 --ftp-root "$work/console" --ftp-big-file "$mib"
port=$(sed -n 's/^ready .* ftp=[0-9.]*:\([0-9]*\).*/\1/p' "$work/sim-$address.ready")

# An idle link's round trip: twice the delay, plus what the hubs and wirefilter take.
rtts=$(ping -n -c 20 -i 0.05 "$address" | sed -n 's/.* time=\([0-9.]*\) ms$/\1/p' | tr '\n' ' ')
rates=""
for _ in 1 2; do
  rates+="$(curl -s --user xbox:xbox -o /dev/null -w '%{speed_download}' "ftp://$address:$port/F/big.bin" |
    awk '{ printf "%.2f ", $1 * 8 / 1e6 }') "
done
least_rtt=$((2 * link_delay_ms))
limit=$(awk -v r="$link_rate_bytes" 'BEGIN { printf "%g", r * 8 / 1e6 }')
bench_figure "link check: echo round trip" ms "$rtts" - ours ">=" "$least_rtt" \
  "ping, 20 echoes; the link delays each way by $link_delay_ms ms"
bench_figure "link check: curl download of $mib MiB" Mbit/s "$rates" - ours "<=" "$limit" \
  "the link carries $limit Mbit/s of frames"
read -r rtt _ < <(bench_stats $rtts)
read -r rate _ < <(bench_stats $rates)
# Shaped means: no faster than the limit, and not far below what it lets through (a link
# slowed by a busy machine would make every figure on it the machine's, not the program's).
awk -v rtt="$rtt" -v least="$least_rtt" -v rate="$rate" -v limit="$limit" \
  'BEGIN { exit !(rtt >= least && rtt < 4 * least && rate <= limit && rate >= 0.85 * limit) }' || {
  bench_note "the link does not show its shaping: round trip $rtt ms (at least $least_rtt), curl $rate Mbit/s (at most $limit)"
  exit 1
}
