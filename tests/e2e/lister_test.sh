# "/MENU" on a real terminal: a page and its menu, keys, a hang-up while it waits.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
for i in $(seq 45); do printf 'Tagline number %d\r\n' "$i"; done >"$work/TAGLINES"

start_qcar /MENU
wait_for "Tagline Lister Mode"
expect_eq "row 1" "$(screen_row 1)" "1: Tagline number 1"
expect_eq "row 20" "$(screen_row 20)" "20: Tagline number 20"
expect_eq "row 21" "$(screen_row 21)" "┌$(printf '─%.0s' $(seq 72)) 1 ──┐"
expect_eq "row 22" "$(screen_row 22)" "│       [T] to input tagline #, [Q]uit, [S]earch, [+] Forward, [-] Back       │"
expect_eq "row 23" "$(screen_row 23)" "│               [A]nother Tagline File        [R]andom Tagline                │"
expect_eq "row 24" "$(screen_row 24)" "└               Quipcarouselle v1.06(ƒ) - Tagline Lister Mode                 ┘"

# Waiting for a key uses no processor time.
pid=$(qcar_pid)
if [ -n "$pid" ]; then
  before=$(cpu_ticks "$pid")
  sleep 2
  after=$(cpu_ticks "$pid")
  [ $((after - before)) -le 2 ] || fail "the menu used $((after - before)) CPU ticks in 2 seconds of waiting"
else
  fail "no qcar process while the menu waits"
fi

# A page forward, then a line by number.
keys +
wait_for "21: Tagline number 21"
expect_eq "row 21 on page 2" "$(screen_row 21)" "┌$(printf '─%.0s' $(seq 72)) 2 ──┐"
keys t
wait_for "Enter Tagline # now:"
keys 3 3 Enter
expect_eq "exit status" "$(wait_end)" 0
expect_eq "THETAG.TXT" "$(tr -d '\r' <"$work/THETAG.TXT" | sed -n 2p)" "... Tagline number 33"
expect_eq "preview" "$(screen_row 5)" "... Tagline number 33"
modes_unchanged

# A hang-up while the menu waits ends the run at once, cleanly.
rm -f "$work/THETAG.TXT"
start_qcar /MENU
wait_for "Tagline Lister Mode"
pid=$(qcar_pid)
kill -HUP "$pid"
for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$pid" 2>/dev/null && fail "qcar still runs a second after a hang-up"
expect_eq "exit status after hang-up" "$(wait_end)" 0
[ -e "$work/THETAG.TXT" ] && fail "a tag was written after a hang-up"
modes_unchanged

# "Q" leaves the list and the menu on the screen and writes nothing: an earlier run's tag is gone.
printf 'previous' >"$work/THETAG.TXT"
start_qcar /MENU
wait_for "Tagline Lister Mode"
keys q
expect_eq "exit status after Q" "$(wait_end)" 0
[ -e "$work/THETAG.TXT" ] && fail "THETAG.TXT after Q: an earlier run's tag is still there"
expect_eq "row 1 after Q" "$(screen_row 1)" "1: Tagline number 1"
modes_unchanged

# A terminal of 24 rows, the common default, still shows the menu's last row.
PANE_ROWS=24 start_qcar /MENU
wait_for "Tagline Lister Mode"
expect_eq "row 24 of a 24-row terminal" "$(screen_row 24)" "└               Quipcarouselle v1.06(ƒ) - Tagline Lister Mode                 ┘"
keys q
wait_end >/dev/null

# Ctrl-C while the menu waits: status 130, the terminal restored.
start_qcar /MENU
wait_for "Tagline Lister Mode"
keys C-c
expect_eq "exit status after Ctrl-C" "$(wait_end)" 130
modes_unchanged

finish
