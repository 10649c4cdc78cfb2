#!/usr/bin/env bash
# A termination signal while a dialog is open: the demo in a window on the machine clock waits
# in its first save dialog (open well within the 7 s waited); SIGTERM must end the dialog and
# the program in order (exit code 0, the crash flag cleared) within two seconds. Argument: the
# build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fresh_user.sh
build=${1:-build}
command -v xvfb-run >/dev/null || { echo "demo (signal): no xvfb-run, skipped"; exit 0; }
home=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$home" "$work"' EXIT
cp -r "$build/demo/game/." "$work/"
cat >"$home/run.sh" <<'INNER'
"$1" "$2" >/dev/null 2>"$2/stderr.log" &
pid=$!
sleep 7
kill -0 $pid 2>/dev/null || { echo "ended before the signal"; exit 1; }
kill -TERM $pid
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.02; done
if kill -0 $pid 2>/dev/null; then echo "still running 2 s after the signal"; kill -KILL $pid; fi
rc=0
wait $pid || rc=$?
echo "exit code $rc"
INNER
got=$(as_fresh_user "$home" timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash "$home/run.sh" "$PWD/$build/zolvak" "$work" 2>&1 | tail -1)
if [ "$got" != "exit code 0" ]; then
  echo "demo (signal): $got"
  grep -v '^ALSA' "$work/stderr.log" | tail -5
  exit 1
fi
grep -q "^\[dialog\] FILESAVE .* -> 2" "$work/stderr.log" || { echo "demo (signal): no dialog was open"; grep -v "^ALSA" "$work/stderr.log" | tail -5; exit 1; }
flag=$(grep -rh '^AbnormalTerminateFlg' "$home/config/zolvak/registry" | cut -f2)
[ "$flag" = "0" ] || { echo "demo (signal): the crash flag was not cleared ($flag)"; exit 1; }
echo "demo (signal): the open dialog and the program ended in order"
