#!/usr/bin/env bash
# The folders of src/ are layers: each includes only itself and the folders below it, so the
# includes run one way and no folder reaches up. console/ and files/ stand side by side and
# include neither each other; so do terminal/ (on console/) and board/ (on files/): what a BBS
# hands us is read without the real terminal. No folder holds more than 40% of src/'s lines,
# tests included.
set -u
src="$(cd "$(dirname "$0")/../../src" && pwd)"

declare -A rank=([text]=0 [system]=1 [console]=2 [files]=2 [terminal]=3 [board]=3
                 [settings]=4 [selection]=5 [output]=6 [flow]=7)
failed=0

for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [ -z "${rank[$folder]+x}" ]; then
    echo "src/$folder/ is in no layer: give it a rank in $0 and a line in README's layout"
    failed=1
  fi
done

while IFS=: read -r file line text; do
  folder=${file#"$src"/}
  folder=${folder%%/*}
  included=$(sed -E 's/^#include "([^/"]+)\/.*/\1/' <<<"$text")
  [ "$included" = support ] && continue   # the tests' own support, for the unit tests
  [ "$included" = "$folder" ] && continue
  if [ -z "${rank[$included]+x}" ] || [ -z "${rank[$folder]+x}" ] ||
     [ "${rank[$included]}" -ge "${rank[$folder]}" ]; then
    echo "src/${file#"$src"/}:$line: $folder/ includes $included/, which is not below it"
    failed=1
  fi
done < <(grep -rn --include='*.h' --include='*.cpp' -E '^#include "[^"]+/' "$src")

total=$(cat "$src"/*/*.h "$src"/*/*.cpp | wc -l)
for dir in "$src"/*/; do
  lines=$(cat "$dir"*.h "$dir"*.cpp 2>/dev/null | wc -l)
  if [ $((lines * 100)) -gt $((total * 40)) ]; then
    echo "src/$(basename "$dir")/ holds $lines of $total lines, over 40%"
    failed=1
  fi
done

exit "$failed"
