#!/bin/sh
# Runs a Windows program under Wine in $WINEPREFIX, making the prefix first
# when it is not there yet (once, also when ctest starts many tests at once).
# Mono and Gecko are not installed into it. The program's output goes
# through files: the wineserver that Wine starts would otherwise hold the
# caller's pipes open for seconds after the program has ended.
set -eu
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
wine=${VORN_WINE:-/usr/lib/wine/wine64}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.vorn-ready" ]; then
    rm -rf "$WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1
    touch "$WINEPREFIX/.vorn-ready"
  fi
) 9>"$WINEPREFIX.lock"
out=$(mktemp "$WINEPREFIX.out.XXXXXX")
err=$(mktemp "$WINEPREFIX.err.XXXXXX")
trap 'rm -f "$out" "$err"' EXIT
status=0
"$wine" "$@" >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
exit "$status"
