# A thousand runs of the binary in a row, seeded by the real clock: every eligible line comes up,
# in proportions a chi-square test accepts.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work"
cd "$work"
{
  printf '; ten taglines among lines that are never chosen\r\n'
  for i in $(seq 0 9); do printf 'Tagline %d\r\n\r\n;skip\r\n @n@ name\r\n' "$i"; done
} >TAGLINES
for _ in $(seq 1000); do
  "$QCAR" --charset=cp437 </dev/null >/dev/null
  sed -n 2p THETAG.TXT
done | tr -d '\r' | sort | uniq -c >counts.txt
expect_eq "lines chosen" "$(wc -l <counts.txt)" 10
# 9 degrees of freedom: chance exceeds 33.72 once in ten thousand runs of this test.
chi=$(awk '{ d = $1 - 100; s += d * d / 100 } END { printf "%.2f", s }' counts.txt)
awk -v c="$chi" 'BEGIN { exit !(c < 33.72) }' || fail "chi-square $chi: the choice is not even"
finish
