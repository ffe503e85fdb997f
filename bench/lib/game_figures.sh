#!/usr/bin/env bash
# The game-folder figures for bench/run: a folder like a console game's (bench/lib/game_folder.py:
# 2,000 files of 1-256 KiB in nested folders plus four of 200 MiB) copied from the simulated
# console and to it, by the FTP window next to lftp's `mirror --parallel=3` and `mirror -R
# --parallel=3` on the same server in the same run.
#
#   bench/lib/game_figures.sh [BUILD_DIR] [RUNS] [WHERE] [SMALL BIG BIG_MIB]
#        (defaults: build-bench, 3, loopback, 2000 4 200)
#
# WHERE is "loopback" or "link", as for bench/lib/ftp_figures.sh. lftp is timed inside its
# session, from after its login to the end of the mirror (the clock read by `!date`), the way
# the window's copies are timed from the click. Every copy is compared with the original.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/link.sh"
build=$(realpath "${1:-$bench_root/build-bench}")
runs=${2:-3}
where=${3:-loopback}
small=${4:-2000} big=${5:-4} big_mib=${6:-200}
export BENCH_WHERE=$where
trap bench_cleanup EXIT

cmake -S "$bench_root" -B "$build" -DVR_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target bench_ftp_window >/dev/null
program="$build/bench/ftp/bench_ftp_window"
work=$(mktemp -d "${BENCH_WORKDIR:-/tmp}/game.XXXXXX")
trap 'bench_cleanup; rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96
case "$where" in
  loopback) address=127.0.0.154 device=lo interval=0.02 down_counter=tx_bytes up_counter=tx_bytes ;;
  link) address=${BENCH_LINK_CONSOLE:?bench/run makes the link} device=vrb0 interval=0.1 down_counter=rx_bytes up_counter=tx_bytes ;;
  *) bench_note "WHERE is loopback or link, not $where"; exit 2 ;;
esac
mkdir "$work/console" "$work/pc"
bench_start_sim "$work" "$address" --http-port 0 --ftp --ftp-port 0 --ftp-root "$work/console"
port=$(sed -n 's/^ready .* ftp=[0-9.]*:\([0-9]*\).*/\1/p' "$work/sim-$address.ready")
# After the simulator has laid out the console's folders in its empty root.
generate() { /usr/bin/python3 "$bench_root/bench/lib/game_folder.py" "$1" --small "$small" --big "$big" --big-mib "$big_mib"; }
what=$(generate "$work/console/F/Game")
generate "$work/pc/GameUp" >/dev/null
label="game folder ($what)"

# lftp_seconds COMMAND: one lftp session that logs in, then runs COMMAND between two clock
# readings; prints the seconds between them.
lftp_seconds() {
  printf '%s\n' "open -u xbox,xbox -p $port $address" '!date +%s.%N' "$1" '!date +%s.%N' >"$work/lftp-script"
  lftp -f "$work/lftp-script" </dev/null 2>"$work/lftp.log" | awk 'NR == 1 { a = $1 } NR == 2 { printf "%.3f", $1 - a }'
}
same_tree() { diff -r -q "$1" "$2" >/dev/null || { bench_note "$3: the copy differs from the original"; return 1; }; }

# The FTP window's folder copies: bench/ftp/bench_ftp_window's "getfolder" (the folder node
# selected, Copy To PC) and "putfolder" (the PC's folder in the lists, the FTP menu's Copy
# Folder To Xbox into F), each timed from the press until the window's commands are back on.
# Each prints the seconds of one copy, or nothing when it failed; the whole line of figures
# (the job's peak memory growth among them) goes to $work/window-get.lines or window-put.lines.
#   window_copy get TARGET_PARENT     copy F/Game into TARGET_PARENT/Game
#   window_copy put SOURCE_FOLDER     copy SOURCE_FOLDER (named GameUp) into F/GameUp
window_copy() {
  local line
  case "$1" in
    get) line=$("$program" "$address" "$port" getfolder F/Game "$2") ;;
    put) line=$("$program" "$address" "$port" putfolder "$2" F) ;;
  esac || { bench_note "the window's folder $1 failed: ${line:-no figures}"; return 1; }
  printf '%s\n' "$line" >>"$work/window-$1.lines"
  printf '%s\n' "$line" | tr ' ' '\n' | sed -n 's/^seconds=//p'
}

get_lftp=() put_lftp=() get_ours=() put_ours=()
for run in $(seq "$runs"); do
  rm -rf "$work/pc-lftp" "$work/pc-ours"
  mkdir "$work/pc-lftp" "$work/pc-ours"
  bench_sample_start "$where-game-download-lftp-$run" "$device" "$down_counter" "$interval"
  get_lftp+=("$(lftp_seconds "mirror --parallel=3 /F/Game $work/pc-lftp/Game")")
  bench_sample_stop
  same_tree "$work/console/F/Game" "$work/pc-lftp/Game" "lftp mirror" || get_lftp[-1]=""
  bench_sample_start "$where-game-download-ours-$run" "$device" "$down_counter" "$interval"
  seconds=$(window_copy get "$work/pc-ours" || true)
  bench_sample_stop
  same_tree "$work/console/F/Game" "$work/pc-ours/Game" "the window" || seconds=""
  get_ours+=("$seconds")
done
rm -rf "$work/pc-lftp" "$work/pc-ours"
for run in $(seq "$runs"); do
  rm -rf "$work/console/F/GameUp"
  bench_sample_start "$where-game-upload-lftp-$run" "$device" "$up_counter" "$interval"
  put_lftp+=("$(lftp_seconds "mirror -R --parallel=3 $work/pc/GameUp /F/GameUp")")
  bench_sample_stop
  same_tree "$work/pc/GameUp" "$work/console/F/GameUp" "lftp mirror -R" || put_lftp[-1]=""
  rm -rf "$work/console/F/GameUp"
  bench_sample_start "$where-game-upload-ours-$run" "$device" "$up_counter" "$interval"
  seconds=$(window_copy put "$work/pc/GameUp" || true)
  bench_sample_stop
  same_tree "$work/pc/GameUp" "$work/console/F/GameUp" "the window" || seconds=""
  put_ours+=("$seconds")
done
rm -rf "$work/console/F/GameUp"

bench_figure "$label, download" s "${get_ours[*]:-}" "${get_lftp[*]}" \
  ours/peer "<=" 1.0 "peer: lftp mirror --parallel=3"
bench_figure "$label, upload" s "${put_ours[*]:-}" "${put_lftp[*]}" \
  ours/peer "<=" 1.0 "peer: lftp mirror -R --parallel=3"
# The job's peak resident growth over the window idle before it, both directions, every run.
grow_mib=$(cat "$work"/window-*.lines 2>/dev/null | tr ' ' '\n' | sed -n 's/^grow_kib=//p' | awk '{ printf "%.1f ", $1 / 1024 }')
idle_mib=$(cat "$work"/window-*.lines 2>/dev/null | tr ' ' '\n' | sed -n 's/^rss_before_kib=//p' | awk 'NR == 1 { printf "%.1f", $1 / 1024 }')
bench_figure "$label, peak memory growth during the window's folder copies" MiB "$grow_mib" - \
  ours "<" 32 "VmHWM from the press to the job's end over VmRSS before it (${idle_mib:-?} MiB), both directions"
