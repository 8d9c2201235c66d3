# WWIV: the proof of the WWIV guide in contrib/README.md. Sourced by run.sh.
# TREE is WWIV's source tree (install/ holds the data files a new board starts from); its build
# folder (bbs/bbs, wwivd/wwivd, wwivconfig/wwivconfig) is WWIV_BUILD, by default TREE/build or
# the folder build beside TREE.

BBS=$WORK/wwiv
CONSOLE="qcar-boards-$$-console"

stop_board() {
  tmux -L "$CONSOLE" kill-server 2>/dev/null || true
  [ -n "$BOARD_PID" ] && kill "$BOARD_PID" 2>/dev/null
  return 0
}

check_tree() {
  local build
  for build in "${WWIV_BUILD:-}" "$TREE/build" "$TREE/../build"; do
    [ -n "$build" ] && [ -x "$build/bbs/bbs" ] && break
  done
  if [ ! -x "$build/bbs/bbs" ] || [ ! -x "$build/wwivd/wwivd" ] ||
    [ ! -x "$build/wwivconfig/wwivconfig" ]; then
    echo "run.sh: no WWIV build found (set WWIV_BUILD to the folder holding bbs/bbs)" >&2
    exit 64
  fi
  WWIV_BUILD=$(realpath "$build")
  [ -d "$TREE/install/data" ] || { echo "run.sh: $TREE is no WWIV source tree" >&2; exit 64; }
  if grep -q 'INADDR_ANY;' "$TREE/core/net.cpp" "$TREE/bbs/exec_socket.cpp"; then
    echo "run.sh: $TREE still listens on every interface; bind it to 127.0.0.1" >&2
    exit 64
  fi
}

# wwivconfig, the sysop's console program, in a pane of its own.
console() { tmux -L "$CONSOLE" capture-pane -p -t console; }
console_keys() { tmux -L "$CONSOLE" send-keys -t console "$@"; }
console_line() { console_keys -l -- "$1"; console_keys Enter; }
console_wait() { wait_shown console "$1" wwivconfig; }

