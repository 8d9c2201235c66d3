# A full disk as a real run meets it, on a small tmpfs: THETAG.TXT is put in place whole or not
# at all, and a typed line that does not fit leaves the tagline file as it was. Then the same
# tmpfs mounted read-only. (In a namespace of its own; the in-process tests meet the same faults
# through the file seam.)
source "$(dirname "$0")/lib.sh"
own_mounts
disk="$E2E_DIR/disk"
mkdir -p "$disk"
mount -t tmpfs -o size=64k tmpfs "$disk" || skip "cannot mount a tmpfs"
RUN_DIR=$disk

no_leftovers() {  # what
  [ -e "$disk/THETAG.TXT" ] && fail "$1: a THETAG.TXT was left"
  [ -n "$(find "$disk" -name '.qcar-*')" ] && fail "$1: a temporary file was left"
  return 0
}

printf 'NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n' >"$disk/qcar.cfg"
# 4,090 bytes: the tagline file's one page has 6 bytes left, too few for the line typed below.
{ for i in $(seq 70); do printf 'Tagline %02d, from a file that fills one page of the disk\r\n' "$i"; done
  printf '%0*d\r\n' 98 0; } >"$disk/TAGLINES"
expect_eq "tagline file size" "$(wc -c <"$disk/TAGLINES")" 4090
tags_sum=$(md5sum <"$disk/TAGLINES")
# An earlier run's tag, under a second name too, so that removing it makes no room.
printf 'An earlier tag\r\n' >"$disk/kept"
ln "$disk/kept" "$disk/THETAG.TXT"
# Every page left goes to a filler, then every byte.
cat /dev/zero >"$disk/filler" 2>/dev/null || true

# A typed line that fits only in part: it is taken back whole.
start_qcar /INPUT
wait_for "Enter your tagline on the line below"
keys -l "A quip with nowhere to go"
keys Enter
expect_eq "full disk on append: status" "$(wait_end)" 0
report_shows 61 "full disk on an appended line"
expect_eq "tagline file after a failed append" "$(md5sum <"$disk/TAGLINES")" "$tags_sum"
modes_unchanged

# THETAG.TXT: the earlier one is gone, and no half of this run's is left.
start_qcar
expect_eq "full disk: status" "$(wait_end)" 0
report_shows 61 "full disk on THETAG.TXT"
no_leftovers "full disk on THETAG.TXT"
modes_unchanged

# With room again, the same runs write whole files.
rm -f "$disk/filler"
start_qcar
expect_eq "room again: status" "$(wait_end)" 0
tr -d '\r' <"$disk/THETAG.TXT" | sed -n 2p | grep -qE '^\.\.\. (Tagline [0-9]{2}, from a file|0{98}$)' ||
  fail "room again: no tag line in THETAG.TXT"
expect_eq "room again: the earlier tag's other name" "$(cat "$disk/kept")" "$(printf 'An earlier tag\r\n')"
[ -n "$(find "$disk" -name '.qcar-*')" ] && fail "room again: a temporary file was left"

# qcar-tag appending the block to a message on a full disk: the part that fitted is taken back,
# and the report says why.
TAG=$(realpath "$(dirname "$0")/../../contrib/qcar-tag")
node="$E2E_DIR/node"
mkdir -p "$node"
printf 'A quip\r\n' >"$node/TAGLINES"
rm -f "$disk"/*
# The message's one page has 20 bytes left, fewer than the block needs.
head -c 4076 /dev/zero | tr '\0' m >"$disk/MSGTMP"
message_sum=$(md5sum <"$disk/MSGTMP")
cat /dev/zero >"$disk/filler" 2>/dev/null || true
status=0
(cd "$node" && QCAR=$QCAR "$TAG" "$disk/MSGTMP" </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err") ||
  status=$?
expect_eq "qcar-tag on a full disk: status" "$status" 0
grep -qa "Error Occured: Error number 61." "$E2E_DIR/out" || fail "qcar-tag on a full disk: no report"
expect_eq "qcar-tag on a full disk: the message" "$(md5sum <"$disk/MSGTMP")" "$message_sum"

# A read-only mount, where qcar.cfg must be made and then THETAG.TXT: error 75 (refused). A
# read-only view of the disk, bound beside it: a remount of the tmpfs itself is refused in a
# user namespace.
rm -f "$disk"/*
printf 'Cats\r\n' >"$disk/TAGLINES"
read_only="$E2E_DIR/read-only"
mkdir -p "$read_only"
mount --bind "$disk" "$read_only" && mount -o remount,bind,ro "$read_only" ||
  fail "cannot make a read-only view of the tmpfs"
RUN_DIR=$read_only
for missing in qcar.cfg THETAG.TXT; do
  [ "$missing" = THETAG.TXT ] && printf 'NO\r\nNO\r\n \r\n... \r\nTAGLINES.\r\n' >"$disk/qcar.cfg"
  start_qcar
  expect_eq "read-only mount, no $missing: status" "$(wait_end)" 0
  report_shows 75 "read-only mount, no $missing"
done

umount "$read_only"
umount "$disk"
finish
