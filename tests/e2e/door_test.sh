# --door on a real terminal, typed as a hostile caller would: "A" with paths out of the tagline
# folder, /INPUT with a redirect, and an earlier caller's tag left in the node folder.
source "$(dirname "$0")/lib.sh"
work="$E2E_DIR/work"
mkdir -p "$work/tags"
printf 'NO\r\nNO\r\n \r\n... \r\ntags/TAGLINES\r\n' >"$work/qcar.cfg"
for i in $(seq 45); do printf 'Tagline number %d\r\n' "$i"; done >"$work/tags/TAGLINES"
for i in $(seq 30); do printf 'Other quip %d\r\n' "$i"; done >"$work/tags/other.tag"
printf 'COM0:\r\nSECRET password\r\n' >"$work/DOOR.SYS"
ln -s /etc/passwd "$work/tags/users.tag"
block=$' \r \r\n... Thanks for reading\r\n--- QCAR v1.6 [R]\r\n\r\n'

prompt="Enter Path and Name of Tagline File:"
# Waits until the file question has been asked N times on the screen (each answer scrolls the
# menu up, so the earlier prompts stay above the new one).
wait_asked() {  # times
  for _ in $(seq 100); do
    [ "$(screen | grep -cF "$prompt")" -ge "$1" ] && return 0
    sleep 0.05
  done
  fail "the file question was not asked $1 times"
  screen >&2
}

printf '%s' "$block" >"$work/THETAG.TXT"
before=$(cd "$work" && find . | sort)
start_qcar --charset=cp437 --door /MENU
wait_for "Tagline Lister Mode"
[ -e "$work/THETAG.TXT" ] && fail "the earlier caller's THETAG.TXT is still there while the lister runs"
keys a
wait_asked 1
asked=1
for answer in /etc/passwd ../DOOR.SYS '..\DOOR.SYS' DOOR.SYS users.tag C:OTHER.TAG missing.tag; do
  keys -l "$answer"
  keys Enter
  asked=$((asked + 1))
  wait_asked "$asked"
done
keys -l other.tag
keys Enter
wait_for "1: Other quip 1"
keys t
wait_for "Enter Tagline # now:"
keys 3 Enter
expect_eq "door lister: status" "$(wait_end)" 0
expect_eq "door lister: the tag" "$(tr -d '\r' <"$work/THETAG.TXT" | sed -n 2p)" "... Other quip 3"
LC_ALL=C grep -qa 'root:\|SECRET' "$E2E_DIR/raw" && fail "door lister: a file the sysop did not offer reached the screen"
expect_eq "door lister: files" "$(cd "$work" && find . | grep -v '/\.\(go\|before\|after\|status\)$' | sort)" \
  "$(printf '%s\n' "$before" | grep -v '/\.\(go\|before\|after\|status\)$')"
modes_unchanged

# A redirect typed at /INPUT is the tag of this message only.
tags_sum=$(md5sum <"$work/tags/TAGLINES")
start_qcar --charset=cp437 --door /INPUT
wait_for "Enter your tagline on the line below"
keys -l "Hi @FILE@/etc/passwd"
keys Enter
expect_eq "door entry: status" "$(wait_end)" 0
expect_eq "door entry: tagline file" "$(md5sum <"$work/tags/TAGLINES")" "$tags_sum"
expect_eq "door entry: the tag" "$(tr -d '\r' <"$work/THETAG.TXT" | sed -n 2p)" "... Hi @FILE@/etc/passwd"

# Ctrl-C in the lister: the earlier caller's tag does not outlive the run.
printf '%s' "$block" >"$work/THETAG.TXT"
start_qcar --charset=cp437 --door /MENU
wait_for "Tagline Lister Mode"
keys C-c
expect_eq "Ctrl-C: status" "$(wait_end)" 130
[ -e "$work/THETAG.TXT" ] && fail "Ctrl-C: the earlier caller's THETAG.TXT is still there"
modes_unchanged

finish
