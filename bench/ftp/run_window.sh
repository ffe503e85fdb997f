#!/bin/sh
# The FTP window against the curl command line tool, on the same simulated console (127.0.0.90)
# in the same run: Copy To PC and Copy To Xbox of a 1 GiB file, the peak memory of a copy of
# 8 MiB next to one of 1 GiB, and a double-click that lists a folder of 10,000 entries into the
# tree next to `curl --list-only` (NLST) and `curl -X MLSD` (the window's own listing command) of
# that folder. Prints the figures and the ratios.
#
#   bench/ftp/run_window.sh [BUILD_DIR] [RUNS] [MIB]      (defaults: build, 3, 1024)
#
# The window's times are its handler's alone (bench_ftp_window measures inside the process);
# curl's are the whole command, login included, which costs it a few milliseconds. Ratios are
# throughput ratios: above 1 the window is faster.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-3}
mib=${3:-1024}
entries=10000
address=127.0.0.90

cmake --build "$build" --target bench_ftp_window >/dev/null
program="$build/bench/ftp/bench_ftp_window"
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
export QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96

mkdir "$work/console" "$work/pc" "$work/pc-curl"
/usr/bin/python3 "$root/tools/console_sim" --address "$address" --http-port 0 --ftp --ftp-port 0 \
  --ftp-root "$work/console" --ftp-big-file "$mib" --ftp-many "$entries" --max-seconds 3600 \
  >"$work/ready" 2>"$work/errors" &
sim_pid=$!
for _ in $(seq 100); do
  grep -q '^ready ' "$work/ready" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/^ready .* ftp=[0-9.]*:\([0-9]*\).*/\1/p' "$work/ready")
[ -n "$port" ] || { cat "$work/errors" >&2; exit 1; }
url="ftp://$address:$port"

now() { date +%s.%N; }
field() { printf '%s\n' "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# curl_time COMMAND...: seconds the whole command took.
curl_time() { start=$(now); "$@" >/dev/null; end=$(now); awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'; }
calc() { awk "BEGIN { print $1 }"; }

# The same file both ways, so both tools copy the same bytes.
: >"$work/curl-get" ; : >"$work/window-get" ; : >"$work/curl-put" ; : >"$work/window-put"
for run in $(seq "$runs"); do
  curl_time curl -s -o "$work/pc-curl/big.bin" --user xbox:xbox "$url/F/big.bin" >>"$work/curl-get"
  line=$("$program" "$address" "$port" get F big.bin "$work/pc")
  field "$line" seconds >>"$work/window-get"
  [ "$run" = 1 ] && get_line=$line
  cmp "$work/pc-curl/big.bin" "$work/pc/big.bin"
done
ln "$work/pc/big.bin" "$work/pc/up-window.bin"
for run in $(seq "$runs"); do
  curl_time curl -s -T "$work/pc-curl/big.bin" --user xbox:xbox "$url/F/up-curl.bin" >>"$work/curl-put"
  line=$("$program" "$address" "$port" put F "$work/pc/up-window.bin")
  field "$line" seconds >>"$work/window-put"
  [ "$run" = 1 ] && put_line=$line
  cmp "$work/console/F/up-window.bin" "$work/pc/big.bin"
done
rm -f "$work/console/F/up-curl.bin" "$work/console/F/up-window.bin"

small_line=$("$program" "$address" "$port" get E/Data large.bin "$work/pc")

: >"$work/curl-list" ; : >"$work/curl-mlsd" ; : >"$work/window-list"
for run in $(seq "$runs"); do
  curl_time curl -s --list-only --user xbox:xbox "$url/Many/" >>"$work/curl-list"
  # The listing command the window's engine sends, with the facts it reads.
  curl_time curl -s -X MLSD --user xbox:xbox "$url/Many/" >>"$work/curl-mlsd"
  line=$("$program" "$address" "$port" list Many)
  field "$line" seconds >>"$work/window-list"
  [ "$run" = 1 ] && list_line=$line
done

report() {  # NAME CURL_FILE WINDOW_FILE BYTES
  c=$(median <"$2"); w=$(median <"$3")
  if [ "$4" -gt 0 ]; then
    printf '%-22s curl %7.3f s (%6.1f MiB/s)   window %7.3f s (%6.1f MiB/s)   ratio %.2f\n' "$1" \
      "$c" "$(calc "$4 / 1048576 / $c")" "$w" "$(calc "$4 / 1048576 / $w")" "$(calc "$c / $w")"
  else
    printf '%-22s curl %7.3f s                  window %7.3f s                  ratio %.2f\n' "$1" "$c" "$w" "$(calc "$c / $w")"
  fi
}
bytes=$(field "$get_line" bytes)
echo "FTP window against curl, median of $runs runs, $mib MiB file, $entries entries"
report "Copy To PC" "$work/curl-get" "$work/window-get" "$bytes"
report "Copy To Xbox" "$work/curl-put" "$work/window-put" "$bytes"
report "listing (curl NLST)" "$work/curl-list" "$work/window-list" 0
report "listing (curl MLSD)" "$work/curl-mlsd" "$work/window-list" 0
echo "the window's listing in halves (first run): server listing $(field "$list_line" listing_seconds) s, $entries nodes into the tree $(field "$list_line" tree_seconds) s; tree nodes after it: $(field "$list_line" nodes)"
grow() { echo $(( $(field "$1" rss_peak_kib) - $(field "$1" rss_before_kib) )); }
echo "peak memory growth during the copy: 8 MiB download $(grow "$small_line") KiB, $mib MiB download $(grow "$get_line") KiB, $mib MiB upload $(grow "$put_line") KiB"
echo "peak resident set: 8 MiB download $(field "$small_line" rss_peak_kib) KiB, $mib MiB download $(field "$get_line" rss_peak_kib) KiB"
