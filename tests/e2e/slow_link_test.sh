# Keys whose bytes a slow link keeps apart, typed into a real terminal with real pauses: a cursor
# or function key is never taken for the letters of its sequence, a letter stays one letter.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"

# The bytes given in hex, as the terminal would send them.
bytes() { keys -H "$@"; }

for charset in utf8 cp437; do
  for i in $(seq 45); do printf 'Tagline number %d\r\n' "$i"; done >"$work/TAGLINES"
  rm -f "$work/THETAG.TXT"
  start_qcar "--charset=$charset" /MENU
  wait_for "Tagline Lister Mode"
  # Up, its ESC 300 ms ahead of "[A": the "A" is no command (it asked for another file).
  bytes 1b
  sleep 0.3
  bytes 5b 41
  # F2, ESC O Q, cut twice: the "Q" does not quit. F3, ESC O R: the "R" writes no random tag.
  bytes 1b
  sleep 0.3
  bytes 4f
  sleep 0.3
  bytes 51
  bytes 1b 4f
  sleep 0.3
  bytes 52
  # A terminal's reply, cut by the link: its letters ("r", "q") are no commands either.
  bytes 1b 50 31 24
  sleep 0.3
  bytes 72 30 3b 31 6d 1b 5c
  bytes 1b 5d 31 31 3b
  sleep 0.3
  bytes 72 67 62 3a 30 30 2f 30 30 2f 30 30 1b 5c
  # Then a page forward shows that the menu still waits where it was, with nothing asked.
  keys +
  wait_for "21: Tagline number 21"
  keys q
  expect_eq "$charset: exit status" "$(wait_end)" 0
  [ -e "$work/THETAG.TXT" ] && fail "$charset: a split key wrote a tag"
  modes_unchanged
done

# "/INPUT": é with its two bytes 300 ms apart is one letter, CP437 byte 130 in the file.
printf 'Old quip\r\n' >"$work/TAGLINES"
start_qcar /INPUT
wait_for "Enter your tagline on the line below (You have 76 characters.)"
bytes 63 61 66 c3
sleep 0.3
bytes a9 21
wait_for "café!"
keys Enter
expect_eq "exit status" "$(wait_end)" 0
expect_eq "tagline file" "$(od -An -tx1 "$work/TAGLINES" | tr -d ' \n')" \
  "$(printf 'Old quip\r\ncaf\303\251!\r\n' | od -An -tx1 | tr -d ' \n')"

# The same through a pipe.
printf 'Old quip\r\n' >"$work/TAGLINES"
(cd "$work" && (printf 'caf\303'; sleep 0.3; printf '\251!\n') | "$QCAR" --charset=utf8 /INPUT >/dev/null)
expect_eq "piped tagline file" "$(od -An -tx1 "$work/TAGLINES" | tr -d ' \n')" \
  "$(printf 'Old quip\r\ncaf\303\251!\r\n' | od -An -tx1 | tr -d ' \n')"

finish
