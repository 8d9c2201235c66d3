# The BBS glue in contrib/: qcar-tag runs qcar on a message file for a caller, qcar-editor runs a
# message editor and then qcar-tag, qcar-magicka is Magicka's editor command. Fake message files,
# the real qcar.
source "$(dirname "$0")/lib.sh"
CONTRIB=$(realpath "$(dirname "$0")/../../contrib")
TAG="$CONTRIB/qcar-tag"
CHAIN="$CONTRIB/qcar-editor"
MAGICKA="$CONTRIB/qcar-magicka"
export QCAR

block=$' \r \r\n... A quip\r\n--- QCAR v1.6 [R]\r\n\r\n'
nolf_block=$' \r \r... A quip\r--- QCAR v1.6 [R]\r\n\r\n'
letter=$'Dear All,\r\nSee you at the meet \xb0\xb1\xb2 on Friday.\r\n'

# A fresh node folder, $node, holding a one-line CR LF tagline file.
nodes=0
new_node() {
  nodes=$((nodes + 1))
  node="$E2E_DIR/node$nodes"
  mkdir -p "$node"
  printf 'A quip\r\n' >"$node/TAGLINES"
}

# Runs a command in a folder, its input piped from printf "$keys"; the exit status is left in
# $status, standard output in $E2E_DIR/out, standard error in $E2E_DIR/err.
run_in() {  # folder, command...
  local folder=$1
  shift
  set +e
  printf '%s' "${keys:-}" | (cd "$folder" && exec "$@" >"$E2E_DIR/out" 2>"$E2E_DIR/err")
  status=${PIPESTATUS[1]}
  set -e
}
# Runs a script of contrib/ in $node.
run_in_node() { run_in "$node" "$@"; }
tag_run() { run_in_node "$TAG" "$@"; }
editor_run() { run_in_node "$CHAIN" "$@"; }
# qcar-magicka as Magicka runs it: from the BBS folder, whose node folders new_node makes.
magicka_run() { run_in "$E2E_DIR" "$MAGICKA" "$@"; }

expect_bytes() {  # what, file, bytes
  if [ ! -f "$2" ]; then
    fail "$1: $2 is missing"
  elif ! cmp -s "$2" <(printf '%s' "$3"); then
    fail "$1: the bytes differ; the file holds:"
    od -c "$2" | head -20 >&2
  fi
}

# --- A finished run appends its block once, after the message's own bytes ---------------------

new_node
msg="$node/MSGTMP"
printf '%s' "$letter" >"$msg"
tag_run "$msg"
expect_eq "default run: status" "$status" 0
expect_bytes "default run: message" "$msg" "$letter$block"
# The BBS profile whatever the locale: CP437 rules, never UTF-8 ones.
LC_ALL=C grep -qaP '\xcd{80}' "$E2E_DIR/out" || fail "default run: no CP437 rule on the screen"
grep -qa '═' "$E2E_DIR/out" && fail "default run: UTF-8 went to a BBS terminal"
# A message saved again after it was tagged keeps its one block.
tag_run "$msg"
expect_bytes "second run: message" "$msg" "$letter$block"
grep -qa "This message already ends in a tagline" "$E2E_DIR/out" || fail "second run: no word of why"
# An option given first overrides the BBS profile.
tag_run "$msg" --charset=utf8
grep -qa '═' "$E2E_DIR/out" || fail "--charset=utf8: no UTF-8 rule on the screen"

new_node
printf '%s' "$letter" >"$node/MSGTMP"
tag_run MSGTMP /NOLF
expect_eq "/NOLF: status" "$status" 0
expect_bytes "/NOLF: message" "$node/MSGTMP" "$letter$nolf_block"

