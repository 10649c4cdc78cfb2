#!/usr/bin/env bash
# Checks the demo's window under Xvfb: the menu bar with its first menu open, and full screen
# showing the whole picture scaled to the screen, under X11 and through SDL's wayland driver
# under weston.
# Argument: the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fresh_user.sh
build=${1:-build}
game="$PWD/$build/demo/game"
zolvak="$PWD/$build/zolvak"
peek="$PWD/$build/tools/pngpeek/pngpeek"

fail() { echo "  $*"; exit 1; }

# Runs the demo with fresh user folders: shot OUT PREFIX... -- OPTIONS... (the prefix runs the
# program, e.g. under xvfb-run).
shot() {
  local out=$1; shift
  local -a prefix=()
  while [ "$1" != "--" ]; do prefix+=("$1"); shift; done
  shift
  local home; home=$(mktemp -d)
  local work; work=$(mktemp -d)
  cp -r "$game/." "$work/"
  local rc=0
  as_fresh_user "$home" timeout 120 "${prefix[@]}" "$zolvak" --frames 60 --window-shot "$out" "$@" "$work" \
    >"$work/stdout.log" 2>"$work/stderr.log" || rc=$?
  [ $rc -eq 0 ] || { cat "$work/stderr.log" | grep -v ALSA | tail -5; rm -rf "$home" "$work"; return $rc; }
  rm -rf "$home" "$work"
}

colour() { "$peek" "$1" "$2" | sed -n "2s/^[^ ]* //p"; }

command -v xvfb-run >/dev/null || { echo "demo shell: no xvfb-run, skipped"; exit 0; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "demo shell (menu bar open):"
shot "$tmp/menu.png" xvfb-run -a -s "-screen 0 1280x1024x24" -- --open-menu || fail "the demo did not run"
size=$("$peek" "$tmp/menu.png" | head -1)
# The demo's bar does not fit on one line at 640: it wraps onto a second 22-pixel row.
[ "$size" = "640 524" ] || fail "window shot is $size, not the 640 x 480 client with the two-row bar above"
[ "$(colour "$tmp/menu.png" 5,5)" != "000000" ] || fail "no menu bar at the top"
[ "$(colour "$tmp/menu.png" 635,33)" != "000000" ] || fail "no second row of the menu bar"
# A point of the first popup's face below both rows, clear of its text.
popup=$(colour "$tmp/menu.png" 200,75)
case "$popup" in [C-F]?[C-F]?[C-F]?) ;; *) fail "no open menu below the bar (colour $popup)";; esac
cp "$tmp/menu.png" "$PWD/$build/demo-menu.png"
echo "  ok"

echo "demo shell (full screen, X11):"
shot "$tmp/full.png" xvfb-run -a -s "-screen 0 1280x1024x24" -- --full-screen || fail "the demo did not run"
size=$("$peek" "$tmp/full.png" | head -1)
[ "$size" = "1280 1024" ] || fail "full screen is $size, not the screen"
for p in 10,100 1270,100 10,980 1270,980 640,500; do
  [ "$(colour "$tmp/full.png" $p)" != "000000" ] || fail "the picture does not reach $p: only part of the game is shown"
done
[ "$(colour "$tmp/full.png" 640,10)" = "000000" ] || fail "no border above the 4:3 picture on a 5:4 screen"
cp "$tmp/full.png" "$PWD/$build/demo-fullscreen.png"
echo "  ok"

echo "demo shell (full screen, wayland under weston):"
if ! command -v weston >/dev/null; then
  echo "  no weston, skipped"
  exit 0
fi
# Weston's headless backend offers no seat, and SDL 2.26's wayland driver crashes in SDL_Init
# without one; weston's X11 backend on Xvfb has a seat and draws with pixman, no GPU needed.
runtime=$(mktemp -d)
chmod 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" setsid xvfb-run -a -s "-screen 0 1920x1080x24" -- weston --backend=x11-backend.so \
  --use-pixman --socket=zolvak-check --width=1920 --height=1080 >"$tmp/weston.log" 2>&1 &
weston_group=$!
for _ in $(seq 50); do [ -S "$runtime/zolvak-check" ] && break; sleep 0.2; done
sleep 1
rc=0
shot "$tmp/wayland.png" env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=zolvak-check \
  SDL_VIDEODRIVER=wayland -- --full-screen 2>"$tmp/wayland.err" || rc=$?
kill -- -"$weston_group" 2>/dev/null || true
wait "$weston_group" 2>/dev/null || true
rm -rf "$runtime"
[ $rc -eq 0 ] || { tail -5 "$tmp/weston.log"; fail "the demo did not run under wayland (exit $rc)"; }
size=$("$peek" "$tmp/wayland.png" | head -1)
echo "  window shot $size"
w=${size% *}; h=${size#* }
# Whatever the screen's shape, the fitted picture covers its middle from near edge to edge.
for p in "$((w * 15 / 100)),$((h / 2))" "$((w * 85 / 100)),$((h / 2))" "$((w / 2)),$((h * 5 / 100))" \
         "$((w / 2)),$((h * 95 / 100))"; do
  [ "$(colour "$tmp/wayland.png" $p)" != "000000" ] || fail "the picture does not reach $p under wayland"
done
echo "  ok"
