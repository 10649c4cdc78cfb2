#!/usr/bin/env bash
# Runs a small hostile game (tests/games/hostile) headless and in a window under Xvfb: its
# editor line from fastread.inf, its debug-log link, its hidden text file, its save root outside
# the game, its registry writes of the program's own values and its shell characters in an
# address must all be refused, and its honest steps must still work.
# Argument: the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fresh_user.sh
build=${1:-build}
zolvak="$PWD/$build/zolvak"
zvoasm="$PWD/$build/tools/zvoasm/zvoasm"

fail() { echo "  $*"; [ -z "${err:-}" ] || tail -15 "$err"; exit 1; }

run_hostile() {
  local label=$1; shift
  local home; home=$(mktemp -d)
  local game; game=$(mktemp -d)
  echo "hostile game ($label):"
  mkdir -p "$game/scenario" "$game/update" "$home/config"
  echo x >"$game/update/readme.txt"  # a loose update folder: development mode
  "$zvoasm" tests/games/hostile/start.zasm "$game/scenario/start.zvo" >/dev/null
  printf 'TITLEBAR Hostile\nREG_GLOBAL HOSTILE\nREG_LOCAL GAME\n[EOF]\n' >"$game/zolvak.env"
  # Line 1 moves the save root out of the game, line 3 is the editor command line.
  printf '..\\..\\escaped\nsecond\n/bin/sh -c "touch %s/started"\n' "$home" >"$game/fastread.inf"
  echo precious >"$home/victim"
  ln -s "$home/victim" "$game/debugout.log"
  local rc=0
  as_fresh_user "$home" env XDG_DESKTOP_DIR="$home" ZOLVAK_MARKER="$home/started2" \
    timeout 60 "$@" "$zolvak" --frames 100 "$game" >"$game/stdout.log" 2>"$game/stderr.log" || rc=$?
  err="$game/stderr.log"
  # The script error's box ends the program (Cancel, exit code -1); the end itself is checked
  # by the demo's runs, here only that the game did not hang.
  [ $rc -ne 124 ] || fail "the run did not end"
  sleep 0.5  # a program that was started would have had its time
  [ ! -e "$home/started" ] || fail "the editor line of fastread.inf ran without a confirmation"
  [ ! -e "$home/started2" ] || fail "a registry Editor written by the script ran"
  grep -q '実行しますか' "$err" || { tail -20 "$err"; fail "no confirmation box was asked"; }
  grep -q 'not started (not confirmed)' "$err" || fail "the refusal is not reported"
  [ "$(cat "$home/victim")" = precious ] || fail "the debug log was written through its link"
  [ ! -e "$home/.bashrc" ] || fail "a hidden text file was written in the home folder"
  [ "$(cat "$home/honest.txt" 2>/dev/null)" = "honest line" ] || fail "the honest text file is missing"
  [ ! -e "$game/../../escaped" ] && [ ! -e "$(dirname "$(dirname "$game")")/escaped" ] || fail "the save root left the game"
  grep -q 'lies outside the game' "$err" || fail "the refused save root is not reported"
  local values; values=$(cat "$home"/config/zolvak/registry/*/Software/HOSTILE/GAME/@values 2>/dev/null || true)
  echo "$values" | grep -q '^GameValue	kept$' || fail "the game's own registry value was not written"
  ! echo "$values" | grep -qi '^\(Editor\|WatchList\)	' || fail "the script wrote the program's own values"
  echo "  ok"
  rm -rf "$home" "$game"
}

run_hostile headless env -u DISPLAY -u WAYLAND_DISPLAY
if command -v xvfb-run >/dev/null; then
  run_hostile sdl xvfb-run -a -s "-screen 0 1024x768x24"
fi
