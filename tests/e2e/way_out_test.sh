# Every way out in a real terminal, in both character sets and at 25 rows and 24 (the usual
# default): the screen stays as it is and the cursor waits in column 1 of the row under it,
# where the shell's prompt or the BBS's next line goes, never inside the screen. A screen that
# reaches a 24-row terminal's last row goes up a row for it.
source "$(dirname "$0")/lib.sh"
TOOL=$(realpath "$2")
work="$E2E_DIR/work"
mkdir -p "$work"
for i in $(seq 45); do printf 'Tagline number %d\r\n' "$i"; done >"$work/TAGLINES"
menu_bottom="└               Quipcarouselle v1.06(ƒ) - Tagline Lister Mode                 ┘"
hint="                    > If you need help, just type QCAR/? <"

for PANE_ROWS in 25 24; do
for charset in utf8 cp437; do
  # The BBS profile behind a relay that shows CP437 as a BBS terminal does.
  wrapper=""
  [ "$charset" = cp437 ] && wrapper="'$TOOL' bbs '$E2E_DIR/bbs.raw'"
  # The lister's last row is 24: on a terminal of 24 rows it goes up a row for the cursor.
  up=$((PANE_ROWS == 24 ? 1 : 0))
  under_menu="$((25 - up)) 1"
  where="$charset, $PANE_ROWS rows"

  # The random finish: its hint on row 23, the cursor under it.
  QCAR_WRAPPER=$wrapper start_qcar "--charset=$charset"
  expect_eq "$where: exit status of the random finish" "$(wait_end)" 0
  expect_eq "$where: row 23 after the random finish" "$(screen_row 23)" "$hint"
  expect_eq "$where: cursor after the random finish" "$(cursor)" "24 1"
  modes_unchanged

  # The help screen.
  QCAR_WRAPPER=$wrapper start_qcar "--charset=$charset" '/?'
  expect_eq "$where: exit status of the help" "$(wait_end)" 0
  expect_eq "$where: cursor after the help" "$(cursor)" "$(($(screen | grep -n . | tail -n 1 | cut -d: -f1) + 1)) 1"

  # Q in the lister: the menu's last row is row 24, the cursor on row 25.
  QCAR_WRAPPER=$wrapper start_qcar "--charset=$charset" /MENU
  wait_for "Tagline Lister Mode"
  keys q
  expect_eq "$where: exit status after Q" "$(wait_end)" 0
  expect_eq "$where: the menu's last row after Q" "$(screen_row $((24 - up)))" "$menu_bottom"
  expect_eq "$where: row 1 after Q" "$(screen_row 1)" "$((1 + up)): Tagline number $((1 + up))"
  expect_eq "$where: cursor after Q" "$(cursor)" "$under_menu"
  modes_unchanged

  # Ctrl-C in the lister, and at its search prompt, whose echo is inside the menu.
  QCAR_WRAPPER=$wrapper start_qcar "--charset=$charset" /MENU
  wait_for "Tagline Lister Mode"
  keys C-c
  expect_eq "$where: exit status after Ctrl-C" "$(wait_end)" 130
  expect_eq "$where: the menu's last row after Ctrl-C" "$(screen_row $((24 - up)))" "$menu_bottom"
  expect_eq "$where: cursor after Ctrl-C" "$(cursor)" "$under_menu"
  modes_unchanged
  QCAR_WRAPPER=$wrapper start_qcar "--charset=$charset" /MENU
  wait_for "Tagline Lister Mode"
  keys s
  wait_for "Search Text:"
  keys -l "number"
  wait_for "Search Text: number"
  keys C-c
  expect_eq "$where: exit status after Ctrl-C at the search" "$(wait_end)" 130
  expect_eq "$where: cursor after Ctrl-C at the search" "$(cursor)" "$under_menu"
  modes_unchanged
done
done
PANE_ROWS=25

# Ctrl-C in "/INPUT", a line half typed over four rows: the cursor under its last row.
start_qcar --charset=utf8 /INPUT
wait_for "Enter your tagline on the line below"
keys -l "$(printf 'w%.0s' $(seq 250))"
wait_for "$(printf 'w%.0s' $(seq 80))"
keys C-c
expect_eq "exit status after Ctrl-C in /INPUT" "$(wait_end)" 130
last=$(screen | grep -n . | tail -n 1 | cut -d: -f1)
screen_row "$last" | grep -qx 'w*' || fail "the last row is not the typed line's"
expect_eq "cursor after Ctrl-C in /INPUT" "$(cursor)" "$((last + 1)) 1"
modes_unchanged

finish
