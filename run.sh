#!/usr/bin/env bash
# Installs what is needed, builds the program and the bundled demo game and starts the demo:
# in a window when a display is there, headless otherwise. Extra arguments are options of the
# program (see ./build/zolvak --help); to run another game: ./build/zolvak GAME-FOLDER.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j"$(nproc)" zolvak demo
# The demo game by default; "./run.sh --frames 300" and the like pass options to the program.
exec ./build/zolvak "$@" "$PWD/build/demo/game"
