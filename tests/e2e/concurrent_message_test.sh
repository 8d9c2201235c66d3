# Runs at once on one message, as a glue started twice or thrice would start them, each from a
# node folder of its own: the message gets one whole block and keeps every byte of its text,
# and every run ends cleanly, its own tag written or not there.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work/shared"
printf -v letter 'Dear All,\r\nSee you at the meet on Friday.\r\n'
printf -v block ' \r \r\n... A quip\r\n--- QCAR v1.6 [R]\r\n\r\n'
for n in $(seq 16); do
  mkdir -p "$work/node$n"
  printf 'NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n' >"$work/node$n/qcar.cfg"
  printf 'A quip\r\n' >"$work/node$n/TAGLINES"
done

for round in 1 2 3 4 5; do
  # An end mark and bytes after it, which the one append cuts and no other may.
  printf '%s\032 left after the end mark' "$letter" >"$work/shared/MSGTMP"
  pids=()
  for n in $(seq 16); do
    (cd "$work/node$n" &&
      exec "$QCAR" --charset=cp437 --door --message="$work/shared/MSGTMP" </dev/null >out 2>&1) &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || fail "a run failed (round $round)"; done
  message=$(cat "$work/shared/MSGTMP"; printf x)
  expect_eq "the message after 16 runs at once (round $round)" "${message%x}" "$letter$block"
  for n in $(seq 16); do
    grep -aq "Error Occured" "$work/node$n/out" && fail "node $n reported an error (round $round)"
  done
  leftovers=$(find "$work" -name '.qcar-*')
  [ -z "$leftovers" ] || fail "round $round left temporaries: $leftovers"
done

finish
