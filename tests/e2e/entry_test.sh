# "/INPUT" typed on a real terminal, with a letter outside ASCII.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
printf 'Old quip\r\n' >"$work/TAGLINES"

start_qcar /INPUT
wait_for "Enter your tagline on the line below (You have 76 characters.)"
keys -l "Café au lait, or tea?"
wait_for "Café au lait, or tea?"
keys Enter
expect_eq "exit status" "$(wait_end)" 0
# é is byte 130 in the tagline file, as in CP437.
expect_eq "tagline file" "$(od -An -tx1 "$work/TAGLINES" | tr -d ' \n')" \
  "$(printf 'Old quip\r\nCaf\202 au lait, or tea?\r\n' | od -An -tx1 | tr -d ' \n')"
expect_eq "preview" "$(screen_row 5)" "... Café au lait, or tea?"
modes_unchanged

# A line piped in works too.
rm -f "$work/THETAG.TXT"
printf 'Old quip\r\n' >"$work/TAGLINES"
(cd "$work" && echo "A piped quip" | "$QCAR" --charset=utf8 /INPUT >/dev/null)
expect_eq "piped line" "$(tr -d '\r' <"$work/TAGLINES" | sed -n 2p)" "A piped quip"
expect_eq "piped tag" "$(tr -d '\r' <"$work/THETAG.TXT" | sed -n 2p)" "... A piped quip"

# Input that ends with nothing typed appends nothing.
printf 'Old quip\r\n' >"$work/TAGLINES"
rm -f "$work/THETAG.TXT"
(cd "$work" && "$QCAR" --charset=utf8 /INPUT </dev/null >/dev/null)
expect_eq "after empty input" "$(cat "$work/TAGLINES")" "$(printf 'Old quip\r\n')"
[ -e "$work/THETAG.TXT" ] && fail "a tag was written with nothing typed"

finish
