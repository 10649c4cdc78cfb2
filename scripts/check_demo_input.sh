#!/usr/bin/env bash
# Drives the bundled demo with the input events of demo/input_events.txt, once headless and
# once in a real window under Xvfb (where the same events are pushed into SDL's event queue and
# come out through the SDL event translation), and checks that the line was advanced and both
# menus were answered (the mouse chose 1, the arrow keys and Enter chose 2), that both backends
# reached the same outcome and drew the same pictures in the middle of the first menu and at
# the end, and that without input the demo leaves the menus alone.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fresh_user.sh
build=${1:-build}
game="$PWD/$build/demo/game"
zolvak="$PWD/$build/zolvak"
events="$PWD/demo/input_events.txt"
out="$PWD/$build/demo-input"
rm -rf "$out"
mkdir -p "$out"

# run_input LABEL FRAMES OPTION... -- LAUNCHER...: one run; the report (when written) and the
# last frame go to $out/LABEL.txt and $out/LABEL.png.
run_input() {
  local label=$1 frames=$2; shift 2
  local opts=()
  while [ "$1" != "--" ]; do opts+=("$1"); shift; done
  shift
  local home; home=$(mktemp -d)
  local work; work=$(mktemp -d)
  mkdir -p "$home/desktop"
  cp -r "$game/." "$work/"
  as_fresh_user "$home" timeout 120 "$@" "$zolvak" --frames "$frames" --screenshot "$out/$label.png" "${opts[@]}" "$work" \
    >"$out/$label.stdout" 2>"$out/$label.stderr" || { echo "  $label: exit code $?"; cat "$out/$label.stderr"; return 1; }
  # Runs that stop in the middle of the menu have no report yet.
  if [ -s "$home/desktop/demo_input.txt" ]; then cp "$home/desktop/demo_input.txt" "$out/$label.txt"; fi
  rm -rf "$home" "$work"
}

expect_report() {
  local label=$1 want=$2
  if [ ! -s "$out/$label.txt" ]; then echo "  $label: no demo_input.txt"; return 1; fi
  if [ "$(tr '\n' ' ' <"$out/$label.txt")" != "$want" ]; then
    echo "  $label: unexpected outcome:"; cat "$out/$label.txt"; return 1
  fi
}

echo "demo input (headless):"
run_input headless 300 --input "$events" -- env -u DISPLAY -u WAYLAND_DISPLAY
run_input headless-menu 100 --input "$events" -- env -u DISPLAY -u WAYLAND_DISPLAY
run_input headless-idle 120 -- env -u DISPLAY -u WAYLAND_DISPLAY
expect_report headless "line1 1 choice1 1 line2 1 choice2 2 "
expect_report headless-idle "line1 0 choice1 0 line2 0 choice2 0 "
echo "  ok: the mouse chose 1, the keys chose 2; without input nothing was chosen"

if command -v xvfb-run >/dev/null; then
  echo "demo input (sdl under Xvfb, the same events through SDL's queue):"
  xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")
  run_input sdl 300 --input "$events" -- "${xvfb[@]}"
  run_input sdl-menu 100 --input "$events" -- "${xvfb[@]}"
  cmp -s "$out/headless.txt" "$out/sdl.txt" || { echo "  the outcomes differ:"; diff "$out/headless.txt" "$out/sdl.txt"; exit 1; }
  for shot in "" -menu; do
    cmp -s "$out/headless$shot.png" "$out/sdl$shot.png" || { echo "  the pictures headless$shot and sdl$shot differ"; exit 1; }
  done
  echo "  ok: the same outcome and the same pictures as headless"
fi
