# --config and --caller of the real binary in a real terminal: the configuration kept outside
# the run's folder, and taglines that greet the caller by name.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work" "$E2E_DIR/kept"
defaults=$'NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n'

bytes_of() { od -An -c "$1" | tr -s ' ' | tr -d '\n'; }
expect_tag() {  # what, tag line
  printf ' \r \r\n... %s\r\n--- QCAR v1.6 [R]\r\n\r\n' "$2" >"$E2E_DIR/expected"
  expect_eq "$1: THETAG.TXT" "$(bytes_of "$work/THETAG.TXT")" "$(bytes_of "$E2E_DIR/expected")"
}

# --- --config ----------------------------------------------------------------------------------

# A missing file is created with the defaults where it was named; the tag and the tagline file
# stay in the run's folder.
printf 'A quip from the node\r\n' >"$work/TAGLINES"
start_qcar "--config=$E2E_DIR/kept/node1.cfg"
expect_eq "missing file: status" "$(wait_end)" 0
expect_eq "missing file: row 5" "$(screen_row 5)" "... A quip from the node"
expect_eq "missing file: created" "$(bytes_of "$E2E_DIR/kept/node1.cfg")" \
  "$(printf '%s' "$defaults" >"$E2E_DIR/expected"; bytes_of "$E2E_DIR/expected")"
[ -e "$work/qcar.cfg" ] && fail "missing file: qcar.cfg was created in the run's folder"
expect_tag "missing file" "A quip from the node"
modes_unchanged

# An empty file that nobody has touched for a while is filled in the same way; one emptied a
# moment ago may be in the middle of being saved, and is left as it is while the run takes the
# defaults; a filled one is read, relative to the run's folder.
: >"$E2E_DIR/kept/empty.cfg"
start_qcar "--config=../kept/empty.cfg"
expect_eq "just emptied: status" "$(wait_end)" 0
expect_eq "just emptied: row 5" "$(screen_row 5)" "... A quip from the node"
expect_eq "just emptied: left" "$(wc -c <"$E2E_DIR/kept/empty.cfg")" 0
touch -d '-1 hour' "$E2E_DIR/kept/empty.cfg"
start_qcar "--config=../kept/empty.cfg"
expect_eq "empty file: status" "$(wait_end)" 0
expect_eq "empty file: filled" "$(wc -c <"$E2E_DIR/kept/empty.cfg")" 28
printf 'Kept outside\r\nNO\r\nNO\r\n>> \r\nTAGLINES.\r\n' >"$E2E_DIR/kept/shared.cfg"
start_qcar "--config=../kept/shared.cfg"
expect_eq "filled file: status" "$(wait_end)" 0
expect_eq "filled file: row 2" "$(screen_row 2)" "Kept outside"
expect_eq "filled file: row 5" "$(screen_row 5)" ">> A quip from the node"

# The screens name the file that was given.
: >"$work/TAGLINES"
start_qcar "--config=../kept/shared.cfg"
expect_eq "no taglines: status" "$(wait_end)" 0
expect_eq "no taglines: row 7" "$(screen_row 7)" "  in the last of the ../kept/shared.cfg file."
printf 'A quip from the node\r\n' >"$work/TAGLINES"

# Places where the file cannot be: the error report, no tag, nothing created.
rm -f "$work/THETAG.TXT"
start_qcar "--config=$E2E_DIR/nowhere/node1.cfg"
expect_eq "missing folder: status" "$(wait_end)" 0
report_shows 76 "missing folder"
[ -e "$E2E_DIR/nowhere" ] && fail "missing folder: it was created"
start_qcar "--config=$E2E_DIR/kept"
expect_eq "a folder: status" "$(wait_end)" 0
report_shows 75 "a folder"
[ -e "$work/THETAG.TXT" ] && fail "a config that cannot be read: a tag was written"

