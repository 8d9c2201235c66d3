# A tagline file and a configuration that may not be written still give a tag: they are only
# read. Run as an ordinary user, since root may write anything.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
chmod 777 "$E2E_DIR" "$work"
printf 'A read-only quip\r\n' >"$work/TAGLINES"
printf 'NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n' >"$work/qcar.cfg"
chmod 444 "$work/TAGLINES" "$work/qcar.cfg"
as_user=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || skip "running as root and no setpriv to run as an ordinary user"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  # The build may sit in a folder that only root can reach (a clone in a private folder).
  cp "$QCAR" "$E2E_DIR/qcar"
  chmod 755 "$E2E_DIR/qcar"
  QCAR="$E2E_DIR/qcar"
fi
status=0
(cd "$work" && "${as_user[@]}" "$QCAR" --charset=cp437 </dev/null >/dev/null) || status=$?
expect_eq "status" "$status" 0
expect_eq "tag line" "$(tr -d '\r' <"$work/THETAG.TXT" | sed -n 2p)" "... A read-only quip"
expect_eq "tagline file untouched" "$(cat "$work/TAGLINES")" "$(printf 'A read-only quip\r\n')"

# THETAG.TXT as a link to a file of the sysop's, and as a link to nothing: the link is
# replaced, the sysop's file stays as it was, and nothing is made where the link pointed.
printf "The sysop's own\r\n" >"$E2E_DIR/sysop-file"
for target in "$E2E_DIR/sysop-file" "$E2E_DIR/made-through-a-link"; do
  rm -f "$work/THETAG.TXT"
  ln -s "$target" "$work/THETAG.TXT"
  status=0
  (cd "$work" && "${as_user[@]}" "$QCAR" --charset=cp437 </dev/null >/dev/null) || status=$?
  expect_eq "link to $target: status" "$status" 0
  [ -L "$work/THETAG.TXT" ] && fail "link to $target: still a link"
  expect_eq "link to $target: tag line" "$(tr -d '\r' <"$work/THETAG.TXT" | sed -n 2p)" "... A read-only quip"
done
expect_eq "the sysop's file" "$(cat "$E2E_DIR/sysop-file")" "$(printf "The sysop's own\r\n")"
[ -e "$E2E_DIR/made-through-a-link" ] && fail "a file was made through a link to nothing"

# A folder that refuses writing, where qcar.cfg and then THETAG.TXT must be made: error 75
# (refused), not 76 (a folder that is not there).
refused="$E2E_DIR/refused"
mkdir -p "$refused"
printf 'Cats\r\n' >"$refused/TAGLINES"
chmod 555 "$refused"
printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${as_user[*]}" "$QCAR" >"$E2E_DIR/qcar-as-user"
chmod 755 "$E2E_DIR/qcar-as-user"
QCAR="$E2E_DIR/qcar-as-user" RUN_DIR=$refused
for missing in qcar.cfg THETAG.TXT; do
  if [ "$missing" = THETAG.TXT ]; then
    chmod 755 "$refused"
    printf 'NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n' >"$refused/qcar.cfg"
    chmod 555 "$refused"
  fi
  start_qcar --charset=cp437
  expect_eq "no $missing: status" "$(wait_end)" 0
  report_shows 75 "no $missing"
done
expect_eq "the refused folder" "$(ls -A "$refused" | tr '\n' ' ')" "TAGLINES qcar.cfg "
finish
