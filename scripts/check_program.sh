#!/usr/bin/env bash
# Runs the bundled demo the way a player would, once headless and once in a real window under
# Xvfb, each with fresh user folders and a time limit, and checks what it left behind.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fresh_user.sh
build=${1:-build}
game="$PWD/$build/demo/game"
zolvak="$PWD/$build/zolvak"

run_demo() {
  local label=$1; shift
  local home; home=$(mktemp -d)
  local work; work=$(mktemp -d)
  mkdir -p "$home/desktop"
  cp -r "$game/." "$work/"
  echo "demo ($label):"
  # F5 (virtual key 116, the screen capture) at 2,384 ms of the virtual clock, the 150th frame.
  printf '2384 key 116\n' >"$home/f5.input"
  as_fresh_user "$home" timeout 120 "$@" "$zolvak" --frames 200 --screenshot "$work/shot.png" --input "$home/f5.input" "$work" \
    >"$work/stdout.log" 2>"$work/stderr.log" || { echo "  exit code $?"; cat "$work/stderr.log"; return 1; }
  local flag
  flag=$(grep -rh '^AbnormalTerminateFlg' "$home/config/zolvak/registry" | cut -f2)
  if [ "$flag" != "0" ]; then echo "  the crash flag was not cleared ($flag)"; return 1; fi
  if [ ! -s "$work/shot.png" ]; then echo "  no screenshot"; return 1; fi
  bash scripts/check_demo_output.sh "$home/desktop"
  # The movie plays in the first run: a short second run shows it on its last frame.
  local home2; home2=$(mktemp -d)
  local work2; work2=$(mktemp -d)
  cp -r "$game/." "$work2/"
  as_fresh_user "$home2" timeout 60 "$@" "$zolvak" --frames 40 --screenshot "$work2/shot.png" "$work2" \
    >"$work2/stdout.log" 2>"$work2/stderr.log" || { echo "  short run: exit code $?"; cat "$work2/stderr.log"; return 1; }
  bash scripts/check_demo_movie.sh "$work" "$build" "$work2/shot.png"
  rm -rf "$home2" "$work2"
  bash scripts/check_demo_save.sh "$home/desktop" "$work"
  bash scripts/check_demo_sound.sh "$home/desktop"
  echo "  ok"
  cp "$work/shot.png" "$PWD/$build/demo-$label.png"
  rm -rf "$home" "$work"
}

rm -f "$build/demo-headless.png" "$build/demo-sdl.png"
run_demo headless env -u DISPLAY -u WAYLAND_DISPLAY
if command -v xvfb-run >/dev/null; then
  run_demo sdl xvfb-run -a -s "-screen 0 1280x1024x24"
fi

# The demo to its own end (the script's end command, long before frame 1,000,000) in a window
# and headless, with the normal build and, when there is one, the ASan build: exit code 0 and
# the last frame shown written, the same picture on both backends.
run_to_end() {
  local bin=$1 label=$2; shift 2
  local home; home=$(mktemp -d)
  local work; work=$(mktemp -d)
  cp -r "$game/." "$work/"
  local rc=0
  as_fresh_user "$home" timeout 120 "$@" "$bin" --frames 1000000 --screenshot "$work/end.png" "$work" \
    >"$work/stdout.log" 2>"$work/stderr.log" || rc=$?
  if [ $rc -ne 0 ]; then echo "demo to its end ($label): exit code $rc"; grep -v '^\[' "$work/stderr.log" | tail -30; return 1; fi
  [ -s "$work/end.png" ] || { echo "demo to its end ($label): no picture of the last frame"; return 1; }
  cp "$work/end.png" "$PWD/$build/demo-end-$label.png"
  rm -rf "$home" "$work"
  echo "demo to its end ($label): exit code 0"
}
rm -f "$build"/demo-end-*.png
run_to_end "$zolvak" headless env -u DISPLAY -u WAYLAND_DISPLAY
if command -v xvfb-run >/dev/null; then
  run_to_end "$zolvak" sdl xvfb-run -a -s "-screen 0 1280x1024x24"
  cmp -s "$build/demo-end-headless.png" "$build/demo-end-sdl.png" \
    || { echo "demo to its end: the headless and the window pictures differ"; exit 1; }
fi
if [ -x "$build-asan/zolvak" ]; then
  run_to_end "$PWD/$build-asan/zolvak" asan-headless env -u DISPLAY -u WAYLAND_DISPLAY \
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1
  # The display libraries SDL unloads at its end leave leak reports nobody can attribute: the
  # window run checks memory errors, not leaks.
  if command -v xvfb-run >/dev/null; then
    run_to_end "$PWD/$build-asan/zolvak" asan-sdl env ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1 \
      xvfb-run -a -s "-screen 0 1280x1024x24"
  fi
fi

bash scripts/check_demo_text.sh "$build"
bash scripts/check_demo_debugger.sh "$build"

# Both backends step the same virtual clock, so the last frame must be the same picture.
if [ -f "$build/demo-headless.png" ] && [ -f "$build/demo-sdl.png" ]; then
  if cmp -s "$build/demo-headless.png" "$build/demo-sdl.png"; then
    echo "demo: the headless and the window screenshots are equal"
  else
    echo "demo: the headless and the window screenshots differ"
    exit 1
  fi
fi

bash scripts/check_demo_input.sh "$build"

bash scripts/check_demo_mahjong.sh "$build"
bash scripts/check_demo_shell.sh "$build"
bash scripts/check_dialogs.sh "$build"
bash scripts/check_boxes.sh "$build"
bash scripts/check_demo_signal.sh "$build"
bash scripts/check_hostile_game.sh "$build"