# Centre mode with an origin line: the tearline is indented and followed by the origin.
new_node
printf 'NO\r\nNO\r\n \r\n`... \r\nTAGLINES.\r\n' >"$node/qcar.cfg"
printf '%s' "$letter" >"$node/MSGTMP"
tag_run MSGTMP /ORIGIN
expect_eq "centre mode: status" "$status" 0
grep -qa '^ *--- QCAR v1.6 \[R\] ---' "$node/THETAG.TXT" || fail "centre mode: no centred tearline"
{ printf '%s' "$letter"; cat "$node/THETAG.TXT"; } >"$E2E_DIR/expected"
cmp -s "$node/MSGTMP" "$E2E_DIR/expected" || fail "centre mode: not the letter and then the block"

# A message of LF lines, as Linux editors write them, gets the block in LF lines.
new_node
printf 'Dear All,\nBye.\n' >"$node/MSGTMP"
tag_run MSGTMP
expect_bytes "LF message" "$node/MSGTMP" $'Dear All,\nBye.\n \n \n... A quip\n--- QCAR v1.6 [R]\n\n'

# A DOS editor's Ctrl-Z end mark: the block goes where the text ends, not after the mark.
new_node
printf 'Short note.\r\n\x1a' >"$node/MSGTMP"
tag_run MSGTMP
expect_bytes "Ctrl-Z end mark: message" "$node/MSGTMP" $'Short note.\r\n'"$block"

# A message path with blanks, outside the node folder, as a BBS passes it.
new_node
mkdir -p "$E2E_DIR/temp dir"
msg="$E2E_DIR/temp dir/my message.msg"
printf '%s' "$letter" >"$msg"
tag_run "$msg"
expect_eq "path with blanks: status" "$status" 0
expect_bytes "path with blanks: message" "$msg" "$letter$block"

# Installed side by side, qcar-tag runs the qcar beside it, whatever the BBS's PATH holds.
new_node
mkdir -p "$E2E_DIR/bin"
cp "$TAG" "$CONTRIB/qcar-beside.sh" "$QCAR" "$E2E_DIR/bin/"
printf '%s' "$letter" >"$node/MSGTMP"
run_in_node env -u QCAR PATH=/usr/bin:/bin "$E2E_DIR/bin/qcar-tag" MSGTMP
expect_eq "qcar beside qcar-tag: status" "$status" 0
expect_bytes "qcar beside qcar-tag: message" "$node/MSGTMP" "$letter$block"

# --- A run that writes no tag leaves the message as it was, and ends with 0 ----------------------

# The lister quit with Q, an old THETAG.TXT of an earlier run still in the folder. (A file that
# ends before a page fills skips the menu and takes its last line.)
new_node
for i in $(seq 30); do printf 'Quip number %d\r\n' "$i"; done >"$node/TAGLINES"
printf '%s' "$letter" >"$node/MSGTMP"
printf '%s' "$block" >"$node/THETAG.TXT"
keys="Q" tag_run MSGTMP /MENU
expect_eq "/MENU and Q: status" "$status" 0
expect_bytes "/MENU and Q: message" "$node/MSGTMP" "$letter"
[ -e "$node/THETAG.TXT" ] && fail "/MENU and Q: the old THETAG.TXT is still there"

# An error report: a redirect to a missing file; the old THETAG.TXT in another letter case.
new_node
printf '@FILE@missing.tag\r\n' >"$node/TAGLINES"
printf '%s' "$letter" >"$node/MSGTMP"
printf '%s' "$block" >"$node/thetag.txt"
tag_run MSGTMP
expect_eq "redirect to a missing file: status" "$status" 0
expect_bytes "redirect to a missing file: message" "$node/MSGTMP" "$letter"

# An error report: an empty tagline path in qcar.cfg.
new_node
printf 'NO\r\nNO\r\n \r\n... \r\n\r\n' >"$node/qcar.cfg"
printf '%s' "$letter" >"$node/MSGTMP"
tag_run MSGTMP
expect_eq "empty tagline path: status" "$status" 0
expect_bytes "empty tagline path: message" "$node/MSGTMP" "$letter"

