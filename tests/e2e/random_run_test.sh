# A default run and the no-taglines ending in a real UTF-8 terminal.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
rule=$(printf '═%.0s' $(seq 80))

# A default run: the preview between two rules, the hint on row 23, the terminal as it was.
printf 'Cats make poor typists.\r\n' >"$work/TAGLINES"
start_qcar
expect_eq "exit status" "$(wait_end)" 0
expect_eq "row 1" "$(screen_row 1)" "$rule"
expect_eq "row 5" "$(screen_row 5)" "... Cats make poor typists."
expect_eq "row 6" "$(screen_row 6)" "--- QCAR v1.6 [R]"
expect_eq "row 9" "$(screen_row 9)" "$rule"
expect_eq "row 23" "$(screen_row 23)" "                    > If you need help, just type QCAR/? <"
# The cursor under the screen, where the shell's prompt goes.
expect_eq "cursor" "$(cursor)" "24 1"
expect_eq "THETAG.TXT" "$(od -An -c "$work/THETAG.TXT" | tr -s ' ' | tr -d '\n')" \
  "$(printf ' \r \r\n... Cats make poor typists.\r\n--- QCAR v1.6 [R]\r\n\r\n' | od -An -c | tr -s ' ' | tr -d '\n')"
modes_unchanged
# The screen is left as it is: no alternate screen, no clearing at the end.
grep -q $'\e\[?1049h' "$E2E_DIR/raw" && fail "the alternate screen was used"

# No taglines: the banner's box, a bell, and the advice.
rm -f "$work/TAGLINES" "$work/THETAG.TXT"
start_qcar
expect_eq "exit status" "$(wait_end)" 0
expect_eq "banner row 1" "$(screen_row 1)" "╔════════════════════════════════╗"
expect_eq "banner row 2" "$(screen_row 2)" "║ Quipcarouselle v1.06(ƒ)        ║"
expect_eq "banner row 3" "$(screen_row 3)" "║                                ║"
expect_eq "banner row 4" "$(screen_row 4)" "╚════════════════════════════════╝"
expect_eq "row 5" "$(screen_row 5)" "No taglines found!............]"
expect_eq "row 8" "$(screen_row 8)" "  Taglines cannot be longer than 79 characters."
grep -q $'\a' "$E2E_DIR/raw" || fail "no bell was sent"
modes_unchanged

# A tagline with escape sequences and control bytes: glyphs on the screen, never raw bytes.
printf 'Evil \033]0;PWNED\007 \033[2J \001\002\016\025 end\r\n' >"$work/TAGLINES"
start_qcar
expect_eq "exit status" "$(wait_end)" 0
expect_eq "row 5" "$(screen_row 5)" "... Evil ←]0;PWNED ←[2J ☺☻♫§ end"
grep -qa $'\e]0;PWNED' "$E2E_DIR/raw" && fail "the tagline's escape reached the terminal"
LC_ALL=C grep -qaP '[\x01\x02\x0e\x15]' "$E2E_DIR/raw" && fail "a control byte reached the terminal"

# The BBS profile: CP437 bytes out, control bytes as a stand-in.
start_qcar --charset=cp437
expect_eq "exit status" "$(wait_end)" 0
LC_ALL=C grep -qaP '\xcd{80}' "$E2E_DIR/raw" || fail "no CP437 rule in the bytes sent"
grep -qa $'\e]0;PWNED' "$E2E_DIR/raw" && fail "the tagline's escape reached the terminal (cp437)"
LC_ALL=C grep -qaP '[\x01\x02\x0e\x15]' "$E2E_DIR/raw" && fail "a control byte reached the terminal (cp437)"

finish
