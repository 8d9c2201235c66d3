# Helpers shared by the end-to-end tests and the board proofs: a tmux pane read as a person sees
# it, and failures counted instead of ending the script. The script that sources this sets
# SOCKET (its tmux server) and PANE (the session that holds the pane).

failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

expect_eq() {  # what, got, expected
  [ "$2" == "$3" ] || fail "$1: got [$2], expected [$3]"
}

# The pane as text, one line per row.
screen() { tmux -L "$SOCKET" capture-pane -p -t "$PANE"; }
keys() { tmux -L "$SOCKET" send-keys -t "$PANE" "$@"; }

# Waits until what the command READ prints holds TEXT (up to ${WAIT_SECONDS:-10} seconds); WHAT
# names it in the failure, which shows what it printed last.
wait_shown() {  # read, text, what
  local tries=$((${WAIT_SECONDS:-10} * 20))
  for _ in $(seq "$tries"); do
    "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  fail "$3 never showed: $2"
  "$1" >&2
  return 1
}

# Waits until the pane shows TEXT.
wait_for() { wait_shown screen "$1" "the screen"; }
