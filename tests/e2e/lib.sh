# Helpers for the end-to-end tests: qcar in a real terminal (tmux), read as a person sees it.
# Each test script sources this file and is run as: bash TEST.sh PATH-TO-QCAR

set -euo pipefail
QCAR=$(realpath "$1")
E2E_DIR=$(mktemp -d /tmp/qcar-e2e-XXXXXX)
SOCKET="qcar-e2e-$$-0"
PANE=e2e
runs=0
export LANG=C.UTF-8 LC_ALL=C.UTF-8
# tmux leaves its socket behind when its server ends, whatever ends it: in the test's own folder
# the sockets go with the folder, instead of piling up in /tmp/tmux-UID.
export TMUX_TMPDIR=$E2E_DIR
source "$(dirname "${BASH_SOURCE[0]}")/../tmux_pane.sh"

cleanup() {
  tmux -L "$SOCKET" kill-server 2>/dev/null || true
  # A test that stopped half-way may leave its own mounts in the folder, innermost last.
  if [ -n "${QCAR_OWN_MOUNTS:-}" ]; then
    awk -v top="$E2E_DIR/" 'index($2, top) == 1 { print $2 }' /proc/self/mounts | sort -r |
      while read -r mounted; do umount "$mounted" 2>/dev/null || true; done
  fi
  # Folders a test made read-only are opened again first, so that nothing is left behind.
  chmod -R u+rwX "$E2E_DIR" 2>/dev/null || true
  rm -rf "$E2E_DIR"
}
trap cleanup EXIT
# A test ended by a signal (ctest's timeout, Ctrl-C) cleans up too.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# Ends the test as skipped, saying why: ctest counts status 77 as a skip, not a pass.
skip() {
  echo "skipped: $*"
  exit 77
}

# Installs the build that QCAR is in with `cmake --install`, as a sysop does, into prefix
# ($E2E_DIR/prefix); skips the test when QCAR is in no CMake build folder.
install_qcar() {
  local build
  build=$(dirname "$QCAR")
  [ -f "$build/cmake_install.cmake" ] || skip "$QCAR is not in a CMake build folder"
  prefix=$E2E_DIR/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
}

# Runs a locker in the background: a command that prints "held" once it holds its lock and
# keeps it until its standard input ends. Returns when the locker has said so.
hold_lock() {
  coproc LOCKER { "$@"; }
  local line=""
  read -r line <&"${LOCKER[0]}" || true
  [ "$line" = held ] || fail "the locker never said it held its lock: $*"
}
# Ends the locker's input and waits for it to let go.
release_lock() {
  local pid=$LOCKER_PID
  eval "exec ${LOCKER[1]}>&-"
  wait "$pid" 2>/dev/null || true
}

# Mounts of a test's own: runs the rest of the script in a mount namespace of its own (its mounts
# go away with it), inside a user namespace when not root; where neither can be, skips the test.
own_mounts() {
  if [ -z "${QCAR_OWN_MOUNTS:-}" ]; then
    # Root mounts in a mount namespace of its own; anyone else in a user namespace too, where
    # they are root over their own mounts and nothing else. In a chroot the root is no mount
    # point, so every mount cannot be made private there (nor may a user namespace be made):
    # the mounts keep their propagation, the one holding the test's folder is made a slave if
    # it can be, and the test's own mounts are taken down at its end as always.
    local as=(-m) propagation=private
    [ "$(id -u)" = 0 ] || as=(-r -m)
    unshare "${as[@]}" --propagation private true 2>/dev/null || propagation=unchanged
    unshare "${as[@]}" --propagation "$propagation" true 2>/dev/null ||
      skip "no mount namespace of our own (unshare ${as[*]})"
    cleanup
    trap - EXIT
    QCAR_OWN_MOUNTS=$propagation exec unshare "${as[@]}" --propagation "$propagation" \
      bash "$0" "$QCAR"
  elif [ "$QCAR_OWN_MOUNTS" = unchanged ]; then
    mount --make-rslave "$(findmnt -n -o TARGET -T "$E2E_DIR" 2>/dev/null || echo /)" \
      2>/dev/null || true
  fi
}

# Starts qcar with these arguments in an 80x25 tmux pane, in folder $E2E_DIR/work (or $RUN_DIR
# when set). The pane records the terminal modes before and after, qcar's exit status, and
# every byte qcar sent, in $E2E_DIR/work. QCAR_WRAPPER, when set, is a command qcar runs under.
start_qcar() {
  local work="$E2E_DIR/work"
  mkdir -p "$work"
  rm -f "$work/.go" "$work/.status" "$work/.before" "$work/.after" "$E2E_DIR/raw"
  local args=""
  for a in "$@"; do args+=" '$a'"; done
  cat >"$E2E_DIR/pane.sh" <<SH
cd '$work'
while [ ! -f .go ]; do sleep 0.05; done
stty -g > .before
cd '${RUN_DIR:-$work}'
${PANE_SETUP:-}
${QCAR_WRAPPER:+$QCAR_WRAPPER }'$QCAR'$args
echo \$? > '$work/.status.tmp'
cd '$work'
stty -g > .after
mv .status.tmp .status
sleep 600
SH
  # A new server for every run: a server that is still shutting down refuses a new session.
  tmux -L "$SOCKET" kill-server 2>/dev/null || true
  runs=$((runs + 1))
  SOCKET="qcar-e2e-$$-$runs"
  # exec: the pane's own process is the script's bash whatever the user's shell, so that qcar
  # is its child (qcar_pid) and a signal typed in the pane finds no other shell to end.
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y "${PANE_ROWS:-25}" -s "$PANE" "exec bash '$E2E_DIR/pane.sh'"
  tmux -L "$SOCKET" set-option -g status off >/dev/null
  tmux -L "$SOCKET" pipe-pane -t "$PANE" -o "cat >> '$E2E_DIR/raw'"
  touch "$work/.go"
}

# Row N (1-based) of the pane.
screen_row() { screen | sed -n "${1}p"; }
# The pane with its colours as escape sequences.
# -N: the blanks that end a row too, which may stand on another background.
screen_colours() { tmux -L "$SOCKET" capture-pane -p -e -N -t "$PANE"; }
# The cursor as "row column", 1-based.
cursor() { tmux -L "$SOCKET" display-message -p -t "$PANE" '#{cursor_y} #{cursor_x}' | awk '{print $1+1, $2+1}'; }

# Waits until qcar has ended and gives its exit status.
wait_end() {
  for _ in $(seq 200); do
    [ -f "$E2E_DIR/work/.status" ] && { cat "$E2E_DIR/work/.status"; return 0; }
    sleep 0.05
  done
  echo "none"
}

# Checks that the pane shows the error report of this code.
report_shows() {  # code, what
  screen | grep -qF "Error Occured: Error number $1." && return 0
  fail "$2: no report for error $1"
  screen >&2
}

modes_unchanged() {
  cmp -s "$E2E_DIR/work/.before" "$E2E_DIR/work/.after" || fail "terminal modes changed by the run"
}

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "ok"
}

# The pid of the qcar running in this test's pane (other tests may run their own at once).
qcar_pid() {
  local shell
  shell=$(tmux -L "$SOCKET" display-message -p -t "$PANE" '#{pane_pid}')
  pgrep -P "$shell" -x "$(basename "$QCAR")" || true
}

# CPU ticks (user + system) a process has used.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
