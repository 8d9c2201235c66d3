# Real UTF-8 taglines: 40 one-line quips of Debian's German and Spanish fortunes (the Italian ones
# spell their accents in ASCII), read
# where the packages put them, listed on a UTF-8 terminal as written, and written to the tag in
# UTF-8 for a modern run and in CP437 for a BBS's caller.
source "$(dirname "$0")/lib.sh"
fortunes=/usr/share/games/fortunes
for language in de es; do
  [ -d "$fortunes/$language" ] || skip "no $fortunes/$language (apt-get install fortunes-$language)"
done
work="$E2E_DIR/work"
mkdir -p "$work"

# The one-line quips outside ASCII that fit a listed row, in the files' own order: 20 German and
# 20 Spanish. Lines that the chooser or the writer would read as markers stay out, and so do
# the few with C1 controls, which the screen shows as U+FFFD.
quips() {  # language, how many
  local all="$E2E_DIR/all-$1"
  for file in "$fortunes/$1"/*; do
    case $file in *.dat | *.u8) continue ;; esac
    [ -f "$file" ] && LC_ALL=C awk 'BEGIN { RS = "\n%\n" }
      !/\n/ && /[\200-\377]/ && length($0) <= 70 && !/[@\t\r]/ && !/^;/ && !/ $/ &&
      !/\302[\200-\237]/ { print }' "$file"
  done | while IFS= read -r line; do
    if printf '%s\n' "$line" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
      printf '%s\n' "$line"
    fi
  done >"$all"
  head -n "$2" "$all"
}
{ quips de 20; quips es 20; } >"$E2E_DIR/quips"
[ "$(wc -l <"$E2E_DIR/quips")" -eq 40 ] || fail "fewer than 40 quips in the fortunes"
{ sed 's/$/\r/' "$E2E_DIR/quips"; for i in 1 2 3 4 5; do printf 'Filler %d\r\n' "$i"; done; } \
  >"$work/TAGLINES"

start_qcar /MENU
wait_for "Tagline Lister Mode"
n=0
while IFS= read -r quip; do
  n=$((n + 1))
  if [ "$n" -eq 21 ]; then
    keys +
    wait_for "21: "
  fi
  row=$(( (n - 1) % 20 + 1 ))
  expect_eq "quip $n" "$(screen_row "$row" | sed 's/ *$//')" "$n: $quip"
done <"$E2E_DIR/quips"
case $(screen_row 21) in ┌──*) ;; *) fail "no border under the second page" ;; esac
keys q
expect_eq "exit status" "$(wait_end)" 0

# A quip taken by number: its own bytes in a modern run; CP437 for a BBS's caller, each letter
# its CP437 byte where CP437 has it.
pick=$(awk '{ n++ } /[äöüÄÖÜßñé]/ && !found { found = n } END { print found }' "$E2E_DIR/quips")
quip=$(sed -n "${pick}p" "$E2E_DIR/quips")
(cd "$work" && printf 'T%s\r' "$pick" | "$QCAR" --charset=utf8 /MENU >/dev/null)
expect_eq "modern tag" "$(sed -n 2p "$work/THETAG.TXT" | tr -d '\r')" "... $quip"
(cd "$work" && printf 'T%s\r' "$pick" | "$QCAR" --charset=cp437 /MENU >/dev/null)
expected=$(printf '... %s' "$quip" | iconv -f UTF-8 -t CP437 2>/dev/null | od -An -tx1 | tr -d ' \n')
if [ -n "$expected" ]; then
  expect_eq "CP437 tag" "$(sed -n 2p "$work/THETAG.TXT" | tr -d '\r\n' | od -An -tx1 | tr -d ' \n')" \
    "$expected"
fi
# No UTF-8 is left in the CP437 tag.
iconv -f UTF-8 -t UTF-8 <"$work/THETAG.TXT" >/dev/null 2>&1 && fail "the CP437 tag reads as UTF-8"

finish
