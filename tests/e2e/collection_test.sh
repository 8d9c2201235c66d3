# Nodes at once on one tagline file: sixteen callers type the same line (in their own letter case
# and blanks), or keep the same tagline from the message each answers, and the file gains it
# once; every run tags its message and ends cleanly, and the runs that found it say so.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work/tags"
tagline='Old modems never die, they just lose their carrier.'
for n in $(seq 16); do
  mkdir -p "$work/node$n"
  printf 'NO\r\nNO\r\n \r\n... \r\n%s/tags/TAGLINES\r\n' "$work" >"$work/node$n/qcar.cfg"
done
variants=("$tagline" "old MODEMS never die, they just lose their carrier."
  "  Old modems never   die, they just lose their carrier.  ")

for round in 1 2 3; do
  for i in $(seq 30); do printf 'Tagline %d\r\n' "$i"; done >"$work/tags/TAGLINES"
  pids=()
  for n in $(seq 16); do
    printf 'Dear All,\r\n JC> ... %s\r\n\r\nMy answer.\r\n' "$tagline" >"$work/node$n/MSGTMP"
    if [ $((n % 2)) = 0 ]; then
      # Typed at /INPUT.
      (cd "$work/node$n" && printf '%s\r' "${variants[$((n % 3))]}" |
        exec "$QCAR" --charset=cp437 --door --message=MSGTMP /INPUT >out 2>&1) &
    else
      # Kept from the message with K.
      (cd "$work/node$n" && printf 'k' |
        exec "$QCAR" --charset=cp437 --door --message=MSGTMP /MENU >out 2>&1) &
    fi
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || fail "a run failed (round $round)"; done
  expect_eq "copies in the tagline file after 16 runs at once (round $round)" \
    "$(LC_ALL=C grep -ci "they just lose their carrier" "$work/tags/TAGLINES")" 1
  # Every run that tagged its message added the line or said it was there already, and one
  # added it. A K run that found it in the file at its start had no K to offer, and ended with
  # its keys in the lister, untagged; a typed line is always the tag.
  tagged=0
  already=0
  for n in $(seq 16); do
    out="$work/node$n/out"
    grep -aq "Error Occured" "$out" && fail "node $n reported an error (round $round)"
    if grep -aq -- "--- QCAR v1.6 \[R\]" "$work/node$n/MSGTMP"; then
      tagged=$((tagged + 1))
      grep -aqF "[Already in the Tagline File...]" "$out" && already=$((already + 1))
    elif [ $((n % 2)) = 0 ]; then
      fail "node $n typed a line and left its message untagged (round $round)"
    elif grep -aqF "[K]eep Their Tagline" "$out"; then
      fail "node $n was offered K and left its message untagged (round $round)"
    fi
  done
  expect_eq "runs that added the line (round $round)" "$((tagged - already))" 1
  leftovers=$(find "$work" -name '.qcar-*')
  [ -z "$leftovers" ] || fail "round $round left temporaries: $leftovers"
done

finish
