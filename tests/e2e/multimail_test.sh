# qcar in an offline mail reader: MultiMail (Debian's multimail) replies to a QWK packet of our
# own, its editor line runs qcar --message on the reply as contrib/README.md says, the reply is
# edited a second time, and the reply packet holds one whole block, in QWK's line ends, no CR.
source "$(dirname "$0")/lib.sh"
command -v mm >/dev/null || skip "MultiMail (mm, Debian's multimail) is not installed"
command -v zip >/dev/null && command -v unzip >/dev/null ||
  skip "MultiMail packs and unpacks packets with zip and unzip, which are not installed"

home="$E2E_DIR/home"
mkdir -p "$home/mmail/down" "$home/.qcar" "$E2E_DIR/bin"
cp "$QCAR" "$E2E_DIR/bin/qcar"
# The caller's own set-up, as the guide has it: qcar's folder with its configuration and taglines.
printf 'NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n' >"$home/.qcar/qcar.cfg"
for i in $(seq 30); do printf 'Tagline number %d of the reader test.\r\n' "$i"; done >"$home/.qcar/TAGLINES"

# The editor a caller would use, here one that types for itself: the first time a reply line, the
# next time an edit of it. MultiMail takes a file whose time has not moved for a letter left
# unchanged, so it waits for the next second first.
cat >"$E2E_DIR/bin/editor" <<'SH'
#!/bin/sh
sleep 1.1
if grep -q 'My reply text' "$1"; then
  sed -i 's/My reply text\./My edited reply./' "$1"
else
  printf 'My reply text.\n' >>"$1"
fi
SH
chmod +x "$E2E_DIR/bin/editor"
cat >"$home/.mmailrc" <<'RC'
mmHomeDir: ~/mmail
editor: sh -c 'f=$1; s=$(stat -c "%s %Y" "$f"); editor "$f" && [ "$(stat -c "%s %Y" "$f")" != "$s" ] && cd "$HOME/.qcar" && exec qcar "--message=$f" /MENU' qcar
UseTaglines: No
AutoSaveReplies: Yes
UseLynxNav: Yes
RC
sed -i "s@~/mmail@$home/mmail@" "$home/.mmailrc"

