#!/usr/bin/env bash
# Installs what is missing, builds every configuration once and runs every test:
#   build/main   the program, the unit, conformance, GUI and end-to-end tests
#   build/asan   the unit and conformance tests under AddressSanitizer and
#                UndefinedBehaviorSanitizer
#   build/mingw  the portable core cross-built for Windows, its unit tests under Wine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh" build test
jobs=$(nproc)

cmake -S "$root" -B "$root/build/main" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/main" -j "$jobs"

cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVORN_SANITIZE=ON -DVORN_PORTABLE_ONLY=ON -DVORN_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build/asan" -j "$jobs"

status=0
echo "== unit and conformance tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir "$root/build/asan" --timeout 600 -L 'unit|conformance' --output-on-failure -j "$jobs" || status=1
echo "== the Windows build's unit tests under Wine"
VORN_JOBS=$jobs "$root/tools/test-windows.sh" || status=1
echo "== all tests"
ctest --test-dir "$root/build/main" --timeout 600 --output-on-failure -j "$jobs" || status=1
exit $status
