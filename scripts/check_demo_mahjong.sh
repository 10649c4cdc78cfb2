#!/usr/bin/env bash
# Runs the mahjong demo game twice, headless on the virtual clock (so on the same random seed),
# each time with fresh user folders, and checks its report: a complete result of one hand, the
# same both times.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fresh_user.sh
build=${1:-build}
game="$PWD/$build/demo/mahjong_game"
zolvak="$PWD/$build/zolvak"

run_hand() {
  local out=$1
  local home; home=$(mktemp -d)
  local work; work=$(mktemp -d)
  mkdir -p "$home/desktop"
  cp -r "$game/." "$work/"
  as_fresh_user "$home" timeout 120 env -u DISPLAY -u WAYLAND_DISPLAY "$zolvak" --frames 30 "$work" \
    >"$work/stdout.log" 2>"$work/stderr.log" || { echo "  exit code $?"; cat "$work/stderr.log"; return 1; }
  if grep -q '^\[box\]' "$work/stderr.log"; then echo "  message boxes:"; grep '^\[box\]' "$work/stderr.log"; return 1; fi
  local report="$home/desktop/mahjong_report.txt"
  [ -s "$report" ] || { echo "  no report at $report"; return 1; }
  cp "$report" "$out"
  rm -rf "$home" "$work"
}

echo "mahjong demo:"
first=$(mktemp); second=$(mktemp)
trap 'rm -f "$first" "$second"' EXIT
run_hand "$first"
run_hand "$second"
value() { sed -n "s/^$1 \(-\{0,1\}[0-9]*\)\$/\1/p" "$first"; }
head -1 "$first" | grep -q '^mahjong demo: one hand, 4 players$' || { echo "  bad report:"; cat "$first"; exit 1; }
tail -1 "$first" | grep -qx 'end' || { echo "  report not finished:"; cat "$first"; exit 1; }
discards=$(value discards)
left=$(value left)
[ -n "$discards" ] && [ "$discards" -ge 1 ] && [ "$discards" -le 70 ] || { echo "  discards: $discards"; cat "$first"; exit 1; }
[ -n "$left" ] && [ "$left" -ge 0 ] && [ $((discards + left)) -le 70 ] || { echo "  draws left: $left"; cat "$first"; exit 1; }
if grep -q '^winner ' "$first"; then
  winner=$(value winner); score=$(value score)
  [ "$winner" -ge 0 ] && [ "$winner" -le 3 ] && [ "$score" -gt 0 ] || { echo "  bad win:"; cat "$first"; exit 1; }
  echo "  player $winner won, score $score, after $discards discards"
else
  grep -q '^draw dealer-ready [01]$' "$first" || { echo "  neither a win nor a draw:"; cat "$first"; exit 1; }
  [ "$left" -eq 0 ] || { echo "  a draw before the wall ran out:"; cat "$first"; exit 1; }
  echo "  exhaustive draw after $discards discards"
fi
cmp -s "$first" "$second" || { echo "  the two runs differ:"; diff "$first" "$second"; exit 1; }
echo "  ok (the replay gave the same report)"
