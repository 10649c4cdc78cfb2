#!/usr/bin/env bash
# The engine folders reach the operating system only through src/platform/. This check
# rejects direct calls of the usual process, environment, directory and time services there.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='(^|[^A-Za-z0-9_:.>])(std::)?(exit|_exit|abort|getenv|setenv|opendir|readdir|system|popen|fork|execv|execvp|execl|time|clock_gettime|gettimeofday|chdir|usleep|sleep|rand|srand)[[:space:]]*\('
hits=$(grep -rnE "$pattern" src/base src/script src/shell src/graphics src/text src/sound src/mahjong \
        --include='*.cpp' --include='*.h' 2>/dev/null | grep -vE '^\S+:[0-9]+:\s*//' || true)
if [ -n "$hits" ]; then
  echo "Direct operating-system calls in engine code (use src/platform/ instead):"
  echo "$hits"
  exit 1
fi
