# Magicka: the proof of the Magicka guide in contrib/README.md. Sourced by run.sh.
# TREE is Magicka's built source tree (the magicka binary at its top, dist/ beside it).

BBS=$WORK/bbs

check_tree() {
  [ -x "$TREE/magicka" ] || { echo "run.sh: $TREE/magicka is not built" >&2; exit 64; }
  if grep -q 'in6addr_any\|= INADDR_ANY;' "$TREE/src/main.c"; then
    echo "run.sh: $TREE/src/main.c still listens on every interface; bind it to 127.0.0.1" >&2
    exit 64
  fi
}

# The board's folder as Magicka's own setup lays it out, with the telnet server alone on
# 127.0.0.1 and qcar wired in as the guide says.
set_up() {
  mkdir -p "$BBS"
  cp -r "$TREE/dist/ansis" "$TREE/dist/config" "$TREE/dist/menus" "$TREE/dist/scripts" "$BBS/"
  cp "$TREE/dist/magicka.strings" "$BBS/"
  mkdir -p "$BBS/logs" "$BBS/msgs" "$BBS/files/misc"
  sed -i "s@/home/andrew/MagickaBBS@$BBS@g" "$BBS"/config/*.ini "$BBS/scripts/login_stanza.lua"
  PORT=$(free_port)
  cat >"$BBS/config/bbs.ini" <<INI
[main]
Codepage = CP437
Telnet Port = $PORT
BBS Name = Proof BBS
Sysop Name = Sam Sysop
nodes = 4
New User Level = 10
Default Tagline = Proof BBS on loopback
External Editor cmd = $PREFIX/bin/qcar-magicka
External Editor stdio = true
External Editor Codepage = CP437
Automessage Write Level = 10
Fork = false
Enable WWW = false
Enable SSH = false
Main AKA = 1:2/3.4
QWK Name = PROOF
Broadcast Enable = false
IP Guard Enable = false
Root Menu = main
Date Style = EU
Enable IPv6 = false

[paths]
Config Path = $BBS/config
WWW Path = $BBS/www
String File = $BBS/magicka.strings
PID File = $BBS/magicka.pid
ANSI Path = $BBS/ansis
BBS Path = $BBS
Log Path = $BBS/logs
Script Path = $BBS/scripts
Echomail Semaphore = $BBS/mail.out
Netmail Semaphore = $BBS/mail.out
Menu Path = $BBS/menus

[mail conferences]
Local Mail = config/localmail.ini

[file directories]
General Files = config/filesgen.ini
INI
  # The guide: one qcar.cfg in each node folder, naming one shared tagline file.
  TAGLINES=$BBS/taglines/TAGLINES
  make_taglines "$TAGLINES"
  for n in 1 2 3 4; do
    mkdir -p "$BBS/node$n"
    printf 'NO\r\nNO\r\n \r\n... \r\n%s\r\n' "$TAGLINES" >"$BBS/node$n/qcar.cfg"
  done
  cp "$BOARDS/line-editor" "$WORK/line-editor"
}

start_board() {
  (cd "$BBS" && QCAR_MAGICKA_EDITOR="$WORK/line-editor %f" QCAR_MAGICKA_SWITCHES="/MENU" \
    exec "$TREE/magicka" config/bbs.ini) >"$WORK/magicka.out" 2>&1 &
  BOARD_PID=$!
  wait_listening "$PORT"
}

# A new account, which Magicka logs straight in: login, first, last name, password.
register() {
  wait_for "Login:>"
  type_line NEW
  wait_for "What is your login name:"
  type_line "$1"
  wait_for "What is your first name:"
  type_line "$2"
  wait_for "What is your last name:"
  type_line "$3"
  wait_for "What is your e-mail address:"
  type_line "${2,,}@example.invalid"
  wait_for "Where are you located:"
  type_line "Loopback"
  wait_for "What password would you like"
  type_line "$4"
  wait_for "Is this Correct? (Y/N)"
  keys y
  wait_for "Do you want a quick login? (Y/N)"
  keys y
  wait_for "Time Left"
}

log_off() {
  keys G
  wait_for "Yes, Let me out of here!"
  keys Y
  wait_for "[connection closed]"
}

prove() {
  # The sysop posts through the lister.
  call "$PORT"
  # Magicka writes the login name in MSGINF, the name its posts are from: the greeting takes its
  # first word.
  CALLER_FIRST=Sam
  register "Sam Sysop" Sam Sysop "sysoppass1"
  keys M
  wait_for "Area: (0) General"
  keys P
  wait_for "TO:"
  type_line All
  wait_for "SUBJECT:"
  type_line "$SUBJECT"
  wait_for "Use external editor? (Y/N)"
  keys y
  write_and_pick Magicka
  # Magicka clears the screen and draws its menu as soon as the editor has ended.
  wait_for "Area: (0) General"
  keep_screen "Magicka: after qcar"
  log_off

  # The second user reads it.
  call "$PORT"
  register reader Rita Reader "readerpass1"
  keys M
  wait_for "Area: (0) General"
  keys D
  wait_for "Read message [1-"
  type_line 1
  wait_for "Subject : $SUBJECT"
  wait_for "Q Quit"
  keep_screen "Magicka: the reader's screen"
  screen | grep -qF -- "$CHOSEN" || fail "the reader does not see the tagline"
  screen | grep -qF -- "--- QCAR v1.6 [R]" || fail "the reader does not see qcar's tearline"
  # A reply the reader aborts in the editor: Magicka would post its quoted text, qcar-magicka
  # takes it away.
  keys R
  wait_for "Change Subject? (Y/N)"
  keys n
  wait_for "Use external editor? (Y/N)"
  keys y
  wait_for "Line editor."
  type_line "/A"
  wait_for_sent "Aborted."
  wait_for "R Reply, Q Quit"
  keep_screen "Magicka: after an aborted reply"
  keys q
  wait_for "Time Left"
  log_off
  python3 "$BOARDS/jam.py" "$BBS/msgs/general" "RE: $SUBJECT" >/dev/null &&
    fail "the aborted reply was posted"
  python3 "$BOARDS/jam.py" "$BBS/msgs/general" "Re: $SUBJECT" >/dev/null &&
    fail "the aborted reply was posted"

  # Magicka keeps lines with CR alone (it drops every LF) and adds its own tearline and origin
  # after the text: qcar's block stands just before them.
  python3 "$BOARDS/jam.py" "$BBS/msgs/general" "$SUBJECT" >"$WORK/stored" ||
    fail "no message \"$SUBJECT\" stored"
  local expected
  make_block "$CHOSEN"
  printf -v expected '%s%s\r--- MagickaBBS v0.9alpha (%s/%s)\r * Origin: Proof BBS on loopback \r' \
    "It has two lines."$'\r' "${BLOCK//$'\n'/}" "$(uname -s)" "$(uname -m)"
  expect_tail "the stored message" "$WORK/stored" "$expected"
}
