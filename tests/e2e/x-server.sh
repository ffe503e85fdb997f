#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb), with a window manager if asked, and ends both
# with it. The display is one that no other X server on this machine uses: its lock file and its
# socket are both free, as X servers in other network namespaces may have left a socket without
# a lock file that another server's -displayfd would take for free.
#
#   x-server.sh [--screen WxH]... [--xinerama] [--dpi N] [--xft-dpi N] [--wm] COMMAND [ARGS...]
#
# --screen may be given once per screen (side by side with --xinerama); --dpi sets the screen's
# dots per inch, --xft-dpi the Xft.dpi resource that desktops set for their scale.
set -euo pipefail

sizes=()
xinerama=()
dpi=()
xft_dpi=""
wm=0
while (($#)); do
  case "$1" in
    --screen) sizes+=("$2"); shift 2 ;;
    --xinerama) xinerama=(+xinerama); shift ;;
    --dpi) dpi=(-dpi "$2"); shift 2 ;;
    --xft-dpi) xft_dpi=$2; shift 2 ;;
    --wm) wm=1; shift ;;
    *) break ;;
  esac
done
((${#sizes[@]})) || sizes=(1280x1024)
screens=()
for i in "${!sizes[@]}"; do screens+=(-screen "$i" "${sizes[i]}x24"); done

folder=$(mktemp -d /tmp/vimbra-x.XXXXXX)
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

started=0
for number in $(shuf -i 100-899 -n 40); do
  [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
  # -noreset: resources set below must outlive their setter, the first client to leave.
  Xvfb ":$number" "${screens[@]}" "${xinerama[@]}" "${dpi[@]}" -nolisten tcp -noreset \
    > "$folder/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    if DISPLAY=":$number" xdpyinfo > /dev/null 2>&1; then started=1; break; fi
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  ((started)) && break
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
done
if ! ((started)); then
  echo "FAILED: no X server could be started:"
  cat "$folder/xvfb.log"
  exit 1
fi
export DISPLAY=":$number"
if [ -n "$xft_dpi" ]; then
  echo "Xft.dpi: $xft_dpi" > "$folder/resources"
  xrdb -nocpp -merge "$folder/resources"
fi
if ((wm)); then
  openbox > "$folder/openbox.log" 2>&1 &
  wm_pid=$!
  # The window manager is there once it has claimed the screen.
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
fi
code=0
"$@" || code=$?
exit "$code"
