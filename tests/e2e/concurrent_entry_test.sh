# Twenty "/INPUT" runs at once on one tagline file: every line arrives whole, none is lost.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
cd "$work"
printf 'NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n' >qcar.cfg

for round in 1 2 3; do
  # The file ends with an end mark, which the first append cuts and the others must not.
  printf 'Old quip\r\n\032' >TAGLINES
  pids=()
  for n in $(seq 20); do
    printf 'Quip %02d from a busy board with a fairly long line of text\n' "$n" |
      "$QCAR" --charset=cp437 /INPUT >/dev/null 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || fail "a run failed (round $round)"; done
  expected=$( (printf 'Old quip\r\n'; for n in $(seq 20); do printf 'Quip %02d from a busy board with a fairly long line of text\r\n' "$n"; done) | sort)
  got=$(sort <TAGLINES)
  expect_eq "lines after 20 appends (round $round)" "$got" "$expected"
  # Sorted lines match and the size matches: nothing was mixed or left over.
  expect_eq "bytes after 20 appends (round $round)" "$(wc -c <TAGLINES)" "$(printf '%s\n' "$expected" | wc -c)"
done

finish
