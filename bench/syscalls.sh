#!/usr/bin/env bash
# Counts the system calls of one run of each flow with strace -c, and prints a table.
#   bench/syscalls.sh [QCAR]      QCAR: the binary to count (default: build/qcar, built first)
# Needs strace (apt-get install strace). Keys come from a pipe and the screen goes to /dev/null,
# except in the flow on a terminal, which runs under script(1) on a pty of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v strace >/dev/null || { echo "syscalls: needs strace (apt-get install strace)" >&2; exit 1; }
source "$root/bench/lib.sh"
find_qcar "${1:-}"
make_work syscalls

collection="$root/../shared/data/taglines/taglines.mr"

# The calls of one run: the total, then each call's count, most first.
count() {  # name, keys, arguments...
  local name=$1 keys=$2
  shift 2
  printf '%b' "$keys" | strace -f -c -o "$work/$name.txt" "$qcar" --charset=cp437 "$@" >/dev/null 2>&1 || true
  summarise "$name"
}

summarise() {  # name
  local calls total most
  # strace -c: a rule, a line per call (% time, seconds, usecs/call, calls, errors, name), a
  # rule, the total.
  calls=$(awk '/^-+/ { rule++; next } rule == 1 { print $NF, $4 }' "$work/$1.txt")
  total=$(awk '/^-+/ { rule++; next } rule == 2 && $NF == "total" { print $4 }' "$work/$1.txt")
  most=$(sort -k2,2nr -k1,1 <<<"$calls" | head -8 | awk '{ printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2 }')
  echo "| $1 | $total | $most |"
}

# A folder of its own for each flow: qcar.cfg naming the tagline file, nothing else.
folder() {  # name, tagline file
  mkdir -p "$work/$1"
  printf 'NO\r\nNO\r\n \r\n... \r\n%s\r\n' "$2" >"$work/$1/qcar.cfg"
  cd "$work/$1"
}

echo "| flow | calls | the most frequent |"
echo "|---|---|---|"
# A file of plain taglines only, so that no draw is drawn again and every run counts the same.
plain() { for i in $(seq 1000); do printf 'Tagline number %d of the bench.\r\n' "$i"; done; }
(folder random "$work/random/TAGLINES" && plain >TAGLINES && count "random run" "")
(folder menu "$work/menu/TAGLINES" && cp "$root/demo/TAGLINES" TAGLINES &&
  count "/MENU, T 3" 'T3\r' /MENU)
(folder input "$work/input/TAGLINES" && cp "$root/demo/TAGLINES" TAGLINES &&
  count "/INPUT" 'A new quip.\r' /INPUT)
(folder help "$work/help/TAGLINES" && count "help" "" '/?')
(folder empty "$work/empty/TAGLINES" && : >TAGLINES && count "no taglines" "")
if [ -f "$collection" ]; then
  (folder real "$(realpath "$collection")" && count "random run, taglines.mr" "")
fi
if command -v script >/dev/null; then
  (folder pty "$work/pty/TAGLINES" && plain >TAGLINES &&
    script -qec "strace -f -c -o '$work/random run on a pty.txt' '$qcar' --charset=cp437" /dev/null \
      </dev/null >/dev/null 2>&1 || true
   summarise "random run on a pty")
fi
