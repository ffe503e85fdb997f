#!/usr/bin/env bash
# Start-up time: from starting the remote to its configuration window being mapped on the X
# server, next to the smallest Qt Widgets program that shows one window of the same size, and
# next to that program showing the same kinds of controls with text, all under the same Xvfb
# and openbox. hyperfine times `mapwait`, which starts the program,
# waits for the X server's map notification of the window and ends the program at once.
#
#   bench/startup/run.sh [BUILD_DIR] [RUNS]      (defaults: build-bench, 20)
#
# Prints two tab-separated figure rows (bench/lib/common.sh, bench_figure); bench/run puts it
# in its table. Needs no network.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
build=$(realpath "${1:-$bench_root/build-bench}")
runs=${2:-20}
trap bench_cleanup EXIT
bench_session "$0" "$build" "$runs"

cmake -S "$bench_root/bench/startup" -B "$build/bench-startup" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/bench-startup" >/dev/null
cmake --build "$build" --target vimbra-remote >/dev/null
tools="$build/bench-startup"
work=$(mktemp -d "$BENCH_WORKDIR/startup.XXXXXX")
# The remote's folder with settings as a user has them (the password looked up in the keyring);
# the configuration window is what it shows first. Its address is never contacted here.
bench_program_folder "$work/program" "$build" 127.0.0.150

# In rounds, each program in turn and the order turned round each round, so that the machine
# drifting during the run (it does, by several milliseconds) weighs on all three alike.
rounds=$(( runs < 5 ? 1 : 5 ))
per_round=$(( (runs + rounds - 1) / rounds ))
remote=(-n remote "$tools/mapwait 'Vimbra Remote v2.0: Configuration' $work/program/vimbra-remote")
minimal=(-n minimal "$tools/mapwait 'Minimal Qt window' $tools/minimal_window")
form=(-n form "$tools/mapwait 'Minimal Qt window' $tools/minimal_window --form")
for round in $(seq "$rounds"); do
  case $(( round % 3 )) in
    1) order=("${remote[@]}" "${minimal[@]}" "${form[@]}") ;;
    2) order=("${minimal[@]}" "${form[@]}" "${remote[@]}") ;;
    0) order=("${form[@]}" "${remote[@]}" "${minimal[@]}") ;;
  esac
  hyperfine -N --style none --warmup 2 --runs "$per_round" --export-json "$work/startup-$round.json" \
    "${order[@]}" >&2
done

times() {
  /usr/bin/python3 -c 'import glob, json, sys
t = []
for path in sorted(glob.glob(sys.argv[1] + "/startup-*.json")):
    t += [x["times"] for x in json.load(open(path))["results"] if x["command"] == sys.argv[2]][0]
print(" ".join("%.2f" % (s * 1000) for s in t))' "$work" "$1"
}
bench_figure "start to configuration window shown" ms "$(times remote)" "$(times minimal)" \
  ours/peer "<=" 1.5 "peer: a minimal Qt Widgets program showing one window"
bench_figure "start to configuration window shown, next to a window with text" ms "$(times remote)" "$(times form)" \
  ours/peer "<=" 1.5 "peer: the minimal program with the configuration window's labels, boxes and buttons"
