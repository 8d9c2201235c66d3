# Synchronet: the proof of the Synchronet guide in contrib/README.md. Sourced by run.sh.
# TREE is Synchronet's built source tree (ctrl/, text/, exec/ at its top, the programs built in
# src/sbbs3/).

BBS=$WORK/sbbs
# The tagline file's last line, number 31.
UTF8_TAGLINE="Ça va, à bientôt — naïve café"
check_tree() {
  local program
  for program in sbbs makeuser smbutil; do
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
  # The guide's editor for UTF-8 callers: the same command, with "Support UTF-8 Encoding" Yes
  # and the QuickBBS information files, whose MSGINF names the charset on line 8.
  cat >>"$BBS/ctrl/xtrn.ini" <<INI
[editor:QCARUTF8]
	name=qcar UTF-8 line editor
	cmd=$EDITOR_CMD
	settings=0xb04404
	ars=
	type=0
	soft_cr=0
	quotewrap_cols=0
INI

  # The guide: one qcar.cfg in each node folder, naming one shared tagline file, which has a
  # UTF-8 line last.
  TAGLINES=$BBS/text/taglines/TAGLINES
  make_taglines "$TAGLINES"
  printf '%s\r\n' "$UTF8_TAGLINE" >>"$TAGLINES"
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
# Whether Synchronet's main menu prompt shows ("■ Main ■", whose squares a UTF-8 caller sees
# as U+FFED).
main_menu_shown() { screen | grep -qE '(■|￭) Main (■|￭)'; }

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
    main_menu_shown && return 0
    if last_row | grep -qE '\[Hit a key\]|Enter number of bulletin|\? \[(Yes|No)\]'; then
      before=$(screen)
      keys Enter
      wait_change "$before"
    elif last_row | grep -qF 'Reading'; then
      # The new-message scan went into the reader: out of it.
      before=$(screen)
      keys Q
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
  choose_editor "qcar line editor"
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
  log_off

  # The second user reads it.
  call "$PORT"
  log_on "Rita Reader" readerpass
  read_to_subject "■ Reading ■"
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

  prove_charsets
}

# Presses KEY until the screen holds TEXT (up to three times, five seconds each): Synchronet
# may drop a key that comes while it is still drawing its menu.
press_until() {  # key, text
  local _try
  for _try in 1 2 3; do
    keys "$1"
    for _ in $(seq 100); do
      screen | grep -qF -- "$2" && return 0
      sleep 0.05
    done
  done
  fail "the screen never showed: $2"
  screen >&2
}

# From the main menu into the reader, whose prompt shows PROMPT, and on from message to message
# (up to ten) until the one of the proof's subject shows.
read_to_subject() {  # prompt
  press_until R "$1"
  local before
  for _ in $(seq 10); do
    screen | grep -qF "Subj: $SUBJECT" && break
    wait_for "$1"
    before=$(screen)
    keys Enter
    wait_change "$before"
  done
  wait_for "Subj: $SUBJECT"
}

# Goes back to Synchronet's main menu once a message is posted: past "[Hit a key]", and out of
# the reader, where Synchronet may go after a post.
wait_main() {
  local before
  for _ in $(seq "$((WAIT_SECONDS * 10))"); do
    main_menu_shown && return 0
    before=$(screen)
    case $(last_row) in
      *"[Hit a key]"*) keys Enter ;;
      *"Reading"*"(?=Menu)"*) keys Q ;;
      *) sleep 0.1; continue ;;
    esac
    wait_change "$before"
  done
  fail "Synchronet's main menu never showed"
  screen >&2
}

# In the user settings: the external editor named NAME.
choose_editor() {  # name
  press_until D "External Editor"
  keys E
  wait_for "Use an external editor?"
  keys Y
  wait_for "$1"
  local choice
  choice=$(screen | sed -n "s/^.*(\([0-9]*\)) $1.*\$/\1/p" | head -n 1)
  keys "$choice"
  wait_for "External Editor              : $1"
  keys Q
  wait_main
}

log_off() {
  keys O
  wait_for "Log off?"
  keys Y
  wait_for "[connection closed]"
}

# MSGINF's line 8 as the editor found it, with no line end.
msginf_charset() { sed -n '8p' "$BBS/node1/MSGINF" | tr -d '\r'; }

# The header field FIELD of the last message in Local Notices, as smbutil shows it.
last_header() {  # field
  SBBSCTRL=$BBS/ctrl "$smbutil" v "$BBS/data/subs/local-notices" 2>/dev/null |
    awk -v field="$1" '$1 == "index" { value = "" } index($0, field " ") == 1 {
      value = substr($0, length(field) + 1); sub(/^ +/, "", value) } END { print value }'
}