# A QWK packet of one message, SUBJECT and TEXT (its lines ended with byte 0xE3), from Ann Lee
# to Sam Sysop, made in FOLDER and zipped as PROOF.QWK into HOME's MultiMail: CONTROL.DAT, and
# MESSAGES.DAT in 128-byte blocks (a first block of its own, then the message's header and text).
pad() { printf '%s%*s' "${1:0:$2}" $(($2 - ${#1} < 0 ? 0 : $2 - ${#1})) ''; }
make_packet() {  # folder, home, subject, text
  local packet=$1 home=$2 subject=$3 text=$4
  mkdir -p "$packet"
  printf 'Proof BBS\r\nLoopback\r\n555-0142\r\nSam Sysop\r\n00000,PROOF\r\n12-25-2026,12:00:00\r\nANN LEE\r\n\r\n0\r\n1\r\n0\r\n0\r\nGeneral\r\nHELLO\r\nNEWS\r\nGOODBYE\r\n' \
    >"$packet/CONTROL.DAT"
  (
    export LC_ALL=C
    blocks=$(((${#text} + 127) / 128))
    pad "Produced by qcar's tests" 128
    printf ' '
    pad 1 7
    printf '12-25-2612:00'
    pad 'ANN LEE' 25
    pad 'SAM SYSOP' 25
    pad "$subject" 25
    pad '' 20
    pad $((blocks + 1)) 6
    printf '\xe1\x00\x00\x01\x00 %s' "$text"
    printf '%*s' $((blocks * 128 - ${#text})) ''
  ) >"$packet/MESSAGES.DAT"
  (cd "$packet" && zip -q "$home/mmail/down/PROOF.QWK" CONTROL.DAT MESSAGES.DAT)
}

# MultiMail for the caller at HOME, in the tmux pane; RAW, when given, records every byte the
# pane shows. It opens the packet's General area and shows the message that holds TEXT.
open_message() {  # home, text, raw
  tmux -L "$SOCKET" -f /dev/null new-session -d -x 80 -y 25 -s "$PANE" \
    "cd '$1' && HOME='$1' PATH='$E2E_DIR/bin:$PATH' TERM=xterm mm; sleep 600"
  tmux -L "$SOCKET" set-option -g status off >/dev/null
  [ -z "${3:-}" ] || tmux -L "$SOCKET" pipe-pane -t "$PANE" -o "cat >> '$3'"
  # A MultiMail newer than the .mmailrc asks to edit it first.
  for _ in $(seq 100); do
    screen | grep -qF "PROOF   .QWK" && break
    if screen | grep -qF "Edit .mmailrc now?"; then keys n Enter; fi
    sleep 0.05
  done
  wait_for "PROOF   .QWK"
  keys Down Enter
  wait_for "Active Areas"
  keys Down Down Enter
  wait_for "Unread in General"
  keys Enter
  wait_for "$2"
}

# MultiMail's questions before its editor runs, each taken as it offers: the area, the subject
# ("Re: SUBJECT"), and whether the letter is private.
answer_reply_questions() {  # subject
  wait_for "Reply goes to area:"
  keys Enter
  wait_for "Subj: Re: $1"
  keys Enter
  wait_for "Make letter private?"
  keys Enter
}

# MultiMail quit, and waited for until it is gone: its reply packet is written by then.
quit_reader() {
  keys C-x
  for _ in $(seq 100); do
    pgrep -f "^mm$" -P "$(tmux -L "$SOCKET" display-message -p -t "$PANE" '#{pane_pid}')" \
      >/dev/null || break
    sleep 0.05
  done
}

make_packet "$E2E_DIR/packet" "$home" Hello $'Hello Ann,\xe3this is a message to reply to.\xe3'
open_message "$home" "this is a message to reply to." "$E2E_DIR/raw"

# A reply to the message, with a tagline taken from qcar's lister.
keys r
answer_reply_questions Hello
wait_for "Tagline Lister Mode"
keys t
wait_for "Enter Tagline # now:"
keys 3 Enter
wait_for "PROOF.QWK | General"

# The reply edited again: MultiMail gives back the text with the block and its own tearline.
keys Left
wait_for "Unread in General"
keys Left
wait_for "Letters written by you"
keys Up Up Enter
wait_for "All in Letters written by you"
keys Enter
wait_for "My reply text."
keys e
answer_reply_questions Hello
wait_for "My edited reply."
LC_ALL=C grep -qa "This message already ends in a tagline" "$E2E_DIR/raw" ||
  fail "the second edit: qcar did not say the reply keeps its tag"
quit_reader

# The reply packet: one whole block in QWK's line ends (0xE3), no CR anywhere.
rep=$(find "$home/mmail/up" -maxdepth 1 -iname 'proof.rep' | head -n 1)
[ -n "$rep" ] || fail "no reply packet in $home/mmail/up"
if [ -n "$rep" ]; then
  unzip -p "$rep" PROOF.MSG >"$E2E_DIR/reply.msg"
  block=$' \xe3 \xe3... Tagline number 3 of the reader test.\xe3--- QCAR v1.6 [R]\xe3\xe3'
  LC_ALL=C grep -qaF "$block" "$E2E_DIR/reply.msg" || {
    fail "the reply packet holds no whole block"
    od -c "$E2E_DIR/reply.msg" >&2
  }
  expect_eq "blocks in the reply" "$(LC_ALL=C grep -aoF -- '--- QCAR v1.6 [R]' "$E2E_DIR/reply.msg" | wc -l)" 1
  expect_eq "CR bytes in the reply" "$(tr -dc '\r' <"$E2E_DIR/reply.msg" | wc -c)" 0
  LC_ALL=C grep -qaF "My edited reply." "$E2E_DIR/reply.msg" || fail "the second edit is not in the reply"
fi
# qcar ran in its own folder: nothing of it in MultiMail's.
[ -n "$(find "$home/mmail" -iname 'thetag.txt' -o -iname 'qcar.cfg')" ] &&
  fail "qcar left its files in MultiMail's folders"

# --- Their tagline: a reply to a message that ends in one, K in the lister ---------------------
# A reader of its own (a home, a packet and a session of their own): MultiMail quotes the message
# behind " SS> ", the lister offers K, and K tags the reply with that tagline and adds it to the
# tagline file. A second reply to the same message offers no K, and the file holds it once.
tmux -L "$SOCKET" kill-server 2>/dev/null || true
SOCKET="qcar-e2e-$$-keep"
home="$E2E_DIR/keep"
mkdir -p "$home/mmail/down" "$home/.qcar"
cp "$E2E_DIR/home/.qcar/qcar.cfg" "$E2E_DIR/home/.qcar/TAGLINES" "$home/.qcar/"
sed "s@$E2E_DIR/home/mmail@$home/mmail@" "$E2E_DIR/home/.mmailrc" >"$home/.mmailrc"
tagline='Old modems never die, they just lose their carrier.'
make_packet "$E2E_DIR/keep-packet" "$home" Modems \
  $'Hello Ann,\xe3my modem is older than yours.\xe3\xe3... '"$tagline"$'\xe3--- GoldED+/LNX 1.1.5\xe3 * Origin: Proof BBS (1:2/3)\xe3'
open_message "$home" "my modem is older than yours."
keys r
answer_reply_questions Modems
wait_for "Tagline Lister Mode"
screen | grep -qF "[K]eep Their Tagline" || fail "the reply quotes a tagline and the lister offers no K"
keys k
wait_for "my modem is older than yours."
# Again, a new reply: the tagline file holds it now, so the lister is as ever, and T takes a line.
keys r
wait_for "A reply exists. Re-edit it?"
keys n
answer_reply_questions Modems
wait_for "Tagline Lister Mode"
screen | grep -qF "[K]eep Their Tagline" && fail "K offered for a tagline the file holds already"
keys t
wait_for "Enter Tagline # now:"
keys 3 Enter
wait_for "my modem is older than yours."
quit_reader
expect_eq "their tagline in the tagline file" \
  "$(LC_ALL=C grep -cF "$tagline" "$home/.qcar/TAGLINES")" 1
rep=$(find "$home/mmail/up" -maxdepth 1 -iname 'proof.rep' | head -n 1)
[ -n "$rep" ] || fail "no reply packet in $home/mmail/up"
if [ -n "$rep" ]; then
  unzip -p "$rep" PROOF.MSG >"$E2E_DIR/keep.msg"
  LC_ALL=C grep -qaF $' \xe3 \xe3... '"$tagline"$'\xe3--- QCAR v1.6 [R]\xe3' "$E2E_DIR/keep.msg" || {
    fail "the first reply is not tagged with their tagline"
    od -c "$E2E_DIR/keep.msg" >&2
  }
  LC_ALL=C grep -qaF $'\xe3... Tagline number 3 of the reader test.\xe3--- QCAR v1.6 [R]\xe3' \
    "$E2E_DIR/keep.msg" || fail "the second reply is not tagged with line 3"
fi

finish
