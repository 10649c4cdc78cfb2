#!/usr/bin/env bash
# The debugger link on the demo: the debugger client (zdebug) starts the demo headless with
# "/DEBUG:<name>", sets a breakpoint in debugger.zasm, stops at the first line and at the
# breakpoint, steps into and over the call, reads a variable of each kind and lets the demo
# play to its end (argument: the build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/fresh_user.sh
build=${1:-build}
home=$(mktemp -d)
work=$(mktemp -d)
cp -r "$build/demo/game/." "$work/"
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
name="ci-$$"
rc=0
as_fresh_user "$home" env XDG_RUNTIME_DIR="$home/runtime" \
  timeout 120 env -u DISPLAY -u WAYLAND_DISPLAY "$PWD/$build/tools/zdebug/zdebug" "$name" \
  break:DEBUGGER.ZVO:11 go stop resume stop var:@dbg_answer var:@dbg_name in stop over stop step stop \
  var:@dbg_count var:@dbg_ratio var:@nothing unbreak:DEBUGGER.ZVO:11 resume detach \
  -- "$PWD/$build/zolvak" --frames 60 "$work" "/DEBUG:$name" \
  >"$work/debugger.log" 2>"$work/stderr.log" || rc=$?
expected="attached
break DEBUGGER.ZVO 11 -> 0
stop DEBUGGER.ZVO 10
stop DEBUGGER.ZVO 11
var @dbg_answer 0 42
var @dbg_name 2 \"zolvak\"
stop DEBUGGER.ZVO 20
stop DEBUGGER.ZVO 21
stop DEBUGGER.ZVO 12
var @dbg_count 0 1
var @dbg_ratio 1 2.5
var @nothing missing
unbreak DEBUGGER.ZVO 11 -> 0
exit 0"
got=$(cat "$work/debugger.log")
if [ "$rc" != "0" ] || [ "$got" != "$expected" ]; then
  echo "demo (debugger): the session went wrong (exit $rc)"
  diff <(echo "$expected") <(echo "$got") || true
  cat "$work/stderr.log"
  exit 1
fi
echo "demo (debugger): breakpoint, steps and variables over the debugger link"

# No debugger ever attaches and nobody can answer the wait question (a fixed number of frames):
# it is answered No and the run ends with exit code 1, headless and in a window.
for how in headless sdl; do
  launcher=(env -u DISPLAY -u WAYLAND_DISPLAY)
  if [ "$how" = sdl ]; then
    command -v xvfb-run >/dev/null || continue
    launcher=(xvfb-run -a -s "-screen 0 1280x1024x24")
  fi
  rc=0
  as_fresh_user "$home" env XDG_RUNTIME_DIR="$home/runtime" \
    timeout 60 "${launcher[@]}" "$PWD/$build/zolvak" --frames 60 "$work" "/DEBUG:nobody-$$" \
    >"$work/nobody.log" 2>"$work/nobody-stderr.log" || rc=$?
  if [ "$rc" != "1" ] || ! grep -q -- '-> 7$' "$work/nobody-stderr.log"; then
    echo "demo (debugger, $how): a debugger that never attaches gave exit $rc"
    cat "$work/nobody-stderr.log"
    exit 1
  fi
done
echo "demo (debugger): with no debugger and nobody to answer the run ends with exit code 1"
rm -rf "$home" "$work"
