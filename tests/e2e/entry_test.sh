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
# An all-ASCII file takes the line in the terminal's charset: UTF-8 here.
expect_eq "tagline file" "$(od -An -tx1 "$work/TAGLINES" | tr -d ' \n')" \
  "$(printf 'Old quip\r\nCaf\303\251 au lait, or tea?\r\n' | od -An -tx1 | tr -d ' \n')"
expect_eq "preview" "$(screen_row 5)" "... Café au lait, or tea?"
expect_eq "tag in UTF-8" "$(sed -n 2p "$work/THETAG.TXT" | tr -d '\r')" "... Café au lait, or tea?"
modes_unchanged

# A file of CP437 lines takes it in CP437 (é is byte 130), and the tag shows as typed.
rm -f "$work/THETAG.TXT"
printf 'Old quip\r\nNa\213ve\r\n' >"$work/TAGLINES"
start_qcar /INPUT
wait_for "Enter your tagline on the line below"
keys -l "Déjà vu — again"
wait_for "Déjà vu — again"
keys Enter
expect_eq "CP437 file: exit status" "$(wait_end)" 0
expect_eq "CP437 file" "$(od -An -tx1 "$work/TAGLINES" | tr -d ' \n')" \
  "$(printf 'Old quip\r\nNa\213ve\r\nD\202j\205 vu - again\r\n' | od -An -tx1 | tr -d ' \n')"
expect_eq "CP437 file: preview" "$(screen_row 5)" "... Déjà vu — again"

# A file of UTF-8 lines takes it in UTF-8.
rm -f "$work/THETAG.TXT"
printf 'Old quip\r\nNa\303\257ve\r\n' >"$work/TAGLINES"
(cd "$work" && printf 'caf\202\n' | "$QCAR" --charset=cp437 /INPUT >/dev/null)
expect_eq "UTF-8 file from a CP437 terminal" "$(sed -n 3p "$work/TAGLINES" | tr -d '\r')" "café"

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
