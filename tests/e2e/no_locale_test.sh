# --charset=auto with no locale, as on a minimal system where "su -" sets no LANG: qcar asks the
# terminal (a UTF-8 character, then a cursor position report) and draws its box in UTF-8 on a
# UTF-8 terminal. A BBS terminal's TERM, or --charset, is never asked.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
rule=$(printf '═%.0s' $(seq 80))
printf 'Cats make poor typists.\r\n' >"$work/TAGLINES"
asked() { LC_ALL=C grep -qaF $'\e[6n' "$E2E_DIR/raw"; }

PANE_SETUP="unset LANG LC_ALL LC_CTYPE LANGUAGE"
start_qcar
expect_eq "no locale: exit status" "$(wait_end)" 0
asked || fail "no locale: the terminal was not asked"
expect_eq "no locale: row 1" "$(screen_row 1)" "$rule"
expect_eq "no locale: row 5" "$(screen_row 5)" "... Cats make poor typists."
modes_unchanged

# A PC terminal's TERM says CP437 by itself.
PANE_SETUP="unset LANG LC_ALL LC_CTYPE LANGUAGE; export TERM=ansi"
start_qcar
expect_eq "TERM=ansi: exit status" "$(wait_end)" 0
asked && fail "TERM=ansi: the terminal was asked"
modes_unchanged

# --charset given, as every BBS passes it.
PANE_SETUP="unset LANG LC_ALL LC_CTYPE LANGUAGE"
start_qcar --charset=cp437
expect_eq "--charset=cp437: exit status" "$(wait_end)" 0
asked && fail "--charset=cp437: the terminal was asked"
modes_unchanged

finish
