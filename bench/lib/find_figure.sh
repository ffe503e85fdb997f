#!/usr/bin/env bash
# The Find figures for bench/run, from bench/find/run.sh: the time a search of a /24 with two
# consoles takes, against nmap -sn followed by curl on the hosts found up, in the same run;
# and the same time against the 3 s that a search of a /24 may take at most.
#
#   bench/lib/find_figure.sh [BUILD_DIR] [RUNS]      (defaults: build-bench, 10)
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$(realpath "${1:-$bench_root/build-bench}")
runs=${2:-10}
name="Find on a /24 with two consoles, to the finished list"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bench_root/bench/find/run.sh" "$build" "$runs" >"$out" || true
ours=$(sed -n 's/^run [0-9]*: ours \([0-9.]*\) ms, peer .*/\1/p' "$out" | tr '\n' ' ')
peer=$(sed -n 's/^run [0-9]*: ours .* ms, peer \([0-9.]*\) ms$/\1/p' "$out" | tr '\n' ' ')
bench_figure "$name" ms "$ours" "${peer:--}" ours/peer "<=" 1 \
  "peer: nmap -sn -n, then curl of each host up, 6 at a time; network namespaces of the bench's own"
bench_figure "$name, absolute" ms "$ours" - ours "<" 3000 "the whole search of a /24 in under 3 s"
