#!/usr/bin/env bash
# The bytes qcar sends for each screen, in both terminal profiles, beside a plain writer's.
#   bench/screen_bytes.sh [TAGLINE-FILE [SEARCH-TEXT]]
# Without a file: the 45 numbered taglines of the tests, then the real collection of about
# 1,000 lines when it is beside the project. A byte count, not a timing: no tools needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" --target qcar_screen_bytes -j"$(nproc)" >/dev/null
measure="$root/build/qcar_screen_bytes"
if [ $# -gt 0 ]; then
  "$measure" "$@"
  exit
fi
echo "45 numbered taglines (\"Tagline number 1\" to 45), search text \"number 33\":"
echo
"$measure"
collection="$root/../shared/data/taglines/1317tags.txt"
if [ -f "$collection" ]; then
  echo
  echo "A real collection of about 1,000 lines, search text \"computer\":"
  echo
  "$measure" "$collection" computer
fi
