#!/usr/bin/env bash
# run.sh BOARD SOURCE-TREE [QCAR-BUILD]
# Proves qcar inside a real BBS: BOARD is magicka, wwiv or synchronet, SOURCE-TREE that board's
# source tree, already built and patched to listen on 127.0.0.1 only (see README.md here).
# QCAR-BUILD is qcar's CMake build folder (default: build/ at the top of this repository); qcar
# is installed from it into a temporary prefix, as a sysop would install it.
#
# The board is set up in a new temporary folder with a sysop and a second user, qcar is wired in
# as contrib/README.md says for that board, and a caller on telnet posts a message through the
# lister and reads it back as the second user. Exit status: 0 when every check held, 1 when one
# failed, 77 when no source tree was given, 64 for a wrong command line.
# KEEP=1 keeps the temporary folder (screens, raw telnet logs, the board's files) afterwards.
#
# Each board's file (BOARD.sh) defines check_tree, set_up, start_board and prove, run in that
# order, and may define its own stop_board.
set -euo pipefail
BOARDS=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: run.sh magicka|wwiv|synchronet SOURCE-TREE [QCAR-BUILD]" >&2
  exit 64
}

board=${1:-}
if [ $# -lt 2 ] || [ -z "${2:-}" ]; then
  echo "skipped: no source tree"
  exit 77
fi
case $board in
  magicka | wwiv | synchronet) ;;
  *) usage ;;
esac
TREE=$(realpath "$2")
[ -d "$TREE" ] || { echo "run.sh: $2: no such folder" >&2; exit 64; }
BUILD=$(realpath "${3:-$BOARDS/../../build}")
[ -x "$BUILD/qcar" ] || { echo "run.sh: $BUILD holds no built qcar" >&2; exit 64; }
for tool in tmux python3 cmake; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is needed" >&2; exit 64; }
done

WORK=$(mktemp -d /tmp/qcar-boards-XXXXXX)
# tmux leaves its socket behind when its server ends: in the proof's folder it goes with it.
export TMUX_TMPDIR=$WORK
PREFIX=$WORK/qcar
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log"
export PATH="$PREFIX/bin:$PATH"

source "$BOARDS/lib.sh"
source "$BOARDS/$board.sh"

stop_all() {
  hang_up
  stop_board || true
  if [ "${KEEP:-0}" = 1 ] || [ "$failures" -gt 0 ]; then
    echo "kept: $WORK" >&2
  else
    rm -rf "$WORK"
  fi
}
trap stop_all EXIT

check_tree
set_up
start_board
prove
finish
