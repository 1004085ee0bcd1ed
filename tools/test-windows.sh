#!/usr/bin/env bash
# The Windows configuration: cross-builds the portable core, its unit tests and
# vorn-desktop.exe with mingw-w64 in build/mingw and runs the unit tests under
# Wine (ctest -L unit; the Wine prefix is made afresh by the tests' set-up).
#
# Needs g++-mingw-w64-x86-64-posix, libz-mingw-w64-dev, wine64 and
# googletest. PCRE2 has no mingw package: its Debian source package is fetched
# with apt-get (a deb-src list of this script's own, not the system's) and
# built once per build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_MINGW_BUILD:-$root/build/mingw}
jobs=${VORN_JOBS:-$(nproc)}
deps=$build/deps
toolchain=$root/cmake/mingw-w64.cmake

if [ ! -f "$deps/lib/pkgconfig/libpcre2-8.pc" ]; then
  echo "== PCRE2 for mingw-w64"
  src=$build/deps-src
  rm -rf "$src"
  mkdir -p "$src/lists/partial"
  # The release's own source packages, from the system's first Debian archive.
  . /etc/os-release
  archive=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1)
  [ -n "$archive" ] || archive=$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\).*/\2/p' /etc/apt/sources.list | head -n1)
  echo "deb-src $archive ${VERSION_CODENAME} main" >"$src/sources.list"
  apt=(apt-get -qq -o "Dir::Etc::SourceList=$src/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$src/lists" -o APT::Sandbox::User=root)
  "${apt[@]}" update
  (cd "$src" && "${apt[@]}" source --download-only pcre2)
  tar -xzf "$src"/pcre2_*.orig.tar.gz -C "$src"
  cmake -S "$(find "$src" -maxdepth 1 -type d -name 'pcre2-*' | head -n1)" -B "$src/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$deps" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DPCRE2_SUPPORT_JIT=ON -DPCRE2_SUPPORT_UNICODE=ON \
    -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
    >/dev/null
  cmake --build "$src/build" -j "$jobs" >/dev/null
  cmake --install "$src/build" >/dev/null
  # The static library needs PCRE2_STATIC in its users' compile flags.
  sed -i 's|^Cflags: \(.*\)$|Cflags: \1 -DPCRE2_STATIC|' "$deps/lib/pkgconfig/libpcre2-8.pc"
  rm -rf "$src"
fi

echo "== configure and build (mingw-w64)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVORN_MINGW_DEPS="$deps" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"

echo "== unit tests under Wine"
# A fresh prefix for every run; the first test program to start creates it.
rm -rf "$build/wineprefix" "$build/wineprefix.lock"
ctest --test-dir "$build" -L unit --output-on-failure -j "$jobs" --timeout 600