# An error in the middle of the block (a tagline too long to centre): qcar puts no half block
# in place, and the message stays as it was.
new_node
printf 'NO\r\nNO\r\n \r\n`... \r\nTAGLINES.\r\n' >"$node/qcar.cfg"
printf '%079d\r\n' 0 >"$node/TAGLINES"
printf '%s' "$letter" >"$node/MSGTMP"
tag_run MSGTMP
expect_eq "block cut short: status" "$status" 0
[ -e "$node/THETAG.TXT" ] && fail "block cut short: the run left a THETAG.TXT"
[ -n "$(find "$node" -name '.qcar-*')" ] && fail "block cut short: the run left a temporary file"
expect_bytes "block cut short: message" "$node/MSGTMP" "$letter"

# --- qcar-tag runs qcar and nothing else; the exit status is qcar's ------------------------------

# A stand-in qcar that records its words.
new_node
printf '#!/bin/sh\nprintf "[%%s]" "$@" >words\nexit 3\n' >"$node/fake-qcar"
chmod +x "$node/fake-qcar"
printf '%s' "$letter" >"$node/MSGTMP"
QCAR="$node/fake-qcar" tag_run "my msg" /MENU --x "a b"
expect_eq "stand-in: status" "$status" 3
expect_eq "stand-in: its words" "$(cat "$node/words")" \
  "[--charset=cp437][--door][--message=my msg][/MENU][--x][a b]"

new_node
printf '%s' "$letter" >"$node/MSGTMP"
tag_run MSGTMP --bad /MENU
expect_eq "unknown option: status" "$status" 64
grep -q "^qcar: unrecognized option '--bad'" "$E2E_DIR/err" || fail "unknown option: not named"
expect_bytes "unknown option: message" "$node/MSGTMP" "$letter"

new_node
tag_run
expect_eq "no arguments: status" "$status" 64
grep -q '^usage: qcar-tag MESSAGE-FILE' "$E2E_DIR/err" || fail "no arguments: no usage line"
[ -e "$node/qcar.cfg" ] && fail "no arguments: qcar ran"

# No message file (the caller aborted), or an empty one: nothing is created, no tag is asked for.
tag_run MSGTMP
expect_eq "missing message: status" "$status" 0
grep -qa "Error Occured: Error number 53." "$E2E_DIR/out" || fail "missing message: no report"
[ -e "$node/MSGTMP" ] && fail "missing message: the message file was created"
[ -e "$node/qcar.cfg" ] && fail "missing message: qcar read its configuration"

: >"$node/MSGTMP"
tag_run MSGTMP
expect_eq "empty message: status" "$status" 0
[ -s "$node/MSGTMP" ] && fail "empty message: something was appended"

# An old THETAG.TXT that cannot be removed could pass for this run's tag: the run ends at once.
new_node
mkdir "$node/THETAG.TXT"
printf '%s' "$letter" >"$node/MSGTMP"
tag_run MSGTMP
expect_eq "THETAG.TXT not removable: status" "$status" 0
grep -qa "Error Occured: Error number 75." "$E2E_DIR/out" || fail "THETAG.TXT not removable: no report"
expect_bytes "THETAG.TXT not removable: message" "$node/MSGTMP" "$letter"
[ -e "$node/qcar.cfg" ] && fail "THETAG.TXT not removable: qcar read its configuration"

# --- The caller's name, from the info file the BBS wrote beside the message ----------------------

# The block of a run that greets the caller by this first name, in $greeting.
greeting_block() {
  printf -v greeting ' \r \r\n... Thanks for reading, %s!\r\n--- QCAR v1.6 [R]\r\n\r\n' "$1"
}
# A node whose only tagline greets the caller: with no name nothing can be chosen, so nothing
# is appended.
new_greeting_node() {
  new_node
  printf 'Thanks for reading, @FN@!\r\n' >"$node/TAGLINES"
}

