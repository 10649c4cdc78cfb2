#!/usr/bin/env bash
# Draws every dialog in a real window under Xvfb, keeps the pictures as build artifacts
# (build/dialog-*.png) and compares them with the stored signatures (scripts/dialog_shots.ref)
# within a tolerance. With --update it rewrites the stored signatures instead.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fresh_user.sh
build=${1:-build}
update=${2:-}
tool="$PWD/$build/tools/dialogshots/dialogshots"
ref="$PWD/scripts/dialog_shots.ref"
if ! command -v xvfb-run >/dev/null; then echo "dialogs: no xvfb-run, skipped"; exit 0; fi
home=$(mktemp -d)
work=$(mktemp -d)
shots="$work/shots"
mkdir -p "$shots"
rm -f "$build"/dialog-*.png
(cd "$work" && as_fresh_user "$home" env ZOLVAK_DIALOG_SHOTS="$shots" \
  timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" "$tool" --open >"$work/stdout.log" 2>"$work/stderr.log") \
  || { echo "dialogs: exit code $?"; cat "$work/stderr.log"; exit 1; }
count=$(ls "$shots" | wc -l)
if [ "$count" -lt 11 ]; then echo "dialogs: only $count pictures"; cat "$work/stderr.log"; exit 1; fi
cp "$shots"/dialog-*.png "$build/"
if [ "$update" = "--update" ]; then
  "$tool" --sign "$shots"/dialog-*.png >"$ref"
  echo "dialogs: signatures of $count pictures written"
else
  "$tool" --compare "$ref" "$shots"/dialog-*.png | sed 's/^/  /'
  echo "dialogs: $count pictures match their signatures (kept as $build/dialog-*.png)"
fi
rm -rf "$home" "$work"
