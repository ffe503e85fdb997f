#!/bin/sh
# Runs a command inside a private network namespace of its own, where only loopback exists,
# so the probe's tests can make hosts that do not answer and users without ICMP permission
# without touching the machine's own network.
#
#   run-in-netns.sh [--silent] [--ping-group "LOW HIGH"] [--user UID] -- COMMAND [ARG...]
#   run-in-netns.sh --check [--user UID]
#
#   --silent      the namespace ignores echo requests (net.ipv4.icmp_echo_ignore_all=1)
#   --ping-group  the groups allowed unprivileged ICMP sockets (net.ipv4.ping_group_range);
#                 a new namespace starts with "1 0", which allows nobody
#   --user UID    run COMMAND as that user and group, with no supplementary groups
#   --check       only tell whether such a namespace can be made here: exit 0 if so, else 1
#
# Run as root it makes a plain network namespace; otherwise it asks for a user namespace as
# well, in which --user is impossible.
set -eu

silent=0
group=""
user=""
check=0
while [ $# -gt 0 ]; do
  case $1 in
    --silent) silent=1; shift ;;
    --ping-group) group=$2; shift 2 ;;
    --user) user=$2; shift 2 ;;
    --check) check=1; shift ;;
    --) shift; break ;;
    *) echo "run-in-netns.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" -eq 0 ]; then
  namespace="unshare --net"
elif [ -n "$user" ]; then
  [ "$check" -eq 1 ] && exit 1
  echo "run-in-netns.sh: --user needs root" >&2
  exit 2
else
  namespace="unshare --user --map-root-user --net"
fi

inner='
  set -e
  ip link set lo up
  if [ "$1" = 1 ]; then sysctl -q -w net.ipv4.icmp_echo_ignore_all=1; fi
  if [ -n "$2" ]; then sysctl -q -w net.ipv4.ping_group_range="$2"; fi
  as=$3
  shift 3
  if [ -n "$as" ]; then exec setpriv --reuid="$as" --regid="$as" --clear-groups -- "$@"; fi
  exec "$@"'

if [ "$check" -eq 1 ]; then
  # shellcheck disable=SC2086 # $namespace is our own list of plain words
  $namespace -- /bin/sh -c "$inner" sh 1 "" "$user" true >/dev/null 2>&1 || exit 1
  exit 0
fi

# shellcheck disable=SC2086
exec $namespace -- /bin/sh -c "$inner" sh "$silent" "$group" "$user" "$@"
