#!/usr/bin/env bash
# Installs what is needed, builds the program and starts it: in a window when a display is
# there, headless otherwise. Extra arguments go to the program (see ./build/zolvak --help).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j"$(nproc)" zolvak
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/zolvak --headless "$@"
fi
exec ./build/zolvak "$@"
