# Runs at once in one folder: whoever reads THETAG.TXT meanwhile finds no file or one run's
# whole block, never an empty file, a half or a mix of two, and no run leaves a temporary.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
cd "$work"
printf 'NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n' >qcar.cfg
printf 'Cats make poor typists.\r\n' >TAGLINES
# Two blocks of different lengths: a mix of them would be the short one and the long one's tail.
printf -v short ' \r \r\n... Cats make poor typists.\r\n--- QCAR v1.6 [R]\r\n\r\n'
printf -v long ' \r \r\n... Cats make poor typists.\r\n--- QCAR/RBBS v1.6 [R]\r\n * Origin: The Quip Carousel (555-0142)\r\n'

# Reads THETAG.TXT over and over until told to stop; writes what it found wrong, if anything.
reader() {
  local block reads=0 bad=0
  while [ ! -e .stop ]; do
    block=""
    local opened=0
    { IFS= read -r -d "" block <&3 || true; opened=1; } 2>/dev/null 3<THETAG.TXT || true
    [ "$opened" = 1 ] || continue
    reads=$((reads + 1))
    if [ "$block" != "$short" ] && [ "$block" != "$long" ]; then
      bad=$((bad + 1))
      [ "$bad" -le 3 ] && printf '%q\n' "$block" >>.bad
    fi
  done
  echo "$reads $bad" >.reads
}

rm -f .stop .bad .reads
reader &
reader_pid=$!
for round in $(seq 20); do
  pids=()
  for n in $(seq 20); do
    if [ $((n % 2)) = 0 ]; then args=(/RBBS /ORIGIN); else args=(); fi
    "$QCAR" --charset=cp437 "${args[@]}" </dev/null >/dev/null 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || fail "a run failed (round $round)"; done
  block=$(cat THETAG.TXT; printf x)
  block=${block%x}
  [ "$block" = "$short" ] || [ "$block" = "$long" ] || fail "THETAG.TXT after round $round is no whole block"
  leftovers=$(find . -name '.qcar-*')
  [ -z "$leftovers" ] || fail "round $round left temporaries: $leftovers"
done
touch .stop
wait "$reader_pid"
read -r reads bad <.reads
[ "$reads" -gt 0 ] || fail "the reader never found THETAG.TXT"
if [ "$bad" -gt 0 ]; then
  fail "$bad of $reads reads found no whole block, such as:"
  cat .bad >&2
fi
echo "$reads reads"
finish
