# Faults as they happen to a real run: a file too big to grow, a missing folder, a locked file,
# and the caller leaving or the run being stopped at every screen that waits for keys. (A full
# disk has a test of its own.)
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
for i in $(seq 60); do printf 'Tagline number %d of a file long enough to pass a kilobyte\r\n' "$i"; done >"$work/TAGLINES"
tags_sum=$(md5sum <"$work/TAGLINES")

# An appended line that the file-size limit refuses: the tagline file keeps every byte it had.
PANE_SETUP='ulimit -f 1' start_qcar /INPUT
wait_for "Enter your tagline on the line below"
keys -l "A quip with nowhere to go"
keys Enter
expect_eq "file too big on append: status" "$(wait_end)" 0
report_shows 61 "file too big for an appended line"
expect_eq "tagline file after a failed append" "$(md5sum <"$work/TAGLINES")" "$tags_sum"
modes_unchanged

# A tagline path through a folder that is not there.
printf 'NO\r\nNO\r\n \r\n... \r\nnowhere/TAGS\r\n' >"$work/qcar.cfg"
start_qcar
expect_eq "missing folder: status" "$(wait_end)" 0
report_shows 76 "missing folder"
screen | grep -qF "Path not found. Try it again some other time...!" || fail "no path cause line"
rm -f "$work/qcar.cfg"

# Another process holds the tagline file with an exclusive lock.
hold_lock flock -x "$work/TAGLINES" sh -c 'echo held; cat >/dev/null'
start_qcar
expect_eq "locked file: status" "$(wait_end)" 0
report_shows 70 "locked tagline file"
release_lock

# Every screen that waits for keys, left in three ways.
go_to() {  # screen name: start qcar and bring it to that screen
  case $1 in
    menu) start_qcar /MENU; wait_for "Tagline Lister Mode" ;;
    number) start_qcar /MENU; wait_for "Tagline Lister Mode"; keys t; wait_for "Enter Tagline # now:" ;;
    file) start_qcar /MENU; wait_for "Tagline Lister Mode"; keys a; wait_for "Enter Path and Name of Tagline File:" ;;
    search) start_qcar /MENU; wait_for "Tagline Lister Mode"; keys s; wait_for "Search Text:" ;;
    question) start_qcar /MENU; wait_for "Tagline Lister Mode"; keys s; wait_for "Search Text:"
      keys -l "number 33"; keys Enter; wait_for "Is This It [Y/N/Q]?" ;;
    entry) start_qcar /INPUT; wait_for "Enter your tagline on the line below"; keys -l "half typed" ;;
  esac
}
for where in menu number file search question entry; do
  for how in HUP TERM INT; do
    printf 'previous tag' >"$work/THETAG.TXT"
    go_to "$where"
    pid=$(qcar_pid)
    case $how in
      HUP) kill -HUP "$pid"; expected=0 ;;
      TERM) kill -TERM "$pid"; expected=143 ;;
      INT) keys C-c; expected=130 ;;
    esac
    expect_eq "$how at $where: status" "$(wait_end)" "$expected"
    modes_unchanged
    [ -e "$work/THETAG.TXT" ] && fail "$how at $where: an earlier run's THETAG.TXT is still there"
    expect_eq "$how at $where: tagline file" "$(md5sum <"$work/TAGLINES")" "$tags_sum"
  done
done

finish
