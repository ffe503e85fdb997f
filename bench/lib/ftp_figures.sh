#!/usr/bin/env bash
# The FTP window's figures for bench/run, each next to its peers on the same simulated console
# in the same run, one run of each after the other so that both see the same machine: Copy To
# PC and Copy To Xbox of one file of MIB MiB next to the curl command line tool, the window's
# peak memory growth during those copies, and a double-click that lists a folder of 10,000
# entries into the tree next to `curl -X MLSD` and lftp's `cls -1` of that folder.
#
#   bench/lib/ftp_figures.sh [BUILD_DIR] [RUNS] [MIB] [WHERE]
#        (defaults: build-bench, 5, 1024, loopback)
#
# WHERE "loopback" serves the console on 127.0.0.152 of this network namespace; "link" serves
# it on the console host at the far end of bench/run's shaped link (bench/lib/link.sh), where
# the copies are also compared with what the link can carry.
#
# The window's side is bench/ftp/bench_ftp_window, which times the handler inside the process,
# on a session that has already logged in. curl's copies are timed by curl's own time_total,
# login included (a few round trips, next to seconds of copying). The listing peers are timed
# without their login, like the window: curl's second of two listings on one connection, and
# lftp's second `cls -1` of one session (its listing cache off). Prints tab-separated figure
# rows (bench/lib/common.sh, bench_figure); with BENCH_PLOT_DIR set, also each copy's bytes
# over time (bench_sample_start).
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/link.sh"
build=$(realpath "${1:-$bench_root/build-bench}")
runs=${2:-5}
mib=${3:-1024}
where=${4:-loopback}
entries=10000
list_runs=$(( runs < 5 ? 5 : runs ))
export BENCH_WHERE=$where
trap bench_cleanup EXIT

# The benchmark programs build with the tests; this also picks up targets added since.
cmake -S "$bench_root" -B "$build" -DVR_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target bench_ftp_window >/dev/null
program="$build/bench/ftp/bench_ftp_window"
work=$(mktemp -d "${BENCH_WORKDIR:-/tmp}/ftp.XXXXXX")
trap 'bench_cleanup; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96
mkdir "$work/console" "$work/pc" "$work/pc-curl"
case "$where" in
  loopback)
    address=127.0.0.152 device=lo interval=0.01 list_target=2
    down_counter=tx_bytes up_counter=tx_bytes ;;
  link)
    address=${BENCH_LINK_CONSOLE:?bench/run makes the link} device=vrb0 interval=0.1 list_target=1.2
    down_counter=rx_bytes up_counter=tx_bytes ;;
  *) bench_note "WHERE is loopback or link, not $where"; exit 2 ;;
esac
bench_start_sim "$work" "$address" --http-port 0 --ftp --ftp-port 0 --ftp-root "$work/console" \
  --ftp-big-file "$mib" --ftp-many "$entries"
port=$(sed -n 's/^ready .* ftp=[0-9.]*:\([0-9]*\).*/\1/p' "$work/sim-$address.ready")
url="ftp://$address:$port"

field() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
curl_seconds() { curl -s --user xbox:xbox -w '%{time_total}\n' "$@"; }
now() { date +%s.%N; }
# sampled NAME COUNTER COMMAND...: COMMAND with the interface's bytes sampled meanwhile.
sampled() {
  local name=$1 counter=$2
  shift 2
  bench_sample_start "$where-$name" "$device" "$counter" "$interval"
  "$@"
  bench_sample_stop
}

get_ours=() get_curl=() get_synced=() put_ours=() put_curl=() list_ours=() list_mlsd=() list_lftp=() grow=() idle=()
for run in $(seq "$runs"); do
  # Neither side replaces an old copy: freeing a gigabyte's blocks is not the copy's cost.
  rm -f "$work/pc-curl/big.bin" "$work/pc/big.bin"
  seconds=$(sampled "download-curl-$run" "$down_counter" curl_seconds -o "$work/pc-curl/big.bin" "$url/F/big.bin")
  get_curl+=("$seconds")
  # The window puts a finished download on the disk before it reports it done (a copy that
  # survives a power cut); curl leaves it in the page cache. The same durability for curl:
  start=$(now); sync --data "$work/pc-curl/big.bin"; end=$(now)
  get_synced+=("$(awk -v a="$start" -v b="$end" -v s="$seconds" 'BEGIN { printf "%.4f", s + b - a }')")
  line=$(sampled "download-ours-$run" "$down_counter" "$program" "$address" "$port" get F big.bin "$work/pc")
  get_ours+=("$(field "$line" seconds)")
  grow+=("$(( $(field "$line" rss_peak_kib) - $(field "$line" rss_before_kib) ))")
  idle+=("$(field "$line" rss_before_kib)")
  cmp -s "$work/pc-curl/big.bin" "$work/pc/big.bin" || bench_note "the two downloads differ"
done
rm -f "$work/pc-curl/big.bin"
bytes=$(stat -c %s "$work/pc/big.bin")
mv "$work/pc/big.bin" "$work/pc/up.bin"
for run in $(seq "$runs"); do
  put_curl+=("$(sampled "upload-curl-$run" "$up_counter" curl_seconds -T "$work/pc/up.bin" "$url/F/up-curl.bin")")
  rm -f "$work/console/F/up-curl.bin"
  line=$(sampled "upload-ours-$run" "$up_counter" "$program" "$address" "$port" put F "$work/pc/up.bin")
  put_ours+=("$(field "$line" seconds)")
  grow+=("$(( $(field "$line" rss_peak_kib) - $(field "$line" rss_before_kib) ))")
  cmp -s "$work/console/F/up.bin" "$work/pc/up.bin" || bench_note "the upload arrived changed"
  rm -f "$work/console/F/up.bin"
