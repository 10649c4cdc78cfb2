#!/usr/bin/env bash
# The demo plays to its end and exits 0 when run headless on the machine clock, the way
# ./run.sh runs it without a display (argument: the build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fresh_user.sh
build=${1:-build}
home=$(mktemp -d)
work=$(mktemp -d)
cp -r "$build/demo/game/." "$work/"
rc=0
as_fresh_user "$home" timeout 60 env -u DISPLAY -u WAYLAND_DISPLAY "$PWD/$build/zolvak" "$work" \
  >"$work/stdout.log" 2>"$work/stderr.log" || rc=$?
if [ "$rc" != "0" ]; then
  echo "demo (text): the headless run on the machine clock ended with $rc"
  cat "$work/stderr.log"
  exit 1
fi
echo "demo (text): played to its end on the machine clock"
rm -rf "$home" "$work"
