#!/bin/sh
# FTP throughput of the engine alone (no window): a 1 GiB file from and to the simulated console
# on 127.0.0.153, through bench_ftp_copy and through the curl command line tool, timed by
# hyperfine. bench/run measures the same copies through the FTP window instead.
#
#   bench/ftp/run.sh [BUILD_DIR] [RUNS] [MIB]      (defaults: build, 5, 1024)
#
# The copies land in a temporary folder on the same disk as the console's root. Like curl, the
# engine leaves a new file to the page cache (it syncs a download to disk only when the
# download replaces an existing file, which the runs here never do).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-5}
mib=${3:-1024}
address=127.0.0.153

cmake --build "$build" --target bench_ftp_copy >/dev/null
program="$build/bench/ftp/bench_ftp_copy"
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

mkdir "$work/console" "$work/pc"
/usr/bin/python3 "$root/tools/console_sim" --address "$address" --http-port 0 --ftp --ftp-port 0 \
  --ftp-root "$work/console" --ftp-big-file "$mib" --max-seconds 3600 >"$work/ready" 2>"$work/errors" &
sim_pid=$!
for _ in $(seq 100); do
  grep -q '^ready ' "$work/ready" 2>/dev/null && break
  sleep 0.1
done
port=$(sed -n 's/^ready .* ftp=[0-9.]*:\([0-9]*\).*/\1/p' "$work/ready")
[ -n "$port" ] || { cat "$work/errors" >&2; exit 1; }
url="ftp://$address:$port"

echo "download of $mib MiB"
# Each download starts from an empty folder on both sides: freeing a gigabyte's blocks of an
# old copy (and the engine's sync of a download that replaces a file) is not the copy's cost.
hyperfine -N -w 1 -r "$runs" \
  -p "rm -f $work/pc/curl.bin" -p "rm -f $work/pc/engine.bin" \
  -n curl "curl -s -o $work/pc/curl.bin --user xbox:xbox $url/F/big.bin" \
  -n engine "$program get $address $port xbox xbox /F big.bin $work/pc/engine.bin"
cmp "$work/pc/curl.bin" "$work/pc/engine.bin"

echo "upload of $mib MiB"
hyperfine -N -w 1 -r "$runs" \
  -n curl "curl -s -T $work/pc/curl.bin --user xbox:xbox $url/F/up-curl.bin" \
  -n engine "$program put $address $port xbox xbox /F up-engine.bin $work/pc/engine.bin"
cmp "$work/console/F/up-engine.bin" "$work/pc/engine.bin"