# Each form of info file, as the BBSes write them: message file, info file, its bytes, and the
# first name the tag must hold ("" for none).
info_case() {  # what, message (relative to the node), info file (relative), bytes, first name
  new_greeting_node
  mkdir -p "$(dirname "$node/$2")" "$(dirname "$node/$3")"
  printf '%s' "$letter" >"$node/$2"
  printf '%s' "$4" >"$node/$3"
  tag_run "$2"
  expect_eq "$1: status" "$status" 0
  if [ -n "$5" ]; then
    greeting_block "$5"
    expect_bytes "$1: message" "$node/$2" "$letter$greeting"
  else
    expect_bytes "$1: message" "$node/$2" "$letter"
    grep -qa 'usable' "$E2E_DIR/out" || fail "$1: the run did not end for want of a name"
  fi
}
info_case "Synchronet and Magicka MSGINF" MSGTMP MSGINF \
  $'Ann Lee\r\nAll\r\nHello\r\n1\r\nGeneral\r\nNO\r\n\r\nCP437\r\n' Ann
info_case "WWIV msginf" msgtmp msginf $'Bob Stone\r\nAll\r\nHello\r\n0\r\nGeneral\r\nNO\r\n' Bob
# WWIV keeps names in capitals and shows them with initial capitals: the name as it shows it.
info_case "WWIV editor.inf, LF ends" input.msg editor.inf \
  $'Hello\nGeneral\n1\nCARL DAY\nCarl Day\n255\n0\n0\n0\n' Carl
info_case "WWIV editor.inf, a name with a hyphen" input.msg editor.inf \
  $'Hello\nGeneral\n2\nJEAN-PAUL ST.CLAIR\n\n10\n0\n0\n0\n' Jean-Paul
info_case "an EDITOR.INF name with small letters is kept as it is" \
  temp/INPUT.MSG EDITOR.INF $'Hello\r\nAll\r\n1\r\nMcKAY Dee\r\nDora Dean\r\n50\r\n' McKAY
info_case "Synchronet EDITOR.INF in the node folder, the message in its temp folder" \
  temp/INPUT.MSG EDITOR.INF $'Hello\r\nAll\r\n1\r\nDee Dee\r\nDora Dean\r\n50\r\n' Dee
info_case "Synchronet anonymous post: the real name is never read" \
  temp/INPUT.MSG EDITOR.INF $'Hello\r\nAll\r\n1\r\nAnonymous\r\nDora Dean\r\n50\r\n' Anonymous
info_case "another message name takes what is there" "my message.txt" MSGINF $'Eve Ash\r\n' Eve
info_case "no info file" MSGTMP none.txt "" ""
info_case "an info file of the other style is not taken" MSGTMP EDITOR.INF \
  $'Hello\r\nAll\r\n1\r\nStale Name\r\n\r\n' ""
info_case "an empty name line" MSGTMP MSGINF $'\r\nAll\r\n' ""
info_case "CP437 bytes, controls and a NUL" MSGTMP MSGINF \
  $'Jos\x82\x1b[2J\x07 M\x81ller\r\n' $'Jos\x82'
printf '\0Nul\0 Ng\r\n' >"$node/MSGINF"
printf '%s' "$letter" >"$node/MSGTMP"
tag_run MSGTMP
greeting_block Nul
expect_bytes "a NUL in the name" "$node/MSGTMP" "$letter$greeting"

# A name that looks like an option, a switch or shell code is only a name.
info_case "a name like switches and code" MSGTMP MSGINF \
  $'-x;$(touch pwned)`touch pwned2` /MENU --help *\r\n' '-x;$(touch'
[ -e "$node/pwned" ] || [ -e "$node/pwned2" ] && fail "a name like code: it was run"
info_case "a name beginning with a slash" MSGTMP MSGINF $'/MENU\r\n' /MENU

