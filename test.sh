#!/usr/bin/env bash
# Sets everything up and runs every test: installs the Debian packages that are missing,
# builds, then runs the suite with what the tests need around it — a private D-Bus session
# with an unlocked gnome-keyring (the credential-store tests), an Xvfb server with a window
# manager (the few tests that need a real X server), and ports 80/21 and ICMP on loopback
# (always inside a private network namespace; for an ordinary user a private user namespace too).
#
#   ./test.sh                 build in build/ and run all tests
#   ./test.sh --sanitize      the same with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
#   ./test.sh -- -R settings  extra arguments after -- go to ctest
set -euo pipefail
cd "$(dirname "$0")"
root=$PWD

build=build
cmake_args=()
ctest_args=()
while (($#)); do
  case "$1" in
    --sanitize) build=build-asan; cmake_args+=(-DVR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

if [ "${VR_INSIDE_TEST_ENV:-}" != 1 ]; then
  bash tools/setup.sh
  cmake -S . -B "$build" -G Ninja "${cmake_args[@]}" > /dev/null
  cmake --build "$build" -j "$(nproc)"
  export VR_TEST_BUILD="$build"
  export VR_INSIDE_TEST_ENV=1
  # The suite runs in a network namespace of its own, where only loopback exists: its
  # simulated consoles on ports 80 and 21 can never meet the machine's own network or another
  # run of the suite beside it. Ports below 1024 and raw ICMP need privileges, which a private
  # user namespace gives to an ordinary user.
  namespace=(unshare --net)
  [ "$(id -u)" -eq 0 ] || namespace=(unshare --user --map-root-user --net)
  exec "${namespace[@]}" -- bash -c 'ip link set lo up && exec "$0" -- "$@"' "$0" "${ctest_args[@]}"
fi
build="${VR_TEST_BUILD:-$build}"

workdir=$(mktemp -d /tmp/vimbra-tests.XXXXXX)
trap 'rm -rf "$workdir"' EXIT

# The keyring keeps its files in a private folder, never in the user's own keyrings.
export HOME="$workdir/home" XDG_DATA_HOME="$workdir/home/.local/share" XDG_CONFIG_HOME="$workdir/home/.config"
export XDG_RUNTIME_DIR="$workdir/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# A real X server with a window manager for the tests that need one, on a display no other X
# server uses (servers in other network namespaces leave sockets that -displayfd would take for
# free). Not exec'd: the trap above must still remove the work folder.
tests/e2e/x-server.sh --wm dbus-run-session -- bash -c '
  set -euo pipefail
  eval "$(printf "vimbra-tests" | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  cd "$0"
  exec ctest --test-dir "$1" --output-on-failure -j "$(nproc)" "${@:2}"
' "$root" "$build" "${ctest_args[@]}"