# A read-only folder, as an ordinary user (root may write anywhere): a file there is read, a
# missing one is not created.
if [ "$(id -u)" != 0 ] || command -v setpriv >/dev/null; then
  chmod 777 "$E2E_DIR" "$work"
  mkdir "$E2E_DIR/ro"
  printf 'Read only\r\nNO\r\nNO\r\n... \r\nTAGLINES.\r\n' >"$E2E_DIR/ro/node1.cfg"
  chmod 555 "$E2E_DIR/ro"
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' \
    "$([ "$(id -u)" = 0 ] && echo 'setpriv --reuid=65534 --regid=65534 --clear-groups')" \
    "$QCAR" >"$E2E_DIR/as-user"
  chmod 755 "$E2E_DIR/as-user"
  real=$QCAR
  QCAR=$E2E_DIR/as-user
  start_qcar "--config=$E2E_DIR/ro/node1.cfg"
  expect_eq "read-only folder, file there: status" "$(wait_end)" 0
  expect_eq "read-only folder, file there: row 2" "$(screen_row 2)" "Read only"
  rm -f "$work/THETAG.TXT"
  start_qcar "--config=$E2E_DIR/ro/node2.cfg"
  expect_eq "read-only folder, no file: status" "$(wait_end)" 0
  report_shows 75 "read-only folder, no file"
  [ -e "$E2E_DIR/ro/node2.cfg" ] && fail "read-only folder: the file was created"
  [ -e "$work/THETAG.TXT" ] && fail "read-only folder: a tag was written"
  QCAR=$real
  chmod 755 "$E2E_DIR/ro"
else
  echo "read-only folder: skipped, no way to run as an ordinary user"
fi

# No file name is a usage error.
set +e
"$QCAR" --config= >/dev/null 2>"$E2E_DIR/err"
expect_eq "--config=: status" "$?" 64
set -e
grep -q '^usage: qcar .*\[--config=FILE\] \[--caller=NAME\]' "$E2E_DIR/err" ||
  fail "the usage line lacks the options"

# --- --caller ----------------------------------------------------------------------------------

printf 'Thanks for reading, @FN@!\r\n' >"$work/TAGLINES"
start_qcar
expect_eq "no name: status" "$(wait_end)" 0
screen | grep -qF "No usable taglines found!" || fail "no name: a name line was chosen"

start_qcar "--caller=Ann Marie Lee"
expect_eq "a name: status" "$(wait_end)" 0
expect_eq "a name: row 5" "$(screen_row 5)" "... Thanks for reading, Ann!"
expect_tag "a name" "Thanks for reading, Ann!"

# The locale here is UTF-8, and so is the name: an ASCII tagline takes the name's charset, and
# the name is shown as typed.
printf '@LN@, @N@.\r\n' >"$work/TAGLINES"
start_qcar "--caller=Zoë Brontë"
expect_eq "UTF-8 name: status" "$(wait_end)" 0
expect_eq "UTF-8 name: row 5" "$(screen_row 5)" "... Brontë, Zoë Brontë."
expect_tag "UTF-8 name" 'Brontë, Zoë Brontë.'
# For a BBS's caller (CP437) the same name goes in as CP437.
(cd "$work" && "$QCAR" --charset=cp437 "--caller=Zoë Brontë" </dev/null >/dev/null)
expect_tag "UTF-8 name, CP437 run" $'Bront\x89, Zo\x89 Bront\x89.'

# A name with escape sequences, control bytes, markers and switches of its own: none of them
# act, on the terminal or in the tag.
start_qcar "--caller=$(printf '\033[6n\033[2J@D@ /MENU \007--help\tB@')"
expect_eq "odd name: status" "$(wait_end)" 0
expect_eq "odd name: row 5" "$(screen_row 5)" "... --helpB@, @D@ /MENU --helpB@."
grep -qF $'\e[6n' "$E2E_DIR/raw" && fail "odd name: its escape sequence reached the terminal"
grep -q $'\a' "$E2E_DIR/raw" && fail "odd name: its bell reached the terminal"

finish
