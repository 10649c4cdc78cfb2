#!/usr/bin/env bash
# Checks the report the demo writes through its text-file commands (argument: the folder it
# was written to).
set -euo pipefail
report="$1/demo_report.txt"
[ -s "$report" ] || { echo "  no report at $report"; exit 1; }
grep -q '^greeting: Hello from the demo' "$report" || { echo "  report lacks the greeting:"; cat "$report"; exit 1; }
runs=$(sed -n 's/^runs \([0-9]*\)$/\1/p' "$report")
ticks=$(sed -n 's/^ticks \([0-9]*\)$/\1/p' "$report")
[ "${runs:-0}" -ge 2 ] && [ "${ticks:-0}" -ge 5 ] || { echo "  unexpected report:"; cat "$report"; exit 1; }
echo "  report: runs $runs, ticks $ticks"