# The board as WWIV's own installer lays it out, initialised by wwivconfig; then, in
# wwivconfig, the sysop account and the guide's external editor.
set_up() {
  mkdir -p "$BBS/gfiles" "$BBS/data" "$BBS/menus" "$BBS/scripts"
  cp -r "$TREE/install/inifiles/." "$BBS/"
  cp -r "$TREE/install/gfiles/." "$BBS/gfiles/"
  cp -r "$TREE/install/data/." "$BBS/data/"
  cp -r "$TREE/install/menus/." "$BBS/menus/"
  cp -r "$TREE/install/scripts/." "$BBS/scripts/"
  cp "$WWIV_BUILD/bbs/bbs" "$WWIV_BUILD/wwivd/wwivd" "$WWIV_BUILD/wwivconfig/wwivconfig" "$BBS/"
  (cd "$BBS" && ./wwivconfig --initialize) >"$WORK/wwivconfig.log" 2>&1 ||
    fail "wwivconfig --initialize failed"

  # Telnet alone, on a free port: no SSH, HTTP or BinkP, no events, no DNS block lists.
  PORT=$(free_port)
  python3 - "$BBS/data/wwivd.json" "$PORT" <<'PY'
import json, sys
path, port = sys.argv[1], int(sys.argv[2])
config = json.load(open(path))
d = config["wwivd"]
d.update(telnet_port=port, ssh_port=-1, http_port=-1, binkp_port=-1,
         do_beginday_event=False, do_network_callouts=False)
d["blocking"].update(use_dns_rbl=False, use_dns_cc=False, auto_blocklist=False)
json.dump(config, open(path, "w"), indent=4)
PY

  # The guide: qcar.cfg in a folder WWIV never empties, the BBS folder, named with --config
  # from the node's temp folder (e/N/temp), where the editor runs; the tagline file by its full
  # path. The programs are on PATH, so that the command fits the 66 characters of wwivconfig's
  # field.
  mkdir -p "$WORK/bin"
  cp "$BOARDS/line-editor" "$WORK/bin/line-editor"
  TAGLINES=$BBS/taglines/TAGLINES
  make_taglines "$TAGLINES"
  printf 'NO\r\nNO\r\n \r\n... \r\n%s\r\n' "$TAGLINES" >"$BBS/qcar.cfg"
  EDITOR_CMD="qcar-editor %1 --config=../../../qcar.cfg /MENU -- line-editor %1"
  [ "${#EDITOR_CMD}" -le 66 ] || fail "the editor's command line is longer than wwivconfig takes"

  tmux -L "$CONSOLE" -f /dev/null new-session -d -x 80 -y 25 -s console \
    "cd '$BBS' && TERM=xterm ./wwivconfig; sleep 600"
  console_wait "Would you like to create a sysop account now?"
  console_keys y
  console_wait "Sysop Name/Handle:"
  console_line "SAM SYSOP"
  console_line "Sam Sysop"
  console_line "SYSOPPAS"
  console_line "555-555-5555"
  console_keys Escape
  console_wait "External Editor Configuration"
  console_keys E
  console_wait "Select Editor"
  console_keys I
  console_wait "Insert before which"
  console_keys 1 Enter
  console_wait "Use STDIO:"
  console_line "qcar line editor"
  console_keys Enter          # BBS Type: WWIV
  console_keys Space Enter    # Use STDIO: Yes
  console_keys Enter          # Use Temp: Yes
  console_line "$EDITOR_CMD"  # Remote
  console_line "$EDITOR_CMD"  # Local
  console_wait "Local: $EDITOR_CMD"
  console | sed -n '/Name:/,/Local:/p' | sed 's/^[a-z]*x//; s/x[a-z]*$//' >"$WORK/editor-screen"
  console_keys Escape
  console_wait "1. qcar line editor"
  console_keys Escape
  console_wait "Q. Quit"
  console_keys Q
  for _ in $(seq 100); do
    tmux -L "$CONSOLE" list-panes -t console -F '#{pane_current_command}' 2>/dev/null |
      grep -q wwivconfig || break
    sleep 0.1
  done
  tmux -L "$CONSOLE" kill-server 2>/dev/null || true
}

start_board() {
  (cd "$BBS" && PATH="$PREFIX/bin:$WORK/bin:$PATH" exec ./wwivd) >"$WORK/wwivd.out" 2>&1 &
  BOARD_PID=$!
  wait_listening "$PORT"
}

# Answers what WWIV asks until its main prompt shows: pauses, the first call's questions, the
# new-message scan, the mail.
# Each pattern matches a prompt only while nothing is typed after it.
to_main_prompt() {
  local row before
  for _ in $(seq 100); do
    row=$(last_rows 2)
    before=$(screen)
    case $row in
      *"[General]:") return 0 ;;
      *"Scan All Message Areas For New Messages?" | *"Read your mail now?") keys n ;;
      *"Enter your zipcode as #####-#### :") type_line 12345 ;;
      *"Enter your city (i.e San Francisco).") type_line Loopback ;;
      *"Enter your state (i.e. CA). :") type_line CA ;;
      *"More? [Y/n/c]" | *'Hit Enter for "USA" :') keys Enter ;;
      *) sleep 0.2; continue ;;
    esac
    wait_change "$before"
  done
  fail "WWIV's main prompt never showed"
  screen >&2
}