# The info file cannot be read (as an ordinary user): no name. Root reads every file, so as root
# the run goes as another user, with copies of the scripts and of qcar that user can reach (the
# tree they were built in may be in a private folder).
if [ "$(id -u)" != 0 ] || command -v setpriv >/dev/null; then
  new_greeting_node
  printf '%s' "$letter" >"$node/MSGTMP"
  printf 'Ann Lee\r\n' >"$node/MSGINF"
  chmod 000 "$node/MSGINF"
  chmod 777 "$E2E_DIR" "$node"
  chmod 666 "$node/MSGTMP"
  mkdir -p "$E2E_DIR/shared"
  cp "$TAG" "$CONTRIB/qcar-beside.sh" "$QCAR" "$E2E_DIR/shared/"
  chmod 755 "$E2E_DIR/shared" "$E2E_DIR/shared/qcar-tag" "$E2E_DIR/shared/qcar"
  chmod 644 "$E2E_DIR/shared/qcar-beside.sh"
  as_user=()
  [ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  run_in_node "${as_user[@]}" env -u QCAR "$E2E_DIR/shared/qcar-tag" MSGTMP
  expect_eq "unreadable info file: status" "$status" 0
  expect_bytes "unreadable info file: message" "$node/MSGTMP" "$letter"
  grep -qa 'usable' "$E2E_DIR/out" || fail "unreadable info file: a name was read"
fi

# A name given among the switches wins over the info file's.
new_greeting_node
printf '%s' "$letter" >"$node/MSGTMP"
printf 'Ann Lee\r\n' >"$node/MSGINF"
tag_run MSGTMP --caller=Zed
greeting_block Zed
expect_bytes "--caller among the switches" "$node/MSGTMP" "$letter$greeting"

# --- --config passes through both scripts ------------------------------------------------------

new_node
mkdir -p "$E2E_DIR/kept"
printf 'Kept\r\nNO\r\nNO\r\n... \r\nTAGLINES.\r\n' >"$E2E_DIR/kept/node.cfg"
printf '%s' "$letter" >"$node/MSGTMP"
tag_run MSGTMP "--config=$E2E_DIR/kept/node.cfg"
expect_bytes "qcar-tag --config" "$node/MSGTMP" \
  "$letter"$' \rKept\r\n... A quip\r\n--- QCAR v1.6 [R]\r\n\r\n'
[ -e "$node/qcar.cfg" ] && fail "qcar-tag --config: qcar.cfg was created in the node"

new_greeting_node
printf 'Fay Wray\r\n' >"$node/MSGINF"
editor_run "$node/MSGTMP" "--config=$E2E_DIR/kept/node.cfg" -- \
  sh -c 'printf "Typed text.\r\n" >"$1"' editor "$node/MSGTMP"
expect_eq "qcar-editor --config: status" "$status" 0
expect_bytes "qcar-editor --config and the name" "$node/MSGTMP" \
  $'Typed text.\r\n \rKept\r\n... Thanks for reading, Fay!\r\n--- QCAR v1.6 [R]\r\n\r\n'
[ -e "$node/qcar.cfg" ] && fail "qcar-editor --config: qcar.cfg was created in the node"

# --- qcar-editor: the tag follows a saved message, never an aborted one -------------------------

# The editor's words, blanks and all, reach the editor; the switches reach qcar.
new_node
msg="$node/INPUT MSG"
editor_run "$msg" /NOLF -- sh -c 'printf "Typed text.\r\n" >"$1"' editor "$msg"
expect_eq "editor saved: status" "$status" 0
expect_bytes "editor saved: message" "$msg" $'Typed text.\r\n'"$nolf_block"

new_node
editor_run "$node/MSGTMP" -- sh -c 'printf "Typed text.\r\n" >"$1"; exit 5' editor "$node/MSGTMP"
expect_eq "editor failed: status" "$status" 5
expect_bytes "editor failed: message" "$node/MSGTMP" $'Typed text.\r\n'

new_node
editor_run "$node/MSGTMP" -- true
expect_eq "editor wrote nothing: status" "$status" 0
[ -e "$node/MSGTMP" ] && fail "editor wrote nothing: a message file was created"

# Quoted text put there by the BBS, left as it was: the caller aborted.
new_node
printf ' > quoted line\r\n' >"$node/MSGTMP"
editor_run "$node/MSGTMP" -- true
expect_eq "quote left as it was: status" "$status" 0
expect_bytes "quote left as it was: message" "$node/MSGTMP" $' > quoted line\r\n'
[ -e "$node/qcar.cfg" ] && fail "quote left as it was: qcar ran"

# A tagline that went wrong keeps the editor's status and the message.
new_node
editor_run "$node/MSGTMP" --bad -- sh -c 'printf "Typed text.\r\n" >"$1"' editor "$node/MSGTMP"
expect_eq "qcar failed after the editor: status" "$status" 0
expect_bytes "qcar failed after the editor: message" "$node/MSGTMP" $'Typed text.\r\n'

editor_run "$node/MSGTMP" /MENU true
expect_eq "qcar-editor without --: status" "$status" 64
grep -q '^usage: qcar-editor' "$E2E_DIR/err" || fail "qcar-editor without --: no usage line"

# --- qcar-magicka: Magicka's NODE SOCKET, the editor run on the node's MSGTMP ---------------------

# The editor records its words and writes the message; %-codes become the node's file, number and
# folder, words with blanks split as the sysop wrote them.
new_node
cat >"$node/editor" <<'SH'
#!/bin/sh
printf '[%s]' "$@" >words
printf 'Typed text.\r\n' >>"$1"
SH
chmod +x "$node/editor"
QCAR_MAGICKA_EDITOR="$node/editor %f -n%n -d%d 100%% %x" QCAR_MAGICKA_SWITCHES="/NOLF" \
  magicka_run "$nodes" 7
expect_eq "qcar-magicka: status" "$status" 0
expect_eq "qcar-magicka: the editor's words" "$(cat "$node/words")" \
  "[$node/MSGTMP][-n$nodes][-d$node][100%][%x]"
expect_bytes "qcar-magicka: message" "$node/MSGTMP" $'Typed text.\r\n'"$nolf_block"

# The switches default to the lister.
new_node
for i in $(seq 30); do printf 'Quip number %d\r\n' "$i"; done >"$node/TAGLINES"
keys=$'T3\r' QCAR_MAGICKA_EDITOR="sh -c printf\${IFS}Text.>%f" magicka_run "$nodes" 7
expect_eq "qcar-magicka, the lister: status" "$status" 0
# The editor left its last line open: a line end goes first, so the tag does not join it.
expect_bytes "qcar-magicka, the lister: message" "$node/MSGTMP" $'Text.\r\n \r \r\n... Quip number 3\r\n--- QCAR v1.6 [R]\r\n\r\n'

# An aborted reply: Magicka would post the quoted text left in MSGTMP, so it goes.
new_node
printf ' > quoted line\r\n' >"$node/MSGTMP"
QCAR_MAGICKA_EDITOR="sh -c exit\${IFS}3" magicka_run "$nodes" 7
expect_eq "qcar-magicka, aborted reply: status" "$status" 3
[ -e "$node/MSGTMP" ] && fail "qcar-magicka, aborted reply: the quote is still there to post"
[ -e "$node/qcar.cfg" ] && fail "qcar-magicka, aborted reply: qcar ran"

# What it refuses: no editor, a node that is no number, a missing node folder.
new_node
printf ' > quoted line\r\n' >"$node/MSGTMP"
magicka_run "$nodes" 7
expect_eq "qcar-magicka, no editor: status" "$status" 64
grep -q 'QCAR_MAGICKA_EDITOR' "$E2E_DIR/err" || fail "qcar-magicka, no editor: no word of it"
expect_bytes "qcar-magicka, no editor: message" "$node/MSGTMP" $' > quoted line\r\n'
for bad in "" "../node1" "1x"; do
  QCAR_MAGICKA_EDITOR=true magicka_run "$bad" 7
  expect_eq "qcar-magicka, node [$bad]: status" "$status" 64
done
QCAR_MAGICKA_EDITOR=true magicka_run 999 7
expect_eq "qcar-magicka, missing node folder: status" "$status" 1

finish
