#!/usr/bin/env bash
# Draws a Yes/No message box with a Japanese text in a real window under Xvfb, compares its
# picture (kept as build/box-YESNO.png) with the stored signature (scripts/box_shots.ref) and
# answers it from input scripts with the keyboard: Return takes the default button (Yes), Right
# and Return the other one (No), Escape No. With --update it rewrites the stored signature.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fresh_user.sh
build=${1:-build}
update=${2:-}
box="$PWD/$build/tools/boxshot/boxshot"
sign="$PWD/$build/tools/dialogshots/dialogshots"
ref="$PWD/scripts/box_shots.ref"
if ! command -v xvfb-run >/dev/null; then echo "boxes: no xvfb-run, skipped"; exit 0; fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
run() {
  as_fresh_user "$home" timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" "$box" "$@" 2>>"$home/stderr.log"
}
mkdir -p "$home/shots"
ZOLVAK_DIALOG_SHOTS="$home/shots" run >/dev/null || { echo "boxes: the box was not drawn"; cat "$home/stderr.log"; exit 1; }
[ -s "$home/shots/box-YESNO.png" ] || { echo "boxes: no picture of the box"; cat "$home/stderr.log"; exit 1; }
cp "$home/shots/box-YESNO.png" "$build/"
if [ "$update" = "--update" ]; then
  "$sign" --sign "$home/shots/box-YESNO.png" >"$ref"
  echo "boxes: signature written"
else
  "$sign" --compare "$ref" "$home/shots/box-YESNO.png" | sed 's/^/  /'
fi
# Virtual keys: 13 Return, 27 Escape, 39 Right.
answer() {
  printf '%s\n' "${@:2}" >"$home/keys.input"
  local got; got=$(run --input "$home/keys.input")
  [ "$got" = "$1" ] || { echo "boxes: keys ${*:2} answered '$got', not $1"; cat "$home/stderr.log"; exit 1; }
}
answer 6 '200 key 13'
answer 7 '200 key 39' '300 key 13'
answer 7 '200 key 27'
echo "boxes: the box matches its signature and answers the keys"
