#!/usr/bin/env bash
# Checks what the demo's movie and screen capture left behind (arguments: the game folder the
# demo ran in, the build folder, and a screenshot taken while the movie plays, by default the
# game folder's shot.png): the screenshot shows a frame
# of the clip in the movie window at (440, 20), 160 x 120, and the capture (F5 during the run)
# is a 640 x 480 24-bit BMP of the right size.
set -euo pipefail
work=$1
build=$2
shot=${3:-$work/shot.png}
frame=$("$build/tools/democlip/democlip" --frame-at "$shot" 440 20 160 120)
if [ "$frame" -lt 0 ]; then echo "  the screenshot shows no frame of the movie"; exit 1; fi
echo "  movie: frame $frame of the clip on the screen"

shopt -s nullglob
caps=("$work"/Capture_*.bmp "$work"/savedata/Capture_*.bmp)
if [ ${#caps[@]} -ne 1 ]; then echo "  expected one capture file, found ${#caps[@]}"; exit 1; fi
cap=${caps[0]}
size=$(stat -c %s "$cap")
# 54 header bytes, 480 rows of 1,920 bytes, two zero bytes.
if [ "$size" -ne 921656 ]; then echo "  capture size $size, not 921656"; exit 1; fi
header=$(od -A n -t u1 -N 30 "$cap" | tr -s ' \n' ' ')
expected=" 66 77 56 16 14 0 0 0 0 0 54 0 0 0 40 0 0 0 128 2 0 0 224 1 0 0 1 0 24 0 "
if [ "$header" != "$expected" ]; then echo "  capture header:$header"; exit 1; fi
echo "  capture: $(basename "$cap"), 640 x 480, $size bytes"
