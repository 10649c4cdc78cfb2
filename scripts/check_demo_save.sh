#!/usr/bin/env bash
# Checks the save demo (arguments: the folder its report was written to, the game folder):
# the run that saved and the two runs loaded from the slot and the quick save describe the
# same frame, and the save files are there.
set -euo pipefail
report="$1/demo_save.txt"
game="$2"
[ -s "$report" ] || { echo "  no save report at $report"; exit 1; }
lines=$(wc -l <"$report")
[ "$lines" -eq 3 ] || { echo "  the save report has $lines lines:"; cat "$report"; exit 1; }
first=$(sed -n 1p "$report")
case "$first" in
  "frame: step "*" ticks "*" title demo save point") ;;
  *) echo "  unexpected save report:"; cat "$report"; exit 1 ;;
esac
if [ "$(sort -u "$report" | wc -l)" -ne 1 ]; then
  echo "  the loaded runs show another frame than the saved one:"; cat "$report"; exit 1
fi
[ -s "$game/savedata/zolvak_0001.sav" ] || { echo "  no slot save"; exit 1; }
[ -s "$game/savedata/zolvak_quick1.sav" ] || { echo "  no quick save"; exit 1; }
echo "  save: $first, the same after the slot and the quick load"