# WWIV's new user registration, as a caller answers it.
register_reader() {
  wait_for "NN:"
  type_line NEW
  local row before
  for _ in $(seq 120); do
    row=$(last_row)
    before=$(screen)
    case $row in
      "Number Name/Handle"* | *"Last few callers"*) break ;;
      *"Create a new user account on"*"?") keys y ;;
      *"How wide is your screen : 80" | *"How tall is your screen : 25") keys Enter ;;
      *"Name (alias or real)    :") type_line "Rita Reader" ;;
      *"Real Name               :") type_line "Rita Reader" ;;
      *"Birth Date (MM/DD/YYYY) :") type_text 01011970; keys Enter ;;
      *"Voice Phone             :" | *"Data Phone              :") type_line 555-555-1234 ;;
      *"Callsign                :" | *"Country                 :") keys Enter ;;
      *"Sex (Gender)            :") keys F ;;
      *"ZIP or Postal Code      :") type_line 12345 ;;
      *"Street Address          :") type_line "1 Loop Road" ;;
      *"City                    :") type_line Loopback ;;
      *"State                   :") type_line CA ;;
      *"Internet Mail Address   :") type_line rita@example.invalid ;;
      ":") type_line 1 ;;   # the computer type
      *"Item to change or [Q] to Quit :") keys Q ;;
      *"Do you want a different password (Y/N)?") keys Y ;;
      *"Please enter a new password, 3-8 chars." | "PW:") type_line READPASS ;;
      *"----=----]") type_line "Hello sysop."; type_line "/S" ;;
      *"Anonymous?" | *"Copy this mail to others?" | *"Attach a file to this message?") keys N ;;
      *"More? [Y/n/c]") keys Enter ;;
      *) sleep 0.2; continue ;;
    esac
    wait_change "$before"
  done
  to_main_prompt
}

prove() {
  # The sysop picks the editor in the defaults and posts through the lister.
  call "$PORT"
  CALLER_FIRST=Sam
  wait_for "NN:"
  type_line "SAM SYSOP"
  wait_for "PW:"
  type_line SYSOPPAS
  wait_for "SY:"
  type_line SYSOP
  to_main_prompt
  keys D
  wait_for "Message editor"
  keys 9
  wait_for "Which editor"
  local choice
  choice=$(screen | sed -n 's/^\([0-9]*\)) qcar line editor.*$/\1/p')
  local before
  before=$(screen)
  type_line "$choice"
  wait_change "$before"
  wait_for "Defaults:"
  keys Q
  to_main_prompt
  # A qcar.cfg left in the node's temp folder from an earlier call is gone by now: WWIV empties
  # that folder at the start of every call.
  keys P
  wait_for "Title:"
  type_line "$SUBJECT"
  write_and_pick WWIV
  wait_for "Anonymous?"
  keep_screen "WWIV: after qcar"
  keys N
  to_main_prompt
  hang_up
  # The temp folder the editor ran in is emptied once the caller has gone; qcar.cfg is kept.
  for _ in $(seq 100); do
    [ -z "$(ls -A "$BBS/e/1/temp" 2>/dev/null)" ] && break
    sleep 0.1
  done
  [ -z "$(ls -A "$BBS/e/1/temp" 2>/dev/null)" ] || fail "WWIV left its temp folder as it was"
  [ -s "$BBS/qcar.cfg" ] || fail "qcar.cfg in the BBS folder is gone"

  # The second user reads it.
  call "$PORT"
  register_reader
  keys S
  wait_for "Start listing at"
  type_line 1
  wait_for "$SUBJECT"
  keys Enter
  wait_for "Subj: $SUBJECT"
  keep_screen "WWIV: the reader's screen"
  screen | grep -qF -- "... $CHOSEN" || fail "the reader does not see the tagline"
  screen | grep -qF -- "--- QCAR v1.6 [R]" || fail "the reader does not see qcar's tearline"
  hang_up

  # WWIV adds no line of its own: the stored text ends with qcar's block, then its Ctrl-Z.
  # WWIV keeps a message as its sender line, its date line, a control line and the text,
  # closed by Ctrl-Z, in the sub's .dat file.
  stored_text "$BBS/msgs/GENERAL.dat" "$FIRST_LINE" 26 keep \
    >"$WORK/stored" ||
    fail "no message stored in General"
  make_block "$CHOSEN"
  expect_tail "the stored message" "$WORK/stored" "It has two lines."$'\r\n'"$BLOCK"$'\x1a'
}