done
rm -f "$work/pc/up.bin"

# lftp's session: two listings of the folder with the clock read after each.
cat >"$work/lftp-list" <<EOF
set cache:enable no
open -u xbox,xbox -p $port $address
cls -1 /Many/ >/dev/null
!date +%s.%N
cls -1 /Many/ >/dev/null
!date +%s.%N
EOF
for _ in $(seq "$list_runs"); do
  # The window needs each entry's kind, so it asks for the machine listing (MLSD): the same
  # request from curl, twice on one connection; the second is the one a logged-in client makes.
  list_mlsd+=("$(curl_seconds -X MLSD -o /dev/null -o /dev/null "$url/Many/" "$url/Many/" | tail -1)")
  list_lftp+=("$(lftp -f "$work/lftp-list" </dev/null 2>/dev/null | awk 'NR == 1 { a = $1 } NR == 2 { printf "%.4f", $1 - a }')")
  line=$("$program" "$address" "$port" list Many)
  list_ours+=("$(field "$line" seconds)")
  # The listing's two halves (from the server, into the tree) go to the step's log, for when
  # the figure misses.
  echo "window listing: $line" >&2
done

mibs=$((bytes / 1048576))
ms() { for s in "$@"; do awk -v s="$s" 'BEGIN { printf "%.1f ", s * 1000 }'; done; }
kib_to_mib() { for k in "$@"; do awk -v k="$k" 'BEGIN { printf "%.1f ", k / 1024 }'; done; }
if [ "$where" = loopback ]; then
  # Throughputs in MiB/s, so that a ratio above 1 means the window is the faster.
  rate() { for s in "$@"; do awk -v b="$bytes" -v s="$s" 'BEGIN { printf "%.1f ", b / 1048576 / s }'; done; }
  bench_figure "${mibs} MiB download" MiB/s "$(rate "${get_ours[@]}")" "$(rate "${get_curl[@]}")" \
    ours/peer ">=" 0.9 "peer: curl, same file and server"
  bench_figure "${mibs} MiB download, both on disk when done" MiB/s "$(rate "${get_ours[@]}")" "$(rate "${get_synced[@]}")" \
    ours/peer ">=" 0.9 "peer: curl, then sync --data of its file"
  bench_figure "${mibs} MiB upload" MiB/s "$(rate "${put_ours[@]}")" "$(rate "${put_curl[@]}")" \
    ours/peer ">=" 0.9 "peer: curl -T, same file and server"
else
  # In Mbit/s of file content, the link's own unit. 100 Mbit/s of Ethernet frames carry at
  # most 100 * 1448 / 1514 = 95.6 Mbit/s of a TCP stream's content (each full frame is 1448
  # bytes of content with 66 of Ethernet, IP and TCP headers with timestamps): that is the
  # link's rate a copy can reach.
  ceiling=$(awk -v r="$link_rate_bytes" 'BEGIN { printf "%.1f", r * 8 / 1e6 * 1448 / 1514 }')
  rate() { for s in "$@"; do awk -v b="$bytes" -v s="$s" 'BEGIN { printf "%.2f ", b * 8 / 1e6 / s }'; done; }
  bench_figure "${mibs} MiB download" Mbit/s "$(rate "${get_ours[@]}")" "$(rate "${get_curl[@]}")" \
    ours/peer ">=" 1.0 "peer: curl, same file and server"
  bench_figure "${mibs} MiB download, against the link's rate" Mbit/s "$(rate "${get_ours[@]}")" "$ceiling" \
    ours/peer ">=" 0.95 "peer: the content 100 Mbit/s of frames can carry ($ceiling Mbit/s)"
  bench_figure "${mibs} MiB upload" Mbit/s "$(rate "${put_ours[@]}")" "$(rate "${put_curl[@]}")" \
    ours/peer ">=" 1.0 "peer: curl -T, same file and server"
  bench_figure "${mibs} MiB upload, against the link's rate" Mbit/s "$(rate "${put_ours[@]}")" "$ceiling" \
    ours/peer ">=" 0.95 "peer: the content 100 Mbit/s of frames can carry ($ceiling Mbit/s)"
fi
bench_figure "peak memory growth during the ${mibs} MiB copies" MiB "$(kib_to_mib "${grow[@]}")" - \
  ours "<" 32 "over the window idle before each copy ($(kib_to_mib "${idle[0]}")MiB resident)"
bench_figure "listing $entries entries into the tree" ms "$(ms "${list_ours[@]}")" "$(ms "${list_mlsd[@]}")" \
  ours/peer "<=" "$list_target" "peer: curl -X MLSD of the folder (the window's own request), logged in"
bench_figure "listing $entries entries into the tree, next to lftp" ms "$(ms "${list_ours[@]}")" "$(ms "${list_lftp[@]}")" \
  ours/peer "<=" "$list_target" "peer: lftp cls -1 of the folder (MLSD), logged in"
