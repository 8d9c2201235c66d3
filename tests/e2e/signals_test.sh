# Signals typed by the caller in a real terminal. The pane's shell has no job control, so that
# qcar's process group is orphaned, as under a BBS daemon: Ctrl-Z is discarded by the kernel.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
for i in $(seq 45); do printf 'Tagline number %d\r\n' "$i"; done >"$work/TAGLINES"

for charset in utf8 cp437; do
  # Ctrl-Z leaves the lister as it was: keys still come one by one, unechoed.
  start_qcar "--charset=$charset" /MENU
  wait_for "Tagline Lister Mode"
  keys C-z
  keys +
  wait_for "21: Tagline number 21"
  # Ctrl-\ ends the run like Ctrl-C, with 128 + 3 and the terminal restored.
  keys 'C-\'
  expect_eq "$charset: exit status after Ctrl-\\" "$(wait_end)" 131
  modes_unchanged
  [ -e "$work/THETAG.TXT" ] && fail "$charset: a tag was written after Ctrl-\\"
done

finish