# Every byte of FILE is well-formed UTF-8.
valid_utf8() { python3 -c 'import sys; open(sys.argv[1], "rb").read().decode("utf-8")' "$1" 2>/dev/null; }

# In the line editor: a message of this one line, saved with /S, and in qcar's lister the UTF-8
# tagline (line 31) taken by number; Synchronet then posts it.
save_with_utf8_tagline() {  # line
  type_line "$1"
  type_line "/S"
  wait_for "Tagline Lister Mode"
  keys T
  wait_for "Enter Tagline # now:"
  type_line 31
  wait_for "Posted on"
}

# A caller on a UTF-8 terminal replies in UTF-8 under the editor set up for UTF-8: MSGINF names
# UTF-8, and the message is stored in UTF-8 with the block in UTF-8. Then a caller on a CP437
# terminal posts in CP437 under the same editor: MSGINF still names UTF-8 (the editor's
# setting), and the message is stored in CP437 with the block in CP437.
prove_charsets() {
  local reply="Réponse — l'été, très bien." stored expected
  call "$PORT" utf8
  log_on "Sam Sysop" sysoppass SYSPASS
  choose_editor "qcar UTF-8 line editor"
  read_to_subject "Reading"
  wait_for "(?=Menu)"
  keys A
  wait_for "Post to: All"
  keys Enter
  wait_for "Quote original message?"
  keys Enter
  wait_for "List or [All]:"
  keys Enter
  wait_for "Subject: "
  keys Enter
  wait_for "Line editor."
  # What the board gives the editor of a reply: the answered message, and its quote.
  cp "$BBS/node1/QUOTES.TXT" "$WORK/QUOTES.TXT" 2>/dev/null || fail "no QUOTES.TXT for the reply"
  cp "$BBS/node1/MSGTMP" "$WORK/MSGTMP.quoted" 2>/dev/null || fail "no quote in MSGTMP"
  save_with_utf8_tagline "$reply"
  keep_screen "Synchronet: a UTF-8 caller's reply"
  # qcar draws its screen in CP437, which has no em dash, and Synchronet converts it.
  screen | grep -qF -- "... ${UTF8_TAGLINE/—/-}" || fail "the UTF-8 caller never saw the tagline"
  expect_eq "MSGINF line 8 for a UTF-8 caller" "$(msginf_charset)" "UTF-8"
  wait_main
  log_off
  # The reply quotes the first message's first line, which no later message holds.
  stored=$WORK/stored-utf8
  stored_text "$BBS/data/subs/local-notices.sdt" "$FIRST_LINE" 0 >"$stored" ||
    fail "the UTF-8 reply is not stored"
  make_block "$UTF8_TAGLINE"
  expected="$reply"$'\r\n'"$BLOCK"
  expected=${expected%$'\r\n\r\n'}
  expected=${expected/--- QCAR/-+- QCAR}
  expect_tail "the UTF-8 reply" "$stored" "$expected"
  valid_utf8 "$stored" || fail "the UTF-8 reply is not valid UTF-8"
  expect_eq "the UTF-8 reply's charset" "$(last_header X-FTN-CHRS)" "UTF-8 4"

  local line="Café crème, s'il vous plaît."
  local cp437_line
  cp437_line=$(printf '%s' "$line" | iconv -f utf-8 -t cp437)
  call "$PORT"
  log_on "Sam Sysop" sysoppass SYSPASS
  press_until P "Subject:"
  type_line "Proof in CP437"
  wait_for "Line editor."
  save_with_utf8_tagline "$line"
  keep_screen "Synchronet: a CP437 caller's post"
  screen | grep -qF -- "... Ça va, à bientôt - naïve café" ||
    fail "the CP437 caller never saw the tagline"
  expect_eq "MSGINF line 8 for a CP437 caller" "$(msginf_charset)" "UTF-8"
  wait_main
  log_off
  stored=$WORK/stored-cp437
  stored_text "$BBS/data/subs/local-notices.sdt" "s'il vous pla" 0 >"$stored" ||
    fail "the CP437 post is not stored"
  make_block "$(printf '%s' "${UTF8_TAGLINE/—/-}" | iconv -f utf-8 -t cp437)"
  grep -qaF -- "$cp437_line" "$stored" "$BBS/data/subs/local-notices.sdt" ||
    fail "the CP437 caller's letters were not stored as typed"
  expected="${cp437_line#*, }"$'\r\n'"$BLOCK"
  expected=${expected%$'\r\n\r\n'}
  expected=${expected/--- QCAR/-+- QCAR}
  expect_tail "the CP437 post" "$stored" "$expected"
  valid_utf8 "$stored" && fail "the CP437 post holds UTF-8"
  expect_eq "the CP437 post's charset" "$(last_header X-FTN-CHRS)" ""
}
