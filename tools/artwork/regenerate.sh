#!/usr/bin/env bash
# Rebuilds the artwork generator on its own and redraws every shipped picture into assets/.
# Usage: tools/artwork/regenerate.sh [--preview <folder>]
# The build folder can be chosen with ARTWORK_BUILD_DIR (default: build-art in the tree).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${ARTWORK_BUILD_DIR:-$root/build-art}"
generator=(-G "Unix Makefiles")
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)

cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target vr-artwork >/dev/null
QT_QPA_PLATFORM=offscreen "$build/vr-artwork" "$root/assets" "$@"
