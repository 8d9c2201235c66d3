# Esc pressed by reflex in a real terminal, in both character sets: the key typed after it
# counts, in the lister, at its prompts and in "/INPUT". Then terminal strings that a caller
# began or a reply left open, piped in: they end at the Enter, and never leak.
source "$(dirname "$0")/lib.sh"
TOOL=$(realpath "$2")
work="$E2E_DIR/work"
mkdir -p "$work"

taglines() {
  for i in $(seq 45); do
    if [ "$i" = 30 ]; then printf 'A Zebra crossing\r\n'; else printf 'Tagline number %d\r\n' "$i"; fi
  done >"$work/TAGLINES"
  rm -f "$work/THETAG.TXT"
}
# The tag line of THETAG.TXT, without its prefix.
tag_line() { tr -d '\r' <"$work/THETAG.TXT" | sed -n 2p | sed 's/^\.\.\. //'; }
# Esc, a moment's pause as a person's fingers take, then the keys.
esc_then() {
  keys Escape
  sleep 0.3
  keys "$@"
}

for charset in utf8 cp437; do
  # The BBS profile behind a relay that shows CP437 as a BBS terminal does.
  wrapper=""
  [ "$charset" = cp437 ] && wrapper="'$TOOL' bbs '$E2E_DIR/bbs.raw'"

  # Esc, then Q: the lister ends, and the list stays.
  taglines
  QCAR_WRAPPER=$wrapper start_qcar "--charset=$charset" /MENU
  wait_for "Tagline Lister Mode"
  esc_then q
  expect_eq "$charset: exit status after Esc, Q" "$(wait_end)" 0
  [ -e "$work/THETAG.TXT" ] && fail "$charset: a tag was written after Esc, Q"
  expect_eq "$charset: row 1 after Esc, Q" "$(screen_row 1)" "1: Tagline number 1"
  modes_unchanged

  # The same typed at once, as a terminal's Alt-Q sends it.
  taglines
  QCAR_WRAPPER=$wrapper start_qcar "--charset=$charset" /MENU
  wait_for "Tagline Lister Mode"
  keys Escape q
  expect_eq "$charset: exit status after Alt-Q" "$(wait_end)" 0

  # T, Esc, 3, Enter: line 3.
  taglines
  QCAR_WRAPPER=$wrapper start_qcar "--charset=$charset" /MENU
  wait_for "Tagline Lister Mode"
  keys t
  wait_for "Enter Tagline # now:"
  esc_then 3 Enter
  expect_eq "$charset: exit status after T 3" "$(wait_end)" 0
  expect_eq "$charset: the tag after T, Esc, 3" "$(tag_line)" "Tagline number 3"

  # A search for Zebra, with an Esc before it, finds Zebra.
  taglines
  QCAR_WRAPPER=$wrapper start_qcar "--charset=$charset" /MENU
  wait_for "Tagline Lister Mode"
  keys s
  wait_for "Search Text:"
  esc_then Z e b r a
  wait_for "Search Text: Zebra"
  keys Enter
  wait_for "Is This It [Y/N/Q]?"
  keys y Enter
  expect_eq "$charset: exit status after the search" "$(wait_end)" 0
  expect_eq "$charset: the tag the search found" "$(tag_line)" "A Zebra crossing"

  # "/INPUT": A, Esc, Bcd.
  taglines
  QCAR_WRAPPER=$wrapper start_qcar "--charset=$charset" /INPUT
  wait_for "Enter your tagline on the line below"
  keys A
  esc_then B c d
  wait_for "ABcd"
  keys Enter
  expect_eq "$charset: exit status after /INPUT" "$(wait_end)" 0
  expect_eq "$charset: the line appended" "$(tr -d '\r' <"$work/TAGLINES" | tail -n 1)" "ABcd"
  expect_eq "$charset: the typed tag" "$(tag_line)" "ABcd"
  modes_unchanged
done

# Piped in: Esc and P with a letter after it is no terminal's reply but typed text; the line
# ends at its Enter, and the run with it.
for charset in cp437 utf8; do
  printf 'Old quip\r\n' >"$work/TAGLINES"
  (cd "$work" && (printf 'Hi\033Peace and quiet\r'; sleep 1.5; printf 'second try\r') 2>/dev/null |
    "$QCAR" "--charset=$charset" /INPUT >/dev/null) || true
  expect_eq "$charset: Esc and P piped in" "$(tr -d '\r' <"$work/TAGLINES" | tail -n 1)" \
    "HiPeace and quiet"
  # A terminal string longer than any reply is dropped to its end, none of it typed.
  printf 'Old quip\r\n' >"$work/TAGLINES"
  (cd "$work" && (printf 'Hi\033]11;'; head -c 600 /dev/zero | tr '\0' x; printf '\007 there\r') |
    "$QCAR" "--charset=$charset" /INPUT >/dev/null)
  expect_eq "$charset: a long terminal string piped in" \
    "$(tr -d '\r' <"$work/TAGLINES" | tail -n 1)" "Hi there"
done

finish
