# Synchronet: the proof of the Synchronet guide in contrib/README.md. Sourced by run.sh.
# TREE is Synchronet's built source tree (ctrl/, text/, exec/ at its top, the programs built in
# src/sbbs3/).

BBS=$WORK/sbbs
check_tree() {
  local program
  for program in sbbs makeuser; do
    if [ -x "$TREE/exec/$program" ]; then
      eval "$program=\$TREE/exec/\$program"
    else
      set -- "$TREE"/src/sbbs3/*.exe.release/"$program"
      [ -x "$1" ] || { echo "run.sh: $TREE holds no built $program" >&2; exit 64; }
      eval "$program=\$1"
    fi
  done
}

# A value in one section of an ini file, as SCFG and Synchronet read them.
set_ini() {  # file, section, key, value
  python3 - "$@" <<'PY'
import re, sys
path, section, key, value = sys.argv[1:5]
lines = open(path).read().split("\n")
current = None
for i, line in enumerate(lines):
    m = re.match(r"\s*\[([^\]]+)\]", line)
    if m:
        current = m.group(1)
        continue
    m = re.match(r"(\s*)([^;=\s][^=]*?)(\s*=\s*)(.*)$", line)
    if m and current == section and m.group(2) == key:
        lines[i] = m.group(1) + key + m.group(3) + value
        break
else:
    sys.exit("no %s in [%s] of %s" % (key, section, path))
open(path, "w").write("\n".join(lines))
PY
}

# The board's folder: the telnet server alone, on 127.0.0.1, with no host-name lookups and no
# events; two users made with Synchronet's makeuser; qcar wired in as the guide says.
set_up() {
  mkdir -p "$BBS/data/user" "$BBS/data/subs" "$BBS/data/msgs" "$BBS/data/logs" "$BBS/xtrn"
  cp -r "$TREE/ctrl" "$TREE/text" "$BBS/"
  ln -s "$TREE/exec" "$BBS/exec"
  local n
  for n in 1 2 3 4; do
    mkdir -p "$BBS/node$n"
    cp "$TREE/node1/node.ini" "$BBS/node$n/"
  done
  PORT=$(free_port)
  local ini=$BBS/ctrl/sbbs.ini section
  set_ini "$ini" Global Interface 127.0.0.1
  set_ini "$ini" BBS TelnetPort "$PORT"
  set_ini "$ini" BBS RLoginPort 0
  set_ini "$ini" BBS SSHPort 0
  set_ini "$ini" BBS Pet40Port 0
  set_ini "$ini" BBS Pet80Port 0
  set_ini "$ini" BBS Options "XTRN_MINIMIZED | NO_HOST_LOOKUP | NO_EVENTS | NO_QWK_EVENTS"
  for section in Mail FTP Web Services; do
    set_ini "$ini" "$section" AutoStart false
  done
  # No first-run wizard in SCFG.
  sed -i 's/^new_install=true/new_install=false/' "$BBS/ctrl/main.ini"
  SBBSCTRL=$BBS/ctrl "$makeuser" "Sam Sysop" -P sysoppass -R "Sam Sysop" -S 90 -B 01/01/70 \
    -N sam@example.invalid -L Loopback >"$WORK/makeuser.log" 2>&1
  SBBSCTRL=$BBS/ctrl "$makeuser" "Rita Reader" -P readerpass -R "Rita Reader" -S 50 -B 01/01/70 \
    -N rita@example.invalid -L Loopback >>"$WORK/makeuser.log" 2>&1

  # The guide's editor, as SCFG (External Programs, Message Editors) writes it for these
  # fields: Native Executable Yes; I/O Method Standard, no WWIV colour codes, no echo, the
  # character set translated; Use Shell No; Editor Information Files WWIV (EDITOR.INF).
  cp "$BOARDS/line-editor" "$WORK/line-editor"
  EDITOR_CMD="$PREFIX/bin/qcar-editor %f /MENU -- $WORK/line-editor %f"
  [ "${#EDITOR_CMD}" -le 100 ] || fail "the editor's command line is longer than SCFG holds"
  cat >>"$BBS/ctrl/xtrn.ini" <<INI
[editor:QCARLINE]
	name=qcar line editor
	cmd=$EDITOR_CMD
	settings=0x304004
	ars=
	type=0
	soft_cr=0
	quotewrap_cols=0
INI

  # The guide: one qcar.cfg in each node folder, naming one shared tagline file.
  TAGLINES=$BBS/text/taglines/TAGLINES
  make_taglines "$TAGLINES"
  for n in 1 2 3 4; do
    printf 'NO\r\nNO\r\n \r\n... \r\n%s\r\n' "$TAGLINES" >"$BBS/node$n/qcar.cfg"
  done
}

start_board() {
  (cd "$BBS" && SBBSCTRL=$BBS/ctrl exec "$sbbs") >"$WORK/sbbs.out" 2>&1 &
  BOARD_PID=$!
  wait_listening "$PORT"
}

# Logs on and answers what Synchronet asks on the way (bulletins, the new-message scan) until
# its main menu prompt shows.
log_on() {  # name, password, system password (for the sysop)
  wait_for "Login:"
  type_line "$1"
  wait_for "Password:"
  type_line "$2"
  if [ -n "${3:-}" ]; then
    wait_for "SY:"
    type_line "$3"
  fi
  local before
  for _ in $(seq 200); do
    screen | grep -qF "■ Main ■" && return 0
    if last_row | grep -qE '\[Hit a key\]|Enter number of bulletin|\? \[(Yes|No)\]'; then
      before=$(screen)
      keys Enter
      wait_change "$before"
    else
      sleep 0.1
    fi
  done
  fail "Synchronet's main menu never showed"
  screen >&2
}

prove() {
  # The sysop chooses the editor in the user settings and posts through the lister.
  call "$PORT"
  CALLER_FIRST=Sam
  log_on "Sam Sysop" sysoppass SYSPASS
  keys D
  wait_for "External Editor"
  keys E
  wait_for "Use an external editor?"
  keys Y
  wait_for "qcar line editor"
  local choice
  choice=$(screen | sed -n 's/^.*(\([0-9]*\)) qcar line editor.*$/\1/p')
  keys "$choice"
  wait_for "External Editor              : qcar line editor"
  keys Q
  wait_for "■ Main ■"
  keys P
  wait_for "Subject:"
  type_line "$SUBJECT"
  write_and_pick Synchronet
  # Synchronet leaves qcar's preview on the screen and says what it posted under it.
  wait_for "Posted on"
  keep_screen "Synchronet: after qcar"
  screen | grep -qF -- "... $CHOSEN" || fail "the caller never saw qcar's preview"
  keys Enter
  wait_for "■ Main ■"
  keys O
  wait_for "Log off?"
  keys Y
  wait_for "[connection closed]"

  # The second user reads it.
  call "$PORT"
  log_on "Rita Reader" readerpass
  keys R
  local before
  for _ in $(seq 10); do
    screen | grep -qF "Subj: $SUBJECT" && break
    wait_for "■ Reading ■"
    before=$(screen)
    keys Enter
    wait_change "$before"
  done
  wait_for "Subj: $SUBJECT"
  wait_for "-+- QCAR v1.6 [R]"
  keep_screen "Synchronet: the reader's screen"
  screen | grep -qF -- "... $CHOSEN" || fail "the reader does not see the tagline"
  hang_up

  # Synchronet turns the tearline "--- " into "-+- " and strips the empty origin line and the
  # line ends after it: the stored text ends with qcar's block so changed.
  stored_text "$BBS/data/subs/local-notices.sdt" "$FIRST_LINE" 0 \
    >"$WORK/stored" || fail "no message stored in Local Notices"
  local expected
  make_block "$CHOSEN"
  expected="It has two lines."$'\r\n'"$BLOCK"
  expected=${expected%$'\r\n\r\n'}
  expected=${expected/--- QCAR/-+- QCAR}
  expect_tail "the stored message" "$WORK/stored" "$expected"
}
