# Every screen of every flow in a real terminal (tmux), in both character sets, cell by cell
# against the model: glyphs as a person sees them, colours and the cursor, at every key wait.
# The BBS profile runs behind a relay that shows CP437 as a BBS terminal does, and its bytes
# hold no private mode and no scroll region. The pane has PANE_ROWS rows (25 unless set; the
# screens at 24 rows source this script with 24).
source "$(dirname "$0")/lib.sh"
rows=${PANE_ROWS:-25}
TOOL=$(realpath "$2")
work="$E2E_DIR/work"
# The model's screens of the flow being checked, one file for each number of keys read.
screens="$E2E_DIR/screens"

# Waits until the pane shows what the model shows after n keys (up to 10 seconds).
wait_for_screen() {  # flow, n, profile
  local expected seen
  [ -f "$screens/$2" ] || { fail "$1: no model screen after $2 keys"; return 1; }
  expected=$(<"$screens/$2")
  for _ in $(seq 500); do
    seen=$(screen_colours | "$TOOL" seen "$3" $(cursor) "$screens/$2")
    [ "$seen" == "$expected" ] && return 0
    sleep 0.02
  done
  fail "$1 ($3, $rows rows), after $2 keys: the pane differs from the model"
  diff <(echo "$expected") <(echo "$seen") | head -12 >&2
  return 1
}

check_flow() {  # flow, charset
  local flow=$1 charset=$2 profile=modern
  [ "$charset" == cp437 ] && profile=bbs
  rm -rf "$work"
  mkdir -p "$work"
  local tail
  tail=$("$TOOL" files "$flow" "$work")
  local keys=()
  mapfile -t keys < <("$TOOL" keys "$flow") || { fail "$flow: no keys"; return; }
  rm -rf "$screens"
  mkdir -p "$screens"
  "$TOOL" expect "$flow" "$profile" "$screens" "$rows" || { fail "$flow: no model screens"; return; }
  if [ "$profile" == bbs ]; then
    QCAR_WRAPPER="'$TOOL' bbs '$E2E_DIR/bbs.raw'" start_qcar --charset=cp437 ${tail:+"$tail"}
  else
    start_qcar --charset=utf8 ${tail:+"$tail"}
  fi
  local n
  for ((n = 0; n <= ${#keys[@]}; n++)); do
    wait_for_screen "$flow" "$n" "$profile" || break
    [ "$n" -lt ${#keys[@]} ] && keys -H ${keys[$n]}
  done
  expect_eq "$flow ($charset): exit status" "$(wait_end)" 0
  modes_unchanged
  [ "$profile" == bbs ] || return 0
  if LC_ALL=C grep -qaF $'\e[?' "$E2E_DIR/bbs.raw"; then
    fail "$flow: a private mode in the BBS profile"
  fi
  if LC_ALL=C grep -qaP '\e\[[0-9;]*r' "$E2E_DIR/bbs.raw"; then
    fail "$flow: a scroll region in the BBS profile"
  fi
}

mapfile -t flows < <("$TOOL" list)
for charset in utf8 cp437; do
  for flow in "${flows[@]}"; do
    check_flow "$flow" "$charset"
  done
done

finish
