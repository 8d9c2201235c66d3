# The guide's every-BBS steps (contrib/README.md, "Every BBS"), run as they are written, on qcar
# installed by `cmake --install`, as far as they go without a board: the names set for a board
# of our own, the sample copied, qcar.cfg written, the try-it step run as the BBS's account
# (nobody, when root runs the test; else this user) ending in a tagged message. Then what the
# guide promises of /INPUT, and that the sample's lines fit every guide's limit.
source "$(dirname "$0")/lib.sh"
guide=$(realpath "$(dirname "$0")/../../contrib/README.md")
install_qcar
sample=$prefix/share/qcar/TAGLINES
[ -f "$sample" ] || fail "the sample is not installed in share/qcar/"

# The guide's shell blocks from "## Every BBS" to the next section, the probe script aside.
awk '/^## Every BBS/ { on = 1; next } /^## / { on = 0 }
     on && /^ *```sh/ { code = 1; first = 1; next }
     on && /^ *```/ { code = 0; next }
     code && first && /#!/ { code = 0 }
     code { first = 0; sub(/^   /, ""); print }' "$guide" >"$E2E_DIR/steps.sh"
grep -q 'qcar-tag MSGTMP' "$E2E_DIR/steps.sh" || fail "no try-it step found in the guide"

# A board of our own: its folders under the test's, its account nobody (root) or this user.
if [ "$(id -u)" = 0 ]; then
  account=nobody
  chmod 755 "$E2E_DIR"
else
  account=$(id -un)
fi
# A command as the BBS's account.
as_account() {
  if [ "$account" = "$(id -un)" ]; then sh -c "$1"; else su -s /bin/sh -c "$1" "$account"; fi
}
sed -i -e "s|^BBS_USER=[^ ]*|BBS_USER=$account|" \
  -e "s|^NODE=/|NODE=$E2E_DIR/|" -e "s|^TAGS=/|TAGS=$E2E_DIR/|" \
  -e "s|/usr/local/share/qcar/TAGLINES|$sample|" "$E2E_DIR/steps.sh"
# su to oneself asks for a password: an ordinary user runs the command as it is.
[ "$account" != "$(id -un)" ] ||
  sed -i "s|^su -s /bin/sh -c \('.*'\) \"\$BBS_USER\"\$|sh -c \1|" "$E2E_DIR/steps.sh"
grep -q "^BBS_USER=$account " "$E2E_DIR/steps.sh" || fail "the guide's BBS_USER line moved"

set +e
(cd "$E2E_DIR" && PATH="$prefix/bin:/usr/bin:/bin" bash -e "$E2E_DIR/steps.sh" \
  </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err")
status=$?
set -e
expect_eq "the steps: status" "$status" 0
[ -s "$E2E_DIR/err" ] && fail "the steps said: $(cat "$E2E_DIR/err")"
node=$(sed -n 's/^NODE=\([^ ]*\).*/\1/p' "$E2E_DIR/steps.sh")
tags=$(sed -n 's/^TAGS=\([^ ]*\).*/\1/p' "$E2E_DIR/steps.sh")
# What od -c showed, its offsets and blanks taken out.
shown=$(grep -ao '[0-7]\{7\}\( .*\)\?$' "$E2E_DIR/out" | sed 's/^[0-7]*//' | tr -d ' \n')
[[ $shown == 'Test.\r\n\r\r\n...'*'---QCARv1.6[R]\r\n\r\n' ]] ||
  fail "od showed no tagged message: $(cat "$E2E_DIR/out")"
tag=$(sed -n 's/^\.\.\. \(.*\)\r$/\1/p' "$node/THETAG.TXT" 2>/dev/null || true)
awk -v tag="$tag" -f "$(dirname "$0")/../sample_tag.awk" "$sample" ||
  fail "the tag is not a line of the sample: $tag"
[ -e "$node/MSGTMP" ] && fail "the try-it message was left in the node folder"

# /INPUT as the account appends to the tagline file the guide gave it.
printf 'Test.\r\n' >"$node/MSGTMP"
chmod 666 "$node/MSGTMP"
set +e
printf 'A quip typed by a caller\r' |
  (cd "$node" && PATH="$prefix/bin:/usr/bin:/bin" as_account 'qcar-tag MSGTMP /INPUT' \
    >"$E2E_DIR/out" 2>"$E2E_DIR/err")
set -e
grep -qx $'A quip typed by a caller\r' "$tags/TAGLINES" ||
  fail "/INPUT as the BBS's account added nothing to the tagline file"
grep -qa -- '... A quip typed by a caller' "$node/MSGTMP" || fail "/INPUT: the message has no tag"

# Every line of the sample fits the shortest limit a guide sets: 73 characters (DayDream).
awk '{ sub(/\r$/, "") } length($0) > 73 { print FILENAME ": line " NR " has " length($0) }' \
  "$sample" >"$E2E_DIR/long"
[ -s "$E2E_DIR/long" ] && fail "$(cat "$E2E_DIR/long")"

finish
