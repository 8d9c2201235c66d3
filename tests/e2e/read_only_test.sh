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
fi
status=0
(cd "$work" && "${as_user[@]}" "$QCAR" --charset=cp437 </dev/null >/dev/null) || status=$?
expect_eq "status" "$status" 0
expect_eq "tag line" "$(tr -d '\r' <"$work/THETAG.TXT" | sed -n 2p)" "... A read-only quip"
expect_eq "tagline file untouched" "$(cat "$work/TAGLINES")" "$(printf 'A read-only quip\r\n')"
finish
