#!/usr/bin/env bash
# Builds a small home network of its own out of network namespaces and runs a command on its
# PC: a bridge joins the PC, two simulated consoles, and one host that answers echoes but
# serves another page; every other address of the network is silent. Nothing of it touches the
# machine's own network: the namespaces have no route but their own network's, and the PC
# resolves names from a hosts file of its own, with a name server on its own loopback that
# answers nothing (so no lookup leaves it either). Everything is removed when the command ends.
#
#   console-lan.sh [--prefix N] [--user UID] [--extra "OPTIONS"]... -- COMMAND [ARG...]
#
#   --prefix N  the network's prefix length (default 24): 198.18.7.0/N
#   --extra "OPTIONS"  one more simulated console, at 198.18.7.30, .31, ... in the order given,
#               run with these console_sim options (split at spaces): a console that
#               misbehaves in some way. In OPTIONS, {self} stands for that host's own address
#               and {console-1}, {console-2}, {other} for those hosts'; " | " separates the
#               options of further simulators on the same host (on other ports, say), which
#               write to the same request log
#   --user UID  run COMMAND as that user and group, with no supplementary groups; the PC's
#               namespace lets nobody use unprivileged echo sockets ("1 0"), so such a user
#               may send no echo at all
#
# COMMAND finds the network in its environment:
#   VR_LAN_NETWORK   "198.18.7.0/24"          VR_LAN_PC       the PC's address
#   VR_LAN_CONSOLES  the two consoles' addresses, space-separated, in ascending order
#   VR_LAN_OTHER     the host that answers echoes and serves another status page
#   VR_LAN_NAMED     the console that has a name in the PC's hosts file, and VR_LAN_NAME that name
#   VR_LAN_EXTRA     the extra consoles' addresses, space-separated, in the order given
#   VR_LAN_LOGS      a folder with each host's request log: console-1.log, console-2.log,
#                    other.log, extra-1.log, ...
#
# Needs root (named network namespaces, veth pairs, ports 80). The addresses come from
# 198.18.0.0/15, which is set aside for testing networks and used by no real one.
set -euo pipefail

prefix=24
user=""
extras=()
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) prefix=$2; shift 2 ;;
    --extra) extras+=("$2"); shift 2 ;;
    --user) user=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "console-lan.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "console-lan.sh: no command" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "console-lan.sh: needs root" >&2; exit 2; }
case $prefix in 24|25|26|27|28) ;; *) echo "console-lan.sh: --prefix takes 24 to 28" >&2; exit 2 ;; esac

here=$(cd "$(dirname "$0")" && pwd)
simulator=$(cd "$here/../../tools/console_sim" && pwd)
net=198.18.7
pc=$net.2
console1=$net.5
other=$net.9
# The second console sits high in the network, so a scan that stops early misses it.
if [ "$prefix" -le 24 ]; then console2=$net.213; else console2=$net.13; fi

tag="vrf-$$-$RANDOM"
hosts=(sw pc c1 c2 ot)
extra_addresses=()
for i in "${!extras[@]}"; do
  hosts+=("x$i")
  extra_addresses+=("$net.$((30 + i))")
done
work=$(mktemp -d "/tmp/$tag.XXXXXX")
pids=()
cleanup() {
  local pid h
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  for h in "${hosts[@]}"; do ip netns del "$tag-$h" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

for h in "${hosts[@]}"; do
  ip netns add "$tag-$h"
  ip -n "$tag-$h" link set lo up
done
ip -n "$tag-sw" link add br0 type bridge
ip -n "$tag-sw" link set br0 up

# join HOST ADDRESS: a veth pair from HOST's eth0 to a port of the bridge.
join() {
  local h=$1 address=$2
  ip -n "$tag-sw" link add "p-$h" type veth peer name eth0 netns "$tag-$h"
  ip -n "$tag-sw" link set "p-$h" master br0 up
  ip -n "$tag-$h" addr add "$address/$prefix" dev eth0
  ip -n "$tag-$h" link set eth0 up
}
join pc "$pc"
join c1 "$console1"
join c2 "$console2"
join ot "$other"

# serve HOST ADDRESS NAME [console_sim options]: the simulated console on HOST, its request
# log in $work/NAME.log; waits for its ready line. serve_as HOST ADDRESS LOG NAME [options]: the
# same with the request log $work/LOG.log, which several simulators may share.
serve() {
  local h=$1 address=$2 name=$3
  shift 3
  serve_as "$h" "$address" "$name" "$name" "$@"
}
serve_as() {
  local h=$1 address=$2 log=$3 name=$4
  shift 4
  ip netns exec "$tag-$h" /usr/bin/python3 "$simulator" --address "$address" --allow-namespace \
    --request-log "$work/$log.log" --parent-pid $$ --max-seconds 900 "$@" \
    >"$work/$name.ready" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 200); do
    grep -q '^ready' "$work/$name.ready" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "console-lan.sh: the simulated host $name on $address did not start:" >&2
  cat "$work/$name.err" >&2
  exit 1
}
: >"$work/console-1.log" >"$work/console-2.log" >"$work/other.log"
serve c1 "$console1" console-1
serve c2 "$console2" console-2
serve ot "$other" other --status-title "Router setup - Status"
for i in "${!extras[@]}"; do
  address=${extra_addresses[$i]}
  join "x$i" "$address"
  log=extra-$((i + 1))
  : >"$work/$log.log"
  options=${extras[$i]//\{self\}/$address}
  options=${options//\{console-1\}/$console1}
  options=${options//\{console-2\}/$console2}
  options=${options//\{other\}/$other}
  n=0
  while [ -n "$options" ]; do
    one=${options%% | *}
    [ "$one" = "$options" ] && options="" || options=${options#* | }
    n=$((n + 1))
    # shellcheck disable=SC2086 # the options are split at spaces, as documented
    serve_as "x$i" "$address" "$log" "$log.$n" $one
  done
done

name=console-one.lan.test
printf '127.0.0.1 localhost\n%s pc.lan.test\n%s %s\n' "$pc" "$console1" "$name" >"$work/hosts"
printf 'hosts: files dns\n' >"$work/nsswitch.conf"
printf 'nameserver 127.0.0.1\noptions timeout:1 attempts:1\n' >"$work/resolv.conf"

export VR_LAN_NETWORK="$net.0/$prefix" VR_LAN_PC="$pc" VR_LAN_CONSOLES="$console1 $console2"
export VR_LAN_EXTRA="${extra_addresses[*]}"
export VR_LAN_OTHER="$other" VR_LAN_NAMED="$console1" VR_LAN_NAME="$name" VR_LAN_LOGS="$work"
chmod 755 "$work"
chmod 644 "$work"/*.log

# `ip netns exec` gives the command a mount namespace of its own, so the files mounted over
# /etc here are seen by the PC alone.
status=0
ip netns exec "$tag-pc" /bin/sh -c '
  set -e
  work=$1 user=$2
  shift 2
  for f in hosts nsswitch.conf resolv.conf; do mount --bind "$work/$f" "/etc/$f"; done
  if [ -n "$user" ]; then exec setpriv --reuid="$user" --regid="$user" --clear-groups -- "$@"; fi
  exec "$@"' sh "$work" "$user" "$@" || status=$?
exit $status
