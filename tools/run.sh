#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Arguments go to
# the program (for instance --hidden).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh" build
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DVORN_TESTS=OFF -DVORN_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build/release" --target vorn-desktop
exec "$root/build/release/src/vorn-desktop" "$@"
