#!/usr/bin/env bash
# Installs the Debian packages that are missing for the given needs:
#   build   compilers, CMake, the libraries
#   test    GoogleTest, Benchmark, and what the GUI and end-to-end tests run
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev libxml2-dev nlohmann-json3-dev libicu-dev libpcre2-dev zlib1g-dev)
for need in "$@"; do
  case "$need" in
    build) ;;
    test) packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev
            xvfb xauth xdotool x11-utils dbus dbus-x11 openssl python3 python3-gi python3-dbus
            gir1.2-glib-2.0 gir1.2-gtk-3.0 gir1.2-atspi-2.0 at-spi2-core python3-xlib
            gir1.2-webkit2-4.1 gir1.2-notify-0.7 libnotify-bin surf
            trayer imagemagick fonts-nanum iproute2 util-linux
            g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev) ;;
    *) echo "unknown need: $need" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
