#!/usr/bin/env bash
# Checks the status lines the demo's sound object writes (argument: the folder they were written
# to): the looping music had played through and was stopped by its fade-out, the effect played
# and ended, the voice line played and ended.
set -euo pipefail
status="$1/demo_sound.txt"
[ -s "$status" ] || { echo "  no sound status at $status"; exit 1; }
want=$'music -1 0\neffect 1 0\nvoice 1 0'
got=$(tr -d '\r' < "$status")
[ "$got" = "$want" ] || { echo "  unexpected sound status:"; cat "$status"; exit 1; }
echo "  sound: music looped and faded out, effect and voice played to their ends"
