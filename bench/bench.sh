#!/usr/bin/env bash
# Benchmarks qcar against common tools on the same files in the same run, and prints a table.
#   bench/bench.sh [SIZE...]      sizes like 1M 10M 100M 1G, CR LF lines; 1Glf for LF lines
#                                 (default: 1M 10M 100M 1G 1Glf)
# Needs hyperfine and /usr/bin/time (apt-get install hyperfine time). Builds build/qcar first,
# unless QCAR names the binary to measure (another build, to compare with).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1M 10M 100M 1G 1Glf)
command -v hyperfine >/dev/null || { echo "bench: needs hyperfine (apt-get install hyperfine)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
source "$root/bench/lib.sh"
find_qcar "${QCAR:-}"
make_work bench
results="$work/results.txt"
: >"$results"

bytes_of() {
  local n=${1%[KMG]} unit=${1: -1}
  case $unit in K) echo $((n * 1024)) ;; M) echo $((n * 1024 * 1024)) ;; G) echo $((n * 1024 * 1024 * 1024)) ;; *) echo "$1" ;; esac
}

# Mean seconds of one command, from hyperfine's JSON.
mean_of() {
  local json=$1
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$json"
}

# Peak resident set size in KiB.
peak_of() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null </dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /,"",$2); print $2}'
}

time_it() {  # name, runs, command...
  local name=$1 runs=$2
  shift 2
  hyperfine --style none --warmup 2 --runs "$runs" --export-json "$work/$name.json" "$@" >/dev/null
  mean_of "$work/$name.json"
}

for size in "${sizes[@]}"; do
  file="$work/tags-$size.txt"
  case $size in
    *lf) python3 "$root/bench/make_taglines.py" "$file" "$(bytes_of "${size%lf}")" lf ;;
    *) python3 "$root/bench/make_taglines.py" "$file" "$(bytes_of "$size")"; big=$file ;;
  esac
  dir="$work/run-$size"
  mkdir -p "$dir"
  printf 'NO\r\nNO\r\n \r\n... \r\n%s\r\n' "$file" >"$dir/qcar.cfg"
  runs=10
  case $size in 1G*) runs=5 ;; esac
  cat "$file" >/dev/null  # into the page cache, like every tool after it
  q=$(cd "$dir" && time_it "qcar-$size" "$runs" "$qcar --charset=cp437 </dev/null")
  # /INPUT with a line the file lacks: the copy check reads the whole file under the append
  # lock, then the line goes in; the file is cut back to its size before every run.
  length=$(stat -c %s "$file")
  n=$(cd "$dir" && time_it "input-$size" "$runs" --prepare "truncate -s $length $file" \
    "printf 'Never trust a computer you cannot lift.\\r' | $qcar --charset=cp437 /INPUT")
  truncate -s "$length" "$file"
  w=$(time_it "wc-$size" "$runs" "wc -l $file")
  s=$(time_it "shuf-$size" "$runs" "shuf -n 1 $file")
  c=$(time_it "cat-$size" "$runs" "cat $file")
  qm=$(cd "$dir" && peak_of "$qcar" --charset=cp437)
  wm=$(peak_of wc -l "$file")
  sm=$(peak_of shuf -n 1 "$file")
  echo "choice $size $q $w $s $c $qm $wm $sm $n" >>"$results"
done

# A whole default run on a real collection of about 1,000 lines (a generated one when the
# collections are not beside the project) against starting a trivial program.
small="$work/small"
mkdir -p "$small"
collection="$root/../shared/data/taglines/1317tags.txt"
if [ ! -f "$collection" ]; then
  collection="$small/TAGLINES"
  python3 "$root/bench/make_taglines.py" "$collection" 50000
fi
printf 'NO\r\nNO\r\n \r\n... \r\n%s\r\n' "$(realpath "$collection")" >"$small/qcar.cfg"
r=$(cd "$small" && time_it start 200 -N "$qcar --charset=cp437")
t=$(time_it true 200 -N "/usr/bin/true")
rm_=$(cd "$small" && peak_of "$qcar" --charset=cp437)
echo "start $r $t $rm_" >>"$results"

# The lister's page forward over the first 1,000 pages of a large file: 1,000 pages against
# none, so each page's cost is the difference over 1,000. Page n reads n pages forward again, so
# the 1,000th costs about twice the average.
# The lister pages through the last CR LF file listed (the largest, in the default list).
if [ -z "${big:-}" ]; then
  big="$work/tags-big.txt"
  python3 "$root/bench/make_taglines.py" "$big" "$(bytes_of "${sizes[-1]%lf}")"
fi
pages="$work/pages"
mkdir -p "$pages"
printf 'NO\r\nNO\r\n \r\n... \r\n%s\r\n' "$big" >"$pages/qcar.cfg"
printf 'Q' >"$work/keys0"
printf '+%.0s' $(seq 1000) >"$work/keys1000"; printf 'Q' >>"$work/keys1000"
p1=$(cd "$pages" && time_it pages0 10 "$qcar --charset=cp437 /MENU <$work/keys0")
p2=$(cd "$pages" && time_it pages1000 10 "$qcar --charset=cp437 /MENU <$work/keys1000")
pm=$(cd "$pages" && /usr/bin/time -v "$qcar" --charset=cp437 /MENU <"$work/keys1000" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /,"",$2); print $2}')
echo "pages $p1 $p2 $pm" >>"$results"

python3 - "$results" <<'PY'
import sys
rows = [line.split() for line in open(sys.argv[1])]
print("One random choice, qcar against other tools on the same file (mean of hyperfine runs):")
print()
print("| file | qcar | wc -l | shuf -n 1 | cat | qcar / wc -l | shuf / qcar | peak memory qcar / wc / shuf |")
print("|---|---|---|---|---|---|---|---|")
for r in rows:
    if r[0] != "choice":
        continue
    size, q, w, s, c = r[1], *map(float, r[2:6])
    qm, wm, sm = (int(x) / 1024 for x in r[6:9])
    print(f"| {size} | {q*1000:.1f} ms | {w*1000:.1f} ms | {s*1000:.1f} ms | {c*1000:.1f} ms "
          f"| {q/w:.2f} | {s/q:.1f} | {qm:.1f} / {wm:.1f} / {sm:.1f} MB |")
print()
print("/INPUT with a new line (the copy check reads the whole file, then the line is appended):")
print()
print("| file | qcar /INPUT | wc -l | /INPUT / wc -l |")
print("|---|---|---|---|")
for r in rows:
    if r[0] == "choice":
        size, w, n = r[1], float(r[3]), float(r[9])
        print(f"| {size} | {n*1000:.1f} ms | {w*1000:.1f} ms | {n/w:.2f} |")
for r in rows:
    if r[0] == "start":
        q, t, m = float(r[1]), float(r[2]), int(r[3]) / 1024
        print()
        print(f"Whole default run on a collection of about 1,000 lines: {q*1000:.2f} ms; /usr/bin/true: {t*1000:.2f} ms; "
              f"ratio {q/t:.2f}; peak memory {m:.1f} MB")
    if r[0] == "pages":
        a, b, m = float(r[1]), float(r[2]), int(r[3]) / 1024
        print(f"Lister: a page forward, averaged over the first 1,000 pages: {(b-a):.3f} ms "
              f"(no paging {a*1000:.1f} ms, 1,000 pages {b*1000:.1f} ms); peak memory {m:.1f} MB")
PY

echo
"$root/bench/screen_bytes.sh"
