# The two hosts of the benchmarks (sourced by bench/run, not run): network namespaces of their
# own, with names unique to the run, that bench/run makes before it measures and always removes
# afterwards.
#
#   PC host       vrb-pc-SUFFIX: the program, its peers and the private desktop session run
#                 here; the loopback figures use this namespace's own loopback, never the
#                 machine's.
#   console host  vrb-console-SUFFIX: the simulated console of the shaped-link figures.
#
# With a link (link_build), the two are joined like a console on a home network: each host has
# a tap device on a VDE hub of its own, and a wirefilter between the two hubs limits each
# direction to 100 Mbit/s and delays it by 2 ms. The kernel here has no netem, so the shaping
# is done in user space by vde2; wirefilter's own two plugs carry the frames (dpipe, the other
# way to join two switches, corrupted frames at this rate).
#
# Traffic goes only between the two namespaces: neither has a route anywhere else. Their
# addresses are from 198.18.0.0/15, the block set aside for benchmarking networks.

link_console_address=198.18.0.1
link_pc_address=198.18.0.2
link_rate_bytes=12500000 # 100 Mbit/s, counted over whole frames as a switch port counts them
link_delay_ms=2          # each way
# A switch port's queue, not an unlimited one: 256 KiB hold 20 ms at the link's rate, so a
# sender that outruns the link loses frames as on a real switch instead of filling a queue
# without end (which would grow the round trip of everything else on the link).
link_queue_bytes=262144

# link_namespaces SUFFIX: makes both namespaces with loopback up and ICMP echo sockets allowed
# to root (a new namespace allows nobody: net.ipv4.ping_group_range "1 0"). Sets
# BENCH_PC_NS and BENCH_CONSOLE_NS.
link_namespaces() {
  BENCH_PC_NS=vrb-pc-$1
  BENCH_CONSOLE_NS=vrb-console-$1
  export BENCH_PC_NS BENCH_CONSOLE_NS
  local ns
  for ns in "$BENCH_PC_NS" "$BENCH_CONSOLE_NS"; do
    ip netns add "$ns"
    ip -n "$ns" link set lo up
    ip netns exec "$ns" sysctl -q -w net.ipv4.ping_group_range="0 0"
  done
}

# link_build DIR: the shaped link between the two namespaces; its switches' sockets and the
# pid files of its three processes go into DIR.
link_build() {
  local dir=$1 ns side
  mkdir -p "$dir"
  for side in pc console; do
    if [ "$side" = pc ]; then ns=$BENCH_PC_NS; else ns=$BENCH_CONSOLE_NS; fi
    ip netns exec "$ns" vde_switch --hub --tap vrb0 --sock "$dir/hub-$side" \
      --daemon --pidfile "$dir/hub-$side.pid" </dev/null >"$dir/hub-$side.log" 2>&1
  done
  # Each hub makes its tap device once it runs; wirefilter needs both hubs' sockets.
  for _ in $(seq 100); do
    [ -S "$dir/hub-pc/ctl" ] && [ -S "$dir/hub-console/ctl" ] &&
      ip -n "$BENCH_PC_NS" link show vrb0 >/dev/null 2>&1 &&
      ip -n "$BENCH_CONSOLE_NS" link show vrb0 >/dev/null 2>&1 && break
    sleep 0.05
  done
  # In the console's namespace, so that the hosts' removal finds it even if its pid file is lost.
  ip netns exec "$BENCH_CONSOLE_NS" wirefilter --vde-plug "$dir/hub-console:$dir/hub-pc" \
    --delay "$link_delay_ms" --band "$link_rate_bytes" --chanbufsize "$link_queue_bytes" \
    --daemon --pidfile "$dir/wirefilter.pid" </dev/null >"$dir/wirefilter.log" 2>&1
  ip -n "$BENCH_CONSOLE_NS" addr add "$link_console_address/24" dev vrb0
  ip -n "$BENCH_PC_NS" addr add "$link_pc_address/24" dev vrb0
  ip -n "$BENCH_CONSOLE_NS" link set vrb0 up
  ip -n "$BENCH_PC_NS" link set vrb0 up
  # Until the first frame has crossed, the hosts have not learnt each other's addresses.
  for _ in $(seq 100); do
    ip netns exec "$BENCH_PC_NS" ping -c 1 -W 0.2 "$link_console_address" >/dev/null 2>&1 && return 0
  done
  bench_note "the link between the two namespaces carries nothing"
  return 1
}

# link_teardown: ends every process still inside the two namespaces (they are this run's
# alone) and removes them.
link_teardown() {
  local ns pids
  for ns in "${BENCH_PC_NS:-}" "${BENCH_CONSOLE_NS:-}"; do
    [ -n "$ns" ] && [ -e "/run/netns/$ns" ] || continue
    pids=$(ip netns pids "$ns" 2>/dev/null || true)
    # shellcheck disable=SC2086 # a list of pids
    [ -n "$pids" ] && kill $pids 2>/dev/null
    for _ in $(seq 50); do
      [ -z "$(ip netns pids "$ns" 2>/dev/null)" ] && break
      sleep 0.1
    done
    pids=$(ip netns pids "$ns" 2>/dev/null || true)
    # shellcheck disable=SC2086
    [ -n "$pids" ] && kill -KILL $pids 2>/dev/null
    ip netns del "$ns" 2>/dev/null || bench_note "could not remove the namespace $ns"
  done
  return 0
}

# on_pc / on_console COMMAND...: COMMAND on that host.
on_pc() { ip netns exec "$BENCH_PC_NS" "$@"; }
on_console() { ip netns exec "$BENCH_CONSOLE_NS" "$@"; }
