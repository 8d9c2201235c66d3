# The help screen and an error report as a person sees them.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"

start_qcar '/?'
expect_eq "exit status" "$(wait_end)" 0
expect_eq "row 6" "$(screen_row 6)" "Command line parameters:"
expect_eq "row 7" "$(screen_row 7)" "°°°°°°°°°°°°°°°°°°°°°°°°"
expect_eq "row 14" "$(screen_row 14)" "/TG   - Personalize for Telegard BBS's     /PCB  - for PCBoard BBS's"
expect_eq "row 18" "$(screen_row 18)" "/QBBS - for QBBS's                         /OS2 - for proud OS/2 2.0 users"
expect_eq "row 23" "$(screen_row 23)" "                   R E A D  T H E  M A N U A L (QCAR.DOC)"
expect_eq "cursor" "$(cursor)" "24 1"
[ -e "$work/qcar.cfg" ] && fail "the help screen wrote qcar.cfg"
modes_unchanged

start_qcar --help
expect_eq "exit status" "$(wait_end)" 0
expect_eq "--help row 6" "$(screen_row 6)" "Command line parameters:"

# A redirect to a file that is not there: the report under the status line.
printf '@FILE@nowhere.tag\r\n' >"$work/TAGLINES"
start_qcar
expect_eq "exit status" "$(wait_end)" 0
expect_eq "row 6" "$(screen_row 6)" "Error Occured: Error number 53."
expect_eq "row 7" "$(screen_row 7)" "Possible Causes:"
expect_eq "row 8" "$(screen_row 8)" "File not found! Could be THETAG.TXT or your tagline file."
# The error line blinks in light red.
screen_colours | sed -n 6p | grep -q $'\e\\[[0-9;]*5[;m]' || fail "the error line does not blink"
modes_unchanged

# Unknown options are refused before anything is drawn.
start_qcar --frobnicate
expect_eq "exit status" "$(wait_end)" 64

# Each refusal names what is wrong, then gives the usage line, which names every option.
usage="usage: qcar [-h|--help] [--version] [--charset=auto|utf8|cp437] [--tag-charset=cp437|utf8] [--idle=SECONDS] [--config=FILE] [--caller=NAME] [--door] [--message=FILE] [--] [/SWITCH...]"
refused() {  # expected first line, arguments...
  local expected=$1 status=0
  shift
  (cd "$work" && "$QCAR" "$@" </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err") || status=$?
  expect_eq "$*: status" "$status" 64
  expect_eq "$*: standard error" "$(cat "$E2E_DIR/err")" "$expected"$'\n'"$usage"
  if [ -s "$E2E_DIR/out" ]; then fail "$*: something went to standard output"; fi
}
before=$(ls -A "$work")
refused "qcar: unrecognized option '--bogus'" --bogus /MENU
refused "qcar: --idle takes a number of seconds, 0 to 999999" --charset=cp437 --idle=abc
refused "qcar: --charset takes cp437, utf8 or auto" --charset=latin1
refused "qcar: --door takes no value" --door=1
expect_eq "refused command lines: the folder" "$(ls -A "$work")" "$before"

# -h first is --help; "--" ends the options, so what follows is the tail of a plain run.
start_qcar -h
expect_eq "-h: exit status" "$(wait_end)" 0
expect_eq "-h: row 6" "$(screen_row 6)" "Command line parameters:"
printf 'The only quip\r\n' >"$work/TAGLINES"
start_qcar -- --help
expect_eq "-- --help: exit status" "$(wait_end)" 0
expect_eq "-- --help: row 5" "$(screen_row 5)" "... The only quip"

start_qcar --version
expect_eq "exit status" "$(wait_end)" 0
screen | grep -q "^qcar 1.06" || fail "--version printed no version"

finish
