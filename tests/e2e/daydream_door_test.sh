# DayDream's editor door, contrib/daydream/qcar-dd.c, built against a stand-in of DayDream's door
# library (the real one talks to the board over a socket; this one runs what the board would
# run, at once): a saved message is tagged, and an aborted reply is never left for DayDream to
# post with its quoted text, whether the editor failed, saved nothing, or could not be run.
source "$(dirname "$0")/lib.sh"
CONTRIB=$(realpath "$(dirname "$0")/../../contrib")
command -v cc >/dev/null || skip "no C compiler (cc) for the door"
export QCAR

# The stand-in library: what qcar-dd calls, with DayDream's signatures.
mkdir -p "$E2E_DIR/stub" "$E2E_DIR/dd" "$E2E_DIR/doors" "$E2E_DIR/temp" "$E2E_DIR/taglines"
cat >"$E2E_DIR/stub/ddlib.h" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#define USER_HANDLE 1
struct dif { int node; };
static struct dif stub_door;
static struct dif *dd_initdoor(char *node) { stub_door.node = atoi(node); return &stub_door; }
static int dd_changestatus(struct dif *d, char *status) { (void)d; (void)status; return 1; }
static void dd_getstrval(struct dif *d, char *value, int which)
{
	(void)d;
	if (which == USER_HANDLE)
		strcpy(value, "Ann Lee");
}
static void dd_sendstring(struct dif *d, const char *text) { (void)d; fputs(text, stdout); }
/* The board runs the program on the caller's line and answers when it has ended. */
static int dd_system(struct dif *d, char *command, int mode)
{
	(void)d;
	(void)mode;
	if (system(command) != 0)
		fputs("Error running program.\n", stdout);
	return 1;
}
/* An external command typed as the caller would: the editor door of $STUB_DOOR. */
static void dd_docmd(struct dif *d, char *command)
{
	(void)d;
	(void)command;
	if (getenv("STUB_DOOR"))
		system(getenv("STUB_DOOR"));
}
static void dd_close(struct dif *d) { (void)d; }
C
cc -O2 -Wall -Wextra -Wno-unused-function -I"$E2E_DIR/stub" -DDDTMP="\"$E2E_DIR/dd\"" \
  -o "$E2E_DIR/doors/qcar-dd" "$CONTRIB/daydream/qcar-dd.c" 2>"$E2E_DIR/cc.log" ||
  { cat "$E2E_DIR/cc.log" >&2; fail "qcar-dd does not build"; finish; }
[ -s "$E2E_DIR/cc.log" ] && { cat "$E2E_DIR/cc.log" >&2; fail "qcar-dd builds with warnings"; }

# qcar-fsed as the guide says: installed executable beside the door, its settings at the top
# set for this board.
printf 'A quip\r\n' >"$E2E_DIR/taglines/TAGLINES"
printf 'NO\r\nNO\r\n \r\n... \r\n%s/taglines/TAGLINES\r\n' "$E2E_DIR" >"$E2E_DIR/qcar.cfg"
sed -e "s|^NODE_DIR=[^ ]*|NODE_DIR=$E2E_DIR/temp/node\$1|" \
    -e "s|^QCAR_CFG=[^ ]*|QCAR_CFG=$E2E_DIR/qcar.cfg|" \
    -e "s|^EDITOR_CMD=[^ ]*|EDITOR_CMD=$E2E_DIR/doors/editor|" \
    -e "s|^SWITCHES=[^ ]*|SWITCHES=|" \
    -e "s|^QCAR_BIN=[^ ]*|QCAR_BIN=$CONTRIB|" "$CONTRIB/daydream/qcar-fsed" >"$E2E_DIR/doors/qcar-fsed"
chmod 755 "$E2E_DIR/doors/qcar-fsed"
grep -q "^QCAR_BIN=$CONTRIB" "$E2E_DIR/doors/qcar-fsed" || fail "qcar-fsed's settings moved"
# The caller's stdio editor: $EDIT says what the caller does.
cat >"$E2E_DIR/doors/editor" <<'SH'
#!/bin/sh
case $EDIT in
  save) printf 'My reply.\n' >>"$1" ;;
  fail) printf 'Half a reply' >>"$1"; exit 1 ;;
  nothing) ;;
esac
SH
chmod 755 "$E2E_DIR/doors/editor"

message=$E2E_DIR/dd/fsed1.txt
quote=$E2E_DIR/dd/daydream1.msg
block=$' \n \n... A quip\n--- QCAR v1.6 [R]\n\n'
# One message entry: the quote of a reply ($1, or none), what the caller does ($2), and the
# door's own arguments after the node.
entry() {
  rm -f "$message" "$quote"
  [ -z "$1" ] || printf '%s' "$1" >"$quote"
  EDIT=$2 "$E2E_DIR/doors/qcar-dd" 1 "${@:3}" </dev/null >"$E2E_DIR/out" 2>&1 ||
    fail "the door failed: $(cat "$E2E_DIR/out")"
}
expect_message() {  # what, bytes
  if [ ! -f "$message" ]; then
    fail "$1: no message to post"
  elif ! cmp -s "$message" <(printf '%s' "$2"); then
    fail "$1: the message differs; it holds:"
    od -c "$message" | head -12 >&2
  fi
}
expect_aborted() {
  [ -e "$message" ] && { fail "$1: DayDream would post: $(od -c "$message" | head -4)"; }
  return 0
}
reply=$' > Are you coming on Friday?\n'

entry "$reply" save
expect_message "a saved reply" "$reply"$'My reply.\n'"$block"
entry "" save
expect_message "a saved new message" $'My reply.\n'"$block"
entry "$reply" fail
expect_aborted "a reply whose editor failed"
entry "$reply" nothing
expect_aborted "a reply the caller left without saving"
entry "" nothing
expect_aborted "a new message with nothing saved"

# qcar-fsed that DayDream cannot run (not executable): no editor, and the quote is not posted.
chmod 644 "$E2E_DIR/doors/qcar-fsed"
entry "$reply" save
expect_aborted "qcar-fsed not executable"
chmod 755 "$E2E_DIR/doors/qcar-fsed"

# qcar-editor missing: the editor runs all the same, the message goes untagged.
mv "$E2E_DIR/doors/qcar-fsed" "$E2E_DIR/qcar-fsed"
sed "s|^QCAR_BIN=[^ ]*|QCAR_BIN=$E2E_DIR/nowhere|" "$E2E_DIR/qcar-fsed" >"$E2E_DIR/doors/qcar-fsed"
chmod 755 "$E2E_DIR/doors/qcar-fsed"
entry "$reply" save
expect_message "no qcar-editor" "$reply"$'My reply.\n'
entry "$reply" fail
expect_aborted "no qcar-editor, the editor failed"
mv "$E2E_DIR/qcar-fsed" "$E2E_DIR/doors/qcar-fsed"

# DDEd as the editor door (DDEDQ): it looks for the quote under the nested node's name, and a
# message it saved is tagged by qcar alone.
nested=$E2E_DIR/dd/daydream1_1.msg
export STUB_DOOR="cat '$nested' >'$message' && printf 'Typed in DDEd.\n' >>'$message'"
entry "$reply" "" DDEDQ
expect_message "DDEd saved the reply" "$reply"$'Typed in DDEd.\n'"$block"
[ -e "$nested" ] && fail "DDEd: the nested quote was left behind"
export STUB_DOOR=true
entry "$reply" "" DDEDQ
expect_aborted "DDEd saved nothing"

finish
