# Every screen of every flow again in a pane of 24 rows, the usual default size: rows 1-24 of
# each screen as the model has them, and the way out under the screen.
PANE_ROWS=24
source "$(dirname "$0")/screens_test.sh"
