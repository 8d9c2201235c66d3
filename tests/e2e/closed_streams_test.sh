# Standard input, output or error closed by whoever started qcar (a daemon, a script with <&-):
# no keys and nowhere to draw, as with /dev/null. The lister ends as at the end of its input,
# instead of waiting for ever on a descriptor that is its own, and no screen reaches a file.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
for i in $(seq 45); do printf 'Tagline number %d\r\n' "$i"; done >"$work/TAGLINES"
tags_sum=$(md5sum <"$work/TAGLINES")

# Runs qcar in $work with these redirections of its own (closed ones given as <&- and the
# like), guarded by a timeout that only a hang reaches; prints its exit status.
run_closed() {  # redirections, then qcar's arguments
  local closing=$1
  shift
  local status=0
  (cd "$work" && exec >/dev/null && eval "exec $closing" && exec timeout 5 "$QCAR" --charset=cp437 "$@") ||
    status=$?
  echo "$status"
}

for closing in '<&-' '<&- >&-' '<&- >&- 2>&-'; do
  rm -f "$work/THETAG.TXT"
  expect_eq "lister, $closing: status" "$(run_closed "$closing" /MENU)" 0
  [ -e "$work/THETAG.TXT" ] && fail "lister, $closing: a tag was written with no key typed"
  expect_eq "entry, $closing: status" "$(run_closed "$closing" /INPUT)" 0
  expect_eq "entry, $closing: tagline file" "$(md5sum <"$work/TAGLINES")" "$tags_sum"
done

# Output and error closed, keys from a pipe: the typed line is the tag, and no screen is
# written into the files qcar opens.
rm -f "$work/THETAG.TXT"
status=0
(cd "$work" && printf 'A quip typed blind\r' | timeout 5 "$QCAR" --charset=cp437 /INPUT >&- 2>&-) ||
  status=$?
expect_eq "entry blind: status" "$status" 0
expect_eq "entry blind: tag line" "$(tr -d '\r' <"$work/THETAG.TXT" | sed -n 2p)" "... A quip typed blind"
expect_eq "entry blind: last tagline" "$(tail -n 1 "$work/TAGLINES" | tr -d '\r')" "A quip typed blind"
grep -q $'\x1b' "$work/TAGLINES" "$work/THETAG.TXT" "$work/qcar.cfg" && fail "escape sequences in a file"

finish
