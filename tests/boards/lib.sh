# Helpers for the board proofs: a caller on telnet in an 80x25 tmux pane, read as a person sees it.
# Sourced by run.sh, which sets BOARDS (this folder), WORK (the proof's temporary folder) and
# PREFIX (where qcar is installed).

calls=0
SOCKET="qcar-boards-$$-$calls"
PANE=caller
# A board takes its time: a screen may take up to this many seconds to come.
WAIT_SECONDS=${WAIT_SECONDS:-20}
# The board's server, started in the background by the board's start_board.
BOARD_PID=
source "$BOARDS/../tmux_pane.sh"

# The subject and first line of the message each proof posts.
SUBJECT="Proof of the tag"
FIRST_LINE="Hello all, a message to prove the tag."

# A free TCP port on 127.0.0.1.
free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits until something listens on 127.0.0.1:PORT (up to 30 seconds).
wait_listening() {
  for _ in $(seq 600); do
    python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1).close()' "$1" \
      2>/dev/null && return 0
    sleep 0.05
  done
  fail "nothing listens on 127.0.0.1:$1"
  return 1
}

# Dials 127.0.0.1:PORT from a new pane, on a CP437 terminal or, with utf8, a UTF-8 one. Every
# byte the board sends in this call is appended to $WORK/callN.raw; the screen after each step
# the board script shows is kept in $WORK/screens.
call() {  # port, [cp437|utf8]
  # A new server for every call: a server that is still shutting down refuses a new session.
  tmux -L "$SOCKET" kill-server 2>/dev/null || true
  calls=$((calls + 1))
  SOCKET="qcar-boards-$$-$calls"
  RAW="$WORK/call$calls.raw"
  : >"$RAW"
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 -s "$PANE" \
    "python3 '$BOARDS/telnet.py' 127.0.0.1 '$1' '$RAW' ${2:-cp437}; sleep 600"
  tmux -L "$SOCKET" set-option -g status off >/dev/null
}

hang_up() { tmux -L "$SOCKET" kill-server 2>/dev/null || true; }

stop_board() {
  [ -n "$BOARD_PID" ] && kill "$BOARD_PID" 2>/dev/null
  return 0
}

# The text of a stored message, from the board's message data file: from the last place that
# holds FIRST-LINE up to the byte numbered END (0 for NUL, 26 for Ctrl-Z), which is kept when
# KEEP-END is "keep". A fresh board stores its few messages whole, one after the other.
stored_text() {  # data file, first line, end byte, keep-end
  python3 - "$@" <<'PY'
import sys
path, first, end_byte, keep = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
data = open(path, "rb").read()
at = data.rfind(first.encode("cp437"))
if at < 0:
    sys.exit(1)
end = data.find(bytes([end_byte]), at)
if end < 0:
    end = len(data)
elif keep == ["keep"]:
    end += 1
sys.stdout.buffer.write(data[at:end])
PY
}

# Types TEXT and presses Enter.
type_line() {
  keys -l -- "$1"
  keys Enter
}
# Types TEXT without Enter.
type_text() { keys -l -- "$1"; }

# Waits until everything the board sent in this call holds TEXT (bytes, as sent).
wait_for_sent() {
  local text=$1 tries
  tries=$((WAIT_SECONDS * 20))
  for _ in $(seq "$tries"); do
    grep -qaF -- "$text" "$RAW" && return 0
    sleep 0.05
  done
  fail "the board never sent: $text"
  return 1
}

# Keeps the screen as it is now under a title, in $WORK/screens.
keep_screen() {
  { echo "=== $1"; screen; } >>"$WORK/screens"
}

# Checks that FILE's bytes end with the bytes EXPECTED.
expect_tail() {  # what, file, expected
  local size
  size=$(printf '%s' "$3" | wc -c)
  if ! cmp -s <(tail -c "$size" "$2") <(printf '%s' "$3"); then
    fail "$1: the end differs; expected"
    printf '%s' "$3" | od -c >&2
    echo "got" >&2
    tail -c "$((size + 40))" "$2" | od -c >&2
  fi
}

# The tagline file of the proofs: thirty CR LF lines, the third greeting the caller by name, in
# a folder of its own as the guides ask.
make_taglines() {
  local i
  mkdir -p "$(dirname "$1")"
  for i in $(seq 30); do
    if [ "$i" -eq 3 ]; then
      printf 'Thanks for reading, @FN@!\r\n'
    else
      printf 'Tagline number %d of the proof file.\r\n' "$i"
    fi
  done >"$1"
}

# BLOCK := qcar's tag block for TAGLINE with the qcar.cfg of the guides (no header lines but the
# blank third one, the prefix "... ", no origin).
make_block() { printf -v BLOCK ' \r \r\n... %s\r\n--- QCAR v1.6 [R]\r\n\r\n' "$1"; }

# The last row of the screen that is not blank; last_rows N: the last N of them on one line.
last_row() { screen | grep -v '^ *$' | tail -n 1; }
last_rows() { screen | grep -v '^ *$' | tail -n "$1" | tr '\n' ' ' | sed 's/ *$//'; }

# Waits (up to 5 seconds) until the screen differs from BEFORE: the board has answered a key.
wait_change() {
  for _ in $(seq 100); do
    [ "$(screen)" != "$1" ] && return 0
    sleep 0.05
  done
}

# Whether the installed qcar knows the caller's name (--caller).
knows_callers() { "$PREFIX/bin/qcar" --caller=x --version >/dev/null 2>&1; }

# In the lister on the screen: "T", then the number of the line to take. The line greeting the
# caller when qcar knows callers (CALLER_FIRST is the first name the board has for the caller),
# else the second. CHOSEN is left holding the tagline as the message must show it.
pick_by_number() {
  local number=2
  CHOSEN="Tagline number 2 of the proof file."
  if knows_callers; then
    number=3
    CHOSEN="Thanks for reading, $CALLER_FIRST!"
  fi
  keys T
  wait_for "Enter Tagline # now:"
  type_line "$number"
}

# In the guides' line editor: a message of two lines, saved with /S; then, in qcar's lister,
# a line taken by number. BOARD names the lister's screen where it is kept.
write_and_pick() {  # board
  wait_for "Line editor."
  type_line "$FIRST_LINE"
  type_line "It has two lines."
  type_line "/S"
  wait_for "Tagline Lister Mode"
  keep_screen "$1: the lister"
  pick_by_number
}

finish() {
  hang_up
  if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s); screens in $WORK/screens" >&2
    exit 1
  fi
  echo "ok"
}
