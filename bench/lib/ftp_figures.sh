#!/usr/bin/env bash
# The FTP window's figures for bench/run, each next to the curl command line tool on the same
# simulated console (127.0.0.152, FTP on a free port) in the same run, one run of each after
# the other so that both see the same machine: Copy To PC and Copy To Xbox of one file of MIB
# MiB, the window's peak memory growth during those copies, and a double-click that lists a
# folder of 10,000 entries into the tree next to `curl --list-only` of that folder.
#
#   bench/lib/ftp_figures.sh [BUILD_DIR] [RUNS] [MIB]      (defaults: build-bench, 5, 1024)
#
# The window's side is bench/ftp/bench_ftp_window, which times the handler inside the process;
# curl's side is curl's own time_total for the whole command, login included. Prints
# tab-separated figure rows (bench/lib/common.sh, bench_figure).
set -euo pipefail
source "$(dirname "$0")/common.sh"
build=$(realpath "${1:-$bench_root/build-bench}")
runs=${2:-5}
mib=${3:-1024}
entries=10000
address=127.0.0.152
trap bench_cleanup EXIT

# The benchmark programs build with the tests; this also picks up targets added since.
cmake -S "$bench_root" -B "$build" -DVR_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target bench_ftp_window >/dev/null
program="$build/bench/ftp/bench_ftp_window"
work=$(mktemp -d "${BENCH_WORKDIR:-/tmp}/ftp.XXXXXX")
trap 'bench_cleanup; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96
mkdir "$work/console" "$work/pc" "$work/pc-curl"
bench_start_sim "$work" "$address" --http-port 0 --ftp --ftp-port 0 --ftp-root "$work/console" \
  --ftp-big-file "$mib" --ftp-many "$entries"
port=$(sed -n 's/^ready .* ftp=[0-9.]*:\([0-9]*\).*/\1/p' "$work/sim-$address.ready")
url="ftp://$address:$port"

field() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
curl_seconds() { curl -s --user xbox:xbox -w '%{time_total}\n' "$@"; }

now() { date +%s.%N; }
get_ours=() get_curl=() get_synced=() put_ours=() put_curl=() list_ours=() list_curl=() list_mlsd=() grow=() idle=()
for _ in $(seq "$runs"); do
  # Neither side replaces an old copy: freeing a gigabyte's blocks is not the copy's cost.
  rm -f "$work/pc-curl/big.bin" "$work/pc/big.bin"
  seconds=$(curl_seconds -o "$work/pc-curl/big.bin" "$url/F/big.bin")
  get_curl+=("$seconds")
  # The window puts a finished download on the disk before it reports it done (a copy that
  # survives a power cut); curl leaves it in the page cache. The same durability for curl:
  start=$(now); sync --data "$work/pc-curl/big.bin"; end=$(now)
  get_synced+=("$(awk -v a="$start" -v b="$end" -v s="$seconds" 'BEGIN { printf "%.4f", s + b - a }')")
  line=$("$program" "$address" "$port" get F big.bin "$work/pc")
  get_ours+=("$(field "$line" seconds)")
  grow+=("$(( $(field "$line" rss_peak_kib) - $(field "$line" rss_before_kib) ))")
  idle+=("$(field "$line" rss_before_kib)")
  cmp -s "$work/pc-curl/big.bin" "$work/pc/big.bin" || bench_note "the two downloads differ"
done
rm -f "$work/pc-curl/big.bin"
bytes=$(stat -c %s "$work/pc/big.bin")
mv "$work/pc/big.bin" "$work/pc/up.bin"
for _ in $(seq "$runs"); do
  put_curl+=("$(curl_seconds -T "$work/pc/up.bin" "$url/F/up-curl.bin")")
  rm -f "$work/console/F/up-curl.bin"
  line=$("$program" "$address" "$port" put F "$work/pc/up.bin")
  put_ours+=("$(field "$line" seconds)")
  grow+=("$(( $(field "$line" rss_peak_kib) - $(field "$line" rss_before_kib) ))")
  cmp -s "$work/console/F/up.bin" "$work/pc/up.bin" || bench_note "the upload arrived changed"
  rm -f "$work/console/F/up.bin"
done
rm -f "$work/pc/up.bin"
for _ in $(seq "$runs"); do
  list_curl+=("$(curl_seconds --list-only -o /dev/null "$url/Many/")")
  # The window needs each entry's kind, so it asks for the machine listing, which costs the
  # server far more than bare names: the same request from curl.
  list_mlsd+=("$(curl_seconds -X MLSD -o /dev/null "$url/Many/")")
  line=$("$program" "$address" "$port" list Many)
  list_ours+=("$(field "$line" seconds)")
done

# Throughputs in MiB/s, so that a ratio above 1 means the window is the faster.
rate() { for s in "$@"; do awk -v b="$bytes" -v s="$s" 'BEGIN { printf "%.1f ", b / 1048576 / s }'; done; }
mibs=$((bytes / 1048576))
bench_figure "${mibs} MiB download, loopback FTP" MiB/s "$(rate "${get_ours[@]}")" "$(rate "${get_curl[@]}")" \
  ours/peer ">=" 0.9 "peer: curl, same file and server"
bench_figure "${mibs} MiB download, both on disk when done" MiB/s "$(rate "${get_ours[@]}")" "$(rate "${get_synced[@]}")" \
  ours/peer ">=" 0.9 "peer: curl, then sync --data of its file"
bench_figure "${mibs} MiB upload, loopback FTP" MiB/s "$(rate "${put_ours[@]}")" "$(rate "${put_curl[@]}")" \
  ours/peer ">=" 0.9 "peer: curl -T, same file and server"
kib_to_mib() { for k in "$@"; do awk -v k="$k" 'BEGIN { printf "%.1f ", k / 1024 }'; done; }
bench_figure "peak memory growth during the ${mibs} MiB copies" MiB "$(kib_to_mib "${grow[@]}")" - \
  ours "<" 32 "over the window idle before each copy ($(kib_to_mib "${idle[0]}")MiB resident)"
ms() { for s in "$@"; do awk -v s="$s" 'BEGIN { printf "%.1f ", s * 1000 }'; done; }
bench_figure "listing $entries entries into the tree" ms "$(ms "${list_ours[@]}")" "$(ms "${list_curl[@]}")" \
  ours/peer "<=" 2 "peer: curl --list-only of the folder"
bench_figure "listing $entries entries into the tree, same request" ms "$(ms "${list_ours[@]}")" "$(ms "${list_mlsd[@]}")" \
  ours/peer "<=" 2 "peer: curl -X MLSD of the folder (the window's own request)"
